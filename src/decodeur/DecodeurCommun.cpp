/*
 * Builds refusal answers, and holds an answer in memory as its header followed by its bytes.
 */
#include <cstring>

#include "decodeur/Decodeur.h"

namespace zelvane {

void Refuser(Sortie& sortie, RefusDecodeur refus, int largeur, int hauteur) {
    EnteteReponse entete = NouvelleEntete(ContenuReponse::Refus);
    entete.refus = static_cast<std::uint32_t>(refus);
    entete.largeur = largeur;
    entete.hauteur = hauteur;
    sortie.reserver(entete);
}

std::uint8_t* SortieMemoire::reserver(const EnteteReponse& entete) {
    // Replaces any earlier answer, so a refusal after a partial decode keeps none of its pixels.
    octets_.assign(sizeof entete + entete.octets, 0);
    std::memcpy(octets_.data(), &entete, sizeof entete);
    return octets_.data() + sizeof entete;
}

} // namespace zelvane

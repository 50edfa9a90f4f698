// The decoding helper's work without its process: the first byte of the input picks a HEIF or
// a raw file, the rest is the file. libheif and LibRaw decode it as the helper does, and the
// answer is read as the program reads it: a refusal or a picture, whatever the file holds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Commun.h"
#include "Decodage.h"
#include "decodeur/Decodeur.h"
#include "imaging/lecture/EchangeDecodeur.h"
#include "imaging/lecture/SourceOctets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* octets, std::size_t taille) {
    using namespace zelvane;
    if (taille == 0)
        return 0;
    const GenreIsole genre = (octets[0] & 1) != 0 ? GenreIsole::Raw : GenreIsole::Heif;
    SortieMemoire sortie;
    DecoderFichier(genre, octets + 1, taille - 1, sortie,
                   static_cast<std::int64_t>(fuzz::kPixelsMaxFuzz));
    const auto& reponse = sortie.octets();
    EnteteReponse entete{};
    if (reponse.size() < sizeof entete)
        fuzz::Echec("the helper gave no answer");
    std::memcpy(&entete, reponse.data(), sizeof entete);
    // A preview whose decoding libjpeg could not keep within the budget.
    if (entete.contenu == static_cast<std::uint32_t>(ContenuReponse::Jpeg) &&
        fuzz::TropCouteuxJpeg(reponse.data() + sizeof entete, reponse.size() - sizeof entete))
        return -1;
    if (entete.contenu == static_cast<std::uint32_t>(ContenuReponse::JpegDansFichier) &&
        entete.decalageJpeg < taille - 1 &&
        fuzz::TropCouteuxJpeg(
            octets + 1 + entete.decalageJpeg,
            std::min<std::uint64_t>(entete.longueurJpeg, taille - 1 - entete.decalageJpeg)))
        return -1;
    const std::string chemin = "fuzz.bin";
    fuzz::VerifierDecodage(
        [&](TamponImage& t) {
            SourceMemoire fichier(octets + 1, taille - 1);
            LireReponse(genre, chemin, fichier, reponse.data(), reponse.size(), t, nullptr);
        },
        [&](const std::string& message) {
            if (message.find(chemin) == std::string::npos)
                fuzz::Echec("message does not name the file: " + message);
        });
    return 0;
}

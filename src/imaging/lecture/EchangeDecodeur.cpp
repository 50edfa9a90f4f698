#include "imaging/lecture/EchangeDecodeur.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "base/Erreur.h"
#include "imaging/lecture/LecteurJpeg.h"
#include "imaging/lecture/LimitesImage.h"

namespace zelvane {

namespace {

// A message that names the file already, as opposed to the readers' and the cap's, which say
// what is wrong only.
struct ErreurComplete : Erreur {
    using Erreur::Erreur;
};

[[noreturn]] void Illisible(const std::string& chemin) {
    throw ErreurComplete(chemin + " : réponse du décodeur illisible");
}

void LirePixels(const EnteteReponse& entete, const std::string& chemin, const std::uint8_t* donnees,
                TamponImage& destination) {
    VerifierDimensions(entete.largeur, entete.hauteur);
    const auto parLigne = static_cast<std::size_t>(OctetsParLigne(entete.largeur));
    if (entete.octets != parLigne * static_cast<std::size_t>(entete.hauteur))
        Illisible(chemin);
    DimensionnerTampon(destination, entete.largeur, entete.hauteur);
    const auto utiles = static_cast<std::size_t>(entete.largeur) * 3;
    for (int y = 0; y < entete.hauteur; ++y) {
        std::uint8_t* ligne = destination.ligne(y);
        std::memcpy(ligne, donnees + y * parLigne, utiles);
        // The padding byte is ours to set, whatever the helper left there.
        if (parLigne > utiles)
            ligne[utiles] = 0;
    }
}

} // namespace

void LireReponse(GenreIsole genre, const std::string& chemin, SourceOctets& fichier,
                 const std::uint8_t* octets, std::size_t taille, TamponImage& destination,
                 InfosImage* infos) {
    InfosImage lues;
    if (infos == nullptr)
        infos = &lues;
    *infos = InfosImage{};
    try {
        EnteteReponse entete;
        if (octets == nullptr || taille < sizeof entete)
            Illisible(chemin);
        std::memcpy(&entete, octets, sizeof entete);
        if (std::memcmp(entete.magie, kMagieReponse, sizeof entete.magie) != 0 ||
            entete.octets != taille - sizeof entete)
            Illisible(chemin);
        const std::uint8_t* donnees = octets + sizeof entete;
        switch (static_cast<ContenuReponse>(entete.contenu)) {
        case ContenuReponse::Refus:
            switch (static_cast<RefusDecodeur>(entete.refus)) {
            case RefusDecodeur::SansApercu:
                throw ErreurComplete("Aperçu introuvable dans " + chemin);
            case RefusDecodeur::TropGrande:
                VerifierDimensions(entete.largeur, entete.hauteur);
                Illisible(chemin);
            case RefusDecodeur::Memoire:
                throw ErreurComplete(chemin + " : mémoire insuffisante");
            case RefusDecodeur::Illisible:
                throw ErreurComplete(chemin + (genre == GenreIsole::Heif
                                                   ? " : fichier HEIF illisible ou endommagé"
                                                   : " : fichier raw illisible ou endommagé"));
            default:
                Illisible(chemin);
            }
        case ContenuReponse::Pixels:
            if (genre != GenreIsole::Heif)
                Illisible(chemin);
            LirePixels(entete, chemin, donnees, destination);
            // libheif applied the container's transformations: nothing turns the store again.
            infos->orientation = 0;
            break;
        case ContenuReponse::Jpeg:
        case ContenuReponse::JpegDansFichier: {
            if (genre != GenreIsole::Raw)
                Illisible(chemin);
            InfosImage jpeg;
            if (static_cast<ContenuReponse>(entete.contenu) == ContenuReponse::Jpeg) {
                LireJpeg(donnees, static_cast<std::size_t>(entete.octets), destination, &jpeg);
            } else {
                if (entete.decalageJpeg > fichier.taille() ||
                    entete.longueurJpeg > fichier.taille() - entete.decalageJpeg)
                    Illisible(chemin);
                SourcePartielle apercu(fichier, entete.decalageJpeg, entete.longueurJpeg);
                LireJpeg(apercu, destination, &jpeg);
            }
            // The preview is stored as the sensor lies; the raw file's orientation turns it.
            infos->tronquee = jpeg.tronquee;
            infos->orientation =
                entete.orientation >= 1 && entete.orientation <= 8 ? entete.orientation : 0;
            const std::int64_t apercu = std::max(destination.largeur(), destination.hauteur());
            const std::int64_t capteur = std::max(entete.largeurCapteur, entete.hauteurCapteur);
            infos->apercuReduit = apercu < capteur;
            break;
        }
        default:
            Illisible(chemin);
        }
        infos->focale = FocaleAdmise(entete.focale);
        infos->focale35 = FocaleAdmise(entete.focale35);
    } catch (const ErreurComplete&) {
        destination.liberer();
        throw;
    } catch (const Erreur& e) {
        destination.liberer();
        throw Erreur(chemin + " : " + e.what());
    } catch (const std::bad_alloc&) {
        destination.liberer();
        throw Erreur(chemin + " : mémoire insuffisante");
    }
}

} // namespace zelvane

#include "imaging/lecture/EchangeDecodeur.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "base/Erreur.h"
#include "imaging/lecture/EchecLecture.h"
#include "imaging/lecture/LecteurJpeg.h"
#include "imaging/lecture/LimitesImage.h"

namespace zelvane {

namespace {

[[noreturn]] void Illisible(const std::string& chemin) {
    throw ErreurNommee(chemin + " : réponse du décodeur illisible");
}

// The rows are read a slice at a time: a picture at the cap is copied without a second
// picture's worth of memory mapped beside the store.
constexpr std::size_t kTrancheReponse = std::size_t{8} << 20;

void LirePixels(const EnteteReponse& entete, const std::string& chemin, SourceOctets& donnees,
                TamponImage& destination) {
    VerifierDimensions(entete.largeur, entete.hauteur);
    const auto parLigne = static_cast<std::size_t>(OctetsParLigne(entete.largeur));
    const std::size_t total = parLigne * static_cast<std::size_t>(entete.hauteur);
    if (entete.octets != total)
        Illisible(chemin);
    DimensionnerTampon(destination, entete.largeur, entete.hauteur);
    std::uint8_t* rangees = destination.octets();
    for (std::size_t lus = 0; lus < total;) {
        const std::size_t n = std::min(kTrancheReponse, total - lus);
        if (donnees.lire(lus, rangees + lus, n) != n)
            Illisible(chemin);
        lus += n;
    }
    // The padding byte is ours to set, whatever the helper left there.
    const auto utiles = static_cast<std::size_t>(entete.largeur) * 3;
    if (parLigne > utiles)
        for (int y = 0; y < entete.hauteur; ++y)
            destination.ligne(y)[utiles] = 0;
}

} // namespace

void LireReponse(GenreIsole genre, const std::string& chemin, SourceOctets& fichier,
                 SourceOctets& reponse, TamponImage& destination, InfosImage* infos) {
    InfosImage lues;
    if (infos == nullptr)
        infos = &lues;
    *infos = InfosImage{};
    // The readers' and the cap's messages say what is wrong only; this file's name the file.
    NommerEchecs(chemin, destination, [&] {
        EnteteReponse entete;
        // No picture within the cap, nor a preview of one, needs more: a longer answer is
        // refused before a byte of it is read.
        if (reponse.taille() < sizeof entete ||
            reponse.taille() - sizeof entete > static_cast<std::uint64_t>(kOctetsImageMax))
            Illisible(chemin);
        if (reponse.lire(0, reinterpret_cast<std::uint8_t*>(&entete), sizeof entete) !=
            sizeof entete)
            Illisible(chemin);
        if (std::memcmp(entete.magie, kMagieReponse, sizeof entete.magie) != 0 ||
            entete.octets != reponse.taille() - sizeof entete)
            Illisible(chemin);
        SourcePartielle donnees(reponse, sizeof entete, entete.octets);
        switch (static_cast<ContenuReponse>(entete.contenu)) {
        case ContenuReponse::Refus:
            switch (static_cast<RefusDecodeur>(entete.refus)) {
            case RefusDecodeur::SansApercu:
                throw ErreurNommee("Aperçu introuvable dans " + chemin);
            case RefusDecodeur::TropGrande:
                VerifierDimensions(entete.largeur, entete.hauteur);
                Illisible(chemin);
            case RefusDecodeur::Memoire:
                throw ErreurNommee(chemin + " : mémoire insuffisante");
            case RefusDecodeur::Illisible:
                throw ErreurNommee(chemin + (genre == GenreIsole::Heif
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
                LireJpeg(donnees, destination, &jpeg);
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
            // Without the raw data the preview is all of the photo there is, whatever its size.
            infos->apercuReduit = apercu < capteur || (entete.drapeaux & kApercuSeul) != 0;
            break;
        }
        default:
            Illisible(chemin);
        }
        infos->focale = FocaleAdmise(entete.focale);
        infos->focale35 = FocaleAdmise(entete.focale35);
        infos->facteurCapteur =
            entete.facteurCapteur >= 0.3 && entete.facteurCapteur <= 15 ? entete.facteurCapteur : 0;
    });
}

void LireReponse(GenreIsole genre, const std::string& chemin, SourceOctets& fichier,
                 const std::uint8_t* octets, std::size_t taille, TamponImage& destination,
                 InfosImage* infos) {
    SourceMemoire reponse(octets, octets == nullptr ? 0 : taille);
    LireReponse(genre, chemin, fichier, reponse, destination, infos);
}

} // namespace zelvane

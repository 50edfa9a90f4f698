// The JPEG reader on any bytes: no crash, no hang, every byte of a picture it accepts defined.
// Read as shown while it decodes, the same file gives its first scan at an eighth of the size
// (with its padding bytes at 0), then the pixels of the one-pass read, or the same refusal.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "Commun.h"
#include "Decodage.h"
#include "base/Erreur.h"
#include "imaging/lecture/LecteurJpeg.h"
#include "imaging/lecture/SourceOctets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* octets, std::size_t taille) {
    using namespace zelvane;
    if (fuzz::TropCouteuxJpeg(octets, taille))
        return -1; // not kept in the corpus
    fuzz::VerifierDecodage([&](TamponImage& t) { LireJpeg(octets, taille, t); });

    std::optional<std::string> refusUnePasse, refus;
    TamponImage unePasse, image;
    try {
        LireJpeg(octets, taille, unePasse);
    } catch (const Erreur& e) {
        refusUnePasse = e.what();
    }
    SourceMemoire source(octets, taille);
    try {
        LireJpegProgressif(source, image, nullptr, nullptr,
                           [](TamponImage&& reduite, int largeur, int hauteur) {
                               if (reduite.largeur() != (largeur + 7) / 8 ||
                                   reduite.hauteur() != (hauteur + 7) / 8)
                                   fuzz::Echec("first scan of another size than an eighth");
                               for (int y = 0; y < reduite.hauteur(); ++y)
                                   if (reduite.octetsParLigne() > 3 * reduite.largeur() &&
                                       reduite.ligne(y)[3 * reduite.largeur()] != 0)
                                       fuzz::Echec("padding byte of the first scan is not 0");
                           });
    } catch (const Erreur& e) {
        refus = e.what();
    }
    if (refus != refusUnePasse)
        fuzz::Echec("read while shown: " + refus.value_or("read") +
                    "; in one pass: " + refusUnePasse.value_or("read"));
    if (!refus && (image.taille() != unePasse.taille() ||
                   std::memcmp(image.octets(), unePasse.octets(), image.taille()) != 0))
        fuzz::Echec("read while shown, the pixels are not those of the one-pass read");
    return 0;
}

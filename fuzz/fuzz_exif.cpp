// The metadata path on any bytes: the Exif block handed to exiv2, then carried in a small JPEG's
// APP1 marker through the reader and the turn. No crash, no hang, no output, and what comes out
// is one of the values a picture can carry.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "Commun.h"
#include "imaging/lecture/LecteurJpeg.h"
#include "imaging/lecture/Metadonnees.h"
#include "imaging/lecture/Orientation.h"

namespace {

using Octets = std::vector<std::uint8_t>;

constexpr int kLargeur = 5;
constexpr int kHauteur = 3;

// A 5 x 3 JPEG, made once: small enough to keep the search on the metadata.
const Octets& PetitJpeg() {
    static const Octets jpeg = [] {
        jpeg_compress_struct cinfo{};
        jpeg_error_mgr erreurs{};
        cinfo.err = jpeg_std_error(&erreurs);
        jpeg_create_compress(&cinfo);
        unsigned char* sortie = nullptr;
        unsigned long taille = 0;
        jpeg_mem_dest(&cinfo, &sortie, &taille);
        cinfo.image_width = kLargeur;
        cinfo.image_height = kHauteur;
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
        jpeg_set_defaults(&cinfo);
        jpeg_start_compress(&cinfo, TRUE);
        std::uint8_t rang[3 * kLargeur] = {255, 0, 0};
        while (cinfo.next_scanline < cinfo.image_height) {
            JSAMPROW ligne = rang;
            jpeg_write_scanlines(&cinfo, &ligne, 1);
        }
        jpeg_finish_compress(&cinfo);
        jpeg_destroy_compress(&cinfo);
        Octets resultat(sortie, sortie + taille);
        std::free(sortie);
        return resultat;
    }();
    return jpeg;
}

void VerifierInfos(const zelvane::InfosImage& infos) {
    using zelvane::fuzz::Echec;
    if (infos.orientation < 0 || infos.orientation > 8)
        Echec("orientation " + std::to_string(infos.orientation));
    if (!std::isfinite(infos.focale) || infos.focale < 0 || !std::isfinite(infos.focale35) ||
        infos.focale35 < 0)
        Echec("focal length not a positive number");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* octets, std::size_t taille) {
    using namespace zelvane;
    InfosImage infos;
    LireExif(octets, taille, infos);
    VerifierInfos(infos);

    // The same block in APP1, whose length field holds at most 65533 bytes of payload.
    constexpr std::size_t kChargeMax = 65533 - 6;
    if (taille > kChargeMax)
        return 0;
    const Octets& jpeg = PetitJpeg();
    Octets fichier(jpeg.begin(), jpeg.begin() + 2);
    const std::size_t longueur = taille + 8;
    fichier.insert(fichier.end(),
                   {0xFF, 0xE1, static_cast<std::uint8_t>(longueur >> 8),
                    static_cast<std::uint8_t>(longueur & 0xFF), 'E', 'x', 'i', 'f', 0, 0});
    fichier.insert(fichier.end(), octets, octets + taille);
    fichier.insert(fichier.end(), jpeg.begin() + 2, jpeg.end());

    TamponImage image, travail;
    Octets exif;
    LireJpeg(fichier.data(), fichier.size(), image, nullptr, &exif);
    if (exif != Octets(octets, octets + taille))
        fuzz::Echec("the reader did not hand out the APP1 payload as it was");
    InfosImage lues;
    LireExif(exif.data(), exif.size(), lues);
    if (lues.orientation != infos.orientation)
        fuzz::Echec("the same block read two ways gives two orientations");
    if (!RedresserImage(image, lues.orientation, travail))
        fuzz::Echec("a 5 x 3 picture could not be turned");
    const bool quart = lues.orientation >= 5;
    if (image.largeur() != (quart ? kHauteur : kLargeur) ||
        image.hauteur() != (quart ? kLargeur : kHauteur))
        fuzz::Echec("wrong size after the turn");
    for (int y = 0; y < image.hauteur(); ++y)
        if (image.octetsParLigne() > 3 * image.largeur() && image.ligne(y)[3 * image.largeur()])
            fuzz::Echec("padding byte set after the turn");
    return 0;
}

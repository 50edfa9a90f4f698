#include "imaging/lecture/Metadonnees.h"

#include <climits>
#include <cmath>
#include <exception>
#include <mutex>

#include <exiv2/exiv2.hpp>

#include "imaging/lecture/LimitesExif.h"

namespace zelvane {

namespace {

// The first value of a tag as a number, or NaN when the tag is absent, empty or not a number.
double Valeur(const Exiv2::ExifData& donnees, const char* cle) {
    const auto it = donnees.findKey(Exiv2::ExifKey(cle));
    if (it == donnees.end() || it->count() == 0)
        return std::nan("");
    const double v = it->toFloat(0);
    return std::isfinite(v) ? v : std::nan("");
}

// The focal lengths found in the Exif data, when positive. TIFF/EP raw files may carry the
// focal length in their first directory instead (`premierRepertoire`).
void LireFocales(const Exiv2::ExifData& donnees, InfosImage& infos, bool premierRepertoire) {
    double focale = Valeur(donnees, "Exif.Photo.FocalLength");
    if (!(focale > 0) && premierRepertoire)
        focale = Valeur(donnees, "Exif.Image.FocalLength");
    if (focale > 0)
        infos.focale = focale;
    const double focale35 = Valeur(donnees, "Exif.Photo.FocalLengthIn35mmFilm");
    if (focale35 > 0)
        infos.focale35 = focale35;
}

} // namespace

void RendreExiv2Muet() {
    static std::once_flag fait;
    std::call_once(fait, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::LogMsg::setHandler(nullptr);
    });
}

void LireExif(const std::uint8_t* octets, std::size_t taille, InfosImage& infos) {
    if (!ExifAcceptable(octets, taille))
        return;
    RendreExiv2Muet();
    try {
        Exiv2::ExifData donnees;
        Exiv2::ExifParser::decode(donnees, octets, static_cast<std::uint32_t>(taille));
        const double orientation = Valeur(donnees, "Exif.Image.Orientation");
        if (orientation >= 1 && orientation <= 8 && orientation == std::floor(orientation))
            infos.orientation = static_cast<int>(orientation);
        LireFocales(donnees, infos, false);
    } catch (...) {
        // exiv2 throws its own errors and std::exceptions alike: a block it cannot read is a
        // block without metadata, never a reason to refuse the picture.
    }
}

void LireFocalesFichier(const std::uint8_t* octets, std::size_t taille, InfosImage& infos) {
    if (octets == nullptr || taille == 0 || taille > static_cast<std::size_t>(LONG_MAX))
        return;
    RendreExiv2Muet();
    try {
        // HEIF and CR3 files are ISO media containers, which exiv2 reads only when asked to.
        Exiv2::enableBMFF(true);
        auto image = Exiv2::ImageFactory::open(octets, static_cast<long>(taille));
        if (image.get() == nullptr)
            return;
        image->readMetadata();
        LireFocales(image->exifData(), infos, true);
    } catch (...) {
        // As for the JPEG's block: no metadata, never a refusal.
    }
}

} // namespace zelvane

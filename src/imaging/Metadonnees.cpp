#include "imaging/Metadonnees.h"

#include <cmath>
#include <exception>
#include <mutex>

#include <exiv2/exiv2.hpp>

namespace zelvane {

namespace {

// exiv2 writes its warnings about damaged blocks to the standard error: a viewer shows the
// picture and keeps quiet about its metadata.
void RendreMuet() {
    static std::once_flag fait;
    std::call_once(fait, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::LogMsg::setHandler(nullptr);
    });
}

// The first value of a tag as a number, or NaN when the tag is absent, empty or not a number.
double Valeur(const Exiv2::ExifData& donnees, const char* cle) {
    const auto it = donnees.findKey(Exiv2::ExifKey(cle));
    if (it == donnees.end() || it->count() == 0)
        return std::nan("");
    const double v = it->toFloat(0);
    return std::isfinite(v) ? v : std::nan("");
}

} // namespace

void LireExif(const std::uint8_t* octets, std::size_t taille, InfosImage& infos) {
    if (octets == nullptr || taille == 0)
        return;
    RendreMuet();
    try {
        Exiv2::ExifData donnees;
        Exiv2::ExifParser::decode(donnees, octets, static_cast<std::uint32_t>(taille));
        const double orientation = Valeur(donnees, "Exif.Image.Orientation");
        if (orientation >= 1 && orientation <= 8 && orientation == std::floor(orientation))
            infos.orientation = static_cast<int>(orientation);
        const double focale = Valeur(donnees, "Exif.Photo.FocalLength");
        if (focale > 0)
            infos.focale = focale;
        const double focale35 = Valeur(donnees, "Exif.Photo.FocalLengthIn35mmFilm");
        if (focale35 > 0)
            infos.focale35 = focale35;
    } catch (...) {
        // exiv2 throws its own errors and std::exceptions alike: a block it cannot read is a
        // block without metadata, never a reason to refuse the picture.
    }
}

} // namespace zelvane

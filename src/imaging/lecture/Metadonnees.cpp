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

// A focal length of the given tag: FocalLength is a rational, FocalLengthIn35mmFilm an integer.
// Text ("50mm", whose first character would read as 53) or any other type is absent, as is a
// value FocaleAdmise refuses.
double Focale(const Exiv2::ExifData& donnees, const char* cle, bool rationnel) {
    const auto it = donnees.findKey(Exiv2::ExifKey(cle));
    if (it == donnees.end() || it->count() == 0)
        return 0;
    const Exiv2::Value& valeur = it->value();
    // The fraction itself: exiv2's toFloat goes through a float (4.2 would read 4.1999998).
    const auto quotient = [](const auto& v) {
        const auto [numerateur, denominateur] = v.value_.at(0);
        return denominateur == 0
                   ? 0.0
                   : static_cast<double>(numerateur) / static_cast<double>(denominateur);
    };
    if (!rationnel) {
        const Exiv2::TypeId type = valeur.typeId();
        return type == Exiv2::unsignedShort || type == Exiv2::unsignedLong
                   ? FocaleAdmise(static_cast<double>(valeur.toLong(0)))
                   : 0;
    }
    if (const auto* v = dynamic_cast<const Exiv2::URationalValue*>(&valeur))
        return FocaleAdmise(quotient(*v));
    if (const auto* v = dynamic_cast<const Exiv2::RationalValue*>(&valeur))
        return FocaleAdmise(quotient(*v));
    return 0;
}

// A positive rational or integer tag as a number; 0 otherwise.
double Positif(const Exiv2::ExifData& donnees, const char* cle) {
    const auto it = donnees.findKey(Exiv2::ExifKey(cle));
    if (it == donnees.end() || it->count() == 0)
        return 0;
    switch (it->typeId()) {
    case Exiv2::unsignedShort:
    case Exiv2::unsignedLong:
    case Exiv2::unsignedRational:
    case Exiv2::signedRational: {
        const Exiv2::Rational r = it->toRational(0);
        const double v = r.second == 0 ? 0 : static_cast<double>(r.first) / r.second;
        return std::isfinite(v) && v > 0 ? v : 0;
    }
    default:
        return 0;
    }
}

// The focal lengths found in the Exif data. TIFF/EP raw files may carry the focal length in
// their first directory instead (`premierRepertoire`).
void LireFocales(const Exiv2::ExifData& donnees, InfosImage& infos, bool premierRepertoire) {
    double focale = Focale(donnees, "Exif.Photo.FocalLength", true);
    if (focale == 0 && premierRepertoire)
        focale = Focale(donnees, "Exif.Image.FocalLength", true);
    if (focale > 0)
        infos.focale = focale;
    const double focale35 = Focale(donnees, "Exif.Photo.FocalLengthIn35mmFilm", false);
    if (focale35 > 0)
        infos.focale35 = focale35;
    const double unite = Positif(donnees, "Exif.Photo.FocalPlaneResolutionUnit");
    const double facteur =
        FacteurCapteurExif(Positif(donnees, "Exif.Photo.FocalPlaneXResolution"),
                           Positif(donnees, "Exif.Photo.FocalPlaneYResolution"),
                           static_cast<int>(unite), Positif(donnees, "Exif.Photo.PixelXDimension"),
                           Positif(donnees, "Exif.Photo.PixelYDimension"));
    if (facteur > 0)
        infos.facteurCapteur = facteur;
}

} // namespace

double FacteurCapteurExif(double resolutionX, double resolutionY, int unite, double pixelsX,
                          double pixelsY) {
    double mm = 25.4;
    switch (unite) {
    case 3:
        mm = 10;
        break;
    case 4:
        mm = 1;
        break;
    case 5:
        mm = 0.001;
        break;
    default:
        break;
    }
    for (const double v : {resolutionX, resolutionY, pixelsX, pixelsY})
        if (!(v > 0) || !std::isfinite(v))
            return 0;
    const double diagonale = std::hypot(pixelsX / resolutionX * mm, pixelsY / resolutionY * mm);
    const double facteur = kDiagonale24x36Mm / diagonale;
    return facteur >= 0.3 && facteur <= 15 ? facteur : 0;
}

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

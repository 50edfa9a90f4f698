#include "imaging/ecriture/ExifEnregistre.h"

#include <exiv2/exiv2.hpp>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <numeric>
#include <optional>
#include <stdexcept>

#include "imaging/lecture/Descripteur.h"
#include "imaging/lecture/LimitesExif.h"
#include "imaging/lecture/Metadonnees.h"
#include "imaging/lecture/SourceOctets.h"

namespace zelvane {

namespace {

// A JPEG marker holds 65533 bytes after its length, "Exif\0\0" included.
constexpr std::size_t kTailleMaxApp1 = 65533;
constexpr std::array<std::uint8_t, 6> kEnteteExif = {'E', 'x', 'i', 'f', 0, 0};

// A value of a rational tag as a number; 0 when absent or unusable.
double Nombre(const Exiv2::ExifData& exif, const char* cle) {
    const auto it = exif.findKey(Exiv2::ExifKey(cle));
    if (it == exif.end() || it->count() == 0)
        return 0;
    const Exiv2::Rational r = it->toRational();
    if (r.second == 0)
        return 0;
    const double v = static_cast<double>(r.first) / r.second;
    return std::isfinite(v) && v > 0 ? v : 0;
}

// Millimetres as the exact rational of their hundredths ("4,3" gives 43/10).
Exiv2::URational Millimetres(double valeur) {
    const auto centiemes =
        static_cast<std::uint32_t>(std::clamp(std::llround(valeur * 100), 1LL, 0xFFFFFFFFLL));
    const std::uint32_t d = std::gcd(centiemes, 100u);
    return {centiemes / d, 100u / d};
}

void Remplacer(Exiv2::ExifData& exif, const char* cle, std::uint32_t valeur) {
    const auto it = exif.findKey(Exiv2::ExifKey(cle));
    if (it != exif.end())
        exif[cle] = valeur;
}

void Supprimer(Exiv2::ExifData& exif, const char* cle) {
    const auto it = exif.findKey(Exiv2::ExifKey(cle));
    if (it != exif.end())
        exif.erase(it);
}

constexpr const char* kPlanFocal[] = {"Exif.Photo.FocalPlaneXResolution",
                                      "Exif.Photo.FocalPlaneYResolution",
                                      "Exif.Photo.FocalPlaneResolutionUnit"};

// The focal plane's resolutions follow the saved pixels of the whole picture: swapped when it
// was turned a quarter, scaled when its size changed. Without the original pixel dimensions
// nothing can be told: dropped.
void AjusterPlanFocal(Exiv2::ExifData& exif, const ChangementsExif& c, double pixelsX,
                      double pixelsY, bool quart) {
    const double resX = Nombre(exif, kPlanFocal[0]);
    const double resY = Nombre(exif, kPlanFocal[1]);
    if (resX == 0 && resY == 0)
        return;
    if (resX == 0 || resY == 0 || pixelsX == 0 || pixelsY == 0) {
        for (const char* cle : kPlanFocal)
            Supprimer(exif, cle);
        return;
    }
    // Upright sides of the sensor in the unit, the saved pixels spread over them.
    const double cote1 = (quart ? pixelsY / resY : pixelsX / resX);
    const double cote2 = (quart ? pixelsX / resX : pixelsY / resY);
    const auto rationnel = [](double v) {
        return Exiv2::URational{
            static_cast<std::uint32_t>(std::clamp(std::llround(v * 1000), 1LL, 0xFFFFFFFFLL)),
            1000u};
    };
    exif[kPlanFocal[0]] = rationnel(c.largeur / cote1);
    exif[kPlanFocal[1]] = rationnel(c.hauteur / cote2);
}

void MettreAJour(Exiv2::ExifData& exif, const ChangementsExif& c) {
    const double orientation = Nombre(exif, "Exif.Image.Orientation");
    const double pixelsX = Nombre(exif, "Exif.Photo.PixelXDimension");
    const double pixelsY = Nombre(exif, "Exif.Photo.PixelYDimension");
    exif["Exif.Image.Orientation"] = static_cast<std::uint16_t>(1);
    exif["Exif.Photo.PixelXDimension"] = static_cast<std::uint32_t>(c.largeur);
    exif["Exif.Photo.PixelYDimension"] = static_cast<std::uint32_t>(c.hauteur);
    // Only a TIFF-style writer puts these in a JPEG's Exif; where they are, they must agree.
    Remplacer(exif, "Exif.Image.ImageWidth", static_cast<std::uint32_t>(c.largeur));
    Remplacer(exif, "Exif.Image.ImageLength", static_cast<std::uint32_t>(c.hauteur));
    // The thumbnail shows the photo as it was, uncropped and unretouched.
    Exiv2::ExifThumb(exif).erase();
    if (!c.recadrage) {
        AjusterPlanFocal(exif, c, pixelsX, pixelsY, orientation >= 5 && orientation <= 8);
        return;
    }

    const double focale = Nombre(exif, "Exif.Photo.FocalLength");
    const double focale35 = Nombre(exif, "Exif.Photo.FocalLengthIn35mmFilm");
    // What the frame enlarges: its focal length over the reference's when both are numbers,
    // else the crop's own enlargement.
    const double rapport = c.focaleCadre && c.focaleReference && *c.focaleReference > 0
                               ? *c.focaleCadre / *c.focaleReference
                               : c.agrandissement;
    if (focale > 0)
        exif["Exif.Photo.FocalLength"] = Millimetres(focale * rapport);
    const double equivalent = c.focaleCadre && c.focaleReference ? *c.focaleCadre * c.facteurCapteur
                              : focale35 > 0                     ? focale35 * rapport
                                                                 : 0;
    if (equivalent > 0)
        exif["Exif.Photo.FocalLengthIn35mmFilm"] =
            static_cast<std::uint16_t>(std::clamp(std::lround(equivalent), 1L, 65535L));
    // The crop's sensor is no camera's: its 35 mm focal length says it all.
    for (const char* cle : kPlanFocal)
        Supprimer(exif, cle);
}

std::vector<std::uint8_t> Encoder(const Exiv2::ExifData& exif, Exiv2::ByteOrder ordre) {
    Exiv2::Blob tiff;
    Exiv2::ExifParser::encode(tiff, nullptr, 0, ordre, exif);
    std::vector<std::uint8_t> bloc(kEnteteExif.size() + tiff.size());
    std::copy(kEnteteExif.begin(), kEnteteExif.end(), bloc.begin());
    std::copy(tiff.begin(), tiff.end(), bloc.begin() + kEnteteExif.size());
    return bloc;
}

// The Exif block of a JPEG, PNG or WebP original, or nothing for the kinds exiv2 reads itself.
std::optional<std::vector<std::uint8_t>> BlocDuFichier(const std::string& chemin) {
    const Descripteur fd(::open(chemin.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat etat {};
    if (fd.get() < 0 || ::fstat(fd.get(), &etat) != 0 || !S_ISREG(etat.st_mode))
        return std::nullopt; // exiv2 says why, as it always did
    SourceDescripteur source(fd.get(), static_cast<std::uint64_t>(etat.st_size));
    return ExifDuFichier(source);
}

} // namespace

std::vector<std::uint8_t> BlocExifEnregistre(const std::string& cheminOriginal,
                                             const ChangementsExif& changements) {
    RendreExiv2Muet();
    try {
        Exiv2::ExifData exif;
        Exiv2::ByteOrder ordre = Exiv2::invalidByteOrder;
        if (auto bloc = BlocDuFichier(cheminOriginal)) {
            // JPEG, PNG and WebP: the block found by the readers' own walk, held once, and
            // read by exiv2 only when it is one a JPEG can carry.
            if (!ExifAcceptable(bloc->data(), bloc->size()))
                return {};
            ordre = Exiv2::ExifParser::decode(exif, bloc->data(),
                                              static_cast<std::uint32_t>(bloc->size()));
        } else {
            auto image = Exiv2::ImageFactory::open(cheminOriginal);
            image->readMetadata();
            exif = image->exifData();
            ordre = image->byteOrder();
        }
        if (exif.empty())
            return {};
        MettreAJour(exif, changements);
        if (ordre == Exiv2::invalidByteOrder)
            ordre = Exiv2::littleEndian;
        std::vector<std::uint8_t> bloc = Encoder(exif, ordre);
        if (bloc.size() > kTailleMaxApp1) {
            // The maker note is what makes a block large; without it the rest still fits.
            for (auto it = exif.begin(); it != exif.end();) {
                if (it->key() == "Exif.Photo.MakerNote" ||
                    Exiv2::ExifTags::isMakerGroup(it->groupName()))
                    it = exif.erase(it);
                else
                    ++it;
            }
            bloc = Encoder(exif, ordre);
            if (bloc.size() > kTailleMaxApp1)
                return {};
        }
        return bloc;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return {}; // not a file exiv2 reads, or a damaged block: saved without
    }
}

} // namespace zelvane

/*
 * Finds the Exif block of a JPEG, PNG or WebP file, and separately judges whether a block would
 * cost exiv2 too much to read. The judgement walks the TIFF directories from the offset in the
 * header, adding up the bytes their values claim and stopping as soon as the total passes twice
 * the block size. Malformed parts are mostly skipped rather than refused. ExifDuFichier does not
 * apply this check to what it returns.
 */
#include "imaging/lecture/LimitesExif.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "imaging/lecture/FormatsImage.h"
#include "imaging/lecture/LecteurPng.h"
#include "imaging/lecture/LecteurWebp.h"

namespace zelvane {

namespace {

// Directories followed at most: IFD0 and IFD1, the Exif, GPS and interoperability directories
// and a few sub-images are what cameras write.
constexpr int kRepertoiresMax = 32;

// A view of the block in either byte order; it does not own the bytes. mot16 and mot32 check no
// bounds, so `dedans` must have accepted the range first.
class Lecteur {
public:
    Lecteur(const std::uint8_t* octets, std::size_t taille)
        : octets_(octets), taille_(taille), gros_(taille >= 2 && octets[0] == 'M') {}

    bool dedans(std::uint64_t position, std::uint64_t n) const {
        // Written as a subtraction so that nothing overflows; the first test keeps it from
        // wrapping. With 100 bytes, 4 bytes at position 98 fail because only 2 remain.
        return position <= taille_ && n <= taille_ - position;
    }
    std::uint32_t mot16(std::size_t p) const {
        const std::uint32_t a = octets_[p], b = octets_[p + 1];
        return gros_ ? (a << 8 | b) : (b << 8 | a);
    }
    std::uint32_t mot32(std::size_t p) const {
        return gros_ ? (mot16(p) << 16 | mot16(p + 2)) : (mot16(p + 2) << 16 | mot16(p));
    }

private:
    const std::uint8_t* octets_;
    std::size_t taille_;
    bool gros_;
};

// Bytes per value of each TIFF type (1 to 13); 0 for a type exiv2 does not know.
std::uint64_t OctetsDuType(std::uint32_t type) {
    static constexpr std::array<std::uint8_t, 14> kOctets = {0, 1, 1, 2, 4, 8, 1,
                                                             1, 2, 4, 8, 4, 8, 4};
    return type < kOctets.size() ? kOctets[type] : 0;
}

// An entry with one of these tags may hold several offsets, and each is followed.
bool PointeRepertoire(std::uint32_t tag) {
    return tag == 0x8769 || tag == 0x8825 || tag == 0xA005 || tag == 0x014A;
}

// Tags whose values are lengths of data exiv2 copies with them: thumbnail, strips, tiles.
bool LongueurDeDonnees(std::uint32_t tag) {
    return tag == 0x0202 || tag == 0x0117 || tag == 0x0145;
}

} // namespace

bool ExifAcceptable(const std::uint8_t* octets, std::size_t taille) {
    // The 8-byte minimum covers the first directory's offset, read from bytes 4 to 7 below.
    if (octets == nullptr || taille < 8 || taille > kOctetsExifMax)
        return false;
    const Lecteur l(octets, taille);
    // For a 1000-byte block the ceiling is 2000: three entries sharing the same 800 bytes claim
    // 2400, and the third causes the refusal.
    const std::uint64_t plafond = 2 * std::uint64_t{taille};
    std::uint64_t valeurs = 0;
    std::vector<std::uint32_t> aLire{l.mot32(4)}, lus;
    while (!aLire.empty()) {
        const std::uint32_t ifd = aLire.back();
        aLire.pop_back();
        // Offset 0 ends a chain. Skipping directories already seen keeps a loop of links from
        // running forever.
        if (ifd == 0 || !l.dedans(ifd, 2) || std::find(lus.begin(), lus.end(), ifd) != lus.end())
            continue;
        if (lus.size() == kRepertoiresMax)
            return false;
        lus.push_back(ifd);
        const std::uint32_t entrees = l.mot16(ifd);
        // The whole table must fit, which makes the entry reads below stay within the block.
        if (!l.dedans(ifd + 2, 12 * std::uint64_t{entrees}))
            continue;
        for (std::uint32_t e = 0; e < entrees; ++e) {
            const std::size_t p = ifd + 2 + 12 * static_cast<std::size_t>(e);
            const std::uint32_t tag = l.mot16(p);
            const std::uint64_t nombre = l.mot32(p + 4);
            // Computed in 64 bits, as a 32-bit count times 8 would overflow 32. An unknown type
            // gives 0: it costs nothing and its values are not scanned.
            const std::uint64_t octetsValeur = nombre * OctetsDuType(l.mot16(p + 2));
            // Values of up to 4 bytes sit in the entry itself: two 16-bit numbers are inline,
            // three (6 bytes) are found through an offset.
            const std::size_t ouValeur = octetsValeur <= 4 ? p + 8 : l.mot32(p + 8);
            // A value out of the block is dropped by exiv2: it costs nothing.
            if (!l.dedans(ouValeur, octetsValeur))
                continue;
            valeurs += octetsValeur;
            const std::uint64_t largeurMot = nombre > 0 ? octetsValeur / nombre : 0;
            // Type 11 is a 4-byte float, whose bits are neither an offset nor a length.
            const bool entiers = largeurMot == 2 || (largeurMot == 4 && l.mot16(p + 2) != 11);
            for (std::uint64_t i = 0; entiers && i < nombre && valeurs <= plafond; ++i) {
                const std::uint32_t v =
                    largeurMot == 2 ? l.mot16(ouValeur + 2 * i) : l.mot32(ouValeur + 4 * i);
                // Offsets are pushed unchecked and tested when popped. Each data length counts for
                // at most the block size, so a huge one cannot overflow the sum; in a 1000-byte
                // block, two such entries reach 2 x (4 + 1000) = 2008 and are refused.
                if (PointeRepertoire(tag))
                    aLire.push_back(v);
                else if (LongueurDeDonnees(tag))
                    valeurs += std::min<std::uint64_t>(v, taille);
            }
            if (valeurs > plafond)
                return false;
        }
        // The link to the next directory follows the last entry; when the block ends before it,
        // the chain simply stops.
        if (l.dedans(ifd + 2 + 12 * std::uint64_t{entrees}, 4))
            aLire.push_back(l.mot32(ifd + 2 + 12 * std::size_t{entrees}));
    }
    return true;
}

namespace {

// The payload after "Exif\0\0" of the first APP1 marker that starts so, among the markers before
// the first scan.
std::vector<std::uint8_t> ExifJpeg(SourceOctets& fichier) {
    static constexpr std::uint8_t kEntete[6] = {'E', 'x', 'i', 'f', 0, 0};
    std::uint64_t position = 2;
    for (int n = 0; n < 1000; ++n) {
        std::uint8_t marqueur[10];
        if (fichier.lire(position, marqueur, 4) != 4 || marqueur[0] != 0xFF)
            return {};
        if (marqueur[1] == 0xFF) { // fill byte
            ++position;
            continue;
        }
        if (marqueur[1] == 0xDA || marqueur[1] == 0xD9)
            return {};
        // Big-endian, and it counts its own two bytes, so anything under 2 is invalid.
        const std::size_t longueur = std::size_t{marqueur[2]} << 8 | marqueur[3];
        if (longueur < 2)
            return {};
        if (marqueur[1] == 0xE1 && longueur > 2 + sizeof kEntete &&
            fichier.lire(position + 4, marqueur + 4, sizeof kEntete) == sizeof kEntete &&
            std::memcmp(marqueur + 4, kEntete, sizeof kEntete) == 0) {
            // A length of 5008 leaves 5000 bytes after the length field and the prefix. The
            // largest, 65535, leaves exactly kOctetsExifMax.
            std::vector<std::uint8_t> bloc(longueur - 2 - sizeof kEntete);
            if (fichier.lire(position + 4 + sizeof kEntete, bloc.data(), bloc.size()) !=
                bloc.size())
                return {};
            return bloc;
        }
        position += 2 + longueur;
    }
    return {};
}

} // namespace

std::optional<std::vector<std::uint8_t>> ExifDuFichier(SourceOctets& fichier) {
    std::uint8_t debut[kOctetsSignature];
    std::vector<std::uint8_t> bloc;
    // The number of bytes actually read is passed on, so a very short file is judged on what it
    // holds.
    switch (GenreSelonContenu(debut, fichier.lire(0, debut, sizeof debut))) {
    case GenreImage::Jpeg:
        return ExifJpeg(fichier);
    case GenreImage::Png:
        LireExifPng(fichier, bloc);
        return bloc;
    case GenreImage::Webp:
        LireExifWebp(fichier, bloc);
        return bloc;
    default:
        return std::nullopt;
    }
}

} // namespace zelvane

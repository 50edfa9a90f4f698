#include "imaging/lecture/LecteurBmp.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "base/Erreur.h"
#include "imaging/lecture/LimitesImage.h"

namespace zelvane {

namespace {

// Compression field of the Windows headers. OS/2 2.x headers give 3 and 4 other meanings
// (one-dimensional Huffman, 24-bit RLE).
enum : std::uint32_t {
    kSansCompression = 0,
    kRle8 = 1,
    kRle4 = 2,
    kChampsDeBits = 3,
    kJpeg = 4,
    kPng = 5,
    kChampsDeBitsAlpha = 6,
};

constexpr std::size_t kTailleEnTeteFichier = 14;
// The bit masks, when present, start right after the 40 bytes of the Windows header.
constexpr std::size_t kDebutMasques = kTailleEnTeteFichier + 40;

std::uint16_t Lire16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t Lire32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

struct Couleur {
    std::uint8_t b, g, r;
};

// A mask is one run of bits (or none at all).
bool Contigu(std::uint32_t masque) {
    const std::uint32_t bits = masque == 0 ? 0 : masque >> std::countr_zero(masque);
    return (bits & (bits + 1)) == 0;
}

// One colour channel of a bit-field pixel (its mask contiguous): its mask, and the widening of its
// n bits to 8 bits by v * 255 / (2^n - 1) rounded to nearest, so that full scale stays full scale
// (31 -> 255).
class Canal {
public:
    explicit Canal(std::uint32_t masque) : masque_(masque) {
        if (masque == 0)
            return; // an absent channel reads as 0
        decalage_ = std::countr_zero(masque);
        const std::uint32_t bits = masque >> decalage_;
        largeur_ = std::popcount(bits);
        maximum_ = bits;
        if (largeur_ <= 16) {
            table_.resize(std::size_t{maximum_} + 1);
            for (std::uint32_t v = 0; v <= maximum_; ++v)
                table_[v] = Elargir(v);
        }
    }

    std::uint8_t operator()(std::uint32_t pixel) const {
        if (masque_ == 0)
            return 0;
        const std::uint32_t v = (pixel & masque_) >> decalage_;
        return table_.empty() ? Elargir(v) : table_[v];
    }

    bool octetEntier(int decalage) const { return masque_ == 0xFFu << decalage; }

private:
    std::uint8_t Elargir(std::uint32_t v) const {
        return static_cast<std::uint8_t>((std::uint64_t{v} * 255 + maximum_ / 2) / maximum_);
    }

    std::uint32_t masque_;
    int decalage_ = 0;
    int largeur_ = 0;
    std::uint32_t maximum_ = 0;
    std::vector<std::uint8_t> table_;
};

struct Description {
    std::int64_t largeur = 0;
    std::int64_t hauteur = 0;
    bool basEnHaut = true; // rows stored bottom row first, the usual case
    int bits = 0;
    std::uint32_t compression = kSansCompression;
    std::array<std::uint32_t, 3> masques{}; // red, green, blue
    std::size_t debutPalette = 0;
    std::size_t tailleEntree = 4; // bytes per palette entry: 3 in OS/2 1.x files
    std::uint32_t couleurs = 0;   // palette entries declared (0: all of them)
    std::size_t debutPixels = 0;
};

std::string Texte(std::uint32_t n) {
    return std::to_string(n);
}

// The headers from their first bytes (`n` of them, as many as the largest header with its masks
// or the whole file when shorter); `taille` is the file's length.
Description LireEnTetes(const std::uint8_t* p, std::size_t n, std::uint64_t taille) {
    if (n < 2 || p[0] != 'B' || p[1] != 'M') {
        if (n >= 2 && p[0] == 'B' && p[1] == 'A')
            throw Erreur("Tableau de bitmaps OS/2 : format non pris en charge");
        if (n >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF)
            throw Erreur("Ce fichier est une image JPEG, pas une image BMP");
        if (n >= 4 && std::memcmp(p, "\x89PNG", 4) == 0)
            throw Erreur("Ce fichier est une image PNG, pas une image BMP");
        throw Erreur("Ce fichier n'est pas une image BMP");
    }
    if (n < kTailleEnTeteFichier + 4)
        throw Erreur("Fichier BMP tronqué dans son en-tête");
    Description d;
    d.debutPixels = Lire32(p + 10);
    const std::uint32_t tailleEnTete = Lire32(p + 14);
    // 12: OS/2 1.x; 16 and 64: OS/2 2.x; 40, 52, 56, 108, 124: Windows, up to V5.
    const bool os2v1 = tailleEnTete == 12;
    const bool os2v2 = tailleEnTete == 16 || tailleEnTete == 64;
    switch (tailleEnTete) {
    case 12:
    case 16:
    case 40:
    case 52:
    case 56:
    case 64:
    case 108:
    case 124:
        break;
    default:
        throw Erreur("En-tête BMP d'une taille inconnue (" + Texte(tailleEnTete) + " octets)");
    }
    if (n < kTailleEnTeteFichier + tailleEnTete)
        throw Erreur("Fichier BMP tronqué dans son en-tête");
    const std::uint8_t* h = p + kTailleEnTeteFichier;

    std::uint32_t plans = 0;
    if (os2v1) {
        d.largeur = Lire16(h + 4);
        d.hauteur = Lire16(h + 6);
        plans = Lire16(h + 8);
        d.bits = Lire16(h + 10);
        d.tailleEntree = 3;
    } else {
        d.largeur = static_cast<std::int32_t>(Lire32(h + 4));
        d.hauteur = static_cast<std::int32_t>(Lire32(h + 8));
        plans = Lire16(h + 12);
        d.bits = Lire16(h + 14);
        if (tailleEnTete >= 20)
            d.compression = Lire32(h + 16);
        if (tailleEnTete >= 36)
            d.couleurs = Lire32(h + 32);
    }
    if (d.hauteur < 0) {
        d.basEnHaut = false;
        d.hauteur = -d.hauteur;
    }
    if (d.largeur <= 0 || d.hauteur <= 0)
        throw Erreur("Dimensions BMP invalides : " + std::to_string(d.largeur) + " x " +
                     std::to_string(d.hauteur));
    if (plans != 1)
        throw Erreur("Nombre de plans BMP invalide (" + Texte(plans) + ")");

    if (os2v2 && d.compression == 3)
        throw Erreur("Compression BMP non prise en charge (Huffman OS/2)");
    if (os2v2 && d.compression == 4)
        throw Erreur("Compression BMP non prise en charge (RLE 24 bits OS/2)");
    std::size_t octetsMasques = 0;
    switch (d.compression) {
    case kSansCompression:
        if (d.bits != 1 && d.bits != 2 && d.bits != 4 && d.bits != 8 && d.bits != 16 &&
            d.bits != 24 && d.bits != 32)
            throw Erreur("Profondeur BMP non prise en charge (" + std::to_string(d.bits) +
                         " bits par pixel)");
        if (d.bits == 16)
            d.masques = {0x7C00, 0x03E0, 0x001F};
        else if (d.bits == 32)
            d.masques = {0xFF0000, 0xFF00, 0xFF};
        break;
    case kRle8:
    case kRle4:
        if (d.bits != (d.compression == kRle8 ? 8 : 4))
            throw Erreur("Compression RLE" + std::string(d.compression == kRle8 ? "8" : "4") +
                         " incompatible avec " + std::to_string(d.bits) + " bits par pixel");
        break;
    case kChampsDeBits:
    case kChampsDeBitsAlpha:
        if (d.bits != 16 && d.bits != 32)
            throw Erreur("Champs de bits BMP avec " + std::to_string(d.bits) +
                         " bits par pixel : non pris en charge");
        octetsMasques = d.compression == kChampsDeBits ? 12 : 16;
        if (n < kDebutMasques + octetsMasques)
            throw Erreur("Fichier BMP tronqué dans ses masques de couleur");
        for (std::size_t i = 0; i < 3; ++i) {
            d.masques[i] = Lire32(p + kDebutMasques + 4 * i);
            if (!Contigu(d.masques[i]))
                throw Erreur("Masque de couleur BMP non contigu");
        }
        break;
    case kJpeg:
        throw Erreur("Bitmap contenant une image JPEG : non pris en charge");
    case kPng:
        throw Erreur("Bitmap contenant une image PNG : non pris en charge");
    default:
        throw Erreur("Compression BMP inconnue (" + Texte(d.compression) + ")");
    }

    // Masks stored after a 40-byte header push the palette back.
    d.debutPalette = kTailleEnTeteFichier + tailleEnTete;
    if (octetsMasques > 0)
        d.debutPalette = std::max(d.debutPalette, kDebutMasques + octetsMasques);
    if (d.debutPixels < d.debutPalette)
        throw Erreur("Position des pixels BMP invalide (" + std::to_string(d.debutPixels) + ")");
    if (d.debutPixels >= taille)
        throw Erreur("Fichier BMP sans pixels");
    return d;
}

// A window on the file, moved forward as the reader goes: the reader holds kFenetre bytes of it
// at most, however long the file.
class Fenetre {
public:
    static constexpr std::size_t kCapacite = 1 << 20;

    explicit Fenetre(SourceOctets& source) : source_(source), octets_(kCapacite) {
        NoterAllocation(kCapacite);
    }

    // The bytes from `position` on, at most n (n <= kCapacite); `disponibles` tells how many
    // the file has there.
    const std::uint8_t* voir(std::uint64_t position, std::size_t n, std::size_t& disponibles) {
        const std::uint64_t fin = std::min<std::uint64_t>(position + n, source_.taille());
        if (position < debut_ || fin > debut_ + lus_) {
            if (source_.Annulee()) // a decode nobody wants stops between windows of rows
                throw DecodageInterrompu();
            debut_ = position;
            lus_ = source_.lire(position, octets_.data(), kCapacite);
        }
        const std::uint64_t finLue = debut_ + lus_;
        disponibles = position >= finLue
                          ? 0
                          : static_cast<std::size_t>(std::min<std::uint64_t>(n, finLue - position));
        return octets_.data() + (position - debut_);
    }

    // One byte, or -1 beyond the end of the file.
    int octet(std::uint64_t position) {
        std::size_t disponibles = 0;
        const std::uint8_t* p = voir(position, 1, disponibles);
        return disponibles == 0 ? -1 : *p;
    }

private:
    SourceOctets& source_;
    std::vector<std::uint8_t> octets_;
    std::uint64_t debut_ = 0;
    std::size_t lus_ = 0;
};

// Palette entries beyond those the file gives stay black, so that any index reads a colour.
std::array<Couleur, 256> LirePalette(const Description& d, Fenetre& fichier) {
    std::array<Couleur, 256> palette{};
    if (d.bits > 8)
        return palette;
    const std::size_t possibles = std::size_t{1} << d.bits;
    const std::size_t declarees =
        d.couleurs == 0 ? possibles : std::min<std::size_t>(d.couleurs, possibles);
    const std::size_t presentes = (d.debutPixels - d.debutPalette) / d.tailleEntree;
    const std::size_t nombre = std::min(declarees, presentes);
    std::size_t disponibles = 0;
    const std::uint8_t* p = fichier.voir(d.debutPalette, nombre * d.tailleEntree, disponibles);
    for (std::size_t i = 0; i < nombre && (i + 1) * d.tailleEntree <= disponibles; ++i) {
        const std::uint8_t* e = p + i * d.tailleEntree;
        palette[i] = {e[0], e[1], e[2]};
    }
    return palette;
}

std::uint8_t* Rang(TamponImage& destination, const Description& d, std::int64_t rangFichier) {
    const std::int64_t y = d.basEnHaut ? d.hauteur - 1 - rangFichier : rangFichier;
    return destination.ligne(static_cast<int>(y));
}

// Bytes of one row in the file, padded to 4.
std::uint64_t Pas(const Description& d) {
    return (static_cast<std::uint64_t>(d.largeur) * static_cast<std::uint64_t>(d.bits) + 31) / 32 *
           4;
}

// Pixels of one piece of a row: `src` holds the piece's bytes, starting with its first pixel
// (pieces start at multiples of 8 pixels, so on a byte for every depth).
void ConvertirPixels(const Description& d, const std::array<Couleur, 256>& palette,
                     const Canal& rouge, const Canal& vert, const Canal& bleu, bool octetsBgr,
                     const std::uint8_t* src, std::size_t pixels, std::uint8_t* dst) {
    switch (d.bits) {
    case 1:
    case 2:
    case 4: {
        const unsigned masque = (1u << d.bits) - 1;
        const int parOctet = 8 / d.bits;
        for (std::size_t x = 0; x < pixels; ++x) {
            const int decalage = 8 - d.bits * (1 + static_cast<int>(x % parOctet));
            const Couleur c = palette[(src[x / parOctet] >> decalage) & masque];
            dst[3 * x] = c.b;
            dst[3 * x + 1] = c.g;
            dst[3 * x + 2] = c.r;
        }
        break;
    }
    case 8:
        for (std::size_t x = 0; x < pixels; ++x) {
            const Couleur c = palette[src[x]];
            dst[3 * x] = c.b;
            dst[3 * x + 1] = c.g;
            dst[3 * x + 2] = c.r;
        }
        break;
    case 16:
        for (std::size_t x = 0; x < pixels; ++x) {
            const std::uint32_t v = Lire16(src + 2 * x);
            dst[3 * x] = bleu(v);
            dst[3 * x + 1] = vert(v);
            dst[3 * x + 2] = rouge(v);
        }
        break;
    case 24:
        if (pixels > 0)
            std::memcpy(dst, src, 3 * pixels); // the file's byte order is the store's
        break;
    case 32:
        for (std::size_t x = 0; x < pixels; ++x) {
            if (octetsBgr) {
                dst[3 * x] = src[4 * x];
                dst[3 * x + 1] = src[4 * x + 1];
                dst[3 * x + 2] = src[4 * x + 2];
            } else {
                const std::uint32_t v = Lire32(src + 4 * x);
                dst[3 * x] = bleu(v);
                dst[3 * x + 1] = vert(v);
                dst[3 * x + 2] = rouge(v);
            }
        }
        break;
    default:
        break;
    }
}

// Uncompressed rows, each padded to 4 bytes in the file, read through the window in pieces of
// at most its size. A row the file cuts short keeps its whole pixels; what is missing is black,
// and the padding byte of the store is 0. Returns false when the pixel data ended early.
bool LireSansCompression(const Description& d, Fenetre& fichier, TamponImage& destination) {
    const std::array<Couleur, 256> palette = LirePalette(d, fichier);
    const Canal rouge(d.masques[0]), vert(d.masques[1]), bleu(d.masques[2]);
    const bool octetsBgr =
        d.bits == 32 && rouge.octetEntier(16) && vert.octetEntier(8) && bleu.octetEntier(0);
    const std::uint64_t pas = Pas(d);
    const auto octetsRang = static_cast<std::size_t>(destination.octetsParLigne());
    const auto bits = static_cast<std::uint64_t>(d.bits);
    const auto largeur = static_cast<std::uint64_t>(d.largeur);
    const std::uint64_t pixelsParMorceau = Fenetre::kCapacite / 4; // a multiple of 8
    bool complete = true;

    for (std::int64_t r = 0; r < d.hauteur; ++r) {
        std::uint8_t* dst = Rang(destination, d, r);
        const std::uint64_t debut = d.debutPixels + static_cast<std::uint64_t>(r) * pas;
        std::uint64_t x = 0;
        while (complete && x < largeur) {
            const std::uint64_t voulus = std::min(pixelsParMorceau, largeur - x);
            std::size_t disponibles = 0;
            const std::uint8_t* src =
                fichier.voir(debut + x * bits / 8,
                             static_cast<std::size_t>((voulus * bits + 7) / 8), disponibles);
            const std::uint64_t pixels = std::min<std::uint64_t>(voulus, disponibles * 8 / bits);
            ConvertirPixels(d, palette, rouge, vert, bleu, octetsBgr, src,
                            static_cast<std::size_t>(pixels), dst + 3 * x);
            x += pixels;
            complete = pixels == voulus;
        }
        std::memset(dst + 3 * x, 0, octetsRang - 3 * x);
    }
    return complete;
}

// RLE8 and RLE4: runs, literal stretches, end of row, end of picture and jumps (deltas). The
// picture starts black, so that what the codes skip or never reach is black. Every code takes
// at least two bytes and writes at most 255 pixels, which bounds the work by the file's size.
// Returns false when the codes ended early: no end of picture, rows left to fill.
bool LireRle(const Description& d, Fenetre& fichier, TamponImage& destination) {
    const std::array<Couleur, 256> palette = LirePalette(d, fichier);
    const bool rle4 = d.compression == kRle4;
    std::memset(destination.octets(), 0, destination.taille());

    std::int64_t x = 0;
    std::int64_t y = 0; // rows in file order
    std::uint8_t* rang = Rang(destination, d, 0);
    auto poser = [&](std::uint8_t indice) {
        if (x < d.largeur) {
            const Couleur c = palette[indice];
            rang[3 * x] = c.b;
            rang[3 * x + 1] = c.g;
            rang[3 * x + 2] = c.r;
        }
        ++x;
    };
    auto changerDeRang = [&](std::int64_t nouveau) {
        y = nouveau;
        if (y < d.hauteur)
            rang = Rang(destination, d, y);
    };

    std::uint64_t i = d.debutPixels;
    bool finDeLImage = false;
    bool coupee = false;
    while (y < d.hauteur) {
        const int compte = fichier.octet(i);
        const int valeur = fichier.octet(i + 1);
        if (valeur < 0) {
            coupee = true;
            break;
        }
        i += 2;
        if (compte > 0) {
            for (int k = 0; k < compte; ++k)
                poser(static_cast<std::uint8_t>(rle4 ? ((k & 1) ? valeur & 0x0F : valeur >> 4)
                                                     : valeur));
        } else if (valeur == 0) { // end of row
            x = 0;
            changerDeRang(y + 1);
        } else if (valeur == 1) { // end of picture
            finDeLImage = true;
            break;
        } else if (valeur == 2) { // jump right and up
            const int dx = fichier.octet(i);
            const int dy = fichier.octet(i + 1);
            if (dy < 0) {
                coupee = true;
                break;
            }
            x += dx;
            changerDeRang(y + dy);
            i += 2;
        } else { // literal pixels, padded to an even number of bytes
            const std::size_t octets = rle4 ? (valeur + 1u) / 2 : static_cast<std::size_t>(valeur);
            std::size_t disponibles = 0;
            const std::uint8_t* p = fichier.voir(i, octets, disponibles);
            for (int k = 0; k < valeur; ++k) {
                const std::size_t o = rle4 ? static_cast<std::size_t>(k) / 2 : k;
                if (o >= disponibles) {
                    coupee = true;
                    break;
                }
                poser(rle4 ? ((k & 1) ? p[o] & 0x0F : p[o] >> 4) : p[o]);
            }
            i += octets + (octets & 1);
        }
    }
    // A file that stops after its last row without an end-of-picture code is whole.
    const bool derniereFaite = y >= d.hauteur || (y == d.hauteur - 1 && x >= d.largeur);
    return finDeLImage || !coupee || derniereFaite;
}

} // namespace

void LireBmp(SourceOctets& source, TamponImage& destination, InfosImage* infos) {
    const std::uint64_t taille = source.taille();
    if (taille == 0)
        throw Erreur("Fichier vide");
    // The file header, the largest info header and its masks: all the reader needs to decide.
    std::array<std::uint8_t, kTailleEnTeteFichier + 124 + 16> entete{};
    const std::size_t lus = source.lire(0, entete.data(), entete.size());
    const Description d = LireEnTetes(entete.data(), lus, taille);
    VerifierDimensions(d.largeur, d.hauteur);
    // Uncompressed rows cost their bytes in the file: a file shorter than half of them cannot
    // be a photo cut short, only a forged size.
    const bool rle = d.compression == kRle8 || d.compression == kRle4;
    if (!rle && taille < Pas(d) * static_cast<std::uint64_t>(d.hauteur) / 2)
        throw Erreur("Image BMP de " + std::to_string(d.largeur) + " x " +
                     std::to_string(d.hauteur) + " pixels dans " + std::to_string(taille) +
                     " octets : fichier anormal, refusé");
    DimensionnerTampon(destination, d.largeur, d.hauteur);
    Fenetre fichier(source);
    const bool complete =
        rle ? LireRle(d, fichier, destination) : LireSansCompression(d, fichier, destination);
    if (infos != nullptr)
        infos->tronquee = !complete;
}

void LireBmp(const std::uint8_t* octets, std::size_t taille, TamponImage& destination,
             InfosImage* infos) {
    SourceMemoire source(octets, taille);
    LireBmp(source, destination, infos);
}

} // namespace zelvane

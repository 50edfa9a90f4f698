#include "imaging/lecture/LecteurTiff.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <tiffio.h>

#include "base/Erreur.h"
#include "imaging/lecture/LimitesImage.h"
#include "imaging/lecture/Metadonnees.h"
#include "imaging/lecture/PixelsLus.h"

namespace zelvane {

namespace {

// The largest single block libtiff may ask for (a strip, a tile, a directory's array): far more
// than any real file needs, far less than what a forged header could claim.
constexpr tmsize_t kBlocMaxTiff = 256 * 1024 * 1024;

// What a directory's values may take in all, besides the store: the decoder's share of
// kMemoireDecodageMax.
constexpr std::uint64_t kRepertoireMaxTiff = kMemoireDecodageMax - kOctetsImageMax;

struct FichierTiff {
    SourceOctets* entree;
    std::uint64_t position;
    bool court;          // a read came back short: the file ends before what it announces
    std::string message; // libtiff's first error
    // libtiff keeps the value of every tag of a directory, each bounded alone: the bytes read
    // while a directory is read are counted. Distinct values cannot take more than the file;
    // a read beyond that, or beyond kRepertoireMaxTiff, is refused (libtiff then drops that
    // tag) and the file with it.
    bool repertoire = false;
    std::uint64_t lusRepertoire = 0;
    bool tropLu = false;
};

tmsize_t Lire(thandle_t h, void* destination, tmsize_t n) {
    auto* f = static_cast<FichierTiff*>(h);
    if (n <= 0)
        return 0;
    if (f->repertoire) {
        const std::uint64_t plafond = std::min(f->entree->taille(), kRepertoireMaxTiff);
        if (f->lusRepertoire + static_cast<std::uint64_t>(n) > plafond) {
            f->tropLu = true;
            return 0;
        }
        f->lusRepertoire += static_cast<std::uint64_t>(n);
    }
    const std::size_t lus = f->entree->lire(f->position, static_cast<std::uint8_t*>(destination),
                                            static_cast<std::size_t>(n));
    f->position += lus;
    if (lus < static_cast<std::size_t>(n))
        f->court = true;
    return static_cast<tmsize_t>(lus);
}

tmsize_t Refuser(thandle_t, void*, tmsize_t) {
    return -1;
}

toff_t Chercher(thandle_t h, toff_t decalage, int origine) {
    auto* f = static_cast<FichierTiff*>(h);
    switch (origine) {
    case SEEK_SET:
        f->position = decalage;
        break;
    case SEEK_CUR:
        f->position += decalage;
        break;
    case SEEK_END:
        f->position = f->entree->taille() + decalage;
        break;
    default:
        return static_cast<toff_t>(-1);
    }
    return f->position;
}

int Fermer(thandle_t) {
    return 0;
}

toff_t Taille(thandle_t h) {
    return static_cast<FichierTiff*>(h)->entree->taille();
}

int SansProjection(thandle_t, void**, toff_t*) {
    return 0;
}

void SansDeprojection(thandle_t, void*, toff_t) {}

int NoterErreur(TIFF*, void* donnees, const char*, const char* format, va_list arguments) {
    auto* f = static_cast<FichierTiff*>(donnees);
    if (f->message.empty()) {
        char texte[256];
        std::vsnprintf(texte, sizeof texte, format, arguments);
        f->message = texte;
    }
    return 1; // handled: nothing printed
}

int Taire(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

struct FermerTiff {
    void operator()(TIFF* t) const { TIFFClose(t); }
};

// How a row of samples becomes blue, green, red.
struct Format {
    int bits = 8;         // 8 or 16
    int echantillons = 3; // per pixel
    bool gris = false;    // one colour sample
    bool inverse = false; // grey where 0 is white
    int alpha = -1;       // index of an unassociated alpha sample, or -1
    const std::uint16_t* palette[3] = {nullptr, nullptr, nullptr}; // red, green, blue maps
};

template <typename T> std::uint32_t Valeur8(T v) {
    if constexpr (sizeof(T) == 1)
        return v;
    else
        return Sur8Bits(v);
}

template <typename T>
void ConvertirLigne(const T* e, std::uint8_t* bgr, int largeur, const Format& f) {
    const int n = f.echantillons;
    for (int x = 0; x < largeur; ++x, e += n, bgr += 3) {
        std::uint32_t r, g, b;
        if (f.palette[0] != nullptr) {
            const std::size_t i = e[0];
            r = Sur8Bits(f.palette[0][i]);
            g = Sur8Bits(f.palette[1][i]);
            b = Sur8Bits(f.palette[2][i]);
        } else if (f.gris) {
            r = g = b = f.inverse ? 255 - Valeur8(e[0]) : Valeur8(e[0]);
        } else {
            r = Valeur8(e[0]);
            g = Valeur8(e[1]);
            b = Valeur8(e[2]);
        }
        if (f.alpha >= 0) {
            const std::uint32_t a = Valeur8(e[f.alpha]);
            r = SurNoir(r, a);
            g = SurNoir(g, a);
            b = SurNoir(b, a);
        }
        bgr[0] = static_cast<std::uint8_t>(b);
        bgr[1] = static_cast<std::uint8_t>(g);
        bgr[2] = static_cast<std::uint8_t>(r);
    }
}

void Convertir(const std::uint8_t* echantillons, std::uint8_t* bgr, int largeur, const Format& f) {
    if (f.bits == 16)
        ConvertirLigne(reinterpret_cast<const std::uint16_t*>(echantillons), bgr, largeur, f);
    else
        ConvertirLigne(echantillons, bgr, largeur, f);
}

// RGB 8 bits read straight into the store's row: red and blue swapped in place.
void EchangerRougeBleu(std::uint8_t* ligne, int largeur) {
    for (int x = 0; x < largeur; ++x, ligne += 3)
        std::swap(ligne[0], ligne[2]);
}

[[noreturn]] void Refus(const FichierTiff& f, const char* quoi) {
    if (f.tropLu)
        throw Erreur("Image TIFF dont les étiquettes prendraient plus de " +
                     std::to_string(std::min(f.entree->taille(), kRepertoireMaxTiff)) +
                     " octets : fichier anormal, refusé");
    if (f.court)
        throw Erreur("Fichier TIFF tronqué");
    // libtiff's own message, in English, is a detail inside the parentheses.
    throw Erreur(std::string("Image TIFF illisible (") + quoi +
                 (f.message.empty() ? std::string() : " : " + f.message) + ")");
}

Format LireFormat(TIFF* tif, const FichierTiff& f) {
    std::uint16_t bits = 1, echantillons = 1, photometrie = 0, plans = PLANARCONFIG_CONTIG,
                  compression = COMPRESSION_NONE, format = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &echantillons);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &plans);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    if (TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometrie) == 0)
        Refus(f, "pas d'interprétation photométrique");
    if (!TIFFIsCODECConfigured(compression))
        throw Erreur("Compression TIFF non prise en charge (" + std::to_string(compression) + ")");
    if (bits != 8 && bits != 16)
        throw Erreur("Image TIFF de " + std::to_string(bits) +
                     " bits par échantillon : seules les images de 8 et 16 bits sont lues");
    if (format != SAMPLEFORMAT_UINT)
        throw Erreur("Image TIFF à échantillons non entiers : non prise en charge");
    if (plans != PLANARCONFIG_CONTIG && echantillons > 1)
        throw Erreur("Image TIFF en plans séparés : non prise en charge");

    Format fmt;
    fmt.bits = bits;
    fmt.echantillons = echantillons;
    int couleurs = 3;
    switch (photometrie) {
    case PHOTOMETRIC_MINISWHITE:
        fmt.inverse = true;
        [[fallthrough]];
    case PHOTOMETRIC_MINISBLACK:
        fmt.gris = true;
        couleurs = 1;
        break;
    case PHOTOMETRIC_RGB:
        break;
    case PHOTOMETRIC_YCBCR:
        if (compression != COMPRESSION_JPEG)
            throw Erreur("Image TIFF YCbCr non compressée en JPEG : non prise en charge");
        // libjpeg turns the samples into RGB itself.
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        break;
    case PHOTOMETRIC_PALETTE: {
        if (bits != 8)
            throw Erreur("Image TIFF à palette de 16 bits : non prise en charge");
        std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
        if (TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) == 0 || r == nullptr)
            Refus(f, "palette absente");
        fmt.palette[0] = r;
        fmt.palette[1] = g;
        fmt.palette[2] = b;
        couleurs = 1;
        break;
    }
    default:
        throw Erreur("Image TIFF d'interprétation photométrique " + std::to_string(photometrie) +
                     " : non prise en charge");
    }
    if (echantillons < couleurs)
        Refus(f, "échantillons manquants");
    // The first extra sample is alpha when the file says so; associated alpha is already
    // multiplied into the colours, which is what composing over black gives.
    std::uint16_t extras = 0;
    std::uint16_t* genres = nullptr;
    if (echantillons > couleurs && TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extras, &genres) != 0 &&
        extras > 0 && genres != nullptr && genres[0] == EXTRASAMPLE_UNASSALPHA)
        fmt.alpha = couleurs;
    return fmt;
}

// A rational tag of the current directory as a number (libtiff hands it as a float or a double
// depending on the tag); 0 when absent.
double Rationnel(TIFF* tif, ttag_t tag) {
    const TIFFField* champ = TIFFFieldWithTag(tif, tag);
    if (champ == nullptr)
        return 0;
    if (TIFFFieldSetGetSize(champ) == 4) {
        float f = 0;
        if (TIFFGetField(tif, tag, &f) != 0)
            return f;
    } else if (TIFFFieldSetGetSize(champ) == 8) {
        double d = 0;
        if (TIFFGetField(tif, tag, &d) != 0)
            return d;
    }
    return 0;
}

// The Exif directory's focal lengths and focal plane; the picture's directory is read no more
// after this.
void LireFocales(TIFF* tif, FichierTiff& fichier, InfosImage& infos) {
    toff_t decalage = 0;
    if (TIFFGetField(tif, TIFFTAG_EXIFIFD, &decalage) == 0)
        return;
    fichier.repertoire = true;
    fichier.lusRepertoire = 0;
    const bool lu = TIFFReadEXIFDirectory(tif, decalage) != 0;
    fichier.repertoire = false;
    if (!lu || fichier.tropLu)
        return;
    infos.focale = FocaleAdmise(Rationnel(tif, EXIFTAG_FOCALLENGTH));
    std::uint16_t focale35 = 0;
    if (TIFFGetField(tif, EXIFTAG_FOCALLENGTHIN35MMFILM, &focale35) != 0)
        infos.focale35 = FocaleAdmise(focale35);
    std::uint16_t unite = 2;
    std::uint32_t pixelsX = 0, pixelsY = 0;
    TIFFGetField(tif, EXIFTAG_FOCALPLANERESOLUTIONUNIT, &unite);
    TIFFGetField(tif, EXIFTAG_PIXELXDIMENSION, &pixelsX);
    TIFFGetField(tif, EXIFTAG_PIXELYDIMENSION, &pixelsY);
    infos.facteurCapteur =
        FacteurCapteurExif(Rationnel(tif, EXIFTAG_FOCALPLANEXRESOLUTION),
                           Rationnel(tif, EXIFTAG_FOCALPLANEYRESOLUTION), unite, pixelsX, pixelsY);
}

} // namespace

void LireTiff(SourceOctets& entree, TamponImage& destination, InfosImage* infos) {
    FichierTiff f{&entree, 0, false, {}};
    f.repertoire = true;
    std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(),
                                                                         TIFFOpenOptionsFree);
    if (options == nullptr)
        throw Erreur("Mémoire insuffisante pour décoder cette image TIFF");
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kBlocMaxTiff);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), NoterErreur, &f);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), Taire, nullptr);
    // "m": no memory mapping, the file is read through the source only.
    std::unique_ptr<TIFF, FermerTiff> tif(
        TIFFClientOpenExt("tiff", "rm", &f, Lire, Refuser, Chercher, Fermer, Taille, SansProjection,
                          SansDeprojection, options.get()));
    f.repertoire = false;
    if (tif == nullptr || f.tropLu)
        Refus(f, "en-tête");
    TIFF* t = tif.get();
    std::uint32_t largeur = 0, hauteur = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &largeur);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &hauteur);
    VerifierDimensions(largeur, hauteur);
    const Format fmt = LireFormat(t, f);
    std::uint16_t orientation = 0;
    if (infos != nullptr && TIFFGetField(t, TIFFTAG_ORIENTATION, &orientation) != 0 &&
        orientation >= 1 && orientation <= 8)
        infos->orientation = orientation;

    DimensionnerTampon(destination, largeur, hauteur);
    const int w = static_cast<int>(largeur);
    const int h = static_cast<int>(hauteur);
    const bool direct =
        fmt.bits == 8 && fmt.echantillons == 3 && !fmt.gris && fmt.palette[0] == nullptr;
    bool coupee = false;
    if (TIFFIsTiled(t)) {
        std::uint32_t lt = 0, ht = 0;
        TIFFGetField(t, TIFFTAG_TILEWIDTH, &lt);
        TIFFGetField(t, TIFFTAG_TILELENGTH, &ht);
        const tmsize_t tailleTuile = TIFFTileSize(t);
        const tmsize_t rangTuile = TIFFTileRowSize(t);
        if (lt == 0 || ht == 0 || tailleTuile <= 0 || rangTuile <= 0 || tailleTuile > kBlocMaxTiff)
            Refus(f, "tuiles");
        NoterAllocation(static_cast<std::size_t>(tailleTuile));
        std::unique_ptr<std::uint8_t[]> tuile(
            new std::uint8_t[static_cast<std::size_t>(tailleTuile)]);
        for (std::uint32_t y0 = 0; y0 < hauteur && !coupee; y0 += ht)
            for (std::uint32_t x0 = 0; x0 < largeur; x0 += lt) {
                if (entree.Annulee()) // a decode nobody wants stops between tiles
                    throw DecodageInterrompu();
                if (TIFFReadTile(t, tuile.get(), x0, y0, 0, 0) < 0) {
                    // Cut short: the rows of whole tiles stay, the rest is black.
                    if (!f.court || y0 == 0)
                        Refus(f, "tuile");
                    Noircir(destination, static_cast<int>(y0));
                    coupee = true;
                    break;
                }
                const int n = static_cast<int>(std::min(lt, largeur - x0));
                const std::uint32_t rangs = std::min(ht, hauteur - y0);
                for (std::uint32_t r = 0; r < rangs; ++r)
                    Convertir(tuile.get() +
                                  static_cast<std::size_t>(r) * static_cast<std::size_t>(rangTuile),
                              destination.ligne(static_cast<int>(y0 + r)) +
                                  3 * static_cast<std::size_t>(x0),
                              n, fmt);
            }
    } else {
        const tmsize_t tailleRang = TIFFScanlineSize(t);
        if (tailleRang <= 0 || tailleRang > kBlocMaxTiff)
            Refus(f, "lignes");
        std::unique_ptr<std::uint8_t[]> rang;
        if (!direct) {
            NoterAllocation(static_cast<std::size_t>(tailleRang));
            rang.reset(new std::uint8_t[static_cast<std::size_t>(tailleRang)]);
        }
        for (int y = 0; y < h; ++y) {
            if (y % 32 == 0 && entree.Annulee()) // and between batches of rows
                throw DecodageInterrompu();
            std::uint8_t* ligne = destination.ligne(y);
            if (TIFFReadScanline(t, direct ? ligne : rang.get(), static_cast<std::uint32_t>(y), 0) <
                0) {
                // Cut short: the rows of whole strips stay, the rest is black.
                if (!f.court || y == 0)
                    Refus(f, "ligne");
                Noircir(destination, y);
                coupee = true;
                break;
            }
            if (direct)
                EchangerRougeBleu(ligne, w);
            else
                Convertir(rang.get(), ligne, w, fmt);
        }
    }
    if ((w & 1) != 0)
        for (int y = 0; y < h; ++y)
            destination.ligne(y)[3 * static_cast<std::size_t>(w)] = 0;
    if (infos != nullptr) {
        infos->tronquee = coupee;
        LireFocales(t, f, *infos);
    }
}

} // namespace zelvane

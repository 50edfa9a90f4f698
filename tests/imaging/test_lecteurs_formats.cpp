// PNG, TIFF and WebP through LireImage with the nFormats switch: files made here from one small
// reference picture by ImageMagick's convert, tiffcp and cwebp, decoded to the reference's pixels
// (exactly for the lossless kinds, as the library's own tool decodes them for the lossy ones);
// 16-bit samples scaled with rounding; the orientation of each kind; the choice by content; and
// hostile files refused with a message, nothing held.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "base/Erreur.h"
#include "imaging/ecriture/ExifEnregistre.h"
#include "imaging/lecture/DecodeurIsole.h"
#include "imaging/lecture/FormatsImage.h"
#include "imaging/lecture/LecteurImage.h"
#include "imaging/lecture/LecteurPng.h"
#include "imaging/lecture/LimitesExif.h"
#include "imaging/lecture/Metadonnees.h"
#include "imaging/lecture/Orientation.h"
#include "imaging/lecture/SourceOctets.h"
#include "imaging/rendu/Pyramide.h"
#include "test_bloc_exif.h"
#include "test_copies_reduites.h"
#include "test_lecteur_outils.h"

namespace zelvane::test {
namespace {

namespace fs = std::filesystem;

constexpr OptionsLecture kFormats{true};

// The reference: odd width (the store's padding byte), rows unlike each other, so that a turn or
// a mirror shows. Row 0 holds the 16-bit values whose scaling matters.
constexpr int kLargeur = 13;
constexpr int kHauteur = 7;

std::uint16_t Valeur16(int x, int y, int c) {
    static const std::uint16_t kRang0[] = {0,   255,   256,   65280, 65535, 32896, 128,
                                           129, 65406, 65407, 65152, 1000,  4242};
    if (y == 0)
        return kRang0[(x + 5 * c) % 13];
    std::uint32_t h = static_cast<std::uint32_t>(x * 7919 + y * 104729 + c * 1299709);
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return static_cast<std::uint16_t>(h ^ (h >> 15));
}

std::uint8_t Valeur8(int x, int y, int c) {
    return static_cast<std::uint8_t>(x * 19 + y * 37 + c * 85 + (x * y) % 7);
}

// Alpha: fully transparent, opaque, and in between.
std::uint8_t Alpha(int x, int y) {
    static const std::uint8_t kAlphas[] = {0, 255, 1, 128, 254, 77};
    return kAlphas[(x + 2 * y) % 6];
}

// Expected pixels, blue, green, red, row by row without padding.
using Pixels = std::vector<std::uint8_t>;

std::uint8_t Arrondi16(std::uint16_t v) {
    return static_cast<std::uint8_t>(std::lround(v * 255.0 / 65535.0));
}

Pixels Attendu(const std::function<std::array<std::uint8_t, 3>(int, int)>& rvb) {
    Pixels p;
    for (int y = 0; y < kHauteur; ++y)
        for (int x = 0; x < kLargeur; ++x) {
            const auto c = rvb(x, y);
            p.insert(p.end(), {c[2], c[1], c[0]});
        }
    return p;
}

Pixels Attendu8() {
    return Attendu([](int x, int y) {
        return std::array<std::uint8_t, 3>{Valeur8(x, y, 0), Valeur8(x, y, 1), Valeur8(x, y, 2)};
    });
}

Pixels Attendu16() {
    return Attendu([](int x, int y) {
        return std::array<std::uint8_t, 3>{Arrondi16(Valeur16(x, y, 0)),
                                           Arrondi16(Valeur16(x, y, 1)),
                                           Arrondi16(Valeur16(x, y, 2))};
    });
}

Pixels AttenduGris16() {
    return Attendu([](int x, int y) {
        const std::uint8_t g = Arrondi16(Valeur16(x, y, 0));
        return std::array<std::uint8_t, 3>{g, g, g};
    });
}

Pixels AttenduAlpha() {
    return Attendu([](int x, int y) {
        std::array<std::uint8_t, 3> c{};
        for (int i = 0; i < 3; ++i)
            c[static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(std::lround(Valeur8(x, y, i) * Alpha(x, y) / 255.0));
        return c;
    });
}

// The store against expected pixels, padding bytes at 0.
void Comparer(const TamponImage& image, const Pixels& attendu, int largeur = kLargeur,
              int hauteur = kHauteur) {
    ASSERT_EQ(image.largeur(), largeur);
    ASSERT_EQ(image.hauteur(), hauteur);
    for (int y = 0; y < hauteur; ++y) {
        const std::uint8_t* ligne = image.ligne(y);
        for (int x = 0; x < largeur; ++x)
            for (int c = 0; c < 3; ++c) {
                const std::size_t i = (static_cast<std::size_t>(y) * largeur + x) * 3 + c;
                ASSERT_EQ(ligne[3 * x + c], attendu[i]) << "x " << x << " y " << y << " c " << c;
            }
        if ((largeur & 1) != 0) {
            ASSERT_EQ(ligne[3 * largeur], 0) << "padding of row " << y;
        }
    }
}

Octets LireFichier(const fs::path& chemin) {
    std::ifstream f(chemin, std::ios::binary);
    return Octets(std::istreambuf_iterator<char>(f), {});
}

void EcrireFichier(const fs::path& chemin, const Octets& octets) {
    std::ofstream f(chemin, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(octets.data()),
            static_cast<std::streamsize>(octets.size()));
}

// A PPM or PAM as written by the tools: the header, then samples big-endian.
Pixels DecoderPnm(const Octets& pnm, int& canaux) {
    std::string entete(pnm.begin(), pnm.begin() + std::min<std::size_t>(pnm.size(), 200));
    std::size_t debut = 0;
    int largeur = 0, hauteur = 0;
    if (entete.rfind("P6", 0) == 0) {
        int maxval = 0, lus = 0;
        std::sscanf(entete.c_str(), "P6 %d %d %d%n", &largeur, &hauteur, &maxval, &lus);
        debut = static_cast<std::size_t>(lus) + 1;
        canaux = 3;
    } else {
        const auto fin = entete.find("ENDHDR\n");
        std::sscanf(entete.c_str() + entete.find("DEPTH"), "DEPTH %d", &canaux);
        debut = fin + 7;
    }
    return Pixels(pnm.begin() + static_cast<std::ptrdiff_t>(debut), pnm.end());
}

// dwebp's decoding of a file, composed over black when it has alpha, as BGR rows.
Pixels SelonOutil(const Octets& pnm) {
    int canaux = 3;
    const Pixels rvb = DecoderPnm(pnm, canaux);
    Pixels p;
    for (std::size_t i = 0; i + canaux <= rvb.size(); i += static_cast<std::size_t>(canaux)) {
        const unsigned a = canaux == 4 ? rvb[i + 3] : 255;
        for (int c = 2; c >= 0; --c)
            p.push_back(static_cast<std::uint8_t>(std::lround(rvb[i + c] * a / 255.0)));
    }
    return p;
}

// A PNG chunk: length, type, data, CRC.
Octets ChunkPng(const char* type, const Octets& donnees) {
    Octets chunk;
    const auto n = static_cast<std::uint32_t>(donnees.size());
    for (int i = 0; i < 4; ++i)
        chunk.push_back(static_cast<std::uint8_t>(n >> (24 - 8 * i)));
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), donnees.begin(), donnees.end());
    const uLong crc = crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
    for (int i = 0; i < 4; ++i)
        chunk.push_back(static_cast<std::uint8_t>(crc >> (24 - 8 * i)));
    return chunk;
}

// The chunk inserted right after PNG's header chunk, or with `apresPixels` right before its end
// chunk.
Octets AvecChunkPng(const Octets& png, const char* type, const Octets& donnees,
                    bool apresPixels = false) {
    const Octets chunk = ChunkPng(type, donnees);
    const auto position = static_cast<std::ptrdiff_t>(apresPixels ? png.size() - 12 : 33);
    Octets resultat(png.begin(), png.begin() + position);
    resultat.insert(resultat.end(), chunk.begin(), chunk.end());
    resultat.insert(resultat.end(), png.begin() + position, png.end());
    return resultat;
}

// The 8-bit reference as a palette PNG (ImageMagick's palettes move colours): one entry per
// pixel, and with `transparence` each entry's alpha in a tRNS chunk.
Octets PngPalette(bool transparence) {
    Octets png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto ajouter = [&png](const Octets& chunk) {
        png.insert(png.end(), chunk.begin(), chunk.end());
    };
    ajouter(ChunkPng("IHDR", {0, 0, 0, kLargeur, 0, 0, 0, kHauteur, 8, 3, 0, 0, 0}));
    Octets palette, alphas, lignes;
    for (int y = 0; y < kHauteur; ++y) {
        lignes.push_back(0);
        for (int x = 0; x < kLargeur; ++x) {
            lignes.push_back(static_cast<std::uint8_t>(y * kLargeur + x));
            palette.insert(palette.end(), {Valeur8(x, y, 0), Valeur8(x, y, 1), Valeur8(x, y, 2)});
            alphas.push_back(Alpha(x, y));
        }
    }
    ajouter(ChunkPng("PLTE", palette));
    if (transparence)
        ajouter(ChunkPng("tRNS", alphas));
    uLongf taille = compressBound(static_cast<uLong>(lignes.size()));
    Octets compresse(taille);
    compress(compresse.data(), &taille, lignes.data(), static_cast<uLong>(lignes.size()));
    compresse.resize(taille);
    ajouter(ChunkPng("IDAT", compresse));
    ajouter(ChunkPng("IEND", {}));
    return png;
}

class Formats : public testing::Test {
protected:
    static void SetUpTestSuite() {
        char modele[] = "/tmp/zelvane-formats-XXXXXX";
        ASSERT_NE(::mkdtemp(modele), nullptr);
        dossier_ = modele;
        // The reference in the three forms the tools take.
        Octets ppm16;
        const std::string entete16 = "P6\n13 7\n65535\n";
        ppm16.assign(entete16.begin(), entete16.end());
        Octets pgm16;
        const std::string enteteGris = "P5\n13 7\n65535\n";
        pgm16.assign(enteteGris.begin(), enteteGris.end());
        Octets ppm8;
        const std::string entete8 = "P6\n13 7\n255\n";
        ppm8.assign(entete8.begin(), entete8.end());
        Octets pam;
        const std::string entetePam =
            "P7\nWIDTH 13\nHEIGHT 7\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
        pam.assign(entetePam.begin(), entetePam.end());
        for (int y = 0; y < kHauteur; ++y)
            for (int x = 0; x < kLargeur; ++x) {
                for (int c = 0; c < 3; ++c) {
                    const std::uint16_t v = Valeur16(x, y, c);
                    ppm16.insert(ppm16.end(),
                                 {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
                    if (c == 0)
                        pgm16.insert(pgm16.end(), {static_cast<std::uint8_t>(v >> 8),
                                                   static_cast<std::uint8_t>(v)});
                    ppm8.push_back(Valeur8(x, y, c));
                    pam.push_back(Valeur8(x, y, c));
                }
                pam.push_back(Alpha(x, y));
            }
        EcrireFichier(Chemin("ref16.ppm"), ppm16);
        EcrireFichier(Chemin("gris16.pgm"), pgm16);
        EcrireFichier(Chemin("ref8.ppm"), ppm8);
        EcrireFichier(Chemin("alpha.pam"), pam);
        EcrireFichier(Chemin("palette.png"), PngPalette(false));
        EcrireFichier(Chemin("palette_trns.png"), PngPalette(true));
    }
    static void TearDownTestSuite() { fs::remove_all(dossier_); }

    static fs::path Chemin(const std::string& nom) { return fs::path(dossier_) / nom; }

    // Runs a tool in the folder; the test stops when it fails.
    static void Outil(const std::string& commande) {
        const std::string ligne = "cd '" + dossier_ + "' && " + commande + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(ligne.c_str()), 0) << commande;
    }

    static void Lire(const std::string& nom, TamponImage& image, InfosImage* infos = nullptr) {
        LireImage(Chemin(nom).string(), image, infos, kFormats);
    }

    static std::string Refus(const std::string& nom, OptionsLecture options = kFormats) {
        TamponImage image;
        try {
            LireImage(Chemin(nom).string(), image, nullptr, options);
        } catch (const Erreur& e) {
            EXPECT_TRUE(image.vide());
            return e.what();
        }
        return "(lue)";
    }

    static std::string dossier_;
};

std::string Formats::dossier_;

// ---- Every variant against the reference --------------------------------------------------------

struct Variante {
    const char* nom;
    const char* commande; // makes `nom` in the folder
    Pixels (*attendu)();
};

class VariantesSansPerte : public Formats, public testing::WithParamInterface<Variante> {};

TEST_P(VariantesSansPerte, DonnentLesPixelsDeLaReference) {
    const Variante& v = GetParam();
    Outil(v.commande);
    TamponImage image;
    Lire(v.nom, image);
    Comparer(image, v.attendu());
}

INSTANTIATE_TEST_SUITE_P(
    Cas, VariantesSansPerte,
    testing::Values(
        Variante{"rvb8.png", "convert ref8.ppm -depth 8 rvb8.png", Attendu8},
        Variante{"rvb16.png", "convert ref16.ppm -depth 16 rvb16.png", Attendu16},
        Variante{"gris16.png", "convert gris16.pgm -depth 16 gris16.png", AttenduGris16},
        Variante{"palette.png", "true", Attendu8},
        Variante{"palette_trns.png", "true", AttenduAlpha},
        Variante{"entrelace.png", "convert ref16.ppm -depth 16 -interlace PNG entrelace.png",
                 Attendu16},
        Variante{"alpha.png", "convert alpha.pam -depth 8 alpha.png", AttenduAlpha},
        Variante{"alpha_entrelace.png",
                 "convert alpha.pam -depth 8 -interlace PNG alpha_entrelace.png", AttenduAlpha},
        Variante{"brut8.tif", "convert ref8.ppm -depth 8 -compress None brut8.tif", Attendu8},
        Variante{"lzw16.tif", "convert ref16.ppm -depth 16 -compress LZW lzw16.tif", Attendu16},
        Variante{"zip16.tif", "convert ref16.ppm -depth 16 -compress Zip zip16.tif", Attendu16},
        Variante{"gris16.tif", "convert gris16.pgm -depth 16 -compress LZW gris16.tif",
                 AttenduGris16},
        Variante{"alpha.tif", "convert alpha.pam -depth 8 -compress LZW alpha.tif", AttenduAlpha},
        Variante{"tuiles8.tif",
                 "convert ref8.ppm -depth 8 base8.tif && tiffcp -c lzw -t -w 16 -l 16 base8.tif "
                 "tuiles8.tif",
                 Attendu8},
        Variante{
            "tuiles16.tif",
            "convert ref16.ppm -depth 16 base16.tif && tiffcp -c zip -t -w 16 -l 16 base16.tif "
            "tuiles16.tif",
            Attendu16},
        Variante{"sans_perte.webp",
                 "convert ref8.ppm sp.png && cwebp -lossless sp.png -o sans_perte.webp", Attendu8},
        Variante{
            "alpha.webp",
            "convert alpha.pam alpha_w.png && cwebp -lossless -exact alpha_w.png -o alpha.webp",
            AttenduAlpha}),
    [](const testing::TestParamInfo<Variante>& i) {
        std::string nom = i.param.nom;
        for (char& c : nom)
            if (c == '.')
                c = '_';
        return nom;
    });

// A decode given up (the user stepped past the picture) stops with DecodageInterrompu, never an
// Erreur, and leaves no store; the same file with the flag down reads whole. Every streaming
// reader, each layout that has its own row loop.
TEST_F(Formats, UnDecodageAbandonneSArreteSansErreurNiTampon) {
    Outil("convert ref8.ppm -quality 90 i.jpg && convert ref8.ppm -interlace JPEG ip.jpg && "
          "convert ref8.ppm i.bmp && convert ref8.ppm i.png && "
          "convert ref8.ppm -interlace PNG ie.png && convert alpha.pam ia.png && "
          "convert ref8.ppm -compress LZW i.tif && tiffcp -t -w 16 -l 16 i.tif it.tif && "
          "convert ref8.ppm sp.png && cwebp -q 80 sp.png -o i.webp");
    for (const char* nom :
         {"i.jpg", "ip.jpg", "i.bmp", "i.png", "ie.png", "ia.png", "i.tif", "it.tif", "i.webp"}) {
        SCOPED_TRACE(nom);
        std::atomic<bool> annulation{true};
        OptionsLecture options = kFormats;
        options.annulation = &annulation;
        TamponImage image;
        EXPECT_THROW(LireImage(Chemin(nom).string(), image, nullptr, options), DecodageInterrompu);
        EXPECT_TRUE(image.vide());
        annulation = false;
        LireImage(Chemin(nom).string(), image, nullptr, options);
        EXPECT_EQ(image.largeur(), kLargeur);
    }
}

// Lossy kinds: the pixels the library's own tool gives for the same file.
TEST_F(Formats, AvecPerteCommeLOutilDeLaBibliotheque) {
    Outil("convert ref8.ppm lp.png && cwebp -q 70 lp.png -o perte.webp && dwebp perte.webp -ppm -o "
          "perte.ppm");
    Outil("convert alpha.pam lpa.png && cwebp -q 70 lpa.png -o perte_alpha.webp && dwebp "
          "perte_alpha.webp -pam -o perte_alpha.pam");
    Outil("convert ref8.ppm -depth 8 b.tif && tiffcp -c jpeg -r 16 b.tif jpeg.tif && "
          "tiffcp -c jpeg -t -w 16 -l 16 b.tif jpeg_tuiles.tif");
    TamponImage image;
    for (const char* nom : {"perte.webp", "perte_alpha.webp"}) {
        SCOPED_TRACE(nom);
        Lire(nom, image);
        const std::string pnm = std::string(nom) == "perte.webp" ? "perte.ppm" : "perte_alpha.pam";
        Comparer(image, SelonOutil(LireFichier(Chemin(pnm))));
    }
    // tiff2rgba decodes through libtiff's RGBA interface into an uncompressed file (its alpha
    // associated, opaque).
    for (const char* nom : {"jpeg.tif", "jpeg_tuiles.tif"}) {
        SCOPED_TRACE(nom);
        Outil(std::string("tiff2rgba -c none ") + nom + " rgba_" + nom);
        TamponImage selonOutil;
        Lire(std::string("rgba_") + nom, selonOutil);
        Pixels attendu;
        for (int y = 0; y < kHauteur; ++y)
            attendu.insert(attendu.end(), selonOutil.ligne(y), selonOutil.ligne(y) + 3 * kLargeur);
        Lire(nom, image);
        Comparer(image, attendu);
    }
}

// The 16-bit scaling's rows: 255 -> 1, 65280 -> 254, through libpng and libtiff alike.
TEST_F(Formats, SeizeBitsArrondis) {
    Outil("convert ref16.ppm -depth 16 s.png && convert ref16.ppm -depth 16 -compress None s.tif");
    for (const char* nom : {"s.png", "s.tif"}) {
        TamponImage image;
        Lire(nom, image);
        const std::uint8_t* ligne = image.ligne(0);
        for (int x = 0; x < kLargeur; ++x) {
            const std::uint16_t rouge = Valeur16(x, 0, 0);
            // Rows of the scaling: 255 -> 1, 65280 -> 254, and the values around a half.
            const std::pair<std::uint16_t, int> kLignes[] = {
                {255, 1}, {65280, 254}, {65535, 255}, {32896, 128},
                {128, 0}, {129, 1},     {65406, 254}, {65407, 255}};
            for (const auto& [valeur, attendu] : kLignes) {
                if (rouge == valeur) {
                    EXPECT_EQ(ligne[3 * x + 2], attendu) << nom << " " << rouge;
                }
            }
        }
    }
}

// ---- Orientation and focal lengths --------------------------------------------------------------

// A progressive JPEG shown while it decodes: its approximation comes upright and with the infos
// the final picture gets, and the final picture is the one-pass read's.
// `jpeg` with an Exif block of that orientation (focal lengths 50 and 75) after its SOI.
Octets AvecOrientation(const Octets& jpeg, int orientation) {
    const Octets exif = BlocExif().Construire(orientation, 50, 75);
    Octets app1 = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    app1.insert(app1.end(), exif.begin(), exif.end());
    app1[2] = static_cast<std::uint8_t>((app1.size() - 2) >> 8);
    app1[3] = static_cast<std::uint8_t>(app1.size() - 2);
    Octets avec;
    avec.reserve(jpeg.size() + app1.size());
    avec.insert(avec.end(), jpeg.begin(), jpeg.begin() + 2);
    avec.insert(avec.end(), app1.begin(), app1.end());
    avec.insert(avec.end(), jpeg.begin() + 2, jpeg.end());
    return avec;
}

TEST_F(Formats, LApproximationEstRedresseeCommeLImage) {
    Outil("convert ref8.ppm -interlace JPEG -quality 90 p.jpg");
    EcrireFichier(Chemin("t.jpg"), AvecOrientation(LireFichier(Chemin("p.jpg")), 6));

    TamponImage unePasse;
    Lire("t.jpg", unePasse);
    TamponImage finale;
    Approximation approximation;
    InfosImage infos, infosApproximation;
    int appels = 0;
    LireImage(Chemin("t.jpg").string(), finale, &infos, kFormats,
              [&](Approximation&& premiere, const InfosImage& prevues) {
                  ++appels;
                  approximation = std::move(premiere);
                  infosApproximation = prevues;
              });
    ASSERT_EQ(appels, 1);
    EXPECT_EQ(infosApproximation.orientation, 6);
    EXPECT_EQ(infosApproximation.focale, 50);
    EXPECT_EQ(infos.orientation, 6);
    ASSERT_EQ(approximation.largeur, unePasse.largeur());
    ASSERT_EQ(approximation.hauteur, unePasse.hauteur());
    // The eighth turned as the picture, its squares starting from the upright picture's last
    // column (a quarter clockwise: the stored picture's last row is on the left).
    EXPECT_EQ(approximation.niveau, 3);
    EXPECT_EQ(approximation.reduite.largeur(), (unePasse.largeur() + 7) / 8);
    EXPECT_EQ(approximation.reduite.hauteur(), (unePasse.hauteur() + 7) / 8);
    EXPECT_TRUE(approximation.sens.colonnesInversees);
    EXPECT_FALSE(approximation.sens.lignesInversees);
    EXPECT_LT(unePasse.largeur(), unePasse.hauteur()); // turned: ref8 is wider than high
    ASSERT_EQ(finale.taille(), unePasse.taille());
    EXPECT_EQ(std::memcmp(finale.octets(), unePasse.octets(), finale.taille()), 0);
}

// The reduced copies asked of the read are those of the picture read, upright: made on another
// thread from a JPEG's rows as they decode (pictures above that thread's threshold), made again
// when the picture was then turned, made after the read for the other kinds and small pictures.
// A JPEG given up while its rows are being reduced leaves no store and nothing running.
TEST_F(Formats, LesCopiesReduitesSontCellesDeLImageLue) {
    Outil("convert -size 1500x1000 -seed 3 plasma:fractal -attenuate 0.5 +noise Gaussian "
          "-quality 90 g.jpg && convert g.jpg -interlace JPEG gp.jpg && convert g.jpg -resize 50% "
          "gb.png && convert ref8.ppm -quality 90 petite.jpg");
    EcrireFichier(Chemin("gt.jpg"), AvecOrientation(LireFichier(Chemin("g.jpg")), 6));
    EcrireFichier(Chemin("gpm.jpg"), AvecOrientation(LireFichier(Chemin("gp.jpg")), 2));
    for (const char* nom : {"g.jpg", "gp.jpg", "gt.jpg", "gpm.jpg", "gb.png", "petite.jpg"}) {
        SCOPED_TRACE(nom);
        TamponImage image;
        Pyramide copies;
        OptionsLecture options = kFormats;
        options.pyramide = &copies;
        LireImage(Chemin(nom).string(), image, nullptr, options);
        EXPECT_TRUE(CopiesDePreparer(copies, image));
    }
    // Given up from another thread, at times spread over the decode.
    const auto debut = std::chrono::steady_clock::now();
    {
        TamponImage image;
        LireImage(Chemin("g.jpg").string(), image, nullptr, kFormats);
    }
    const auto duree = std::chrono::steady_clock::now() - debut;
    for (int i = 1; i <= 8; ++i) {
        std::atomic<bool> annulation{false};
        OptionsLecture options = kFormats;
        options.annulation = &annulation;
        Pyramide copies;
        options.pyramide = &copies;
        TamponImage image;
        std::thread abandon([&] {
            std::this_thread::sleep_for(duree * i / 10);
            annulation = true;
        });
        try {
            LireImage(Chemin("g.jpg").string(), image, nullptr, options);
            EXPECT_TRUE(copies.PreparePour(image));
        } catch (const DecodageInterrompu&) {
            EXPECT_TRUE(image.vide());
        }
        abandon.join();
    }
}

// Each kind carries its orientation its own way; the result is the upright decoding turned as
// RedresserImage turns it, for a quarter turn and a mirror.
TEST_F(Formats, OrientationDeChaqueGenre) {
    Outil("convert ref8.ppm o.png && convert ref8.ppm -compress LZW o.tif && cwebp -lossless o.png "
          "-o o.webp");
    const Octets png = LireFichier(Chemin("o.png"));
    for (const int orientation : {6, 2, 8}) {
        const Octets exif = BlocExif().Construire(orientation, 50, 75);
        EcrireFichier(Chemin("exif.bin"), exif);
        EcrireFichier(Chemin("t.png"), AvecChunkPng(png, "eXIf", exif));
        Outil("cp o.tif t.tif && tiffset -s 274 " + std::to_string(orientation) + " t.tif");
        Outil("webpmux -set exif exif.bin o.webp -o t.webp");
        for (const char* genre : {"png", "tif", "webp"}) {
            TamponImage droite, tournee, travail;
            Lire(std::string("o.") + genre, droite);
            RedresserImage(droite, orientation, travail);
            InfosImage infos;
            Lire(std::string("t.") + genre, tournee, &infos);
            EXPECT_EQ(infos.orientation, orientation) << genre;
            ASSERT_EQ(tournee.largeur(), droite.largeur()) << genre;
            ASSERT_EQ(tournee.hauteur(), droite.hauteur()) << genre;
            for (int y = 0; y < droite.hauteur(); ++y)
                ASSERT_EQ(std::memcmp(tournee.ligne(y), droite.ligne(y),
                                      static_cast<std::size_t>(droite.octetsParLigne())),
                          0)
                    << genre << " orientation " << orientation << " row " << y;
            if (std::string(genre) != "tif") {
                EXPECT_EQ(infos.focale, 50) << genre;
                EXPECT_EQ(infos.focale35, 75) << genre;
            }
        }
    }
}

// Little-endian TIFF words appended to a file being made, as the TIFF and Exif fixtures below
// write them.
struct MotsTiff {
    Octets& o;
    void mot16(std::uint32_t v) {
        o.insert(o.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
    }
    void mot32(std::uint32_t v) {
        mot16(v & 0xFFFF);
        mot16(v >> 16);
    }
    // A directory entry; a SHORT's value sits in the first two bytes of its field.
    void entree(std::uint32_t tag, std::uint32_t type, std::uint32_t n, std::uint32_t valeur) {
        mot16(tag);
        mot16(type);
        mot32(n);
        mot32(valeur);
    }
};

// A TIFF as a camera or a raw converter writes it: two RGB pixels, the orientation tag, and an
// Exif directory holding FocalLength 50 and FocalLengthIn35mmFilm 75.
Octets TiffAvecExif(int orientation) {
    Octets o{'I', 'I', 42, 0, 8, 0, 0, 0};
    MotsTiff m{o};
    const auto mot16 = [&m](std::uint32_t v) { m.mot16(v); };
    const auto mot32 = [&m](std::uint32_t v) { m.mot32(v); };
    const auto entree = [&m](std::uint32_t tag, std::uint32_t type, std::uint32_t valeur) {
        m.entree(tag, type, 1, valeur);
    };
    const std::uint32_t ifdExif = 8 + 2 + 11 * 12 + 4, rationnel = ifdExif + 2 + 2 * 12 + 4,
                        pixels = rationnel + 8;
    mot16(11);
    entree(256, 3, 2);
    entree(257, 3, 1);
    entree(258, 3, 8);
    entree(259, 3, 1);
    entree(262, 3, 2);
    entree(273, 4, pixels);
    entree(274, 3, static_cast<std::uint32_t>(orientation));
    entree(277, 3, 3);
    entree(278, 3, 1);
    entree(279, 4, 6);
    entree(34665, 4, ifdExif);
    mot32(0);
    mot16(2);
    entree(0x920A, 5, rationnel);
    entree(0xA405, 3, 75);
    mot32(0);
    mot32(500);
    mot32(10);
    o.insert(o.end(), {10, 20, 30, 200, 210, 220});
    return o;
}

// PNG allows the eXIf chunk after the pixels too.
TEST_F(Formats, PngExifApresLesPixels) {
    Outil("convert ref8.ppm ea.png");
    EcrireFichier(Chemin("ea2.png"), AvecChunkPng(LireFichier(Chemin("ea.png")), "eXIf",
                                                  BlocExif().Construire(3, 35, 52), true));
    TamponImage image;
    InfosImage infos;
    Lire("ea2.png", image, &infos);
    EXPECT_EQ(infos.orientation, 3);
    EXPECT_EQ(infos.focale, 35);
    EXPECT_EQ(infos.focale35, 52);
}

TEST_F(Formats, TiffOrientationEtFocalesExif) {
    EcrireFichier(Chemin("exif.tif"), TiffAvecExif(2));
    TamponImage image;
    InfosImage infos;
    Lire("exif.tif", image, &infos);
    EXPECT_EQ(infos.orientation, 2);
    EXPECT_EQ(infos.focale, 50);
    EXPECT_EQ(infos.focale35, 75);
    // Mirrored: the second pixel first, blue, green, red.
    const Octets attendu{220, 210, 200, 30, 20, 10};
    EXPECT_EQ(Octets(image.ligne(0), image.ligne(0) + 6), attendu);
}

// ---- The choice ---------------------------------------------------------------------------------

TEST_F(Formats, ChoixParLeContenu) {
    Outil("convert ref8.ppm c.png && cp c.png png_nomme.jpg && cp c.png sans_extension && "
          "convert ref8.ppm -compress None c.tif && cp c.tif appareil.NEF && cp c.tif "
          "tiff_nomme.bmp && "
          "printf 'pas une image du tout' > texte.png && convert ref8.ppm c.jpg && cp c.jpg "
          "jpeg_nomme.png");
    TamponImage image;
    // A PNG named .jpg, a TIFF named .bmp, a file without extension: read by content.
    for (const char* nom : {"png_nomme.jpg", "sans_extension", "tiff_nomme.bmp"}) {
        Lire(nom, image);
        Comparer(image, Attendu8());
    }
    Lire("jpeg_nomme.png", image);
    EXPECT_EQ(image.largeur(), kLargeur);
    // A raw extension goes to the raw reader before any signature is looked at: its refusal is
    // the sign (the TIFF reader would have read this file).
    {
        DefinirExecutableDecodeur(GenreIsole::Raw, ZELVANE_DECODEUR_RAW);
        const std::string refus = Refus("appareil.NEF");
        DefinirExecutableDecodeur({});
        EXPECT_EQ(refus, Chemin("appareil.NEF").string() + " : fichier raw illisible ou endommagé");
    }
    EXPECT_EQ(Refus("texte.png"), "Type d'image inconnu : texte.png");
    // Without the switch: by extension, as ever.
    EXPECT_EQ(Refus("c.png", {}), "Type d'image inconnu : c.png");
    EXPECT_EQ(Refus("c.tif", {}), "Type d'image inconnu : c.tif");
    EXPECT_NE(Refus("png_nomme.jpg", {}).find("Ce fichier est une image PNG, pas une image JPEG"),
              std::string::npos);
    EXPECT_EQ(Refus("sans_extension", {}), "Type d'image inconnu : sans_extension");
}

TEST_F(Formats, TypeImageLu) {
    Outil("convert ref8.ppm tl.png && cp tl.png contenu_png && printf 'texte' > contenu_texte && "
          "mkdir -p dossier.png");
    struct Cas {
        const char* nom;
        bool sans, avec;
    } const cas[] = {
        {"x.JPG", true, true},        {"x.jpeg", true, true},          {"x.bmp", true, true},
        {"x.PNG", false, true},       {"x.tiff", false, true},         {"x.Tif", false, true},
        {"x.webp", false, true},      {"x.HEIC", false, true},         {"x.heif", false, true},
        {"x.NEF", false, true},       {"x.cr3", false, true},          {"x.dng", false, true},
        {"contenu_png", false, true}, {"contenu_texte", false, false}, {"x.gif", false, false},
        {"absent", false, false},
    };
    for (const Cas& c : cas) {
        EXPECT_EQ(TypeImageLu(Chemin(c.nom).string()), c.sans) << c.nom;
        EXPECT_EQ(TypeImageLu(Chemin(c.nom).string(), kFormats), c.avec) << c.nom;
    }
}

TEST(GenreSelonContenu, Signatures) {
    struct Cas {
        const char* octets;
        std::size_t taille;
        GenreImage genre;
    } const cas[] = {
        {"\xFF\xD8\xFF\xE0", 4, GenreImage::Jpeg},
        {"\xFF\xD8", 2, GenreImage::Inconnu},
        {"BM", 2, GenreImage::Bmp},
        {"\x89PNG\r\n\x1A\n", 8, GenreImage::Png},
        {"\x89PNG\r\n\x1A", 7, GenreImage::Inconnu},
        {"II*\0\x08\0\0\0", 8, GenreImage::Tiff},
        {"MM\0*\0\0\0\x08", 8, GenreImage::Tiff},
        {"II+\0", 4, GenreImage::Inconnu}, // BigTIFF
        {"RIFF\x10\0\0\0WEBPVP8 ", 16, GenreImage::Webp},
        {"RIFF\x10\0\0\0WAVEfmt ", 16, GenreImage::Inconnu},
        {"RIFF\x10\0\0\0WEB", 11, GenreImage::Inconnu},
        {"GIF89a", 6, GenreImage::Inconnu},
        {"", 0, GenreImage::Inconnu},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(GenreSelonContenu(reinterpret_cast<const std::uint8_t*>(c.octets), c.taille),
                  c.genre)
            << c.octets;
}

// ---- Hostile files ------------------------------------------------------------------------------

// Cut within the header, damaged anywhere: refused with a message naming the file, nothing
// held, and no decoding over the file's bytes reaches a picture with stale memory (the readers
// release the store on any refusal).
TEST_F(Formats, EntetesCoupesEtAbimesRefuses) {
    Outil("convert ref16.ppm -depth 16 h.png && convert ref16.ppm -depth 16 -compress LZW h.tif && "
          "convert ref8.ppm -depth 8 -compress None hb.tif && convert ref8.ppm hw.png && "
          "cwebp -q 80 hw.png -o h.webp && cwebp -lossless hw.png -o hl.webp");
    for (const char* nom : {"h.png", "h.tif", "hb.tif", "h.webp", "hl.webp"}) {
        const Octets entier = LireFichier(Chemin(nom));
        const std::string extension = fs::path(nom).extension().string();
        // The header; and for libtiff's files, whose directory comes last, anything.
        for (const std::size_t garde : {std::size_t{4}, std::size_t{20}, entier.size() / 2}) {
            if (garde == entier.size() / 2 && extension != ".tif")
                continue;
            const std::string coupe = std::string("coupe") + extension;
            EcrireFichier(
                Chemin(coupe),
                Octets(entier.begin(), entier.begin() + static_cast<std::ptrdiff_t>(garde)));
            const std::string message = Refus(coupe);
            EXPECT_NE(message, "(lue)") << nom << " cut at " << garde;
            EXPECT_NE(message.find(coupe), std::string::npos) << message;
        }
    }
    // The messages a user reads for a file cut before its first row.
    const Octets png = LireFichier(Chemin("h.png"));
    EcrireFichier(Chemin("c.png"), Octets(png.begin(), png.begin() + 60));
    EXPECT_NE(Refus("c.png").find("Fichier PNG tronqué"), std::string::npos);
    const Octets webp = LireFichier(Chemin("h.webp"));
    EcrireFichier(Chemin("c.webp"), Octets(webp.begin(), webp.begin() + 40));
    EXPECT_NE(Refus("c.webp").find("Fichier WebP tronqué"), std::string::npos);
    const Octets tif = LireFichier(Chemin("hb.tif"));
    EcrireFichier(Chemin("c.tif"), Octets(tif.begin(), tif.begin() + 200));
    EXPECT_NE(Refus("c.tif").find("Fichier TIFF tronqué"), std::string::npos);

    // Damaged compressed data: a clear refusal, never garbage shown.
    Octets abime = png;
    for (std::size_t i = png.size() / 2; i < png.size() / 2 + 16; ++i)
        abime[i] ^= 0x5A;
    EcrireFichier(Chemin("abime.png"), abime);
    EXPECT_NE(Refus("abime.png").find("Image PNG illisible"), std::string::npos);
}

// An uncompressed RGB TIFF of the 8-bit reference whose directory comes first, as cameras and
// scanners write it, one row per strip: a cut file still has its directory.
Octets TiffRepertoireEnTete() {
    Octets o{'I', 'I', 42, 0, 8, 0, 0, 0};
    MotsTiff m{o};
    const auto mot32 = [&m](std::uint32_t v) { m.mot32(v); };
    const auto entree = [&m](std::uint32_t tag, std::uint32_t type, std::uint32_t n,
                             std::uint32_t valeur) { m.entree(tag, type, n, valeur); };
    constexpr std::uint32_t kPas = 3 * kLargeur;
    const std::uint32_t tableaux = 8 + 2 + 9 * 12 + 4, pixels = tableaux + 8 * kHauteur;
    m.mot16(9);
    entree(256, 3, 1, kLargeur);
    entree(257, 3, 1, kHauteur);
    entree(258, 3, 1, 8);
    entree(259, 3, 1, 1);
    entree(262, 3, 1, 2);
    entree(273, 4, kHauteur, tableaux);
    entree(277, 3, 1, 3);
    entree(278, 3, 1, 1);
    entree(279, 4, kHauteur, tableaux + 4 * kHauteur);
    mot32(0);
    for (std::uint32_t y = 0; y < kHauteur; ++y)
        mot32(pixels + y * kPas);
    for (std::uint32_t y = 0; y < kHauteur; ++y)
        mot32(kPas);
    for (int y = 0; y < kHauteur; ++y)
        for (int x = 0; x < kLargeur; ++x)
            for (int c = 0; c < 3; ++c)
                o.push_back(Valeur8(x, y, c));
    return o;
}

// A file cut within its pixels, as a download stopped half-way, shows what decoded, as a cut JPEG
// does: the rows held whole, black below, and the infos say the picture is cut. A file missing
// only what follows its pixels is whole.
TEST_F(Formats, CoupesMontrentCeQuiEstDecode) {
    // WebP's incremental decoder gives rows by macroblocks of 16: a taller picture.
    Outil(
        "convert -size 48x64 plasma:fractal -depth 8 cm.png && "
        "convert cm.png -alpha set -channel A -fx 'i/w' cma.png && cwebp -q 80 cm.png -o cm.webp");
    EcrireFichier(Chemin("cm.tif"), TiffRepertoireEnTete());
    for (const char* nom : {"cm.png", "cma.png", "cm.webp", "cm.tif"}) {
        SCOPED_TRACE(nom);
        TamponImage entiere;
        Lire(nom, entiere);
        const Octets octets = LireFichier(Chemin(nom));
        bool partielle = false;
        for (std::size_t garde = octets.size() / 2; garde < octets.size(); ++garde) {
            const std::string coupe = std::string("coupee") + fs::path(nom).extension().string();
            EcrireFichier(
                Chemin(coupe),
                Octets(octets.begin(), octets.begin() + static_cast<std::ptrdiff_t>(garde)));
            TamponImage image;
            InfosImage infos;
            try {
                Lire(coupe, image, &infos);
            } catch (const Erreur& e) {
                EXPECT_NE(std::string(e.what()).find("tronqué"), std::string::npos) << e.what();
                continue;
            }
            const int h = entiere.hauteur();
            ASSERT_EQ(image.largeur(), entiere.largeur());
            ASSERT_EQ(image.hauteur(), h);
            int y = 0;
            const auto n = static_cast<std::size_t>(image.octetsParLigne());
            while (y < h && std::memcmp(image.ligne(y), entiere.ligne(y), n) == 0)
                ++y;
            if (y == h) {
                EXPECT_FALSE(infos.tronquee) << "cut at " << garde;
                continue;
            }
            EXPECT_TRUE(infos.tronquee) << "cut at " << garde;
            partielle = partielle || y > 0;
            for (; y < h; ++y)
                ASSERT_TRUE(std::all_of(image.ligne(y), image.ligne(y) + n,
                                        [](std::uint8_t o) { return o == 0; }))
                    << "row " << y << " of the file cut at " << garde;
        }
        EXPECT_TRUE(partielle) << "no cut gave its first rows";
    }
}

// A cut interlaced PNG shows what its complete passes give: every pixel the one at the top left
// of its cell in their grid.
TEST_F(Formats, UnPngEntrelaceCoupeMontreSesPassesCompletes) {
    Outil("convert -size 256x192 plasma:fractal -depth 8 -interlace PNG pe.png");
    TamponImage entiere;
    Lire("pe.png", entiere);
    const Octets octets = LireFichier(Chemin("pe.png"));
    static constexpr int kLargeurCase[7] = {8, 4, 4, 2, 2, 1, 1};
    static constexpr int kHauteurCase[7] = {8, 8, 4, 4, 2, 2, 1};
    std::vector<bool> vues(7, false);
    for (std::size_t garde = 80; garde < octets.size(); garde += octets.size() / 300) {
        EcrireFichier(Chemin("pec.png"),
                      Octets(octets.begin(), octets.begin() + static_cast<std::ptrdiff_t>(garde)));
        TamponImage image;
        InfosImage infos;
        try {
            Lire("pec.png", image, &infos);
        } catch (const Erreur&) {
            continue; // the first pass is not in yet
        }
        int passes = 0;
        for (int k = 0; k < 7 && passes == 0; ++k) {
            bool conforme = true;
            for (int y = 0; y < image.hauteur() && conforme; ++y)
                for (int x = 0; x < image.largeur() && conforme; ++x)
                    conforme = std::memcmp(image.ligne(y) + 3 * x,
                                           entiere.ligne(y - y % kHauteurCase[k]) +
                                               3 * (x - x % kLargeurCase[k]),
                                           3) == 0;
            if (conforme)
                passes = k + 1;
        }
        ASSERT_GT(passes, 0) << "cut at " << garde << ": not what complete passes give";
        EXPECT_EQ(infos.tronquee, passes < 7) << garde;
        vues[static_cast<std::size_t>(passes - 1)] = true;
    }
    for (int k = 0; k < 6; ++k)
        EXPECT_TRUE(vues[static_cast<std::size_t>(k)]) << "no cut left " << k + 1 << " passes";
}

// Headers claiming pictures beyond the byte cap, or more than the file can hold: refused from
// the header, before the store is allocated.
TEST_F(Formats, EntetesDemesuresRefusesAvantAllocation) {
    Outil("convert ref8.ppm g.png && convert ref8.ppm -compress None g.tif && cwebp -lossless "
          "g.png -o g.webp");
    // PNG: the IHDR's width and height, its CRC made right again.
    Octets png = LireFichier(Chemin("g.png"));
    const auto ihdr = [&png](std::uint32_t largeur, std::uint32_t hauteur) {
        Octets o = png;
        for (int i = 0; i < 4; ++i) {
            o[16 + i] = static_cast<std::uint8_t>(largeur >> (24 - 8 * i));
            o[20 + i] = static_cast<std::uint8_t>(hauteur >> (24 - 8 * i));
        }
        const uLong crc = crc32(0, o.data() + 12, 17);
        for (int i = 0; i < 4; ++i)
            o[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        return o;
    };
    struct Cas {
        std::string nom;
        Octets octets;
        const char* refus;
    } const cas[] = {
        {"enorme.png", ihdr(40000, 40000), "Image trop grande : 40000 x 40000"},
        {"bombe.png", ihdr(20000, 20000), "anormal"},
    };
    for (const Cas& c : cas) {
        EcrireFichier(Chemin(c.nom), c.octets);
        CompteAllocations compte;
        const std::string message = Refus(c.nom);
        EXPECT_NE(message.find(c.refus), std::string::npos) << message;
        EXPECT_LT(compte.octets(), 1u << 20) << c.nom;
    }
    // TIFF: the width and height tags of the uncompressed file, found in its directory.
    Octets tif = LireFichier(Chemin("g.tif"));
    ASSERT_EQ(tif[0], 'I');
    const std::uint32_t ifd =
        tif[4] | (tif[5] << 8) | (tif[6] << 16) | (static_cast<std::uint32_t>(tif[7]) << 24);
    const int entrees = tif[ifd] | (tif[ifd + 1] << 8);
    for (int e = 0; e < entrees; ++e) {
        std::uint8_t* entree = tif.data() + ifd + 2 + 12 * e;
        const int tag = entree[0] | (entree[1] << 8);
        if (tag == 256 || tag == 257) {
            // A LONG or SHORT value: 60000 fits both.
            entree[8] = 0x60;
            entree[9] = 0xEA;
        }
    }
    EcrireFichier(Chemin("enorme.tif"), tif);
    {
        CompteAllocations compte;
        EXPECT_NE(Refus("enorme.tif").find("Image trop grande"), std::string::npos);
        EXPECT_LT(compte.octets(), 1u << 20);
    }
    // WebP lossless: 14-bit sides, at most 16384 x 16384, under the cap; a file of a few bytes
    // claiming it is cut short.
    Octets webp = LireFichier(Chemin("g.webp"));
    EcrireFichier(Chemin("court.webp"), Octets(webp.begin(), webp.begin() + 30));
    EXPECT_NE(Refus("court.webp").find("WebP"), std::string::npos);
}

// An Exif block, little-endian, whose IFD0 holds the orientation, then `entrees` UNDEFINED
// entries all pointing at the same `donnees` bytes, as a forged file makes them; with
// `entrees` 0 the data is one entry's alone, as a long comment is.
Octets ExifRepete(int entrees, std::uint32_t donnees, int orientation = 6) {
    Octets o{'I', 'I', 42, 0, 8, 0, 0, 0};
    MotsTiff m{o};
    const int n = std::max(entrees, 1);
    const std::uint32_t debut = 8 + 2 + 12 * static_cast<std::uint32_t>(n + 1) + 4;
    m.mot16(static_cast<std::uint32_t>(n + 1));
    m.entree(0x0112, 3, 1, static_cast<std::uint32_t>(orientation));
    for (int e = 0; e < n; ++e)
        m.entree(0xC000 + static_cast<std::uint32_t>(e), 7, donnees, debut);
    m.mot32(0);
    o.resize(o.size() + donnees, 0x41);
    return o;
}

TEST(ExifAcceptable, RefuseCeQuExiv2CopieraitSansFin) {
    struct Cas {
        const char* nom;
        Octets bloc;
        bool accepte;
    } const cas[] = {
        {"appareil", BlocExif().Construire(6, 50, 75), true},
        {"appareil_gros_boutiste", BlocExif(true).Construire(6, 50, 75), true},
        {"un_long_commentaire", ExifRepete(0, 60000), true},
        {"plus_qu_un_app1", ExifRepete(0, kOctetsExifMax), false},
        {"cent_entrees_sur_les_memes_octets", ExifRepete(100, 4000), false},
        {"deux_entrees_sur_les_memes_octets", ExifRepete(2, 4000), true},
        {"vide", {}, false},
        {"en_tete_seul", Octets{'I', 'I', 42, 0, 8, 0, 0, 0}, true},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(ExifAcceptable(c.bloc.data(), c.bloc.size()), c.accepte) << c.nom;
    // A value pointing beyond the block costs exiv2 nothing: counted as nothing.
    Octets dehors = ExifRepete(100, 4000);
    for (std::size_t e = 1; e <= 100; ++e) {
        const std::size_t valeur = 8 + 2 + 12 * e + 8;
        for (std::size_t i = 0; i < 4; ++i)
            dehors[valeur + i] = i == 3 ? 0x0F : 0xF0;
    }
    EXPECT_TRUE(ExifAcceptable(dehors.data(), dehors.size()));
}

// The Exif bombs of PNG and WebP: a block of forged directories is treated as absent when the
// picture is opened (no orientation from it) and when a JPEG is saved from it (no block), and a
// camera's block still gives both.
TEST_F(Formats, UnExifDemesureEstAbsent) {
    Outil("convert ref8.ppm eb.png && cwebp -lossless eb.png -o eb.webp");
    const Octets png = LireFichier(Chemin("eb.png"));
    struct Cas {
        const char* nom;
        Octets exif;
        int orientation; // read; 0: the block is absent
    } const cas[] = {
        {"appareil", BlocExif().Construire(6, 50, 75), 6},
        {"bombe", ExifRepete(250, 60000), 0},
        {"plus_qu_un_app1", ExifRepete(0, kOctetsExifMax), 0},
    };
    for (const Cas& c : cas) {
        for (const char* genre : {"png", "webp"}) {
            SCOPED_TRACE(std::string(c.nom) + " " + genre);
            const std::string nom = std::string("exif_") + c.nom + "." + genre;
            if (std::string(genre) == "png") {
                EcrireFichier(Chemin(nom), AvecChunkPng(png, "eXIf", c.exif));
            } else {
                EcrireFichier(Chemin("eb.bin"), c.exif);
                Outil("webpmux -set exif eb.bin eb.webp -o " + nom);
            }
            TamponImage image;
            InfosImage infos;
            Lire(nom, image, &infos);
            EXPECT_EQ(infos.orientation, c.orientation);
            ChangementsExif changements;
            changements.largeur = image.largeur();
            changements.hauteur = image.hauteur();
            const auto bloc = BlocExifEnregistre(Chemin(nom).string(), changements);
            EXPECT_EQ(bloc.empty(), c.orientation == 0);
            if (!bloc.empty()) {
                // The original's tags, made true of the saved pixels.
                InfosImage relues;
                LireExif(bloc.data() + 6, bloc.size() - 6, relues);
                EXPECT_EQ(relues.orientation, 1);
                EXPECT_EQ(relues.focale, 50);
                EXPECT_EQ(relues.focale35, 75);
            }
        }
    }
}

// A TIFF whose private tags all point at the same bytes: libtiff would keep each value. Refused,
// with a message; distinct values as large are read.
TEST_F(Formats, UnTiffAuxEtiquettesDemesureesEstRefuse) {
    const auto tiff = [](int etiquettes, bool distinctes) {
        Octets o = TiffRepertoireEnTete();
        // The directory again at the end, with the private tags after its own entries.
        const std::uint32_t ifd = o[4] | (o[5] << 8);
        const int entrees = o[ifd] | (o[ifd + 1] << 8);
        const auto position = static_cast<std::uint32_t>(o.size());
        constexpr std::uint32_t kValeur = 200'000;
        const std::uint32_t donnees = position + 2 + 12 * (entrees + etiquettes) + 4;
        Octets repertoire(o.begin() + ifd + 2, o.begin() + ifd + 2 + 12 * entrees);
        for (int e = 0; e < etiquettes; ++e) {
            const std::uint32_t ou = donnees + (distinctes ? kValeur * e : 0);
            const std::uint8_t entree[12] = {static_cast<std::uint8_t>(e),
                                             0xC3,
                                             7,
                                             0,
                                             0x40,
                                             0x0D,
                                             0x03,
                                             0,
                                             static_cast<std::uint8_t>(ou),
                                             static_cast<std::uint8_t>(ou >> 8),
                                             static_cast<std::uint8_t>(ou >> 16),
                                             static_cast<std::uint8_t>(ou >> 24)};
            repertoire.insert(repertoire.end(), entree, entree + 12);
        }
        const auto n = static_cast<std::uint32_t>(entrees + etiquettes);
        o.insert(o.end(), {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8)});
        o.insert(o.end(), repertoire.begin(), repertoire.end());
        o.insert(o.end(), 4, 0);
        o.resize(o.size() + kValeur * (distinctes ? etiquettes : 1), 0x5A);
        for (int i = 0; i < 4; ++i)
            o[4 + i] = static_cast<std::uint8_t>(position >> (8 * i));
        return o;
    };
    EcrireFichier(Chemin("repetees.tif"), tiff(40, false));
    EXPECT_NE(Refus("repetees.tif").find("étiquettes"), std::string::npos) << Refus("repetees.tif");
    EcrireFichier(Chemin("distinctes.tif"), tiff(3, true));
    TamponImage image;
    Lire("distinctes.tif", image);
    Comparer(image, Attendu8());
}

// Compressed data after the last row (in the same stream) is not inflated: the reader stops
// reading once every row is in, a few buffers past them, however long the rest.
TEST(LecteurPng, LesDonneesApresLaDerniereLigneNeSontPasLues) {
    constexpr int kL = 64, kH = 48;
    Octets rangs;
    for (int y = 0; y < kH; ++y) {
        rangs.push_back(0);
        for (int x = 0; x < 3 * kL; ++x)
            rangs.push_back(static_cast<std::uint8_t>(x * 7 + y * 3));
    }
    z_stream z{};
    ASSERT_EQ(deflateInit(&z, 9), Z_OK);
    Octets flux(compressBound(static_cast<uLong>(rangs.size())) + 64);
    z.next_in = rangs.data();
    z.avail_in = static_cast<uInt>(rangs.size());
    z.next_out = flux.data();
    z.avail_out = static_cast<uInt>(flux.size());
    ASSERT_EQ(deflate(&z, Z_FULL_FLUSH), Z_OK);
    flux.resize(flux.size() - z.avail_out);
    deflateEnd(&z);
    const std::size_t finDesLignes = flux.size();
    // Then 2 MB of stored deflate blocks, each 65535 bytes of zeros: libpng would inflate them
    // all before handing out the last row.
    Octets bloc{0, 0xFF, 0xFF, 0, 0};
    bloc.resize(5 + 65535, 0);
    while (flux.size() < finDesLignes + (2u << 20))
        flux.insert(flux.end(), bloc.begin(), bloc.end());
    Octets png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const Octets ihdr = ChunkPng("IHDR", {0, 0, 0, kL, 0, 0, 0, kH, 8, 2, 0, 0, 0});
    const Octets idat = ChunkPng("IDAT", flux);
    const Octets iend = ChunkPng("IEND", {});
    for (const Octets* c : {&ihdr, &idat, &iend})
        png.insert(png.end(), c->begin(), c->end());
    const std::uint64_t entete = 8 + ihdr.size() + 8;
    VerifierBorne({"deux_mo_apres_les_lignes", png, png.size(), "",
                   OctetsParLigne(kL) * kH + (1u << 20), entete + finDesLignes + (128u << 10)},
                  [](SourceOctets& s, TamponImage& t, InfosImage* i) {
                      LirePng(s, t, nullptr, i);
                      for (int y = 0; y < kH; ++y)
                          for (int x = 0; x < kL; ++x)
                              ASSERT_EQ(t.ligne(y)[3 * x],
                                        static_cast<std::uint8_t>((3 * x + 2) * 7 + y * 3));
                  });
}

} // namespace
} // namespace zelvane::test

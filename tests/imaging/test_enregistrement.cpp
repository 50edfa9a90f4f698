// Saving pictures: which pixels a save takes from the view's state, the three writers read back
// by independent decoders, and the Exif block a saved JPEG carries.
#include "base/Erreur.h"
#include "imaging/ecriture/EcrivainsImage.h"
#include "imaging/ecriture/ExifEnregistre.h"
#include "imaging/ecriture/PixelsEnregistres.h"
#include "imaging/lecture/LecteurBmp.h"
#include "imaging/lecture/LecteurJpeg.h"
#include "imaging/rendu/RenduVue.h"
#include "test_jpeg_reference.h"

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace zelvane {
namespace {

// Test names read as the rows of the table.
template <typename Cas> std::string NomDuCas(const testing::TestParamInfo<Cas>& cas) {
    return cas.param.nom;
}

using Octets = std::vector<std::uint8_t>;

// Every byte random, row padding included: a pixel from a wrong place or a padding byte
// taken for a pixel shows.
TamponImage ImageAleatoire(int largeur, int hauteur, std::uint32_t graine = 1) {
    TamponImage image;
    image.dimensionner(largeur, hauteur);
    std::mt19937 alea(graine);
    for (std::size_t i = 0; i < image.taille(); ++i)
        image.octets()[i] = static_cast<std::uint8_t>(alea() >> 24);
    return image;
}

// The zone's pixels, row after row, without padding.
Octets Pixels(const ZoneOctets& zone) {
    Octets p;
    for (int y = 0; y < zone.hauteur; ++y)
        p.insert(p.end(), zone.ligne(y), zone.ligne(y) + 3 * zone.largeur);
    return p;
}

Octets Pixels(const TamponImage& image) {
    return Pixels(
        ZoneOctets{image.octets(), image.octetsParLigne(), image.largeur(), image.hauteur()});
}

Octets Copier(const OctetsEncodes& e) {
    return Octets(e.donnees(), e.donnees() + e.taille());
}

// ---- Pixels a save takes ---------------------------------------------------------------------

EtatVue Crop(int x0, int y0, int largeur, int hauteur) {
    EtatVue etat;
    etat.x0 = x0;
    etat.y0 = y0;
    etat.largeurCrop = largeur;
    etat.hauteurCrop = hauteur;
    return etat;
}

struct CasRecadrage {
    const char* nom;
    int x0, y0, largeur, hauteur;
};

class Recadrage : public testing::TestWithParam<CasRecadrage> {};

// Pixel (i, j) of a saved crop is picture pixel (x0 + i, y0 + j), black outside the picture.
TEST_P(Recadrage, PrendLesPixelsDuRectangleALaResolutionDeLImage) {
    const CasRecadrage& c = GetParam();
    const TamponImage image = ImageAleatoire(37, 23);
    const EtatVue etat = Crop(c.x0, c.y0, c.largeur, c.hauteur);
    const RectangleImage r = RectangleAEnregistrer(etat, 37, 23);
    EXPECT_EQ(r.x, c.x0);
    EXPECT_EQ(r.y, c.y0);
    EXPECT_EQ(r.largeur, c.largeur);
    EXPECT_EQ(r.hauteur, c.hauteur);

    TamponImage copie;
    const ZoneOctets zone = PixelsAEnregistrer(image, etat, copie);
    ASSERT_EQ(zone.largeur, c.largeur);
    ASSERT_EQ(zone.hauteur, c.hauteur);
    for (int j = 0; j < c.hauteur; ++j) {
        for (int i = 0; i < c.largeur; ++i) {
            const int x = c.x0 + i;
            const int y = c.y0 + j;
            const bool dedans = x >= 0 && y >= 0 && x < 37 && y < 23;
            for (int k = 0; k < 3; ++k) {
                const int attendu = dedans ? image.ligne(y)[3 * x + k] : 0;
                ASSERT_EQ(zone.ligne(j)[3 * i + k], attendu) << "(" << i << ", " << j << ")";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cas, Recadrage,
                         testing::Values(CasRecadrage{"image_entiere", 0, 0, 37, 23},
                                         CasRecadrage{"centre", 9, 6, 19, 11},
                                         CasRecadrage{"decale_au_bord_gauche", 0, 1, 19, 11},
                                         CasRecadrage{"decale_au_bord_droit_bas", 18, 12, 19, 11},
                                         CasRecadrage{"un_pixel", 36, 22, 1, 1},
                                         CasRecadrage{"colonne_impaire", 3, 0, 1, 23},
                                         CasRecadrage{"deborde_a_gauche", -4, 2, 10, 5},
                                         CasRecadrage{"deborde_en_bas_a_droite", 30, 20, 10, 5},
                                         CasRecadrage{"plus_grand_que_l_image", -3, -2, 43, 27}),
                         NomDuCas<CasRecadrage>);

TEST(PixelsAEnregistrer, UnRecadrageDansLImageEstLuSurPlace) {
    const TamponImage image = ImageAleatoire(40, 30);
    const EtatVue etat = Crop(5, 7, 20, 10);
    TamponImage copie;
    const ZoneOctets zone = PixelsAEnregistrer(image, etat, copie);
    EXPECT_EQ(zone.premier, image.ligne(7) + 15);
    EXPECT_EQ(zone.pas, image.octetsParLigne());
    EXPECT_TRUE(copie.vide());
}

TEST(PixelsAEnregistrer, UnRectangleVideNeDonneRien) {
    const TamponImage image = ImageAleatoire(10, 10);
    TamponImage copie;
    for (const EtatVue& etat : {Crop(5, 5, 0, 3), Crop(5, 5, 3, -1)}) {
        const ZoneOctets zone = PixelsAEnregistrer(image, etat, copie);
        EXPECT_EQ(zone.largeur * zone.hauteur, 0);
    }
}

// The overlay saved is the view's own rendering of the frames state at 1:1; the band, drawn
// while the right button is held, is not part of it.
TEST(PixelsAEnregistrer, LesCadresSontCeQueLaVueDessine) {
    const TamponImage image = ImageAleatoire(61, 41, 7);
    EtatVue etat;
    etat.x0 = 12; // left from the zoomed view: the overlay does not use it
    etat.largeurCrop = 20;
    etat.hauteurCrop = 10;
    etat.cadres = true;
    etat.cadresVue = {{0, 0, 61, 41, 0x00FFFFFF},
                      {10, 6, 51, 35, 0x00FFFFFF},
                      {22, 14, 43, 30, 0x000000FF},
                      {-3, 30, 70, 50, 0x0000FF00}};
    EtatVue avecBande = etat;
    avecBande.bande = true;
    avecBande.bx1 = 2;
    avecBande.by1 = 2;
    avecBande.bx2 = 30;
    avecBande.by2 = 20;

    std::vector<std::uint32_t> vue(61 * 41);
    RendreVue(image, etat, 0, 0, 61, 41, vue.data(), 61 * 4);
    TamponImage copie;
    const ZoneOctets zone = PixelsAEnregistrer(image, avecBande, copie);
    ASSERT_EQ(zone.largeur, 61);
    ASSERT_EQ(zone.hauteur, 41);
    for (int y = 0; y < 41; ++y) {
        for (int x = 0; x < 61; ++x) {
            const std::uint32_t p = vue[static_cast<std::size_t>(y) * 61 + x];
            const std::uint8_t* o = zone.ligne(y) + 3 * x;
            ASSERT_EQ(o[0], p & 0xFF) << x << ", " << y;
            ASSERT_EQ(o[1], (p >> 8) & 0xFF) << x << ", " << y;
            ASSERT_EQ(o[2], (p >> 16) & 0xFF) << x << ", " << y;
        }
    }
    // A frame pixel and a picture pixel, as a reader can check by hand.
    EXPECT_EQ(zone.ligne(14)[3 * 30 + 2], 0xFF); // red outline of the third frame
    EXPECT_EQ(zone.ligne(14)[3 * 30 + 1], 0x00);
    EXPECT_EQ(zone.ligne(20)[3 * 30], image.ligne(20)[3 * 30]);
}

// ---- Writers ---------------------------------------------------------------------------------

TEST(FormatParExtension, ChoisitParLExtensionSansRegarderLaCasse) {
    EXPECT_EQ(FormatParExtension("jpg"), FormatImage::Jpeg);
    EXPECT_EQ(FormatParExtension("JPEG"), FormatImage::Jpeg);
    EXPECT_EQ(FormatParExtension("Png"), FormatImage::Png);
    EXPECT_EQ(FormatParExtension("BMP"), FormatImage::Bmp);
    for (const char* autre : {"", "gif", "tif", "jpe", "pngx", "jpg "})
        EXPECT_EQ(FormatParExtension(autre), std::nullopt) << autre;
}

TEST(BornerQualiteJpeg, GardeLaQualiteEntre1Et100) {
    EXPECT_EQ(BornerQualiteJpeg(-5), 1);
    EXPECT_EQ(BornerQualiteJpeg(0), 1);
    EXPECT_EQ(BornerQualiteJpeg(1), 1);
    EXPECT_EQ(BornerQualiteJpeg(92), 92);
    EXPECT_EQ(BornerQualiteJpeg(100), 100);
    EXPECT_EQ(BornerQualiteJpeg(101), 100);
}

struct CasJpeg {
    int largeur, hauteur, qualite;
};

class Jpeg : public testing::TestWithParam<CasJpeg> {};

// The same bytes as libjpeg's own output for those pixels at that quality, so the same decode.
TEST_P(Jpeg, DonneLesOctetsDeLibjpegPourCesPixels) {
    const CasJpeg& c = GetParam();
    const TamponImage image = ImageAleatoire(c.largeur + 5, c.hauteur + 3, 3);
    // A crop read in place, rows longer than the zone: the stride must be followed.
    const ZoneOctets zone{image.ligne(2) + 3 * 4, image.octetsParLigne(), c.largeur, c.hauteur};
    const Octets attendu = test::JpegDeReference(zone.premier, zone.pas, zone.largeur, zone.hauteur,
                                                 BornerQualiteJpeg(c.qualite));
    EXPECT_EQ(Copier(EncoderJpeg(zone, c.qualite)), attendu);
}

INSTANTIATE_TEST_SUITE_P(Cas, Jpeg,
                         testing::Values(CasJpeg{1, 1, 92}, CasJpeg{17, 9, 92}, CasJpeg{64, 48, 1},
                                         CasJpeg{33, 70, 100}, CasJpeg{40, 40, 0}, // read as 1
                                         CasJpeg{40, 40, 250},                     // read as 100
                                         CasJpeg{700, 500, 92})); // the output grows

TEST(Jpeg, PorteLeBlocApp1JusteApresLEnTete) {
    const TamponImage image = ImageAleatoire(16, 16);
    const ZoneOctets zone{image.octets(), image.octetsParLigne(), 16, 16};
    const Octets app1 = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42};
    const Octets sans = Copier(EncoderJpeg(zone, 92));
    const Octets avec = Copier(EncoderJpeg(zone, 92, app1));
    // SOI, JFIF APP0 (18 bytes), then FF E1, the length, the payload; the rest unchanged.
    const std::size_t apres = 2 + 18;
    ASSERT_EQ(avec.size(), sans.size() + 4 + app1.size());
    EXPECT_EQ(avec[apres], 0xFF);
    EXPECT_EQ(avec[apres + 1], 0xE1);
    EXPECT_EQ(avec[apres + 3], 2 + app1.size());
    EXPECT_TRUE(std::equal(app1.begin(), app1.end(), avec.begin() + apres + 4));
    EXPECT_TRUE(
        std::equal(sans.begin() + apres, sans.end(), avec.begin() + apres + 4 + app1.size()));
}

// The output handed on by pieces: the same bytes; a failing output stops the encoder with its
// own error.
class SortieLimitee final : public SortieOctets {
public:
    explicit SortieLimitee(std::size_t limite) : limite_(limite) {}
    void ecrire(const std::uint8_t* octets, std::size_t taille) override {
        if (recu.size() + taille > limite_)
            throw Erreur("disque plein");
        recu.insert(recu.end(), octets, octets + taille);
    }
    Octets recu;

private:
    std::size_t limite_;
};

TEST(Jpeg, UneSortieQuiEchoueArreteLeCodage) {
    const TamponImage image = ImageAleatoire(1500, 1000, 4); // more than one piece of output
    const ZoneOctets zone{image.octets(), image.octetsParLigne(), 1500, 1000};
    const Octets attendu = Copier(EncoderJpeg(zone, 92));
    ASSERT_GT(attendu.size(), 1u << 20);
    SortieLimitee complete(SIZE_MAX);
    EncoderJpeg(zone, 92, {}, complete);
    EXPECT_EQ(complete.recu, attendu);
    for (const std::size_t limite : {std::size_t{0}, std::size_t{1} << 20, attendu.size() - 1}) {
        SortieLimitee limitee(limite);
        try {
            EncoderJpeg(zone, 92, {}, limitee);
            ADD_FAILURE() << "no error at " << limite;
        } catch (const Erreur& e) {
            EXPECT_STREQ(e.what(), "disque plein");
        }
    }
}

TEST(Jpeg, UnCoteAuDelaDe65500PixelsEstRefuse) {
    const TamponImage image = ImageAleatoire(2, 1);
    // Rows read with a zero stride: the same row again and again.
    const ZoneOctets zone{image.octets(), 0, 1, 65501};
    EXPECT_THROW(EncoderJpeg(zone, 92), Erreur);
}

// libpng's reader, as any other program would read the file: BGR rows out.
Octets LirePng(const Octets& fichier, int& largeur, int& hauteur) {
    png_image lu{};
    lu.version = PNG_IMAGE_VERSION;
    EXPECT_TRUE(png_image_begin_read_from_memory(&lu, fichier.data(), fichier.size()));
    lu.format = PNG_FORMAT_BGR;
    Octets pixels(PNG_IMAGE_SIZE(lu));
    EXPECT_TRUE(png_image_finish_read(&lu, nullptr, pixels.data(), 0, nullptr));
    largeur = static_cast<int>(lu.width);
    hauteur = static_cast<int>(lu.height);
    return pixels;
}

TEST(Png, SeRelitPixelPourPixel) {
    for (const auto& [w, h] : {std::pair{1, 1}, std::pair{7, 3}, std::pair{300, 201}}) {
        const TamponImage image = ImageAleatoire(w + 2, h, 5);
        const ZoneOctets zone{image.ligne(0) + 3, image.octetsParLigne(), w, h};
        int largeur = 0;
        int hauteur = 0;
        const Octets lu = LirePng(Copier(EncoderPng(zone)), largeur, hauteur);
        EXPECT_EQ(largeur, w);
        EXPECT_EQ(hauteur, h);
        EXPECT_EQ(lu, Pixels(zone)) << w << " x " << h;
    }
}

// Half noise, half flat: every row has runs to compress and bytes that do not compress.
TamponImage ImageMelangee(int largeur, int hauteur) {
    TamponImage image = ImageAleatoire(largeur, hauteur, 11);
    for (int y = 0; y < hauteur; ++y)
        std::fill(image.ligne(y) + 3 * (largeur / 2), image.ligne(y) + 3 * largeur,
                  static_cast<std::uint8_t>(y));
    return image;
}

std::uint32_t Lire32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The file read chunk by chunk, as strictly as a reader may: the signature, IHDR first with the
// picture's size as 8-bit RGB, IDATs together, IEND last and nothing after, every CRC right. The
// IDATs' data, as one zlib stream, must inflate with its Adler-32 right and end exactly where
// they do. Returns the inflated (filtered) rows.
Octets FluxPng(const Octets& fichier, int largeur, int hauteur) {
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(fichier.size() >= 8 && std::equal(signature, signature + 8, fichier.begin()));
    Octets idat;
    std::vector<std::string> types;
    for (std::size_t i = 8; i < fichier.size();) {
        if (fichier.size() - i < 12) {
            ADD_FAILURE() << "truncated chunk at " << i;
            return {};
        }
        const std::uint32_t longueur = Lire32(&fichier[i]);
        if (fichier.size() - i - 12 < longueur) {
            ADD_FAILURE() << "chunk longer than the file at " << i;
            return {};
        }
        const std::string type(fichier.begin() + static_cast<std::ptrdiff_t>(i) + 4,
                               fichier.begin() + static_cast<std::ptrdiff_t>(i) + 8);
        const std::uint8_t* donnees = &fichier[i + 8];
        EXPECT_EQ(crc32(0, &fichier[i + 4], longueur + 4), Lire32(donnees + longueur)) << type;
        if (type == "IHDR" && longueur == 13) {
            EXPECT_EQ(Lire32(donnees), static_cast<std::uint32_t>(largeur));
            EXPECT_EQ(Lire32(donnees + 4), static_cast<std::uint32_t>(hauteur));
            EXPECT_EQ(Octets(donnees + 8, donnees + 13), (Octets{8, 2, 0, 0, 0}));
        }
        if (type == "IDAT")
            idat.insert(idat.end(), donnees, donnees + longueur);
        EXPECT_TRUE(type != "IHDR" || longueur == 13);
        if (types.empty() || types.back() != type)
            types.push_back(type);
        i += 12 + longueur;
    }
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));

    Octets filtre(static_cast<std::size_t>(hauteur) * (3 * static_cast<std::size_t>(largeur) + 1) +
                  1);
    z_stream z{};
    EXPECT_EQ(inflateInit(&z), Z_OK);
    z.next_in = idat.data();
    z.avail_in = static_cast<uInt>(idat.size());
    z.next_out = filtre.data();
    z.avail_out = static_cast<uInt>(filtre.size());
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END) << (z.msg != nullptr ? z.msg : "");
    EXPECT_EQ(z.avail_in, 0u) << "bytes after the stream's end";
    filtre.resize(z.total_out);
    inflateEnd(&z);
    return filtre;
}

// An output that keeps what it gets, on which thread, and the progress told.
class SortieSuivie final : public SortieOctets {
public:
    void ecrire(const std::uint8_t* octets, std::size_t taille) override {
        autreFil |= std::this_thread::get_id() != fil;
        recu.insert(recu.end(), octets, octets + taille);
    }
    void lignesFaites(int lignes) noexcept override { progression.push_back(lignes); }

    const std::thread::id fil = std::this_thread::get_id();
    bool autreFil = false;
    Octets recu;
    std::vector<int> progression;
};

struct CasPngEnBandes {
    const char* nom;
    int largeur, hauteur;
    DecoupagePng decoupage;
};

class PngEnBandes : public testing::TestWithParam<CasPngEnBandes> {};

// Read back by libpng and by hand, the same bytes whatever the number of threads; the output
// only called from the calling thread, the progress rising to the last row.
TEST_P(PngEnBandes, SeRelitEtNeDependQueDesBandes) {
    const CasPngEnBandes& c = GetParam();
    const TamponImage image = ImageMelangee(c.largeur, c.hauteur);
    const ZoneOctets zone{image.octets(), image.octetsParLigne(), c.largeur, c.hauteur};
    SortieSuivie sortie;
    EncoderPng(zone, sortie, c.decoupage);
    EXPECT_FALSE(sortie.autreFil);
    ASSERT_FALSE(sortie.progression.empty());
    EXPECT_TRUE(std::is_sorted(sortie.progression.begin(), sortie.progression.end()));
    EXPECT_EQ(sortie.progression.back(), c.hauteur);

    int largeur = 0;
    int hauteur = 0;
    EXPECT_EQ(LirePng(sortie.recu, largeur, hauteur), Pixels(zone));
    EXPECT_EQ(largeur, c.largeur);
    EXPECT_EQ(hauteur, c.hauteur);
    // Each filtered row starts with the Sub filter's type.
    const Octets filtre = FluxPng(sortie.recu, c.largeur, c.hauteur);
    ASSERT_EQ(filtre.size(), static_cast<std::size_t>(c.hauteur) * (3 * c.largeur + 1));
    for (int y = 0; y < c.hauteur; ++y)
        EXPECT_EQ(filtre[static_cast<std::size_t>(y) * (3 * c.largeur + 1)], 1) << y;

    SortieSuivie seul;
    EncoderPng(zone, seul, {c.decoupage.lignesParBande, 1});
    EXPECT_EQ(seul.recu, sortie.recu);
}

INSTANTIATE_TEST_SUITE_P(
    Cas, PngEnBandes,
    testing::Values(CasPngEnBandes{"UnPixel", 1, 1, {}},
                    CasPngEnBandes{"UnPixelQuatreFils", 1, 1, {1, 4}},
                    CasPngEnBandes{"MoinsDeLignesQueDeFils", 301, 2, {1, 4}},
                    CasPngEnBandes{"UneLigneParBande", 37, 300, {1, 3}},
                    CasPngEnBandes{"DerniereBandeCourte", 1001, 250, {7, 2}},
                    CasPngEnBandes{"BandePlusHauteQueLImage", 5, 10, {500, 2}},
                    // About 1 MB of rows per band: four full bands and a short one.
                    CasPngEnBandes{"DecoupageParDefaut", 2000, 700, {}},
                    CasPngEnBandes{"UneLigneDe40000Pixels", 40000, 3, {1, 2}}),
    NomDuCas<CasPngEnBandes>);

std::size_t FilsDuProgramme() {
    const auto taches = std::filesystem::directory_iterator("/proc/self/task");
    return static_cast<std::size_t>(std::distance(begin(taches), end(taches)));
}

// A failing output (a full disk) before, between or in the last band: its error comes out, the
// other threads stopped and gone.
TEST(Png, UneSortieQuiEchoueArreteLesAutresFils) {
    const TamponImage image = ImageMelangee(301, 200);
    const ZoneOctets zone{image.octets(), image.octetsParLigne(), 301, 200};
    const DecoupagePng decoupage{3, 4};
    SortieLimitee complete(SIZE_MAX);
    EncoderPng(zone, complete, decoupage);
    const std::size_t taille = complete.recu.size();
    const std::size_t fils = FilsDuProgramme();
    for (const std::size_t limite :
         {std::size_t{0}, std::size_t{33}, taille / 2, taille - 13, taille - 1}) {
        SortieLimitee limitee(limite);
        try {
            EncoderPng(zone, limitee, decoupage);
            ADD_FAILURE() << "no error at " << limite;
        } catch (const Erreur& e) {
            EXPECT_STREQ(e.what(), "disque plein");
        }
        EXPECT_EQ(FilsDuProgramme(), fils) << limite;
    }
}

TEST(Png, UneImageVideEstRefusee) {
    const TamponImage image = ImageAleatoire(2, 2);
    for (const auto& [w, h] : {std::pair{0, 2}, std::pair{2, 0}}) {
        SortieSuivie sortie;
        EXPECT_THROW(EncoderPng({image.octets(), image.octetsParLigne(), w, h}, sortie), Erreur);
        EXPECT_TRUE(sortie.recu.empty());
    }
}

TEST(Bmp, SeRelitPixelPourPixelEtPadLesLignesA4Octets) {
    for (const auto& [w, h] :
         {std::pair{1, 1}, std::pair{2, 3}, std::pair{3, 2}, std::pair{4, 5}, std::pair{301, 7}}) {
        const TamponImage image = ImageAleatoire(w + 1, h, 9);
        const ZoneOctets zone{image.ligne(0) + 3, image.octetsParLigne(), w, h};
        const Octets fichier = Copier(EncoderBmp(zone));
        const std::size_t ligne = (3 * static_cast<std::size_t>(w) + 3) / 4 * 4;
        ASSERT_EQ(fichier.size(), 54 + ligne * h);
        EXPECT_EQ(fichier[0], 'B');
        EXPECT_EQ(fichier[28], 24); // bits per pixel
        TamponImage lu;
        LireBmp(fichier.data(), fichier.size(), lu);
        EXPECT_EQ(Pixels(lu), Pixels(zone)) << w << " x " << h;
        // Bottom-up: the file's first row is the picture's last.
        EXPECT_EQ(fichier[54], zone.ligne(h - 1)[0]);
    }
}

// ---- Exif ------------------------------------------------------------------------------------

class Exif : public testing::Test {
protected:
    void SetUp() override {
        dossier = std::filesystem::temp_directory_path() /
                  ("zelvane-exif-" + std::to_string(::getpid()) + "-" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dossier);
    }
    void TearDown() override { std::filesystem::remove_all(dossier); }

    // A small JPEG written by us, then the given tags written into it by exiv2, with a
    // thumbnail, as a camera would leave them.
    std::string Photo(const std::function<void(Exiv2::ExifData&)>& etiquettes) {
        const TamponImage image = ImageAleatoire(64, 48);
        const OctetsEncodes jpeg =
            EncoderJpeg({image.octets(), image.octetsParLigne(), 64, 48}, 90);
        const std::string chemin = (dossier / "photo.jpg").string();
        std::ofstream(chemin, std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg.donnees()),
                   static_cast<std::streamsize>(jpeg.taille()));
        if (etiquettes) {
            auto photo = Exiv2::ImageFactory::open(chemin);
            photo->readMetadata();
            Exiv2::ExifData exif;
            etiquettes(exif);
            Exiv2::ExifThumb(exif).setJpegThumbnail(jpeg.donnees(),
                                                    static_cast<long>(jpeg.taille()));
            photo->setExifData(exif);
            photo->writeMetadata();
        }
        return chemin;
    }

    // The block read back as a reader of the saved file would.
    static Exiv2::ExifData Relire(const std::vector<std::uint8_t>& bloc) {
        EXPECT_GE(bloc.size(), 6u);
        EXPECT_EQ(std::memcmp(bloc.data(), "Exif\0\0", 6), 0);
        Exiv2::ExifData exif;
        Exiv2::ExifParser::decode(exif, bloc.data() + 6,
                                  static_cast<std::uint32_t>(bloc.size() - 6));
        return exif;
    }

    static std::string Valeur(const Exiv2::ExifData& exif, const char* cle) {
        const auto it = exif.findKey(Exiv2::ExifKey(cle));
        return it == exif.end() ? "absent" : it->value().toString();
    }

    std::filesystem::path dossier;
};

void EtiquettesAppareil(Exiv2::ExifData& exif) {
    exif["Exif.Image.Make"] = "Fabricant";
    exif["Exif.Image.Orientation"] = static_cast<std::uint16_t>(6);
    exif["Exif.Photo.FocalLength"] = Exiv2::URational(240, 10);
    exif["Exif.Photo.FocalLengthIn35mmFilm"] = static_cast<std::uint16_t>(36);
    exif["Exif.Photo.PixelXDimension"] = static_cast<std::uint32_t>(64);
    exif["Exif.Photo.PixelYDimension"] = static_cast<std::uint32_t>(48);
    exif["Exif.Photo.DateTimeOriginal"] = "2024:05:01 10:20:30";
}

TEST_F(Exif, LaPhotoEntiereGardeSesEtiquettesRedresseeEtSansVignette) {
    const std::string chemin = Photo(EtiquettesAppareil);
    const Exiv2::ExifData exif = Relire(BlocExifEnregistre(chemin, {64, 48, false, {}, 1, {}, 1}));
    EXPECT_EQ(Valeur(exif, "Exif.Image.Orientation"), "1");
    EXPECT_EQ(Valeur(exif, "Exif.Image.Make"), "Fabricant");
    EXPECT_EQ(Valeur(exif, "Exif.Photo.DateTimeOriginal"), "2024:05:01 10:20:30");
    EXPECT_EQ(Valeur(exif, "Exif.Photo.FocalLength"), "240/10");
    EXPECT_EQ(Valeur(exif, "Exif.Photo.FocalLengthIn35mmFilm"), "36");
    EXPECT_EQ(Valeur(exif, "Exif.Photo.PixelXDimension"), "64");
    EXPECT_EQ(Valeur(exif, "Exif.Thumbnail.JPEGInterchangeFormat"), "absent");
    Exiv2::ExifData copie = exif;
    EXPECT_EQ(Exiv2::ExifThumb(copie).copy().size_, 0);
}

struct CasFocale {
    const char* nom;
    std::function<void(Exiv2::ExifData&)> etiquettes;
    ChangementsExif changements;
    const char* focale;
    const char* focale35;
};

class FocaleDuCadre : public Exif, public testing::WithParamInterface<CasFocale> {};

TEST_P(FocaleDuCadre, UnRecadragePorteLaFocaleQuIlSimule) {
    const CasFocale& c = GetParam();
    const Exiv2::ExifData exif = Relire(BlocExifEnregistre(Photo(c.etiquettes), c.changements));
    EXPECT_EQ(Valeur(exif, "Exif.Photo.FocalLength"), c.focale);
    EXPECT_EQ(Valeur(exif, "Exif.Photo.FocalLengthIn35mmFilm"), c.focale35);
    EXPECT_EQ(Valeur(exif, "Exif.Image.Orientation"), "1");
    EXPECT_EQ(Valeur(exif, "Exif.Photo.PixelXDimension"), std::to_string(c.changements.largeur));
    EXPECT_EQ(Valeur(exif, "Exif.Photo.PixelYDimension"), std::to_string(c.changements.hauteur));
}

// The photo's tags (24 mm, 36 mm in 35 mm terms: a 1.5 crop body), the frame and the reference in
// the list's units, the chosen format's crop factor.
INSTANTIATE_TEST_SUITE_P(
    Cas, FocaleDuCadre,
    testing::Values(
        // Exif reference on APS-C (x1,5): 36 / 1.5 = 24 mm; the 85 mm frame enlarges 85 / 24.
        CasFocale{"reference_exif_aps_c",
                  EtiquettesAppareil,
                  {18, 13, true, 85.0, 3.5, 24.0, 1.5},
                  "85/1",
                  "128"},
        // No format chosen: the reference is the 35 mm tag, 36; 24 x 85 / 36 = 56.67 mm.
        CasFocale{"reference_exif_sans_format",
                  EtiquettesAppareil,
                  {18, 13, true, 85.0, 3.5, 36.0, 1},
                  "5667/100",
                  "85"},
        // A 1-inch compact, 8.8 mm (24 mm in 35 mm terms), no format chosen: the 85 mm crop is
        // 8.8 x 85 / 24 = 31.2 mm, 85 mm in 35 mm terms.
        CasFocale{"compact_un_pouce",
                  [](Exiv2::ExifData& e) {
                      e["Exif.Photo.FocalLength"] = Exiv2::URational(88, 10);
                      e["Exif.Photo.FocalLengthIn35mmFilm"] = static_cast<std::uint16_t>(24);
                  },
                  {18, 13, true, 85.0, 3.5, 24.0, 1},
                  "3117/100",
                  "85"},
        // The list's first entry as the reference (24), on Micro 4/3 (x2): the 50 mm frame is
        // 24 x 50 / 24 = 50 mm of this camera and 100 mm in 35 mm terms.
        CasFocale{"reference_liste_micro_4_3",
                  EtiquettesAppareil,
                  {30, 22, true, 50.0, 2, 24.0, 2},
                  "50/1",
                  "100"},
        CasFocale{
            "focale_decimale", EtiquettesAppareil, {30, 22, true, 4.3, 2, 2.15, 1}, "48/1", "4"},
        // "50 macro": by the crop's enlargement, 24 x 2 = 48 mm, 72 mm equivalent.
        CasFocale{"texte_non_numerique",
                  EtiquettesAppareil,
                  {32, 24, true, {}, 2, 24.0, 1},
                  "48/1",
                  "72"},
        // No focal length from the camera: none written; the 35 mm one is the frame's.
        CasFocale{"sans_focale_d_origine",
                  [](Exiv2::ExifData& e) {
                      e["Exif.Photo.FocalLengthIn35mmFilm"] = static_cast<std::uint16_t>(50);
                  },
                  {20, 15, true, 100.0, 3, 50.0, 1},
                  "absent",
                  "100"},
        // No 35 mm tag in the photo: the crop has one all the same.
        CasFocale{"sans_equivalent_d_origine",
                  [](Exiv2::ExifData& e) { e["Exif.Photo.FocalLength"] = Exiv2::URational(50, 1); },
                  {20, 15, true, 100.0, 3, 50.0, 1.6},
                  "100/1",
                  "160"},
        CasFocale{"ni_focale_ni_nombre",
                  [](Exiv2::ExifData& e) { e["Exif.Image.Make"] = "Fabricant"; },
                  {20, 15, true, {}, 3, {}, 1},
                  "absent",
                  "absent"}),
    NomDuCas<CasFocale>);

// The focal plane tags give the sensor's size: true of the saved pixels for the whole picture
// (turned a quarter with them here: orientation 6), gone from a crop.
TEST_F(Exif, LePlanFocalSuitLesPixelsOuDisparait) {
    const std::string chemin = Photo([](Exiv2::ExifData& e) {
        EtiquettesAppareil(e);
        e["Exif.Photo.FocalPlaneXResolution"] = Exiv2::URational(4000, 1);
        e["Exif.Photo.FocalPlaneYResolution"] = Exiv2::URational(3000, 1);
        e["Exif.Photo.FocalPlaneResolutionUnit"] = static_cast<std::uint16_t>(2);
    });
    const Exiv2::ExifData entiere =
        Relire(BlocExifEnregistre(chemin, {48, 64, false, {}, 1, {}, 1}));
    EXPECT_EQ(Valeur(entiere, "Exif.Photo.FocalPlaneXResolution"), "3000000/1000");
    EXPECT_EQ(Valeur(entiere, "Exif.Photo.FocalPlaneYResolution"), "4000000/1000");
    // Half the size: half the pixels per inch.
    const Exiv2::ExifData reduite =
        Relire(BlocExifEnregistre(chemin, {24, 32, false, {}, 1, {}, 1}));
    EXPECT_EQ(Valeur(reduite, "Exif.Photo.FocalPlaneXResolution"), "1500000/1000");
    const Exiv2::ExifData recadree =
        Relire(BlocExifEnregistre(chemin, {18, 13, true, 85.0, 3.5, 24.0, 1.5}));
    for (const char* cle : {"Exif.Photo.FocalPlaneXResolution", "Exif.Photo.FocalPlaneYResolution",
                            "Exif.Photo.FocalPlaneResolutionUnit"})
        EXPECT_EQ(Valeur(recadree, cle), "absent") << cle;
}

TEST_F(Exif, UnePhotoSansExifNEnDonnePas) {
    EXPECT_TRUE(BlocExifEnregistre(Photo({}), {64, 48, false, {}, 1, {}, 1}).empty());
    EXPECT_TRUE(BlocExifEnregistre(Photo({}), {20, 15, true, 85.0, 3, {}, 1}).empty());
}

TEST_F(Exif, UnFichierIlisibleOuAbsentNEnDonnePas) {
    const std::string texte = (dossier / "texte.jpg").string();
    std::ofstream(texte) << "pas une image";
    EXPECT_TRUE(BlocExifEnregistre(texte, {64, 48, false, {}, 1, {}, 1}).empty());
    EXPECT_TRUE(BlocExifEnregistre((dossier / "absent.jpg").string(), {64, 48, false, {}, 1, {}, 1})
                    .empty());
}

// A maker note that would not fit a JPEG marker is left out; the rest is kept.
TEST_F(Exif, UneNoteDuFabricantTropGrandeEstLaissee) {
    const std::string chemin = Photo([](Exiv2::ExifData& e) {
        EtiquettesAppareil(e);
        Exiv2::DataValue note(Exiv2::undefined);
        const std::vector<Exiv2::byte> octets(70000, 0x55);
        note.read(octets.data(), static_cast<long>(octets.size()));
        e.add(Exiv2::ExifKey("Exif.Photo.MakerNote"), &note);
    });
    const std::vector<std::uint8_t> bloc =
        BlocExifEnregistre(chemin, {64, 48, false, {}, 1, {}, 1});
    ASSERT_FALSE(bloc.empty());
    EXPECT_LE(bloc.size(), 65533u);
    const Exiv2::ExifData exif = Relire(bloc);
    EXPECT_EQ(Valeur(exif, "Exif.Image.Make"), "Fabricant");
    EXPECT_EQ(Valeur(exif, "Exif.Photo.MakerNote"), "absent");
}

// What a reader of the saved JPEG finds: the block, with the pixels decoding as without it.
TEST_F(Exif, LeJpegEnregistreSeRelitAvecSonExif) {
    const std::string chemin = Photo(EtiquettesAppareil);
    const TamponImage image = ImageAleatoire(24, 16, 11);
    const ZoneOctets zone{image.octets(), image.octetsParLigne(), 24, 16};
    const std::vector<std::uint8_t> bloc =
        BlocExifEnregistre(chemin, {24, 16, true, 85.0, 2.5, 24.0, 1.5});
    const OctetsEncodes avec = EncoderJpeg(zone, 92, bloc);
    const std::string sortie = (dossier / "sortie.jpg").string();
    std::ofstream(sortie, std::ios::binary)
        .write(reinterpret_cast<const char*>(avec.donnees()),
               static_cast<std::streamsize>(avec.taille()));
    auto relu = Exiv2::ImageFactory::open(sortie);
    relu->readMetadata();
    EXPECT_EQ(Valeur(relu->exifData(), "Exif.Photo.FocalLength"), "85/1");
    EXPECT_EQ(Valeur(relu->exifData(), "Exif.Image.Orientation"), "1");

    TamponImage a;
    TamponImage b;
    LireJpeg(avec.donnees(), avec.taille(), a);
    const OctetsEncodes sans = EncoderJpeg(zone, 92);
    LireJpeg(sans.donnees(), sans.taille(), b);
    EXPECT_EQ(Pixels(a), Pixels(b));
}

} // namespace
} // namespace zelvane

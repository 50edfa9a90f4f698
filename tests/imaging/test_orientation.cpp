// Upright pictures: the Exif block read by exiv2 from the JPEG's APP1 marker, the eight
// orientations applied at load on a small asymmetric photo made here, and Exif blocks that are
// damaged or lie, which never stop a picture from loading.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "imaging/Bandes.h"
#include "imaging/lecture/LecteurImage.h"
#include "imaging/lecture/LecteurJpeg.h"
#include "imaging/lecture/Metadonnees.h"
#include "imaging/lecture/Orientation.h"
#include "test_bloc_exif.h"
#include "test_lecteur_outils.h"

namespace zelvane::test {
namespace {

namespace fs = std::filesystem;

// ---- Exif blocks ------------------------------------------------------------------------------

// The JPEG with an APP1 marker holding `charge` inserted right after its start-of-image marker.
Octets AvecApp1(const Octets& jpeg, const Octets& charge) {
    Octets resultat(jpeg.begin(), jpeg.begin() + 2);
    const std::size_t longueur = charge.size() + 2;
    resultat.insert(resultat.end(), {0xFF, 0xE1, static_cast<std::uint8_t>(longueur >> 8),
                                     static_cast<std::uint8_t>(longueur & 0xFF)});
    resultat.insert(resultat.end(), charge.begin(), charge.end());
    resultat.insert(resultat.end(), jpeg.begin() + 2, jpeg.end());
    return resultat;
}

Octets Exif(const Octets& tiff) {
    Octets charge{'E', 'x', 'i', 'f', 0, 0};
    charge.insert(charge.end(), tiff.begin(), tiff.end());
    return charge;
}

InfosImage Lire(const Octets& tiff) {
    InfosImage infos;
    LireExif(tiff.data(), tiff.size(), infos);
    return infos;
}

TEST(LireExif, OrientationEtFocalesDansLesDeuxOrdresDOctets) {
    for (const bool gros : {false, true}) {
        SCOPED_TRACE(gros ? "big-endian" : "little-endian");
        for (int orientation = 1; orientation <= 8; ++orientation)
            EXPECT_EQ(Lire(BlocExif(gros).Construire(orientation)).orientation, orientation);
        const InfosImage infos = Lire(BlocExif(gros).Construire(6, 50, 75));
        EXPECT_EQ(infos.orientation, 6);
        EXPECT_DOUBLE_EQ(infos.focale, 50.0);
        EXPECT_DOUBLE_EQ(infos.focale35, 75.0);
    }
}

// Out-of-range values, damaged and garbage blocks: nothing thrown, the picture reads as stored.
TEST(LireExif, BlocsEtValeursInutilisables) {
    for (const int orientation : {0, 9, 255, 65535})
        EXPECT_EQ(Lire(BlocExif().Construire(orientation)).orientation, 0) << orientation;

    const Octets bon = BlocExif().Construire(6, 50, 75);
    // Every truncation of a good block, the orientation entry cut or not.
    for (std::size_t n = 0; n < bon.size(); ++n) {
        const Octets coupe(bon.begin(), bon.begin() + static_cast<std::ptrdiff_t>(n));
        const InfosImage infos = Lire(coupe);
        EXPECT_TRUE(infos.orientation == 0 || infos.orientation == 6) << n;
    }

    std::vector<Octets> ordures = {
        {'I', 'I', 42, 0},
        {'I', 'I', 42, 0, 0xFF, 0xFF, 0xFF, 0xFF}, // IFD0 beyond the end
        {'I', 'I', 42, 0, 8, 0, 0, 0, 0xFF, 0xFF}, // 65535 entries announced
        {'X', 'X', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 1, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0}, // byte order
        Octets(300, 0xFF),
        Octets(300, 0x00),
    };
    // IFD0 whose next-IFD pointer leads back to itself: must not loop.
    Octets boucle = BlocExif().Construire(3);
    boucle[8 + 2 + 12] = 8;
    ordures.push_back(boucle);
    // The orientation tag with a count of 0.
    Octets vide = BlocExif().Construire(6);
    vide[8 + 2 + 4] = 0;
    ordures.push_back(vide);
    // Pseudo-random bytes after a valid header.
    Octets hasard{'I', 'I', 42, 0, 8, 0, 0, 0};
    std::uint32_t graine = 12345;
    for (int i = 0; i < 4000; ++i) {
        graine = graine * 1103515245u + 12345u;
        hasard.push_back(static_cast<std::uint8_t>(graine >> 24));
    }
    ordures.push_back(hasard);
    for (std::size_t i = 0; i < ordures.size(); ++i) {
        InfosImage infos;
        EXPECT_NO_THROW(LireExif(ordures[i].data(), ordures[i].size(), infos)) << i;
        EXPECT_TRUE(infos.orientation >= 0 && infos.orientation <= 8) << i;
    }
    EXPECT_EQ(Lire(boucle).orientation, 3);
    EXPECT_EQ(Lire(vide).orientation, 0);
}

// A focal length is a rational in (1, 5000] mm: text, placeholders and wrapped-round values are
// no focal length.
TEST(LireExif, FocalesAdmises) {
    const auto rationnel = [](std::uint32_t numerateur, std::uint32_t denominateur) {
        Octets o;
        for (const std::uint32_t v : {numerateur, denominateur})
            for (int i = 0; i < 4; ++i)
                o.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return o;
    };
    const struct {
        const char* cas;
        std::uint32_t type;
        Octets donnees;
        double attendue;
    } cas[] = {
        {"50 mm", 5, rationnel(500, 10), 50.0},
        {"signed 35 mm", 10, rationnel(35, 1), 35.0},
        {"4.2 mm phone", 5, rationnel(420, 100), 4.2},
        {"5000 mm", 5, rationnel(5000, 1), 5000.0},
        {"5001 mm", 5, rationnel(5001, 1), 0},
        {"zero", 5, rationnel(0, 1), 0},
        {"1.0 placeholder", 5, rationnel(1, 1), 0},
        {"wrapped round", 5, rationnel(4294967295u, 1), 0},
        {"zero denominator", 5, rationnel(50, 0), 0},
        {"ASCII 50mm", 2, {'5', '0', 'm', 'm', 0, 0, 0, 0}, 0},
        {"SHORT", 3, {50, 0, 0, 0, 0, 0, 0, 0}, 0},
    };
    for (const auto& c : cas) {
        const std::uint32_t nombre = c.type == 2 ? 5 : 1;
        EXPECT_DOUBLE_EQ(Lire(BlocExif().ConstruireFocale(c.type, nombre, c.donnees)).focale,
                         c.attendue)
            << c.cas;
    }
    for (const auto& [equivalent, attendue] :
         std::initializer_list<std::pair<int, double>>{{24, 24}, {1, 0}, {65535, 0}})
        EXPECT_DOUBLE_EQ(Lire(BlocExif().Construire(1, 50, equivalent)).focale35, attendue)
            << equivalent;
}

// The sensor's crop factor from the focal plane tags of real bodies, against their published
// sensor sizes (43.27 mm over the diagonal), within 2 %.
TEST(FacteurCapteurExif, AppareilsReels) {
    const struct {
        const char* appareil;
        double resX, resY;
        int unite;
        double pixelsX, pixelsY;
        double largeurMm, hauteurMm; // published
    } cas[] = {
        {"EOS D30, small size", 1614.35, 1613.45, 2, 1440, 960, 22.7, 15.1},
        {"Digital IXUS 800 IS", 12515.556, 12497.041, 2, 2816, 2112, 5.76, 4.29},
        {"PowerShot SD800 IS", 13653.333, 13633.136, 2, 3072, 2304, 5.76, 4.29},
        // The same 36 x 24 sensor told in each unit.
        {"24 x 36 in cm", 1666.67, 1666.67, 3, 6000, 4000, 36, 24},
        {"24 x 36 in mm", 166.667, 166.667, 4, 6000, 4000, 36, 24},
        {"24 x 36 in micrometres", 0.166667, 0.166667, 5, 6000, 4000, 36, 24},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.appareil);
        const double publie = 43.27 / std::hypot(c.largeurMm, c.hauteurMm);
        EXPECT_NEAR(FacteurCapteurExif(c.resX, c.resY, c.unite, c.pixelsX, c.pixelsY), publie,
                    0.02 * publie);
    }
    // Missing or absurd values give nothing: a sensor of 100 m, of 1 micrometre.
    EXPECT_EQ(FacteurCapteurExif(0, 1613.45, 2, 1440, 960), 0);
    EXPECT_EQ(FacteurCapteurExif(1614.35, 1613.45, 2, 0, 960), 0);
    EXPECT_EQ(FacteurCapteurExif(0.001, 0.001, 4, 100000, 1000), 0);
    EXPECT_EQ(FacteurCapteurExif(1e6, 1e6, 4, 1, 1), 0);

    // Read from a block: the compact's 17.3 mm is its 105 mm in 35 mm terms.
    const InfosImage infos =
        Lire(BlocExif().ConstruirePlanFocal(173, 3072, 2304, 40960, 3, 40900, 3, 2));
    EXPECT_DOUBLE_EQ(infos.focale, 17.3);
    EXPECT_EQ(infos.focale35, 0);
    EXPECT_NEAR(infos.focale * infos.facteurCapteur, 105, 1.5);
}

// ---- Turning the store ------------------------------------------------------------------------

// Source pixel of upright pixel (x, y), the orientation's definition read literally.
std::array<int, 2> Source(int orientation, int x, int y, int largeur, int hauteur) {
    switch (orientation) {
    case 2:
        return {largeur - 1 - x, y};
    case 3:
        return {largeur - 1 - x, hauteur - 1 - y};
    case 4:
        return {x, hauteur - 1 - y};
    case 5:
        return {y, x};
    case 6:
        return {y, hauteur - 1 - x};
    case 7:
        return {largeur - 1 - y, hauteur - 1 - x};
    case 8:
        return {largeur - 1 - y, x};
    default:
        return {x, y};
    }
}

void Remplir(TamponImage& image, int largeur, int hauteur) {
    image.dimensionner(largeur, hauteur);
    std::memset(image.octets(), 0xAB, image.taille());
    for (int y = 0; y < hauteur; ++y) {
        for (int x = 0; x < largeur; ++x) {
            std::uint8_t* p = image.ligne(y) + 3 * x;
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = static_cast<std::uint8_t>(x >> 8 | (y >> 8) << 4);
        }
        if (image.octetsParLigne() > 3 * largeur)
            image.ligne(y)[3 * largeur] = 0;
    }
}

// Against the literal definition, on sizes around the copy's block size and odd widths (whose
// rows carry a padding byte that must stay 0 after the turn), on one thread and in three bands.
TEST(RedresserImage, HuitOrientationsContreLaDefinition) {
    const std::array<std::array<int, 2>, 6> tailles{
        {{1, 1}, {1, 7}, {131, 70}, {64, 129}, {200, 3}, {5, 300}}};
    for (const int nombreDeBandes : {1, 3})
        for (const auto& [largeur, hauteur] : tailles) {
            const bandes::SeuilTemporaire seuil(nombreDeBandes > 1 ? 0 : SIZE_MAX);
            const bandes::CoeursTemporaires coeurs(nombreDeBandes);
            TamponImage original, travail;
            Remplir(original, largeur, hauteur);
            for (int orientation = 0; orientation <= 9; ++orientation) {
                SCOPED_TRACE(std::to_string(nombreDeBandes) + " band(s), " +
                             std::to_string(largeur) + " x " + std::to_string(hauteur) +
                             ", orientation " + std::to_string(orientation));
                TamponImage image;
                Remplir(image, largeur, hauteur);
                ASSERT_TRUE(RedresserImage(image, orientation, travail));
                const bool quart = orientation >= 5 && orientation <= 8;
                ASSERT_EQ(image.largeur(), quart ? hauteur : largeur);
                ASSERT_EQ(image.hauteur(), quart ? largeur : hauteur);
                for (int y = 0; y < image.hauteur(); ++y) {
                    for (int x = 0; x < image.largeur(); ++x) {
                        const auto [sx, sy] = Source(orientation, x, y, largeur, hauteur);
                        ASSERT_EQ(
                            std::memcmp(image.ligne(y) + 3 * x, original.ligne(sy) + 3 * sx, 3), 0)
                            << "pixel " << x << ", " << y;
                    }
                    if (image.octetsParLigne() > 3 * image.largeur()) {
                        ASSERT_EQ(image.ligne(y)[3 * image.largeur()], 0) << "padding of row " << y;
                    }
                }
            }
        }
}

// ---- At load ----------------------------------------------------------------------------------

// The stored photo: 24 x 16 pixels in six solid 8 x 8 blocks, so that JPEG keeps each colour:
//   red    green  blue
//   yellow cyan   magenta
enum Couleur { Rouge, Vert, Bleu, Jaune, Cyan, Magenta };
constexpr std::array<std::array<std::uint8_t, 3>, 6> kRgb{
    {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}}};

Octets Photo() {
    Encodage e;
    e.largeur = 24;
    e.hauteur = 16;
    e.qualite = 100;
    e.sansSousEchantillonnage = true;
    return Encoder(e,
                   [](int x, int y) { return kRgb[static_cast<std::size_t>(y / 8 * 3 + x / 8)]; });
}

class PhotoOrientee : public ::testing::Test {
protected:
    void SetUp() override {
        std::string modele = (fs::temp_directory_path() / "zelvane-orientation-XXXXXX").string();
        ASSERT_NE(::mkdtemp(modele.data()), nullptr);
        dossier_ = modele;
    }
    void TearDown() override {
        std::error_code ignoree;
        fs::remove_all(dossier_, ignoree);
    }

    InfosImage Charger(const Octets& jpeg, TamponImage& image) {
        const std::string chemin = (dossier_ / "photo.jpg").string();
        {
            std::ofstream f(chemin, std::ios::binary | std::ios::trunc);
            f.write(reinterpret_cast<const char*>(jpeg.data()),
                    static_cast<std::streamsize>(jpeg.size()));
        }
        InfosImage infos;
        LireImage(chemin, image, &infos);
        return infos;
    }

    fs::path dossier_;
};

// The colour nearest to a pixel of the store (blue, green, red).
Couleur Proche(const TamponImage& image, int x, int y) {
    const std::uint8_t* p = image.ligne(y) + 3 * x;
    int meilleure = 0, ecart = 1 << 30;
    for (int c = 0; c < 6; ++c) {
        const auto& rgb = kRgb[static_cast<std::size_t>(c)];
        const int e = std::abs(p[2] - rgb[0]) + std::abs(p[1] - rgb[1]) + std::abs(p[0] - rgb[2]);
        if (e < ecart) {
            ecart = e;
            meilleure = c;
        }
    }
    return static_cast<Couleur>(meilleure);
}

// Worked by hand from the stored layout: the size shown and the colours of the upright picture's
// four corners. Then every pixel against the stored picture turned by the definition.
TEST_F(PhotoOrientee, HuitOrientationsALaLecture) {
    struct Cas {
        int orientation, largeur, hauteur;
        Couleur hautGauche, hautDroite, basGauche, basDroite;
    };
    const Cas cas[] = {
        {1, 24, 16, Rouge, Bleu, Jaune, Magenta}, {2, 24, 16, Bleu, Rouge, Magenta, Jaune},
        {3, 24, 16, Magenta, Jaune, Bleu, Rouge}, {4, 24, 16, Jaune, Magenta, Rouge, Bleu},
        {5, 16, 24, Rouge, Jaune, Bleu, Magenta}, {6, 16, 24, Jaune, Rouge, Magenta, Bleu},
        {7, 16, 24, Magenta, Bleu, Jaune, Rouge}, {8, 16, 24, Bleu, Magenta, Rouge, Jaune},
    };
    const Octets photo = Photo();
    TamponImage stockee;
    ASSERT_EQ(Charger(photo, stockee).orientation, 0);
    for (const Cas& c : cas) {
        SCOPED_TRACE("orientation " + std::to_string(c.orientation));
        TamponImage image;
        const InfosImage infos =
            Charger(AvecApp1(photo, Exif(BlocExif().Construire(c.orientation))), image);
        EXPECT_EQ(infos.orientation, c.orientation);
        ASSERT_EQ(image.largeur(), c.largeur);
        ASSERT_EQ(image.hauteur(), c.hauteur);
        EXPECT_EQ(Proche(image, 0, 0), c.hautGauche);
        EXPECT_EQ(Proche(image, c.largeur - 1, 0), c.hautDroite);
        EXPECT_EQ(Proche(image, 0, c.hauteur - 1), c.basGauche);
        EXPECT_EQ(Proche(image, c.largeur - 1, c.hauteur - 1), c.basDroite);
        for (int y = 0; y < c.hauteur; ++y)
            for (int x = 0; x < c.largeur; ++x) {
                const auto [sx, sy] = Source(c.orientation, x, y, 24, 16);
                ASSERT_EQ(std::memcmp(image.ligne(y) + 3 * x, stockee.ligne(sy) + 3 * sx, 3), 0)
                    << "pixel " << x << ", " << y;
            }
    }
}

// What reaches the reader: the first APP1 that is Exif (XMP rides in APP1 too), and a damaged
// block or an unusable value shows the picture as stored.
TEST_F(PhotoOrientee, MarqueursAutresOuAbimes) {
    const Octets photo = Photo();
    const std::string xmp = "http://ns.adobe.com/xap/1.0/";
    Octets charge(xmp.begin(), xmp.end());
    charge.push_back(0);
    TamponImage image;
    InfosImage infos = Charger(
        AvecApp1(AvecApp1(photo, Exif(BlocExif(true).Construire(6, 35, 52))), charge), image);
    EXPECT_EQ(infos.orientation, 6);
    EXPECT_EQ(image.largeur(), 16);
    EXPECT_DOUBLE_EQ(infos.focale, 35.0);
    EXPECT_DOUBLE_EQ(infos.focale35, 52.0);

    const Octets entier = BlocExif().Construire(6);
    const Octets abimes[] = {
        Exif({}),
        Exif({'I', 'I', 42, 0, 0xFF, 0xFF, 0xFF, 0x7F}),
        Exif(BlocExif().Construire(9)),
        Exif(Octets(entier.begin(), entier.begin() + 13)), // cut inside the orientation entry
        Octets{'E', 'x', 'i', 'f'},
    };
    for (std::size_t i = 0; i < std::size(abimes); ++i) {
        infos = Charger(AvecApp1(photo, abimes[i]), image);
        EXPECT_EQ(infos.orientation, 0) << i;
        EXPECT_EQ(image.largeur(), 24) << i;
        EXPECT_EQ(Proche(image, 0, 0), Rouge) << i;
    }

    // A JPEG without APP1 hands out no block, whatever the vector held.
    std::vector<std::uint8_t> exif{1, 2, 3};
    LireJpeg(photo.data(), photo.size(), image, nullptr, &exif);
    EXPECT_TRUE(exif.empty());
}

} // namespace
} // namespace zelvane::test

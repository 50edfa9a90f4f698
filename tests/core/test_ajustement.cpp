// The fitted view: scale and centring for pictures smaller, wider and taller than the window,
// and the mapping of mouse positions back to picture pixels, checked through the pan and band
// arithmetic: the same gestures drawn at scales 1, 1/2 and 0.3137 choose the same frames.
#include "base/Ajustement.h"
#include "core/Geometrie.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace zelvane {
namespace {

struct CasAjustement {
    const char* nom;
    int largeurImage, hauteurImage, largeurZone, hauteurZone;
    double echelle;
    int gauche, haut, largeur, hauteur;
};
void PrintTo(const CasAjustement& c, std::ostream* os) {
    *os << c.nom << ": " << c.largeurImage << " x " << c.hauteurImage << " in " << c.largeurZone
        << " x " << c.hauteurZone;
}

class AjustementTest : public testing::TestWithParam<CasAjustement> {};

TEST_P(AjustementTest, EchelleEtCentrage) {
    const CasAjustement& c = GetParam();
    const Ajustement a =
        CalculerAjustement(c.largeurImage, c.hauteurImage, c.largeurZone, c.hauteurZone);
    EXPECT_DOUBLE_EQ(a.echelle, c.echelle);
    EXPECT_EQ(a.gauche, c.gauche);
    EXPECT_EQ(a.haut, c.haut);
    EXPECT_EQ(a.largeur, c.largeur);
    EXPECT_EQ(a.hauteur, c.hauteur);
}

INSTANTIATE_TEST_SUITE_P(
    Ajustement, AjustementTest,
    testing::Values(
        // Never enlarged: a small picture stays at 1:1, centred, the odd pixel to the right.
        CasAjustement{"PlusPetiteQueLaFenetre", 800, 600, 1921, 1000, 1.0, 560, 200, 800, 600},
        CasAjustement{"MemeTaille", 1200, 800, 1200, 800, 1.0, 0, 0, 1200, 800},
        // Wider than the window's shape: the width fills, bands above and below.
        CasAjustement{"PlusLarge", 6000, 4000, 1200, 1000, 0.2, 0, 100, 1200, 800},
        CasAjustement{"Largeur1521", 6000, 4000, 1521, 1100, 1521.0 / 6000, 0, 43, 1521, 1014},
        // Taller: the height fills, bands left and right.
        CasAjustement{"PlusHaute", 4000, 6000, 1920, 1080, 0.18, 600, 0, 720, 1080},
        CasAjustement{"UnSurDixMille", 1, 10000, 1000, 700, 0.07, 499, 0, 1, 700},
        CasAjustement{"DixMilleSurUn", 10000, 1, 1000, 700, 0.1, 0, 349, 1000, 1},
        // A window with no room left: one pixel, not a division by zero.
        CasAjustement{"ZoneVide", 6000, 4000, 0, 0, 1.0 / 6000, 0, 0, 1, 1}),
    [](const testing::TestParamInfo<CasAjustement>& i) { return std::string(i.param.nom); });

TEST(Ajustement, UnPourUnALaPlaceDOrigine) {
    const Ajustement a = AjustementUnPourUn(6000, 4000);
    EXPECT_EQ(a.echelle, 1.0);
    EXPECT_EQ(a.gauche, 0);
    EXPECT_EQ(a.largeur, 6000);
    EXPECT_EQ(a.hauteur, 4000);
}

// floor((position - origine) / echelle); round(bord x echelle).
TEST(Ajustement, VersImageEtVersEcran) {
    struct Cas {
        int position, origine;
        double echelle;
        int image;
    };
    const Cas versImage[] = {
        {0, 0, 1, 0},          {-1, 0, 1, -1},       {250, 10, 1, 240},    {5, 0, 0.5, 10},
        {-1, 0, 0.5, -2},      {31, 0, 0.3137, 98},  {32, 0, 0.3137, 102}, {100, 100, 0.3137, 0},
        {99, 100, 0.3137, -4}, {1199, 0, 0.2, 5995}, {1200, 0, 0.2, 6000},
    };
    for (const Cas& c : versImage)
        EXPECT_EQ(VersImage(c.position, c.origine, c.echelle), c.image)
            << c.position << " - " << c.origine << " at " << c.echelle;

    struct Bord {
        int bord;
        double echelle;
        int ecran;
    };
    const Bord versEcran[] = {{0, 0.2, 0},     {6000, 0.2, 1200}, {500, 0.3137, 157},
                              {334, 0.5, 167}, {333, 0.5, 167},   {-83, 0.5, -42},
                              {7, 1, 7}};
    for (const Bord& b : versEcran)
        EXPECT_EQ(VersEcran(b.bord, b.echelle), b.ecran) << b.bord << " at " << b.echelle;
}

// ---- Gestures on screen, arithmetic in picture pixels -----------------------------------------

// 1000 x 750 picture with angles 60, 40, 30, 20 (frame widths 1000, 668, 500, 334), its view
// at (10, 20) on screen.
std::vector<MesureFocale> QuatreFocales() {
    std::vector<MesureFocale> f{{60, 0, 0}, {40, 0, 0}, {30, 0, 0}, {20, 0, 0}};
    CalculerCadres(f, 1000, 750);
    return f;
}

struct CasGeste {
    const char* nom;
    double echelle;
    int position;
    int pressionX, pressionY, relacheX; // screen positions, the view at (10, 20)
    ChoixFocale attendu;
};
void PrintTo(const CasGeste& c, std::ostream* os) {
    *os << c.nom;
}

class GesteTest : public testing::TestWithParam<CasGeste> {};

// Press, move, release: screen positions divided by the scale, then the unchanged arithmetic.
TEST_P(GesteTest, BandeChoisitLaFocale) {
    const CasGeste& c = GetParam();
    const auto f = QuatreFocales();
    Bande b =
        DebuterBande(VersImage(c.pressionX, 10, c.echelle), VersImage(c.pressionY, 20, c.echelle));
    EtendreBande(b, VersImage(c.relacheX, 10, c.echelle), 1000, 750);
    ASSERT_TRUE(BandeAssezLarge(b));
    const ChoixFocale r = SelectionnerFocale(f, c.position, 1000, b, {0, 0});
    EXPECT_EQ(r.bip, c.attendu.bip);
    EXPECT_EQ(r.position, c.attendu.position);
    EXPECT_EQ(r.decalage.x, c.attendu.decalage.x);
    EXPECT_EQ(r.decalage.y, c.attendu.decalage.y);
}

INSTANTIATE_TEST_SUITE_P(
    Ajustement, GesteTest,
    testing::Values(
        // The band (100, 50) - (600, 425): frame 2, its crop starting at the band's corner.
        CasGeste{"Echelle1", 1, 0, 110, 70, 610, {false, 2, {150, 137}}},
        CasGeste{"EchelleDemi", 0.5, 0, 60, 45, 310, {false, 2, {150, 137}}},
        // From position 1 (ratio 40/60) a 300-pixel band is frame 3's.
        CasGeste{"Position1Echelle1", 1, 1, 110, 70, 410, {false, 3, {155, 133}}},
        CasGeste{"Position1EchelleDemi", 0.5, 1, 60, 45, 210, {false, 3, {155, 133}}},
        // At 0.3137 a screen pixel is about 3.19 picture pixels: press at screen 41 is picture
        // column floor(31 / 0.3137) = 98, row floor(16 / 0.3137) = 51; release at screen 198 is
        // column 599. 501 wide: frame 2, offset (250 - 98, 187 - 51).
        CasGeste{"Echelle03137", 0.3137, 0, 41, 36, 198, {false, 2, {152, 136}}}),
    [](const testing::TestParamInfo<CasGeste>& i) { return std::string(i.param.nom); });

// A pan keeps the picture point under the pointer: moving 30 screen pixels at scale 1/2 is 60
// picture pixels, an offset of Round(60 x 40 / 60) = 40 at position 1, as 60 pixels at 1:1.
TEST(Ajustement, DeplacementEnPixelsDImage) {
    const auto f = QuatreFocales();
    const long double rapport = RapportAngles(f, 1);
    for (const double echelle : {1.0, 0.5}) {
        const int pas = echelle == 1 ? 60 : 30;
        const AncreDeplacement a = DebuterDeplacement(rapport, VersImage(300, 10, echelle),
                                                      VersImage(200, 20, echelle), {0, 0});
        const Decalage d = DecalageDeplacement(a, VersImage(300 + pas, 10, echelle),
                                               VersImage(200 - pas, 20, echelle));
        EXPECT_EQ(d.x, 40) << echelle;
        EXPECT_EQ(d.y, -40) << echelle;
    }
}

} // namespace
} // namespace zelvane

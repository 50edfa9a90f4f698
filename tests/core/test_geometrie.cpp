// Frame margins, clamp, crop, pan and rubber band, against worked examples that can be checked by
// hand. Most use a 1000 x 750 picture with selected angles 60, 40, 30, 20: margins 0, 166, 250,
// 333 across and 0, 125, 187, 250 down, frame widths 1000, 668, 500, 334.
#include "core/Geometrie.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace zelvane {
namespace {

std::vector<MesureFocale> QuatreFocales() {
    std::vector<MesureFocale> f{{60, 0, 0}, {40, 0, 0}, {30, 0, 0}, {20, 0, 0}};
    CalculerCadres(f, 1000, 750);
    return f;
}

// ---- Margins ----------------------------------------------------------------------------------

struct CasMarge {
    const char* nom;
    int taille, angleRef, angle, marge;
};
void PrintTo(const CasMarge& c, std::ostream* os) {
    *os << c.nom << ": " << c.taille << ", " << c.angleRef << ", " << c.angle << " -> " << c.marge;
}

class MargeTest : public testing::TestWithParam<CasMarge> {};

TEST_P(MargeTest, ArrondiAuPairPuisMoitieVersZero) {
    const CasMarge& c = GetParam();
    EXPECT_EQ(CalculerMarge(c.taille, c.angleRef, c.angle), c.marge);
}

INSTANTIATE_TEST_SUITE_P(
    Geometrie, MargeTest,
    testing::Values(CasMarge{"Tiers", 1000, 60, 40, 166},          // 333.33 -> 333 -> 166
                    CasMarge{"Moitie", 1000, 80, 40, 250},         // 500 -> 250
                    CasMarge{"Largeur640", 640, 75, 46, 123},      // 247.47 -> 247 -> 123
                    CasMarge{"Hauteur480", 480, 75, 46, 93},       // 185.6 -> 186 -> 93
                    CasMarge{"DemiVersPairHaut", 3, 2, 1, 1},      // 1.5 -> 2 -> 1
                    CasMarge{"DemiVersPairBas", 5, 2, 1, 1},       // 2.5 -> 2 -> 1
                    CasMarge{"AngleSuperieur", 1000, 60, 70, -83}, // -166.67 -> -167 -> -83
                    CasMarge{"MemeAngle", 1000, 60, 60, 0},
                    // The product is taken on 32 bits: 100000 x 30000 wraps to -1294967296.
                    CasMarge{"Produit32Bits", 100000, 1, 30000, 647533648},
                    CasMarge{"AngleRefNul", 1000, 0, 40, 0}),
    [](const testing::TestParamInfo<CasMarge>& i) { return std::string(i.param.nom); });

TEST(Geometrie, CalculerCadresPoseLesMargesEtLaReferenceAZero) {
    std::vector<MesureFocale> f{{60, 7, 9}, {40, 0, 0}, {30, 0, 0}, {20, 0, 0}, {60, 5, 5}};
    CalculerCadres(f, 1000, 750);
    const std::vector<std::pair<int, int>> attendu{
        {0, 0}, {166, 125}, {250, 187}, {333, 250}, {0, 0}};
    for (std::size_t i = 0; i < f.size(); ++i) {
        EXPECT_EQ(f[i].margeX, attendu[i].first) << "focale " << i;
        EXPECT_EQ(f[i].margeY, attendu[i].second) << "focale " << i;
    }
}

// ---- Clamp, crop and frame rectangle ---------------------------------------------------------

struct CasBorne {
    const char* nom;
    int decalage, marge, attendu;
};
void PrintTo(const CasBorne& c, std::ostream* os) {
    *os << c.nom << ": " << c.decalage << " in +-" << c.marge << " -> " << c.attendu;
}

class BorneTest : public testing::TestWithParam<CasBorne> {};

TEST_P(BorneTest, Borne) {
    int d = GetParam().decalage;
    BornerDecalage(d, GetParam().marge);
    EXPECT_EQ(d, GetParam().attendu);
}

INSTANTIATE_TEST_SUITE_P(
    Geometrie, BorneTest,
    testing::Values(CasBorne{"Dedans", 40, 123, 40}, CasBorne{"AuBordPositif", 123, 123, 123},
                    CasBorne{"AuBordNegatif", -123, 123, -123},
                    CasBorne{"TropAGauche", 500, 123, 123},
                    CasBorne{"TropADroite", -500, 123, -123},
                    CasBorne{"ReferenceToujoursZero", 37, 0, 0},
                    // A negative margin cannot hold any offset: it swings between the bounds.
                    CasBorne{"MargeNegativeDepuisZero", 0, -83, -83},
                    CasBorne{"MargeNegativeRebond", -83, -83, 83},
                    CasBorne{"MargeNegativeRetour", 83, -83, -83}),
    [](const testing::TestParamInfo<CasBorne>& i) { return std::string(i.param.nom); });

TEST(Geometrie, DecalageReduitParUneFocaleCourteLeReste) {
    // Position 2 (margin 250) with offset 100, to position 1 (margin 60), back to position 2.
    int d = 100;
    BornerDecalage(d, 250);
    EXPECT_EQ(d, 100);
    BornerDecalage(d, 60);
    EXPECT_EQ(d, 60);
    BornerDecalage(d, 250);
    EXPECT_EQ(d, 60);
}

struct CasRecadrage {
    const char* nom;
    Decalage decalage;
    Recadrage attendu;
};
void PrintTo(const CasRecadrage& c, std::ostream* os) {
    *os << c.nom << ": offset (" << c.decalage.x << ", " << c.decalage.y << ")";
}

class RecadrageTest : public testing::TestWithParam<CasRecadrage> {};

// 640 x 480 with margins 123 and 93: a 394 x 294 crop.
TEST_P(RecadrageTest, Vue640x480) {
    const CasRecadrage& c = GetParam();
    Decalage d = c.decalage;
    BornerDecalage(d.x, 123);
    BornerDecalage(d.y, 93);
    const Recadrage r = CalculerRecadrage(640, 480, 123, 93, d);
    EXPECT_EQ(r.x0, c.attendu.x0);
    EXPECT_EQ(r.y0, c.attendu.y0);
    EXPECT_EQ(r.largeur, c.attendu.largeur);
    EXPECT_EQ(r.hauteur, c.attendu.hauteur);
}

INSTANTIATE_TEST_SUITE_P(
    Geometrie, RecadrageTest,
    testing::Values(CasRecadrage{"Centre", {0, 0}, {123, 93, 394, 294}}, // columns 123 .. 516
                    CasRecadrage{"BordGauche", {500, 0}, {0, 93, 394, 294}},
                    CasRecadrage{"BordDroit", {-500, 0}, {246, 93, 394, 294}}, // ends at 639
                    CasRecadrage{"BordHautEtGauche", {123, 93}, {0, 0, 394, 294}},
                    CasRecadrage{"BordBas", {0, -65535}, {123, 186, 394, 294}}), // ends at 479
    [](const testing::TestParamInfo<CasRecadrage>& i) { return std::string(i.param.nom); });

TEST(Geometrie, RectangleCadre) {
    const Rectangle r = RectangleCadre(640, 480, 123, 93, {0, 0});
    EXPECT_EQ(r.gauche, 123);
    EXPECT_EQ(r.haut, 93);
    EXPECT_EQ(r.droite, 517); // last column 516
    EXPECT_EQ(r.bas, 387);    // last row 386

    // The saved pan offset shifts every frame, the reference's too: 20 pixels to the left.
    const Rectangle ref = RectangleCadre(640, 480, 0, 0, {20, -5});
    EXPECT_EQ(ref.gauche, -20);
    EXPECT_EQ(ref.haut, 5);
    EXPECT_EQ(ref.droite, 620);
    EXPECT_EQ(ref.bas, 485);
}

// ---- Mouse pan ---------------------------------------------------------------------------------

TEST(Geometrie, RapportAngles) {
    const auto f = QuatreFocales();
    EXPECT_EQ(RapportAngles(f, 0), 1.0L);
    EXPECT_EQ(RapportAngles(f, 2), 0.5L);
    EXPECT_EQ(RapportAngles(f, 1), 40.0L / 60.0L);
}

TEST(Geometrie, DeplacementRevientAuDecalageDeDepart) {
    // At 40/60 an offset of 30 picture pixels is 45 view pixels from the anchor.
    const AncreDeplacement a = DebuterDeplacement(40.0L / 60.0L, 300, 200, {30, -20});
    EXPECT_EQ(a.origineX, 255);
    EXPECT_EQ(a.origineY, 230);
    const Decalage d = DecalageDeplacement(a, 300, 200);
    EXPECT_EQ(d.x, 30);
    EXPECT_EQ(d.y, -20);
}

struct CasDeplacement {
    const char* nom;
    int pas;     // pointer movement in view pixels, both axes
    int attendu; // offset, both axes
};
void PrintTo(const CasDeplacement& c, std::ostream* os) {
    *os << c.nom << ": move " << c.pas << " -> " << c.attendu;
}

class DeplacementTest : public testing::TestWithParam<CasDeplacement> {};

// At ratio 0.5 an odd move lands on a half: the offset goes to the even neighbour.
TEST_P(DeplacementTest, RapportDemi) {
    const AncreDeplacement a = DebuterDeplacement(0.5L, 100, 100, {0, 0});
    const Decalage d = DecalageDeplacement(a, 100 + GetParam().pas, 100 + GetParam().pas);
    EXPECT_EQ(d.x, GetParam().attendu);
    EXPECT_EQ(d.y, GetParam().attendu);
}

INSTANTIATE_TEST_SUITE_P(
    Geometrie, DeplacementTest,
    testing::Values(CasDeplacement{"Immobile", 0, 0}, CasDeplacement{"UnDemiVersZero", 1, 0},
                    CasDeplacement{"UnEtDemiVersDeux", 3, 2},
                    CasDeplacement{"DeuxEtDemiVersDeux", 5, 2},
                    CasDeplacement{"MoinsUnDemi", -1, 0}, CasDeplacement{"MoinsUnEtDemi", -3, -2},
                    CasDeplacement{"Entier", 40, 20}),
    [](const testing::TestParamInfo<CasDeplacement>& i) { return std::string(i.param.nom); });

// ---- Rubber band -------------------------------------------------------------------------------

struct CasBande {
    const char* nom;
    Bande depart;
    std::vector<int> mouvements; // pointer columns, in order
    Bande attendu;
};
void PrintTo(const CasBande& c, std::ostream* os) {
    *os << c.nom;
}

class BandeTest : public testing::TestWithParam<CasBande> {};

// View 1000 x 750: each move adds Round(0.75 x horizontal step) to the moving corner's row.
TEST_P(BandeTest, CoinMobileSuitLeMouvementHorizontal) {
    const CasBande& c = GetParam();
    Bande b = c.depart;
    for (int x : c.mouvements)
        EtendreBande(b, x, 1000, 750);
    EXPECT_EQ(b.x1, c.attendu.x1);
    EXPECT_EQ(b.y1, c.attendu.y1);
    EXPECT_EQ(b.x2, c.attendu.x2);
    EXPECT_EQ(b.y2, c.attendu.y2);
}

std::vector<int> PasAPas(int depuis, int jusqua, int pas) {
    std::vector<int> v;
    for (int x = depuis + pas; pas > 0 ? x <= jusqua : x >= jusqua; x += pas)
        v.push_back(x);
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    Geometrie, BandeTest,
    testing::Values(
        CasBande{"UnSeulMouvement", DebuterBande(100, 50), {600}, {100, 50, 600, 425}},
        // 0.75 rounds to 1 each time: the band becomes as high as wide.
        CasBande{"CinqCentsPasDUnPixel",
                 DebuterBande(100, 50),
                 PasAPas(100, 600, 1),
                 {100, 50, 600, 550}},
        CasBande{"PasDeDeuxDemiVersPair", DebuterBande(0, 0), PasAPas(0, 4, 2), {0, 0, 4, 4}},
        CasBande{"PasDeSixDemiVersPair", DebuterBande(0, 0), {6}, {0, 0, 6, 4}},
        CasBande{"VersLaGaucheMonte", DebuterBande(500, 400), {300}, {500, 400, 300, 250}},
        CasBande{"AllerRetour", DebuterBande(500, 400), {700, 500}, {500, 400, 500, 400}},
        CasBande{"HorsDeLaVue", DebuterBande(900, 700), {1400}, {900, 700, 1400, 1075}}),
    [](const testing::TestParamInfo<CasBande>& i) { return std::string(i.param.nom); });

TEST(Geometrie, BandeAssezLarge) {
    EXPECT_FALSE(BandeAssezLarge({100, 50, 100, 50}));
    EXPECT_FALSE(BandeAssezLarge({100, 50, 101, 300}));
    EXPECT_FALSE(BandeAssezLarge({100, 50, 99, 300}));
    EXPECT_TRUE(BandeAssezLarge({100, 50, 102, 50}));
    EXPECT_TRUE(BandeAssezLarge({100, 50, 98, 50}));
}

struct CasSelection {
    const char* nom;
    int position;
    Bande bande;
    Decalage decalage;
    ChoixFocale attendu;
};
void PrintTo(const CasSelection& c, std::ostream* os) {
    *os << c.nom << ": position " << c.position << ", band (" << c.bande.x1 << ", " << c.bande.y1
        << ") - (" << c.bande.x2 << ", " << c.bande.y2 << ")";
}

class SelectionTest : public testing::TestWithParam<CasSelection> {};

TEST_P(SelectionTest, Vue1000x750) {
    const CasSelection& c = GetParam();
    const auto f = QuatreFocales();
    const ChoixFocale r = SelectionnerFocale(f, c.position, 1000, c.bande, c.decalage);
    EXPECT_EQ(r.bip, c.attendu.bip);
    EXPECT_EQ(r.position, c.attendu.position);
    EXPECT_EQ(r.decalage.x, c.attendu.decalage.x);
    EXPECT_EQ(r.decalage.y, c.attendu.decalage.y);
}

INSTANTIATE_TEST_SUITE_P(
    Geometrie, SelectionTest,
    testing::Values(
        // Width 500 is frame 2's: its crop then starts at the band's corner, column 100, row 50.
        CasSelection{"UnMouvement", 0, {100, 50, 600, 425}, {0, 0}, {false, 2, {150, 137}}},
        CasSelection{"PasDUnPixel", 0, {100, 50, 600, 550}, {0, 0}, {false, 2, {150, 137}}},
        CasSelection{"TireeVersLaGauche", 0, {600, 425, 100, 50}, {0, 0}, {false, 2, {150, 137}}},
        // Ratio 40/60: 300 view pixels are 200 picture pixels, nearest frame 3 (334).
        CasSelection{"DepuisLaPosition1", 1, {100, 50, 400, 275}, {0, 0}, {false, 3, {155, 133}}},
        CasSelection{
            "DecalageExistantAjoute", 1, {100, 50, 400, 275}, {20, -10}, {false, 3, {175, 123}}},
        // 584 is 84 from both 668 and 500: the shorter focal length wins.
        CasSelection{
            "EgaliteFavoriseLIndiceBas", 0, {0, 0, 584, 438}, {0, 0}, {false, 1, {166, 125}}},
        CasSelection{"LargeurDeLaVueBipe", 0, {0, 0, 1000, 750}, {0, 0}, {true, 0, {0, 0}}},
        // At ratio 0.5 this band is 668 picture pixels, frame 1's width, but only zooming in
        // counts.
        CasSelection{"NeDezoomePas", 2, {0, 0, 1336, 1002}, {30, 40}, {true, 2, {30, 40}}},
        CasSelection{"DernierePositionBipe", 3, {100, 50, 300, 200}, {5, 6}, {true, 3, {5, 6}}}),
    [](const testing::TestParamInfo<CasSelection>& i) { return std::string(i.param.nom); });

TEST(Geometrie, SelectionSansCandidatAssezProcheBipe) {
    // Every frame of a 100000-pixel-wide picture differs from a 2-pixel band by 65535 or more.
    const std::vector<MesureFocale> f{{60, 0, 0}, {60, 0, 0}};
    const ChoixFocale r = SelectionnerFocale(f, 0, 100000, {0, 0, 2, 2}, {0, 0});
    EXPECT_TRUE(r.bip);
    EXPECT_EQ(r.position, 0);
}

// A reference angle of 0 can come from a hand-edited file: no value may overflow (the sanitizers
// would stop the test), and once clamped the offsets stay put.
TEST(Geometrie, AngleDeReferenceNulResteDefini) {
    std::vector<MesureFocale> f{{0, 0, 0}, {40, 0, 0}};
    CalculerCadres(f, 1000, 750);
    EXPECT_EQ(f[1].margeX, 0);
    EXPECT_EQ(f[1].margeY, 0);

    const AncreDeplacement a = DebuterDeplacement(RapportAngles(f, 1), 10, 10, {0, 0});
    for (int x : {10, 15, -INT_MAX}) {
        Decalage d = DecalageDeplacement(a, x, x);
        BornerDecalage(d.x, f[1].margeX);
        BornerDecalage(d.y, f[1].margeY);
        EXPECT_EQ(d.x, 0);
        EXPECT_EQ(d.y, 0);
    }
    EXPECT_TRUE(SelectionnerFocale(f, 0, 1000, {0, 0, 500, 375}, {0, 0}).bip);

    const std::vector<MesureFocale> nuls{{0, 0, 0}, {0, 0, 0}};
    const AncreDeplacement n = DebuterDeplacement(RapportAngles(nuls, 1), 10, 10, {0, 0});
    EXPECT_EQ(DecalageDeplacement(n, 20, 20).x, 0);
}

} // namespace
} // namespace zelvane

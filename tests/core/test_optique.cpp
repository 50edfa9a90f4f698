// The optics: focal lengths read from text, frames as a lens frames them, the photo's own focal
// length as the reference, angles from a sensor format, and the reference line's text. The main
// rows use a 900 x 600 photo and the list 24 mm 84°, 50 mm 46°, 200 mm 12°: a lens frames
// 432 x 288 at 50 mm and 108 x 72 at 200 mm, where the ratio of angles gives 494 and 130.
#include "core/Geometrie.h"
#include "core/Optique.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace zelvane {
namespace {

template <typename Cas> std::string NomDuCas(const testing::TestParamInfo<Cas>& cas) {
    return cas.param.nom;
}

// A record as the window hands it to the geometry: its focal text read as a number, or 0.
MesureFocale Mesure(const char* focale, int angle) {
    MesureFocale m;
    m.angle = angle;
    m.focale = LireFocale(QString::fromUtf8(focale)).value_or(0);
    return m;
}

std::vector<MesureFocale> TroisFocales(ModeCadres mode) {
    std::vector<MesureFocale> f{Mesure("24", 84), Mesure("50", 46), Mesure("200", 12)};
    CalculerCadres(f, 900, 600, mode);
    return f;
}

// ---- Focal lengths as text ---------------------------------------------------------------------

const std::string kDemesure = "1" + std::string(400, '0');

struct CasLecture {
    const char* nom;
    const char* texte;
    double attendu; // 0: no value
};
void PrintTo(const CasLecture& c, std::ostream* os) {
    *os << c.nom << ": \"" << c.texte << "\"";
}

class LectureTest : public testing::TestWithParam<CasLecture> {};

TEST_P(LectureTest, NombreDecimalPositif) {
    const CasLecture& c = GetParam();
    const std::optional<double> lu = LireFocale(QString::fromUtf8(c.texte));
    if (c.attendu == 0)
        EXPECT_FALSE(lu.has_value()) << *lu;
    else
        EXPECT_EQ(lu, c.attendu);
}

INSTANTIATE_TEST_SUITE_P(
    Optique, LectureTest,
    testing::Values(CasLecture{"Entier", "50", 50}, CasLecture{"Point", "4.3", 4.3},
                    CasLecture{"Virgule", "4,3", 4.3}, CasLecture{"Millimetres", "50mm", 50},
                    CasLecture{"MillimetresEspace", "50 mm", 50},
                    CasLecture{"Majuscules", "50MM", 50}, CasLecture{"Blancs", " 35 ", 35},
                    CasLecture{"Mot", "50 macro", 0}, CasLecture{"Vide", "", 0},
                    CasLecture{"Lettres", "abc", 0}, CasLecture{"Zero", "0", 0},
                    CasLecture{"Negatif", "-5", 0}, CasLecture{"DeuxSeparateurs", "4,3.1", 0},
                    CasLecture{"SeparateurFinal", "50,", 0}, CasLecture{"MmSeul", "mm", 0},
                    // Too large for a double: no infinite focal length gets through.
                    CasLecture{"Demesure", kDemesure.c_str(), 0}),
    NomDuCas<CasLecture>);

// ---- Margins -----------------------------------------------------------------------------------

struct CasMargeOptique {
    const char* nom;
    const char* focaleRef;
    int angleRef;
    const char* focale;
    int angle;
    ModeCadres mode;
    int margeX, margeY; // 900 x 600
};
void PrintTo(const CasMargeOptique& c, std::ostream* os) {
    *os << c.nom << ": \"" << c.focaleRef << "\" " << c.angleRef << "°, \"" << c.focale << "\" "
        << c.angle << "°";
}

class MargeOptiqueTest : public testing::TestWithParam<CasMargeOptique> {};

TEST_P(MargeOptiqueTest, Photo900x600) {
    const CasMargeOptique& c = GetParam();
    std::vector<MesureFocale> f{Mesure(c.focaleRef, c.angleRef), Mesure(c.focale, c.angle)};
    CalculerCadres(f, 900, 600, c.mode);
    EXPECT_EQ(f[1].margeX, c.margeX);
    EXPECT_EQ(f[1].margeY, c.margeY);
}

constexpr ModeCadres kOptique = ModeCadres::Optique;
constexpr ModeCadres kAngles = ModeCadres::Angles;

INSTANTIATE_TEST_SUITE_P(
    Optique, MargeOptiqueTest,
    testing::Values(
        // 900 x 24 / 50 = 432: (900 - 432) / 2.
        CasMargeOptique{"F50", "24", 84, "50", 46, kOptique, 234, 156},
        CasMargeOptique{"F200", "24", 84, "200", 12, kOptique, 396, 264},
        // Without the setting, the ratio of angles as always: 900 - 900 x 46 / 84 = 407.14.
        CasMargeOptique{"AnglesF50", "24", 84, "50", 46, kAngles, 203, 135},
        CasMargeOptique{"AnglesF200", "24", 84, "200", 12, kAngles, 385, 257},
        CasMargeOptique{"Virgule", "4,3", 84, "8,6", 46, kOptique, 225, 150},
        CasMargeOptique{"Point", "4.3", 84, "8.6", 46, kOptique, 225, 150},
        CasMargeOptique{"Millimetres", "50mm", 46, "100 mm", 24, kOptique, 225, 150},
        // A focal text that is not a number: tan(23°) / tan(42°) = 0.47143, 424.29 pixels.
        CasMargeOptique{"TexteNonNumerique", "24", 84, "50 macro", 46, kOptique, 238, 158},
        CasMargeOptique{"TexteVide", "24", 84, "", 46, kOptique, 238, 158},
        CasMargeOptique{"ReferenceNonNumerique", "abc", 84, "50", 46, kOptique, 238, 158},
        CasMargeOptique{"AngleUn", "abc", 84, "x", 1, kOptique, 445, 297},
        // tan(89.5°) / tan(42°) = 127.26: a frame far wider than the photo.
        CasMargeOptique{"Angle179", "abc", 84, "x", 179, kOptique, -56818, -37879},
        // Outside 1 to 179, the ratio of angles for that record.
        CasMargeOptique{"AngleNul", "abc", 84, "x", 0, kOptique, 450, 300},
        CasMargeOptique{"Angle180", "abc", 84, "x", 180, kOptique, -514, -343},
        CasMargeOptique{"AngleNegatif", "abc", 84, "x", -5, kOptique, 477, 318},
        CasMargeOptique{"AngleRefNul", "abc", 0, "x", 46, kOptique, 0, 0},
        // 50 / 24 = 2.083: 900 - 1875 = -975, halved toward zero.
        CasMargeOptique{"ReferencePlusLongue", "50", 46, "24", 84, kOptique, -487, -325},
        CasMargeOptique{"MemeFocale", "35", 63, "35", 63, kOptique, 0, 0}),
    NomDuCas<CasMargeOptique>);

TEST(Optique, MargeRapportSatureSansDeborder) {
    // A focal length of 0.0001 mm against 1000 mm: the frame is 10^7 photos wide.
    std::vector<MesureFocale> f{Mesure("1000", 10), Mesure("0,0001", 10)};
    CalculerCadres(f, 2000000000, 1000, kOptique);
    EXPECT_EQ(f[1].margeX, std::numeric_limits<int>::min() / 2);
    EXPECT_EQ(CalculerMargeRapport(1000, 0.5L), 250);
    EXPECT_EQ(CalculerMargeRapport(5, 0.5L), 1); // 2.5 -> 2 -> 1
    EXPECT_EQ(CalculerMargeRapport(7, 0.5L), 2); // 3.5 -> 4 -> 2
}

// ---- Pan and band ------------------------------------------------------------------------------

TEST(Optique, RapportDuDeplacement) {
    const auto optique = TroisFocales(kOptique);
    EXPECT_NEAR(static_cast<double>(RapportAngles(optique, 1, kOptique)), 0.48, 1e-15);
    EXPECT_NEAR(static_cast<double>(RapportAngles(optique, 2, kOptique)), 0.12, 1e-15);
    EXPECT_EQ(RapportAngles(optique, 1, kAngles), 46.0L / 84.0L);

    // 100 view pixels at 50 mm are 48 picture pixels for the lens, Round(54.76) by the angles.
    const AncreDeplacement a =
        DebuterDeplacement(RapportAngles(optique, 1, kOptique), 300, 200, {0, 0});
    EXPECT_EQ(DecalageDeplacement(a, 400, 300).x, 48);
    const AncreDeplacement b =
        DebuterDeplacement(RapportAngles(optique, 1, kAngles), 300, 200, {0, 0});
    EXPECT_EQ(DecalageDeplacement(b, 400, 300).x, 55);
}

struct CasBandeOptique {
    const char* nom;
    ModeCadres mode;
    ChoixFocale attendu;
};
void PrintTo(const CasBandeOptique& c, std::ostream* os) {
    *os << c.nom;
}

class BandeOptiqueTest : public testing::TestWithParam<CasBandeOptique> {};

// At 50 mm, a band from (100, 50) to (325, 200): 225 view pixels are 108 picture pixels for the
// lens, the 200 mm frame's width, whose crop then starts at the band's corner.
TEST_P(BandeOptiqueTest, Position1) {
    const CasBandeOptique& c = GetParam();
    const auto f = TroisFocales(c.mode);
    const ChoixFocale r = SelectionnerFocale(f, 1, 900, {100, 50, 325, 200}, {0, 0}, c.mode);
    EXPECT_EQ(r.bip, c.attendu.bip);
    EXPECT_EQ(r.position, c.attendu.position);
    EXPECT_EQ(r.decalage.x, c.attendu.decalage.x);
    EXPECT_EQ(r.decalage.y, c.attendu.decalage.y);
}

INSTANTIATE_TEST_SUITE_P(
    Optique, BandeOptiqueTest,
    testing::Values(
        // Round((396 - 100) x 0.48) = Round(142.08), Round((264 - 50) x 0.48) = Round(102.72).
        CasBandeOptique{"Optique", kOptique, {false, 2, {142, 103}}},
        // Margins 385/257 and ratio 46/84: Round(156.07), Round(113.36).
        CasBandeOptique{"Angles", kAngles, {false, 2, {156, 113}}}),
    NomDuCas<CasBandeOptique>);

// ---- The photo's own focal length --------------------------------------------------------------

struct CasExif {
    const char* nom;
    double focale, focale35;
    double facteurPhoto; // the photo's own sensor, from its focal plane tags (0: unknown)
    int capteur;
    double f0;                  // 0: no Exif reference
    std::vector<int> positions; // focal lengths after the photo's own
};
void PrintTo(const CasExif& c, std::ostream* os) {
    *os << c.nom << ": FocalLength " << c.focale << ", 35 mm " << c.focale35 << ", sensor x"
        << c.facteurPhoto << ", format " << c.capteur;
}

class ExifTest : public testing::TestWithParam<CasExif> {};

TEST_P(ExifTest, Liste24_35_50_85) {
    const CasExif& c = GetParam();
    const std::vector<TFoc> liste{{1, "24", 84}, {1, "35", 63}, {1, "50", 46}, {1, "85", 28}};
    std::vector<const TFoc*> selection;
    for (const TFoc& r : liste)
        selection.push_back(&r);

    const std::optional<double> f0 = FocaleReferenceExif(c.focale, c.focale35, c.facteurPhoto,
                                                         FacteurCapteur(c.capteur), c.capteur != 0);
    if (c.f0 == 0) {
        EXPECT_FALSE(f0.has_value());
        return;
    }
    ASSERT_TRUE(f0.has_value());
    EXPECT_DOUBLE_EQ(*f0, c.f0);
    std::vector<int> positions;
    for (std::size_t i : FocalesPlusLongues(*f0, selection))
        positions.push_back(liste[i].Focale.toInt());
    EXPECT_EQ(positions, c.positions);
}

INSTANTIATE_TEST_SUITE_P(
    Optique, ExifTest,
    testing::Values(CasExif{"Equivalent26", 4.3, 26, 0, 0, 26, {35, 50, 85}},
                    // Strictly longer: the 35 mm entry is the photo itself.
                    CasExif{"Equivalent35", 0, 35, 0, 0, 35, {50, 85}},
                    // The 35 mm tag wins over the focal plane.
                    CasExif{"EquivalentEtPlanFocal", 4.3, 26, 6.0, 0, 26, {35, 50, 85}},
                    CasExif{"FocaleSurApsC", 50, 0, 0, 2, 50, {85}},
                    CasExif{"Equivalent75SurApsC", 50, 75, 0, 2, 50, {85}},
                    CasExif{"Equivalent24x36Explicite", 0, 26, 0, 1, 26, {35, 50, 85}},
                    // A Canon body without the 35 mm tag: its sensor (x1,6) from the focal plane
                    // makes 30 mm a 48 mm, whatever the setting; on APS-C (x1,5) that is 32.
                    CasExif{"PlanFocalSansFormat", 30, 0, 1.6, 0, 48, {50, 85}},
                    CasExif{"PlanFocalSurApsC", 30, 0, 1.6, 2, 32, {35, 50, 85}},
                    // Longer than every entry: the photo is the one position.
                    CasExif{"PlusLongueQueTout", 200, 0, 0, 1, 200, {}},
                    // A bare FocalLength with no format chosen says nothing of the frame.
                    CasExif{"FocaleSeuleSansFormat", 4.2, 0, 0, 0, 0, {}},
                    CasExif{"SansBalise", 0, 0, 0, 0, 0, {}},
                    CasExif{"BalisesNegatives", -4, -26, 0, 0, 0, {}}),
    NomDuCas<CasExif>);

TEST(Optique, EntreeNonNumeriqueEcartee) {
    const std::vector<TFoc> liste{{1, "50 macro", 46}, {1, "85mm", 28}, {1, "", 12}};
    const std::vector<const TFoc*> selection{&liste[0], &liste[1], &liste[2]};
    EXPECT_EQ(FocalesPlusLongues(26, selection), std::vector<std::size_t>{1});
}

TEST(Optique, EtiquetteDeLaPhoto) {
    EXPECT_EQ(TexteFocale(26), "26");
    EXPECT_EQ(TexteFocale(28.8), "28,8");
    EXPECT_EQ(TexteFocale(75 / 1.5), "50");
    EXPECT_EQ(TexteFocale(26 / 1.6), "16,2"); // 16.25: one decimal, halves to even
    EXPECT_EQ(AngleDeChamp(26, 1), 80);       // 79.53
}

// The photo's frames are its own focal length over each longer one, whatever the setting says.
TEST(Optique, CadresDepuisLaFocaleDeLaPhoto) {
    std::vector<MesureFocale> f(3);
    f[0].focale = 26;
    f[0].angle = 80;
    f[1] = Mesure("35", 63);
    f[2] = Mesure("52", 0);
    CalculerCadres(f, 3500, 2000, kOptique);
    // 3500 x 26 / 35 = 2600, 2000 x 26 / 35 = 1485.71; half of 3500 at 52 mm.
    EXPECT_EQ(f[1].margeX, 450);
    EXPECT_EQ(f[1].margeY, 257);
    EXPECT_EQ(f[2].margeX, 875);
    EXPECT_EQ(f[2].margeY, 500);
}

// ---- Angles from the sensor format -------------------------------------------------------------

struct CasAngle {
    const char* nom;
    double focale;
    int capteur;
    int angle; // -1: none
};
void PrintTo(const CasAngle& c, std::ostream* os) {
    *os << c.nom << ": " << c.focale << " mm, format " << c.capteur;
}

class AngleTest : public testing::TestWithParam<CasAngle> {};

TEST_P(AngleTest, DeuxArcTangentes) {
    const CasAngle& c = GetParam();
    const std::optional<int> angle = AngleDeChamp(c.focale, FacteurCapteur(c.capteur));
    if (c.angle < 0)
        EXPECT_FALSE(angle.has_value());
    else
        EXPECT_EQ(angle, c.angle);
}

INSTANTIATE_TEST_SUITE_P(
    Optique, AngleTest,
    testing::Values(CasAngle{"F14", 14, 1, 114}, CasAngle{"F24", 24, 1, 84},
                    CasAngle{"F35", 35, 1, 63}, CasAngle{"F50", 50, 1, 47},
                    CasAngle{"F85", 85, 1, 29}, CasAngle{"F200", 200, 1, 12},
                    CasAngle{"F300", 300, 1, 8}, CasAngle{"AucunFormat", 50, 0, 47},
                    CasAngle{"ApsC35", 35, 2, 45}, CasAngle{"MicroQuatreTiers12", 12, 4, 84},
                    CasAngle{"SixSix80", 80, 8, 52}, CasAngle{"FormatHorsListe", 50, 42, 47},
                    CasAngle{"FocaleNulle", 0, 1, -1}, CasAngle{"FocaleNegative", -50, 1, -1}),
    NomDuCas<CasAngle>);

TEST(Optique, ListeDesCapteurs) {
    const QStringList noms = NomsCapteurs();
    ASSERT_EQ(noms.size(), 10);
    EXPECT_EQ(noms.front(), "(aucun)");
    EXPECT_EQ(noms[2], "APS-C (x1,5)");
    EXPECT_EQ(noms.back(), "6 x 7 (x0,49)");
    EXPECT_EQ(FacteurCapteur(0), 1.0);
    EXPECT_EQ(FacteurCapteur(3), 1.6);
    EXPECT_EQ(FacteurCapteur(-1), 1.0);
}

// ---- The reference line ------------------------------------------------------------------------

struct CasTexte {
    const char* nom;
    bool exif;
    const char* focale;
    int largeur, hauteur;
    const char* attendu;
};
void PrintTo(const CasTexte& c, std::ostream* os) {
    *os << c.nom;
}

class TexteTest : public testing::TestWithParam<CasTexte> {};

TEST_P(TexteTest, Ligne) {
    const CasTexte& c = GetParam();
    EXPECT_EQ(TexteReference(c.exif, QString::fromUtf8(c.focale), c.largeur, c.hauteur),
              QString::fromUtf8(c.attendu));
}

INSTANTIATE_TEST_SUITE_P(
    Optique, TexteTest,
    testing::Values(
        CasTexte{"Exif", true, "26", 2880, 1920, "Photo : 26 mm (Exif) · 2880 × 1920 · 5,5 Mpx"},
        CasTexte{"Liste", false, "24", 6000, 4000,
                 "Référence : 24 mm (liste) · 6000 × 4000 · 24,0 Mpx"},
        CasTexte{"Petite", false, "24", 640, 480,
                 "Référence : 24 mm (liste) · 640 × 480 · 0,3 Mpx"},
        CasTexte{"Grande", true, "28,8", 12000, 8500,
                 "Photo : 28,8 mm (Exif) · 12000 × 8500 · 102,0 Mpx"},
        CasTexte{"TexteAvecMm", false, "4.3 mm", 500, 500,
                 "Référence : 4,3 mm (liste) · 500 × 500 · 0,3 Mpx"}, // 0.25 rounds up
        CasTexte{"TexteLibre", false, " grand-angle ", 100, 100,
                 "Référence : grand-angle mm (liste) · 100 × 100 · 0,010 Mpx"},
        // Where one decimal would show 0,0: two significant digits, halves up.
        CasTexte{"Apercu", true, "26", 160, 120, "Photo : 26 mm (Exif) · 160 × 120 · 0,019 Mpx"},
        CasTexte{"PresqueUnDixieme", false, "24", 223, 224,
                 "Référence : 24 mm (liste) · 223 × 224 · 0,050 Mpx"},
        CasTexte{"UnDixieme", false, "24", 250, 200,
                 "Référence : 24 mm (liste) · 250 × 200 · 0,1 Mpx"},
        CasTexte{"ArrondiALaDizaine", false, "24", 995, 10,
                 "Référence : 24 mm (liste) · 995 × 10 · 0,010 Mpx"},
        CasTexte{"UnPixel", false, "24", 1, 1, "Référence : 24 mm (liste) · 1 × 1 · 0,0000010 Mpx"},
        CasTexte{"Vide", false, "24", 0, 0, "Référence : 24 mm (liste) · 0 × 0 · 0,0 Mpx"}),
    NomDuCas<CasTexte>);

// The photo's focal length that could not be the reference is said in the list's parentheses.
TEST(Optique, ReferenceDeListeAvecFocaleSansEquivalent) {
    EXPECT_EQ(TexteReference(false, QStringLiteral("24"), 4000, 3000, 4.2),
              QString::fromUtf8("Référence : 24 mm (liste ; Exif 4,2 mm sans équivalent 35 mm) · "
                                "4000 × 3000 · 12,0 Mpx"));
    // An Exif reference has no such note.
    EXPECT_EQ(TexteReference(true, QStringLiteral("26"), 4000, 3000, 4.2),
              QString::fromUtf8("Photo : 26 mm (Exif) · 4000 × 3000 · 12,0 Mpx"));
}

} // namespace
} // namespace zelvane

/*
 * Checks the file name proposed when a view is saved, and the reading of a focal length typed as
 * text. The first table goes from image path, view content, position and focal text to the
 * expected name; the last test covers which texts count as a number, the distinction that decides
 * whether a crop's name ends in "mm".
 */
#include "core/NomEnregistrement.h"

#include <gtest/gtest.h>

namespace zelvane {
namespace {

// Test names read as the rows of the table.
template <typename Cas> std::string NomDuCas(const testing::TestParamInfo<Cas>& cas) {
    return cas.param.nom;
}

// The texts are UTF-8 and go through fromUtf8, which the accented row needs. The position shows in
// the name only for a crop whose focal text is blank.
struct CasNom {
    const char* nom;
    const char* image;
    ContenuVue contenu;
    int position;
    const char* focale;
    const char* attendu;
};

class NomProposeTable : public testing::TestWithParam<CasNom> {};

TEST_P(NomProposeTable, DitCeQuiEstEnregistre) {
    const CasNom& c = GetParam();
    EXPECT_EQ(
        NomPropose(QString::fromUtf8(c.image), c.contenu, c.position, QString::fromUtf8(c.focale)),
        QString::fromUtf8(c.attendu));
}

// The last extension gives way to .jpg, so vacances.2024.bmp keeps its inner dot. A number is
// written with a plain mm suffix: " 85 MM " gives 85mm. Other text is trimmed and each run of
// blanks or unsuitable characters becomes one underscore: "zoom / *télé*" gives zoom_télé_, the
// last one from the final star.
INSTANTIATE_TEST_SUITE_P(
    Cas, NomProposeTable,
    testing::Values(
        CasNom{"photo_entiere", "/photos/IMG_0042.JPG", ContenuVue::Photo, 0, "24",
               "IMG_0042_retouche.jpg"},
        CasNom{"cadres", "/photos/IMG_0042.JPG", ContenuVue::Cadres, 3, "85",
               "IMG_0042_cadres.jpg"},
        CasNom{"nombre", "/photos/IMG_0042.JPG", ContenuVue::Recadrage, 5, "85",
               "IMG_0042_85mm.jpg"},
        CasNom{"nombre_mm", "/photos/IMG_0042.JPG", ContenuVue::Recadrage, 5, "85mm",
               "IMG_0042_85mm.jpg"},
        CasNom{"nombre_blanc_mm", "/photos/IMG_0042.JPG", ContenuVue::Recadrage, 5, " 85 MM ",
               "IMG_0042_85mm.jpg"},
        CasNom{"decimale", "/photos/IMG_0042.JPG", ContenuVue::Recadrage, 1, "4,3",
               "IMG_0042_4,3mm.jpg"},
        CasNom{"texte", "/photos/IMG_0042.JPG", ContenuVue::Recadrage, 2, "50 macro",
               "IMG_0042_50_macro.jpg"},
        CasNom{"texte_caracteres_groupes", "/photos/IMG_0042.JPG", ContenuVue::Recadrage, 2,
               "  zoom / *télé*  ", "IMG_0042_zoom_télé_.jpg"},
        CasNom{"vide", "/photos/IMG_0042.JPG", ContenuVue::Recadrage, 3, "", "IMG_0042_pos3.jpg"},
        CasNom{"blancs", "/photos/IMG_0042.JPG", ContenuVue::Recadrage, 4, "   ",
               "IMG_0042_pos4.jpg"},
        CasNom{"zero_n_est_pas_une_focale", "/photos/IMG_0042.JPG", ContenuVue::Recadrage, 4, "0",
               "IMG_0042_0.jpg"},
        CasNom{"points_dans_le_nom", "/a/vacances.2024.bmp", ContenuVue::Recadrage, 1, "200",
               "vacances.2024_200mm.jpg"}),
    NomDuCas<CasNom>);

TEST(LireNombreFocale, LitLesNombresPositifsEtRienDAutre) {
    const auto valeur = [](const char* texte) {
        const auto n = LireNombreFocale(QString::fromUtf8(texte));
        // -1 stands for no number; it cannot be mistaken for a result, since accepted values are
        // above zero.
        return n ? n->valeur : -1.0;
    };
    EXPECT_EQ(valeur("50"), 50.0);
    EXPECT_EQ(valeur("4.3"), 4.3);
    EXPECT_EQ(valeur("4,3"), 4.3);
    EXPECT_EQ(valeur("50mm"), 50.0);
    EXPECT_EQ(valeur("50 mm"), 50.0);
    EXPECT_EQ(valeur(" 135 "), 135.0);
    // Signs, exponents and zero are refused, and a separator needs digits on both sides.
    for (const char* pas : {"", "mm", "abc", "50 macro", "0", "0,0", "-50", "+50", "4.", ".5",
                            "4.3.1", "1e3", "50mmm", "5 0"})
        EXPECT_EQ(valeur(pas), -1.0) << pas;
    // The digits are kept as text, without blanks or unit.
    EXPECT_EQ(LireNombreFocale(QStringLiteral(" 85 mm"))->chiffres, QStringLiteral("85"));
}

} // namespace
} // namespace zelvane

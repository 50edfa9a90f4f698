#include "imaging/retouche/ContrasteLuminosite.h"

#include "imaging/SimdCibles.h"
#include "test_op_commun.h"

#include <string>
#include <vector>

namespace zelvane {
namespace {

using essai::Image;
using essai::ImageAleatoire;
using essai::MemesOctets;
using essai::Tailles;

enum class Table { Contraste, Luminosite };

TableOctets Calculer(Table t, int v) {
    TableOctets table{};
    if (t == Table::Contraste) {
        CalculerTableContraste(v, table);
    } else {
        CalculerTableLuminosite(v, table);
    }
    return table;
}

struct Ligne {
    Table table;
    int v;
    int i;
    int entree;
};

// The check rows: several entries are exact ties, and the last ones come out differently in
// double precision or in exact arithmetic.
TEST(OpContrasteLuminosite, CheckRows) {
    const Table C = Table::Contraste, L = Table::Luminosite;
    const std::vector<Ligne> lignes = {
        {C, 100, 64, 0},    {C, 100, 65, 2},    {C, 100, 127, 126}, {C, 100, 128, 128},
        {C, 100, 129, 130}, {C, 100, 191, 254}, {C, 100, 192, 255}, {C, 50, 43, 0},
        {C, 50, 44, 2},     {C, 50, 45, 4},     {C, 50, 212, 254},  {C, 50, 213, 255},
        {C, -98, 3, 125},   {C, 5, 18, 13},     {C, -42, 3, 55},    {L, 50, 1, 2},
        {L, 50, 3, 4},      {L, 50, 5, 8},      {L, 50, 169, 254},  {L, 50, 170, 255},
        {L, 100, 127, 254}, {L, 100, 128, 255}, {L, -50, 255, 128}, {L, -95, 10, 1},
        {L, -93, 50, 3},
    };
    for (const auto& l : lignes) {
        EXPECT_EQ(Calculer(l.table, l.v)[static_cast<std::size_t>(l.i)], l.entree)
            << (l.table == C ? "contrast" : "brightness") << " v=" << l.v << " i=" << l.i;
    }
}

TEST(OpContrasteLuminosite, WholeTablesAtTheEnds) {
    const TableOctets c0 = Calculer(Table::Contraste, 0), l0 = Calculer(Table::Luminosite, 0);
    const TableOctets cMin = Calculer(Table::Contraste, -100);
    const TableOctets lMin = Calculer(Table::Luminosite, -100);
    const TableOctets cMax = Calculer(Table::Contraste, 100);
    for (int i = 0; i < 256; ++i) {
        const auto k = static_cast<std::size_t>(i);
        EXPECT_EQ(c0[k], i);
        EXPECT_EQ(l0[k], i);
        EXPECT_EQ(cMin[k], 128);
        EXPECT_EQ(lMin[k], 0);
        if (i <= 64) {
            EXPECT_EQ(cMax[k], 0) << i;
        }
        if (i >= 192) {
            EXPECT_EQ(cMax[k], 255) << i;
        }
    }
}

// Every entry of every table against exact arithmetic: the value is a multiple of 0.01, so
// wherever it is not a tie, extended precision must round it as exact arithmetic does. At a
// tie it must give one of the two neighbours (which one is the business of the check rows).
TEST(OpContrasteLuminosite, EveryEntryAgreesWithExactArithmeticAwayFromTies) {
    for (const Table t : {Table::Contraste, Table::Luminosite}) {
        for (int v = -100; v <= 100; ++v) {
            const TableOctets table = Calculer(t, v);
            for (int i = 0; i < 256; ++i) {
                // Hundredths of the exact value: (v / 100 + 1) x (i - 128) + 128, or x i.
                const int centiemes =
                    t == Table::Contraste ? (100 + v) * (i - 128) + 12800 : (100 + v) * i;
                const int bas = centiemes >= 0 ? centiemes / 100 : -((-centiemes + 99) / 100);
                const int reste = centiemes - 100 * bas; // 0..99
                auto borner = [](int x) { return x < 0 ? 0 : x > 255 ? 255 : x; };
                const int entree = table[static_cast<std::size_t>(i)];
                if (reste == 50) {
                    EXPECT_TRUE(entree == borner(bas) || entree == borner(bas + 1))
                        << "v=" << v << " i=" << i;
                } else {
                    EXPECT_EQ(entree, borner(reste < 50 ? bas : bas + 1))
                        << "v=" << v << " i=" << i;
                }
            }
        }
    }
}

// A value beyond the slider's range gives the table of the nearer bound, never bytes that wrap.
TEST(OpContrasteLuminosite, ValuesOutsideTheRangeTakeTheNearerBound) {
    for (const Table t : {Table::Contraste, Table::Luminosite}) {
        EXPECT_EQ(Calculer(t, 250), Calculer(t, 100));
        EXPECT_EQ(Calculer(t, -300), Calculer(t, -100));
    }
}

struct CasPixel {
    const char* nom;
    ParametresContrasteLuminosite parametres;
    int r, v, b;    // before
    int r2, v2, b2; // after
};

TEST(OpContrasteLuminosite, Pixels) {
    const std::vector<CasPixel> cas = {
        {"contrast then brightness", {50, 100, 0, -50}, 50, 100, 200, 22, 86, 118},
        {"all at 0", {0, 0, 0, 0}, 50, 100, 200, 50, 100, 200},
        {"red brightness only", {0, 20, 0, 0}, 50, 100, 200, 60, 100, 200},
        {"contrast -100 alone", {-100, 0, 0, 0}, 3, 140, 250, 128, 128, 128},
        {"contrast and brightness -100", {-100, -100, -100, -100}, 3, 140, 250, 0, 0, 0},
        {"contrast 100", {100, 0, 0, 0}, 64, 192, 100, 0, 255, 72},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        Image image(1, 1);
        image.fixer(0, 0, c.r, c.v, c.b);
        ContrasteLuminosite(1, 1, image.octetsParLigne, image.octets.data(), c.parametres);
        EXPECT_EQ(image.octet(0, 0, 2), c.r2);
        EXPECT_EQ(image.octet(0, 0, 1), c.v2);
        EXPECT_EQ(image.octet(0, 0, 0), c.b2);
    }
}

// The picture as the definition reads it, byte by byte.
Image Reference(const Image& avant, const ParametresContrasteLuminosite& p) {
    const bool contraste = p.contraste != 0;
    const bool luminosite =
        p.luminositeRouge != 0 || p.luminositeVert != 0 || p.luminositeBleu != 0;
    const TableOctets tc = Calculer(Table::Contraste, p.contraste);
    const TableOctets tl[3] = {Calculer(Table::Luminosite, p.luminositeBleu),
                               Calculer(Table::Luminosite, p.luminositeVert),
                               Calculer(Table::Luminosite, p.luminositeRouge)};
    Image attendue = avant;
    for (int y = 0; y < avant.hauteur; ++y) {
        for (int x = 0; x < avant.largeur; ++x) {
            for (int c = 0; c < 3; ++c) {
                std::uint8_t o = avant.octet(x, y, c);
                if (contraste) {
                    o = tc[o];
                }
                if (luminosite) {
                    o = tl[c][o];
                }
                attendue.octet(x, y, c) = o;
            }
        }
    }
    return attendue;
}

// The operation on a copy of the picture, against the definition.
::testing::AssertionResult CommeLaDefinition(const Image& avant,
                                             const ParametresContrasteLuminosite& p) {
    Image image = avant;
    ContrasteLuminosite(image.largeur, image.hauteur, image.octetsParLigne, image.octets.data(), p);
    return MemesOctets(image, Reference(avant, p));
}

// Every instruction set this processor has, the portable path included, on every width up to
// 200 pixels (blocks of 64 pixels, the last pixels of a row through a copy) and a 12000-pixel
// row, each row's blocks as they fall and aligned first (as for a picture that streams from
// memory). The first picture holds every byte value in every channel, so that every entry of
// the three tables is looked up, in both halves of each (and in every sixteenth, as the 32-byte
// vectors look them up).
TEST(OpContrasteLuminosite, EveryInstructionSetMatchesTheDefinition) {
    const std::vector<ParametresContrasteLuminosite> jeux = {
        {-45, 12, 99, -7},
        {100, -100, 50, 1},
        {0, 30, 0, 0},
        {20, 0, 0, 0},
        // Steepest and flattest tables side by side, and a table one step from the identity.
        {100, 100, -100, 37},
        {-1, 0, 0, 1},
        // One table for the three channels, which the 32-byte vectors look up without planes:
        // each slider at its ends, alone and with the others.
        {100, 0, 0, 0},
        {-100, 0, 0, 0},
        {0, 100, 100, 100},
        {0, -100, -100, -100},
        {100, -100, -100, -100},
        {-100, 100, 100, 100},
        {30, 20, 20, 20}};
    Image toutes(256, 3, 1);
    for (int x = 0; x < 256; ++x) {
        for (int y = 0; y < 3; ++y) {
            toutes.fixer(x, y, x, (x + 85 * y) % 256, 255 - x);
        }
    }
    std::vector<Image> images = {toutes, ImageAleatoire(12000, 3, 107, 1)};
    for (int largeur = 1; largeur <= 200; ++largeur) {
        images.push_back(ImageAleatoire(largeur, 2, 109, largeur % 3));
    }
    for (int n = 0; n < simd::NombreDeJeuxDisponibles(); ++n) {
        for (const bool aligne : {false, true}) {
            const simd::Jeu jeu = simd::JeuxCroissants[n];
            const simd::PlafondTemporaire plafond(jeu);
            const simd::SeuilAlignementTemporaire seuil(aligne ? 0 : SIZE_MAX);
            for (const auto& p : jeux) {
                for (const Image& avant : images) {
                    SCOPED_TRACE(std::string(simd::NomJeu(jeu)) + (aligne ? " aligned" : "") + " " +
                                 std::to_string(avant.largeur) + " x " +
                                 std::to_string(avant.hauteur) + ", contrast " +
                                 std::to_string(p.contraste));
                    ASSERT_TRUE(CommeLaDefinition(avant, p));
                }
            }
        }
    }
}

// Every position of the contrast slider, and of one brightness given to the three channels,
// through every byte value, on every instruction set: the tables the vector paths look up
// without planes, since the three channels share them. A second picture, 77 pixels wide, ends
// its rows through the copy of a part block.
TEST(OpContrasteLuminosite, EverySliderPositionOnEveryByteValue) {
    Image toutes(256, 1, 1);
    for (int x = 0; x < 256; ++x) {
        toutes.fixer(x, 0, x, 255 - x, (x + 128) % 256);
    }
    const std::vector<Image> images = {toutes, ImageAleatoire(77, 2, 131, 1)};
    for (int n = 0; n < simd::NombreDeJeuxDisponibles(); ++n) {
        const simd::Jeu jeu = simd::JeuxCroissants[n];
        const simd::PlafondTemporaire plafond(jeu);
        for (int v = -100; v <= 100; ++v) {
            for (const ParametresContrasteLuminosite& p :
                 {ParametresContrasteLuminosite{v, 0, 0, 0},
                  ParametresContrasteLuminosite{0, v, v, v},
                  ParametresContrasteLuminosite{v, -v / 2, -v / 2, -v / 2}}) {
                for (const Image& avant : images) {
                    SCOPED_TRACE(std::string(simd::NomJeu(jeu)) + ", contrast " +
                                 std::to_string(p.contraste) + ", brightness " +
                                 std::to_string(p.luminositeRouge) + ", " +
                                 std::to_string(avant.largeur) + " pixels");
                    ASSERT_TRUE(CommeLaDefinition(avant, p));
                }
            }
        }
    }
}

// Contrast with three different brightnesses over a grid of positions, through every byte value
// of every channel, on every instruction set. The vector paths write each channel's table with
// as few residue bit maps as fit it (none, one or two) and run the kernel for the most any of
// the three needs: the grid gives every mix, and tables of the ends (flat, steepest) beside
// ordinary ones.
TEST(OpContrasteLuminosite, ThreeBrightnessesOverAGridOfPositions) {
    Image toutes(256, 3, 1);
    for (int x = 0; x < 256; ++x) {
        for (int y = 0; y < 3; ++y) {
            toutes.fixer(x, y, (x + 85 * y) % 256, (x + 85 * y + 31) % 256, 255 - x);
        }
    }
    for (int n = 0; n < simd::NombreDeJeuxDisponibles(); ++n) {
        const simd::Jeu jeu = simd::JeuxCroissants[n];
        const simd::PlafondTemporaire plafond(jeu);
        for (int c = -100; c <= 100; c += 25) {
            for (int l = -100; l <= 100; l += 9) {
                const ParametresContrasteLuminosite p{c, l, -l / 3, (l * 7 + 100) % 201 - 100};
                SCOPED_TRACE(std::string(simd::NomJeu(jeu)) + ", contrast " + std::to_string(c) +
                             ", brightness " + std::to_string(p.luminositeRouge) + ", " +
                             std::to_string(p.luminositeVert) + ", " +
                             std::to_string(p.luminositeBleu));
                ASSERT_TRUE(CommeLaDefinition(toutes, p));
            }
        }
    }
}

// The operation against a byte-by-byte reading of its definition, on every size.
TEST(OpContrasteLuminosite, MatchesThePerByteDefinitionAndKeepsPadding) {
    const std::vector<ParametresContrasteLuminosite> jeux = {
        {37, 0, 0, 0}, {0, 0, -60, 0}, {-45, 12, 99, -7}, {100, -100, 50, 1}};
    for (const auto& p : jeux) {
        const bool contraste = p.contraste != 0;
        const bool luminosite =
            p.luminositeRouge != 0 || p.luminositeVert != 0 || p.luminositeBleu != 0;
        const TableOctets tc = Calculer(Table::Contraste, p.contraste);
        const TableOctets tl[3] = {Calculer(Table::Luminosite, p.luminositeBleu),
                                   Calculer(Table::Luminosite, p.luminositeVert),
                                   Calculer(Table::Luminosite, p.luminositeRouge)};
        for (const auto& t : Tailles) {
            SCOPED_TRACE(std::to_string(t.largeur) + " x " + std::to_string(t.hauteur));
            const Image avant = ImageAleatoire(t.largeur, t.hauteur, 17, 3);
            Image attendue = avant;
            for (int y = 0; y < avant.hauteur; ++y) {
                for (int x = 0; x < avant.largeur; ++x) {
                    for (int c = 0; c < 3; ++c) {
                        std::uint8_t o = avant.octet(x, y, c);
                        if (contraste) {
                            o = tc[o];
                        }
                        if (luminosite) {
                            o = tl[c][o];
                        }
                        attendue.octet(x, y, c) = o;
                    }
                }
            }
            Image image = avant;
            ContrasteLuminosite(image.largeur, image.hauteur, image.octetsParLigne,
                                image.octets.data(), p);
            EXPECT_TRUE(MemesOctets(image, attendue));
        }
    }
}

} // namespace
} // namespace zelvane

/*
 * Checks EffetsCouleurs against a plain per-pixel reading of its three optional steps, applied in
 * the order dominance, assignment, exchange. Reference runs those steps over a copy of the input
 * picture, Appliquer runs the operation in place on another copy, and MemesOctets compares the two
 * buffers with padding included. One test relies on hand-worked pixels instead, so the reference
 * is not the only yardstick. The others widen the input in turn: the combinations of choices, the
 * picture sizes, then the instruction sets.
 */
#include "imaging/retouche/EffetsCouleurs.h"

#include "imaging/SimdCibles.h"
#include "test_op_commun.h"

#include <optional>
#include <string>
#include <vector>

namespace zelvane {
namespace {

using essai::Image;
using essai::ImageAleatoire;
using essai::MemesOctets;
using essai::Tailles;

// The three steps written out channel by channel, as a reader checks them by hand.
void EffetsReference(const ParametresEffetsCouleurs& p, int& r, int& v, int& b) {
    // Dominance must come first, because the later steps read the channels it has cleared. With
    // Violette then RougeVert, (10, 200, 30) becomes (10, 0, 30), then red copies the cleared
    // green and the result is (0, 0, 30).
    if (p.dominante) {
        const Couleur d = *p.dominante;
        // Each of the three tests lists the colours that lose one channel. Rouge, Verte and Bleue
        // appear in two lists and keep a single channel; Cyan, Violette and Jaune appear in one
        // and keep two.
        if (d == Couleur::Verte || d == Couleur::Bleue || d == Couleur::Cyan) {
            r = 0;
        }
        if (d == Couleur::Rouge || d == Couleur::Bleue || d == Couleur::Violette) {
            v = 0;
        }
        if (d == Couleur::Rouge || d == Couleur::Verte || d == Couleur::Jaune) {
            b = 0;
        }
    }
    if (p.affectation) {
        // The first channel in the enumerator's name is overwritten and the second is its source,
        // which keeps its value.
        switch (*p.affectation) {
        case Affectation::RougeVert:
            r = v;
            break;
        case Affectation::RougeBleu:
            r = b;
            break;
        case Affectation::VertRouge:
            v = r;
            break;
        case Affectation::VertBleu:
            v = b;
            break;
        case Affectation::BleuRouge:
            b = r;
            break;
        case Affectation::BleuVert:
            b = v;
            break;
        }
    }
    if (p.inversion) {
        int t = 0;
        switch (*p.inversion) {
        case Inversion::RougeVert:
            // The comma operator evaluates left to right, so t saves the old red before red is
            // overwritten.
            t = r, r = v, v = t;
            break;
        case Inversion::RougeBleu:
            t = r, r = b, b = t;
            break;
        case Inversion::VertBleu:
            t = v, v = b, b = t;
            break;
        }
    }
}

// Labels a failing case with the enumerators' numeric values, or "-" for a group with no choice.
std::string Nommer(const ParametresEffetsCouleurs& p) {
    std::string s = "dominance ";
    s += p.dominante ? std::to_string(static_cast<int>(*p.dominante)) : "-";
    s += ", assignment ";
    s += p.affectation ? std::to_string(static_cast<int>(*p.affectation)) : "-";
    s += ", exchange ";
    s += p.inversion ? std::to_string(static_cast<int>(*p.inversion)) : "-";
    return s;
}

// All 7 x 7 x 4 choices, from every group up to one button down in each.
std::vector<ParametresEffetsCouleurs> ToutesLesCombinaisons() {
    std::vector<ParametresEffetsCouleurs> toutes;
    // Colours are taken as 1 to 6, which leaves 0 for no colour; the other two groups count from 0
    // and use -1 for no choice. The casts depend on that numbering of the enums.
    for (int d = 0; d <= 6; ++d) {
        for (int a = -1; a < 6; ++a) {
            for (int i = -1; i < 3; ++i) {
                ParametresEffetsCouleurs p;
                if (d > 0) {
                    p.dominante = static_cast<Couleur>(d);
                }
                if (a >= 0) {
                    p.affectation = static_cast<Affectation>(a);
                }
                if (i >= 0) {
                    p.inversion = static_cast<Inversion>(i);
                }
                toutes.push_back(p);
            }
        }
    }
    return toutes;
}

Image Reference(const Image& avant, const ParametresEffetsCouleurs& p) {
    // Starting from a copy carries the padding bytes over unchanged, since fixer writes only the
    // three bytes of a pixel.
    Image attendue = avant;
    for (int y = 0; y < avant.hauteur; ++y) {
        for (int x = 0; x < avant.largeur; ++x) {
            int r = avant.octet(x, y, 2), v = avant.octet(x, y, 1), b = avant.octet(x, y, 0);
            EffetsReference(p, r, v, b);
            attendue.fixer(x, y, r, v, b);
        }
    }
    return attendue;
}

// Overwrites the picture it is given, so callers that still need the input pass a copy.
void Appliquer(Image& image, const ParametresEffetsCouleurs& p) {
    EffetsCouleurs(image.largeur, image.hauteur, image.octetsParLigne, image.octets.data(), p);
}

struct Exemple {
    const char* nom;
    ParametresEffetsCouleurs parametres;
    // Channels before the operation, then the expected ones after it, both in red, green, blue
    // order.
    int r, v, b;
    int r2, v2, b2;
};

TEST(OpEffetsCouleurs, WorkedExamples) {
    const std::vector<Exemple> exemples = {
        {"every group up", {}, 10, 200, 30, 10, 200, 30},
        {"Rouge", {Couleur::Rouge, {}, {}}, 10, 200, 30, 10, 0, 0},
        {"Violette", {Couleur::Violette, {}, {}}, 10, 200, 30, 10, 0, 30},
        {"Violette, Rouge <- Vert",
         {Couleur::Violette, Affectation::RougeVert, {}},
         10,
         200,
         30,
         0,
         0,
         30},
        {"Vert <- Bleu, Vert <-> Bleu",
         {{}, Affectation::VertBleu, Inversion::VertBleu},
         10,
         200,
         30,
         10,
         30,
         30},
        {"Jaune on grey", {Couleur::Jaune, {}, {}}, 128, 128, 128, 128, 128, 0},
        {"Violette, Bleu <- Rouge, Rouge <-> Vert",
         {Couleur::Violette, Affectation::BleuRouge, Inversion::RougeVert},
         200,
         100,
         50,
         0,
         200,
         200},
        {"Rouge <-> Bleu alone", {{}, {}, Inversion::RougeBleu}, 1, 2, 3, 3, 2, 1},
    };
    for (const auto& e : exemples) {
        SCOPED_TRACE(e.nom);
        // One pixel takes 3 bytes, rounded up to 4, plus 1 extra: the last of the 5 bytes is
        // padding, and the mark put there must survive.
        Image image(1, 1, 1);
        image.fixer(0, 0, e.r, e.v, e.b);
        image.octets.back() = 0x5A;
        Appliquer(image, e.parametres);
        EXPECT_EQ(image.octet(0, 0, 2), e.r2);
        EXPECT_EQ(image.octet(0, 0, 1), e.v2);
        EXPECT_EQ(image.octet(0, 0, 0), e.b2);
        EXPECT_EQ(image.octets.back(), 0x5A);
    }
}

TEST(OpEffetsCouleurs, EveryCombinationMatchesTheStepByStepDefinition) {
    const Image avant = ImageAleatoire(7, 5, 23);
    for (const auto& p : ToutesLesCombinaisons()) {
        SCOPED_TRACE(Nommer(p));
        Image image = avant;
        Appliquer(image, p);
        EXPECT_TRUE(MemesOctets(image, Reference(avant, p)));
    }
}

TEST(OpEffetsCouleurs, EverySizeKeepsPadding) {
    // All three steps act here: red is cleared, takes blue, then changes places with green, so (r,
    // v, b) ends as (v, b, b).
    const ParametresEffetsCouleurs p{Couleur::Cyan, Affectation::RougeBleu, Inversion::RougeVert};
    for (const auto& t : Tailles) {
        // Padding is 0 or 1 byte per row without the supplement and 5 or 6 with it, depending on
        // whether the width is even or odd.
        for (const int supplement : {0, 5}) {
            SCOPED_TRACE(std::to_string(t.largeur) + " x " + std::to_string(t.hauteur));
            const Image avant = ImageAleatoire(t.largeur, t.hauteur, 29, supplement);
            Image image = avant;
            Appliquer(image, p);
            EXPECT_TRUE(MemesOctets(image, Reference(avant, p)));
        }
    }
}

// Every instruction set this processor has, the portable path included: every combination on
// rows shorter than a block, of a block and a bit, and longer, then a few combinations on every
// width up to 200 pixels (blocks of 16, 32 and 64 pixels, the last pixels of a row through a
// copy) and on a 12000-pixel row, with and without padding; each row's blocks as they fall and
// aligned first (as for a picture that streams from memory: the first pixels through a copy).
TEST(OpEffetsCouleurs, EveryInstructionSetMatchesTheDefinition) {
    const std::vector<ParametresEffetsCouleurs> quelques = {
        {Couleur::Cyan, Affectation::RougeBleu, Inversion::RougeVert},
        {{}, {}, Inversion::RougeBleu},
        {Couleur::Violette, Affectation::BleuRouge, {}}};
    // Pairs each picture with the choices to run on it, so the full set of 196 is spent on nine
    // widths only and the long sweep of widths gets three.
    std::vector<std::pair<Image, std::vector<ParametresEffetsCouleurs>>> cas;
    for (const int largeur : {1, 5, 16, 17, 33, 64, 65, 97, 200}) {
        cas.push_back({ImageAleatoire(largeur, 2, 83, 1), ToutesLesCombinaisons()});
    }
    for (int largeur = 1; largeur <= 200; ++largeur) {
        cas.push_back({ImageAleatoire(largeur, 2, 89, largeur % 4), quelques});
    }
    cas.push_back({ImageAleatoire(12000, 3, 97), quelques});
    for (int n = 0; n < simd::NombreDeJeuxDisponibles(); ++n) {
        for (const bool aligne : {false, true}) {
            const simd::Jeu jeu = simd::JeuxCroissants[n];
            // Both guards are named locals so that they live to the end of the loop body and cover
            // every call below; an unnamed temporary would be gone at the end of its own
            // statement.
            const simd::PlafondTemporaire plafond(jeu);
            const simd::SeuilAlignementTemporaire seuil(aligne ? 0 : SIZE_MAX);
            for (const auto& [avant, combinaisons] : cas) {
                for (const auto& p : combinaisons) {
                    SCOPED_TRACE(std::string(simd::NomJeu(jeu)) + (aligne ? " aligned" : "") + " " +
                                 std::to_string(avant.largeur) + " x " +
                                 std::to_string(avant.hauteur) + ", " + Nommer(p));
                    Image image = avant;
                    Appliquer(image, p);
                    // ASSERT ends the test at the first mismatch, where EXPECT would go on through
                    // the thousands of remaining comparisons.
                    ASSERT_TRUE(MemesOctets(image, Reference(avant, p)));
                }
            }
        }
    }
}

} // namespace
} // namespace zelvane

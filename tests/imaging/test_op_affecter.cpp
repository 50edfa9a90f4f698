#include "imaging/retouche/AffecterCouleurSi.h"

#include "imaging/SimdCibles.h"
#include "test_op_commun.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelvane {
namespace {

using essai::Image;
using essai::ImageAleatoire;
using essai::MemesOctets;
using essai::Tailles;

struct Rvb {
    int r, v, b;
    bool operator==(const Rvb&) const = default;
};

void PrintTo(const Rvb& p, std::ostream* os) {
    *os << "(" << p.r << ", " << p.v << ", " << p.b << ")";
}

struct CasDominance {
    Couleur couleur;
    int precision;
    Rvb pixel;
    bool dominante;
};

TEST(OpAffecterCouleurSi, DominanceBoundaries) {
    const std::vector<CasDominance> cas = {
        {Couleur::Rouge, 0, {100, 100, 100}, true},
        {Couleur::Rouge, 1, {100, 100, 100}, false},
        {Couleur::Rouge, 10, {110, 100, 100}, true},
        {Couleur::Rouge, 10, {109, 100, 100}, false},
        {Couleur::Rouge, 10, {110, 100, 101}, false},
        {Couleur::Verte, 10, {100, 110, 100}, true},
        {Couleur::Verte, 10, {100, 109, 100}, false},
        {Couleur::Bleue, 10, {100, 100, 110}, true},
        {Couleur::Bleue, 10, {101, 100, 110}, false},
        {Couleur::Violette, 10, {200, 50, 60}, true},
        {Couleur::Violette, 10, {200, 50, 59}, false},
        {Couleur::Violette, 10, {59, 50, 200}, false},
        {Couleur::Jaune, 10, {60, 200, 50}, true},
        {Couleur::Jaune, 10, {60, 200, 51}, false},
        {Couleur::Cyan, 10, {50, 60, 200}, true},
        {Couleur::Cyan, 10, {51, 60, 200}, false},
        {Couleur::Rouge, 0, {100, 101, 0}, false}, // a negative margin fails even with P = 0
        {Couleur::Cyan, 64, {0, 64, 255}, true},
        {Couleur::Cyan, 64, {0, 63, 255}, false},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(EstDominante(c.couleur, c.pixel.r, c.pixel.v, c.pixel.b, c.precision),
                  c.dominante)
            << "colour " << static_cast<int>(c.couleur) << ", P " << c.precision << ", pixel ("
            << c.pixel.r << ", " << c.pixel.v << ", " << c.pixel.b << ")";
    }
    for (int couleur = 1; couleur <= 6; ++couleur) {
        EXPECT_TRUE(EstDominante(static_cast<Couleur>(couleur), 77, 77, 77, 0)) << couleur;
    }
}

// The transformation table as printed: each cell names the source of the new R, G and B.
enum Source { R, V, B, MaxVB, MaxRB, MaxRV };
using Cellule = std::array<Source, 3>;
constexpr Cellule Inchange = {R, V, B};
constexpr std::array<std::array<Cellule, 6>, 6> TableTransformation = {{
    // to: Rouge, Verte, Bleue, Violette, Jaune, Cyan
    {{Inchange, {V, R, B}, {B, V, R}, {R, V, R}, {R, R, B}, {MaxVB, R, R}}}, // Rouge
    {{{V, R, B}, Inchange, {R, B, V}, {V, MaxRB, V}, {V, V, B}, {R, V, V}}}, // Verte
    {{{B, V, R}, {R, B, V}, Inchange, {B, V, B}, {B, B, MaxRV}, {R, B, B}}}, // Bleue
    {{{R, V, V}, {V, MaxRB, V}, {V, V, B}, Inchange, {R, B, V}, {V, R, B}}}, // Violette
    {{{R, B, B}, {B, V, B}, {B, B, MaxRV}, {R, B, V}, Inchange, {B, V, R}}}, // Jaune
    {{{MaxVB, R, R}, {R, V, R}, {R, R, B}, {V, R, B}, {B, V, R}, Inchange}}, // Cyan
}};

int Valeur(Source s, const Rvb& p) {
    switch (s) {
    case R:
        return p.r;
    case V:
        return p.v;
    case B:
        return p.b;
    case MaxVB:
        return std::max(p.v, p.b);
    case MaxRB:
        return std::max(p.r, p.b);
    case MaxRV:
        return std::max(p.r, p.v);
    }
    return -1;
}

Rvb SelonTable(Couleur d, Couleur t, const Rvb& p) {
    const Cellule& c =
        TableTransformation[static_cast<std::size_t>(d) - 1][static_cast<std::size_t>(t) - 1];
    return {Valeur(c[0], p), Valeur(c[1], p), Valeur(c[2], p)};
}

TEST(OpAffecterCouleurSi, EveryCellOfTheTransformationTable) {
    // Distinct channels in every order, so that each cell shows which channel went where and
    // which of two channels a max picked.
    std::array<int, 3> canaux = {10, 20, 30};
    do {
        const Rvb p{canaux[0], canaux[1], canaux[2]};
        for (int d = 1; d <= 6; ++d) {
            for (int t = 1; t <= 6; ++t) {
                std::uint8_t r = static_cast<std::uint8_t>(p.r), v = static_cast<std::uint8_t>(p.v),
                             b = static_cast<std::uint8_t>(p.b);
                TransformerEnCouleur(static_cast<Couleur>(d), static_cast<Couleur>(t), r, v, b);
                EXPECT_EQ((Rvb{r, v, b}),
                          SelonTable(static_cast<Couleur>(d), static_cast<Couleur>(t), p))
                    << "from " << d << " to " << t;
            }
        }
    } while (std::next_permutation(canaux.begin(), canaux.end()));
}

constexpr CoefficientsCouleur Negatif{-100, 0, 0, 255, 0, -100, 0, 255, 0, 0, -100, 255};
constexpr CoefficientsCouleur DominanteRouge{100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

struct Exemple {
    const char* nom;
    ParametresAffecterCouleurSi parametres;
    Rvb avant, apres;
};

TEST(OpAffecterCouleurSi, WorkedExamples) {
    using T = Transformation;
    const Couleur Rouge = Couleur::Rouge;
    const std::vector<Exemple> exemples = {
        {"Rouge to Cyan", {Rouge, T::Cyan, 10, {}}, {200, 50, 80}, {80, 200, 200}},
        {"Rouge to Violette", {Rouge, T::Violette, 10, {}}, {200, 50, 80}, {200, 50, 200}},
        {"grey", {Rouge, T::NoirEtBlanc, 10, {}}, {200, 100, 50}, {125, 125, 125}},
        {"Négatif", {Rouge, T::CouleurComposee, 10, Negatif}, {200, 100, 50}, {55, 155, 205}},
        {"-150 / 100 = -1",
         {Rouge, T::CouleurComposee, 0, {-50, 0, 0, 100}},
         {3, 0, 0},
         {99, 0, 0}},
        {"clamped to 255",
         {Rouge, T::CouleurComposee, 0, {100, 100, 100, 0}},
         {200, 200, 200},
         {255, 0, 0}},
        {"clamped to 0",
         {Rouge, T::CouleurComposee, 0, {100, 0, 0, -255}},
         {250, 10, 10},
         {0, 0, 0}},
        {"Dominante Rouge, matching",
         {Rouge, T::CouleurComposee, 10, DominanteRouge},
         {200, 100, 50},
         {200, 0, 0}},
        {"Dominante Rouge, not matching",
         {Rouge, T::CouleurComposee, 10, DominanteRouge},
         {100, 200, 50},
         {100, 200, 50}},
        {"not matching, grey",
         {Couleur::Bleue, T::NoirEtBlanc, 10, {}},
         {200, 100, 50},
         {200, 100, 50}},
        {"not matching, colour", {Couleur::Verte, T::Rouge, 1, {}}, {90, 90, 10}, {90, 90, 10}},
    };
    for (const auto& e : exemples) {
        SCOPED_TRACE(e.nom);
        Image image(1, 1, 1);
        image.fixer(0, 0, e.avant.r, e.avant.v, e.avant.b);
        image.octets.back() = 0xC3;
        AffecterCouleurSi(1, 1, image.octetsParLigne, image.octets.data(), e.parametres);
        EXPECT_EQ((Rvb{image.octet(0, 0, 2), image.octet(0, 0, 1), image.octet(0, 0, 0)}), e.apres);
        EXPECT_EQ(image.octets.back(), 0xC3);
    }
}

// The operation as a reader of its definition would write it, pixel by pixel.
Rvb Reference(const ParametresAffecterCouleurSi& p, const Rvb& x) {
    const int P = p.precision;
    bool passe = false;
    switch (p.dominante) {
    case Couleur::Rouge:
        passe = x.r - x.v >= P && x.r - x.b >= P;
        break;
    case Couleur::Verte:
        passe = x.v - x.r >= P && x.v - x.b >= P;
        break;
    case Couleur::Bleue:
        passe = x.b - x.r >= P && x.b - x.v >= P;
        break;
    case Couleur::Violette:
        passe = x.r - x.v >= P && x.b - x.v >= P;
        break;
    case Couleur::Jaune:
        passe = x.r - x.b >= P && x.v - x.b >= P;
        break;
    case Couleur::Cyan:
        passe = x.v - x.r >= P && x.b - x.r >= P;
        break;
    }
    if (!passe) {
        return x;
    }
    const auto borner = [](int n) { return std::clamp(n, 0, 255); };
    const CoefficientsCouleur& c = p.coefficients;
    switch (p.transformation) {
    case Transformation::NoirEtBlanc: {
        const int g = (30 * x.r + 60 * x.v + 10 * x.b) / 100;
        return {g, g, g};
    }
    case Transformation::CouleurComposee:
        return {borner((c.RR * x.r + c.RV * x.v + c.RB * x.b) / 100 + c.RK),
                borner((c.VR * x.r + c.VV * x.v + c.VB * x.b) / 100 + c.VK),
                borner((c.BR * x.r + c.BV * x.v + c.BB * x.b) / 100 + c.BK)};
    default:
        return SelonTable(p.dominante, static_cast<Couleur>(p.transformation), x);
    }
}

Image ImageReference(const Image& avant, const ParametresAffecterCouleurSi& p) {
    Image attendue = avant;
    for (int y = 0; y < avant.hauteur; ++y) {
        for (int x = 0; x < avant.largeur; ++x) {
            const Rvb n =
                Reference(p, {avant.octet(x, y, 2), avant.octet(x, y, 1), avant.octet(x, y, 0)});
            attendue.fixer(x, y, n.r, n.v, n.b);
        }
    }
    return attendue;
}

// A picture where every colour dominates somewhere, by margins on either side of the
// precisions tried, next to random pixels and greys.
Image ImageMelangee() {
    const int marges[] = {0, 9, 10, 11, 63, 64, 65, 200};
    Image image = ImageAleatoire(8, 8, 31, 1);
    for (int x = 0; x < 8; ++x) {
        const int m = marges[x];
        image.fixer(x, 0, 50 + m, 50, 50);
        image.fixer(x, 1, 50, 50 + m, 50);
        image.fixer(x, 2, 50, 50, 50 + m);
        image.fixer(x, 3, 50 + m, 50, 50 + m);
        image.fixer(x, 4, 50 + m, 50 + m, 50);
        image.fixer(x, 5, 50, 50 + m, 50 + m);
    }
    return image;
}

TEST(OpAffecterCouleurSi, EveryDominanceAndTransformationMatchesTheDefinition) {
    const Image avant = ImageMelangee();
    const CoefficientsCouleur melange{37, -12, 80, -40, -100, 55, 3, 17, 0, 100, -99, 255};
    for (int d = 1; d <= 6; ++d) {
        for (int t = 1; t <= 8; ++t) {
            for (const int precision : {0, 10, 64}) {
                ParametresAffecterCouleurSi p;
                p.dominante = static_cast<Couleur>(d);
                p.transformation = static_cast<Transformation>(t);
                p.precision = precision;
                p.coefficients = t == 8 && precision == 10 ? Negatif : melange;
                SCOPED_TRACE("D " + std::to_string(d) + ", T " + std::to_string(t) + ", P " +
                             std::to_string(precision));
                Image image = avant;
                AffecterCouleurSi(image.largeur, image.hauteur, image.octetsParLigne,
                                  image.octets.data(), p);
                EXPECT_TRUE(MemesOctets(image, ImageReference(avant, p)));
            }
        }
    }
}

TEST(OpAffecterCouleurSi, EverySizeKeepsPadding) {
    const ParametresAffecterCouleurSi p{Couleur::Jaune, Transformation::CouleurComposee, 5,
                                        Negatif};
    for (const auto& t : Tailles) {
        for (const int supplement : {0, 5}) {
            SCOPED_TRACE(std::to_string(t.largeur) + " x " + std::to_string(t.hauteur));
            const Image avant = ImageAleatoire(t.largeur, t.hauteur, 37, supplement);
            Image image = avant;
            AffecterCouleurSi(image.largeur, image.hauteur, image.octetsParLigne,
                              image.octets.data(), p);
            EXPECT_TRUE(MemesOctets(image, ImageReference(avant, p)));
        }
    }
}

// Every instruction set this processor has, the portable path included, against the definition:
// every dominance with every transformation and precisions at both ends and beyond the dialog's
// (255, and -1 which only the portable path takes); coefficient sets at the bounds and beyond
// them (which only the portable path takes) and within the 16-bit sums; rows shorter than a block
// of 16, 32 or 64 pixels, of a block and a bit, and of 12000 pixels, with and without padding; each
// row's blocks as they fall and aligned first (as for a picture that streams from memory).
TEST(OpAffecterCouleurSi, EveryInstructionSetMatchesTheDefinition) {
    const CoefficientsCouleur melange{37, -12, 80, -40, -100, 55, 3, 17, 0, 100, -99, 255};
    const CoefficientsCouleur bornes{100, 100, 100, 255, -100, -100, -100, -255, 100, -100, 100, 0};
    const CoefficientsCouleur audela{1000, 0, 0, 0, 0, -300, 0, 400, 0, 0, 100, -1000};
    // Within 128 per channel (16-bit sums): red kept less a constant, green without negative
    // weights or blue, blue with a negative weight.
    const CoefficientsCouleur etroits{100, 0, 0, -20, 40, 50, 0, 0, 0, -30, 90, 7};
    std::vector<Image> images = {ImageMelangee(), ImageAleatoire(12000, 3, 113, 1)};
    for (const int largeur : {1, 2, 15, 16, 17, 31, 33, 63, 64, 65, 100, 129, 200}) {
        images.push_back(ImageAleatoire(largeur, 2, 127, largeur % 3));
    }
    for (int n = 0; n < simd::NombreDeJeuxDisponibles(); ++n) {
        for (const bool aligne : {false, true}) {
            const simd::Jeu jeu = simd::JeuxCroissants[n];
            const simd::PlafondTemporaire plafond(jeu);
            const simd::SeuilAlignementTemporaire seuil(aligne ? 0 : SIZE_MAX);
            for (int d = 1; d <= 6; ++d) {
                for (int t = 1; t <= 8; ++t) {
                    for (const int precision : {0, 1, 10, 64, 255, -1}) {
                        for (const auto& coefficients : {melange, bornes, audela, etroits}) {
                            if (t != 8 && &coefficients != &melange) {
                                continue; // the coefficients only matter to the composed colour
                            }
                            ParametresAffecterCouleurSi p;
                            p.dominante = static_cast<Couleur>(d);
                            p.transformation = static_cast<Transformation>(t);
                            p.precision = precision;
                            p.coefficients = coefficients;
                            for (const Image& avant : images) {
                                SCOPED_TRACE(std::string(simd::NomJeu(jeu)) +
                                             (aligne ? " aligned" : "") + ", D " +
                                             std::to_string(d) + ", T " + std::to_string(t) +
                                             ", P " + std::to_string(precision) + ", " +
                                             std::to_string(avant.largeur) + " x " +
                                             std::to_string(avant.hauteur));
                                Image image = avant;
                                AffecterCouleurSi(image.largeur, image.hauteur,
                                                  image.octetsParLigne, image.octets.data(), p);
                                ASSERT_TRUE(MemesOctets(image, ImageReference(avant, p)));
                            }
                        }
                    }
                }
            }
        }
    }
}

// The vector paths divide the composed colour's weighted sum S by 100 as the float S times the
// float 10737420 x 2^-30 (a hair above 0.01), truncated; on AVX-512 the float S comes as the
// float 1.5 x 2^23 + S, whose bits are those of 1.5 x 2^23 plus S, and one fused multiply-add
// takes 1.5 x 2^23 times the hundredth (a float too) off the product. Both give S / 100 truncated
// toward zero for every S the weights' bounds allow (|S| <= 3 x 100 x 255) and well beyond.
TEST(OpAffecterCouleurSi, FloatHundredthDividesLikeIntegers) {
    const float centieme = std::ldexp(10737420.0f, -30);
    const float retrait = -12582912.0f * centieme;
    ASSERT_EQ(static_cast<double>(retrait), -12582912.0 * static_cast<double>(centieme));
    for (int s = -2000000; s <= 2000000; ++s) {
        const int q = static_cast<int>(static_cast<float>(s) * centieme);
        const std::int32_t bits = 0x4B400000 + s;
        float virgule;
        std::memcpy(&virgule, &bits, sizeof virgule);
        const int q2 = static_cast<int>(std::fma(virgule, centieme, retrait));
        if (q != s / 100 || q2 != s / 100) {
            FAIL() << s << " gives " << q << " and " << q2;
        }
    }
}

// When a channel's positive weights sum to at most 128 and its negative ones to at least -128,
// the 16- and 32-byte paths keep
// the weighted sum S in 16 bits and divide it as (S x 5243) >> 19 less S >> 15, from a signed
// multiply's high half and arithmetic shifts: that is S / 100 truncated toward zero for every
// 16-bit S, well beyond the +-32640 such weights reach.
TEST(OpAffecterCouleurSi, SixteenBitHundredthDividesLikeIntegers) {
    for (int s = -32768; s <= 32767; ++s) {
        const int haut = (s * 5243) >> 16;     // the high half of the 32-bit product
        const int q = (haut >> 3) - (s >> 15); // the arithmetic shift gives -1 for negative S
        if (q != s / 100) {
            FAIL() << s << " gives " << q;
        }
    }
}

// A channel whose weights are all positive and sum beyond 128 takes its sum S in unsigned 16 bits
// (65535 standing for anything above) and divides it as ((S >> 2) x 41944) >> 20, from an
// unsigned multiply's high half and shifts: S / 100 for every 16-bit S.
TEST(OpAffecterCouleurSi, UnsignedSixteenBitHundredthDividesLikeIntegers) {
    for (int s = 0; s <= 65535; ++s) {
        const int q = ((s >> 2) * 41944 >> 16) >> 4;
        if (q != s / 100) {
            FAIL() << s << " gives " << q;
        }
    }
}

// The same division inside the operation, on every instruction set: red-dominant pixels with
// every red, and green and blue from 0 to 9 (then 246 to 255), so that weights (100, 10, 1) and
// their negatives give every sum from 900 to 25599 and its negative, and weights all 100 or all
// -100 whole hundreds up to 76500, where a quotient a hair too small would lose one; weights
// summing to 128 and to 129. Rows aligned first or not, as above.
TEST(OpAffecterCouleurSi, ComposedColourDividesEverySumExactly) {
    Image image(2560, 20, 1);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 2560; ++x) {
            const int b = x % 10, v = y < 10 ? y : 236 + y, r = std::max({x / 10, v, b});
            image.fixer(x, y, r, v, b);
        }
    }
    const CoefficientsCouleur coefficients[] = {
        {100, 10, 1, 0, -100, -10, -1, 255, 100, 100, 100, -255},
        {-100, -100, -100, 255, 1, 10, 100, 0, 0, 0, 0, 0},
        {99, -7, 13, -3, -51, 50, -49, 128, 1, 1, 1, 1},
        // Magnitudes summing to 128 per channel, the most the 16-bit sums take (+-32640 at red
        // and green 255); positive weights summing to 128 beside a negative one, and the other
        // way round, which stay in 16 bits; then positive or negative weights summing to 129 in
        // one channel, which sends all three to 32 bits.
        {100, 28, 0, 0, -100, -28, 0, 255, 64, -64, 0, 3},
        {100, 28, 0, 0, -100, -28, 0, 255, 64, -64, 1, 3},
        {100, 28, -100, 0, -100, -28, 100, 255, 64, -64, 100, 3},
        {100, 29, -100, 0, 0, 0, 100, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, -100, -29, 100, 255, 0, 0, 0, 0},
        // Positive weights summing beyond 128, which the 16- and 32-byte paths sum in unsigned
        // 16 bits with saturation (the sums of 300 reach 76500): with constants 0, -77, 5 and
        // 255; beside a channel with a negative weight (still 16 bits); beside one whose
        // negative weights sum to -129 (all three in 32 bits).
        {100, 30, 0, -77, 100, 100, 100, 0, 60, 40, 29, 5},
        {100, 100, 100, 255, 50, -50, 20, 3, 0, 0, 100, 0},
        {100, 100, 100, 0, -100, -29, 0, 255, 0, 0, 100, 0},
        // Channels kept with a constant (added, taken off, none), which the 16- and 32-byte
        // paths add with byte saturation; no weight negative, with and without blue; a weight
        // of 100 beside another weight, and on another channel, which are no channel kept.
        {100, 0, 0, 37, 0, 100, 0, -200, 0, 0, 100, 0},
        {100, 0, 0, 0, 40, 50, 0, 0, 40, 0, 50, 0},
        {28, 0, 100, 255, 0, 28, 100, -255, 100, 1, 0, 0},
        {0, 100, 0, 5, 100, 0, 0, 0, 0, 0, 100, 255},
        // A channel kept beside channels summing beyond 128, which go to 32 bits.
        {100, 0, 0, -9, 100, 0, -30, 0, 0, -40, 100, 12},
        {-100, 0, 0, 0, 0, 100, 0, 200, 0, 0, 100, -1},
    };
    for (int n = 0; n < simd::NombreDeJeuxDisponibles(); ++n) {
        for (const bool aligne : {false, true}) {
            const simd::Jeu jeu = simd::JeuxCroissants[n];
            const simd::PlafondTemporaire plafond(jeu);
            const simd::SeuilAlignementTemporaire seuil(aligne ? 0 : SIZE_MAX);
            for (const auto& c : coefficients) {
                SCOPED_TRACE(std::string(simd::NomJeu(jeu)) + (aligne ? " aligned" : "") + ", RR " +
                             std::to_string(c.RR));
                const ParametresAffecterCouleurSi p{Couleur::Rouge, Transformation::CouleurComposee,
                                                    0, c};
                Image resultat = image;
                AffecterCouleurSi(resultat.largeur, resultat.hauteur, resultat.octetsParLigne,
                                  resultat.octets.data(), p);
                ASSERT_TRUE(MemesOctets(resultat, ImageReference(image, p)));
            }
        }
    }
}

TEST(OpAffecterCouleurSi, UnknownCodesAreRefusedBeforeAnyByteChanges) {
    struct Codes {
        int dominante, transformation;
    };
    for (const auto& c : {Codes{0, 2}, Codes{7, 2}, Codes{1, 0}, Codes{1, 9}}) {
        const Image avant = ImageAleatoire(4, 3, 41);
        Image image = avant;
        ParametresAffecterCouleurSi p;
        p.dominante = static_cast<Couleur>(c.dominante);
        p.transformation = static_cast<Transformation>(c.transformation);
        p.precision = 0;
        EXPECT_THROW(AffecterCouleurSi(image.largeur, image.hauteur, image.octetsParLigne,
                                       image.octets.data(), p),
                     std::invalid_argument);
        EXPECT_TRUE(MemesOctets(image, avant));
    }
}

} // namespace
} // namespace zelvane

// Conditional colour assignment: every pixel whose dominant colour is the chosen one (by a margin
// of at least the precision) is turned into another colour, into grey, or into a colour composed
// from its own channels; every other pixel keeps its value.
#pragma once

#include "imaging/retouche/EffetsCouleurs.h"

#include <cstdint>

namespace zelvane {

// What becomes of a matching pixel: 1 to 6 the colours (numbered as Couleur), 7 grey,
// 8 the composed colour.
enum class Transformation : std::int32_t {
    Rouge = 1,
    Verte = 2,
    Bleue = 3,
    Violette = 4,
    Jaune = 5,
    Cyan = 6,
    NoirEtBlanc = 7,
    CouleurComposee = 8,
};

// New red = (RR R + RV V + RB B) / 100 + RK, and so on for green (V..) and blue (B..): weights in
// hundredths within -100..100, constants within -255..255.
struct CoefficientsCouleur {
    std::int32_t RR = 0, RV = 0, RB = 0, RK = 0;
    std::int32_t VR = 0, VV = 0, VB = 0, VK = 0;
    std::int32_t BR = 0, BV = 0, BB = 0, BK = 0;
};

struct ParametresAffecterCouleurSi {
    Couleur dominante = Couleur::Rouge;
    Transformation transformation = Transformation::Verte;
    std::int32_t precision = 10; // 0..64
    CoefficientsCouleur coefficients;
};

// The dominance tests, on a pixel's red, green and blue: each channel of the colour must exceed
// each channel outside it by at least the precision (a difference equal to it passes). A
// secondary colour asks nothing of its two channels between themselves.
constexpr bool EstDominanteRouge(std::int32_t r, std::int32_t v, std::int32_t b, std::int32_t p) {
    return r - v >= p && r - b >= p;
}
constexpr bool EstDominanteVerte(std::int32_t r, std::int32_t v, std::int32_t b, std::int32_t p) {
    return v - r >= p && v - b >= p;
}
constexpr bool EstDominanteBleue(std::int32_t r, std::int32_t v, std::int32_t b, std::int32_t p) {
    return b - r >= p && b - v >= p;
}
constexpr bool EstDominanteViolette(std::int32_t r, std::int32_t v, std::int32_t b,
                                    std::int32_t p) {
    return r - v >= p && b - v >= p;
}
constexpr bool EstDominanteJaune(std::int32_t r, std::int32_t v, std::int32_t b, std::int32_t p) {
    return r - b >= p && v - b >= p;
}
constexpr bool EstDominanteCyan(std::int32_t r, std::int32_t v, std::int32_t b, std::int32_t p) {
    return v - r >= p && b - r >= p;
}

// The test of the given colour; false for a number that is no colour.
constexpr bool EstDominante(Couleur couleur, std::int32_t r, std::int32_t v, std::int32_t b,
                            std::int32_t p) {
    switch (couleur) {
    case Couleur::Rouge:
        return EstDominanteRouge(r, v, b, p);
    case Couleur::Verte:
        return EstDominanteVerte(r, v, b, p);
    case Couleur::Bleue:
        return EstDominanteBleue(r, v, b, p);
    case Couleur::Violette:
        return EstDominanteViolette(r, v, b, p);
    case Couleur::Jaune:
        return EstDominanteJaune(r, v, b, p);
    case Couleur::Cyan:
        return EstDominanteCyan(r, v, b, p);
    }
    return false;
}

// Turns a pixel of dominant colour `dominante` into colour `cible`. Between two primaries or two
// secondaries the two channels concerned are exchanged; from a primary to a secondary holding it
// the added channel takes the primary's value; from a secondary to a primary it holds the dropped
// channel takes the weak channel's value; between complementary colours the primary's channel
// takes the larger of the two others and both of them take its former value. The same colour
// changes nothing.
void TransformerEnCouleur(Couleur dominante, Couleur cible, std::uint8_t& r, std::uint8_t& v,
                          std::uint8_t& b);

// Sets the three channels to the pixel's Gris.
void PixelNoirEtBlanc(std::uint8_t& r, std::uint8_t& v, std::uint8_t& b);

// Replaces the pixel by the composed colour: each new channel is the weighted sum of the old
// channels, divided by 100 truncating toward zero, plus the constant, clamped to 0..255. All three
// come from the channels as they were before.
void PixelCouleurComposee(const CoefficientsCouleur& c, std::uint8_t& r, std::uint8_t& v,
                          std::uint8_t& b);

// Applies the transformation to every pixel that passes the dominance test; padding bytes stay in
// place. Throws std::invalid_argument, before any byte changes, for a colour or a transformation
// outside its numbering.
void AffecterCouleurSi(int largeur, int hauteur, int octetsParLigne, std::uint8_t* octets,
                       const ParametresAffecterCouleurSi& parametres);

} // namespace zelvane

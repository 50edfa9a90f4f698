/*
 * Turns angles of view into frame insets, then uses those insets and angle ratios to place frames,
 * crop the zoomed view, pan it and choose a focal length from a rubber band. No state is kept
 * between calls: the caller holds the offset, anchor and band and passes them back in.
 * CalculerCadres has to run first for a picture, since SelectionnerFocale reads the margins it
 * stores. A pan goes from RapportAngles through DebuterDeplacement to DecalageDeplacement, a band
 * from DebuterBande through EtendreBande to SelectionnerFocale. Intermediate sums are widened,
 * then saturated back to int.
 */
#include "core/Geometrie.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace zelvane {

namespace {

// Held as long long so that clamping and comparing happen before any narrowing to int.
constexpr long long kIntMin = std::numeric_limits<int>::min();
constexpr long long kIntMax = std::numeric_limits<int>::max();

// Angles come from a hand-editable file: sums and products are done on 64 bits and brought back
// to int by saturation, so that absurd values give absurd but defined results.
int Saturer(long long v) {
    return static_cast<int>(std::clamp(v, kIntMin, kIntMax));
}

// Round to nearest, halves to even, in extended precision. A ratio built on a zero angle can be
// infinite or not a number: those saturate (or give 0) instead of overflowing the conversion.
int Arrondir(long double v) {
    // Must come first: NaN fails both comparisons below and would reach llrint, whose result is
    // then unspecified.
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<long double>(kIntMax))
        return static_cast<int>(kIntMax);
    if (v <= static_cast<long double>(kIntMin))
        return static_cast<int>(kIntMin);
    return static_cast<int>(std::llrint(v));
}

} // namespace

// With taille 3000, angleRef 84 and angle 46: 138000 / 84 is about 1642.86, leaving 1357.14,
// rounded to 1357 and halved to 678. An angle wider than the reference gives a negative margin.
int CalculerMarge(int taille, int angleRef, int angle) {
    if (angleRef == 0)
        return 0;
    // The product wraps on 32 bits like the original's integer arithmetic; unsigned arithmetic
    // keeps that wrap well defined.
    const auto produit = static_cast<std::int32_t>(static_cast<std::uint32_t>(taille) *
                                                   static_cast<std::uint32_t>(angle));
    const long double reste =
        static_cast<long double>(taille) - static_cast<long double>(produit) / angleRef;
    // |reste| <= 2^32, so the rounded value fits in 64 bits and its half in an int.
    return static_cast<int>(std::llrint(reste) / 2);
}

void CalculerCadres(std::span<MesureFocale> focales, int largeur, int hauteur) {
    if (focales.empty())
        return;
    // Set directly, not computed: a product that wraps would give the reference a nonzero margin.
    focales[0].margeX = 0;
    focales[0].margeY = 0;
    const int angleRef = focales[0].angle;
    for (std::size_t i = 1; i < focales.size(); ++i) {
        focales[i].margeX = CalculerMarge(largeur, angleRef, focales[i].angle);
        focales[i].margeY = CalculerMarge(hauteur, angleRef, focales[i].angle);
    }
}

Rectangle RectangleCadre(int largeur, int hauteur, int margeX, int margeY, Decalage decalageSvg) {
    const long long mx = margeX, my = margeY, dx = decalageSvg.x, dy = decalageSvg.y;
    return {Saturer(mx - dx), Saturer(my - dy), Saturer(largeur - mx - dx),
            Saturer(hauteur - my - dy)};
}

void BornerDecalage(int& decalage, int marge) {
    // On 64 bits -m exists even for the lowest int; it then saturates to the highest one.
    const long long m = marge;
    if (decalage > m)
        decalage = marge;
    else if (decalage < -m)
        decalage = Saturer(-m);
}

// Once BornerDecalage has held the offset within a margin of 0 or more, the crop stays inside the
// picture: for largeur 3000 and margeX 678, offsets 678 and -678 start it at 0 and 1356, and its
// 1644 columns end at 3000 at the latest.
Recadrage CalculerRecadrage(int largeur, int hauteur, int margeX, int margeY, Decalage decalage) {
    const long long mx = margeX, my = margeY;
    return {Saturer(mx - decalage.x), Saturer(my - decalage.y), Saturer(largeur - 2 * mx),
            Saturer(hauteur - 2 * my)};
}

Decalage DeplacerDecalage(Decalage decalage, int dx, int dy) {
    return {Saturer(static_cast<long long>(decalage.x) + dx),
            Saturer(static_cast<long long>(decalage.y) + dy)};
}

// A zero reference angle yields infinity or NaN here, which Arrondir absorbs in the callers'
// results.
long double RapportAngles(std::span<const MesureFocale> focales, int position) {
    return static_cast<long double>(focales[static_cast<std::size_t>(position)].angle) /
           static_cast<long double>(focales[0].angle);
}

// With ratio 0.5, a press at x = 100 and offset 40 put the origin at 100 - 80 = 20.
// DecalageDeplacement then gives 40 again at the press point and 45 at x = 110.
AncreDeplacement DebuterDeplacement(long double rapportAngles, int x, int y, Decalage decalage) {
    AncreDeplacement ancre;
    ancre.rapportAngles = rapportAngles;
    ancre.origineX = Saturer(static_cast<long long>(x) - Arrondir(decalage.x / rapportAngles));
    ancre.origineY = Saturer(static_cast<long long>(y) - Arrondir(decalage.y / rapportAngles));
    return ancre;
}

Decalage DecalageDeplacement(const AncreDeplacement& ancre, int x, int y) {
    const long long ex = static_cast<long long>(x) - ancre.origineX;
    const long long ey = static_cast<long long>(y) - ancre.origineY;
    return {Arrondir(static_cast<long double>(ex) * ancre.rapportAngles),
            Arrondir(static_cast<long double>(ey) * ancre.rapportAngles)};
}

Bande DebuterBande(int x, int y) {
    return {x, y, x, y};
}

void EtendreBande(Bande& bande, int x, int largeurVue, int hauteurVue) {
    const long double proportion =
        static_cast<long double>(hauteurVue) / static_cast<long double>(largeurVue);
    const long long pas = static_cast<long long>(x) - bande.x2;
    // Uses the step from the old x2, so x2 is updated only afterwards. Each step is rounded
    // separately: in an 800 x 600 view, a one-pixel move adds 0.75, rounded to 1.
    bande.y2 = Saturer(
        bande.y2 + static_cast<long long>(Arrondir(proportion * static_cast<long double>(pas))));
    bande.x2 = x;
}

bool BandeAssezLarge(const Bande& bande) {
    return std::llabs(static_cast<long long>(bande.x1) - bande.x2) > 1;
}

// Example at position 0, view width 800, margins 0, 200 and 300, offset 0: a band from 350 to 570
// is 220 wide, the gaps are 580, 180 and 20, so index 2 wins. The offset becomes 300 - 350 = -50,
// and CalculerRecadrage then starts at column 350.
ChoixFocale SelectionnerFocale(std::span<const MesureFocale> focales, int position, int largeurVue,
                               const Bande& bande, Decalage decalage) {
    const ChoixFocale refus{true, position, decalage};
    if (position < 0 || static_cast<std::size_t>(position) >= focales.size())
        return refus;

    const long double rapport = RapportAngles(focales, position);
    const long long largeurBande = std::llabs(static_cast<long long>(bande.x2) - bande.x1);
    const long long largeurSel = Arrondir(static_cast<long double>(largeurBande) * rapport);

    long long ecartMin = 65535;
    int choix = -1;
    // The current position competes too, so a band closest to its own frame width ends in the
    // refusal below.
    for (std::size_t i = static_cast<std::size_t>(position); i < focales.size(); ++i) {
        const long long ecart = std::llabs(largeurVue - 2LL * focales[i].margeX - largeurSel);
        if (ecart < ecartMin) { // strict: on a tie the shorter focal length stays
            ecartMin = ecart;
            choix = static_cast<int>(i);
        }
    }
    if (choix < 0 || choix == position)
        return refus;

    const MesureFocale& m = focales[static_cast<std::size_t>(choix)];
    const long long gauche = std::min(bande.x1, bande.x2);
    const long long haut = std::min(bande.y1, bande.y2);
    const long long dx = Arrondir(static_cast<long double>(m.margeX - gauche) * rapport);
    const long long dy = Arrondir(static_cast<long double>(m.margeY - haut) * rapport);
    return {false, choix, {Saturer(decalage.x + dx), Saturer(decalage.y + dy)}};
}

} // namespace zelvane

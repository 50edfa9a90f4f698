#include "imaging/lecture/LimitesImage.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>

#include "base/Erreur.h"

namespace zelvane {

// Every size under the cap has its rows and its sides within an int: the widest picture is one
// row of kOctetsImageMax / 3 pixels, the tallest one column of kOctetsImageMax / 4 rows.
static_assert(kOctetsImageMax <= INT_MAX, "a row of the widest picture must fit an int");

void VerifierDimensions(std::int64_t largeur, std::int64_t hauteur) {
    const std::string taille = std::to_string(largeur) + " x " + std::to_string(hauteur);
    if (largeur <= 0 || hauteur <= 0)
        throw Erreur("Dimensions d'image invalides : " + taille);
    // Sides compared first, so that the product cannot overflow: a row takes at least 3 bytes
    // per pixel, a picture at least 4 bytes per row.
    const bool tropGrande = largeur > kOctetsImageMax / 3 || hauteur > kOctetsImageMax / 4 ||
                            OctetsParLigne(largeur) * hauteur > kOctetsImageMax;
    if (!tropGrande)
        return;
    // The size in megabytes rounded up, so that a store one byte too large does not read as
    // the cap itself; long double holds every product of two int64 closely enough.
    const long double octets =
        (3.0L * static_cast<long double>(largeur) + static_cast<long double>(largeur & 1)) *
        static_cast<long double>(hauteur);
    char mega[64];
    std::snprintf(mega, sizeof mega, "%.0Lf", std::ceil(octets / 1e6L));
    throw Erreur("Image trop grande : " + taille + " (" + mega + " Mo, " +
                 std::to_string(kOctetsImageMax / 1'000'000) + " Mo au plus)");
}

void DimensionnerTampon(TamponImage& destination, std::int64_t largeur, std::int64_t hauteur) {
    VerifierDimensions(largeur, hauteur);
    try {
        destination.dimensionner(static_cast<int>(largeur), static_cast<int>(hauteur));
    } catch (const std::bad_alloc&) {
        throw Erreur("Mémoire insuffisante pour une image de " + std::to_string(largeur) + " x " +
                     std::to_string(hauteur) + " pixels");
    }
}

} // namespace zelvane

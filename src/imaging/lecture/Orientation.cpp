#include "imaging/lecture/Orientation.h"

#include "imaging/Bandes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace zelvane {

namespace {

// Side of the square blocks the quarter turns copy: 64 source rows of 64 pixels (12 KiB) stay in
// the first-level cache while the 64 output rows are written, so every source line fetched is
// used whole instead of once per output row.
constexpr int kBloc = 64;

// Quarter turns and diagonal mirrors. Output pixel (x, y), in a picture of H x W, takes source
// column y (or W - 1 - y) and source row x (or H - 1 - x): along an output row the source is
// one column walked down or up the rows.
void Tourner(const TamponImage& source, TamponImage& sortie, bool colonneInversee,
             bool ligneInversee) {
    const int largeur = source.largeur(), hauteur = source.hauteur();
    const std::ptrdiff_t pas = source.octetsParLigne();
    const std::ptrdiff_t pasSource = ligneInversee ? -pas : pas;
    const std::uint8_t* const src = source.octets();
    // A pixel is copied as a 4-byte word: its fourth byte lands on the next output pixel, which
    // is written after it. Not for an output row's last pixel (the next row's first is written
    // already), nor from the store's last 3 bytes (no fourth byte to read).
    const auto finSource = static_cast<std::ptrdiff_t>(source.taille()) - 4;
    // Bands of output block rows, one per core on a large picture.
    const int blocs = (largeur + kBloc - 1) / kBloc;
    bandes::ParBandes(blocs, source.taille(), [&](int premier, int dernier) {
        for (int by = premier * kBloc; by < std::min(dernier * kBloc, largeur); by += kBloc) {
            const int fy = std::min(by + kBloc, largeur);
            for (int bx = 0; bx < hauteur; bx += kBloc) {
                const int fx = std::min(bx + kBloc, hauteur);
                const std::ptrdiff_t premiereLigne = ligneInversee ? hauteur - 1 - bx : bx;
                for (int y = by; y < fy; ++y) {
                    const std::ptrdiff_t colonne = colonneInversee ? largeur - 1 - y : y;
                    std::ptrdiff_t s = premiereLigne * pas + 3 * colonne;
                    std::uint8_t* d = sortie.ligne(y) + 3 * static_cast<std::ptrdiff_t>(bx);
                    for (int x = bx; x < fx; ++x, s += pasSource, d += 3) {
                        if (x + 1 < hauteur && s <= finSource) {
                            std::uint32_t mot;
                            std::memcpy(&mot, src + s, 4);
                            std::memcpy(d, &mot, 4);
                        } else {
                            d[0] = src[s];
                            d[1] = src[s + 1];
                            d[2] = src[s + 2];
                        }
                    }
                }
            }
        }
    });
    // The store's padding byte, present when the new width is odd.
    if ((hauteur & 1) != 0)
        for (int y = 0; y < largeur; ++y)
            sortie.ligne(y)[3 * static_cast<std::ptrdiff_t>(hauteur)] = 0;
}

// Exchanges pixel x of row a with pixel largeur - 1 - x of row b along the whole row; a row
// with itself is reversed in place.
void EchangerInverse(std::uint8_t* a, std::uint8_t* b, int largeur) {
    const int fin = a == b ? largeur / 2 : largeur;
    for (int x = 0; x < fin; ++x)
        std::swap_ranges(a + 3 * x, a + 3 * x + 3, b + 3 * (largeur - 1 - x));
}

// Mirrors in place. A half turn is both at once: row y reversed into row H - 1 - y.
void Retourner(TamponImage& image, bool gaucheDroite, bool hautBas) {
    const int largeur = image.largeur(), hauteur = image.hauteur();
    if (!hautBas) {
        for (int y = 0; y < hauteur; ++y)
            EchangerInverse(image.ligne(y), image.ligne(y), largeur);
        return;
    }
    const auto octetsPixels = 3 * static_cast<std::size_t>(largeur);
    for (int y = 0; y < hauteur / 2; ++y) {
        std::uint8_t* haut = image.ligne(y);
        std::uint8_t* bas = image.ligne(hauteur - 1 - y);
        if (gaucheDroite)
            EchangerInverse(haut, bas, largeur);
        else
            std::swap_ranges(haut, haut + octetsPixels, bas);
    }
    if (gaucheDroite && (hauteur & 1) != 0)
        EchangerInverse(image.ligne(hauteur / 2), image.ligne(hauteur / 2), largeur);
}

} // namespace

bool RedresserImage(TamponImage& image, int orientation, TamponImage& travail) {
    if (image.vide())
        return true;
    switch (orientation) {
    case 2:
    case 3:
    case 4:
        Retourner(image, orientation != 4, orientation != 2);
        return true;
    case 5:
    case 6:
    case 7:
    case 8: {
        try {
            travail.dimensionner(image.hauteur(), image.largeur());
        } catch (const std::bad_alloc&) {
            return false;
        }
        Tourner(image, travail, orientation == 7 || orientation == 8,
                orientation == 6 || orientation == 7);
        image.echanger(travail);
        return true;
    }
    default:
        return true;
    }
}

} // namespace zelvane

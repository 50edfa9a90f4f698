/*
 * Builds the chain of halved copies: Preparer passes each finished level back to Reduire as the
 * source of the next, until one pixel is left. Reduire can split its work into bands because an
 * output row depends only on its own one or two source rows. The picture is kept by address, not
 * copied.
 */
#include "imaging/Pyramide.h"

#include "imaging/Bandes.h"

#include <cstdint>

namespace zelvane {

void Reduire(const TamponImage& source, TamponImage& sortie) {
    const int largeur = source.largeur(), hauteur = source.hauteur();
    const int l2 = (largeur + 1) / 2, h2 = (hauteur + 1) / 2;
    sortie.dimensionner(l2, h2);
    const int paires = largeur / 2; // output columns with two source columns
    // Bands of output rows, one per core on a large level.
    bandes::ParBandes(h2, source.taille(), [&](int premiere, int derniere) {
        for (int y = premiere; y < derniere; ++y) {
            const std::uint8_t* a = source.ligne(2 * y);
            // On an odd height the last row is counted twice, which leaves its mean unchanged.
            const std::uint8_t* b = 2 * y + 1 < hauteur ? source.ligne(2 * y + 1) : a;
            std::uint8_t* d = sortie.ligne(y);
            for (int p = 0; p < paires; ++p) {
                const std::uint8_t* pa = a + 6 * p;
                const std::uint8_t* pb = b + 6 * p;
                for (int c = 0; c < 3; ++c)
                    d[3 * p + c] =
                        static_cast<std::uint8_t>((pa[c] + pa[c + 3] + pb[c] + pb[c + 3] + 2) >> 2);
            }
            if (paires < l2)
                for (int c = 0; c < 3; ++c) {
                    // Width 5: paires is 2 and l2 is 3, so x covers 12..14, source column 4.
                    const int x = 6 * paires + c;
                    d[3 * paires + c] = static_cast<std::uint8_t>((a[x] + b[x] + 1) >> 1);
                }
            if (sortie.octetsParLigne() > 3 * l2)
                d[3 * l2] = 0;
        }
    });
}

void Pyramide::Preparer(const TamponImage& image) {
    source_ = &image;
    largeur_ = image.largeur();
    hauteur_ = image.hauteur();
    // Room for every level at once: a level is read while the next is made, and must not move.
    niveaux_.reserve(64);
    std::size_t n = 0;
    const TamponImage* precedent = &image;
    // 5 x 3 gives 3 x 2, 2 x 1, 1 x 1; an int side needs at most 31 halvings, within the 64
    // reserved.
    while (!precedent->vide() && (precedent->largeur() > 1 || precedent->hauteur() > 1)) {
        // Levels from an earlier call are reused, with their memory when it is large enough.
        if (niveaux_.size() <= n)
            niveaux_.emplace_back();
        Reduire(*precedent, niveaux_[n]);
        precedent = &niveaux_[n];
        ++n;
    }
    // Drops deeper levels left by a larger picture, since niveaux() reports the vector's size.
    niveaux_.resize(n);
}

void Pyramide::Vider() {
    niveaux_.clear();
    source_ = nullptr;
    largeur_ = hauteur_ = 0;
}

std::size_t Pyramide::octets() const {
    std::size_t total = 0;
    for (const TamponImage& n : niveaux_)
        total += n.taille();
    return total;
}

} // namespace zelvane

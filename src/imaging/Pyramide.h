// Halved, averaged copies of the picture, prepared once per picture so that a reduced view
// reads about as many pixels as it shows, whatever the photo weighs.
#pragma once

#include <cstddef>
#include <vector>

#include "imaging/TamponImage.h"

namespace zelvane {

class Pyramide {
public:
    // Level 0 is the picture itself (not copied); level n + 1 has ceil(w / 2) x ceil(h / 2)
    // pixels, each the rounded mean of the up to four level-n pixels it covers, down to 1 x 1.
    // Costs about a third of the store in memory. Prepared again whenever the pixels change.
    void Preparer(const TamponImage& image);
    void Vider();
    // The levels stay, now belonging to `image`: the pixels they were made from moved there
    // (a store swapped in whole).
    void Rattacher(const TamponImage& image) { source_ = &image; }

    // Whether the levels were made from a picture of this size (a cheap check against a stale
    // pyramid; the caller prepares again after every change of the pixels).
    bool PreparePour(const TamponImage& image) const {
        return source_ == &image && largeur_ == image.largeur() && hauteur_ == image.hauteur();
    }
    // Levels above 0 held; niveau(n) for 1 <= n <= niveaux().
    int niveaux() const { return static_cast<int>(niveaux_.size()); }
    const TamponImage& niveau(int n) const { return niveaux_[static_cast<std::size_t>(n - 1)]; }
    std::size_t octets() const;

private:
    std::vector<TamponImage> niveaux_;
    const TamponImage* source_ = nullptr;
    int largeur_ = 0;
    int hauteur_ = 0;
};

// One level from the one below: each pixel the rounded mean of the 2 x 2 (or fewer, on the
// right and bottom edges of odd sizes) pixels it covers.
void Reduire(const TamponImage& source, TamponImage& sortie);

} // namespace zelvane

// Halved, averaged copies of the picture, prepared once per picture so that a reduced view
// reads about as many pixels as it shows, whatever the photo weighs.
#pragma once

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

#include "imaging/TamponImage.h"

namespace zelvane {

// Where the pixel grid of a reduction starts: at the picture's first column (row), or at its
// last when the picture was turned or mirrored after the grid was laid on it (a JPEG's 8 x 8
// blocks are laid on the stored picture, not on the upright one).
struct SensGrille {
    bool colonnesInversees = false;
    bool lignesInversees = false;
};

class Pyramide {
public:
    // Level 0 is the picture itself (not copied); level n + 1 has ceil(w / 2) x ceil(h / 2)
    // pixels, each the rounded mean of the up to four level-n pixels it covers, down to 1 x 1.
    // Costs about a third of the store in memory. Prepared again whenever the pixels change.
    void Preparer(const TamponImage& image);
    // For a picture known so far only through its level `niveau` (`reduite`, taken), as a
    // progressive JPEG's first scan gives it (see Agrandir, which makes the picture itself from
    // it): the levels below are made from it as Agrandir makes the picture, it becomes level
    // `niveau`, and the levels above are reduced from it as usual. With the axes as they run
    // in the stored picture, the result is Preparer's of Agrandir's picture, byte for byte.
    // A reduction of another size than that level's is not used: Preparer(image) then.
    void PreparerDepuis(const TamponImage& image, TamponImage&& reduite, int niveau,
                        SensGrille sens);
    // Made while the picture decodes, from rows still in the cache: Avancer(image, n) each time
    // the first n rows of `image` are final (n never decreasing within one picture), then
    // Finir(image) once it is whole. `retouchee`: the rows told were changed since (turned or
    // mirrored upright): every level is made again. The levels are then Preparer's, byte for
    // byte, however the rows were told, or if none was. Avancer never throws: without memory for
    // the levels it does nothing, and Finir prepares as Preparer does.
    void Avancer(const TamponImage& image, int lignes) noexcept;
    void Finir(const TamponImage& image, bool retouchee);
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
    std::vector<int> lignesFaites_;        // of each level, while made row by row
    const TamponImage* enCours_ = nullptr; // the picture being decoded, while made row by row
    bool echec_ = false;                   // no memory for the levels: made by Preparer at the end
    const TamponImage* source_ = nullptr;
    int largeur_ = 0;
    int hauteur_ = 0;
};

// Pyramide::Avancer on a thread of its own, while the picture decodes on the caller's: the rows
// just decoded are reduced by the other core while they are still in the shared cache, and the
// decode does not wait for them. The caller tells the rows it has finished (Avancer, as to
// Pyramide::Avancer) and, once the decode is over or given up, Attendre (or the destructor)
// waits for the thread; only then may the picture change otherwise than by new rows (turned,
// released) and Pyramide::Finir complete the levels. A picture below `seuil` bytes, or no thread
// to be had, has its rows reduced on the caller's thread.
class PyramideParallele {
public:
    static constexpr std::size_t kSeuil = std::size_t{4} << 20;

    PyramideParallele(Pyramide& pyramide, const TamponImage& image,
                      std::size_t seuil = kSeuil) noexcept
        : pyramide_(pyramide), image_(image), seuil_(seuil) {}
    ~PyramideParallele() { Attendre(); }
    PyramideParallele(const PyramideParallele&) = delete;
    PyramideParallele& operator=(const PyramideParallele&) = delete;

    void Avancer(int lignes) noexcept;
    void Attendre() noexcept;

private:
    void Reduire() noexcept;

    Pyramide& pyramide_;
    const TamponImage& image_;
    const std::size_t seuil_;
    // The rows told, for the thread; kFin once it must stop.
    static constexpr int kFin = -1;
    std::atomic<int> lignes_{0};
    std::thread fil_;
    bool seul_ = false; // rows reduced on the caller's thread
};

// Level `niveau` (0: the picture itself, of largeur x hauteur pixels) made from the picture's
// reduction at level `reduction` (one pixel per square of 2^reduction pixels, as many as cover
// the picture, the last row and column of squares cut short), `reduction` >= `niveau`: each
// pixel takes the value of the square holding the first pixel it covers. For a picture whose
// squares are each of one colour (a progressive JPEG's first scan without smoothing), that is
// the picture and its levels themselves.
void Agrandir(const TamponImage& reduite, int reduction, int largeur, int hauteur, SensGrille sens,
              int niveau, TamponImage& sortie);

// One level from the one below: each pixel the rounded mean of the 2 x 2 (or fewer, on the
// right and bottom edges of odd sizes) pixels it covers.
void Reduire(const TamponImage& source, TamponImage& sortie);
// Rows [debut, fin) of that level, into a store sized already, on the calling thread.
void ReduireLignes(const TamponImage& source, TamponImage& sortie, int debut, int fin);

} // namespace zelvane

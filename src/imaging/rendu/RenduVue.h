// The view as a function of a small state: any rectangle of it rendered from the picture store,
// so that a repaint costs what the screen shows, never what the photo weighs.
#pragma once

#include "imaging/TamponImage.h"
#include "imaging/rendu/Pyramide.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zelvane {

// One frame outline of the overlay, in view pixels, right and bottom exclusive, and its colour
// as the configuration stores it (0x00BBGGRR, red in the low byte).
struct CadreVue {
    int gauche = 0;
    int haut = 0;
    int droite = 0;
    int bas = 0;
    std::uint32_t couleur = 0;
};

// What the view shows. The view is the picture's size, W x H, shown at a scale.
struct EtatVue {
    // Device pixels per picture pixel. At 1 (the original view) view pixel = device pixel. Below
    // 1 (the fitted view) the view is round(W x echelle) x round(H x echelle) device pixels;
    // device pixel (ex, ey) stands for the view span [ex / echelle, (ex + 1) / echelle), the same
    // down. Where that span covers more than one source pixel its pixels are averaged by area;
    // where it covers less, the source pixel of view pixel floor(ex / echelle) is repeated. The
    // outlines below stay in view pixels and are drawn one device pixel wide at
    // round(edge x echelle).
    double echelle = 1;

    // Zoomed view: the crop (x0, y0, largeurCrop x hauteurCrop) enlarged to the whole view. View
    // pixel (dx, dy) takes picture column x0 + floor(dx * largeurCrop / W) and row
    // y0 + floor(dy * hauteurCrop / H); a crop reaching outside the picture shows black there.
    int x0 = 0;
    int y0 = 0;
    int largeurCrop = 0;
    int hauteurCrop = 0;

    // Frames overlay: the whole picture unscaled (the crop above is not used), then each frame's
    // one-pixel outline in order, so that later frames cover earlier ones.
    bool cadres = false;
    std::vector<CadreVue> cadresVue;

    // Rubber band: the outline of the rectangle with corners (bx1, by1) and (bx2, by2), whichever
    // way round, right and bottom exclusive, each of its pixels inverted once (colour ^ 0xFFFFFF,
    // as a white pen in exclusive-or mode). Drawn last.
    bool bande = false;
    int bx1 = 0;
    int by1 = 0;
    int bx2 = 0;
    int by2 = 0;
};

// Colour 0x00BBGGRR of the configuration as an opaque 0xFFRRGGBB pixel.
constexpr std::uint32_t CouleurVersRgb32(std::uint32_t couleur) {
    return 0xFF000000u | (couleur & 0xFFu) << 16 | (couleur & 0xFF00u) | (couleur >> 16 & 0xFFu);
}

// Renders the view rectangle (rx, ry, rw, rh), in device pixels of the scaled view, into dest
// as 0xFFRRGGBB pixels (the layout of QImage::Format_RGB32): dest is pixel (rx, ry), and rows
// follow each other every pasDestOctets bytes. Parts of the rectangle outside the view are
// black. The result of a pixel never depends on which rectangle is rendered. A reduction reads
// from the pyramid's level just above the scale when one prepared for `image` is given (else
// from the picture itself, at a cost that follows the photo).
void RendreVue(const TamponImage& image, const EtatVue& etat, int rx, int ry, int rw, int rh,
               std::uint32_t* dest, std::ptrdiff_t pasDestOctets,
               const Pyramide* pyramide = nullptr);

} // namespace zelvane

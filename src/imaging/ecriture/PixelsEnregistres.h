// What a save writes: the pixels the view shows, at the picture's own resolution. The zoomed
// view's crop comes straight from the store's rows; the frames overlay is the view's own
// rendering at 1:1.
#pragma once

#include "imaging/TamponImage.h"
#include "imaging/rendu/RenduVue.h"

#include <cstddef>
#include <cstdint>

namespace zelvane {

// Rows of 24-bit BGR pixels in memory: row y starts at premier + y * pas.
struct ZoneOctets {
    const std::uint8_t* premier = nullptr;
    std::ptrdiff_t pas = 0;
    int largeur = 0;
    int hauteur = 0;

    const std::uint8_t* ligne(int y) const { return premier + y * pas; }
};

// The rectangle of the picture a save of the view in `etat` covers, in picture pixels: the
// crop (x0, y0, largeurCrop x hauteurCrop) of the zoomed view (the whole picture at position
// 0), or the whole picture when the frames overlay is shown.
struct RectangleImage {
    int x = 0;
    int y = 0;
    int largeur = 0;
    int hauteur = 0;
};
RectangleImage RectangleAEnregistrer(const EtatVue& etat, int largeurImage, int hauteurImage);

// The pixels of that rectangle. A crop within the picture is read in place from `image`;
// one reaching outside it is copied into `copie` with black where the view shows black; the
// overlay is rendered into `copie` as the view draws it (the rubber band left out). The
// result stays valid while `image` and `copie` are unchanged. An empty rectangle gives an
// empty zone.
ZoneOctets PixelsAEnregistrer(const TamponImage& image, const EtatVue& etat, TamponImage& copie);

} // namespace zelvane

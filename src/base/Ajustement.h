// The fitted view: the scale and place of the whole picture in the window, and the mapping
// between device pixels on screen and picture pixels, as pure functions on plain values. The
// mappings are inline: the renderer (which links no Qt) draws with the same arithmetic.
#pragma once

#include <algorithm>
#include <cmath>

namespace zelvane {

// Where the picture shows in a client area, in device pixels: its top-left corner, its size on
// screen, and the scale (device pixels per picture pixel).
struct Ajustement {
    double echelle = 1;
    int gauche = 0;
    int haut = 0;
    int largeur = 0;
    int hauteur = 0;
};

// Size on screen of `taille` picture pixels at a scale: round(taille x echelle), at least 1.
inline int TailleEcran(int taille, double echelle) {
    return std::max(1, static_cast<int>(std::lround(taille * echelle)));
}

// The picture of largeurImage x hauteurImage fitted to a client area of largeurZone x
// hauteurZone device pixels: the largest scale at which it fits whole, aspect kept, never
// above 1 (a smaller picture shows at one picture pixel per device pixel); centred, the odd
// pixel left on the right or bottom, at the top-left when it does not fit at all.
Ajustement CalculerAjustement(int largeurImage, int hauteurImage, int largeurZone, int hauteurZone);

// The picture at one picture pixel per device pixel, at the top-left: the original view.
Ajustement AjustementUnPourUn(int largeurImage, int hauteurImage);

// A device position (relative to the client area) in picture pixels:
// floor((position - origine) / echelle). Positions off the picture give values outside it, as
// the mouse arithmetic expects while a button is held.
inline int VersImage(int position, int origine, double echelle) {
    if (echelle == 1)
        return position - origine;
    return static_cast<int>(std::floor((static_cast<double>(position) - origine) / echelle));
}

// A picture edge (a column or row boundary, in picture pixels) on screen, relative to the
// picture's top-left corner: round(bord x echelle). Outlines drawn there keep one device pixel.
inline int VersEcran(int bord, double echelle) {
    if (echelle == 1)
        return bord;
    return static_cast<int>(std::lround(bord * echelle));
}

} // namespace zelvane

/*
 * Fits a picture by choosing one scale for both axes, then deriving its rounded size and its
 * centring margins from that scale.
 */
#include "base/Ajustement.h"

#include <algorithm>
#include <cmath>

namespace zelvane {

Ajustement CalculerAjustement(int largeurImage, int hauteurImage, int largeurZone,
                              int hauteurZone) {
    // An empty picture gets the default placement, of zero size, before its dimensions can be used
    // as divisors.
    if (largeurImage <= 0 || hauteurImage <= 0)
        return {};
    const double echelle =
        std::min({1.0, std::max(1, largeurZone) / static_cast<double>(largeurImage),
                  std::max(1, hauteurZone) / static_cast<double>(hauteurImage)});
    // For example 6000 x 4000 in 1920 x 1080: min(1, 0.32, 0.27) = 0.27, hence 1620 x 1080 placed
    // at (150, 0).
    Ajustement a;
    a.echelle = echelle;
    // The renderer sizes the view the same way: round(W x echelle) never exceeds the zone.
    a.largeur = TailleEcran(largeurImage, echelle);
    a.hauteur = TailleEcran(hauteurImage, echelle);
    a.gauche = std::max(0, (largeurZone - a.largeur) / 2);
    a.haut = std::max(0, (hauteurZone - a.hauteur) / 2);
    return a;
}

Ajustement AjustementUnPourUn(int largeurImage, int hauteurImage) {
    return {1.0, 0, 0, largeurImage, hauteurImage};
}

} // namespace zelvane

/*
 * Places a window at the right edge of the usable area, 32 pixels below the given top.
 */
#include "core/Placement.h"

#include <algorithm>

namespace zelvane {

QPoint PlacementFenetreOutils(const QRect& zoneUtile, QSize cadre, int hautPrincipale) {
    const long long droite = static_cast<long long>(zoneUtile.left()) + zoneUtile.width();
    const long long bas = static_cast<long long>(zoneUtile.top()) + zoneUtile.height();
    long long x = droite - cadre.width();
    long long y = static_cast<long long>(hautPrincipale) + 32;
    y = std::min(y, bas - cadre.height());
    // The left and top limits come last, so an oversized frame keeps its top-left corner visible.
    x = std::max<long long>(x, zoneUtile.left());
    y = std::max<long long>(y, zoneUtile.top());
    return {static_cast<int>(x), static_cast<int>(y)};
}

} // namespace zelvane

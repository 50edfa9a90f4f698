// Where the windows of the program go on the screen, as plain geometry.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace zelvane {

// The tool window's place: its frame flush with the right edge of the usable area, its frame's
// top 32 pixels below the main window's frame top; then moved as little as needed for the whole
// frame, title bar included, to lie within the usable area (its left and top edges win when the
// frame is larger than the area). Returns the frame's top-left corner, as QWidget::move takes it.
QPoint PlacementFenetreOutils(const QRect& zoneUtile, QSize cadre, int hautPrincipale);

} // namespace zelvane

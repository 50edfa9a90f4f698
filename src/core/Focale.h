// One focal length of the configured list: what the configuration file stores of it, and the
// frame margins computed for the current picture.
#pragma once

#include <QString>

namespace zelvane {

struct TFoc {
    int Selection = 0; // 1: selected (a frame and a zoom position); any other value: not selected
    QString Focale;    // millimetres, as the user typed it
    int Angle = 0;     // angle of view, whole degrees
    int MargeX = 0;    // frame inset from the left and right edges, picture pixels
    int MargeY = 0;    // frame inset from the top and bottom edges, picture pixels
};

} // namespace zelvane

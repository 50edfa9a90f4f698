// What a reader learns about a picture besides its pixels: the metadata the view and the optics
// use, and whether the file held the whole picture.
#pragma once

namespace zelvane {

struct InfosImage {
    // Exif orientation as read from the file (1 to 8; 0 when absent or unusable). The store
    // already holds the upright picture: nothing after the load turns it again.
    int orientation = 0;
    // Exif FocalLength in millimetres as the camera wrote it; 0 when absent or not a focal length
    // (FocaleAdmise).
    double focale = 0;
    // Exif FocalLengthIn35mmFilm in millimetres; 0 when absent or not a focal length.
    double focale35 = 0;
    // Crop factor of the camera's sensor from the Exif focal plane tags (FacteurCapteurExif);
    // 0 when they do not give one.
    double facteurCapteur = 0;
    // The coded data ended before the last row or the last scan: what decoded is shown.
    bool tronquee = false;
    // The picture is a preview the camera embedded, smaller than its sensor: the caption says so
    // with the store's size.
    bool apercuReduit = false;
};

// Diagonal of the 24 x 36 format, in millimetres.
inline constexpr double kDiagonale24x36Mm = 43.27;

// The longest focal length taken from a file, in millimetres.
inline constexpr double kFocaleMaxMm = 5000;

// A focal length a file gives is one in (1, 5000] mm; anything else (0, the 1.0 some phones write
// as a placeholder, a wrapped-round 4.29e9, NaN) is no focal length at all: 0.
constexpr double FocaleAdmise(double mm) {
    return mm > 1 && mm <= kFocaleMaxMm ? mm : 0;
}

} // namespace zelvane

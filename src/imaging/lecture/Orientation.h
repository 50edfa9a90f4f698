// Turning a decoded picture upright according to its Exif orientation, so that everything after
// the load sees the picture as the photographer framed it.
#pragma once

#include "imaging/TamponImage.h"

namespace zelvane {

// Exif orientation (1 to 8) of the stored picture: where its first row and first column belong.
// 1 is upright; 2 mirrored left-right; 3 turned half a turn; 4 mirrored top-bottom; 5 mirrored
// along the main diagonal (transposed); 6 to be turned a quarter clockwise; 7 mirrored along the
// other diagonal; 8 to be turned a quarter anticlockwise. Any other value leaves the picture as
// it is.
//
// Makes `image` upright. 2 to 4 work in place; 5 to 8 swap width and height through the second
// store `travail`, whose block is reused when large enough (fresh memory costs its page faults,
// more than the turn itself) and which receives the former block. When no block can be had, the
// picture stays as stored and false is returned (never a refusal: the picture can still be
// shown).
bool RedresserImage(TamponImage& image, int orientation, TamponImage& travail);

// True for the orientations that change the stored picture (2 to 8).
constexpr bool ChangeLImage(int orientation) {
    return orientation >= 2 && orientation <= 8;
}

// True for the orientations that swap width and height (5 to 8).
constexpr bool QuartDeTour(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

// Whether the upright picture's columns (rows) run the other way from the stored picture's: a
// grid laid on the stored picture (a JPEG's 8 x 8 blocks) then starts at the upright picture's
// last column (row).
constexpr bool ColonnesInversees(int orientation) {
    return orientation == 2 || orientation == 3 || orientation == 6 || orientation == 7;
}
constexpr bool LignesInversees(int orientation) {
    return orientation == 3 || orientation == 4 || orientation == 7 || orientation == 8;
}

} // namespace zelvane

// Windows bitmap decoding: 1, 2, 4, 8, 16, 24 and 32 bits per pixel, RLE4 and RLE8, bit fields,
// OS/2 and Windows headers up to V5, bottom-up and top-down rows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/TamponImage.h"

namespace zelvane {

// Decodes the bitmap held in memory into `destination` (24-bit BGR). Pixels the file does not
// define (RLE skips, data that ends early, palette indices beyond the palette) come out black.
// Throws Erreur (French text) for files that are not bitmaps or use an unsupported variant.
void LireBmp(const std::uint8_t* octets, std::size_t taille, TamponImage& destination);

} // namespace zelvane

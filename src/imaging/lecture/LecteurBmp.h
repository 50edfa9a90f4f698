// Windows bitmap decoding: 1, 2, 4, 8, 16, 24 and 32 bits per pixel, RLE4 and RLE8, bit fields,
// OS/2 and Windows headers up to V5, bottom-up and top-down rows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/TamponImage.h"
#include "imaging/lecture/InfosImage.h"
#include "imaging/lecture/SourceOctets.h"

namespace zelvane {

// Decodes the bitmap into `destination` (24-bit BGR), reading the source row by row. Pixels
// the file does not define (RLE skips, data that ends early, palette indices beyond the
// palette) come out black; `infos->tronquee` tells when the pixel data ended early. Throws
// Erreur (French text) for files that are not bitmaps, use an unsupported variant, or are
// uncompressed and shorter than half the bytes of their rows (forged sizes).
void LireBmp(SourceOctets& source, TamponImage& destination, InfosImage* infos = nullptr);
void LireBmp(const std::uint8_t* octets, std::size_t taille, TamponImage& destination,
             InfosImage* infos = nullptr);

} // namespace zelvane

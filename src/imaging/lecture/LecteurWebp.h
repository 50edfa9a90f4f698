// WebP decoding through libwebp's incremental decoder, straight into the picture store.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/TamponImage.h"
#include "imaging/lecture/SourceOctets.h"

namespace zelvane {

// Decodes the still WebP picture (lossy or lossless) into `destination` (24-bit BGR), feeding
// the decoder the source piece by piece; alpha is composed over black. `exif` receives the EXIF
// chunk (the TIFF structure), or is emptied. Animations, files cut short or damaged and pictures
// beyond the byte cap (from the header) are refused (Erreur, French text).
void LireWebp(SourceOctets& source, TamponImage& destination, std::vector<std::uint8_t>* exif);

} // namespace zelvane

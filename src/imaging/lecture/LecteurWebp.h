// WebP decoding through libwebp's incremental decoder, straight into the picture store.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/TamponImage.h"
#include "imaging/lecture/InfosImage.h"
#include "imaging/lecture/SourceOctets.h"

namespace zelvane {

// Decodes the still WebP picture (lossy or lossless) into `destination` (24-bit BGR), feeding
// the decoder the source piece by piece; alpha is composed over black. `exif` receives the EXIF
// chunk (the TIFF structure) when it is one a JPEG could carry, or is emptied. A file cut short
// gives the rows the decoder made of it, black below, and `infos->tronquee`. Animations, files
// cut before any row or damaged and pictures beyond the byte cap (from the header) are refused
// (Erreur, French text).
void LireWebp(SourceOctets& source, TamponImage& destination, std::vector<std::uint8_t>* exif,
              InfosImage* infos = nullptr);

// The EXIF chunk of an extended file (the TIFF structure), found without decoding anything;
// emptied when there is none or it is larger than kOctetsExifMax.
void LireExifWebp(SourceOctets& source, std::vector<std::uint8_t>& exif);

} // namespace zelvane

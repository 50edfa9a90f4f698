// PNG decoding through libpng, straight into the picture store's rows.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/TamponImage.h"
#include "imaging/lecture/InfosImage.h"
#include "imaging/lecture/SourceOctets.h"

namespace zelvane {

// Decodes the PNG into `destination` (24-bit BGR), reading the source as it goes: 8 and 16 bits
// (scaled with rounding), palette, grey, transparency composed over black. `exif` receives the
// eXIf chunk (the TIFF structure), or is emptied. A file cut short within its pixels gives the
// rows it held whole, black below, or for an interlaced file what its complete passes give, and
// `infos->tronquee`; cut before that, or damaged, it is refused (Erreur, French text), as is a
// picture beyond the byte cap, from its header. Nothing after the last row is read.
void LirePng(SourceOctets& source, TamponImage& destination, std::vector<std::uint8_t>* exif,
             InfosImage* infos = nullptr);

// The eXIf chunk wherever it lies (before or after the pixels), found without decoding anything;
// emptied when there is none or it is larger than kOctetsExifMax.
void LireExifPng(SourceOctets& source, std::vector<std::uint8_t>& exif);

} // namespace zelvane

// JPEG decoding through libjpeg, straight into the picture store's rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/TamponImage.h"

namespace zelvane {

// Limits against forged files. Real encoders write about ten progressive scans; a forged file
// can make each of thousands of empty scans cost a pass over the whole picture.
constexpr int kScansMaxJpeg = 100;
// libjpeg's own memory. It only matters for progressive and multi-scan files, whose coefficients
// are held for the whole picture (2 bytes per sample: 3 to 6 bytes per pixel); 1 GiB covers a
// 150-megapixel 4:4:4 progressive photo. Beyond, the file is refused before allocating.
constexpr long kMemoireJpegMax = 1L << 30;

// Decodes the JPEG held in memory into `destination` (24-bit BGR). Greyscale becomes grey,
// CMYK and YCCK (inverted, as image editors write them) become RGB. A file that ends early or
// holds corrupt data gives what could be decoded. Throws Erreur (French text) when the data
// cannot be decoded at all or goes beyond the size, memory or scan limits.
// `exif`, when given, receives the Exif block of the first APP1 marker that holds one (the bytes
// after "Exif\0\0"), or is emptied when there is none.
void LireJpeg(const std::uint8_t* octets, std::size_t taille, TamponImage& destination,
              std::vector<std::uint8_t>* exif = nullptr);

} // namespace zelvane

// JPEG decoding through libjpeg, straight into the picture store's rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "imaging/InfosImage.h"
#include "imaging/SourceOctets.h"
#include "imaging/TamponImage.h"

namespace zelvane {

// Limits against forged files. Real encoders write about ten progressive scans; a forged file
// can make each of thousands of empty scans cost a pass over the whole picture.
constexpr int kScansMaxJpeg = 100;
// Huffman-coded pictures beyond this many pixels must hold at least one bit per 8 x 8 block of
// luma: a file too short for that is forged, and refused before anything is allocated.
// (Arithmetic coding is exempt: a complete, flat 10000 x 10000 picture fits in 208 bytes.)
constexpr std::int64_t kPixelsSansMinimumJpeg = 100'000'000;

// Decodes the JPEG into `destination` (24-bit BGR), reading the source as it goes. Greyscale
// becomes grey, CMYK and YCCK (inverted, as image editors write them) become RGB. A file that
// ends early or holds corrupt data gives what could be decoded; `infos->tronquee` then tells
// whether the coded data ended before the last row or the last scan. libjpeg's own memory is
// bounded by what the store leaves of kMemoireDecodageMax. Throws Erreur (French text) when the
// data cannot be decoded at all or goes beyond the size, memory or scan limits.
// `exif`, when given, receives the Exif block of the first APP1 marker that holds one (the bytes
// after "Exif\0\0"), or is emptied when there is none.
void LireJpeg(SourceOctets& source, TamponImage& destination, InfosImage* infos = nullptr,
              std::vector<std::uint8_t>* exif = nullptr);
void LireJpeg(const std::uint8_t* octets, std::size_t taille, TamponImage& destination,
              InfosImage* infos = nullptr, std::vector<std::uint8_t>* exif = nullptr);

// As LireJpeg, for a picture shown while it decodes. A progressive file is decoded in libjpeg's
// buffered-image mode: `approximation` is called once with a store of its own (the callee takes
// it) holding the full-size picture the first scan gives; then every scan is read and the final
// pixels, the same bytes LireJpeg gives, go into `destination`. Any other file is decoded as
// LireJpeg does, without a call.
using AvisApproximationJpeg = std::function<void(TamponImage&& approximation)>;
void LireJpegProgressif(SourceOctets& source, TamponImage& destination, InfosImage* infos,
                        std::vector<std::uint8_t>* exif,
                        const AvisApproximationJpeg& approximation);

} // namespace zelvane

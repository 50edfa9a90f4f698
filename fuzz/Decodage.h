// What the picture readers' fuzz targets share: the picture size beyond which an input is not
// decoded (the fuzzer's own memory and speed, far below the program's cap), and the checks
// every decoding must pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "imaging/TamponImage.h"

namespace zelvane::fuzz {

// 2 megapixels: 6 MB of store, decoded twice per input. A larger store is refused through the
// readers' allocation seam (the reader then reports a lack of memory): the pixel cap and
// libjpeg's memory limit are the unit tests' part, and large stores would only slow the
// search down. Headers claiming more are read all the same, so that the refusals made from the
// header (forged sizes, the byte cap) are searched too.
constexpr std::uint64_t kPixelsMaxFuzz = std::uint64_t{1} << 21;

// Whether libjpeg itself could take more than the budget for this file, out of the seam's
// sight: a multi-scan file claiming more than kPixelsMaxFuzz, whose coefficients libjpeg holds
// for the whole picture, unless the reader refuses it as forged before decoding (Huffman
// coding, over 100 megapixels, under a bit per block).
bool TropCouteuxJpeg(const std::uint8_t* octets, std::size_t taille);

// Runs a decoding and checks what it gives. A refusal must be an Erreur with a readable
// message (handed to `refus` for further checks). A success must give a store of a positive
// size with every padding byte at 0, and decoding again over the bitwise complement of the
// first result must give the same bytes: a byte the reader leaves unwritten would show the
// memory's earlier content on screen.
void VerifierDecodage(const std::function<void(TamponImage&)>& decoder,
                      const std::function<void(const std::string&)>& refus = {});

} // namespace zelvane::fuzz

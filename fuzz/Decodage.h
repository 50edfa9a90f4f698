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

// 2 megapixels: 6 MB of store, decoded twice per input. Larger claims are the unit tests' part
// (the pixel cap, libjpeg's memory limit); here they would only slow the search down.
constexpr std::uint64_t kPixelsMaxFuzz = std::uint64_t{1} << 21;

// The number of pixels the header claims, 0 when there is no header to read.
std::uint64_t PixelsJpeg(const std::uint8_t* octets, std::size_t taille);
std::uint64_t PixelsBmp(const std::uint8_t* octets, std::size_t taille);

// Runs a decoding and checks what it gives. A refusal must be an Erreur with a readable
// message (handed to `refus` for further checks). A success must give a store of a positive
// size with every padding byte at 0, and decoding again over the bitwise complement of the
// first result must give the same bytes: a byte the reader leaves unwritten would show the
// memory's earlier content on screen.
void VerifierDecodage(const std::function<void(TamponImage&)>& decoder,
                      const std::function<void(const std::string&)>& refus = {});

} // namespace zelvane::fuzz

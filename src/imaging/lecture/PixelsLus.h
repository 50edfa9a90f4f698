// Pixel conversions the PNG, TIFF and WebP readers share: 16-bit samples to 8 bits, alpha
// composed over black, and the black rows of a file cut short.
#pragma once

#include <cstdint>
#include <cstring>

#include "imaging/TamponImage.h"

namespace zelvane {

// v x 255 / 65535 rounded to nearest (no value falls half-way): 255 -> 1, 65280 -> 254. The same
// as libpng's png_set_scale_16.
constexpr std::uint8_t Sur8Bits(std::uint32_t v) {
    return static_cast<std::uint8_t>((v * 255u + 32767u) / 65535u);
}

// A colour of opacity `a` over black: c x a / 255 rounded to nearest.
constexpr std::uint8_t SurNoir(std::uint32_t c, std::uint32_t a) {
    return static_cast<std::uint8_t>((c * a + 127u) / 255u);
}

// A row of blue, green, red, alpha pixels composed over black into blue, green, red.
inline void ComposerSurNoir(const std::uint8_t* bgra, std::uint8_t* bgr, int largeur) {
    for (int x = 0; x < largeur; ++x, bgra += 4, bgr += 3) {
        bgr[0] = SurNoir(bgra[0], bgra[3]);
        bgr[1] = SurNoir(bgra[1], bgra[3]);
        bgr[2] = SurNoir(bgra[2], bgra[3]);
    }
}

// The store's rows from `debut` on, which no data of a file cut short reached: black.
inline void Noircir(TamponImage& destination, int debut) {
    for (int y = debut; y < destination.hauteur(); ++y)
        std::memset(destination.ligne(y), 0,
                    static_cast<std::size_t>(destination.octetsParLigne()));
}

} // namespace zelvane

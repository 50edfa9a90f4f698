// Division of 16-bit unsigned integers by a divisor known only when running: a multiply by a
// 16-bit constant, two shifts, a subtraction and an add, exact for every numerator 0..65535
// (Granlund and Montgomery's method with a rounded-up 17-bit multiplier whose top bit is
// handled by the add). The vector kernels apply the same steps to every lane.
#pragma once

#include <cstdint>

namespace zelvane::simd {

struct DiviseurU16 {
    std::uint16_t multiplicateur = 1;
    int decalage1 = 0;
    int decalage2 = 0;

    // n / d, as the vector kernels compute it.
    constexpr std::uint16_t Diviser(std::uint16_t n) const {
        const unsigned t = (unsigned{multiplicateur} * n) >> 16;
        return static_cast<std::uint16_t>((t + ((n - t) >> decalage1)) >> decalage2);
    }
};

// For 1 <= d <= 65535: with l = ceil(log2 d), the multiplier is 2^16 (2^l - d) / d rounded down,
// plus 1, and the shifts 1 and l - 1 (0 and 0 for d = 1).
constexpr DiviseurU16 PreparerDivision(std::uint32_t d) {
    int l = 0;
    while ((std::uint32_t{1} << l) < d) {
        ++l;
    }
    DiviseurU16 r;
    r.multiplicateur = static_cast<std::uint16_t>(
        ((std::uint64_t{1} << 16) * ((std::uint64_t{1} << l) - d)) / d + 1);
    r.decalage1 = l < 1 ? l : 1;
    r.decalage2 = l > 1 ? l - 1 : 0;
    return r;
}

} // namespace zelvane::simd

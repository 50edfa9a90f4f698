// The two integer helpers of the retouching operations, and the byte clamp they make together.
// Every operation that can leave the byte range clamps through BornerOctet.
#pragma once

#include <cstdint>

namespace zelvane {

constexpr std::int32_t Mini(std::int32_t a, std::int32_t b) {
    return a < b ? a : b;
}

constexpr std::int32_t Maxi(std::int32_t a, std::int32_t b) {
    return a > b ? a : b;
}

// Maxi(0, Mini(255, v)): values above 255 become 255, values below 0 become 0.
constexpr std::uint8_t BornerOctet(std::int32_t v) {
    return static_cast<std::uint8_t>(Maxi(0, Mini(255, v)));
}

} // namespace zelvane

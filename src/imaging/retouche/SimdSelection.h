// Byte shuffle masks for blocks of 16 pixels (48 bytes held in three 16-byte vectors), built
// when compiling from a description of where each byte comes from.
#pragma once

#include <cstdint>

namespace zelvane::simd {

// Gathers 16 bytes out of a block: byte i of the result is byte source(i) of the block (0..47),
// or 0 where source(i) is negative. masques[k] is the shuffle mask applied to vector k (0x80
// gives 0), and bit k of sources says whether vector k gives anything at all.
struct Selection {
    std::uint8_t masques[3][16];
    unsigned sources;
};

template <class Source> constexpr Selection Selectionner(Source source) {
    Selection s{};
    for (auto& masque : s.masques) {
        for (auto& octet : masque) {
            octet = 0x80;
        }
    }
    for (int i = 0; i < 16; ++i) {
        const int o = source(i);
        if (o >= 0) {
            s.masques[o / 16][i] = static_cast<std::uint8_t>(o % 16);
            s.sources |= 1u << (o / 16);
        }
    }
    return s;
}

// The three selections that rebuild a whole block: vector j of the result is byte
// source(16 j + i) for i = 0..15.
struct Permutation48 {
    Selection vecteurs[3];
};

template <class Source> constexpr Permutation48 Permuter48(Source source) {
    return {{Selectionner([&](int i) { return source(i); }),
             Selectionner([&](int i) { return source(16 + i); }),
             Selectionner([&](int i) { return source(32 + i); })}};
}

} // namespace zelvane::simd

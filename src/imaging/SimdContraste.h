// Contrast and brightness kernel for one vector width, compiled once per instruction set by
// SimdPourChaqueJeu.h (no include guard, on purpose). Only the 64-byte width has one: a lookup
// in a 256-entry table per channel takes byte permutations across whole vectors (AVX-512 VBMI).
// Lane shuffles look up 16 entries at a time: sixteen shuffles per plane, tried on 32-byte
// vectors, ran a little slower than the portable loop.
#if ZELVANE_SIMD_OCTETS == 64

// Maps the bytes of every pixel through the table of their channel (blue, green, red). A
// permutation over two vectors looks up 128 entries: for each vector of a 64-pixel block, six of
// them give every byte's entry in the lower and upper half of each channel's table; blends with
// the block's fixed channel pattern keep each byte's own channel, and a blend on the byte's top
// bit its own half.
inline void AppliquerTables(int largeur, int hauteur, int octetsParLigne, uint8_t* octets,
                            const uint8_t* const tables[3]) {
    V t[3][4];
    for (int c = 0; c < 3; ++c) {
        for (int q = 0; q < 4; ++q) {
            t[c][q] = Charger(tables[c] + 64 * q);
        }
    }
    // vert[j], rouge[j]: the bytes of vector j of a block that are green, red.
    __mmask64 vert[3] = {}, rouge[3] = {};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 64; ++i) {
            const int c = (64 * j + i) % 3;
            (c == 1 ? vert[j] : rouge[j]) |= c == 0 ? 0 : __mmask64{1} << i;
        }
    }
    ParBlocs(largeur, hauteur, octetsParLigne, octets, [&](const uint8_t* p, uint8_t* q) {
        for (int j = 0; j < 3; ++j) {
            const V x = Charger(p + 64 * j);
            V moitie[2];
            for (int h = 0; h < 2; ++h) {
                const V b = _mm512_permutex2var_epi8(t[0][2 * h], x, t[0][2 * h + 1]);
                const V v = _mm512_permutex2var_epi8(t[1][2 * h], x, t[1][2 * h + 1]);
                const V r = _mm512_permutex2var_epi8(t[2][2 * h], x, t[2][2 * h + 1]);
                moitie[h] =
                    _mm512_mask_blend_epi8(rouge[j], _mm512_mask_blend_epi8(vert[j], b, v), r);
            }
            Stocker(q + 64 * j,
                    _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), moitie[0], moitie[1]));
        }
    });
}

#endif

// Contrast and brightness kernels for one vector width, compiled once per instruction set by
// SimdPourChaqueJeu.h (no include guard, on purpose). The 64-byte width looks a byte up in a
// 256-entry table per channel with byte permutations across whole vectors (AVX-512 VBMI); the
// 32-byte width with lane shuffles, 16 entries at a time, on the block's planes (or on the bytes
// as they lie, when the three channels share one table).
#if ZELVANE_SIMD_OCTETS == 32

// The 256 entries of a table as sixteen vectors: vector k holds entries 16 k .. 16 k + 15, in
// both lanes.
struct TableEnVecteurs {
    V morceaux[16];
};

inline TableEnVecteurs EnVecteurs(const uint8_t* table) {
    TableEnVecteurs t;
    for (int k = 0; k < 16; ++k) {
        t.morceaux[k] = Diffuser(table + 16 * k);
    }
    return t;
}

// Every byte of x looked up in the table. A shuffle looks up the byte's low four bits in one
// vector, and gives 0 where the index byte's top bit is set: with bit 4 of the byte moved into
// that top bit, and its opposite, the shuffles of vectors 2 m and 2 m + 1 each give their entry
// only where bit 4 names them, and an OR joins the pair. Blends on bits 5, 6 and 7 (each moved
// to the top of its byte by a shift of the 16-bit words) choose among the eight pairs. Two of
// the three levels of blends this way take the places of the eight blends of a fourth.
inline V Chercher(V x, const TableEnVecteurs& t) {
    const V haut = Repeter8(0x80);
    const V pair = Ou(Et(x, Repeter8(0x0F)), Et(_mm256_slli_epi16(x, 3), haut));
    const V impair = _mm256_xor_si256(pair, haut);
    V paires[8];
    for (int m = 0; m < 8; ++m) {
        paires[m] = Ou(Melanger(t.morceaux[2 * m], pair), Melanger(t.morceaux[2 * m + 1], impair));
    }
    const V bit5 = _mm256_slli_epi16(x, 2), bit6 = _mm256_slli_epi16(x, 1);
    V quarts[4];
    for (int k = 0; k < 4; ++k) {
        quarts[k] = Choisir(bit5, paires[2 * k], paires[2 * k + 1]);
    }
    const V moities[2] = {Choisir(bit6, quarts[0], quarts[1]), Choisir(bit6, quarts[2], quarts[3])};
    return Choisir(x, moities[0], moities[1]);
}

// Maps the bytes of every pixel through the table of their channel (blue, green, red): each
// block split into its planes, each plane looked up in its channel's table, and back.
inline void AppliquerTables(int largeur, int hauteur, int octetsParLigne, uint8_t* octets,
                            const uint8_t* const tables[3]) {
    const TableEnVecteurs t[3] = {EnVecteurs(tables[0]), EnVecteurs(tables[1]),
                                  EnVecteurs(tables[2])};
    const Plans plans;
    ParBlocs(largeur, hauteur, octetsParLigne, octets, [&](const uint8_t* p, uint8_t* q) {
        V x[3];
        plans.Lire(p, x);
        for (int c = 0; c < 3; ++c) {
            x[c] = Chercher(x[c], t[c]);
        }
        plans.Ecrire(q, x);
    });
}

// Maps every byte of every pixel through one table, the same for the three channels: the
// bytes are looked up where they lie, without splitting the block into planes.
inline void AppliquerTable(int largeur, int hauteur, int octetsParLigne, uint8_t* octets,
                           const uint8_t* table) {
    const TableEnVecteurs t = EnVecteurs(table);
    ParBlocs(largeur, hauteur, octetsParLigne, octets, [&](const uint8_t* p, uint8_t* q) {
        for (int j = 0; j < 3; ++j) {
            Stocker(q + 32 * j, Chercher(Charger(p + 32 * j), t));
        }
    });
}

#elif ZELVANE_SIMD_OCTETS == 64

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

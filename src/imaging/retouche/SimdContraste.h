// Contrast and brightness kernels for one vector width, compiled once per instruction set by
// SimdPourChaqueJeu.h (no include guard, on purpose). The 64-byte width looks a byte up in a
// 256-entry table per channel with byte permutations across whole vectors (AVX-512 VBMI); the
// 16- and 32-byte widths look up tables written by blocks (TableParBlocs) with lane shuffles by the
// byte's high and low four bits, on the block's bytes sorted by channel (or on the bytes as they
// lie, when the three channels share one table).
// The loops over a block's vectors and channels carry `#pragma GCC unroll`, and the kernels are
// flattened: at -O2 GCC would keep them as loops and calls, with the vectors going through memory
// (twice the time of the unrolled code).
#if ZELVANE_SIMD_OCTETS != 64

// A table by blocks (TableParBlocs) in vectors, and the bits of a byte's low four in the bit maps:
// puissances[0] bit l for l < 8, puissances[1] bit l - 8 for l >= 8.
// bornerBas, bornerHaut: whether tmin and tmax act (the saturations already give 0 and 255).
struct ParBlocsEnVecteurs {
    V lin, p, q, residu[2][2], puissances[2], tmin, tmax;
    bool bornerBas, bornerHaut;
};

inline ParBlocsEnVecteurs EnVecteurs(const TableParBlocs& t) {
    ParBlocsEnVecteurs v;
    v.lin = Diffuser(t.lin);
    v.p = Diffuser(t.p);
    v.q = Diffuser(t.q);
    for (int b = 0; b < 2; ++b) {
        v.residu[b][0] = Diffuser(t.residu[b]);
        v.residu[b][1] = Diffuser(t.residu[b] + 16);
    }
    uint8_t puissances[2][16];
    for (int l = 0; l < 16; ++l) {
        puissances[0][l] = static_cast<uint8_t>(l < 8 ? 1 << l : 0);
        puissances[1][l] = static_cast<uint8_t>(l < 8 ? 0 : 1 << (l - 8));
    }
    v.puissances[0] = Diffuser(puissances[0]);
    v.puissances[1] = Diffuser(puissances[1]);
    v.tmin = Repeter8(t.tmin);
    v.tmax = Repeter8(t.tmax);
    v.bornerBas = t.tmin != 0;
    v.bornerHaut = t.tmax != 255;
    return v;
}

// Every byte of x looked up in a table by blocks: nine shuffles by the byte's high and low four
// bits instead of sixteen and their blends. `Bits` is how many of the table's residue bit maps
// are in use (TableParBlocs::bits): the shuffles and additions of the others are left out.
template <int Bits> V Chercher(V x, const ParBlocsEnVecteurs& t) {
    const V quinze = Repeter8(0x0F);
    const V h = Et(DecalerD16<4>(x), quinze), l = Et(x, quinze);
    V w = Melanger(t.lin, l);
    if constexpr (Bits > 0) {
        const V un = Repeter8(1);
        const V bas = Melanger(t.puissances[0], l), haut = Melanger(t.puissances[1], l);
#pragma GCC unroll 4
        for (int b = 0; b < Bits; ++b) {
            const V r = Min8(
                Ou(Et(Melanger(t.residu[b][0], h), bas), Et(Melanger(t.residu[b][1], h), haut)),
                un);
            w = AjouterSat8(w, r);
            if (b == 1) {
                w = AjouterSat8(w, r);
            }
        }
    }
    V y = SoustraireSat8(AjouterSat8(Melanger(t.p, h), w), Melanger(t.q, h));
    if (t.bornerHaut) {
        y = Min8(y, t.tmax);
    }
    if (t.bornerBas) {
        y = Max8(y, t.tmin);
    }
    return y;
}

// Maps the bytes of every pixel through the table of their channel (blue, green, red). Every
// call within is inlined (flatten): at -O2, GCC would otherwise keep the block's lambda and the
// lookups as calls, with the vectors going through memory.
template <int Bits>
[[gnu::flatten]] void AppliquerTables(int largeur, int hauteur, int octetsParLigne, uint8_t* octets,
                                      const TableParBlocs tables[3]) {
    const ParBlocsEnVecteurs t[3] = {EnVecteurs(tables[0]), EnVecteurs(tables[1]),
                                     EnVecteurs(tables[2])};
    const CanauxParPosition canaux;
    ParBlocs(largeur, hauteur, octetsParLigne, octets, [&](const uint8_t* p, uint8_t* q) {
        V x[3];
        canaux.Lire(p, x);
#pragma GCC unroll 4
        for (int c = 0; c < 3; ++c) {
            x[c] = Chercher<Bits>(x[c], t[c]);
        }
        canaux.Ecrire(q, x);
    });
}

// Maps every byte of every pixel through one table, the same for the three channels: the bytes
// are looked up where they lie. Flattened, as above.
template <int Bits>
[[gnu::flatten]] void AppliquerTable(int largeur, int hauteur, int octetsParLigne, uint8_t* octets,
                                     const TableParBlocs& table) {
    const ParBlocsEnVecteurs t = EnVecteurs(table);
    ParBlocs(largeur, hauteur, octetsParLigne, octets, [&](const uint8_t* p, uint8_t* q) {
#pragma GCC unroll 4
        for (int j = 0; j < 3; ++j) {
            Stocker(q + sizeof(V) * j, Chercher<Bits>(Charger(p + sizeof(V) * j), t));
        }
    });
}

// The kernel for the number of residue bit maps the tables use (0, 1 or 2), for one table or
// three.
inline void AppliquerParBlocs(int largeur, int hauteur, int octetsParLigne, uint8_t* octets,
                              const TableParBlocs tables[3], bool uneTable, int bits) {
    const auto appliquer = [&](auto b) {
        constexpr int Bits = decltype(b)::value;
        if (uneTable) {
            AppliquerTable<Bits>(largeur, hauteur, octetsParLigne, octets, tables[0]);
        } else {
            AppliquerTables<Bits>(largeur, hauteur, octetsParLigne, octets, tables);
        }
    };
    if (bits == 0) {
        appliquer(std::integral_constant<int, 0>{});
    } else if (bits == 1) {
        appliquer(std::integral_constant<int, 1>{});
    } else {
        appliquer(std::integral_constant<int, 2>{});
    }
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

// Colour-effect kernel for one vector width, compiled once per instruction set by
// SimdPourChaqueJeu.h (no include guard, on purpose).

// PermuterPixels rebuilds every pixel from bytes of the same pixel (or 0): sources[c] is the
// channel (0 blue, 1 green, 2 red) that channel c takes, or -1 for 0. A byte shuffle of each
// block.
#if ZELVANE_SIMD_OCTETS == 64

// With byte permutations across whole vectors, on the block as loaded: the first vector of the
// result from the first two, the last from the last two, the second from the first two and, for
// the pixel it shares with the third, from the third.
inline void PermuterPixels(int largeur, int hauteur, int octetsParLigne, uint8_t* octets,
                           const int sources[3]) {
    const auto source = [&](int o) {
        return sources[o % 3] < 0 ? -1 : 3 * (o / 3) + sources[o % 3];
    };
    const Rassembleur192<0> r0([&](int o) { return source(o); });
    const Rassembleur192<0> r1([&](int o) { return source(64 + o); });
    const Rassembleur192<1> r2([&](int o) { return source(128 + o); });
    ParBlocs(largeur, hauteur, octetsParLigne, octets, [&](const uint8_t* p, uint8_t* q) {
        const V a[3] = {Charger(p), Charger(p + 64), Charger(p + 128)};
        Stocker(q, r0(a));
        Stocker(q + 64, r1(a));
        Stocker(q + 128, r2(a));
    });
}

#else

// A pixel's bytes can straddle two 16-byte vectors of a lane, so the first vector of a block may
// take from the second, the second from all three and the third from the last two.
inline void PermuterPixels(int largeur, int hauteur, int octetsParLigne, uint8_t* octets,
                           const int sources[3]) {
    const simd::Permutation48 permutation = simd::Permuter48(
        [&](int o) { return sources[o % 3] < 0 ? -1 : 3 * (o / 3) + sources[o % 3]; });
    const Permuteur<0b011, 0b111, 0b110> permuter(permutation);
    ParBlocs(largeur, hauteur, octetsParLigne, octets, [&](const uint8_t* p, uint8_t* q) {
        V a[3], b[3];
        ChargerBloc(p, a);
        permuter(a, b);
        StockerBloc(q, b);
    });
}

#endif

// Colour-effect kernel for one vector width, compiled once per instruction set by
// SimdPourChaqueJeu.h (no include guard, on purpose).

// Rebuilds every pixel from bytes of the same pixel (or 0): a byte shuffle of each block. A
// pixel's bytes can straddle two 16-byte vectors, so the first vector of a block may take from
// the second, the second from all three and the third from the last two.
inline void PermuterPixels(int largeur, int hauteur, int octetsParLigne, uint8_t* octets,
                           const simd::Permutation48& permutation) {
    const Permuteur<0b011, 0b111, 0b110> permuter(permutation);
    ParBlocs(largeur, hauteur, octetsParLigne, octets, [&](uint8_t* p) {
        V a[3], b[3];
        ChargerBloc(p, a);
        permuter(a, b);
        StockerBloc(p, b);
    });
}

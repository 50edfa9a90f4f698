// Mirror and black-and-white kernels for one vector width, compiled once per instruction set by
// SimdPourChaqueJeu.h (no include guard, on purpose). Pixel indices count pixels, not bytes.

// Byte o of a reversed block of 16 pixels comes from the same channel of pixel 15 - o / 3.
inline constexpr simd::Permutation48 TableInversion =
    simd::Permuter48([](int o) { return 45 - 3 * (o / 3) + o % 3; });

// Reverses the order of the PixelsParBloc pixels of a block: each lane reversed, then the lanes.
class Inverseur {
public:
    Inverseur() : permuteur_(TableInversion) {}
    void operator()(V a[3]) const {
        V b[3];
        permuteur_(a, b);
        for (int j = 0; j < 3; ++j) {
            a[j] = InverserVoies(b[j]);
        }
    }

private:
    Permuteur<TableInversion.vecteurs[0].sources, TableInversion.vecteurs[1].sources,
              TableInversion.vecteurs[2].sources>
        permuteur_;
};

// Reverses pixels g .. d - 1 of a row in place, a block from each end at a time. When the two
// blocks overlap (fewer than two blocks left) both are read before either is written, and each
// holds exactly its pixels of the reversed middle, so the overlap is written twice with the same
// bytes and the middle is done. Fewer than PixelsParBloc pixels are left to a narrower path, with
// g and d framing them.
inline void InverserMilieu(uint8_t* ligne, int& g, int& d) {
    const Inverseur inverser;
    while (d - g >= PixelsParBloc) {
        uint8_t* gauche = ligne + 3 * static_cast<std::size_t>(g);
        uint8_t* droite = ligne + 3 * static_cast<std::size_t>(d - PixelsParBloc);
        V a[3], b[3];
        ChargerBloc(gauche, a);
        ChargerBloc(droite, b);
        inverser(a);
        inverser(b);
        StockerBloc(gauche, b);
        StockerBloc(droite, a);
        if (d - g < 2 * PixelsParBloc) {
            g = d;
            return;
        }
        g += PixelsParBloc;
        d -= PixelsParBloc;
    }
}

// Copies source pixels 0 .. n - 1 onto cible pixels n - 1 .. 0; the two ranges never overlap.
// The last block overlaps the one before it and writes some pixels again, with the same bytes.
// Returns false, having done nothing, when n is less than a block.
inline bool CopierInverse(const uint8_t* source, uint8_t* cible, int n) {
    if (n < PixelsParBloc) {
        return false;
    }
    const Inverseur inverser;
    for (int i = 0;; i += PixelsParBloc) {
        if (i > n - PixelsParBloc) {
            i = n - PixelsParBloc;
        }
        V a[3];
        ChargerBloc(source + 3 * static_cast<std::size_t>(i), a);
        inverser(a);
        StockerBloc(cible + 3 * static_cast<std::size_t>(n - PixelsParBloc - i), a);
        if (i == n - PixelsParBloc) {
            return true;
        }
    }
}

// Black and white: for 8 pixels at a time, the pairs (blue, green) weighed by (10, 60) in one
// multiply-add and red widened to 16 bits and weighed by 30; the sum (at most 25500) divided by
// 100 as (s x 41944) >> 22, which is exact up to 25500; the grey bytes repeated three times.
inline constexpr simd::Selection GrisBleuVert[2] = {
    simd::Selectionner([](int i) { return 3 * (i / 2) + i % 2; }),
    simd::Selectionner([](int i) { return 24 + 3 * (i / 2) + i % 2; })};
inline constexpr simd::Selection GrisRouge[2] = {
    simd::Selectionner([](int i) { return i % 2 != 0 ? -1 : 3 * (i / 2) + 2; }),
    simd::Selectionner([](int i) { return i % 2 != 0 ? -1 : 26 + 3 * (i / 2); })};
inline constexpr simd::Selection GrisRepete[3] = {
    simd::Selectionner([](int i) { return i / 3; }),
    simd::Selectionner([](int i) { return (16 + i) / 3; }),
    simd::Selectionner([](int i) { return (32 + i) / 3; })};

inline void NoirEtBlanc(int largeur, int hauteur, int octetsParLigne, uint8_t* octets) {
    const Rassembleur<GrisBleuVert[0].sources> bleuVert0(GrisBleuVert[0]);
    const Rassembleur<GrisBleuVert[1].sources> bleuVert1(GrisBleuVert[1]);
    const Rassembleur<GrisRouge[0].sources> rouge0(GrisRouge[0]);
    const Rassembleur<GrisRouge[1].sources> rouge1(GrisRouge[1]);
    const V repete[3] = {Diffuser(GrisRepete[0].masques[0]), Diffuser(GrisRepete[1].masques[0]),
                         Diffuser(GrisRepete[2].masques[0])};
    const V poidsBleuVert = Repeter16(10 | 60 << 8), poidsRouge = Repeter16(30);
    const V magique = Repeter16(41944);
    ParBlocs(largeur, hauteur, octetsParLigne, octets, [&](uint8_t* p) {
        V a[3];
        ChargerBloc(p, a);
        const V s0 =
            Ajouter16(MaddUbs(bleuVert0(a), poidsBleuVert), MulBas16(rouge0(a), poidsRouge));
        const V s1 =
            Ajouter16(MaddUbs(bleuVert1(a), poidsBleuVert), MulBas16(rouge1(a), poidsRouge));
        const V gris =
            PaquetU16(DecalerD16<6>(MulHaut16(s0, magique)), DecalerD16<6>(MulHaut16(s1, magique)));
        const V b[3] = {Melanger(gris, repete[0]), Melanger(gris, repete[1]),
                        Melanger(gris, repete[2])};
        StockerBloc(p, b);
    });
}

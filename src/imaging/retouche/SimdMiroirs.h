// Mirror and black-and-white kernels for one vector width, compiled once per instruction set by
// SimdPourChaqueJeu.h (no include guard, on purpose). Pixel indices count pixels, not bytes.

// Exchanges the first bytes of two rows, with no working row; returns how many it exchanged, a
// multiple of the vector size, and leaves the fewer than sizeof(V) others to a narrower path.
inline std::size_t EchangerOctets(uint8_t* a, uint8_t* b, std::size_t n) {
    constexpr std::size_t T = sizeof(V);
    std::size_t i = 0;
    for (; i + 2 * T <= n; i += 2 * T) {
        const V a0 = Charger(a + i), a1 = Charger(a + i + T);
        const V b0 = Charger(b + i), b1 = Charger(b + i + T);
        Stocker(a + i, b0);
        Stocker(a + i + T, b1);
        Stocker(b + i, a0);
        Stocker(b + i + T, a1);
    }
    if (i + T <= n) {
        const V a0 = Charger(a + i), b0 = Charger(b + i);
        Stocker(a + i, b0);
        Stocker(b + i, a0);
        i += T;
    }
    return i;
}

// Byte o of a reversed block of 16 pixels comes from the same channel of pixel 15 - o / 3.
inline constexpr simd::Permutation48 TableInversion =
    simd::Permuter48([](int o) { return 45 - 3 * (o / 3) + o % 3; });

#if ZELVANE_SIMD_OCTETS == 64

// With byte permutations across the whole vector, a block of 64 pixels is reversed as loaded,
// with no lanes to rearrange: byte o of the result is byte 189 - 3 (o / 3) + o % 3 of the three
// vectors. The first vector of the result draws on the last two, the third on the first two,
// the second on all three (one byte from the third).
struct TablesInversion64 {
    uint8_t premier[64], second[64], secondTroisieme[64], troisieme[64];
    std::uint64_t masqueTroisieme;
};
inline constexpr TablesInversion64 TableInversion64 = [] {
    TablesInversion64 t{};
    for (int o = 0; o < 64; ++o) {
        auto source = [](int r) { return 189 - 3 * (r / 3) + r % 3; };
        t.premier[o] = static_cast<uint8_t>(source(o) - 64);
        const int s = source(64 + o);
        if (s >= 128) {
            t.secondTroisieme[o] = static_cast<uint8_t>(s - 128);
            t.masqueTroisieme |= std::uint64_t{1} << o;
        } else {
            t.second[o] = static_cast<uint8_t>(s);
        }
        t.troisieme[o] = static_cast<uint8_t>(source(128 + o));
    }
    return t;
}();

class Inverseur {
public:
    Inverseur()
        : premier_(Charger(TableInversion64.premier)), second_(Charger(TableInversion64.second)),
          secondTroisieme_(Charger(TableInversion64.secondTroisieme)),
          troisieme_(Charger(TableInversion64.troisieme)) {}
    static void Lire(const uint8_t* p, V a[3]) {
        a[0] = Charger(p);
        a[1] = Charger(p + 64);
        a[2] = Charger(p + 128);
    }
    static void Ecrire(uint8_t* p, const V a[3]) {
        Stocker(p, a[0]);
        Stocker(p + 64, a[1]);
        Stocker(p + 128, a[2]);
    }
    void operator()(V a[3]) const {
        const V b0 = _mm512_permutex2var_epi8(a[1], premier_, a[2]);
        const V b1 =
            _mm512_mask_permutexvar_epi8(_mm512_permutex2var_epi8(a[0], second_, a[1]),
                                         TableInversion64.masqueTroisieme, secondTroisieme_, a[2]);
        a[2] = _mm512_permutex2var_epi8(a[0], troisieme_, a[1]);
        a[0] = b0;
        a[1] = b1;
    }

private:
    V premier_, second_, secondTroisieme_, troisieme_;
};

#else

// Reverses the order of the PixelsParBloc pixels of a block: each lane reversed, then the lanes.
class Inverseur {
public:
    Inverseur() : permuteur_(TableInversion) {}
    static void Lire(const uint8_t* p, V a[3]) { ChargerBloc(p, a); }
    static void Ecrire(uint8_t* p, const V a[3]) { StockerBloc(p, a); }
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

#endif

// Reverses pixels g .. d - 1 of a row in place, a block from each end at a time. When the two
// blocks overlap (fewer than two blocks left) both are read before either is written, and each
// holds exactly its pixels of the reversed middle, so the overlap is written twice with the same
// bytes and the middle is done. Fewer than PixelsParBloc pixels are left to a narrower path, with
// g and d framing them.
//
// The right-hand block walks down through memory, which the processor does not fetch ahead on its
// own as it does rising addresses: it is asked to, 6 KB ahead (found by measurement on a
// 24-megapixel picture; a prefetch never faults, wherever it points).
inline void InverserMilieu(uint8_t* ligne, int& g, int& d) {
    constexpr std::uintptr_t Avance = 6144;
    const Inverseur inverser;
    while (d - g >= PixelsParBloc) {
        uint8_t* gauche = ligne + 3 * static_cast<std::size_t>(g);
        uint8_t* droite = ligne + 3 * static_cast<std::size_t>(d - PixelsParBloc);
        for (int o = 0; o < OctetsParBloc; o += 64) {
            _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(droite) +
                                                       static_cast<std::uintptr_t>(o) - Avance),
                         _MM_HINT_T0);
        }
        V a[3], b[3];
        inverser.Lire(gauche, a);
        inverser.Lire(droite, b);
        inverser(a);
        inverser(b);
        inverser.Ecrire(gauche, b);
        inverser.Ecrire(droite, a);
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
        inverser.Lire(source + 3 * static_cast<std::size_t>(i), a);
        inverser(a);
        inverser.Ecrire(cible + 3 * static_cast<std::size_t>(n - PixelsParBloc - i), a);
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

#if ZELVANE_SIMD_OCTETS == 64

// The same on 64 pixels with byte permutations across whole vectors: the pairs and the red of
// pixels 0..31 from the block's first two vectors, of pixels 32..63 from its last two; the grey
// of each pixel, the low byte of a 16-bit lane, spread to its three bytes by one permutation per
// vector.
inline void NoirEtBlanc(int largeur, int hauteur, int octetsParLigne, uint8_t* octets) {
    const Rassembleur192<0> bleuVert0([](int i) { return 3 * (i / 2) + i % 2; });
    const Rassembleur192<1> bleuVert1([](int i) { return 96 + 3 * (i / 2) + i % 2; });
    const Rassembleur192<0> rouge0([](int i) { return i % 2 != 0 ? -1 : 3 * (i / 2) + 2; });
    const Rassembleur192<1> rouge1([](int i) { return i % 2 != 0 ? -1 : 98 + 3 * (i / 2); });
    const Rassembleur192<0> repete[3] = {
        Rassembleur192<0>([](int o) { return 2 * (o / 3); }),
        Rassembleur192<0>([](int o) { return 2 * ((64 + o) / 3); }),
        Rassembleur192<0>([](int o) { return 2 * ((128 + o) / 3); })};
    const V poidsBleuVert = Repeter16(10 | 60 << 8), poidsRouge = Repeter16(30);
    const V magique = Repeter16(41944);
    ParBlocs(largeur, hauteur, octetsParLigne, octets, [&](const uint8_t* p, uint8_t* q) {
        const V a[3] = {Charger(p), Charger(p + 64), Charger(p + 128)};
        const V s0 =
            Ajouter16(MaddUbs(bleuVert0(a), poidsBleuVert), MulBas16(rouge0(a), poidsRouge));
        const V s1 =
            Ajouter16(MaddUbs(bleuVert1(a), poidsBleuVert), MulBas16(rouge1(a), poidsRouge));
        const V gris[3] = {DecalerD16<6>(MulHaut16(s0, magique)),
                           DecalerD16<6>(MulHaut16(s1, magique)), Zero()};
        for (int j = 0; j < 3; ++j) {
            Stocker(q + 64 * j, repete[j](gris));
        }
    });
}

#else

inline void NoirEtBlanc(int largeur, int hauteur, int octetsParLigne, uint8_t* octets) {
    const Rassembleur<GrisBleuVert[0].sources> bleuVert0(GrisBleuVert[0]);
    const Rassembleur<GrisBleuVert[1].sources> bleuVert1(GrisBleuVert[1]);
    const Rassembleur<GrisRouge[0].sources> rouge0(GrisRouge[0]);
    const Rassembleur<GrisRouge[1].sources> rouge1(GrisRouge[1]);
    const V repete[3] = {Diffuser(GrisRepete[0].masques[0]), Diffuser(GrisRepete[1].masques[0]),
                         Diffuser(GrisRepete[2].masques[0])};
    const V poidsBleuVert = Repeter16(10 | 60 << 8), poidsRouge = Repeter16(30);
    const V magique = Repeter16(41944);
    ParBlocs(largeur, hauteur, octetsParLigne, octets, [&](const uint8_t* p, uint8_t* q) {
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
        StockerBloc(q, b);
    });
}

#endif

// Conditional colour kernels for one vector width, compiled once per instruction set by
// SimdPourChaqueJeu.h (no include guard, on purpose). A block is split into its blue, green and
// red planes (each pixel's bytes at one position of the three; on 16- and 32-byte vectors the
// pixels in an order of their own, PlansAlignes), the test gives a mask of the matching pixels,
// the transformation new planes, and a blend keeps the others as they were.
// The loops over channels, halves and groups carry `#pragma GCC unroll`, and AffecterSi and the
// AVX-512 AffecterComposee are flattened: at -O2 GCC would keep them as loops and calls, with the
// vectors going through memory (twice the time of the unrolled code, 2.4 times on AVX-512).

// Zero in the lanes where a - b is at least the precision p (0..255). With the saturating
// differences u = a -. b and w = b -. a, a - b is u - w and one of the two is 0, so a - b >= p
// exactly when w is 0 and p -. u is 0.
inline V Ecart(V a, V b, V precision) {
    return Ou(SoustraireSat8(b, a), SoustraireSat8(precision, SoustraireSat8(a, b)));
}

// Grey of every pixel: 30 R + 60 G + 10 B in 16 bits (at most 25500), divided by 100 as
// (s x 41944) >> 22, exact up to 25500.
inline void Gris(const V x[3], V n[3]) {
    const V zero = Zero(), magique = Repeter16(41944);
    V g[2];
#pragma GCC unroll 4
    for (int h = 0; h < 2; ++h) {
        const V b = h == 0 ? Bas8(x[0], zero) : Haut8(x[0], zero);
        const V v = h == 0 ? Bas8(x[1], zero) : Haut8(x[1], zero);
        const V r = h == 0 ? Bas8(x[2], zero) : Haut8(x[2], zero);
        const V s = Ajouter16(Ajouter16(MulBas16(r, Repeter16(30)), MulBas16(v, Repeter16(60))),
                              MulBas16(b, Repeter16(10)));
        g[h] = DecalerD16<6>(MulHaut16(s, magique));
    }
    n[0] = n[1] = n[2] = PaquetU16(g[0], g[1]);
}

// The result planes of the composed colour that keep their own channel (ComposeeVectorielle::
// garde: (100 X) / 100 = X), to which their constant is added, and the sum clamped, by two
// saturating byte operations.
class CanauxGardes {
public:
    explicit CanauxGardes(const ComposeeVectorielle& c) {
        for (int k = 0; k < 3; ++k) {
            garde_[k] = c.garde[k];
            const int constante = c.constante[k];
            ajout_[k] = Repeter8(static_cast<uint8_t>(constante > 0 ? constante : 0));
            retrait_[k] = Repeter8(static_cast<uint8_t>(constante < 0 ? -constante : 0));
        }
    }
    bool operator[](int k) const { return garde_[k]; }
    V Appliquer(int k, V x) const { return SoustraireSat8(AjouterSat8(x, ajout_[k]), retrait_[k]); }

private:
    V ajout_[3], retrait_[3];
    bool garde_[3];
};

// The composed colour. Each plane widened to 16 bits and paired, red with green, blue with 0, in
// 32-bit lanes, so that one multiply-add per pair gives the weighted sums in 32 bits. The sum S
// (whose size stays far below 2^21 within the weights' bounds) is exact as a float; multiplied by
// a float a hair above 0.01 and truncated, it gives S / 100 truncated toward zero: an exact
// quotient k comes out at least k, and any other stays, after rounding, within 10^-4 of S / 100,
// which lies at least 0.01 from the next whole number. Then the constant, in 16 bits, and the
// clamp of the packing.
class Composee {
public:
    explicit Composee(const ComposeeVectorielle& c) : gardes_(c) {
        for (int k = 0; k < 3; ++k) {
            rougeVert_[k] = Repeter32(static_cast<std::int32_t>(c.rougeVert[k]));
            bleu_[k] = Repeter32(static_cast<std::int32_t>(c.bleu[k]));
            constante_[k] = Repeter16(static_cast<uint16_t>(c.constante[k]));
        }
    }
    void operator()(const V x[3], V n[3]) const {
        const V zero = Zero();
        const F centieme = RepeterF(CentiemeParExces);
        V rv[4], b[4];
#pragma GCC unroll 4
        for (int h = 0; h < 2; ++h) {
            const V b16 = h == 0 ? Bas8(x[0], zero) : Haut8(x[0], zero);
            const V v16 = h == 0 ? Bas8(x[1], zero) : Haut8(x[1], zero);
            const V r16 = h == 0 ? Bas8(x[2], zero) : Haut8(x[2], zero);
            rv[2 * h] = Bas16(r16, v16);
            rv[2 * h + 1] = Haut16(r16, v16);
            b[2 * h] = Bas16(b16, zero);
            b[2 * h + 1] = Haut16(b16, zero);
        }
#pragma GCC unroll 4
        for (int k = 0; k < 3; ++k) {
            if (gardes_[k]) {
                n[k] = gardes_.Appliquer(k, x[k]);
                continue;
            }
            V q[4];
#pragma GCC unroll 4
            for (int g = 0; g < 4; ++g) {
                const V s = Ajouter32(Madd16(rv[g], rougeVert_[k]), Madd16(b[g], bleu_[k]));
                q[g] = TronquerF(MulF(VersFlottants(s), centieme));
            }
            n[k] = PaquetU16(Ajouter16(PaquetS32(q[0], q[1]), constante_[k]),
                             Ajouter16(PaquetS32(q[2], q[3]), constante_[k]));
        }
    }

private:
    V rougeVert_[3], bleu_[3], constante_[3];
    CanauxGardes gardes_;
};

#if ZELVANE_SIMD_OCTETS != 64

// The composed colour when every weighted sum fits in 16 bits (ComposeeVectorielle::courte: for
// each result plane, its positive weights sum to at most 128 and its negative ones to at least
// -128, so S and the red and green part of it lie within +-128 x 255 = +-32640). Red and green
// interleaved as bytes meet their weights, as signed bytes, in one multiply-add of byte pairs
// into 16 bits (whose sum cannot saturate within that bound), blue in a 16-bit multiply. S / 100
// truncated toward zero is then (S x 5243) >> 19, less the sign (-1 for negative S): 5243 / 2^19
// exceeds 1 / 100 by 2.3 x 10^-7 relative, which adds less than 0.008 to S / 100, whose fractional
// part is a whole number of hundredths. The product's high half comes from one signed multiply, the
// rest from arithmetic shifts. What a plane's weights allow is left out: the blue product when its
// weight is 0, the sign when no weight is negative (S is then never negative), and everything when
// the plane keeps its own channel.
// A plane whose weights are all positive and sum beyond 128 (ComposeeVectorielle::positive) takes
// its sum S (up to 76500) from three unsigned 16-bit products added with unsigned saturation:
// exact up to 65535, and 65535 beyond, where S / 100 plus any constant (at least -255) is above
// 255 either way. Then S / 100 = (S >> 2) / 25, and (S >> 2) / 25 is (X x 41944) >> 20 for X up
// to 16383: 41944 / 2^20 exceeds 1 / 25 by 9.2 x 10^-7, which adds less than 0.016 to X / 25,
// whose fractional part is a whole number of 25ths.
// AvecPositives: whether any plane takes the unsigned sum (a kernel of its own, so that the
// others' loop stays as small as it was).
template <bool AvecPositives> class ComposeeCourte {
public:
    explicit ComposeeCourte(const ComposeeVectorielle& c) : gardes_(c) {
        for (int k = 0; k < 3; ++k) {
            const auto octet = [](std::uint32_t poids) {
                return static_cast<uint16_t>(static_cast<uint8_t>(poids & 0xFF));
            };
            rougeVert_[k] = Repeter16(
                static_cast<uint16_t>(octet(c.rougeVert[k]) | octet(c.rougeVert[k] >> 16) << 8));
            bleu_[k] = Repeter16(static_cast<uint16_t>(c.bleu[k]));
            constante_[k] = Repeter16(static_cast<uint16_t>(c.constante[k]));
            // The weights on planes 0 blue, 1 green, 2 red.
            const int poids[3] = {static_cast<std::int16_t>(c.bleu[k]),
                                  static_cast<std::int16_t>(c.rougeVert[k] >> 16),
                                  static_cast<std::int16_t>(c.rougeVert[k])};
            avecBleu_[k] = poids[0] != 0;
            positif_[k] = poids[0] >= 0 && poids[1] >= 0 && poids[2] >= 0;
            positive_[k] = c.positive[k] && !c.garde[k];
        }
    }
    void operator()(const V x[3], V n[3]) const {
        const V zero = Zero(), magique = Repeter16(5243);
        const V rv[2] = {Bas8(x[2], x[1]), Haut8(x[2], x[1])};
        const V b[2] = {Bas8(x[0], zero), Haut8(x[0], zero)};
#pragma GCC unroll 4
        for (int k = 0; k < 3; ++k) {
            if (gardes_[k]) {
                n[k] = gardes_.Appliquer(k, x[k]);
                continue;
            }
            if constexpr (AvecPositives) {
                if (positive_[k]) {
                    const V mots[3][2] = {{b[0], b[1]},
                                          {Bas8(x[1], zero), Haut8(x[1], zero)},
                                          {Bas8(x[2], zero), Haut8(x[2], zero)}};
                    n[k] = Positive(k, mots);
                    continue;
                }
            }
            V q[2];
#pragma GCC unroll 4
            for (int h = 0; h < 2; ++h) {
                V s = MaddUbs(rv[h], rougeVert_[k]);
                if (avecBleu_[k]) {
                    s = Ajouter16(s, MulBas16(b[h], bleu_[k]));
                }
                q[h] = DecalerDA16<3>(MulHautSigne16(s, magique));
                if (!positif_[k]) {
                    q[h] = Soustraire16(q[h], DecalerDA16<15>(s));
                }
                q[h] = Ajouter16(q[h], constante_[k]);
            }
            n[k] = PaquetU16(q[0], q[1]);
        }
    }

private:
    // Result plane k from its unsigned sum, given the planes widened to 16 bits (mots[c][h]:
    // plane c, low or high half); its weights on red and green are the bytes of rougeVert_ (both
    // positive here).
    V Positive(int k, const V mots[3][2]) const {
        const V rouge = Et(rougeVert_[k], Repeter16(0x00FF)), vert = DecalerD16<8>(rougeVert_[k]);
        V q[2];
#pragma GCC unroll 4
        for (int h = 0; h < 2; ++h) {
            V s = AjouterSatU16(MulBas16(mots[2][h], rouge), MulBas16(mots[1][h], vert));
            if (avecBleu_[k]) {
                s = AjouterSatU16(s, MulBas16(mots[0][h], bleu_[k]));
            }
            q[h] = Ajouter16(DecalerD16<4>(MulHaut16(DecalerD16<2>(s), Repeter16(41944))),
                             constante_[k]);
        }
        return PaquetU16(q[0], q[1]);
    }
#if ZELVANE_SIMD_OCTETS == 16
    static V MulHautSigne16(V a, V b) {
        return _mm_mulhi_epi16(a, b);
    }
    template <int N> static V DecalerDA16(V a) {
        return _mm_srai_epi16(a, N);
    }
    static V AjouterSatU16(V a, V b) {
        return _mm_adds_epu16(a, b);
    }
#else
    static V MulHautSigne16(V a, V b) {
        return _mm256_mulhi_epi16(a, b);
    }
    template <int N> static V DecalerDA16(V a) {
        return _mm256_srai_epi16(a, N);
    }
    static V AjouterSatU16(V a, V b) {
        return _mm256_adds_epu16(a, b);
    }
#endif
    V rougeVert_[3], bleu_[3], constante_[3];
    CanauxGardes gardes_;
    bool avecBleu_[3], positif_[3], positive_[3];
};

#endif

// A colour turned into another: each result plane is a plane of the pixel or the larger of two.
class EnCouleur {
public:
    explicit EnCouleur(const CouleurVectorielle& c) : c_(c) {}
    void operator()(const V x[3], V n[3]) const {
#pragma GCC unroll 4
        for (int k = 0; k < 3; ++k) {
            n[k] = Max8(x[c_.sources[k][0]], x[c_.sources[k][1]]);
        }
    }

private:
    CouleurVectorielle c_;
};

// Every call within is inlined (flatten): at -O2, GCC would otherwise keep the block's lambda,
// the planes and the transformation as calls, with the vectors going through memory.
template <class Transformer>
[[gnu::flatten]] void AffecterSi(int largeur, int hauteur, int octetsParLigne, uint8_t* octets,
                                 const TestVectoriel& test, const Transformer& transformer) {
#if ZELVANE_SIMD_OCTETS == 64
    const Plans plans;
#else
    const PlansAlignes plans;
#endif
    const V zero = Zero(), precision = Repeter8(test.precision);
    ParBlocs(largeur, hauteur, octetsParLigne, octets, [&](const uint8_t* p, uint8_t* q) {
        V x[3], n[3];
        plans.Lire(p, x);
        const V passe = Egal8(
            Ou(Ecart(x[test.a1], x[test.b1], precision), Ecart(x[test.a2], x[test.b2], precision)),
            zero);
        transformer(x, n);
#pragma GCC unroll 4
        for (int k = 0; k < 3; ++k) {
            n[k] = Choisir(passe, x[k], n[k]);
        }
        plans.Ecrire(q, n);
    });
}

#if ZELVANE_SIMD_OCTETS == 64

// The composed colour on AVX-512, without planes: each pixel widened to a 32-bit lane (blue,
// green, red, and a byte weighed 0) by a byte permutation, so that one multiply-add of bytes
// into 32 bits (VNNI) gives a weighted sum, for the three new channels as for the two
// differences of the test. The division as in Composee, with the conversion to float folded in:
// accumulated onto the bits of the float 1.5 x 2^23, a sum S (|S| < 2^22) gives the bits of the
// float 1.5 x 2^23 + S, and one fused multiply-add of that by the hundredth, less 1.5 x 2^23
// times the hundredth (a float, exactly), rounds S times the hundredth once, as the
// multiplication of Composee does. The three results of 16 pixels packed
// to bytes with the constant and the clamp, put back in their pixels' lanes, blended with the
// pixels as they were, and the 32-bit lanes narrowed back to three bytes by permutations.
[[gnu::flatten]] inline void AffecterComposee(int largeur, int hauteur, int octetsParLigne,
                                              uint8_t* octets, const TestVectoriel& test,
                                              const ComposeeVectorielle& c) {
    // Pixels 16 g .. 16 g + 15 of a block lie within bytes 48 g .. 48 g + 47, in two of its three
    // vectors: the first two for g = 0 and 1, the last two for g = 2 and 3.
    alignas(64) uint8_t table[64];
    V elargir[4];
    for (int g = 0; g < 4; ++g) {
        const int premier = g < 2 ? 0 : 64;
        for (int o = 0; o < 64; ++o) {
            const int canal = o % 4 < 3 ? o % 4 : 2;
            table[o] = static_cast<uint8_t>(48 * g + 3 * (o / 4) + canal - premier);
        }
        elargir[g] = Charger(table);
    }
    // Byte o of vector j of the block: pixel (64 j + o) / 3 of the four widened vectors.
    V retrecir[3];
    for (int j = 0; j < 3; ++j) {
        for (int o = 0; o < 64; ++o) {
            const int pixel = (64 * j + o) / 3, canal = (64 * j + o) % 3;
            table[o] = static_cast<uint8_t>(64 * (pixel / 16 - (j == 2 ? 2 : j)) +
                                            4 * (pixel % 16) + canal);
        }
        retrecir[j] = Charger(table);
    }
    // Per 16-byte lane, after packing two groups of 16 pixels: blue of its 4 pixels, green, red
    // of the first group, red of the second. Back to the pixels' lanes, for either group.
    V entrelacer[2];
    for (int g = 0; g < 2; ++g) {
        for (int o = 0; o < 16; ++o) {
            const int canal = o % 4, pixel = o / 4;
            table[o] = static_cast<uint8_t>(canal == 3  ? 0x80
                                            : canal < 2 ? 4 * canal + pixel
                                                        : 8 + 4 * g + pixel);
        }
        entrelacer[g] = Diffuser(table);
    }
    // Weights as signed bytes in each 32-bit lane: blue, green, red, nothing.
    // (Capturing, so that no function pointer conversion is made: GCC would compile that
    // outside the instruction set of this region.)
    const auto poids = [&](int b, int v, int r) {
        return Repeter32(static_cast<std::int32_t>(static_cast<uint8_t>(b) |
                                                   static_cast<uint8_t>(v) << 8 |
                                                   static_cast<uint8_t>(r) << 16));
    };
    const auto difference = [&](int a, int b) {
        int w[3] = {0, 0, 0};
        w[a] = 1;
        w[b] = -1;
        return poids(w[0], w[1], w[2]);
    };
    const V ecart1 = difference(test.a1, test.b1), ecart2 = difference(test.a2, test.b2);
    V canaux[3];
    for (int k = 0; k < 3; ++k) {
        const auto mot = [](std::uint32_t m, int moitie) {
            return static_cast<int>(static_cast<std::int16_t>(m >> (16 * moitie)));
        };
        canaux[k] = poids(mot(c.bleu[k], 0), mot(c.rougeVert[k], 1), mot(c.rougeVert[k], 0));
    }
    // After packing, per lane: 4 words blue then 4 green; 4 words red twice.
    uint16_t mots[8];
    for (int i = 0; i < 8; ++i) {
        mots[i] = static_cast<uint16_t>(c.constante[i / 4]);
    }
    std::memcpy(table, mots, sizeof mots);
    const V constantesBV = Diffuser(table);
    const V constantesR = Repeter16(static_cast<uint16_t>(c.constante[2]));
    const V precision = Repeter32(test.precision), zero = Zero();
    const V virgule = Repeter32(0x4B400000); // the bits of 1.5 x 2^23
    const F centieme = RepeterF(CentiemeParExces);
    const F retrait = RepeterF(-12582912.0f * CentiemeParExces);
    const auto diviser = [&](V pixels, V poidsCanal) {
        const V s = _mm512_dpbusd_epi32(virgule, pixels, poidsCanal);
        return TronquerF(_mm512_fmadd_ps(_mm512_castsi512_ps(s), centieme, retrait));
    };
    ParBlocs(largeur, hauteur, octetsParLigne, octets, [&](const uint8_t* p, uint8_t* q) {
        const V a[3] = {Charger(p), Charger(p + 64), Charger(p + 128)};
        V d[4];
#pragma GCC unroll 2
        for (int g0 = 0; g0 < 4; g0 += 2) {
            V pixels[2], bleuVert[2], rouge[2];
            __mmask16 passe[2];
#pragma GCC unroll 2
            for (int i = 0; i < 2; ++i) {
                const int g = g0 + i;
                pixels[i] = g < 2 ? _mm512_permutex2var_epi8(a[0], elargir[g], a[1])
                                  : _mm512_permutex2var_epi8(a[1], elargir[g], a[2]);
                passe[i] = _mm512_mask_cmpge_epi32_mask(
                    _mm512_cmpge_epi32_mask(_mm512_dpbusd_epi32(zero, pixels[i], ecart1),
                                            precision),
                    _mm512_dpbusd_epi32(zero, pixels[i], ecart2), precision);
                bleuVert[i] = Ajouter16(
                    PaquetS32(diviser(pixels[i], canaux[0]), diviser(pixels[i], canaux[1])),
                    constantesBV);
                rouge[i] = diviser(pixels[i], canaux[2]);
            }
            // The reds of both groups packed together.
            const V rouges = Ajouter16(PaquetS32(rouge[0], rouge[1]), constantesR);
#pragma GCC unroll 2
            for (int i = 0; i < 2; ++i) {
                const V nouveaux = Melanger(PaquetU16(bleuVert[i], rouges), entrelacer[i]);
                d[g0 + i] = _mm512_mask_blend_epi32(passe[i], pixels[i], nouveaux);
            }
        }
        Stocker(q, _mm512_permutex2var_epi8(d[0], retrecir[0], d[1]));
        Stocker(q + 64, _mm512_permutex2var_epi8(d[1], retrecir[1], d[2]));
        Stocker(q + 128, _mm512_permutex2var_epi8(d[2], retrecir[2], d[3]));
    });
}

#endif

inline void AffecterSi(int largeur, int hauteur, int octetsParLigne, uint8_t* octets,
                       const AffectationVectorielle& a) {
    switch (a.transformation) {
    case Transformation::NoirEtBlanc:
        AffecterSi(largeur, hauteur, octetsParLigne, octets, a.test, Gris);
        break;
    case Transformation::CouleurComposee:
#if ZELVANE_SIMD_OCTETS == 64
        AffecterComposee(largeur, hauteur, octetsParLigne, octets, a.test, a.composee);
#else
        if (a.composee.courte) {
            const bool positives =
                a.composee.positive[0] || a.composee.positive[1] || a.composee.positive[2];
            if (positives) {
                AffecterSi(largeur, hauteur, octetsParLigne, octets, a.test,
                           ComposeeCourte<true>(a.composee));
            } else {
                AffecterSi(largeur, hauteur, octetsParLigne, octets, a.test,
                           ComposeeCourte<false>(a.composee));
            }
        } else {
            AffecterSi(largeur, hauteur, octetsParLigne, octets, a.test, Composee(a.composee));
        }
#endif
        break;
    default:
        AffecterSi(largeur, hauteur, octetsParLigne, octets, a.test, EnCouleur(a.couleur));
        break;
    }
}

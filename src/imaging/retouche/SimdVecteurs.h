// The vector operations the pixel kernels are written with, for one vector width. This header is
// included once per width, inside that width's namespace and instruction-set region (see
// SimdPourChaqueJeu.h), with ZELVANE_SIMD_OCTETS set to 16, 32 or 64: the kernels are written once
// and compiled three times. No include guard, on purpose.
//
// The byte shuffles, unpacks and packs work within each 16-byte lane, as they do in all three
// sets; a "block" is 16 pixels (48 bytes) per lane, so 16, 32 or 64 pixels, and the kernels that
// shuffle keep each lane's 16 pixels in that lane. On 64-byte vectors, byte permutations across
// the whole vector (VBMI) take the place of lane shuffles where that saves work.

using std::uint16_t;
using std::uint8_t;

#if ZELVANE_SIMD_OCTETS == 16

using V = __m128i;
using F = __m128;
constexpr int Voies = 1;

inline V Charger(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const V*>(p));
}
inline void Stocker(uint8_t* p, V v) {
    _mm_storeu_si128(reinterpret_cast<V*>(p), v);
}
inline V Diffuser(const uint8_t* table16) {
    return Charger(table16);
}
inline V Zero() {
    return _mm_setzero_si128();
}
inline V Repeter8(uint8_t x) {
    return _mm_set1_epi8(static_cast<char>(x));
}
inline V Repeter16(uint16_t x) {
    return _mm_set1_epi16(static_cast<short>(x));
}
inline V Repeter32(std::int32_t x) {
    return _mm_set1_epi32(x);
}
inline V Ou(V a, V b) {
    return _mm_or_si128(a, b);
}
inline V Et(V a, V b) {
    return _mm_and_si128(a, b);
}
inline V Melanger(V a, V m) {
    return _mm_shuffle_epi8(a, m);
}
inline V Ajouter16(V a, V b) {
    return _mm_add_epi16(a, b);
}
inline V Ajouter32(V a, V b) {
    return _mm_add_epi32(a, b);
}
inline V AjouterSat8(V a, V b) {
    return _mm_adds_epu8(a, b);
}
inline V SoustraireSat8(V a, V b) {
    return _mm_subs_epu8(a, b);
}
inline V SoustraireSat16(V a, V b) {
    return _mm_subs_epu16(a, b);
}
inline V Soustraire16(V a, V b) {
    return _mm_sub_epi16(a, b);
}
inline V MulBas16(V a, V b) {
    return _mm_mullo_epi16(a, b);
}
inline V MulHaut16(V a, V b) {
    return _mm_mulhi_epu16(a, b);
}
inline V MaddUbs(V octets, V coefficients) {
    return _mm_maddubs_epi16(octets, coefficients);
}
inline V Madd16(V a, V b) {
    return _mm_madd_epi16(a, b);
}
template <int N> V DecalerD16(V a) {
    return _mm_srli_epi16(a, N);
}
inline V DecalerD16(V a, __m128i n) {
    return _mm_srl_epi16(a, n);
}
inline V PaquetU16(V a, V b) {
    return _mm_packus_epi16(a, b);
}
inline V PaquetS32(V a, V b) {
    return _mm_packs_epi32(a, b);
}
inline V Bas8(V a, V b) {
    return _mm_unpacklo_epi8(a, b);
}
inline V Haut8(V a, V b) {
    return _mm_unpackhi_epi8(a, b);
}
inline V Bas16(V a, V b) {
    return _mm_unpacklo_epi16(a, b);
}
inline V Haut16(V a, V b) {
    return _mm_unpackhi_epi16(a, b);
}
inline V Min8(V a, V b) {
    return _mm_min_epu8(a, b);
}
inline V Max8(V a, V b) {
    return _mm_max_epu8(a, b);
}
inline V Min16(V a, V b) {
    return _mm_min_epu16(a, b);
}
inline V Egal8(V a, V b) {
    return _mm_cmpeq_epi8(a, b);
}
// Bytes of b where the mask byte's high bit is set, of a elsewhere.
inline V Choisir(V masque, V a, V b) {
    return _mm_blendv_epi8(a, b, masque);
}
inline F VersFlottants(V a) {
    return _mm_cvtepi32_ps(a);
}
inline F RepeterF(float x) {
    return _mm_set1_ps(x);
}
inline F MulF(F a, F b) {
    return _mm_mul_ps(a, b);
}
inline F AjouterF(F a, F b) {
    return _mm_add_ps(a, b);
}
inline V TronquerF(F a) {
    return _mm_cvttps_epi32(a);
}

// The three vectors of a block: lane k of vector j holds bytes 48 k + 16 j .. + 15.
inline void ChargerBloc(const uint8_t* p, V a[3]) {
    a[0] = Charger(p);
    a[1] = Charger(p + 16);
    a[2] = Charger(p + 32);
}
inline void StockerBloc(uint8_t* p, const V a[3]) {
    Stocker(p, a[0]);
    Stocker(p + 16, a[1]);
    Stocker(p + 32, a[2]);
}
inline V InverserVoies(V a) {
    return a;
}

#elif ZELVANE_SIMD_OCTETS == 32

using V = __m256i;
using F = __m256;
constexpr int Voies = 2;

inline V Charger(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const V*>(p));
}
inline void Stocker(uint8_t* p, V v) {
    _mm256_storeu_si256(reinterpret_cast<V*>(p), v);
}
inline V Diffuser(const uint8_t* table16) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table16)));
}
inline V Zero() {
    return _mm256_setzero_si256();
}
inline V Repeter8(uint8_t x) {
    return _mm256_set1_epi8(static_cast<char>(x));
}
inline V Repeter16(uint16_t x) {
    return _mm256_set1_epi16(static_cast<short>(x));
}
inline V Repeter32(std::int32_t x) {
    return _mm256_set1_epi32(x);
}
inline V Ou(V a, V b) {
    return _mm256_or_si256(a, b);
}
inline V Et(V a, V b) {
    return _mm256_and_si256(a, b);
}
inline V Melanger(V a, V m) {
    return _mm256_shuffle_epi8(a, m);
}
inline V Ajouter16(V a, V b) {
    return _mm256_add_epi16(a, b);
}
inline V Ajouter32(V a, V b) {
    return _mm256_add_epi32(a, b);
}
inline V AjouterSat8(V a, V b) {
    return _mm256_adds_epu8(a, b);
}
inline V SoustraireSat8(V a, V b) {
    return _mm256_subs_epu8(a, b);
}
inline V SoustraireSat16(V a, V b) {
    return _mm256_subs_epu16(a, b);
}
inline V Soustraire16(V a, V b) {
    return _mm256_sub_epi16(a, b);
}
inline V MulBas16(V a, V b) {
    return _mm256_mullo_epi16(a, b);
}
inline V MulHaut16(V a, V b) {
    return _mm256_mulhi_epu16(a, b);
}
inline V MaddUbs(V octets, V coefficients) {
    return _mm256_maddubs_epi16(octets, coefficients);
}
inline V Madd16(V a, V b) {
    return _mm256_madd_epi16(a, b);
}
template <int N> V DecalerD16(V a) {
    return _mm256_srli_epi16(a, N);
}
inline V DecalerD16(V a, __m128i n) {
    return _mm256_srl_epi16(a, n);
}
inline V PaquetU16(V a, V b) {
    return _mm256_packus_epi16(a, b);
}
inline V PaquetS32(V a, V b) {
    return _mm256_packs_epi32(a, b);
}
inline V Bas8(V a, V b) {
    return _mm256_unpacklo_epi8(a, b);
}
inline V Haut8(V a, V b) {
    return _mm256_unpackhi_epi8(a, b);
}
inline V Bas16(V a, V b) {
    return _mm256_unpacklo_epi16(a, b);
}
inline V Haut16(V a, V b) {
    return _mm256_unpackhi_epi16(a, b);
}
inline V Min8(V a, V b) {
    return _mm256_min_epu8(a, b);
}
inline V Max8(V a, V b) {
    return _mm256_max_epu8(a, b);
}
inline V Min16(V a, V b) {
    return _mm256_min_epu16(a, b);
}
inline V Egal8(V a, V b) {
    return _mm256_cmpeq_epi8(a, b);
}
inline V Choisir(V masque, V a, V b) {
    return _mm256_blendv_epi8(a, b, masque);
}
inline F VersFlottants(V a) {
    return _mm256_cvtepi32_ps(a);
}
inline F RepeterF(float x) {
    return _mm256_set1_ps(x);
}
inline F MulF(F a, F b) {
    return _mm256_mul_ps(a, b);
}
inline F AjouterF(F a, F b) {
    return _mm256_add_ps(a, b);
}
inline V TronquerF(F a) {
    return _mm256_cvttps_epi32(a);
}

// 96 bytes: lane 0 of the three vectors holds bytes 0..47, lane 1 bytes 48..95.
inline void ChargerBloc(const uint8_t* p, V a[3]) {
    const V l0 = Charger(p), l1 = Charger(p + 32), l2 = Charger(p + 64);
    a[0] = _mm256_blend_epi32(l0, l1, 0xF0);        // bytes 0..15, 48..63
    a[1] = _mm256_permute2x128_si256(l0, l2, 0x21); // bytes 16..31, 64..79
    a[2] = _mm256_blend_epi32(l1, l2, 0xF0);        // bytes 32..47, 80..95
}
inline void StockerBloc(uint8_t* p, const V a[3]) {
    Stocker(p, _mm256_permute2x128_si256(a[0], a[1], 0x20));
    Stocker(p + 32, _mm256_blend_epi32(a[2], a[0], 0xF0));
    Stocker(p + 64, _mm256_permute2x128_si256(a[1], a[2], 0x31));
}
inline V InverserVoies(V a) {
    return _mm256_permute4x64_epi64(a, 0x4E);
}

#elif ZELVANE_SIMD_OCTETS == 64

// Where GCC's intrinsic leaves the unused part of its result "undefined", which its own headers
// then flag as uninitialised, the zero-masking form with every lane selected is used instead.

using V = __m512i;
using F = __m512;
constexpr int Voies = 4;

inline V Charger(const uint8_t* p) {
    return _mm512_loadu_si512(p);
}
inline void Stocker(uint8_t* p, V v) {
    _mm512_storeu_si512(p, v);
}
inline V Diffuser(const uint8_t* table16) {
    return _mm512_maskz_broadcast_i32x4(0xFFFF,
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(table16)));
}
inline V Zero() {
    return _mm512_setzero_si512();
}
inline V Repeter8(uint8_t x) {
    return _mm512_set1_epi8(static_cast<char>(x));
}
inline V Repeter16(uint16_t x) {
    return _mm512_set1_epi16(static_cast<short>(x));
}
inline V Repeter32(std::int32_t x) {
    return _mm512_set1_epi32(x);
}
inline V Ou(V a, V b) {
    return _mm512_or_si512(a, b);
}
inline V Et(V a, V b) {
    return _mm512_and_si512(a, b);
}
inline V Melanger(V a, V m) {
    return _mm512_shuffle_epi8(a, m);
}
inline V Ajouter16(V a, V b) {
    return _mm512_add_epi16(a, b);
}
inline V Ajouter32(V a, V b) {
    return _mm512_add_epi32(a, b);
}
inline V AjouterSat8(V a, V b) {
    return _mm512_adds_epu8(a, b);
}
inline V SoustraireSat8(V a, V b) {
    return _mm512_subs_epu8(a, b);
}
inline V SoustraireSat16(V a, V b) {
    return _mm512_subs_epu16(a, b);
}
inline V Soustraire16(V a, V b) {
    return _mm512_sub_epi16(a, b);
}
inline V MulBas16(V a, V b) {
    return _mm512_mullo_epi16(a, b);
}
inline V MulHaut16(V a, V b) {
    return _mm512_mulhi_epu16(a, b);
}
inline V MaddUbs(V octets, V coefficients) {
    return _mm512_maddubs_epi16(octets, coefficients);
}
inline V Madd16(V a, V b) {
    return _mm512_madd_epi16(a, b);
}
template <int N> V DecalerD16(V a) {
    return _mm512_srli_epi16(a, N);
}
inline V DecalerD16(V a, __m128i n) {
    return _mm512_srl_epi16(a, n);
}
inline V PaquetU16(V a, V b) {
    return _mm512_packus_epi16(a, b);
}
inline V PaquetS32(V a, V b) {
    return _mm512_packs_epi32(a, b);
}
inline V Bas8(V a, V b) {
    return _mm512_unpacklo_epi8(a, b);
}
inline V Haut8(V a, V b) {
    return _mm512_unpackhi_epi8(a, b);
}
inline V Bas16(V a, V b) {
    return _mm512_unpacklo_epi16(a, b);
}
inline V Haut16(V a, V b) {
    return _mm512_unpackhi_epi16(a, b);
}
inline V Min8(V a, V b) {
    return _mm512_min_epu8(a, b);
}
inline V Max8(V a, V b) {
    return _mm512_max_epu8(a, b);
}
inline V Min16(V a, V b) {
    return _mm512_min_epu16(a, b);
}
inline V Egal8(V a, V b) {
    return _mm512_movm_epi8(_mm512_cmpeq_epi8_mask(a, b));
}
inline V Choisir(V masque, V a, V b) {
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(masque), a, b);
}
inline F VersFlottants(V a) {
    return _mm512_maskz_cvtepi32_ps(0xFFFF, a);
}
inline F RepeterF(float x) {
    return _mm512_set1_ps(x);
}
inline F MulF(F a, F b) {
    return _mm512_mul_ps(a, b);
}
inline F AjouterF(F a, F b) {
    return _mm512_add_ps(a, b);
}
inline V TronquerF(F a) {
    return _mm512_maskz_cvttps_epi32(0xFFFF, a);
}

// 192 bytes as twelve 16-byte pieces: lane k of vector j holds piece 3 k + j.
inline void ChargerBloc(const uint8_t* p, V a[3]) {
    const V l0 = Charger(p), l1 = Charger(p + 64), l2 = Charger(p + 128);
    // 64-bit words: 0..7 of the first source, 8..15 of the second.
    a[0] = _mm512_mask_permutexvar_epi64(
        _mm512_permutex2var_epi64(l0, _mm512_setr_epi64(0, 1, 6, 7, 12, 13, 0, 0), l1), 0xC0,
        _mm512_setr_epi64(0, 0, 0, 0, 0, 0, 2, 3), l2);
    a[1] = _mm512_mask_permutexvar_epi64(
        _mm512_permutex2var_epi64(l0, _mm512_setr_epi64(2, 3, 8, 9, 14, 15, 0, 0), l1), 0xC0,
        _mm512_setr_epi64(0, 0, 0, 0, 0, 0, 4, 5), l2);
    a[2] = _mm512_mask_permutexvar_epi64(
        _mm512_permutex2var_epi64(l0, _mm512_setr_epi64(4, 5, 10, 11, 0, 0, 0, 0), l1), 0xF0,
        _mm512_setr_epi64(0, 0, 0, 0, 0, 1, 6, 7), l2);
}
inline void StockerBloc(uint8_t* p, const V a[3]) {
    Stocker(p, _mm512_mask_permutexvar_epi64(
                   _mm512_permutex2var_epi64(a[0], _mm512_setr_epi64(0, 1, 8, 9, 0, 0, 2, 3), a[1]),
                   0x30, _mm512_setr_epi64(0, 0, 0, 0, 0, 1, 0, 0), a[2]));
    Stocker(p + 64,
            _mm512_mask_permutexvar_epi64(
                _mm512_permutex2var_epi64(a[1], _mm512_setr_epi64(2, 3, 10, 11, 0, 0, 4, 5), a[2]),
                0x30, _mm512_setr_epi64(0, 0, 0, 0, 4, 5, 0, 0), a[0]));
    Stocker(p + 128,
            _mm512_mask_permutexvar_epi64(
                _mm512_permutex2var_epi64(a[2], _mm512_setr_epi64(4, 5, 14, 15, 0, 0, 6, 7), a[0]),
                0x30, _mm512_setr_epi64(0, 0, 0, 0, 6, 7, 0, 0), a[1]));
}
inline V InverserVoies(V a) {
    return _mm512_maskz_shuffle_i64x2(0xFF, a, a, 0x1B);
}

#else
#error "ZELVANE_SIMD_OCTETS: 16, 32 or 64"
#endif

constexpr int PixelsParBloc = 16 * Voies;
constexpr int OctetsParBloc = 3 * PixelsParBloc;

// A gathering of 16 bytes out of a block (see simd::Selection), the masks in vectors. Sources,
// known when compiling, names the input vectors that give anything: only those are shuffled.
template <unsigned Sources> class Rassembleur {
public:
    explicit Rassembleur(const simd::Selection& s) {
        for (int k = 0; k < 3; ++k) {
            masques_[k] = Diffuser(s.masques[k]);
        }
    }
    V operator()(const V a[3]) const {
        V r = Zero();
        for (int k = 0; k < 3; ++k) {
            if (Sources & (1u << k)) {
                r = Ou(r, Melanger(a[k], masques_[k]));
            }
        }
        return r;
    }

private:
    V masques_[3];
};

// A whole block rebuilt by three gatherings (see simd::Permutation48).
template <unsigned S0, unsigned S1, unsigned S2> class Permuteur {
public:
    explicit Permuteur(const simd::Permutation48& p)
        : r0_(p.vecteurs[0]), r1_(p.vecteurs[1]), r2_(p.vecteurs[2]) {}
    void operator()(const V a[3], V b[3]) const {
        b[0] = r0_(a);
        b[1] = r1_(a);
        b[2] = r2_(a);
    }

private:
    Rassembleur<S0> r0_;
    Rassembleur<S1> r1_;
    Rassembleur<S2> r2_;
};

// A block as three planes, blue, green and red: vector c holds channel c of the block's pixels,
// in order.
#if ZELVANE_SIMD_OCTETS == 64

// With byte permutations across whole vectors (VBMI), 64 bytes gathered from three vectors (192
// bytes) take one permutation over two of them, vectors Premier and Premier + 1, and, when the
// other one gives anything, a masked permutation over it. Bytes from nowhere are 0.
template <int Premier> class Rassembleur192 {
public:
    // Byte o of the result is byte source(o) (0..191) of the three vectors, or 0 where source(o)
    // is negative.
    template <class Source> explicit Rassembleur192(Source source) {
        alignas(64) uint8_t deux[64] = {}, autre[64] = {};
        for (int o = 0; o < 64; ++o) {
            const int s = source(o);
            if (s < 0) {
                continue;
            }
            if (s / 64 == Autre) {
                autre[o] = static_cast<uint8_t>(s % 64);
                masqueAutre_ |= __mmask64{1} << o;
            } else {
                deux[o] = static_cast<uint8_t>(s - 64 * Premier);
                masqueDeux_ |= __mmask64{1} << o;
            }
        }
        deux_ = Charger(deux);
        autre_ = Charger(autre);
    }
    V operator()(const V a[3]) const {
        V r = _mm512_maskz_permutex2var_epi8(masqueDeux_, a[Premier], deux_, a[Premier + 1]);
        if (masqueAutre_ != 0) {
            r = _mm512_mask_permutexvar_epi8(r, masqueAutre_, autre_, a[Autre]);
        }
        return r;
    }

private:
    static constexpr int Autre = Premier == 0 ? 2 : 0;
    V deux_, autre_;
    __mmask64 masqueDeux_ = 0, masqueAutre_ = 0;
};

class Plans {
public:
    Plans()
        : plans_{Rassembleur192<0>([](int i) { return 3 * i; }),
                 Rassembleur192<0>([](int i) { return 3 * i + 1; }),
                 Rassembleur192<0>([](int i) { return 3 * i + 2; })},
          octets_{Rassembleur192<0>([](int o) { return 64 * (o % 3) + o / 3; }),
                  Rassembleur192<0>([](int o) { return 64 * ((64 + o) % 3) + (64 + o) / 3; }),
                  Rassembleur192<0>([](int o) { return 64 * ((128 + o) % 3) + (128 + o) / 3; })} {}
    void Lire(const uint8_t* p, V plans[3]) const {
        const V a[3] = {Charger(p), Charger(p + 64), Charger(p + 128)};
        for (int c = 0; c < 3; ++c) {
            plans[c] = plans_[c](a);
        }
    }
    void Ecrire(uint8_t* p, const V plans[3]) const {
        for (int j = 0; j < 3; ++j) {
            Stocker(p + 64 * j, octets_[j](plans));
        }
    }

private:
    Rassembleur192<0> plans_[3], octets_[3];
};

#else

// The bytes of a block sorted by channel, in no particular order within a channel. Vector j of
// the block holds at position i byte j x sizeof(V) + i, of channel (j x sizeof(V) + i) mod 3;
// sizeof(V) is not a multiple of 3, so the three vectors hold three different channels at each
// position. Two blends give a channel's bytes at every position, each taken from the vector that
// holds that channel there, and two blends per vector put them back where they came from. No
// shuffle and no move across lanes: a lookup byte by byte does not care where a byte sits.
class CanauxParPosition {
public:
    CanauxParPosition() {
        const auto canal = [](int j, int i) { return (j * static_cast<int>(sizeof(V)) + i) % 3; };
        alignas(64) uint8_t m[sizeof(V)];
        for (int k = 0; k < 2; ++k) {
            for (int c = 0; c < 3; ++c) {
                for (int i = 0; i < static_cast<int>(sizeof(V)); ++i) {
                    m[i] = canal(k + 1, i) == c ? 0x80 : 0;
                }
                lire_[c][k] = Charger(m);
            }
            for (int j = 0; j < 3; ++j) {
                for (int i = 0; i < static_cast<int>(sizeof(V)); ++i) {
                    m[i] = canal(j, i) == k + 1 ? 0x80 : 0;
                }
                ecrire_[j][k] = Charger(m);
            }
        }
    }
    void Lire(const uint8_t* p, V canaux[3]) const {
        const V a[3] = {Charger(p), Charger(p + sizeof(V)), Charger(p + 2 * sizeof(V))};
#pragma GCC unroll 4
        for (int c = 0; c < 3; ++c) {
            canaux[c] = Choisir(lire_[c][1], Choisir(lire_[c][0], a[0], a[1]), a[2]);
        }
    }
    void Ecrire(uint8_t* p, const V canaux[3]) const {
#pragma GCC unroll 4
        for (int j = 0; j < 3; ++j) {
            Stocker(
                p + sizeof(V) * j,
                Choisir(ecrire_[j][1], Choisir(ecrire_[j][0], canaux[0], canaux[1]), canaux[2]));
        }
    }

private:
    // lire_[c][k]: where vector k + 1 holds channel c; ecrire_[j][k]: where vector j holds
    // channel k + 1.
    V lire_[3][2], ecrire_[3][2];
};

// Rotations of a whole vector by N bytes: element p takes element p + N (TournerGauche) or
// p - N (TournerDroite), modulo the vector's size.
#if ZELVANE_SIMD_OCTETS == 16
template <int N> V TournerGauche(V a) {
    return _mm_alignr_epi8(a, a, N);
}
template <int N> V TournerDroite(V a) {
    return _mm_alignr_epi8(a, a, 16 - N);
}
#else
template <int N> V TournerGauche(V a) {
    const V t = _mm256_permute2x128_si256(a, a, 0x01);
    return _mm256_alignr_epi8(t, a, N);
}
template <int N> V TournerDroite(V a) {
    const V t = _mm256_permute2x128_si256(a, a, 0x01);
    return _mm256_alignr_epi8(a, t, 16 - N);
}
#endif

// A block's three channels, each pixel's bytes at one position of the three vectors, the pixels
// in an order of their own: the bytes sorted by channel (CanauxParPosition), then the green
// rotated by one byte and the red by two. The blue byte at position p is byte j x sizeof(V) + p
// of the block, for the one j where that is blue; the pixel's green and red follow it, at
// positions p + 1 and p + 2 of the same vector or, past its end, at the start of the next one
// (a block ends with a whole pixel, so there is one): that is where the sorted green and red
// hold them. 6 blends and 2 rotations each way, where putting the pixels in order takes 9
// shuffles or blends and 3 moves across lanes.
class PlansAlignes {
public:
    void Lire(const uint8_t* p, V plans[3]) const {
        canaux_.Lire(p, plans);
        plans[1] = TournerGauche<1>(plans[1]);
        plans[2] = TournerGauche<2>(plans[2]);
    }
    void Ecrire(uint8_t* p, const V plans[3]) const {
        const V canaux[3] = {plans[0], TournerDroite<1>(plans[1]), TournerDroite<2>(plans[2])};
        canaux_.Ecrire(p, canaux);
    }

private:
    CanauxParPosition canaux_;
};

#endif

// Runs `bloc` over every pixel of every row: bloc(source, cible) reads the 48 Voies bytes of a
// block at source and writes what they become at cible, in place but at the ends of a row. Each
// pixel's result depends on that pixel alone, so the ends are computed from a whole block read
// within the row, overlapping pixels already done, into a copy, of which only the pixels still
// to do are written back: at the end, the pixels that do not fill a block; at the start of the
// rows of a picture that streams from memory (above simd::seuilAlignement), the pixels before
// the first whose address is a multiple of the vector size, so that the loads and stores of the
// blocks that follow stay within cache lines. (That costs a block per row, which a picture held
// in the caches does not win back.) No byte outside the pixels, padding included, is ever
// written, and none outside the row read.
template <class Bloc>
void ParBlocs(int largeur, int hauteur, int octetsParLigne, uint8_t* octets, const Bloc& bloc) {
    alignas(64) uint8_t copie[OctetsParBloc] = {};
    const bool aligner =
        static_cast<std::size_t>(hauteur) * static_cast<std::size_t>(octetsParLigne) >
        simd::seuilAlignement.load(std::memory_order_relaxed);
    for (int y = 0; y < hauteur; ++y) {
        uint8_t* ligne =
            octets + static_cast<std::size_t>(y) * static_cast<std::size_t>(octetsParLigne);
        if (largeur < PixelsParBloc) {
            // Shorter than a block: through the copy, whole.
            const std::size_t n = 3 * static_cast<std::size_t>(largeur);
            std::memcpy(copie, ligne, n);
            bloc(copie, copie);
            std::memcpy(ligne, copie, n);
            continue;
        }
        // 3 x 43 = 1 modulo 64, and so modulo every vector size: the number of pixels to skip to
        // reach an aligned address, fewer than a block.
        const auto decalage = reinterpret_cast<std::uintptr_t>(ligne) % sizeof(V);
        const int debut =
            aligner ? static_cast<int>((sizeof(V) - decalage) % sizeof(V) * 43 % sizeof(V)) : 0;
        if (debut > 0) {
            bloc(ligne, copie);
            std::memcpy(ligne, copie, 3 * static_cast<std::size_t>(debut));
        }
        uint8_t* p = ligne + 3 * static_cast<std::size_t>(debut);
        const int reste = largeur - debut;
        for (int i = 0; i < reste / PixelsParBloc; ++i, p += OctetsParBloc) {
            bloc(p, p);
        }
        if (const std::size_t fin = 3 * static_cast<std::size_t>(reste % PixelsParBloc); fin != 0) {
            bloc(ligne + 3 * static_cast<std::size_t>(largeur) - OctetsParBloc, copie);
            std::memcpy(p, copie + OctetsParBloc - fin, fin);
        }
    }
}

#include "imaging/rendu/RenduVue.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/Ajustement.h"
#include "imaging/Bandes.h"
#include "imaging/SimdCibles.h"

namespace zelvane {

namespace {

constexpr std::uint32_t kNoir = 0xFF000000u;

// Rows are converted by reading each pixel's three bytes as one little-endian word.
static_assert(std::endian::native == std::endian::little);

// The part of the view a call may write: the requested rectangle within the view's bounds.
// 64-bit bounds, so that outlines given with extreme coordinates cannot overflow.
struct Zone {
    long long gauche, haut, droite, bas;
};

class Destination {
public:
    Destination(std::uint32_t* dest, std::ptrdiff_t pas, int rx, int ry)
        : octets_(reinterpret_cast<unsigned char*>(dest)), pas_(pas), rx_(rx), ry_(ry) {}

    std::uint32_t* ligne(long long i) const {
        return reinterpret_cast<std::uint32_t*>(octets_ + i * pas_);
    }
    // View pixel (x, y), which the caller has clipped to the rendered rectangle.
    std::uint32_t& pixel(long long x, long long y) const { return ligne(y - ry_)[x - rx_]; }

private:
    unsigned char* octets_;
    std::ptrdiff_t pas_;
    int rx_, ry_;
};

// Visits each pixel of the one-pixel outline of the rectangle with corners (x1, y1), (x2, y2)
// exactly once, the corners taken whichever way round, right and bottom exclusive, clipped to
// the zone. Once matters: the band inverts what it visits, and a corner visited twice would
// come back to its own colour.
template <typename Action>
void ParcourirContour(long long x1, long long y1, long long x2, long long y2, const Zone& zone,
                      Action&& action) {
    const long long g = std::min(x1, x2), d = std::max(x1, x2);
    const long long h = std::min(y1, y2), b = std::max(y1, y2);
    if (g >= d || h >= b)
        return;

    auto horizontale = [&](long long y) {
        if (y < zone.haut || y >= zone.bas)
            return;
        for (long long x = std::max(g, zone.gauche), fin = std::min(d, zone.droite); x < fin; ++x)
            action(x, y);
    };
    auto verticale = [&](long long x, long long debut, long long fin) {
        if (x < zone.gauche || x >= zone.droite)
            return;
        for (long long y = std::max(debut, zone.haut), f = std::min(fin, zone.bas); y < f; ++y)
            action(x, y);
    };

    horizontale(h);
    if (b - 1 > h)
        horizontale(b - 1);
    // The sides between the two rows already drawn.
    verticale(g, h + 1, b - 1);
    if (d - 1 > g)
        verticale(d - 1, h + 1, b - 1);
}

// The part of the picture the view shows, in picture pixels.
struct Source {
    long long x0, y0, largeur, hauteur;
};

// What a view rectangle weighs against the cores' threshold, which counts a picture's bytes: a
// device pixel writes 4 bytes and reads 3 to 27 (a source pixel, or up to three taps a side from
// a level), several times what an operation moves per byte. Measured on two cores: a whole
// fitted window (1620 x 1080) draws in 0.45 x the time on two threads; a partial repaint of a
// few hundred thousand pixels stays on the calling thread.
std::size_t OctetsDeLaVue(int rw, int rh) {
    return static_cast<std::size_t>(rw) * static_cast<std::size_t>(rh) * 16;
}

// Picture column (or row) of device column e along one axis, or -1 where the view or the picture
// ends: view pixel floor(e / echelle), then the crop's origine + vue x taille / tailleVue.
long long SourceReplication(long long e, double echelle, long long tailleEcran, long long tailleVue,
                            long long origine, long long taille) {
    if (e < 0 || e >= tailleEcran || taille <= 0)
        return -1;
    const long long vue =
        echelle == 1 ? e : static_cast<long long>(std::floor(static_cast<double>(e) / echelle));
    if (vue < 0 || vue >= tailleVue)
        return -1;
    const long long s = origine + vue * taille / tailleVue;
    return s >= 0 && s < tailleVue ? s : -1;
}

// N device pixels whose source pixels lie within 4 x N bytes of the first one's: one load, one
// byte shuffle (four pixels, SSSE3 or AVX2) or permutation (sixteen, AVX-512 VBMI) and the opaque
// alpha give them. The shuffles depend on the columns only, so they are made once per paint and
// serve every row.
template <std::size_t N> struct Groupe {
    std::ptrdiff_t base = 0;    // source byte offset of the load within the row
    std::uint8_t masque[4 * N]; // for each device pixel: its blue, green, red, then 0x80 (zero)
};
using GroupeQuatre = Groupe<4>;
using GroupeSeize = Groupe<16>;

// Groups of N columns from `debut`, as long as each group's source fits one load of 4 x N bytes
// that stays within the row's pixels (enlarged views and 1:1 always do, but for the row's end).
// Returns the first column after the groups.
template <std::size_t N>
std::size_t PreparerGroupes(const std::vector<std::ptrdiff_t>& colonnes, std::size_t debut,
                            std::size_t fin, std::ptrdiff_t octetsPixels,
                            std::vector<Groupe<N>>& groupes) {
    constexpr auto kOctets = static_cast<std::ptrdiff_t>(4 * N);
    groupes.clear();
    std::size_t k = debut;
    for (; k + N <= fin; k += N) {
        const std::ptrdiff_t base = colonnes[k];
        if (colonnes[k + N - 1] - base > kOctets - 3 || base + kOctets > octetsPixels)
            break;
        Groupe<N> g;
        g.base = base;
        for (std::size_t j = 0; j < N; ++j) {
            const auto o = static_cast<std::uint8_t>(colonnes[k + j] - base);
            g.masque[4 * j] = o;
            g.masque[4 * j + 1] = static_cast<std::uint8_t>(o + 1);
            g.masque[4 * j + 2] = static_cast<std::uint8_t>(o + 2);
            g.masque[4 * j + 3] = 0x80;
        }
        groupes.push_back(g);
    }
    return k;
}

#ifdef ZELVANE_SIMD_X86
__attribute__((target("ssse3"))) void CopierGroupes(const std::uint8_t* ligneSrc,
                                                    const std::vector<GroupeQuatre>& groupes,
                                                    std::uint32_t* sortie) {
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(kNoir));
    for (const GroupeQuatre& g : groupes) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ligneSrc + g.base));
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g.masque));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sortie),
                         _mm_or_si128(_mm_shuffle_epi8(s, m), alpha));
        sortie += 4;
    }
}

// The same, two groups at a time: AVX2 shuffles each 16-byte half on its own, one group per half.
__attribute__((target("avx2"))) void CopierGroupesAvx2(const std::uint8_t* ligneSrc,
                                                       const std::vector<GroupeQuatre>& groupes,
                                                       std::uint32_t* sortie) {
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(kNoir));
    const std::size_t n = groupes.size();
    std::size_t i = 0;
    for (; i + 2 <= n; i += 2) {
        const GroupeQuatre& a = groupes[i];
        const GroupeQuatre& b = groupes[i + 1];
        const __m256i s = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(ligneSrc + b.base),
                                              reinterpret_cast<const __m128i*>(ligneSrc + a.base));
        const __m256i m = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(b.masque),
                                              reinterpret_cast<const __m128i*>(a.masque));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sortie),
                            _mm256_or_si256(_mm256_shuffle_epi8(s, m), alpha));
        sortie += 8;
    }
    if (i < n) {
        const GroupeQuatre& a = groupes[i];
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ligneSrc + a.base));
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a.masque));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sortie),
                         _mm_or_si128(_mm_shuffle_epi8(s, m), _mm256_castsi256_si128(alpha)));
    }
}
#endif

#ifdef ZELVANE_SIMD_X86
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void
CopierGroupesSeize(const std::uint8_t* ligneSrc, const std::vector<GroupeSeize>& groupes,
                   std::uint32_t* sortie) {
    const __m512i alpha = _mm512_set1_epi32(static_cast<int>(kNoir));
    for (const GroupeSeize& g : groupes) {
        const __m512i s = _mm512_loadu_si512(ligneSrc + g.base);
        const __m512i m = _mm512_loadu_si512(g.masque);
        _mm512_storeu_si512(
            sortie, _mm512_or_si512(_mm512_maskz_permutexvar_epi8(~__mmask64{0}, m, s), alpha));
        sortie += 16;
    }
}
#endif

// Enlarged or at one source pixel per device pixel: each device pixel repeats one source pixel.
void RendreReplication(const TamponImage& image, const Source& src, double echelle,
                       long long largeurEcran, long long hauteurEcran, int rx, int ry, int rw,
                       int rh, const Destination& sortie) {
    const long long largeur = image.largeur(), hauteur = image.hauteur();
    // Source byte offset of every column of the rectangle, once per call. The mapping grows with
    // the device column, so the columns that have a source pixel form one run [debut, fin); the
    // others lie outside the view or the crop leaves the picture there, and are black.
    thread_local std::vector<std::ptrdiff_t> colonnesDuFil;
    std::vector<std::ptrdiff_t>& colonnes = colonnesDuFil;
    colonnes.resize(static_cast<std::size_t>(rw));
    std::size_t debut = static_cast<std::size_t>(rw), fin = 0;
    // At one view pixel per device pixel the columns advance one view pixel at a time, so the
    // quotient is carried from one to the next instead of divided anew (a division per column
    // costs as much as the rest of a row).
    // Only for crops no wider than the view, so that a step carries at most once.
    const bool pasAPas =
        echelle == 1 && src.largeur > 0 && src.largeur <= largeur && largeurEcran == largeur;
    long long quotient = 0, reste = 0;
    bool entame = false;
    for (std::size_t k = 0; k < colonnes.size(); ++k) {
        long long sx = -1;
        const long long e = static_cast<long long>(rx) + static_cast<long long>(k);
        if (!pasAPas) {
            sx = SourceReplication(e, echelle, largeurEcran, largeur, src.x0, src.largeur);
        } else if (e >= 0 && e < largeur) {
            if (!entame) {
                quotient = e * src.largeur / largeur;
                reste = e * src.largeur % largeur;
                entame = true;
            } else {
                reste += src.largeur;
                if (reste >= largeur) {
                    reste -= largeur;
                    ++quotient;
                }
            }
            sx = src.x0 + quotient;
            if (sx >= largeur)
                sx = -1;
        }
        if (sx < 0)
            continue;
        colonnes[k] = static_cast<std::ptrdiff_t>(3 * sx);
        debut = std::min(debut, k);
        fin = k + 1;
    }
    if (debut >= fin)
        debut = fin = 0;
    std::size_t finMot = fin;
    while (finMot > debut && colonnes[finMot - 1] == 3 * (largeur - 1))
        --finMot;
    // With byte shuffles, groups of four columns at once from `debut` to `finGroupes`.
    // The calling thread's (a band run by another thread must see these, not its own).
    thread_local std::vector<GroupeQuatre> groupesDuFil;
    std::vector<GroupeQuatre>& groupes = groupesDuFil;
    thread_local std::vector<GroupeSeize> groupesSeizeDuFil;
    std::vector<GroupeSeize>& groupesSeize = groupesSeizeDuFil;
    std::size_t finSeize = debut, finGroupes = debut;
#ifdef ZELVANE_SIMD_X86
    const simd::Jeu jeu = simd::JeuActif();
    const bool avx2 = jeu >= simd::Jeu::Avx2;
    if (jeu >= simd::Jeu::Avx512)
        finSeize = PreparerGroupes(colonnes, debut, finMot, 3 * largeur, groupesSeize);
    if (jeu >= simd::Jeu::Sse41)
        finGroupes = PreparerGroupes(colonnes, finSeize, finMot, 3 * largeur, groupes);
    else
        finGroupes = finSeize;
#else
    finGroupes = finSeize;
#endif

    // Rows [premiere, derniere); each band starts without a previous row to copy.
    const auto rangees = [&](int premiere, int derniere) {
        long long ligneSrcPrecedente = -1;
        for (long long i = premiere; i < derniere; ++i) {
            std::uint32_t* sortieLigne = sortie.ligne(i);
            const long long sy =
                SourceReplication(ry + i, echelle, hauteurEcran, hauteur, src.y0, src.hauteur);
            if (sy < 0 || debut == fin) {
                std::fill_n(sortieLigne, rw, kNoir);
                ligneSrcPrecedente = -1;
                continue;
            }
            if (sy == ligneSrcPrecedente) {
                // An enlarged crop repeats each picture row on several rows: copy the last one.
                std::memcpy(sortieLigne, sortie.ligne(i - 1), static_cast<std::size_t>(rw) * 4);
                continue;
            }
            std::fill(sortieLigne, sortieLigne + debut, kNoir);
            const std::uint8_t* ligneSrc = image.ligne(static_cast<int>(sy));
            // Blue, green, red and the next byte read as one little-endian word are 0x??RRGGBB
            // already: only the high byte needs replacing. The last picture column may have no next
            // byte (the store's very last pixel), so it is read byte by byte.
#ifdef ZELVANE_SIMD_X86
            if (finSeize > debut)
                CopierGroupesSeize(ligneSrc, groupesSeize, sortieLigne + debut);
            if (finGroupes > finSeize) {
                if (avx2)
                    CopierGroupesAvx2(ligneSrc, groupes, sortieLigne + finSeize);
                else
                    CopierGroupes(ligneSrc, groupes, sortieLigne + finSeize);
            }
#endif
            for (std::size_t k = finGroupes; k < finMot; ++k) {
                std::uint32_t mot;
                std::memcpy(&mot, ligneSrc + colonnes[k], 4);
                sortieLigne[k] = kNoir | (mot & 0x00FFFFFFu);
            }
            for (std::size_t k = finMot; k < fin; ++k) {
                const std::uint8_t* p = ligneSrc + colonnes[k];
                sortieLigne[k] =
                    kNoir | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
            }
            std::fill(sortieLigne + fin, sortieLigne + rw, kNoir);
            ligneSrcPrecedente = sy;
        }
    };
    bandes::ParBandes(rh, OctetsDeLaVue(rw, rh), rangees);
}

// Area weights along one axis: device pixel k covers the level span [u0, u1), each level pixel
// it touches weighs its overlap, the weights of a pixel summing to kUnite. premier < 0 marks a
// pixel with no source (black).
constexpr std::uint32_t kUnite = 256;

struct Filtre {
    std::vector<int> premier;
    std::vector<std::uint32_t> debut; // into poids; size n + 1
    std::vector<std::uint32_t> poids;
    int minimum = 0, maximum = 0; // level pixels any tap reads, [minimum, maximum)

    void Preparer(long long e0, int n, double echelle, long long tailleEcran, long long tailleVue,
                  long long origine, long long taille, double facteur, int tailleNiveau,
                  std::uint32_t unite = kUnite) {
        premier.assign(static_cast<std::size_t>(n), -1);
        debut.assign(static_cast<std::size_t>(n) + 1, 0);
        poids.clear();
        minimum = tailleNiveau;
        maximum = 0;
        for (int k = 0; k < n; ++k) {
            debut[static_cast<std::size_t>(k)] = static_cast<std::uint32_t>(poids.size());
            const long long e = e0 + k;
            if (e < 0 || e >= tailleEcran)
                continue;
            const double a = std::max(0.0, static_cast<double>(e) / echelle);
            const double b = std::min(static_cast<double>(tailleVue), (e + 1.0) / echelle);
            const double rapport = static_cast<double>(taille) / static_cast<double>(tailleVue);
            const double u0 = std::max(0.0, (origine + a * rapport) / facteur);
            const double u1 =
                std::min(static_cast<double>(tailleNiveau), (origine + b * rapport) / facteur);
            if (!(u1 > u0))
                continue;
            const int i0 = static_cast<int>(std::floor(u0));
            const int i1 = std::min(tailleNiveau, static_cast<int>(std::ceil(u1)));
            std::uint32_t somme = 0;
            const std::size_t base = poids.size();
            for (int i = i0; i < i1; ++i) {
                const double recouvre =
                    std::min(u1, i + 1.0) - std::max(u0, static_cast<double>(i));
                const auto w =
                    static_cast<std::uint32_t>(std::lround(recouvre / (u1 - u0) * unite));
                poids.push_back(w);
                somme += w;
            }
            // Rounding must not brighten or darken: the heaviest tap takes the difference.
            const auto plusLourd =
                std::max_element(poids.begin() + static_cast<std::ptrdiff_t>(base), poids.end());
            *plusLourd = *plusLourd + unite - somme;
            premier[static_cast<std::size_t>(k)] = i0;
            minimum = std::min(minimum, i0);
            maximum = std::max(maximum, i1);
        }
        debut[static_cast<std::size_t>(n)] = static_cast<std::uint32_t>(poids.size());
    }
};

// The reduction in its usual shape: read from the level just above the scale, a device pixel
// spans one to two level pixels along each axis, so it touches at most three. Weights are then
// 128ths, each below 128 when a pixel has two taps or more, which lets the vector paths multiply
// bytes by signed bytes and add pairs (pmaddubsw) without saturating: a sum is at most
// 128 x 255. The rows of a device row are blended into one byte row, rounded, then each device
// pixel is the rounded blend of that row's taps. Every path gives the same bytes.
constexpr std::uint32_t kUnite3 = 128;

struct Axe3 {
    std::vector<int> premier; // first tap, or -1 for a pixel with no source (black)
    std::vector<std::array<std::uint8_t, 3>> poids; // taps premier, premier + 1, premier + 2
    int minimum = 0, maximum = 0;                   // level pixels any nonzero tap reads

    // From weights in 128ths; false when a pixel needs more than three taps.
    bool Depuis(const Filtre& f) {
        const std::size_t n = f.premier.size();
        premier.assign(n, -1);
        poids.assign(n, {0, 0, 0});
        minimum = std::numeric_limits<int>::max();
        maximum = 0;
        for (std::size_t k = 0; k < n; ++k) {
            if (f.premier[k] < 0)
                continue;
            std::uint32_t a = f.debut[k], b = f.debut[k + 1];
            int x = f.premier[k];
            while (a < b && f.poids[a] == 0) {
                ++a;
                ++x;
            }
            while (b > a && f.poids[b - 1] == 0)
                --b;
            if (b - a > 3)
                return false;
            if (a == b)
                continue;
            premier[k] = x;
            for (std::uint32_t t = a; t < b; ++t)
                poids[k][t - a] = static_cast<std::uint8_t>(f.poids[t]);
            minimum = std::min(minimum, x);
            maximum = std::max(maximum, x + static_cast<int>(b - a));
        }
        if (minimum >= maximum)
            minimum = maximum = 0;
        return true;
    }

    int taps(std::size_t k) const { return poids[k][2] != 0 ? 3 : poids[k][1] != 0 ? 2 : 1; }
};

// Rows a, b and c (c may be null) weighted wa + wb + wc = 128, rounded: byte i of the result.
void MelangerLignes(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c,
                    const std::array<std::uint8_t, 3>& w, std::size_t debut, std::size_t fin,
                    std::uint8_t* sortie) {
    for (std::size_t i = debut; i < fin; ++i) {
        std::uint32_t s = std::uint32_t{w[0]} * a[i] + std::uint32_t{w[1]} * b[i] + 64;
        if (c != nullptr)
            s += std::uint32_t{w[2]} * c[i];
        sortie[i] = static_cast<std::uint8_t>(s >> 7);
    }
}

// Device pixel k of a row from the blended row (its byte 0 is level column `cmin`).
std::uint32_t PixelReduit(const Axe3& colonnes, std::size_t k, const std::uint8_t* melange,
                          int cmin) {
    const std::uint8_t* p = melange + 3 * (colonnes.premier[k] - cmin);
    const std::array<std::uint8_t, 3>& w = colonnes.poids[k];
    std::uint32_t pixel = kNoir;
    for (int c = 0; c < 3; ++c) {
        const std::uint32_t s =
            std::uint32_t{w[0]} * p[c] + std::uint32_t{w[1]} * p[3 + c] + w[2] * p[6 + c] + 64;
        pixel |= (s >> 7) << (8 * c);
    }
    return pixel;
}

#ifdef ZELVANE_SIMD_X86
__attribute__((target("avx2"))) void
MelangerLignesAvx2(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c,
                   const std::array<std::uint8_t, 3>& w, std::size_t octets, std::uint8_t* sortie) {
    const __m256i pab = _mm256_set1_epi16(static_cast<short>(w[0] | w[1] << 8));
    const __m256i pc = _mm256_set1_epi16(static_cast<short>(w[2]));
    const __m256i arrondi = _mm256_set1_epi16(64);
    std::size_t i = 0;
    for (; i + 32 <= octets; i += 32) {
        const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        __m256i bas = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(va, vb), pab);
        __m256i haut = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(va, vb), pab);
        if (c != nullptr) {
            const __m256i vc = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + i));
            const __m256i zero = _mm256_setzero_si256();
            bas = _mm256_add_epi16(bas, _mm256_maddubs_epi16(_mm256_unpacklo_epi8(vc, zero), pc));
            haut = _mm256_add_epi16(haut, _mm256_maddubs_epi16(_mm256_unpackhi_epi8(vc, zero), pc));
        }
        bas = _mm256_srli_epi16(_mm256_add_epi16(bas, arrondi), 7);
        haut = _mm256_srli_epi16(_mm256_add_epi16(haut, arrondi), 7);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sortie + i), _mm256_packus_epi16(bas, haut));
    }
    MelangerLignes(a, b, c, w, i, octets, sortie);
}
#endif

#ifdef ZELVANE_SIMD_X86
__attribute__((target("avx512f,avx512bw"))) void
MelangerLignesAvx512(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c,
                     const std::array<std::uint8_t, 3>& w, std::size_t octets,
                     std::uint8_t* sortie) {
    const __m512i pab = _mm512_set1_epi16(static_cast<short>(w[0] | w[1] << 8));
    const __m512i pc = _mm512_set1_epi16(static_cast<short>(w[2]));
    const __m512i arrondi = _mm512_set1_epi16(64);
    const __m512i zero = _mm512_setzero_si512();
    std::size_t i = 0;
    for (; i + 64 <= octets; i += 64) {
        const __m512i va = _mm512_loadu_si512(a + i);
        const __m512i vb = _mm512_loadu_si512(b + i);
        __m512i bas = _mm512_maddubs_epi16(_mm512_unpacklo_epi8(va, vb), pab);
        __m512i haut = _mm512_maddubs_epi16(_mm512_unpackhi_epi8(va, vb), pab);
        if (c != nullptr) {
            const __m512i vc = _mm512_loadu_si512(c + i);
            bas = _mm512_add_epi16(bas, _mm512_maddubs_epi16(_mm512_unpacklo_epi8(vc, zero), pc));
            haut = _mm512_add_epi16(haut, _mm512_maddubs_epi16(_mm512_unpackhi_epi8(vc, zero), pc));
        }
        bas = _mm512_srli_epi16(_mm512_add_epi16(bas, arrondi), 7);
        haut = _mm512_srli_epi16(_mm512_add_epi16(haut, arrondi), 7);
        _mm512_storeu_si512(sortie + i, _mm512_packus_epi16(bas, haut));
    }
    MelangerLignes(a, b, c, w, i, octets, sortie);
}
#endif

// Eight device pixels in two vectors, a pair of pixels per 16-byte half: each pair's taps lie
// within 16 bytes of the blended row from its base. Vector 0 holds pairs 0 and 2, vector 1
// pairs 1 and 3, so that packing the two gives the pixels in order. For each 16-bit lane (a
// pixel's blue, green, red, then an unused one): the bytes of taps 0 and 1 with their weights,
// then of tap 2 with its weight and zero.
struct HuitPixels {
    std::int32_t base[4];
    std::uint8_t masque01[2][32], masque2[2][32];
    std::int8_t poids01[2][32], poids2[2][32];
};

// The groups of eight from device pixel `debut` on, as long as every pixel has a source and each
// pair's taps fit one load; returns the first pixel after them.
std::size_t PreparerHuit(const Axe3& colonnes, std::size_t debut, int cmin,
                         std::vector<HuitPixels>& groupes) {
    groupes.clear();
    const std::size_t n = colonnes.premier.size();
    std::size_t k = debut;
    for (; k + 8 <= n; k += 8) {
        HuitPixels g{};
        bool possible = true;
        for (int paire = 0; paire < 4 && possible; ++paire) {
            const std::size_t p0 = k + 2 * static_cast<std::size_t>(paire);
            if (colonnes.premier[p0] < 0 || colonnes.premier[p0 + 1] < 0) {
                possible = false;
                break;
            }
            const int base = 3 * (colonnes.premier[p0] - cmin);
            g.base[paire] = base;
            const int v = paire & 1, moitie = 16 * (paire >> 1);
            for (int j = 0; j < 2 && possible; ++j) {
                const std::size_t kp = p0 + static_cast<std::size_t>(j);
                const int x = 3 * (colonnes.premier[kp] - cmin) - base;
                std::array<std::uint8_t, 3> w = colonnes.poids[kp];
                // Taps of weight 0 read the first tap; a lone tap of 128 is two of 64.
                int o[3] = {x, w[1] != 0 ? x + 3 : x, w[2] != 0 ? x + 6 : x};
                if (w[0] == 128) {
                    w[0] = w[1] = 64;
                    o[1] = x;
                }
                if (o[0] < 0 || std::max({o[0], o[1], o[2]}) + 2 > 15) {
                    possible = false;
                    break;
                }
                for (int c = 0; c < 4; ++c) {
                    const int b = moitie + 8 * j + 2 * c;
                    if (c == 3) {
                        g.masque01[v][b] = g.masque01[v][b + 1] = 0x80;
                        g.masque2[v][b] = g.masque2[v][b + 1] = 0x80;
                        continue;
                    }
                    g.masque01[v][b] = static_cast<std::uint8_t>(o[0] + c);
                    g.masque01[v][b + 1] = static_cast<std::uint8_t>(o[1] + c);
                    g.masque2[v][b] = static_cast<std::uint8_t>(o[2] + c);
                    g.masque2[v][b + 1] = 0x80;
                    g.poids01[v][b] = static_cast<std::int8_t>(w[0]);
                    g.poids01[v][b + 1] = static_cast<std::int8_t>(w[1]);
                    g.poids2[v][b] = static_cast<std::int8_t>(w[2]);
                }
            }
        }
        if (!possible)
            break;
        groupes.push_back(g);
    }
    return k;
}

#ifdef ZELVANE_SIMD_X86
__attribute__((target("avx2"))) void ReduireHuitAvx2(const std::uint8_t* melange,
                                                     const std::vector<HuitPixels>& groupes,
                                                     std::uint32_t* sortie) {
    const __m256i arrondi = _mm256_set1_epi16(64);
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(kNoir));
    for (const HuitPixels& g : groupes) {
        __m256i r[2];
        for (int v = 0; v < 2; ++v) {
            const __m256i s =
                _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(melange + g.base[v + 2]),
                                    reinterpret_cast<const __m128i*>(melange + g.base[v]));
            const __m256i* m01 = reinterpret_cast<const __m256i*>(g.masque01[v]);
            const __m256i* m2 = reinterpret_cast<const __m256i*>(g.masque2[v]);
            const __m256i* w01 = reinterpret_cast<const __m256i*>(g.poids01[v]);
            const __m256i* w2 = reinterpret_cast<const __m256i*>(g.poids2[v]);
            const __m256i t01 = _mm256_maddubs_epi16(
                _mm256_shuffle_epi8(s, _mm256_loadu_si256(m01)), _mm256_loadu_si256(w01));
            const __m256i t2 = _mm256_maddubs_epi16(_mm256_shuffle_epi8(s, _mm256_loadu_si256(m2)),
                                                    _mm256_loadu_si256(w2));
            r[v] = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(t01, t2), arrondi), 7);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sortie),
                            _mm256_or_si256(_mm256_packus_epi16(r[0], r[1]), alpha));
        sortie += 8;
    }
}
#endif

// The reduction when every device pixel touches at most three level pixels per axis; false
// (nothing written) otherwise.
bool RendreReductionTroisPoints(const TamponImage& lu, const Filtre& filtreColonnes,
                                const Filtre& filtreLignes, int rw, int rh,
                                const Destination& sortie) {
    thread_local Axe3 colonnesDuFil, lignesDuFil;
    Axe3& colonnes = colonnesDuFil;
    Axe3& lignes = lignesDuFil;
    if (!colonnes.Depuis(filtreColonnes) || !lignes.Depuis(filtreLignes))
        return false;
    const int cmin = colonnes.minimum, cmax = colonnes.maximum;
    const std::size_t octets = 3 * static_cast<std::size_t>(cmax - cmin);
    // Padded: taps of weight 0 and the vector loads read up to 16 bytes past the last column.
    const std::size_t n = static_cast<std::size_t>(rw);
    std::size_t debut = 0;
    while (debut < n && colonnes.premier[debut] < 0)
        ++debut;
    // The calling thread's (a band run by another thread must see these, not its own).
    thread_local std::vector<HuitPixels> groupesDuFil;
    std::vector<HuitPixels>& groupes = groupesDuFil;
    std::size_t finGroupes = debut;
    bool avx2 = false, avx512 = false;
#ifdef ZELVANE_SIMD_X86
    avx2 = simd::JeuActif() >= simd::Jeu::Avx2;
    avx512 = simd::JeuActif() >= simd::Jeu::Avx512;
    if (avx2)
        finGroupes = PreparerHuit(colonnes, debut, cmin, groupes);
#endif

    // Device rows [premiere, derniere), with a blended row of their own.
    const auto rangees = [&](int premiere, int derniere) {
        // Padded: taps of weight 0 and the vector loads read up to 16 bytes past the last column.
        std::vector<std::uint8_t> tampon(octets + 32, 0);
        for (int i = premiere; i < derniere; ++i) {
            std::uint32_t* sortieLigne = sortie.ligne(i);
            const std::size_t iu = static_cast<std::size_t>(i);
            const int y = lignes.premier[iu];
            if (y < 0 || octets == 0) {
                std::fill_n(sortieLigne, rw, kNoir);
                continue;
            }
            const int nl = lignes.taps(iu);
            const std::array<std::uint8_t, 3>& w = lignes.poids[iu];
            const std::uint8_t* a = lu.ligne(y) + 3 * cmin;
            const std::uint8_t* b = nl > 1 ? lu.ligne(y + 1) + 3 * cmin : nullptr;
            const std::uint8_t* c = nl > 2 ? lu.ligne(y + 2) + 3 * cmin : nullptr;
            const std::uint8_t* melange = tampon.data();
            if (nl == 1) {
                // One level row: read in place when the bytes past its end are still the store's.
                if (y + 1 < lu.hauteur())
                    melange = a;
                else
                    std::memcpy(tampon.data(), a, octets);
            }
#ifdef ZELVANE_SIMD_X86
            else if (avx512)
                MelangerLignesAvx512(a, b, c, w, octets, tampon.data());
            else if (avx2)
                MelangerLignesAvx2(a, b, c, w, octets, tampon.data());
#endif
            else
                MelangerLignes(a, b, c, w, 0, octets, tampon.data());

            std::fill_n(sortieLigne, debut, kNoir);
#ifdef ZELVANE_SIMD_X86
            if (finGroupes > debut)
                ReduireHuitAvx2(melange, groupes, sortieLigne + debut);
#endif
            for (std::size_t k = finGroupes; k < n; ++k)
                sortieLigne[k] =
                    colonnes.premier[k] < 0 ? kNoir : PixelReduit(colonnes, k, melange, cmin);
        }
    };
    bandes::ParBandes(rh, OctetsDeLaVue(rw, rh), rangees);
    return true;
}

// Reduced: each device pixel the area mean of what it covers, read from the pyramid's level
// whose pixels are just smaller than the device pixels (2 to 3 taps per axis), in two passes:
// the rows of a device row blended into one, then the columns.
void RendreReduction(const TamponImage& image, const Pyramide* pyramide, const Source& src,
                     double echelle, long long largeurEcran, long long hauteurEcran, int rx, int ry,
                     int rw, int rh, const Destination& sortie) {
    const double rapport = std::min(static_cast<double>(src.largeur) / (image.largeur() * echelle),
                                    static_cast<double>(src.hauteur) / (image.hauteur() * echelle));
    int niveau = rapport >= 2 ? static_cast<int>(std::floor(std::log2(rapport))) : 0;
    if (pyramide == nullptr || !pyramide->PreparePour(image))
        niveau = 0;
    niveau = std::min(niveau, pyramide == nullptr ? 0 : pyramide->niveaux());
    const TamponImage& lu = niveau == 0 ? image : pyramide->niveau(niveau);
    const double facteur = std::ldexp(1.0, niveau);

    thread_local Filtre colonnes, lignes;
    thread_local std::vector<std::uint32_t> melange;
    colonnes.Preparer(rx, rw, echelle, largeurEcran, image.largeur(), src.x0, src.largeur, facteur,
                      lu.largeur(), kUnite3);
    lignes.Preparer(ry, rh, echelle, hauteurEcran, image.hauteur(), src.y0, src.hauteur, facteur,
                    lu.hauteur(), kUnite3);
    if (RendreReductionTroisPoints(lu, colonnes, lignes, rw, rh, sortie))
        return;
    // Wider boxes (no pyramid to read from): any number of taps, in 256ths.
    colonnes.Preparer(rx, rw, echelle, largeurEcran, image.largeur(), src.x0, src.largeur, facteur,
                      lu.largeur());
    lignes.Preparer(ry, rh, echelle, hauteurEcran, image.hauteur(), src.y0, src.hauteur, facteur,
                    lu.hauteur());
    const int cmin = colonnes.minimum, cmax = colonnes.maximum;
    melange.assign(3 * static_cast<std::size_t>(std::max(0, cmax - cmin)), 0);

    for (int i = 0; i < rh; ++i) {
        std::uint32_t* sortieLigne = sortie.ligne(i);
        const int y = lignes.premier[static_cast<std::size_t>(i)];
        if (y < 0 || cmin >= cmax) {
            std::fill_n(sortieLigne, rw, kNoir);
            continue;
        }
        // The rows, weighted, over the columns the row's pixels read.
        std::uint32_t* m = melange.data();
        const std::size_t n = melange.size();
        for (std::uint32_t t = lignes.debut[static_cast<std::size_t>(i)], j = 0;
             t < lignes.debut[static_cast<std::size_t>(i) + 1]; ++t, ++j) {
            const std::uint32_t w = lignes.poids[t];
            const std::uint8_t* l = lu.ligne(y + static_cast<int>(j)) + 3 * cmin;
            if (j == 0)
                for (std::size_t c = 0; c < n; ++c)
                    m[c] = w * l[c];
            else
                for (std::size_t c = 0; c < n; ++c)
                    m[c] += w * l[c];
        }
        for (int k = 0; k < rw; ++k) {
            const int x = colonnes.premier[static_cast<std::size_t>(k)];
            if (x < 0) {
                sortieLigne[k] = kNoir;
                continue;
            }
            std::uint32_t b = 0, g = 0, r = 0;
            const std::uint32_t* p = m + 3 * (x - cmin);
            for (std::uint32_t t = colonnes.debut[static_cast<std::size_t>(k)];
                 t < colonnes.debut[static_cast<std::size_t>(k) + 1]; ++t, p += 3) {
                const std::uint32_t w = colonnes.poids[t];
                b += w * p[0];
                g += w * p[1];
                r += w * p[2];
            }
            constexpr std::uint32_t kDemi = kUnite * kUnite / 2;
            constexpr int kDecalage = 16; // log2(kUnite x kUnite)
            sortieLigne[k] = kNoir | ((r + kDemi) >> kDecalage) << 16 |
                             ((g + kDemi) >> kDecalage) << 8 | ((b + kDemi) >> kDecalage);
        }
    }
}

// The frames and the band, over the pixels, each edge at round(edge x echelle).
void DessinerContours(const EtatVue& etat, double echelle, long long largeurEcran,
                      long long hauteurEcran, int rx, int ry, int rw, int rh,
                      const Destination& sortie) {
    const Zone zone{std::max<long long>(rx, 0), std::max<long long>(ry, 0),
                    std::min<long long>(static_cast<long long>(rx) + rw, largeurEcran),
                    std::min<long long>(static_cast<long long>(ry) + rh, hauteurEcran)};
    if (zone.gauche >= zone.droite || zone.haut >= zone.bas)
        return;
    auto ecran = [echelle](int bord) -> long long {
        return echelle == 1 ? bord : VersEcran(bord, echelle);
    };
    if (etat.cadres) {
        for (const CadreVue& cadre : etat.cadresVue) {
            const std::uint32_t couleur = CouleurVersRgb32(cadre.couleur);
            ParcourirContour(ecran(cadre.gauche), ecran(cadre.haut), ecran(cadre.droite),
                             ecran(cadre.bas), zone,
                             [&](long long x, long long y) { sortie.pixel(x, y) = couleur; });
        }
    }
    if (etat.bande) {
        ParcourirContour(ecran(etat.bx1), ecran(etat.by1), ecran(etat.bx2), ecran(etat.by2), zone,
                         [&](long long x, long long y) { sortie.pixel(x, y) ^= 0x00FFFFFFu; });
    }
}

} // namespace

void RendreVue(const TamponImage& image, const EtatVue& etat, int rx, int ry, int rw, int rh,
               std::uint32_t* dest, std::ptrdiff_t pasDestOctets, const Pyramide* pyramide) {
    if (rw <= 0 || rh <= 0)
        return;
    const Destination sortie(dest, pasDestOctets, rx, ry);
    const long long largeur = image.largeur(), hauteur = image.hauteur();
    const double echelle = etat.echelle > 0 ? etat.echelle : 1.0;
    // The view's size on screen.
    const long long largeurEcran = echelle == 1 ? largeur : TailleEcran(image.largeur(), echelle);
    const long long hauteurEcran = echelle == 1 ? hauteur : TailleEcran(image.hauteur(), echelle);

    long long x0 = etat.x0, y0 = etat.y0, cw = etat.largeurCrop, ch = etat.hauteurCrop;
    if (etat.cadres) {
        x0 = 0;
        y0 = 0;
        cw = largeur;
        ch = hauteur;
    }

    // Source pixels per device pixel: above 1 the view reduces, and averages.
    if (echelle != 1 && !image.vide() && cw > 0 && ch > 0 &&
        std::max(static_cast<double>(cw) / (largeur * echelle),
                 static_cast<double>(ch) / (hauteur * echelle)) > 1) {
        RendreReduction(image, pyramide, Source{x0, y0, cw, ch}, echelle, largeurEcran,
                        hauteurEcran, rx, ry, rw, rh, sortie);
    } else {
        RendreReplication(image, Source{x0, y0, cw, ch}, echelle, largeurEcran, hauteurEcran, rx,
                          ry, rw, rh, sortie);
    }
    DessinerContours(etat, echelle, largeurEcran, hauteurEcran, rx, ry, rw, rh, sortie);
}

} // namespace zelvane

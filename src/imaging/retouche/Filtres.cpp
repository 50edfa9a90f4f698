#include "imaging/retouche/Filtres.h"

#include "imaging/MiniMaxi.h"
#include "imaging/SimdCibles.h"
#include "imaging/retouche/SimdDivision.h"
#include "imaging/retouche/SimdSelection.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

namespace zelvane {

namespace {

// A kernel as the vector pass takes it. The divisor is made positive (the kernel negated with
// it, which leaves every quotient as it was). The nine taps go in pairs (NO NN, NE OO, Ct EE,
// SO SS, SE and nothing), the two coefficients of a pair as signed bytes in one 16-bit word;
// biais is 255 x the magnitude of the negative coefficients' sum, the most negative S can be.
struct NoyauVectoriel {
    std::uint16_t paires[5];
    std::uint16_t biais;
    simd::DiviseurU16 diviseur;
};

// The bounds of the vector pass, which every kernel of the dialog (coefficients within -20..20)
// meets: each pair's weighted sum must fit a signed 16-bit word (|c1| + |c2| <= 128), the span
// of S must fit 16 bits (255 x the sum of magnitudes <= 65535), the divisor too.
std::optional<NoyauVectoriel> PreparerNoyau(const Noyau3x3& n, std::int32_t diviseur) {
    std::int64_t c[10] = {n.NO, n.NN, n.NE, n.OO, n.Ct, n.EE, n.SO, n.SS, n.SE, 0};
    std::int64_t d = diviseur;
    if (d < 0) {
        d = -d;
        for (auto& x : c) {
            x = -x;
        }
    }
    if (d == 0 || d > 65535) {
        return std::nullopt;
    }
    auto abs = [](std::int64_t x) { return x < 0 ? -x : x; };
    std::int64_t magnitudes = 0, negatifs = 0;
    for (int k = 0; k < 5; ++k) {
        if (abs(c[2 * k]) + abs(c[2 * k + 1]) > 128) {
            return std::nullopt;
        }
    }
    for (const std::int64_t x : c) {
        magnitudes += abs(x);
        negatifs += x < 0 ? -x : 0;
    }
    if (255 * magnitudes > 65535) {
        return std::nullopt;
    }
    NoyauVectoriel r{};
    for (int k = 0; k < 5; ++k) {
        const auto octet = [](std::int64_t x) {
            return static_cast<std::uint16_t>(static_cast<std::uint8_t>(x));
        };
        r.paires[k] = static_cast<std::uint16_t>(octet(c[2 * k]) | octet(c[2 * k + 1]) << 8);
    }
    r.biais = static_cast<std::uint16_t>(255 * negatifs);
    r.diviseur = simd::PreparerDivision(static_cast<std::uint32_t>(d));
    return r;
}

#define ZELVANE_SIMD_NOYAUX "imaging/retouche/SimdFiltres.h"
#include "imaging/retouche/SimdPourChaqueJeu.h"
#undef ZELVANE_SIMD_NOYAUX

using simd::Jeu;

// The widest vectors the processor offers that a row of the picture can fill; portable when
// none can or when the picture has no row to filter.
Jeu JeuDuFiltre(int largeur, int hauteur) {
    if (hauteur < 3) {
        return Jeu::Portable;
    }
    const int actif = static_cast<int>(simd::JeuActif());
#ifdef ZELVANE_SIMD_X86
    if (actif >= static_cast<int>(Jeu::Avx512) && avx512::LargeurSuffisante(largeur)) {
        return Jeu::Avx512;
    }
    if (actif >= static_cast<int>(Jeu::Avx2) && avx2::LargeurSuffisante(largeur)) {
        return Jeu::Avx2;
    }
    if (actif >= static_cast<int>(Jeu::Sse41) && sse41::LargeurSuffisante(largeur)) {
        return Jeu::Sse41;
    }
#else
    (void)actif;
    (void)largeur;
#endif
    return Jeu::Portable;
}

// The arithmetic of a pass: the type the weighted sum S is computed in, and the division of S
// that truncates toward zero.
//
// A divisor known when compiling (the blur and sharpen filters) lets the compiler divide 32-bit
// integers with multiplications, in vector code.
template <std::int32_t Diviseur> struct DivisionConstante {
    using Somme = std::int32_t;
    std::int32_t operator()(std::int32_t s) const { return s / Diviseur; }
};

// A divisor known only at run time would leave an integer division per byte, which no vector
// unit has; floating point gives the same result, vectorised. It is exact as long as every
// |sum| stays below 2^p (p = 24 for float, 53 for double): the products and sums are then whole
// numbers held exactly, and when the quotient S / D is not a whole number it lies at least
// 1 / |D| from the nearest one, more than the rounding error of the floating quotient
// (|S / D| x 2^-p), so truncating that quotient gives the integer division; a whole quotient
// comes out exactly. Float holds every sum of the dialog's kernels (at most 9 x 20 x 255),
// double holds any 32-bit sum.
template <class Flottant> struct DivisionFlottante {
    using Somme = Flottant;
    Flottant diviseur;
    std::int32_t operator()(Flottant s) const { return static_cast<std::int32_t>(s / diviseur); }
};

// Bytes i .. i + N - 1 of one row: each byte's neighbours are the bytes 3 before and 3 after it
// (the same channel of the pixels on either side). The four rows never overlap, which lets the
// compiler turn a block of fixed length into vector code.
template <std::size_t N, class Diviser>
void FiltrerBloc(const std::uint8_t* __restrict dessus, const std::uint8_t* __restrict courante,
                 const std::uint8_t* __restrict dessous, std::uint8_t* __restrict sortie,
                 std::size_t i, const Noyau3x3& noyau, Diviser diviser) {
    using T = typename Diviser::Somme;
    const T no = static_cast<T>(noyau.NO), nn = static_cast<T>(noyau.NN),
            ne = static_cast<T>(noyau.NE);
    const T oo = static_cast<T>(noyau.OO), ct = static_cast<T>(noyau.Ct),
            ee = static_cast<T>(noyau.EE);
    const T so = static_cast<T>(noyau.SO), ss = static_cast<T>(noyau.SS),
            se = static_cast<T>(noyau.SE);
    for (std::size_t k = 0; k < N; ++k) {
        const std::size_t j = i + k;
        const T s = no * T(dessus[j - 3]) + nn * T(dessus[j]) + ne * T(dessus[j + 3]) +
                    oo * T(courante[j - 3]) + ct * T(courante[j]) + ee * T(courante[j + 3]) +
                    so * T(dessous[j - 3]) + ss * T(dessous[j]) + se * T(dessous[j + 3]);
        sortie[j] = BornerOctet(diviser(s));
    }
}

// Bytes debut .. fin - 1 of one row.
template <class Diviser>
void FiltrerLigne(const std::uint8_t* dessus, const std::uint8_t* courante,
                  const std::uint8_t* dessous, std::uint8_t* sortie, std::size_t debut,
                  std::size_t fin, const Noyau3x3& noyau, Diviser diviser) {
    constexpr std::size_t Bloc = 16;
    std::size_t i = debut;
    for (; i + Bloc <= fin; i += Bloc) {
        FiltrerBloc<Bloc>(dessus, courante, dessous, sortie, i, noyau, diviser);
    }
    for (; i < fin; ++i) {
        FiltrerBloc<1>(dessus, courante, dessous, sortie, i, noyau, diviser);
    }
}

// Filtering row y in place needs a copy of the row only: the row above in the buffer is already
// filtered, which is what the pass must read, and the row below is not filtered yet. Only the
// bytes of pixels 1 .. largeur - 2 are written, so the border pixels and the padding stay.
template <class Diviser>
void Passe(int largeur, int hauteur, int octetsParLigne, std::uint8_t* octets,
           const Noyau3x3& noyau, Diviser diviser) {
    if (hauteur < 3 || largeur < 3) {
        return;
    }
    const std::size_t pas = static_cast<std::size_t>(octetsParLigne);
    const std::size_t octetsPixels = 3 * static_cast<std::size_t>(largeur);
    std::vector<std::uint8_t> courante(octetsPixels); // sized to the row, however wide
    for (int y = 1; y < hauteur - 1; ++y) {
        std::uint8_t* ligne = octets + static_cast<std::size_t>(y) * pas;
        std::memcpy(courante.data(), ligne, octetsPixels);
        FiltrerLigne(ligne - pas, courante.data(), ligne + pas, ligne, 3, octetsPixels - 3, noyau,
                     diviser);
    }
}

// The largest |S| the kernel can reach over bytes 0..255.
std::int64_t SommeMaximale(const Noyau3x3& n) {
    std::int64_t somme = 0;
    for (const std::int32_t c : {n.NO, n.NN, n.NE, n.OO, n.Ct, n.EE, n.SO, n.SS, n.SE}) {
        somme += c < 0 ? -static_cast<std::int64_t>(c) : c;
    }
    return 255 * somme;
}

} // namespace

void Filtrer3x3(int largeur, int hauteur, int octetsParLigne, std::uint8_t* octets,
                const Noyau3x3& noyau, std::int32_t diviseur) {
    if (diviseur == 0) {
        throw std::invalid_argument("Filtre 3 x 3 : diviseur nul");
    }
#ifdef ZELVANE_SIMD_X86
    const Jeu jeu = JeuDuFiltre(largeur, hauteur);
    if (jeu != Jeu::Portable) {
        if (const auto vectoriel = PreparerNoyau(noyau, diviseur)) {
            if (jeu == Jeu::Avx512) {
                avx512::FiltrePerso(largeur, hauteur, octetsParLigne, octets, *vectoriel);
            } else if (jeu == Jeu::Avx2) {
                avx2::FiltrePerso(largeur, hauteur, octetsParLigne, octets, *vectoriel);
            } else {
                sse41::FiltrePerso(largeur, hauteur, octetsParLigne, octets, *vectoriel);
            }
            return;
        }
    }
#endif
    if (SommeMaximale(noyau) < (std::int64_t{1} << 24)) {
        Passe(largeur, hauteur, octetsParLigne, octets, noyau,
              DivisionFlottante<float>{static_cast<float>(diviseur)});
    } else {
        Passe(largeur, hauteur, octetsParLigne, octets, noyau,
              DivisionFlottante<double>{static_cast<double>(diviseur)});
    }
}

void FiltreFlou(int largeur, int hauteur, int octetsParLigne, std::uint8_t* octets) {
    switch (JeuDuFiltre(largeur, hauteur)) {
#ifdef ZELVANE_SIMD_X86
    case Jeu::Avx512:
        return avx512::FiltreFlou(largeur, hauteur, octetsParLigne, octets);
    case Jeu::Avx2:
        return avx2::FiltreFlou(largeur, hauteur, octetsParLigne, octets);
    case Jeu::Sse41:
        return sse41::FiltreFlou(largeur, hauteur, octetsParLigne, octets);
#endif
    default:
        break;
    }
    Passe(largeur, hauteur, octetsParLigne, octets, NoyauFlou, DivisionConstante<DiviseurFlou>{});
}

void FiltreNet(int largeur, int hauteur, int octetsParLigne, std::uint8_t* octets) {
    switch (JeuDuFiltre(largeur, hauteur)) {
#ifdef ZELVANE_SIMD_X86
    case Jeu::Avx512:
        return avx512::FiltreNet(largeur, hauteur, octetsParLigne, octets);
    case Jeu::Avx2:
        return avx2::FiltreNet(largeur, hauteur, octetsParLigne, octets);
    case Jeu::Sse41:
        return sse41::FiltreNet(largeur, hauteur, octetsParLigne, octets);
#endif
    default:
        break;
    }
    Passe(largeur, hauteur, octetsParLigne, octets, NoyauNet, DivisionConstante<DiviseurNet>{});
}

void FiltrePerso(int largeur, int hauteur, int octetsParLigne, std::uint8_t* octets,
                 const Noyau3x3& noyau) {
    Filtrer3x3(largeur, hauteur, octetsParLigne, octets, noyau, SommeCoefficients(noyau));
}

} // namespace zelvane

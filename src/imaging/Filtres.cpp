#include "imaging/Filtres.h"

#include "imaging/MiniMaxi.h"

#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace zelvane {

namespace {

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
    if (SommeMaximale(noyau) < (std::int64_t{1} << 24)) {
        Passe(largeur, hauteur, octetsParLigne, octets, noyau,
              DivisionFlottante<float>{static_cast<float>(diviseur)});
    } else {
        Passe(largeur, hauteur, octetsParLigne, octets, noyau,
              DivisionFlottante<double>{static_cast<double>(diviseur)});
    }
}

void FiltreFlou(int largeur, int hauteur, int octetsParLigne, std::uint8_t* octets) {
    Passe(largeur, hauteur, octetsParLigne, octets, NoyauFlou, DivisionConstante<DiviseurFlou>{});
}

void FiltreNet(int largeur, int hauteur, int octetsParLigne, std::uint8_t* octets) {
    Passe(largeur, hauteur, octetsParLigne, octets, NoyauNet, DivisionConstante<DiviseurNet>{});
}

void FiltrePerso(int largeur, int hauteur, int octetsParLigne, std::uint8_t* octets,
                 const Noyau3x3& noyau) {
    Filtrer3x3(largeur, hauteur, octetsParLigne, octets, noyau, SommeCoefficients(noyau));
}

} // namespace zelvane

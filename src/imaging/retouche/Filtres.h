// The 3 x 3 filters: blur, sharpen and a kernel of the user's own, all through one pass that
// filters the rows top to bottom in place.
#pragma once

#include <cstdint>

namespace zelvane {

// Nine whole coefficients named by compass point: NO NN NE on the row above, OO Ct EE on the row
// itself, SO SS SE on the row below.
struct Noyau3x3 {
    std::int32_t NO = 0, NN = 0, NE = 0;
    std::int32_t OO = 0, Ct = 0, EE = 0;
    std::int32_t SO = 0, SS = 0, SE = 0;
};

constexpr Noyau3x3 NoyauFlou{0, 1, 0, 1, 1, 1, 0, 1, 0};
constexpr std::int32_t DiviseurFlou = 5;
constexpr Noyau3x3 NoyauNet{0, -1, 0, -1, 7, -1, 0, -1, 0};
constexpr std::int32_t DiviseurNet = 3;

constexpr std::int32_t SommeCoefficients(const Noyau3x3& n) {
    return n.NO + n.NN + n.NE + n.OO + n.Ct + n.EE + n.SO + n.SS + n.SE;
}

// The 3 x 3 pass. For rows y = 1 .. hauteur - 2, top to bottom, and pixels x = 1 .. largeur - 2,
// each byte becomes Maxi(0, Mini(255, S / diviseur)), S the weighted sum of the same byte of the
// nine neighbours and / the 32-bit division truncating toward zero. The row above is read as it
// stands, already filtered; the row itself and the row below are read as they were before the
// row was filtered. The border pixels and the padding bytes keep their values; a picture less
// than 3 pixels high or wide is left unchanged. Coefficients within -20..20 (any whose sums fit
// in 32 bits). Throws std::invalid_argument, before any byte changes, when diviseur is 0.
void Filtrer3x3(int largeur, int hauteur, int octetsParLigne, std::uint8_t* octets,
                const Noyau3x3& noyau, std::int32_t diviseur);

// The pass with NoyauFlou and DiviseurFlou.
void FiltreFlou(int largeur, int hauteur, int octetsParLigne, std::uint8_t* octets);

// The pass with NoyauNet and DiviseurNet.
void FiltreNet(int largeur, int hauteur, int octetsParLigne, std::uint8_t* octets);

// The pass with the given kernel, divided by the sum of its coefficients. Throws
// std::invalid_argument, before any byte changes, when they sum to 0.
void FiltrePerso(int largeur, int hauteur, int octetsParLigne, std::uint8_t* octets,
                 const Noyau3x3& noyau);

} // namespace zelvane

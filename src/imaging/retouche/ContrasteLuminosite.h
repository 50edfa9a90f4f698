// Contrast and brightness: 256-entry lookup tables computed in extended precision, and the
// operation that maps every colour byte of a picture through them.
#pragma once

#include <array>
#include <cstdint>

namespace zelvane {

using TableOctets = std::array<std::uint8_t, 256>;

// T[i] = Maxi(0, Mini(255, Round((v x 0.01 + 1) x (i - 128) + 128))) for i = 0 .. 255, every step
// in 80-bit extended precision, Round to nearest with ties to even. v is a percentage in
// -100..100; a value outside that range is taken as the nearer bound, as the slider shows it.
void CalculerTableContraste(std::int32_t v, TableOctets& table);

// T[i] = Mini(255, Round((v x 0.01 + 1) x i)), with the same arithmetic and the same range of v
// (within it the factor is never negative, so no lower clamp is needed).
void CalculerTableLuminosite(std::int32_t v, TableOctets& table);

// The four slider positions, percentages in -100..100.
struct ParametresContrasteLuminosite {
    std::int32_t contraste = 0;
    std::int32_t luminositeRouge = 0;
    std::int32_t luminositeVert = 0;
    std::int32_t luminositeBleu = 0;
};

// When the contrast is not 0, maps the three bytes of every pixel through the contrast table;
// then, when one brightness is not 0, maps blue, green and red through their own brightness
// tables (all three built, 0 giving the identity). All four at 0 change nothing. Padding bytes
// stay in place.
void ContrasteLuminosite(int largeur, int hauteur, int octetsParLigne, std::uint8_t* octets,
                         const ParametresContrasteLuminosite& parametres);

} // namespace zelvane

// Mirrors, half-mirrors and black and white: the seven retouching operations without parameters.
// Each works in place on a picture of `hauteur` rows of `octetsParLigne` bytes (top row first,
// 3 bytes a pixel in the order blue, green, red) and accepts any width, however wide.
#pragma once

#include <cstdint>

namespace zelvane {

// Grey of weighted brightness, the same for black and white and for the conditional colour:
// (30 R + 60 G + 10 B) div 100, always within 0..255.
constexpr std::uint8_t Gris(std::uint8_t rouge, std::uint8_t vert, std::uint8_t bleu) {
    return static_cast<std::uint8_t>((30 * rouge + 60 * vert + 10 * bleu) / 100);
}

// Reverses the pixels of every row (left-right flip). Padding bytes stay in place.
void MiroirHorizontal(int largeur, int hauteur, int octetsParLigne, std::uint8_t* octets);

// Reverses the order of the rows (top-bottom flip). Rows are exchanged whole, padding included.
void MiroirVertical(int largeur, int hauteur, int octetsParLigne, std::uint8_t* octets);

// Keeps the top hauteur div 2 rows and copies each, whole, over its mirror row in the bottom
// half; the middle row of an odd height stays.
void MirageHaut(int largeur, int hauteur, int octetsParLigne, std::uint8_t* octets);

// Keeps the bottom hauteur div 2 rows and copies each, whole, over its mirror row in the top half.
void MirageBas(int largeur, int hauteur, int octetsParLigne, std::uint8_t* octets);

// Keeps the left largeur div 2 pixels of every row and copies each over its mirror pixel on the
// right; the middle pixel of an odd width stays. Padding bytes stay in place.
void MirageGauche(int largeur, int hauteur, int octetsParLigne, std::uint8_t* octets);

// Keeps the right largeur div 2 pixels of every row and copies each over its mirror on the left.
void MirageDroit(int largeur, int hauteur, int octetsParLigne, std::uint8_t* octets);

// Sets the three bytes of every pixel to its Gris. Padding bytes stay in place.
void NoirEtBlanc(int largeur, int hauteur, int octetsParLigne, std::uint8_t* octets);

} // namespace zelvane

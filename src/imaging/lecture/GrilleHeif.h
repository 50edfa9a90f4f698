// A HEIF file's primary picture when it is a grid of tiles, read from the file's boxes before
// libheif decodes it: libheif makes the grid's whole output and decodes every reference to a
// tile, whatever the tiles cover and however often the same tile comes back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace zelvane {

struct GrilleHeif {
    std::uint32_t largeur = 0; // the output size the grid claims
    std::uint32_t hauteur = 0;
    std::uint32_t lignes = 0;
    std::uint32_t colonnes = 0;
    std::uint32_t largeurTuile = 0; // the first tile's size (every tile has it)
    std::uint32_t hauteurTuile = 0;
    std::vector<std::uint32_t> tuiles; // the tiles' items, row by row
};

// How many times a grid may name the same tile: encoders write each tile once.
constexpr std::size_t kRepetitionsMaxTuile = 16;

// The primary item's grid, or nothing when the primary item is not a grid or the boxes cannot be
// followed (libheif then says what it makes of them).
std::optional<GrilleHeif> GrillePrincipale(const std::uint8_t* octets, std::size_t taille);

// Whether the grid is one to decode: as many tiles as cells, tiles covering the output with less
// than one of them to spare on each side, and no tile named more than kRepetitionsMaxTuile
// times.
bool GrilleAcceptable(const GrilleHeif& grille);

} // namespace zelvane

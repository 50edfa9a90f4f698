// Test pictures for the retouching operations: rows with padding bytes after the pixels, random
// contents from a fixed seed, and a comparison that names the first byte that differs.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace zelvane::essai {

struct Image {
    int largeur = 0;
    int hauteur = 0;
    int octetsParLigne = 0;
    std::vector<std::uint8_t> octets;

    // octetsParLigne = 3 x largeur rounded up to an even number, plus `supplement` bytes.
    Image(int l, int h, int supplement = 0)
        : largeur(l), hauteur(h), octetsParLigne((3 * l + 1) / 2 * 2 + supplement),
          octets(static_cast<std::size_t>(octetsParLigne) * static_cast<std::size_t>(h)) {}

    std::uint8_t* ligne(int y) {
        return octets.data() +
               static_cast<std::size_t>(y) * static_cast<std::size_t>(octetsParLigne);
    }
    const std::uint8_t* ligne(int y) const {
        return octets.data() +
               static_cast<std::size_t>(y) * static_cast<std::size_t>(octetsParLigne);
    }
    // Byte c (0 blue, 1 green, 2 red) of pixel x of row y.
    std::uint8_t& octet(int x, int y, int c) { return ligne(y)[3 * x + c]; }
    std::uint8_t octet(int x, int y, int c) const { return ligne(y)[3 * x + c]; }

    int rembourrage() const { return octetsParLigne - 3 * largeur; }

    // (R, G, B) of a pixel.
    void fixer(int x, int y, int r, int v, int b) {
        octet(x, y, 0) = static_cast<std::uint8_t>(b);
        octet(x, y, 1) = static_cast<std::uint8_t>(v);
        octet(x, y, 2) = static_cast<std::uint8_t>(r);
    }
};

// Every byte random, padding included, so that a padding byte that moves or changes shows.
inline Image ImageAleatoire(int largeur, int hauteur, std::uint32_t graine, int supplement = 0) {
    Image image(largeur, hauteur, supplement);
    std::mt19937 alea(graine);
    for (auto& o : image.octets) {
        o = static_cast<std::uint8_t>(alea() >> 24);
    }
    return image;
}

// The sizes every operation runs through: single pixels, single rows and columns, the smallest
// squares, odd widths (a padding byte), and a row longer than 32768 bytes.
struct Taille {
    int largeur;
    int hauteur;
};
inline const std::vector<Taille> Tailles = {{1, 1}, {1, 6},   {6, 1},    {2, 2}, {3, 3},
                                            {4, 3}, {5, 4},   {3, 7},    {7, 5}, {2, 9},
                                            {9, 2}, {33, 17}, {12000, 3}};

inline ::testing::AssertionResult MemesOctets(const Image& obtenue, const Image& attendue) {
    if (obtenue.octets.size() != attendue.octets.size()) {
        return ::testing::AssertionFailure() << "sizes differ";
    }
    for (std::size_t i = 0; i < obtenue.octets.size(); ++i) {
        if (obtenue.octets[i] != attendue.octets[i]) {
            const auto pas = static_cast<std::size_t>(obtenue.octetsParLigne);
            const std::size_t y = i / pas, o = i % pas;
            auto echec = ::testing::AssertionFailure();
            echec << "in a " << obtenue.largeur << " x " << obtenue.hauteur << " picture, row "
                  << y;
            if (o < 3 * static_cast<std::size_t>(obtenue.largeur)) {
                echec << ", pixel " << o / 3 << ", byte " << o % 3;
            } else {
                echec << ", padding byte " << o;
            }
            return echec << ": got " << int{obtenue.octets[i]} << ", expected "
                         << int{attendue.octets[i]};
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace zelvane::essai

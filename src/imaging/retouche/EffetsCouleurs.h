// Colour effects: keep a dominant colour, assign one channel from another, exchange two
// channels, applied in that order to every pixel of a picture. Also the colour vocabulary
// shared with the conditional colour assignment.
#pragma once

#include <cstdint>
#include <optional>

namespace zelvane {

// The six colours of the retouching dialogs, numbered as wherever a number stands for one.
enum class Couleur : std::int32_t {
    Rouge = 1,
    Verte = 2,
    Bleue = 3,
    Violette = 4,
    Jaune = 5,
    Cyan = 6
};

// "Rouge <- Vert" ... "Bleu <- Vert": the first channel takes the value of the second.
enum class Affectation : std::int32_t {
    RougeVert,
    RougeBleu,
    VertRouge,
    VertBleu,
    BleuRouge,
    BleuVert
};

// "Rouge <-> Vert", "Rouge <-> Bleu", "Vert <-> Bleu".
enum class Inversion : std::int32_t { RougeVert, RougeBleu, VertBleu };

// One optional choice per group; an empty group does nothing.
struct ParametresEffetsCouleurs {
    std::optional<Couleur> dominante;
    std::optional<Affectation> affectation;
    std::optional<Inversion> inversion;
};

// Exchanges the values of two bytes.
constexpr void Permuter(std::uint8_t& a, std::uint8_t& b) {
    const std::uint8_t t = a;
    a = b;
    b = t;
}

// For each pixel, in this order: the dominance sets to 0 the channels its colour lacks; the
// assignment copies one channel into another; the inversion exchanges two channels. Each step
// sees what the previous one left. Padding bytes stay in place.
void EffetsCouleurs(int largeur, int hauteur, int octetsParLigne, std::uint8_t* octets,
                    const ParametresEffetsCouleurs& parametres);

} // namespace zelvane

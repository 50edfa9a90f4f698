#include "imaging/retouche/EffetsCouleurs.h"

#include "imaging/Bandes.h"
#include "imaging/SimdCibles.h"
#include "imaging/retouche/SimdSelection.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace zelvane {

namespace {

#define ZELVANE_SIMD_NOYAUX "imaging/retouche/SimdEffets.h"
#include "imaging/retouche/SimdPourChaqueJeu.h"
#undef ZELVANE_SIMD_NOYAUX

// The three steps on one pixel, written once. They only ever clear, copy or exchange channels,
// so running them on labels instead of values (a label per source channel, and one for 0) tells
// where each channel of the result comes from, whatever the pixel.
void AppliquerEffets(const ParametresEffetsCouleurs& p, std::uint8_t& r, std::uint8_t& v,
                     std::uint8_t& b, std::uint8_t zero) {
    if (p.dominante) {
        switch (*p.dominante) {
        case Couleur::Rouge:
            v = zero, b = zero;
            break;
        case Couleur::Verte:
            r = zero, b = zero;
            break;
        case Couleur::Bleue:
            r = zero, v = zero;
            break;
        case Couleur::Violette:
            v = zero;
            break;
        case Couleur::Jaune:
            b = zero;
            break;
        case Couleur::Cyan:
            r = zero;
            break;
        }
    }
    if (p.affectation) {
        switch (*p.affectation) {
        case Affectation::RougeVert:
            r = v;
            break;
        case Affectation::RougeBleu:
            r = b;
            break;
        case Affectation::VertRouge:
            v = r;
            break;
        case Affectation::VertBleu:
            v = b;
            break;
        case Affectation::BleuRouge:
            b = r;
            break;
        case Affectation::BleuVert:
            b = v;
            break;
        }
    }
    if (p.inversion) {
        switch (*p.inversion) {
        case Inversion::RougeVert:
            Permuter(r, v);
            break;
        case Inversion::RougeBleu:
            Permuter(r, b);
            break;
        case Inversion::VertBleu:
            Permuter(v, b);
            break;
        }
    }
}

// Source of a result byte: 0, 1, 2 the pixel's blue, green, red bytes; 3 the value 0.
constexpr int Zero = 3;

// One pass with the sources fixed at compile time, so the inner loop is plain moves.
template <int SourceBleu, int SourceVert, int SourceRouge>
void Appliquer(int largeur, int hauteur, int octetsParLigne, std::uint8_t* octets) {
    for (int y = 0; y < hauteur; ++y) {
        std::uint8_t* p =
            octets + static_cast<std::size_t>(y) * static_cast<std::size_t>(octetsParLigne);
        for (int x = 0; x < largeur; ++x, p += 3) {
            const std::uint8_t sources[4] = {p[0], p[1], p[2], 0};
            p[0] = sources[SourceBleu];
            p[1] = sources[SourceVert];
            p[2] = sources[SourceRouge];
        }
    }
}

using Passe = void (*)(int, int, int, std::uint8_t*);

template <std::size_t... I> constexpr std::array<Passe, 64> Passes(std::index_sequence<I...>) {
    return {&Appliquer<static_cast<int>(I / 16), static_cast<int>(I / 4 % 4),
                       static_cast<int>(I % 4)>...};
}

constexpr std::array<Passe, 64> ToutesLesPasses = Passes(std::make_index_sequence<64>());

// The pass that makes blue, green and red of bytes b, v, r of each pixel (Zero for 0).
void PermuterLignes(simd::Jeu jeu, int largeur, int hauteur, int octetsParLigne,
                    std::uint8_t* octets, std::uint8_t b, std::uint8_t v, std::uint8_t r) {
#ifdef ZELVANE_SIMD_X86
    if (jeu != simd::Jeu::Portable) {
        const int sources[3] = {b == Zero ? -1 : b, v == Zero ? -1 : v, r == Zero ? -1 : r};
        if (jeu == simd::Jeu::Avx512) {
            avx512::PermuterPixels(largeur, hauteur, octetsParLigne, octets, sources);
        } else if (jeu == simd::Jeu::Avx2) {
            avx2::PermuterPixels(largeur, hauteur, octetsParLigne, octets, sources);
        } else {
            sse41::PermuterPixels(largeur, hauteur, octetsParLigne, octets, sources);
        }
        return;
    }
#else
    (void)jeu;
#endif
    ToutesLesPasses[static_cast<std::size_t>(b * 16 + v * 4 + r)](largeur, hauteur, octetsParLigne,
                                                                  octets);
}

} // namespace

void EffetsCouleurs(int largeur, int hauteur, int octetsParLigne, std::uint8_t* octets,
                    const ParametresEffetsCouleurs& parametres) {
    std::uint8_t b = 0, v = 1, r = 2;
    AppliquerEffets(parametres, r, v, b, Zero);
    if (b == 0 && v == 1 && r == 2) {
        return; // every group up: nothing changes
    }
    const simd::Jeu jeu = simd::JeuActif();
    bandes::ParBandesDeLignes(largeur, hauteur, octetsParLigne, octets,
                              [&](int l, int h, int pas, std::uint8_t* bande) {
                                  PermuterLignes(jeu, l, h, pas, bande, b, v, r);
                              });
}

} // namespace zelvane

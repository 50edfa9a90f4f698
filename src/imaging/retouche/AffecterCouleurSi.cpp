#include "imaging/retouche/AffecterCouleurSi.h"

#include "imaging/Bandes.h"
#include "imaging/MiniMaxi.h"
#include "imaging/SimdCibles.h"
#include "imaging/retouche/Miroirs.h"
#include "imaging/retouche/SimdSelection.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace zelvane {

namespace {

// Channels as indices into {r, v, b}.
constexpr int CanalRouge = 0, CanalVert = 1, CanalBleu = 2;

constexpr bool EstPrimaire(Couleur c) {
    return c == Couleur::Rouge || c == Couleur::Verte || c == Couleur::Bleue;
}

// The channel of a primary colour.
constexpr int Canal(Couleur primaire) {
    return primaire == Couleur::Rouge   ? CanalRouge
           : primaire == Couleur::Verte ? CanalVert
                                        : CanalBleu;
}

// The channel a secondary colour lacks: its weak channel.
constexpr int CanalAbsent(Couleur secondaire) {
    return secondaire == Couleur::Violette ? CanalVert
           : secondaire == Couleur::Jaune  ? CanalBleu
                                           : CanalRouge;
}

// The one channel that is neither a nor b (a != b).
constexpr int Troisieme(int a, int b) {
    return 3 - a - b;
}

// Complementary colours: the primary's channel takes the larger of the two others, which both
// take its former value.
constexpr void Complementaire(std::uint8_t* c, int primaire) {
    const int a = (primaire + 1) % 3, b = (primaire + 2) % 3;
    const std::uint8_t ancien = c[primaire];
    c[primaire] = static_cast<std::uint8_t>(Maxi(c[a], c[b]));
    c[a] = ancien;
    c[b] = ancien;
}

// The transformation table, as its four rules. Inside the pass both colours are constants, so
// the compiler reduces each cell to a few moves.
constexpr void Transformer(Couleur dominante, Couleur cible, std::uint8_t& r, std::uint8_t& v,
                           std::uint8_t& b) {
    if (dominante == cible) {
        return;
    }
    std::uint8_t c[3] = {r, v, b};
    const bool depuisPrimaire = EstPrimaire(dominante), versPrimaire = EstPrimaire(cible);
    if (depuisPrimaire && versPrimaire) {
        Permuter(c[Canal(dominante)], c[Canal(cible)]);
    } else if (!depuisPrimaire && !versPrimaire) {
        Permuter(c[CanalAbsent(dominante)], c[CanalAbsent(cible)]);
    } else if (depuisPrimaire) {
        const int primaire = Canal(dominante), absent = CanalAbsent(cible);
        if (absent == primaire) {
            Complementaire(c, primaire);
        } else {
            c[Troisieme(primaire, absent)] = c[primaire]; // the channel the secondary adds
        }
    } else {
        const int primaire = Canal(cible), absent = CanalAbsent(dominante);
        if (absent == primaire) {
            Complementaire(c, primaire);
        } else {
            c[Troisieme(primaire, absent)] = c[absent]; // the dropped channel takes the weak one
        }
    }
    r = c[CanalRouge];
    v = c[CanalVert];
    b = c[CanalBleu];
}

constexpr void NoirEtBlancPixel(std::uint8_t& r, std::uint8_t& v, std::uint8_t& b) {
    const std::uint8_t g = Gris(r, v, b);
    r = g;
    v = g;
    b = g;
}

constexpr void CouleurComposee(const CoefficientsCouleur& c, std::uint8_t& r, std::uint8_t& v,
                               std::uint8_t& b) {
    const std::int32_t R = r, V = v, B = b;
    // C++ division truncates toward zero, as the composed colour requires (-150 / 100 = -1).
    r = BornerOctet((c.RR * R + c.RV * V + c.RB * B) / 100 + c.RK);
    v = BornerOctet((c.VR * R + c.VV * V + c.VB * B) / 100 + c.VK);
    b = BornerOctet((c.BR * R + c.BV * V + c.BB * B) / 100 + c.BK);
}

template <Couleur C> using ConstanteCouleur = std::integral_constant<Couleur, C>;

// Calls f with the colour as a compile-time constant.
template <class F> void SelonCouleur(Couleur c, F f) {
    switch (c) {
    case Couleur::Rouge:
        f(ConstanteCouleur<Couleur::Rouge>{});
        break;
    case Couleur::Verte:
        f(ConstanteCouleur<Couleur::Verte>{});
        break;
    case Couleur::Bleue:
        f(ConstanteCouleur<Couleur::Bleue>{});
        break;
    case Couleur::Violette:
        f(ConstanteCouleur<Couleur::Violette>{});
        break;
    case Couleur::Jaune:
        f(ConstanteCouleur<Couleur::Jaune>{});
        break;
    case Couleur::Cyan:
        f(ConstanteCouleur<Couleur::Cyan>{});
        break;
    }
}

// The pass, with the test fixed at compile time. Each pixel is transformed in place, so the
// working row a copy would need is never allocated, whatever the width.
template <Couleur Dominante, class Transformation>
void Parcourir(int largeur, int hauteur, int octetsParLigne, std::uint8_t* octets, std::int32_t p,
               Transformation transformer) {
    for (int y = 0; y < hauteur; ++y) {
        std::uint8_t* q =
            octets + static_cast<std::size_t>(y) * static_cast<std::size_t>(octetsParLigne);
        for (int x = 0; x < largeur; ++x, q += 3) {
            if (EstDominante(Dominante, q[2], q[1], q[0], p)) {
                transformer(q[2], q[1], q[0]);
            }
        }
    }
}

// The operation as the vector kernels take it. Planes are numbered 0 blue, 1 green, 2 red.
// A pixel passes when plane a1 - plane b1 and plane a2 - plane b2 are both at least the
// precision.
struct TestVectoriel {
    int a1, b1, a2, b2;
    std::uint8_t precision;
};

// The composed colour: per result plane, its weights on red and green as the two 16-bit halves
// of one word (red low), its weight on blue (and 0), its constant.
// `positive[k]` when result plane k has no negative weight and its weights sum beyond 128: its
// weighted sum, up to 76500, is taken in unsigned 16 bits with saturation (ComposeeCourte).
// `courte` when every result plane is positive or has its positive weights summing to at most
// 128 and its negative ones to at least -128: every weighted sum of the latter, and the sum of
// any two of its terms, then lies within +-32640 and fits in signed 16 bits.
// `garde[k]` when result plane k keeps its own channel: weight 100 on it, 0 on the two others.
struct ComposeeVectorielle {
    std::uint32_t rougeVert[3];
    std::uint32_t bleu[3];
    std::int16_t constante[3];
    bool courte;
    bool garde[3];
    bool positive[3];
};

// A colour turned into another: result plane k is the larger of planes sources[k][0] and
// sources[k][1] (the same plane twice for a plain copy).
struct CouleurVectorielle {
    int sources[3][2];
};

struct AffectationVectorielle {
    TestVectoriel test;
    Transformation transformation;
    ComposeeVectorielle composee;
    CouleurVectorielle couleur;
};

// 10737420 x 2^-30, a float a hair above 0.01 (by 1.6 x 10^-9) whose product by 1.5 x 2^23 is
// a float too: see Composee and AffecterComposee in SimdAffecter.h.
constexpr float CentiemeParExces = 10737420.0f / 1073741824.0f;

#define ZELVANE_SIMD_NOYAUX "imaging/retouche/SimdAffecter.h"
#include "imaging/retouche/SimdPourChaqueJeu.h"
#undef ZELVANE_SIMD_NOYAUX

// The two differences each dominance test asks for, as planes.
TestVectoriel TestDe(Couleur c, std::uint8_t precision) {
    constexpr int B = 0, V = 1, R = 2;
    switch (c) {
    case Couleur::Rouge:
        return {R, V, R, B, precision};
    case Couleur::Verte:
        return {V, R, V, B, precision};
    case Couleur::Bleue:
        return {B, R, B, V, precision};
    case Couleur::Violette:
        return {R, V, B, V, precision};
    case Couleur::Jaune:
        return {R, B, V, B, precision};
    case Couleur::Cyan:
        break;
    }
    return {V, R, B, R, precision};
}

// Where each result plane of Transformer(dominante, cible) comes from, found by running it on
// the six orders of three distinct values: the one source (a plane, or the larger of two) that
// agrees with all of them.
CouleurVectorielle SourcesDe(Couleur dominante, Couleur cible) {
    constexpr int Candidats[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};
    bool possible[3][6];
    for (auto& ligne : possible) {
        for (bool& p : ligne) {
            p = true;
        }
    }
    int valeurs[3] = {10, 20, 30};
    for (int ordre = 0; ordre < 6; ++ordre) {
        std::uint8_t c[3] = {static_cast<std::uint8_t>(valeurs[0]),
                             static_cast<std::uint8_t>(valeurs[1]),
                             static_cast<std::uint8_t>(valeurs[2])};
        Transformer(dominante, cible, c[2], c[1], c[0]);
        for (int k = 0; k < 3; ++k) {
            for (int i = 0; i < 6; ++i) {
                possible[k][i] = possible[k][i] &&
                                 c[k] == Maxi(valeurs[Candidats[i][0]], valeurs[Candidats[i][1]]);
            }
        }
        // The next order of the three values (a cycle through all six).
        std::swap(valeurs[ordre % 2], valeurs[ordre % 2 + 1]);
    }
    CouleurVectorielle r{};
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < 6; ++i) {
            if (possible[k][i]) {
                r.sources[k][0] = Candidats[i][0];
                r.sources[k][1] = Candidats[i][1];
                break;
            }
        }
    }
    return r;
}

// The operation for the vector kernels, when its parameters fit them: a precision within
// 0..255, weights within -100..100 and constants within -255..255 (the dialog's bounds).
std::optional<AffectationVectorielle> PreparerAffectation(const ParametresAffecterCouleurSi& p) {
    if (p.precision < 0 || p.precision > 255) {
        return std::nullopt;
    }
    AffectationVectorielle a{};
    a.test = TestDe(p.dominante, static_cast<std::uint8_t>(p.precision));
    a.transformation = p.transformation;
    if (p.transformation == Transformation::CouleurComposee) {
        const CoefficientsCouleur& c = p.coefficients;
        // Result planes blue, green, red: weights on R, G, B, and the constant.
        const std::int32_t lignes[3][4] = {
            {c.BR, c.BV, c.BB, c.BK}, {c.VR, c.VV, c.VB, c.VK}, {c.RR, c.RV, c.RB, c.RK}};
        a.composee.courte = true;
        for (int k = 0; k < 3; ++k) {
            std::int32_t positifs = 0, negatifs = 0;
            for (int i = 0; i < 3; ++i) {
                if (lignes[k][i] < -100 || lignes[k][i] > 100) {
                    return std::nullopt;
                }
                (lignes[k][i] < 0 ? negatifs : positifs) += lignes[k][i];
            }
            a.composee.positive[k] = negatifs == 0 && positifs > 128;
            a.composee.courte = a.composee.courte &&
                                (a.composee.positive[k] || (positifs <= 128 && negatifs >= -128));
            if (lignes[k][3] < -255 || lignes[k][3] > 255) {
                return std::nullopt;
            }
            const auto mot = [](std::int32_t x) {
                return static_cast<std::uint32_t>(static_cast<std::uint16_t>(x));
            };
            a.composee.rougeVert[k] = mot(lignes[k][0]) | mot(lignes[k][1]) << 16;
            a.composee.bleu[k] = mot(lignes[k][2]);
            a.composee.constante[k] = static_cast<std::int16_t>(lignes[k][3]);
            // Plane k (0 blue, 1 green, 2 red) is channel 2 - k of the row's R, G, B weights.
            a.composee.garde[k] = true;
            for (int i = 0; i < 3; ++i) {
                a.composee.garde[k] = a.composee.garde[k] && lignes[k][i] == (i == 2 - k ? 100 : 0);
            }
        }
    } else if (p.transformation != Transformation::NoirEtBlanc) {
        a.couleur = SourcesDe(p.dominante, static_cast<Couleur>(p.transformation));
    }
    return a;
}

// The vector pass of the instruction set.
void AffecterVectoriel(simd::Jeu jeu, int largeur, int hauteur, int octetsParLigne,
                       std::uint8_t* octets, const AffectationVectorielle& a) {
#ifdef ZELVANE_SIMD_X86
    if (jeu == simd::Jeu::Avx512) {
        avx512::AffecterSi(largeur, hauteur, octetsParLigne, octets, a);
    } else if (jeu == simd::Jeu::Avx2) {
        avx2::AffecterSi(largeur, hauteur, octetsParLigne, octets, a);
    } else {
        sse41::AffecterSi(largeur, hauteur, octetsParLigne, octets, a);
    }
#else
    (void)jeu, (void)largeur, (void)hauteur, (void)octetsParLigne, (void)octets, (void)a;
#endif
}

// The portable pass, with the test and the transformation fixed at compile time.
void AffecterPortable(int largeur, int hauteur, int octetsParLigne, std::uint8_t* octets,
                      const ParametresAffecterCouleurSi& parametres) {
    const auto transformation = static_cast<std::int32_t>(parametres.transformation);
    const std::int32_t p = parametres.precision;
    const CoefficientsCouleur coefficients = parametres.coefficients;

    SelonCouleur(parametres.dominante, [&](auto d) {
        constexpr Couleur D = decltype(d)::value;
        if (parametres.transformation == Transformation::NoirEtBlanc) {
            Parcourir<D>(largeur, hauteur, octetsParLigne, octets, p,
                         [](std::uint8_t& r, std::uint8_t& v, std::uint8_t& b) {
                             NoirEtBlancPixel(r, v, b);
                         });
        } else if (parametres.transformation == Transformation::CouleurComposee) {
            Parcourir<D>(largeur, hauteur, octetsParLigne, octets, p,
                         [coefficients](std::uint8_t& r, std::uint8_t& v, std::uint8_t& b) {
                             CouleurComposee(coefficients, r, v, b);
                         });
        } else {
            SelonCouleur(static_cast<Couleur>(transformation), [&](auto t) {
                constexpr Couleur T = decltype(t)::value;
                if constexpr (T != D) { // a colour turned into itself stays as it is
                    Parcourir<D>(largeur, hauteur, octetsParLigne, octets, p,
                                 [d, t](std::uint8_t& r, std::uint8_t& v, std::uint8_t& b) {
                                     Transformer(d, t, r, v, b);
                                 });
                }
            });
        }
    });
}

} // namespace

void TransformerEnCouleur(Couleur dominante, Couleur cible, std::uint8_t& r, std::uint8_t& v,
                          std::uint8_t& b) {
    Transformer(dominante, cible, r, v, b);
}

void PixelNoirEtBlanc(std::uint8_t& r, std::uint8_t& v, std::uint8_t& b) {
    NoirEtBlancPixel(r, v, b);
}

void PixelCouleurComposee(const CoefficientsCouleur& c, std::uint8_t& r, std::uint8_t& v,
                          std::uint8_t& b) {
    CouleurComposee(c, r, v, b);
}

void AffecterCouleurSi(int largeur, int hauteur, int octetsParLigne, std::uint8_t* octets,
                       const ParametresAffecterCouleurSi& parametres) {
    const auto dominante = static_cast<std::int32_t>(parametres.dominante);
    const auto transformation = static_cast<std::int32_t>(parametres.transformation);
    if (dominante < 1 || dominante > 6 || transformation < 1 || transformation > 8) {
        throw std::invalid_argument("AffecterCouleurSi : couleur ou transformation inconnue");
    }
    if (transformation == dominante) {
        return; // a colour turned into itself stays as it is
    }
    const simd::Jeu jeu = simd::JeuActif();
    const std::optional<AffectationVectorielle> vectorielle =
        jeu != simd::Jeu::Portable ? PreparerAffectation(parametres) : std::nullopt;
    bandes::ParBandesDeLignes(largeur, hauteur, octetsParLigne, octets,
                              [&](int l, int h, int pas, std::uint8_t* bande) {
                                  if (vectorielle) {
                                      AffecterVectoriel(jeu, l, h, pas, bande, *vectorielle);
                                  } else {
                                      AffecterPortable(l, h, pas, bande, parametres);
                                  }
                              });
}

} // namespace zelvane

#include "imaging/AffecterCouleurSi.h"

#include "imaging/MiniMaxi.h"
#include "imaging/Miroirs.h"

#include <cstddef>
#include <stdexcept>
#include <type_traits>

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

} // namespace zelvane

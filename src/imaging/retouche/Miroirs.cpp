#include "imaging/retouche/Miroirs.h"

#include "imaging/Bandes.h"
#include "imaging/SimdCibles.h"
#include "imaging/retouche/SimdSelection.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zelvane {

namespace {

#define ZELVANE_SIMD_NOYAUX "imaging/retouche/SimdMiroirs.h"
#include "imaging/retouche/SimdPourChaqueJeu.h"
#undef ZELVANE_SIMD_NOYAUX

using simd::Jeu;

bool Permis(Jeu actif, Jeu jeu) {
    return static_cast<int>(actif) >= static_cast<int>(jeu);
}

std::uint8_t* Ligne(std::uint8_t* octets, int y, int octetsParLigne) {
    return octets + static_cast<std::size_t>(y) * static_cast<std::size_t>(octetsParLigne);
}

// The bytes of a picture, padding included.
std::size_t Taille(int hauteur, int octetsParLigne) {
    return static_cast<std::size_t>(hauteur) * static_cast<std::size_t>(octetsParLigne);
}

void CopierPixel(const std::uint8_t* de, std::uint8_t* vers) {
    vers[0] = de[0];
    vers[1] = de[1];
    vers[2] = de[2];
}

// Copies row `source` over row `cible` for each of the hauteur div 2 pairs of mirror rows.
// The two rows of a pair are never the same row, so a plain copy is enough. The source rows are
// taken in increasing order whichever half they are in: memory read upwards row after row
// streams in faster than memory read a row below the last; each band of pairs keeps that order.
void CopierLignesMiroir(int hauteur, int octetsParLigne, std::uint8_t* octets, bool versLeBas) {
    const std::size_t n = static_cast<std::size_t>(octetsParLigne);
    bandes::ParBandes(hauteur / 2, Taille(hauteur, octetsParLigne), [&](int debut, int fin) {
        for (int k = debut; k < fin; ++k) {
            if (versLeBas) {
                std::memcpy(Ligne(octets, hauteur - 1 - k, octetsParLigne),
                            Ligne(octets, k, octetsParLigne), n);
            } else {
                const int i = hauteur / 2 - 1 - k;
                std::memcpy(Ligne(octets, i, octetsParLigne),
                            Ligne(octets, hauteur - 1 - i, octetsParLigne), n);
            }
        }
    });
}

// Copies source pixels 0 .. n - 1 onto cible pixels n - 1 .. 0, a pixel at a time.
void CopierInversePixels(const std::uint8_t* source, std::uint8_t* cible, int n) {
    for (int j = 0; j < n; ++j) {
        CopierPixel(source + 3 * static_cast<std::size_t>(n - 1 - j),
                    cible + 3 * static_cast<std::size_t>(j));
    }
}

// The widest vectors that hold a block of the n pixels, else one pixel at a time.
void CopierInverse(Jeu jeu, const std::uint8_t* source, std::uint8_t* cible, int n) {
#ifdef ZELVANE_SIMD_X86
    if ((Permis(jeu, Jeu::Avx512) && avx512::CopierInverse(source, cible, n)) ||
        (Permis(jeu, Jeu::Avx2) && avx2::CopierInverse(source, cible, n)) ||
        (Permis(jeu, Jeu::Sse41) && sse41::CopierInverse(source, cible, n))) {
        return;
    }
#else
    (void)jeu;
#endif
    CopierInversePixels(source, cible, n);
}

// Copies pixel x over pixel largeur - 1 - x (or the reverse) for x < largeur div 2. Reads and
// writes fall in opposite halves of the row, so working in place gives what a copy of the row
// would give.
template <bool VersLaDroite>
void CopierPixelsMiroir(int largeur, int hauteur, int octetsParLigne, std::uint8_t* octets) {
    if (largeur < 2) {
        return;
    }
    const Jeu jeu = simd::JeuActif();
    const int n = largeur / 2;
    const std::size_t debutDroite = 3 * static_cast<std::size_t>(largeur - n);
    bandes::ParBandes(hauteur, Taille(hauteur, octetsParLigne), [&](int debut, int fin) {
        for (int y = debut; y < fin; ++y) {
            std::uint8_t* ligne = Ligne(octets, y, octetsParLigne);
            if constexpr (VersLaDroite) {
                CopierInverse(jeu, ligne, ligne + debutDroite, n);
            } else {
                CopierInverse(jeu, ligne + debutDroite, ligne, n);
            }
        }
    });
}

// Reverses the pixels of each of the rows.
void InverserLignes(Jeu jeu, int largeur, int hauteur, int octetsParLigne, std::uint8_t* octets) {
    for (int y = 0; y < hauteur; ++y) {
        std::uint8_t* ligne = Ligne(octets, y, octetsParLigne);
        // Each width reverses what it can of the middle and leaves a narrower middle.
        int g = 0, d = largeur;
#ifdef ZELVANE_SIMD_X86
        if (Permis(jeu, Jeu::Avx512)) {
            avx512::InverserMilieu(ligne, g, d);
        }
        if (Permis(jeu, Jeu::Avx2)) {
            avx2::InverserMilieu(ligne, g, d);
        }
        if (Permis(jeu, Jeu::Sse41)) {
            sse41::InverserMilieu(ligne, g, d);
        }
#endif
        std::uint8_t* gauche = ligne + 3 * static_cast<std::size_t>(g);
        std::uint8_t* droite = ligne + 3 * static_cast<std::size_t>(d - 1);
        for (; gauche < droite; gauche += 3, droite -= 3) {
            std::swap(gauche[0], droite[0]);
            std::swap(gauche[1], droite[1]);
            std::swap(gauche[2], droite[2]);
        }
    }
}

// Exchanges two rows of n bytes in place, whole, however long: the widest vectors first, each
// narrower width and then single bytes taking what is left.
void EchangerLignes(Jeu jeu, std::uint8_t* a, std::uint8_t* b, std::size_t n) {
    std::size_t i = 0;
#ifdef ZELVANE_SIMD_X86
    if (Permis(jeu, Jeu::Avx512)) {
        i += avx512::EchangerOctets(a + i, b + i, n - i);
    }
    if (Permis(jeu, Jeu::Avx2)) {
        i += avx2::EchangerOctets(a + i, b + i, n - i);
    }
    if (Permis(jeu, Jeu::Sse41)) {
        i += sse41::EchangerOctets(a + i, b + i, n - i);
    }
#else
    (void)jeu;
#endif
    for (; i + 8 <= n; i += 8) {
        std::uint8_t t[8];
        std::memcpy(t, a + i, 8);
        std::memcpy(a + i, b + i, 8);
        std::memcpy(b + i, t, 8);
    }
    for (; i < n; ++i) {
        std::swap(a[i], b[i]);
    }
}

// Sets every pixel of the rows to its grey.
void GrisLignes(Jeu jeu, int largeur, int hauteur, int octetsParLigne, std::uint8_t* octets) {
    switch (jeu) {
#ifdef ZELVANE_SIMD_X86
    case Jeu::Avx512:
        avx512::NoirEtBlanc(largeur, hauteur, octetsParLigne, octets);
        return;
    case Jeu::Avx2:
        avx2::NoirEtBlanc(largeur, hauteur, octetsParLigne, octets);
        return;
    case Jeu::Sse41:
        sse41::NoirEtBlanc(largeur, hauteur, octetsParLigne, octets);
        return;
#endif
    default:
        break;
    }
    for (int y = 0; y < hauteur; ++y) {
        std::uint8_t* p = Ligne(octets, y, octetsParLigne);
        for (int x = 0; x < largeur; ++x, p += 3) {
            const std::uint8_t g = Gris(p[2], p[1], p[0]);
            p[0] = g;
            p[1] = g;
            p[2] = g;
        }
    }
}

} // namespace

void MiroirHorizontal(int largeur, int hauteur, int octetsParLigne, std::uint8_t* octets) {
    if (largeur < 2) {
        return;
    }
    const Jeu jeu = simd::JeuActif();
    bandes::ParBandesDeLignes(largeur, hauteur, octetsParLigne, octets,
                              [jeu](int l, int h, int pas, std::uint8_t* bande) {
                                  InverserLignes(jeu, l, h, pas, bande);
                              });
}

void MiroirVertical(int /*largeur*/, int hauteur, int octetsParLigne, std::uint8_t* octets) {
    const Jeu jeu = simd::JeuActif();
    const std::size_t n = static_cast<std::size_t>(octetsParLigne);
    bandes::ParBandes(hauteur / 2, Taille(hauteur, octetsParLigne), [&](int debut, int fin) {
        for (int y = debut; y < fin; ++y) {
            EchangerLignes(jeu, Ligne(octets, y, octetsParLigne),
                           Ligne(octets, hauteur - 1 - y, octetsParLigne), n);
        }
    });
}

void MirageHaut(int /*largeur*/, int hauteur, int octetsParLigne, std::uint8_t* octets) {
    CopierLignesMiroir(hauteur, octetsParLigne, octets, true);
}

void MirageBas(int /*largeur*/, int hauteur, int octetsParLigne, std::uint8_t* octets) {
    CopierLignesMiroir(hauteur, octetsParLigne, octets, false);
}

void MirageGauche(int largeur, int hauteur, int octetsParLigne, std::uint8_t* octets) {
    CopierPixelsMiroir<true>(largeur, hauteur, octetsParLigne, octets);
}

void MirageDroit(int largeur, int hauteur, int octetsParLigne, std::uint8_t* octets) {
    CopierPixelsMiroir<false>(largeur, hauteur, octetsParLigne, octets);
}

void NoirEtBlanc(int largeur, int hauteur, int octetsParLigne, std::uint8_t* octets) {
    const Jeu jeu = simd::JeuActif();
    bandes::ParBandesDeLignes(
        largeur, hauteur, octetsParLigne, octets,
        [jeu](int l, int h, int pas, std::uint8_t* bande) { GrisLignes(jeu, l, h, pas, bande); });
}

} // namespace zelvane

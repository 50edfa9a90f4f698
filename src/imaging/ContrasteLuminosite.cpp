#include "imaging/ContrasteLuminosite.h"

#include "imaging/Bandes.h"
#include "imaging/MiniMaxi.h"
#include "imaging/SimdCibles.h"
#include "imaging/SimdSelection.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zelvane {

namespace {

#define ZELVANE_SIMD_NOYAUX "imaging/SimdContraste.h"
#include "imaging/SimdPourChaqueJeu.h"
#undef ZELVANE_SIMD_NOYAUX

// The factor v x 0.01 + 1 in extended precision. 0.01L is the extended value nearest to 0.01,
// slightly below it; entries that sit on a tie depend on that, and on every step being rounded
// to the 64-bit significand rather than to a double's 53 bits.
long double Facteur(std::int32_t v) {
    const std::int32_t borne = Maxi(-100, Mini(100, v));
    return static_cast<long double>(borne) * 0.01L + 1.0L;
}

// Round of an extended value: nearest integer, ties to even (the default rounding mode).
std::int32_t Arrondir(long double x) {
    return static_cast<std::int32_t>(std::lrint(x));
}

// Maps the bytes of every pixel through the table of their channel (blue, green, red);
// `uneTable` when the three tables are the same.
void AppliquerTables(simd::Jeu jeu, int largeur, int hauteur, int octetsParLigne,
                     std::uint8_t* octets, const std::uint8_t* const tables[3], bool uneTable) {
#ifdef ZELVANE_SIMD_X86
    if (jeu == simd::Jeu::Avx512) {
        avx512::AppliquerTables(largeur, hauteur, octetsParLigne, octets, tables);
        return;
    }
    if (jeu == simd::Jeu::Avx2) {
        if (uneTable) {
            avx2::AppliquerTable(largeur, hauteur, octetsParLigne, octets, tables[0]);
        } else {
            avx2::AppliquerTables(largeur, hauteur, octetsParLigne, octets, tables);
        }
        return;
    }
#else
    (void)jeu, (void)uneTable;
#endif
    const std::uint8_t *bleu = tables[0], *vert = tables[1], *rouge = tables[2];
    for (int y = 0; y < hauteur; ++y) {
        std::uint8_t* p =
            octets + static_cast<std::size_t>(y) * static_cast<std::size_t>(octetsParLigne);
        for (int x = 0; x < largeur; ++x, p += 3) {
            p[0] = bleu[p[0]];
            p[1] = vert[p[1]];
            p[2] = rouge[p[2]];
        }
    }
}

} // namespace

void CalculerTableContraste(std::int32_t v, TableOctets& table) {
    const long double facteur = Facteur(v);
    for (std::int32_t i = 0; i < 256; ++i) {
        const long double x = facteur * static_cast<long double>(i - 128) + 128.0L;
        table[static_cast<std::size_t>(i)] = BornerOctet(Arrondir(x));
    }
}

void CalculerTableLuminosite(std::int32_t v, TableOctets& table) {
    const long double facteur = Facteur(v);
    for (std::int32_t i = 0; i < 256; ++i) {
        const long double x = facteur * static_cast<long double>(i);
        // Within -100..100 the factor is never negative: only the upper bound can act.
        table[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(Mini(255, Arrondir(x)));
    }
}

void ContrasteLuminosite(int largeur, int hauteur, int octetsParLigne, std::uint8_t* octets,
                         const ParametresContrasteLuminosite& parametres) {
    const bool contrasteModifie = parametres.contraste != 0;
    const bool luminositeModifiee = parametres.luminositeRouge != 0 ||
                                    parametres.luminositeVert != 0 ||
                                    parametres.luminositeBleu != 0;
    if (!contrasteModifie && !luminositeModifiee) {
        return;
    }

    TableOctets contraste;
    CalculerTableContraste(contrasteModifie ? parametres.contraste : 0, contraste);
    TableOctets luminositeRouge, luminositeVert, luminositeBleu;
    CalculerTableLuminosite(parametres.luminositeRouge, luminositeRouge);
    CalculerTableLuminosite(parametres.luminositeVert, luminositeVert);
    CalculerTableLuminosite(parametres.luminositeBleu, luminositeBleu);

    // Contrast then brightness, composed into one table per channel: one lookup per byte.
    TableOctets bleu, vert, rouge;
    for (std::size_t i = 0; i < 256; ++i) {
        bleu[i] = luminositeBleu[contraste[i]];
        vert[i] = luminositeVert[contraste[i]];
        rouge[i] = luminositeRouge[contraste[i]];
    }

    const std::uint8_t* const tables[3] = {bleu.data(), vert.data(), rouge.data()};
    const bool uneTable = bleu == vert && vert == rouge;
    const simd::Jeu jeu = simd::JeuActif();
    bandes::ParBandesDeLignes(largeur, hauteur, octetsParLigne, octets,
                              [&](int l, int h, int pas, std::uint8_t* bande) {
                                  AppliquerTables(jeu, l, h, pas, bande, tables, uneTable);
                              });
}

} // namespace zelvane

#include "imaging/retouche/ContrasteLuminosite.h"

#include "imaging/Bandes.h"
#include "imaging/MiniMaxi.h"
#include "imaging/SimdCibles.h"
#include "imaging/retouche/SimdSelection.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace zelvane {

namespace {

// A table as the 16- and 32-byte vectors look it up without 16 shuffles: for byte i = 16 h + l,
// T[i] = Borner(V[h] + lin[l] + R[i], tmin, tmax), V[h] the block's start (any integer, kept as
// p[h] - q[h] with both within 0..255 and byte saturation between them), lin[l] the steps of a
// line shared by the sixteen blocks, R[i] the rounding that line leaves, within 0..1 with `bits`
// 1 and 0..3 with `bits` 2, as bit maps (bit l of residu[b][h], l < 8, and of residu[b][16 + h],
// l >= 8; R = bit of map 0 + 2 x bit of map 1). Every table of the operation is monotone and near
// a line of slope at most 4, so a few lines tried find one: they do for each of the 201 x 201
// pairs of contrast and brightness positions. Each one found is checked entry by entry against
// its table; a table none fitted would take the portable path. The fewer bit maps a table needs,
// the fewer shuffles each byte costs: the search takes the fewest that fit.
struct TableParBlocs {
    std::uint8_t lin[16], p[16], q[16];
    std::uint8_t residu[2][32];
    std::uint8_t tmin, tmax;
    int bits;
};

// What the vector kernel computes for byte i of such a table.
std::uint8_t LireParBlocs(const TableParBlocs& t, int i) {
    const int h = i >> 4, l = i & 15, octet = l < 8 ? h : 16 + h, bit = l & 7;
    int r = t.lin[l];
    for (int b = 0; b < t.bits; ++b) {
        r += (t.residu[b][octet] >> bit & 1) << b;
    }
    const int y = Maxi(0, Mini(255, t.p[h] + r) - t.q[h]);
    return static_cast<std::uint8_t>(Maxi(t.tmin, Mini(t.tmax, y)));
}

// The line of slope `pente` through offset `phase`, with residues within 0..rmax (0, 1 or 3),
// if every block finds a start for it; false if not, or if the result would differ from the
// table anywhere.
bool EssayerLigne(const TableOctets& table, double pente, double phase, int rmax,
                  TableParBlocs& t) {
    t = TableParBlocs{};
    t.tmin = table[0];
    t.tmax = table[255];
    t.bits = rmax == 0 ? 0 : rmax == 1 ? 1 : 2;
    for (int l = 0; l < 16; ++l) {
        t.lin[l] = static_cast<std::uint8_t>(std::floor(pente * l + phase));
    }
    for (int h = 0; h < 16; ++h) {
        // The starts V allowed by each entry: T - lin - rmax <= V <= T - lin within the bounds,
        // V + lin <= tmin at the lower one, V + lin + rmax >= tmax at the upper one.
        int bas = -1000, haut = 1000;
        for (int l = 0; l < 16; ++l) {
            const int e = table[static_cast<std::size_t>(16 * h + l)], a = e - t.lin[l];
            if (e != t.tmin) {
                bas = Maxi(bas, a - rmax);
            }
            if (e != t.tmax) {
                haut = Mini(haut, a);
            }
        }
        if (bas > haut) {
            return false;
        }
        const int v = haut < 1000 ? haut : bas;
        t.p[h] = BornerOctet(v);
        t.q[h] = BornerOctet(-v);
        for (int l = 0; l < 16; ++l) {
            const int e = table[static_cast<std::size_t>(16 * h + l)];
            const int r = Maxi(0, Mini(rmax, e - v - t.lin[l]));
            const int octet = l < 8 ? h : 16 + h;
            t.residu[0][octet] = static_cast<std::uint8_t>(t.residu[0][octet] | (r & 1) << (l & 7));
            t.residu[1][octet] =
                static_cast<std::uint8_t>(t.residu[1][octet] | (r >> 1) << (l & 7));
        }
    }
    for (int i = 0; i < 256; ++i) {
        if (LireParBlocs(t, i) != table[static_cast<std::size_t>(i)]) {
            return false;
        }
    }
    return true;
}

// The residue range the line of slope `pente` through `phase` leaves the table: for each block,
// its entries' T - lin spread over that many steps, at least (entries at the table's bounds
// aside). Gives up, returning limite + 1, as soon as a block exceeds `limite`.
int EcartResidus(const TableOctets& table, double pente, double phase, int limite) {
    int lin[16];
    for (int l = 0; l < 16; ++l) {
        lin[l] = static_cast<int>(std::floor(pente * l + phase));
    }
    const int tmin = table[0], tmax = table[255];
    int ecart = 0;
    for (int h = 0; h < 16; ++h) {
        int haut = -1000, bas = 1000;
        for (int l = 0; l < 16; ++l) {
            const int e = table[static_cast<std::size_t>(16 * h + l)], a = e - lin[l];
            if (e != tmin) {
                haut = Maxi(haut, a);
            }
            if (e != tmax) {
                bas = Mini(bas, a);
            }
        }
        if (haut != -1000 && bas != 1000) {
            ecart = Maxi(ecart, haut - bas);
        }
        if (ecart > limite) {
            return limite + 1;
        }
    }
    return ecart;
}

// The table by blocks with the fewest bit maps, trying lines of slopes near that of its rising
// part; false if none fits. Each line is first measured (EcartResidus, which stops early when
// it cannot do better than the best so far), and written out only when it needs fewer maps.
// Slopes other than the rising part's are tried only when that one fits nowhere.
bool ParBlocsDe(const TableOctets& table, TableParBlocs& t) {
    int debut = 0, fin = 255;
    while (debut < 255 && table[static_cast<std::size_t>(debut)] == table[0]) {
        ++debut;
    }
    while (fin > 0 && table[static_cast<std::size_t>(fin)] == table[255]) {
        --fin;
    }
    const double pente = fin > debut ? static_cast<double>(table[static_cast<std::size_t>(fin)] -
                                                           table[static_cast<std::size_t>(debut)]) /
                                           (fin - debut)
                                     : 0.0;
    // The widest residue range each number of maps holds: 0, 1, 3.
    constexpr int RangeMaxi[3] = {0, 1, 3};
    int bits = 3; // none found yet
    TableParBlocs essai;
    for (const double ecart : {0.0, -0.01, 0.01, -0.03, 0.03}) {
        const double p = pente + ecart > 0 ? pente + ecart : 0.0;
        for (int phase = 0; phase < 32; ++phase) {
            const int n = EcartResidus(table, p, phase / 32.0, RangeMaxi[bits - 1]);
            for (int b = 0; b < bits; ++b) {
                if (n <= RangeMaxi[b]) {
                    if (EssayerLigne(table, p, phase / 32.0, RangeMaxi[b], essai)) {
                        t = essai;
                        bits = b;
                    }
                    break;
                }
            }
            if (bits == 0) {
                return true;
            }
        }
        if (bits < 3) {
            return true; // other slopes rarely need fewer maps, and each costs a search
        }
    }
    return false;
}

#define ZELVANE_SIMD_NOYAUX "imaging/retouche/SimdContraste.h"
#include "imaging/retouche/SimdPourChaqueJeu.h"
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
// `uneTable` when the three tables are the same, `parBlocs` the tables by blocks (all three, or
// the one) for the 16- and 32-byte vectors, or null when one could not be written so.
void AppliquerTables(simd::Jeu jeu, int largeur, int hauteur, int octetsParLigne,
                     std::uint8_t* octets, const std::uint8_t* const tables[3], bool uneTable,
                     const TableParBlocs* parBlocs) {
#ifdef ZELVANE_SIMD_X86
    if (jeu == simd::Jeu::Avx512) {
        avx512::AppliquerTables(largeur, hauteur, octetsParLigne, octets, tables);
        return;
    }
    if (jeu != simd::Jeu::Portable && parBlocs != nullptr) {
        // The tables share one kernel: the one for the most bit maps any of them needs (a table
        // that needs fewer has its others empty).
        int bits = parBlocs[0].bits;
        if (!uneTable) {
            bits = Maxi(bits, Maxi(parBlocs[1].bits, parBlocs[2].bits));
        }
        (jeu == simd::Jeu::Avx2 ? avx2::AppliquerParBlocs : sse41::AppliquerParBlocs)(
            largeur, hauteur, octetsParLigne, octets, parBlocs, uneTable, bits);
        return;
    }
#else
    (void)jeu, (void)uneTable, (void)parBlocs;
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
    TableParBlocs parBlocs[3];
    const bool avecParBlocs =
        jeu != simd::Jeu::Portable && jeu != simd::Jeu::Avx512 && ParBlocsDe(bleu, parBlocs[0]) &&
        (uneTable || (ParBlocsDe(vert, parBlocs[1]) && ParBlocsDe(rouge, parBlocs[2])));
    bandes::ParBandesDeLignes(largeur, hauteur, octetsParLigne, octets,
                              [&](int l, int h, int pas, std::uint8_t* bande) {
                                  AppliquerTables(jeu, l, h, pas, bande, tables, uneTable,
                                                  avecParBlocs ? parBlocs : nullptr);
                              });
}

} // namespace zelvane

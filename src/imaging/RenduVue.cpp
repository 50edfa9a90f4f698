#include "imaging/RenduVue.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace zelvane {

namespace {

constexpr std::uint32_t kNoir = 0xFF000000u;

// Rows are converted by reading each pixel's three bytes as one little-endian word.
static_assert(std::endian::native == std::endian::little);

// The part of the view a call may write: the requested rectangle within the view's bounds.
// 64-bit bounds, so that outlines given with extreme coordinates cannot overflow.
struct Zone {
    long long gauche, haut, droite, bas;
};

class Destination {
public:
    Destination(std::uint32_t* dest, std::ptrdiff_t pas, int rx, int ry)
        : octets_(reinterpret_cast<unsigned char*>(dest)), pas_(pas), rx_(rx), ry_(ry) {}

    std::uint32_t* ligne(long long i) const {
        return reinterpret_cast<std::uint32_t*>(octets_ + i * pas_);
    }
    // View pixel (x, y), which the caller has clipped to the rendered rectangle.
    std::uint32_t& pixel(long long x, long long y) const { return ligne(y - ry_)[x - rx_]; }

private:
    unsigned char* octets_;
    std::ptrdiff_t pas_;
    int rx_, ry_;
};

// Visits each pixel of the one-pixel outline of the rectangle with corners (x1, y1), (x2, y2)
// exactly once, the corners taken whichever way round, right and bottom exclusive, clipped to
// the zone. Once matters: the band inverts what it visits, and a corner visited twice would
// come back to its own colour.
template <typename Action>
void ParcourirContour(long long x1, long long y1, long long x2, long long y2, const Zone& zone,
                      Action&& action) {
    const long long g = std::min(x1, x2), d = std::max(x1, x2);
    const long long h = std::min(y1, y2), b = std::max(y1, y2);
    if (g >= d || h >= b)
        return;

    auto horizontale = [&](long long y) {
        if (y < zone.haut || y >= zone.bas)
            return;
        for (long long x = std::max(g, zone.gauche), fin = std::min(d, zone.droite); x < fin; ++x)
            action(x, y);
    };
    auto verticale = [&](long long x, long long debut, long long fin) {
        if (x < zone.gauche || x >= zone.droite)
            return;
        for (long long y = std::max(debut, zone.haut), f = std::min(fin, zone.bas); y < f; ++y)
            action(x, y);
    };

    horizontale(h);
    if (b - 1 > h)
        horizontale(b - 1);
    // The sides between the two rows already drawn.
    verticale(g, h + 1, b - 1);
    if (d - 1 > g)
        verticale(d - 1, h + 1, b - 1);
}

} // namespace

void RendreVue(const TamponImage& image, const EtatVue& etat, int rx, int ry, int rw, int rh,
               std::uint32_t* dest, std::ptrdiff_t pasDestOctets) {
    if (rw <= 0 || rh <= 0)
        return;
    const Destination sortie(dest, pasDestOctets, rx, ry);
    const long long largeur = image.largeur(), hauteur = image.hauteur();

    long long x0 = etat.x0, y0 = etat.y0, cw = etat.largeurCrop, ch = etat.hauteurCrop;
    if (etat.cadres) {
        x0 = 0;
        y0 = 0;
        cw = largeur;
        ch = hauteur;
    }

    // Source byte offset of every column of the rectangle, once per call. The mapping grows with
    // the view column, so the columns that have a source pixel form one run [debut, fin); the
    // others lie outside the view or the crop leaves the picture there, and are black.
    thread_local std::vector<std::ptrdiff_t> colonnes;
    colonnes.resize(static_cast<std::size_t>(rw));
    std::size_t debut = static_cast<std::size_t>(rw), fin = 0;
    if (cw > 0) {
        for (std::size_t k = 0; k < colonnes.size(); ++k) {
            const long long dx = static_cast<long long>(rx) + static_cast<long long>(k);
            if (dx < 0 || dx >= largeur)
                continue;
            const long long sx = x0 + dx * cw / largeur;
            if (sx < 0 || sx >= largeur)
                continue;
            colonnes[k] = static_cast<std::ptrdiff_t>(3 * sx);
            debut = std::min(debut, k);
            fin = k + 1;
        }
    }
    if (debut >= fin)
        debut = fin = 0;
    std::size_t finMot = fin;
    while (finMot > debut && colonnes[finMot - 1] == 3 * (largeur - 1))
        --finMot;

    long long ligneSrcPrecedente = -1;
    for (long long i = 0; i < rh; ++i) {
        std::uint32_t* sortieLigne = sortie.ligne(i);
        const long long dy = ry + i;
        long long sy = -1;
        if (ch > 0 && dy >= 0 && dy < hauteur) {
            sy = y0 + dy * ch / hauteur;
            if (sy >= hauteur)
                sy = -1;
        }
        if (sy < 0 || debut == fin) {
            std::fill_n(sortieLigne, rw, kNoir);
            ligneSrcPrecedente = -1;
            continue;
        }
        if (sy == ligneSrcPrecedente) {
            // An enlarged crop repeats each picture row on several view rows: copy the last one.
            std::memcpy(sortieLigne, sortie.ligne(i - 1), static_cast<std::size_t>(rw) * 4);
            continue;
        }
        std::fill(sortieLigne, sortieLigne + debut, kNoir);
        const std::uint8_t* src = image.ligne(static_cast<int>(sy));
        // Blue, green, red and the next byte read as one little-endian word are 0x??RRGGBB
        // already: only the high byte needs replacing. The last picture column may have no next
        // byte (the store's very last pixel), so it is read byte by byte.
        for (std::size_t k = debut; k < finMot; ++k) {
            std::uint32_t mot;
            std::memcpy(&mot, src + colonnes[k], 4);
            sortieLigne[k] = kNoir | (mot & 0x00FFFFFFu);
        }
        for (std::size_t k = finMot; k < fin; ++k) {
            const std::uint8_t* p = src + colonnes[k];
            sortieLigne[k] = kNoir | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
        }
        std::fill(sortieLigne + fin, sortieLigne + rw, kNoir);
        ligneSrcPrecedente = sy;
    }

    const Zone zone{std::max<long long>(rx, 0), std::max<long long>(ry, 0),
                    std::min<long long>(static_cast<long long>(rx) + rw, largeur),
                    std::min<long long>(static_cast<long long>(ry) + rh, hauteur)};
    if (zone.gauche >= zone.droite || zone.haut >= zone.bas)
        return;

    if (etat.cadres) {
        for (const CadreVue& cadre : etat.cadresVue) {
            const std::uint32_t couleur = CouleurVersRgb32(cadre.couleur);
            ParcourirContour(cadre.gauche, cadre.haut, cadre.droite, cadre.bas, zone,
                             [&](long long x, long long y) { sortie.pixel(x, y) = couleur; });
        }
    }
    if (etat.bande) {
        ParcourirContour(etat.bx1, etat.by1, etat.bx2, etat.by2, zone,
                         [&](long long x, long long y) { sortie.pixel(x, y) ^= 0x00FFFFFFu; });
    }
}

} // namespace zelvane

/*
 * Chooses the pixels a save writes and hands them over as a zone of BGR rows. With `cadres` set,
 * the whole picture is rendered with its overlay into `copie`; otherwise the crop rectangle
 * decides. A crop inside the picture is returned as a view of the picture's own rows, and one that
 * overhangs it is copied onto black in `copie`. The zone owns nothing, so `image` and `copie` must
 * outlive it, unchanged.
 */
#include "imaging/ecriture/PixelsEnregistres.h"

#include "imaging/lecture/LimitesImage.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace zelvane {

RectangleImage RectangleAEnregistrer(const EtatVue& etat, int largeurImage, int hauteurImage) {
    if (etat.cadres)
        return {0, 0, largeurImage, hauteurImage};
    return {etat.x0, etat.y0, etat.largeurCrop, etat.hauteurCrop};
}

namespace {

ZoneOctets ZoneDe(const TamponImage& t) {
    return {t.octets(), t.octetsParLigne(), t.largeur(), t.hauteur()};
}

// The overlay, rendered a band of rows at a time and turned into BGR rows.
void RendreCadres(const TamponImage& image, const EtatVue& etat, TamponImage& copie) {
    EtatVue cadres = etat;
    cadres.bande = false;
    const int w = image.largeur();
    const int h = image.hauteur();
    DimensionnerTampon(copie, w, h);
    constexpr int kBande = 64;
    // Holds one band only, so the 32-bit pixels never need a second full picture; 150 rows go as
    // 64, 64 and 22.
    std::vector<std::uint32_t> rendu(static_cast<std::size_t>(w) * kBande);
    for (int y0 = 0; y0 < h; y0 += kBande) {
        const int n = std::min(kBande, h - y0);
        RendreVue(image, cadres, 0, y0, w, n, rendu.data(),
                  static_cast<std::ptrdiff_t>(w) *
                      static_cast<std::ptrdiff_t>(sizeof(std::uint32_t)));
        for (int j = 0; j < n; ++j) {
            const std::uint32_t* source = rendu.data() + static_cast<std::size_t>(j) * w;
            std::uint8_t* ligne = copie.ligne(y0 + j);
            for (int x = 0; x < w; ++x) {
                // The low byte goes first: 0x112233 is stored as 33 22 11, and the top byte is
                // dropped.
                ligne[3 * x] = static_cast<std::uint8_t>(source[x]);
                ligne[3 * x + 1] = static_cast<std::uint8_t>(source[x] >> 8);
                ligne[3 * x + 2] = static_cast<std::uint8_t>(source[x] >> 16);
            }
            // An odd width makes 3 * w odd; the padding byte after the last pixel is set too.
            if ((w & 1) != 0)
                ligne[3 * w] = 0;
        }
    }
}

} // namespace

ZoneOctets PixelsAEnregistrer(const TamponImage& image, const EtatVue& etat, TamponImage& copie) {
    const int w = image.largeur();
    const int h = image.hauteur();
    const RectangleImage r = RectangleAEnregistrer(etat, w, h);
    if (r.largeur <= 0 || r.hauteur <= 0 || image.vide())
        return {};
    if (etat.cadres) {
        RendreCadres(image, etat, copie);
        return ZoneDe(copie);
    }
    // 64-bit bounds: a crop may be given with extreme coordinates.
    const long long droite = static_cast<long long>(r.x) + r.largeur;
    const long long bas = static_cast<long long>(r.y) + r.hauteur;
    if (r.x >= 0 && r.y >= 0 && droite <= w && bas <= h)
        return {image.ligne(r.y) + 3 * static_cast<std::ptrdiff_t>(r.x), image.octetsParLigne(),
                r.largeur, r.hauteur};

    DimensionnerTampon(copie, r.largeur, r.hauteur);
    std::memset(copie.octets(), 0, copie.taille());
    const long long gauche = std::max<long long>(r.x, 0);
    const long long fin = std::min<long long>(droite, w);
    for (long long y = std::max<long long>(r.y, 0); y < std::min<long long>(bas, h); ++y) {
        // A crop wholly beside the picture stays black; without this exit the negative width would
        // become a huge size_t.
        if (gauche >= fin)
            break;
        // With x = -10, a crop 100 wide and a picture 50 wide, 150 bytes land at offset 30.
        std::memcpy(copie.ligne(static_cast<int>(y - r.y)) + 3 * (gauche - r.x),
                    image.ligne(static_cast<int>(y)) + 3 * gauche,
                    static_cast<std::size_t>(3 * (fin - gauche)));
    }
    return ZoneDe(copie);
}

} // namespace zelvane

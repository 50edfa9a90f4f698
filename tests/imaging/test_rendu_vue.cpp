// The view renderer against a deliberately naive full-bitmap reading of the view: draw the whole
// picture, copy the crop stretched over all of it, draw the frame outlines one after the other,
// invert the band. Every pixel of every case must agree.
#include "imaging/SimdCibles.h"
#include "imaging/rendu/RenduVue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zelvane {
namespace {

constexpr std::uint32_t kNoir = 0xFF000000u;
constexpr std::uint32_t kRouge = 0x000000FFu; // 0x00BBGGRR
constexpr std::uint32_t kBlanc = 0x00FFFFFFu;
constexpr std::uint32_t kVert = 0x0000FF00u;

// A picture where neighbouring pixels never share a colour, so a pixel taken from the wrong
// column or row shows. The row padding gets a colour of its own.
TamponImage Motif(int largeur, int hauteur) {
    TamponImage image;
    image.dimensionner(largeur, hauteur);
    for (int y = 0; y < hauteur; ++y) {
        std::uint8_t* l = image.ligne(y);
        for (int i = 0; i < image.octetsParLigne(); ++i)
            l[i] = 0xEE;
        for (int x = 0; x < largeur; ++x) {
            l[3 * x] = static_cast<std::uint8_t>(x * 7 + y * 3);      // blue
            l[3 * x + 1] = static_cast<std::uint8_t>(x * 13 + y);     // green
            l[3 * x + 2] = static_cast<std::uint8_t>(x + y * 11 + 1); // red
        }
    }
    return image;
}

using Bitmap = std::vector<std::uint32_t>; // W x H, row after row

std::uint32_t PixelImage(const TamponImage& image, int x, int y) {
    const std::uint8_t* p = image.ligne(y) + 3 * x;
    return 0xFF000000u | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}

// The naive reading: the view as one full bitmap, built step by step.
Bitmap VueNaive(const TamponImage& image, const EtatVue& e) {
    const int w = image.largeur(), h = image.hauteur();
    Bitmap vue(static_cast<std::size_t>(w) * h);
    auto px = [&](int x, int y) -> std::uint32_t& { return vue[std::size_t(y) * w + x]; };

    // The whole picture, unscaled.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px(x, y) = PixelImage(image, x, y);

    if (!e.cadres) {
        // The crop stretched over the whole view; outside the picture is black.
        for (int dy = 0; dy < h; ++dy)
            for (int dx = 0; dx < w; ++dx) {
                const long long sx = e.x0 + (long long)dx * e.largeurCrop / w;
                const long long sy = e.y0 + (long long)dy * e.hauteurCrop / h;
                const bool dedans = e.largeurCrop > 0 && e.hauteurCrop > 0 && sx >= 0 && sx < w &&
                                    sy >= 0 && sy < h;
                px(dx, dy) = dedans ? PixelImage(image, int(sx), int(sy)) : kNoir;
            }
    } else {
        // Each outline: columns Left and Right - 1 from Top to Bottom - 1, rows Top and
        // Bottom - 1 from Left to Right - 1, clipped, in order.
        for (const CadreVue& c : e.cadresVue) {
            const std::uint32_t couleur = CouleurVersRgb32(c.couleur);
            auto poser = [&](int x, int y) {
                if (x >= 0 && x < w && y >= 0 && y < h)
                    px(x, y) = couleur;
            };
            for (int y = c.haut; y < c.bas; ++y) {
                poser(c.gauche, y);
                poser(c.droite - 1, y);
            }
            for (int x = c.gauche; x < c.droite; ++x) {
                poser(x, c.haut);
                poser(x, c.bas - 1);
            }
        }
    }

    if (e.bande) {
        // The set of outline pixels, each inverted once. A band of width or height 0 (the
        // pointer back on the press column) encloses nothing and has no outline.
        const int g = std::min(e.bx1, e.bx2), d = std::max(e.bx1, e.bx2);
        const int t = std::min(e.by1, e.by2), b = std::max(e.by1, e.by2);
        std::set<std::pair<int, int>> contour;
        for (int y = t; y < b && g < d; ++y) {
            contour.insert({g, y});
            contour.insert({d - 1, y});
        }
        for (int x = g; x < d; ++x) {
            contour.insert({x, t});
            contour.insert({x, b - 1});
        }
        for (auto [x, y] : contour)
            if (x >= 0 && x < w && y >= 0 && y < h)
                px(x, y) ^= 0x00FFFFFFu;
    }
    return vue;
}

// Renders a rectangle through the seam into a buffer whose rows are longer than the rectangle
// (two spare pixels), and checks that the spare pixels were left alone.
Bitmap Rendre(const TamponImage& image, const EtatVue& e, int rx, int ry, int rw, int rh) {
    constexpr std::uint32_t kTemoin = 0x12345678u;
    const int pas = rw + 2;
    Bitmap tampon(static_cast<std::size_t>(pas) * rh, kTemoin);
    RendreVue(image, e, rx, ry, rw, rh, tampon.data(), std::ptrdiff_t{pas} * 4);
    Bitmap r(static_cast<std::size_t>(rw) * rh);
    for (int y = 0; y < rh; ++y) {
        for (int x = 0; x < rw; ++x)
            r[std::size_t(y) * rw + x] = tampon[std::size_t(y) * pas + x];
        EXPECT_EQ(tampon[std::size_t(y) * pas + rw], kTemoin) << "row " << y;
        EXPECT_EQ(tampon[std::size_t(y) * pas + rw + 1], kTemoin) << "row " << y;
    }
    return r;
}

// Compares a rendered rectangle with the same part of the naive view, reporting the first few
// differing pixels by their view coordinates.
void ComparerRectangle(const Bitmap& naive, int w, int h, const Bitmap& rendu, int rx, int ry,
                       int rw, int rh) {
    int erreurs = 0;
    for (int y = 0; y < rh && erreurs < 5; ++y)
        for (int x = 0; x < rw && erreurs < 5; ++x) {
            const int vx = rx + x, vy = ry + y;
            const bool dansLaVue = vx >= 0 && vx < w && vy >= 0 && vy < h;
            const std::uint32_t attendu = dansLaVue ? naive[std::size_t(vy) * w + vx] : kNoir;
            const std::uint32_t obtenu = rendu[std::size_t(y) * rw + x];
            if (obtenu != attendu) {
                ++erreurs;
                ADD_FAILURE() << "view pixel (" << vx << ", " << vy << "): got " << std::hex
                              << obtenu << ", expected " << attendu;
            }
        }
}

// ---- The whole view against the naive reading --------------------------------------------------

struct CasVue {
    const char* nom;
    int largeur, hauteur;
    EtatVue etat;
};
void PrintTo(const CasVue& c, std::ostream* os) {
    *os << c.nom << " (" << c.largeur << " x " << c.hauteur << ")";
}

EtatVue Zoom(int x0, int y0, int cw, int ch) {
    EtatVue e;
    e.x0 = x0;
    e.y0 = y0;
    e.largeurCrop = cw;
    e.hauteurCrop = ch;
    return e;
}

EtatVue Cadres(std::vector<CadreVue> cadres) {
    EtatVue e;
    e.cadres = true;
    e.cadresVue = std::move(cadres);
    return e;
}

EtatVue AvecBande(EtatVue e, int x1, int y1, int x2, int y2) {
    e.bande = true;
    e.bx1 = x1;
    e.by1 = y1;
    e.bx2 = x2;
    e.by2 = y2;
    return e;
}

// The 640 x 480 overlay with the reference frame and the frame of margins 123 and 93 current.
std::vector<CadreVue> Cadres640(int decalageSvgX) {
    return {{0 - decalageSvgX, 0, 640 - decalageSvgX, 480, kBlanc},
            {123 - decalageSvgX, 93, 517 - decalageSvgX, 387, kRouge}};
}

class VueTest : public testing::TestWithParam<CasVue> {};

TEST_P(VueTest, EgaleALaLectureNaive) {
    const CasVue& c = GetParam();
    const TamponImage image = Motif(c.largeur, c.hauteur);
    const Bitmap naive = VueNaive(image, c.etat);
    // The portable loop and the byte-shuffle paths give the same pixels.
    for (const simd::Jeu jeu : {simd::Jeu::Portable, simd::Jeu::Sse41, simd::Jeu::Avx512}) {
        const simd::PlafondTemporaire plafond(jeu);
        SCOPED_TRACE(simd::NomJeu(simd::JeuActif()));
        const Bitmap rendu = Rendre(image, c.etat, 0, 0, c.largeur, c.hauteur);
        ComparerRectangle(naive, c.largeur, c.hauteur, rendu, 0, 0, c.largeur, c.hauteur);
    }
}

INSTANTIATE_TEST_SUITE_P(
    RenduVue, VueTest,
    testing::Values(
        CasVue{"Reference", 640, 480, Zoom(0, 0, 640, 480)},
        CasVue{"Zoom640Centre", 640, 480, Zoom(123, 93, 394, 294)},
        CasVue{"Zoom640BordGauche", 640, 480, Zoom(0, 93, 394, 294)},
        CasVue{"Zoom640BordDroit", 640, 480, Zoom(246, 186, 394, 294)},
        CasVue{"Zoom1000Focale1", 1000, 750, Zoom(166, 125, 668, 500)},
        CasVue{"Zoom1000Focale3Decale", 1000, 750, Zoom(333 - 155, 250 - 133, 334, 250)},
        // Odd width: rows padded to an even length, and a zoom that is not a whole factor.
        CasVue{"ImageImpaire", 101, 67, Zoom(17, 11, 67, 45)},
        CasVue{"CropDUnPixel", 50, 40, Zoom(20, 30, 1, 1)},
        // Negative margins: the crop is larger than the picture and shows black around it.
        CasVue{"MargeNegative", 200, 150, Zoom(-33, 0, 266, 150)},
        CasVue{"MargeNegativeRebond", 200, 150, Zoom(0, -25, 266, 200)},
        CasVue{"CropHorsImage", 200, 150, Zoom(500, -400, 100, 75)},
        CasVue{"CropVide", 200, 150, Zoom(100, 75, 0, 0)},
        CasVue{"Cadres640", 640, 480, Cadres(Cadres640(0))},
        // The saved offset of 20 moves every frame left: the reference's left side is clipped.
        CasVue{"Cadres640DecalageSvg20", 640, 480, Cadres(Cadres640(20))},
        // The overlay ignores the zoom crop: it always shows the whole picture.
        CasVue{"CadresSurVueZoomee", 640, 480,
               [] {
                   EtatVue e = Cadres(Cadres640(0));
                   e.x0 = 123;
                   e.y0 = 93;
                   e.largeurCrop = 394;
                   e.hauteurCrop = 294;
                   return e;
               }()},
        // Same rectangle twice: the one drawn last shows. Crossing frames: later over earlier.
        CasVue{"CadresOrdre", 300, 200,
               Cadres({{50, 40, 250, 160, kVert},
                       {50, 40, 250, 160, kRouge},
                       {100, 0, 200, 200, kBlanc},
                       {0, 100, 300, 101, kVert}})},
        // A frame larger than the picture is clipped away entirely.
        CasVue{"CadreHorsImage", 300, 200,
               Cadres({{0, 0, 300, 200, kBlanc}, {-83, -55, 383, 255, kRouge}})},
        CasVue{"BandeSurZoom", 640, 480, AvecBande(Zoom(123, 93, 394, 294), 100, 50, 300, 200)},
        CasVue{"BandeInversee", 640, 480, AvecBande(Zoom(123, 93, 394, 294), 300, 200, 100, 50)},
        CasVue{"BandeLargeDUnPixel", 200, 150, AvecBande(Zoom(0, 0, 200, 150), 40, 10, 41, 90)},
        CasVue{"BandeHauteDUnPixel", 200, 150, AvecBande(Zoom(0, 0, 200, 150), 40, 10, 140, 11)},
        CasVue{"BandeDeDeuxPixels", 200, 150, AvecBande(Zoom(0, 0, 200, 150), 40, 10, 42, 12)},
        CasVue{"BandeUnPixel", 200, 150, AvecBande(Zoom(0, 0, 200, 150), 40, 10, 41, 11)},
        CasVue{"BandeVide", 200, 150, AvecBande(Zoom(0, 0, 200, 150), 40, 10, 40, 80)},
        CasVue{"BandeDebordante", 200, 150, AvecBande(Zoom(20, 15, 160, 120), -30, 100, 260, 318)},
        CasVue{"BandeSurCadres", 300, 200,
               AvecBande(Cadres({{50, 40, 250, 160, kRouge}}), 50, 40, 150, 115)}),
    [](const testing::TestParamInfo<CasVue>& i) { return std::string(i.param.nom); });

// ---- Spot checks readable without the reference ------------------------------------------------

TEST(RenduVue, Cadres640SurLesBonnesColonnesEtLignes) {
    const TamponImage image = Motif(640, 480);
    const Bitmap v = Rendre(image, Cadres(Cadres640(0)), 0, 0, 640, 480);
    auto px = [&](int x, int y) { return v[std::size_t(y) * 640 + x]; };
    const std::uint32_t rouge = 0xFFFF0000u, blanc = 0xFFFFFFFFu;

    EXPECT_EQ(px(123, 200), rouge);
    EXPECT_EQ(px(516, 200), rouge);
    EXPECT_EQ(px(300, 93), rouge);
    EXPECT_EQ(px(300, 386), rouge);
    EXPECT_EQ(px(123, 93), rouge);
    EXPECT_EQ(px(516, 386), rouge);
    EXPECT_EQ(px(124, 200), PixelImage(image, 124, 200));
    EXPECT_EQ(px(517, 200), PixelImage(image, 517, 200));
    EXPECT_EQ(px(300, 387), PixelImage(image, 300, 387));
    EXPECT_EQ(px(0, 0), blanc);
    EXPECT_EQ(px(639, 479), blanc);
}

TEST(RenduVue, DecalageSvgDeplaceLeCadreDeReference) {
    const TamponImage image = Motif(640, 480);
    const Bitmap v = Rendre(image, Cadres(Cadres640(20)), 0, 0, 640, 480);
    auto px = [&](int x, int y) { return v[std::size_t(y) * 640 + x]; };
    EXPECT_EQ(px(0, 240), PixelImage(image, 0, 240)); // left side at -20: clipped
    EXPECT_EQ(px(619, 240), 0xFFFFFFFFu);             // right side at 619
    EXPECT_EQ(px(639, 240), PixelImage(image, 639, 240));
    EXPECT_EQ(px(103, 240), 0xFFFF0000u); // current frame 20 pixels left of 123
}

TEST(RenduVue, CouleurDesCadres) {
    EXPECT_EQ(CouleurVersRgb32(0x000000FFu), 0xFFFF0000u);
    EXPECT_EQ(CouleurVersRgb32(0x00FF0000u), 0xFF0000FFu);
    EXPECT_EQ(CouleurVersRgb32(0x00123456u), 0xFF563412u);
    EXPECT_EQ(CouleurVersRgb32(0xAB000000u), 0xFF000000u); // a high byte never leaks into alpha
}

// Erasing the band is rendering without it: the band itself must invert exactly its outline.
TEST(RenduVue, BandeInverseSonContourEtRienDAutre) {
    const TamponImage image = Motif(200, 150);
    const EtatVue sans = Zoom(20, 15, 160, 120);
    const Bitmap a = Rendre(image, sans, 0, 0, 200, 150);
    const Bitmap b = Rendre(image, AvecBande(sans, 150, 120, 30, 20), 0, 0, 200, 150);
    int inverses = 0;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) {
            const bool contour = ((x == 30 || x == 149) && y >= 20 && y < 120) ||
                                 ((y == 20 || y == 119) && x >= 30 && x < 150);
            const std::size_t i = std::size_t(y) * 200 + x;
            EXPECT_EQ(b[i], contour ? a[i] ^ 0x00FFFFFFu : a[i]) << x << ", " << y;
            inverses += contour;
        }
    EXPECT_EQ(inverses, 2 * 120 + 2 * 98);
}

// ---- Any rectangle of the view gives the same pixels -------------------------------------------

struct CasRectangle {
    const char* nom;
    int rx, ry, rw, rh;
};
void PrintTo(const CasRectangle& c, std::ostream* os) {
    *os << c.nom << " (" << c.rx << ", " << c.ry << ", " << c.rw << " x " << c.rh << ")";
}

class SousRectangleTest : public testing::TestWithParam<CasRectangle> {};

TEST_P(SousRectangleTest, IndependantDuRectangleDemande) {
    const CasRectangle& r = GetParam();
    const TamponImage image = Motif(640, 480);
    const std::vector<EtatVue> etats{
        AvecBande(Zoom(123, 93, 394, 294), 300, 200, 100, 50),
        Zoom(-60, -40, 760, 560),
        AvecBande(Cadres(Cadres640(20)), 500, 400, 510, 401),
    };
    for (const EtatVue& e : etats) {
        const Bitmap entiere = Rendre(image, e, 0, 0, 640, 480);
        const Bitmap partie = Rendre(image, e, r.rx, r.ry, r.rw, r.rh);
        ComparerRectangle(entiere, 640, 480, partie, r.rx, r.ry, r.rw, r.rh);
    }
}

INSTANTIATE_TEST_SUITE_P(
    RenduVue, SousRectangleTest,
    testing::Values(CasRectangle{"PixelEnHautAGauche", 0, 0, 1, 1},
                    CasRectangle{"PixelEnBasADroite", 639, 479, 1, 1},
                    CasRectangle{"SurUnCoinDeBande", 100, 50, 3, 3},
                    CasRectangle{"Interieur", 37, 91, 211, 123},
                    CasRectangle{"UneLigne", 0, 200, 640, 1},
                    CasRectangle{"UneColonne", 516, 0, 1, 480},
                    CasRectangle{"BordDroitEtBas", 600, 380, 40, 100},
                    // Qt never asks for more than the widget, but what lies outside is black.
                    CasRectangle{"DebordeLaVue", -10, 470, 30, 20},
                    CasRectangle{"HorsDeLaVue", 700, 500, 8, 4}),
    [](const testing::TestParamInfo<CasRectangle>& i) { return std::string(i.param.nom); });

TEST(RenduVue, ImageVideRendNoir) {
    const TamponImage vide;
    const Bitmap r = Rendre(vide, Zoom(0, 0, 0, 0), 0, 0, 4, 3);
    for (std::uint32_t p : r)
        EXPECT_EQ(p, kNoir);
}

} // namespace
} // namespace zelvane

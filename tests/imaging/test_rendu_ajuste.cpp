// The view at a scale below 1: a fine grating reduced shows an even grey (no stripes, no moire),
// the pyramid's levels are averages, a reduction reads the same from the pyramid as from the
// picture, an enlarged crop keeps its pixel replication, outlines stay one device pixel wide at
// the scaled edges, and any rectangle of the view renders the same pixels.
#include "imaging/Bandes.h"
#include "imaging/SimdCibles.h"
#include "imaging/lecture/Orientation.h"
#include "imaging/rendu/Pyramide.h"
#include "imaging/rendu/RenduVue.h"
#include "test_copies_reduites.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace zelvane {
namespace {

constexpr std::uint32_t kNoir = 0xFF000000u;

using Bitmap = std::vector<std::uint32_t>;

Bitmap Rendre(const TamponImage& image, const EtatVue& e, int rx, int ry, int rw, int rh,
              const Pyramide* pyramide) {
    Bitmap b(static_cast<std::size_t>(rw) * rh, 0x12345678u);
    RendreVue(image, e, rx, ry, rw, rh, b.data(), static_cast<std::ptrdiff_t>(rw) * 4, pyramide);
    return b;
}

// Alternating black and white one-pixel columns.
TamponImage Grille(int largeur, int hauteur) {
    TamponImage image;
    image.dimensionner(largeur, hauteur);
    for (int y = 0; y < hauteur; ++y) {
        std::uint8_t* l = image.ligne(y);
        for (int x = 0; x < largeur; ++x)
            l[3 * x] = l[3 * x + 1] = l[3 * x + 2] = (x & 1) != 0 ? 255 : 0;
        if (image.octetsParLigne() > 3 * largeur)
            l[3 * largeur] = 0;
    }
    return image;
}

TamponImage Motif(int largeur, int hauteur) {
    TamponImage image;
    image.dimensionner(largeur, hauteur);
    for (int y = 0; y < hauteur; ++y) {
        std::uint8_t* l = image.ligne(y);
        for (int x = 0; x < largeur; ++x) {
            l[3 * x] = static_cast<std::uint8_t>(x * 7 + y * 3);
            l[3 * x + 1] = static_cast<std::uint8_t>(x * 13 + y);
            l[3 * x + 2] = static_cast<std::uint8_t>(x + y * 11 + 1);
        }
        if (image.octetsParLigne() > 3 * largeur)
            l[3 * largeur] = 0;
    }
    return image;
}

EtatVue Ensemble(double echelle) {
    EtatVue e;
    e.cadres = true; // the whole picture
    e.echelle = echelle;
    return e;
}

int Canal(std::uint32_t p, int c) {
    return static_cast<int>((p >> (8 * c)) & 0xFF);
}

// The 6000 x 4000 grating fitted to 1200 pixels (scale 1/5) and to 1521: every pixel of every
// channel within 32 levels of 128, with and without the pyramid.
TEST(RenduAjuste, GrilleReduiteEnGrisUni) {
    const TamponImage grille = Grille(6000, 4000);
    Pyramide pyramide;
    pyramide.Preparer(grille);
    for (const double echelle : {1200.0 / 6000, 1521.0 / 6000}) {
        const int l = static_cast<int>(std::lround(6000 * echelle));
        const int h = static_cast<int>(std::lround(4000 * echelle));
        for (const Pyramide* p :
             {static_cast<const Pyramide*>(&pyramide), static_cast<const Pyramide*>(nullptr)}) {
            SCOPED_TRACE(std::to_string(l) + (p ? " pyramid" : " picture"));
            const Bitmap b = Rendre(grille, Ensemble(echelle), 0, 0, l, h, p);
            int pire = 0;
            for (std::uint32_t px : b)
                for (int c = 0; c < 3; ++c)
                    pire = std::max(pire, std::abs(Canal(px, c) - 128));
            EXPECT_LE(pire, 32);
        }
    }
}

// Each level pixel is the rounded mean of the 2 x 2 (or fewer at odd edges) it covers.
TEST(RenduAjuste, NiveauxDeLaPyramide) {
    const TamponImage image = Motif(7, 5);
    Pyramide p;
    p.Preparer(image);
    ASSERT_EQ(p.niveaux(), 3); // 4 x 3, 2 x 2, 1 x 1
    EXPECT_TRUE(p.PreparePour(image));
    const TamponImage& n1 = p.niveau(1);
    ASSERT_EQ(n1.largeur(), 4);
    ASSERT_EQ(n1.hauteur(), 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 3; ++c) {
                int somme = 0, n = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        if (2 * x + dx < 7 && 2 * y + dy < 5) {
                            somme += image.ligne(2 * y + dy)[3 * (2 * x + dx) + c];
                            ++n;
                        }
                EXPECT_EQ(n1.ligne(y)[3 * x + c], (somme + n / 2) / n) << x << ", " << y;
            }
    }
    EXPECT_EQ(p.niveau(3).largeur(), 1);
    EXPECT_EQ(p.niveau(3).hauteur(), 1);
    // A third of the store at most.
    const TamponImage grand = Motif(6000, 4000);
    Pyramide q;
    q.Preparer(grand);
    EXPECT_LE(q.octets(), grand.taille() * 34 / 100);
}

bool MemesOctets(const TamponImage& a, const TamponImage& b) {
    return a.largeur() == b.largeur() && a.hauteur() == b.hauteur() &&
           std::memcmp(a.octets(), b.octets(), a.taille()) == 0;
}

// Every instruction set reduces as the definition says, byte for byte, whatever the width:
// below one vector's worth of pixels, at one, around it, with an odd last column; on the
// picture's padding-free rows and on rows of noise that reach every sum from 0 to 1020.
TEST(RenduAjuste, ChaqueJeuReduitCommeLaDefinition) {
    std::uint32_t graine = 12345;
    const auto hasard = [&] {
        graine = graine * 1664525u + 1013904223u;
        return static_cast<std::uint8_t>(graine >> 24);
    };
    for (const int largeur : {1, 2, 3, 15, 16, 17, 18, 31, 33, 34, 47, 301, 998}) {
        for (const int hauteur : {1, 2, 5}) {
            TamponImage image;
            image.dimensionner(largeur, hauteur);
            for (std::size_t i = 0; i < image.taille(); ++i)
                image.octets()[i] = hasard() | (i % 7 == 0 ? 0xF0 : 0);
            for (int y = 0; y < hauteur; ++y)
                if (image.octetsParLigne() > 3 * largeur)
                    image.ligne(y)[3 * largeur] = 0;
            for (int j = 0; j < simd::NombreDeJeuxDisponibles(); ++j) {
                const simd::PlafondTemporaire plafond(simd::JeuxCroissants[j]);
                SCOPED_TRACE(std::to_string(largeur) + " x " + std::to_string(hauteur) + " " +
                             simd::NomJeu(simd::JeuActif()));
                TamponImage reduite;
                Reduire(image, reduite);
                ASSERT_EQ(reduite.largeur(), (largeur + 1) / 2);
                ASSERT_EQ(reduite.hauteur(), (hauteur + 1) / 2);
                for (int y = 0; y < reduite.hauteur(); ++y) {
                    if (reduite.octetsParLigne() > 3 * reduite.largeur()) {
                        ASSERT_EQ(reduite.ligne(y)[3 * reduite.largeur()], 0);
                    }
                    for (int x = 0; x < reduite.largeur(); ++x)
                        for (int c = 0; c < 3; ++c) {
                            int somme = 0, n = 0;
                            for (int dy = 0; dy < 2; ++dy)
                                for (int dx = 0; dx < 2; ++dx)
                                    if (2 * x + dx < largeur && 2 * y + dy < hauteur) {
                                        somme += image.ligne(2 * y + dy)[3 * (2 * x + dx) + c];
                                        ++n;
                                    }
                            ASSERT_EQ(reduite.ligne(y)[3 * x + c], (somme + n / 2) / n)
                                << x << ", " << y << ", channel " << c;
                        }
                }
            }
        }
    }
}

// Made while the picture decodes, the levels are Preparer's whatever the rows told: one at a
// time, in batches of 32 (the JPEG reader's) or 7, in uneven jumps, the last ones only, none.
// Rows changed after they were told (turned upright) are taken again; a second picture after
// the first starts afresh.
TEST(RenduAjuste, PyramideFaiteEnDecodant) {
    const struct {
        int largeur, hauteur;
    } tailles[] = {{997, 601}, {64, 1}, {1, 7}, {33, 17}, {1, 1}};
    const std::vector<std::vector<int>> etapes = {{}, {1}, {32}, {7}, {3, 4, 50, 51, 200}, {-1}};
    for (const auto& t : tailles) {
        for (const std::vector<int>& pas : etapes) {
            SCOPED_TRACE(std::to_string(t.largeur) + " x " + std::to_string(t.hauteur) + ", " +
                         std::to_string(pas.size()) + " steps");
            const TamponImage image = Motif(t.largeur, t.hauteur);
            const auto dire = [&](const std::function<void(int)>& avancer) {
                if (pas.size() == 1 && pas[0] > 0) {
                    // Every `pas[0]` rows, then the rest.
                    for (int n = pas[0]; n < t.hauteur; n += pas[0])
                        avancer(n);
                    avancer(t.hauteur);
                } else if (pas.size() == 1) {
                    avancer(t.hauteur); // all at once, at the end
                } else {
                    for (const int n : pas)
                        avancer(std::min(n, t.hauteur));
                }
            };
            Pyramide p;
            dire([&](int n) { p.Avancer(image, n); });
            p.Finir(image, false);
            EXPECT_TRUE(test::CopiesDePreparer(p, image));

            // On a thread of its own, however far it got before the caller stopped waiting.
            Pyramide r;
            {
                PyramideParallele parallele(r, image, 0);
                dire([&](int n) { parallele.Avancer(n); });
                parallele.Attendre();
            }
            r.Finir(image, false);
            EXPECT_TRUE(test::CopiesDePreparer(r, image));

            // The rows told, then changed: made again from the changed picture.
            TamponImage changee = Motif(t.largeur, t.hauteur);
            Pyramide q;
            q.Avancer(changee, t.hauteur);
            changee.octets()[0] ^= 0xFF;
            q.Finir(changee, true);
            EXPECT_TRUE(test::CopiesDePreparer(q, changee));
            // The same object, another picture.
            const TamponImage autre = Motif(t.hauteur, t.largeur);
            q.Avancer(autre, (t.largeur + 1) / 2);
            q.Finir(autre, false);
            EXPECT_TRUE(test::CopiesDePreparer(q, autre));
        }
    }
}

// A picture known through its eighth (a progressive JPEG's first scan): the full-size picture
// repeats each pixel over its 8 x 8 square, the last ones cut short, and the pyramid made from
// the eighth directly is the one made from that picture, byte for byte. Sizes whose last square
// is whole, cut, one pixel wide, and a picture smaller than one square.
TEST(RenduAjuste, PyramideDepuisUneReduction) {
    const struct {
        int largeur, hauteur;
    } tailles[] = {{64, 48}, {301, 77}, {17, 9}, {5, 3}, {1, 1}};
    for (const auto& t : tailles) {
        SCOPED_TRACE(std::to_string(t.largeur) + " x " + std::to_string(t.hauteur));
        const int l8 = (t.largeur + 7) / 8, h8 = (t.hauteur + 7) / 8;
        const TamponImage huitieme = Motif(l8, h8);
        TamponImage image;
        Agrandir(huitieme, 3, t.largeur, t.hauteur, {}, 0, image);
        ASSERT_EQ(image.largeur(), t.largeur);
        ASSERT_EQ(image.hauteur(), t.hauteur);
        for (int y = 0; y < t.hauteur; ++y) {
            if (image.octetsParLigne() > 3 * t.largeur) {
                ASSERT_EQ(image.ligne(y)[3 * t.largeur], 0);
            }
            for (int x = 0; x < t.largeur; ++x)
                ASSERT_EQ(
                    std::memcmp(image.ligne(y) + 3 * x, huitieme.ligne(y / 8) + 3 * (x / 8), 3), 0)
                    << x << ", " << y;
        }
        Pyramide attendue, depuis;
        attendue.Preparer(image);
        TamponImage copie = Motif(l8, h8);
        depuis.PreparerDepuis(image, std::move(copie), 3, {});
        EXPECT_TRUE(depuis.PreparePour(image));
        ASSERT_EQ(depuis.niveaux(), attendue.niveaux());
        for (int n = 1; n <= attendue.niveaux(); ++n)
            EXPECT_TRUE(MemesOctets(depuis.niveau(n), attendue.niveau(n))) << "level " << n;
    }
    // A reduction of the wrong size is not trusted: the levels are made from the picture.
    const TamponImage image = Motif(40, 24);
    Pyramide attendue, depuis;
    attendue.Preparer(image);
    depuis.PreparerDepuis(image, Motif(4, 3), 3, {});
    ASSERT_EQ(depuis.niveaux(), attendue.niveaux());
    for (int n = 1; n <= attendue.niveaux(); ++n)
        EXPECT_TRUE(MemesOctets(depuis.niveau(n), attendue.niveau(n))) << "level " << n;
}

// The squares lie on the stored picture: turned or mirrored upright, its eighth turned the same
// way gives, with the grid's sense for that orientation, the upright picture of the stored
// one's repeated squares, down to the squares cut short at the far ends.
TEST(RenduAjuste, AgrandirSuitLOrientation) {
    const int largeur = 43, hauteur = 21; // 6 x 3 squares, the last ones cut short
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        TamponImage attendue, travail;
        Agrandir(Motif(6, 3), 3, largeur, hauteur, {}, 0, attendue);
        ASSERT_TRUE(RedresserImage(attendue, orientation, travail));
        TamponImage huitieme = Motif(6, 3);
        ASSERT_TRUE(RedresserImage(huitieme, orientation, travail));
        TamponImage obtenue;
        Agrandir(huitieme, 3, attendue.largeur(), attendue.hauteur(),
                 {ColonnesInversees(orientation), LignesInversees(orientation)}, 0, obtenue);
        EXPECT_TRUE(MemesOctets(obtenue, attendue));
    }
}

// The pyramid is a shortcut: on a smooth photo-like picture, a reduced pixel read from its level
// or from the picture itself differs by a few levels (the level's pixels do not fall on the
// device pixels' edges, which widens the box by up to one level pixel: at 0.03 a 33-pixel box
// becomes up to 65 pixels wide, on a wave of period 250).
TEST(RenduAjuste, PyramideEtImageDonnentLaMemeReduction) {
    TamponImage image;
    image.dimensionner(997, 601);
    for (int y = 0; y < 601; ++y) {
        std::uint8_t* l = image.ligne(y);
        for (int x = 0; x < 997; ++x) {
            l[3 * x] = static_cast<std::uint8_t>(x * 255 / 997);
            l[3 * x + 1] = static_cast<std::uint8_t>(y * 255 / 601);
            l[3 * x + 2] =
                static_cast<std::uint8_t>(128 + 100 * std::sin(x / 40.0) * std::cos(y / 30.0));
        }
        l[3 * 997] = 0;
    }
    Pyramide p;
    p.Preparer(image);
    for (const double echelle : {0.5, 0.3137, 0.1, 0.03}) {
        const int l = static_cast<int>(std::lround(997 * echelle));
        const int h = static_cast<int>(std::lround(601 * echelle));
        const Bitmap avec = Rendre(image, Ensemble(echelle), 0, 0, l, h, &p);
        const Bitmap sans = Rendre(image, Ensemble(echelle), 0, 0, l, h, nullptr);
        int pire = 0;
        for (std::size_t i = 0; i < avec.size(); ++i)
            for (int c = 0; c < 3; ++c)
                pire = std::max(pire, std::abs(Canal(avec[i], c) - Canal(sans[i], c)));
        EXPECT_LE(pire, echelle > 0.05 ? 6 : 20) << echelle;
    }
}

// A crop of 100 x 75 shown in a 1000 x 750 view at scale 1/2: 5 device pixels per source pixel,
// each a copy of the source pixel of view pixel floor(device / 0.5).
TEST(RenduAjuste, AgrandissementParReplication) {
    const TamponImage image = Motif(1000, 750);
    EtatVue e;
    e.x0 = 300;
    e.y0 = 200;
    e.largeurCrop = 100;
    e.hauteurCrop = 75;
    e.echelle = 0.5;
    const Bitmap b = Rendre(image, e, 0, 0, 500, 375, nullptr);
    for (int y = 0; y < 375; y += 7)
        for (int x = 0; x < 500; x += 3) {
            const int sx = 300 + 2 * x * 100 / 1000, sy = 200 + 2 * y * 75 / 750;
            const std::uint8_t* p = image.ligne(sy) + 3 * sx;
            const std::uint32_t attendu =
                kNoir | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
            ASSERT_EQ(b[static_cast<std::size_t>(y) * 500 + x], attendu) << x << ", " << y;
        }
}

// Frames of a 1000 x 750 picture at scale 0.3137 (314 x 235 on screen): each outline one device
// pixel wide at round(edge x scale), right and bottom exclusive; the band inverted likewise.
TEST(RenduAjuste, ContoursEnPixelsDEcran) {
    TamponImage image;
    image.dimensionner(1000, 750);
    std::fill_n(image.octets(), image.taille(), std::uint8_t{0});
    EtatVue e = Ensemble(0.3137);
    e.cadresVue = {{166, 125, 834, 625, 0x0000FF}, {333, 250, 667, 500, 0x00FF00}};
    const int l = 314, h = 235;
    const Bitmap b = Rendre(image, e, 0, 0, l, h, nullptr);
    // 166 -> 52, 834 -> 262 (last column 261), 125 -> 39, 625 -> 196 (last row 195).
    auto px = [&](int x, int y) { return b[static_cast<std::size_t>(y) * l + x]; };
    const std::uint32_t rouge = 0xFFFF0000u, vert = 0xFF00FF00u;
    EXPECT_EQ(px(52, 100), rouge);
    EXPECT_EQ(px(261, 100), rouge);
    EXPECT_EQ(px(150, 39), rouge);
    EXPECT_EQ(px(150, 195), rouge);
    EXPECT_EQ(px(51, 100), kNoir);
    EXPECT_EQ(px(53, 100), kNoir);
    EXPECT_EQ(px(262, 100), kNoir);
    EXPECT_EQ(px(150, 40), kNoir);
    // 333 -> 104, 667 -> 209, 250 -> 78, 500 -> 157.
    EXPECT_EQ(px(104, 120), vert);
    EXPECT_EQ(px(208, 120), vert);
    EXPECT_EQ(px(150, 78), vert);
    EXPECT_EQ(px(150, 156), vert);
    int rouges = 0;
    for (std::uint32_t p : b)
        rouges += p == rouge;
    EXPECT_EQ(rouges, 2 * (262 - 52) + 2 * (196 - 39 - 2));

    e.bande = true;
    e.bx1 = 100;
    e.by1 = 100;
    e.bx2 = 400;
    e.by2 = 300;
    e.cadresVue.clear();
    const Bitmap avecBande = Rendre(image, e, 0, 0, l, h, nullptr);
    int inverses = 0;
    for (std::uint32_t p : avecBande)
        inverses += p == 0xFFFFFFFFu;
    // 100 -> 31, 400 -> 125, 300 -> 94: 94 x 63 outline.
    EXPECT_EQ(inverses, 2 * 94 + 2 * (63 - 2));
    EXPECT_EQ(avecBande[31 * l + 31], 0xFFFFFFFFu);
}

// Any rectangle of a reduced or enlarged view renders the same pixels as the whole view.
TEST(RenduAjuste, IndependantDuRectangleDemande) {
    const TamponImage image = Motif(640, 480);
    Pyramide p;
    p.Preparer(image);
    EtatVue zoom;
    zoom.x0 = -40;
    zoom.y0 = 30;
    zoom.largeurCrop = 600;
    zoom.hauteurCrop = 450;
    zoom.echelle = 0.3;
    EtatVue agrandi = zoom;
    agrandi.largeurCrop = 60;
    agrandi.hauteurCrop = 45;
    EtatVue ensemble = Ensemble(0.3137);
    ensemble.cadresVue = {{100, 80, 540, 400, 0x0000FF}};
    const int rects[][4] = {{0, 0, 1, 1}, {37, 21, 60, 50}, {0, 70, 201, 1}, {150, 100, 60, 60}};
    for (const EtatVue& e : {zoom, agrandi, ensemble}) {
        const int l = static_cast<int>(std::lround(640 * e.echelle));
        const int h = static_cast<int>(std::lround(480 * e.echelle));
        const Bitmap entiere = Rendre(image, e, 0, 0, l, h, &p);
        for (const auto& r : rects) {
            const Bitmap partie = Rendre(image, e, r[0], r[1], r[2], r[3], &p);
            for (int y = 0; y < r[3]; ++y)
                for (int x = 0; x < r[2]; ++x) {
                    const int vx = r[0] + x, vy = r[1] + y;
                    const std::uint32_t attendu =
                        vx < l && vy < h ? entiere[static_cast<std::size_t>(vy) * l + vx] : kNoir;
                    ASSERT_EQ(partie[static_cast<std::size_t>(y) * r[2] + x], attendu)
                        << vx << ", " << vy;
                }
        }
    }
}

// Reductions of a busy picture: every instruction set gives the portable path's bytes, for
// scales that read one, two or three level pixels per device pixel (0.5 falls on whole level
// pixels), crops reaching outside the picture, odd sizes, and rectangles that start mid-view.
TEST(RenduAjuste, ChaqueJeuDonneLesMemesOctets) {
    const TamponImage image = Motif(997, 601);
    Pyramide p;
    p.Preparer(image);
    EtatVue crop;
    crop.x0 = -31;
    crop.y0 = 17;
    crop.largeurCrop = 700;
    crop.hauteurCrop = 422;
    const int rects[][4] = {{0, 0, -1, -1}, {13, 7, 203, 95}, {0, 50, 9, 3}};
    for (const double echelle : {0.5, 0.3137, 0.27, 0.7, 0.1}) {
        for (EtatVue e : {Ensemble(echelle), crop}) {
            e.echelle = echelle;
            const int l = static_cast<int>(std::lround(997 * echelle));
            const int h = static_cast<int>(std::lround(601 * echelle));
            for (const auto& r : rects) {
                const int rw = r[2] < 0 ? l : r[2], rh = r[3] < 0 ? h : r[3];
                SCOPED_TRACE(std::to_string(echelle) + (e.cadres ? " whole " : " crop ") +
                             std::to_string(r[0]) + "," + std::to_string(r[1]));
                Bitmap portable;
                {
                    const simd::PlafondTemporaire plafond(simd::Jeu::Portable);
                    portable = Rendre(image, e, r[0], r[1], rw, rh, &p);
                }
                for (int j = 1; j < simd::NombreDeJeuxDisponibles(); ++j) {
                    const simd::PlafondTemporaire plafond(simd::JeuxCroissants[j]);
                    ASSERT_EQ(Rendre(image, e, r[0], r[1], rw, rh, &p), portable)
                        << simd::NomJeu(simd::JeuActif());
                }
            }
        }
    }
}

// Read from the picture itself at 0.7 (up to three source pixels per device pixel and axis),
// each device pixel is the area mean of the span it covers: weights in 128ths and the rows
// rounded before the columns keep it within 3 levels on a busy picture, 1 on a smooth one.
TEST(RenduAjuste, MoyenneDesSurfaces) {
    const double echelle = 0.7;
    const int l = 140, h = 105;
    for (const bool lisse : {false, true}) {
        TamponImage image = Motif(200, 150);
        if (lisse)
            for (int y = 0; y < 150; ++y)
                for (int x = 0; x < 600; ++x)
                    image.ligne(y)[x] = static_cast<std::uint8_t>((x / 3) + y / 2);
        const Bitmap b = Rendre(image, Ensemble(echelle), 0, 0, l, h, nullptr);
        int pire = 0;
        for (int ey = 0; ey < h; ++ey)
            for (int ex = 0; ex < l; ++ex)
                for (int c = 0; c < 3; ++c) {
                    const double x0 = ex / echelle, x1 = std::min(200.0, (ex + 1) / echelle);
                    const double y0 = ey / echelle, y1 = std::min(150.0, (ey + 1) / echelle);
                    double somme = 0;
                    for (int y = static_cast<int>(y0); y < y1; ++y)
                        for (int x = static_cast<int>(x0); x < x1; ++x) {
                            const double wx = std::min<double>(x1, x + 1) - std::max<double>(x0, x);
                            const double wy = std::min<double>(y1, y + 1) - std::max<double>(y0, y);
                            somme += wx * wy * image.ligne(y)[3 * x + c];
                        }
                    const double attendu = somme / ((x1 - x0) * (y1 - y0));
                    const int ecart = static_cast<int>(std::lround(
                        std::abs(Canal(b[static_cast<std::size_t>(ey) * l + ex], c) - attendu)));
                    pire = std::max(pire, ecart);
                }
        EXPECT_LE(pire, lisse ? 1 : 3) << (lisse ? "smooth" : "busy");
    }
}

// A large view is drawn in bands of rows, one per core, and the pyramid made in bands: the same
// bytes as on one thread, for a reduction, an enlargement and the 1:1 view, with bands that
// start on a row repeating the one above.
TEST(RenduAjuste, LesBandesDonnentLesMemesOctets) {
    const TamponImage image = Motif(997, 601);
    Pyramide seul;
    seul.Preparer(image);
    EtatVue agrandi;
    agrandi.x0 = 100;
    agrandi.y0 = 50;
    agrandi.largeurCrop = 97;
    agrandi.hauteurCrop = 59;
    EtatVue unPourUn = agrandi;
    unPourUn.largeurCrop = 997;
    unPourUn.hauteurCrop = 601;
    struct Cas {
        EtatVue etat;
        double echelle;
    };
    const Cas cas[] = {{Ensemble(0.3137), 0.3137}, {agrandi, 0.5}, {unPourUn, 1}};
    const bandes::SeuilTemporaire seuil(0);
    for (const Cas& c : cas) {
        EtatVue e = c.etat;
        e.echelle = c.echelle;
        const int l = static_cast<int>(std::lround(997 * c.echelle));
        const int h = static_cast<int>(std::lround(601 * c.echelle));
        Bitmap un;
        {
            const bandes::CoeursTemporaires coeurs(1);
            un = Rendre(image, e, 0, 0, l, h, &seul);
        }
        const bandes::CoeursTemporaires coeurs(3);
        EXPECT_EQ(Rendre(image, e, 0, 0, l, h, &seul), un) << c.echelle;
    }
    const bandes::CoeursTemporaires coeurs(3);
    Pyramide enBandes;
    enBandes.Preparer(image);
    ASSERT_EQ(enBandes.niveaux(), seul.niveaux());
    for (int n = 1; n <= seul.niveaux(); ++n) {
        const TamponImage& a = seul.niveau(n);
        const TamponImage& b = enBandes.niveau(n);
        ASSERT_EQ(a.taille(), b.taille());
        EXPECT_EQ(std::memcmp(a.octets(), b.octets(), a.taille()), 0) << "level " << n;
    }
}

} // namespace
} // namespace zelvane

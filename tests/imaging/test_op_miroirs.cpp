#include "imaging/retouche/Miroirs.h"

#include "imaging/SimdCibles.h"
#include "test_op_commun.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace zelvane {
namespace {

using essai::Image;
using essai::ImageAleatoire;
using essai::MemesOctets;
using essai::Tailles;

using Operation = void (*)(int, int, int, std::uint8_t*);

void Appliquer(Operation operation, Image& image) {
    operation(image.largeur, image.hauteur, image.octetsParLigne, image.octets.data());
}

// A geometric operation as maps from every row and pixel of the result to its source: row y of
// the result is row ligneSource(y) of the picture, whole with its padding, and pixel x of it is
// pixel pixelSource(x) of that source row.
using Source = std::function<int(int position, int taille)>;

Image Remapper(const Image& image, const Source& ligneSource, const Source& pixelSource) {
    Image resultat = image;
    for (int y = 0; y < image.hauteur; ++y) {
        const int sy = ligneSource(y, image.hauteur);
        std::memcpy(resultat.ligne(y), image.ligne(sy),
                    static_cast<std::size_t>(image.octetsParLigne));
        for (int x = 0; x < image.largeur; ++x) {
            for (int c = 0; c < 3; ++c) {
                resultat.octet(x, y, c) = image.octet(pixelSource(x, image.largeur), sy, c);
            }
        }
    }
    return resultat;
}

const Source Meme = [](int p, int) { return p; };
const Source Inverse = [](int p, int n) { return n - 1 - p; };
// The first n div 2 positions kept, the last n div 2 their reflection.
const Source GardeDebut = [](int p, int n) { return p >= n - n / 2 ? n - 1 - p : p; };
// The last n div 2 positions kept, the first n div 2 their reflection.
const Source GardeFin = [](int p, int n) { return p < n / 2 ? n - 1 - p : p; };

struct CasGeometrique {
    const char* nom;
    Operation operation;
    Source ligneSource;
    Source pixelSource;
};

const std::vector<CasGeometrique> Geometriques = {
    {"MiroirHorizontal", MiroirHorizontal, Meme, Inverse},
    {"MiroirVertical", MiroirVertical, Inverse, Meme},
    {"MirageHaut", MirageHaut, GardeDebut, Meme},
    {"MirageBas", MirageBas, GardeFin, Meme},
    {"MirageGauche", MirageGauche, Meme, GardeDebut},
    {"MirageDroit", MirageDroit, Meme, GardeFin},
};

TEST(OpMiroirs, EachOperationMatchesItsMapOnEverySize) {
    for (const auto& cas : Geometriques) {
        for (const auto& t : Tailles) {
            for (const int supplement : {0, 5}) {
                SCOPED_TRACE(std::string(cas.nom) + " " + std::to_string(t.largeur) + " x " +
                             std::to_string(t.hauteur) + " +" + std::to_string(supplement));
                const Image avant = ImageAleatoire(t.largeur, t.hauteur, 7, supplement);
                Image image = avant;
                Appliquer(cas.operation, image);
                EXPECT_TRUE(MemesOctets(image, Remapper(avant, cas.ligneSource, cas.pixelSource)));
            }
        }
    }
}

// Every instruction set this processor has, the portable path included, on the widths where the
// vector paths change hands: a row shorter than a block (16, 32 or 64 pixels), a row of one block
// and a bit, of two blocks less one (the two end blocks overlap), of exactly two, and the
// middle of a row that a narrower width or single pixels finish. Every width up to 200 pixels
// covers all of them for the three block sizes, with and without padding.
TEST(OpMiroirs, EveryInstructionSetMatchesTheMapOnEveryWidth) {
    std::vector<essai::Taille> tailles;
    for (int largeur = 1; largeur <= 200; ++largeur) {
        tailles.push_back({largeur, 2});
    }
    tailles.push_back({12000, 3});
    tailles.push_back({6001, 2});
    for (int n = 0; n < simd::NombreDeJeuxDisponibles(); ++n) {
        const simd::Jeu jeu = simd::JeuxCroissants[n];
        const simd::PlafondTemporaire plafond(jeu);
        for (const auto& cas : Geometriques) {
            for (const auto& t : tailles) {
                for (const int supplement : {0, 3}) {
                    SCOPED_TRACE(std::string(simd::NomJeu(jeu)) + " " + cas.nom + " " +
                                 std::to_string(t.largeur) + " x " + std::to_string(t.hauteur) +
                                 " +" + std::to_string(supplement));
                    const Image avant = ImageAleatoire(t.largeur, t.hauteur, 71, supplement);
                    Image image = avant;
                    Appliquer(cas.operation, image);
                    ASSERT_TRUE(
                        MemesOctets(image, Remapper(avant, cas.ligneSource, cas.pixelSource)));
                }
            }
        }
    }
}

// The worked examples, with the sources written out by hand.
struct Exemple {
    const char* nom;
    Operation operation;
    int largeur, hauteur;
    std::vector<int> lignes; // source of each row of the result
    std::vector<int> pixels; // source of each pixel of a row
};

const std::vector<Exemple> Exemples = {
    {"MiroirVertical H=1", MiroirVertical, 3, 1, {0}, {0, 1, 2}},
    {"MirageHaut H=1", MirageHaut, 3, 1, {0}, {0, 1, 2}},
    {"MirageBas H=1", MirageBas, 3, 1, {0}, {0, 1, 2}},
    {"MirageGauche W=1", MirageGauche, 1, 3, {0, 1, 2}, {0}},
    {"MirageDroit W=1", MirageDroit, 1, 3, {0, 1, 2}, {0}},
    {"MiroirHorizontal W=1", MiroirHorizontal, 1, 3, {0, 1, 2}, {0}},
    {"MirageHaut H=5", MirageHaut, 2, 5, {0, 1, 2, 1, 0}, {0, 1}},
    {"MirageBas H=5", MirageBas, 2, 5, {4, 3, 2, 3, 4}, {0, 1}},
    {"MiroirVertical H=5", MiroirVertical, 2, 5, {4, 3, 2, 1, 0}, {0, 1}},
    {"MiroirVertical H=4", MiroirVertical, 2, 4, {3, 2, 1, 0}, {0, 1}},
    {"MirageGauche W=4", MirageGauche, 4, 2, {0, 1}, {0, 1, 1, 0}},
    {"MirageGauche W=5", MirageGauche, 5, 2, {0, 1}, {0, 1, 2, 1, 0}},
    {"MirageDroit W=4", MirageDroit, 4, 2, {0, 1}, {3, 2, 2, 3}},
    {"MirageDroit W=5", MirageDroit, 5, 2, {0, 1}, {4, 3, 2, 3, 4}},
    {"MiroirHorizontal W=5", MiroirHorizontal, 5, 2, {0, 1}, {4, 3, 2, 1, 0}},
};

TEST(OpMiroirs, WorkedExamples) {
    for (const auto& e : Exemples) {
        SCOPED_TRACE(e.nom);
        const Image avant = ImageAleatoire(e.largeur, e.hauteur, 11, 3);
        Image image = avant;
        Appliquer(e.operation, image);
        const Image attendue = Remapper(
            avant, [&](int y, int) { return e.lignes[static_cast<std::size_t>(y)]; },
            [&](int x, int) { return e.pixels[static_cast<std::size_t>(x)]; });
        EXPECT_TRUE(MemesOctets(image, attendue));
    }
}

TEST(OpMiroirs, MirrorTwiceGivesThePictureBack) {
    for (const Operation operation : {MiroirHorizontal, MiroirVertical}) {
        for (const auto& t : Tailles) {
            const Image avant = ImageAleatoire(t.largeur, t.hauteur, 3);
            Image image = avant;
            Appliquer(operation, image);
            Appliquer(operation, image);
            EXPECT_TRUE(MemesOctets(image, avant));
        }
    }
}

TEST(OpMiroirs, HalfMirrorOfASymmetricPictureChangesNothing) {
    const std::vector<std::pair<Operation, Operation>> paires = {{MirageHaut, MirageBas},
                                                                 {MirageGauche, MirageDroit}};
    for (const auto& [premiere, seconde] : paires) {
        for (const auto& t : Tailles) {
            Image image = ImageAleatoire(t.largeur, t.hauteur, 5);
            Appliquer(premiere, image);
            const Image symetrique = image;
            Appliquer(seconde, image);
            EXPECT_TRUE(MemesOctets(image, symetrique));
        }
    }
}

// Where every row has the same padding (as the picture store gives it), no operation changes
// it, also those that move whole rows.
TEST(OpMiroirs, UniformPaddingStaysAfterEveryOperation) {
    for (const Operation operation : {MiroirHorizontal, MiroirVertical, MirageHaut, MirageBas,
                                      MirageGauche, MirageDroit, NoirEtBlanc}) {
        for (const auto& t : Tailles) {
            Image image = ImageAleatoire(t.largeur, t.hauteur, 9, 2);
            for (int y = 0; y < image.hauteur; ++y) {
                for (int o = 3 * image.largeur; o < image.octetsParLigne; ++o) {
                    image.ligne(y)[o] = static_cast<std::uint8_t>(0xA5 + o);
                }
            }
            const Image avant = image;
            Appliquer(operation, image);
            for (int y = 0; y < image.hauteur; ++y) {
                for (int o = 3 * image.largeur; o < image.octetsParLigne; ++o) {
                    ASSERT_EQ(image.ligne(y)[o], avant.ligne(y)[o]) << "row " << y << " byte " << o;
                }
            }
        }
    }
}

// (R, G, B) -> grey.
struct CasGris {
    int r, v, b, gris;
};

TEST(OpNoirEtBlanc, WeightedGrey) {
    const std::vector<CasGris> cas =
        {
            {255, 0, 0, 76},      {0, 255, 0, 153}, {0, 0, 255, 25},
            {255, 255, 255, 255}, {0, 1, 0, 0},     {0, 0, 0, 0},
            {200, 100, 50, 125},  {1, 1, 0, 0},     {4, 0, 1, 1}, // 130 / 100: rounded down
            {10, 10, 10, 10},
        };
    Image image(static_cast<int>(cas.size()), 1);
    for (std::size_t i = 0; i < cas.size(); ++i) {
        image.fixer(static_cast<int>(i), 0, cas[i].r, cas[i].v, cas[i].b);
    }
    NoirEtBlanc(image.largeur, image.hauteur, image.octetsParLigne, image.octets.data());
    for (std::size_t i = 0; i < cas.size(); ++i) {
        SCOPED_TRACE(i);
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(image.octet(static_cast<int>(i), 0, c), cas[i].gris);
        }
    }
}

TEST(OpNoirEtBlanc, EveryPixelGreyPaddingUntouchedAndIdempotent) {
    for (const auto& t : Tailles) {
        for (const int supplement : {0, 5}) {
            const Image avant = ImageAleatoire(t.largeur, t.hauteur, 13, supplement);
            Image attendue = avant;
            for (int y = 0; y < avant.hauteur; ++y) {
                for (int x = 0; x < avant.largeur; ++x) {
                    const int g = (30 * avant.octet(x, y, 2) + 60 * avant.octet(x, y, 1) +
                                   10 * avant.octet(x, y, 0)) /
                                  100;
                    attendue.fixer(x, y, g, g, g);
                }
            }
            Image image = avant;
            Appliquer(NoirEtBlanc, image);
            EXPECT_TRUE(MemesOctets(image, attendue));
            Appliquer(NoirEtBlanc, image);
            EXPECT_TRUE(MemesOctets(image, attendue));
        }
    }
}

// The grey of every pixel against its definition on every instruction set, the widths as for the
// mirrors. The first picture holds every weighted sum 30 R + 60 G + 10 B (always a multiple of
// 10: 3 R + 6 G + B takes each value from 0 to 2550 once), so that the division by 100 is checked
// on its whole range. Each row's blocks as they fall and aligned first (as for a picture that
// streams from memory: the first pixels through a copy).
TEST(OpNoirEtBlanc, EveryInstructionSetGivesTheDefinedGrey) {
    Image sommes(2551, 1, 1);
    for (int v = 0; v <= 2550; ++v) {
        const int g = std::min(v / 6, 255), r = std::min((v - 6 * g) / 3, 255);
        sommes.fixer(v, 0, r, g, v - 6 * g - 3 * r);
        ASSERT_EQ(3 * r + 6 * g + (v - 6 * g - 3 * r), v);
    }
    std::vector<Image> images = {sommes, ImageAleatoire(12000, 3, 79, 1)};
    for (int largeur = 1; largeur <= 200; ++largeur) {
        images.push_back(ImageAleatoire(largeur, 2, 73, largeur % 3));
    }
    for (int n = 0; n < simd::NombreDeJeuxDisponibles(); ++n) {
        for (const bool aligne : {false, true}) {
            const simd::Jeu jeu = simd::JeuxCroissants[n];
            const simd::PlafondTemporaire plafond(jeu);
            const simd::SeuilAlignementTemporaire seuil(aligne ? 0 : SIZE_MAX);
            for (const Image& avant : images) {
                SCOPED_TRACE(std::string(simd::NomJeu(jeu)) + (aligne ? " aligned" : "") + " " +
                             std::to_string(avant.largeur) + " x " + std::to_string(avant.hauteur));
                Image attendue = avant;
                for (int y = 0; y < avant.hauteur; ++y) {
                    for (int x = 0; x < avant.largeur; ++x) {
                        const int g = (30 * avant.octet(x, y, 2) + 60 * avant.octet(x, y, 1) +
                                       10 * avant.octet(x, y, 0)) /
                                      100;
                        attendue.fixer(x, y, g, g, g);
                    }
                }
                Image image = avant;
                Appliquer(NoirEtBlanc, image);
                ASSERT_TRUE(MemesOctets(image, attendue));
            }
        }
    }
}

} // namespace
} // namespace zelvane

#include "imaging/retouche/Filtres.h"

#include "imaging/SimdCibles.h"
#include "imaging/retouche/SimdDivision.h"
#include "test_op_commun.h"

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelvane {
namespace {

using essai::Image;
using essai::ImageAleatoire;
using essai::MemesOctets;
using essai::Tailles;

// The pass exactly as it is defined: four working rows, the row above taken from the buffer as
// it stands (already filtered), integer division truncating toward zero, the byte clamp.
void PasseReference(Image& image, const Noyau3x3& k, int d) {
    const int W = image.largeur, H = image.hauteur, L = image.octetsParLigne;
    if (H < 3 || W < 3) {
        return;
    }
    std::vector<std::uint8_t> dessus(static_cast<std::size_t>(L)), courante(dessus),
        dessous(dessus), filtree(dessus);
    for (int y = 1; y <= H - 2; ++y) {
        dessus.assign(image.ligne(y - 1), image.ligne(y - 1) + L);
        courante.assign(image.ligne(y), image.ligne(y) + L);
        dessous.assign(image.ligne(y + 1), image.ligne(y + 1) + L);
        filtree = courante;
        for (int x = 1; x <= W - 2; ++x) {
            for (int c = 0; c < 3; ++c) {
                auto o = [&](const std::vector<std::uint8_t>& ligne, int px) {
                    return int{ligne[static_cast<std::size_t>(3 * px + c)]};
                };
                const int s =
                    k.NO * o(dessus, x - 1) + k.NN * o(dessus, x) + k.NE * o(dessus, x + 1) +
                    k.OO * o(courante, x - 1) + k.Ct * o(courante, x) + k.EE * o(courante, x + 1) +
                    k.SO * o(dessous, x - 1) + k.SS * o(dessous, x) + k.SE * o(dessous, x + 1);
                const int v = s / d;
                filtree[static_cast<std::size_t>(3 * x + c)] =
                    static_cast<std::uint8_t>(v < 0     ? 0
                                              : v > 255 ? 255
                                                        : v);
            }
        }
        std::copy(filtree.begin(), filtree.end(), image.ligne(y));
    }
}

using Filtre = void (*)(int, int, int, std::uint8_t*);

void Appliquer(Filtre filtre, Image& image) {
    filtre(image.largeur, image.hauteur, image.octetsParLigne, image.octets.data());
}

void AppliquerPerso(const Noyau3x3& k, Image& image) {
    FiltrePerso(image.largeur, image.hauteur, image.octetsParLigne, image.octets.data(), k);
}

// All bytes 0 but the three bytes of the given pixels.
Image ImagePoints(int largeur, int hauteur, std::vector<std::pair<int, int>> points, int valeur,
                  int fond = 0) {
    Image image(largeur, hauteur, 1);
    std::fill(image.octets.begin(), image.octets.end(), static_cast<std::uint8_t>(fond));
    for (const auto& [x, y] : points) {
        image.fixer(x, y, valeur, valeur, valeur);
    }
    return image;
}

// The row above is read after its own filtering: the centre of row 1 becomes 100 / 5 = 20, and
// the centre of row 2, whose north neighbour is then 20, becomes 4 rather than 20.
TEST(OpFiltres, RowAboveIsReadAfterItsFiltering) {
    Image image = ImagePoints(3, 4, {{1, 1}}, 100);
    Appliquer(FiltreFlou, image);
    const Image attendue = [] {
        Image i = ImagePoints(3, 4, {{1, 1}}, 20);
        i.fixer(1, 2, 4, 4, 4);
        return i;
    }();
    EXPECT_TRUE(MemesOctets(image, attendue));
}

TEST(OpFiltres, OnlyTheCentreOfA3x3PictureChanges) {
    for (const std::uint32_t graine : {1u, 2u, 3u}) {
        const Image avant = ImageAleatoire(3, 3, graine);
        for (const Filtre filtre : {FiltreFlou, FiltreNet}) {
            Image image = avant;
            Appliquer(filtre, image);
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < 3; ++x) {
                    for (int c = 0; c < 3; ++c) {
                        if (x != 1 || y != 1) {
                            EXPECT_EQ(image.octet(x, y, c), avant.octet(x, y, c));
                        }
                    }
                }
            }
            Image reference = avant;
            PasseReference(reference, filtre == FiltreFlou ? NoyauFlou : NoyauNet,
                           filtre == FiltreFlou ? DiviseurFlou : DiviseurNet);
            EXPECT_TRUE(MemesOctets(image, reference));
        }
    }
}

TEST(OpFiltres, SharpenKeepsUniformPicturesAndClampsPeaks) {
    for (const int gris : {0, 1, 77, 254, 255}) {
        Image image = ImagePoints(6, 5, {}, 0, gris);
        const Image avant = image;
        Appliquer(FiltreNet, image);
        EXPECT_TRUE(MemesOctets(image, avant)) << gris;
    }
    // 255 among zeros: 7 x 255 = 1785, / 3 = 595, clamped to 255.
    Image pic = ImagePoints(3, 3, {{1, 1}}, 255);
    Appliquer(FiltreNet, pic);
    EXPECT_EQ(pic.octet(1, 1, 0), 255);
    // 0 among 255s: -4 x 255 = -1020, / 3 = -340, clamped to 0.
    Image creux = ImagePoints(3, 3, {{0, 1}, {1, 0}, {2, 1}, {1, 2}}, 255);
    Appliquer(FiltreNet, creux);
    EXPECT_EQ(creux.octet(1, 1, 2), 0);
}

// S / D truncated toward zero, seen through the centre of a 3 x 3 picture whose only non-zero
// byte is the centre (1), with S = Ct.
TEST(OpFiltres, DivisionTruncatesTowardZero) {
    struct Cas {
        int s, d, resultat;
    };
    for (const Cas& c : {Cas{5, 3, 1}, Cas{-2, 3, 0}, Cas{-7, -3, 2}, Cas{7, 3, 2}, Cas{-8, -3, 2},
                         Cas{255 * 9, 9, 255}, Cas{-7, 3, 0}}) {
        Image image = ImagePoints(3, 3, {{1, 1}}, 1);
        Noyau3x3 k;
        k.Ct = c.s;
        Filtrer3x3(3, 3, image.octetsParLigne, image.octets.data(), k, c.d);
        EXPECT_EQ(image.octet(1, 1, 1), c.resultat) << c.s << " / " << c.d;
    }
}

TEST(OpFiltres, FixedFiltersMatchTheReferenceAndKeepBordersAndPadding) {
    struct Cas {
        const char* nom;
        Filtre filtre;
        Noyau3x3 noyau;
        int diviseur;
    };
    for (const Cas& cas : {Cas{"blur", FiltreFlou, NoyauFlou, DiviseurFlou},
                           Cas{"sharpen", FiltreNet, NoyauNet, DiviseurNet}}) {
        for (const auto& t : Tailles) {
            for (const int supplement : {0, 5}) {
                SCOPED_TRACE(std::string(cas.nom) + " " + std::to_string(t.largeur) + " x " +
                             std::to_string(t.hauteur) + " +" + std::to_string(supplement));
                const Image avant = ImageAleatoire(t.largeur, t.hauteur, 43, supplement);
                Image image = avant;
                Appliquer(cas.filtre, image);
                Image reference = avant;
                PasseReference(reference, cas.noyau, cas.diviseur);
                EXPECT_TRUE(MemesOctets(image, reference));
            }
        }
    }
}

TEST(OpFiltres, CustomKernelsMatchTheReference) {
    std::mt19937 alea(47);
    std::uniform_int_distribution<int> coefficient(-20, 20);
    std::vector<Noyau3x3> noyaux = {
        {20, 20, 20, 20, 20, 20, 20, 20, 20},        // the largest sums
        {-20, -20, -20, -20, 1, -20, -20, -20, -20}, // the most negative, D = -159
        {5, -5, 0, 0, 1, 0, 0, 0, 0},                // D = 1
        {0, 0, 0, 0, 0, 0, 0, -1, 0},                // D = -1
        {100000, 0, -3, 7, 1, 2, 0, 0, -99999},      // sums beyond what float holds
        {-20, 20, -20, 20, -20, 20, -20, 20, 7},     // D = 7 with large swings
    };
    while (noyaux.size() < 30) {
        Noyau3x3 k{coefficient(alea), coefficient(alea), coefficient(alea),
                   coefficient(alea), coefficient(alea), coefficient(alea),
                   coefficient(alea), coefficient(alea), coefficient(alea)};
        if (SommeCoefficients(k) != 0) {
            noyaux.push_back(k);
        }
    }
    for (const auto& k : noyaux) {
        for (const auto& t : {essai::Taille{3, 3}, essai::Taille{7, 5}, essai::Taille{40, 6},
                              essai::Taille{12000, 3}}) {
            SCOPED_TRACE("sum " + std::to_string(SommeCoefficients(k)) + ", " +
                         std::to_string(t.largeur) + " x " + std::to_string(t.hauteur));
            const Image avant = ImageAleatoire(t.largeur, t.hauteur, 53, 1);
            Image image = avant;
            AppliquerPerso(k, image);
            Image reference = avant;
            PasseReference(reference, k, SommeCoefficients(k));
            EXPECT_TRUE(MemesOctets(image, reference));
        }
    }
}

TEST(OpFiltres, CustomKernelEquivalences) {
    const Image avant = ImageAleatoire(23, 11, 59, 3);
    auto perso = [&](const Noyau3x3& k) {
        Image image = avant;
        AppliquerPerso(k, image);
        return image;
    };
    auto fixe = [&](Filtre filtre) {
        Image image = avant;
        Appliquer(filtre, image);
        return image;
    };
    EXPECT_TRUE(MemesOctets(perso({-1, -1, -1, -1, -1, -1, -1, -1, -1}),
                            perso({1, 1, 1, 1, 1, 1, 1, 1, 1})));
    EXPECT_TRUE(MemesOctets(perso(NoyauFlou), fixe(FiltreFlou)));
    EXPECT_TRUE(MemesOctets(perso(NoyauNet), fixe(FiltreNet)));
}

TEST(OpFiltres, ZeroDivisorIsRefusedBeforeAnyByteChanges) {
    const Image avant = ImageAleatoire(5, 5, 61);
    Image image = avant;
    EXPECT_THROW(AppliquerPerso({5, -5, 0, 0, 0, 0, 0, 0, 0}, image), std::invalid_argument);
    EXPECT_THROW(Filtrer3x3(5, 5, image.octetsParLigne, image.octets.data(), NoyauFlou, 0),
                 std::invalid_argument);
    EXPECT_TRUE(MemesOctets(image, avant));
}

// The vector pass divides 16-bit sums by a divisor known only when running: multiply, shifts and
// an add. Checked here for every numerator with every divisor up to 600 (the dialog's sums reach
// 180) and with the largest divisors.
TEST(OpFiltres, VectorDivisionIsExactForEveryNumerator) {
    std::vector<std::uint32_t> diviseurs;
    for (std::uint32_t d = 1; d <= 600; ++d) {
        diviseurs.push_back(d);
    }
    for (const std::uint32_t d :
         {1000u, 4095u, 4096u, 4097u, 32767u, 32768u, 32769u, 65534u, 65535u}) {
        diviseurs.push_back(d);
    }
    for (const std::uint32_t d : diviseurs) {
        const simd::DiviseurU16 diviseur = simd::PreparerDivision(d);
        for (std::uint32_t n = 0; n <= 65535; ++n) {
            if (diviseur.Diviser(static_cast<std::uint16_t>(n)) != n / d) {
                FAIL() << n << " / " << d << " gives "
                       << diviseur.Diviser(static_cast<std::uint16_t>(n));
            }
        }
    }
}

// Every instruction set this processor has, the portable path included, against the reference:
// the fixed filters and kernels of every kind (negative divisors, sums of either sign, the
// largest the dialog allows, and beyond what the vector pass takes) on every width from 3 to 100
// pixels (rows shorter and longer than a vector of 16, 32 or 64 bytes, the last vector
// overlapping the one before) and on a 12000-pixel row.
TEST(OpFiltres, EveryInstructionSetMatchesTheReference) {
    struct Cas {
        const char* nom;
        Noyau3x3 noyau;
        int diviseur;
        Filtre fixe; // the fixed filter, or nullptr for Filtrer3x3
    };
    const std::vector<Cas> cas = {
        {"blur", NoyauFlou, DiviseurFlou, FiltreFlou},
        {"sharpen", NoyauNet, DiviseurNet, FiltreNet},
        {"all 20", {20, 20, 20, 20, 20, 20, 20, 20, 20}, 180, nullptr},
        {"all -20 but the centre", {-20, -20, -20, -20, 1, -20, -20, -20, -20}, -159, nullptr},
        {"mixed signs", {-20, 20, -20, 20, -20, 20, -20, 20, 7}, 7, nullptr},
        {"sharpen, negative divisor", NoyauNet, -3, nullptr},
        {"one tap, divisor -1", {0, 0, 0, 0, 0, 0, 0, -1, 0}, -1, nullptr},
        {"divisor above the sums", {1, 2, 1, 2, 4, 2, 1, 2, 1}, 1000, nullptr},
        {"a pair beyond 128", {0, 0, 0, 0, 100, 29, 0, 0, 0}, 129, nullptr},
        {"sums beyond 16 bits", {64, 64, 64, 64, 64, 0, 0, 0, 0}, 320, nullptr},
        {"divisor beyond 16 bits", {1, 1, 1, 1, 1, 1, 1, 1, 1}, 70000, nullptr},
    };
    std::vector<Image> images;
    for (int largeur = 3; largeur <= 100; ++largeur) {
        images.push_back(ImageAleatoire(largeur, 4, 101, largeur % 3));
    }
    images.push_back(ImageAleatoire(12000, 3, 103, 1));
    for (int n = 0; n < simd::NombreDeJeuxDisponibles(); ++n) {
        const simd::Jeu jeu = simd::JeuxCroissants[n];
        const simd::PlafondTemporaire plafond(jeu);
        for (const auto& c : cas) {
            for (const Image& avant : images) {
                SCOPED_TRACE(std::string(simd::NomJeu(jeu)) + " " + c.nom + ", " +
                             std::to_string(avant.largeur) + " x " + std::to_string(avant.hauteur));
                Image image = avant;
                if (c.fixe) {
                    Appliquer(c.fixe, image);
                } else {
                    Filtrer3x3(image.largeur, image.hauteur, image.octetsParLigne,
                               image.octets.data(), c.noyau, c.diviseur);
                }
                Image reference = avant;
                PasseReference(reference, c.noyau, c.diviseur);
                ASSERT_TRUE(MemesOctets(image, reference));
            }
        }
    }
}

} // namespace
} // namespace zelvane

// The picture store: a large fresh block is faulted in by a thread of its own while the caller
// writes it. Whatever happens to the store meanwhile (written at once, moved, swapped, resized,
// released, destroyed, or made while faulting in is held back), the bytes written are the bytes
// read, and nothing outlives the block.
#include "imaging/TamponImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace zelvane {
namespace {

// A pattern that differs row by row and column by column, padding included.
void Remplir(TamponImage& t, std::uint8_t graine) {
    for (int y = 0; y < t.hauteur(); ++y) {
        std::uint8_t* l = t.ligne(y);
        for (int x = 0; x < t.octetsParLigne(); ++x)
            l[x] = static_cast<std::uint8_t>(x * 7 + y * 13 + graine);
    }
}

::testing::AssertionResult Garde(const TamponImage& t, std::uint8_t graine) {
    for (int y = 0; y < t.hauteur(); ++y) {
        const std::uint8_t* l = t.ligne(y);
        for (int x = 0; x < t.octetsParLigne(); ++x)
            if (l[x] != static_cast<std::uint8_t>(x * 7 + y * 13 + graine))
                return ::testing::AssertionFailure() << "byte " << x << " of row " << y;
    }
    return ::testing::AssertionSuccess();
}

struct Taille {
    int largeur;
    int hauteur;
};

// Below the huge-page threshold, just above it, an odd width with padding, and 24 MP.
const Taille Tailles[] = {{1000, 700}, {1600, 1800}, {3001, 1999}, {6000, 4000}};

TEST(TamponImage, CeQuiEstEcritEstLuQuelleQueSoitLaTaille) {
    for (const Taille& t : Tailles) {
        SCOPED_TRACE(testing::Message() << t.largeur << " x " << t.hauteur);
        TamponImage tampon;
        tampon.dimensionner(t.largeur, t.hauteur);
        Remplir(tampon, 3);
        EXPECT_TRUE(Garde(tampon, 3));
        // Smaller keeps the block; larger takes a new one.
        const std::size_t capacite = tampon.capacite();
        tampon.dimensionner(t.largeur / 2, t.hauteur / 2);
        EXPECT_EQ(tampon.capacite(), capacite);
        tampon.dimensionner(t.largeur + 2, t.hauteur + 2);
        Remplir(tampon, 5);
        EXPECT_TRUE(Garde(tampon, 5));
    }
}

// Each case acts on fresh large stores at once, while their pages are still being faulted in.
TEST(TamponImage, SeDeplaceSEchangeEtSeLibereEnCoursDePrefaute) {
    const int l = 6000;
    const int h = 4000;
    {
        TamponImage a;
        a.dimensionner(l, h);
        TamponImage b(std::move(a));
        EXPECT_TRUE(a.vide());
        Remplir(b, 1);
        EXPECT_TRUE(Garde(b, 1));
    }
    {
        TamponImage a;
        TamponImage b;
        a.dimensionner(l, h);
        b.dimensionner(l / 2, h);
        Remplir(a, 2);
        b = std::move(a); // b's own block goes while its pages may still be coming
        EXPECT_TRUE(Garde(b, 2));
        a.dimensionner(l, h);
        a.echanger(b);
        EXPECT_TRUE(Garde(a, 2));
        Remplir(b, 4);
        EXPECT_TRUE(Garde(b, 4));
        a.liberer();
        EXPECT_EQ(a.capacite(), 0u);
    }
    for (int i = 0; i < 4; ++i) {
        TamponImage c;
        c.dimensionner(l, h); // destroyed at once
    }
}

// While faulting in is held back (start-up), stores are written by their owner alone; stores
// that go meanwhile do not wait for the release, and those that stay are faulted in after it.
TEST(TamponImage, LaRetenueDesPrefautesNeBloqueNiNeCorromptRien) {
    RetenirPrefautes();
    RetenirPrefautes(); // held twice, released once: it is a switch, not a count
    {
        TamponImage partant;
        partant.dimensionner(6000, 4000);
        Remplir(partant, 6);
        EXPECT_TRUE(Garde(partant, 6));
    } // destroyed while held: its thread is stopped, not left waiting
    TamponImage restant;
    restant.dimensionner(3001, 1999);
    Remplir(restant, 7);
    LibererPrefautes();
    TamponImage apres;
    apres.dimensionner(6000, 4000);
    Remplir(apres, 8);
    EXPECT_TRUE(Garde(restant, 7));
    EXPECT_TRUE(Garde(apres, 8));
    LibererPrefautes();
}

} // namespace
} // namespace zelvane

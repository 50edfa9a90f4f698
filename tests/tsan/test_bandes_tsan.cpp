// The rows shared among threads, under ThreadSanitizer: pieces claimed by several threads write
// disjoint rows that the caller reads once the call returns, over and over (a late helper must
// never touch a call already returned), and the pyramid made in bands equals the one made on one
// thread.
#include "imaging/Bandes.h"
#include "imaging/rendu/Pyramide.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace zelvane {
namespace {

TEST(BandesTsan, PiecesDisjointesVuesParLAppelant) {
    const bandes::SeuilTemporaire seuil(0);
    const bandes::CoeursTemporaires coeurs(4);
    for (int tour = 0; tour < 200; ++tour) {
        std::vector<int> lignes(97, -1);
        bandes::ParBandes(static_cast<int>(lignes.size()), 1, [&](int debut, int fin) {
            for (int i = debut; i < fin; ++i)
                lignes[static_cast<std::size_t>(i)] = i * tour;
        });
        for (int i = 0; i < static_cast<int>(lignes.size()); ++i)
            ASSERT_EQ(lignes[static_cast<std::size_t>(i)], i * tour);
    }
}

// Two threads sharing their rows at once (the GUI thread's view and the worker's pyramid): the
// team's threads serve whichever call is offered last, and each caller still sees all its rows.
TEST(BandesTsan, DeuxAppelsEnMemeTemps) {
    const bandes::SeuilTemporaire seuil(0);
    const bandes::CoeursTemporaires coeurs(3);
    const auto remplir = [](int graine) {
        for (int tour = 0; tour < 100; ++tour) {
            std::vector<int> lignes(61, -1);
            bandes::ParBandes(static_cast<int>(lignes.size()), 1, [&](int debut, int fin) {
                for (int i = debut; i < fin; ++i)
                    lignes[static_cast<std::size_t>(i)] = i + graine * tour;
            });
            for (int i = 0; i < static_cast<int>(lignes.size()); ++i)
                ASSERT_EQ(lignes[static_cast<std::size_t>(i)], i + graine * tour);
        }
    };
    std::thread autre(remplir, 7);
    remplir(3);
    autre.join();
}

TEST(BandesTsan, PyramideEnBandes) {
    TamponImage image;
    image.dimensionner(301, 203);
    for (int y = 0; y < image.hauteur(); ++y)
        for (int i = 0; i < image.octetsParLigne(); ++i)
            image.ligne(y)[i] = static_cast<std::uint8_t>(i * 7 + y * 3);
    Pyramide seul;
    {
        const bandes::CoeursTemporaires coeurs(1);
        seul.Preparer(image);
    }
    const bandes::SeuilTemporaire seuil(0);
    const bandes::CoeursTemporaires coeurs(3);
    Pyramide enBandes;
    enBandes.Preparer(image);
    ASSERT_EQ(enBandes.niveaux(), seul.niveaux());
    for (int n = 1; n <= seul.niveaux(); ++n)
        EXPECT_EQ(std::memcmp(seul.niveau(n).octets(), enBandes.niveau(n).octets(),
                              seul.niveau(n).taille()),
                  0);
}

} // namespace
} // namespace zelvane

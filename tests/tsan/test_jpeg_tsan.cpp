// Two decoders for one picture, under ThreadSanitizer: the rows the second decoder writes are read
// only once it has finished, a split that does not take place leaves the first decoder alone, and
// a decode given up from another thread stops both before the store goes. (libjpeg itself is not
// instrumented: what is watched is our side, the padding of odd rows included.)
#include "imaging/LecteurImage.h"
#include "imaging/LecteurJpeg.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "../imaging/test_lecteur_outils.h"

namespace zelvane {

// The readers' shared sizing, without the other readers it lives with.
void VerifierDimensions(std::int64_t, std::int64_t) {}
void DimensionnerTampon(TamponImage& destination, std::int64_t largeur, std::int64_t hauteur) {
    destination.dimensionner(static_cast<int>(largeur), static_cast<int>(hauteur));
}

namespace {

struct Reglage {
    Reglage(std::size_t seuil, int ligne) { RegleDeuxDecodeurs(seuil, ligne); }
    ~Reglage() { RegleDeuxDecodeurs(); }
};

test::Octets Photo() {
    test::Encodage e;
    e.largeur = 801; // odd: every row's padding byte is written by whichever decoder made it
    e.hauteur = 603;
    e.quatreDeuxDeux = true;
    return test::Encoder(e, [](int x, int y) {
        return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(x ^ y),
                                           static_cast<std::uint8_t>(x * y >> 5),
                                           static_cast<std::uint8_t>(x + 3 * y)};
    });
}

// The rows as told, copied out when told, and the store at the end.
std::vector<std::uint8_t> Lire(const test::Octets& f, TamponImage& image) {
    std::vector<std::uint8_t> copie;
    int dernier = 0;
    const AvisLignes lignes = [&](int n) {
        copie.insert(copie.end(), image.ligne(dernier), image.ligne(n));
        dernier = n;
    };
    SourceMemoire source(f.data(), f.size());
    LireJpeg(source, image, nullptr, nullptr, &lignes);
    return copie;
}

TEST(JpegTsan, LesLignesDuSecondDecodeurSontLuesApresLui) {
    const test::Octets f = Photo();
    TamponImage seul;
    {
        const Reglage reglage(~std::size_t{0}, -1);
        Lire(f, seul);
    }
    for (const int ligne : {-1, 0, 16, 301, 602}) {
        SCOPED_TRACE(ligne);
        const Reglage reglage(0, ligne);
        for (int tour = 0; tour < 3; ++tour) {
            TamponImage image;
            const std::vector<std::uint8_t> copie = Lire(f, image);
            ASSERT_EQ(copie.size(), seul.taille());
            EXPECT_EQ(std::memcmp(copie.data(), seul.octets(), seul.taille()), 0);
            EXPECT_EQ(std::memcmp(image.octets(), seul.octets(), seul.taille()), 0);
        }
    }
}

TEST(JpegTsan, UnDecodageAbandonneArreteLesDeux) {
    const test::Octets f = Photo();
    const Reglage reglage(0, -1);
    for (int i = 0; i < 12; ++i) {
        std::atomic<bool> annulation{false};
        SourceMemoire source(f.data(), f.size());
        source.DefinirAnnulation(&annulation);
        std::thread abandon([&annulation, i] {
            std::this_thread::sleep_for(std::chrono::microseconds(500 * i));
            annulation.store(true);
        });
        TamponImage image;
        try {
            LireJpeg(source, image);
            EXPECT_EQ(image.hauteur(), 603);
        } catch (const DecodageInterrompu&) {
        }
        abandon.join();
    }
}

} // namespace
} // namespace zelvane

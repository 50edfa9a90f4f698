// A large JPEG read as the program reads it, under ThreadSanitizer: LireImage shares the picture
// between two decoders while a third thread makes the reduced copies from the rows as they are
// told. The rows the second decoder writes are read only once it has finished, a split that does
// not take place leaves the first decoder alone, and a decode given up from another thread stops
// all of them before the store goes. (libjpeg itself is not instrumented: what is watched is our
// side, the padding of odd rows included.)
#include "imaging/lecture/LecteurImage.h"
#include "imaging/lecture/LecteurJpeg.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "../imaging/test_copies_reduites.h"
#include "../imaging/test_lecteur_outils.h"

namespace zelvane {
namespace {

namespace fs = std::filesystem;

struct Reglage {
    Reglage(std::size_t seuil, int ligne) { RegleDeuxDecodeurs(seuil, ligne); }
    ~Reglage() { RegleDeuxDecodeurs(); }
};

class JpegTsan : public ::testing::Test {
protected:
    void SetUp() override {
        chemin_ = (fs::temp_directory_path() /
                   ("zelvane-tsan-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".jpg"))
                      .string();
        // Odd: every row's padding byte is written by whichever decoder made it. Over
        // PyramideParallele::kSeuil bytes of store, so that the copies have a thread of their own.
        test::Encodage e;
        e.largeur = 1201;
        e.hauteur = 1203;
        e.quatreDeuxDeux = true;
        const test::Octets f = test::Encoder(e, [](int x, int y) {
            return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(x ^ y),
                                               static_cast<std::uint8_t>(x * y >> 5),
                                               static_cast<std::uint8_t>(x + 3 * y)};
        });
        std::ofstream(chemin_, std::ios::binary)
            .write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
    }
    void TearDown() override { fs::remove(chemin_); }

    std::string chemin_;
};

TEST_F(JpegTsan, LesLignesDuSecondDecodeurSontLuesApresLui) {
    ASSERT_GE(static_cast<std::size_t>(OctetsParLigne(1201) * 1203), PyramideParallele::kSeuil);
    TamponImage seul;
    {
        const Reglage reglage(~std::size_t{0}, -1);
        LireImage(chemin_, seul);
    }
    for (const int ligne : {-1, 0, 16, 601, 1202}) {
        SCOPED_TRACE(ligne);
        const Reglage reglage(0, ligne);
        for (int tour = 0; tour < 3; ++tour) {
            TamponImage image;
            Pyramide copies;
            OptionsLecture options;
            options.pyramide = &copies;
            LireImage(chemin_, image, nullptr, options);
            ASSERT_EQ(image.taille(), seul.taille());
            EXPECT_EQ(std::memcmp(image.octets(), seul.octets(), seul.taille()), 0);
            EXPECT_TRUE(test::CopiesDePreparer(copies, image));
        }
    }
}

TEST_F(JpegTsan, UnDecodageAbandonneArreteLesDeux) {
    const Reglage reglage(0, -1);
    for (int i = 0; i < 12; ++i) {
        std::atomic<bool> annulation{false};
        Pyramide copies;
        OptionsLecture options;
        options.annulation = &annulation;
        options.pyramide = &copies;
        std::thread abandon([&annulation, i] {
            std::this_thread::sleep_for(std::chrono::microseconds(500 * i));
            annulation.store(true);
        });
        TamponImage image;
        try {
            LireImage(chemin_, image, nullptr, options);
            EXPECT_EQ(image.hauteur(), 1203);
            EXPECT_TRUE(test::CopiesDePreparer(copies, image));
        } catch (const DecodageInterrompu&) {
            EXPECT_EQ(image.taille(), 0u); // released, the threads done with it
        }
        abandon.join();
    }
}

} // namespace
} // namespace zelvane

// Reading a picture file: the reader chosen by the extension in any letter case, and the
// messages for what is not a readable picture file (unknown kind, folder, missing, empty,
// mislabelled), each naming the file.

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Erreur.h"
#include "imaging/lecture/LecteurImage.h"
#include "imaging/lecture/LimitesImage.h"
#include "test_lecteur_outils.h"

namespace zelvane::test {
namespace {

namespace fs = std::filesystem;

class LireImageFichier : public ::testing::Test {
protected:
    void SetUp() override {
        std::string modele = (fs::temp_directory_path() / "zelvane-lecteur-XXXXXX").string();
        ASSERT_NE(::mkdtemp(modele.data()), nullptr);
        dossier_ = modele;
    }
    void TearDown() override {
        std::error_code ignoree;
        fs::remove_all(dossier_, ignoree);
    }

    // Writes `contenu` under `nom` in the test's folder and returns its path.
    std::string Poser(const std::string& nom, const Octets& contenu) {
        const std::string chemin = (dossier_ / nom).string();
        std::ofstream f(chemin, std::ios::binary);
        f.write(reinterpret_cast<const char*>(contenu.data()),
                static_cast<std::streamsize>(contenu.size()));
        return chemin;
    }

    // The message of the refusal, or a note that the file was read.
    static std::string Refus(const std::string& chemin) {
        TamponImage image;
        try {
            LireImage(chemin, image);
        } catch (const Erreur& e) {
            return e.what();
        }
        return "(read without error)";
    }

    fs::path dossier_;
};

TEST_F(LireImageFichier, ChoisitLeLecteurParLExtensionSansEgardALaCasse) {
    const Octets jpeg = LireOctets(Donnee("jpeg/testorig.jpg"));
    const Octets bmp = LireOctets(Donnee("bmpsuite/g/rgb24.bmp"));
    const struct {
        const char* nom;
        bool estJpeg;
    } cas[] = {
        {"a.jpg", true},  {"b.JPG", true},  {"c.jpeg", true},     {"d.JpEg", true},
        {"e.bmp", false}, {"f.BMP", false}, {"g.h.i.Bmp", false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        TamponImage image;
        ASSERT_NO_THROW(LireImage(Poser(c.nom, c.estJpeg ? jpeg : bmp), image));
        EXPECT_EQ(image.largeur(), c.estJpeg ? 227 : 127);
        EXPECT_EQ(image.hauteur(), c.estJpeg ? 149 : 64);
    }
}

TEST_F(LireImageFichier, RefuseLesTypesInconnus) {
    const Octets jpeg = LireOctets(Donnee("jpeg/testorig.jpg"));
    for (const char* nom :
         {"photo.png", "photo.jpg.txt", "photo", "photo.", "photo.jp", ".jpg.gif"}) {
        SCOPED_TRACE(nom);
        EXPECT_EQ(Refus(Poser(nom, jpeg)), std::string("Type d'image inconnu : ") + nom);
    }
}

// The JPEG with its quantisation tables' marker renamed to an application marker that is skipped:
// the first frame refers to a table never defined.
Octets SansTablesDeQuantification(Octets jpeg) {
    for (std::size_t i = 2; i + 3 < jpeg.size();) {
        if (jpeg[i] != 0xFF)
            break;
        if (jpeg[i + 1] == 0xDB)
            jpeg[i + 1] = 0xEE;
        i += 2 + (static_cast<std::size_t>(jpeg[i + 2]) << 8 | jpeg[i + 3]);
    }
    return jpeg;
}

// Each refusal names the file, and says what is wrong.
TEST_F(LireImageFichier, RefuseCeQuiNEstPasUneImageLisible) {
    fs::create_directory(dossier_ / "dossier.jpg");
    // A named pipe must not make the reading wait for a writer.
    ASSERT_EQ(::mkfifo((dossier_ / "tube.jpg").c_str(), 0600), 0);
    // A link to itself: the system's "Too many levels of symbolic links" is said in French.
    fs::create_symlink(dossier_ / "boucle.jpg", dossier_ / "boucle.jpg");
    const struct {
        const char* nom;
        Octets contenu; // not written when empty and the name is not "vide.jpg"
        const char* morceau;
    } cas[] = {
        {"dossier.jpg", {}, "dossier"},
        {"tube.jpg", {}, "pas un fichier ordinaire"},
        {"absent.jpg", {}, "introuvable"},
        {"boucle.jpg", {}, "trop de liens symboliques"},
        {"vide.jpg", {}, "vide"},
        {"png.jpg", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0x0D}, "PNG"},
        {"bitmap.jpg", LireOctets(Donnee("bmpsuite/g/rgb24.bmp")), "BMP"},
        {"photo.bmp", LireOctets(Donnee("jpeg/testorig.jpg")), "JPEG"},
        {"coupe.jpg", {0xFF, 0xD8}, "Image JPEG illisible ("},
        // libjpeg's own English words stay inside the parentheses.
        {"sans-table.jpg", SansTablesDeQuantification(LireOctets(Donnee("jpeg/testorig.jpg"))),
         "Image JPEG illisible (Quantization table"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const std::string chemin = (dossier_ / c.nom).string();
        if (!c.contenu.empty() || std::string(c.nom) == "vide.jpg")
            Poser(c.nom, c.contenu);
        const std::string message = Refus(chemin);
        EXPECT_TRUE(Contient(message, chemin));
        EXPECT_TRUE(Contient(message, c.morceau));
    }
}

TEST_F(LireImageFichier, RefuseUnFichierIllisible) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root";
    const std::string chemin = Poser("interdit.jpg", LireOctets(Donnee("jpeg/testorig.jpg")));
    ASSERT_EQ(::chmod(chemin.c_str(), 0), 0);
    EXPECT_TRUE(Contient(Refus(chemin), "accès refusé"));
}

// The size check both readers make from the header, before anything is allocated: the bytes
// the store really takes, rows padded to an even length, at the cap and one row beyond it, and
// sizes whose product would overflow.
TEST(VerifierDimensions, CompteLesOctetsDuTamponAvecLeurBourrage) {
    struct Cas {
        std::int64_t largeur;
        std::int64_t hauteur;
        const char* message; // empty when accepted
    };
    const Cas cas[] = {
        {1, 1, ""},
        {kOctetsImageMax / 3, 1, ""}, // 500,000,000 pixels in one row of exactly the cap
        {kOctetsImageMax / 3 + 1, 1,
         "Image trop grande : 500000001 x 1 (1501 Mo, 1500 Mo au plus)"},
        // A one-pixel row takes 4 bytes, not 3: 375,000,000 rows fill the cap.
        {1, 375'000'000, ""},
        {1, 375'000'001, "Image trop grande : 1 x 375000001 (1501 Mo, 1500 Mo au plus)"},
        {1, 500'000'000, "Image trop grande : 1 x 500000000 (2000 Mo, 1500 Mo au plus)"},
        // 22001 pixels take 66003 bytes, padded to 66004: 22726 rows fit without the padding
        // byte (1,499,984,178 bytes) but not with it (1,500,006,904).
        {22'001, 22'725, ""},
        {22'001, 22'726, "Image trop grande : 22001 x 22726 (1501 Mo, 1500 Mo au plus)"},
        {22'360, 22'360, ""},
        {20'000, 25'000, ""},
        {20'000, 25'001, "Image trop grande : 20000 x 25001 (1501 Mo, 1500 Mo au plus)"},
        {std::int64_t{1} << 40, std::int64_t{1} << 40, "Image trop grande"},
        {INT64_MAX, INT64_MAX, "Image trop grande"},
        {INT64_MAX, 1, "Image trop grande"},
        {0, 10, "Dimensions d'image invalides : 0 x 10"},
        {10, -1, "Dimensions d'image invalides : 10 x -1"},
        {INT64_MIN, 1, "Dimensions d'image invalides"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::to_string(c.largeur) + " x " + std::to_string(c.hauteur));
        try {
            VerifierDimensions(c.largeur, c.hauteur);
            EXPECT_STREQ(c.message, "");
        } catch (const Erreur& e) {
            EXPECT_STRNE(c.message, "");
            EXPECT_TRUE(Contient(e.what(), c.message)) << e.what();
        }
    }
}

} // namespace
} // namespace zelvane::test

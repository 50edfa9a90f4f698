// HEIF photos and raw files' previews, decoded by the helper process: pixels against libheif's
// own tool and libjpeg, the containers' and the raw files' orientation, the focal lengths, the
// reduced preview, hostile files, a helper that crashes, hangs or answers garbage, and one
// helper per kind.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/Erreur.h"
#include "imaging/lecture/DecodeurIsole.h"
#include "imaging/lecture/EchangeDecodeur.h"
#include "imaging/lecture/GrilleHeif.h"
#include "imaging/lecture/LecteurImage.h"
#include "imaging/lecture/LecteurJpeg.h"
#include "imaging/lecture/LecteursIsoles.h"
#include "imaging/lecture/SourceOctets.h"
#include "test_bloc_exif.h"
#include "test_fichiers_isoles.h"
#include "test_lecteur_outils.h"

namespace zelvane::test {
namespace {

namespace fs = std::filesystem;

// A small picture with detail in every channel, asymmetric, so that a turn or a swap of
// channels shows; `alpha` gives it a gradient of opacity.
ImageRgba Reference(int largeur, int hauteur, bool alpha = false) {
    ImageRgba image{largeur, hauteur, {}};
    for (int y = 0; y < hauteur; ++y)
        for (int x = 0; x < largeur; ++x) {
            const bool coin = x < largeur / 4 && y < hauteur / 4;
            image.pixels.insert(
                image.pixels.end(),
                {static_cast<std::uint8_t>(coin ? 250 : x * 255 / largeur),
                 static_cast<std::uint8_t>(y * 255 / hauteur),
                 static_cast<std::uint8_t>(coin ? 20 : 128),
                 static_cast<std::uint8_t>(alpha ? (x + y) * 255 / (largeur + hauteur) : 255)});
        }
    return image;
}

// What a PNG written by libheif's tool shows, composed over black.
Pnm SurNoir(const ImageRgba& image) {
    Pnm resultat{image.largeur, image.hauteur, 3, {}};
    for (std::size_t i = 0; i < image.pixels.size(); i += 4)
        for (std::size_t c = 0; c < 3; ++c)
            resultat.pixels.push_back(
                static_cast<std::uint8_t>((image.pixels[i + c] * image.pixels[i + 3] + 127) / 255));
    return resultat;
}

class LecteursIsoles : public ::testing::Test {
protected:
    void SetUp() override {
        DefinirExecutableDecodeur(GenreIsole::Heif, ZELVANE_DECODEUR);
        DefinirExecutableDecodeur(GenreIsole::Raw, ZELVANE_DECODEUR_RAW);
        std::string modele = (fs::temp_directory_path() / "zelvane-isoles-XXXXXX").string();
        ASSERT_NE(::mkdtemp(modele.data()), nullptr);
        dossier_ = modele;
    }
    void TearDown() override {
        DefinirExecutableDecodeur({});
        fs::remove_all(dossier_);
    }

    std::string Chemin(const std::string& nom) const { return (dossier_ / nom).string(); }

    int Executer(const std::string& commande) const { return std::system(commande.c_str()); }

    // What libheif's own tool decodes, composed over black.
    Pnm SelonHeifConvert(const std::string& heic) {
        const std::string png = heic + ".png";
        EXPECT_EQ(Executer("heif-convert '" + heic + "' '" + png + "' > /dev/null"), 0);
        return SurNoir(LirePng(png));
    }

    // The message of the refusal, and the check that the destination was released.
    std::string Refus(void (*lecteur)(const std::string&, TamponImage&, InfosImage*),
                      const std::string& chemin) {
        TamponImage image;
        image.dimensionner(4, 4);
        try {
            lecteur(chemin, image, nullptr);
        } catch (const Erreur& e) {
            EXPECT_TRUE(image.vide()) << chemin;
            return e.what();
        }
        ADD_FAILURE() << "read " << chemin;
        return {};
    }

    fs::path dossier_;
};

TEST(SignatureHeif, MarquesDuConteneur) {
    struct Cas {
        std::string debut;
        bool heif;
    };
    using namespace std::string_literals;
    const Cas cas[] = {
        {"\0\0\0\x18"
         "ftypheic\0\0\0\0mif1heic"s,
         true}, // phones
        {"\0\0\0\x18"
         "ftypmif1\0\0\0\0mif1heic"s,
         true}, // other writers
        {"\0\0\0\x1c"
         "ftypmp42\0\0\0\0isommp42heix"s,
         true}, // among compatible brands
        {"\0\0\0\x18"
         "ftypmp42\0\0\0\0isommp42"s,
         false}, // a video
        {"\0\0\0\x14"
         "ftypmp42\0\0\0\0isomheic"s,
         false}, // "heic" past the box's end
        {"\0\0\0\x18"
         "ftxpheic\0\0\0\0mif1heic"s,
         false},
        {"\xFF\xD8\xFF\xE0\0\x10JFIF\0\1"s, false},
        {"\0\0\0\x18"
         "ftyphei"s,
         false}, // cut short
    };
    for (const Cas& c : cas)
        EXPECT_EQ(
            SignatureHeif(reinterpret_cast<const std::uint8_t*>(c.debut.data()), c.debut.size()),
            c.heif)
            << c.debut.substr(4);
}

// heif-enc from a PNG, in sizes the codec must pad and crop (odd sides), and with opacity.
TEST_F(LecteursIsoles, HeifCommeLOutilDeLibheif) {
    struct Cas {
        int largeur, hauteur;
        bool alpha;
    };
    for (const Cas c : {Cas{64, 48, false}, Cas{63, 47, false}, Cas{40, 30, true}}) {
        SCOPED_TRACE(std::to_string(c.largeur) + "x" + std::to_string(c.hauteur) +
                     (c.alpha ? " alpha" : ""));
        const std::string png = Chemin("source.png"), heic = Chemin("photo.heic");
        ASSERT_TRUE(EcrirePng(png, Reference(c.largeur, c.hauteur, c.alpha), c.alpha));
        ASSERT_EQ(Executer("heif-enc -q 90 '" + png + "' -o '" + heic + "' > /dev/null"), 0);
        TamponImage image;
        InfosImage infos;
        infos.orientation = 7;
        LireHeif(heic, image, &infos);
        EXPECT_TRUE(MemesPixels(image, SelonHeifConvert(heic)));
        EXPECT_EQ(infos.orientation, 0);
        EXPECT_FALSE(infos.apercuReduit);
    }
}

// The container's turn is applied by libheif; the Exif orientation the phone also wrote is not
// applied again, but the Exif focal lengths are read.
TEST_F(LecteursIsoles, HeifTourneParSonConteneurUneSeuleFois) {
    for (const int orientation : {3, 6, 8}) {
        SCOPED_TRACE(orientation);
        const std::string heic = Chemin("tournee.heic");
        ASSERT_TRUE(EcrireHeif(heic, Reference(64, 48), orientation,
                               BlocExif().Construire(orientation, 50, 75)));
        TamponImage image;
        InfosImage infos;
        LireHeif(heic, image, &infos);
        EXPECT_EQ(image.largeur(), orientation == 3 ? 64 : 48);
        EXPECT_TRUE(MemesPixels(image, SelonHeifConvert(heic)));
        EXPECT_EQ(infos.orientation, 0);
        EXPECT_DOUBLE_EQ(infos.focale, 50);
        EXPECT_DOUBLE_EQ(infos.focale35, 75);
    }
}

Octets Apercu(int largeur, int hauteur) {
    return Encoder({largeur, hauteur, 90}, [&](int x, int y) {
        return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(x * 255 / largeur),
                                           static_cast<std::uint8_t>(y * 255 / hauteur),
                                           static_cast<std::uint8_t>(x < 8 ? 255 : 60)};
    });
}

// The preview is the JPEG the camera embedded, decoded by the program's own reader; the raw
// file's orientation is left for the load to apply, and the caption learns whether the preview
// is smaller than the sensor.
TEST_F(LecteursIsoles, ApercuDUnDng) {
    struct Cas {
        int largeurCapteur, hauteurCapteur, orientation;
        bool reduit;
    };
    const Octets jpeg = Apercu(96, 64);
    TamponImage attendue;
    LireJpeg(jpeg.data(), jpeg.size(), attendue);
    for (const Cas c : {Cas{96, 64, 1, false}, Cas{300, 200, 6, true}, Cas{300, 200, 8, true},
                        Cas{300, 200, 3, true}, Cas{90, 60, 1, false}}) {
        SCOPED_TRACE(std::to_string(c.largeurCapteur) + " orientation " +
                     std::to_string(c.orientation));
        const std::string dng = Chemin("PHOTO.DNG");
        ASSERT_TRUE(
            EcrireDng(dng, {jpeg, 96, 64, c.largeurCapteur, c.hauteurCapteur, c.orientation, 35}));
        TamponImage image;
        InfosImage infos;
        LireRaw(dng, image, &infos);
        ASSERT_EQ(image.taille(), attendue.taille());
        EXPECT_EQ(std::memcmp(image.octets(), attendue.octets(), image.taille()), 0);
        EXPECT_EQ(infos.orientation, c.orientation);
        EXPECT_EQ(infos.apercuReduit, c.reduit);
        EXPECT_DOUBLE_EQ(infos.focale, 35);
        EXPECT_FALSE(infos.tronquee);
    }
}

TEST_F(LecteursIsoles, RawSansApercu) {
    const std::string dng = Chemin("sans apercu.dng");
    ASSERT_TRUE(EcrireDng(dng, {{}, 0, 0, 120, 80, 1, 0}));
    EXPECT_EQ(Refus(LireRaw, dng), "Aperçu introuvable dans " + dng);
}

// Files cut short, garbage, and a header claiming a picture beyond the byte cap: a message
// naming the file, the destination released.
TEST_F(LecteursIsoles, FichiersHostiles) {
    const std::string png = Chemin("source.png"), heic = Chemin("photo.heic");
    ASSERT_TRUE(EcrirePng(png, Reference(64, 48), false));
    ASSERT_EQ(Executer("heif-enc -q 90 '" + png + "' -o '" + heic + "' > /dev/null"), 0);
    const Octets heif = LireOctets(heic);
    const std::string dng = Chemin("photo.dng");
    ASSERT_TRUE(EcrireDng(dng, {Apercu(96, 64), 96, 64, 300, 200, 1, 0}));
    const Octets raw = LireOctets(dng);

    // Every "ispe" box (the picture's size) says 60000 x 60000.
    Octets geante = heif;
    for (std::size_t i = 0; i + 16 <= geante.size(); ++i)
        if (std::memcmp(&geante[i], "ispe", 4) == 0)
            for (std::size_t j : {i + 8, i + 12}) {
                geante[j] = 0;
                geante[j + 1] = 0;
                geante[j + 2] = 0xEA;
                geante[j + 3] = 0x60;
            }
    struct Cas {
        std::string nom;
        Octets contenu;
        bool heifSinonRaw;
        std::string attendu; // a part of the message
    };
    const Cas cas[] = {
        {"moitie.heic", Debut(heif, heif.size() / 2), true, "illisible"},
        {"entete.heic", Debut(heif, 40), true, "illisible"},
        {"ordures.heic", Octets(5000, 0xA5), true, "illisible"},
        {"geante.heic", geante, true, "Image trop grande : 60000 x 60000"},
        {"entete.dng", Debut(raw, 64), false, ""},
        {"ordures.cr2", Octets(5000, 0x5A), false, "illisible"},
        {"vide.heic", {}, true, "Fichier vide"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const std::string chemin = Chemin(c.nom);
        std::ofstream(chemin, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.contenu.data()),
                   static_cast<std::streamsize>(c.contenu.size()));
        const std::string message = Refus(c.heifSinonRaw ? LireHeif : LireRaw, chemin);
        EXPECT_NE(message.find(chemin), std::string::npos) << message;
        EXPECT_NE(message.find(c.attendu), std::string::npos) << message;
    }
    EXPECT_NE(Refus(LireHeif, Chemin("absent.heic")).find("Impossible d'ouvrir"),
              std::string::npos);
}

// A raw file whose download stopped after its preview: the preview is whole, and shown.
TEST_F(LecteursIsoles, UnRawCoupeApresSonApercuMontreLApercu) {
    const Octets jpeg = Apercu(96, 64);
    const std::string dng = Chemin("coupe.dng");
    ASSERT_TRUE(EcrireDng(dng, {jpeg, 96, 64, 300, 200, 1, 0}));
    const Octets raw = LireOctets(dng);
    const auto ou = std::search(raw.begin(), raw.end(), jpeg.begin(), jpeg.end());
    ASSERT_NE(ou, raw.end());
    // The preview and its directory come first, the sensor's 120 kB after them.
    const auto fin = static_cast<std::size_t>(ou - raw.begin()) + jpeg.size();
    ASSERT_LT(fin + 2000, raw.size() / 4);
    TamponImage attendue;
    LireJpeg(jpeg.data(), jpeg.size(), attendue);
    for (const std::size_t garde : {raw.size() / 4, raw.size() / 2, raw.size() - 1}) {
        SCOPED_TRACE(garde);
        std::ofstream(dng, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(raw.data()), static_cast<std::streamsize>(garde));
        TamponImage image;
        InfosImage infos;
        LireRaw(dng, image, &infos);
        ASSERT_EQ(image.taille(), attendue.taille());
        EXPECT_EQ(std::memcmp(image.octets(), attendue.octets(), image.taille()), 0);
        // The caption says a preview is shown, its sensor's size unknown or not.
        EXPECT_TRUE(infos.apercuReduit);
    }
}

// A grid is decoded only when its tiles make the size it claims, each named a few times at most.
TEST(GrilleHeif, RefuseLesGrillesQuiGonflent) {
    const auto tuiles = [](std::size_t n, std::size_t distinctes) {
        std::vector<std::uint32_t> t;
        for (std::size_t i = 0; i < n; ++i)
            t.push_back(static_cast<std::uint32_t>(2 + i % distinctes));
        return t;
    };
    struct Cas {
        const char* nom;
        GrilleHeif grille;
        bool acceptee;
    } const cas[] = {
        // A phone's 12 MP photo: 8 x 6 tiles of 512, the last row and column cut.
        {"telephone", {4032, 3024, 6, 8, 512, 512, tuiles(48, 48)}, true},
        {"une_tuile_exacte", {64, 64, 1, 1, 64, 64, tuiles(1, 1)}, true},
        {"une_tuile_pour_20000", {20000, 20000, 1, 1, 64, 64, tuiles(1, 1)}, false},
        {"une_colonne_de_trop", {1000, 512, 1, 3, 512, 512, tuiles(3, 3)}, false},
        {"trop_courte", {1024, 1025, 2, 2, 512, 512, tuiles(4, 4)}, false},
        {"moins_de_tuiles_que_de_cases", {1024, 1024, 2, 2, 512, 512, tuiles(3, 3)}, false},
        {"une_tuile_repetee", {16384, 16384, 256, 256, 64, 64, tuiles(65536, 1)}, false},
        {"quelques_repetitions", {64 * 16, 64, 1, 16, 64, 64, tuiles(16, 1)}, true},
        {"tuile_sans_taille", {64, 64, 1, 1, 0, 0, tuiles(1, 1)}, false},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(GrilleAcceptable(c.grille), c.acceptee) << c.nom;
}

// libheif's encoder writes a picture whose size is not a multiple of 64 as a grid of one tile,
// cropped: that grid is read. The same file claiming 20000 x 20000 from that tile is refused,
// before libheif fills 1.2 GB of it.
TEST_F(LecteursIsoles, UneGrilleQuiGonfleEstRefusee) {
    const std::string png = Chemin("source.png"), heic = Chemin("grille.heic");
    ASSERT_TRUE(EcrirePng(png, Reference(64, 48), false));
    ASSERT_EQ(Executer("heif-enc -q 90 '" + png + "' -o '" + heic + "' > /dev/null"), 0);
    const Octets heif = LireOctets(heic);
    const auto grille = GrillePrincipale(heif.data(), heif.size());
    ASSERT_TRUE(grille.has_value());
    EXPECT_EQ(grille->largeur, 64u);
    EXPECT_EQ(grille->hauteur, 48u);
    EXPECT_EQ(grille->tuiles.size(), 1u);
    EXPECT_TRUE(GrilleAcceptable(*grille));
    // Cut anywhere: the walk over the boxes stays within them.
    for (std::size_t n = 0; n < heif.size(); ++n)
        std::ignore = GrillePrincipale(heif.data(), n);

    // The grid's description (version, flags, rows - 1, columns - 1, 64, 48) and the grid's
    // "ispe" box say 20000 x 20000.
    Octets gonflee = heif;
    const std::uint8_t kDescription[] = {0, 0, 0, 0, 0, 64, 0, 48};
    const std::uint8_t kIspe[] = {'i', 's', 'p', 'e', 0, 0, 0, 0, 0, 0, 0, 64, 0, 0, 0, 48};
    int remplacees = 0;
    for (std::size_t i = 0; i + sizeof kIspe <= gonflee.size(); ++i) {
        if (std::memcmp(&gonflee[i], kDescription, sizeof kDescription) == 0) {
            gonflee[i + 4] = gonflee[i + 6] = 20000 >> 8;
            gonflee[i + 5] = gonflee[i + 7] = 20000 & 0xFF;
            ++remplacees;
        } else if (std::memcmp(&gonflee[i], kIspe, sizeof kIspe) == 0) {
            for (const std::size_t j : {i + 8, i + 12}) {
                gonflee[j + 2] = 20000 >> 8;
                gonflee[j + 3] = 20000 & 0xFF;
            }
            ++remplacees;
        }
    }
    ASSERT_EQ(remplacees, 2);
    const auto gonfle = GrillePrincipale(gonflee.data(), gonflee.size());
    ASSERT_TRUE(gonfle.has_value());
    EXPECT_EQ(gonfle->largeur, 20000u);
    EXPECT_FALSE(GrilleAcceptable(*gonfle));
    const std::string chemin = Chemin("gonflee.heic");
    std::ofstream(chemin, std::ios::binary)
        .write(reinterpret_cast<const char*>(gonflee.data()),
               static_cast<std::streamsize>(gonflee.size()));
    EXPECT_NE(Refus(LireHeif, chemin).find("illisible"), std::string::npos);
}

// Each kind's helper misbehaving: the program tells the user and goes on. The other kind's
// helper is left as it was: a kind runs its own helper only.
TEST_F(LecteursIsoles, DecodeurQuiEchoue) {
    struct Cas {
        std::string script;
        std::string attendu;
    };
    const Cas cas[] = {
        {"kill -SEGV $$", "le décodeur s'est arrêté (signal 11)"},
        {"exec sleep 30", "décodage interrompu"},
        {"exit 1", "le décodeur a échoué (code 1)"},
        {"exit 0", "réponse du décodeur illisible"},
        {"head -c 100000 /dev/urandom >&3", "réponse du décodeur illisible"},
    };
    for (const auto& [genre, nom, vrai] :
         {std::tuple{GenreIsole::Heif, "photo.heic", ZELVANE_DECODEUR},
          std::tuple{GenreIsole::Raw, "photo.nef", ZELVANE_DECODEUR_RAW}}) {
        const std::string fichier = Chemin(nom);
        std::ofstream(fichier) << "contenu";
        for (const Cas& c : cas) {
            SCOPED_TRACE(std::string(nom) + ": " + c.script);
            const std::string faux = Chemin("faux-decodeur");
            std::ofstream(faux) << "#!/bin/sh\n" << c.script << "\n";
            fs::permissions(faux, fs::perms::owner_all);
            DefinirExecutableDecodeur(genre, faux);
            TamponImage image;
            image.dimensionner(4, 4);
            try {
                DecoderIsole(genre, fichier, image, nullptr, 500);
                ADD_FAILURE() << "no refusal";
            } catch (const Erreur& e) {
                EXPECT_EQ(std::string(e.what()).rfind(fichier + " : " + c.attendu, 0), 0u)
                    << e.what();
                EXPECT_TRUE(image.vide());
            }
        }
        DefinirExecutableDecodeur(genre, Chemin("absent"));
        TamponImage image;
        EXPECT_THROW(DecoderIsole(genre, fichier, image, nullptr), Erreur);
        DefinirExecutableDecodeur(genre, vrai);
    }
}

// A helper that lies about its answer once it has given it: a size no picture within the cap
// needs, a child of it that shrinks the answer as it is read, or that keeps it mapped to write
// into it. The program refuses the first and the last, and reads the picture whole despite the
// second; a picture larger than a slice of the copy comes whole.
TEST_F(LecteursIsoles, UnDecodeurQuiMent) {
    const std::string fichier = Chemin("photo.heic");
    std::ofstream(fichier) << "contenu";
    const std::string temoin = Chemin("temoin");
    struct Cas {
        std::string arguments;
        std::string refus; // empty: the picture is read
        int largeur, hauteur;
        const char* temoin; // what the child notes, when there is one to wait for
    };
    const Cas cas[] = {
        {"geant", "réponse du décodeur illisible", 0, 0, nullptr},
        {"pixels 2000 1500", "", 2000, 1500, nullptr},
        {"tronque 301 200 5000 '" + temoin + "'", "", 301, 200, "refuse"},
        {"ecrivain 300 200 '" + temoin + "'",
         "réponse du décodeur refusée, un autre processus peut encore la modifier", 0, 0, nullptr},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.arguments);
        fs::remove(temoin);
        const std::string faux = Chemin("menteur");
        std::ofstream(faux) << "#!/bin/sh\nexec '" << ZELVANE_DECODEUR_MENTEUR << "' \"$1\" "
                            << c.arguments << "\n";
        fs::permissions(faux, fs::perms::owner_all);
        DefinirExecutableDecodeur(GenreIsole::Heif, faux);
        TamponImage image;
        image.dimensionner(4, 4);
        std::string message;
        try {
            LireHeif(fichier, image, nullptr);
        } catch (const Erreur& e) {
            message = e.what();
        }
        if (!c.refus.empty()) {
            EXPECT_EQ(message, fichier + " : " + c.refus);
            EXPECT_TRUE(image.vide());
        } else {
            ASSERT_EQ(message, "");
            ASSERT_EQ(image.largeur(), c.largeur);
            ASSERT_EQ(image.hauteur(), c.hauteur);
            // As the helper wrote each row, but the padding byte.
            const auto parLigne = static_cast<std::size_t>(OctetsParLigne(c.largeur));
            for (const int y : {0, 1, c.hauteur / 2, c.hauteur - 1}) {
                for (const std::size_t i : {std::size_t{0}, std::size_t{5}, parLigne - 2}) {
                    EXPECT_EQ(image.ligne(y)[i],
                              static_cast<std::uint8_t>(i * 7 + static_cast<std::size_t>(y) * 3))
                        << y << " " << i;
                }
            }
            if (parLigne > static_cast<std::size_t>(c.largeur) * 3) {
                EXPECT_EQ(image.ligne(c.hauteur - 1)[parLigne - 1], 0);
            }
        }
        if (c.temoin != nullptr) {
            std::string note;
            for (int i = 0; i < 1000 && note.empty(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                std::ifstream(temoin) >> note;
            }
            EXPECT_EQ(note, c.temoin);
        }
        // The child that kept the answer mapped is not left behind.
        pid_t enfant = 0;
        std::ifstream(temoin) >> enfant;
        if (enfant > 0)
            ::kill(enfant, SIGKILL);
    }
}

// A helper that never answers is stopped at once when its decode is no longer wanted (the way
// the decode-ahead worker gives a decode up, through LireImage too), or when every helper is
// killed (what the program does on a signal that ends it): no process is left.
TEST_F(LecteursIsoles, UnDecodeurQuiNeRepondPasSArrete) {
    const std::string fichier = Chemin("photo.nef");
    std::ofstream(fichier) << "contenu";
    const std::string pid = Chemin("pid");
    const std::string faux = Chemin("faux-decodeur");
    std::ofstream(faux) << "#!/bin/sh\necho $$ > '" << pid << "'\nexec sleep 30\n";
    fs::permissions(faux, fs::perms::owner_all);
    DefinirExecutableDecodeur(GenreIsole::Raw, faux);
    enum class Arret { Annulation, AnnulationParLireImage, ArreterDecodeurs };
    for (const Arret arret :
         {Arret::Annulation, Arret::AnnulationParLireImage, Arret::ArreterDecodeurs}) {
        SCOPED_TRACE(static_cast<int>(arret));
        fs::remove(pid);
        std::atomic<bool> annulation{false};
        // Stops the helper once it runs (it has noted its pid).
        std::thread arreteur([&] {
            for (int i = 0; i < 2000 && !fs::exists(pid); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (arret == Arret::ArreterDecodeurs)
                ArreterDecodeurs();
            else
                annulation = true;
        });
        TamponImage image;
        image.dimensionner(4, 4);
        std::string resultat;
        const auto debut = std::chrono::steady_clock::now();
        try {
            if (arret == Arret::AnnulationParLireImage)
                LireImage(fichier, image, nullptr, {true, &annulation});
            else
                DecoderIsole(GenreIsole::Raw, fichier, image, nullptr, kDelaiDecodeurMs,
                             &annulation);
            resultat = "decoded";
        } catch (const DecodageInterrompu&) {
            resultat = "interrompu";
        } catch (const Erreur& e) {
            resultat = e.what();
        }
        const auto fin = std::chrono::steady_clock::now();
        arreteur.join();
        EXPECT_EQ(resultat, arret == Arret::ArreterDecodeurs
                                ? fichier + " : le décodeur s'est arrêté (signal 9)"
                                : "interrompu");
        EXPECT_TRUE(image.vide());
        // The 30 s of the helper were not waited for.
        EXPECT_LT(fin - debut, std::chrono::seconds(10));
        pid_t lu = 0;
        std::ifstream(pid) >> lu;
        ASSERT_GT(lu, 0);
        EXPECT_EQ(::kill(lu, 0), -1);
        EXPECT_EQ(errno, ESRCH);
    }
}

// Each helper decodes its own kind only, and the raw files' helper starts without libheif and
// its codecs (what it saves at every raw file); run with the other kind, a helper ends with its
// usage status, so the program reports it.
TEST_F(LecteursIsoles, UnDecodeurParGenre) {
    auto statut = [](const std::string& commande) {
        const int s = std::system((commande + " < /dev/null > /dev/null 2>&1").c_str());
        return WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    };
    EXPECT_EQ(statut(std::string(ZELVANE_DECODEUR) + " raw"), 2);
    EXPECT_EQ(statut(std::string(ZELVANE_DECODEUR_RAW) + " heif"), 2);
    std::string bibliotheques;
    if (FILE* ldd = ::popen(("ldd '" + std::string(ZELVANE_DECODEUR_RAW) + "'").c_str(), "r")) {
        char ligne[512];
        while (std::fgets(ligne, sizeof ligne, ldd) != nullptr)
            bibliotheques += ligne;
        ::pclose(ldd);
    }
    EXPECT_NE(bibliotheques.find("libraw"), std::string::npos) << bibliotheques;
    EXPECT_EQ(bibliotheques.find("libheif"), std::string::npos) << bibliotheques;

    const std::string heic = Chemin("photo.heic");
    std::ofstream(heic) << "contenu";
    DefinirExecutableDecodeur(GenreIsole::Heif, ZELVANE_DECODEUR_RAW);
    TamponImage image;
    try {
        DecoderIsole(GenreIsole::Heif, heic, image, nullptr);
        ADD_FAILURE() << "no refusal";
    } catch (const Erreur& e) {
        EXPECT_EQ(std::string(e.what()), heic + " : le décodeur a échoué (code 2)");
    }
}

// Answers that lie, read without a process: nothing is allocated from a size the memory does
// not hold, and nothing beyond the cap.
TEST(LireReponse, ReponsesMalformees) {
    auto reponse = [](ContenuReponse contenu, int largeur, int hauteur, std::size_t octets,
                      std::size_t declares) {
        EnteteReponse entete = NouvelleEntete(contenu);
        entete.largeur = largeur;
        entete.hauteur = hauteur;
        entete.octets = declares;
        Octets r(sizeof entete + octets, 0x77);
        std::memcpy(r.data(), &entete, sizeof entete);
        return r;
    };
    Octets mauvaiseMagie = reponse(ContenuReponse::Pixels, 2, 2, 8, 8);
    mauvaiseMagie[0] = 'X';
    Octets refusTropGrande = reponse(ContenuReponse::Refus, 100000, 100000, 0, 0);
    refusTropGrande[12] = static_cast<std::uint8_t>(RefusDecodeur::TropGrande);
    Octets refusInconnu = reponse(ContenuReponse::Refus, 0, 0, 0, 0);
    refusInconnu[12] = 99;
    // A preview said to lie in the file, past its end or across it.
    const Octets contenuFichier(1000, 0xD8);
    SourceMemoire fichier(contenuFichier.data(), contenuFichier.size());
    auto dansLeFichier = [&](std::uint64_t decalage, std::uint64_t longueur) {
        Octets r = reponse(ContenuReponse::JpegDansFichier, 0, 0, 0, 0);
        EnteteReponse entete;
        std::memcpy(&entete, r.data(), sizeof entete);
        entete.decalageJpeg = decalage;
        entete.longueurJpeg = longueur;
        std::memcpy(r.data(), &entete, sizeof entete);
        return r;
    };
    struct Cas {
        const char* quoi;
        GenreIsole genre;
        Octets octets;
        std::string attendu;
    };
    const std::string illisible = "x.heic : réponse du décodeur illisible";
    const Cas cas[] = {
        {"empty", GenreIsole::Heif, {}, illisible},
        {"header cut", GenreIsole::Heif, Debut(reponse(ContenuReponse::Pixels, 2, 2, 8, 8), 20),
         illisible},
        {"magic", GenreIsole::Heif, mauvaiseMagie, illisible},
        {"more declared than held", GenreIsole::Heif,
         reponse(ContenuReponse::Pixels, 2, 2, 8, 1 << 30), illisible},
        {"rows not matching the size", GenreIsole::Heif,
         reponse(ContenuReponse::Pixels, 3, 2, 8, 8), illisible},
        {"over the cap", GenreIsole::Heif, reponse(ContenuReponse::Pixels, 100000, 100000, 8, 8),
         "x.heic : Image trop grande : 100000 x 100000"},
        {"negative size", GenreIsole::Heif, reponse(ContenuReponse::Pixels, -2, 2, 8, 8),
         "x.heic : Dimensions d'image invalides"},
        {"refused as too large", GenreIsole::Heif, refusTropGrande,
         "x.heic : Image trop grande : 100000 x 100000"},
        {"unknown refusal", GenreIsole::Heif, refusInconnu, illisible},
        {"pixels for a raw file", GenreIsole::Raw, reponse(ContenuReponse::Pixels, 2, 2, 8, 8),
         "x.heic : réponse du décodeur illisible"},
        {"JPEG for a HEIF file", GenreIsole::Heif, reponse(ContenuReponse::Jpeg, 0, 0, 8, 8),
         illisible},
        {"JPEG that is not one", GenreIsole::Raw, reponse(ContenuReponse::Jpeg, 0, 0, 64, 64),
         "x.heic : "},
        {"preview past the file's end", GenreIsole::Raw, dansLeFichier(1001, 4), illisible},
        {"preview across the file's end", GenreIsole::Raw, dansLeFichier(900, 101), illisible},
        {"preview wrapping around", GenreIsole::Raw, dansLeFichier(8, ~std::uint64_t{0}),
         illisible},
        {"preview that is not a JPEG", GenreIsole::Raw, dansLeFichier(0, 1000), "x.heic : "},
        {"preview in a HEIF file", GenreIsole::Heif, dansLeFichier(0, 10), illisible},
        {"unknown content", GenreIsole::Heif, reponse(static_cast<ContenuReponse>(9), 2, 2, 8, 8),
         illisible},
    };
    for (const Cas& c : cas) {
        TamponImage image;
        image.dimensionner(4, 4);
        try {
            LireReponse(c.genre, "x.heic", fichier, c.octets.data(), c.octets.size(), image,
                        nullptr);
            ADD_FAILURE() << c.quoi << ": accepted";
        } catch (const Erreur& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.attendu, 0), 0u) << c.quoi << ": " << e.what();
            EXPECT_TRUE(image.vide()) << c.quoi;
        }
    }
}

// The rows come as the helper wrote them, but the padding is the program's own and the focal
// lengths are taken only when they are sensible numbers.
TEST(LireReponse, PixelsEtValeursAberrantes) {
    EnteteReponse entete = NouvelleEntete(ContenuReponse::Pixels);
    entete.largeur = 3;
    entete.hauteur = 2;
    entete.octets = 2 * 10;
    entete.focale = std::nan("");
    entete.focale35 = -24;
    entete.orientation = 6;
    Octets r(sizeof entete + entete.octets);
    std::memcpy(r.data(), &entete, sizeof entete);
    for (std::size_t i = 0; i < entete.octets; ++i)
        r[sizeof entete + i] = static_cast<std::uint8_t>(i + 1);
    TamponImage image;
    InfosImage infos;
    SourceMemoire fichier(nullptr, 0);
    LireReponse(GenreIsole::Heif, "x.heic", fichier, r.data(), r.size(), image, &infos);
    ASSERT_EQ(image.largeur(), 3);
    EXPECT_EQ(image.ligne(1)[0], 11);
    EXPECT_EQ(image.ligne(0)[9], 0);
    EXPECT_EQ(image.ligne(1)[9], 0);
    EXPECT_EQ(infos.focale, 0);
    EXPECT_EQ(infos.focale35, 0);
    EXPECT_EQ(infos.orientation, 0);
}

} // namespace
} // namespace zelvane::test

// The command line: what starts, what prints and exits, and with which code.
#include "core/CheminFs.h"
#include "core/LigneCommande.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zelvane;

namespace {

// One row of the table run by the Ligne suite: the arguments given and everything the parser must
// answer. Fields are filled by position, so a new field in the middle shifts the values of the
// rows below.
struct CasLigne {
    const char* nom;
    QStringList arguments; // after the program's name
    bool demarrer;
    // 0 when the program starts or has printed its help or version, 2 when the line is refused.
    int code;
    // Left as {} in the rows that exit: a null QString equals an empty one, so those rows require
    // that no picture is returned.
    QString image; // expected picture (absolute)
    // A piece of the expected text, in UTF-8. nullptr is not "unchecked": it requires the text to
    // be empty, so a help row also proves that nothing goes to the error text.
    const char* sortieContient;
    const char* erreurContient;
};

// Named in the test list by its case, not by its bytes.
void PrintTo(const CasLigne& cas, std::ostream* os) {
    *os << cas.nom;
}

class Ligne : public testing::TestWithParam<CasLigne> {};

TEST_P(Ligne, DemarreOuSortAvecLeBonCode) {
    const CasLigne& cas = GetParam();
    // The program's name goes first, as in argv, so that the parser does not take the first real
    // argument for it.
    const LigneCommande ligne =
        AnalyserLigneCommande(QStringList{QStringLiteral("zelvane")} + cas.arguments);
    EXPECT_EQ(ligne.demarrer, cas.demarrer);
    EXPECT_EQ(ligne.codeSortie, cas.code);
    EXPECT_EQ(ligne.image, cas.image);
    if (cas.sortieContient == nullptr)
        EXPECT_TRUE(ligne.sortie.isEmpty()) << ligne.sortie.toStdString();
    else
        EXPECT_TRUE(ligne.sortie.contains(QString::fromUtf8(cas.sortieContient)))
            << ligne.sortie.toStdString();
    if (cas.erreurContient == nullptr)
        EXPECT_TRUE(ligne.erreur.isEmpty()) << ligne.erreur.toStdString();
    else
        EXPECT_TRUE(ligne.erreur.contains(QString::fromUtf8(cas.erreurContient)))
            << ligne.erreur.toStdString();
}

// Read once, before any test runs, so the change of folder in the last test cannot alter it.
// Relative names are expected under it: "./x/../b.bmp" gives kIci + "/b.bmp".
const QString kIci = QDir::currentPath();

// The closing lambda turns nom into the test's name, so each nom must be unique and hold only
// letters, digits and underscores. In options_de_qt, "-platform" takes "xcb" with it and
// "--display" takes ":1", while "-style=fusion" and "-reverse" stand alone, which leaves a.jpg as
// the only file.
INSTANTIATE_TEST_SUITE_P(
    Cas, Ligne,
    testing::Values(
        CasLigne{"sans_argument", {}, true, 0, {}, nullptr, nullptr},
        CasLigne{
            "chemin_absolu", {"/photos/été/a.jpg"}, true, 0, "/photos/été/a.jpg", nullptr, nullptr},
        // A missing file or a folder is the load's business, reported once the window is up.
        CasLigne{"fichier_absent", {"absent.jpg"}, true, 0, kIci + "/absent.jpg", nullptr, nullptr},
        CasLigne{"dossier", {"/tmp"}, true, 0, "/tmp", nullptr, nullptr},
        CasLigne{
            "chemin_relatif_nettoye", {"./x/../b.bmp"}, true, 0, kIci + "/b.bmp", nullptr, nullptr},
        CasLigne{
            "apres_double_tiret", {"--", "--help"}, true, 0, kIci + "/--help", nullptr, nullptr},
        CasLigne{"aide", {"--help"}, false, 0, {}, "[fichier]", nullptr},
        CasLigne{"aide_courte", {"-h"}, false, 0, {}, "--version", nullptr},
        CasLigne{"aide_avant_fichier", {"a.jpg", "--help"}, false, 0, {}, "Usage", nullptr},
        CasLigne{"version", {"--version"}, false, 0, {}, "Zelvane 1.00\n", nullptr},
        CasLigne{"version_courte", {"-v"}, false, 0, {}, "Zelvane 1.00\n", nullptr},
        CasLigne{"option_inconnue", {"--plein-ecran"}, false, 2, {}, nullptr, "plein-ecran"},
        CasLigne{
            "option_inconnue_montre_l_usage", {"-x", "a.jpg"}, false, 2, {}, nullptr, "[fichier]"},
        CasLigne{"aide_en_francais",
                 {"--help"},
                 false,
                 0,
                 {},
                 "-h, --help     Affiche cette aide.",
                 nullptr},
        CasLigne{"aide_dit_ce_qui_est_lu",
                 {"--help"},
                 false,
                 0,
                 {},
                 "JPEG, BMP, PNG, TIFF, WebP, HEIC ou fichier\n                 brut",
                 nullptr},
        // Qt's own list of options is gone with Qt's help.
        CasLigne{"aide_de_qt_inconnue",
                 {"--help-all"},
                 false,
                 2,
                 {},
                 nullptr,
                 "Option inconnue : --help-all"},
        CasLigne{"option_sans_valeur", {"--version=2"}, false, 2, {}, nullptr, "Option inconnue"},
        // Read before the application object takes its own options out: passed over, with
        // their values.
        CasLigne{"options_de_qt",
                 {"-platform", "xcb", "-style=fusion", "--display", ":1", "-reverse", "a.jpg"},
                 true,
                 0,
                 kIci + "/a.jpg",
                 nullptr,
                 nullptr},
        CasLigne{"option_de_qt_et_version",
                 {"-platform", "xcb", "-v"},
                 false,
                 0,
                 {},
                 "Zelvane 1.00\n",
                 nullptr},
        CasLigne{"tiret_seul", {"-"}, true, 0, kIci + "/-", nullptr, nullptr},
        CasLigne{"deux_fichiers",
                 {"a.jpg", "b.jpg"},
                 false,
                 2,
                 {},
                 nullptr,
                 "Une seule image à la fois."}),
    [](const testing::TestParamInfo<CasLigne>& cas) { return std::string(cas.param.nom); });

// Nothing of Qt's own texts, which no translation reaches before the application object.
TEST(LigneCommande, AideSansTexteDeQt) {
    // The name is given with its folder, yet the usage line below must show plain "zelvane".
    const LigneCommande aide =
        AnalyserLigneCommande({QStringLiteral("/usr/bin/zelvane"), QStringLiteral("-h")});
    EXPECT_TRUE(aide.sortie.startsWith(QStringLiteral("Usage : zelvane [options] [fichier]\n")))
        << aide.sortie.toStdString();
    // The colon matters: the French "Usage :" has a space before it, so it does not match
    // "Usage:".
    for (const char* anglais : {"Displays", "help-all", "Usage:", "Options:", "Arguments:"})
        EXPECT_FALSE(aide.sortie.contains(QLatin1String(anglais))) << anglais;
}

// A Latin-1 name typed in a shell, alone or relative to a Latin-1 folder: the path keeps its bytes.
TEST(LigneCommande, NomsLatin1GardentLeursOctets) {
    // The byte E9 is é in Latin-1 but is not valid UTF-8 before a dot, so an ordinary UTF-8
    // decoding would lose it.
    const char* absolu[] = {"zelvane", "/photos/caf\xe9.jpg"};
    // Compared as bytes after the trip through QString, since that is what the file system will be
    // asked for.
    EXPECT_EQ(VersCheminFs(AnalyserLigneCommande(ArgumentsProcessus(2, absolu)).image),
              QByteArray("/photos/caf\xe9.jpg"));

    QTemporaryDir racine;
    ASSERT_TRUE(racine.isValid());
    // Built and created as raw bytes, because the folder's own name is not valid UTF-8 either.
    const QByteArray dossier = VersCheminFs(racine.path()) + "/\xe9t\xe9";
    ASSERT_EQ(::mkdir(dossier.constData(), 0700), 0);
    const QString ici = QDir::currentPath();
    ASSERT_EQ(::chdir(dossier.constData()), 0);
    const char* relatif[] = {"zelvane", "-platform", "xcb", "sous/../caf\xe9.jpg"};
    // Parsed while still inside the Latin-1 folder, since a relative name is resolved against the
    // current one. The way back comes before the checks and before racine removes its folder.
    const LigneCommande ligne = AnalyserLigneCommande(ArgumentsProcessus(4, relatif));
    ASSERT_EQ(::chdir(VersCheminFs(ici).constData()), 0);
    EXPECT_TRUE(ligne.demarrer);
    // "sous" was never created, so "sous/.." has to be reduced on the text alone, without looking
    // at the disk.
    EXPECT_EQ(VersCheminFs(ligne.image), dossier + "/caf\xe9.jpg");
}

} // namespace

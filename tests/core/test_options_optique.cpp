// The optics keys of GENERAL through start-up and the exit save: a file without them is saved
// byte for byte as before; a key the file has, or the user changed, comes back after nNbFoc.
#include "core/FichierIni.h"
#include "core/OptionsOptique.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <functional>

namespace zelvane {
namespace {

QByteArray Lire(const QString& chemin) {
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Ecrire(const QString& chemin, const QByteArray& octets) {
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(octets), octets.size());
}

const QByteArray kAncien = "[GENERAL]\r\ncFicImage=/a.jpg\r\nnCoulCourCadre=255\r\n"
                           "nCoulAutrCadre=16777215\r\nnDelaiAnim=50\r\nnNbFoc=2\r\n"
                           "[SPECIFICATIONS]\r\nnSelect1=1\r\ncFoc1=24\r\nnAngle1=84\r\n"
                           "nSelect2=1\r\ncFoc2=50\r\nnAngle2=46\r\n";

const QByteArray kAvecCles = "[GENERAL]\r\ncFicImage=/a.jpg\r\nnCoulCourCadre=255\r\n"
                             "nCoulAutrCadre=16777215\r\nnDelaiAnim=50\r\nnNbFoc=2\r\n"
                             "nCadresExacts=1\r\nnFocaleExif=0\r\nnCapteur=2\r\n"
                             "[SPECIFICATIONS]\r\nnSelect1=1\r\ncFoc1=24\r\nnAngle1=84\r\n"
                             "nSelect2=1\r\ncFoc2=50\r\nnAngle2=46\r\n";

struct CasSauvegarde {
    const char* nom;
    QByteArray avant;
    std::function<void(OptionsOptique&)> utilisateur; // what the settings dialog's OK hands over
    QByteArray apres;
};
void PrintTo(const CasSauvegarde& c, std::ostream* os) {
    *os << c.nom;
}

class SauvegardeTest : public testing::TestWithParam<CasSauvegarde> {};

// Start-up reads the keys, the user may change them, the exit save writes the same list back.
TEST_P(SauvegardeTest, AllerRetour) {
    const CasSauvegarde& c = GetParam();
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("Zelvane.INI"));
    Ecrire(chemin, c.avant);
    FichierIni ini(chemin);
    OptionsOptique options = LireOptionsOptique(ini);
    const std::vector<TFoc> focales = LireFocales(ini);
    if (c.utilisateur)
        c.utilisateur(options);
    EnregistrerConfiguration(ini, QStringLiteral("/a.jpg"), 255, 16777215, 50, focales,
                             ClesOptique(options));
    EXPECT_EQ(Lire(chemin).toStdString(), c.apres.toStdString());

    // What was saved reads back as what the user had.
    const OptionsOptique relu = LireOptionsOptique(ini);
    EXPECT_EQ(relu.cadresExacts.valeur, options.cadresExacts.valeur);
    EXPECT_EQ(relu.focaleExif.valeur, options.focaleExif.valeur);
    EXPECT_EQ(relu.capteur.valeur, options.capteur.valeur);
}

QByteArray Remplacer(QByteArray octets, const char* avant, const char* apres) {
    return octets.replace(avant, apres);
}

INSTANTIATE_TEST_SUITE_P(
    OptionsOptique, SauvegardeTest,
    testing::Values(
        CasSauvegarde{"AncienFichierInchange", kAncien, {}, kAncien},
        // The dialog's OK hands the same values back: still nothing new in the file.
        CasSauvegarde{"AncienFichierValeursRendues", kAncien,
                      [](OptionsOptique& o) {
                          o.cadresExacts.Changer(0);
                          o.focaleExif.Changer(0);
                          o.capteur.Changer(0);
                      },
                      kAncien},
        CasSauvegarde{"AncienFichierUneCleChangee", kAncien,
                      [](OptionsOptique& o) { o.focaleExif.Changer(1); },
                      Remplacer(kAncien, "nNbFoc=2\r\n", "nNbFoc=2\r\nnFocaleExif=1\r\n")},
        CasSauvegarde{"AncienFichierToutChange", kAncien,
                      [](OptionsOptique& o) {
                          o.capteur.Changer(4);
                          o.cadresExacts.Changer(1);
                          o.focaleExif.Changer(1);
                      },
                      Remplacer(kAncien, "nNbFoc=2\r\n",
                                "nNbFoc=2\r\nnCadresExacts=1\r\nnFocaleExif=1\r\nnCapteur=4\r\n")},
        // Changed, then changed back: the file did not have it, and the user asked for the
        // default in the end, so either way reads the same; it is written.
        CasSauvegarde{"AncienFichierChangepuisRetabli", kAncien,
                      [](OptionsOptique& o) {
                          o.cadresExacts.Changer(1);
                          o.cadresExacts.Changer(0);
                      },
                      Remplacer(kAncien, "nNbFoc=2\r\n", "nNbFoc=2\r\nnCadresExacts=0\r\n")},
        CasSauvegarde{"ClesPresentesGardees", kAvecCles, {}, kAvecCles},
        CasSauvegarde{"ClesPresentesEteintes", kAvecCles,
                      [](OptionsOptique& o) {
                          o.cadresExacts.Changer(0);
                          o.capteur.Changer(0);
                      },
                      Remplacer(Remplacer(kAvecCles, "nCadresExacts=1", "nCadresExacts=0"),
                                "nCapteur=2", "nCapteur=0")},
        // Keys elsewhere in the section keep their place, as any existing key does.
        CasSauvegarde{"ClePlaceeAvant",
                      Remplacer(kAncien, "nDelaiAnim=50", "nCapteur=3\r\nnDelaiAnim=50"),
                      {},
                      Remplacer(kAncien, "nDelaiAnim=50", "nCapteur=3\r\nnDelaiAnim=50")}),
    [](const testing::TestParamInfo<CasSauvegarde>& i) { return std::string(i.param.nom); });

struct CasLecture {
    const char* nom;
    const char* general; // lines after nNbFoc
    int cadresExacts, focaleExif, capteur;
    ModeCadres mode;
    bool exif;
    double facteur;
};
void PrintTo(const CasLecture& c, std::ostream* os) {
    *os << c.nom;
}

class LectureOptionsTest : public testing::TestWithParam<CasLecture> {};

TEST_P(LectureOptionsTest, Demarrage) {
    const CasLecture& c = GetParam();
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("Zelvane.INI"));
    Ecrire(chemin, QByteArray("[GENERAL]\r\nnNbFoc=0\r\n") + c.general);
    const OptionsOptique o = LireOptionsOptique(FichierIni(chemin));
    EXPECT_EQ(o.cadresExacts.valeur, c.cadresExacts);
    EXPECT_EQ(o.focaleExif.valeur, c.focaleExif);
    EXPECT_EQ(o.capteur.valeur, c.capteur);
    EXPECT_EQ(o.Mode(), c.mode);
    EXPECT_EQ(o.ReferenceExif(), c.exif);
    EXPECT_EQ(o.Facteur(), c.facteur);
}

INSTANTIATE_TEST_SUITE_P(
    OptionsOptique, LectureOptionsTest,
    testing::Values(
        CasLecture{"Absentes", "", 0, 0, 0, ModeCadres::Angles, false, 1.0},
        CasLecture{"Allumees", "nCadresExacts=1\r\nnFocaleExif=1\r\nnCapteur=3\r\n", 1, 1, 3,
                   ModeCadres::Optique, true, 1.6},
        // Only 1 turns a setting on.
        CasLecture{"AutresValeurs", "nCadresExacts=2\r\nnFocaleExif=-1\r\n", 2, -1, 0,
                   ModeCadres::Angles, false, 1.0},
        CasLecture{"Illisibles", "nCadresExacts=oui\r\nnCapteur=x\r\n", 0, 0, 0, ModeCadres::Angles,
                   false, 1.0},
        CasLecture{"CapteurHorsListe", "nCapteur=10\r\n", 0, 0, 0, ModeCadres::Angles, false, 1.0},
        CasLecture{"CapteurNegatif", "nCapteur=-1\r\n", 0, 0, 0, ModeCadres::Angles, false, 1.0}),
    [](const testing::TestParamInfo<CasLecture>& i) { return std::string(i.param.nom); });

// A key the file has with an unreadable value is still the file's: the save writes it back.
TEST(OptionsOptique, CleIllisibleReecrite) {
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("Zelvane.INI"));
    Ecrire(chemin, "[GENERAL]\r\nnNbFoc=0\r\nnCadresExacts=oui\r\n");
    const auto cles = ClesOptique(LireOptionsOptique(FichierIni(chemin)));
    ASSERT_EQ(cles.size(), 1u);
    EXPECT_EQ(cles[0].first, "nCadresExacts");
    EXPECT_EQ(cles[0].second, "0");
}

} // namespace
} // namespace zelvane

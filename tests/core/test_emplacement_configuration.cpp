// Which configuration file is used, and the first start's copy of the installed default.
#include "core/EmplacementConfiguration.h"
#include "core/FichierIni.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <set>
#include <unistd.h>

using namespace zelvane;
using Action = ChoixConfiguration::Action;

namespace {

// Only path arithmetic is checked, no file has to exist. The default lies in the share folder next
// to the executable's own folder, so an installation can be moved as a whole: /opt/z/bin leads to
// /opt/z/share/zelvane. The strings must match exactly, so a path still holding ".." would fail.
TEST(CandidatsConfiguration, LeDefautSeTrouveDepuisLExecutable) {
    const CandidatsConfiguration c =
        CandidatsConfigurationPour(QStringLiteral("/opt/z/bin"), QStringLiteral("/home/u/.config"));
    EXPECT_EQ(c.aCoteExecutable, QStringLiteral("/opt/z/bin/Zelvane.INI"));
    EXPECT_EQ(c.utilisateur, QStringLiteral("/home/u/.config/zelvane/Zelvane.INI"));
    EXPECT_EQ(c.parDefaut, QStringLiteral("/opt/z/share/zelvane/Zelvane.INI"));
}

// One situation: the paths that count as existing, then the action and the path expected from the
// choice.
struct CasChoix {
    const char* nom;
    std::set<QString> presents;
    Action action;
    QString chemin;
};

// Named in the test list by its case, not by its bytes.
void PrintTo(const CasChoix& cas, std::ostream* os) {
    *os << cas.nom;
}

class ChoixFichier : public testing::TestWithParam<CasChoix> {};

const CandidatsConfiguration kCandidats{QStringLiteral("/usr/bin/Zelvane.INI"),
                                        QStringLiteral("/home/u/.config/zelvane/Zelvane.INI"),
                                        QStringLiteral("/usr/share/zelvane/Zelvane.INI")};

// The existence test is passed in as a function, so the set in the case stands in for the disk and
// the choice can be checked without creating anything.
TEST_P(ChoixFichier, PrendLePremierPresent) {
    const CasChoix& cas = GetParam();
    const ChoixConfiguration choix = ChoisirConfiguration(
        kCandidats, [&](const QString& chemin) { return cas.presents.count(chemin) > 0; });
    EXPECT_EQ(choix.action, cas.action);
    EXPECT_EQ(choix.chemin, cas.chemin);
}

// The order is beside the executable, then the user's folder, then the default. The two cases
// without a default show that it is not needed once an earlier file exists. When the default has
// to be copied, the expected path is the copy's destination, not its source; with no file at all
// it is still the user's path.
INSTANTIATE_TEST_SUITE_P(
    Cas, ChoixFichier,
    testing::Values(
        CasChoix{"a_cote_de_l_executable_gagne",
                 {kCandidats.aCoteExecutable, kCandidats.utilisateur, kCandidats.parDefaut},
                 Action::Ouvrir,
                 kCandidats.aCoteExecutable},
        CasChoix{"a_cote_sans_defaut",
                 {kCandidats.aCoteExecutable},
                 Action::Ouvrir,
                 kCandidats.aCoteExecutable},
        CasChoix{"dossier_de_l_utilisateur",
                 {kCandidats.utilisateur, kCandidats.parDefaut},
                 Action::Ouvrir,
                 kCandidats.utilisateur},
        CasChoix{"utilisateur_sans_defaut",
                 {kCandidats.utilisateur},
                 Action::Ouvrir,
                 kCandidats.utilisateur},
        CasChoix{"aucun_copie_le_defaut",
                 {kCandidats.parDefaut},
                 Action::CopierDefaut,
                 kCandidats.utilisateur},
        CasChoix{"defaut_manquant", {}, Action::DefautManquant, kCandidats.utilisateur}),
    [](const testing::TestParamInfo<CasChoix>& cas) { return std::string(cas.param.nom); });

// A temporary installation: bin/, share/zelvane/ and a configuration folder.
class InstallationTemporaire : public testing::Test {
protected:
    // Only bin is created. The configuration folder is left out on purpose, so the first start has
    // to make it before it can copy.
    void SetUp() override {
        ASSERT_TRUE(racine_.isValid());
        ASSERT_TRUE(QDir(racine_.path()).mkpath(QStringLiteral("bin")));
        candidats_ = CandidatsConfigurationPour(racine_.filePath(QStringLiteral("bin")),
                                                racine_.filePath(QStringLiteral("config")));
    }
    // Creates the parent folders as needed. A failed ASSERT leaves this helper only: the test is
    // marked as failed but its body goes on. The file is closed on return, so its bytes can be
    // read at once.
    static void Ecrire(const QString& chemin, const QByteArray& contenu) {
        QDir().mkpath(QFileInfo(chemin).absolutePath());
        QFile f(chemin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contenu);
    }
    // A file that cannot be opened reads as empty, so tests that need its absence ask
    // QFileInfo::exists instead.
    static QByteArray Lire(const QString& chemin) {
        QFile f(chemin);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir racine_;
    CandidatsConfiguration candidats_;
    // The CRLF line ends matter: the copy is compared byte for byte.
    const QByteArray defaut_ = "[GENERAL]\r\ncFicImage=/usr/share/zelvane/mire-1.jpg\r\n";
};

TEST_F(InstallationTemporaire, LePremierDemarrageCopieLeDefaut) {
    Ecrire(candidats_.parDefaut, defaut_);
    const ConfigurationRetenue retenue = PreparerConfiguration(candidats_);
    EXPECT_EQ(retenue.chemin, candidats_.utilisateur);
    EXPECT_TRUE(retenue.message.isEmpty());
    EXPECT_EQ(Lire(candidats_.utilisateur), defaut_);
    // Only the file itself lands in the folder: no temporary is left beside it.
    EXPECT_EQ(QDir(QFileInfo(candidats_.utilisateur).absolutePath())
                  .entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("Zelvane.INI")});
    // Reading a value through the returned path shows that the copy works as a configuration, not
    // only that its bytes match.
    EXPECT_EQ(FichierIni(retenue.chemin)
                  .ReadString(QStringLiteral("GENERAL"), QStringLiteral("cFicImage"), QString()),
              QStringLiteral("/usr/share/zelvane/mire-1.jpg"));
}

TEST_F(InstallationTemporaire, UnFichierDeLUtilisateurNEstJamaisRemplace) {
    Ecrire(candidats_.parDefaut, defaut_);
    // The content differs from the default, so a copy made over it would show in the comparison
    // below.
    Ecrire(candidats_.utilisateur, "[GENERAL]\r\ncFicImage=/a.jpg\r\n");
    const ConfigurationRetenue retenue = PreparerConfiguration(candidats_);
    EXPECT_EQ(retenue.chemin, candidats_.utilisateur);
    EXPECT_EQ(Lire(candidats_.utilisateur), QByteArray("[GENERAL]\r\ncFicImage=/a.jpg\r\n"));
}

TEST_F(InstallationTemporaire, UneCopieImpossibleNommeLeCheminEtGardeLeDefaut) {
    Ecrire(candidats_.parDefaut, defaut_);
    // A file where the configuration folder should be: no permission trick, so it holds for
    // a privileged process too.
    Ecrire(racine_.filePath(QStringLiteral("config/zelvane")), "pas un dossier");
    const ConfigurationRetenue retenue = PreparerConfiguration(candidats_);
    // When the copy fails the default itself becomes the configuration in use, and the message
    // names both paths. Only the start of the message is compared; what follows the colon is left
    // open.
    EXPECT_EQ(retenue.chemin, candidats_.parDefaut);
    EXPECT_TRUE(retenue.message.startsWith(
        QStringLiteral("Impossible de créer le fichier de configuration %1 : ")
            .arg(candidats_.utilisateur)))
        << retenue.message.toStdString();
    EXPECT_TRUE(retenue.message.contains(candidats_.parDefaut));
    EXPECT_EQ(Lire(candidats_.parDefaut), defaut_);
}

TEST_F(InstallationTemporaire, UnDefautIllisibleNeCreeRien) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop a privileged process";
    Ecrire(candidats_.parDefaut, defaut_);
    // Write permission alone makes the source of the copy unreadable while it still exists, so the
    // default is chosen for copying and the failure comes later, on reading it.
    QFile(candidats_.parDefaut).setPermissions(QFileDevice::WriteOwner);
    const ConfigurationRetenue retenue = PreparerConfiguration(candidats_);
    EXPECT_EQ(retenue.chemin, candidats_.parDefaut);
    EXPECT_FALSE(retenue.message.isEmpty());
    // An empty or partial file left here would be opened at the next start, since a file in the
    // user's folder comes before the default.
    EXPECT_FALSE(QFileInfo::exists(candidats_.utilisateur));
}

TEST_F(InstallationTemporaire, SansDefautLeMessageNommeLesDeuxChemins) {
    const ConfigurationRetenue retenue = PreparerConfiguration(candidats_);
    // Unlike a failed copy, there is no default to fall back on, so the user's path is returned
    // although nothing exists there.
    EXPECT_EQ(retenue.chemin, candidats_.utilisateur);
    EXPECT_EQ(retenue.message,
              QStringLiteral("Le fichier de configuration par défaut %1 est introuvable : %2 ne "
                             "peut pas être créé.")
                  .arg(candidats_.parDefaut, candidats_.utilisateur));
    EXPECT_FALSE(QFileInfo::exists(candidats_.utilisateur));
}

TEST_F(InstallationTemporaire, UnFichierACoteDeLExecutableEstUtiliseTelQuel) {
    Ecrire(candidats_.parDefaut, defaut_);
    // A bare section with no picture entry is enough: presence decides, not content. The default
    // exists too, so the missing user file proves that no copy was made.
    Ecrire(candidats_.aCoteExecutable, "[GENERAL]\r\n");
    const ConfigurationRetenue retenue = PreparerConfiguration(candidats_);
    EXPECT_EQ(retenue.chemin, candidats_.aCoteExecutable);
    EXPECT_TRUE(retenue.message.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(candidats_.utilisateur));
}

} // namespace

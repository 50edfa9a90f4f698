// The configuration file after trouble: what a killed save left behind is cleared at the next
// start, and what is not a regular file is never waited on nor written to.
#include "core/Erreur.h"
#include "core/FichierIni.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using zelvane::Erreur;
using zelvane::FichierIni;
using zelvane::OperationsFichier;
using zelvane::ReprendreFichierIni;

namespace {

class Reprise : public testing::Test {
protected:
    QTemporaryDir dossier;
    QString chemin = dossier.filePath(QStringLiteral("Zelvane.INI"));

    QString Poser(const QString& nom, const QByteArray& octets, bool ancien = true) {
        const QString c = dossier.filePath(nom);
        QFile f(c);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(octets);
        f.close();
        if (ancien) {
            // Last written two minutes ago.
            const timespec temps[2] = {{::time(nullptr) - 120, 0}, {::time(nullptr) - 120, 0}};
            EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(c).constData(), temps, 0), 0);
        }
        return c;
    }
};

// A named pipe in the file's place reads as no file at once (the defaults), and is never
// written to: opening it would wait for a writer forever.
TEST_F(Reprise, UnTubeALaPlaceDuFichierSeLitCommeAbsentEtNEstPasEcrit) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(chemin).constData(), 0600), 0);
    FichierIni ini(chemin);
    EXPECT_EQ(ini.ReadString("GENERAL", "cFicImage", "DEF"), "DEF");
    EXPECT_EQ(ini.ReadInteger("GENERAL", "nNbFoc", 7), 7);
    EXPECT_TRUE(zelvane::LireFocales(ini).empty());
    EXPECT_THROW(ini.WriteString("GENERAL", "cFicImage", "x"), Erreur);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(chemin).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ReprendreFichierIni(chemin); // nothing to do, and no wait either
}

// Leftovers of killed saves go; what a running save holds, what was written a moment ago and
// what is not ours stay.
TEST_F(Reprise, LesTemporairesAbandonnesSontRetiresLesAutresGardes) {
    Poser(QStringLiteral("Zelvane.INI"), "[GENERAL]\r\n");
    const QString abandonne = Poser(QStringLiteral(".Zelvane.INI.1x7k2p"), "[GEN");
    const QString verrouille = Poser(QStringLiteral(".Zelvane.INI.9zz0"), "[GENERAL]");
    const QString recent = Poser(QStringLiteral(".Zelvane.INI.abc"), "x", false);
    const QString autreFichier = Poser(QStringLiteral(".Autre.INI.1x7k2p"), "x");
    const QString autreNom = Poser(QStringLiteral(".Zelvane.INI.ABC"), "x");
    const QString sansHasard = Poser(QStringLiteral(".Zelvane.INI."), "x");
    ASSERT_TRUE(QDir(dossier.path()).mkdir(QStringLiteral(".Zelvane.INI.d1")));
    // Another instance writing its temporary: its own open file, locked.
    const int fd = ::open(QFile::encodeName(verrouille).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);

    ReprendreFichierIni(chemin);
    ::close(fd);

    EXPECT_FALSE(QFileInfo::exists(abandonne));
    for (const QString& c : {verrouille, recent, autreFichier, autreNom, sansHasard, chemin})
        EXPECT_TRUE(QFileInfo::exists(c)) << c.toStdString();
    EXPECT_TRUE(QFileInfo(dossier.filePath(QStringLiteral(".Zelvane.INI.d1"))).isDir());
}

// A save holds its temporary locked while it writes it: a start meanwhile leaves it alone,
// however old the file looks.
class DisqueQuiRegarde : public OperationsFichier {
public:
    QString ini;
    QByteArray temporaire;
    bool vuPendantLEcriture = false;

    int creer(const QByteArray& c) override {
        temporaire = c;
        return OperationsFichier::creer(c);
    }
    bool ecrire(int fd, const char* donnees, qint64 taille, qint64 position) override {
        const timespec temps[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        ::utimensat(AT_FDCWD, temporaire.constData(), temps, 0);
        ReprendreFichierIni(ini);
        vuPendantLEcriture = QFileInfo::exists(QFile::decodeName(temporaire));
        return OperationsFichier::ecrire(fd, donnees, taille, position);
    }
};

TEST_F(Reprise, UnTemporaireEnCoursDEcritureEstGarde) {
    DisqueQuiRegarde disque;
    disque.ini = chemin;
    FichierIni ini(chemin, disque);
    ini.WriteString("GENERAL", "cFicImage", "/a.jpg");
    EXPECT_TRUE(disque.vuPendantLEcriture);
    EXPECT_EQ(ini.ReadString("GENERAL", "cFicImage", ""), "/a.jpg");
    EXPECT_EQ(QDir(dossier.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

} // namespace

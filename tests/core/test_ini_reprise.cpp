// The configuration file after trouble: what a killed save left behind is cleared at the next
// start, and what is not a regular file is never waited on nor written to.
#include "base/Erreur.h"
#include "core/FichierIni.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using zelvane::Erreur;
using zelvane::FichierIni;
using zelvane::OperationsFichier;
using zelvane::ReprendreFichierIni;
using zelvane::RepriseEnAttente;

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
    const QString abandonne = Poser(QStringLiteral(".Zelvane.INI.zelvane-1x7k2p"), "[GEN");
    // The shape earlier versions gave them, without the marker.
    const QString ancienneForme = Poser(QStringLiteral(".Zelvane.INI.1x7k2p"), "[GEN");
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
    EXPECT_FALSE(QFileInfo::exists(ancienneForme));
    for (const QString& c : {verrouille, recent, autreFichier, autreNom, sansHasard, chemin})
        EXPECT_TRUE(QFileInfo::exists(c)) << c.toStdString();
    EXPECT_TRUE(QFileInfo(dossier.filePath(QStringLiteral(".Zelvane.INI.d1"))).isDir());
}

// A picture's folder: only the leftovers bearing the program's marker go, whatever picture they
// were for; other programs' temporaries of the same shape stay, as do the running and the recent.
TEST_F(Reprise, UnDossierDePhotosPerdSeulementNosTemporairesAbandonnes) {
    const QString photo = Poser(QStringLiteral("IMG_1.jpg"), "photo");
    const std::vector<QString> partis = {
        Poser(QStringLiteral(".IMG_1.jpg.zelvane-1x7k2p"), "x"),
        Poser(QStringLiteral(".recadrage 85 mm.png.zelvane-a0"), "x"),
        Poser(QString::fromUtf8(".été.bmp.zelvane-zz"), "x"),
    };
    const std::vector<QString> gardes = {
        photo,
        Poser(QStringLiteral(".IMG_1.jpg.1x7k2p"), "x"),      // another program's
        Poser(QStringLiteral(".IMG_1.jpg.zelvane-ABC"), "x"), // not our random part
        Poser(QStringLiteral(".IMG_1.jpg.zelvane-"), "x"),
        Poser(QStringLiteral("..zelvane-1x"), "x"), // no name before the marker
        Poser(QStringLiteral("IMG_2.jpg.zelvane-1x"), "x"),
        Poser(QStringLiteral(".IMG_3.jpg.zelvane-recent"), "x", false),
        Poser(QStringLiteral(".IMG_4.jpg.zelvane-verrou"), "x"),
    };
    const int fd = ::open(QFile::encodeName(gardes.back()).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);

    zelvane::NettoyerTemporaires(QFile::encodeName(dossier.path()) + '/');
    ::close(fd);

    for (const QString& c : partis)
        EXPECT_FALSE(QFileInfo::exists(c)) << c.toStdString();
    for (const QString& c : gardes)
        EXPECT_TRUE(QFileInfo::exists(c)) << c.toStdString();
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

// ---------------------------------------------------------------------------------------------
// The in-place write (the folder takes no temporary file) killed at every step of the disk,
// a write cut short included: after the next start the file is the old one or the new one,
// byte for byte, and the copy of the old text is gone.

struct Tue {}; // the process killed: nothing after this step runs, no cleanup either

class DisqueTue : public OperationsFichier {
public:
    QByteArray dossierIni; // temporaries refused there
    int mort = -1;         // the step that kills (counted from 0); -1: none
    bool coupe = false;    // a write killed half-way
    int etapes = 0;
    std::vector<int> ouverts;

    int creer(const QByteArray& c) override {
        Etape();
        if (c.startsWith(dossierIni)) {
            errno = EACCES;
            return -1;
        }
        return Noter(OperationsFichier::creer(c));
    }
    int ouvrirEnEcriture(const QByteArray& c) override {
        Etape();
        return Noter(OperationsFichier::ouvrirEnEcriture(c));
    }
    bool reserver(int fd, qint64 taille) override {
        Etape();
        return OperationsFichier::reserver(fd, taille);
    }
    bool ecrire(int fd, const char* donnees, qint64 taille, qint64 position) override {
        if (etapes == mort && coupe)
            OperationsFichier::ecrire(fd, donnees, taille / 2, position);
        Etape();
        return OperationsFichier::ecrire(fd, donnees, taille, position);
    }
    bool tronquer(int fd, qint64 taille) override {
        Etape();
        return OperationsFichier::tronquer(fd, taille);
    }
    bool synchroniser(int fd) override {
        Etape();
        return OperationsFichier::synchroniser(fd);
    }
    bool fermer(int fd) override {
        Etape();
        std::erase(ouverts, fd);
        return OperationsFichier::fermer(fd);
    }
    bool renommer(const QByteArray& a, const QByteArray& b) override {
        Etape();
        return OperationsFichier::renommer(a, b);
    }
    void supprimer(const QByteArray& c) override {
        Etape();
        OperationsFichier::supprimer(c);
    }

private:
    void Etape() {
        if (etapes++ == mort)
            throw Tue{};
    }
    int Noter(int fd) {
        if (fd >= 0)
            ouverts.push_back(fd);
        return fd;
    }
};

TEST_F(Reprise, UneEcritureEnPlaceTueeAChaqueEtapeRevientALAncienOuAuNouveau) {
    const QString etat = dossier.filePath(QStringLiteral("etat"));
    const QByteArray ancien =
        "[GENERAL]\r\ncFicImage=/photos/ancienne.jpg\r\nnNbFoc=0\r\n"
        "; a long comment that makes the old text longer than the new one\r\n";
    const auto Ecrire = [&](DisqueTue& disque, const QString& valeur) {
        FichierIni ini(chemin, disque, etat);
        ini.WriteString("GENERAL", "cFicImage", valeur);
    };
    int copiesLaissees = 0;
    for (const QString& valeur : {QStringLiteral("/p.jpg"), QString(300, u'x')}) { // shrinks, grows
        // The run without a kill gives the new text and the number of steps.
        Poser(QStringLiteral("Zelvane.INI"), ancien);
        DisqueTue temoin;
        temoin.dossierIni = QFile::encodeName(dossier.path()) + "/.Zelvane.INI.";
        Ecrire(temoin, valeur);
        QFile f(chemin);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray nouveau = f.readAll();
        f.close();
        ASSERT_NE(nouveau, ancien);
        ASSERT_TRUE(QDir(etat).entryList(QDir::Files | QDir::Hidden).isEmpty());

        for (int mort = 0; mort < temoin.etapes; ++mort) {
            for (const bool coupe : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << "kill at step " << mort << (coupe ? ", write cut" : ""));
                Poser(QStringLiteral("Zelvane.INI"), ancien);
                DisqueTue disque;
                disque.dossierIni = temoin.dossierIni;
                disque.mort = mort;
                disque.coupe = coupe;
                EXPECT_THROW(Ecrire(disque, valeur), Tue);
                for (const int fd : disque.ouverts)
                    ::close(fd); // the kill closes them
                // A minute later, the next start.
                for (const QString& nom : QDir(etat).entryList(QDir::Files | QDir::Hidden))
                    Poser(QStringLiteral("etat/") + nom, [&] {
                        QFile c(etat + u'/' + nom);
                        EXPECT_TRUE(c.open(QIODevice::ReadOnly));
                        return c.readAll();
                    }());
                // What start-up looks at before it reads the file: whether a copy is there to
                // put back, without touching it.
                const bool copie =
                    !QDir(etat).entryList({QStringLiteral("en-place-*")}, QDir::Files).isEmpty();
                EXPECT_EQ(RepriseEnAttente(chemin, OperationsFichier::systeme(), etat), copie);
                EXPECT_EQ(RepriseEnAttente(chemin, OperationsFichier::systeme(), etat), copie);
                copiesLaissees += copie ? 1 : 0;
                ReprendreFichierIni(chemin, OperationsFichier::systeme(), etat);
                EXPECT_FALSE(RepriseEnAttente(chemin, OperationsFichier::systeme(), etat));
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                const QByteArray apres = f.readAll();
                f.close();
                EXPECT_TRUE(apres == ancien || apres == nouveau) << apres.toStdString();
                EXPECT_TRUE(QDir(etat).entryList(QDir::Files | QDir::Hidden).isEmpty())
                    << QDir(etat).entryList(QDir::Files | QDir::Hidden).join(u' ').toStdString();
            }
        }
    }
    EXPECT_GT(copiesLaissees, 0);
}

} // namespace

// The atomic write of whole files (saved pictures): the new bytes or the old file, never a part,
// and no temporary file left behind, whichever step fails.
#include "base/Erreur.h"
#include "core/EcritureAtomique.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <sched.h>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zelvane {
namespace {

QByteArray Lire(const QString& chemin) {
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(absent)");
}

void Ecrire(const QString& chemin, const QByteArray& octets) {
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(octets);
}

mode_t Droits(const QString& chemin) {
    struct stat st {};
    ::stat(QFile::encodeName(chemin).constData(), &st);
    return st.st_mode & 07777;
}

enum class Etape { Creer, CopierDroits, Ecrire, Synchroniser, Fermer, Renommer };

// The system's operations, except one step that fails as the system would: a failed write
// writes half of its bytes first, as a full disk does.
class Panne : public OperationsFichier {
public:
    explicit Panne(Etape etape) : etape_(etape) {}
    int creer(const QByteArray& c) override {
        return Echoue(Etape::Creer, EACCES) ? -1 : OperationsFichier::creer(c);
    }
    bool copierDroits(int fd, const Etat& m) override {
        return !Echoue(Etape::CopierDroits, EPERM) && OperationsFichier::copierDroits(fd, m);
    }
    bool ecrire(int fd, const char* d, qint64 n, qint64 p) override {
        if (Echoue(Etape::Ecrire, ENOSPC)) {
            OperationsFichier::ecrire(fd, d, n / 2, p);
            return false;
        }
        return OperationsFichier::ecrire(fd, d, n, p);
    }
    bool synchroniser(int fd) override {
        return !Echoue(Etape::Synchroniser, EIO) && OperationsFichier::synchroniser(fd);
    }
    bool fermer(int fd) override {
        const bool ok = OperationsFichier::fermer(fd);
        return !Echoue(Etape::Fermer, EIO) && ok;
    }
    bool renommer(const QByteArray& s, const QByteArray& d) override {
        return !Echoue(Etape::Renommer, EXDEV) && OperationsFichier::renommer(s, d);
    }

private:
    bool Echoue(Etape etape, int erreur) {
        if (etape != etape_)
            return false;
        errno = erreur;
        return true;
    }
    Etape etape_;
};

class EcritureAtomiqueTest : public testing::Test {
protected:
    QStringList Contenu() const {
        return QDir(dossier.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    void EcrireEtVerifierLeMessage(const QString& chemin, const QByteArray& octets,
                                   OperationsFichier& ops = OperationsFichier::systeme()) {
        try {
            EcrireAtomique(chemin, octets.constData(), static_cast<std::size_t>(octets.size()),
                           ops);
            ADD_FAILURE() << "no error";
        } catch (const Erreur& e) {
            EXPECT_EQ(e.what(), "Ne peut écrire dans " + chemin.toStdString());
        }
    }
    QTemporaryDir dossier;
};

TEST_F(EcritureAtomiqueTest, CreeOuRemplaceEnGardantLesDroits) {
    const QString chemin = dossier.filePath("photo_85mm.jpg");
    EcrireAtomique(chemin, "nouveau", 7);
    EXPECT_EQ(Lire(chemin), "nouveau");
    ASSERT_EQ(::chmod(QFile::encodeName(chemin).constData(), 0640), 0);
    EcrireAtomique(chemin, "remplacé", 9);
    EXPECT_EQ(Lire(chemin), "remplacé");
    EXPECT_EQ(Droits(chemin), 0640u);
    EXPECT_EQ(Contenu(), QStringList{"photo_85mm.jpg"});
}

class PanneTable : public EcritureAtomiqueTest, public testing::WithParamInterface<Etape> {};

// Whichever step fails: the message, the old file byte for byte (or still no file), no
// temporary left.
TEST_P(PanneTable, LaisseLAncienFichierIntact) {
    const QString chemin = dossier.filePath("photo.png");
    const QByteArray ancien(100000, 'a');
    const QByteArray nouveau(300000, 'n');
    for (const bool existait : {true, false}) {
        // A new file has no permissions to copy.
        if (!existait && GetParam() == Etape::CopierDroits)
            continue;
        QFile::remove(chemin);
        if (existait)
            Ecrire(chemin, ancien);
        Panne panne(GetParam());
        EcrireEtVerifierLeMessage(chemin, nouveau, panne);
        EXPECT_EQ(Lire(chemin), existait ? ancien : QByteArray("(absent)"));
        EXPECT_EQ(Contenu(), existait ? QStringList{"photo.png"} : QStringList{});
    }
}

std::string NomEtape(const testing::TestParamInfo<Etape>& cas) {
    static const char* const kNoms[] = {"creer",        "copier_droits", "ecrire",
                                        "synchroniser", "fermer",        "renommer"};
    return kNoms[static_cast<int>(cas.param)];
}

INSTANTIATE_TEST_SUITE_P(Etapes, PanneTable,
                         testing::Values(Etape::Creer, Etape::CopierDroits, Etape::Ecrire,
                                         Etape::Synchroniser, Etape::Fermer, Etape::Renommer),
                         NomEtape);

// Written by pieces, as the JPEG encoder does: nothing shows at the target before valider(),
// and a file abandoned on the way (an error while encoding) leaves the old one and no trace.
TEST_F(EcritureAtomiqueTest, ParMorceauxPuisValideOuAbandonne) {
    const QString chemin = dossier.filePath("photo.jpg");
    Ecrire(chemin, "ancien");
    {
        FichierAtomique fichier(chemin);
        fichier.ecrire("nou", 3);
        fichier.ecrire("veau", 4);
        EXPECT_EQ(Lire(chemin), "ancien");
        EXPECT_EQ(Contenu().size(), 2);
    }
    EXPECT_EQ(Lire(chemin), "ancien");
    EXPECT_EQ(Contenu(), QStringList{"photo.jpg"});
    FichierAtomique fichier(chemin);
    fichier.ecrire("nou", 3);
    fichier.ecrire("veau", 4);
    fichier.valider();
    EXPECT_EQ(Lire(chemin), "nouveau");
    EXPECT_EQ(Contenu(), QStringList{"photo.jpg"});
}

TEST_F(EcritureAtomiqueTest, UnFichierEnLectureSeuleResteTel) {
    const QString chemin = dossier.filePath("original.jpg");
    Ecrire(chemin, "original");
    ASSERT_EQ(::chmod(QFile::encodeName(chemin).constData(), 0444), 0);
    EcrireEtVerifierLeMessage(chemin, "nouveau");
    EXPECT_EQ(Lire(chemin), "original");
    EXPECT_EQ(Contenu(), QStringList{"original.jpg"});
}

TEST_F(EcritureAtomiqueTest, UnDossierOuUnCheminImpossibleEstRefuse) {
    EcrireEtVerifierLeMessage(dossier.filePath("absent/photo.jpg"), "x");
    EcrireEtVerifierLeMessage(dossier.path(), "x"); // a folder in place of the file
    EcrireEtVerifierLeMessage(QString(), "x");
    EXPECT_TRUE(Contenu().isEmpty());
}

// A real read-only folder, which stops root too: a read-only tmpfs in a mount namespace of a
// child process of its own. The file in it stays as it was.
TEST_F(EcritureAtomiqueTest, UnDossierEnLectureSeuleLaisseLeFichierIntact) {
    if (::geteuid() != 0) {
        const QString chemin = dossier.filePath("photo.jpg");
        Ecrire(chemin, "original");
        ASSERT_EQ(::chmod(QFile::encodeName(dossier.path()).constData(), 0555), 0);
        EcrireEtVerifierLeMessage(chemin, "nouveau");
        ::chmod(QFile::encodeName(dossier.path()).constData(), 0755);
        EXPECT_EQ(Lire(chemin), "original");
        return;
    }
    const pid_t enfant = ::fork();
    if (enfant == 0) {
        const QByteArray point = QFile::encodeName(dossier.path());
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", point.constData(), "tmpfs", 0, "size=64k") != 0)
            ::_exit(2);
        const QString chemin = dossier.filePath("photo.jpg");
        QFile f(chemin);
        if (!f.open(QIODevice::WriteOnly) || f.write("original") != 8)
            ::_exit(3);
        f.close();
        if (::mount(nullptr, point.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            ::_exit(2);
        try {
            EcrireAtomique(chemin, "nouveau", 7);
            ::_exit(4);
        } catch (const Erreur& e) {
            if (e.what() != "Ne peut écrire dans " + chemin.toStdString())
                ::_exit(5);
        }
        ::_exit(Lire(chemin) == "original" ? 0 : 6);
    }
    int statut = 0;
    ::waitpid(enfant, &statut, 0);
    ASSERT_TRUE(WIFEXITED(statut));
    if (WEXITSTATUS(statut) == 2)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    EXPECT_EQ(WEXITSTATUS(statut), 0);
}

} // namespace
} // namespace zelvane

// The configuration file under a process killed in the middle of a long series of writes, many
// times over: whatever the moment, the file is whole, the one before the write in flight or the
// one after it, byte for byte, never a mix of the two nor a truncated one.
//
// ZELVANE_INTERRUPTIONS sets the number of kills (100 by default) for a longer run by hand.

#include "base/Erreur.h"
#include "core/FichierIni.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using zelvane::EnregistrerConfiguration;
using zelvane::FichierIni;
using zelvane::TFoc;

namespace {

int NombreInterruptions() {
    const char* texte = std::getenv("ZELVANE_INTERRUPTIONS");
    const int n = texte != nullptr ? std::atoi(texte) : 0;
    return n > 0 ? n : 100;
}

// Write number n of the series, from the file write n - 1 left. Every write carries its
// number in nDelaiAnim; their sizes differ widely, so that a mix of two files would show.
void Ecriture(FichierIni& ini, int n) {
    if (n % 3 == 0) {
        // The exit save: the whole list rewritten, from 2 to 301 records.
        std::vector<TFoc> focales(static_cast<std::size_t>(n * 37 % 300 + 2));
        for (std::size_t i = 0; i < focales.size(); ++i) {
            focales[i].Selection = static_cast<int>(i % 3 == 0);
            focales[i].Focale = QStringLiteral("%1-%2").arg(n).arg(i);
            focales[i].Angle = static_cast<int>(90 - i % 80);
        }
        EnregistrerConfiguration(ini, QStringLiteral("/photos/%1/été.jpg").arg(n), n, 2 * n, n,
                                 focales);
        return;
    }
    // A batch of a few keys, one of them long.
    FichierIni::Lot lot(ini);
    lot.WriteInteger(QStringLiteral("GENERAL"), QStringLiteral("nDelaiAnim"), n);
    lot.WriteString(QStringLiteral("GENERAL"), QStringLiteral("cFicImage"),
                    QString(n * 53 % 900, QChar(u'a' + n % 26)));
    lot.EraseSection(QStringLiteral("FILTREPERSO"));
    lot.WriteInteger(QStringLiteral("FILTREPERSO"), QStringLiteral("nFPCoeffCt"), n % 97);
    lot.Enregistrer();
}

// The files the series gives, write by write, made once in a folder of their own.
class Attendus {
public:
    const QByteArray& operator[](int n) {
        while (static_cast<int>(fichiers_.size()) <= n) {
            Ecriture(ini_, static_cast<int>(fichiers_.size()));
            QFile f(chemin_);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            fichiers_.push_back(f.readAll());
        }
        return fichiers_[static_cast<std::size_t>(n)];
    }

private:
    QTemporaryDir dossier_;
    QString chemin_ = dossier_.filePath(QStringLiteral("Zelvane.INI"));
    FichierIni ini_{chemin_};
    std::vector<QByteArray> fichiers_;
};

// The child: writes on from the number the file holds, reporting each write done through the
// pipe, until it is killed (or has written far more than any round needs).
[[noreturn]] void Ecrivain(const QString& chemin, int tube) {
    FichierIni ini(chemin);
    int n = ini.ReadInteger(QStringLiteral("GENERAL"), QStringLiteral("nDelaiAnim"), -1);
    for (int k = 0; k < 100000; ++k) {
        try {
            Ecriture(ini, ++n);
        } catch (const zelvane::Erreur&) {
            n = -1;
        }
        if (::write(tube, &n, sizeof n) != sizeof n || n < 0)
            ::_exit(1);
    }
    ::_exit(0);
}

// The last number the child reported, reading what the pipe holds without waiting; nullopt
// when the child reported a failed write.
std::optional<int> DernierRapport(int tube, int dernier) {
    int n = 0;
    while (::read(tube, &n, sizeof n) == static_cast<ssize_t>(sizeof n)) {
        if (n < 0)
            return std::nullopt;
        dernier = n;
    }
    return dernier;
}

TEST(InterruptionFichierIni, LeFichierEstToujoursEntier) {
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    const QString chemin = dossier.filePath(QStringLiteral("Zelvane.INI"));
    Attendus attendus;
    {
        QFile f(chemin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(attendus[0]);
    }

    std::mt19937 hasard(20240611u);
    int base = 0;        // the write the file holds before the round
    int ecritures = 0;   // writes the children completed
    int temporaires = 0; // temporary files left by a kill between creation and renaming
    int enVol = 0;       // rounds killed before the last write done reached the pipe
    const int rounds = NombreInterruptions();
    for (int round = 0; round < rounds; ++round) {
        int tube[2];
        ASSERT_EQ(::pipe(tube), 0);
        const pid_t enfant = ::fork();
        ASSERT_GE(enfant, 0);
        if (enfant == 0) {
            ::close(tube[0]);
            Ecrivain(chemin, tube[1]);
        }
        ::close(tube[1]);

        // Wait for a few writes to be done, then kill at a random moment of the next ones.
        const int avantLaMort = std::uniform_int_distribution<int>(0, 3)(hasard);
        int dernier = base;
        for (int recus = 0; recus < avantLaMort; ++recus) {
            pollfd attente{tube[0], POLLIN, 0};
            ASSERT_EQ(::poll(&attente, 1, 30000), 1) << "the writer is stuck";
            int n = 0;
            ASSERT_EQ(::read(tube[0], &n, sizeof n), static_cast<ssize_t>(sizeof n))
                << "the writer died";
            ASSERT_GE(n, 0) << "a write failed";
            dernier = n;
        }
        ::usleep(std::uniform_int_distribution<useconds_t>(0, 4000)(hasard));
        ASSERT_EQ(::kill(enfant, SIGKILL), 0);
        int statut = 0;
        ASSERT_EQ(::waitpid(enfant, &statut, 0), enfant);
        ASSERT_TRUE(WIFSIGNALED(statut)) << "the writer ended by itself";
        ::fcntl(tube[0], F_SETFL, O_NONBLOCK);
        const std::optional<int> rapport = DernierRapport(tube[0], dernier);
        ::close(tube[0]);
        ASSERT_TRUE(rapport.has_value()) << "a write failed";

        // The last write reported, or the one after it (done but not yet reported), or the one
        // after that (renamed in place just before the kill).
        QFile f(chemin);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "round " << round << ": the file is gone";
        const QByteArray contenu = f.readAll();
        std::optional<int> trouve;
        for (int n = *rapport; n <= *rapport + 2 && !trouve; ++n)
            if (contenu == attendus[n])
                trouve = n;
        ASSERT_TRUE(trouve.has_value())
            << "round " << round << ": the file is none of writes " << *rapport << " to "
            << *rapport + 2 << " (" << contenu.size() << " bytes)";
        enVol += *trouve > *rapport;
        ecritures += *trouve - base;
        base = *trouve;

        // A kill between the temporary file's creation and its renaming leaves it behind; it
        // is never the configuration file, and the next write does not need it gone.
        const QStringList restes = QDir(dossier.path())
                                       .entryList(QDir::Files | QDir::Hidden, QDir::Name)
                                       .filter(QStringLiteral(".Zelvane.INI."));
        temporaires += static_cast<int>(restes.size());
        for (const QString& reste : restes)
            QFile::remove(dossier.filePath(reste));
    }
    std::printf("[          ] %d kills, %d writes, %d temporary files left, %d files newer than "
                "reported\n",
                rounds, ecritures, temporaires, enVol);
}

} // namespace

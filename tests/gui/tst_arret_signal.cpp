// A signal that ends the program (SIGTERM, SIGINT, SIGHUP) ends it at once, wherever it is:
// here a thread waits for a decoding helper that never answers and a write is under way. The
// program is this test run again as a child; afterwards neither the helper nor the write's
// temporary file is left, and the child died of the signal itself.
#include "app/ArretSignal.h"
#include "core/CheminFs.h"
#include "core/EcritureAtomique.h"
#include "imaging/lecture/DecodeurIsole.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

using namespace zelvane;

namespace {

constexpr char kVariableEnfant[] = "ZELVANE_ENFANT_ARRET";

// The child: in `dossier`, a write under way and a helper waited for; says "pret" once both are
// there, then waits for the signal.
int Enfant(const QString& dossier) {
    ArreterSurSignal();
    DefinirExecutableDecodeur(
        VersCheminFs(dossier + QStringLiteral("/faux-decodeur")).toStdString());
    FichierAtomique ecriture(dossier + QStringLiteral("/image.jpg"));
    ecriture.ecrire("octets", 6);
    std::thread decodage([&] {
        TamponImage image;
        try {
            DecoderIsole(GenreIsole::Raw,
                         VersCheminFs(dossier + QStringLiteral("/photo.nef")).toStdString(), image,
                         nullptr);
        } catch (...) {
        }
    });
    const std::filesystem::path pid = VersCheminFs(dossier + QStringLiteral("/pid")).toStdString();
    // Ready once the helper has written its pid and the program counts it among its helpers
    // (it may start running before it is counted).
    for (int i = 0; i < 6000 && (!std::filesystem::exists(pid) || DecodeursEnCours() == 0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::puts("pret");
    std::fflush(stdout);
    decodage.join();
    return 0;
}

QStringList Caches(const QString& dossier) {
    return QDir(dossier)
        .entryList(QDir::Hidden | QDir::Files | QDir::NoDotAndDotDot)
        .filter(QRegularExpression(QStringLiteral("^\\.")));
}

// Whether `pid` runs: a zombie (dead, its parent gone, not reaped yet) does not.
bool Vivant(pid_t pid) {
    QFile etat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!etat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray texte = etat.readAll();
    const qsizetype fin = texte.lastIndexOf(')');
    return fin >= 0 && texte.size() > fin + 2 && texte[fin + 2] != 'Z';
}

} // namespace

class TestArretSignal : public QObject {
    Q_OBJECT

private slots:
    void unSignalArreteToutSansRienLaisser_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }
    void unSignalArreteToutSansRienLaisser() {
        QFETCH(int, signal);
        QTemporaryDir dossier;
        QVERIFY(dossier.isValid());
        const QString pid = dossier.filePath(QStringLiteral("pid"));
        {
            QFile photo(dossier.filePath(QStringLiteral("photo.nef")));
            QVERIFY(photo.open(QIODevice::WriteOnly));
            photo.write("contenu");
            QFile faux(dossier.filePath(QStringLiteral("faux-decodeur")));
            QVERIFY(faux.open(QIODevice::WriteOnly));
            faux.write("#!/bin/sh\necho $$ > '" + pid.toLocal8Bit() + "'\nexec sleep 30\n");
            QVERIFY(faux.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }
        QProcess enfant;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kVariableEnfant), dossier.path());
        enfant.setProcessEnvironment(env);
        enfant.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        enfant.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(enfant.waitForStarted(10000));
        QElapsedTimer attente;
        attente.start();
        while (!enfant.canReadLine() && attente.elapsed() < 60000)
            enfant.waitForReadyRead(1000);
        QCOMPARE(enfant.readLine().trimmed(), QByteArray("pret"));
        QCOMPARE(Caches(dossier.path()).size(), 1); // the write's temporary file
        QFile lu(pid);
        QVERIFY(lu.open(QIODevice::ReadOnly));
        const pid_t helper = lu.readAll().trimmed().toInt();
        QVERIFY(helper > 0);
        QVERIFY(Vivant(helper));

        QElapsedTimer duree;
        duree.start();
        QCOMPARE(::kill(static_cast<pid_t>(enfant.processId()), signal), 0);
        QVERIFY(enfant.waitForFinished(3000));
        QVERIFY2(duree.elapsed() < 3000, qPrintable(QString::number(duree.elapsed())));
        QCOMPARE(enfant.exitStatus(), QProcess::CrashExit);
        QCOMPARE(enfant.exitCode(), signal);
        QCOMPARE(Caches(dossier.path()), QStringList());
        QVERIFY(!QFile::exists(dossier.filePath(QStringLiteral("image.jpg"))));
        // The helper was killed with it.
        QTRY_VERIFY_WITH_TIMEOUT(!Vivant(helper), 3000);
    }
};

int main(int argc, char** argv) {
    if (const char* dossier = std::getenv(kVariableEnfant))
        return Enfant(QString::fromLocal8Bit(dossier));
    QCoreApplication application(argc, argv);
    TestArretSignal test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_arret_signal.moc"

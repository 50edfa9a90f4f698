// What start-up will decode, told before the application object exists: the picture and the
// reading options exactly when start-up would decode them first, and nothing whenever start-up
// would stop, read another file or act on the configuration file first.
#include "core/PrevisionDemarrage.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

namespace zelvane {
namespace {

class Prevision : public testing::Test {
protected:
    QTemporaryDir dossier;
    QString etat = dossier.filePath(QStringLiteral("etat"));
    CandidatsConfiguration candidats{dossier.filePath(QStringLiteral("bin/Zelvane.INI")),
                                     dossier.filePath(QStringLiteral("config/Zelvane.INI")),
                                     dossier.filePath(QStringLiteral("share/Zelvane.INI"))};
    QString jpeg = Ecrire(QStringLiteral("photo.jpg"), QByteArray("\xFF\xD8\xFF\xE0", 4));
    QString nommee = Ecrire(QStringLiteral("nommee.jpg"), QByteArray("\xFF\xD8\xFF\xDB", 4));

    QString Ecrire(const QString& nom, const QByteArray& octets) {
        const QString chemin = dossier.filePath(nom);
        QDir().mkpath(chemin.section(u'/', 0, -2));
        QFile f(chemin);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(octets);
        return chemin;
    }
    // A configuration file with `selectionnees` of three focal lengths selected.
    QString Ini(const QString& chemin, const QString& image, int selectionnees = 2,
                const QByteArray& cles = QByteArray()) {
        QByteArray texte = "[GENERAL]\r\ncFicImage=" + image.toUtf8() + "\r\nnNbFoc=3\r\n" + cles +
                           "[SPECIFICATIONS]\r\n";
        for (int i = 1; i <= 3; ++i) {
            const QByteArray n = QByteArray::number(i);
            texte += "nSelect" + n + "=" + (i <= selectionnees ? "1" : "0") + "\r\ncFoc" + n + "=" +
                     n + "0\r\nnAngle" + n + "=" + n + "\r\n";
        }
        return Ecrire(chemin.mid(dossier.path().size() + 1), texte);
    }
    std::optional<PrevisionDemarrage> Prevoir(const QStringList& arguments = {}) {
        return PrevoirDemarrage(QStringList{QStringLiteral("zelvane")} + arguments, candidats,
                                etat);
    }
};

TEST_F(Prevision, LImageEnregistreeOuNommeeAvecSesOptions) {
    Ini(candidats.utilisateur, jpeg, 2, "nAjuster=1\r\nnFormats=1\r\n");
    std::optional<PrevisionDemarrage> p = Prevoir();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->image, jpeg);
    EXPECT_TRUE(p->pyramide);
    EXPECT_TRUE(p->formats);
    p = Prevoir({nommee});
    ASSERT_TRUE(p);
    EXPECT_EQ(p->image, nommee);

    // The file beside the executable wins; the options as it has them (none: 0).
    Ini(candidats.aCoteExecutable, nommee);
    p = Prevoir();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->image, nommee);
    EXPECT_FALSE(p->pyramide);
    EXPECT_FALSE(p->formats);
}

TEST_F(Prevision, LaPremiereCopieSeLitDansLeDefautSansEtreFaite) {
    Ini(candidats.parDefaut, jpeg);
    const std::optional<PrevisionDemarrage> p = Prevoir();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->image, jpeg);
    EXPECT_FALSE(QFile::exists(candidats.utilisateur));
}

TEST_F(Prevision, RienQuandLeDemarrageNeDecoderaitPasCetteImageDAbord) {
    const QString png = Ecrire(QStringLiteral("photo.png"), "\x89PNG\r\n\x1A\n");
    const QString court = Ecrire(QStringLiteral("court.jpg"), "\xFF\xD8");
    struct Cas {
        const char* nom;
        QString image;
        int selectionnees;
        QStringList arguments;
    };
    const Cas cas[] = {
        {"one focal length selected: start-up stops", jpeg, 1, {}},
        {"none selected, a picture named", jpeg, 0, {nommee}},
        {"no picture", QString(), 2, {}},
        {"help", jpeg, 2, {QStringLiteral("--help")}},
        {"version", jpeg, 2, {QStringLiteral("--version")}},
        {"two pictures named", jpeg, 2, {nommee, jpeg}},
        {"an option of the application object",
         jpeg,
         2,
         {QStringLiteral("-platform"), QStringLiteral("xcb"), nommee}},
        {"a PNG picture", png, 2, {}},
        {"a named PNG picture", jpeg, 2, {png}},
        {"a file shorter than a JPEG start", court, 2, {}},
        {"a missing picture", dossier.filePath(QStringLiteral("absente.jpg")), 2, {}},
        {"a folder", dossier.path(), 2, {}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        Ini(candidats.utilisateur, c.image, c.selectionnees);
        EXPECT_FALSE(Prevoir(c.arguments));
    }
}

TEST_F(Prevision, RienSansFichierDeConfigurationLisible) {
    EXPECT_FALSE(Prevoir({nommee}));      // no file anywhere: start-up stops
    QDir().mkpath(candidats.utilisateur); // a folder where the file should be
    EXPECT_FALSE(Prevoir({nommee}));
}

// A save killed part-way left the old text to put back: start-up will read the file only after
// that, so nothing is guessed from it now, and nothing is changed either.
TEST_F(Prevision, RienQuandUneSauvegardeInterrompueEstAReprendre) {
    const QString ini = Ini(candidats.utilisateur, jpeg);
    ASSERT_TRUE(Prevoir());
    const QByteArray nom =
        "en-place-" + QCryptographicHash::hash(QFile::encodeName(ini), QCryptographicHash::Sha256)
                          .toHex()
                          .left(24);
    const QString copie = Ecrire(QStringLiteral("etat/") + QString::fromLatin1(nom), "x");
    EXPECT_FALSE(Prevoir());
    EXPECT_TRUE(QFile::exists(copie));
}

} // namespace
} // namespace zelvane

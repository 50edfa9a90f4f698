// File names as bytes: the passage between a name's bytes and Qt's text, and a Latin-1 name
// listed by the folder, read back from the configuration file and saved again.
#include "core/CheminFs.h"
#include "core/FichierIni.h"
#include "core/ListeImages.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

using namespace zelvane;

namespace {

QString Utf16(std::u16string_view texte) {
    return QString(reinterpret_cast<const QChar*>(texte.data()),
                   static_cast<qsizetype>(texte.size()));
}

TEST(CheminFs, ChaqueNomFaitLAllerRetourOctetPourOctet) {
    const struct {
        const char* nom;
        QByteArray octets;
        QString texte;
        QString lisible;
    } cas[] = {
        {"ascii", "/a/b.jpg", "/a/b.jpg", "/a/b.jpg"},
        {"utf8", "/\xC3\xA9t\xC3\xA9.jpg", QStringLiteral(u"/été.jpg"),
         QStringLiteral(u"/été.jpg")},
        {"hors_bmp", "/\xF0\x9F\x93\xB7.jpg", QStringLiteral(u"/📷.jpg"), QStringLiteral(u"/📷.jpg")},
        {"latin1", "/caf\xE9.jpg", Utf16(u"/caf\xDCE9.jpg"), QStringLiteral(u"/café.jpg")},
        {"1252_euro", "/\x80.bmp", Utf16(u"/\xDC80.bmp"), QStringLiteral(u"/€.bmp")},
        // UTF-8 and a stray byte in one name: each part read its own way.
        {"melange", "/\xC3\xA9/\xE9", Utf16(u"/\xE9/\xDCE9"), QStringLiteral(u"/é/é")},
        // Sequences UTF-8 forbids: each byte kept on its own.
        {"trop_long", "\xC0\xAF", Utf16(u"\xDCC0\xDCAF"), QStringLiteral(u"À¯")},
        {"surrogat_code", "\xED\xB3\xA9", Utf16(u"\xDCED\xDCB3\xDCA9"), QStringLiteral(u"í³©")},
        {"coupe", "a\xE2\x82", Utf16(u"a\xDCE2\xDC82"), QStringLiteral(u"aâ\u201A")},
        {"au_dela_de_10ffff", "\xF4\x90\x80\x80", Utf16(u"\xDCF4\xDC90\xDC80\xDC80"),
         QStringLiteral(u"ô\u0090€€")},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(DepuisCheminFs(c.octets), c.texte);
        EXPECT_EQ(VersCheminFs(c.texte), c.octets);
        EXPECT_EQ(CheminLisible(c.texte), c.lisible);
    }
    // Every byte value, alone and after a lead byte.
    for (int o = 0; o < 256; ++o) {
        for (const QByteArray& octets :
             {QByteArray(1, static_cast<char>(o)), QByteArray("\xC3") + static_cast<char>(o)}) {
            EXPECT_EQ(VersCheminFs(DepuisCheminFs(octets)), octets) << o;
        }
    }
}

class NomLatin1 : public testing::Test {
protected:
    QTemporaryDir dossier;
    QByteArray racine = QFile::encodeName(dossier.path()) + '/';

    QByteArray Creer(const QByteArray& nom, const QByteArray& contenu = "x") {
        const QByteArray c = racine + nom;
        const int fd = ::open(c.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, contenu.constData(), static_cast<size_t>(contenu.size())),
                  contenu.size());
        ::close(fd);
        return c;
    }
};

// The folder lists a Latin-1 name by its bytes, in its place among the others, and the path it
// gives opens the very file.
TEST_F(NomLatin1, EstListeEtSOuvre) {
    Creer("a.jpg");
    const QByteArray latin1 = Creer("caf\xE9.jpg", "LATIN1");
    Creer("d.bmp");
    Creer("\xE9t\xE9.txt");
    const QString dossierTexte = DepuisCheminFs(racine);
    const QStringList liste = ListerImages(dossierTexte, QLocale::c());
    ASSERT_EQ(liste.size(), 3);
    EXPECT_EQ(liste[1], dossierTexte + Utf16(u"caf\xDCE9.jpg"));
    EXPECT_EQ(VersCheminFs(liste[1]), latin1);
    const int fd = ::open(VersCheminFs(liste[1]).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    char lu[6] = {};
    EXPECT_EQ(::read(fd, lu, sizeof lu), 6);
    ::close(fd);
    EXPECT_EQ(QByteArray(lu, 6), "LATIN1");
    EXPECT_EQ(NaviguerDossier(liste[0], SensNavigation::Suivante, QLocale::c()).chemin, liste[1]);
}

// The exit save writes the name's bytes, and the next start reads the same path back; a
// Windows-1252 value naming no file keeps its text (a file of the Windows program, or an
// accented UTF-8 name saved in Windows-1252).
TEST_F(NomLatin1, FaitLAllerRetourParLeFichierDeConfiguration) {
    const QByteArray latin1 = Creer("caf\xE9.jpg");
    const QString ini = DepuisCheminFs(racine + "Zelvane.INI");
    const QString chemin = DepuisCheminFs(latin1);
    FichierIni fichier(ini);
    EnregistrerConfiguration(fichier, chemin, 255, 0, 50, std::span<const TFoc>{});
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("cFicImage=" + latin1 + "\r\n"));
    EXPECT_EQ(LireFicImage(fichier), chemin);

    const QByteArray accentue = Creer("\xC3\xA9t\xC3\xA9.jpg");
    fichier.WriteString("GENERAL", "cFicImage", DepuisCheminFs(accentue));
    EXPECT_EQ(VersCheminFs(LireFicImage(fichier)), accentue);
    fichier.WriteString("GENERAL", "cFicImage", QStringLiteral(u"C:\\Photos\\été.jpg"));
    EXPECT_EQ(LireFicImage(fichier), QStringLiteral(u"C:\\Photos\\été.jpg"));
    fichier.EraseSection("GENERAL");
    EXPECT_EQ(LireFicImage(fichier), QString());
}

} // namespace

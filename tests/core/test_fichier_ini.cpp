/*
 * Checks an INI reader and writer against real files: each test prepares bytes in its own
 * temporary folder, acts through FichierIni, then compares values read back or the exact bytes on
 * disk. Tables cover parsing, integer conversion, encodings and the layout after a write. Further
 * tests check what a replacement must keep, such as links and permissions. To test failures,
 * FichierIni is given an object of system operations that can refuse chosen steps or count free
 * bytes, and the file must end up either complete or untouched. The last part covers batches of
 * writes, the configuration saved on exit and the list of focal lengths read back from it.
 */
#include "base/Erreur.h"
#include "core/FichierIni.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <map>
#include <optional>
#include <sched.h>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using zelvane::EnregistrerConfiguration;
using zelvane::Erreur;
using zelvane::FichierIni;
using zelvane::LireFocales;
using zelvane::OperationsFichier;
using zelvane::TFoc;

namespace {

// Test names read as the rows of the table.
template <typename Cas> std::string NomDuCas(const testing::TestParamInfo<Cas>& cas) {
    // GoogleTest builds the test's name from this text, so a row's nom must be unique within its
    // table and hold only letters, digits and underscores.
    return cas.param.nom;
}
// The constraint limits this printer to types that have a nom member. Without it the template
// would also be a candidate for any other type whose lookup reaches this namespace, and would fail
// to compile there.
template <typename Cas>
requires requires(const Cas& cas) {
    cas.nom;
}
void PrintTo(const Cas& cas, std::ostream* os) {
    *os << cas.nom;
}

// The length is found by looking for the terminator, so a literal with a NUL inside would be cut
// at that point; such content goes through Brut.
QByteArray Octets(const char* texte) {
    return QByteArray(texte);
}

// Bytes of a literal that may hold NUL bytes.
template <std::size_t N> QByteArray Brut(const char (&texte)[N]) {
    // N counts the terminator that the compiler adds to a literal, hence N - 1. The NUL bytes
    // written inside the literal stay part of the content.
    return QByteArray(texte, N - 1);
}

// The ASSERT macros leave this helper only: a failure is recorded, but the calling test carries
// on. The destructor of QFile flushes and closes, so the bytes can be read by another handle on
// return. An existing file is truncated rather than recreated, which leaves its permissions as
// they were.
void EcrireOctets(const QString& chemin, const QByteArray& octets) {
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(octets), octets.size());
}

// A file that cannot be opened gives the same empty result as an empty one. Tests that depend on
// the difference also check existence or the folder's content.
QByteArray LireOctets(const QString& chemin) {
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Both sides of a comparison go through this so that a failure prints them as text, with the
// differing lines visible.
std::string Texte(const QByteArray& octets) {
    return octets.toStdString();
}

// stat follows symbolic links, so the mode is that of the target. The mask drops the file type and
// keeps the permission, setuid, setgid and sticky bits.
mode_t Droits(const QString& chemin) {
    struct stat st {};
    ::stat(QFile::encodeName(chemin).constData(), &st);
    return st.st_mode & 07777;
}

// Each test gets a fresh folder with the configuration file's path in it.
class AvecDossier : public testing::Test {
protected:
    // Must stay declared before chemin: members are initialised in declaration order, and chemin
    // is computed from this folder. Its destructor removes the folder with what the test left
    // there.
    QTemporaryDir dossier;
    QString chemin = dossier.filePath(QStringLiteral("Zelvane.INI"));

    // Hidden entries are listed too, so a leftover temporary file shows up even when its name
    // starts with a dot.
    QStringList Contenu() const {
        return QDir(dossier.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
};

// ---------------------------------------------------------------------------------------------
// Reading strings

struct CasLecture {
    const char* nom;
    QByteArray fichier;
    const char* section;
    const char* cle;
    // The default is a text that no row stores, which separates a missing key from an empty value:
    // "c=" must give an empty string, and a file without c must give "DEF".
    QString attendu; // ReadString with the default "DEF"
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// base beside the one inherited from AvecDossier.
class LectureChaine : public AvecDossier, public testing::WithParamInterface<CasLecture> {};

TEST_P(LectureChaine, LitLaValeurOuLeDefaut) {
    const CasLecture& c = GetParam();
    EcrireOctets(chemin, c.fichier);
    FichierIni ini(chemin);
    EXPECT_EQ(ini.ReadString(QString::fromUtf8(c.section), QString::fromUtf8(c.cle),
                             QStringLiteral("DEF")),
              c.attendu);
}

// With quotes the raw value is two characters longer than longueur. The row with 1100 quoted
// letters expects 1023 letters and no quote, which fixes the order: the quotes come off first,
// then the length is cut. Cutting first would leave the opening quote followed by 1022 letters.
QByteArray LigneLongue(int longueur, bool guillemets) {
    QByteArray valeur(longueur, 'a');
    if (guillemets)
        valeur = '"' + valeur + '"';
    return "[S]\nc=" + valeur + "\n";
}

// A lookup stops at the first section whose name matches, even when the key is missing there: with
// "[S] d=1 [s] c=2", reading c gives the default. Inside that section the first matching key wins.
// The encoding is judged line by line: C3 A9 is valid UTF-8 and reads as "é", whereas C3 28 is not
// and falls back to Windows-1252, giving "Ã(". Names compare without case beyond ASCII too, as the
// accented section name shows.
INSTANTIATE_TEST_SUITE_P(
    Cas, LectureChaine,
    testing::Values(
        CasLecture{"simple", Octets("[GENERAL]\nnDelaiAnim=50\n"), "GENERAL", "nDelaiAnim", "50"},
        CasLecture{"casse_des_noms", Octets("[general]\nNDELAIANIM=50\n"), "GENERAL", "nDelaiAnim",
                   "50"},
        CasLecture{"blancs_autour", Octets("  [ S ]  \n\t c \t=  /a b.jpg \t\n"), "S", "c",
                   "/a b.jpg"},
        CasLecture{"guillemets_doubles", Octets("[S]\nc=\" /a.jpg \"\n"), "S", "c", " /a.jpg "},
        CasLecture{"guillemets_simples", Octets("[S]\nc= 'x' \n"), "S", "c", "x"},
        CasLecture{"guillemets_differents", Octets("[S]\nc=\"x'\n"), "S", "c", "\"x'"},
        CasLecture{"un_seul_guillemet", Octets("[S]\nc=\"\n"), "S", "c", "\""},
        CasLecture{"guillemets_interieurs", Octets("[S]\nc=a\"b\"\n"), "S", "c", "a\"b\""},
        CasLecture{"premier_egal", Octets("[S]\nc = a=b\n"), "S", "c", "a=b"},
        CasLecture{"valeur_vide", Octets("[S]\nc=\n"), "S", "c", ""},
        CasLecture{"cle_absente", Octets("[S]\nd=1\n"), "S", "c", "DEF"},
        CasLecture{"section_absente", Octets("[T]\nc=1\n"), "S", "c", "DEF"},
        CasLecture{"cle_hors_section", Octets("c=1\n[S]\n"), "S", "c", "DEF"},
        CasLecture{"cle_d_une_autre_section", Octets("[S]\n[T]\nc=1\n"), "S", "c", "DEF"},
        CasLecture{"premiere_section_seule", Octets("[S]\nd=1\n[s]\nc=2\n"), "S", "c", "DEF"},
        CasLecture{"premiere_cle", Octets("[S]\nc=1\nC=2\n"), "S", "c", "1"},
        CasLecture{"commentaire", Octets("[S]\n;c=1\nc=2\n"), "S", "c", "2"},
        CasLecture{"ligne_sans_egal", Octets("[S]\nc\nc=2\n"), "S", "c", "2"},
        CasLecture{"crlf", Octets("[S]\r\nc=1\r\n"), "S", "c", "1"},
        CasLecture{"cr_seul", Octets("[S]\rc=1\rd=2"), "S", "c", "1"},
        CasLecture{"sans_fin_de_ligne", Octets("[S]\nc=1"), "S", "c", "1"},
        CasLecture{"coupe_a_1023", LigneLongue(1500, false), "S", "c", QString(1023, u'a')},
        CasLecture{"1023_entiers", LigneLongue(1023, false), "S", "c", QString(1023, u'a')},
        CasLecture{"coupe_apres_guillemets", LigneLongue(1100, true), "S", "c",
                   QString(1023, u'a')},
        CasLecture{"windows_1252", Octets("[S]\nc=\xE9t\xE9 \x80\x93\n"), "S", "c",
                   QStringLiteral(u"été €“")},
        CasLecture{"utf8", Octets("[S]\nc=\xC3\xA9t\xC3\xA9 \xE2\x82\xAC\n"), "S", "c",
                   QStringLiteral(u"été €")},
        CasLecture{"utf8_marque", Octets("\xEF\xBB\xBF[S]\nc=1\n"), "S", "c", "1"},
        CasLecture{"utf8_invalide_lu_en_1252", Octets("[S]\nc=\xC3\x28\n"), "S", "c",
                   QStringLiteral(u"Ã(")},
        // One stray Windows-1252 byte in a comment changes nothing for the UTF-8 lines.
        CasLecture{"ligne_1252_dans_un_fichier_utf8",
                   Octets("; r\xE9glages\n[S]\nc=/photos/\xC3\xA9t\xC3\xA9.jpg\n"), "S", "c",
                   QStringLiteral(u"/photos/été.jpg")},
        CasLecture{"ligne_utf8_dans_un_fichier_1252", Octets("[S]\nc=\xE9\nd=\xC3\xA9\n"), "S", "d",
                   QStringLiteral(u"é")},
        CasLecture{"nom_accentue", Octets("[\xC9T\xC9]\nc=1\n"), "\xC3\xA9t\xC3\xA9", "c", "1"}),
    NomDuCas<CasLecture>);

// ---------------------------------------------------------------------------------------------
// Reading integers

struct CasEntier {
    const char* nom;
    const char* ligne; // in section GENERAL, key n
    int defaut;
    int attendu;
};

class LectureEntier : public AvecDossier, public testing::WithParamInterface<CasEntier> {};

TEST_P(LectureEntier, ConvertitOuDonneLeDefaut) {
    const CasEntier& c = GetParam();
    // The row's line is the sole key of the section. The row "absent" writes the key m instead of
    // n, so the lookup finds the section but not the key.
    EcrireOctets(chemin, "[GENERAL]\n" + QByteArray(c.ligne) + "\n");
    EXPECT_EQ(
        FichierIni(chemin).ReadInteger(QStringLiteral("GENERAL"), QStringLiteral("n"), c.defaut),
        c.attendu);
}

// The lone "0x" appears with two defaults, 255 and -1, so that a fixed number cannot pass for the
// caller's default. Blanks around the value are removed before conversion, which is why "12  " is
// accepted here although the bare conversion refuses trailing blanks. Quotes come off as well:
// "0x10" in quotes gives 16. An empty value reads as an empty string but, as an integer, gives the
// default.
INSTANTIATE_TEST_SUITE_P(
    Cas, LectureEntier,
    testing::Values(
        CasEntier{"hexa_0x", "n=0xFF", 0, 255}, CasEntier{"hexa_dollar", "n=$FF", 0, 255},
        CasEntier{"0x_seul", "n=0x", 255, 255}, CasEntier{"0x_seul_bis", "n=0x", -1, -1},
        CasEntier{"lettres", "n=abc", 50, 50}, CasEntier{"negatif", "n=-5", 50, -5},
        CasEntier{"plus", "n=+7", 0, 7}, CasEntier{"blancs", "n =  12  ", 0, 12},
        CasEntier{"guillemets", "n=\"0x10\"", 0, 16},
        CasEntier{"blanc_entre_guillemets", "n=' 12'", 0, 12}, CasEntier{"unite", "n=12 mm", 3, 3},
        CasEntier{"vide", "n=", 50, 50}, CasEntier{"trop_grand", "n=2147483648", 50, 50},
        CasEntier{"plus_petit", "n=-2147483648", 50, -2147483647 - 1},
        CasEntier{"absent", "m=1", 50, 50}),
    NomDuCas<CasEntier>);

// One object serves the three reads while the file is changed behind its back. Any content kept
// from an earlier read would give 50 or 10 where 10 or 20 is expected.
TEST_F(AvecDossier, ChaqueLectureVoitLeFichierDuMoment) {
    FichierIni ini(chemin);
    EXPECT_EQ(ini.ReadInteger("GENERAL", "nDelaiAnim", 50), 50);
    EXPECT_FALSE(QFile::exists(chemin)); // reading creates nothing
    EcrireOctets(chemin, "[GENERAL]\nnDelaiAnim=10\n");
    EXPECT_EQ(ini.ReadInteger("GENERAL", "nDelaiAnim", 50), 10);
    EcrireOctets(chemin, "[GENERAL]\nnDelaiAnim=20\n");
    EXPECT_EQ(ini.ReadInteger("GENERAL", "nDelaiAnim", 50), 20);
}

// ---------------------------------------------------------------------------------------------
// Files that cannot be read, or only in part

TEST_F(AvecDossier, UnDossierALaPlaceDuFichierDonneLesDefautsEtRefuseLEcriture) {
    // A folder exists under this path but cannot be opened as a file. Reading falls back to the
    // default, while writing has to report an error and leave the folder in place.
    ASSERT_TRUE(QDir().mkdir(chemin));
    FichierIni ini(chemin);
    EXPECT_EQ(ini.ReadString("GENERAL", "cFicImage", "DEF"), "DEF");
    EXPECT_THROW(ini.WriteString("GENERAL", "cFicImage", "x"), Erreur);
    EXPECT_TRUE(QFileInfo(chemin).isDir());
}

TEST_F(AvecDossier, UnFichierIllisibleNEstJamaisRemplace) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop a privileged process";
    EcrireOctets(chemin, "[GENERAL]\nnDelaiAnim=7\n");
    // Mode 0200 allows writing but not reading. A writer that took the unreadable content for an
    // empty file would replace the existing lines with its single key, so it has to refuse.
    ASSERT_EQ(::chmod(QFile::encodeName(chemin).constData(), 0200), 0);
    FichierIni ini(chemin);
    EXPECT_EQ(ini.ReadInteger("GENERAL", "nDelaiAnim", 50), 50);
    EXPECT_THROW(ini.WriteInteger("GENERAL", "nDelaiAnim", 9), Erreur);
    ::chmod(QFile::encodeName(chemin).constData(), 0600);
    // The mode has been set back to 0600 by now; without that LireOctets could not open the file
    // and would return an empty array.
    EXPECT_EQ(LireOctets(chemin), "[GENERAL]\nnDelaiAnim=7\n");
}

TEST_F(AvecDossier, UnFichierTropGrandNEstNiLuNiRemplace) {
    QByteArray octets = "[GENERAL]\nnDelaiAnim=7\n";
    // The filler alone reaches the limit and the two lines before it add 23 bytes, so the file is
    // just over. The key sits at the very start with the value 7: getting 50 shows that the file
    // is not read up to the limit either.
    octets.append(QByteArray(FichierIni::kTailleMaxFichier, 'x'));
    EcrireOctets(chemin, octets);
    FichierIni ini(chemin);
    EXPECT_EQ(ini.ReadInteger("GENERAL", "nDelaiAnim", 50), 50);
    EXPECT_THROW(ini.WriteInteger("GENERAL", "nDelaiAnim", 9), Erreur);
    EXPECT_EQ(LireOctets(chemin).size(), octets.size());
}

// Damaged content reads as what can be read, and a write keeps the rest of it.
TEST_F(AvecDossier, UnContenuAbimeSeLitEnPartie) {
    // The fixed seed gives the same noise on each run, so a failure can be reproduced.
    QRandomGenerator hasard(1234);
    QByteArray bruit(4096, '\0');
    for (char& c : bruit)
        c = static_cast<char>(hasard.bounded(256));
    bruit.replace('[', 'x'); // no section name hides in the noise

    struct Cas {
        const char* nom;
        QByteArray fichier;
        int delai;     // nDelaiAnim, default 50
        QString image; // cFicImage, default "DEF"
    };
    const QByteArray ligneDe1Mo(1024 * 1024, 'a');
    // In the row "octet_nul" the number is followed by a NUL, so it no longer converts and the
    // default 50 applies, while the same byte inside a string value is kept. In "bruit" the second
    // copy of the noise comes after the keys, to show that damage on either side leaves them
    // readable. The 1 MiB value of the last key is cut to 1023 characters like any other long
    // value.
    const Cas cas[] = {
        {"bruit", bruit + "\n[GENERAL]\nnDelaiAnim=7\ncFicImage=/a.jpg\n" + bruit, 7, "/a.jpg"},
        {"octet_nul", Brut("[GENERAL]\nnDelaiAnim=7\0\ncFicImage=/a\0b\n"), 50,
         QStringLiteral(u"/a") + QChar(0) + u'b'},
        {"nul_avant_la_section", Brut("\0\0\0\n[GENERAL]\nnDelaiAnim=7\n"), 7, "DEF"},
        {"ligne_de_1_mo", "[GENERAL]\nx=" + ligneDe1Mo + "\nnDelaiAnim=7\ncFicImage=" + ligneDe1Mo,
         7, QString(1023, u'a')},
        {"vide", QByteArray(), 50, "DEF"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        EcrireOctets(chemin, c.fichier);
        FichierIni ini(chemin);
        EXPECT_EQ(ini.ReadInteger("GENERAL", "nDelaiAnim", 50), c.delai);
        EXPECT_EQ(ini.ReadString("GENERAL", "cFicImage", "DEF"), c.image);
        // The write has to parse and rebuild the damaged file. Reading nDelaiAnim again afterwards
        // shows that this did not change how the surrounding lines are understood.
        ini.WriteInteger("GENERAL", "nCoulCourCadre", 255);
        EXPECT_EQ(ini.ReadInteger("GENERAL", "nDelaiAnim", 50), c.delai);
        EXPECT_EQ(ini.ReadInteger("GENERAL", "nCoulCourCadre", 0), 255);
    }
}

// ---------------------------------------------------------------------------------------------
// Writing: the exact bytes of the file after one operation

struct CasEcriture {
    const char* nom;
    std::optional<QByteArray> avant; // no file when empty
    // Takes the file by reference and is called once, so the bytes in apres are the outcome of a
    // single operation.
    std::function<void(FichierIni&)> operation;
    QByteArray apres;
};

class Ecriture : public AvecDossier, public testing::WithParamInterface<CasEcriture> {};

TEST_P(Ecriture, DonneLeFichierAttendu) {
    const CasEcriture& c = GetParam();
    // The optional separates two starting points: without a value the file does not exist and the
    // operation must create it, while an empty array makes an existing file of zero bytes.
    if (c.avant)
        EcrireOctets(chemin, *c.avant);
    FichierIni ini(chemin);
    c.operation(ini);
    EXPECT_EQ(Texte(LireOctets(chemin)), Texte(c.apres));
    EXPECT_EQ(Contenu(), QStringList{"Zelvane.INI"}); // no temporary file left behind
}

// The copy capture holds the two pointers, not the characters, so section and cle must be string
// literals or otherwise outlive the returned function. The value is a QString and is copied whole.
// The names become QString when the function runs.
std::function<void(FichierIni&)> Chaine(const char* section, const char* cle, QString valeur) {
    return [=](FichierIni& ini) { ini.WriteString(section, cle, valeur); };
}

std::function<void(FichierIni&)> Efface(const char* section) {
    return [=](FichierIni& ini) { ini.EraseSection(section); };
}

// A changed line is rebuilt as name=value: "  NDELAIANIM = 80" becomes "NDELAIANIM=5", keeping the
// file's spelling of the name but not its blanks. Other lines keep their text, and line ends
// become CR LF even when the erased section does not exist. A new key goes after the section's
// last key, ahead of the blank line that ends it. Erasing takes out each section of that name,
// blank line included. An added "ü" follows the file: FC beside Windows-1252 text, C3 BC beside
// UTF-8 text.
INSTANTIATE_TEST_SUITE_P(
    Cas, Ecriture,
    testing::Values(
        CasEcriture{"cle_existante_garde_sa_place_et_son_nom",
                    Octets("[general]\n  NDELAIANIM = 80\nx=1\n"),
                    Chaine("GENERAL", "nDelaiAnim", "5"),
                    Octets("[general]\r\nNDELAIANIM=5\r\nx=1\r\n")},
        CasEcriture{"nouvelle_cle_en_fin_de_section", Octets("[A]\nx=1\n\n[B]\ny=2\n"),
                    Chaine("A", "z", "3"), Octets("[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n")},
        CasEcriture{"section_vide", Octets("[A]\n[B]\n"), Chaine("a", "x", "1"),
                    Octets("[A]\r\nx=1\r\n[B]\r\n")},
        CasEcriture{"section_absente_en_fin_de_fichier", Octets("[A]\nx=1"), Chaine("B", "y", "2"),
                    Octets("[A]\r\nx=1\r\n[B]\r\ny=2\r\n")},
        CasEcriture{"fichier_absent_cree", std::nullopt, Chaine("A", "x", "1"),
                    Octets("[A]\r\nx=1\r\n")},
        CasEcriture{"fichier_vide", Octets(""), Chaine("A", "x", "1"), Octets("[A]\r\nx=1\r\n")},
        CasEcriture{"premiere_section_et_premiere_cle", Octets("[A]\nx=1\nx=2\n[a]\nx=3\n"),
                    Chaine("A", "X", "9"), Octets("[A]\r\nx=9\r\nx=2\r\n[a]\r\nx=3\r\n")},
        CasEcriture{"autres_lignes_intactes", Octets("; note\nlibre\n[A]\n; c\n  x = 1 \n[B]\n"),
                    Chaine("A", "y", "2"),
                    Octets("; note\r\nlibre\r\n[A]\r\n; c\r\n  x = 1 \r\ny=2\r\n[B]\r\n")},
        CasEcriture{"entier_negatif", Octets("[A]\n"),
                    [](FichierIni& ini) { ini.WriteInteger("A", "n", -5); },
                    Octets("[A]\r\nn=-5\r\n")},
        CasEcriture{"valeur_vide", Octets("[A]\nx=1\n"), Chaine("A", "x", ""),
                    Octets("[A]\r\nx=\r\n")},
        CasEcriture{"valeur_a_blancs_entre_guillemets", Octets("[A]\n"), Chaine("A", "x", " a "),
                    Octets("[A]\r\nx=\" a \"\r\n")},
        CasEcriture{"valeur_entre_guillemets_protegee", Octets("[A]\n"), Chaine("A", "x", "'a'"),
                    Octets("[A]\r\nx=\"'a'\"\r\n")},
        CasEcriture{"fins_de_ligne_cr", Octets("[A]\rx=1\r"), Chaine("A", "x", "2"),
                    Octets("[A]\r\nx=2\r\n")},
        CasEcriture{"efface_toutes_les_sections_du_nom",
                    Octets("[A]\nx=1\n\n[B]\ny=2\n[a]\nz=3\n[C]\n"), Efface("A"),
                    Octets("[B]\r\ny=2\r\n[C]\r\n")},
        CasEcriture{"efface_une_section_absente", Octets("[A]\nx=1\n"), Efface("B"),
                    Octets("[A]\r\nx=1\r\n")},
        CasEcriture{"reste_en_1252", Octets("[S]\nc=\xE9\x80\n"), Chaine("S", "d", "ü"),
                    Octets("[S]\r\nc=\xE9\x80\r\nd=\xFC\r\n")},
        CasEcriture{"ascii_vers_1252", Octets("[S]\n"), Chaine("S", "c", "/été.jpg"),
                    Octets("[S]\r\nc=/\xE9t\xE9.jpg\r\n")},
        CasEcriture{"reste_en_utf8", Octets("[S]\nc=\xC3\xA9\n"), Chaine("S", "d", "ü"),
                    Octets("[S]\r\nc=\xC3\xA9\r\nd=\xC3\xBC\r\n")},
        CasEcriture{"garde_la_marque_utf8", Octets("\xEF\xBB\xBF[S]\nc=1\n"), Chaine("S", "c", "é"),
                    Octets("\xEF\xBB\xBF[S]\r\nc=\xC3\xA9\r\n")},
        // A line that does not fit Windows-1252 goes in UTF-8; the others keep their bytes.
        CasEcriture{"hors_1252_en_utf8_le_reste_tel_quel", Octets("[S]\nc=\xE9\n"),
                    Chaine("S", "d", "猫"), Octets("[S]\r\nc=\xE9\r\nd=\xE7\x8C\xAB\r\n")},
        CasEcriture{"octets_non_definis_du_1252_conserves", Octets("[S]\nc=\x81\x8D\x8F\x90\x9D\n"),
                    Chaine("S", "d", "1"), Octets("[S]\r\nc=\x81\x8D\x8F\x90\x9D\r\nd=1\r\n")},
        CasEcriture{"utf8_invalide_conserve", Octets("[S]\nc=\xC3\x28\n"), Chaine("S", "d", "1"),
                    Octets("[S]\r\nc=\xC3\x28\r\nd=1\r\n")},
        // Windows-1252 text whose bytes would read as UTF-8 ("é") is written in UTF-8.
        CasEcriture{"windows_1252_qui_se_lirait_en_utf8", Octets("[S]\ny=\xE9\n"),
                    Chaine("S", "x", "Ã©"), Octets("[S]\r\ny=\xE9\r\nx=\xC3\x83\xC2\xA9\r\n")},
        // Each line read in its own encoding, and given back its own bytes.
        CasEcriture{"encodages_melanges_conserves", Octets("; caf\xE9\n[S]\nx=\xC3\xA9\ny=\xE9\n"),
                    Chaine("S", "z", "1"),
                    Octets("; caf\xE9\r\n[S]\r\nx=\xC3\xA9\r\ny=\xE9\r\nz=1\r\n")},
        // The bytes of a file name that is not UTF-8, kept as surrogates, go out as they came.
        CasEcriture{"octets_de_nom_de_fichier", Octets("[S]\n"),
                    Chaine("S", "c", QString::fromUtf16(u"/caf\xDCE9.jpg")),
                    Octets("[S]\r\nc=/caf\xE9.jpg\r\n")}),
    NomDuCas<CasEcriture>);

// Every value comes back as it was written, whatever the file's encoding becomes.
TEST_F(AvecDossier, LesValeursReviennentTellesQuellesEcrites) {
    // Besides scripts outside Windows-1252, the list holds values that collide with the file's own
    // syntax: quotes, outer blanks, an equals sign, a semicolon and brackets. They must be
    // protected when written or recognised as plain values when read.
    const QString valeurs[] = {"C:\\Photos\\été 2003\\IMG_0001.JPG",
                               "/home/u/Größe/Œuvre – “1”.jpg",
                               "/home/u/写真/猫.jpg",
                               "/tmp/😀.bmp",
                               "Ã©", // its Windows-1252 bytes are valid UTF-8
                               " blancs ",
                               "\"'\"",
                               "'",
                               "a=b",
                               ";x",
                               "[S]",
                               ""};
    for (const QString& v : valeurs) {
        SCOPED_TRACE(v.toStdString());
        // Starting without a file lets each value settle the encoding by itself, with no influence
        // from the value before it.
        QFile::remove(chemin);
        FichierIni ini(chemin);
        ini.WriteString("GENERAL", "cFicImage", v);
        // This second write reads the file and rebuilds it, so the string checked below has
        // survived a rewrite by an operation that did not concern it.
        ini.WriteInteger("GENERAL", "nDelaiAnim", 5);
        EXPECT_EQ(ini.ReadString("GENERAL", "cFicImage", "DEF"), v);
        EXPECT_EQ(ini.ReadInteger("GENERAL", "nDelaiAnim", 0), 5);
    }
}

TEST_F(AvecDossier, UnNomOuUneValeurQueLeFichierNePeutTenirEstRefuse) {
    const QByteArray avant = "[S]\nc=1\n";
    // Each refused text would change meaning when read back. A line break would split the line,
    // "c=d" would end the name at the first equals sign, "[c" would look like a section header,
    // and the blank in " S" would be trimmed.
    const std::function<void(FichierIni&)> refus[] = {
        Chaine("S", "c", "a\nb"), Chaine("S", "c", "a\rb"), Chaine("S", "c=d", "1"),
        Chaine("S", "", "1"),     Chaine("S]", "c", "1"),   Chaine("", "c", "1"),
        Chaine("S", "[c", "1"),   Chaine(" S", "c", "1"),   Efface("")};
    for (const auto& operation : refus) {
        EcrireOctets(chemin, avant);
        FichierIni ini(chemin);
        EXPECT_THROW(operation(ini), Erreur);
        // The initial text ends its lines with LF, and a rewrite would turn them into CR LF.
        // Equality therefore proves that the file was not rewritten at all, not merely that c kept
        // its value.
        EXPECT_EQ(LireOctets(chemin), avant);
    }
}

// ---------------------------------------------------------------------------------------------
// What the replacement keeps: links, permissions, read-only files

TEST_F(AvecDossier, UnLienSymboliqueEstEcritJusquASaCible) {
    // The links form a chain from chemin to reel/lien to vrai.ini. A relative target is resolved
    // from the folder that holds the link, so "vrai.ini" means reel/vrai.ini. Resolving it from
    // the folder of the first link would create a second file beside it.
    ASSERT_TRUE(QDir(dossier.path()).mkdir("reel"));
    const QString cible = dossier.filePath("reel/vrai.ini");
    EcrireOctets(cible, "[A]\nx=1\n");
    // A relative link to a relative link.
    ASSERT_EQ(::symlink("vrai.ini", QFile::encodeName(dossier.filePath("reel/lien")).constData()),
              0);
    ASSERT_EQ(::symlink("reel/lien", QFile::encodeName(chemin).constData()), 0);

    FichierIni ini(chemin);
    ini.WriteString("A", "x", "2");
    // Renaming a new file onto chemin itself would replace the link with a regular file and leave
    // the target with its old text.
    EXPECT_TRUE(QFileInfo(chemin).isSymLink());
    EXPECT_EQ(LireOctets(cible), "[A]\r\nx=2\r\n");
    EXPECT_EQ(ini.ReadString("A", "x", ""), "2");
}

TEST_F(AvecDossier, UnLienSansCibleCreeLaCible) {
    // The target does not exist yet, so reading gives the default. The write must create the file
    // the link points to and keep the link.
    ASSERT_EQ(::symlink("cible.ini", QFile::encodeName(chemin).constData()), 0);
    FichierIni ini(chemin);
    EXPECT_EQ(ini.ReadString("A", "x", "DEF"), "DEF");
    ini.WriteString("A", "x", "1");
    EXPECT_TRUE(QFileInfo(chemin).isSymLink());
    EXPECT_EQ(LireOctets(dossier.filePath("cible.ini")), "[A]\r\nx=1\r\n");
}

TEST_F(AvecDossier, UneBoucleDeLiensEstRefusee) {
    // The link names itself, so following it has no end. The resolution must stop with an error
    // instead of running on or replacing the link.
    ASSERT_EQ(::symlink("Zelvane.INI", QFile::encodeName(chemin).constData()), 0);
    FichierIni ini(chemin);
    EXPECT_EQ(ini.ReadString("A", "x", "DEF"), "DEF");
    EXPECT_THROW(ini.WriteString("A", "x", "1"), Erreur);
}

TEST_F(AvecDossier, LesDroitsDuFichierSontGardes) {
    EcrireOctets(chemin, "[A]\n");
    // The modes include bits that a usual creation mask removes: 0664 passed at creation under a
    // mask of 022 would give 0644. Keeping it takes an explicit change of mode on the new file.
    for (const mode_t droits : {0600, 0640, 0664, 0604}) {
        ASSERT_EQ(::chmod(QFile::encodeName(chemin).constData(), droits), 0);
        FichierIni(chemin).WriteString("A", "x", QString::number(droits));
        EXPECT_EQ(Droits(chemin), droits);
    }
}

TEST_F(AvecDossier, UnNouveauFichierSuitLeMasqueDuProcessus) {
    // A new file asks for 0666, and the mask 027 takes away the group's write bit and the rights
    // of others: 0666 without 027 is 0640. The mask belongs to the whole process, so it is put
    // back before the check.
    const mode_t masque = ::umask(027);
    FichierIni(chemin).WriteString("A", "x", "1");
    ::umask(masque);
    EXPECT_EQ(Droits(chemin), 0640u);
}

TEST_F(AvecDossier, UnFichierEnLectureSeuleRefuseLEcritureEtLeReste) {
    const QByteArray avant = "[GENERAL]\nnDelaiAnim=80\n[SPECIFICATIONS]\nnSelect1=1\n";
    EcrireOctets(chemin, avant);
    // Replacing a file by renaming needs write permission on the folder, not on the file, so the
    // system alone would let a 0444 file be replaced. The refusal has to come from FichierIni, and
    // it is expected even when running as root, which is why this test has no skip.
    ASSERT_EQ(::chmod(QFile::encodeName(chemin).constData(), 0444), 0);
    FichierIni ini(chemin);
    // The message must name the full path the caller gave. The same text is expected whichever
    // step of the write failed.
    const std::string message = "Ne peut écrire dans " + chemin.toStdString();
    try {
        ini.WriteInteger("GENERAL", "nDelaiAnim", 5);
        ADD_FAILURE() << "no error";
    } catch (const Erreur& e) {
        EXPECT_EQ(e.what(), message);
    }
    const TFoc foc{1, "24", 84, 0, 0};
    EXPECT_THROW(EnregistrerConfiguration(ini, "", 255, 0, 50, std::vector<TFoc>{foc}), Erreur);
    EXPECT_EQ(LireOctets(chemin), avant);
    EXPECT_EQ(Droits(chemin), 0444u);
    EXPECT_EQ(ini.ReadInteger("GENERAL", "nDelaiAnim", 0), 80); // still readable
}

TEST_F(AvecDossier, UnDossierEnLectureSeuleRefuseUnNouveauFichier) {
    // Root can create files in a folder of mode 0555, so the expected error would not occur.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop a privileged process";
    ASSERT_EQ(::chmod(QFile::encodeName(dossier.path()).constData(), 0555), 0);
    EXPECT_THROW(FichierIni(chemin).WriteString("A", "x", "1"), Erreur);
    ::chmod(QFile::encodeName(dossier.path()).constData(), 0755);
    // Write permission is back on the folder by now, which QTemporaryDir needs to delete it at the
    // end.
    EXPECT_FALSE(QFile::exists(chemin));
}

// ---------------------------------------------------------------------------------------------
// Faults: every step of the replacement failing in turn

enum class Etape {
    Creer,
    OuvrirEnEcriture,
    CopierDroits,
    Reserver,
    Ecrire,
    Tronquer,
    Synchroniser,
    Fermer,
    Renommer
};

// The system's operations, except the chosen steps, which fail once each. A failed write
// writes half of its bytes first, as a full disk does.
class OperationsDefaillantes : public OperationsFichier {
public:
    // The set is this object's list of faults still to come. It shrinks as they occur, so an
    // object describes one scenario and cannot be reused for the next.
    explicit OperationsDefaillantes(std::set<Etape> echecs) : echecs_(std::move(echecs)) {}

    int creer(const QByteArray& chemin) override {
        return Echoue(Etape::Creer, EACCES) ? -1 : OperationsFichier::creer(chemin);
    }
    int ouvrirEnEcriture(const QByteArray& chemin) override {
        return Echoue(Etape::OuvrirEnEcriture, EACCES)
                   ? -1
                   : OperationsFichier::ouvrirEnEcriture(chemin);
    }
    bool copierDroits(int fd, const Etat& modele) override {
        // When the fault is due, the short circuit skips the real operation. A failed rename
        // therefore leaves both names as they were, as a real failure would.
        return !Echoue(Etape::CopierDroits, EPERM) && OperationsFichier::copierDroits(fd, modele);
    }
    bool reserver(int fd, qint64 taille) override {
        return !Echoue(Etape::Reserver, ENOSPC) && OperationsFichier::reserver(fd, taille);
    }
    bool ecrire(int fd, const char* donnees, qint64 taille, qint64 position) override {
        if (Echoue(Etape::Ecrire, ENOSPC)) {
            // The half is really written, so the file on disk is damaged at this moment. In the
            // in-place case the test then passes only if the old text is put back.
            OperationsFichier::ecrire(fd, donnees, taille / 2, position);
            return false;
        }
        return OperationsFichier::ecrire(fd, donnees, taille, position);
    }
    bool tronquer(int fd, qint64 taille) override {
        return !Echoue(Etape::Tronquer, EIO) && OperationsFichier::tronquer(fd, taille);
    }
    bool synchroniser(int fd) override {
        return !Echoue(Etape::Synchroniser, EIO) && OperationsFichier::synchroniser(fd);
    }
    bool fermer(int fd) override {
        // The real close comes first, whatever is reported afterwards. Skipping it on a simulated
        // fault would leak the descriptor.
        const bool ok = OperationsFichier::fermer(fd);
        return !Echoue(Etape::Fermer, EIO) && ok;
    }
    bool renommer(const QByteArray& source, const QByteArray& destination) override {
        return !Echoue(Etape::Renommer, EXDEV) && OperationsFichier::renommer(source, destination);
    }

private:
    bool Echoue(Etape etape, int erreur) {
        // erase both asks whether the step is due and removes it, so the next call of the same
        // operation succeeds. This matters for the in-place cases: the first creer is refused, yet
        // a later one, such as that for the copy of the old text, goes through.
        if (echecs_.erase(etape) == 0)
            return false;
        // Set last, just before returning, so that the caller finds this code in errno as after a
        // failed system call.
        errno = erreur;
        return true;
    }
    std::set<Etape> echecs_;
};

// Says what a scenario must lead to. SiPlusPetit depends on the write being tried, so the test
// works out the outcome from the sizes before and after.
enum class Issue {
    Echec,       // refused, file intact
    Reussite,    // written all the same (in place)
    SiPlusPetit, // written only when the file does not grow (a full disk)
};

struct CasPanne {
    const char* nom;
    std::set<Etape> echecs;
    Issue issue;
};

class Panne : public AvecDossier, public testing::WithParamInterface<CasPanne> {};

// The lines already end with CR LF, so a rewrite adds nothing to those it leaves alone and the
// size changes by the edit only. The text is 174 bytes long, the figure against which growth is
// measured.
const QByteArray kAvantPanne = "[GENERAL]\r\ncFicImage=/a.jpg\r\nnDelaiAnim=80\r\nnNbFoc=3\r\n"
                               "[SPECIFICATIONS]\r\nnSelect1=1\r\ncFoc1=24\r\nnAngle1=84\r\n"
                               "nSelect2=1\r\ncFoc2=50\r\nnAngle2=46\r\n"
                               "nSelect3=1\r\ncFoc3=85\r\nnAngle3=28\r\n";

TEST_P(Panne, LaisseLeFichierIntactOuLeRemplaceEntier) {
    const CasPanne& c = GetParam();
    const std::vector<TFoc> focales = {{1, "35", 63, 0, 0}, {0, "200", 12, 0, 0}};
    // The four writes cover different sizes. Setting the delay to 5 gives 173 bytes, one less than
    // before; the 300-letter name gives 468; erasing the section gives 54; the exit save gives
    // 186. Two shrink and two grow, so both sides of SiPlusPetit are tried.
    const std::function<void(FichierIni&)> ecritures[] = {
        [](FichierIni& ini) { ini.WriteInteger("GENERAL", "nDelaiAnim", 5); },
        [](FichierIni& ini) { ini.WriteString("GENERAL", "cFicImage", QString(300, u'x')); },
        [](FichierIni& ini) { ini.EraseSection("SPECIFICATIONS"); },
        [&focales](FichierIni& ini) {
            EnregistrerConfiguration(ini, "/b.jpg", 255, 16777215, 50, focales);
        },
    };
    for (const auto& ecriture : ecritures) {
        // What the write gives when nothing fails, on a copy elsewhere.
        QTemporaryDir ailleurs;
        const QString copie = ailleurs.filePath("copie.ini");
        EcrireOctets(copie, kAvantPanne);
        // This control uses the ordinary operations on another file, so the expected bytes come
        // from the same code without faults. The test is about faults; the layout itself is
        // checked by the Ecriture table.
        FichierIni temoin(copie);
        ecriture(temoin);
        const QByteArray attendu = LireOctets(copie);
        // In the full-disk case a file of 173 bytes fits in the 174 already held and must be
        // written, while 468 bytes would need new room and must be refused.
        const bool reussit = c.issue == Issue::Reussite || (c.issue == Issue::SiPlusPetit &&
                                                            attendu.size() <= kAvantPanne.size());

        EcrireOctets(chemin, kAvantPanne);
        // 0640 differs from what common creation masks produce, so a replacement that forgot to
        // copy the mode would be noticed below.
        ASSERT_EQ(::chmod(QFile::encodeName(chemin).constData(), 0640), 0);
        // Built anew for each write, because the faults are used up as they occur.
        OperationsDefaillantes operations(c.echecs);
        FichierIni ini(chemin, operations);
        if (reussit) {
            ecriture(ini);
            EXPECT_EQ(Texte(LireOctets(chemin)), Texte(attendu));
        } else {
            try {
                ecriture(ini);
                ADD_FAILURE() << "no error";
            } catch (const Erreur& e) {
                EXPECT_EQ(e.what(), "Ne peut écrire dans " + chemin.toStdString());
            }
            EXPECT_EQ(Texte(LireOctets(chemin)), Texte(kAvantPanne));
        }
        // Checked after success and failure alike: neither the replacement nor a restored text may
        // change the mode or leave another file in the folder.
        EXPECT_EQ(Droits(chemin), 0640u);
        EXPECT_EQ(Contenu(), QStringList{"Zelvane.INI"});
    }
}

// The same fault can have different outcomes on the two paths. A failed close rejects a write
// through a temporary file, where the original is still in place, but does not reject a write made
// in place. A failed reservation matters in place only when the file has to grow.
INSTANTIATE_TEST_SUITE_P(
    Cas, Panne,
    testing::Values(
        // through a temporary file
        CasPanne{"droits", {Etape::CopierDroits}, Issue::Echec},
        CasPanne{"ecriture", {Etape::Ecrire}, Issue::Echec},
        CasPanne{"synchronisation", {Etape::Synchroniser}, Issue::Echec},
        CasPanne{"fermeture", {Etape::Fermer}, Issue::Echec},
        CasPanne{"renommage", {Etape::Renommer}, Issue::Echec},
        // the folder takes no temporary file: in place
        CasPanne{"en_place", {Etape::Creer}, Issue::Reussite},
        CasPanne{"en_place_fermeture", {Etape::Creer, Etape::Fermer}, Issue::Reussite},
        CasPanne{"en_place_ouverture", {Etape::Creer, Etape::OuvrirEnEcriture}, Issue::Echec},
        CasPanne{"en_place_disque_plein", {Etape::Creer, Etape::Reserver}, Issue::SiPlusPetit},
        CasPanne{"en_place_ecriture", {Etape::Creer, Etape::Ecrire}, Issue::Echec},
        CasPanne{"en_place_troncature", {Etape::Creer, Etape::Tronquer}, Issue::Echec},
        CasPanne{"en_place_synchronisation", {Etape::Creer, Etape::Synchroniser}, Issue::Echec}),
    NomDuCas<CasPanne>);

// With no file to open there is no in-place path to fall back on, so the refused creation must end
// in an error.
TEST_F(AvecDossier, UnFichierAbsentQuiNePeutEtreCreeResteAbsent) {
    OperationsDefaillantes operations({Etape::Creer});
    FichierIni ini(chemin, operations);
    EXPECT_THROW(ini.WriteString("A", "x", "1"), Erreur);
    EXPECT_FALSE(QFile::exists(chemin));
}

// A disk with so many bytes free: a file that grows past them gets what fits, then ENOSPC, as
// from the system; making room ahead (posix_fallocate) fails the same way. Synchronising costs
// nothing here, so that every size can be tried.
class DisqueLimite : public OperationsFichier {
public:
    // `dossier`: the folder on that disk; files made elsewhere (the in-place write's copy of
    // the old text, in the state folder) are on another disk, with room.
    DisqueLimite(qint64 libres, bool sansTemporaire, const QString& dossier)
        : libres_(libres), sansTemporaire_(sansTemporaire), dossier_(QFile::encodeName(dossier)) {}

    // The comparison is made on encoded path bytes, so dossier_ is encoded in the constructor too.
    // A path outside the folder is exempt from both the refusal and the byte count.
    int creer(const QByteArray& chemin) override {
        const bool ici = chemin.startsWith(dossier_);
        if (sansTemporaire_ && ici) {
            errno = EACCES; // a folder that takes no new file: written in place
            return -1;
        }
        const int fd = OperationsFichier::creer(chemin);
        if (!ici)
            ailleurs_.insert(fd);
        return fd;
    }
    bool fermer(int fd) override {
        // The system hands out closed descriptor numbers again. Left in the set, this number could
        // exempt a later file on the limited disk from the count.
        ailleurs_.erase(fd);
        return OperationsFichier::fermer(fd);
    }
    bool reserver(int fd, qint64 taille) override {
        // Only growth costs room. With 174 bytes held and 468 asked for, the growth is 294: with
        // 293 bytes free this fails and changes nothing, with 294 it succeeds and leaves none
        // free.
        const qint64 croissance = taille - Occupe(fd);
        if (croissance > libres_) {
            errno = ENOSPC;
            return false;
        }
        // The floor at zero keeps a request smaller than the file from adding free bytes.
        libres_ -= std::max<qint64>(croissance, 0);
        // The real reservation is not made, so the file's size does not show it. Recording it here
        // is what stops ecrire from charging the same bytes a second time.
        reserves_[fd] = std::max(reserves_[fd], taille);
        return true;
    }
    bool ecrire(int fd, const char* donnees, qint64 taille, qint64 position) override {
        if (ailleurs_.contains(fd))
            return OperationsFichier::ecrire(fd, donnees, taille, position);
        // The bytes available from position onwards: what the file holds plus what is free, less
        // what lies before. For a new file with 100 bytes free and 186 to write at 0, place is
        // 100; those 100 are written and the call fails.
        const qint64 place = Occupe(fd) + libres_ - position;
        if (taille > place) {
            if (place > 0)
                OperationsFichier::ecrire(fd, donnees, place, position);
            libres_ = 0;
            errno = ENOSPC;
            return false;
        }
        // Must come before the real write. Afterwards the file's size would include the new bytes,
        // Occupe would count them as already held and the growth would come out as zero.
        libres_ -= std::max<qint64>(position + taille - Occupe(fd), 0);
        return OperationsFichier::ecrire(fd, donnees, taille, position);
    }
    bool synchroniser(int) override { return true; }
    void synchroniserDossier(const QByteArray&) override {}

private:
    // What the file already holds room for.
    qint64 Occupe(int fd) {
        struct stat st {};
        ::fstat(fd, &st);
        // The larger of the two counts, since a reservation may exceed the current size and a
        // write may exceed the reservation. A descriptor without a reservation gets an entry of 0.
        return std::max<qint64>(st.st_size, reserves_[fd]);
    }
    qint64 libres_;
    bool sansTemporaire_;
    QByteArray dossier_;
    std::set<int> ailleurs_;
    // Keyed by descriptor: the size up to which room has been set aside, not the number of bytes
    // added.
    std::map<int, qint64> reserves_;
};

// Every single write and the exit save, with each number of free bytes from none to enough:
// short of room, the file stays byte for byte; with room, it is the expected one.
TEST_F(AvecDossier, UnDisquePleinLaisseLeFichierIntactAChaqueOctet) {
    const std::vector<TFoc> focales = {{1, "35", 63, 0, 0}, {0, "200", 12, 0, 0}};
    const std::function<void(FichierIni&)> ecritures[] = {
        [](FichierIni& ini) { ini.WriteInteger("GENERAL", "nDelaiAnim", 5); },
        [](FichierIni& ini) { ini.WriteString("GENERAL", "cFicImage", QString(300, u'x')); },
        [](FichierIni& ini) { ini.EraseSection("SPECIFICATIONS"); },
        [&focales](FichierIni& ini) {
            EnregistrerConfiguration(ini, "/b.jpg", 255, 16777215, 50, focales);
        },
    };
    // The first pass replaces the file through a temporary one and needs room for a complete
    // second file. The second refuses new files in the folder and so exercises the in-place path.
    for (const bool enPlace : {false, true}) {
        for (const auto& ecriture : ecritures) {
            QTemporaryDir ailleurs;
            const QString copie = ailleurs.filePath("copie.ini");
            EcrireOctets(copie, kAvantPanne);
            FichierIni temoin(copie);
            ecriture(temoin);
            const QByteArray attendu = LireOctets(copie);
            // In place, only the growth takes room; a new file takes all of its bytes.
            const qint64 besoin =
                enPlace ? std::max<qint64>(attendu.size() - kAvantPanne.size(), 0) : attendu.size();
            // The range ends one past the need, which covers one byte short, an exact fit and one
            // byte to spare. For the 300-letter name the need is 294 bytes in place and 468 as a
            // new file. In place, a write that does not grow the file needs 0 and must succeed
            // from the first round.
            for (qint64 libres = 0; libres <= besoin + 1; ++libres) {
                SCOPED_TRACE((enPlace ? "in place, " : "new file, ") + std::to_string(libres) +
                             " bytes free of " + std::to_string(besoin));
                EcrireOctets(chemin, kAvantPanne);
                DisqueLimite disque(libres, enPlace, dossier.path());
                FichierIni ini(chemin, disque);
                if (libres >= besoin) {
                    ecriture(ini);
                    // ASSERT stops at the first size that fails, where EXPECT would repeat a
                    // similar failure for many of the sizes that follow.
                    ASSERT_EQ(Texte(LireOctets(chemin)), Texte(attendu));
                } else {
                    try {
                        ecriture(ini);
                        FAIL() << "no error";
                    } catch (const Erreur& e) {
                        ASSERT_EQ(e.what(), "Ne peut écrire dans " + chemin.toStdString());
                    }
                    ASSERT_EQ(Texte(LireOctets(chemin)), Texte(kAvantPanne));
                }
                ASSERT_EQ(Contenu(), QStringList{"Zelvane.INI"});
            }
        }
    }
}

// The same on a real full disk: a tmpfs of 64 KiB, filled up, in a mount namespace of the
// test's own (so root only). Checked in a child process, which reports what went wrong.
void SurDisquePleinReel(const QString& dossier) {
    // Runs in the child, so it ends the process directly instead of using test macros or
    // exceptions: a call from inside a try block cannot be caught there. _exit skips the cleanup
    // inherited from the test program, and also stdio's flushing, hence the explicit fflush.
    auto echec = [](const std::string& texte) {
        std::fprintf(stderr, "%s\n", texte.c_str());
        std::fflush(stderr);
        ::_exit(1);
    };
    const QByteArray point = QFile::encodeName(dossier + "/tmpfs");
    ::mkdir(point.constData(), 0700);
    // Root's mounts are made private, recursively, before the tmpfs is mounted. Under shared
    // propagation the new mount would otherwise appear in the parent's namespace as well.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", point.constData(), "tmpfs", 0, "size=64k") != 0)
        echec("cannot mount a tmpfs");
    const QString chemin = QFile::decodeName(point) + "/Zelvane.INI";
    EcrireOctets(chemin, kAvantPanne);
    // Fill every byte left.
    const int plein = ::open((point + "/remplissage").constData(), O_WRONLY | O_CREAT, 0600);
    const std::string bloc(512, 'r');
    // Blocks of 512 bytes fill the disk quickly until one can no longer be written. The loop after
    // it goes byte by byte to use up the remainder, so that not even one more byte fits.
    while (::write(plein, bloc.data(), bloc.size()) > 0) {
    }
    while (::write(plein, bloc.data(), 1) > 0) {
    }
    // Still holds the error of the last failed write. Any cause other than a full disk would make
    // the rest of the check meaningless.
    if (errno != ENOSPC)
        echec("the tmpfs does not fill up");
    const std::vector<TFoc> focales(40, TFoc{1, "focale", 45, 0, 0});
    // Both writes make the file longer. A write that shrinks it could rightly succeed on a full
    // disk and has no place in this list.
    const std::function<void(FichierIni&)> ecritures[] = {
        [](FichierIni& ini) { ini.WriteString("GENERAL", "cFicImage", QString(300, u'x')); },
        [&focales](FichierIni& ini) {
            EnregistrerConfiguration(ini, "/b.jpg", 255, 16777215, 50, focales);
        },
    };
    for (const auto& ecriture : ecritures) {
        FichierIni ini(chemin);
        try {
            ecriture(ini);
            echec("a write on a full disk succeeded");
        } catch (const Erreur& e) {
            if (e.what() != "Ne peut écrire dans " + chemin.toStdString())
                echec(std::string("message: ") + e.what());
        }
        if (LireOctets(chemin) != kAvantPanne)
            echec("the file changed");
        // The two expected entries are the configuration file and the filler. Hidden files are
        // counted, so an abandoned temporary file would make three.
        if (QDir(QFile::decodeName(point)).entryList(QDir::Files | QDir::Hidden).size() != 2)
            echec("a temporary file is left");
    }
    // Room again: the same writes go through.
    ::ftruncate(plein, 0);
    // A fresh FichierIni per write, on the file that the failed attempts left. Success here shows
    // that the earlier errors came from the lack of room and not from the mount.
    for (const auto& ecriture : ecritures) {
        FichierIni ini(chemin);
        try {
            ecriture(ini);
        } catch (const Erreur& e) {
            echec(std::string("with room: ") + e.what());
        }
    }
    ::close(plein);
    ::umount(point.constData());
    ::_exit(0);
}

TEST_F(AvecDossier, UnVraiDisquePleinLaisseLeFichierIntact) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a tmpfs needs root";
    // Whether this system lets us mount one at all (a container may not).
    const pid_t essai = ::fork();
    if (essai == 0)
        ::_exit(::unshare(CLONE_NEWNS) == 0 &&
                        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                        ::mount("tmpfs", QFile::encodeName(dossier.path()).constData(), "tmpfs", 0,
                                "size=64k") == 0
                    ? 0
                    : 1);
    int statut = 0;
    ::waitpid(essai, &statut, 0);
    // A child ended by a signal has no meaningful exit code, so normal termination is checked
    // first. Either way the test is skipped, not failed.
    if (!WIFEXITED(statut) || WEXITSTATUS(statut) != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    // This style runs the test program again for the child instead of continuing from a plain
    // fork, which avoids inheriting locks held by other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(SurDisquePleinReel(dossier.path()), testing::ExitedWithCode(0), "");
}

// ---------------------------------------------------------------------------------------------
// Batches, the exit save and the focal-length list

TEST_F(AvecDossier, UnLotEstEcritEnUneFoisOuPasDuTout) {
    EcrireOctets(chemin, "[A]\nx=1\n");
    OperationsDefaillantes panne({Etape::Renommer});
    FichierIni ini(chemin, panne);
    // The batch gathers changes and touches the file only in Enregistrer, so the single rename
    // fault hits the whole set at once.
    FichierIni::Lot lot(ini);
    lot.WriteString("A", "x", "2");
    lot.EraseSection("A");
    lot.WriteInteger("B", "y", 3);
    lot.WriteString("A", "z", "4");
    EXPECT_THROW(lot.Enregistrer(), Erreur);
    EXPECT_EQ(LireOctets(chemin), "[A]\nx=1\n");
    lot.Enregistrer(); // the same writes, now that the disk behaves
    // The order of the calls shows in the result. Setting x is undone by the erasure of A, then B
    // is created, and writing z creates A again, now behind B. Grouping the calls by section would
    // give another file.
    EXPECT_EQ(LireOctets(chemin), "[B]\r\ny=3\r\n[A]\r\nz=4\r\n");
}

// The exit save rewrites its list in one pass: the same file as erasing the section and
// writing each key, wherever the section was, however many times and in whatever case.
TEST_F(AvecDossier, RemplacerUneSectionRevientAEffacerPuisEcrireChaqueCle) {
    // The last file is the demanding one: the section occurs twice, in two cases, with another
    // section between and blank lines after both.
    const std::optional<QByteArray> fichiers[] = {
        std::nullopt,
        QByteArray(""),
        QByteArray("[S]\n"),
        QByteArray("[A]\nx=1\n"),
        QByteArray("[A]\nx=1\n[S]\nk=0\nz=9\n\n[B]\ny=2\n[s]\nw=3\n\n"),
    };
    // The empty list must leave no section header behind, just as erasing does. The other list
    // holds values that need quotes, since their own blanks or quotes would be lost on reading.
    const std::vector<std::pair<QString, QString>> listes[] = {
        {},
        {{"k", "1"}, {"cFoc1", " 24 "}, {"K2", "\"q\""}, {"vide", ""}},
    };
    for (const auto& fichier : fichiers) {
        for (const auto& cles : listes) {
            SCOPED_TRACE(fichier ? fichier->toStdString() : "(absent)");
            QByteArray resultats[2];
            for (int facon = 0; facon < 2; ++facon) {
                // Both methods must start from the same state, including the one where no file
                // exists.
                QFile::remove(chemin);
                if (fichier)
                    EcrireOctets(chemin, *fichier);
                FichierIni ini(chemin);
                FichierIni::Lot lot(ini);
                // An unrelated change made earlier in the same batch. It checks that
                // RemplacerSection works on the pending text and not on the file as it is on disk.
                lot.WriteString("A", "x", "2");
                if (facon == 0) {
                    lot.EraseSection("S");
                    for (const auto& [cle, valeur] : cles)
                        lot.WriteString("S", cle, valeur);
                } else {
                    lot.RemplacerSection("S", cles);
                }
                lot.Enregistrer();
                resultats[facon] = LireOctets(chemin);
            }
            // The first method serves as the reference, so no expected bytes are written out for
            // the combinations.
            EXPECT_EQ(Texte(resultats[1]), Texte(resultats[0]));
        }
    }
}

TEST_F(AvecDossier, LaSauvegardeDeSortieDonneLeFichierAttendu) {
    // The literal is split after \xE9 because a hexadecimal escape takes in all the hex digits
    // that follow: with the "e" attached it would be read as \xE9e, which does not fit a char.
    EcrireOctets(chemin, "[GENERAL]\n"
                         "nDelaiAnim=80\n"
                         "cFicImage=/ancienne.jpg\n"
                         "nNbFoc=5\n"
                         "cInconnue=gard\xE9"
                         "e\n"
                         "\n"
                         "[SPECIFICATIONS]\n"
                         "nSelect1=1\ncFoc1=24\nnAngle1=84\n"
                         "nSelect2=1\ncFoc2=35\nnAngle2=63\n"
                         "nSelect3=1\ncFoc3=50\nnAngle3=46\n"
                         "nSelect4=0\ncFoc4=85\nnAngle4=28\n"
                         "nSelect5=1\ncFoc5=200\nnAngle5=12\n"
                         "cAutre=perdue\n"
                         "\n"
                         "[FILTREPERSO]\n"
                         "nFPCoeffCt=5\n");
    FichierIni ini(chemin);
    const TFoc a{1, "24", 84, 10, 20};
    const TFoc b{2, "35", 63, 0, 0};
    // The list holds addresses, so a and b must outlive it. Other tests pass a vector of TFoc by
    // value, so both forms of the call are exercised.
    const std::vector<const TFoc*> liste = {&a, &b};
    EnregistrerConfiguration(ini, "/photos/été/IMG_1.JPG", 255, 16777215, 50, liste);
    // Keys that exist in GENERAL change where they stand, the unknown key cInconnue is kept, and
    // the two missing colours go in before the blank line. SPECIFICATIONS is replaced as a whole:
    // cAutre and the records 3 to 5 disappear, and the section moves to the end, behind
    // FILTREPERSO. The last two numbers of a record, 10 and 20 here, are not stored.
    EXPECT_EQ(Texte(LireOctets(chemin)), Texte("[GENERAL]\r\n"
                                               "nDelaiAnim=50\r\n"
                                               "cFicImage=/photos/\xE9t\xE9/IMG_1.JPG\r\n"
                                               "nNbFoc=2\r\n"
                                               "cInconnue=gard\xE9\x65\r\n"
                                               "nCoulCourCadre=255\r\n"
                                               "nCoulAutrCadre=16777215\r\n"
                                               "\r\n"
                                               "[FILTREPERSO]\r\n"
                                               "nFPCoeffCt=5\r\n"
                                               "[SPECIFICATIONS]\r\n"
                                               "nSelect1=1\r\ncFoc1=24\r\nnAngle1=84\r\n"
                                               "nSelect2=2\r\ncFoc2=35\r\nnAngle2=63\r\n"));

    const std::vector<TFoc> relues = LireFocales(ini);
    ASSERT_EQ(relues.size(), 2u);
    EXPECT_EQ(relues[1].Selection, 2); // written back as it was, though not selected
    // The default of -1 cannot be confused with a stored selection, so it proves that the key is
    // gone.
    EXPECT_EQ(ini.ReadInteger("SPECIFICATIONS", "nSelect3", -1), -1);
}

TEST_F(AvecDossier, LaSauvegardeDeSortieCreeUnFichierAbsent) {
    FichierIni ini(chemin);
    // With no former lines to keep, the keys appear in the order they are written. An empty list
    // gives a count of 0 and no SPECIFICATIONS section.
    EnregistrerConfiguration(ini, "", 255, 16777215, 50, std::vector<TFoc>{});
    EXPECT_EQ(Texte(LireOctets(chemin)),
              "[GENERAL]\r\ncFicImage=\r\nnCoulCourCadre=255\r\n"
              "nCoulAutrCadre=16777215\r\nnDelaiAnim=50\r\nnNbFoc=0\r\n");
}

// A picture whose name holds a line break: the rest of the exit save goes on, cFicImage keeps
// its former value (or stays absent), and the caller is told.
TEST_F(AvecDossier, UnCheminAvecSautDeLigneLaisseLAncienneImage) {
    const TFoc foc{1, "24", 84, 0, 0};
    // The three names cover a line feed, a carriage return and a break at the very end, which must
    // not be trimmed off and then accepted.
    for (const char* nom : {"/a\nb.jpg", "/a\rb.jpg", "/fin\r\n"}) {
        SCOPED_TRACE(nom);
        for (const bool avant : {true, false}) {
            EcrireOctets(chemin, avant ? "[GENERAL]\ncFicImage=/ancienne.jpg\nnDelaiAnim=80\n"
                                       : "[GENERAL]\nnDelaiAnim=80\n");
            FichierIni ini(chemin);
            // The return value reports the picture left out, while the other settings are still
            // written. This differs from WriteString, which throws on such a value.
            EXPECT_FALSE(EnregistrerConfiguration(ini, QString::fromUtf8(nom), 1, 2, 30,
                                                  std::vector<TFoc>{foc}));
            FichierIni relu(chemin);
            EXPECT_EQ(relu.ReadString("GENERAL", "cFicImage", "absente"),
                      avant ? "/ancienne.jpg" : "absente");
            EXPECT_EQ(relu.ReadInteger("GENERAL", "nDelaiAnim", 0), 30);
            EXPECT_EQ(LireFocales(relu).size(), 1u);
        }
    }
    FichierIni ini(chemin);
    // A blank inside a name is harmless, so an ordinary save over the same file must return true.
    EXPECT_TRUE(EnregistrerConfiguration(ini, "/a b.jpg", 1, 2, 30, std::vector<TFoc>{foc}));
}

TEST_F(AvecDossier, LesFocalesSeRelisentCommeEcrites) {
    // The records hold awkward values: an empty text, outer blanks that need quotes, a negative
    // angle, the largest int, and a character outside Windows-1252 that forces its line into
    // UTF-8. The last two fields are not stored, so they are not compared below.
    const std::vector<TFoc> focales = {
        {1, "24", 84, 0, 0}, {0, "", 0, 0, 0}, {1, " 35 ", -3, 0, 0}, {7, "猫", 2147483647, 0, 0}};
    FichierIni ini(chemin);
    EnregistrerConfiguration(ini, "/日本/a.jpg", 1, 2, 3, focales);
    const std::vector<TFoc> relues = LireFocales(ini);
    ASSERT_EQ(relues.size(), focales.size());
    for (std::size_t i = 0; i < focales.size(); ++i) {
        EXPECT_EQ(relues[i].Selection, focales[i].Selection) << i;
        EXPECT_EQ(relues[i].Focale, focales[i].Focale) << i;
        EXPECT_EQ(relues[i].Angle, focales[i].Angle) << i;
    }
    EXPECT_EQ(ini.ReadString("GENERAL", "cFicImage", ""), "/日本/a.jpg");
}

struct CasFocales {
    const char* nom;
    QByteArray fichier;
    // Selection, Focale and Angle in that order. Tuples bring the comparison and the printing that
    // the check needs.
    std::vector<std::tuple<int, QString, int>> attendu;
};

class LectureFocales : public AvecDossier, public testing::WithParamInterface<CasFocales> {};

TEST_P(LectureFocales, LitNNbFocRecords) {
    const CasFocales& c = GetParam();
    EcrireOctets(chemin, c.fichier);
    FichierIni ini(chemin);
    const std::vector<TFoc> focales = LireFocales(ini);
    std::vector<std::tuple<int, QString, int>> lues;
    for (const TFoc& f : focales)
        lues.emplace_back(f.Selection, f.Focale, f.Angle);
    EXPECT_EQ(lues, c.attendu);
    // The same as reading the keys one by one.
    for (std::size_t i = 0; i < focales.size(); ++i) {
        // Records are numbered from 1 in the file and from 0 in the vector, so focales[0] comes
        // from nSelect1, cFoc1 and nAngle1. This ties LireFocales to the same rules on case,
        // quotes, duplicates and defaults as single reads.
        const QString n = QString::number(i + 1);
        EXPECT_EQ(focales[i].Selection, ini.ReadInteger("SPECIFICATIONS", "nSelect" + n, 0));
        EXPECT_EQ(focales[i].Focale, ini.ReadString("SPECIFICATIONS", "cFoc" + n, ""));
        EXPECT_EQ(focales[i].Angle, ini.ReadInteger("SPECIFICATIONS", "nAngle" + n, 0));
    }
}

// Has no GENERAL section and so no count. Each row puts its own in front, and without one the five
// records must be ignored.
const QByteArray kCinqRecords = "[SPECIFICATIONS]\n"
                                "nSelect1=1\ncFoc1=24\nnAngle1=84\n"
                                "nSelect2=0\ncFoc2=35\nnAngle2=63\n"
                                "nSelect3=1\ncFoc3=50\nnAngle3=46\n"
                                "nSelect4=1\ncFoc4=85\nnAngle4=28\n"
                                "nSelect5=1\ncFoc5=200\nnAngle5=12\n";

// A missing key leaves its own field at 0 or empty without shifting the records after it. In the
// last row the count 0x2 gives two records. The first takes $54, which is 84, from NANGLE1, since
// the later nAngle1=1 is a duplicate. The second gets 0 for "x", and again 0 for its angle,
// because nAngle2 stands in a second section of the same name.
INSTANTIATE_TEST_SUITE_P(
    Cas, LectureFocales,
    testing::Values(CasFocales{"au_dela_de_nNbFoc_rien",
                               "[GENERAL]\nnNbFoc=2\n" + kCinqRecords,
                               {{1, "24", 84}, {0, "35", 63}}},
                    CasFocales{"cle_manquante",
                               "[GENERAL]\nnNbFoc=3\n[SPECIFICATIONS]\nnSelect1=1\ncFoc1=24\n"
                               "nAngle1=84\nnSelect2=1\ncFoc2=35\nnSelect3=1\nnAngle3=46\n",
                               {{1, "24", 84}, {1, "35", 0}, {1, "", 46}}},
                    CasFocales{"sans_nNbFoc", kCinqRecords, {}},
                    CasFocales{"nNbFoc_negatif", "[GENERAL]\nnNbFoc=-3\n" + kCinqRecords, {}},
                    CasFocales{"nNbFoc_illisible", "[GENERAL]\nnNbFoc=deux\n" + kCinqRecords, {}},
                    CasFocales{"fichier_absent", QByteArray(), {}},
                    CasFocales{"casse_guillemets_hexa_doublons",
                               "[general]\nNNBFOC=0x2\n[specifications]\nNSELECT1=2\ncfoc1=' 24 '\n"
                               "NANGLE1=$54\nnAngle1=1\nnSelect2=x\n[SPECIFICATIONS]\nnAngle2=9\n",
                               {{2, " 24 ", 84}, {0, "", 0}}}),
    NomDuCas<CasFocales>);

TEST_F(AvecDossier, UnNNbFocDemesureEstBorne) {
    EcrireOctets(chemin, "[GENERAL]\nnNbFoc=2147483647\n" + kCinqRecords);
    const std::vector<TFoc> focales = LireFocales(FichierIni(chemin));
    // The count comes from the file, and following it literally would mean over two billion
    // records. It is cut to kNbFocMax; the fifth record is still read and the places without keys
    // are filled with defaults.
    ASSERT_EQ(focales.size(), static_cast<std::size_t>(zelvane::kNbFocMax));
    EXPECT_EQ(focales[4].Focale, "200");
    EXPECT_EQ(focales.back().Angle, 0);
}

} // namespace

/*
 * Checks how a folder's images are listed and how a navigation button picks the next one, first
 * apart and then together. The listing tests fill a temporary folder with entries and compare the
 * full paths returned, order included, with hand-written names. The choice tests need no folder:
 * they give a list, a current path and a direction, and expect an action with the path to load, if
 * there is one. The last test joins both halves, from a current image's path to the move within
 * its own folder.
 */
#include "core/ListeImages.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

using zelvane::ChoisirImage;
using zelvane::Deplacement;
using zelvane::DossierDe;
using zelvane::IndiceSansCasse;
using zelvane::ListerImages;
using zelvane::NaviguerDossier;
using zelvane::SensNavigation;

namespace zelvane {
// GoogleTest finds this printer through the argument's namespace, so it has to stay in zelvane.
// The action's numeric value indexes the table, so the three words must keep the order of the
// enum, and a new action needs its own word here.
void PrintTo(const Deplacement& d, std::ostream* os) {
    static const char* const actions[] = {"Rien", "Bip", "Charger"};
    *os << actions[static_cast<int>(d.action)] << ' ' << d.chemin.toStdString();
}
} // namespace zelvane

namespace {

// Test names read as the rows of the table.
template <typename Cas> std::string NomDuCas(const testing::TestParamInfo<Cas>& cas) {
    // GoogleTest accepts only letters, digits and underscores here, and no name twice in one
    // instantiation, so each row's nom must keep to that.
    return cas.param.nom;
}
// The constraint limits this printer to row types that have a nom. Without a printer, GoogleTest
// would show a failing row as raw bytes.
template <typename Cas>
requires requires(const Cas& cas) {
    cas.nom;
}
void PrintTo(const Cas& cas, std::ostream* os) {
    *os << cas.nom;
}

// A folder holding the given entries: a name ending in '/' is a folder, "@name" a link to nowhere.
class Dossier {
public:
    // A constructor cannot use the ASSERT macros, which return from the function, so a failed
    // creation is reported with EXPECT and the test goes on.
    explicit Dossier(const QStringList& entrees) {
        for (const QString& e : entrees) {
            if (e.endsWith(u'/')) {
                // The final slash only marks the entry as a folder and is cut from the name:
                // "sous.jpg/" creates the folder sous.jpg.
                EXPECT_TRUE(QDir(temp.path()).mkdir(e.chopped(1)));
            } else if (e.startsWith(u'@')) {
                // The target is relative, so it is looked up beside the link, where no row creates
                // an entry called "absent". "@lien.bmp" thus gives lien.bmp, a name in the folder
                // with no file behind it.
                EXPECT_EQ(
                    ::symlink("absent", QFile::encodeName(temp.filePath(e.mid(1))).constData()), 0);
            } else {
                // Opening for writing is enough to create the file, which stays empty: what these
                // tests check depends on names, not on picture data.
                QFile f(temp.filePath(e));
                EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            }
        }
    }
    QString chemin() const { return temp.path() + u'/'; }

private:
    // Deletes the folder and its contents when the Dossier is destroyed, so the object must
    // outlive every use of its paths.
    QTemporaryDir temp;
};

struct CasListe {
    const char* nom;
    QStringList entrees;
    QLocale locale;
    QStringList attendu; // names, in order
};

class Listage : public testing::TestWithParam<CasListe> {};

TEST_P(Listage, ListeEtTrie) {
    const CasListe& c = GetParam();
    const Dossier dossier(c.entrees);
    // The temporary folder's name is known only at run time, so rows hold bare names and the full
    // paths are built here. Comparing whole lists checks the order as well as the selection.
    QStringList attendu;
    for (const QString& nom : c.attendu)
        attendu.append(dossier.chemin() + nom);
    EXPECT_EQ(ListerImages(dossier.chemin(), c.locale), attendu);
}

// In noms_retenus, the dot and extension may stand anywhere in the name: A.JPG.TXT is kept, while
// jpg and xJPG have no dot and x.jpeg does not contain ".jpg". Folders and dangling links count
// too. Sorting is by text, not by number: IMG_10 comes before IMG_9. The C locale puts é after f,
// French puts it beside e. Names equal but for case still have a fixed order, A.JPG before a.jpg.
INSTANTIATE_TEST_SUITE_P(
    Cas, Listage,
    testing::Values(CasListe{"sans_casse",
                             {"B.JPG", "a.bmp", "C.jpg"},
                             QLocale::c(),
                             {"a.bmp", "B.JPG", "C.jpg"}},
                    CasListe{"noms_retenus",
                             {"A.JPG.TXT", "x.jpeg", "notes.txt", "y.Bmp", "sous.jpg/",
                              ".cachee.jpg", "@lien.bmp", "jpg", "xJPG", "z.bm"},
                             QLocale::c(),
                             {".cachee.jpg", "A.JPG.TXT", "lien.bmp", "sous.jpg", "y.Bmp"}},
                    CasListe{"ordre_du_texte",
                             {"IMG_9.JPG", "IMG_10.JPG", "IMG_1.JPG"},
                             QLocale::c(),
                             {"IMG_1.JPG", "IMG_10.JPG", "IMG_9.JPG"}},
                    CasListe{"ordre_du_texte_fr",
                             {"IMG_9.JPG", "IMG_10.JPG"},
                             QLocale("fr_FR"),
                             {"IMG_10.JPG", "IMG_9.JPG"}},
                    CasListe{"accents_locale_c",
                             {"f.jpg", "é.jpg", "e.jpg"},
                             QLocale::c(),
                             {"e.jpg", "f.jpg", "é.jpg"}},
                    CasListe{"accents_fr",
                             {"f.jpg", "É.jpg", "e.jpg", "E2.jpg"},
                             QLocale("fr_FR"),
                             {"e.jpg", "É.jpg", "E2.jpg", "f.jpg"}},
                    CasListe{"egaux_sans_casse",
                             {"a.jpg", "A.JPG", "b.jpg"},
                             QLocale::c(),
                             {"A.JPG", "a.jpg", "b.jpg"}},
                    CasListe{"vide", {"a.png", "b.txt/"}, QLocale::c(), {}}),
    NomDuCas<CasListe>);

// Other extensions (the nFormats list): the same rules, any letter case, anywhere in the name;
// without a list, the historical two only.
TEST(Listage, AutresExtensions) {
    // Only l.txt matches nothing. k.pngx is kept because it contains ".png", and m.cr2 although it
    // is a folder.
    const Dossier dossier({"a.png", "B.TIFF", "c.Tif", "d.webp", "e.HEIC", "f.nef", "g.DNG",
                           "h.jpeg", "i.bmp", "j.PNG.txt", "k.pngx", "l.txt", "m.cr2/", "n.jpg"});
    const QStringList extensions{"jpg",  "jpeg", "bmp",  "png", "tif", "tiff",
                                 "webp", "heic", "heif", "cr2", "nef", "dng"};
    QStringList attendu;
    for (const char* nom : {"a.png", "B.TIFF", "c.Tif", "d.webp", "e.HEIC", "f.nef", "g.DNG",
                            "h.jpeg", "i.bmp", "j.PNG.txt", "k.pngx", "m.cr2", "n.jpg"})
        attendu.append(dossier.chemin() + nom);
    EXPECT_EQ(ListerImages(dossier.chemin(), QLocale::c(), extensions), attendu);
    EXPECT_EQ(ListerImages(dossier.chemin(), QLocale::c()),
              (QStringList{dossier.chemin() + "i.bmp", dossier.chemin() + "n.jpg"}));
    // The navigation steps through the same list.
    const Deplacement suivante = NaviguerDossier(
        dossier.chemin() + "a.png", SensNavigation::Suivante, QLocale::c(), extensions);
    // The extensions must reach the navigation too: with the default two, neither a.png nor B.TIFF
    // would be in the list it steps through.
    EXPECT_EQ(suivante, (Deplacement{Deplacement::Action::Charger, dossier.chemin() + "B.TIFF"}));
    EXPECT_EQ(NaviguerDossier(dossier.chemin() + "i.bmp", SensNavigation::Suivante, QLocale::c()),
              (Deplacement{Deplacement::Action::Charger, dossier.chemin() + "n.jpg"}));
}

TEST(Listage, DossierAbsentOuSansBarreFinale) {
    EXPECT_TRUE(ListerImages("/nulle/part/", QLocale::c()).isEmpty());
    const Dossier dossier({"a.jpg"});
    // Without its final slash the folder must still give paths with one slash before the name, not
    // the folder and file names run together.
    const QString sansBarre = dossier.chemin().chopped(1);
    EXPECT_EQ(ListerImages(sansBarre, QLocale::c()), QStringList{dossier.chemin() + "a.jpg"});
}

TEST(Listage, DossierDe) {
    // The result runs up to and including the last slash. A bare name therefore gives an empty
    // string, and a path already ending in a slash comes back unchanged.
    EXPECT_EQ(DossierDe("/a/b/c.jpg"), "/a/b/");
    EXPECT_EQ(DossierDe("/c.jpg"), "/");
    EXPECT_EQ(DossierDe("c.jpg"), "");
    EXPECT_EQ(DossierDe("/a/b/"), "/a/b/");
}

TEST(Listage, IndiceSansCasse) {
    const QStringList liste = {"/d/a.jpg", "/d/A.JPG", "/d/b.jpg"};
    EXPECT_EQ(IndiceSansCasse(liste, "/d/A.JPG"), 1); // the exact spelling first
    // No entry has this exact spelling, so the first one equal without regard to case wins, at
    // index 0. The next check shows that the folder part ignores case as well.
    EXPECT_EQ(IndiceSansCasse(liste, "/d/A.jpg"), 0);
    EXPECT_EQ(IndiceSansCasse(liste, "/D/B.JPG"), 2);
    EXPECT_EQ(IndiceSansCasse(liste, "/d/c.jpg"), -1);
    EXPECT_EQ(IndiceSansCasse({}, "/d/a.jpg"), -1);
}

struct CasChoix {
    const char* nom;
    QStringList liste;
    QString courant;
    SensNavigation sens;
    Deplacement attendu;
};

const QStringList kTrois = {"/d/a.bmp", "/d/B.JPG", "/d/C.jpg"};
constexpr auto Rien = Deplacement::Action::Rien;
constexpr auto Bip = Deplacement::Action::Bip;
constexpr auto Charger = Deplacement::Action::Charger;

class Choix : public testing::TestWithParam<CasChoix> {};

TEST_P(Choix, DecideDuBouton) {
    const CasChoix& c = GetParam();
    EXPECT_EQ(ChoisirImage(c.liste, c.courant, c.sens), c.attendu);
}

// Previous or next past an end beeps, while first or last does nothing when already there, even
// with a single image. A current path in another case still finds its place: from /d/A.BMP,
// previous beeps as it would from index 0, but first loads /d/a.bmp because the spelling differs.
// A current path that is not in the list gives Rien in either direction tried, so first does not
// fall back to the start of the list.
INSTANTIATE_TEST_SUITE_P(
    Cas, Choix,
    testing::Values(
        CasChoix{"premier_precedent", kTrois, "/d/a.bmp", SensNavigation::Precedente, {Bip, {}}},
        CasChoix{
            "premier_suivant", kTrois, "/d/a.bmp", SensNavigation::Suivante, {Charger, "/d/B.JPG"}},
        CasChoix{
            "premier_dernier", kTrois, "/d/a.bmp", SensNavigation::Derniere, {Charger, "/d/C.jpg"}},
        CasChoix{"premier_premier", kTrois, "/d/a.bmp", SensNavigation::Premiere, {Rien, {}}},
        CasChoix{"dernier_suivant", kTrois, "/d/C.jpg", SensNavigation::Suivante, {Bip, {}}},
        CasChoix{"dernier_precedent",
                 kTrois,
                 "/d/C.jpg",
                 SensNavigation::Precedente,
                 {Charger, "/d/B.JPG"}},
        CasChoix{"dernier_dernier", kTrois, "/d/C.jpg", SensNavigation::Derniere, {Rien, {}}},
        CasChoix{
            "milieu_premier", kTrois, "/d/B.JPG", SensNavigation::Premiere, {Charger, "/d/a.bmp"}},
        CasChoix{"autre_casse_suivant",
                 kTrois,
                 "/D/b.jpg",
                 SensNavigation::Suivante,
                 {Charger, "/d/C.jpg"}},
        CasChoix{"autre_casse_meme_fichier",
                 kTrois,
                 "/d/A.BMP",
                 SensNavigation::Premiere,
                 {Charger, "/d/a.bmp"}},
        CasChoix{
            "autre_casse_precedent", kTrois, "/d/A.BMP", SensNavigation::Precedente, {Bip, {}}},
        CasChoix{
            "seule_precedent", {"/d/x.jpg"}, "/d/x.jpg", SensNavigation::Precedente, {Bip, {}}},
        CasChoix{"seule_suivant", {"/d/x.jpg"}, "/d/x.jpg", SensNavigation::Suivante, {Bip, {}}},
        CasChoix{"seule_premier", {"/d/x.jpg"}, "/d/x.jpg", SensNavigation::Premiere, {Rien, {}}},
        CasChoix{"seule_dernier", {"/d/x.jpg"}, "/d/x.jpg", SensNavigation::Derniere, {Rien, {}}},
        CasChoix{"absente", kTrois, "/d/z.jpg", SensNavigation::Suivante, {Rien, {}}},
        CasChoix{"absente_premier", kTrois, "/d/z.jpg", SensNavigation::Premiere, {Rien, {}}},
        CasChoix{"chemin_vide", kTrois, "", SensNavigation::Derniere, {Rien, {}}},
        CasChoix{"liste_vide", {}, "/d/a.bmp", SensNavigation::Derniere, {Rien, {}}}),
    NomDuCas<CasChoix>);

TEST(Navigation, ParcourtLeDossierDeLImageCourante) {
    const Dossier dossier({"B.JPG", "a.bmp", "C.jpg", "notes.txt"});
    const QString d = dossier.chemin();
    EXPECT_EQ(NaviguerDossier(d + "a.bmp", SensNavigation::Suivante, QLocale::c()),
              (Deplacement{Charger, d + "B.JPG"}));
    // c.JPG is matched to C.jpg, the third image, so the previous one is B.JPG.
    EXPECT_EQ(NaviguerDossier(d + "c.JPG", SensNavigation::Precedente, QLocale::c()),
              (Deplacement{Charger, d + "B.JPG"}));
    // notes.txt exists but is not a listed image, so there is no place to step from, even for
    // first.
    EXPECT_EQ(NaviguerDossier(d + "notes.txt", SensNavigation::Premiere, QLocale::c()),
              Deplacement{});
    EXPECT_EQ(NaviguerDossier("/nulle/part/a.bmp", SensNavigation::Premiere, QLocale::c()),
              Deplacement{});
    EXPECT_EQ(NaviguerDossier("", SensNavigation::Premiere, QLocale::c()), Deplacement{});
}

} // namespace

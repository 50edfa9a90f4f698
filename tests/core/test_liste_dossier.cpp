// The folder's listing kept between steps: after any change made between two steps, with no
// event loop running in between, it is what a fresh listing gives; unchanged, it is not made
// again.
#include "core/CheminFs.h"
#include "core/ListeDossier.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

namespace zelvane {
namespace {

const QStringList kExtensions = {QStringLiteral("jpg"), QStringLiteral("png")};

bool Creer(const QString& chemin) {
    QFile f(chemin);
    return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
}

// album/photos/ holding a.jpg b.png c.jpg notes.txt, in a folder of its own.
class ListeDossierTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(racine_.isValid());
        dossier_ = racine_.path() + QStringLiteral("/album/photos/");
        ASSERT_TRUE(QDir().mkpath(dossier_));
        for (const char* nom : {"a.jpg", "b.png", "c.jpg", "notes.txt"})
            ASSERT_TRUE(Creer(dossier_ + QLatin1String(nom)));
    }
    // Back to the folder as SetUp made it.
    void Refaire() {
        ASSERT_TRUE(QDir(racine_.path()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(racine_.path()));
        SetUp();
    }
    QString Chemin(const char* nom) const { return dossier_ + QLatin1String(nom); }
    QString Ailleurs(const char* nom) const { return racine_.path() + u'/' + QLatin1String(nom); }
    QStringList Fraiche() const { return ListerImages(dossier_, QLocale::c(), kExtensions); }

    QTemporaryDir racine_;
    QString dossier_;
};

TEST_F(ListeDossierTest, EgaleToujoursUneListeFraiche) {
    struct Cas {
        const char* quoi;
        std::function<bool(ListeDossierTest&)> changer;
        bool relistee;
        bool surveille = true; // false: nothing to watch after the change, listed each time
    };
    const Cas cas[] = {
        {"nothing", [](ListeDossierTest&) { return true; }, false},
        {"a picture's bytes rewritten",
         [](ListeDossierTest& t) {
             QFile f(t.Chemin("a.jpg"));
             return f.open(QIODevice::WriteOnly) && f.write("yy") == 2;
         },
         false},
        {"a file of no listed kind added",
         [](ListeDossierTest& t) { return Creer(t.Chemin("autre.txt")); }, true},
        {"a picture added", [](ListeDossierTest& t) { return Creer(t.Chemin("b2.jpg")); }, true},
        {"a picture removed", [](ListeDossierTest& t) { return QFile::remove(t.Chemin("b.png")); },
         true},
        {"a picture renamed",
         [](ListeDossierTest& t) { return QFile::rename(t.Chemin("a.jpg"), t.Chemin("z.jpg")); },
         true},
        {"renamed to a listed kind",
         [](ListeDossierTest& t) {
             return QFile::rename(t.Chemin("notes.txt"), t.Chemin("notes.png"));
         },
         true},
        {"moved in from another folder",
         [](ListeDossierTest& t) {
             return Creer(t.Ailleurs("venue.jpg")) &&
                    QFile::rename(t.Ailleurs("venue.jpg"), t.Chemin("venue.jpg"));
         },
         true},
        {"moved out to another folder",
         [](ListeDossierTest& t) {
             return QFile::rename(t.Chemin("c.jpg"), t.Ailleurs("partie.jpg"));
         },
         true},
        {"a folder added", [](ListeDossierTest& t) { return QDir().mkdir(t.Chemin("d.jpg")); },
         true},
        {"the folder replaced by another",
         [](ListeDossierTest& t) {
             return QDir().rename(t.dossier_, t.Ailleurs("ancien")) && QDir().mkdir(t.dossier_) &&
                    Creer(t.Chemin("neuve.jpg"));
         },
         true},
        // The path names another folder, and the watch of the first sees nothing of it.
        {"a parent replaced by another",
         [](ListeDossierTest& t) {
             return QDir().rename(t.Ailleurs("album"), t.Ailleurs("ancien")) &&
                    QDir().mkpath(t.dossier_) && Creer(t.Chemin("neuve.jpg"));
         },
         true},
        {"the folder removed",
         [](ListeDossierTest& t) { return QDir(t.dossier_).removeRecursively(); }, true, false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        Refaire();
        ListeDossier liste;
        ASSERT_EQ(liste.Images(dossier_, QLocale::c(), kExtensions), Fraiche());
        ASSERT_TRUE(c.changer(*this));
        const int avant = liste.Listages();
        EXPECT_EQ(liste.Images(dossier_, QLocale::c(), kExtensions), Fraiche());
        EXPECT_EQ(liste.Listages() - avant, c.relistee ? 1 : 0);
        // And again, the change seen once: kept.
        EXPECT_EQ(liste.Images(dossier_, QLocale::c(), kExtensions), Fraiche());
        EXPECT_EQ(liste.Listages() - avant, (c.relistee ? 1 : 0) + (c.surveille ? 0 : 1));
    }
}

// Other extensions, another locale or another folder: listed for them. Unwatched: listed every
// time, and right.
TEST_F(ListeDossierTest, ChaqueDemandeDifferenteEstListee) {
    ListeDossier liste;
    liste.Images(dossier_, QLocale::c(), kExtensions);
    EXPECT_EQ(liste.Images(dossier_, QLocale::c(), {QStringLiteral("jpg")}),
              ListerImages(dossier_, QLocale::c(), {QStringLiteral("jpg")}));
    EXPECT_EQ(liste.Images(dossier_, QLocale(QLocale::French), kExtensions),
              ListerImages(dossier_, QLocale(QLocale::French), kExtensions));
    ASSERT_TRUE(QDir().mkdir(racine_.path() + QStringLiteral("/autre")));
    ASSERT_TRUE(Creer(Ailleurs("autre/x.jpg")));
    EXPECT_EQ(liste.Images(racine_.path() + QStringLiteral("/autre/"), QLocale::c(), kExtensions),
              QStringList{Ailleurs("autre/x.jpg")});
    EXPECT_EQ(liste.Listages(), 4);

    ListeDossier sansVeille(false);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sansVeille.Images(dossier_, QLocale::c(), kExtensions), Fraiche());
        ASSERT_TRUE(Creer(Chemin(i == 0 ? "e.jpg" : i == 1 ? "f.jpg" : "g.jpg")));
    }
    EXPECT_EQ(sansVeille.Listages(), 3);
}

// A step from the kept listing is the step from a fresh one, a picture added just before it
// included.
TEST_F(ListeDossierTest, NavigueCommeUneListeFraiche) {
    ListeDossier liste;
    const QString a = Chemin("a.jpg");
    EXPECT_EQ(liste.Naviguer(a, SensNavigation::Suivante, QLocale::c(), kExtensions).chemin,
              Chemin("b.png"));
    ASSERT_TRUE(Creer(Chemin("a2.jpg")));
    for (const SensNavigation sens : {SensNavigation::Premiere, SensNavigation::Precedente,
                                      SensNavigation::Suivante, SensNavigation::Derniere})
        EXPECT_EQ(liste.Naviguer(a, sens, QLocale::c(), kExtensions),
                  NaviguerDossier(a, sens, QLocale::c(), kExtensions));
    EXPECT_EQ(liste.Naviguer(QString(), SensNavigation::Suivante, QLocale::c(), kExtensions),
              Deplacement{});
}

} // namespace
} // namespace zelvane

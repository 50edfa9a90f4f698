// Soak test of the viewer, offscreen: thousands of random user actions (zoom bar, keys, pans,
// rubber bands, the frames toggle, recentring, reloading, the folder's pictures, opening a
// picture, the tool window's mirrors, grey, blur and sharpen, the animation) on a folder of
// generated pictures, some of them broken. After every action the viewer's invariants hold;
// at the end the heap is no larger than after the warm-up, give or take a little.
//
// ZELVANE_ENDURANCE_ACTIONS (default 10000) and ZELVANE_ENDURANCE_GRAINE (default 1) choose the
// run: a longer one by hand, or the replay of a failing seed.

#include "app/VueImage.h"
#include "core/Geometrie.h"
#include "forms/TraitementImage_fm.h"
#include "support/Banc.h"
#include "support/Controles.h"

#include <QFile>
#include <QFileInfo>
#include <QSlider>
#include <QToolButton>
#include <QtTest>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <random>
#include <set>
#include <utility>

#include <malloc.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define ZELVANE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELVANE_ASAN 1
#endif
#endif
#ifdef ZELVANE_ASAN
// From the sanitizer runtime (GCC ships no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace zelvane;

namespace {

int Parametre(const char* nom, int defaut) {
    const char* texte = std::getenv(nom);
    const int valeur = texte != nullptr ? std::atoi(texte) : 0;
    return valeur > 0 ? valeur : defaut;
}

// Bytes in use on the heap. Under AddressSanitizer freed blocks wait in its quarantine, so the
// process's size says little there: its allocator counts the live bytes itself.
std::size_t TasUtilise() {
#ifdef ZELVANE_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

std::size_t MemoireResidente() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> champs = statm.readAll().split(' ');
    return champs.size() > 1
               ? champs[1].toULongLong() * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE))
               : 0;
}

// Selection 1, 0, 1, 2, 1, 1: the selected records are the first, third, fifth and sixth.
// Angles decrease from the reference, so every frame lies inside the picture.
const std::vector<FocaleBanc> kFocales = {
    {1, QStringLiteral("24"), 84}, {0, QStringLiteral("28"), 75}, {1, QStringLiteral("35"), 63},
    {2, QStringLiteral("50"), 46}, {1, QStringLiteral("70"), 34}, {1, QStringLiteral("200"), 12}};

// Pictures of several sizes, odd widths among them, in both formats and letter cases.
struct Image {
    const char* nom;
    int largeur;
    int hauteur;
};
const Image kImages[] = {{"a.bmp", 160, 120}, {"b.jpg", 97, 61}, {"c.BMP", 64, 200},
                         {"d.jpg", 301, 37},  {"e.bmp", 5, 3},   {"f.JPG", 240, 180}};
// Files the folder's listing offers that no reader takes.
const char* const kCasses[] = {"g.jpg", "h.bmp"};

class Endurance {
public:
    Endurance() : hasard_(static_cast<unsigned>(Parametre("ZELVANE_ENDURANCE_GRAINE", 1))) {
        for (const Image& i : kImages)
            chemins_ << banc_.EcrireImage(QString::fromLatin1(i.nom), i.largeur, i.hauteur, 3);
        Ecrire(kCasses[0], "\xFF\xD8\xFF\xE0 this JPEG stops here");
        Ecrire(kCasses[1], "BM\x10");
        for (const char* c : kCasses)
            chemins_ << banc_.chemin(QString::fromLatin1(c));
        banc_.EcrireIni(kFocales, chemins_.front(), 5);
        f_ = &banc_.Demarrer();
    }

    TfmMain& f() { return *f_; }
    Banc& banc() { return banc_; }

    int Tirage(int n) { return std::uniform_int_distribution<int>(0, n - 1)(hasard_); }

    // One random action, named in the log.
    void Action() {
        const int genre = Tirage(100);
        if (genre < 14)
            Zoom();
        else if (genre < 30)
            Touche();
        else if (genre < 45)
            Deplacer();
        else if (genre < 57)
            Bande();
        else if (genre < 64)
            Cliquer(btCadres(*f_), "btCadres");
        else if (genre < 68)
            Cliquer(btRecentrer(*f_), "btRecentrer");
        else if (genre < 71)
            Cliquer(btRecharger(*f_), "btRecharger");
        else if (genre < 81)
            Naviguer();
        else if (genre < 85)
            Ouvrir();
        else if (genre < 98)
            Retoucher();
        else
            Animer();
        QCoreApplication::processEvents();
    }

    // The invariants of the viewer's state, checked between actions. Returns the first broken
    // one, empty when all hold.
    QString Verifier() {
        TfmMain& f = *f_;
        // ListeFocSel: the records of ListeFoc whose Selection is 1, in order, shared.
        std::vector<TFoc*> selection;
        for (const auto& r : f.Modele().ListeFoc)
            if (r->Selection == 1)
                selection.push_back(r.get());
        if (selection != f.Modele().ListeFocSel)
            return QStringLiteral("ListeFocSel is not the selected sub-sequence of ListeFoc");
        if (f.Modele().ListeFoc.size() != kFocales.size() || f.Modele().ListeFocSel.size() != 4)
            return QStringLiteral("the lists changed size");
        // The zoom position indexes ListeFocSel.
        const int p = f.PositionZoom();
        if (tbZoom(f)->minimum() != 0 || tbZoom(f)->maximum() != 3 || p < 0 || p > 3)
            return QStringLiteral("zoom position %1 out of 0..%2").arg(p).arg(tbZoom(f)->maximum());
        if (f.AnimationEnCours() || f.Modele().DeplacementEnCours || f.Modele().SelectionEnCours)
            return QStringLiteral("a gesture or the animation is left running");
        if (f.Modele().Vue.bande)
            return QStringLiteral("a rubber band is left on screen");
        // The view has the picture's size, and the margins are those of that size.
        const int w = imDst(f)->largeurImage();
        const int h = imDst(f)->hauteurImage();
        if (w != f.Modele().imSrc.largeur() || h != f.Modele().imSrc.hauteur())
            return QStringLiteral("view %1 x %2, picture %3 x %4")
                .arg(w)
                .arg(h)
                .arg(f.Modele().imSrc.largeur())
                .arg(f.Modele().imSrc.hauteur());
        const int a0 = f.Modele().ListeFocSel[0]->Angle;
        for (const TFoc* r : f.Modele().ListeFocSel)
            if (r->MargeX != CalculerMarge(w, a0, r->Angle) ||
                r->MargeY != CalculerMarge(h, a0, r->Angle))
                return QStringLiteral("margins of %1mm are not those of %2 x %3")
                    .arg(r->Focale)
                    .arg(w)
                    .arg(h);
        if (btCadres(f)->isChecked() != f.Modele().CadresVisibles)
            return QStringLiteral("the toggle and CadresVisibles disagree");
        const EtatVue& vue = f.Modele().Vue;
        const TFoc* r = f.Modele().ListeFocSel[static_cast<std::size_t>(p)];
        vu_.tailles.insert({w, h});
        vu_.positions.insert(p);
        vu_.cadres += f.Modele().CadresVisibles;
        vu_.decales +=
            !f.Modele().CadresVisibles && (f.Modele().DecalageX != 0 || f.Modele().DecalageY != 0);
        if (f.Modele().CadresVisibles) {
            if (!vue.cadres || vue.cadresVue.size() != f.Modele().ListeFocSel.size())
                return QStringLiteral("the overlay does not show every frame");
            return {};
        }
        // After every redraw of the zoomed view, the offset lies within the current margins and
        // the crop is that of the current focal length, inside the picture.
        if (std::abs(f.Modele().DecalageX) > r->MargeX ||
            std::abs(f.Modele().DecalageY) > r->MargeY)
            return QStringLiteral("offset (%1, %2) outside the margins (%3, %4) at position %5")
                .arg(f.Modele().DecalageX)
                .arg(f.Modele().DecalageY)
                .arg(r->MargeX)
                .arg(r->MargeY)
                .arg(p);
        if (vue.cadres || vue.x0 != r->MargeX - f.Modele().DecalageX ||
            vue.y0 != r->MargeY - f.Modele().DecalageY || vue.largeurCrop != w - 2 * r->MargeX ||
            vue.hauteurCrop != h - 2 * r->MargeY)
            return QStringLiteral("the view shows another crop than the current one");
        if (vue.x0 < 0 || vue.y0 < 0 || vue.x0 + vue.largeurCrop > w ||
            vue.y0 + vue.hauteurCrop > h)
            return QStringLiteral("the crop leaves the picture");
        return {};
    }

    // Error boxes are expected only for the broken files.
    QString VerifierJournal() {
        for (const QString& ligne : banc_.plateforme.journal) {
            if (!ligne.startsWith(QStringLiteral("Erreur:")))
                continue;
            if (!ligne.contains(QLatin1String(kCasses[0])) &&
                !ligne.contains(QLatin1String(kCasses[1])))
                return QStringLiteral("unexpected error box: ") + ligne;
            ++vu_.erreurs;
        }
        banc_.plateforme.journal.clear();
        return {};
    }

    QString Derniers() const { return journal_.join(QStringLiteral("\n  ")); }

    // What the run went through, so that a reader can see it was not idle.
    struct Vu {
        std::set<std::pair<int, int>> tailles;
        std::set<int> positions;
        int cadres = 0;  // checks made with the overlay shown
        int decales = 0; // checks made on a zoomed view panned off centre
        int erreurs = 0; // error boxes for the broken files
    } vu_;

    // Visits every picture once with each kind of action, so that every store and cache has
    // reached its size before the heap is measured.
    void Echauffer() {
        for (int tour = 0; tour < 2; ++tour) {
            Cliquer(btNavPrem(*f_), "btNavPrem");
            for (std::size_t i = 0; i < std::size(kImages) + std::size(kCasses); ++i) {
                for (int k = 0; k < 12; ++k) {
                    Action();
                }
                Cliquer(btNavSuiv(*f_), "btNavSuiv");
                QCoreApplication::processEvents();
            }
        }
    }

private:
    void Ecrire(const char* nom, const QByteArray& octets) {
        QFile fichier(banc_.chemin(QString::fromLatin1(nom)));
        if (fichier.open(QIODevice::WriteOnly))
            fichier.write(octets);
    }

    void Noter(const QString& action) {
        journal_ << action;
        if (journal_.size() > 25)
            journal_.removeFirst();
    }

    int X() { return Tirage(imDst(*f_)->largeurImage() + 40) - 20; }
    int Y() { return Tirage(imDst(*f_)->hauteurImage() + 40) - 20; }

    void Zoom() {
        static const int kActions[] = {
            QAbstractSlider::SliderSingleStepAdd, QAbstractSlider::SliderSingleStepSub,
            QAbstractSlider::SliderPageStepAdd,   QAbstractSlider::SliderPageStepSub,
            QAbstractSlider::SliderToMinimum,     QAbstractSlider::SliderToMaximum};
        const int a = kActions[Tirage(6)];
        Noter(QStringLiteral("zoom bar action %1").arg(a));
        banc_.Glisser(a);
    }

    void Touche() {
        static const Qt::Key kTouches[] = {Qt::Key_Left, Qt::Key_Right,  Qt::Key_Up,
                                           Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown,
                                           Qt::Key_Home, Qt::Key_End,    Qt::Key_Escape};
        static const Qt::KeyboardModifiers kMods[] = {Qt::NoModifier, Qt::ControlModifier,
                                                      Qt::ControlModifier, Qt::AltModifier};
        const Qt::Key touche = kTouches[Tirage(9)];
        const Qt::KeyboardModifiers mods = kMods[Tirage(4)];
        Noter(QStringLiteral("key %1 with modifiers %2").arg(touche).arg(int(mods)));
        QTest::keyClick(tbZoom(*f_), touche, mods);
    }

    void Deplacer() {
        const int x = X();
        const int y = Y();
        Noter(QStringLiteral("pan from (%1, %2)").arg(x).arg(y));
        banc_.Souris(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, x, y);
        for (int k = Tirage(6); k > 0; --k)
            banc_.Souris(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, X(), Y());
        banc_.Souris(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, X(), Y());
    }

    void Bande() {
        const int x = X();
        const int y = Y();
        const int fin = Tirage(10);
        Noter(QStringLiteral("band from (%1, %2), end %3").arg(x).arg(y).arg(fin));
        banc_.Souris(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, x, y);
        for (int k = Tirage(6); k > 0; --k)
            banc_.Souris(QEvent::MouseMove, Qt::NoButton, Qt::RightButton, X(), Y());
        if (fin == 0) // Escape cancels it, then the button comes up
            QTest::keyClick(tbZoom(*f_), Qt::Key_Escape);
        const Qt::MouseButton bouton = fin == 1 ? Qt::MiddleButton : Qt::RightButton;
        banc_.Souris(QEvent::MouseButtonRelease, bouton, Qt::NoButton, X(), Y());
    }

    void Cliquer(QToolButton* bouton, const char* nom) {
        Noter(QString::fromLatin1(nom) + (bouton->isEnabled() ? "" : " (disabled)"));
        bouton->click(); // does nothing while disabled, as for a user
    }

    void Naviguer() {
        QToolButton* const boutons[] = {btNavPrem(*f_), btNavPrec(*f_), btNavSuiv(*f_),
                                        btNavDern(*f_)};
        const char* const noms[] = {"btNavPrem", "btNavPrec", "btNavSuiv", "btNavDern"};
        const int i = Tirage(4);
        Cliquer(boutons[i], noms[i]);
    }

    void Ouvrir() {
        const QString chemin = chemins_[Tirage(static_cast<int>(chemins_.size()))];
        Noter(QStringLiteral("open ") + QFileInfo(chemin).fileName());
        banc_.plateforme.fichiersChoisis = {chemin};
        btImage(*f_)->click();
    }

    void Retoucher() {
        TfmTraitementImage* outils = f_->FenetreOutils();
        if (outils == nullptr)
            return;
        QToolButton* const boutons[] = {
            outils->btMiroirHorizontal, outils->btMiroirVertical, outils->btMirageHaut,
            outils->btMirageBas,        outils->btMirageGauche,   outils->btMirageDroit,
            outils->btNoirEtBlanc,      outils->btFiltreFlou,     outils->btFiltreNet};
        const char* const noms[] = {"btMiroirHorizontal", "btMiroirVertical", "btMirageHaut",
                                    "btMirageBas",        "btMirageGauche",   "btMirageDroit",
                                    "btNoirEtBlanc",      "btFiltreFlou",     "btFiltreNet"};
        const int i = Tirage(9);
        Cliquer(boutons[i], noms[i]);
    }

    // A few steps of the animation, then Escape's way out: the position and the offset it
    // started from come back.
    void Animer() {
        Noter(QStringLiteral("animation"));
        if (!btAnimation(*f_)->isEnabled())
            return;
        const int position = f_->PositionZoom();
        const int x = f_->Modele().DecalageX;
        const int y = f_->Modele().DecalageY;
        btAnimation(*f_)->click();
        QTest::qWait(12);
        f_->ArreterAnimation();
        if (f_->PositionZoom() != position || f_->Modele().DecalageX != x ||
            f_->Modele().DecalageY != y)
            rompu_ = QStringLiteral("the animation did not restore the position and offset");
    }

public:
    QString rompu_; // an invariant an action found broken itself

private:
    Banc banc_;
    TfmMain* f_ = nullptr;
    QStringList chemins_;
    std::mt19937 hasard_;
    QStringList journal_;
};

} // namespace

class TestEndurance : public QObject {
    Q_OBJECT

private slots:
    void milliersDActionsSansDerive() {
        const int actions = Parametre("ZELVANE_ENDURANCE_ACTIONS", 10000);
        Endurance e;
        QVERIFY2(e.Verifier().isEmpty(), qPrintable(e.Verifier()));

        e.Echauffer();
        QCoreApplication::processEvents();
        const std::size_t tasAvant = TasUtilise();
        const std::size_t rssAvant = MemoireResidente();

        for (int i = 0; i < actions; ++i) {
            e.Action();
            QString rompu = e.rompu_.isEmpty() ? e.Verifier() : e.rompu_;
            if (rompu.isEmpty())
                rompu = e.VerifierJournal();
            if (!rompu.isEmpty())
                QFAIL(qPrintable(QStringLiteral("action %1 (seed %2): %3\nlast actions:\n  %4")
                                     .arg(i)
                                     .arg(Parametre("ZELVANE_ENDURANCE_GRAINE", 1))
                                     .arg(rompu, e.Derniers())));
        }

        QCoreApplication::processEvents();
        const std::size_t tasApres = TasUtilise();
        const std::size_t rssApres = MemoireResidente();
        std::printf(
            "%d actions: %zu picture sizes, %zu zoom positions, %d states with the overlay, "
            "%d panned off centre, %d error boxes\n",
            actions, e.vu_.tailles.size(), e.vu_.positions.size(), e.vu_.cadres, e.vu_.decales,
            e.vu_.erreurs);
        std::printf("%d actions: heap %zu KiB after warm-up, %zu KiB at the end; resident %zu KiB, "
                    "%zu KiB\n",
                    actions, tasAvant / 1024, tasApres / 1024, rssAvant / 1024, rssApres / 1024);
        // A leaked picture store or view buffer per action would add megabytes; the allowance
        // covers Qt's caches settling.
        QVERIFY2(tasApres <= tasAvant + tasAvant / 10 + (4u << 20),
                 qPrintable(QStringLiteral("heap grew from %1 to %2 KiB")
                                .arg(tasAvant / 1024)
                                .arg(tasApres / 1024)));
#ifndef ZELVANE_ASAN
        QVERIFY2(rssApres <= rssAvant + rssAvant / 4 + (32u << 20),
                 qPrintable(QStringLiteral("resident memory grew from %1 to %2 KiB")
                                .arg(rssAvant / 1024)
                                .arg(rssApres / 1024)));
#endif
    }
};

QTEST_MAIN(TestEndurance)
#include "tst_endurance.moc"

// What a full HD screen shows, at scale 1 and, with QT_SCALE_FACTOR=2, as a high-density screen
// does (960 x 540 logical pixels): the reference line whole, on the command bar or else in the
// band over the view; "Paramètres" on the screen with OK in reach, its two columns side by side
// without scrolling at scale 1; the open and save dialogs at least 60 % of the screen each way,
// every column of their list in view.
// Runs under a virtual X server with openbox, the xcb platform and the program's real dialogs; a
// timer looks at each modal window as the window manager placed it, then closes it.
#include "app/Application.h"
#include "app/Main_fm.h"
#include "forms/Parametres_fm.h"
#include "support/Banc.h"
#include "support/Controles.h"
#include "widgets/DialogueFichier.h"
#include "widgets/Plateforme.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include <functional>

using namespace zelvane;

namespace {

bool Echelle2() {
    return qEnvironmentVariable("QT_SCALE_FACTOR") == QStringLiteral("2");
}

// Hands each modal window that opens to `verifier`, then answers it with Escape's reply.
class Repondeur : public QObject {
public:
    explicit Repondeur(std::function<void(QWidget&)> verifier) : verifier_(std::move(verifier)) {
        minuterie_.setInterval(50);
        connect(&minuterie_, &QTimer::timeout, this, [this] {
            QWidget* modale = QApplication::activeModalWidget();
            if (modale == nullptr || !modale->isVisible() || modale == enCours_)
                return;
            enCours_ = modale;
            vus << modale->windowTitle();
            const auto fermer = qScopeGuard([modale] {
                if (auto* d = qobject_cast<QDialog*>(modale))
                    d->reject();
                else
                    modale->close();
            });
            verifier_(*modale);
        });
        minuterie_.start();
    }
    QStringList vus;

private:
    std::function<void(QWidget&)> verifier_;
    QPointer<QWidget> enCours_; // the window being looked at, until it goes
    QTimer minuterie_;
};

// The program's main window as start-up shows it, maximised, on a 640 x 480 picture.
TfmMain& Demarrer(Banc& banc) {
    const QString image = banc.EcrireImage(QStringLiteral("a.bmp"), 640, 480);
    banc.EcrireIni({{1, QStringLiteral("24"), 84}, {1, QStringLiteral("50"), 46}}, image);
    TfmMain& f = banc.Demarrer();
    f.showMaximized();
    return f;
}

} // namespace

class TestEcran : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY2(QGuiApplication::platformName() == QStringLiteral("xcb"),
                 "this test reads the places the window manager gives");
        PreparerApplication(*qApp);
        const int echelle = Echelle2() ? 2 : 1;
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size() * echelle, QSize(1920, 1080));
    }

    void laLigneDeReferenceEntiere() {
        Banc banc;
        TfmMain& f = Demarrer(banc);
        const QRect libre = f.screen()->availableGeometry();
        QTRY_COMPARE(pnCommandes(f)->width(), libre.width());
        const QLabel* ligne = stReference(f);
        const auto* bande = f.findChild<QLabel*>(QStringLiteral("stBandeReference"));
        QVERIFY(bande != nullptr);
        QVERIFY(!ligne->text().isEmpty());
        QTRY_COMPARE(bande->isVisible(), Echelle2());
        QCOMPARE(ligne->isVisible(), !Echelle2());
        if (Echelle2()) {
            QCOMPARE(bande->text(), ligne->text());
            QVERIFY(sbFoc(f)->viewport()->rect().contains(bande->geometry()));
            QVERIFY(bande->fontMetrics().horizontalAdvance(bande->text()) <=
                    bande->contentsRect().width());
        } else {
            QVERIFY(ligne->geometry().right() < pnCommandes(f)->width());
        }
    }

    void lesDialogues() {
        Banc banc;
        // The recording platform of the bench is put aside: the real dialogs open.
        DefinirPlateforme(nullptr);
        TfmMain& f = Demarrer(banc);
        // Something the save dialog lists too.
        banc.EcrireImage(QStringLiteral("une photo au nom assez long.jpg"), 64, 48);
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        Repondeur repondeur([](QWidget& w) {
            const QRect libre = w.screen()->availableGeometry();
            // The frame as the window manager drew it, once it did.
            QTRY_VERIFY2(w.frameGeometry() != w.geometry(), qPrintable(w.windowTitle()));
            QVERIFY2(libre.contains(w.frameGeometry()), qPrintable(w.windowTitle()));
            if (auto* p = qobject_cast<TfmParametres*>(&w)) {
                QVERIFY(p->btOK->isVisible());
                QVERIFY(
                    p->rect().contains(QRect(p->btOK->mapTo(p, QPoint(0, 0)), p->btOK->size())));
                const bool defile =
                    p->findChild<QScrollArea*>(QStringLiteral("zoneDefilement")) != nullptr;
                QCOMPARE(defile, Echelle2());
                if (!defile)
                    QCOMPARE(p->size(), QSize(2 * TfmParametres::kGaucheColonne, 533));
            } else if (auto* d = qobject_cast<QFileDialog*>(&w)) {
                QVERIFY(d->width() >= libre.width() * kPartEcranDialogueFichier);
                QVERIFY(d->height() >= libre.height() * kPartEcranDialogueFichier);
                // Every column of the list in view, none pushed out to the right.
                const auto* liste = d->findChild<QTreeView*>(QStringLiteral("treeView"));
                QVERIFY(liste != nullptr);
                QTRY_VERIFY(liste->model()->rowCount(liste->rootIndex()) > 0);
                QTRY_VERIFY(liste->header()->length() <= liste->viewport()->width());
                QVERIFY(libre.contains(d->frameGeometry()));
            }
        });
        btParametres(f)->click();
        btImage(f)->click();
        btEnregistrer(f)->click();
        QCOMPARE(repondeur.vus, (QStringList{QStringLiteral("Paramètres"),
                                             QStringLiteral("Ouverture de l'image de référence"),
                                             QStringLiteral("Enregistrer l'image")}));
    }
};

QTEST_MAIN(TestEcran)
#include "tst_ecran.moc"

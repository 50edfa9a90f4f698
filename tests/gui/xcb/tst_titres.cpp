// The captions the window manager really shows, read back from the X server: no window may
// carry more than its own caption (Qt appends the application's display name when one is set).
// Runs under a virtual X server with the xcb platform and the program's own message boxes and
// dialogs; a timer answers each modal window once its caption is read.
#include "app/Application.h"
#include "app/Main_fm.h"
#include "base/Erreur.h"
#include "forms/TraitementImage_fm.h"
#include "support/Banc.h"
#include "support/Controles.h"
#include "widgets/Plateforme.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace zelvane;

namespace {

// _NET_WM_NAME of a window as the X server holds it; "(absent)" when the property is not set.
QString NomFenetre(QWidget* fenetre) {
    QProcess xprop;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    xprop.setProcessEnvironment(env);
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-notype"), QStringLiteral("-id"),
                 QString::number(fenetre->winId()), QStringLiteral("_NET_WM_NAME")});
    if (!xprop.waitForFinished(10000))
        return QStringLiteral("(xprop failed)");
    const QString sortie = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    const qsizetype debut = sortie.indexOf(u'"');
    if (debut < 0)
        return QStringLiteral("(absent)");
    return sortie.mid(debut + 1, sortie.lastIndexOf(u'"') - debut - 1);
}

// Reads the caption of each modal window that opens, then answers it with Escape's reply.
class Repondeur : public QObject {
public:
    Repondeur() {
        minuterie_.setInterval(20);
        connect(&minuterie_, &QTimer::timeout, this, [this] {
            QWidget* modale = QApplication::activeModalWidget();
            if (modale == nullptr || !modale->isVisible())
                return;
            lus << NomFenetre(modale);
            if (auto* d = qobject_cast<QDialog*>(modale))
                d->reject();
            else
                modale->close();
        });
        minuterie_.start();
    }
    QStringList lus;

private:
    QTimer minuterie_;
};

} // namespace

class TestTitres : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY2(QGuiApplication::platformName() == QStringLiteral("xcb"),
                 "this test reads the captions from a real X server");
        PreparerApplication(*qApp);
    }

    void chaqueFenetreNePorteQueSaLegende() {
        Banc banc;
        // The recording platform of the bench is put aside: the real boxes and dialogs open.
        DefinirPlateforme(nullptr);
        const QString image = banc.EcrireImage(QStringLiteral("a.bmp"), 320, 240);
        banc.EcrireIni({{1, QStringLiteral("24"), 84}, {1, QStringLiteral("50"), 46}}, image);
        TfmMain& f = banc.Demarrer();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCOMPARE(NomFenetre(&f), QStringLiteral("Zelvane, version 1.00 - [%1]").arg(image));
        QVERIFY(f.FenetreOutils() != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(f.FenetreOutils()));
        const QString outils = NomFenetre(f.FenetreOutils());
        QVERIFY2(outils.isEmpty() || outils == QStringLiteral("(absent)"), qPrintable(outils));

        Repondeur repondeur;
        btParametres(f)->click();
        for (QToolButton* b :
             {f.FenetreOutils()->btContrasteLuminosite, f.FenetreOutils()->btEffetsCouleurs,
              f.FenetreOutils()->btAffecterCouleurSi, f.FenetreOutils()->btFiltrePerso})
            b->click();
        btImage(f)->click();
        Garder(&f, [] { throw Erreur("Erreur d'essai"); });
        f.Modele().Modifie = true;
        f.close();
        QCOMPARE(repondeur.lus,
                 QStringList({QStringLiteral("Paramètres"), QStringLiteral("Contraste, Luminosité"),
                              QStringLiteral("Effets de couleurs"),
                              QStringLiteral("Affecter couleur si..."),
                              QStringLiteral("Filtre personnel"),
                              QStringLiteral("Ouverture de l'image de référence"),
                              QStringLiteral("Zelvane"), QStringLiteral("Attention")}));
    }

    void leRefusDeDemarrer() {
        Banc banc;
        DefinirPlateforme(nullptr);
        banc.EcrireIni({{1, QStringLiteral("24"), 84}});
        Repondeur repondeur;
        TfmMain f(banc.ini());
        QVERIFY(!f.FormCreate());
        QCOMPARE(repondeur.lus, QStringList{QStringLiteral("STOP")});
    }
};

QTEST_MAIN(TestTitres)
#include "tst_titres.moc"

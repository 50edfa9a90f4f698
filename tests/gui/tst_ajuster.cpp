// The fitted view: the "A&juster" toggle, the nAjuster key's round trip through the exit save
// (an old file without it saved as before), refitting on resize, and the mouse working in
// picture pixels through the scale.
#include "app/VueImage.h"
#include "base/Ajustement.h"
#include "support/Banc.h"
#include "support/Controles.h"

#include <QFile>
#include <QFrame>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QtTest>

using namespace zelvane;

namespace {

const std::vector<FocaleBanc> kFocales = {
    {1, QStringLiteral("24"), 75}, {1, QStringLiteral("50"), 46}, {1, QStringLiteral("135"), 25}};

QByteArray Lire(const QString& chemin) {
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Ecrire(const QString& chemin, const QByteArray& contenu) {
    QFile f(chemin);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(contenu);
}

} // namespace

class TestAjuster : public QObject {
    Q_OBJECT

private slots:
    void boutonALaPlacePrevueSansFocus() {
        Banc banc;
        banc.EcrireIni(kFocales, banc.EcrireImage(QStringLiteral("a.bmp"), 1600, 1200));
        TfmMain& f = banc.Demarrer();
        QCOMPARE(btAjuster(f)->geometry(), QRect(792, 8, 65, 25));
        QCOMPARE(btAjuster(f)->parentWidget(), static_cast<QWidget*>(pnCommandes(f)));
        QCOMPARE(btAjuster(f)->text(), QStringLiteral("A&juster"));
        QCOMPARE(btAjuster(f)->focusPolicy(), Qt::NoFocus);
        QVERIFY(btAjuster(f)->isCheckable());
        // No key: the original view, one picture pixel per device pixel.
        QVERIFY(!btAjuster(f)->isChecked());
        QVERIFY(!imDst(f)->ajuster());
        QCOMPARE(imDst(f)->ajustement().echelle, 1.0);
    }

    // Down: the whole picture fitted to the scroll box, centred; Modifie set; focus on the zoom
    // bar. Resizing refits. Up again: 1:1.
    void basculeEtReajuste() {
        Banc banc;
        banc.EcrireIni(kFocales, banc.EcrireImage(QStringLiteral("a.bmp"), 1600, 1200));
        TfmMain& f = banc.Demarrer();
        f.resize(900, 700);
        QCoreApplication::processEvents();
        QVERIFY(!f.Modele().Modifie);
        btAjuster(f)->click();
        QVERIFY(btAjuster(f)->isChecked());
        QVERIFY(f.Modele().Modifie);
        QCOMPARE(f.focusWidget(), static_cast<QWidget*>(tbZoom(f)));
        QVERIFY(imDst(f)->ajuster());
        const QSize zone = sbFoc(f)->viewport()->size();
        const qreal ratio = imDst(f)->devicePixelRatioF();
        auto attendu = [&](const QSize& z) {
            return CalculerAjustement(1600, 1200, static_cast<int>(z.width() * ratio),
                                      static_cast<int>(z.height() * ratio));
        };
        QCOMPARE(imDst(f)->ajustement().echelle, attendu(zone).echelle);
        QCOMPARE(imDst(f)->ajustement().gauche, attendu(zone).gauche);
        QVERIFY(imDst(f)->ajustement().echelle < 1);
        // The captured view: the picture's band centred, window colour around it.
        const QImage vue = imDst(f)->Capture();
        QCOMPARE(vue.size(), zone * ratio);

        f.resize(700, 500);
        QCoreApplication::processEvents();
        const QSize petite = sbFoc(f)->viewport()->size();
        QVERIFY(petite != zone);
        QCOMPARE(imDst(f)->ajustement().echelle, attendu(petite).echelle);
        QCOMPARE(imDst(f)->ajustement().haut, attendu(petite).haut);

        btAjuster(f)->click();
        QVERIFY(!imDst(f)->ajuster());
        QCOMPARE(imDst(f)->ajustement().echelle, 1.0);
        QCOMPARE(imDst(f)->Capture().size(), QSize(1600, 1200));
    }

    // Fitted, a band drawn on screen is the band in picture pixels: floor((p - origin) / scale).
    void sourisEnPixelsDImage() {
        Banc banc;
        banc.EcrireIni(kFocales, banc.EcrireImage(QStringLiteral("a.bmp"), 1600, 1200));
        TfmMain& f = banc.Demarrer();
        f.resize(900, 700);
        btAjuster(f)->click();
        QCoreApplication::processEvents();
        const Ajustement a = imDst(f)->ajustement();
        const int x1 = a.gauche + 40, y1 = a.haut + 30, x2 = a.gauche + 200;
        banc.Souris(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, x1, y1);
        banc.Souris(QEvent::MouseMove, Qt::NoButton, Qt::RightButton, x2, y1 + 5);
        const EtatVue& e = f.Modele().Vue;
        QVERIFY(e.bande);
        QCOMPARE(e.bx1, VersImage(x1, a.gauche, a.echelle));
        QCOMPARE(e.by1, VersImage(y1, a.haut, a.echelle));
        QCOMPARE(e.bx2, VersImage(x2, a.gauche, a.echelle));
        banc.Souris(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, x2, y1 + 5);
    }

    // The key: absent, the file is saved as before; changed, written after nNbFoc and read back;
    // once in the file, kept and rewritten.
    void cleAllerRetour() {
        Banc banc;
        const QString image = banc.EcrireImage(QStringLiteral("a.bmp"), 1600, 1200);
        banc.EcrireIni(kFocales, image);
        const QByteArray ancien = Lire(banc.ini());
        {
            banc.plateforme.reponsesOuiNon = {true};
            TfmMain& f = banc.Demarrer();
            f.Modele().Modifie = true; // a change elsewhere: the exit save runs
            QVERIFY(f.close());
            QCOMPARE(Lire(banc.ini()), ancien);
        }
        {
            banc.plateforme.reponsesOuiNon = {true};
            TfmMain& f = banc.Demarrer();
            btAjuster(f)->click();
            QVERIFY(f.close());
            QByteArray attendu = ancien;
            attendu.replace("nNbFoc=3\r\n", "nNbFoc=3\r\nnAjuster=1\r\n");
            QCOMPARE(Lire(banc.ini()), attendu);
        }
        {
            TfmMain& f = banc.Demarrer();
            QVERIFY(btAjuster(f)->isChecked());
            QVERIFY(imDst(f)->ajuster());
            QVERIFY(!f.Modele().Modifie);
            banc.plateforme.reponsesOuiNon = {true};
            btAjuster(f)->click();
            QVERIFY(f.close());
            QVERIFY(Lire(banc.ini()).contains("nNbFoc=3\r\nnAjuster=0\r\n"));
        }
        {
            // In the file, unchanged, saved for another reason: kept as it is.
            banc.plateforme.reponsesOuiNon = {true};
            TfmMain& f = banc.Demarrer();
            QVERIFY(!btAjuster(f)->isChecked());
            f.Modele().Modifie = true;
            QVERIFY(f.close());
            QVERIFY(Lire(banc.ini()).contains("nNbFoc=3\r\nnAjuster=0\r\n"));
        }
        // Any value but 0 is the fitted view.
        QByteArray avecDeux = Lire(banc.ini());
        avecDeux.replace("nAjuster=0", "nAjuster=2");
        Ecrire(banc.ini(), avecDeux);
        QVERIFY(btAjuster(banc.Demarrer())->isChecked());
    }
};

QTEST_MAIN(TestAjuster)
#include "tst_ajuster.moc"

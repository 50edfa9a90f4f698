// The fitted view: the "A&juster" toggle, the nAjuster key's round trip through the exit save
// (an old file without it saved as before), refitting on resize, and the mouse working in
// picture pixels through the scale.
#include "app/VueImage.h"
#include "base/Ajustement.h"
#include "support/Banc.h"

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
        QCOMPARE(f.btAjuster->geometry(), QRect(792, 8, 65, 25));
        QCOMPARE(f.btAjuster->parentWidget(), static_cast<QWidget*>(f.pnCommandes));
        QCOMPARE(f.btAjuster->text(), QStringLiteral("A&juster"));
        QCOMPARE(f.btAjuster->focusPolicy(), Qt::NoFocus);
        QVERIFY(f.btAjuster->isCheckable());
        // No key: the original view, one picture pixel per device pixel.
        QVERIFY(!f.btAjuster->isChecked());
        QVERIFY(!f.imDst->ajuster());
        QCOMPARE(f.imDst->ajustement().echelle, 1.0);
    }

    // Down: the whole picture fitted to the scroll box, centred; Modifie set; focus on the zoom
    // bar. Resizing refits. Up again: 1:1.
    void basculeEtReajuste() {
        Banc banc;
        banc.EcrireIni(kFocales, banc.EcrireImage(QStringLiteral("a.bmp"), 1600, 1200));
        TfmMain& f = banc.Demarrer();
        f.resize(900, 700);
        QCoreApplication::processEvents();
        QVERIFY(!f.Modifie);
        f.btAjuster->click();
        QVERIFY(f.btAjuster->isChecked());
        QVERIFY(f.Modifie);
        QCOMPARE(f.focusWidget(), static_cast<QWidget*>(f.tbZoom));
        QVERIFY(f.imDst->ajuster());
        const QSize zone = f.sbFoc->viewport()->size();
        const qreal ratio = f.imDst->devicePixelRatioF();
        auto attendu = [&](const QSize& z) {
            return CalculerAjustement(1600, 1200, static_cast<int>(z.width() * ratio),
                                      static_cast<int>(z.height() * ratio));
        };
        QCOMPARE(f.imDst->ajustement().echelle, attendu(zone).echelle);
        QCOMPARE(f.imDst->ajustement().gauche, attendu(zone).gauche);
        QVERIFY(f.imDst->ajustement().echelle < 1);
        // The captured view: the picture's band centred, window colour around it.
        const QImage vue = f.imDst->Capture();
        QCOMPARE(vue.size(), zone * ratio);

        f.resize(700, 500);
        QCoreApplication::processEvents();
        const QSize petite = f.sbFoc->viewport()->size();
        QVERIFY(petite != zone);
        QCOMPARE(f.imDst->ajustement().echelle, attendu(petite).echelle);
        QCOMPARE(f.imDst->ajustement().haut, attendu(petite).haut);

        f.btAjuster->click();
        QVERIFY(!f.imDst->ajuster());
        QCOMPARE(f.imDst->ajustement().echelle, 1.0);
        QCOMPARE(f.imDst->Capture().size(), QSize(1600, 1200));
    }

    // Fitted, a band drawn on screen is the band in picture pixels: floor((p - origin) / scale).
    void sourisEnPixelsDImage() {
        Banc banc;
        banc.EcrireIni(kFocales, banc.EcrireImage(QStringLiteral("a.bmp"), 1600, 1200));
        TfmMain& f = banc.Demarrer();
        f.resize(900, 700);
        f.btAjuster->click();
        QCoreApplication::processEvents();
        const Ajustement a = f.imDst->ajustement();
        const int x1 = a.gauche + 40, y1 = a.haut + 30, x2 = a.gauche + 200;
        banc.Souris(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, x1, y1);
        banc.Souris(QEvent::MouseMove, Qt::NoButton, Qt::RightButton, x2, y1 + 5);
        const EtatVue& e = f.etatVue();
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
            f.Modifie = true; // a change elsewhere: the exit save runs
            QVERIFY(f.close());
            QCOMPARE(Lire(banc.ini()), ancien);
        }
        {
            banc.plateforme.reponsesOuiNon = {true};
            TfmMain& f = banc.Demarrer();
            f.btAjuster->click();
            QVERIFY(f.close());
            QByteArray attendu = ancien;
            attendu.replace("nNbFoc=3\r\n", "nNbFoc=3\r\nnAjuster=1\r\n");
            QCOMPARE(Lire(banc.ini()), attendu);
        }
        {
            TfmMain& f = banc.Demarrer();
            QVERIFY(f.btAjuster->isChecked());
            QVERIFY(f.imDst->ajuster());
            QVERIFY(!f.Modifie);
            banc.plateforme.reponsesOuiNon = {true};
            f.btAjuster->click();
            QVERIFY(f.close());
            QVERIFY(Lire(banc.ini()).contains("nNbFoc=3\r\nnAjuster=0\r\n"));
        }
        {
            // In the file, unchanged, saved for another reason: kept as it is.
            banc.plateforme.reponsesOuiNon = {true};
            TfmMain& f = banc.Demarrer();
            QVERIFY(!f.btAjuster->isChecked());
            f.Modifie = true;
            QVERIFY(f.close());
            QVERIFY(Lire(banc.ini()).contains("nNbFoc=3\r\nnAjuster=0\r\n"));
        }
        // Any value but 0 is the fitted view.
        QByteArray avecDeux = Lire(banc.ini());
        avecDeux.replace("nAjuster=0", "nAjuster=2");
        Ecrire(banc.ini(), avecDeux);
        QVERIFY(banc.Demarrer().btAjuster->isChecked());
    }
};

QTEST_MAIN(TestAjuster)
#include "tst_ajuster.moc"

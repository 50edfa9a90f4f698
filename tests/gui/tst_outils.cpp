// The tool window: when it exists, how its buttons follow the frames toggle, and a click
// running its operation on the picture and redrawing the view at the current crop.
#include "app/VueImage.h"
#include "forms/FiltrePerso_fm.h"
#include "forms/TraitementImage_fm.h"
#include "imaging/retouche/Filtres.h"
#include "support/Banc.h"
#include "support/Controles.h"

#include <QFile>
#include <QSlider>
#include <QToolButton>
#include <QtTest>

using namespace zelvane;

namespace {

// Two entries give the zoom bar positions 0 and 1, so a single step from the start reaches the 50
// mm crop.
const std::vector<FocaleBanc> kFocales = {{1, QStringLiteral("24"), 75},
                                          {1, QStringLiteral("50"), 46}};

// The bevels are left out because they stay enabled while the toggle is down. A button missing
// from this list would escape the toggle test.
QList<QToolButton*> Boutons(TfmTraitementImage& outils) {
    return {outils.btMiroirHorizontal,  outils.btMiroirVertical,      outils.btMirageHaut,
            outils.btMirageBas,         outils.btMirageGauche,        outils.btMirageDroit,
            outils.btNoirEtBlanc,       outils.btContrasteLuminosite, outils.btEffetsCouleurs,
            outils.btAffecterCouleurSi, outils.btFiltreFlou,          outils.btFiltreNet,
            outils.btFiltrePerso};
}

} // namespace

// Each test builds its own bench in a fixed order: picture, then the ini that names it, then the
// start, which decides whether the tool window exists.
class TestOutils : public QObject {
    Q_OBJECT

private slots:
    // The last two rows differ in the ini: one names no picture, the other names a file that was
    // never written.
    void existeSeulementAvecUneImageAuDemarrage_data() {
        QTest::addColumn<QString>("image");
        QTest::addColumn<bool>("existe");
        QTest::newRow("image chargée") << QStringLiteral("a.bmp") << true;
        QTest::newRow("pas d'image") << QString() << false;
        QTest::newRow("image absente") << QStringLiteral("absente.bmp") << false;
    }
    void existeSeulementAvecUneImageAuDemarrage() {
        QFETCH(QString, image);
        QFETCH(bool, existe);
        Banc banc;
        banc.EcrireImage(QStringLiteral("a.bmp"), 64, 48);
        const QString b = banc.EcrireImage(QStringLiteral("b.bmp"), 32, 24);
        banc.EcrireIni(kFocales, image.isEmpty() ? QString() : banc.chemin(image));
        TfmMain& f = banc.Demarrer();
        QCOMPARE(f.FenetreOutils() != nullptr, existe);
        // Opening a picture later never creates it.
        banc.plateforme.fichiersChoisis = {b};
        // The file to open is set beforehand, and b.bmp exists in every row, so a window still
        // absent here is not due to a failed choice of file.
        btImage(f)->click();
        QCOMPARE(f.FenetreOutils() != nullptr, existe);
        if (!existe)
            return;
        TfmTraitementImage& outils = *f.FenetreOutils();
        QCOMPARE(outils.width(), 49);
        QCOMPARE(outils.height(), 201);
        QVERIFY(outils.windowTitle().isEmpty());
        QVERIFY(outils.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!outils.windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QCOMPARE(outils.btMiroirVertical->geometry(), QRect(24, 0, 25, 25));
        // The last button ends at 176 + 25 = 201, the window's height, and the right column at 24
        // + 25 = 49, its width. The columns share the pixel column at x = 24.
        QCOMPARE(outils.btFiltrePerso->geometry(), QRect(0, 176, 25, 25));
        QCOMPARE(outils.btContrasteLuminosite->toolTip(),
                 QStringLiteral("Contraste, Luminosité..."));
        QCOMPARE(outils.Bevel3->geometry(), QRect(0, 115, 49, 14));
    }

    void boutonsSuiventLaBascule() {
        Banc banc;
        banc.EcrireIni(kFocales, banc.EcrireImage(QStringLiteral("a.bmp"), 64, 48));
        TfmMain& f = banc.Demarrer();
        QVERIFY(f.FenetreOutils() != nullptr);
        const auto boutons = Boutons(*f.FenetreOutils());
        // The toggle starts up, so the first click puts it down and disables the buttons, and the
        // second enables them again.
        for (bool bas : {true, false}) {
            btCadres(f)->click();
            for (QToolButton* b : boutons)
                QCOMPARE(b->isEnabled(), !bas);
            // In Qt a disabled parent disables its children, so an enabled bevel shows that the
            // buttons are switched one by one and not through their window.
            QVERIFY(f.FenetreOutils()->Bevel1->isEnabled());
        }
        // A new picture while the toggle is down enables them again.
        btCadres(f)->click();
        banc.plateforme.fichiersChoisis = {banc.EcrireImage(QStringLiteral("b.bmp"), 32, 24)};
        btImage(f)->click();
        for (QToolButton* b : boutons)
            QVERIFY(b->isEnabled());
    }

    void unClicRedessineLaVueAuRecadrageCourant() {
        Banc banc;
        // 5 pixels wide: 15 bytes of pixels and one padding byte per row.
        const QString image = banc.EcrireImage(QStringLiteral("a.bmp"), 5, 3);
        banc.EcrireIni(kFocales, image);
        TfmMain& f = banc.Demarrer();
        QCOMPARE(f.Modele().imSrc.octetsParLigne(), 16);
        tbZoom(f)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        // Lets work queued by the slider step finish before the view's state is copied for the
        // comparison.
        QCoreApplication::processEvents();
        const EtatVue avant = f.Modele().Vue;
        f.FenetreOutils()->btMiroirHorizontal->click();
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x) {
                const QRgb attendu = Banc::Motif(4 - x, y, 0);
                // Pixels are three bytes, blue first, so p[2] is red. At x = 4 the pixel takes
                // bytes 12 to 14, just before the padding.
                const std::uint8_t* p = f.Modele().imSrc.ligne(y) + 3 * x;
                QCOMPARE(qRgb(p[2], p[1], p[0]), attendu);
            }
            // Reversing the whole 16-byte row instead of its five pixels would bring pixel data
            // into this last byte.
            QCOMPARE(f.Modele().imSrc.ligne(y)[15], std::uint8_t{0});
        }
        // Same crop, retouched picture.
        QCOMPARE(f.Modele().Vue.x0, avant.x0);
        QCOMPARE(f.Modele().Vue.largeurCrop, avant.largeurCrop);
        QCOMPARE(tbZoom(f)->value(), 1);
        const QImage vue = imDst(f)->Capture();
        // The view's corner shows column x0 of the mirrored picture, which was column 4 - x0
        // before: 3 for an x0 of 1. The mask drops alpha, which plays no part here.
        QCOMPARE(vue.pixel(0, 0) & 0xFFFFFFu, Banc::Motif(4 - avant.x0, avant.y0, 0) & 0xFFFFFFu);

        // Filters beep when they are done.
        banc.plateforme.journal.clear();
        // Comparing with the whole journal also rules out a second beep or an error message.
        f.FenetreOutils()->btFiltreFlou->click();
        QCOMPARE(banc.plateforme.journal, QStringList{QStringLiteral("Bip")});
    }

    void operationADialogue_data() {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("lectureSeule");
        QTest::newRow("OK") << true << false;
        QTest::newRow("Annuler") << false << false;
        QTest::newRow("écriture impossible") << true << true;
    }
    void operationADialogue() {
        QFETCH(bool, ok);
        QFETCH(bool, lectureSeule);
        Banc banc;
        banc.EcrireIni(kFocales, banc.EcrireImage(QStringLiteral("a.bmp"), 9, 7));
        TfmMain& f = banc.Demarrer();
        std::vector<std::uint8_t> attendu(f.Modele().imSrc.octets(),
                                          f.Modele().imSrc.octets() + f.Modele().imSrc.taille());
        // The expected bytes come from the built-in blur run on the copy. The custom filter given
        // the same kernel must match them byte for byte, row padding included. In the other rows
        // the copy stays as loaded.
        if (ok && !lectureSeule)
            FiltreFlou(f.Modele().imSrc.largeur(), f.Modele().imSrc.hauteur(),
                       f.Modele().imSrc.octetsParLigne(), attendu.data());
        // Done only after the start, so the program has already read its ini and only the later
        // write fails.
        if (lectureSeule)
            QVERIFY(QFile::setPermissions(banc.ini(), QFileDevice::ReadOwner));
        // Stands in for the user when a dialog opens, so it must be set before the click. Any
        // other dialog gets 0, the value of QDialog::Rejected.
        banc.plateforme.dialogue = [ok](QWidget* d) {
            auto* dialogue = qobject_cast<TfmFiltrePerso*>(d);
            if (dialogue == nullptr)
                return 0;
            dialogue->AffecterCoefficients(NoyauFlou);
            dialogue->done(ok ? QDialog::Accepted : QDialog::Rejected);
            return dialogue->result();
        };
        f.FenetreOutils()->btFiltrePerso->click();
        QVERIFY(std::equal(attendu.begin(), attendu.end(), f.Modele().imSrc.octets()));
        QCOMPARE(banc.plateforme.journal.contains(QStringLiteral("Bip")), ok && !lectureSeule);
        // A cancelled dialog must give neither beep nor error, whereas a failed write gives
        // exactly one error and leaves the picture alone.
        QCOMPARE(banc.plateforme.compter(QStringLiteral("Erreur: Ne peut écrire dans ")),
                 lectureSeule ? 1 : 0);
    }

    void unBoutonEtrangerNeFaitRien() {
        Banc banc;
        banc.EcrireIni(kFocales, banc.EcrireImage(QStringLiteral("a.bmp"), 8, 8));
        TfmMain& f = banc.Demarrer();
        const std::vector<std::uint8_t> avant(
            f.Modele().imSrc.octets(), f.Modele().imSrc.octets() + f.Modele().imSrc.taille());
        // The operation is picked by the button passed in. One from the main window and a null
        // pointer must both match nothing.
        f.LancerOperation(btRecentrer(f));
        f.LancerOperation(nullptr);
        QVERIFY(std::equal(avant.begin(), avant.end(), f.Modele().imSrc.octets()));
        // The journal is not cleared beforehand, so this also requires a start without any
        // message.
        QVERIFY(banc.plateforme.journal.isEmpty());
    }
};

QTEST_MAIN(TestOutils)
#include "tst_outils.moc"

// Mouse gestures, keyboard commands and the animation, through real events.
#include "app/VueImage.h"
#include "support/Banc.h"
#include "support/Controles.h"

#include <QFrame>
#include <QSignalSpy>
#include <QSlider>
#include <QToolButton>
#include <QtTest>

using namespace zelvane;

namespace {

// 1000 x 750 with angles 60, 40, 30, 20: margins X 0, 166, 250, 333 and Y 0, 125, 187, 250.
const std::vector<FocaleBanc> kFocales = {{1, QStringLiteral("35"), 60},
                                          {1, QStringLiteral("50"), 40},
                                          {1, QStringLiteral("70"), 30},
                                          {1, QStringLiteral("105"), 20}};

// Shared set-up for most tests: one 1000 x 750 picture, the four focal lengths and a started form.
// The helpers send their input through the bench or QTest, so a test exercises the form's event
// handling and then reads the result from its model.
struct Montage {
    Banc banc;
    TfmMain* f = nullptr;
    // Order matters: the picture is written first because the ini names it, and both must be on
    // disk before Demarrer starts the form.
    explicit Montage(int delai = 50) {
        const QString image = banc.EcrireImage(QStringLiteral("a.bmp"), 1000, 750);
        banc.EcrireIni(kFocales, image, delai);
        f = &banc.Demarrer();
    }
    // Sets the bar, then calls its change handler directly, so the test does not depend on a
    // signal to bring the view up to date.
    void Position(int p) {
        f->DefinirPositionZoom(p);
        f->tbZoomChange();
    }
    // Plays a whole right-button band: press at (x1, y1), one move per entry of xs, then release
    // at the last x, or at x1 when xs is empty. The moves carry y = 999 and the release y = 0,
    // values unrelated to the expected corner, so a result that followed the mouse's y would fail.
    void Bande(int x1, int y1, const std::vector<int>& xs, Qt::MouseButton fin = Qt::RightButton) {
        banc.Souris(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, x1, y1);
        for (int x : xs)
            banc.Souris(QEvent::MouseMove, Qt::NoButton, Qt::RightButton, x, 999);
        banc.Souris(QEvent::MouseButtonRelease, fin, Qt::NoButton, xs.empty() ? x1 : xs.back(), 0);
    }
    // Keys go to the zoom bar, a slider that reacts to arrows, Home, End and the page keys by
    // itself. A bar that keeps its value therefore proves that the form took the key first.
    void Touche(int touche, Qt::KeyboardModifiers mods) {
        QTest::keyClick(tbZoom(*f), static_cast<Qt::Key>(touche), mods);
    }
};

} // namespace

// QtTest runs each private slot as a test, once per row when a matching _data slot exists. Every
// test builds its own bench, so no position, offset or journal carries over to the next.
class TestSourisClavier : public QObject {
    Q_OBJECT

private slots:
    // The values of each row must follow the order and types of these columns, while the test
    // fetches them by name.
    void bandeChoisitLaFocale_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("x1");
        QTest::addColumn<int>("y1");
        QTest::addColumn<QList<int>>("mouvements");
        QTest::addColumn<int>("coinY");
        QTest::addColumn<int>("choix");
        QTest::addColumn<int>("decalageX");
        QTest::addColumn<int>("decalageY");
        QTest::addColumn<bool>("bip");

        // From 101 to 600 inclusive: 500 moves of one pixel, ending where the single-move row
        // ends.
        QList<int> pixelAPixel;
        for (int x = 101; x <= 600; ++x)
            pixelAPixel << x;
        // The band is 500 wide, so 500 * 750 / 1000 = 375 high, and its corner falls at 50 + 375 =
        // 425. Half the width matches ratio 30 / 60, position 2. Its centre (350, 237.5) lies 150
        // and 137.5 from the picture's centre (500, 375), hence offsets 150 and 137.
        QTest::newRow("P=0 en un mouvement")
            << 0 << 100 << 50 << QList<int>{600} << 425 << 2 << 150 << 137 << false;
        // Each one-pixel move is worth 0.75 in height but lowers the corner by a whole pixel, so
        // 500 moves reach 50 + 500 = 550 instead of 425. Choice and offsets equal those of the
        // previous row: they must not depend on this accumulated corner.
        QTest::newRow("P=0 en 500 mouvements")
            << 0 << 100 << 50 << pixelAPixel << 550 << 2 << 150 << 137 << false;
        // Starts from an already zoomed view: 300 wide gives 225 high, corner 275, and the band
        // leads to the last position.
        QTest::newRow("P=1") << 1 << 100 << 50 << QList<int>{400} << 275 << 3 << 155 << 133
                             << false;
        // A band as wide as the view asks for no closer focal length: the position stays at 0 and
        // the refusal is a beep.
        QTest::newRow("toute la largeur")
            << 0 << 0 << 0 << QList<int>{1000} << 750 << 0 << 0 << 0 << true;
        // Position 3 is the last one, so even a narrow band has nowhere to go: beep, and the
        // offsets stay at 0.
        QTest::newRow("dernière position")
            << 3 << 100 << 50 << QList<int>{200} << 125 << 3 << 0 << 0 << true;
        // With no move the corner stays at the press point, y = 50, and the click is ignored
        // without a beep.
        QTest::newRow("clic sans bouger")
            << 0 << 100 << 50 << QList<int>{} << 50 << 0 << 0 << 0 << false;
        // One pixel of width already moves the corner, from 50 to 51, yet still counts as a click:
        // no zoom and no beep.
        QTest::newRow("un pixel de large")
            << 0 << 100 << 50 << QList<int>{101} << 51 << 0 << 0 << 0 << false;
    }
    void bandeChoisitLaFocale() {
        QFETCH(int, position);
        QFETCH(int, x1);
        QFETCH(int, y1);
        QFETCH(QList<int>, mouvements);
        QFETCH(int, coinY);
        QFETCH(int, choix);
        QFETCH(int, decalageX);
        QFETCH(int, decalageY);
        QFETCH(bool, bip);
        Montage m;
        m.Position(position);
        // Drops whatever start-up and positioning logged, so a beep found below can only come from
        // the band.
        m.banc.plateforme.journal.clear();
        m.Bande(x1, y1, std::vector<int>(mouvements.begin(), mouvements.end()));
        // Read after the release: ending the band must leave its last corner in the model.
        QCOMPARE(m.f->Modele().SelY2, coinY);
        QCOMPARE(tbZoom(*m.f)->value(), choix);
        QCOMPARE(m.f->Modele().DecalageX, decalageX);
        QCOMPARE(m.f->Modele().DecalageY, decalageY);
        QCOMPARE(m.banc.plateforme.journal.contains(QStringLiteral("Bip")), bip);
        // Whatever the outcome, accepted, refused or ignored, the gesture must end with no
        // selection, no band in the view and the default cursor.
        QVERIFY(!m.f->Modele().SelectionEnCours);
        QVERIFY(!m.f->Modele().Vue.bande);
        QCOMPARE(m.banc.plateforme.curseur, CurseurApp::Defaut);
    }

    void laBandeSEffaceExactement() {
        Montage m;
        // Reference picture for the exact comparison once the band is gone.
        const QImage avant = imDst(*m.f)->Capture();
        m.banc.Souris(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, 100, 50);
        QCOMPARE(m.banc.plateforme.curseur, CurseurApp::Croix);
        m.banc.Souris(QEvent::MouseMove, Qt::NoButton, Qt::RightButton, 300, 0);
        const QImage pendant = imDst(*m.f)->Capture();
        // The band runs from (100, 50) to (300, 200), so (100, 100) is on its left edge. The XOR
        // inverts red, green and blue and leaves alpha alone; (150, 100) is inside and must be
        // untouched, as only the outline is drawn.
        QCOMPARE(pendant.pixel(100, 100), avant.pixel(100, 100) ^ 0x00FFFFFFu);
        QCOMPARE(pendant.pixel(150, 100), avant.pixel(150, 100));
        // Escape erases the band and changes nothing else.
        m.Touche(Qt::Key_Escape, Qt::NoModifier);
        QVERIFY(!m.f->Modele().SelectionEnCours);
        // Compares the whole capture, so a single leftover inverted pixel fails the test.
        QCOMPARE(imDst(*m.f)->Capture(), avant);
        QCOMPARE(tbZoom(*m.f)->value(), 0);
        QCOMPARE(m.banc.plateforme.curseur, CurseurApp::Defaut);
        // The release that follows does nothing more.
        m.banc.Souris(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, 300, 0);
        QCOMPARE(tbZoom(*m.f)->value(), 0);
    }

    void panoramiqueALaMain() {
        Montage m;
        // At the reference a left press does nothing, not even the cursor.
        m.banc.Souris(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, 500, 400);
        QVERIFY(!m.f->Modele().DeplacementEnCours);
        QCOMPARE(m.banc.plateforme.curseur, CurseurApp::Defaut);
        m.banc.Souris(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, 500, 400);

        m.Position(2); // ratio 30 / 60
        m.banc.Souris(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, 500, 400);
        QVERIFY(m.f->Modele().DeplacementEnCours);
        QCOMPARE(m.banc.plateforme.curseur, CurseurApp::Main);
        m.banc.Souris(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, 540, 380);
        // The mouse moved by +40 and -20 view pixels; at ratio 0.5 that makes +20 and -10 in
        // offset units.
        QCOMPARE(m.f->Modele().DecalageX, 20);
        QCOMPARE(m.f->Modele().DecalageY, -10);
        // Far beyond the margins: clamped.
        m.banc.Souris(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, 5000, -5000);
        // The limits are the margins of position 2, 250 and 187, applied with the sign of the
        // drag.
        QCOMPARE(m.f->Modele().DecalageX, 250);
        QCOMPARE(m.f->Modele().DecalageY, -187);
        m.banc.Souris(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, 5000, -5000);
        QVERIFY(!m.f->Modele().DeplacementEnCours);
        QCOMPARE(m.banc.plateforme.curseur, CurseurApp::Defaut);
    }

    void rienQuandLesCadresSontAffiches() {
        Montage m;
        // Position 1 has a margin of 166, so a drag would have room to move the picture; at the
        // reference the test would pass for the wrong reason.
        m.Position(1);
        btCadres(*m.f)->click();
        for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton}) {
            m.banc.Souris(QEvent::MouseButtonPress, b, b, 100, 100);
            m.banc.Souris(QEvent::MouseMove, Qt::NoButton, b, 600, 100);
            m.banc.Souris(QEvent::MouseButtonRelease, b, Qt::NoButton, 600, 100);
        }
        // The journal is not cleared beforehand: nothing may have been logged since the start,
        // beeps for the refused gestures included.
        QVERIFY(m.banc.plateforme.journal.isEmpty());
        QCOMPARE(m.f->Modele().DecalageX, 0);
        QCOMPARE(tbZoom(*m.f)->value(), 1);
        // Ctrl + arrows are used up and do nothing.
        m.Touche(Qt::Key_Left, Qt::ControlModifier);
        QCOMPARE(m.f->Modele().DecalageX, 0);
        QCOMPARE(tbZoom(*m.f)->value(), 1);
    }

    void panoramiqueAuClavier() {
        Montage m;
        // At the reference nothing moves, and the focused zoom bar does not move either.
        m.Touche(Qt::Key_Right, Qt::ControlModifier);
        QCOMPARE(m.f->Modele().DecalageX, 0);
        QCOMPARE(tbZoom(*m.f)->value(), 0);

        m.Position(2); // MargeX 250: 32, 64, ... up to 250
        QList<int> vus;
        for (int i = 0; i < 9; ++i) {
            m.Touche(Qt::Key_Left, Qt::ControlModifier);
            vus << m.f->Modele().DecalageX;
        }
        // The eighth press would reach 8 * 32 = 256 and is held at the margin of 250; the ninth
        // stays there.
        QCOMPARE(vus, (QList<int>{32, 64, 96, 128, 160, 192, 224, 250, 250}));
        QCOMPARE(tbZoom(*m.f)->value(), 2);

        struct Cas {
            int touche;
            int x, y;
        };
        // Home and End jump to the full horizontal margin, the page keys to the vertical one, and
        // the arrows move by 32. Left and up are positive, right and down negative.
        const Cas cas[] = {{Qt::Key_Home, 250, 0},   {Qt::Key_End, -250, 0},
                           {Qt::Key_PageUp, 0, 187}, {Qt::Key_PageDown, 0, -187},
                           {Qt::Key_Up, 0, 32},      {Qt::Key_Down, 0, -32},
                           {Qt::Key_Right, -32, 0}};
        for (const Cas& c : cas) {
            // Both offsets restart from 0, so each expected value is the effect of one key alone
            // and the other axis must stay at 0.
            m.f->Modele().DecalageX = 0;
            m.f->Modele().DecalageY = 0;
            m.Touche(c.touche, Qt::ControlModifier);
            QCOMPARE(m.f->Modele().DecalageX, c.x);
            QCOMPARE(m.f->Modele().DecalageY, c.y);
            QCOMPARE(tbZoom(*m.f)->value(), 2);
        }
        // Ctrl with another key goes on to the control.
        m.Touche(Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(tbZoom(*m.f)->value(), 2);
        // Ctrl + Alt follows the Ctrl rows.
        m.f->Modele().DecalageX = 0;
        m.Touche(Qt::Key_Left, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(m.f->Modele().DecalageX, 32);
    }

    void navigationAuClavier() {
        // Uses the bench directly because navigation needs two pictures, told apart by their
        // widths, 64 and 80. The ini opens on b, the last one.
        Banc banc;
        banc.EcrireImage(QStringLiteral("a.bmp"), 64, 48, 0);
        const QString b = banc.EcrireImage(QStringLiteral("b.bmp"), 80, 60, 1);
        banc.EcrireIni(kFocales, b);
        TfmMain& f = banc.Demarrer();
        f.DefinirPositionZoom(2);
        f.tbZoomChange();
        QTest::keyClick(tbZoom(f), Qt::Key_Right, Qt::AltModifier);
        // No picture follows b, so Alt + Right beeps. Alt + End, already at its goal, stays
        // silent: the journal still holds a single beep afterwards.
        QCOMPARE(banc.plateforme.journal, QStringList{QStringLiteral("Bip")});
        QTest::keyClick(tbZoom(f), Qt::Key_End, Qt::AltModifier);
        QCOMPARE(banc.plateforme.journal, QStringList{QStringLiteral("Bip")});
        QCOMPARE(tbZoom(f)->value(), 2);
        // Alt + Home: the first picture, shown at the reference; the bar does not move on.
        QTest::keyClick(tbZoom(f), Qt::Key_Home, Qt::AltModifier);
        QCOMPARE(f.Modele().imSrc.largeur(), 64);
        QCOMPARE(tbZoom(f)->value(), 0);
        QTest::keyClick(tbZoom(f), Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(f.Modele().FicImage, b);
        QCOMPARE(tbZoom(f)->value(), 0);
        // Escape with no band does nothing.
        QTest::keyClick(tbZoom(f), Qt::Key_Escape);
        QCOMPARE(tbZoom(f)->value(), 0);
    }

    void animation_data() {
        QTest::addColumn<int>("focales");
        QTest::addColumn<QList<int>>("attendues");
        // The steps go back and forth from position 0, and an end position is not repeated when
        // the direction turns: with four focal lengths, 3 is followed by 2.
        QTest::newRow("N=2") << 2 << QList<int>{0, 1, 0, 1, 0, 1};
        QTest::newRow("N=4") << 4 << QList<int>{0, 1, 2, 3, 2, 1, 0, 1, 2, 3};
    }
    void animation() {
        QFETCH(int, focales);
        QFETCH(QList<int>, attendues);
        Banc banc;
        const QString image = banc.EcrireImage(QStringLiteral("a.bmp"), 1000, 750);
        banc.EcrireIni(std::vector<FocaleBanc>(kFocales.begin(), kFocales.begin() + focales), image,
                       0);
        TfmMain& f = banc.Demarrer();
        // Starts from the last position with an offset of 40, within its margin (166 for two focal
        // lengths, 333 for four). Both differ from what the animation shows first, so the final
        // checks prove a real restoration.
        f.DefinirPositionZoom(focales - 1);
        f.Modele().DecalageX = 40;
        f.tbZoomChange();
        QCOMPARE(f.Modele().DecalageX, 40);
        // The spy must be in place before the click, or the first step could be missed.
        QSignalSpy etapes(&f, &TfmMain::EtapeAnimation);
        btAnimation(f)->click();
        QVERIFY(f.AnimationEnCours());
        QVERIFY(!pnCommandes(f)->isEnabled());
        // The animation runs without end, so more steps than expected may have arrived; only the
        // leading ones are compared.
        QTRY_VERIFY_WITH_TIMEOUT(etapes.size() >= attendues.size(), 10000);
        QList<int> vues;
        for (int i = 0; i < attendues.size(); ++i)
            vues << etapes.at(i).at(0).toInt();
        QCOMPARE(vues, attendues);
        // A first key other than Escape is swallowed; Escape, the first key pressed after the
        // next step, ends it and brings back position and offset.
        QTest::keyClick(&f, Qt::Key_Right, Qt::ControlModifier);
        QVERIFY(f.AnimationEnCours());
        // Counted after the swallowed key, so a larger count proves that the animation went on
        // despite it.
        const auto vuesAvant = etapes.size();
        QTRY_VERIFY_WITH_TIMEOUT(etapes.size() > vuesAvant, 5000);
        QTest::keyClick(&f, Qt::Key_Escape);
        // Polls because the animation may end only at a later turn of the event loop, not within
        // the key press.
        QTRY_VERIFY_WITH_TIMEOUT(!f.AnimationEnCours(), 5000);
        QVERIFY(pnCommandes(f)->isEnabled());
        QCOMPARE(tbZoom(f)->value(), focales - 1);
        QCOMPARE(f.Modele().DecalageX, 40);
    }

    // Closing must be accepted in mid-animation and must stop it at once, with no wait between
    // close and the check.
    void fermerPendantLAnimation() {
        Montage m(5);
        btAnimation(*m.f)->click();
        QTest::qWait(30);
        QVERIFY(m.f->AnimationEnCours());
        QVERIFY(m.f->close());
        QVERIFY(!m.f->AnimationEnCours());
        // Runs the event loop while the form still exists, so a step left pending after the close
        // would show up here.
        QTest::qWait(30);
    }
};

QTEST_MAIN(TestSourisClavier)
#include "tst_souris_clavier.moc"

// The viewer: loading, the zoom bar, recentring, the frames toggle and the folder navigation.
#include "app/VueImage.h"
#include "core/CheminFs.h"
#include "support/Banc.h"
#include "support/Controles.h"

#include <QCollator>
#include <QFile>
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <QtTest>

#include <cstdio>

using namespace zelvane;

namespace {

// Four selected focal lengths on a 640 x 480 picture: margins X 0, 123, 158, 213 and
// Y 0, 93, 118, 160.
const std::vector<FocaleBanc> kFocales = {{1, QStringLiteral("24"), 75},
                                          {1, QStringLiteral("50"), 46},
                                          {0, QStringLiteral("70"), 30},
                                          {1, QStringLiteral("85"), 38},
                                          {1, QStringLiteral("135"), 25}};

// The zoomed view as the plain reading has it: the crop stretched over the whole view.
QImage VueAttendue(const QImage& image, int x0, int y0, int cw, int ch) {
    // RGB32 is what the comparisons need: QImage equality also compares the pixel format, so the
    // expected view and the capture must share one.
    QImage vue(image.width(), image.height(), QImage::Format_RGB32);
    // Each view pixel takes the source pixel found by integer division, rounded down with no
    // blending. With a crop 394 wide at x0 = 123, the last column dx = 639 gives 639 * 394 / 640 =
    // 393, so it reads source column 516, still inside the crop.
    for (int dy = 0; dy < image.height(); ++dy)
        for (int dx = 0; dx < image.width(); ++dx)
            vue.setPixel(
                dx, dy,
                image.pixel(
                    x0 + static_cast<int>(static_cast<long long>(dx) * cw / image.width()),
                    y0 + static_cast<int>(static_cast<long long>(dy) * ch / image.height())));
    return vue;
}

} // namespace

// The test slots share nothing: each builds its own Banc, writes its pictures, then the ini that
// names one of them, and starts the window last, because start-up reads both. QVERIFY and QCOMPARE
// return from the slot when they fail, and Banc, being a local, is destroyed on that path too.
class TestVisionneuse : public QObject {
    Q_OBJECT

private slots:
    void demarrageSurUneImage() {
        Banc banc;
        const QString image = banc.EcrireImage(QStringLiteral("a.bmp"), 640, 480);
        banc.EcrireIni(kFocales, image);
        TfmMain& f = banc.Demarrer();
        // The bench's platform logs messages and beeps instead of showing them, so an empty log
        // means that start-up had nothing to report.
        QVERIFY(banc.plateforme.journal.isEmpty());
        QCOMPARE(f.Modele().imSrc.largeur(), 640);
        QCOMPARE(imDst(f)->largeurImage(), 640);
        QVERIFY(btRecharger(f)->isEnabled());
        QCOMPARE(f.windowTitle(), QStringLiteral("Zelvane, version 1.00 - [%1]").arg(image));
        // ListeFocSel holds the selected focal lengths, so index 1 is the 50 mm one. Its margins
        // are what the crop loses on one side: 640 - 2 * 123 = 394 columns and 480 - 2 * 93 = 294
        // rows remain.
        QCOMPARE(f.Modele().ListeFocSel[1]->MargeX, 123);
        QCOMPARE(f.Modele().ListeFocSel[1]->MargeY, 93);
        QCOMPARE(stFoc(f)->text(), QStringLiteral("24mm"));
        QCOMPARE(stAngle(f)->text(), QStringLiteral("75°"));
    }

    // Five pixels of three bytes make 15 bytes, and the row takes 16. Code that walks the buffer
    // must therefore step by octetsParLigne, not by width times three, while the view still
    // reports 5 columns without the padding.
    void petiteImageLignesDeSeizeOctets() {
        Banc banc;
        const QString image = banc.EcrireImage(QStringLiteral("petite.bmp"), 5, 3);
        banc.EcrireIni(kFocales, image);
        TfmMain& f = banc.Demarrer();
        QCOMPARE(f.Modele().imSrc.largeur(), 5);
        QCOMPARE(f.Modele().imSrc.hauteur(), 3);
        QCOMPARE(f.Modele().imSrc.octetsParLigne(), 16);
        QCOMPARE(imDst(f)->largeurImage(), 5);
        QCOMPARE(imDst(f)->hauteurImage(), 3);
    }

    void barreDeZoomEtVue() {
        Banc banc;
        const QString image = banc.EcrireImage(QStringLiteral("a.bmp"), 640, 480);
        banc.EcrireIni(kFocales, image);
        TfmMain& f = banc.Demarrer();
        QImage source(image);
        // Conversion to the capture's format comes first, or the equality below would fail on the
        // format even with identical colours.
        source = source.convertToFormat(QImage::Format_RGB32);
        QCOMPARE(imDst(f)->Capture(), source);

        banc.Glisser(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(tbZoom(f)->value(), 1);
        QCOMPARE(stFoc(f)->text(), QStringLiteral("50mm"));
        QCOMPARE(stAngle(f)->text(), QStringLiteral("46°"));
        // With no offset the crop starts at the margins themselves, (123, 93).
        QCOMPARE(imDst(f)->Capture(), VueAttendue(source, 123, 93, 394, 294));

        // The offset is clamped to the margins and stays clamped.
        f.Modele().DecalageX = 500;
        // Both values lie far outside the allowed range, one on each side, so the two ends of the
        // clamp are tried in one call.
        f.Modele().DecalageY = -500;
        f.AfficherVue();
        // AfficherVue writes the clamped value back to the model, so the excess is lost rather
        // than hidden at drawing time.
        QCOMPARE(f.Modele().DecalageX, 123);
        QCOMPARE(f.Modele().DecalageY, -93);
        // The crop starts at margin minus offset: 123 - 123 = 0 across and 93 + 93 = 186 down. A
        // positive offset thus moves the crop left or up, and 186 + 294 = 480 touches the bottom
        // edge exactly.
        QCOMPARE(imDst(f)->Capture(), VueAttendue(source, 0, 186, 394, 294));

        // A move toward the reference shrinks the offset for good.
        banc.Glisser(QAbstractSlider::SliderToMaximum); // position 3, MargeX 213
        f.Modele().DecalageX = 200;
        f.AfficherVue();
        QCOMPARE(f.Modele().DecalageX, 200);
        banc.Glisser(QAbstractSlider::SliderToMinimum);
        banc.Glisser(QAbstractSlider::SliderSingleStepAdd); // position 1, MargeX 123
        QCOMPARE(f.Modele().DecalageX, 0);                  // position 0 clamped it to 0 on the way
        f.Modele().DecalageX = 200;
        f.AfficherVue();
        QCOMPARE(f.Modele().DecalageX, 123);
        // The margin grows back to 213 here, yet the offset stays at 123: the 200 asked for
        // earlier is not remembered.
        banc.Glisser(QAbstractSlider::SliderToMaximum);
        QCOMPARE(f.Modele().DecalageX, 123);
        banc.Glisser(QAbstractSlider::SliderToMinimum);
        QCOMPARE(f.Modele().DecalageX, 0);
        QCOMPARE(imDst(f)->Capture(), source);

        // The bar's handler runs also when the position did not change.
        stFoc(f)->setText(QString());
        // The bar is already at its minimum, so this step leaves the value at 0 and no value
        // change is signalled. The label emptied just above can fill again only if the handler
        // runs on the action itself.
        banc.Glisser(QAbstractSlider::SliderSingleStepSub);
        QCOMPARE(stFoc(f)->text(), QStringLiteral("24mm"));

        // Recentrer centres the crop.
        banc.Glisser(QAbstractSlider::SliderToMaximum);
        // A non-zero offset is needed first, otherwise the button would have nothing to undo.
        f.Modele().DecalageX = 40;
        f.AfficherVue();
        btRecentrer(f)->click();
        QCOMPARE(f.Modele().DecalageX, 0);
        QCOMPARE(f.Modele().DecalageY, 0);
        // At position 3 the centred crop is 640 - 2 * 213 = 214 by 480 - 2 * 160 = 160.
        QCOMPARE(imDst(f)->Capture(), VueAttendue(source, 213, 160, 214, 160));
    }

    void basculeDesCadres() {
        Banc banc;
        const QString image = banc.EcrireImage(QStringLiteral("a.bmp"), 640, 480);
        banc.EcrireIni(kFocales, image);
        TfmMain& f = banc.Demarrer();
        banc.Glisser(QAbstractSlider::SliderSingleStepAdd);
        banc.Glisser(QAbstractSlider::SliderSingleStepAdd);
        // Position 2 has margins 158 and 118, so 40 and 10 pass the clamp unchanged and can be
        // followed through the toggle.
        f.Modele().DecalageX = 40;
        f.Modele().DecalageY = 10;
        f.AfficherVue();

        btCadres(f)->click();
        QVERIFY(btCadres(f)->isChecked());
        QVERIFY(f.Modele().CadresVisibles);
        // Entering the frames mode stores the offset apart, in DecalageSvgX and DecalageSvgY, from
        // which leaving the mode can bring it back.
        QCOMPARE(f.Modele().DecalageSvgX, 40);
        QCOMPARE(f.Modele().DecalageSvgY, 10);
        QCOMPARE(tbZoom(f)->value(), 2);
        QCOMPARE(stFoc(f)->text(), QStringLiteral("85mm"));
        // These three are disabled while the frames show and enabled again on the way out, as
        // checked at the end.
        for (QToolButton* b : {btAnimation(f), btRecentrer(f), btRecharger(f)})
            QVERIFY(!b->isEnabled());
        // The whole picture with every frame shifted by the saved offset, the current one red.
        const QImage vue = imDst(f)->Capture();
        // A frame's left side is at margin minus offset, here 158 - 40 = 118. Row 200 is crossed
        // by the vertical sides of all three frames tested, even the smallest, which spans rows
        // 150 to 309.
        QCOMPARE(vue.pixel(158 - 40, 200), qRgb(255, 0, 0));               // left side of frame 2
        QCOMPARE(vue.pixel(123 - 40, 200), qRgb(255, 255, 255));           // left side of frame 1
        QCOMPARE(vue.pixel(640 - 213 - 40 - 1, 300), qRgb(255, 255, 255)); // right of frame 3
        // This point is inside the smallest frame and off its lines, so the picture must show
        // through unscaled. The mask forces an opaque alpha, as an RGB32 capture returns.
        QCOMPARE(vue.pixel(300, 300), QImage(image).pixel(300, 300) | 0xFF000000u);

        // The step changes which frame is red: frame 3, at 213 - 40 = 173, takes the colour and
        // frame 2 turns white. The frames themselves do not move.
        banc.Glisser(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(imDst(f)->Capture().pixel(213 - 40, 200), qRgb(255, 0, 0));
        QCOMPARE(imDst(f)->Capture().pixel(158 - 40, 200), qRgb(255, 255, 255));

        // Leaving the mode keeps the position reached meanwhile, 3, but restores the offset saved
        // on entry. Its margins, 213 and 160, are wider than those of position 2, so 40 and 10
        // still fit.
        btCadres(f)->click();
        QVERIFY(!f.Modele().CadresVisibles);
        QCOMPARE(tbZoom(f)->value(), 3);
        QCOMPARE(f.Modele().DecalageX, 40);
        QCOMPARE(f.Modele().DecalageY, 10);
        for (QToolButton* b : {btAnimation(f), btRecentrer(f), btRecharger(f)})
            QVERIFY(b->isEnabled());
        // A widget has the focus only in an active window, which some platforms never grant to a
        // test, so the focus is required only when the window is active.
        QVERIFY(tbZoom(f)->hasFocus() || !f.isActiveWindow());
    }

    void rechargerGardeLePanoramique() {
        Banc banc;
        const QString image = banc.EcrireImage(QStringLiteral("a.bmp"), 640, 480);
        banc.EcrireIni(kFocales, image);
        TfmMain& f = banc.Demarrer();
        banc.Glisser(QAbstractSlider::SliderSingleStepAdd);
        f.Modele().DecalageX = 50;
        f.AfficherVue();
        // Changing one byte in memory leaves the file intact, so the old value can return only if
        // reloading really reads the file again.
        f.Modele().imSrc.ligne(0)[0] = 1; // a retouch
        btRecharger(f)->click();
        QCOMPARE(tbZoom(f)->value(), 1);
        QCOMPARE(f.Modele().DecalageX, 50);
        // Reloading is not a change to the settings, unlike opening another picture, which sets
        // Modifie.
        QVERIFY(!f.Modele().Modifie);
        // Rows store blue first, so byte 0 is compared with the blue of the pattern's first pixel.
        QCOMPARE(f.Modele().imSrc.ligne(0)[0],
                 static_cast<std::uint8_t>(qBlue(Banc::Motif(0, 0, 0))));
    }

    void ouvrirUneImage() {
        Banc banc;
        const QString a = banc.EcrireImage(QStringLiteral("a.bmp"), 640, 480);
        const QString b = banc.EcrireImage(QStringLiteral("b.bmp"), 320, 200, 1);
        banc.EcrireIni(kFocales, a);
        TfmMain& f = banc.Demarrer();
        // The bar is moved and the frames are switched on beforehand so that the resets checked
        // after opening have something to reset.
        banc.Glisser(QAbstractSlider::SliderSingleStepAdd);
        btCadres(f)->click();

        // An empty name stands for a cancelled dialog: neither the path nor Modifie may change.
        banc.plateforme.fichiersChoisis = {QString()}; // cancelled
        btImage(f)->click();
        QVERIFY(!f.Modele().Modifie);
        QCOMPARE(f.Modele().FicImage, a);

        banc.plateforme.fichiersChoisis = {b};
        btImage(f)->click();
        QVERIFY(f.Modele().Modifie);
        QCOMPARE(f.Modele().FicImage, b);
        QCOMPARE(f.Modele().imSrc.largeur(), 320);
        QCOMPARE(tbZoom(f)->value(), 0);
        QVERIFY(!btCadres(f)->isChecked());
        QVERIFY(!f.Modele().CadresVisibles);
        // The margins are computed again from the new width, 320; the value kept from the first
        // picture would be 123.
        QCOMPARE(f.Modele().ListeFocSel[1]->MargeX, CalculerMarge(320, 75, 46));
        QCOMPARE(f.windowTitle(), QStringLiteral("Zelvane, version 1.00 - [%1]").arg(b));
    }

    void imageIllisibleGardeLaPrecedente_data() {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QByteArray>("contenu");
        // A null QByteArray means that no file is written, which leaves the path missing.
        QTest::newRow("manquante") << QStringLiteral("absente.jpg") << QByteArray();
        // Empty but not null: the file is created with zero bytes. The two rows differ only
        // through the isNull test in the slot below.
        QTest::newRow("vide") << QStringLiteral("vide.jpg") << QByteArray("");
        // The length is given because the bytes contain zeros, at which a plain C string would
        // stop: 8 of signature, 4 of length and 4 of IHDR make 16.
        QTest::newRow("PNG nommé .jpg")
            << QStringLiteral("faux.jpg") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
        QTest::newRow("extension inconnue") << QStringLiteral("image.png") << QByteArray("x");
    }
    void imageIllisibleGardeLaPrecedente() {
        QFETCH(QString, nom);
        QFETCH(QByteArray, contenu);
        Banc banc;
        const QString a = banc.EcrireImage(QStringLiteral("a.bmp"), 640, 480);
        banc.EcrireIni(kFocales, a);
        TfmMain& f = banc.Demarrer();
        const QString chemin = banc.chemin(nom);
        if (!contenu.isNull()) {
            QFile fichier(chemin);
            QVERIFY(fichier.open(QIODevice::WriteOnly));
            fichier.write(contenu);
        }
        // Position 1 instead of the initial 0 lets the test tell a bar left alone from one that
        // was reset.
        banc.Glisser(QAbstractSlider::SliderSingleStepAdd);
        banc.plateforme.fichiersChoisis = {chemin};
        btImage(f)->click();
        QCOMPARE(banc.plateforme.compter(QStringLiteral("Erreur: ")), 1);
        QVERIFY(f.Modele().Modifie);
        // The model takes the new path and counts as modified although loading failed, while the
        // picture and the caption remain those of the old file. After such a failure FicImage does
        // not name what is on screen.
        QCOMPARE(f.Modele().FicImage, chemin);
        // The picture, the zoom position and the caption stay as they were.
        QCOMPARE(f.Modele().imSrc.largeur(), 640);
        QCOMPARE(tbZoom(f)->value(), 1);
        QCOMPARE(f.windowTitle(), QStringLiteral("Zelvane, version 1.00 - [%1]").arg(a));
    }

    // A picture cut short is shown as far as it decoded and said to be so once it is on screen,
    // when the user asked for it (the open dialog, the folder, reloading), never at start-up.
    void imageTronqueeSignalee() {
        Banc banc;
        const QString coupee = banc.EcrireImage(QStringLiteral("a.jpg"), 320, 240, 0);
        const QString entiere = banc.EcrireImage(QStringLiteral("b.jpg"), 320, 240, 1);
        {
            // The inner block closes the file before start-up reads it. Half the bytes still
            // include the header, so the picture keeps its full width of 320 and only its pixel
            // data is cut.
            QFile f(coupee);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.resize(f.size() / 2));
        }
        const QString avis = QStringLiteral("Information: Zelvane: Image tronquée : ") + coupee;
        banc.EcrireIni(kFocales, coupee);
        TfmMain& f = banc.Demarrer();
        QCOMPARE(f.Modele().imSrc.largeur(), 320);
        QVERIFY(banc.plateforme.journal.isEmpty());

        btNavSuiv(f)->click(); // to the whole one: nothing to tell
        QCOMPARE(f.Modele().FicImage, entiere);
        QVERIFY(banc.plateforme.journal.isEmpty());

        btNavPrec(f)->click();
        // The whole list is compared, so a second message or a beep would fail the test as well.
        QCOMPARE(banc.plateforme.journal, QStringList{avis});
        // Told after the new-picture sequence: the caption and the view already show it.
        QCOMPARE(f.windowTitle(), QStringLiteral("Zelvane, version 1.00 - [%1]").arg(coupee));

        btRecharger(f)->click();
        banc.plateforme.fichiersChoisis = {coupee};
        btImage(f)->click();
        // One notice each for going back to the file, reloading it and choosing it in the dialog,
        // even though it was already the current picture.
        QCOMPARE(banc.plateforme.compter(avis), 3);
    }

    // A name that is not UTF-8 (a Latin-1 byte) is listed, opened by its bytes and shown
    // readably in the caption.
    void nomLatin1() {
        Banc banc;
        const QString a = banc.EcrireImage(QStringLiteral("a.bmp"), 64, 48, 0);
        const QString b = banc.EcrireImage(QStringLiteral("b.bmp"), 80, 60, 1);
        // The name is built as bytes because E9 followed by a dot is not valid UTF-8, so a plain
        // conversion from QString could not be relied on to produce it.
        const QByteArray latin1 = QFile::encodeName(banc.dossier()) + "/caf\xE9.bmp";
        // The C function takes the bytes as they are, whereas QFile::rename would want a QString.
        QVERIFY(::rename(QFile::encodeName(b).constData(), latin1.constData()) == 0);
        banc.EcrireIni(kFocales, a);
        TfmMain& f = banc.Demarrer();
        btNavSuiv(f)->click();
        QVERIFY(banc.plateforme.journal.isEmpty());
        // Converting the stored path back must give the very same bytes, or the file could not be
        // opened again.
        QCOMPARE(VersCheminFs(f.Modele().FicImage), latin1);
        QCOMPARE(f.Modele().imSrc.largeur(), 80);
        QCOMPARE(f.windowTitle(),
                 QStringLiteral(u"Zelvane, version 1.00 - [%1/café.bmp]").arg(banc.dossier()));
        btNavPrec(f)->click();
        QCOMPARE(f.Modele().FicImage, a);
    }

    void navigationDansLeDossier() {
        Banc banc;
        const QString a = banc.EcrireImage(QStringLiteral("a.bmp"), 64, 48, 0);
        const QString b = banc.EcrireImage(QStringLiteral("B.JPG"), 80, 60, 1);
        const QString c = banc.EcrireImage(QStringLiteral("C.jpg"), 96, 72, 2);
        // A picture whose extension is not listed: it sorts after C.jpg, so the "last" button
        // would land on it if it were counted.
        banc.EcrireImage(QStringLiteral("d.png"), 8, 8);
        banc.EcrireIni(kFocales, a);
        TfmMain& f = banc.Demarrer();

        struct Pas {
            QToolButton* bouton;
            QString attendu;
            bool bip;
        };
        // The order matters, since each step starts where the previous one ended. Stepping past
        // either end beeps and stays put; jumping to an end where one already is does not beep.
        // The order a, B, C ignores case: plain byte order would put the capitals first.
        const Pas pas[] = {
            {btNavPrec(f), a, true},  {btNavPrem(f), a, false}, {btNavSuiv(f), b, false},
            {btNavDern(f), c, false}, {btNavSuiv(f), c, true},  {btNavDern(f), c, false},
            {btNavPrec(f), b, false}, {btNavPrem(f), a, false},
        };
        for (const Pas& p : pas) {
            // Clearing the log makes the beep found below belong to this step alone.
            banc.plateforme.journal.clear();
            p.bouton->click();
            QCOMPARE(f.Modele().FicImage, p.attendu);
            QCOMPARE(banc.plateforme.journal.contains(QStringLiteral("Bip")), p.bip);
            QCOMPARE(banc.plateforme.compter(QStringLiteral("Erreur")), 0);
        }
        // The walk ends on the picture the ini named, yet Modifie stays set: it records that a
        // change happened, not a difference from the start.
        QVERIFY(f.Modele().Modifie);
        // The three widths differ (64, 80, 96), so this shows that the file was really loaded and
        // not just named.
        QCOMPARE(f.Modele().imSrc.largeur(), 64);
    }

    void navigationAvecUneAutreCasse() {
        Banc banc;
        const QString a = banc.EcrireImage(QStringLiteral("IMG_1.JPG"), 64, 48);
        banc.EcrireImage(QStringLiteral("IMG_2.JPG"), 64, 48);
        const QString autreCasse = banc.chemin(QStringLiteral("img_1.jpg"));
        banc.EcrireIni(kFocales, autreCasse);
        TfmMain& f = banc.Demarrer();
        QCOMPARE(f.Modele().FicImage, autreCasse); // not found at start-up: no picture
        // The first picture is that same file, written as the listing writes it: a change.
        btNavPrem(f)->click();
        QCOMPARE(f.Modele().FicImage, a);
        // The two paths differ by case alone, and that is enough to count as a change.
        QVERIFY(f.Modele().Modifie);
    }
};

// Creates the QApplication that widgets need, then runs the slots. The moc file is included after
// it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestVisionneuse)
#include "tst_visionneuse.moc"

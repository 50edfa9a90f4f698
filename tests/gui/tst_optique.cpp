// The optics in the windows: frames as the lens frames them, the photo's Exif focal length as
// the reference, the settings' new controls and what the exit save makes of them, and the
// reference line on the command bar.
#include "core/FichierIni.h"
#include "core/Optique.h"
#include "forms/Parametres_fm.h"
#include "support/Banc.h"
#include "support/Controles.h"
#include "tst_dialogues_outils.h"
#include "widgets/OutilsDialogue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QtEndian>
#include <QtTest>

#include <functional>

using namespace zelvane;

Q_DECLARE_METATYPE(std::vector<zelvane::FocaleBanc>)

namespace {

const QString kGeneral = QStringLiteral("GENERAL");

// 24 mm 84°, 50 mm 46°, 200 mm 12° on a 900 x 600 photo: a lens frames 432 x 288 and 108 x 72.
const std::vector<FocaleBanc> kTrois = {
    {1, QStringLiteral("24"), 84}, {1, QStringLiteral("50"), 46}, {1, QStringLiteral("200"), 12}};
const std::vector<FocaleBanc> kQuatre = {{1, QStringLiteral("24"), 84},
                                         {1, QStringLiteral("35"), 63},
                                         {1, QStringLiteral("50"), 46},
                                         {1, QStringLiteral("85"), 28}};

// The Exif block of a JPEG's APP1 segment holding FocalLength (a rational, in tenths of a
// millimetre here) and FocalLengthIn35mmFilm, each left out when 0. Little-endian TIFF: IFD0
// points to the Exif IFD, which holds the tags in increasing order.
QByteArray BlocExif(int focaleDixiemes, int focale35) {
    QByteArray b("Exif\0\0II*\0", 10);
    const auto u16 = [&b](int v) {
        char o[2];
        qToLittleEndian<quint16>(static_cast<quint16>(v), o);
        b.append(o, 2);
    };
    const auto u32 = [&b](quint32 v) {
        char o[4];
        qToLittleEndian<quint32>(v, o);
        b.append(o, 4);
    };
    const int n = (focaleDixiemes > 0) + (focale35 > 0);
    u32(8);      // IFD0
    u16(1);      // one entry: the Exif IFD's place
    u16(0x8769); // ExifIFDPointer
    u16(4);      // LONG
    u32(1);
    u32(26); // 8 + 2 + 12 + 4
    u32(0);  // no next IFD
    u16(n);  // the Exif IFD, at 26
    const quint32 rationnel = 26 + 2 + 12 * n + 4;
    if (focaleDixiemes > 0) {
        u16(0x920A); // FocalLength
        u16(5);      // RATIONAL
        u32(1);
        u32(rationnel);
    }
    if (focale35 > 0) {
        u16(0xA405); // FocalLengthIn35mmFilm
        u16(3);      // SHORT
        u32(1);
        u16(focale35);
        u16(0);
    }
    u32(0);
    if (focaleDixiemes > 0) {
        u32(static_cast<quint32>(focaleDixiemes));
        u32(10);
    }
    return b;
}

// A JPEG with the Exif block put just after the start-of-image marker.
void AjouterExif(const QString& chemin, int focaleDixiemes, int focale35) {
    QFile f(chemin);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QByteArray jpeg = f.readAll();
    f.close();
    QVERIFY(jpeg.startsWith("\xFF\xD8"));
    const QByteArray exif = BlocExif(focaleDixiemes, focale35);
    QByteArray segment("\xFF\xE1");
    segment.append(static_cast<char>((exif.size() + 2) >> 8));
    segment.append(static_cast<char>((exif.size() + 2) & 0xFF));
    segment.append(exif);
    jpeg.insert(2, segment);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(jpeg), jpeg.size());
}

struct Montage {
    Banc banc;
    TfmMain* f = nullptr;

    // A 900 x 600 photo; `general`: keys written after nNbFoc, in order.
    Montage(const std::vector<FocaleBanc>& focales,
            const std::vector<std::pair<QString, int>>& general,
            const QString& nomImage = QStringLiteral("a.bmp"),
            const std::function<void(const QString&)>& preparer = {}) {
        const QString image = banc.EcrireImage(nomImage, 900, 600);
        if (preparer)
            preparer(image);
        banc.EcrireIni(focales, image);
        FichierIni ini(banc.ini());
        for (const auto& [cle, valeur] : general)
            ini.WriteInteger(kGeneral, cle, valeur);
        f = &banc.Demarrer();
    }

    void Position(int p) {
        f->DefinirPositionZoom(p);
        f->tbZoomChange();
    }

    void Parametrer(const std::function<void(TfmParametres&)>& scenario) {
        Jouer<TfmParametres>(banc.plateforme, scenario);
        btParametres(*f)->click();
    }

    // The photo's Exif as a reader gives it, then the frames again as for a new picture.
    void Exif(double focale, double focale35) {
        f->Modele().InfosPhoto.focale = focale;
        f->Modele().InfosPhoto.focale35 = focale35;
        f->CalculerCadres();
    }

    QStringList Positions() const {
        QStringList texte;
        for (const TFoc* r : f->Modele().ListeFocSel)
            texte << QStringLiteral("%1:%2:%3").arg(r->Focale).arg(r->MargeX).arg(r->MargeY);
        return texte;
    }
};

// With ZELVANE_CAPTURES set to a folder, the window's picture goes there, wide enough for the
// reference line, to be looked at.
void Capturer(QWidget& fenetre, const QString& nom) {
    const QString dossier = qEnvironmentVariable("ZELVANE_CAPTURES");
    if (dossier.isEmpty())
        return;
    fenetre.resize(1280, 760);
    QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
    QCoreApplication::processEvents();
    QVERIFY(fenetre.grab().save(dossier + QLatin1Char('/') + nom + QStringLiteral(".png")));
}

QStringList Angles(const TfmParametres& d) {
    QStringList texte;
    for (const auto& r : d.ListeFocTravail)
        texte << QStringLiteral("%1:%2").arg(r->Focale).arg(r->Angle);
    return texte;
}

} // namespace

class TestOptique : public QObject {
    Q_OBJECT

private slots:
    // ---- Frames, pan and band ------------------------------------------------------------------

    void cadres_data() {
        QTest::addColumn<int>("cadresExacts"); // -1: no key
        QTest::addColumn<QStringList>("positions");
        QTest::addColumn<int>("panX");
        QTest::addColumn<int>("bandeX");
        QTest::addColumn<int>("bandeY");
        QTest::newRow("optique") << 1 << QStringList{"24:0:0", "50:234:156", "200:396:264"} << 48
                                 << 142 << 103;
        QTest::newRow("sans la clé")
            << -1 << QStringList{"24:0:0", "50:203:135", "200:385:257"} << 55 << 156 << 113;
        QTest::newRow("clé à 0") << 0 << QStringList{"24:0:0", "50:203:135", "200:385:257"} << 55
                                 << 156 << 113;
    }
    void cadres() {
        QFETCH(int, cadresExacts);
        QFETCH(QStringList, positions);
        QFETCH(int, panX);
        QFETCH(int, bandeX);
        QFETCH(int, bandeY);
        std::vector<std::pair<QString, int>> general;
        if (cadresExacts >= 0)
            general.emplace_back(QStringLiteral("nCadresExacts"), cadresExacts);
        Montage m(kTrois, general);
        TfmMain& f = *m.f;
        QCOMPARE(m.Positions(), positions);

        // Pan at 50 mm: 100 view pixels to the right.
        m.Position(1);
        m.banc.Souris(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, 300, 200);
        m.banc.Souris(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, 400, 200);
        m.banc.Souris(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, 400, 200);
        QCOMPARE(f.Modele().DecalageX, panX);

        // A band from (100, 50) to (325, 200) at 50 mm, offset 0.
        btRecentrer(f)->click();
        m.banc.Souris(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, 100, 50);
        m.banc.Souris(QEvent::MouseMove, Qt::NoButton, Qt::RightButton, 325, 0);
        QCOMPARE(f.Modele().SelY2, 200); // the band keeps the photo's shape
        m.banc.Souris(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, 325, 0);
        QCOMPARE(tbZoom(f)->value(), 2);
        QCOMPARE(f.Modele().DecalageX, bandeX);
        QCOMPARE(f.Modele().DecalageY, bandeY);
    }

    // ---- The photo's own focal length ----------------------------------------------------------

    void referenceExif_data() {
        QTest::addColumn<int>("capteur");
        QTest::addColumn<double>("focale");
        QTest::addColumn<double>("focale35");
        QTest::addColumn<QStringList>("positions");
        QTest::addColumn<QString>("angle");
        QTest::addColumn<QString>("ligne");
        // 900 x 26 / 35 = 668.57: margin 115, 670 pixels left.
        QTest::newRow("équivalent 26")
            << 0 << 4.3 << 26.0 << QStringList{"26:0:0", "35:115:77", "50:216:144", "85:312:208"}
            << "80°"
            << "Photo : 26 mm (Exif) · 900 × 600 · 0,5 Mpx";
        QTest::newRow("équivalent 35")
            << 0 << 0.0 << 35.0 << QStringList{"35:0:0", "50:135:90", "85:264:176"} << "63°"
            << "Photo : 35 mm (Exif) · 900 × 600 · 0,5 Mpx";
        QTest::newRow("focale sur APS-C")
            << 2 << 50.0 << 0.0 << QStringList{"50:0:0", "85:185:123"} << "32°"
            << "Photo : 50 mm (Exif) · 900 × 600 · 0,5 Mpx";
        QTest::newRow("équivalent 75 sur APS-C")
            << 2 << 33.0 << 75.0 << QStringList{"50:0:0", "85:185:123"} << "32°"
            << "Photo : 50 mm (Exif) · 900 × 600 · 0,5 Mpx";
        // FocalLength alone is taken on the chosen format; with none chosen it is no reference
        // and the line says why.
        QTest::newRow("focale décimale")
            << 1 << 28.8 << 0.0 << QStringList{"28,8:0:0", "35:79:53", "50:191:127", "85:297:198"}
            << "74°"
            << "Photo : 28,8 mm (Exif) · 900 × 600 · 0,5 Mpx";
        QTest::newRow("plus longue que tout") << 1 << 300.0 << 0.0 << QStringList{"300:0:0"} << "8°"
                                              << "Photo : 300 mm (Exif) · 900 × 600 · 0,5 Mpx";
        QTest::newRow("focale sans équivalent")
            << 0 << 4.2 << 0.0 << QStringList{"24:0:0", "35:112:75", "50:203:135", "85:300:200"}
            << "84°"
            << "Référence : 24 mm (liste ; Exif 4,2 mm sans équivalent 35 mm) · 900 × 600 · 0,5 "
               "Mpx";
        QTest::newRow("sans balise")
            << 0 << 0.0 << 0.0 << QStringList{"24:0:0", "35:112:75", "50:203:135", "85:300:200"}
            << "84°"
            << "Référence : 24 mm (liste) · 900 × 600 · 0,5 Mpx";
    }
    void referenceExif() {
        QFETCH(int, capteur);
        QFETCH(double, focale);
        QFETCH(double, focale35);
        QFETCH(QStringList, positions);
        QFETCH(QString, angle);
        QFETCH(QString, ligne);
        // nCadresExacts off: with an Exif reference the lens's ratios hold all the same.
        Montage m(kQuatre,
                  {{QStringLiteral("nFocaleExif"), 1}, {QStringLiteral("nCapteur"), capteur}});
        TfmMain& f = *m.f;
        m.Exif(focale, focale35);
        QCOMPARE(m.Positions(), positions);
        QCOMPARE(tbZoom(f)->maximum(), positions.size() - 1);
        QCOMPARE(stFoc(f)->text(), positions[0].section(u':', 0, 0) + QStringLiteral("mm"));
        QCOMPARE(stAngle(f)->text(), angle);
        QCOMPARE(stReference(f)->text(), ligne);
        // The photo's record belongs to the positions only: the list is the file's.
        QCOMPARE(f.Modele().ListeFoc.size(), std::size_t{4});
        for (const auto& r : f.Modele().ListeFoc)
            QVERIFY(r.get() != f.Modele().ListeFocSel[0] ||
                    positions[0].startsWith(r->Focale + u':'));
    }

    // Without the setting, the Exif changes nothing.
    void exifSansLeReglage() {
        Montage m(kQuatre, {});
        m.Exif(4.3, 26);
        QCOMPARE(m.Positions(), (QStringList{"24:0:0", "35:112:75", "50:203:135", "85:300:200"}));
        QCOMPARE(stReference(*m.f)->text(),
                 QStringLiteral("Référence : 24 mm (liste) · 900 × 600 · 0,5 Mpx"));
    }

    // The line follows the zoom: the crop's size at each position, the frame's in the overlay.
    void ligneSuitLeZoom() {
        Montage m(kQuatre, {{QStringLiteral("nFocaleExif"), 1}});
        TfmMain& f = *m.f;
        m.Exif(4.3, 26);
        m.Position(1);
        QCOMPARE(stReference(f)->text(),
                 QStringLiteral("Photo : 26 mm (Exif) · 670 × 446 · 0,3 Mpx"));
        btCadres(f)->click();
        m.Position(3);
        QCOMPARE(stReference(f)->text(),
                 QStringLiteral("Photo : 26 mm (Exif) · 276 × 184 · 0,1 Mpx"));
        Capturer(f, QStringLiteral("optique-exif-cadres"));
        btCadres(f)->click();
        QCOMPARE(stReference(f)->text(),
                 QStringLiteral("Photo : 26 mm (Exif) · 276 × 184 · 0,1 Mpx"));
        m.Position(0);
        QCOMPARE(stReference(f)->text(),
                 QStringLiteral("Photo : 26 mm (Exif) · 900 × 600 · 0,5 Mpx"));

        const QLabel* l = stReference(f);
        QCOMPARE(l->geometry().topLeft(), QPoint(952, 12));
        QCOMPARE(l->height(), 17);
        QCOMPARE(l->width(), l->sizeHint().width());
        QCOMPARE(l->focusPolicy(), Qt::NoFocus);
    }

    // A band and the bar's one position: an Exif reference longer than every entry.
    void unePositionSeule() {
        Montage m(kQuatre, {{QStringLiteral("nFocaleExif"), 1}});
        TfmMain& f = *m.f;
        m.Exif(300, 300);
        QCOMPARE(tbZoom(f)->maximum(), 0);
        m.banc.Glisser(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(tbZoom(f)->value(), 0);
        m.banc.Souris(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, 100, 50);
        m.banc.Souris(QEvent::MouseMove, Qt::NoButton, Qt::RightButton, 300, 0);
        m.banc.Souris(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, 300, 0);
        QCOMPARE(m.banc.plateforme.journal.count(QStringLiteral("Bip")), 1);
    }

    // The photo's record is never saved: the exit save writes the file's list.
    void lEnregistrementDeLaPhotoNestPasSauve() {
        Montage m(kQuatre, {{QStringLiteral("nFocaleExif"), 1}});
        m.Exif(4.3, 26);
        m.f->Modele().Modifie = true;
        m.banc.plateforme.reponsesOuiNon = {true};
        QVERIFY(m.f->close());
        FichierIni ini(m.banc.ini());
        QStringList lues;
        for (const TFoc& r : LireFocales(ini))
            lues << r.Focale;
        QCOMPARE(lues, (QStringList{"24", "35", "50", "85"}));
        QCOMPARE(ini.ReadString(kGeneral, QStringLiteral("nFocaleExif"), QString()), "1");
    }

    // A JPEG written with the tags, read as any new picture is. Needs a reader that fills the
    // picture's information from the Exif block.
    void jpegAvecSesBalises() {
        Montage m(kQuatre, {{QStringLiteral("nFocaleExif"), 1}}, QStringLiteral("exif.jpg"),
                  [](const QString& chemin) { AjouterExif(chemin, 43, 26); });
        if (m.f->Modele().InfosPhoto.focale35 == 0)
            QSKIP("this build's readers give no Exif focal length");
        QVERIFY(qAbs(m.f->Modele().InfosPhoto.focale - 4.3) <
                1e-6); // a reader may keep it in a float
        QCOMPARE(m.Positions(), (QStringList{"26:0:0", "35:115:77", "50:216:144", "85:312:208"}));
        QCOMPARE(stReference(*m.f)->text(),
                 QStringLiteral("Photo : 26 mm (Exif) · 900 × 600 · 0,5 Mpx"));
    }

    // ---- The settings dialog -------------------------------------------------------------------

    void dialogue() {
        Montage m(kTrois, {});
        TfmMain& f = *m.f;
        m.Parametrer([](TfmParametres& d) {
            VerifierLegendes(d);
            QCOMPARE(d.ckCadresExacts->text(), QStringLiteral("Cadres e&xacts (optique)"));
            QCOMPARE(d.ckFocaleExif->text(), QStringLiteral("Focale de la &photo (Exif)"));
            QCOMPARE(d.stCapteur->text(), QStringLiteral("Capte&ur :"));
            QCOMPARE(d.btCalculerAngles->text(), QStringLiteral("Calculer les an&gles"));
            for (const QCheckBox* c : {d.ckCadresExacts, d.ckFocaleExif}) {
                QVERIFY(!c->isChecked());
                QVERIFY2(c->sizeHint().width() <= c->width(), qPrintable(c->objectName()));
            }
            QCOMPARE(d.cbCapteur->count(), 10);
            QCOMPARE(d.cbCapteur->currentIndex(), 0);
            QCOMPARE(d.cbCapteur->itemText(3), QStringLiteral("APS-C Canon (x1,6)"));
            // Where the optics lie: see the settings dialog's own tests.

            // Every access key of the dialog is its own.
            const QMultiMap<QString, const QWidget*> touches = TouchesAcces(d);
            for (const QString& lettre : touches.uniqueKeys())
                QVERIFY2(touches.count(lettre) == 1, qPrintable(lettre));
            QVERIFY(touches.contains(QStringLiteral("x")));
            QVERIFY(touches.contains(QStringLiteral("g")));

            // Alt+U reaches the drop-down through its caption.
            QTest::keyClick(&d, Qt::Key_U, Qt::AltModifier);
            QCOMPARE(QApplication::focusWidget(), d.cbCapteur);

            Cliquer(d.ckCadresExacts);
            Choisir(d.cbCapteur, 2);
            QTest::mouseClick(d.btOK, Qt::LeftButton);
        });
        QCOMPARE(f.Modele().Optique.cadresExacts.valeur, 1);
        QCOMPARE(f.Modele().Optique.focaleExif.valeur, 0);
        QCOMPARE(f.Modele().Optique.capteur.valeur, 2);
        // The OK's hand-over sized the frames by the lens.
        QCOMPARE(m.Positions(), (QStringList{"24:0:0", "50:234:156", "200:396:264"}));

        // The exit save writes what the user changed, after nNbFoc, and nothing else new.
        m.banc.plateforme.reponsesOuiNon = {true};
        QVERIFY(f.close());
        const QByteArray ecrit = LireFichier(m.banc.ini());
        QVERIFY2(ecrit.contains("nNbFoc=3\r\nnCadresExacts=1\r\nnCapteur=2\r\n[SPECIFICATIONS]"),
                 ecrit.constData());
        QVERIFY(!ecrit.contains("nFocaleExif"));
    }

    // Annuler leaves the settings as they were; an old file then saves as before.
    void annulerPuisSauverCommeAvant() {
        Montage m(kTrois, {});
        TfmMain& f = *m.f;
        const QByteArray avant = LireFichier(m.banc.ini());
        m.Parametrer([](TfmParametres& d) {
            Cliquer(d.ckCadresExacts);
            Cliquer(d.ckFocaleExif);
            QTest::mouseClick(d.btCancel, Qt::LeftButton);
        });
        QCOMPARE(f.Modele().Optique.cadresExacts.valeur, 0);
        f.Modele().Modifie = true;
        m.banc.plateforme.reponsesOuiNon = {true};
        QVERIFY(f.close());
        QCOMPARE(LireFichier(m.banc.ini()), avant);
    }

    void calculerLesAngles_data() {
        QTest::addColumn<std::vector<FocaleBanc>>("focales");
        QTest::addColumn<int>("capteur");
        QTest::addColumn<QStringList>("apres");
        const auto liste = [](std::initializer_list<const char*> textes) {
            std::vector<FocaleBanc> l;
            for (const char* t : textes)
                l.push_back({1, QString::fromUtf8(t), 40});
            return l;
        };
        QTest::newRow("24 x 36") << liste({"14", "24", "35", "50", "85", "200", "300"}) << 0
                                 << QStringList{"14:114", "24:84",  "35:63", "50:47",
                                                "85:29",  "200:12", "300:8"};
        // Not numbers: their angle stays, and the rows are not sorted.
        QTest::newRow("textes libres") << liste({"50 macro", "35", "4,3", ""}) << 1
                                       << QStringList{"50 macro:40", "35:63", "4,3:158", ":40"};
        // Every text a whole number: sorted as after any edit.
        QTest::newRow("APS-C, trié")
            << liste({"50", "17", "35"}) << 2 << QStringList{"17:81", "35:45", "50:32"};
    }
    void calculerLesAngles() {
        QFETCH(std::vector<FocaleBanc>, focales);
        QFETCH(int, capteur);
        QFETCH(QStringList, apres);
        Montage m(focales, {});
        m.Parametrer([&](TfmParametres& d) {
            Choisir(d.cbCapteur, capteur);
            QTest::mouseClick(d.btCalculerAngles, Qt::LeftButton);
            QCOMPARE(Angles(d), apres);
            QCOMPARE(d.grFoc->model()->index(0, kColAngle).data().toString(),
                     apres[0].section(u':', 1));
            QTest::mouseClick(d.btCancel, Qt::LeftButton);
        });
    }
};

QTEST_MAIN(TestOptique)
#include "tst_optique.moc"

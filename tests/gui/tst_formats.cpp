// The nFormats switch in the main window: without the key, JPEG and bitmaps only, as ever, and
// the file saved at exit as before; with it, a PNG opens from the dialog, a drop and the folder
// navigation, the dialog is asked for every kind, and the key is kept. "Paramètres" turns it on
// and off. The desktop is told every kind the program reads.
#include "app/VueImage.h"
#include "forms/Parametres_fm.h"
#include "support/Banc.h"
#include "support/Controles.h"
#include "tst_dialogues_outils.h"
#include "widgets/FormatsLus.h"

#include <QCheckBox>
#include <QDir>
#include <QMimeDatabase>
#include <QPushButton>
#include <QRegularExpression>

#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QToolButton>
#include <QUrl>
#include <QtTest>

using namespace zelvane;

namespace {

const std::vector<FocaleBanc> kFocales = {{1, QStringLiteral("24"), 75},
                                          {1, QStringLiteral("50"), 46}};

// The repository's files the package installs, from the tests' data folder.
QString Depot(const char* chemin) {
    return QDir::cleanPath(QStringLiteral(ZELVANE_TEST_DATA "/../../") + QLatin1String(chemin));
}

void AjouterCle(const QString& ini, const QByteArray& ligne) {
    QByteArray texte = LireFichier(ini);
    texte.replace("nNbFoc=2\r\n", "nNbFoc=2\r\n" + ligne + "\r\n");
    QFile f(ini);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(texte);
}

// A picture of a.bmp, b.png and c.jpg in the bench's folder; the PNG is 40 x 30.
struct Dossier {
    QString bmp, png, jpg;
    explicit Dossier(Banc& banc) {
        bmp = banc.EcrireImage(QStringLiteral("a.bmp"), 64, 48);
        jpg = banc.EcrireImage(QStringLiteral("c.jpg"), 64, 48);
        png = banc.chemin(QStringLiteral("b.png"));
        QImage image(40, 30, QImage::Format_RGB888);
        image.fill(qRgb(10, 200, 30));
        image.save(png, "PNG");
    }
};

bool Deposer(TfmMain& fenetre, const QString& chemin) {
    QMimeData donnees;
    donnees.setUrls({QUrl::fromLocalFile(chemin)});
    const QPoint point(5, 5);
    QDragEnterEvent entree(point, Qt::CopyAction, &donnees, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(imDst(fenetre), &entree);
    if (!entree.isAccepted())
        return false;
    QDropEvent depot(point, Qt::CopyAction, &donnees, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(imDst(fenetre), &depot);
    return true;
}

} // namespace

class TestFormats : public QObject {
    Q_OBJECT

private slots:
    void sansLaCleCommeAvant() {
        Banc banc;
        const Dossier d(banc);
        banc.EcrireIni(kFocales, d.bmp);
        const QByteArray ancien = LireFichier(banc.ini());
        TfmMain& f = banc.Demarrer();
        QCOMPARE(f.Lecture().formats, false);
        // The navigation steps over the PNG.
        btNavSuiv(f)->click();
        QCOMPARE(f.Modele().FicImage, d.jpg);
        // The dialog offers JPEG and bitmaps only; a PNG chosen there is unknown.
        banc.plateforme.fichiersChoisis = {d.png};
        btImage(f)->click();
        QCOMPARE(banc.plateforme.optionsOuverture.formats, false);
        QVERIFY(banc.plateforme.journal.contains(
            QStringLiteral("Erreur: Type d'image inconnu : b.png")));
        QCOMPARE(f.Modele().imSrc.largeur(), 64); // the JPEG still shown
        f.Modele().FicImage = d.jpg;
        Deposer(f, d.png);
        QCOMPARE(f.Modele().FicImage, d.jpg); // refused before anything changed
        QCOMPARE(banc.plateforme.compter(QStringLiteral("Erreur: Type d'image inconnu : b.png")),
                 2);
        // Saved at exit without the key.
        banc.plateforme.reponsesOuiNon = {true};
        f.Modele().Modifie = true;
        QVERIFY(f.close());
        QByteArray attendu = ancien;
        attendu.replace(d.bmp.toUtf8(), d.jpg.toUtf8());
        QCOMPARE(LireFichier(banc.ini()), attendu);
    }

    void avecLaCle() {
        Banc banc;
        const Dossier d(banc);
        banc.EcrireIni(kFocales, d.bmp);
        AjouterCle(banc.ini(), "nFormats=1");
        TfmMain& f = banc.Demarrer();
        QCOMPARE(f.Lecture().formats, true);
        btNavSuiv(f)->click();
        QCOMPARE(f.Modele().FicImage, d.png);
        QCOMPARE(f.Modele().imSrc.largeur(), 40);
        QCOMPARE(f.Modele().imSrc.hauteur(), 30);
        banc.plateforme.fichiersChoisis = {d.jpg};
        btImage(f)->click();
        QCOMPARE(banc.plateforme.optionsOuverture.formats, true);
        QCOMPARE(f.Modele().FicImage, d.jpg);
        QVERIFY(Deposer(f, d.png));
        QCOMPARE(f.Modele().FicImage, d.png);
        QCOMPARE(banc.plateforme.compter(QStringLiteral("Erreur: ")), 0);
        // The key stays as the file had it.
        banc.plateforme.reponsesOuiNon = {true};
        f.Modele().Modifie = true;
        QVERIFY(f.close());
        QVERIFY(LireFichier(banc.ini()).contains("nNbFoc=2\r\nnFormats=1\r\n"));
    }

    // The open dialog's filters: the historical three without the key; with it the third lists
    // every readable extension, and each further family has its own.
    void filtresDuDialogue() {
        QCOMPARE(FiltresImage(), (QStringList{QStringLiteral("Images JPEG (*.jpg)"),
                                              QStringLiteral("Bitmaps Windows (*.bmp)"),
                                              QStringLiteral("Toutes les images (*.jpg *.bmp)")}));
        const QStringList filtres = FiltresImage({true});
        QCOMPARE(filtres.size(), 8);
        QCOMPARE(filtres.at(0), QStringLiteral("Images JPEG (*.jpg *.jpeg)"));
        QCOMPARE(filtres.at(2),
                 QStringLiteral("Toutes les images (*.jpg *.jpeg *.bmp *.png *.tif *.tiff *.webp "
                                "*.heic *.heif *.cr2 *.cr3 *.nef *.arw *.raf *.orf *.rw2 *.dng "
                                "*.pef)"));
        QVERIFY(filtres.contains(QStringLiteral("Images TIFF (*.tif *.tiff)")));
        QVERIFY(filtres.contains(QStringLiteral("Photos HEIC (*.heic *.heif)")));
        QCOMPARE(ExtensionsListees(), (QStringList{QStringLiteral("jpg"), QStringLiteral("bmp")}));
        QCOMPARE(ExtensionsListees({true}).size(), 18);
    }

    // "Tous les formats d'image" in "Paramètres": the box shows the key, OK hands its state to
    // the window at once (a drop of a PNG), and the exit save writes the key only when the file
    // had it or the box was changed. Annuler changes nothing.
    void parametres_data() {
        QTest::addColumn<QByteArray>("cle");
        QTest::addColumn<int>("clics");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("formats");
        QTest::addColumn<QByteArray>("enregistre"); // the line after nNbFoc=2, or "" for none
        QTest::newRow("sans clé, laissée") << QByteArray() << 0 << true << false << QByteArray();
        QTest::newRow("sans clé, cochée")
            << QByteArray() << 1 << true << true << QByteArray("nFormats=1");
        QTest::newRow("sans clé, cochée puis décochée")
            << QByteArray() << 2 << true << false << QByteArray();
        QTest::newRow("sans clé, cochée puis Annuler")
            << QByteArray() << 1 << false << false << QByteArray();
        QTest::newRow("à 1, décochée")
            << QByteArray("nFormats=1") << 1 << true << false << QByteArray("nFormats=0");
        QTest::newRow("à 0, laissée")
            << QByteArray("nFormats=0") << 0 << true << false << QByteArray("nFormats=0");
        QTest::newRow("à 0, cochée")
            << QByteArray("nFormats=0") << 1 << true << true << QByteArray("nFormats=1");
    }

    void parametres() {
        QFETCH(QByteArray, cle);
        QFETCH(int, clics);
        QFETCH(bool, ok);
        QFETCH(bool, formats);
        QFETCH(QByteArray, enregistre);
        Banc banc;
        const Dossier d(banc);
        banc.EcrireIni(kFocales, d.bmp);
        if (!cle.isEmpty())
            AjouterCle(banc.ini(), cle);
        TfmMain& f = banc.Demarrer();
        Jouer<TfmParametres>(banc.plateforme, [&](TfmParametres& p) {
            QCOMPARE(p.ckFormats->text(), QStringLiteral("Tous les formats d'&image"));
            QCOMPARE(p.ckFormats->isChecked(), cle == "nFormats=1");
            for (int i = 0; i < clics; ++i)
                Cliquer(p.ckFormats);
            Cliquer(ok ? static_cast<QAbstractButton*>(p.btOK) : p.btCancel);
        });
        btParametres(f)->click();
        QCOMPARE(f.Lecture().formats, formats);
        // A PNG dropped now opens, or is refused, as the box said.
        QCOMPARE(Deposer(f, d.png) && f.Modele().FicImage == d.png, formats);
        QCOMPARE(banc.plateforme.compter(QStringLiteral("Erreur: Type d'image inconnu")),
                 formats ? 0 : 1);

        banc.plateforme.reponsesOuiNon = {true};
        f.Modele().Modifie = true;
        QVERIFY(f.close());
        const QByteArray ecrit = LireFichier(banc.ini());
        if (enregistre.isEmpty())
            QVERIFY2(!ecrit.contains("nFormats"), ecrit.constData());
        else
            QVERIFY2(ecrit.contains("nNbFoc=2\r\n" + enregistre + "\r\n[SPECIFICATIONS]"),
                     ecrit.constData());
    }

    // The desktop entry and the AppStream metadata offer the program for the type of every
    // extension it reads (as the system's MIME database names it), and for nothing it cannot
    // read; the shipped settings read them all.
    void typesAnnoncesAuBureau() {
        const QByteArray entree = LireFichier(Depot("resources/linux/org.zelvane.Zelvane.desktop"));
        const QByteArray meta =
            LireFichier(Depot("resources/linux/org.zelvane.Zelvane.metainfo.xml"));
        QVERIFY(!entree.isEmpty() && !meta.isEmpty());
        static const QRegularExpression ligne(QStringLiteral("^MimeType=(.*)$"),
                                              QRegularExpression::MultilineOption);
        QStringList declares =
            ligne.match(QString::fromUtf8(entree)).captured(1).split(u';', Qt::SkipEmptyParts);
        QStringList publies;
        static const QRegularExpression media(QStringLiteral("<mediatype>([^<]*)</mediatype>"));
        for (const auto& m : media.globalMatch(QString::fromUtf8(meta)))
            publies << m.captured(1);
        QCOMPARE(publies, declares);

        const QMimeDatabase base;
        QStringList lus;
        for (const QString& extension : ExtensionsListees({true})) {
            const QMimeType type = base.mimeTypeForFile(QStringLiteral("x.") + extension,
                                                        QMimeDatabase::MatchExtension);
            QVERIFY2(!type.isDefault(), qPrintable(extension));
            QVERIFY2(declares.contains(type.name()),
                     qPrintable(extension + QStringLiteral(": ") + type.name()));
            lus << type.name() << type.aliases();
        }
        for (const QString& declare : std::as_const(declares))
            QVERIFY2(lus.contains(declare), qPrintable(declare));

        const FichierIni livre(Depot("Zelvane.INI"));
        QCOMPARE(livre.ReadInteger(QStringLiteral("GENERAL"), QStringLiteral("nFormats"), 0), 1);
    }

    // Any value but 1 reads as the historical kinds, and is kept as it is.
    void autreValeur() {
        Banc banc;
        const Dossier d(banc);
        banc.EcrireIni(kFocales, d.png);
        AjouterCle(banc.ini(), "nFormats=0");
        TfmMain& f = banc.Demarrer();
        QCOMPARE(f.Lecture().formats, false);
        QVERIFY(f.Modele().imSrc.vide()); // the saved PNG is not read
        banc.plateforme.reponsesOuiNon = {true};
        f.Modele().Modifie = true;
        QVERIFY(f.close());
        QVERIFY(LireFichier(banc.ini()).contains("nNbFoc=2\r\nnFormats=0\r\n"));
    }
};

QTEST_MAIN(TestFormats)
#include "tst_formats.moc"

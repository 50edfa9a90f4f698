// "&Enregistrer": the proposed names, the pixels saved for each view (exact, through PNG), the
// JPEG quality and Exif, the overwrite question, refusals, and a window left as it was.
#include "../imaging/test_jpeg_reference.h"
#include "app/VueImage.h"
#include "core/FichierIni.h"
#include "forms/TraitementImage_fm.h"
#include "imaging/ecriture/EcrivainsImage.h"
#include "imaging/ecriture/PixelsEnregistres.h"
#include "imaging/lecture/LecteurJpeg.h"
#include "support/Banc.h"
#include "support/Controles.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QProgressBar>
#include <QSlider>
#include <QToolButton>
#include <QtTest>

#include <exiv2/exiv2.hpp>
#include <sys/stat.h>

using namespace zelvane;

namespace {

// Four selected focal lengths on a 640 x 480 picture: margins X 0, 123, 158, 213 and
// Y 0, 93, 118, 160. The third is "50 macro", whose text is not a number.
const std::vector<FocaleBanc> kFocales = {{1, QStringLiteral("24"), 75},
                                          {1, QStringLiteral("50"), 46},
                                          {0, QStringLiteral("70"), 30},
                                          {1, QStringLiteral("85mm"), 38},
                                          {1, QStringLiteral("50 macro"), 25}};

// A file that can't be opened reads as the text "(absent)", so a missing file never compares equal
// to an empty or expected one.
QByteArray Lire(const QString& chemin) {
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(absent)");
}

// The store's pixels as an image, to compare with what a file reads back as.
QImage Image(const TamponImage& t) {
    // Format_RGB32 is also what Relire converts to. QImage's == needs both sides in the same
    // format.
    QImage image(t.largeur(), t.hauteur(), QImage::Format_RGB32);
    for (int y = 0; y < t.hauteur(); ++y)
        for (int x = 0; x < t.largeur(); ++x) {
            // Three bytes per pixel, blue first: p[2] is the red that qRgb wants as its first
            // argument. Each row starts from ligne(y), so padding at the end of a row doesn't
            // matter.
            const std::uint8_t* p = t.ligne(y) + 3 * x;
            image.setPixel(x, y, qRgb(p[2], p[1], p[0]));
        }
    return image;
}

// A file that is missing or can't be decoded gives a null image, which differs from any real
// picture, so a save that wrote nothing fails the comparison.
QImage Relire(const QString& chemin) {
    return QImage(chemin).convertToFormat(QImage::Format_RGB32);
}

// Plain libjpeg's bytes for the store's pixels: what a JPEG save gives when no Exif block goes in.
QByteArray JpegDeReference(const TamponImage& t, int qualite) {
    const std::vector<std::uint8_t> octets =
        test::JpegDeReference(t.octets(), t.octetsParLigne(), t.largeur(), t.hauteur(), qualite);
    // This makes a deep copy, since the vector is gone once the function returns.
    return QByteArray(reinterpret_cast<const char*>(octets.data()),
                      static_cast<qsizetype>(octets.size()));
}

// QVERIFY in a helper records the failure but leaves only the helper: the calling test goes on.
// The file is closed, hence flushed, on return, so callers can read it or start the viewer on it
// at once.
void Ecrire(const QString& chemin, const QByteArray& octets) {
    QFile f(chemin);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(octets);
}

// What the window shows and the save must leave as it was.
struct EtatFenetre {
    QString ficImage;
    QString titre;
    int position;
    int decalageX;
    int decalageY;
    bool modifie;
    bool cadres;

    // Takes copies, not references, so an object built before a save still holds the old values
    // when it is compared with one built after it.
    explicit EtatFenetre(const TfmMain& f)
        : ficImage(f.Modele().FicImage), titre(f.windowTitle()), position(f.PositionZoom()),
          decalageX(f.Modele().DecalageX), decalageY(f.Modele().DecalageY),
          modifie(f.Modele().Modifie), cadres(f.Modele().CadresVisibles) {}
    // Defaulted, so a field added above joins the comparison by itself, but it must also be filled
    // in the constructor.
    bool operator==(const EtatFenetre&) const = default;
};

class Session {
public:
    // The order matters: the INI names the picture, and the window is started last, once both
    // files exist. The rectangles expected in the tests rely on the 640 x 480 size.
    explicit Session(const QString& image = QStringLiteral("IMG_0042.bmp")) {
        chemin = banc.EcrireImage(image, 640, 480, 3);
        banc.EcrireIni(kFocales, chemin);
        f = &banc.Demarrer();
    }
    // "&Enregistrer" clicked, the dialog answering `choisi` (empty: cancelled).
    void Enregistrer(const QString& choisi) {
        // Clearing first makes entry 0 of the journal this save's dialog and entry 1 whatever
        // followed it; several tests index it that way. The answer is queued before the click
        // because the dialog asks for it during the click.
        banc.plateforme.journal.clear();
        banc.plateforme.fichiersEnregistres.push_back(choisi);
        btEnregistrer(*f)->click();
        f->AttendreEnregistrement();
    }
    // The offset is written after the zoom change, so it replaces whatever that step left there.
    // The redraw comes last and brings an excessive offset back within the margins: 500 at
    // position 1 becomes 123.
    void Position(int p, int dx = 0, int dy = 0) {
        f->DefinirPositionZoom(p);
        f->tbZoomChange();
        f->Modele().DecalageX = dx;
        f->Modele().DecalageY = dy;
        f->AfficherVue();
    }

    Banc banc;
    QString chemin;
    // Points to the window that Demarrer returned by reference; the session doesn't delete it.
    TfmMain* f = nullptr;
};

} // namespace

// Qt Test runs a slot named x_data first, then x once per row. Each test builds its own bench and
// window, so no saved file, journal entry or zoom position passes from one to the next.
class TestEnregistrement : public QObject {
    Q_OBJECT

private slots:
    void bouton() {
        Session s;
        QToolButton* b = btEnregistrer(*s.f);
        QCOMPARE(b->geometry(), QRect(864, 8, 81, 25));
        QCOMPARE(b->text(), QStringLiteral("&Enregistrer"));
        // Without focus on click, the button leaves the keyboard to the widget that had it.
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);
        QCOMPARE(b->parentWidget(), pnCommandes(*s.f));
    }

    // The position counts only the selected records: 70 is not selected, so position 2 is "85mm".
    // A bare number gains "mm", a text that already ends in it is kept, and a space becomes an
    // underscore. With the overlay shown, the name says so whatever the position.
    void nomProposeDansLeDossierDeLImage_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("cadres");
        QTest::addColumn<QString>("nom");
        QTest::newRow("photo") << 0 << false << "IMG_0042_retouche.jpg";
        QTest::newRow("50") << 1 << false << "IMG_0042_50mm.jpg";
        QTest::newRow("85mm") << 2 << false << "IMG_0042_85mm.jpg";
        QTest::newRow("50 macro") << 3 << false << "IMG_0042_50_macro.jpg";
        QTest::newRow("cadres") << 2 << true << "IMG_0042_cadres.jpg";
    }
    void nomProposeDansLeDossierDeLImage() {
        QFETCH(int, position);
        QFETCH(bool, cadres);
        QFETCH(QString, nom);
        Session s;
        s.Position(position);
        if (cadres)
            btCadres(*s.f)->click();
        s.Enregistrer(QString()); // cancelled
        // The whole journal is compared, so a cancelled dialog must be followed by no question and
        // no error box.
        QCOMPARE(s.banc.plateforme.journal,
                 QStringList{QStringLiteral("Enregistrer: %1/%2").arg(s.banc.dossier(), nom)});
        QCOMPARE(QDir(s.banc.dossier()).entryList(QDir::Files).size(), 2); // picture and INI
    }

    void ctrlSOuvreLeDialogue() {
        Session s;
        // The key is sent to the zoom bar, so the shortcut must work from there; the position
        // checked below shows that the bar did not move on it.
        QTest::keyClick(tbZoom(*s.f), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(s.banc.plateforme.compter(QStringLiteral("Enregistrer: ")), 1);
        QCOMPARE(s.f->PositionZoom(), 0);
    }

    // The crop at the picture's own resolution: the store's rectangle (MargeX - DecalageX,
    // MargeY - DecalageY, W - 2 MargeX, H - 2 MargeY), the offset clamped as the view does.
    void recadrageExact_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("dy");
        QTest::addColumn<QRect>("rectangle");
        QTest::newRow("photo") << 0 << 0 << 0 << QRect(0, 0, 640, 480);
        QTest::newRow("50 centre") << 1 << 0 << 0 << QRect(123, 93, 394, 294);
        // Margins are 123 and 93, so x = 123 - 40 = 83 and y = 93 + 17 = 110; the size is 640 -
        // 246 = 394 by 480 - 186 = 294, whatever the offset.
        QTest::newRow("50 decale") << 1 << 40 << -17 << QRect(83, 110, 394, 294);
        // The offset is limited to (123, -93), which gives x = 123 - 123 = 0 and y = 93 + 93 =
        // 186: the crop touches the left and bottom edges.
        QTest::newRow("50 borne") << 1 << 500 << -500 << QRect(0, 186, 394, 294);
        // The offset equals the margins with the sign reversed, so the crop ends exactly in the
        // bottom right corner: 316 + 324 = 640 and 236 + 244 = 480.
        QTest::newRow("85 coin") << 2 << -158 << -118 << QRect(316, 236, 324, 244);
        QTest::newRow("macro") << 3 << 7 << 3 << QRect(206, 157, 214, 160);
    }
    void recadrageExact() {
        QFETCH(int, position);
        QFETCH(int, dx);
        QFETCH(int, dy);
        QFETCH(QRect, rectangle);
        Session s;
        s.Position(position, dx, dy);
        // Taken after Position has redrawn the view, so the offset recorded here is already the
        // limited one.
        const EtatFenetre avant(*s.f);
        const QString sortie = s.banc.chemin(QStringLiteral("sortie.png"));
        s.Enregistrer(sortie);
        // Checked first, so that a failed save is reported as an error box and not as a difference
        // between pictures.
        QCOMPARE(s.banc.plateforme.compter(QStringLiteral("Erreur")), 0);
        const QImage attendu = Image(s.f->Modele().imSrc).copy(rectangle);
        QCOMPARE(Relire(sortie), attendu);
        QCOMPARE(EtatFenetre(*s.f), avant);
    }

    // The retouched pixels are saved, and the overlay is the view's own rendering at 1:1.
    void cadresCommeLaVueLesDessine() {
        Session s;
        s.Position(2, 30, -20);
        // The mirror changes the store but not the picture's file, so a save that read the file
        // again would not match the view.
        s.f->LancerOperation(s.f->FenetreOutils()->btMiroirHorizontal);
        btCadres(*s.f)->click();
        const EtatFenetre avant(*s.f);
        const QString sortie = s.banc.chemin(QStringLiteral("cadres.png"));
        s.Enregistrer(sortie);
        const QImage vue = imDst(*s.f)->Capture().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(Relire(sortie), vue);
        // Guards the comparison above, which would also pass if both the view and the file lacked
        // the frames.
        QVERIFY(Relire(sortie) != Image(s.f->Modele().imSrc)); // frames drawn
        QCOMPARE(EtatFenetre(*s.f), avant);
    }

    // The file is written on a thread of its own: what would change the store it reads waits
    // for it (a retouch, a second save, quitting), and a failure is told once the save ends.
    void enregistrementEnFond() {
        Session s;
        // Unlike Session::Enregistrer, this returns without waiting, so the steps below meet a
        // save that may still be running. It also leaves the journal uncleared, which lets the
        // last check cover every save of this test.
        const auto lancer = [&s](const QString& nom) {
            const QString chemin = s.banc.chemin(nom);
            s.banc.plateforme.fichiersEnregistres.push_back(chemin);
            btEnregistrer(*s.f)->click();
            return chemin;
        };
        const QImage avant = Image(s.f->Modele().imSrc);
        const QString premier = lancer(QStringLiteral("premier.png"));
        QVERIFY(s.f->EnregistrementEnCours());
        QVERIFY(s.f->findChild<QProgressBar*>(QStringLiteral("pbEnregistrement"))->isVisible());
        // The retouch must first wait for the save: once it returns, no save is running, and the
        // file holds the pixels from before the mirror.
        s.f->LancerOperation(s.f->FenetreOutils()->btMiroirHorizontal);
        QVERIFY(!s.f->EnregistrementEnCours());
        QCOMPARE(Relire(premier), avant);
        QVERIFY(Image(s.f->Modele().imSrc) != avant); // retouched after the save

        const QString a = lancer(QStringLiteral("a.png"));
        // Started with no wait after the first one. Both files must be complete, neither dropped
        // nor mixed up, and since no retouch comes between them both equal the same store.
        const QString b = lancer(QStringLiteral("b.bmp"));
        s.f->AttendreEnregistrement();
        QCOMPARE(Relire(a), Image(s.f->Modele().imSrc));
        QCOMPARE(Relire(b), Image(s.f->Modele().imSrc));
        QVERIFY(!s.f->findChild<QProgressBar*>(QStringLiteral("pbEnregistrement"))->isVisible());

        const QString sortie = lancer(QStringLiteral("sortie.png"));
        QVERIFY(s.f->EnregistrementEnCours());
        // Closing has to wait for the writing to end, since the file is read back on the next
        // line.
        s.f->close();
        QCOMPARE(Relire(sortie), Image(s.f->Modele().imSrc));
        QCOMPARE(s.banc.plateforme.compter(QStringLiteral("Erreur")), 0);
    }

    void unEchecEstDitALaFinDeLEnregistrement() {
        Session s;
        s.banc.plateforme.journal.clear();
        // The folder "absent" is never created, so the file cannot be opened for writing.
        const QString chemin = s.banc.chemin(QStringLiteral("absent/sortie.png"));
        s.banc.plateforme.fichiersEnregistres.push_back(chemin);
        btEnregistrer(*s.f)->click();
        s.f->AttendreEnregistrement();
        // Comparing the whole filtered list proves that the error is told exactly once.
        QCOMPARE(s.banc.plateforme.journal.filter(QStringLiteral("Erreur")),
                 QStringList{QStringLiteral("Erreur: Ne peut écrire dans ") + chemin});
    }

    void bitmapEtJpeg_data() {
        QTest::addColumn<QString>("cle");
        QTest::addColumn<int>("qualite");
        QTest::newRow("defaut") << QString() << 92;
        QTest::newRow("75") << "nQualiteJpeg=75" << 75;
        // Numbers outside 1 to 100 are brought to the nearest bound, whereas a text that is no
        // number falls back to the default 92, as does a missing key.
        QTest::newRow("0 vaut 1") << "nQualiteJpeg=0" << 1;
        QTest::newRow("300 vaut 100") << "nQualiteJpeg=300" << 100;
        QTest::newRow("illisible") << "nQualiteJpeg=abc" << 92;
    }
    void bitmapEtJpeg() {
        QFETCH(QString, cle);
        QFETCH(int, qualite);
        Session s;
        // The key goes in after the window has started, so these rows pass only if the quality is
        // read from the INI later than startup.
        if (!cle.isEmpty()) {
            QByteArray ini = Lire(s.banc.ini());
            ini.replace("nNbFoc=", cle.toUtf8() + "\r\nnNbFoc=");
            Ecrire(s.banc.ini(), ini);
        }
        const QByteArray iniAvant = Lire(s.banc.ini());
        s.f->LancerOperation(s.f->FenetreOutils()->btNoirEtBlanc);
        // From a bitmap, which has no Exif: exactly libjpeg's bytes at that quality.
        const QString jpeg = s.banc.chemin(QStringLiteral("photo.JPEG"));
        // The capitals and the four-letter form check that the extension is recognised in any case
        // and in both spellings.
        s.Enregistrer(jpeg);
        QCOMPARE(Lire(jpeg), JpegDeReference(s.f->Modele().imSrc, qualite));
        const QString bmp = s.banc.chemin(QStringLiteral("photo.bmp"));
        s.Enregistrer(bmp);
        QCOMPARE(Relire(bmp), Image(s.f->Modele().imSrc));
        // Byte 28 of a bitmap file is the low byte of its bits per pixel: 14 bytes of file header,
        // then 14 into the next one.
        QCOMPARE(Lire(bmp).at(28), char(24));
        QCOMPARE(Lire(s.banc.ini()), iniAvant); // the key is read, never written
    }

    // A crop of a photo with Exif: the frame's focal length, upright, its size, no thumbnail.
    void exifDuRecadrage() {
        // Session is not used here: it starts the window on a picture of its own, while this one
        // needs its Exif block in the file before the start.
        Banc banc;
        const QString photo = banc.chemin(QStringLiteral("DSC_0001.jpg"));
        {
            TamponImage t;
            t.dimensionner(640, 480);
            std::fill(t.octets(), t.octets() + t.taille(), std::uint8_t{90});
            const OctetsEncodes jpeg = EncoderJpeg({t.octets(), t.octetsParLigne(), 640, 480}, 90);
            // The plain JPEG has to be on disk first, because Exiv2 adds the metadata to an
            // existing file.
            Ecrire(photo, QByteArray(reinterpret_cast<const char*>(jpeg.donnees()),
                                     static_cast<qsizetype>(jpeg.taille())));
            auto image = Exiv2::ImageFactory::open(QFile::encodeName(photo).toStdString());
            Exiv2::ExifData exif;
            exif["Exif.Image.Make"] = "Fabricant";
            exif["Exif.Photo.FocalLength"] = Exiv2::URational(24, 1);
            // Chosen to disagree with the list: scaling this 36 by 85 / 24 would give about 127,
            // so the 85 expected below can only come from the list's reference.
            exif["Exif.Photo.FocalLengthIn35mmFilm"] = static_cast<std::uint16_t>(36);
            // The thumbnail shows the whole photo, so it would be wrong for a crop; the save has
            // to drop it.
            Exiv2::ExifThumb(exif).setJpegThumbnail(jpeg.donnees(),
                                                    static_cast<long>(jpeg.taille()));
            image->setExifData(exif);
            image->writeMetadata();
        }
        banc.EcrireIni(kFocales, photo);
        TfmMain& f = banc.Demarrer();
        f.DefinirPositionZoom(2);
        f.tbZoomChange();
        const QString sortie = banc.chemin(QStringLiteral("DSC_0001_85mm.jpg"));
        banc.plateforme.fichiersEnregistres.push_back(sortie);
        btEnregistrer(f)->click();
        f.AttendreEnregistrement();
        auto relu = Exiv2::ImageFactory::open(QFile::encodeName(sortie).toStdString());
        relu->readMetadata();
        // Indexing ExifData adds a missing key with no value, so an absent tag reads as an empty
        // string and fails its comparison. The thumbnail's absence is therefore tested with
        // findKey, which adds nothing.
        Exiv2::ExifData& exif = relu->exifData();
        QCOMPARE(exif["Exif.Image.Make"].toString(), std::string("Fabricant"));
        QCOMPARE(exif["Exif.Photo.FocalLength"].toString(), std::string("85/1"));
        // The list's 24 mm is the reference, on no chosen format: the 85 mm frame is 85 mm in
        // 35 mm terms, and 24 x 85 / 24 of this camera.
        QCOMPARE(exif["Exif.Photo.FocalLengthIn35mmFilm"].toString(), std::string("85"));
        QCOMPARE(exif["Exif.Image.Orientation"].toString(), std::string("1"));
        // Position 2 has margins 158 and 118: 640 - 316 = 324 and 480 - 236 = 244.
        QCOMPARE(exif["Exif.Photo.PixelXDimension"].toString(), std::string("324"));
        QCOMPARE(exif["Exif.Photo.PixelYDimension"].toString(), std::string("244"));
        QVERIFY(exif.findKey(Exiv2::ExifKey("Exif.Thumbnail.JPEGInterchangeFormat")) == exif.end());
        TamponImage lu;
        const QByteArray octets = Lire(sortie);
        // Decodes the picture itself, since the Exif size above is only a tag and could disagree
        // with the real one.
        LireJpeg(reinterpret_cast<const std::uint8_t*>(octets.constData()),
                 static_cast<std::size_t>(octets.size()), lu);
        QCOMPARE(lu.largeur(), 324);
    }

    void remplacerDemandeOuiOuNon() {
        Session s;
        const QString sortie = s.banc.chemin(QStringLiteral("existant.png"));
        Ecrire(sortie, "ancien");
        // The answer must be in place before the save, because the question is asked while the
        // click is handled.
        s.banc.plateforme.reponsesOuiNon = {false};
        s.Enregistrer(sortie);
        QCOMPARE(s.banc.plateforme.journal,
                 QStringList(
                     {QStringLiteral("Enregistrer: %1/IMG_0042_retouche.jpg").arg(s.banc.dossier()),
                      QStringLiteral("Attention: Remplacer existant.png ?")}));
        QCOMPARE(Lire(sortie), QByteArray("ancien"));
        s.banc.plateforme.reponsesOuiNon = {true};
        s.Enregistrer(sortie);
        QCOMPARE(s.banc.plateforme.compter(QStringLiteral("Attention: Remplacer existant.png ?")),
                 1);
        QCOMPARE(Relire(sortie), Image(s.f->Modele().imSrc));
    }

    // The original picture: replaced by the retouched photo after the question, never by a
    // crop. The window still names it and still counts it as modified or not, as before.
    void lOriginal() {
        Session s;
        const QByteArray avant = Lire(s.chemin);
        s.f->LancerOperation(s.f->FenetreOutils()->btMiroirVertical);
        s.Position(1);
        const EtatFenetre etat(*s.f);
        s.Enregistrer(s.chemin);
        // Two entries, the dialog and the refusal: a crop is turned down without first asking
        // whether to replace the file.
        QCOMPARE(s.banc.plateforme.journal.size(), 2);
        QCOMPARE(s.banc.plateforme.journal.at(1),
                 QStringLiteral("Erreur: Un recadrage ne peut remplacer la photo d'origine : "
                                "IMG_0042.bmp"));
        QCOMPARE(Lire(s.chemin), avant);

        // Position 0 has no margins, so the save is now the whole photo and may replace the
        // original once confirmed.
        s.Position(0);
        s.banc.plateforme.reponsesOuiNon = {true};
        s.Enregistrer(s.chemin);
        QCOMPARE(s.banc.plateforme.journal.at(1),
                 QStringLiteral("Attention: Remplacer IMG_0042.bmp ?"));
        QCOMPARE(Relire(s.chemin), Image(s.f->Modele().imSrc));
        // The fields are compared one by one because the zoom position has changed since the state
        // was taken. Modifie was read after the mirror, so saving must not reset it.
        QCOMPARE(s.f->Modele().FicImage, etat.ficImage);
        QCOMPARE(s.f->windowTitle(), etat.titre);
        QCOMPARE(s.f->Modele().Modifie, etat.modifie);
    }

    void refus_data() {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("message");
        QTest::newRow("extension") << "photo.gif"
                                   << "Extension inconnue : photo.gif";
        QTest::newRow("sans extension") << "photo"
                                        << "Extension inconnue : photo";
    }
    void refus() {
        QFETCH(QString, nom);
        QFETCH(QString, message);
        Session s;
        s.Enregistrer(s.banc.chemin(nom));
        QCOMPARE(s.banc.plateforme.journal.last(), QStringLiteral("Erreur: ") + message);
        // No extension is added for the user and no empty file is left behind.
        QVERIFY(!QFile::exists(s.banc.chemin(nom)));
    }

    // A write that cannot be done: the message, the old file byte for byte, no leftovers.
    void ecritureImpossible() {
        Session s;
        const QString protege = s.banc.chemin(QStringLiteral("protege.jpg"));
        Ecrire(protege, "ancien contenu");
        // Made read-only only after its content is written, since Ecrire needs to open it for
        // writing.
        QVERIFY(::chmod(QFile::encodeName(protege).constData(), 0444) == 0);
        s.Enregistrer(protege);
        QCOMPARE(s.banc.plateforme.journal.last(),
                 QStringLiteral("Erreur: Ne peut écrire dans %1").arg(protege));
        QCOMPARE(Lire(protege), QByteArray("ancien contenu"));

        // A folder that takes no new file, whoever we are.
        s.Enregistrer(QStringLiteral("/proc/zelvane.png"));
        QCOMPARE(s.banc.plateforme.journal.last(),
                 QStringLiteral("Erreur: Ne peut écrire dans /proc/zelvane.png"));
        // Three files: the picture, the INI and protege.jpg. Hidden ones are counted too, so a
        // temporary file whose name starts with a dot would show up.
        QCOMPARE(QDir(s.banc.dossier()).entryList(QDir::Files | QDir::Hidden).size(), 3);
    }

    void laBarreDeZoomGardeLeFocus() {
        Session s;
        // The focus is first moved away from the zoom bar, otherwise the check after the save
        // would pass without anything having given it back. setFocus works here whatever the
        // button's policy for clicks.
        btCadres(*s.f)->setFocus();
        QCOMPARE(s.f->focusWidget(), static_cast<QWidget*>(btCadres(*s.f)));
        s.Enregistrer(s.banc.chemin(QStringLiteral("x.png")));
        QCOMPARE(s.f->focusWidget(), static_cast<QWidget*>(tbZoom(*s.f)));
        // Moved away again, because the save above returned it and the cancelled path needs its
        // own proof.
        btCadres(*s.f)->setFocus();
        s.Enregistrer(QString()); // cancelled
        QCOMPARE(s.f->focusWidget(), static_cast<QWidget*>(tbZoom(*s.f)));
    }
};

// The class is declared in a .cpp file, so moc's output is included after it, where the full
// declaration is known.
QTEST_MAIN(TestEnregistrement)
#include "tst_enregistrement.moc"

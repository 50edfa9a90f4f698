// Stepping through a folder onto pictures decoded ahead: the same pixels as a fresh read, files
// changed meanwhile read again, retouches never kept, failures told only when stepped onto,
// fast series of steps, input after a step, the stores held; and start-up, where the window
// comes before its picture.
#include "app/RelaisDecodage.h"
#include "app/RetenueSaisie.h"
#include "app/VueImage.h"
#include "core/CheminFs.h"
#include "forms/TraitementImage_fm.h"
#include "imaging/lecture/DecodageAnticipe.h"
#include "imaging/lecture/DecodeurIsole.h"
#include "imaging/lecture/LecteurImage.h"
#include "imaging/retouche/Miroirs.h"
#include "support/Banc.h"
#include "support/Controles.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QSlider>
#include <QToolButton>
#include <QtTest>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include <unistd.h>

using namespace zelvane;

namespace {

const std::vector<FocaleBanc> kFocales = {{1, QStringLiteral("24"), 84},
                                          {1, QStringLiteral("35"), 63},
                                          {1, QStringLiteral("50"), 46},
                                          {1, QStringLiteral("85"), 28}};

// A folder of JPEG photos p0.jpg ... p<n-1>.jpg, 320 x 240, each its own pattern; the window
// starts on `depart` and has decoded its neighbours ahead.
struct Dossier {
    Banc banc;
    TfmMain* f = nullptr;
    QStringList photos;
    Dossier(int n, int depart, bool ajuster = false) {
        for (int i = 0; i < n; ++i)
            photos << banc.EcrireImage(QStringLiteral("p%1.jpg").arg(i), 320, 240, i + 1);
        banc.EcrireIni(kFocales, photos[depart]);
        Demarrer(ajuster);
    }
    // The pictures `ecrire` makes; the window starts on the first. `cles`: further settings.
    explicit Dossier(const std::function<void(Banc&, QStringList&)>& ecrire,
                     const QByteArray& cles = QByteArray()) {
        ecrire(banc, photos);
        banc.EcrireIni(kFocales, photos[0], 50, cles);
        Demarrer(false);
    }
    void Demarrer(bool ajuster) {
        f = &banc.Demarrer();
        if (!QTest::qWaitForWindowActive(f))
            qWarning("the main window did not become active");
        if (ajuster)
            btAjuster(*f)->click();
        Repos();
    }
    void Repos() {
        QVERIFY(f->Anticipation() != nullptr);
        // The neighbours are asked for once the view has painted.
        QTRY_VERIFY_WITH_TIMEOUT(!f->VoisinsEnAttente(), 10000);
        f->Anticipation()->AttendreRepos();
    }
    void Pas(Qt::Key touche) { QTest::keyClick(tbZoom(*f), touche, Qt::AltModifier); }
    // A step from Alt + `touche` held down: the key repeats. Sent straight, so that nothing of
    // the event loop runs in between (a step waiting cannot end here).
    void PasRepete(Qt::Key touche) {
        QKeyEvent appui(QEvent::KeyPress, touche, Qt::AltModifier, QString(), true);
        QApplication::sendEvent(tbZoom(*f), &appui);
    }
    // Until the step waiting has swapped its picture in and the input held is handed out.
    void FinDuPas() {
        QTRY_VERIFY_WITH_TIMEOUT(!f->PasEnAttente() && f->Saisie().EnAttente() == 0, 30000);
    }
};

// A photo-sized JPEG, 4000 x 3000, its decode long enough to be caught running.
void EcrireGrandeImage(const QString& chemin) {
    QImage image(4000, 3000, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y) {
        uchar* ligne = image.scanLine(y);
        for (int x = 0; x < 3 * image.width(); ++x)
            ligne[x] = static_cast<uchar>((x * 7) ^ (y * 13));
    }
    QVERIFY(image.save(chemin, "JPG", 90));
}

// Spins (the event loop left alone) until the worker has started more than `lances` decodes.
void AttendreDebutDecodage(const DecodageAnticipe& file, int lances) {
    for (int i = 0; i < 2000 && file.DecodagesLances() <= lances; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// The picture as a fresh read of its file gives it (`formats`: every kind read).
TamponImage LectureFraiche(const QString& chemin, bool formats = false) {
    TamponImage image;
    LireImage(VersCheminFs(chemin).toStdString(), image, nullptr, {formats});
    return image;
}

// Banc's pattern in a file of the kind its extension names (png, tif, webp, heic), made by the
// kinds' own tools from a PNG.
QString EcrireGenre(Banc& banc, const QString& nom, int graine) {
    QImage image(96, 64, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, Banc::Motif(x, y, graine));
    const QString chemin = banc.chemin(nom);
    const QString png = chemin + QStringLiteral(".source.png");
    const QString ppm = chemin + QStringLiteral(".source.ppm");
    if (!image.save(png, "PNG") || !image.save(ppm, "PPM"))
        qWarning("the source picture could not be written");
    const QString genre = QFileInfo(nom).suffix();
    int code = 0;
    if (genre == QStringLiteral("png"))
        code = QFile::copy(png, chemin) ? 0 : 1;
    else if (genre == QStringLiteral("tif"))
        code = QProcess::execute(QStringLiteral("ppm2tiff"), {ppm, chemin});
    else if (genre == QStringLiteral("webp"))
        code = QProcess::execute(QStringLiteral("cwebp"),
                                 {QStringLiteral("-quiet"), QStringLiteral("-lossless"), png,
                                  QStringLiteral("-o"), chemin});
    else if (genre == QStringLiteral("heic"))
        code = QProcess::execute(
            QStringLiteral("heif-enc"),
            {QStringLiteral("-q"), QStringLiteral("90"), png, QStringLiteral("-o"), chemin});
    if (code != 0)
        qWarning("%s could not be written", qPrintable(nom));
    QFile::remove(png);
    QFile::remove(ppm);
    return chemin;
}

// A file named as a JPEG that no reader takes.
QString EcrireCasse(Banc& banc, const QString& nom) {
    const QString chemin = banc.chemin(nom);
    QFile casse(chemin);
    if (!casse.open(QIODevice::WriteOnly))
        qWarning("the broken file could not be written");
    casse.write("not a picture at all, and longer than a header");
    return chemin;
}

// A progressive JPEG of Banc's pattern.
QByteArray LireFichier(const QString& chemin) {
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void EcrireFichier(const QString& chemin, const QByteArray& octets) {
    QFile f(chemin);
    if (f.open(QIODevice::WriteOnly))
        f.write(octets);
}

// The decoding helper, for the bench's time, replaced by one that never answers: it notes its
// pid and sleeps.
class DecodeurBloque {
public:
    explicit DecodeurBloque(const Banc& banc) : pid_(banc.chemin(QStringLiteral("pid"))) {
        const QString faux = banc.chemin(QStringLiteral("faux-decodeur"));
        EcrireFichier(faux, "#!/bin/sh\necho $$ > '" + pid_.toLocal8Bit() + "'\nexec sleep 30\n");
        QFile(faux).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        DefinirExecutableDecodeur(VersCheminFs(faux).toStdString());
    }
    ~DecodeurBloque() { DefinirExecutableDecodeur(std::string()); }
    DecodeurBloque(const DecodeurBloque&) = delete;
    DecodeurBloque& operator=(const DecodeurBloque&) = delete;

    // Whether a helper started (within 30 s).
    bool AttendreLancement() {
        return QTest::qWaitFor([this] { return Pid() > 0; }, 30000);
    }
    // Whether the helper that started is gone, reaped.
    bool Arrete() const {
        const pid_t pid = Pid();
        return pid > 0 && ::kill(pid, 0) == -1 && errno == ESRCH;
    }

private:
    pid_t Pid() const { return LireFichier(pid_).trimmed().toInt(); }
    QString pid_;
};

QString EcrireProgressive(Banc& banc, const QString& nom, int largeur, int hauteur, int graine) {
    QImage image(largeur, hauteur, QImage::Format_RGB888);
    for (int y = 0; y < hauteur; ++y)
        for (int x = 0; x < largeur; ++x)
            image.setPixel(x, y, Banc::Motif(x, y, graine));
    const QString chemin = banc.chemin(nom);
    QImageWriter ecrivain(chemin, "jpeg");
    ecrivain.setProgressiveScanWrite(true);
    ecrivain.setQuality(90);
    if (!ecrivain.write(image))
        qWarning("the progressive JPEG could not be written");
    return chemin;
}

bool MemesPixels(const TamponImage& a, const TamponImage& b) {
    if (a.largeur() != b.largeur() || a.hauteur() != b.hauteur())
        return false;
    for (int y = 0; y < a.hauteur(); ++y)
        if (std::memcmp(a.ligne(y), b.ligne(y), static_cast<std::size_t>(3 * a.largeur())) != 0)
            return false;
    return true;
}

} // namespace

class TestAnticipation : public QObject {
    Q_OBJECT

private slots:
    void lesVoisinsSontDecodesEnAvance() {
        // First picture: only the next; in the middle: both; last: only the previous.
        const struct {
            int depart;
            int tenues;
        } cas[] = {{0, 1}, {2, 2}, {4, 1}};
        for (const auto& c : cas) {
            Dossier d(5, c.depart);
            QCOMPARE(d.f->Anticipation()->ImagesTenues(), c.tenues);
        }
    }

    void unPasSurUneImageAnticipeeDonneLesPixelsDUneLectureFraiche_data() {
        QTest::addColumn<bool>("ajuster");
        QTest::newRow("1:1") << false;
        QTest::newRow("fitted") << true;
    }
    void unPasSurUneImageAnticipeeDonneLesPixelsDUneLectureFraiche() {
        QFETCH(bool, ajuster);
        Dossier d(3, 0, ajuster);
        const TamponImage attendu = LectureFraiche(d.photos[1]);
        const int remises = d.f->Anticipation()->ImagesRemises();
        d.Pas(Qt::Key_Right);
        QVERIFY(d.banc.plateforme.journal.isEmpty());
        // Shown from the store decoded ahead, not read again.
        QCOMPARE(d.f->Anticipation()->ImagesRemises(), remises + 1);
        QCOMPARE(d.f->Modele().FicImage, d.photos[1]);
        QVERIFY(MemesPixels(d.f->Modele().imSrc, attendu));
        QCOMPARE(d.f->windowTitle(),
                 QStringLiteral("Zelvane, version 1.00 - [%1]").arg(d.photos[1]));
        QVERIFY(btRecharger(*d.f)->isEnabled());
        // What the view shows is what a fresh read shows (fitted: the reduced copies).
        const QImage vue = imDst(*d.f)->Capture();
        btRecharger(*d.f)->click();
        QVERIFY(d.banc.plateforme.journal.isEmpty());
        QCOMPARE(imDst(*d.f)->Capture(), vue);
    }

    void unFichierChangeApresLAnticipationEstRelu() {
        Dossier d(3, 0);
        // Rewritten in place with another picture (another size, so another length).
        d.banc.EcrireImage(QStringLiteral("p1.jpg"), 200, 150, 9);
        d.Pas(Qt::Key_Right);
        QCOMPARE(d.f->Modele().imSrc.largeur(), 200);
        QVERIFY(MemesPixels(d.f->Modele().imSrc, LectureFraiche(d.photos[1])));
    }

    // Changed after its decode ahead in ways its size and modification time do not show: read
    // again at the step, as any file, and its failure told; the store is not shown.
    void unVoisinChangeSansLeMontrerEstRelu_data() {
        QTest::addColumn<bool>("illisible");
        QTest::newRow("rewritten in place, same size and time") << false;
        QTest::newRow("made unreadable") << true;
    }
    void unVoisinChangeSansLeMontrerEstRelu() {
        QFETCH(bool, illisible);
        if (illisible && ::geteuid() == 0)
            QSKIP("root reads a file whatever its permissions");
        Dossier d(3, 0);
        const TamponImage affichee = LectureFraiche(d.photos[0]);
        const std::string fs = VersCheminFs(d.photos[1]).toStdString();
        if (illisible) {
            std::filesystem::permissions(fs, std::filesystem::perms::none);
        } else {
            // Same inode, same size, the modification time put back.
            const auto quand = std::filesystem::last_write_time(fs);
            QFile fichier(d.photos[1]);
            QVERIFY(fichier.open(QIODevice::ReadWrite));
            const QByteArray octets = fichier.readAll();
            fichier.seek(0);
            fichier.write(QByteArray(octets.size(), 'x'));
            fichier.close();
            std::filesystem::last_write_time(fs, quand);
        }
        const int remises = d.f->Anticipation()->ImagesRemises();
        d.Pas(Qt::Key_Right);
        QCOMPARE(d.f->Anticipation()->ImagesRemises(), remises);
        const QStringList& journal = d.banc.plateforme.journal;
        QCOMPARE(journal.size(), 1);
        QVERIFY(journal[0].startsWith(QStringLiteral("Erreur: ")));
        QVERIFY(journal[0].contains(d.photos[1]));
        QVERIFY(MemesPixels(d.f->Modele().imSrc, affichee));
    }

    // The steps and the decode ahead see the same pictures, every kind the settings read: from
    // a picture of each kind its neighbours are decoded ahead, and between two JPEG files it is
    // decoded ahead from either.
    void tousLesGenresSontDesVoisins_data() {
        QTest::addColumn<QString>("nom");
        for (const char* nom : {"02.png", "02.tif", "02.webp", "02.heic"})
            QTest::newRow(nom) << QString::fromLatin1(nom);
    }
    void tousLesGenresSontDesVoisins() {
        QFETCH(QString, nom);
        DefinirExecutableDecodeur(GenreIsole::Heif, ZELVANE_DECODEUR);
        const auto oublier = qScopeGuard([] { DefinirExecutableDecodeur(std::string()); });
        Dossier d(
            [&](Banc& banc, QStringList& photos) {
                photos << EcrireGenre(banc, nom, 2)
                       << banc.EcrireImage(QStringLiteral("01.jpg"), 320, 240, 1)
                       << banc.EcrireImage(QStringLiteral("03.jpg"), 320, 240, 3);
            },
            "nFormats=1\r\n");
        DecodageAnticipe& file = *d.f->Anticipation();
        const auto pret = [&](const QString& chemin) {
            return file.Pret(VersCheminFs(chemin).toStdString());
        };
        QCOMPARE(d.f->Modele().FicImage, d.photos[0]);
        QVERIFY(pret(d.photos[1]));
        QVERIFY(pret(d.photos[2]));
        QCOMPARE(file.ImagesTenues(), 2);
        // To 01.jpg, whose next is the picture of that kind: decoded ahead, and stepped onto.
        d.Pas(Qt::Key_Left);
        QCOMPARE(d.f->Modele().FicImage, d.photos[1]);
        d.Repos();
        QVERIFY(pret(d.photos[0]));
        const int remises = file.ImagesRemises();
        d.Pas(Qt::Key_Right);
        QCOMPARE(d.f->Modele().FicImage, d.photos[0]);
        QCOMPARE(file.ImagesRemises(), remises + 1);
        QVERIFY(MemesPixels(d.f->Modele().imSrc, LectureFraiche(d.photos[0], true)));
        QVERIFY(d.banc.plateforme.journal.isEmpty());
    }

    // The folder changed between two steps, the step right after: it goes where a fresh listing
    // says, the decode ahead of the picture left behind notwithstanding.
    void unPasSuitLeDossierChangeJusteAvant_data() {
        QTest::addColumn<QString>("ajoutee");
        QTest::addColumn<QString>("retiree");
        QTest::addColumn<QString>("renommee");
        QTest::addColumn<int>("attendue"); // index in photos, -1: the picture added
        QTest::newRow("added") << "p0a.jpg" << QString() << QString() << -1;
        QTest::newRow("removed") << QString() << "p1.jpg" << QString() << 2;
        QTest::newRow("renamed away") << QString() << QString() << "p9.jpg" << 2;
    }
    void unPasSuitLeDossierChangeJusteAvant() {
        QFETCH(QString, ajoutee);
        QFETCH(QString, retiree);
        QFETCH(QString, renommee);
        QFETCH(int, attendue);
        Dossier d(3, 0);
        QString cible;
        if (!ajoutee.isEmpty())
            cible = d.banc.EcrireImage(ajoutee, 200, 150, 9);
        if (!retiree.isEmpty())
            QVERIFY(QFile::remove(d.banc.chemin(retiree)));
        if (!renommee.isEmpty())
            QVERIFY(QFile::rename(d.photos[1], d.banc.chemin(renommee)));
        if (attendue >= 0)
            cible = d.photos[attendue];
        d.Pas(Qt::Key_Right);
        QCOMPARE(d.f->Modele().FicImage, cible);
        QVERIFY(MemesPixels(d.f->Modele().imSrc, LectureFraiche(cible)));
        QVERIFY(d.banc.plateforme.journal.isEmpty());
    }

    void uneImageRetoucheeQuitteeEtRetrouveeEstRelue() {
        Dossier d(3, 0);
        QVERIFY(d.f->FenetreOutils() != nullptr);
        d.f->FenetreOutils()->btNoirEtBlanc->click();
        QVERIFY(!MemesPixels(d.f->Modele().imSrc, LectureFraiche(d.photos[0])));
        d.Pas(Qt::Key_Right);
        d.Repos();
        d.Pas(Qt::Key_Left);
        QCOMPARE(d.f->Modele().FicImage, d.photos[0]);
        QVERIFY(MemesPixels(d.f->Modele().imSrc, LectureFraiche(d.photos[0])));
    }

    void unVoisinCasseNeSeSignaleQuEnYAllant() {
        Dossier d(3, 0);
        {
            QFile casse(d.photos[1]);
            QVERIFY(casse.open(QIODevice::WriteOnly | QIODevice::Truncate));
            casse.write("not a picture at all, and longer than a header");
        }
        // The step back and forth asks for the neighbours again, the broken one with them.
        btRecharger(*d.f)->click();
        d.Pas(Qt::Key_Right); // read directly: the broken file fails at once, as always
        const QStringList direct = d.banc.plateforme.journal;
        QCOMPARE(direct.size(), 1);
        QVERIFY(direct[0].startsWith(QStringLiteral("Erreur: ")));
        // Now from the third picture, where the broken one is a neighbour decoded ahead.
        Dossier e(3, 2);
        {
            QFile casse(e.photos[1]);
            QVERIFY(casse.open(QIODevice::WriteOnly | QIODevice::Truncate));
            casse.write("not a picture at all, and longer than a header");
        }
        // A step elsewhere and back makes it a neighbour decoded after the damage.
        e.Pas(Qt::Key_Home);
        e.Pas(Qt::Key_End);
        e.Repos();
        e.banc.plateforme.journal.clear();
        QCOMPARE(e.f->Modele().FicImage, e.photos[2]);
        QVERIFY(e.banc.plateforme.journal.isEmpty());
        e.Pas(Qt::Key_Left);
        QCOMPARE(e.banc.plateforme.journal.size(), 1);
        QCOMPARE(e.banc.plateforme.journal[0],
                 QString(direct[0]).replace(d.banc.dossier(), e.banc.dossier()));
    }

    void unePasseRapideFinitSurLaBonneImageDansLEtatDuDernierPas() {
        Dossier d(8, 0);
        // The state a step must reset: frames shown, zoomed and moved.
        btCadres(*d.f)->click();
        int maximum = 0;
        for (int i = 0; i < 8; ++i) { // seven steps, then a beep at the end
            d.Pas(Qt::Key_Right);
            maximum = std::max(maximum, d.f->Anticipation()->ImagesTenues());
        }
        QCOMPARE(d.f->Modele().FicImage, d.photos[7]);
        QCOMPARE(d.f->windowTitle(),
                 QStringLiteral("Zelvane, version 1.00 - [%1]").arg(d.photos[7]));
        QVERIFY(MemesPixels(d.f->Modele().imSrc, LectureFraiche(d.photos[7])));
        QVERIFY(d.f->Modele().Modifie);
        QVERIFY(!btCadres(*d.f)->isChecked());
        QCOMPARE(d.f->PositionZoom(), 0);
        QCOMPARE(d.f->Modele().DecalageX, 0);
        QCOMPARE(d.banc.plateforme.journal.filter(QStringLiteral("Bip")).size(), 1);
        // The current picture plus at most two ahead.
        QVERIFY(maximum <= 2);
        d.Repos();
        QCOMPARE(d.f->Anticipation()->ImagesTenues(), 1);
    }

    void uneToucheTenueSauteLesImagesEtFinitCommeUnPas() {
        // p0 and p6 small; p1 ... p5 photo-sized, each decode long enough to be caught.
        Dossier d([](Banc& banc, QStringList& photos) {
            photos << banc.EcrireImage(QStringLiteral("p0.jpg"), 320, 240, 1);
            for (int i = 1; i <= 5; ++i) {
                photos << banc.chemin(QStringLiteral("p%1.jpg").arg(i));
                if (i == 1)
                    EcrireGrandeImage(photos[1]);
                else
                    QFile::copy(photos[1], photos[i]);
            }
            photos << banc.EcrireImage(QStringLiteral("p6.jpg"), 200, 150, 7);
        });
        const QStringList& photos = d.photos;
        DecodageAnticipe& file = *d.f->Anticipation();
        btCadres(*d.f)->click(); // state a step resets
        const int lances = file.DecodagesLances();
        // p1 was decoded ahead: at once, even with the key held.
        d.PasRepete(Qt::Key_Right);
        QCOMPARE(d.f->Modele().FicImage, photos[1]);
        QVERIFY(!d.f->PasEnAttente());
        QCOMPARE(file.DecodagesLances(), lances);
        // p2 ... p5: each step comes while the last one's decode runs, and replaces it.
        for (int i = 2; i <= 6; ++i) {
            d.PasRepete(Qt::Key_Right);
            QVERIFY(d.f->PasEnAttente());
            QCOMPARE(d.f->Modele().FicImage, photos[i]);
            // A picture skipped over only shows its caption.
            QCOMPARE(d.f->windowTitle(),
                     QStringLiteral("Zelvane, version 1.00 - [%1]").arg(photos[i]));
            QCOMPARE(d.f->Modele().imSrc.largeur(), 4000);
            AttendreDebutDecodage(file, lances + i - 2);
        }
        QCOMPARE(file.DecodagesLances() - lances, 5);
        d.FinDuPas();
        // The decodes of p2 ... p5 were given up in the middle; only p6's ended.
        QCOMPARE(file.DecodagesInterrompus(), 4);
        // Exactly what a plain step onto p6 gives, and no word of the abandoned decodes.
        QCOMPARE(d.f->Modele().FicImage, photos[6]);
        QCOMPARE(d.f->windowTitle(), QStringLiteral("Zelvane, version 1.00 - [%1]").arg(photos[6]));
        QVERIFY(MemesPixels(d.f->Modele().imSrc, LectureFraiche(photos[6])));
        QVERIFY(d.f->Modele().Modifie);
        QVERIFY(!btCadres(*d.f)->isChecked());
        QCOMPARE(d.f->PositionZoom(), 0);
        QCOMPARE(d.f->Modele().DecalageX, 0);
        QVERIFY(btRecharger(*d.f)->isEnabled());
        QVERIFY(d.banc.plateforme.journal.isEmpty());
        // Held on at the folder's end: the beep, and nothing waits.
        d.PasRepete(Qt::Key_Right);
        QVERIFY(!d.f->PasEnAttente());
        QCOMPARE(d.banc.plateforme.journal, QStringList{QStringLiteral("Bip")});
        // Then the neighbour of the last picture is decoded ahead as usual.
        d.Repos();
        QCOMPARE(file.ImagesTenues(), 1);
    }

    void uneSaisiePendantUnPasEnAttenteAgitApresLEchange() {
        Dossier d(4, 0);
        d.PasRepete(Qt::Key_Right); // p1, decoded ahead
        d.PasRepete(Qt::Key_Right); // p2 waits for its decode
        QVERIFY(d.f->PasEnAttente());
        // The zoom bar, a pan that only acts off the first position, a retouch from the tool
        // window: none acts on the picture still shown.
        QTest::keyClick(tbZoom(*d.f), Qt::Key_Down);
        QTest::keyClick(tbZoom(*d.f), Qt::Key_Left, Qt::ControlModifier);
        QVERIFY(d.f->FenetreOutils() != nullptr);
        QTest::mouseClick(d.f->FenetreOutils()->btNoirEtBlanc, Qt::LeftButton);
        QVERIFY(d.f->Saisie().EnAttente() > 0);
        QCOMPARE(d.f->PositionZoom(), 0);
        QCOMPARE(d.f->Modele().DecalageX, 0);
        QVERIFY(MemesPixels(d.f->Modele().imSrc, LectureFraiche(d.photos[1])));
        d.FinDuPas();
        // In their order, on p2: zoomed, then panned, then turned black and white.
        QCOMPARE(d.f->Modele().FicImage, d.photos[2]);
        QCOMPARE(d.f->PositionZoom(), 1);
        QCOMPARE(d.f->Modele().DecalageX, 32);
        QCOMPARE(d.f->Modele().Vue.x0, d.f->Modele().ListeFocSel[1]->MargeX - 32);
        const TamponImage couleur = LectureFraiche(d.photos[2]);
        QVERIFY(!MemesPixels(d.f->Modele().imSrc, couleur));
        for (int y = 0; y < d.f->Modele().imSrc.hauteur(); y += 17)
            for (int x = 0; x < d.f->Modele().imSrc.largeur(); x += 13) {
                const std::uint8_t* p = d.f->Modele().imSrc.ligne(y) + 3 * x;
                QVERIFY(p[0] == p[1] && p[1] == p[2]);
            }
        QVERIFY(d.banc.plateforme.journal.isEmpty());
    }

    void unRaccourciPendantUnPasEnAttenteAgitApresLEchange() {
        Dossier d(4, 0);
        d.PasRepete(Qt::Key_Right);
        d.PasRepete(Qt::Key_Right); // p2 waits
        // A retouch, then "Rec&harger" by its access key: held, then offered to the
        // shortcuts in turn. Reloading after the retouch leaves p2 as its file has it.
        QTest::mouseClick(d.f->FenetreOutils()->btNoirEtBlanc, Qt::LeftButton);
        QTest::keyClick(tbZoom(*d.f), Qt::Key_H, Qt::AltModifier);
        QCOMPARE(d.f->Modele().FicImage, d.photos[2]);
        QVERIFY(MemesPixels(d.f->Modele().imSrc, LectureFraiche(d.photos[1])));
        d.FinDuPas();
        QTRY_VERIFY(MemesPixels(d.f->Modele().imSrc, LectureFraiche(d.photos[2])));
        QVERIFY(d.banc.plateforme.journal.isEmpty());
    }

    void unPasEnAttenteQuiEchoueSeSignaleCommeUnPas() {
        Dossier d(3, 0);
        {
            QFile casse(d.photos[2]);
            QVERIFY(casse.open(QIODevice::WriteOnly | QIODevice::Truncate));
            casse.write("not a picture at all, and longer than a header");
        }
        const QString titre1 = QStringLiteral("Zelvane, version 1.00 - [%1]").arg(d.photos[1]);
        d.PasRepete(Qt::Key_Right);
        QCOMPARE(d.f->windowTitle(), titre1);
        d.PasRepete(Qt::Key_Right); // onto the broken one: waits
        QVERIFY(d.f->PasEnAttente());
        d.PasRepete(Qt::Key_Right); // the folder's end: its beep comes after the step
        d.FinDuPas();
        const QStringList journal = d.banc.plateforme.journal;
        QCOMPARE(journal.size(), 2);
        QVERIFY(journal[0].startsWith(QStringLiteral("Erreur: ")));
        QVERIFY(journal[0].contains(d.photos[2]));
        QCOMPARE(journal[1], QStringLiteral("Bip"));
        // As a failed plain step leaves it: the path taken, p1 shown under its own caption.
        QCOMPARE(d.f->Modele().FicImage, d.photos[2]);
        QCOMPARE(d.f->windowTitle(), titre1);
        QVERIFY(MemesPixels(d.f->Modele().imSrc, LectureFraiche(d.photos[1])));
        QVERIFY(d.f->Modele().Modifie);
    }

    void uneSaisieApresUnPasAgitSurLaNouvelleImage() {
        Dossier d(3, 0);
        // Keys sent together: the step, the zoom bar, a pan with the keyboard.
        QTest::keyClick(tbZoom(*d.f), Qt::Key_Right, Qt::AltModifier);
        QTest::keyClick(tbZoom(*d.f), Qt::Key_Down);
        QTest::keyClick(tbZoom(*d.f), Qt::Key_Left, Qt::ControlModifier);
        QTRY_COMPARE(d.f->PositionZoom(), 1);
        QCOMPARE(d.f->Modele().FicImage, d.photos[1]);
        QCOMPARE(d.f->Modele().DecalageX, 32);
        QCOMPARE(d.f->Modele().Vue.x0, d.f->Modele().ListeFocSel[1]->MargeX - 32);
    }

    void uneNouvelleImageChoisieRemplaceLesVoisins() {
        Dossier d(3, 0);
        QVERIFY(QDir().mkpath(d.banc.chemin(QStringLiteral("autre"))));
        const QString ailleurs = d.banc.EcrireImage(QStringLiteral("autre/x.jpg"), 64, 48, 3);
        const QString voisine = d.banc.EcrireImage(QStringLiteral("autre/y.jpg"), 64, 48, 4);
        d.banc.plateforme.fichiersChoisis = {ailleurs};
        btImage(*d.f)->click();
        QCOMPARE(d.f->Modele().FicImage, ailleurs);
        d.Repos();
        // Only y.jpg, the new folder's neighbour, is held.
        QCOMPARE(d.f->Anticipation()->ImagesTenues(), 1);
        d.Pas(Qt::Key_Right);
        QCOMPARE(d.f->Modele().imSrc.largeur(), 64);
        QVERIFY(MemesPixels(d.f->Modele().imSrc, LectureFraiche(voisine)));
    }

    // Start-up: the window before the picture.

    void laFenetreVientAvantLImage() {
        Banc banc;
        const QString photo = banc.EcrireImage(QStringLiteral("a.jpg"), 320, 240, 1);
        banc.EcrireIni(kFocales, photo);
        TfmMain f(banc.ini());
        QVERIFY(f.FormCreate());
        // Start-up is over and nothing of the picture is in yet: the window can show.
        QVERIFY(f.ImageDemarrageEnAttente());
        QVERIFY(f.Modele().imSrc.vide());
        QVERIFY(f.FenetreOutils() == nullptr);
        QVERIFY(!btRecharger(f)->isEnabled());
        QVERIFY(QApplication::overrideCursor() != nullptr);
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
        f.show();
        // The zoom bar is usable meanwhile; the picture is shown where it stands.
        f.DefinirPositionZoom(2);
        f.tbZoomChange();
        QTRY_VERIFY_WITH_TIMEOUT(!f.ImageDemarrageEnAttente(), 30000);
        QCOMPARE(f.Modele().imSrc.largeur(), 320);
        QVERIFY(MemesPixels(f.Modele().imSrc, LectureFraiche(photo)));
        QVERIFY(f.FenetreOutils() != nullptr);
        QVERIFY(btRecharger(f)->isEnabled());
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QCOMPARE(f.PositionZoom(), 2);
        QVERIFY(f.Modele().ListeFocSel[2]->MargeX > 0);
        QCOMPARE(f.Modele().Vue.x0, f.Modele().ListeFocSel[2]->MargeX);
        QCOMPARE(stFoc(f)->text(), QStringLiteral("50mm"));
        QCOMPARE(f.windowTitle(), QStringLiteral("Zelvane, version 1.00 - [%1]").arg(photo));
        QVERIFY(!f.Modele().Modifie);
        QVERIFY(banc.plateforme.journal.isEmpty());
    }

    void leRefusDuDemarragePasseAvantToutDecodage() {
        Banc banc;
        banc.EcrireIni({{1, QStringLiteral("24"), 84}, {0, QStringLiteral("35"), 63}},
                       banc.EcrireImage(QStringLiteral("a.jpg"), 320, 240, 1));
        TfmMain f(banc.ini());
        QVERIFY(!f.FormCreate());
        QCOMPARE(banc.plateforme.journal.size(), 1);
        QVERIFY(banc.plateforme.journal[0].startsWith(QStringLiteral("STOP: ")));
        QVERIFY(!f.ImageDemarrageEnAttente());
        QVERIFY(QApplication::overrideCursor() == nullptr);
        f.Anticipation()->AttendreRepos();
        QCOMPARE(f.Anticipation()->DecodagesLances(), 0);
    }

    void unPasPendantLeDemarrageAttendLImage() {
        Banc banc;
        QStringList photos;
        for (int i = 0; i < 3; ++i)
            photos << banc.EcrireImage(QStringLiteral("p%1.jpg").arg(i), 320, 240, i + 1);
        banc.EcrireIni(kFocales, photos[0]);
        TfmMain f(banc.ini());
        QVERIFY(f.FormCreate());
        f.show();
        btNavSuiv(f)->click();
        QVERIFY(!f.ImageDemarrageEnAttente());
        // Start-up put its picture and the tool window in, then the step went on from there.
        QVERIFY(f.FenetreOutils() != nullptr);
        QCOMPARE(f.Modele().FicImage, photos[1]);
        QVERIFY(MemesPixels(f.Modele().imSrc, LectureFraiche(photos[1])));
        QVERIFY(f.Modele().Modifie);
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    // The picture named on the command line comes from the worker too, after the window.
    void lImageDeLaLigneDeCommandeVientApresLaFenetre() {
        Banc banc;
        // Each alone in its folder: no neighbour is decoded ahead.
        QVERIFY(QDir(banc.dossier()).mkdir(QStringLiteral("nommee")));
        const QString enregistree = banc.EcrireImage(QStringLiteral("a.jpg"), 320, 240, 1);
        const QString nommee = banc.EcrireImage(QStringLiteral("nommee/b.jpg"), 200, 100, 2);
        banc.EcrireIni(kFocales, enregistree);
        TfmMain f(banc.ini());
        f.DefinirImageDemarrage(nommee);
        QVERIFY(f.FormCreate());
        QVERIFY(f.ImageDemarrageEnAttente());
        QVERIFY(f.Modele().imSrc.vide());
        QVERIFY(!f.Modele().Modifie);
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
        f.show();
        QTRY_VERIFY_WITH_TIMEOUT(!f.ImageDemarrageEnAttente(), 30000);
        QCOMPARE(f.Modele().FicImage, nommee);
        QVERIFY(MemesPixels(f.Modele().imSrc, LectureFraiche(nommee)));
        QCOMPARE(f.windowTitle(), QStringLiteral("Zelvane, version 1.00 - [%1]").arg(nommee));
        QVERIFY(f.FenetreOutils() != nullptr);
        QVERIFY(f.Modele().Modifie);
        QVERIFY(f.ErreurImageDemarrage().isEmpty());
        QVERIFY(banc.plateforme.journal.isEmpty());
        QVERIFY(QApplication::overrideCursor() == nullptr);
        // Decoded once, on the worker (a read on the window's thread is not counted there).
        QCOMPARE(f.Anticipation()->DecodagesLances(), 1);
    }

    // Its read error is said once, when the worker reports it, and the saved picture stands in.
    void uneImageNommeeIllisibleSeSignaleUneFoisPuisLEnregistreeVient() {
        Banc banc;
        QVERIFY(QDir(banc.dossier()).mkdir(QStringLiteral("nommee")));
        const QString enregistree = banc.EcrireImage(QStringLiteral("a.jpg"), 320, 240, 1);
        const QString casse = EcrireCasse(banc, QStringLiteral("nommee/casse.jpg"));
        banc.EcrireIni(kFocales, enregistree);
        TfmMain f(banc.ini());
        f.DefinirImageDemarrage(casse);
        QVERIFY(f.FormCreate());
        QVERIFY(banc.plateforme.journal.isEmpty());
        f.show();
        QTRY_VERIFY_WITH_TIMEOUT(!f.ImageDemarrageEnAttente(), 30000);
        QCOMPARE(banc.plateforme.journal.size(), 1);
        QVERIFY(banc.plateforme.journal[0].startsWith(QStringLiteral("Erreur: ") + casse));
        QVERIFY(banc.plateforme.journal[0].endsWith(f.ErreurImageDemarrage()));
        QCOMPARE(f.Modele().FicImage, enregistree);
        QVERIFY(MemesPixels(f.Modele().imSrc, LectureFraiche(enregistree)));
        QCOMPARE(f.windowTitle(), QStringLiteral("Zelvane, version 1.00 - [%1]").arg(enregistree));
        QVERIFY(f.FenetreOutils() != nullptr);
        QVERIFY(!f.Modele().Modifie);
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QCOMPARE(f.Anticipation()->DecodagesLances(), 2);
    }

    void leRefusDuDemarragePasseAvantLImageNommee() {
        Banc banc;
        banc.EcrireIni({{1, QStringLiteral("24"), 84}, {0, QStringLiteral("35"), 63}});
        TfmMain f(banc.ini());
        f.DefinirImageDemarrage(banc.EcrireImage(QStringLiteral("b.jpg"), 320, 240, 1));
        QVERIFY(!f.FormCreate());
        QCOMPARE(banc.plateforme.journal.size(), 1);
        QVERIFY(!f.ImageDemarrageEnAttente());
        f.Anticipation()->AttendreRepos();
        QCOMPARE(f.Anticipation()->DecodagesLances(), 0);
        QVERIFY(f.Modele().imSrc.vide());
    }

    // The start-up picture may start decoding before the window exists, while Qt starts. The
    // window takes that decode, ended or running, when it asks for the same file with the same
    // view and formats; otherwise it drops it and decodes its own.
    void unDecodageLanceAvantLaFenetreSertSIlEstLeBon_data() {
        QTest::addColumn<QString>("lance");
        QTest::addColumn<bool>("fini");
        for (const bool fini : {false, true})
            for (const char* lance : {"le bon", "une autre image", "la vue ajustée", "les formats"})
                QTest::addRow("%s, %s", lance, fini ? "fini avant" : "en cours")
                    << QString::fromUtf8(lance) << fini;
    }
    void unDecodageLanceAvantLaFenetreSertSIlEstLeBon() {
        QFETCH(QString, lance);
        QFETCH(bool, fini);
        Banc banc;
        // Each alone in its folder: no neighbour is decoded ahead.
        QVERIFY(QDir(banc.dossier()).mkdir(QStringLiteral("a")));
        QVERIFY(QDir(banc.dossier()).mkdir(QStringLiteral("b")));
        const QString photo = banc.EcrireImage(QStringLiteral("a/a.jpg"), 320, 240, 1);
        const QString autre = banc.EcrireImage(QStringLiteral("b/b.jpg"), 200, 100, 2);
        banc.EcrireIni(kFocales, photo);
        auto relais = std::make_unique<RelaisDecodage>();
        relais->Lancer(
            VersCheminFs(lance == QStringLiteral("une autre image") ? autre : photo).toStdString(),
            lance == QStringLiteral("la vue ajustée"), lance == QStringLiteral("les formats"));
        if (fini)
            relais->File().AttendreRepos();
        TfmMain f(banc.ini(), std::move(relais));
        QVERIFY(f.FormCreate());
        QVERIFY(!btAjuster(f)->isChecked());
        f.show();
        QTRY_VERIFY_WITH_TIMEOUT(!f.ImageDemarrageEnAttente(), 30000);
        QCOMPARE(f.Modele().FicImage, photo);
        QVERIFY(MemesPixels(f.Modele().imSrc, LectureFraiche(photo)));
        QCOMPARE(f.windowTitle(), QStringLiteral("Zelvane, version 1.00 - [%1]").arg(photo));
        QVERIFY(f.FenetreOutils() != nullptr);
        QVERIFY(!f.Modele().Modifie);
        QVERIFY(banc.plateforme.journal.isEmpty());
        QVERIFY(QApplication::overrideCursor() == nullptr);
        // The right one is decoded once; a wrong one that ran is decoded again. (One still
        // waiting for the worker when the window asked may never have started.)
        if (lance == QStringLiteral("le bon"))
            QCOMPARE(f.Anticipation()->DecodagesLances(), 1);
        else if (fini)
            QCOMPARE(f.Anticipation()->DecodagesLances(), 2);
        f.Anticipation()->AttendreRepos();
        QCOMPARE(f.Anticipation()->ImagesTenues(), 0);
    }

    // Start-up shows no picture after all (none saved, the guess came from elsewhere): the
    // store decoded before the window is not kept.
    void unDecodageLanceAvantLaFenetreSansImageAuDemarrageEstLache() {
        Banc banc;
        const QString photo = banc.EcrireImage(QStringLiteral("a.jpg"), 320, 240, 1);
        banc.EcrireIni(kFocales);
        auto relais = std::make_unique<RelaisDecodage>();
        relais->Lancer(VersCheminFs(photo).toStdString(), false, false);
        relais->File().AttendreRepos();
        QCOMPARE(relais->File().ImagesTenues(), 1);
        TfmMain f(banc.ini(), std::move(relais));
        QVERIFY(f.FormCreate());
        QVERIFY(!f.ImageDemarrageEnAttente());
        QCOMPARE(f.Anticipation()->ImagesTenues(), 0);
        f.show();
        QTest::qWait(50);
        QVERIFY(f.Modele().imSrc.vide());
        QVERIFY(f.Modele().FicImage.isEmpty());
    }

    // A progressive start-up picture: its first approximation, full size, with the caption and
    // the tool window; then its final pixels in the same tool window, the view where it stands.
    void uneImageProgressiveMontreDAbordUneApproximation_data() {
        QTest::addColumn<bool>("ajuster");
        QTest::newRow("1:1") << false;
        QTest::newRow("ajustée") << true;
    }
    void uneImageProgressiveMontreDAbordUneApproximation() {
        QFETCH(bool, ajuster);
        Banc banc;
        const QString photo = EcrireProgressive(banc, QStringLiteral("p.jpg"), 640, 480, 3);
        banc.EcrireIni(kFocales, photo, 50, ajuster ? "nAjuster=1\r\n" : "");
        TfmMain f(banc.ini());
        int approximations = 0;
        TamponImage vue;
        const TfmTraitementImage* outils = nullptr;
        connect(&f, &TfmMain::ApproximationDemarrage, &f, [&] {
            ++approximations;
            QVERIFY(f.ImageDemarrageEnAttente());
            vue.dimensionner(f.Modele().imSrc.largeur(), f.Modele().imSrc.hauteur());
            std::memcpy(vue.octets(), f.Modele().imSrc.octets(), f.Modele().imSrc.taille());
            outils = f.FenetreOutils();
            QVERIFY(outils != nullptr);
            QCOMPARE(f.windowTitle(), QStringLiteral("Zelvane, version 1.00 - [%1]").arg(photo));
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
        });
        QVERIFY(f.FormCreate());
        QCOMPARE(btAjuster(f)->isChecked(), ajuster);
        f.show();
        f.DefinirPositionZoom(1);
        f.tbZoomChange();
        QTRY_VERIFY_WITH_TIMEOUT(!f.ImageDemarrageEnAttente(), 30000);
        QCOMPARE(approximations, 1);
        const TamponImage finale = LectureFraiche(photo);
        QCOMPARE(vue.largeur(), 640);
        QCOMPARE(vue.hauteur(), 480);
        QVERIFY(!MemesPixels(vue, finale));
        QVERIFY(MemesPixels(f.Modele().imSrc, finale));
        QCOMPARE(f.FenetreOutils(), outils);
        QCOMPARE(f.PositionZoom(), 1);
        QCOMPARE(f.Modele().Vue.x0, f.Modele().ListeFocSel[1]->MargeX);
        QVERIFY(!f.Modele().Modifie);
        QVERIFY(banc.plateforme.journal.isEmpty());
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    // A retouch asked while the approximation is shown acts on the final pixels.
    void uneRetoucheSurLApproximationAttendLaFinale() {
        Banc banc;
        const QString photo = EcrireProgressive(banc, QStringLiteral("p.jpg"), 640, 480, 3);
        banc.EcrireIni(kFocales, photo);
        TfmMain f(banc.ini());
        connect(&f, &TfmMain::ApproximationDemarrage, &f,
                [&] { f.LancerOperation(f.FenetreOutils()->btMiroirHorizontal); });
        QVERIFY(f.FormCreate());
        f.show();
        QTRY_VERIFY_WITH_TIMEOUT(!f.ImageDemarrageEnAttente(), 30000);
        TamponImage attendue = LectureFraiche(photo);
        MiroirHorizontal(attendue.largeur(), attendue.hauteur(), attendue.octetsParLigne(),
                         attendue.octets());
        QVERIFY(MemesPixels(f.Modele().imSrc, attendue));
    }

    // Closing waits for no decode: a start-up picture whose helper never answers is given up,
    // the helper stopped, and the window goes at once. Nothing was loaded: nothing is asked.
    void laFermetureNAttendPasLImageDeDemarrage() {
        Banc banc;
        DecodeurBloque decodeur(banc);
        const QString photo = banc.chemin(QStringLiteral("photo.nef"));
        EcrireFichier(photo, "contenu");
        banc.EcrireIni(kFocales, photo, 50, "nFormats=1\r\n");
        const QByteArray texte = LireFichier(banc.ini());

        auto f = std::make_unique<TfmMain>(banc.ini());
        QVERIFY(f->FormCreate());
        f->show();
        QVERIFY(decodeur.AttendreLancement());
        QVERIFY(f->ImageDemarrageEnAttente());
        QElapsedTimer duree;
        duree.start();
        QVERIFY(f->close());
        QVERIFY(!f->ImageDemarrageEnAttente());
        QVERIFY(QApplication::overrideCursor() == nullptr);
        f.reset(); // the worker ends with the window
        QVERIFY2(duree.elapsed() < 3000, qPrintable(QString::number(duree.elapsed())));
        QVERIFY(decodeur.Arrete());
        QVERIFY(banc.plateforme.journal.isEmpty());
        QCOMPARE(LireFichier(banc.ini()), texte);
    }

    // Nor for a step waiting for its picture: the step is given up with its helper. The step
    // made the picture the one to save, as it would have been once in.
    void laFermetureNAttendPasUnPas() {
        Banc banc;
        DecodeurBloque decodeur(banc);
        const QString depart = banc.EcrireImage(QStringLiteral("p0.jpg"), 320, 240, 1);
        // A HEIF photo named .jpg: the helper decodes it.
        const QString suivante = banc.chemin(QStringLiteral("p1.jpg"));
        EcrireFichier(suivante, QByteArray("\0\0\0\x18"
                                           "ftypheic\0\0\0\0mif1heic",
                                           24) +
                                    QByteArray(4096, '\0'));
        banc.EcrireIni(kFocales, depart, 50, "nFormats=1\r\n");
        TfmMain& f = banc.Demarrer();
        if (!QTest::qWaitForWindowActive(&f))
            qWarning("the main window did not become active");
        QKeyEvent tenue(QEvent::KeyPress, Qt::Key_Right, Qt::AltModifier, QString(), true);
        QApplication::sendEvent(tbZoom(f), &tenue);
        QVERIFY(f.PasEnAttente());
        QVERIFY(decodeur.AttendreLancement());
        banc.plateforme.reponsesOuiNon = {true};
        QElapsedTimer duree;
        duree.start();
        QVERIFY(f.close());
        QVERIFY(!f.PasEnAttente());
        f.Anticipation()->AttendreRepos();
        QVERIFY2(duree.elapsed() < 3000, qPrintable(QString::number(duree.elapsed())));
        QVERIFY(decodeur.Arrete());
        QCOMPARE(banc.plateforme.journal,
                 QStringList{QStringLiteral("Attention: Sauvegarder les modifications ?")});
        QVERIFY(LireFichier(banc.ini()).contains("cFicImage=" + suivante.toUtf8() + "\r\n"));
    }

    void uneImageDeDemarrageIllisibleResteSilencieuse() {
        Banc banc;
        const QString photo = EcrireCasse(banc, QStringLiteral("casse.jpg"));
        banc.EcrireIni(kFocales, photo);
        TfmMain f(banc.ini());
        QVERIFY(f.FormCreate());
        QTRY_VERIFY_WITH_TIMEOUT(!f.ImageDemarrageEnAttente(), 30000);
        QVERIFY(banc.plateforme.journal.isEmpty());
        QVERIFY(f.Modele().imSrc.vide());
        QVERIFY(f.FenetreOutils() == nullptr);
        QVERIFY(!btRecharger(f)->isEnabled());
        QCOMPARE(f.windowTitle(), QStringLiteral("Zelvane, version 1.00 - [%1]").arg(photo));
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }
};

QTEST_MAIN(TestAnticipation)
#include "tst_anticipation.moc"

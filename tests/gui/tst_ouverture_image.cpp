// Pictures from outside the window: the one named on the command line and the one dropped.
#include "app/Main_fm.h"
#include "app/VueImage.h"
#include "forms/TraitementImage_fm.h"
#include "support/Banc.h"
#include "support/Controles.h"

#include <QMimeData>
#include <QSlider>
#include <QUrl>
#include <QtTest>

using namespace zelvane;

namespace {

// Both records are selected (first field 1), so the window starts with two usable focal lengths;
// the tests here look only at pictures, not at these values.
const std::vector<FocaleBanc> kFocales{{1, QStringLiteral("24"), 84},
                                       {1, QStringLiteral("50"), 46}};

// Builds the expected caption from the full path, the same string the tests compare with FicImage,
// so that caption and model are held to one value.
QString Titre(const QString& image) {
    return QStringLiteral("Zelvane, version 1.00 - [%1]").arg(image);
}

// Drops `chemins` on the picture as a file manager would, and returns whether it was taken.
// The view itself takes no drop: the event must find its way up to the window.
bool Deposer(TfmMain& fenetre, const QStringList& chemins) {
    // Both events only keep a pointer to this object, so it has to outlive the enter event and the
    // drop; a local of the whole function does.
    QMimeData donnees;
    QList<QUrl> adresses;
    for (const QString& c : chemins)
        adresses << QUrl::fromLocalFile(c);
    donnees.setUrls(adresses);
    QWidget* cible = imDst(fenetre);
    const QPoint point(5, 5);
    // The enter event must come first: Qt passes it up the parents until a widget accepts it, and
    // then delivers the drop to that same widget. A drop with no accepted enter before it would
    // reach nobody.
    QDragEnterEvent entree(point, Qt::CopyAction, &donnees, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(cible, &entree);
    if (!entree.isAccepted())
        return false;
    QDropEvent depot(point, Qt::CopyAction, &donnees, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(cible, &depot);
    // True says only that the drag was accepted. What the window then did with the files has to be
    // read from the journal and the model.
    return true;
}

} // namespace

// Each test makes its own Banc, writes the pictures and the INI file it needs, and only then
// creates the window. Start-up pictures go through DefinirImageDemarrage, FormCreate and, where
// the outcome of the load matters, AttendreImageDemarrage; dropped ones go to a window already
// started by the bench. Results are read from three places: the journal of messages, the model
// and, for the exit tests, the INI file.
class TestOuvertureImage : public QObject {
    Q_OBJECT

private slots:
    // When `chargee` is false the saved picture must stay in place, whether nothing was named or
    // the named path failed. An empty `erreur` means that no message at all may appear.
    void imageDeLaLigneDeCommande_data() {
        QTest::addColumn<QString>("argument"); // relative to the bench's folder
        QTest::addColumn<bool>("chargee");
        QTest::addColumn<QString>("erreur"); // start of the kept error
        QTest::newRow("aucune") << QString() << false << QString();
        QTest::newRow("image lisible") << QStringLiteral("nouvelle.bmp") << true << QString();
        QTest::newRow("fichier absent")
            << QStringLiteral("absente.jpg") << false << QStringLiteral("Impossible d'ouvrir ");
        QTest::newRow("dossier") << QStringLiteral("album.jpg") << false
                                 << QStringLiteral("Ce chemin est un dossier, pas une image : ");
        QTest::newRow("type inconnu") << QStringLiteral("notes.txt") << false
                                      << QStringLiteral("Type d'image inconnu : notes.txt");
    }
    void imageDeLaLigneDeCommande() {
        QFETCH(QString, argument);
        QFETCH(bool, chargee);
        QFETCH(QString, erreur);
        Banc banc;
        // The saved picture is 40 pixels wide and the new one 24, so the width alone tells later
        // which of them is loaded.
        const QString enregistree = banc.EcrireImage(QStringLiteral("enregistree.bmp"), 40, 30);
        banc.EcrireImage(QStringLiteral("nouvelle.bmp"), 24, 16, 1);
        // A folder with a picture's extension: the name would pass for an image, so this row shows
        // that folders are told apart by what they are and not by their name.
        QDir(banc.dossier()).mkdir(QStringLiteral("album.jpg"));
        QFile texte(banc.chemin(QStringLiteral("notes.txt")));
        QVERIFY(texte.open(QIODevice::WriteOnly));
        texte.write("pas une image\n");
        texte.close();
        banc.EcrireIni(kFocales, enregistree);
        // With no argument the path stays empty instead of being joined to the bench's folder,
        // which would name something that exists.
        const QString chemin = argument.isEmpty() ? QString() : banc.chemin(argument);

        TfmMain fenetre(banc.ini());
        // The path is set before FormCreate, the call that starts the window up with it.
        fenetre.DefinirImageDemarrage(chemin);
        QVERIFY(fenetre.FormCreate());
        // Nothing is shown during start-up: the error waits for the window to be up.
        QVERIFY(banc.plateforme.journal.isEmpty());
        // Both pictures come from the worker; the error is said once, as the named one fails.
        fenetre.AttendreImageDemarrage();
        QCOMPARE(banc.plateforme.journal.size(), erreur.isEmpty() ? 0 : 1);
        if (!erreur.isEmpty())
            QCOMPARE(banc.plateforme.journal[0],
                     QStringLiteral("Erreur: ") + fenetre.ErreurImageDemarrage());
        QVERIFY(fenetre.ErreurImageDemarrage().startsWith(erreur));
        // Every string starts with an empty one, so the check above proves nothing for the rows
        // without an error; this one does.
        QCOMPARE(fenetre.ErreurImageDemarrage().isEmpty(), erreur.isEmpty());
        const QString attendue = chargee ? chemin : enregistree;
        QCOMPARE(fenetre.Modele().FicImage, attendue);
        QCOMPARE(fenetre.windowTitle(), Titre(attendue));
        QCOMPARE(fenetre.Modele().imSrc.largeur(), chargee ? 24 : 40);
        QVERIFY(fenetre.FenetreOutils() != nullptr);
        // A named picture that loads counts as a change to save, since the INI file still holds
        // the former path. A failed one leaves the model unmodified.
        QCOMPARE(fenetre.Modele().Modifie, chargee);
    }

    // The saved picture is gone too: no tool window, the caption on the saved path.
    void argumentIllisibleEtImageEnregistreeAbsente() {
        Banc banc;
        // Only the path is made: no picture is written there, so the saved picture is as
        // unreadable as the named one.
        const QString enregistree = banc.chemin(QStringLiteral("effacee.jpg"));
        banc.EcrireIni(kFocales, enregistree);
        TfmMain fenetre(banc.ini());
        fenetre.DefinirImageDemarrage(banc.chemin(QStringLiteral("absente.jpg")));
        QVERIFY(fenetre.FormCreate());
        fenetre.AttendreImageDemarrage();
        QVERIFY(!fenetre.ErreurImageDemarrage().isEmpty());
        // Two pictures are missing but a single message is expected.
        QCOMPARE(banc.plateforme.journal.size(), 1);
        QCOMPARE(fenetre.Modele().FicImage, enregistree);
        QCOMPARE(fenetre.windowTitle(), Titre(enregistree));
        QVERIFY(fenetre.FenetreOutils() == nullptr);
        QVERIFY(!fenetre.Modele().Modifie);
    }

    // The exit save writes the picture named on the command line.
    void laSortieEnregistreLImageDeLaLigneDeCommande() {
        Banc banc;
        const QString nouvelle = banc.EcrireImage(QStringLiteral("nouvelle.jpg"), 16, 16);
        banc.EcrireIni(kFocales);
        {
            // The inner block destroys the window before the file is read, so the checks see what
            // is left once the window is gone.
            TfmMain fenetre(banc.ini());
            fenetre.DefinirImageDemarrage(nouvelle);
            QVERIFY(fenetre.FormCreate());
            fenetre.show();
            // Nothing waits for the worker here, unlike in the tests above: the path saved must be
            // the named one all the same. close() returns true only if the window agreed to close.
            QVERIFY(fenetre.close());
        }
        // No answer is queued for the question, and the check on the file below relies on it being
        // taken as a yes.
        QCOMPARE(banc.plateforme.journal,
                 QStringList{QStringLiteral("Attention: Sauvegarder les modifications ?")});
        QFile ini(banc.ini());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        // The bytes are compared raw, with the line end, so that a path that is cut short or has
        // something after it does not match.
        QVERIFY(ini.readAll().contains("cFicImage=" + nouvelle.toUtf8() + "\r\n"));
    }

    // A picture whose name holds a line break: the file cannot keep its path, the rest is saved,
    // the former picture stays in the file, the user is told and the window closes.
    void laSortieGardeLAncienneImageQuandLeCheminEstImpossible() {
        Banc banc;
        const QString ancienne = banc.EcrireImage(QStringLiteral("ancienne.jpg"), 16, 16);
        // The line break in the name would split the INI entry into two lines, which is why this
        // path cannot be stored.
        const QString nouvelle = banc.EcrireImage(QStringLiteral("deux\nlignes.jpg"), 16, 16);
        banc.EcrireIni(kFocales, ancienne);
        {
            TfmMain fenetre(banc.ini());
            fenetre.DefinirImageDemarrage(nouvelle);
            QVERIFY(fenetre.FormCreate());
            fenetre.show();
            QVERIFY(fenetre.close());
        }
        // The order matters: the question first, then the notice about the path. The extra
        // parentheses keep the commas of the braced list from being read as macro arguments.
        QCOMPARE(
            banc.plateforme.journal,
            (QStringList{QStringLiteral("Attention: Sauvegarder les modifications ?"),
                         QStringLiteral("Information: Zelvane: Chemin impossible à enregistrer "
                                        "dans Zelvane.INI : ") +
                             nouvelle}));
        QFile ini(banc.ini());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        // Read once and kept, because a second readAll would start at the end of the file and
        // return nothing.
        const QByteArray texte = ini.readAll();
        QVERIFY(texte.contains("cFicImage=" + ancienne.toUtf8() + "\r\n"));
        QVERIFY(texte.contains("nNbFoc="));
    }

    void depot_data() {
        QTest::addColumn<QStringList>("deposes");
        QTest::addColumn<QString>("ouverte"); // empty: refused
        QTest::addColumn<QString>("message"); // start of the one message; %1 the folder
        QTest::newRow("une image")
            << QStringList{QStringLiteral("b.bmp")} << QStringLiteral("b.bmp") << QString();
        QTest::newRow("deux images: la première")
            << QStringList{QStringLiteral("c.jpg"), QStringLiteral("b.bmp")}
            << QStringLiteral("c.jpg") << QString();
        QTest::newRow("un dossier")
            << QStringList{QStringLiteral("sous-dossier")} << QString()
            << QStringLiteral("Erreur: Ce chemin est un dossier, pas une image : %1/sous-dossier");
        // The first file decides alone: b.bmp, behind it, would open, yet the drop is refused as a
        // whole.
        QTest::newRow("un fichier texte")
            << QStringList{QStringLiteral("notes.txt"), QStringLiteral("b.bmp")} << QString()
            << QStringLiteral("Erreur: Type d'image inconnu : notes.txt");
        // Past the kind check, the load's own error, as with "&Image".
        QTest::newRow("une image abîmée")
            << QStringList{QStringLiteral("abimee.jpg")} << QStringLiteral("abimee.jpg")
            << QStringLiteral("Erreur: %1/abimee.jpg : ");
    }
    void depot() {
        QFETCH(QStringList, deposes);
        QFETCH(QString, ouverte);
        QFETCH(QString, message);
        Banc banc;
        const QString depart = banc.EcrireImage(QStringLiteral("a.bmp"), 40, 30);
        banc.EcrireImage(QStringLiteral("b.bmp"), 24, 16, 1);
        banc.EcrireImage(QStringLiteral("c.jpg"), 20, 12, 2);
        QDir(banc.dossier()).mkdir(QStringLiteral("sous-dossier"));
        // Both files hold the same text. notes.txt is stopped by its kind, while abimee.jpg passes
        // on its extension and fails only when it is loaded.
        for (const char* nom : {"notes.txt", "abimee.jpg"}) {
            QFile f(banc.chemin(QString::fromLatin1(nom)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("pas une image\n");
        }
        banc.EcrireIni(kFocales, depart);
        TfmMain& fenetre = banc.Demarrer();
        // Starting unmodified is what lets the later checks put a change down to the drop.
        QVERIFY(!fenetre.Modele().Modifie);
        QStringList chemins;
        for (const QString& nom : deposes)
            chemins << banc.chemin(nom);

        // The drag is accepted in every row, even for the folder and the text file: their refusal
        // comes with the drop, as a message.
        QVERIFY(Deposer(fenetre, chemins));

        const QStringList& journal = banc.plateforme.journal;
        if (message.isEmpty()) {
            QVERIFY(journal.isEmpty());
        } else {
            // The folder is filled in only where the text has a place for it, as QString::arg
            // prints a warning when there is no marker to replace.
            const QString debut =
                message.contains(QStringLiteral("%1")) ? message.arg(banc.dossier()) : message;
            QCOMPARE(journal.size(), 1);
            QVERIFY2(journal.first().startsWith(debut), qPrintable(journal.first()));
        }
        if (ouverte.isEmpty()) {
            QCOMPARE(fenetre.Modele().FicImage, depart);
            QVERIFY(!fenetre.Modele().Modifie);
            QCOMPARE(fenetre.Modele().imSrc.largeur(), 40);
        } else {
            // This also covers the damaged picture: its path is taken over and counts as a change
            // although the load reported an error.
            QCOMPARE(fenetre.Modele().FicImage, banc.chemin(ouverte));
            QVERIFY(fenetre.Modele().Modifie);
        }
        // The zoom slider has the focus after every drop, refused or not. The cast gives both
        // sides the same type, which QCOMPARE needs.
        QCOMPARE(fenetre.focusWidget(), static_cast<QWidget*>(tbZoom(fenetre)));
    }

    // Nothing that is not a local file is taken: the drag is refused at once.
    void depotSansFichierLocalRefuse() {
        Banc banc;
        banc.EcrireIni(kFocales);
        TfmMain& fenetre = banc.Demarrer();
        QMimeData donnees;
        // This drag does carry a URL, just not one of a local file, so having URLs is not enough
        // to be accepted.
        donnees.setUrls({QUrl(QStringLiteral("https://exemple.invalid/photo.jpg"))});
        QDragEnterEvent entree(QPoint(10, 10), Qt::CopyAction, &donnees, Qt::LeftButton,
                               Qt::NoModifier);
        QApplication::sendEvent(&fenetre, &entree);
        QVERIFY(!entree.isAccepted());
        QMimeData texte;
        // Text that reads like a path is not a file either: only URLs count.
        texte.setText(QStringLiteral("/tmp/a.jpg"));
        QDragEnterEvent entreeTexte(QPoint(10, 10), Qt::CopyAction, &texte, Qt::LeftButton,
                                    Qt::NoModifier);
        QApplication::sendEvent(&fenetre, &entreeTexte);
        QVERIFY(!entreeTexte.isAccepted());
        QVERIFY(banc.plateforme.journal.isEmpty());
    }
};

// Makes the QApplication that widgets need and runs the private slots. The .moc file has to be
// included after it because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestOuvertureImage)
#include "tst_ouverture_image.moc"

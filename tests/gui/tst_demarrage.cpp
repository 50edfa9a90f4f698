// Start-up, the caption, the command bar and closing with or without saving.
#include "app/Main_fm.h"
#include "support/Controles.h"
#include "support/PlateformeTest.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace zelvane;

namespace {

// Returns an empty array when the file can't be opened, so a missing file and an empty one look
// the same here. A test that cares about the difference asks QFileInfo::exists instead.
QByteArray Lire(const QString& chemin) {
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Neither direction uses QIODevice::Text, so the \r\n line ends reach the disk and come back
// unchanged and the tests can compare bytes. The file is closed when f goes out of scope, before
// the window reads it. A failed QVERIFY is recorded but returns from this helper only; the calling
// test carries on.
void Ecrire(const QString& chemin, const QByteArray& contenu) {
    QFile f(chemin);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(contenu);
}

// Three focal lengths, of which two count as selected: nSelect1 and nSelect3 are 1, while nSelect2
// is 2, which is kept in the file but doesn't select. The tests on the lists, the slider range and
// the saved file all rest on this mix.
const QByteArray kValide = "[GENERAL]\r\ncFicImage=\r\nnCoulCourCadre=255\r\n"
                           "nCoulAutrCadre=16777215\r\nnDelaiAnim=50\r\nnNbFoc=3\r\n"
                           "[SPECIFICATIONS]\r\nnSelect1=1\r\ncFoc1=24\r\nnAngle1=84\r\n"
                           "nSelect2=2\r\ncFoc2=35\r\nnAngle2=63\r\n"
                           "nSelect3=1\r\ncFoc3=50\r\nnAngle3=46\r\n";

} // namespace

// Each test creates the PlateformeTest before the window, so that messages raised by FormCreate or
// close land in its journal instead of waiting for a user. Locals are destroyed in reverse order:
// the window goes first, then the temporary folder, then the journal. FormCreate is a separate
// step after construction, and its result tells whether start-up was accepted.
class TestDemarrage : public QObject {
    Q_OBJECT

private slots:
    void sansFichierRefuseSansRienCreer() {
        PlateformeTest plateformeTest;
        QTemporaryDir dossier;
        const QString ini = dossier.filePath(QStringLiteral("Zelvane.INI"));
        TfmMain fenetre(ini);
        QVERIFY(!fenetre.FormCreate());
        QCOMPARE(
            plateformeTest.journal,
            QStringList{QStringLiteral("STOP: Pas assez de focales référencées ou sélectionnées")});
        // A refused start must not leave a default file behind, or the next start would find one.
        QVERIFY(!QFileInfo::exists(ini));
    }

    // Each row ends up with a single usable focal length, for a different reason, and two are
    // needed to start.
    void refusAvecMoinsDeDeuxFocalesSelectionnees_data() {
        QTest::addColumn<QByteArray>("contenu");
        QTest::newRow("une sélectionnée") << QByteArray(
            "[GENERAL]\nnNbFoc=3\n[SPECIFICATIONS]\nnSelect1=1\ncFoc1=24\nnAngle1=84\n"
            "nSelect2=0\ncFoc2=35\nnAngle2=63\nnSelect3=0\ncFoc3=50\nnAngle3=46\n");
        QTest::newRow("nSelect=2 ne compte pas") << QByteArray(
            "[GENERAL]\nnNbFoc=2\n[SPECIFICATIONS]\nnSelect1=1\ncFoc1=24\nnAngle1=84\n"
            "nSelect2=2\ncFoc2=35\nnAngle2=63\n");
        // Both focal lengths carry nSelect=1, but nNbFoc=1 limits the list to the first, so only
        // one is left.
        QTest::newRow("au-delà de nNbFoc") << QByteArray(
            "[GENERAL]\nnNbFoc=1\n[SPECIFICATIONS]\nnSelect1=1\ncFoc1=24\nnAngle1=84\n"
            "nSelect2=1\ncFoc2=35\nnAngle2=63\n");
    }
    void refusAvecMoinsDeDeuxFocalesSelectionnees() {
        QFETCH(QByteArray, contenu);
        PlateformeTest plateformeTest;
        QTemporaryDir dossier;
        const QString ini = dossier.filePath(QStringLiteral("Zelvane.INI"));
        Ecrire(ini, contenu);
        TfmMain fenetre(ini);
        QVERIFY(!fenetre.FormCreate());
        QCOMPARE(plateformeTest.compter(QStringLiteral("STOP: ")), 1);
        // The rows use bare \n line ends, so even a rewrite with the same keys and \r\n would show
        // up here.
        QCOMPARE(Lire(ini), contenu);
    }

    void fichierValideOuvreLaFenetre() {
        PlateformeTest plateformeTest;
        QTemporaryDir dossier;
        const QString ini = dossier.filePath(QStringLiteral("Zelvane.INI"));
        Ecrire(ini, kValide);
        TfmMain fenetre(ini);
        QVERIFY(fenetre.FormCreate());
        QVERIFY(plateformeTest.journal.isEmpty());
        // The brackets hold the image path, which is empty in kValide.
        QCOMPARE(fenetre.windowTitle(), QStringLiteral("Zelvane, version 1.00 - []"));
        QCOMPARE(fenetre.Modele().ListeFoc.size(), std::size_t{3});
        QCOMPARE(fenetre.Modele().ListeFocSel.size(), std::size_t{2});
        // The selected list holds pointers to the objects owned by ListeFoc, not copies. Index 1
        // among the selected is index 2 in the full list, because the 35 mm entry in between is
        // skipped.
        QCOMPARE(fenetre.Modele().ListeFocSel[1], fenetre.Modele().ListeFoc[2].get());
        QCOMPARE(stFoc(fenetre)->text(), QStringLiteral("24mm"));
        QCOMPARE(stAngle(fenetre)->text(), QStringLiteral("84°"));
        QCOMPARE(tbZoom(fenetre)->minimum(), 0);
        // The slider runs over positions in ListeFocSel, not over millimetres: two selected focal
        // lengths give 0 to 1, and position 0 shows 24mm and 84°.
        QCOMPARE(tbZoom(fenetre)->maximum(), 1);
        QCOMPARE(tbZoom(fenetre)->value(), 0);
        QVERIFY(!fenetre.Modele().Modifie);
        QVERIFY(!btRecharger(fenetre)->isEnabled());
        QVERIFY(fenetre.FenetreOutils() == nullptr);
    }

    void imageManquanteSansMessage() {
        PlateformeTest plateformeTest;
        QTemporaryDir dossier;
        const QString ini = dossier.filePath(QStringLiteral("Zelvane.INI"));
        const QString image = dossier.filePath(QStringLiteral("effacée.jpg"));
        QByteArray contenu = kValide;
        // The key occurs once in kValide, so one line changes. The é goes in as UTF-8 bytes, and
        // the caption checked below must show it as one letter.
        contenu.replace("cFicImage=", "cFicImage=" + image.toUtf8());
        Ecrire(ini, contenu);
        TfmMain fenetre(ini);
        QVERIFY(fenetre.FormCreate());
        QVERIFY(plateformeTest.journal.isEmpty());
        QCOMPARE(fenetre.windowTitle(), QStringLiteral("Zelvane, version 1.00 - [%1]").arg(image));
        QVERIFY(!btRecharger(fenetre)->isEnabled());
        QVERIFY(fenetre.FenetreOutils() == nullptr);
    }

    // FormCreate isn't called here, so the geometry, captions and icons have to be complete once
    // the constructor returns.
    void barreDeCommandesPlaceeCommeDessinee() {
        PlateformeTest plateformeTest;
        QTemporaryDir dossier;
        const QString ini = dossier.filePath(QStringLiteral("Zelvane.INI"));
        Ecrire(ini, kValide);
        TfmMain fenetre(ini);
        // The caption is compared for labels and tool buttons only; on the slider's row it is left
        // empty and not looked at.
        struct Place {
            QWidget* controle;
            QRect rect;
            QString legende;
        };
        // Positions are relative to pnCommandes. The four navigation buttons touch, as 592 + 24 =
        // 616, while the buttons around them keep a gap: 504 + 81 = 585 and the next starts at
        // 592.
        const Place places[] = {
            {tbZoom(fenetre), {0, 4, 169, 33}, {}},
            {stFoc(fenetre), {176, 12, 40, 17}, QStringLiteral("Foc")},
            {stAngle(fenetre), {216, 12, 28, 17}, QStringLiteral("Ang")},
            {btCadres(fenetre), {248, 8, 25, 25}, {}},
            {btAnimation(fenetre), {280, 8, 73, 25}, QStringLiteral("&Animation")},
            {btRecentrer(fenetre), {360, 8, 73, 25}, QStringLiteral("&Recentrer")},
            {btImage(fenetre), {440, 8, 57, 25}, QStringLiteral("&Image")},
            {btRecharger(fenetre), {504, 8, 81, 25}, QStringLiteral("Rec&harger")},
            {btNavPrem(fenetre), {592, 8, 24, 25}, {}},
            {btNavPrec(fenetre), {616, 8, 24, 25}, {}},
            {btNavSuiv(fenetre), {640, 8, 24, 25}, {}},
            {btNavDern(fenetre), {664, 8, 24, 25}, {}},
            {btParametres(fenetre), {696, 8, 57, 25}, QStringLiteral("&Param.")},
            {btFin(fenetre), {760, 8, 25, 25}, {}},
        };
        for (const Place& p : places) {
            QCOMPARE(p.controle->geometry(), p.rect);
            QCOMPARE(p.controle->parentWidget(), static_cast<QWidget*>(pnCommandes(fenetre)));
            if (auto* label = qobject_cast<QLabel*>(p.controle))
                QCOMPARE(label->text(), p.legende);
            // qobject_cast gives null for another widget type, so the slider is checked for
            // geometry and parent alone. Qt::NoFocus keeps a click on a button from taking the
            // keyboard focus.
            if (auto* bouton = qobject_cast<QToolButton*>(p.controle)) {
                QCOMPARE(bouton->text(), p.legende);
                QVERIFY(!bouton->icon().isNull());
                QVERIFY(bouton->autoRaise());
                QCOMPARE(bouton->focusPolicy(), Qt::NoFocus);
            }
        }
        QCOMPARE(pnCommandes(fenetre)->height(), 41);
        QVERIFY(btCadres(fenetre)->isCheckable());
        QVERIFY(!btRecharger(fenetre)->isEnabled());
    }

    void fermerSansModificationNeDemandeRien() {
        PlateformeTest plateformeTest;
        QTemporaryDir dossier;
        const QString ini = dossier.filePath(QStringLiteral("Zelvane.INI"));
        Ecrire(ini, kValide);
        TfmMain fenetre(ini);
        QVERIFY(fenetre.FormCreate());
        fenetre.show();
        QVERIFY(fenetre.close());
        QVERIFY(plateformeTest.journal.isEmpty());
        QCOMPARE(Lire(ini), kValide);
    }

    void fermerAvecModification_data() {
        QTest::addColumn<bool>("oui");
        QTest::newRow("Non") << false;
        QTest::newRow("Oui") << true;
    }
    void fermerAvecModification() {
        QFETCH(bool, oui);
        PlateformeTest plateformeTest;
        // The answer has to be queued before close(), because the question is asked inside that
        // call.
        plateformeTest.reponsesOuiNon.push_back(oui);
        QTemporaryDir dossier;
        const QString ini = dossier.filePath(QStringLiteral("Zelvane.INI"));
        Ecrire(ini, kValide);
        TfmMain fenetre(ini);
        QVERIFY(fenetre.FormCreate());
        fenetre.show();
        // The fields are changed directly on the model, so the flag that triggers the question is
        // raised by hand.
        fenetre.Modele().Modifie = true;
        fenetre.Modele().FicImage = QStringLiteral("/photos/été.jpg");
        fenetre.Modele().DelaiAnim = 120;
        QVERIFY(fenetre.close());
        QCOMPARE(plateformeTest.journal,
                 QStringList{QStringLiteral("Attention: Sauvegarder les modifications ?")});
        if (!oui) {
            QCOMPARE(Lire(ini), kValide);
            return;
        }
        // GENERAL keeps its keys in place; SPECIFICATIONS is rewritten at the end, nSelect=2
        // written back as it was read.
        const QByteArray attendu = "[GENERAL]\r\ncFicImage=/photos/\xe9t\xe9.jpg\r\n"
                                   "nCoulCourCadre=255\r\nnCoulAutrCadre=16777215\r\n"
                                   "nDelaiAnim=120\r\nnNbFoc=3\r\n"
                                   "[SPECIFICATIONS]\r\nnSelect1=1\r\ncFoc1=24\r\nnAngle1=84\r\n"
                                   "nSelect2=2\r\ncFoc2=35\r\nnAngle2=63\r\n"
                                   "nSelect3=1\r\ncFoc3=50\r\nnAngle3=46\r\n";
        // Only the image path and the delay differ from kValide. The é is expected as the single
        // byte E9, not as the two bytes of UTF-8.
        QCOMPARE(Lire(ini), attendu);
    }

    void echecDEcritureALaSortie() {
        PlateformeTest plateformeTest;
        // One answer for each close(): Yes leads to the save that fails, No lets the second
        // attempt through.
        plateformeTest.reponsesOuiNon = {true, false};
        QTemporaryDir dossier;
        const QString ini = dossier.filePath(QStringLiteral("Zelvane.INI"));
        Ecrire(ini, kValide);
        TfmMain fenetre(ini);
        QVERIFY(fenetre.FormCreate());
        fenetre.show();
        fenetre.Modele().Modifie = true;
        // A read-only file stays read-only: the save is refused, also for root.
        QVERIFY(QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        // A failed save cancels the closing. The window stays visible and Modifie stays true, so
        // the changes aren't lost and the next close() asks again.
        QVERIFY(!fenetre.close());
        QVERIFY(fenetre.isVisible());
        QVERIFY(fenetre.Modele().Modifie);
        QCOMPARE(plateformeTest.journal,
                 (QStringList{QStringLiteral("Attention: Sauvegarder les modifications ?"),
                              QStringLiteral("Erreur: Ne peut écrire dans %1").arg(ini)}));
        QCOMPARE(Lire(ini), kValide);
        // Closing again asks again; No closes without writing.
        QVERIFY(fenetre.close());
        // The journal is cumulative: the first question and the second make two.
        QCOMPARE(plateformeTest.compter(QStringLiteral("Attention: ")), 2);
        QCOMPARE(Lire(ini), kValide);
    }
};

// Provides main() with a QApplication and runs the private slots. The .moc file included after it
// is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestDemarrage)
#include "tst_demarrage.moc"

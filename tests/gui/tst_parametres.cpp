// The settings dialog: the focal-length grid and its row edits, the range selection, the
// colours, the delay, and what OK and Annuler leave in the main window.
#include "core/FichierIni.h"
#include "forms/ParametresCouleurs.h"
#include "forms/Parametres_fm.h"
#include "imaging/rendu/RenduVue.h"
#include "support/Banc.h"
#include "support/Controles.h"
#include "tst_dialogues_outils.h"
#include "widgets/OutilsDialogue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

#include <functional>

using namespace zelvane;

// Lets a vector of records travel through a QVariant, as QTest's data columns and QFETCH require.
// It has to stand at global scope, ahead of the first use of the type.
Q_DECLARE_METATYPE(std::vector<zelvane::FocaleBanc>)

namespace {

// Four selected focal lengths and one that is not, on a 640 x 480 picture: margins X 0, 123,
// 158, 213 for the selected ones.
const std::vector<FocaleBanc> kFocales = {{1, QStringLiteral("24"), 75},
                                          {1, QStringLiteral("50"), 46},
                                          {0, QStringLiteral("70"), 30},
                                          {1, QStringLiteral("85"), 38},
                                          {1, QStringLiteral("135"), 25}};

// The journal entry of a refused OK, with its STOP prefix; a test of an accepted OK counts the
// entries under that prefix and expects none.
const QString kPasAssez = QStringLiteral("STOP: Pas assez de focales référencées ou sélectionnées");

// "Selection:Focale:Angle" of each record, so that a failing comparison reads clearly.
QStringList Decrire(const std::vector<std::unique_ptr<TFoc>>& liste) {
    QStringList texte;
    for (const auto& r : liste)
        texte << QStringLiteral("%1:%2:%3").arg(r->Selection).arg(r->Focale).arg(r->Angle);
    return texte;
}

// Same format as the overload above, so the bench's input can be compared directly with the
// program's list: {1, "24", 75} gives "1:24:75", and a new empty row reads "1::0".
QStringList Decrire(const std::vector<FocaleBanc>& liste) {
    QStringList texte;
    for (const FocaleBanc& r : liste)
        texte << QStringLiteral("%1:%2:%3").arg(r.selection).arg(r.focale).arg(r.angle);
    return texte;
}

// The texts in list order, duplicates and empty ones included, so positions can be checked as well
// as contents.
QStringList Elements(const QComboBox* liste) {
    QStringList texte;
    for (int i = 0; i < liste->count(); ++i)
        texte << liste->itemText(i);
    return texte;
}

// Opened without text mode, so line ends are not translated and two readings can be compared byte
// for byte. A file that cannot be opened gives an empty array.
QByteArray Lire(const QString& chemin) {
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The bench with a main window already running on it. `f` points to the window that
// banc.Demarrer() returned, so it is used only while `banc` lives and is not deleted here.
struct Montage {
    Banc banc;
    TfmMain* f = nullptr;

    explicit Montage(const std::vector<FocaleBanc>& focales = kFocales, int delai = 50) {
        // The picture and the INI file have to be on disk before Demarrer, since the window reads
        // them as it starts.
        const QString image = banc.EcrireImage(QStringLiteral("a.bmp"), 640, 480);
        banc.EcrireIni(focales, image, delai);
        f = &banc.Demarrer();
    }

    // Opens the dialog with "&Param." and plays the scenario in place of its modal loop; the
    // scenario closes it.
    void Parametrer(const std::function<void(TfmParametres&)>& scenario) {
        // The scenario is captured by copy because this function stays in the bench after
        // Parametrer has returned. A failed check inside a scenario leaves only the lambda, so the
        // checks after Parametrer still run.
        banc.plateforme.dialogue = [scenario](QWidget* w) {
            // Any other dialog is answered with 0, the value of QDialog::Rejected, and no scenario
            // is played on it.
            auto* d = qobject_cast<TfmParametres*>(w);
            if (d == nullptr)
                return 0;
            d->show();
            // Focus and key events need an active window. Running out of time only prints a
            // warning, which helps to explain the failures that follow.
            if (!QTest::qWaitForWindowActive(d))
                qWarning("the settings dialog did not become active");
            scenario(*d);
            // The value accept() or reject() left, as exec() would have returned it, so the main
            // window goes on as after a real modal loop.
            return d->result();
        };
        // click() is synchronous: when it returns, the scenario has been played and the main
        // window has dealt with the result, so tests can check it at once.
        btParametres(*f)->click();
    }

    // Moves the slider and then calls its change handler directly, so the window has handled the
    // new position by the time the function returns.
    void Position(int p) {
        f->DefinirPositionZoom(p);
        f->tbZoomChange();
    }
};

// An index stands for a position, not for a record: after a sort the same row and column can show
// another focal length, so the tests ask for it again each time.
QModelIndex Cellule(const TfmParametres& d, int ligne, int colonne) {
    return d.grFoc->model()->index(ligne, colonne);
}

// Opens the editor of a cell as F2 does and types over its text; the edit stays open.
QLineEdit* Saisir(TfmParametres& d, int ligne, int colonne, const QString& texte) {
    // Works through the keyboard so that the grid opens its own editor. A null result means that
    // no line edit was opened, and callers check for it.
    const QModelIndex cellule = Cellule(d, ligne, colonne);
    d.grFoc->setFocus();
    d.grFoc->setCurrentIndex(cellule);
    QTest::keyClick(d.grFoc, Qt::Key_F2);
    auto* editeur = qobject_cast<QLineEdit*>(d.grFoc->indexWidget(cellule));
    if (editeur == nullptr)
        return nullptr;
    // The old text is removed by a key of its own, so typing an empty text leaves the editor empty
    // instead of leaving the old value in it.
    editeur->selectAll();
    QTest::keyClick(editeur, Qt::Key_Backspace);
    QTest::keyClicks(editeur, texte);
    return editeur;
}

// A key as the user presses it: to whatever has the focus.
void Touche(Qt::Key touche, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // The focus is looked up at each call: the cell editor gets the key while it is open, and the
    // grid once it has closed.
    QTest::keyClick(QApplication::focusWidget(), touche, mods);
}

void CliquerCellule(TfmParametres& d, int ligne, int colonne) {
    // The click goes to the viewport because visualRect is given in its coordinates, not in those
    // of the grid with its headers.
    QTest::mouseClick(d.grFoc->viewport(), Qt::LeftButton, Qt::NoModifier,
                      d.grFoc->visualRect(Cellule(d, ligne, colonne)).center());
}

// Asks the model what it shows, not the record, so a tick that no longer matches its record is
// noticed.
bool Cochee(const TfmParametres& d, int ligne) {
    return Cellule(d, ligne, kColSelection).data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

// The grid shows selected rows in black and the others in silver; the two colours below are the
// expected values.
QColor CouleurTexte(const TfmParametres& d, int ligne) {
    return Cellule(d, ligne, kColFocale).data(Qt::ForegroundRole).value<QColor>();
}

const QColor kNoir(0, 0, 0);
const QColor kArgent(0xC0, 0xC0, 0xC0);

// The ways of leaving a row that the tests play. They pass through the data tables as int, which
// QTest handles without a metatype declaration.
enum Sortie { FlecheHaut, ClicAutreLigne, AutreControle, AutreFenetre, OkSouris, OkProgramme };

} // namespace

// Nearly every test follows one path: Montage starts the main window on a fresh INI file,
// Parametrer opens the dialog and plays a scenario, and the checks on what was handed over come
// after it. The dialog edits its own list, ListeFocTravail, and the main window's list changes
// only when an OK is accepted. The last test builds the dialog itself and applies its result by
// hand.
class TestParametres : public QObject {
    Q_OBJECT

private slots:
    // An OK on an untouched dialog is still a hand-over: the list is replaced, the view goes back
    // to position 0 with the frames hidden, and the model counts as modified.
    void okSansChangementRemetLaVueALaReference() {
        std::vector<FocaleBanc> focales = kFocales;
        focales[2].selection = 2; // a hand-edited file: not selected, and kept as it is
        Montage m(focales);
        TfmMain& f = *m.f;
        // The position and the frames are moved away from their starting state first, otherwise
        // the reset could not be seen.
        m.Position(2);
        btCadres(f)->click();
        const QByteArray fichier = Lire(m.banc.ini());

        m.Parametrer([](TfmParametres& d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("Paramètres"));
            // A selection of 2 shows as not selected, unticked and silver: only 1 counts as
            // selected.
            QVERIFY(!Cochee(d, 2));
            QCOMPARE(CouleurTexte(d, 2), kArgent);
            QTest::mouseClick(d.btOK, Qt::LeftButton);
        });

        QCOMPARE(m.banc.plateforme.journal, QStringList{QStringLiteral("Dialogue: fmParametres")});
        QCOMPARE(Decrire(f.Modele().ListeFoc), Decrire(focales));
        // ListeFocSel points into ListeFoc and skips the records that are not selected: with 70
        // left out, its third entry is the fourth record, 85.
        QCOMPARE(f.Modele().ListeFocSel.size(), std::size_t{4});
        QCOMPARE(f.Modele().ListeFocSel[0], f.Modele().ListeFoc[0].get());
        QCOMPARE(f.Modele().ListeFocSel[2], f.Modele().ListeFoc[3].get());
        // The new records got their margins.
        QCOMPARE(f.Modele().ListeFocSel[1]->MargeX, 123);
        QCOMPARE(f.Modele().ListeFocSel[3]->MargeX, 213);
        QCOMPARE(tbZoom(f)->minimum(), 0);
        // Four selected focal lengths give the slider the positions 0 to 3.
        QCOMPARE(tbZoom(f)->maximum(), 3);
        QCOMPARE(tbZoom(f)->value(), 0);
        QVERIFY(!btCadres(f)->isChecked());
        QVERIFY(!f.Modele().CadresVisibles);
        QVERIFY(btRecentrer(f)->isEnabled());
        QCOMPARE(stFoc(f)->text(), QStringLiteral("24mm"));
        QCOMPARE(f.Modele().CoulCourCadre, 255);
        QCOMPARE(f.Modele().CoulAutrCadre, 0xFFFFFF);
        QCOMPARE(f.Modele().DelaiAnim, 50);
        QVERIFY(f.Modele().Modifie);
        // Nothing is written before the exit save.
        QCOMPARE(Lire(m.banc.ini()), fichier);
    }

    void lignesIncompletesOteesAuOk_data() {
        QTest::addColumn<std::vector<FocaleBanc>>("focales");
        QTest::addColumn<QString>("saisie");      // typed over the focal text of row 1, if any
        QTest::addColumn<QStringList>("remises"); // empty: refused with the message

        // A braced list cannot stand on the right of <<, so this turns it into a vector of the
        // column's type.
        const auto liste = [](std::initializer_list<FocaleBanc> l) {
            return std::vector<FocaleBanc>(l);
        };
        // The record with angle 0 goes although it is selected, and 135 stays although it is not:
        // completeness decides, not selection.
        QTest::newRow("angle 0")
            << liste({{1, "24", 75}, {1, "50", 0}, {1, "85", 38}, {0, "135", 25}}) << QString()
            << QStringList{"1:24:75", "1:85:38", "0:135:25"};
        QTest::newRow("non sélectionnée vide") << liste({{1, "24", 75}, {0, "", 30}, {1, "50", 46}})
                                               << QString() << QStringList{"1:24:75", "1:50:46"};
        // Spaces, a tab and a control character count as no text at all, so the 50 row goes as if
        // it were empty.
        QTest::newRow("blancs et caractères de contrôle")
            << liste({{1, "24", 75}, {1, "50", 46}, {1, "85", 38}}) << QStringLiteral(" \t\x01 ")
            << QStringList{"1:24:75", "1:85:38"};
        // A text only has to be there to be kept; it does not have to be a number.
        QTest::newRow("texte non numérique gardé")
            << liste({{1, "24", 75}, {1, "50", 46}, {1, "85", 38}}) << QStringLiteral("grand")
            << QStringList{"1:24:75", "1:grand:46", "1:85:38"};
        // What counts is the selected records left. Without 50 two records remain, but 24 is the
        // only selected one, so OK is refused.
        QTest::newRow("moins de deux restent")
            << liste({{1, "24", 75}, {1, "50", 0}, {0, "85", 38}}) << QString() << QStringList{};
        QTest::newRow("une sélectionnée blanche")
            << liste({{1, "24", 75}, {1, "50", 46}, {0, "85", 38}}) << QStringLiteral("   ")
            << QStringList{};
    }
    void lignesIncompletesOteesAuOk() {
        QFETCH(std::vector<FocaleBanc>, focales);
        QFETCH(QString, saisie);
        QFETCH(QStringList, remises);
        Montage m(focales);
        TfmMain& f = *m.f;
        m.Position(1);
        // Kept as an address: after a refused OK the very same records must be there, not equal
        // copies of them.
        const TFoc* premier = f.Modele().ListeFoc[0].get();

        m.Parametrer([&](TfmParametres& d) {
            // Null means that nothing is typed, whereas a text of blanks is typed. setData puts it
            // in without an editor, so the tab arrives as a character and not as a key that moves
            // on.
            if (!saisie.isNull())
                d.grFoc->model()->setData(Cellule(d, 1, kColFocale), saisie, Qt::EditRole);
            // The delay shows whether the settings were handed over as a whole: it stays 50 when
            // the list is refused and becomes 200 when it is accepted.
            d.edDelaiAnim->setValue(200);
            d.btOK->click();
        });

        if (remises.isEmpty()) {
            QCOMPARE(m.banc.plateforme.journal,
                     (QStringList{QStringLiteral("Dialogue: fmParametres"), kPasAssez}));
            QCOMPARE(Decrire(f.Modele().ListeFoc), Decrire(focales));
            QCOMPARE(f.Modele().ListeFoc[0].get(), premier);
            // A refusal does not reset the view either: the slider stays at the position set
            // before the dialog.
            QCOMPARE(tbZoom(f)->value(), 1);
            QCOMPARE(f.Modele().DelaiAnim, 50);
            QVERIFY(!f.Modele().Modifie);
        } else {
            QCOMPARE(m.banc.plateforme.compter(QStringLiteral("STOP")), 0);
            QCOMPARE(Decrire(f.Modele().ListeFoc), remises);
            QCOMPARE(f.Modele().DelaiAnim, 200);
            QVERIFY(f.Modele().Modifie);
        }
    }

    // The grid's row-edit end: leaving a row after changing one of its cells.
    void finDEditionDeLigne_data() {
        // `evenements` lists the rows that finEditionLigne must name, in order. Row 2 is the one
        // changed throughout, so each row edit that ends gives a single 2.
        QTest::addColumn<bool>("caseACocher"); // the change: the check box, or a typed text
        QTest::addColumn<int>("sortie");
        QTest::addColumn<QList<int>>("evenements");

        QTest::newRow("texte puis flèche haut") << false << int(FlecheHaut) << QList<int>{2};
        QTest::newRow("texte puis clic sur une autre ligne")
            << false << int(ClicAutreLigne) << QList<int>{2};
        QTest::newRow("texte puis autre contrôle") << false << int(AutreControle) << QList<int>{2};
        QTest::newRow("case puis flèche haut") << true << int(FlecheHaut) << QList<int>{2};
        QTest::newRow("case puis autre contrôle") << true << int(AutreControle) << QList<int>{2};
        // Going to another window leaves the row edit open although the grid loses the focus;
        // otherwise a message box would end it halfway.
        QTest::newRow("autre fenêtre active") << false << int(AutreFenetre) << QList<int>{};
    }
    void finDEditionDeLigne() {
        QFETCH(bool, caseACocher);
        QFETCH(int, sortie);
        QFETCH(QList<int>, evenements);
        Montage m;
        QList<int> vus;
        QList<int> avantSortie;
        m.Parametrer([&](TfmParametres& d) {
            // The spy is set before the first move, so a signal sent too early would be recorded
            // too.
            QSignalSpy espion(d.grFoc, &GrilleFocales::finEditionLigne);
            // Moving about without changing anything ends no row edit.
            d.grFoc->setFocus();
            d.grFoc->setCurrentIndex(Cellule(d, 0, kColFocale));
            // Two steps down lead from row 0 to row 2, the 70, which starts unselected; that is
            // why one press of the space bar must leave it ticked.
            Touche(Qt::Key_Down);
            Touche(Qt::Key_Down);
            if (caseACocher) {
                d.grFoc->setCurrentIndex(Cellule(d, 2, kColSelection));
                Touche(Qt::Key_Space);
                QVERIFY(Cochee(d, 2));
            } else {
                QVERIFY(Saisir(d, 2, kColFocale, QStringLiteral("75")) != nullptr);
                Touche(Qt::Key_Return); // the cell edit ends, the row edit goes on
                // Qt's item delegate commits the text through the event loop after Return, so the
                // new value has to be waited for.
                QTRY_COMPARE(d.ListeFocTravail[2]->Focale, QStringLiteral("75"));
                // A move to another column stays in the row, so it must not end the row edit.
                Touche(Qt::Key_Right);
            }
            // A snapshot of the signals before the row is left: it has to be empty, which puts the
            // later signal down to the way out and not to Return or the arrow keys.
            for (const QList<QVariant>& e : espion)
                avantSortie << e.at(0).toInt();

            QLineEdit autre; // a window with a control that takes the focus, as a message box
            switch (sortie) {
            case FlecheHaut:
                Touche(Qt::Key_Up);
                break;
            case ClicAutreLigne:
                CliquerCellule(d, 4, kColAngle);
                break;
            case AutreControle:
                // Only a control that takes the focus ends the row edit, hence the check that the
                // list really got it.
                QTest::mouseClick(d.lbCouleurs->viewport(), Qt::LeftButton, Qt::NoModifier,
                                  d.lbCouleurs->visualItemRect(d.lbCouleurs->item(0)).center());
                QVERIFY(d.lbCouleurs->hasFocus());
                break;
            case AutreFenetre:
                autre.show();
                autre.setFocus(); // taken as soon as its window is active
                autre.activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(&autre));
                QVERIFY(autre.hasFocus());
                break;
            }
            for (const QList<QVariant>& e : espion)
                vus << e.at(0).toInt();
            d.reject();
        });
        // Compared outside the scenario, where a failure ends the test function itself and not
        // just the lambda.
        QCOMPARE(avantSortie, QList<int>{});
        QCOMPARE(vus, evenements);
    }

    // 24, 50, 100 and 20: 20 changed into 35 sorts the list as numbers once the row is left.
    void triEnQuittantLaLigne_data() {
        QTest::addColumn<int>("sortie");
        QTest::newRow("flèche haut") << int(FlecheHaut);
        QTest::newRow("OK à la souris pendant la saisie") << int(OkSouris);
        QTest::newRow("OK du programme pendant la saisie") << int(OkProgramme);
    }
    void triEnQuittantLaLigne() {
        QFETCH(int, sortie);
        // The list starts unsorted, with 20 at the end, and stays so until a row edit ends.
        Montage m({{1, "24", 75}, {1, "50", 46}, {0, "100", 24}, {1, "20", 63}});
        // As texts, "100" would come before "24"; as numbers it goes last. The angle 63 moves
        // along with its record.
        const QStringList trie{"1:24:75", "1:35:63", "1:50:46", "0:100:24"};
        QStringList travail;
        m.Parametrer([&](TfmParametres& d) {
            QVERIFY(Saisir(d, 3, kColFocale, QStringLiteral("35")) != nullptr);
            switch (sortie) {
            case FlecheHaut:
                // Up goes from row 3 to row 2, the 100. The sort then moves 100 down to row 3, and
                // the current cell has to follow it there.
                Touche(Qt::Key_Up);
                travail = Decrire(d.ListeFocTravail);
                // The current cell stayed on the record the user went to.
                QCOMPARE(d.grFoc->currentIndex().row(), 3);
                QCOMPARE(d.grFoc->currentIndex().column(), int(kColFocale));
                d.reject();
                break;
            case OkSouris:
                QTest::mouseClick(d.btOK, Qt::LeftButton);
                break;
            case OkProgramme:
                // accept() called by the program moves no focus, so nothing outside closes the
                // open editor: the dialog has to take in the typed text itself before it sorts and
                // hands over.
                d.accept();
                break;
            }
        });
        if (sortie == FlecheHaut) {
            QCOMPARE(travail, trie);
        } else {
            QCOMPARE(Decrire(m.f->Modele().ListeFoc), trie);
            QCOMPARE(stFoc(*m.f)->text(), QStringLiteral("24mm"));
        }
    }

    // A new row is selected from the start, with an empty focal length and the angle 0. Both range
    // lists take it in, and the range covers the whole list again, from item 0 to item 5.
    void nouvelleLigneCocheeNoireEtCourante() {
        Montage m;
        m.Parametrer([](TfmParametres& d) {
            QTest::mouseClick(d.btAjouter, Qt::LeftButton);
            QCOMPARE(d.grFoc->model()->rowCount(), 6);
            QVERIFY(Cochee(d, 5));
            QCOMPARE(CouleurTexte(d, 5), kNoir);
            QCOMPARE(Cellule(d, 5, kColFocale).data().toString(), QString());
            QCOMPARE(Cellule(d, 5, kColAngle).data().toString(), QStringLiteral("0"));
            QCOMPARE(d.grFoc->currentIndex().row(), 5);
            QVERIFY(d.grFoc->hasFocus());
            QCOMPARE(Elements(d.cbA), (QStringList{"24", "50", "70", "85", "135", ""}));
            QCOMPARE(d.cbDe->currentIndex(), 0);
            QCOMPARE(d.cbA->currentIndex(), 5);
            d.reject();
        });
    }

    // An empty focal text holds the sort back until it gets a number or goes.
    void nouvelleLigneBloqueLeTri_data() {
        QTest::addColumn<bool>("supprimee");
        QTest::addColumn<QStringList>("attendu");
        QTest::newRow("elle reçoit 10")
            << false << QStringList{"1:10:0", "1:24:75", "1:35:63", "1:50:46"};
        QTest::newRow("elle est supprimée") << true << QStringList{"1:24:75", "1:35:63", "1:50:46"};
    }
    void nouvelleLigneBloqueLeTri() {
        QFETCH(bool, supprimee);
        // In the row that gets a number, 10 moves to the front and keeps its angle 0: such a
        // record is taken out at OK, not by the sort.
        QFETCH(QStringList, attendu);
        Montage m({{1, "24", 75}, {1, "50", 46}, {1, "20", 63}});
        QStringList bloque;
        QStringList travail;
        m.Parametrer([&](TfmParametres& d) {
            QTest::mouseClick(d.btAjouter, Qt::LeftButton);
            QVERIFY(Saisir(d, 2, kColFocale, QStringLiteral("35")) != nullptr);
            // Leaving row 2 ends its edit and would sort, but row 3 has no number yet, so the list
            // keeps its order. The arrow also makes the empty row the current one, which is what
            // the deletion below acts on.
            Touche(Qt::Key_Down);
            bloque = Decrire(d.ListeFocTravail);
            if (supprimee) {
                QTest::mouseClick(d.btSupprimer, Qt::LeftButton);
                // The deletion refills the range lists from the current texts, so 35 appears where
                // 20 was.
                QCOMPARE(Elements(d.cbDe), (QStringList{"24", "50", "35"}));
                // Any later row edit sorts.
                d.grFoc->setFocus();
                d.grFoc->setCurrentIndex(Cellule(d, 0, kColSelection));
                // Two presses give the check box its first state back, yet the row has been
                // edited, so leaving it sorts although no value differs in the end.
                Touche(Qt::Key_Space);
                Touche(Qt::Key_Space);
                Touche(Qt::Key_Down);
            } else {
                QVERIFY(Saisir(d, 3, kColFocale, QStringLiteral("10")) != nullptr);
                // Leaving the row with a number in every focal text lets the held-back sort run:
                // 24, 50, 35, 10 becomes 10, 24, 35, 50.
                Touche(Qt::Key_Up);
            }
            travail = Decrire(d.ListeFocTravail);
            d.reject();
        });
        QCOMPARE(bloque, (QStringList{"1:24:75", "1:50:46", "1:35:63", "1::0"}));
        QCOMPARE(travail, attendu);
    }

    // Typed at the end and confirmed at once, the shortest focal length becomes the reference.
    void nouvelleLigneConfirmeeAussitot() {
        Montage m;
        m.Parametrer([](TfmParametres& d) {
            QTest::mouseClick(d.btAjouter, Qt::LeftButton);
            QVERIFY(Saisir(d, 5, kColFocale, QStringLiteral("10")) != nullptr);
            Touche(Qt::Key_Tab); // to the angle, in the same row
            // The keys go to whatever has the focus after Tab, and the OK click comes while the
            // row is still being edited, so OK has to finish the row before it hands the list
            // over.
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("100"));
            QTest::mouseClick(d.btOK, Qt::LeftButton);
        });
        TfmMain& f = *m.f;
        QCOMPARE(Decrire(f.Modele().ListeFoc).first(), QStringLiteral("1:10:100"));
        QCOMPARE(f.Modele().ListeFocSel[0]->Focale, QStringLiteral("10"));
        // After the sort 10 is at position 0, where the slider returns, so the label shows it at
        // once.
        QCOMPARE(stFoc(f)->text(), QStringLiteral("10mm"));
        // The four records selected before, plus the new one.
        QCOMPARE(f.Modele().ListeFocSel.size(), std::size_t{5});
    }

    void selectionDUnePlage_data() {
        QTest::addColumn<QStringList>("focales");
        QTest::addColumn<int>("de");
        QTest::addColumn<int>("a");
        QTest::addColumn<QString>("selection");

        // In `selection` each character stands for one row, 1 for selected. Both ends of a range
        // belong to it: 1 to 3 gives 01110.
        const QStringList cinq{"24", "28", "35", "50", "85"};
        const QStringList doubles{"24", "35", "35", "50"};
        QTest::newRow("28 à 50") << cinq << 1 << 3 << QStringLiteral("01110");
        // A range given backwards is not turned round: it selects nothing and clears everything.
        QTest::newRow("50 à 28") << cinq << 3 << 1 << QStringLiteral("00000");
        QTest::newRow("toute la liste") << cinq << 0 << 4 << QStringLiteral("11111");
        QTest::newRow("une seule") << cinq << 2 << 2 << QStringLiteral("00100");
        // An end chosen among equal texts counts as the first of them: item 2 of 24, 35, 35, 50 is
        // read as row 1, so the range stops there and gives 1100.
        QTest::newRow("jusqu'au second 35") << doubles << 0 << 2 << QStringLiteral("1100");
        // The same holds for the start: the second 35 is read as row 1, and the range runs from
        // there to row 3.
        QTest::newRow("depuis le second 35") << doubles << 2 << 3 << QStringLiteral("0111");
    }
    void selectionDUnePlage() {
        QFETCH(QStringList, focales);
        QFETCH(int, de);
        QFETCH(int, a);
        QFETCH(QString, selection);
        std::vector<FocaleBanc> liste;
        for (int i = 0; i < focales.size(); ++i)
            liste.push_back({i % 2, focales[i], 80 - 10 * i});
        // Five rows thus start as 11010 and four as 1101, so a range has rows to clear as well as
        // rows to set.
        liste[0].selection = liste[1].selection = 1;
        Montage m(liste);
        QString obtenu;
        m.Parametrer([&](TfmParametres& d) {
            QCOMPARE(Elements(d.cbDe), focales);
            QCOMPARE(Elements(d.cbA), focales);
            QCOMPARE(d.cbDe->currentIndex(), 0);
            // On opening, the two lists span all the rows, from the first item to the last.
            QCOMPARE(d.cbA->currentIndex(), focales.size() - 1);
            d.cbDe->setCurrentIndex(de);
            d.cbA->setCurrentIndex(a);
            d.btSelectPlage->click();
            for (int i = 0; i < focales.size(); ++i) {
                // The record, the check box and the text colour are checked row by row, since the
                // button has to bring all three into line.
                obtenu += d.ListeFocTravail[static_cast<std::size_t>(i)]->Selection == 1
                              ? QLatin1Char('1')
                              : QLatin1Char('0');
                QCOMPARE(Cochee(d, i), selection[i] == QLatin1Char('1'));
                QCOMPARE(CouleurTexte(d, i), selection[i] == QLatin1Char('1') ? kNoir : kArgent);
            }
            d.reject();
        });
        QCOMPARE(obtenu, selection);
    }

    // The range goes by positions: after a re-sort, the lists keep their old texts.
    void plageApresUnTriSuitLesPositions() {
        // Typing 35 over 20 sorts the records into 24, 35, 50, while the range lists go on reading
        // 24, 50, 20. Item 1 therefore selects the 35, and the result is 010.
        Montage m({{1, "24", 75}, {1, "50", 46}, {1, "20", 84}});
        QString obtenu;
        m.Parametrer([&](TfmParametres& d) {
            QVERIFY(Saisir(d, 2, kColFocale, QStringLiteral("35")) != nullptr);
            Touche(Qt::Key_Up); // 24, 35, 50
            QCOMPARE(Elements(d.cbDe), (QStringList{"24", "50", "20"}));
            d.cbDe->setCurrentIndex(1); // reads "50", the record there is 35
            d.cbA->setCurrentIndex(1);
            d.btSelectPlage->click();
            for (const auto& r : d.ListeFocTravail)
                obtenu += QString::number(r->Selection);
            d.reject();
        });
        QCOMPARE(obtenu, QStringLiteral("010"));
    }

    // Both buttons act on every row, the 70 that was not selected included. With none left
    // selected OK is refused, and the main window keeps its four selected records.
    void toutesPuisAucuneRefuseAuOk() {
        Montage m;
        TfmMain& f = *m.f;
        const QStringList avant = Decrire(f.Modele().ListeFoc);
        m.Parametrer([](TfmParametres& d) {
            QTest::mouseClick(d.btToutes, Qt::LeftButton);
            for (int i = 0; i < 5; ++i) {
                QVERIFY(Cochee(d, i));
                QCOMPARE(CouleurTexte(d, i), kNoir);
            }
            QTest::mouseClick(d.btAucunes, Qt::LeftButton);
            for (int i = 0; i < 5; ++i) {
                QVERIFY(!Cochee(d, i));
                QCOMPARE(CouleurTexte(d, i), kArgent);
            }
            QTest::mouseClick(d.btOK, Qt::LeftButton);
        });
        QCOMPARE(m.banc.plateforme.journal,
                 (QStringList{QStringLiteral("Dialogue: fmParametres"), kPasAssez}));
        QCOMPARE(Decrire(f.Modele().ListeFoc), avant);
        QCOMPARE(f.Modele().ListeFocSel.size(), std::size_t{4});
        QVERIFY(!f.Modele().Modifie);
    }

    void caseCliqueeChangeLaSelection() {
        Montage m;
        m.Parametrer([](TfmParametres& d) {
            d.grFoc->setFocus();
            // The box sits in the middle of its cell, so the centre hits it and a point near the
            // corner misses it.
            const QRect cellule = d.grFoc->visualRect(Cellule(d, 2, kColSelection));
            QTest::mouseClick(d.grFoc->viewport(), Qt::LeftButton, Qt::NoModifier,
                              cellule.center());
            QCOMPARE(d.ListeFocTravail[2]->Selection, 1);
            QCOMPARE(CouleurTexte(d, 2), kNoir);
            // Beside the box, in the same cell: nothing.
            QTest::mouseClick(d.grFoc->viewport(), Qt::LeftButton, Qt::NoModifier,
                              cellule.topLeft() + QPoint(2, 2));
            // Had the whole cell reacted, this second click would have brought the selection back
            // to 0.
            QCOMPARE(d.ListeFocTravail[2]->Selection, 1);
            d.grFoc->setCurrentIndex(Cellule(d, 0, kColSelection));
            Touche(Qt::Key_Space);
            QCOMPARE(d.ListeFocTravail[0]->Selection, 0);
            QCOMPARE(CouleurTexte(d, 0), kArgent);
            // OK is given while the row with the last change is still current, so that change must
            // be in the result without the row being left first.
            d.btOK->click();
        });
        // 24 was cleared with the space bar and 70 ticked with the mouse; 50 was not touched.
        QCOMPARE(Decrire(m.f->Modele().ListeFoc).mid(0, 3),
                 (QStringList{"0:24:75", "1:50:46", "1:70:30"}));
    }

    void angleSaisi_data() {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<int>("angle"); // the previous angle, 75, when refused
        QTest::addColumn<bool>("refuse");
        QTest::newRow("entier") << QStringLiteral("42") << 42 << false;
        QTest::newRow("blancs autour") << QStringLiteral("  42 ") << 42 << false;
        QTest::newRow("signe") << QStringLiteral("-5") << -5 << false;
        QTest::newRow("décimal") << QStringLiteral("4.5") << 75 << true;
        QTest::newRow("texte") << QStringLiteral("abc") << 75 << true;
        // Saisir empties the editor and types nothing, so an empty text is what gets committed. It
        // is refused and does not turn into 0.
        QTest::newRow("vide") << QString() << 75 << true;
        // The largest 32-bit value is 2147483647; a number beyond it is refused instead of being
        // cut down.
        QTest::newRow("hors 32 bits") << QStringLiteral("99999999999") << 75 << true;
    }
    void angleSaisi() {
        QFETCH(QString, texte);
        QFETCH(int, angle);
        QFETCH(bool, refuse);
        Montage m;
        int obtenu = 0;
        m.Parametrer([&](TfmParametres& d) {
            QVERIFY(Saisir(d, 0, kColAngle, texte) != nullptr);
            Touche(Qt::Key_Return);
            // The editor closes through the event loop, so the angle is read only once it has
            // gone.
            QTRY_VERIFY(d.grFoc->indexWidget(Cellule(d, 0, kColAngle)) == nullptr);
            obtenu = d.ListeFocTravail[0]->Angle;
            // The cell has to show the number as stored: "  42 " reads 42, and a refused text
            // gives way to 75 again.
            QCOMPARE(Cellule(d, 0, kColAngle).data().toString(), QString::number(angle));
            d.reject();
        });
        QCOMPARE(obtenu, angle);
        // The message must be there for each refused text and must be missing for each accepted
        // one.
        QCOMPARE(m.banc.plateforme.journal.contains(
                     QStringLiteral("Erreur: Conversion de type variant incorrecte")),
                 refuse);
    }

    void couleurHorsDesSeizeSansMarqueNiChangement() {
        Montage m;
        TfmMain& f = *m.f;
        // Set in the model before the dialog opens: 1 is not one of the sixteen colours of the
        // grid, so there is no swatch to mark.
        f.Modele().CoulCourCadre = 1;
        QList<int> marques;
        m.Parametrer([&](TfmParametres& d) {
            QCOMPARE(d.lbCouleurs->currentRow(), 0);
            marques << d.cgCouleurs->Marque();
            d.lbCouleurs->setCurrentRow(1);
            marques << d.cgCouleurs->Marque();
            // Going to the other row and back moves the mark from -1 to 15 and to -1 again, and it
            // must not write a swatch's colour over the 1.
            d.lbCouleurs->setCurrentRow(0);
            marques << d.cgCouleurs->Marque();
            QCOMPARE(d.Couleurs, (std::array<int, 2>{1, 0xFFFFFF}));
            d.btOK->click();
        });
        QCOMPARE(marques, (QList<int>{-1, 15, -1}));
        QCOMPARE(f.Modele().CoulCourCadre, 1);
        QCOMPARE(f.Modele().CoulAutrCadre, 0xFFFFFF);
    }

    void couleurChoisieDansLaGrille() {
        Montage m;
        TfmMain& f = *m.f;
        m.Parametrer([](TfmParametres& d) {
            GrilleCouleurs* grille = d.cgCouleurs;
            QCOMPARE(grille->Marque(), 9); // 255, red
            // Red in the low byte: the swatches show the colours the frames will have.
            const QImage image = grille->grab().toImage();
            // Sampled from the painted widget and not from its table, so the order of the colour
            // bytes is checked as the user sees it.
            QCOMPARE(image.pixelColor(grille->Case(9).center()), QColor(255, 0, 0));
            QCOMPARE(image.pixelColor(grille->Case(12).center()), QColor(0, 0, 255));
            QCOMPARE(image.pixelColor(grille->Case(4).center()), QColor(0, 0, 128));

            d.lbCouleurs->setCurrentRow(1);
            // Row 1 is current in the list, so the click changes the second colour and leaves the
            // first alone.
            QTest::mouseClick(grille, Qt::LeftButton, Qt::NoModifier, grille->Case(4).center());
            QCOMPARE(grille->Marque(), 4);
            // Swatch 4 is painted (0, 0, 128), and with red in the low byte the blue 128 lands in
            // the high one, which gives 0x800000.
            QCOMPARE(d.Couleurs, (std::array<int, 2>{255, 0x800000}));
            d.lbCouleurs->setCurrentRow(0);
            QCOMPARE(grille->Marque(), 9);
            d.btOK->click();
        });
        QCOMPARE(f.Modele().CoulCourCadre, 255);
        QCOMPARE(f.Modele().CoulAutrCadre, 0x800000);
    }

    // The field holds 5 to 5000 and moves in steps of 5. A stored 3 is raised to 5 and one step
    // gives 10; 4998 would go to 5003 and stops at 5000.
    void delaiBorneEtPasDeCinq_data() {
        QTest::addColumn<int>("stocke");
        QTest::addColumn<int>("affiche");
        QTest::addColumn<int>("apresUnPas");
        QTest::newRow("3") << 3 << 5 << 10;
        QTest::newRow("50") << 50 << 50 << 55;
        QTest::newRow("4998") << 4998 << 4998 << 5000;
        QTest::newRow("5000") << 5000 << 5000 << 5000;
        QTest::newRow("7000") << 7000 << 5000 << 5000;
        QTest::newRow("-1") << -1 << 5 << 10;
    }
    void delaiBorneEtPasDeCinq() {
        QFETCH(int, stocke);
        QFETCH(int, affiche);
        QFETCH(int, apresUnPas);
        Montage m(kFocales, stocke);
        int vu = 0;
        m.Parametrer([&](TfmParametres& d) {
            vu = d.edDelaiAnim->value();
            // One step up and then OK: the main window receives the value in the field, so even an
            // out-of-range delay from the file comes back within the limits.
            QTest::keyClick(d.edDelaiAnim, Qt::Key_Up);
            d.btOK->click();
        });
        QCOMPARE(vu, affiche);
        QCOMPARE(m.f->Modele().DelaiAnim, apresUnPas);
    }

    void annulerNeChangeRien_data() {
        QTest::addColumn<int>("facon");
        QTest::newRow("Annuler") << 0;
        QTest::newRow("Échap") << 1;
        QTest::newRow("case de fermeture") << 2;
    }
    void annulerNeChangeRien() {
        QFETCH(int, facon);
        Montage m;
        TfmMain& f = *m.f;
        // Position 2 and visible frames are what an accepted OK would reset, so finding them
        // unchanged shows that nothing was applied.
        m.Position(2);
        btCadres(f)->click();
        const QStringList avant = Decrire(f.Modele().ListeFoc);
        const TFoc* premier = f.Modele().ListeFoc[0].get();
        m.Parametrer([&](TfmParametres& d) {
            // The scenario changes the selection, the rows, a text, a colour and the delay before
            // it gives up, so a change that got through would show in one of the checks below.
            QTest::mouseClick(d.btAucunes, Qt::LeftButton);
            QTest::mouseClick(d.btAjouter, Qt::LeftButton);
            d.grFoc->model()->setData(Cellule(d, 0, kColFocale), QStringLiteral("12"),
                                      Qt::EditRole);
            d.lbCouleurs->setCurrentRow(1);
            QTest::mouseClick(d.cgCouleurs, Qt::LeftButton, Qt::NoModifier,
                              d.cgCouleurs->Case(0).center());
            d.edDelaiAnim->setValue(500);
            if (facon == 0)
                QTest::mouseClick(d.btCancel, Qt::LeftButton);
            else if (facon == 1)
                QTest::keyClick(&d, Qt::Key_Escape);
            else
                d.close();
            // All three ways must really close the dialog, the Escape key included.
            QVERIFY(!d.isVisible());
        });
        // Giving up asks no question and shows no message, even with changes pending.
        QCOMPARE(m.banc.plateforme.journal, QStringList{QStringLiteral("Dialogue: fmParametres")});
        QCOMPARE(Decrire(f.Modele().ListeFoc), avant);
        // The same object as before, not an equal copy: the main window's list was never replaced.
        QCOMPARE(f.Modele().ListeFoc[0].get(), premier);
        QCOMPARE(f.Modele().ListeFocSel.size(), std::size_t{4});
        QCOMPARE(f.Modele().CoulAutrCadre, 0xFFFFFF);
        QCOMPARE(f.Modele().DelaiAnim, 50);
        QVERIFY(btCadres(f)->isChecked());
        QCOMPARE(tbZoom(f)->value(), 2);
        QVERIFY(!f.Modele().Modifie);
    }

    // Two columns: the first keeps its controls where they were drawn, as high as it was; every
    // control added since lies in the second, on its right, above OK and Annuler, its caption
    // whole, with room left below for four rows of a label and its field. The access keys the
    // next controls take (N, Q, H, M) are free; Alt+I reaches "Tous les formats d'image".
    void deuxColonnes() {
        Montage m;
        m.Parametrer([](TfmParametres& d) {
            VerifierLegendes(d);
            QCOMPARE(d.size(), QSize(2 * TfmParametres::kGaucheColonne, 533));
            QCOMPARE(d.gbFoc->geometry(), QRect(8, 0, 193, 353));
            QCOMPARE(d.gbCouleurs->geometry(), QRect(8, 360, 193, 97));
            QCOMPARE(d.edDelaiAnim->y(), 464);
            QCOMPARE(d.pnCommandes->geometry(), QRect(0, 492, d.width(), 41));
            QCOMPARE(d.btOK->geometry(), QRect(32, 8, 81, 25));
            QCOMPARE(d.btCancel->geometry(), QRect(120, 8, 81, 25));
            // As wide as the first column's group boxes, the same margins.
            const QRect colonne(TfmParametres::kGaucheColonne + 8, 0, d.gbFoc->width(),
                                d.pnCommandes->y());
            int bas = 0;
            // The controls have different types, so the list needs its element type spelled out.
            for (const QWidget* w : std::initializer_list<const QWidget*>{
                     d.ckCadresExacts, d.ckFocaleExif, d.stCapteur, d.cbCapteur, d.btCalculerAngles,
                     d.ckFormats}) {
                QVERIFY2(colonne.contains(w->geometry()), qPrintable(w->objectName()));
                bas = std::max(bas, w->geometry().bottom());
            }
            // QRect::bottom() is the last row of pixels inside the rectangle, so the free space
            // starts one further down.
            QCOMPARE(d.BasColonne(), bas + 1);
            // Four rows of 21 + 5 pixels make 104 pixels that have to stay free above the buttons.
            QVERIFY(d.pnCommandes->y() - d.BasColonne() >= 4 * (21 + 5));

            const QMultiMap<QString, const QWidget*> touches = TouchesAcces(d);
            for (const char* libre : {"n", "q", "h", "m"})
                QVERIFY2(!touches.contains(QLatin1String(libre)), libre);
            QCOMPARE(touches.values(QStringLiteral("i")), QList<const QWidget*>{d.ckFormats});
            // The access key is played as well as looked up, because the table of keys alone does
            // not show that the key works.
            QTest::keyClick(&d, Qt::Key_I, Qt::AltModifier);
            QTRY_VERIFY(d.ckFormats->isChecked()); // the button's animated click
            QCOMPARE(QApplication::focusWidget(), d.ckFormats);
            d.btCancel->click();
        });
        // The box was ticked but the dialog was cancelled, so nothing about the formats is left to
        // write.
        QVERIFY(!m.f->Modele().Formats.aEcrire);
    }

    // On a screen too small for it (1920 x 1080 at scale factor 2 leaves 960 x 540), the dialog
    // fits the free area with its frame, OK and Annuler stay along its bottom, the controls
    // scroll, and OK still applies what was changed down there. A screen it fits changes nothing.
    void tenuSurUnPetitEcran() {
        Montage m;
        m.Parametrer([&](TfmParametres& d) {
            const QRect avant = d.geometry();
            // The dialog is 533 high and its frame adds 30, so it fits into 1050 and the call
            // reports that it changed nothing.
            QVERIFY(!TenirSurEcran(d, QRect(0, 0, 1920, 1050), QSize(8, 30)));
            QCOMPARE(d.geometry(), avant);

            // Here 533 + 30 = 563 exceeds the 520 available, so the dialog has to shrink and let
            // its controls scroll.
            const QRect libre(0, 0, 960, 520);
            QVERIFY(TenirSurEcran(d, libre, QSize(8, 30)));
            QVERIFY(d.height() + 30 <= libre.height());
            QVERIFY(d.width() + 8 <= libre.width());
            QVERIFY(!TenirSurEcran(d, libre, QSize(8, 30))); // once only
            // The button's own geometry is relative to the panel that holds it, so it is mapped to
            // the dialog before the two are compared.
            const QRect ok(d.btOK->mapTo(&d, QPoint(0, 0)), d.btOK->size());
            QVERIFY(d.rect().contains(ok));
            QVERIFY(d.btOK->isVisible() && d.btCancel->isVisible());
            auto* zone = d.findChild<QScrollArea*>(QStringLiteral("zoneDefilement"));
            QVERIFY(zone != nullptr);
            // The delay field may lie below the visible part, so it is scrolled into view before
            // it is used.
            zone->ensureWidgetVisible(d.edDelaiAnim);
            QVERIFY(d.edDelaiAnim->isVisible());
            d.edDelaiAnim->setValue(500);
            QTest::mouseClick(d.btOK, Qt::LeftButton);
        });
        QCOMPARE(m.f->Modele().DelaiAnim, 500);
    }

    void supprimerLaLigneCourante() {
        Montage m;
        QStringList travail;
        m.Parametrer([&](TfmParametres& d) {
            // The click makes row 2, the 70, the current one, and the deletion acts on the current
            // row.
            CliquerCellule(d, 2, kColFocale);
            QTest::mouseClick(d.btSupprimer, Qt::LeftButton);
            travail = Decrire(d.ListeFocTravail);
            QCOMPARE(Elements(d.cbA), (QStringList{"24", "50", "85", "135"}));
            // The refilled list has four items, and the end of the range goes to the last of them.
            QCOMPARE(d.cbA->currentIndex(), 3);
            d.btOK->click();
        });
        QCOMPARE(travail, (QStringList{"1:24:75", "1:50:46", "1:85:38", "1:135:25"}));
        QCOMPARE(Decrire(m.f->Modele().ListeFoc), travail);
    }

    // The list as the file holds it now, read as start-up reads it; colours and delay stay.
    void restaurerLaSauvegarde() {
        Montage m;
        TfmMain& f = *m.f;
        const std::vector<FocaleBanc> surDisque = {{1, "28", 65}, {0, "35", 54}, {1, "105", 19}};
        // The file is rewritten after the window has read it, so the window's list and the file
        // differ and the test can tell which of them the button brings back.
        m.banc.EcrireIni(surDisque, f.Modele().FicImage);
        QStringList travail;
        m.Parametrer([&](TfmParametres& d) {
            d.edDelaiAnim->setValue(300);
            d.lbCouleurs->setCurrentRow(1);
            QTest::mouseClick(d.cgCouleurs, Qt::LeftButton, Qt::NoModifier,
                              d.cgCouleurs->Case(2).center());
            // This added row exists only in the dialog and has to disappear with the rest of the
            // working list.
            QTest::mouseClick(d.btAjouter, Qt::LeftButton);
            QTest::mouseClick(d.btRestaurerSvg, Qt::LeftButton);
            travail = Decrire(d.ListeFocTravail);
            QCOMPARE(d.grFoc->model()->rowCount(), 3);
            QCOMPARE(CouleurTexte(d, 1), kArgent);
            QCOMPARE(Elements(d.cbDe), (QStringList{"28", "35", "105"}));
            QCOMPARE(d.cbA->currentIndex(), 2);
            QCOMPARE(d.edDelaiAnim->value(), 300);
            // Swatch 2, chosen before the restore, is still there: only the focal lengths are read
            // again.
            QCOMPARE(d.Couleurs[1], 0x008000);
            d.btOK->click();
        });
        // Both selected and unselected records come back as the file has them, with their angles.
        QCOMPARE(travail, Decrire(surDisque));
        QCOMPARE(Decrire(f.Modele().ListeFoc), Decrire(surDisque));
        QCOMPARE(f.Modele().DelaiAnim, 300);
        QCOMPARE(f.Modele().CoulAutrCadre, 0x008000);
    }

    void restaurerSansLesClesDonneUneListeVide() {
        Montage m;
        TfmMain& f = *m.f;
        const QStringList avant = Decrire(f.Modele().ListeFoc);
        // With no focal length written, the restore gives an empty list without any message of its
        // own; the refusal comes only at OK.
        m.banc.EcrireIni({}, f.Modele().FicImage);
        m.Parametrer([](TfmParametres& d) {
            QTest::mouseClick(d.btRestaurerSvg, Qt::LeftButton);
            QCOMPARE(d.grFoc->model()->rowCount(), 0);
            // Empty range lists have no current item, hence -1.
            QCOMPARE(d.cbDe->currentIndex(), -1);
            QCOMPARE(d.cbA->currentIndex(), -1);
            d.btSelectPlage->click(); // nothing to select
            // With no rows there is no current one either, so both the range button and the
            // deletion have to leave the empty list as it is.
            QTest::mouseClick(d.btSupprimer, Qt::LeftButton);
            d.btOK->click();
        });
        QCOMPARE(m.banc.plateforme.journal.last(), kPasAssez);
        QCOMPARE(Decrire(f.Modele().ListeFoc), avant);
        // The empty list stayed in the dialog: the main window keeps its records and counts as
        // unmodified.
        QVERIFY(!f.Modele().Modifie);
    }

    // After a hand-over, leaving the program and agreeing to save writes the new list.
    void sauvegardeALaSortieEcritLaNouvelleListe() {
        Montage m;
        TfmMain& f = *m.f;
        m.Parametrer([](TfmParametres& d) {
            CliquerCellule(d, 2, kColFocale); // 70, not selected
            QTest::mouseClick(d.btSupprimer, Qt::LeftButton);
            QTest::mouseClick(d.btAjouter, Qt::LeftButton);
            // One row deleted and one added: the new row is row 4, the last of five again.
            QVERIFY(Saisir(d, 4, kColFocale, QStringLiteral("200")) != nullptr);
            Touche(Qt::Key_Tab);
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12"));
            d.edDelaiAnim->setValue(120);
            QTest::mouseClick(d.btOK, Qt::LeftButton);
        });
        const QStringList nouvelle{"1:24:75", "1:50:46", "1:85:38", "1:135:25", "1:200:12"};
        QCOMPARE(Decrire(f.Modele().ListeFoc), nouvelle);
        // The answer is queued before close(), which puts the question while it runs.
        m.banc.plateforme.reponsesOuiNon = {true};
        QVERIFY(f.close());
        QVERIFY(m.banc.plateforme.journal.contains(
            QStringLiteral("Attention: Sauvegarder les modifications ?")));
        // The file is read back with LireFocales instead of being compared as text, so what counts
        // is the list it yields.
        FichierIni ini(m.banc.ini());
        QStringList lues;
        for (const TFoc& r : LireFocales(ini))
            lues << QStringLiteral("%1:%2:%3").arg(r.Selection).arg(r.Focale).arg(r.Angle);
        QCOMPARE(lues, nouvelle);
        // The fallback of 0 differs from 120, so a missing key would not pass for a saved delay.
        QCOMPARE(ini.ReadInteger(QStringLiteral("GENERAL"), QStringLiteral("nDelaiAnim"), 0), 120);
    }

    // An animation never goes on over a list that was replaced.
    void okArreteLAnimation() {
        // The dialog is built directly here and its result handed over by hand, so the click on
        // the button and the modal loop play no part in stopping the animation.
        Montage m;
        TfmMain& f = *m.f;
        btAnimation(f)->click();
        QVERIFY(f.AnimationEnCours());
        {
            TfmParametres d(&f, f.ReglagesActuels(), nullptr);
            d.accept();
            // Resultat is filled only by an accepted dialog, so it is checked before it is
            // dereferenced and moved out.
            QVERIFY(d.Resultat.has_value());
            f.AppliquerParametres(std::move(*d.Resultat));
        }
        QVERIFY(!f.AnimationEnCours());
        // The hand-over also puts the slider back to position 0, wherever the animation had taken
        // it.
        QCOMPARE(tbZoom(f)->value(), 0);
        QVERIFY(f.Modele().Modifie);
    }
};

// The slots run in the order of their declaration, each with its own Montage, so none depends on
// what another left behind.
QTEST_MAIN(TestParametres)
#include "tst_parametres.moc"

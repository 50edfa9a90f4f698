// The custom filter's dialog: the stored coefficients at opening, the examples, OK only while
// the sum is not 0, and what OK and Annuler leave in the configuration file.
#include "forms/FiltrePerso_fm.h"
#include "tst_dialogues_outils.h"
#include "widgets/OutilsDialogue.h"

#include <QComboBox>
#include <QPushButton>

using namespace zelvane;

namespace {

using Valeurs = QList<int>;

// Row by row, the same order as Rendu and kCles, so shown, returned and written values compare
// directly. value() is read rather than the text, so a field left empty appears here as the number
// it counts for.
Valeurs Affiche(const TfmFiltrePerso& d) {
    Valeurs v;
    for (const ChampEntier* c :
         {d.edNO, d.edNN, d.edNE, d.edOO, d.edCt, d.edEE, d.edSO, d.edSS, d.edSE})
        v << c->value();
    return v;
}

Valeurs Rendu(const Noyau3x3& n) {
    return {n.NO, n.NN, n.NE, n.OO, n.Ct, n.EE, n.SO, n.SS, n.SE};
}

const QStringList kCles = {"nFPCoeffNO", "nFPCoeffNN", "nFPCoeffNE", "nFPCoeffOO", "nFPCoeffCt",
                           "nFPCoeffEE", "nFPCoeffSO", "nFPCoeffSS", "nFPCoeffSE"};

// -999 lies outside the -20 to 20 a field can hold, so a key missing from the file can't pass for
// a written coefficient.
Valeurs Ecrit(const Configuration& c) {
    Valeurs v;
    for (const QString& cle : kCles)
        v << c.ini.ReadInteger(QStringLiteral("FILTREPERSO"), cle, -999);
    return v;
}

// The [GENERAL] key stands for settings outside the dialog's own section; okEcrit reads it back
// after a write. The result is not empty even with no lines, so Configuration creates the file.
QByteArray Section(const QByteArray& lignes) {
    return "[GENERAL]\r\nnDelaiAnim=50\r\n[FILTREPERSO]\r\n" + lignes;
}

// A data row must give an existing field's object name: otherwise findChild returns null, which
// Taper dereferences.
ChampEntier* Champ(TfmFiltrePerso& d, const QString& nom) {
    return d.findChild<ChampEntier*>(nom);
}

} // namespace

class TestDialogueFiltrePerso : public QObject {
    Q_OBJECT

private slots:
    void ouverture_data() {
        QTest::addColumn<QByteArray>("contenu");
        QTest::addColumn<Valeurs>("affiche");
        QTest::addColumn<bool>("ok");
        // The empty content makes Configuration create no file. The parentheses matter: Valeurs(9,
        // 0) is nine zeros, while Valeurs{9, 0} would be the two values 9 and 0.
        QTest::newRow("pas de fichier") << QByteArray() << Valeurs(9, 0) << false;
        QTest::newRow("35 affiché 20")
            << Section("nFPCoeffNO=35\r\n") << Valeurs{20, 0, 0, 0, 0, 0, 0, 0, 0} << true;
        QTest::newRow("-99 affiché -20")
            << Section("nFPCoeffCt=-99\r\n") << Valeurs{0, 0, 0, 0, -20, 0, 0, 0, 0} << true;
        QTest::newRow("somme nulle") << Section("nFPCoeffNO=5\r\nnFPCoeffNN=-5\r\n")
                                     << Valeurs{5, -5, 0, 0, 0, 0, 0, 0, 0} << false;
        // As stored the sum is 35 - 20 = 15; as bounded it is 20 - 20 = 0. OK must follow the
        // bounded values.
        QTest::newRow("somme nulle une fois bornée")
            << Section("nFPCoeffNO=35\r\nnFPCoeffSE=-20\r\n")
            << Valeurs{20, 0, 0, 0, 0, 0, 0, 0, -20} << false;
        QTest::newRow("non entier lu 0") << Section("nFPCoeffNO=abc\r\nnFPCoeffCt=3\r\n")
                                         << Valeurs{0, 0, 0, 0, 3, 0, 0, 0, 0} << true;
        // Nine different values in reverse key order: a key read into the wrong field, or by its
        // position in the file, gives another list.
        QTest::newRow("chaque clé à sa place")
            << Section("nFPCoeffSE=9\r\nnFPCoeffSS=8\r\nnFPCoeffSO=7\r\nnFPCoeffEE=6\r\n"
                       "nFPCoeffCt=5\r\nnFPCoeffOO=4\r\nnFPCoeffNE=3\r\nnFPCoeffNN=2\r\n"
                       "nFPCoeffNO=1\r\n")
            << Valeurs{1, 2, 3, 4, 5, 6, 7, 8, 9} << true;
    }
    void ouverture() {
        QFETCH(QByteArray, contenu);
        QFETCH(Valeurs, affiche);
        QFETCH(bool, ok);
        Configuration config(contenu);
        PlateformeTest plateforme;
        Jouer<TfmFiltrePerso>(plateforme, [&](TfmFiltrePerso& d) {
            QCOMPARE(Affiche(d), affiche);
            QCOMPARE(d.btOK->isEnabled(), ok);
            QCOMPARE(d.cbExemple->currentIndex(), -1);
            d.reject();
        });
        QVERIFY(!DemanderFiltrePerso(nullptr, config.ini));
        QCOMPARE(plateforme.journal, QStringList{QStringLiteral("Dialogue: fmFiltrePerso")});
    }

    // Each example fills the nine fields with its kernel, also when chosen again after an edit,
    // and OK gives that kernel.
    void exemples_data() {
        QTest::addColumn<int>("indice");
        QTest::addColumn<Valeurs>("noyau");
        // The kernels sum to 5 and to 7 - 4 = 3, so choosing either one must enable OK.
        QTest::newRow("Flou") << 0 << Valeurs{0, 1, 0, 1, 1, 1, 0, 1, 0};
        QTest::newRow("Net") << 1 << Valeurs{0, -1, 0, -1, 7, -1, 0, -1, 0};
    }
    void exemples() {
        QFETCH(int, indice);
        QFETCH(Valeurs, noyau);
        // 5 - 5 = 0 opens the dialog with OK disabled, so the check after the choice shows that
        // the example enabled it.
        Configuration config(Section("nFPCoeffNO=5\r\nnFPCoeffNN=-5\r\n"));
        PlateformeTest plateforme;
        Jouer<TfmFiltrePerso>(plateforme, [&](TfmFiltrePerso& d) {
            QVERIFY(!d.btOK->isEnabled());
            Choisir(d.cbExemple, indice);
            QCOMPARE(Affiche(d), noyau);
            QVERIFY(d.btOK->isEnabled());
            Taper(d.edSE, QStringLiteral("12"));
            QCOMPARE(d.edSE->value(), 12);
            // The index does not change here, so QComboBox emits activated but not
            // currentIndexChanged; the edited 12 is replaced only if the dialog reacts to the
            // choice itself.
            Choisir(d.cbExemple, indice);
            QCOMPARE(Affiche(d), noyau);
            QCOMPARE(d.cbExemple->currentIndex(), indice);
            Cliquer(d.btOK);
        });
        const std::optional<Noyau3x3> rendu = DemanderFiltrePerso(nullptr, config.ini);
        QVERIFY(rendu);
        QCOMPARE(Rendu(*rendu), noyau);
        QCOMPARE(Ecrit(config), noyau);
    }

    // OK follows the sum as the user types; a text that is no number counts as -20. While OK is
    // disabled, neither Enter nor an accept closes the dialog.
    void okSuitLaSomme_data() {
        QTest::addColumn<QByteArray>("contenu");
        QTest::addColumn<QString>("champ");
        QTest::addColumn<QString>("texte");
        QTest::addColumn<bool>("ok");
        // A single field at -20 cancels this 20, which is how the rows below tell -20 from 0: an
        // empty text counted as 0 would leave the sum at 20 and OK enabled.
        const QByteArray vingt = Section("nFPCoeffNO=20\r\n");
        QTest::newRow("une valeur rend la somme nulle") << vingt << "edSE"
                                                        << "-20" << false;
        QTest::newRow("une valeur la rend non nulle") << QByteArray() << "edCt"
                                                      << "1" << true;
        QTest::newRow("texte vide compté -20") << vingt << "edCt"
                                               << "" << false;
        QTest::newRow("signe seul compté -20") << vingt << "edSS"
                                               << "-" << false;
        // With no file the other eight fields are 0, so the empty one makes the sum -20: not zero,
        // hence accepted.
        QTest::newRow("somme -20 acceptée") << QByteArray() << "edNE"
                                            << "" << true;
    }
    void okSuitLaSomme() {
        QFETCH(QByteArray, contenu);
        QFETCH(QString, champ);
        QFETCH(QString, texte);
        QFETCH(bool, ok);
        Configuration config(contenu);
        PlateformeTest plateforme;
        Jouer<TfmFiltrePerso>(plateforme, [&](TfmFiltrePerso& d) {
            Taper(Champ(d, champ), texte);
            QCOMPARE(d.btOK->isEnabled(), ok);
            // When ok is true this Enter is what accepts the dialog; no click follows.
            QTest::keyClick(Champ(d, champ), Qt::Key_Return);
            if (!ok) {
                QVERIFY(d.isVisible());
                // Calling accept directly bypasses the disabled button, so the refusal has to come
                // from the dialog itself. The reject that follows ends the scenario with a
                // cancelled result.
                d.accept();
                QVERIFY(d.isVisible());
                d.reject();
            }
        });
        const std::optional<Noyau3x3> rendu = DemanderFiltrePerso(nullptr, config.ini);
        QCOMPARE(rendu.has_value(), ok);
        if (ok)
            QVERIFY(SommeCoefficients(*rendu) != 0);
    }

    // OK writes the nine keys as the fields count them, bounds included, and returns the same.
    void okEcrit_data() {
        QTest::addColumn<QByteArray>("contenu");
        QTest::addColumn<QString>("champ");
        QTest::addColumn<QString>("texte");
        QTest::addColumn<Valeurs>("ecrit");
        QTest::newRow("35 écrit 20") << Section("nFPCoeffNO=35\r\n") << QString() << QString()
                                     << Valeurs{20, 0, 0, 0, 0, 0, 0, 0, 0};
        QTest::newRow("-40 écrit -20") << Section("nFPCoeffSE=-40\r\nnFPCoeffCt=3\r\n") << QString()
                                       << QString() << Valeurs{0, 0, 0, 0, 3, 0, 0, 0, -20};
        QTest::newRow("saisie sans quitter le champ")
            << Section("nFPCoeffCt=1\r\n") << "edNN"
            << "17" << Valeurs{0, 17, 0, 0, 1, 0, 0, 0, 0};
        QTest::newRow("texte vide écrit -20") << Section("nFPCoeffCt=4\r\n") << "edOO"
                                              << "" << Valeurs{0, 0, 0, -20, 4, 0, 0, 0, 0};
    }
    void okEcrit() {
        QFETCH(QByteArray, contenu);
        QFETCH(QString, champ);
        QFETCH(QString, texte);
        QFETCH(Valeurs, ecrit);
        Configuration config(contenu);
        PlateformeTest plateforme;
        Jouer<TfmFiltrePerso>(plateforme, [&](TfmFiltrePerso& d) {
            // A null name marks a row with nothing to type. findChild would take it as matching
            // any name, and Taper would then fill some field.
            if (!champ.isEmpty())
                Taper(Champ(d, champ), texte);
            Cliquer(d.btOK);
        });
        const std::optional<Noyau3x3> rendu = DemanderFiltrePerso(nullptr, config.ini);
        QVERIFY(rendu);
        QCOMPARE(Rendu(*rendu), ecrit);
        QCOMPARE(Ecrit(config), ecrit);
        // The default 0 differs from the 50 that Section wrote, so losing the other section on
        // writing would show.
        QCOMPARE(config.ini.ReadInteger(QStringLiteral("GENERAL"), QStringLiteral("nDelaiAnim"), 0),
                 50);
    }

    void annulerNEcritRien_data() {
        QTest::addColumn<int>("sortie");
        QTest::newRow("Annuler") << 0;
        QTest::newRow("Échap") << 1;
        QTest::newRow("case de fermeture") << 2;
    }
    void annulerNEcritRien() {
        QFETCH(int, sortie);
        // The 35 is out of bounds: even a save with no edit would write 20, so comparing the bytes
        // catches a write of the coefficients.
        const QByteArray avant = Section("nFPCoeffNO=35\r\nnFPCoeffCt=2\r\n");
        Configuration config(avant);
        PlateformeTest plateforme;
        Jouer<TfmFiltrePerso>(plateforme, [&](TfmFiltrePerso& d) {
            Choisir(d.cbExemple, 1);
            QVERIFY(d.btOK->isEnabled());
            // Escape is sent to a field, as if it were being edited, and has to travel up to the
            // dialog to cancel it.
            if (sortie == 0)
                Cliquer(d.btCancel);
            else if (sortie == 1)
                QTest::keyClick(d.edCt, Qt::Key_Escape);
            else
                d.close();
        });
        QVERIFY(!DemanderFiltrePerso(nullptr, config.ini));
        QCOMPARE(config.contenu(), avant);
    }

    void echecDEcriture() {
        const QByteArray avant = Section("nFPCoeffCt=1\r\n");
        Configuration config(avant);
        // The file must exist before its permissions can change, which the non-empty content
        // ensures. It stays readable, so the dialog still opens and the failure comes at the write
        // on OK.
        QVERIFY(config.LectureSeule());
        PlateformeTest plateforme;
        Jouer<TfmFiltrePerso>(plateforme, [](TfmFiltrePerso& d) {
            Choisir(d.cbExemple, 0);
            Cliquer(d.btOK);
        });
        // Declared outside the lambda so it can be checked after the exception; the throw comes
        // before the assignment, so it stays empty.
        std::optional<Noyau3x3> rendu;
        QCOMPARE(ErreurDe([&] { rendu = DemanderFiltrePerso(nullptr, config.ini); }),
                 QStringLiteral("Ne peut écrire dans %1").arg(config.chemin));
        QVERIFY(!rendu);
        QCOMPARE(config.contenu(), avant);
    }

    void apparence() {
        TfmFiltrePerso d;
        QCOMPARE(d.windowTitle(), QStringLiteral("Filtre personnel"));
        QCOMPARE(d.size(), QSize(208, 201));
        QCOMPARE(d.edCt->geometry(), QRect(72, 56, 49, 22));
        QVERIFY(d.edCt->font().bold());
        // The buddy is what lets the label's access key move the focus to the list.
        QCOMPARE(d.stExemple->buddy(), d.cbExemple);
        VerifierLegendes(d);
    }
};

QTEST_MAIN(TestDialogueFiltrePerso)
#include "tst_dialogues_filtre_perso.moc"

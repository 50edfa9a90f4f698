// The conditional colour's dialog: its opening state and the stored values, the 17 examples,
// OK refused when a colour would be turned into itself, the panels of the two modes, the codes
// read after closing, and the 13 keys written on OK and never on Annuler.
#include "forms/AffecterCouleurSi_fm.h"
#include "forms/EffetsCouleursBoutons.h"
#include "tst_dialogues_outils.h"
#include "widgets/OutilsDialogue.h"

#include <QComboBox>
#include <QFrame>
#include <QPushButton>
#include <QRadioButton>

using namespace zelvane;

namespace {

using Valeurs = QList<int>;

const QString kSection = QStringLiteral("AFFECTERCOULEURSI");
// The order is a contract shared by Champs, Affiche, Rendu and every list of expected values: the
// precision at index 0, then the rows R, V and B, each with three weights and its constant K.
// Lists are compared by index, so a key moved here must move in all of them.
const QStringList kCles = {"nACSPrecision", "nACSCoeffRR", "nACSCoeffRV", "nACSCoeffRB",
                           "nACSCoeffRK",   "nACSCoeffVR", "nACSCoeffVV", "nACSCoeffVB",
                           "nACSCoeffVK",   "nACSCoeffBR", "nACSCoeffBV", "nACSCoeffBB",
                           "nACSCoeffBK"};

// The twelve coefficient fields in the order of kCles from index 1; edPrecision is left out and
// added by Affiche.
QList<ChampEntier*> Champs(const TfmAffecterCouleurSi& d) {
    return {d.edRR, d.edRV, d.edRB, d.edRK, d.edVR, d.edVV,
            d.edVB, d.edVK, d.edBR, d.edBV, d.edBB, d.edBK};
}

// The precision, then the twelve coefficients, as the fields show them.
Valeurs Affiche(const TfmAffecterCouleurSi& d) {
    // Braces make a list with one element, the precision. Parentheses would make a list of that
    // many elements.
    Valeurs v{d.edPrecision->value()};
    for (const ChampEntier* c : Champs(d))
        v << c->value();
    return v;
}

// Flattens the returned structure into the same order as Affiche, so one expected list serves for
// the fields, the result and, through Texte, the file.
Valeurs Rendu(const ParametresAffecterCouleurSi& p) {
    const CoefficientsCouleur& c = p.coefficients;
    return {p.precision, c.RR, c.RV, c.RB, c.RK, c.VR, c.VV, c.VB, c.VK, c.BR, c.BV, c.BB, c.BK};
}

// The 13 keys as the file has them, "absente" for a missing one.
QStringList Cles(const Configuration& c) {
    QStringList texte;
    for (const QString& cle : kCles)
        texte << c.Cle(kSection, cle);
    return texte;
}

// The GENERAL key ahead of the section is there to be found intact after a write. The lines passed
// in must carry their own \r\n.
QByteArray Section(const QByteArray& lignes) {
    return "[GENERAL]\r\nnDelaiAnim=50\r\n[AFFECTERCOULEURSI]\r\n" + lignes;
}

// The file is compared as text, so a missing key, which Cles gives as "absente", differs from a
// key that holds 0.
QStringList Texte(const Valeurs& v) {
    QStringList t;
    for (int x : v)
        t << QString::number(x);
    return t;
}

// Clicks, by object name, on colour buttons or radio buttons.
void Cliquer(TfmAffecterCouleurSi& d, const QStringList& noms) {
    for (const QString& nom : noms) {
        // QAbstractButton is the common base of the colour buttons and the radio buttons, so one
        // lookup serves both. A wrong name stops this helper and skips the remaining clicks, but
        // the calling test goes on.
        auto* b = d.findChild<QAbstractButton*>(nom);
        QVERIFY2(b != nullptr, qPrintable(nom));
        // The qualification is needed: inside the unnamed namespace the local Cliquer hides the
        // one from zelvane. In the test class below both are visible, and the arguments choose
        // between them.
        zelvane::Cliquer(b);
    }
}

// Gives an empty name when no button is down, so the comparison fails with a readable text instead
// of following a null pointer.
QString Enfonce(const GroupeBascules* g) {
    const BoutonBascule* b = g->Enfonce();
    return b != nullptr ? b->objectName() : QString();
}

} // namespace

// The tests share one pattern. Jouer is given a callback first, then DemanderAffecterCouleurSi
// opens the dialog and the callback runs while it is open. The callback must therefore end the
// dialog itself, by OK, Annuler, reject or close, or the call would not return. What the call
// returned and what the file holds are checked afterwards.
class TestDialogueAffecter : public QObject {
    Q_OBJECT

private slots:
    // Whatever the file holds, the dialog opens with Rouge and Verte down, "Transformer en",
    // OK enabled and no example; the fields show the stored values within their ranges.
    void ouverture_data() {
        QTest::addColumn<QByteArray>("contenu");
        QTest::addColumn<Valeurs>("affiche");
        QTest::newRow("pas de fichier")
            << QByteArray() << Valeurs{10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        QTest::newRow("précision 100 affichée 64")
            << Section("nACSPrecision=100\r\n") << Valeurs{64, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        QTest::newRow("précision -5 affichée 0")
            << Section("nACSPrecision=-5\r\n") << Valeurs{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        QTest::newRow("précision non entière: 10")
            << Section("nACSPrecision=dix\r\n") << Valeurs{10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        // Weights are limited to -100..100 and constants to -255..255. So 500 becomes 100 for RR
        // and 255 becomes 100 for BV, while the constant BK only drops from 256 to 255 and RK
        // rises from -300 to -255.
        QTest::newRow("bornes des poids et des constantes")
            << Section("nACSCoeffRR=500\r\nnACSCoeffRK=-300\r\nnACSCoeffVB=-101\r\n"
                       "nACSCoeffBK=256\r\nnACSCoeffBV=255\r\n")
            << Valeurs{10, 100, 0, 0, -255, 0, 0, -100, 0, 0, 100, 0, 255};
        // The keys are in reverse order and have distinct values, so a reader that went by
        // position, or swapped two keys, would be caught.
        QTest::newRow("chaque clé à sa place")
            << Section("nACSCoeffBK=12\r\nnACSCoeffBB=11\r\nnACSCoeffBV=10\r\nnACSCoeffBR=9\r\n"
                       "nACSCoeffVK=8\r\nnACSCoeffVB=7\r\nnACSCoeffVV=6\r\nnACSCoeffVR=5\r\n"
                       "nACSCoeffRK=4\r\nnACSCoeffRB=3\r\nnACSCoeffRV=2\r\nnACSCoeffRR=1\r\n"
                       "nACSPrecision=13\r\n")
            << Valeurs{13, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    }
    void ouverture() {
        QFETCH(QByteArray, contenu);
        QFETCH(Valeurs, affiche);
        Configuration config(contenu);
        PlateformeTest plateforme;
        Jouer<TfmAffecterCouleurSi>(plateforme, [&](TfmAffecterCouleurSi& d) {
            QCOMPARE(Affiche(d), affiche);
            QCOMPARE(Enfonce(d.Dominantes), QStringLiteral("btDomRouge"));
            QCOMPARE(Enfonce(d.Cibles), QStringLiteral("btAffVerte"));
            QVERIFY(d.rbTransformerEn->isChecked());
            QVERIFY(d.pnTransformerEn->isEnabled());
            QVERIFY(!d.pnCouleurComposee->isEnabled());
            // edRR is inside pnCouleurComposee, and a Qt widget counts as disabled while its
            // parent is.
            QVERIFY(!d.edRR->isEnabled());
            QVERIFY(d.edPrecision->isEnabled());
            QVERIFY(d.btOK->isEnabled());
            QCOMPARE(d.cbExemples->currentIndex(), -1);
            // Ends the dialog without OK, which is why the call below must return no value.
            d.reject();
        });
        QVERIFY(!DemanderAffecterCouleurSi(nullptr, config.ini));
        QCOMPARE(plateforme.journal, QStringList{QStringLiteral("Dialogue: fmAffecterCouleurSi")});
    }

    // Each example puts its twelve values into the fields and nothing else changes; an edit
    // afterwards leaves the list showing the example.
    void exemples_data() {
        QTest::addColumn<int>("indice");
        QTest::addColumn<QString>("legende");
        QTest::addColumn<Valeurs>("coefficients");
        // The index goes into the row's name, so a failure names the example. fromUtf8 keeps the é
        // of "Négatif" intact.
        const auto ligne = [](int i, const char* legende, const Valeurs& v) {
            QTest::addRow("%d %s", i, legende) << i << QString::fromUtf8(legende) << v;
        };
        // Four numbers per resulting colour: the weights of red, green and blue, then the
        // constant. The three groups are equal here, so the three resulting colours are equal too,
        // which is a grey.
        ligne(0, "Noir et Blanc", {30, 60, 10, 0, 30, 60, 10, 0, 30, 60, 10, 0});
        // Each colour takes -100 of itself plus the constant 255, so with weights read as
        // percentages 200 becomes 55.
        ligne(1, "Négatif", {-100, 0, 0, 255, 0, -100, 0, 255, 0, 0, -100, 255});
        ligne(2, "Dominante Rouge", {100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        ligne(3, "Dominante Verte", {0, 0, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0});
        ligne(4, "Dominante Bleue", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 0});
        ligne(5, "Dominante Violette", {100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 0});
        ligne(6, "Dominante Jaune", {100, 0, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0});
        ligne(7, "Dominante Cyan", {0, 0, 0, 0, 0, 100, 0, 0, 0, 0, 100, 0});
        // The first letter of a coefficient is the colour produced, the second the one it is taken
        // from. Here RV is 100 and RR is 0, while VV and BB stay at 100, so only red changes. The
        // "<->" examples below change two rows: Rouge <-> Vert sets RV and VR.
        ligne(8, "Rouge <- Vert", {0, 100, 0, 0, 0, 100, 0, 0, 0, 0, 100, 0});
        ligne(9, "Rouge <- Bleu", {0, 0, 100, 0, 0, 100, 0, 0, 0, 0, 100, 0});
        ligne(10, "Vert <- Rouge", {100, 0, 0, 0, 100, 0, 0, 0, 0, 0, 100, 0});
        ligne(11, "Vert <- Bleu", {100, 0, 0, 0, 0, 0, 100, 0, 0, 0, 100, 0});
        ligne(12, "Bleu <- Rouge", {100, 0, 0, 0, 0, 100, 0, 0, 100, 0, 0, 0});
        ligne(13, "Bleu <- Vert", {100, 0, 0, 0, 0, 100, 0, 0, 0, 100, 0, 0});
        ligne(14, "Rouge <-> Vert", {0, 100, 0, 0, 100, 0, 0, 0, 0, 0, 100, 0});
        ligne(15, "Rouge <-> Bleu", {0, 0, 100, 0, 0, 100, 0, 0, 100, 0, 0, 0});
        ligne(16, "Vert <-> Bleu", {100, 0, 0, 0, 0, 0, 100, 0, 0, 100, 0, 0});
    }
    void exemples() {
        QFETCH(int, indice);
        QFETCH(QString, legende);
        QFETCH(Valeurs, coefficients);
        // Every stored coefficient 7, so that an example's every 0 shows.
        QByteArray lignes = "nACSPrecision=33\r\n";
        // Starts at 1 because index 0 is the precision, already written as 33.
        for (int i = 1; i < kCles.size(); ++i)
            lignes += kCles[i].toLatin1() + "=7\r\n";
        Configuration config(Section(lignes));
        PlateformeTest plateforme;
        Jouer<TfmAffecterCouleurSi>(plateforme, [&](TfmAffecterCouleurSi& d) {
            QCOMPARE(d.cbExemples->count(), 17);
            QCOMPARE(d.cbExemples->maxVisibleItems(), 17);
            // The dominance and the mode are moved away from their opening state first, so an
            // example that reset either would be noticed. The composed mode also enables edBK,
            // which is typed into below.
            Cliquer(d, {"btDomJaune", "rbCouleurComposee"});
            Choisir(d.cbExemples, indice);
            // The precision isn't part of an example: it must still be the 33 read from the file.
            QCOMPARE(Affiche(d), Valeurs{33} + coefficients);
            QCOMPARE(d.cbExemples->currentText(), legende);
            QCOMPARE(Enfonce(d.Dominantes), QStringLiteral("btDomJaune"));
            QCOMPARE(Enfonce(d.Cibles), QStringLiteral("btAffVerte"));
            QVERIFY(d.rbCouleurComposee->isChecked());
            Taper(d.edBK, QStringLiteral("-9"));
            QCOMPARE(d.cbExemples->currentText(), legende);
            Cliquer(d.btOK);
        });
        const std::optional<ParametresAffecterCouleurSi> p =
            DemanderAffecterCouleurSi(nullptr, config.ini);
        QVERIFY(p);
        Valeurs attendu = Valeurs{33} + coefficients;
        // BK is the last of the thirteen values, so the edit made after choosing the example
        // replaces the last element only.
        attendu.back() = -9;
        QCOMPARE(Rendu(*p), attendu);
        QCOMPARE(Cles(config), Texte(attendu));
    }

    // OK after a sequence of clicks: enabled unless "Transformer en" would turn a colour into
    // itself. While it is disabled, neither Enter nor an accept closes the dialog.
    void verifierChoix_data() {
        // The tags column holds the dominance and the target as two codes: 1 Rouge, 2 Verte, 3
        // Bleue, 4 Violette, 5 Jaune, 6 Cyan, and 7 Noir et Blanc for the target only. "2 2" is
        // green into green, the kind of pair that OK refuses.
        QTest::addColumn<QStringList>("clics");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("tags");
        QTest::newRow("ouverture") << QStringList() << true << "1 2";
        QTest::newRow("Verte en Verte") << QStringList{"btDomVerte"} << false << "2 2";
        QTest::newRow("Rouge en Rouge") << QStringList{"btAffRouge"} << false << "1 1";
        QTest::newRow("Verte en Noir et Blanc")
            << QStringList{"btDomVerte", "btAffNoirEtBlanc"} << true << "2 7";
        QTest::newRow("Verte en Bleue") << QStringList{"btDomVerte", "btAffBleue"} << true << "2 3";
        QTest::newRow("Cyan en Cyan") << QStringList{"btAffCyan", "btDomCyan"} << false << "6 6";
        // The target isn't used in composed mode, so equal codes don't matter there. The pair is
        // kept all the same, and going back to "Transformer en" must disable OK again without
        // another colour click.
        QTest::newRow("composée: Verte et Verte acceptées")
            << QStringList{"btDomVerte", "rbCouleurComposee"} << true << "2 2";
        QTest::newRow("composée, dominance changée")
            << QStringList{"rbCouleurComposee", "btDomBleue", "btDomVerte"} << true << "2 2";
        QTest::newRow("retour à Transformer en")
            << QStringList{"btDomVerte", "rbCouleurComposee", "rbTransformerEn"} << false << "2 2";
        // Clicking the button that is already down leaves it down: a group is not allowed to end
        // up with no choice.
        QTest::newRow("bouton enfoncé recliqué")
            << QStringList{"btDomRouge", "btAffVerte", "btAffVerte"} << true << "1 2";
        // In composed mode the target buttons are disabled with their panel, so the click is
        // ignored and the target stays 2 instead of becoming 1.
        QTest::newRow("bouton désactivé sans effet")
            << QStringList{"rbCouleurComposee", "btAffRouge"} << true << "1 2";
    }
    void verifierChoix() {
        QFETCH(QStringList, clics);
        QFETCH(bool, ok);
        QFETCH(QString, tags);
        Configuration config;
        PlateformeTest plateforme;
        Jouer<TfmAffecterCouleurSi>(plateforme, [&](TfmAffecterCouleurSi& d) {
            Cliquer(d, clics);
            // Index 0 is the dominance, index 1 the target.
            QCOMPARE(QStringLiteral("%1 %2").arg(d.TagsChoisis[0]).arg(d.TagsChoisis[1]), tags);
            QCOMPARE(d.btOK->isEnabled(), ok);
            QVERIFY(d.Dominantes->Enfonce() != nullptr);
            QVERIFY(d.Cibles->Enfonce() != nullptr);
            // The panels follow the mode; the condition stays available in both.
            QCOMPARE(d.pnTransformerEn->isEnabled(), d.rbTransformerEn->isChecked());
            QCOMPARE(d.pnCouleurComposee->isEnabled(), d.rbCouleurComposee->isChecked());
            QVERIFY(d.gbSiDominante->isEnabled());
            // When OK is enabled this key closes the dialog, and the callback has nothing more to
            // do. When it is disabled the dialog must survive, so it is closed by reject at the
            // end.
            QTest::keyClick(d.edPrecision, Qt::Key_Return);
            if (!ok) {
                QVERIFY(d.isVisible());
                // A direct accept() goes round the disabled button, so the dialog itself has to
                // refuse it.
                d.accept();
                QVERIFY(d.isVisible());
                d.reject();
            }
        });
        // A value comes back exactly when Enter was accepted; the rows with OK disabled end in
        // reject and give none.
        QCOMPARE(DemanderAffecterCouleurSi(nullptr, config.ini).has_value(), ok);
    }

    // The codes read after closing: the dominance, and the target or 8 for the composed colour.
    void codes_data() {
        QTest::addColumn<QStringList>("clics");
        QTest::addColumn<int>("dominante");
        QTest::addColumn<int>("transformation");
        QTest::newRow("ouverture") << QStringList() << 1 << 2;
        QTest::newRow("Bleue en couleur composée")
            << QStringList{"rbCouleurComposee", "btDomBleue"} << 3 << 8;
        QTest::newRow("Jaune en Noir et Blanc")
            << QStringList{"btDomJaune", "btAffNoirEtBlanc"} << 5 << 7;
        QTest::newRow("Violette en Cyan") << QStringList{"btDomViolette", "btAffCyan"} << 4 << 6;
        // Jaune is chosen, the mode goes to composed and back, and the target is still 5: changing
        // the mode doesn't forget the target.
        QTest::newRow("composée puis Transformer en")
            << QStringList{"btAffJaune", "rbCouleurComposee", "btDomCyan", "rbTransformerEn"} << 6
            << 5;
    }
    void codes() {
        QFETCH(QStringList, clics);
        QFETCH(int, dominante);
        QFETCH(int, transformation);
        Configuration config;
        PlateformeTest plateforme;
        Jouer<TfmAffecterCouleurSi>(plateforme, [&](TfmAffecterCouleurSi& d) {
            Cliquer(d, clics);
            Cliquer(d.btOK);
            // The dialog object still exists here, inside the callback, although OK has already
            // closed it. The codes must be set by then.
            QCOMPARE(d.Dominante, dominante);
            QCOMPARE(d.Transformation, transformation);
        });
        const std::optional<ParametresAffecterCouleurSi> p =
            DemanderAffecterCouleurSi(nullptr, config.ini);
        QVERIFY(p);
        // The enumerations carry the same numbers as the dialog's codes, so a plain cast is enough
        // to compare them.
        QCOMPARE(static_cast<int>(p->dominante), dominante);
        QCOMPARE(static_cast<int>(p->transformation), transformation);
    }

    // OK writes all 13 keys, changed or not, as the fields hold them.
    void okEcrit_data() {
        // An empty champ means that nothing is typed and OK is pressed at once; what is then
        // written comes from the stored values after limiting.
        QTest::addColumn<QByteArray>("contenu");
        QTest::addColumn<QString>("champ");
        QTest::addColumn<QString>("texte");
        QTest::addColumn<Valeurs>("ecrit");
        QTest::newRow("valeurs par défaut") << QByteArray() << QString() << QString()
                                            << Valeurs{10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        // OK writes what the field shows, not what was read: 100 is displayed as 64 and replaced
        // by 64 in the file although the user changed nothing.
        QTest::newRow("précision 100 écrite 64")
            << Section("nACSPrecision=100\r\nnACSCoeffVV=40\r\n") << QString() << QString()
            << Valeurs{64, 0, 0, 0, 0, 0, 40, 0, 0, 0, 0, 0, 0};
        QTest::newRow("bornes écrites")
            << Section("nACSCoeffRR=-900\r\nnACSCoeffBK=900\r\n") << QString() << QString()
            << Valeurs{10, -100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255};
        QTest::newRow("précision saisie")
            << QByteArray() << "edPrecision"
            << "64" << Valeurs{64, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        // An emptied field gives its minimum, here 0, and not the 20 it held before or the default
        // 10.
        QTest::newRow("précision vide: 0") << Section("nACSPrecision=20\r\n") << "edPrecision"
                                           << "" << Valeurs{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        // A lone minus sign isn't a number yet and also gives the minimum, which for a constant is
        // -255.
        QTest::newRow("constante vide: -255")
            << QByteArray() << "edVK"
            << "-" << Valeurs{10, 0, 0, 0, 0, 0, 0, 0, -255, 0, 0, 0, 0};
    }
    void okEcrit() {
        QFETCH(QByteArray, contenu);
        QFETCH(QString, champ);
        QFETCH(QString, texte);
        QFETCH(Valeurs, ecrit);
        Configuration config(contenu);
        PlateformeTest plateforme;
        Jouer<TfmAffecterCouleurSi>(plateforme, [&](TfmAffecterCouleurSi& d) {
            if (!champ.isEmpty()) {
                // The coefficient fields are disabled until the composed mode is chosen, and edVK
                // is one of them.
                Cliquer(d, {"rbCouleurComposee"});
                Taper(d.findChild<ChampEntier*>(champ), texte);
            }
            Cliquer(d.btOK);
        });
        const std::optional<ParametresAffecterCouleurSi> p =
            DemanderAffecterCouleurSi(nullptr, config.ini);
        QVERIFY(p);
        QCOMPARE(Rendu(*p), ecrit);
        QCOMPARE(Cles(config), Texte(ecrit));
        // The GENERAL key exists only in contents built by Section; the rows without a file have
        // nothing to preserve.
        if (!contenu.isEmpty())
            QCOMPARE(config.Cle(QStringLiteral("GENERAL"), QStringLiteral("nDelaiAnim")),
                     QStringLiteral("50"));
    }

    void annulerNEcritRien_data() {
        QTest::addColumn<int>("sortie");
        QTest::newRow("Annuler") << 0;
        QTest::newRow("Échap") << 1;
        QTest::newRow("case de fermeture") << 2;
    }
    void annulerNEcritRien() {
        QFETCH(int, sortie);
        const QByteArray avant = Section("nACSPrecision=100\r\n");
        Configuration config(avant);
        PlateformeTest plateforme;
        Jouer<TfmAffecterCouleurSi>(plateforme, [&](TfmAffecterCouleurSi& d) {
            // Colours, mode, coefficients and precision are all changed before leaving, so a write
            // by one of the three exits would alter the file. The stored 100 adds a second check,
            // as it would be written back within its range.
            Cliquer(d, {"btDomBleue", "rbCouleurComposee"});
            Choisir(d.cbExemples, 1);
            Taper(d.edPrecision, QStringLiteral("5"));
            if (sortie == 0)
                Cliquer(d.btCancel);
            else if (sortie == 1)
                QTest::keyClick(d.edPrecision, Qt::Key_Escape);
            else
                d.close();
            // The codes are set however the dialog closes.
            QCOMPARE(d.Dominante, 3);
            QCOMPARE(d.Transformation, 8);
        });
        QVERIFY(!DemanderAffecterCouleurSi(nullptr, config.ini));
        QCOMPARE(config.contenu(), avant);
    }

    // A colour button takes no focus: Enter after a click presses OK.
    void entreePresseOK() {
        Configuration config;
        PlateformeTest plateforme;
        Jouer<TfmAffecterCouleurSi>(plateforme, [](TfmAffecterCouleurSi& d) {
            // OK has the focus before the colour is clicked. If the colour button took it, Return
            // would go to that button instead.
            d.btOK->setFocus();
            Cliquer(d, {"btDomCyan"});
            QCOMPARE(QApplication::focusWidget(), d.btOK);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        const std::optional<ParametresAffecterCouleurSi> p =
            DemanderAffecterCouleurSi(nullptr, config.ini);
        QVERIFY(p);
        // The colour clicked before Enter is in the result, so the key accepted the current
        // choice.
        QCOMPARE(p->dominante, Couleur::Cyan);
    }

    void echecDEcriture() {
        const QByteArray avant = Section("nACSPrecision=12\r\n");
        Configuration config(avant);
        // The file is made read-only before the dialog opens; without that the write would succeed
        // and the test would check nothing.
        QVERIFY(config.LectureSeule());
        PlateformeTest plateforme;
        Jouer<TfmAffecterCouleurSi>(plateforme, [](TfmAffecterCouleurSi& d) { Cliquer(d.btOK); });
        std::optional<ParametresAffecterCouleurSi> p;
        // The assignment happens inside the callable, so an error raised by the call skips it and
        // p stays empty.
        QCOMPARE(ErreurDe([&] { p = DemanderAffecterCouleurSi(nullptr, config.ini); }),
                 QStringLiteral("Ne peut écrire dans %1").arg(config.chemin));
        QVERIFY(!p);
        QCOMPARE(config.contenu(), avant);
    }

    void apparence() {
        TfmAffecterCouleurSi d;
        QCOMPARE(d.windowTitle(), QStringLiteral("Affecter couleur si..."));
        QCOMPARE(d.size(), QSize(440, 409));
        // The formula rows read left to right without overlapping, their columns aligned, inside
        // the panel, whatever room the font's captions take.
        const QList<QStringList> lignes = {
            {"stR", "stPOR", "edRR", "stRR", "edRV", "stRV", "edRB", "stRB", "edRK"},
            {"stV", "stPOV", "edVR", "stVR", "edVV", "stVV", "edVB", "stVB", "edVK"},
            {"stB", "stPOB", "edBR", "stBR", "edBV", "stBV", "edBB", "stBB", "edBK"}};
        for (const QStringList& ligne : lignes) {
            // Restarts at 0 for each row, so the first widget must start to the right of the
            // panel's edge.
            int fin = 0;
            for (int j = 0; j < ligne.size(); ++j) {
                const QWidget* w = d.pnCouleurComposee->findChild<QWidget*>(ligne[j]);
                QVERIFY2(w != nullptr, qPrintable(ligne[j]));
                // right() is x + width - 1. A widget at 10 that is 20 wide ends at 29, so the next
                // may start at 30: touching is allowed, overlapping is not.
                QVERIFY2(w->x() > fin, qPrintable(ligne[j]));
                // The first row sets the columns, and the rows below must start at the same x.
                QCOMPARE(w->x(), d.pnCouleurComposee->findChild<QWidget*>(lignes[0][j])->x());
                fin = w->geometry().right();
            }
            // The last field of the row must leave two pixels free: in a panel 100 wide it may end
            // at 97 at most.
            QVERIFY(fin < d.pnCouleurComposee->width() - 2);
        }
        QCOMPARE(d.edBB->size(), QSize(49, 22));
        QCOMPARE(d.edRK->minimum(), -255);
        QCOMPARE(d.edBV->maximum(), 100);
        QCOMPARE(d.btAffNoirEtBlanc->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        // The buddy link makes the label's shortcut key move the focus to the precision field.
        QCOMPARE(d.stPrecision->buddy(), d.edPrecision);
        VerifierLegendes(d);
    }
};

QTEST_MAIN(TestDialogueAffecter)
#include "tst_dialogues_affecter.moc"

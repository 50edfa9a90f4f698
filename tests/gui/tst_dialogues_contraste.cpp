// The contrast and brightness dialog: the stored values at opening, the labels, "&Défaut", and
// what OK and Annuler leave in the configuration file (nothing when all four values are 0).
#include "forms/ContrasteLuminosite_fm.h"
#include "tst_dialogues_outils.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>

using namespace zelvane;

namespace {

using Valeurs = QList<int>;

const QString kSection = QStringLiteral("CONTRASTELUMINOSITE");
// The order, contrast first and then red, green and blue, is the one used by Positions,
// Etiquettes, Curseurs, Rendu and all the expected lists, which are compared by index.
const QStringList kCles = {"nCLCont", "nCLLumR", "nCLLumV", "nCLLumB"};

Valeurs Positions(const TfmContrasteLuminosite& d) {
    return {d.tbContraste->value(), d.tbLuminositeRouge->value(), d.tbLuminositeVert->value(),
            d.tbLuminositeBleu->value()};
}

// The labels' text, read separately from the sliders' values, so a label that no longer follows
// its slider shows up.
QStringList Etiquettes(const TfmContrasteLuminosite& d) {
    return {d.stContraste->text(), d.stLuminositeRouge->text(), d.stLuminositeVert->text(),
            d.stLuminositeBleu->text()};
}

// Deplacer pairs these sliders with its targets by index, so this order must stay that of
// Positions.
QList<QSlider*> Curseurs(const TfmContrasteLuminosite& d) {
    return {d.tbContraste, d.tbLuminositeRouge, d.tbLuminositeVert, d.tbLuminositeBleu};
}

// Brings the returned structure into the sliders' order, so that the positions asked for and the
// values returned can share one list.
Valeurs Rendu(const ParametresContrasteLuminosite& p) {
    return {p.contraste, p.luminositeRouge, p.luminositeVert, p.luminositeBleu};
}

// The four keys as the file has them, "absente" for a missing one.
QStringList Cles(const Configuration& c) {
    QStringList texte;
    for (const QString& cle : kCles)
        texte << c.Cle(kSection, cle);
    return texte;
}

// The GENERAL key placed first serves to show that a write leaves other sections alone. The lines
// given must end in \r\n themselves.
QByteArray Section(const QByteArray& lignes) {
    return "[GENERAL]\r\nnDelaiAnim=50\r\n[CONTRASTELUMINOSITE]\r\n" + lignes;
}

// Moves the sliders as the user does with the keyboard: Home to -100, then Page Up steps of
// 20 and arrow steps of 10 up to the target (a multiple of 10).
void Deplacer(TfmContrasteLuminosite& d, const Valeurs& cibles) {
    const QList<QSlider*> curseurs = Curseurs(d);
    for (int i = 0; i < curseurs.size(); ++i) {
        QSlider* c = curseurs[i];
        c->setFocus();
        QTest::keyClick(c, Qt::Key_Home);
        // From -100 to a target of 50, Page Up is pressed seven times, up to 40, then the arrow
        // once. The big steps stop as soon as fewer than 20 remain, so the target isn't passed.
        while (cibles[i] - c->value() >= 20)
            QTest::keyClick(c, Qt::Key_PageUp);
        while (cibles[i] - c->value() >= 10)
            QTest::keyClick(c, Qt::Key_Right);
        // Catches a target that isn't a multiple of 10: for 7 the slider would stop at 0. A
        // failure here leaves this helper only, and the remaining sliders aren't moved.
        QCOMPARE(c->value(), cibles[i]);
    }
}

} // namespace

// Each dialog test hands Jouer a callback and then calls DemanderContrasteLuminosite, which runs
// it with the dialog open. The callback has to close the dialog for the call to return. Only then
// are the result and the file compared.
class TestDialogueContraste : public QObject {
    Q_OBJECT

private slots:
    void ouverture_data() {
        QTest::addColumn<QByteArray>("contenu");
        QTest::addColumn<Valeurs>("positions");
        QTest::addColumn<QStringList>("etiquettes");
        QTest::newRow("pas de fichier")
            << QByteArray() << Valeurs{0, 0, 0, 0} << QStringList{"0 %", "0 %", "0 %", "0 %"};
        // A stored value beyond the slider's range is shown at its end, and the label gives the
        // limited value, not the stored one.
        QTest::newRow("250 affiché 100") << Section("nCLCont=250\r\n") << Valeurs{100, 0, 0, 0}
                                         << QStringList{"100 %", "0 %", "0 %", "0 %"};
        // The keys are in reverse order and the values all differ, so a mix-up between colours
        // would show. The 7 isn't a multiple of 10: steps apply to the keyboard, not to stored
        // values.
        QTest::newRow("chacun à sa place")
            << Section("nCLLumB=-20\r\nnCLLumV=30\r\nnCLLumR=-300\r\nnCLCont=7\r\n")
            << Valeurs{7, -100, 30, -20} << QStringList{"7 %", "-100 %", "30 %", "-20 %"};
        // An unreadable number counts as 0 for its own key only; the red value beside it is still
        // read.
        QTest::newRow("non entier lu 0")
            << Section("nCLCont=x\r\nnCLLumR=15\r\n") << Valeurs{0, 15, 0, 0}
            << QStringList{"0 %", "15 %", "0 %", "0 %"};
    }
    void ouverture() {
        QFETCH(QByteArray, contenu);
        QFETCH(Valeurs, positions);
        QFETCH(QStringList, etiquettes);
        Configuration config(contenu);
        PlateformeTest plateforme;
        Jouer<TfmContrasteLuminosite>(plateforme, [&](TfmContrasteLuminosite& d) {
            QCOMPARE(Positions(d), positions);
            QCOMPARE(Etiquettes(d), etiquettes);
            d.reject();
        });
        QVERIFY(!DemanderContrasteLuminosite(nullptr, config.ini));
        QCOMPARE(plateforme.journal,
                 QStringList{QStringLiteral("Dialogue: fmContrasteLuminosite")});
    }

    // The labels follow the sliders as the user moves them; "&Défaut" puts all four back to 0
    // and leaves the dialog open.
    void etiquettesEtDefaut() {
        Configuration config(Section("nCLCont=-20\r\nnCLLumV=40\r\n"));
        PlateformeTest plateforme;
        Jouer<TfmContrasteLuminosite>(plateforme, [&](TfmContrasteLuminosite& d) {
            // The arrow takes the contrast from -20 to -10 and Page Down takes blue from 0 to -20.
            // Green keeps the stored 40, and red, absent from the file, is 0.
            QTest::keyClick(d.tbContraste, Qt::Key_Right);
            QTest::keyClick(d.tbLuminositeBleu, Qt::Key_PageDown);
            QCOMPARE(Positions(d), (Valeurs{-10, 0, 40, -20}));
            QCOMPARE(Etiquettes(d), (QStringList{"-10 %", "0 %", "40 %", "-20 %"}));
            Cliquer(d.btDefaut);
            QCOMPARE(Positions(d), (Valeurs{0, 0, 0, 0}));
            QCOMPARE(Etiquettes(d), (QStringList{"0 %", "0 %", "0 %", "0 %"}));
            QVERIFY(d.isVisible());
            d.reject();
        });
        QVERIFY(!DemanderContrasteLuminosite(nullptr, config.ini));
    }

    // OK writes the four keys, all of them, unless all four values are 0: then the file stays
    // as it was, and the next opening shows the old values again.
    void ok_data() {
        QTest::addColumn<QByteArray>("contenu");
        QTest::addColumn<Valeurs>("cibles"); // empty: "&Défaut"
        QTest::addColumn<Valeurs>("rendu");
        QTest::addColumn<QStringList>("ecrit"); // empty: the file unchanged
        const QByteArray anciennes =
            Section("nCLCont=30\r\nnCLLumR=-10\r\nnCLLumV=5\r\nnCLLumB=60\r\n");
        // Two things part ways here: the caller receives four zeros, while the file keeps 30, -10,
        // 5 and 60.
        QTest::newRow("Défaut puis OK n'écrit rien")
            << anciennes << Valeurs() << Valeurs{0, 0, 0, 0} << QStringList();
        // The zeros are reached by moving the sliders this time, not by the button: the rule
        // depends on the values, not on how they were set.
        QTest::newRow("tout à 0 sans fichier n'en crée pas")
            << QByteArray() << Valeurs{0, 0, 0, 0} << Valeurs{0, 0, 0, 0} << QStringList();
        // A single value other than 0 is enough for all four keys to be written, the zeros
        // included.
        QTest::newRow("rouge seul écrit les quatre")
            << QByteArray() << Valeurs{0, 40, 0, 0} << Valeurs{0, 40, 0, 0}
            << QStringList{"0", "40", "0", "0"};
        // The slider is moved back to 100, where it already stood at opening, and OK replaces the
        // stored 250 with it.
        QTest::newRow("250 réécrit 100")
            << Section("nCLCont=250\r\n") << Valeurs{100, 0, 0, 0} << Valeurs{100, 0, 0, 0}
            << QStringList{"100", "0", "0", "0"};
        QTest::newRow("nouvelles valeurs")
            << anciennes << Valeurs{50, 100, 0, -50} << Valeurs{50, 100, 0, -50}
            << QStringList{"50", "100", "0", "-50"};
    }
    void ok() {
        QFETCH(QByteArray, contenu);
        QFETCH(Valeurs, cibles);
        QFETCH(Valeurs, rendu);
        QFETCH(QStringList, ecrit);
        Configuration config(contenu);
        PlateformeTest plateforme;
        Jouer<TfmContrasteLuminosite>(plateforme, [&](TfmContrasteLuminosite& d) {
            // An empty list stands for the button, which is why it differs from a list of four
            // zeros.
            if (cibles.isEmpty())
                Cliquer(d.btDefaut);
            else
                Deplacer(d, cibles);
            Cliquer(d.btOK);
        });
        const std::optional<ParametresContrasteLuminosite> p =
            DemanderContrasteLuminosite(nullptr, config.ini);
        QVERIFY(p);
        QCOMPARE(Rendu(*p), rendu);
        // Here the whole content is compared, not just the four keys, so a rewrite that only
        // changed the layout would fail too.
        if (ecrit.isEmpty()) {
            QCOMPARE(config.contenu(), contenu);
        } else {
            QCOMPARE(Cles(config), ecrit);
            // Rows that start without a file have no GENERAL key to look for.
            if (!contenu.isEmpty())
                QCOMPARE(config.Cle(QStringLiteral("GENERAL"), QStringLiteral("nDelaiAnim")),
                         QStringLiteral("50"));
        }
    }

    void annulerNEcritRien_data() {
        QTest::addColumn<int>("sortie");
        QTest::newRow("Annuler") << 0;
        QTest::newRow("Échap") << 1;
        QTest::newRow("case de fermeture") << 2;
    }
    void annulerNEcritRien() {
        QFETCH(int, sortie);
        const QByteArray avant = Section("nCLCont=30\r\n");
        Configuration config(avant);
        PlateformeTest plateforme;
        Jouer<TfmContrasteLuminosite>(plateforme, [&](TfmContrasteLuminosite& d) {
            // The contrast goes from 30 to -40 and two of the colours leave 0, so both flags
            // checked below have a reason to be set. Blue is moved last and keeps the focus, and
            // Escape is sent to it.
            Deplacer(d, {-40, 20, 0, 100});
            if (sortie == 0)
                Cliquer(d.btCancel);
            else if (sortie == 1)
                QTest::keyClick(d.tbLuminositeBleu, Qt::Key_Escape);
            else
                d.close();
            // Set however the dialog closes.
            QVERIFY(d.ContrasteModifie);
            // The flags tell that something was moved, not that it was accepted: they are set
            // after a cancel as well, so only the returned value says whether to apply the result.
            QVERIFY(d.LuminositeModifiee);
        });
        QVERIFY(!DemanderContrasteLuminosite(nullptr, config.ini));
        QCOMPARE(config.contenu(), avant);
    }

    // Enter with the focus on a slider presses OK.
    void entreeValide() {
        Configuration config;
        PlateformeTest plateforme;
        Jouer<TfmContrasteLuminosite>(plateforme, [](TfmContrasteLuminosite& d) {
            QTest::keyClick(d.tbLuminositeVert, Qt::Key_Right);
            QTest::keyClick(d.tbLuminositeVert, Qt::Key_Return);
        });
        const std::optional<ParametresContrasteLuminosite> p =
            DemanderContrasteLuminosite(nullptr, config.ini);
        QVERIFY(p);
        QCOMPARE(Rendu(*p), (Valeurs{0, 0, 10, 0}));
    }

    // A read-only file: the error, nothing returned, the file as it was. With all four at 0
    // nothing is written, so nothing fails.
    void echecDEcriture_data() {
        QTest::addColumn<Valeurs>("cibles");
        QTest::addColumn<bool>("echec");
        // One value other than 0 makes OK write, and the write fails. The next row doesn't reach
        // the write, so the same read-only file causes no error.
        QTest::newRow("une valeur") << Valeurs{0, 0, 0, -30} << true;
        QTest::newRow("tout à 0") << Valeurs{0, 0, 0, 0} << false;
    }
    void echecDEcriture() {
        QFETCH(Valeurs, cibles);
        QFETCH(bool, echec);
        const QByteArray avant = Section("nCLCont=10\r\n");
        Configuration config(avant);
        QVERIFY(config.LectureSeule());
        PlateformeTest plateforme;
        Jouer<TfmContrasteLuminosite>(plateforme, [&](TfmContrasteLuminosite& d) {
            Deplacer(d, cibles);
            Cliquer(d.btOK);
        });
        std::optional<ParametresContrasteLuminosite> p;
        // ErreurDe gives an empty text when the call raises no error, which is what the row with
        // four zeros expects.
        QCOMPARE(ErreurDe([&] { p = DemanderContrasteLuminosite(nullptr, config.ini); }),
                 echec ? QStringLiteral("Ne peut écrire dans %1").arg(config.chemin) : QString());
        // After an error nothing was assigned to p; with four zeros it holds a result although the
        // file wasn't touched.
        QCOMPARE(p.has_value(), !echec);
        QCOMPARE(config.contenu(), avant);
    }

    // The dialog is created directly, without a file or the modal call, so these properties come
    // from its constructor.
    void apparence() {
        TfmContrasteLuminosite d;
        QCOMPARE(d.windowTitle(), QStringLiteral("Contraste, Luminosité"));
        QCOMPARE(d.size(), QSize(292, 281));
        for (const QSlider* c : Curseurs(d)) {
            QCOMPARE(c->minimum(), -100);
            QCOMPARE(c->maximum(), 100);
        }
        QCOMPARE(d.stLuminositeRouge->palette().color(QPalette::Window), QColor(255, 0, 0));
        QCOMPARE(d.stLuminositeBleu->palette().color(QPalette::Window), QColor(0, 0, 255));
        // Without focus on click, pressing the button leaves the keyboard on the slider being
        // adjusted.
        QCOMPARE(d.btDefaut->focusPolicy(), Qt::NoFocus);
        // The widest a label shows.
        d.DefinirPositions({-100, -100, -100, -100});
        // Green stands for the four labels, which were all set to -100 together.
        QCOMPARE(d.stLuminositeVert->text(), QStringLiteral("-100 %"));
        VerifierLegendes(d);
        // The sliders are measured against the left edge of the contrast label, so a slider
        // widened into the column of labels would fail.
        for (const QSlider* c : Curseurs(d))
            QVERIFY(c->geometry().right() < d.stContraste->x());
    }
};

QTEST_MAIN(TestDialogueContraste)
#include "tst_dialogues_contraste.moc"

// The colour effects' dialog: three groups of toggle buttons that allow all up, the choice OK
// returns, the swatches, and Enter still pressing OK after a click on a colour.
#include "forms/EffetsCouleursBoutons.h"
#include "forms/EffetsCouleurs_fm.h"
#include "tst_dialogues_outils.h"

#include <QPushButton>

using namespace zelvane;

namespace {

// The buttons down, by name, in the dialog's order.
QStringList Enfonces(const TfmEffetsCouleurs& d) {
    // The names come out group by group, in the order of this list and then of Boutons(), not in
    // the order of the clicks, so an expected list must be written in that order too.
    QStringList noms;
    for (const GroupeBascules* g : {d.Dominantes, d.Affectations, d.Inversions})
        for (const BoutonBascule* b : g->Boutons())
            if (b->isChecked())
                noms << b->objectName();
    return noms;
}

// "dominance/assignment/inversion" as numbers, "-" for an empty group.
QString Decrire(const ParametresEffetsCouleurs& p) {
    // The lambda is generic because the three choices need not share a type. It tests presence,
    // not value: a choice numbered 0 gives "0", and an empty one gives "-".
    const auto texte = [](const auto& choix) {
        return choix ? QString::number(static_cast<int>(*choix)) : QStringLiteral("-");
    };
    return texte(p.dominante) + QLatin1Char('/') + texte(p.affectation) + QLatin1Char('/') +
           texte(p.inversion);
}

} // namespace

// Each modal test registers its scenario with Jouer first and calls DemanderEffetsCouleurs
// afterwards, since the scenario runs inside that call. The PlateformeTest and whatever the
// scenario captures by reference must therefore live until the call returns.
class TestDialogueEffets : public QObject {
    Q_OBJECT

private slots:
    // Clicks of the mouse, then OK: the buttons left down and the choice returned.
    void groupes_data() {
        QTest::addColumn<QStringList>("clics");
        QTest::addColumn<QStringList>("enfonces");
        QTest::addColumn<QString>("choix");
        QTest::newRow("tout levé") << QStringList() << QStringList() << "-/-/-";
        QTest::newRow("un par groupe")
            << QStringList{"btDomViolette", "btAffBleuRouge", "btInvRougeVert"}
            << QStringList{"btDomViolette", "btAffBleuRouge", "btInvRougeVert"} << "4/4/0";
        QTest::newRow("le suivant lève le précédent")
            << QStringList{"btDomRouge", "btDomCyan"} << QStringList{"btDomCyan"} << "6/-/-";
        // An exclusive QButtonGroup would keep the clicked button down; here the second click has
        // to empty the group.
        QTest::newRow("recliqué, il se relève")
            << QStringList{"btDomRouge", "btDomRouge"} << QStringList() << "-/-/-";
        QTest::newRow("relevé puis un autre")
            << QStringList{"btAffVertBleu", "btAffVertBleu", "btAffRougeVert"}
            << QStringList{"btAffRougeVert"} << "-/0/-";
        // btInvVertBleu goes down first and is raised by the fourth click, after clicks in both
        // other groups; were the groups linked, it would already be up and that click would press
        // it again.
        QTest::newRow("les groupes ne se touchent pas")
            << QStringList{"btInvVertBleu", "btDomJaune", "btAffRougeBleu", "btInvVertBleu"}
            << QStringList{"btDomJaune", "btAffRougeBleu"} << "5/1/-";
        QTest::newRow("chaque code")
            << QStringList{"btDomVerte", "btAffBleuVert",  "btInvRougeBleu",
                           "btDomBleue", "btAffVertRouge", "btInvVertBleu"}
            << QStringList{"btDomBleue", "btAffVertRouge", "btInvVertBleu"} << "3/2/2";
    }
    void groupes() {
        QFETCH(QStringList, clics);
        QFETCH(QStringList, enfonces);
        QFETCH(QString, choix);
        PlateformeTest plateforme;
        Jouer<TfmEffetsCouleurs>(plateforme, [&](TfmEffetsCouleurs& d) {
            // A failed check in here leaves the scenario, not the test: the dialog then stays
            // unaccepted, so the QVERIFY on the returned value fails as well.
            QCOMPARE(Enfonces(d), QStringList());
            for (const QString& nom : clics)
                Cliquer(d.findChild<BoutonBascule*>(nom));
            QCOMPARE(Enfonces(d), enfonces);
            Cliquer(d.btOK);
        });
        const std::optional<ParametresEffetsCouleurs> p = DemanderEffetsCouleurs(nullptr);
        QVERIFY(p);
        QCOMPARE(Decrire(*p), choix);
        QCOMPARE(plateforme.journal, QStringList{QStringLiteral("Dialogue: fmEffetsCouleurs")});
    }

    void annuler_data() {
        QTest::addColumn<int>("sortie");
        QTest::newRow("Annuler") << 0;
        QTest::newRow("Échap") << 1;
        QTest::newRow("case de fermeture") << 2;
    }
    void annuler() {
        QFETCH(int, sortie);
        PlateformeTest plateforme;
        Jouer<TfmEffetsCouleurs>(plateforme, [&](TfmEffetsCouleurs& d) {
            // A colour is pressed first so there is a choice to discard. The result must be an
            // empty optional, unlike OK with nothing pressed, which returns a filled one described
            // as "-/-/-".
            Cliquer(d.btDomRouge);
            if (sortie == 0)
                Cliquer(d.btCancel);
            else if (sortie == 1)
                QTest::keyClick(&d, Qt::Key_Escape);
            else
                d.close();
        });
        QVERIFY(!DemanderEffetsCouleurs(nullptr));
    }

    // A colour button takes no focus: Enter after a click presses OK, not the button again.
    void entreePresseOK() {
        PlateformeTest plateforme;
        Jouer<TfmEffetsCouleurs>(plateforme, [](TfmEffetsCouleurs& d) {
            d.btOK->setFocus();
            Cliquer(d.btInvRougeBleu);
            QCOMPARE(QApplication::focusWidget(), d.btOK);
            // The key goes to whichever widget has the focus, not straight to btOK: had the click
            // moved the focus, Enter would reach the colour button.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        const std::optional<ParametresEffetsCouleurs> p = DemanderEffetsCouleurs(nullptr);
        QVERIFY(p);
        // The 1 shows the button was still down at OK; a second press would have raised it and
        // given "-/-/-".
        QCOMPARE(Decrire(*p), QStringLiteral("-/-/1"));
    }

    // Each swatch: a 15 x 15 square of its colour (red, green, blue as written), its last row and
    // column transparent.
    void nuances_data() {
        QTest::addColumn<QString>("bouton");
        QTest::addColumn<QColor>("couleur");
        QTest::newRow("Rouge") << "btDomRouge" << QColor(255, 0, 0);
        QTest::newRow("Verte") << "btDomVerte" << QColor(0, 255, 0);
        QTest::newRow("Bleue") << "btDomBleue" << QColor(0, 0, 255);
        QTest::newRow("Violette") << "btDomViolette" << QColor(255, 0, 255);
        QTest::newRow("Jaune") << "btDomJaune" << QColor(255, 255, 0);
        QTest::newRow("Cyan") << "btDomCyan" << QColor(0, 255, 255);
    }
    void nuances() {
        QFETCH(QString, bouton);
        QFETCH(QColor, couleur);
        TfmEffetsCouleurs d;
        // The ratio 1.0 asks for 16 x 16 real pixels whatever the screen's scaling, so the
        // coordinates below are exact.
        const QImage image =
            d.findChild<BoutonBascule*>(bouton)->icon().pixmap(QSize(16, 16), 1.0).toImage();
        QCOMPARE(image.size(), QSize(16, 16));
        QCOMPARE(image.pixelColor(0, 0), couleur);
        // Index 14 is the last of the 15 coloured rows and columns; QColor's comparison includes
        // alpha, so both corners must be opaque as well.
        QCOMPARE(image.pixelColor(14, 14), couleur);
        QCOMPARE(image.pixelColor(15, 7).alpha(), 0);
        QCOMPARE(image.pixelColor(7, 15).alpha(), 0);
    }

    void apparence() {
        TfmEffetsCouleurs d;
        QCOMPARE(d.windowTitle(), QStringLiteral("Effets de couleurs"));
        QCOMPARE(d.size(), QSize(218, 425));
        QCOMPARE(d.btInvVertBleu->geometry(), QRect(8, 88, 185, 25));
        QVERIFY(d.btAffRougeVert->icon().isNull());
        // Last because it shows the window; the size and geometry above are read from the dialog
        // as built.
        VerifierLegendes(d);
    }
};

QTEST_MAIN(TestDialogueEffets)
#include "tst_dialogues_effets.moc"

// How the windows behave around the picture: where the keyboard focus goes after each action,
// labels that show their whole text, the tool window that stays, bounded number fields, the zoom
// bar's keys, keys pressed during the animation, and extreme angles from a hand-edited file.
#include "app/VueImage.h"
#include "forms/Parametres_fm.h"
#include "forms/TraitementImage_fm.h"
#include "support/Banc.h"
#include "support/Controles.h"
#include "widgets/DialogueFichier.h"
#include "widgets/OutilsDialogue.h"
#include "widgets/Plateforme.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <QTreeView>
#include <QtTest>
#include <functional>

using namespace zelvane;

namespace {

const std::vector<FocaleBanc> kFocales = {{1, QStringLiteral("24"), 84},
                                          {1, QStringLiteral("35"), 63},
                                          {1, QStringLiteral("50"), 46},
                                          {1, QStringLiteral("85"), 28}};

struct Montage {
    Banc banc;
    TfmMain* f = nullptr;
    explicit Montage(const std::vector<FocaleBanc>& focales = kFocales, int delai = 50) {
        const QString image = banc.EcrireImage(QStringLiteral("a.bmp"), 320, 240);
        banc.EcrireImage(QStringLiteral("b.bmp"), 200, 150);
        banc.EcrireIni(focales, image, delai);
        f = &banc.Demarrer();
        if (!QTest::qWaitForWindowActive(f))
            qWarning("the main window did not become active");
    }
    // The zoom bar has the focus and Right moves it one step.
    void VerifierFocus(const char* apres) {
        QTRY_VERIFY2(QApplication::focusWidget() == tbZoom(*f), apres);
        const int avant = tbZoom(*f)->value();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCoreApplication::processEvents();
        QVERIFY2(tbZoom(*f)->value() == std::min(avant + 1, tbZoom(*f)->maximum()), apres);
        f->DefinirPositionZoom(avant);
        f->tbZoomChange();
    }
};

QList<QToolButton*> Operations(TfmTraitementImage& o) {
    return {o.btMiroirHorizontal, o.btMiroirVertical,    o.btMirageHaut,  o.btMirageBas,
            o.btMirageGauche,     o.btMirageDroit,       o.btNoirEtBlanc, o.btContrasteLuminosite,
            o.btEffetsCouleurs,   o.btAffecterCouleurSi, o.btFiltreFlou,  o.btFiltreNet,
            o.btFiltrePerso};
}

} // namespace

class TestFenetres : public QObject {
    Q_OBJECT

private slots:
    void leFocusRevientALaBarreDeZoom() {
        Montage m;
        TfmTraitementImage& outils = *m.f->FenetreOutils();
        // The tool window never takes the keyboard from the main window.
        QVERIFY(outils.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        // Each operation clicked from the tool window, its dialog (if any) cancelled.
        for (QToolButton* b : Operations(outils)) {
            b->click();
            m.VerifierFocus(qPrintable(b->toolTip()));
        }
        // The settings dialog, cancelled then confirmed.
        for (int reponse : {0, 1}) {
            m.banc.plateforme.dialogue = [reponse](QWidget* w) {
                auto* d = qobject_cast<QDialog*>(w);
                d->show();
                if (!QTest::qWaitForWindowActive(d))
                    qWarning("the settings dialog did not become active");
                reponse != 0 ? d->accept() : d->reject();
                return d->result();
            };
            btParametres(*m.f)->click();
            m.VerifierFocus(reponse != 0 ? "Paramètres OK" : "Paramètres Annuler");
        }
        m.banc.plateforme.dialogue = nullptr;
        // The open dialog, cancelled then with a picture chosen.
        btImage(*m.f)->click();
        m.VerifierFocus("Image annulé");
        m.banc.plateforme.fichiersChoisis = {m.banc.chemin(QStringLiteral("b.bmp"))};
        btImage(*m.f)->click();
        m.VerifierFocus("Image choisie");
        // The frames toggle, down and up.
        btCadres(*m.f)->click();
        m.VerifierFocus("cadres affichés");
        btCadres(*m.f)->click();
        m.VerifierFocus("cadres masqués");
        // The end of the animation.
        btAnimation(*m.f)->click();
        QVERIFY(m.f->AnimationEnCours());
        m.f->ArreterAnimation();
        m.VerifierFocus("fin de l'animation");
    }

    void uneImageCouteUnTampon() {
        Montage m;
        const std::size_t a = static_cast<std::size_t>(OctetsParLigne(320)) * 240;
        const std::size_t b = static_cast<std::size_t>(OctetsParLigne(200)) * 150;
        QCOMPARE(m.f->OctetsImages(), a);
        QTest::keyClick(m.f, Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(m.f->OctetsImages(), b);
        // A failed load keeps the picture shown, and holds nothing more.
        QFile::resize(m.banc.chemin(QStringLiteral("a.bmp")), 10);
        QTest::keyClick(m.f, Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(m.f->Modele().imSrc.largeur(), 200);
        QCOMPARE(m.f->OctetsImages(), b);
    }

    void lesEtiquettesMontrentToutLeTexte_data() {
        QTest::addColumn<QString>("focale");
        QTest::addColumn<int>("angle");
        for (const auto& [focale, angle] :
             std::vector<std::pair<QString, int>>{{QStringLiteral("1200"), 2},
                                                  {QStringLiteral("200"), 12},
                                                  {QStringLiteral("135"), 18},
                                                  {QStringLiteral("14"), 114},
                                                  {QStringLiteral("16"), 107}})
            QTest::newRow(qPrintable(focale)) << focale << angle;
    }
    void lesEtiquettesMontrentToutLeTexte() {
        QFETCH(QString, focale);
        QFETCH(int, angle);
        Montage m({{1, focale, angle}, {1, QStringLiteral("2000"), 1}});
        for (QLabel* l : {stFoc(*m.f), stAngle(*m.f)}) {
            const int place = l->contentsRect().width() - 2 * l->margin();
            QVERIFY2(l->fontMetrics().horizontalAdvance(l->text()) <= place, qPrintable(l->text()));
        }
        QCOMPARE(stFoc(*m.f)->text(), focale + QStringLiteral("mm"));
        QCOMPARE(stAngle(*m.f)->text(), QString::number(angle) + QStringLiteral("°"));
        // The Parts' places are kept.
        QCOMPARE(stFoc(*m.f)->geometry(), QRect(176, 12, 40, 17));
        QCOMPARE(stAngle(*m.f)->geometry(), QRect(216, 12, 28, 17));
    }

    void laFenetreOutilsReste() {
        Montage m;
        TfmTraitementImage* outils = m.f->FenetreOutils();
        QVERIFY(outils->isVisible());
        // The close box and Alt+F4 both arrive as a close request: refused.
        QVERIFY(!outils->close());
        QCloseEvent demande;
        QApplication::sendEvent(outils, &demande);
        QVERIFY(!demande.isAccepted());
        QVERIFY(outils->isVisible());
        const QRect zone = outils->screen()->availableGeometry();
        QVERIFY(zone.contains(outils->frameGeometry()));
        // The main window still closes, and says so (the program ends on it); the tool window
        // goes with it and takes the close every window gets as the program ends.
        QSignalSpy fermee(m.f, &TfmMain::Fermee);
        QVERIFY(m.f->close());
        QCOMPARE(fermee.count(), 1);
        QVERIFY(!outils->isVisible());
        QCloseEvent finale;
        QApplication::sendEvent(outils, &finale);
        QVERIFY(finale.isAccepted());
    }

    // A close the exit save refuses leaves both windows up, and the program running.
    void unEnregistrementRefuseGardeLesDeuxFenetres() {
        Montage m;
        m.banc.plateforme.reponsesOuiNon = {true};
        m.f->Modele().Modifie = true;
        QVERIFY(QFile::setPermissions(m.banc.ini(), QFileDevice::ReadOwner));
        QSignalSpy fermee(m.f, &TfmMain::Fermee);
        QVERIFY(!m.f->close());
        QCOMPARE(fermee.count(), 0);
        QVERIFY(m.f->isVisible());
        QVERIFY(m.f->FenetreOutils()->isVisible());
        QVERIFY(!m.f->FenetreOutils()->close());
    }

    void lesChampsBornesPrennentLaBorne_data() {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QString>("tape");
        QTest::addColumn<int>("valeur");
        QTest::newRow("précision 100") << 0 << 64 << QStringLiteral("100") << 64;
        QTest::newRow("coefficient 35") << -20 << 20 << QStringLiteral("35") << 20;
        QTest::newRow("coefficient -35") << -20 << 20 << QStringLiteral("-35") << -20;
        QTest::newRow("délai 3") << 5 << 5000 << QStringLiteral("3") << 5;
        QTest::newRow("délai 6000") << 5 << 5000 << QStringLiteral("6000") << 5000;
        QTest::newRow("délai 99999999999") << 5 << 5000 << QStringLiteral("99999999999") << 5000;
        QTest::newRow("délai 250") << 5 << 5000 << QStringLiteral("250") << 250;
        QTest::newRow("délai vide") << 5 << 5000 << QString() << 5;
    }
    void lesChampsBornesPrennentLaBorne() {
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(QString, tape);
        QFETCH(int, valeur);
        QWidget fenetre;
        auto* champ = new ChampEntier(minimum, maximum, &fenetre);
        auto* suivant = new QLineEdit(&fenetre);
        suivant->move(0, 40);
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowActive(&fenetre));
        champ->setFocus();
        auto* editeur = champ->findChild<QLineEdit*>();
        editeur->selectAll();
        QTest::keyClick(editeur, Qt::Key_Delete);
        QTest::keyClicks(editeur, tape);
        // Every digit typed is kept, whatever the bounds.
        QCOMPARE(editeur->text(), tape);
        suivant->setFocus();
        QTRY_VERIFY(suivant->hasFocus());
        QCOMPARE(champ->value(), valeur);
        QCOMPARE(champ->Valeur(), valeur);
        QCOMPARE(champ->text(), QString::number(valeur));
    }

    void leDelaiTapeArriveBorneParOK() {
        Montage m;
        m.banc.plateforme.dialogue = [](QWidget* w) {
            auto* d = qobject_cast<TfmParametres*>(w);
            d->show();
            if (!QTest::qWaitForWindowActive(d))
                qWarning("the settings dialog did not become active");
            d->edDelaiAnim->setFocus();
            auto* editeur = d->edDelaiAnim->findChild<QLineEdit*>();
            editeur->selectAll();
            QTest::keyClicks(editeur, QStringLiteral("6000"));
            d->btOK->click();
            return d->result();
        };
        btParametres(*m.f)->click();
        QCOMPARE(m.f->Modele().DelaiAnim, 5000);
    }

    void lesTouchesDeLaBarreDeZoom_data() {
        QTest::addColumn<int>("touche");
        QTest::addColumn<int>("position");
        // From position 1 of 0..3; a page is two steps.
        QTest::newRow("Droite") << int(Qt::Key_Right) << 2;
        QTest::newRow("Bas") << int(Qt::Key_Down) << 2;
        QTest::newRow("Page suivante") << int(Qt::Key_PageDown) << 3;
        QTest::newRow("Gauche") << int(Qt::Key_Left) << 0;
        QTest::newRow("Haut") << int(Qt::Key_Up) << 0;
        QTest::newRow("Page précédente") << int(Qt::Key_PageUp) << 0;
        QTest::newRow("Fin") << int(Qt::Key_End) << 3;
        QTest::newRow("Début") << int(Qt::Key_Home) << 0;
    }
    void lesTouchesDeLaBarreDeZoom() {
        QFETCH(int, touche);
        QFETCH(int, position);
        Montage m;
        m.f->DefinirPositionZoom(1);
        m.f->tbZoomChange();
        QTest::keyClick(tbZoom(*m.f), static_cast<Qt::Key>(touche));
        QCoreApplication::processEvents();
        QCOMPARE(tbZoom(*m.f)->value(), position);
        // The view follows: the zoom bar's handler ran.
        QCOMPARE(stFoc(*m.f)->text(), kFocales[static_cast<std::size_t>(position)].focale + "mm");
    }

    void pendantLAnimationLaPremiereToucheVaAEchap() {
        Montage m({kFocales[0], kFocales[1]}, 200);
        QSignalSpy etapes(m.f, &TfmMain::EtapeAnimation);
        const QString premiere = m.f->Modele().FicImage;
        // A first key other than Escape is used up; the animation goes on.
        btAnimation(*m.f)->click();
        QTest::keyClick(m.f, Qt::Key_A);
        QTRY_VERIFY_WITH_TIMEOUT(etapes.size() >= 2, 5000);
        QVERIFY(m.f->AnimationEnCours());
        // Between two steps, the first key goes to the check; the next one acts as usual:
        // Alt+Right steps to the next picture of the folder.
        QTest::keyClick(m.f, Qt::Key_B);
        QTest::keyClick(m.f, Qt::Key_Right, Qt::AltModifier);
        QVERIFY(m.f->Modele().FicImage != premiere);
        QVERIFY(!m.f->AnimationEnCours());
        // Escape as the first key ends it at the next step.
        btAnimation(*m.f)->click();
        QTest::keyClick(m.f, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!m.f->AnimationEnCours(), 5000);
        m.VerifierFocus("Échap");
    }

    // A hand-edited file can hold any angles: no action may overflow, stop the program or
    // leave a view that cannot be drawn (run under UndefinedBehaviorSanitizer).
    void anglesExtremes_data() {
        QTest::addColumn<int>("angleRef");
        QTest::addColumn<int>("angle");
        QTest::addColumn<QString>("action");
        const std::vector<std::pair<int, int>> paires = {
            {1, 715828}, {1, 2147484}, {0, 40}, {40, 0}, {-5, 40}};
        for (const auto& [a0, a1] : paires)
            for (const char* action : {"Fin", "Début", "cadres", "Ctrl+Début", "bande"})
                QTest::newRow(qPrintable(
                    QStringLiteral("%1/%2 %3").arg(a0).arg(a1).arg(QString::fromUtf8(action))))
                    << a0 << a1 << QString::fromUtf8(action);
    }
    void anglesExtremes() {
        QFETCH(int, angleRef);
        QFETCH(int, angle);
        QFETCH(QString, action);
        Montage m({{1, QStringLiteral("10"), angleRef}, {1, QStringLiteral("20"), angle}});
        const std::map<QString, std::function<void()>> actions = {
            {QStringLiteral("Fin"), [&] { QTest::keyClick(tbZoom(*m.f), Qt::Key_End); }},
            {QStringLiteral("Début"),
             [&] {
                 QTest::keyClick(tbZoom(*m.f), Qt::Key_End);
                 QCoreApplication::processEvents();
                 QTest::keyClick(tbZoom(*m.f), Qt::Key_Home);
             }},
            {QStringLiteral("cadres"), [&] { btCadres(*m.f)->click(); }},
            {QStringLiteral("Ctrl+Début"),
             [&] {
                 QTest::keyClick(tbZoom(*m.f), Qt::Key_End);
                 QCoreApplication::processEvents();
                 for (int i = 0; i < 3; ++i)
                     QTest::keyClick(tbZoom(*m.f), Qt::Key_Home, Qt::ControlModifier);
                 QTest::keyClick(tbZoom(*m.f), Qt::Key_End, Qt::ControlModifier);
             }},
            {QStringLiteral("bande"),
             [&] {
                 m.banc.Souris(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, 10, 10);
                 m.banc.Souris(QEvent::MouseMove, Qt::NoButton, Qt::RightButton, 200, 10);
                 m.banc.Souris(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, 200, 10);
                 m.banc.Souris(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, 50, 50);
                 m.banc.Souris(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, 300, 200);
                 m.banc.Souris(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, 300, 200);
             }},
        };
        actions.at(action)();
        QCoreApplication::processEvents();
        const QImage vue = imDst(*m.f)->Capture();
        QCOMPARE(vue.size(), QSize(320, 240));
        QVERIFY(m.f->isVisible());
    }

    // The reference line after the last button while the bar holds it; otherwise (a narrow
    // window, a high-density screen) in a band across the bottom of the view, whole, translucent,
    // letting the mouse through to the picture.
    void laLigneDeReferenceEntiere_data() {
        QTest::addColumn<int>("largeur");
        QTest::addColumn<bool>("enBande");
        QTest::newRow("large") << 1400 << false;
        QTest::newRow("1920 à l'échelle 2") << 960 << true;
        QTest::newRow("plus étroite que la ligne") << 200 << true;
    }
    void laLigneDeReferenceEntiere() {
        QFETCH(int, largeur);
        QFETCH(bool, enBande);
        Montage m;
        // Lower than the picture: the band lies over it.
        m.f->resize(largeur, 270);
        QTRY_COMPARE(pnCommandes(*m.f)->width(), largeur);
        const QLabel* ligne = stReference(*m.f);
        auto* bande = m.f->findChild<QLabel*>(QStringLiteral("stBandeReference"));
        QVERIFY(bande != nullptr);
        const QString texte = QStringLiteral("Référence : 24 mm (liste) · 320 × 240 · 0,1 Mpx");
        QCOMPARE(ligne->text(), texte);
        QCOMPARE(ligne->geometry(), QRect(952, 12, ligne->sizeHint().width(), 17));
        QCOMPARE(ligne->isVisible(), !enBande);
        QCOMPARE(bande->isVisible(), enBande);
        if (!enBande)
            return;
        const QWidget* vue = sbFoc(*m.f)->viewport();
        QCOMPARE(bande->text(), texte);
        QCOMPARE(bande->parentWidget(), vue);
        QCOMPARE(bande->geometry().bottom(), vue->height() - 1);
        QCOMPARE(bande->x(), 0);
        QCOMPARE(bande->width(), vue->width());
        QVERIFY(bande->height() >= bande->heightForWidth(bande->width()));
        const QColor fond = bande->palette().color(QPalette::Window);
        QVERIFY(bande->autoFillBackground() && fond.alpha() > 0 && fond.alpha() < 255);
        QCOMPARE(vue->childAt(bande->geometry().bottomLeft() + QPoint(10, -2)), imDst(*m.f));
        // The line follows the picture as the band does.
        m.f->DefinirPositionZoom(2);
        m.f->tbZoomChange();
        QCOMPARE(bande->text(), ligne->text());
        QVERIFY(bande->text() != texte);
        // Wide again: back on the bar.
        m.f->resize(1400, 270);
        QTRY_VERIFY(ligne->isVisible());
        QVERIFY(!bande->isVisible());
    }

    // The line's place follows the bar's last button: one added after the others pushes it on.
    void laLigneSuitLeDernierBouton() {
        Montage m;
        m.f->resize(1400, 600);
        auto* bouton = new QToolButton(pnCommandes(*m.f));
        bouton->setGeometry(952, 8, 94, 25);
        bouton->show();
        m.f->DefinirPositionZoom(1);
        m.f->tbZoomChange();
        QCOMPARE(stReference(*m.f)->x(), 1053);
        bouton->hide();
        m.f->tbZoomChange();
        QCOMPARE(stReference(*m.f)->x(), 952);
    }

    // Sized in a free area: at least 60 % of it each way, never less than Qt made the dialog
    // nor more than the area, centred in it.
    void tailleDUnDialogueDeFichiers_data() {
        QTest::addColumn<QRect>("zone");
        QTest::addColumn<QSize>("attendue"); // invalid: Qt's own size
        QTest::newRow("1920 x 1080") << QRect(0, 0, 1920, 1080) << QSize(1152, 648);
        QTest::newRow("second écran") << QRect(1920, 0, 2560, 1410) << QSize(1536, 846);
        QTest::newRow("petit écran") << QRect(0, 0, 800, 600) << QSize();
        QTest::newRow("plus petit que le dialogue") << QRect(0, 0, 300, 200) << QSize(300, 200);
    }
    void tailleDUnDialogueDeFichiers() {
        QFETCH(QRect, zone);
        QFETCH(QSize, attendue);
        QFileDialog d;
        d.setOption(QFileDialog::DontUseNativeDialog, true);
        const QSize qt = d.size();
        QVERIFY(qt.width() >= 480 && qt.height() >= 360 && qt.width() < 1152 && qt.height() < 648);
        if (!attendue.isValid())
            attendue = qt;
        // Not below what its layout needs, though the area be smaller.
        attendue = attendue.expandedTo(d.minimumSize());
        DimensionnerDialogueFichier(d, zone);
        QCOMPARE(d.size(), attendue);
        QVERIFY(std::abs(d.geometry().center().x() - zone.center().x()) <= 1);
        QVERIFY(std::abs(d.geometry().center().y() - zone.center().y()) <= 1);
    }

    // The real open and save dialogs, in French: sized for the screen, the size, kind and date
    // columns as wide as their titles ("Dernière modification") and contents, the names taking
    // the rest of the list. (The size on a full HD screen: the desktop suite.)
    void lesDialoguesDeFichiers_data() {
        QTest::addColumn<bool>("enregistrer");
        QTest::newRow("ouvrir") << false;
        QTest::newRow("enregistrer") << true;
    }
    void lesDialoguesDeFichiers() {
        QFETCH(bool, enregistrer);
        Montage m;
        // Longer than the name column Qt makes.
        m.banc.EcrireImage(QStringLiteral("une image au nom bien plus long que la colonne.jpg"), 64,
                           48);
        QTranslator qt;
        QVERIFY(qt.load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
        QApplication::installTranslator(&qt);
        const auto sansTraduction = qScopeGuard([&qt] { QApplication::removeTranslator(&qt); });
        // Without what an earlier dialog left in Qt's settings (columns, sizes): as Qt makes it.
        QSettings(QSettings::UserScope, QStringLiteral("QtProject"))
            .remove(QStringLiteral("FileDialog"));
        // The bench's recording platform is put aside: the real dialogs open, and a timer looks
        // at each and closes it, whatever the checks found.
        DefinirPlateforme(nullptr);
        bool vu = false;
        QTimer minuterie;
        minuterie.setInterval(20);
        connect(&minuterie, &QTimer::timeout, this, [&] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (d == nullptr || !d->isVisible())
                return;
            minuterie.stop();
            const auto fermer = qScopeGuard([d] { d->reject(); });
            const QRect libre = d->screen()->availableGeometry();
            QVERIFY(d->width() >= libre.width() * kPartEcranDialogueFichier);
            QVERIFY(d->height() >= libre.height() * kPartEcranDialogueFichier);
            QVERIFY(libre.contains(d->frameGeometry()));
            // The columns at the size the dialog takes on a full HD screen (this one is smaller).
            d->resize(d->size().expandedTo(QSize(1152, 648)));
            // As an item view: QTreeView hides its content's size hint.
            QAbstractItemView* liste = d->findChild<QTreeView*>(QStringLiteral("treeView"));
            QVERIFY(liste != nullptr && liste->isVisible());
            QTRY_VERIFY(liste->model()->rowCount(liste->rootIndex()) > 0);
            const QHeaderView* entete = static_cast<QTreeView*>(liste)->header();
            QCOMPARE(entete->model()->headerData(3, Qt::Horizontal).toString(),
                     QStringLiteral("Dernière modification"));
            int autres = 0;
            for (int colonne = 1; colonne < entete->count(); ++colonne) {
                QTRY_VERIFY2(entete->sectionSize(colonne) >=
                                 std::max(entete->sectionSizeHint(colonne),
                                          liste->sizeHintForColumn(colonne)),
                             qPrintable(QString::number(colonne)));
                autres += entete->sectionSize(colonne);
            }
            QTRY_COMPARE(entete->sectionSize(0) + autres, liste->viewport()->width());
            QVERIFY(entete->sectionSize(0) >= liste->sizeHintForColumn(0));
            vu = true;
        });
        minuterie.start();
        if (enregistrer)
            plateforme().EnregistrerImage(m.f, m.banc.dossier(), QStringLiteral("a_50mm.jpg"));
        else
            plateforme().OuvrirImage(m.f, m.banc.dossier(), m.banc.chemin(QStringLiteral("a.bmp")),
                                     {true});
        QVERIFY(vu);
    }

    // A raw file shown through a preview smaller than its sensor: the caption ends with the
    // size shown, and only for such a picture.
    void titreDUnApercuReduit() {
        Montage m;
        const QString titre = m.f->windowTitle();
        m.f->Modele().InfosPhoto.apercuReduit = true;
        m.f->AfficherTitre();
        QCOMPARE(m.f->windowTitle(), titre + QStringLiteral(" (aperçu 320 x 240)"));
        m.f->Modele().InfosPhoto.apercuReduit = false;
        m.f->AfficherTitre();
        QCOMPARE(m.f->windowTitle(), titre);
    }
};

QTEST_MAIN(TestFenetres)
#include "tst_fenetres.moc"

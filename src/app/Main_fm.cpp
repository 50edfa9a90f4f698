#include "app/Main_fm.h"

#include "app/AvisImage.h"
#include "app/Chrono.h"
#include "app/Enregistrement.h"
#include "app/OuvertureImage.h"
#include "app/RelaisDecodage.h"
#include "app/RetenueSaisie.h"
#include "app/Retouches.h"
#include "app/VueImage.h"
#include "core/CheminFs.h"
#include "core/FichierIni.h"
#include "core/Geometrie.h"
#include "core/ListeImages.h"
#include "core/Optique.h"
#include "core/Placement.h"
#include "core/Version.h"
#include "forms/Parametres_fm.h"
#include "forms/TraitementImage_fm.h"
#include "imaging/lecture/DecodageAnticipe.h"
#include "imaging/lecture/LecteurImage.h"
#include "widgets/BoutonPlat.h"
#include "widgets/Etiquette.h"
#include "widgets/FormatsLus.h"
#include "widgets/LegendeVide.h"
#include "widgets/LigneReference.h"
#include "widgets/Plateforme.h"
#include "widgets/Ressources.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace zelvane {

namespace {

const QString kGeneral = QStringLiteral("GENERAL");
const QString kSpecifications = QStringLiteral("SPECIFICATIONS");
// A store left at least this large is released on another thread (see AdopterReserve).
constexpr std::size_t kOctetsLiberesEnFond = std::size_t{8} << 20;

QString TitreFenetre(const QString& chemin) {
    return QStringLiteral("Zelvane, version %1 - [%2]")
        .arg(QString::fromLatin1(kVersion), CheminLisible(chemin));
}

} // namespace

TfmMain::TfmMain(const QString& cheminIni, std::unique_ptr<RelaisDecodage> relais, QWidget* parent)
    : QWidget(parent), cheminIni_(cheminIni), relais_(std::move(relais)) {
    ConstruireFenetre();
    // ZELVANE_SANS_ANTICIPATION (any value) switches decode ahead off, for side-by-side timing.
    if (relais_ == nullptr && qEnvironmentVariableIsEmpty("ZELVANE_SANS_ANTICIPATION"))
        relais_ = std::make_unique<RelaisDecodage>();
    if (relais_ == nullptr)
        return;
    anticipation_ = &relais_->File();
    // Called on the worker's thread (or here, for what came before the window): the window
    // looks on its own thread, once the event loop runs.
    relais_->Rattacher(
        [this] {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    Garder(this, [this] { ImageDemarragePrete(); });
                    FinirPas();
                },
                Qt::QueuedConnection);
        },
        [this](const std::shared_ptr<ImageAnticipee>& approximation) {
            QMetaObject::invokeMethod(
                this,
                [this, approximation] { Garder(this, [&] { ApproximationPrete(approximation); }); },
                Qt::QueuedConnection);
        });
}

TfmMain::~TfmMain() {
    // A save under way reads the store, which goes with this window.
    AttendreEnregistrement();
    // The worker ends first: it tells this window of its decodes.
    anticipation_ = nullptr;
    relais_.reset();
    if (modele_.Attente.DemarrageEnAttente())
        QApplication::restoreOverrideCursor();
    FormDestroy();
}

void TfmMain::ConstruireFenetre() {
    setFont(QFont(font().family(), 8));
    resize(800, 600);
    if (const QScreen* ecran = screen())
        move(ecran->availableGeometry().center() - rect().center());

    auto* disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->setSpacing(0);

    sbFoc = new QScrollArea(this);
    sbFoc->setObjectName(QStringLiteral("sbFoc"));
    sbFoc->setWidgetResizable(false);
    sbFoc->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The scroll box takes no focus, so the zoom bar keeps it and the arrows move the bar.
    sbFoc->setFocusPolicy(Qt::NoFocus);
    imDst = new VueImage;
    imDst->setObjectName(QStringLiteral("imDst"));
    imDst->DefinirRendu(
        [this](int x, int y, int w, int h, std::uint32_t* dest, int pas, double echelle,
               Pyramide& pyramide) { RendreZone(x, y, w, h, dest, pas, echelle, pyramide); });
    sbFoc->setWidget(imDst);
    disposition->addWidget(sbFoc, 1);

    pnCommandes = new QFrame(this);
    pnCommandes->setObjectName(QStringLiteral("pnCommandes"));
    pnCommandes->setFrameShape(QFrame::NoFrame);
    pnCommandes->setFixedHeight(41);
    disposition->addWidget(pnCommandes);

    tbZoom = new QSlider(Qt::Horizontal, pnCommandes);
    tbZoom->setObjectName(QStringLiteral("tbZoom"));
    tbZoom->setGeometry(0, 4, 169, 33);
    tbZoom->setTickPosition(QSlider::TicksBelow);
    tbZoom->setTickInterval(1);
    tbZoom->setSingleStep(1);
    tbZoom->setPageStep(2);
    tbZoom->setRange(0, 10);
    tbZoom->setFocusPolicy(Qt::StrongFocus);
    // Only the user's own moves reach tbZoomChange, also when the position did not change.
    // The action fires before the position is applied, so the handler runs just after it.
    // The model follows every position the bar takes (the program's own moves are made with
    // its signals blocked, and set the model themselves).
    connect(tbZoom, &QSlider::valueChanged, this,
            [this](int valeur) { modele_.Position = valeur; });
    connect(tbZoom, &QSlider::actionTriggered, this, [this](int) {
        QMetaObject::invokeMethod(
            this, [this] { Garder(this, [this] { tbZoomChange(); }); }, Qt::QueuedConnection);
    });

    stFoc = new QLabel(QStringLiteral("Foc"), pnCommandes);
    stFoc->setObjectName(QStringLiteral("stFoc"));
    stFoc->setGeometry(176, 12, 40, 17);
    stFoc->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    stAngle = new QLabel(QStringLiteral("Ang"), pnCommandes);
    stAngle->setObjectName(QStringLiteral("stAngle"));
    stAngle->setGeometry(216, 12, 28, 17);
    stAngle->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    stAngle->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Where the reference comes from and what the crop leaves; as wide as its text, after the
    // last button (placed once the buttons are).
    stReference = new QLabel(pnCommandes);
    stReference->setObjectName(QStringLiteral("stReference"));
    stReference->setGeometry(0, 12, 0, 17);

    btCadres = Bouton(248, 25, QString(), static_cast<int>(Picto::Cadres));
    btCadres->setObjectName(QStringLiteral("btCadres"));
    btCadres->setCheckable(true);
    btAnimation = Bouton(280, 73, QStringLiteral("&Animation"), static_cast<int>(Picto::Animation));
    btAnimation->setObjectName(QStringLiteral("btAnimation"));
    btRecentrer = Bouton(360, 73, QStringLiteral("&Recentrer"), static_cast<int>(Picto::Recentrer));
    btRecentrer->setObjectName(QStringLiteral("btRecentrer"));
    btImage = Bouton(440, 57, QStringLiteral("&Image"), static_cast<int>(Picto::Image));
    btImage->setObjectName(QStringLiteral("btImage"));
    btRecharger = Bouton(504, 81, QStringLiteral("Rec&harger"), static_cast<int>(Picto::Recharger));
    btRecharger->setObjectName(QStringLiteral("btRecharger"));
    btRecharger->setEnabled(false);
    btNavPrem = Bouton(592, 24, QString(), static_cast<int>(Picto::NavPrem));
    btNavPrem->setObjectName(QStringLiteral("btNavPrem"));
    btNavPrec = Bouton(616, 24, QString(), static_cast<int>(Picto::NavPrec));
    btNavPrec->setObjectName(QStringLiteral("btNavPrec"));
    btNavSuiv = Bouton(640, 24, QString(), static_cast<int>(Picto::NavSuiv));
    btNavSuiv->setObjectName(QStringLiteral("btNavSuiv"));
    btNavDern = Bouton(664, 24, QString(), static_cast<int>(Picto::NavDern));
    btNavDern->setObjectName(QStringLiteral("btNavDern"));
    btParametres = Bouton(696, 57, QStringLiteral("&Param."), static_cast<int>(Picto::Parametres));
    btParametres->setObjectName(QStringLiteral("btParametres"));
    btFin = Bouton(760, 25, QString(), static_cast<int>(Picto::Fin));
    btFin->setObjectName(QStringLiteral("btFin"));
    // The fitted view's toggle, after the original controls; a caption, no picture.
    btAjuster = new BoutonPlat(pnCommandes);
    btAjuster->setObjectName(QStringLiteral("btAjuster"));
    btAjuster->setGeometry(792, 8, 65, 25);
    btAjuster->setText(QStringLiteral("A&juster"));
    btAjuster->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btAjuster->setCheckable(true);
    btEnregistrer = CreerBoutonEnregistrer(pnCommandes);
    ligneReference_ = new LigneReference(pnCommandes, stReference, sbFoc);
    pbEnregistrement = new QProgressBar(pnCommandes);
    pbEnregistrement->setObjectName(QStringLiteral("pbEnregistrement"));
    pbEnregistrement->setFormat(tr("Enregistrement… %p %"));
    pbEnregistrement->hide();
    enregistrement_ = new EnregistrementEnFond(this);
    connect(
        enregistrement_, &EnregistrementEnFond::Avancement, this, [this](int lignes, int total) {
            if (!pbEnregistrement->isVisible()) {
                // After the last button, within the bar however narrow it is.
                const int largeur = 200;
                pbEnregistrement->setGeometry(std::max(0, std::min(ligneReference_->Gauche(),
                                                                   pnCommandes->width() - largeur)),
                                              10, largeur, 21);
                ligneReference_->Effacer(true);
                pbEnregistrement->show();
            }
            pbEnregistrement->setRange(0, std::max(total, 1));
            pbEnregistrement->setValue(lignes);
        });
    connect(enregistrement_, &EnregistrementEnFond::Fini, this, [this](const QString& erreur) {
        pbEnregistrement->hide();
        ligneReference_->Effacer(false);
        if (!erreur.isEmpty())
            plateforme().ErreurStandard(this, erreur);
    });

    const auto relier = [this](QToolButton* bouton, void (TfmMain::*gestionnaire)()) {
        connect(bouton, &QToolButton::clicked, this,
                [this, gestionnaire] { Garder(this, [&] { (this->*gestionnaire)(); }); });
    };
    relier(btCadres, &TfmMain::btCadresClick);
    relier(btAnimation, &TfmMain::btAnimationClick);
    relier(btRecentrer, &TfmMain::btRecentrerClick);
    relier(btImage, &TfmMain::btImageClick);
    relier(btRecharger, &TfmMain::btRechargerClick);
    relier(btParametres, &TfmMain::btParametresClick);
    relier(btFin, &TfmMain::btFinClick);
    relier(btAjuster, &TfmMain::btAjusterClick);
    relier(btEnregistrer, &TfmMain::btEnregistrerClick);
    for (QToolButton* nav : {btNavPrem, btNavPrec, btNavSuiv, btNavDern})
        connect(nav, &QToolButton::clicked, this,
                [this, nav] { Garder(this, [&] { btNavClick(nav); }); });

    connect(imDst, &VueImage::SourisEnfoncee, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
                Garder(this, [&] { imDstMouseDown(b, x, y); });
            });
    connect(imDst, &VueImage::SourisDeplacee, this, [this](Qt::KeyboardModifiers, int x, int y) {
        Garder(this, [&] { imDstMouseMove(x, y); });
    });
    connect(imDst, &VueImage::SourisRelachee, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers, int, int) {
                Garder(this, [&] { imDstMouseUp(b); });
            });

    minuterieAnimation_ = new QTimer(this);
    minuterieAnimation_->setSingleShot(true);
    connect(minuterieAnimation_, &QTimer::timeout, this,
            [this] { Garder(this, [this] { FinEtape(); }); });

    // Keyboard preview: every key pressed in this window passes here before its control.
    qApp->installEventFilter(this);
    saisie_ = new RetenueSaisie(
        [this](QObject* objet, const QKeyEvent& touche) { return PasRemplacant(objet, touche); },
        this);
    setAcceptDrops(true);

    tbZoom->setFocus();
}

QToolButton* TfmMain::Bouton(int x, int largeur, const QString& legende, int picto) {
    auto* bouton = new BoutonPlat(pnCommandes);
    bouton->setGeometry(x, 8, largeur, 25);
    bouton->setIcon(Icone(static_cast<Picto>(picto)));
    if (!legende.isEmpty()) {
        bouton->setText(legende);
        bouton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    return bouton;
}

// ---------------------------------------------------------------------------------------------
// Start-up, closing, destruction

bool TfmMain::FormCreate() {
    NoterChrono("debut");
    // 1. The configuration file beside the executable.
    if (cheminIni_.isEmpty())
        cheminIni_ = QCoreApplication::applicationDirPath() + QStringLiteral("/Zelvane.INI");
    // What a save killed last time left behind is cleared before the file is read.
    ReprendreFichierIni(cheminIni_);
    FichierIniOuvert = std::make_unique<FichierIni>(cheminIni_);
    FichierIni& ini = *FichierIniOuvert;
    Visionneuse& m = modele_;
    // 2 to 5, and the list of step 7 (checked below, in the same order of effects on screen).
    m.LireReglages(ini);
    AfficherTitre();
    btAjuster->setChecked(m.Ajuster);
    imDst->DefinirAjuster(m.Ajuster);
    if (relais_)
        relais_->formats.store(Lecture().formats);
    // 6. The picture and the tool window; any error here is dropped silently. A picture named
    // on the command line stands in for the saved one when it loads.
    // With the worker, the named picture or else the saved one comes from it once the window
    // is up (see the end).
    const bool enFond =
        anticipation_ != nullptr && !(imageDemarrage_.isEmpty() && m.FicImage.isEmpty());
    // A decode the worker started before the window, for a picture start-up does not ask for.
    if (relais_ != nullptr && !enFond)
        relais_->Abandonner();
    const std::optional<bool> imageArgument =
        enFond ? std::nullopt
               : ChargerImageDemarrage(*this, imageDemarrage_, erreurImageDemarrage_);
    try {
        if (enFond) {
            fmTraitementImage = nullptr;
        } else if (imageArgument ? *imageArgument : ChargerImage(m.FicImage)) {
            AfficherTitre();
            CreerFenetreOutils();
            AnticiperVoisins();
        } else {
            fmTraitementImage = nullptr;
        }
    } catch (const std::exception&) {
        fmTraitementImage = nullptr;
    }
    // 8. At least two selected focal lengths, or the program ends here.
    if (m.ListeFocSel.size() < 2) {
        plateforme().MessageStop(
            this, QStringLiteral("Pas assez de focales référencées ou sélectionnées"));
        return false;
    }
    // 9, 10. The zoom range is set without raising tbZoomChange.
    CalculerCadres();
    tbZoom->setMinimum(0);
    DefinirPositionZoom(0);
    // 11.
    m.Modifie = false;
    m.CadresVisibles = false;
    m.DeplacementEnCours = false;
    m.SelectionEnCours = false;
    m.DecalageX = 0;
    m.DecalageY = 0;
    // The exit asks to save the picture named on the command line.
    if (imageArgument)
        m.Modifie = true;
    if (enFond) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        if (imageDemarrage_.isEmpty())
            DemanderImageDemarrage(m.FicImage, false);
        else
            DemanderImageDemarrage(imageDemarrage_, true);
    }
    // 12. The hand cursor is made on demand by the platform (CurseurApp::Main).
    return true;
}

void TfmMain::DemanderImageDemarrage(const QString& chemin, bool argument) {
    modele_.Attente.DemanderDemarrage(chemin, argument, modele_.FicImage);
    const std::string fichier = VersCheminFs(chemin).toStdString();
    relais_->Viser(fichier, imDst->ajuster());
    anticipation_->Anticiper({{fichier, imDst->ajuster()}}, 0);
}

void TfmMain::ImageDemarragePrete() {
    const Attentes& attente = modele_.Attente;
    if (attente.DemarrageEnAttente() &&
        anticipation_->Termine(VersCheminFs(attente.Demarrage()).toStdString()))
        PoserImageDemarrage();
}

void TfmMain::AttendreImageDemarrage() {
    // The named picture may fail and the saved one be asked for in its place.
    while (modele_.Attente.DemarrageEnAttente())
        PoserImageDemarrage();
}

void TfmMain::PoserImageDemarrageDecodee() {
    const Attentes& attente = modele_.Attente;
    while (attente.DemarrageEnAttente() &&
           anticipation_->Termine(VersCheminFs(attente.Demarrage()).toStdString()))
        PoserImageDemarrage();
}

void TfmMain::PoserImageDemarrage() {
    Visionneuse& m = modele_;
    const bool argument = m.Attente.DemarrageArgument();
    const auto [chemin, montree] = m.Attente.PoserDemarrage();
    relais_->Viser(std::string(), false);
    // As start-up step 6 would have, errors dropped silently, but for the named picture's;
    // ChargerImage waits for the worker's decode and takes its store, or reads the file when
    // the worker could not.
    try {
        bool chargee = false;
        if (argument) {
            m.FicImage = m.Attente.ImageEnregistree();
            const std::optional<bool> lue =
                ChargerImageDemarrage(*this, chemin, erreurImageDemarrage_);
            if (!lue) {
                // Said once, the window being up; the saved picture stands in, as if no
                // picture had been named.
                plateforme().ErreurStandard(this, erreurImageDemarrage_);
                if (!m.FicImage.isEmpty()) {
                    DemanderImageDemarrage(m.FicImage, false);
                    return;
                }
            } else {
                chargee = *lue;
                // The exit asks to save the picture named on the command line.
                m.Modifie = true;
            }
        } else {
            chargee = ChargerImage(chemin);
        }
        // An approximation shown brought the tool window already.
        if (chargee) {
            AfficherTitre();
            if (fmTraitementImage == nullptr)
                CreerFenetreOutils();
        }
    } catch (const std::exception&) {
        if (!montree)
            fmTraitementImage = nullptr;
    }
    QApplication::restoreOverrideCursor();
    CalculerCadres();
    // The zoom bar may have moved meanwhile: the view is redrawn where it stands.
    DefinirPositionZoom(std::min(PositionZoom(), m.Maximum()));
    tbZoomChange();
    AnticiperVoisins();
}

void TfmMain::ApproximationPrete(const std::shared_ptr<ImageAnticipee>& approximation) {
    // Late (the final pixels are in) or of another file: dropped.
    if (!modele_.Attente.AccepterApproximation(approximation->chemin))
        return;
    modele_.FicImage = modele_.Attente.Demarrage();
    reserve_.echanger(approximation->image);
    AdopterReserve(approximation->infos, std::move(approximation->pyramide), "approximation");
    // The start-up picture's caption and tool window, once: its final pixels only replace these.
    AfficherTitre();
    CreerFenetreOutils();
    CalculerCadres();
    DefinirPositionZoom(std::min(PositionZoom(), modele_.Maximum()));
    tbZoomChange();
    emit ApproximationDemarrage();
}

void TfmMain::AfficherTitre() {
    const Visionneuse& m = modele_;
    QString titre = TitreFenetre(m.FicImage);
    // A raw file shown through a preview smaller than its sensor: the user is told its size.
    if (m.InfosPhoto.apercuReduit)
        titre += QStringLiteral(" (aperçu %1 x %2)").arg(m.Largeur()).arg(m.Hauteur());
    setWindowTitle(titre);
}

void TfmMain::closeEvent(QCloseEvent* event) {
    // No step of the animation runs on a window that is going away.
    ArreterAnimation();
    bool fermer = true;
    // What start-up loaded decides what the exit saves (a named picture sets Modifie): a
    // start-up picture decoded already is put in; one still decoding is not waited for. A
    // named one counts as opened then, as with "&Image", where Modifie and the name come
    // before the read: the exit asks to save it.
    Garder(this, [&] {
        PoserImageDemarrageDecodee();
        const Attentes& attente = modele_.Attente;
        if (attente.DemarrageEnAttente() && attente.DemarrageArgument()) {
            modele_.FicImage = attente.Demarrage();
            modele_.Modifie = true;
        }
        fermer = FormClose();
    });
    if (!fermer) {
        event->ignore();
        return;
    }
    event->accept();
    Quitter();
    emit Fermee();
}

void TfmMain::Quitter() {
    // The program ends with this window and waits for no decode: the start-up picture, a step's
    // and the neighbours' are given up (a decoding helper among them is stopped), and the tool
    // window goes too.
    if (modele_.Attente.DemarrageEnAttente())
        QApplication::restoreOverrideCursor();
    modele_.Attente.ToutAbandonner();
    if (anticipation_ != nullptr)
        anticipation_->Vider();
    if (fmTraitementImage != nullptr)
        fmTraitementImage->hide();
}

bool TfmMain::FormClose() {
    // Quitting waits for a save under way (and tells how it ended).
    AttendreEnregistrement();
    const Visionneuse& m = modele_;
    if (!m.Modifie)
        return true;
    if (!plateforme().QuestionOuiNon(this, QStringLiteral("Attention"),
                                     QStringLiteral("Sauvegarder les modifications ?")))
        return true;
    if (FichierIniOuvert == nullptr)
        return true;
    try {
        // One atomic replacement of the file: on failure nothing of the save reaches it.
        if (!m.EnregistrerReglages(*FichierIniOuvert))
            plateforme().Information(this, QStringLiteral("Zelvane"),
                                     tr("Chemin impossible à enregistrer dans %1 : %2")
                                         .arg(QFileInfo(FichierIniOuvert->chemin()).fileName(),
                                              CheminLisible(m.FicImage)));
    } catch (const std::exception& e) {
        plateforme().ErreurStandard(this, QString::fromUtf8(e.what()));
        return false; // the window stays open and Modifie stays set
    }
    FichierIniOuvert.reset();
    return true;
}

void TfmMain::FormDestroy() {
    delete fmTraitementImage;
    fmTraitementImage = nullptr;
    modele_.DefinirFocales({});
}

void TfmMain::btFinClick() {
    close();
}

ReglagesParametres TfmMain::ReglagesActuels() const {
    ReglagesParametres actuels;
    const Visionneuse& m = modele_;
    actuels.ListeFoc.reserve(m.ListeFoc.size());
    for (const auto& r : m.ListeFoc)
        actuels.ListeFoc.push_back(std::make_unique<TFoc>(*r));
    actuels.CoulCourCadre = m.CoulCourCadre;
    actuels.CoulAutrCadre = m.CoulAutrCadre;
    actuels.DelaiAnim = m.DelaiAnim;
    actuels.Optique = m.Optique;
    actuels.Formats = m.Formats;
    return actuels;
}

void TfmMain::btParametresClick() {
    std::optional<ReglagesParametres> resultat;
    {
        // Created for this one use; its result is read before it goes.
        TfmParametres fmParametres(this, ReglagesActuels(), FichierIniOuvert.get());
        plateforme().ExecuterDialogue(&fmParametres);
        resultat = std::move(fmParametres.Resultat);
    }
    if (resultat)
        AppliquerParametres(std::move(*resultat));
    RendreFocus();
}

void TfmMain::AppliquerParametres(ReglagesParametres reglages) {
    // In this order. No step of an animation may run on the replaced list.
    ArreterAnimation();
    modele_.AppliquerReglages(std::move(reglages.ListeFoc), reglages.Optique,
                              reglages.CoulCourCadre, reglages.CoulAutrCadre, reglages.DelaiAnim);
    const bool autresFormats = reglages.Formats.valeur != modele_.Formats.valeur;
    modele_.Formats = reglages.Formats;
    if (autresFormats) {
        if (relais_)
            relais_->formats.store(Lecture().formats);
        // The neighbours decoded ahead were read with the former kinds (a picture waited for
        // stays asked for).
        if (anticipation_ != nullptr && !modele_.Attente.PasEnAttente() &&
            !modele_.Attente.DemarrageEnAttente())
            anticipation_->Vider();
        AnticiperVoisins();
    }
    BornerZoom();
    DefinirPositionZoom(modele_.Position);
    {
        const QSignalBlocker bloqueur(btCadres);
        btCadres->setChecked(false);
    }
    btCadresClick();
}

void TfmMain::RendreFocus() {
    // The keyboard goes back to the zoom bar, so that the arrows move it at once.
    activateWindow();
    tbZoom->setFocus(Qt::OtherFocusReason);
}

void TfmMain::CreerFenetreOutils() {
    fmTraitementImage =
        new TfmTraitementImage(this, [this](QToolButton* bouton) { LancerOperation(bouton); });
    fmTraitementImage->setWindowTitle(QString());
    fmTraitementImage->setFixedWidth(49);
    fmTraitementImage->show();
    ViderLegende(fmTraitementImage);
    PlacerFenetreOutils();
}

void TfmMain::PlacerFenetreOutils() {
    if (fmTraitementImage == nullptr)
        return;
    // Flush with the right edge of the screen, 32 pixels below the main window's top, its
    // frame (title bar included) kept within the screen's usable area.
    const QScreen* ecran = fmTraitementImage->screen();
    if (ecran == nullptr)
        return;
    fmTraitementImage->move(PlacementFenetreOutils(ecran->availableGeometry(),
                                                   fmTraitementImage->frameGeometry().size(),
                                                   frameGeometry().top()));
}

FichierIni& TfmMain::ConfigurationOuverte() {
    if (FichierIniOuvert == nullptr)
        FichierIniOuvert = std::make_unique<FichierIni>(cheminIni_);
    return *FichierIniOuvert;
}

// ---------------------------------------------------------------------------------------------
// Retouching

void TfmMain::LancerOperation(QToolButton* sender) {
    // A retouch of an approximation would be lost with it: the final pixels first. A save under
    // way reads the store: it ends first.
    AttendreImageDemarrage();
    AttendreEnregistrement();
    if (fmTraitementImage != nullptr && sender != nullptr) {
        if (ExecuterOperation(this, *fmTraitementImage, sender, ConfigurationOuverte(),
                              modele_.imSrc)) {
            imDst->ImageModifiee();
            AfficherVue();
        }
    }
    // An error above leaves the focus where it is; otherwise it comes back to the zoom bar.
    RendreFocus();
}

// ---------------------------------------------------------------------------------------------
// The picture

bool TfmMain::ChargerImage(const QString& nomFichier) {
    if (nomFichier.isEmpty())
        return false;
    modele_.FicImage = nomFichier;
    // Decoded into the spare store, swapped in only on success: a failed load leaves the
    // current picture whole, on screen and in the store.
    InfosImage infos;
    Pyramide pyramide;
    LireFichierImage(nomFichier, infos, pyramide);
    AdopterReserve(infos, std::move(pyramide), "image");
    return true;
}

void TfmMain::AdopterReserve(const InfosImage& infos, Pyramide pyramide, const char* chrono) {
    // The store being swapped may be the one a save reads.
    AttendreEnregistrement();
    modele_.AdopterImage(reserve_, infos);
    // The picture left goes at once: one picture costs one store. Unmapped on another thread: a
    // photo-sized store of small pages (see PagesAttendues) takes milliseconds to give back.
    if (reserve_.capacite() >= kOctetsLiberesEnFond) {
        auto partante = std::make_shared<TamponImage>(std::move(reserve_));
        QThreadPool::globalInstance()->start([partante] { partante->liberer(); });
    }
    reserve_.liberer();
    NoterChrono(chrono);
    const TamponImage& image = modele_.imSrc;
    imDst->Dimensionner(image.largeur(), image.hauteur());
    if (pyramide.niveaux() > 0) {
        pyramide.Rattacher(image);
        imDst->AdopterPyramide(std::move(pyramide));
    }
    imDst->update();
    // The store always holds 24 bits per pixel.
    btRecharger->setEnabled(true);
}

void TfmMain::LireFichierImage(const QString& nomFichier, InfosImage& infos, Pyramide& pyramide) {
    const std::string chemin = VersCheminFs(nomFichier).toStdString();
    // A neighbour still being decoded is waited for: it is further along than a fresh start.
    if (std::unique_ptr<ImageAnticipee> pret =
            anticipation_ ? anticipation_->Prendre(chemin, true) : nullptr) {
        reserve_.echanger(pret->image);
        infos = pret->infos;
        pyramide = std::move(pret->pyramide);
        return;
    }
    // The fitted view's reduced copies made as the rows come, on the other core, in the memory
    // the copies of the picture left give back.
    OptionsLecture options = Lecture();
    if (imDst->ajuster()) {
        imDst->LibererCopies();
        options.pyramide = &pyramide;
    }
    try {
        const PagesAttendues attendues;
        LireImage(chemin, reserve_, &infos, options);
    } catch (...) {
        reserve_.liberer();
        throw;
    }
}

void TfmMain::AnticiperVoisins() {
    if (anticipation_ == nullptr || modele_.FicImage.isEmpty())
        return;
    // Asked after the view's next paint (see eventFilter), or soon when the window is hidden.
    modele_.Attente.AttendreVoisins();
    QTimer::singleShot(250, this, [this] { DemanderVoisins(); });
}

void TfmMain::DemanderVoisins() {
    if (!modele_.Attente.DemanderVoisins())
        return;
    // The neighbours the navigation buttons would step to, next first; never the picture shown
    // (its store may be retouched: stepping back to it reads the file).
    const QString& actuelle = modele_.FicImage;
    const QStringList& liste = ImagesDuDossier();
    std::vector<DecodageAnticipe::Demande> demandes;
    for (const SensNavigation sens : {SensNavigation::Suivante, SensNavigation::Precedente}) {
        const Deplacement d = ChoisirImage(liste, actuelle, sens);
        if (d.action == Deplacement::Action::Charger)
            demandes.push_back({VersCheminFs(d.chemin).toStdString(), imDst->ajuster()});
    }
    anticipation_->Anticiper(std::move(demandes), modele_.imSrc.capacite());
}

void TfmMain::NouvelleImage(const QString& chemin) {
    // A step waiting for its picture gives way to the one opened now (a drop, say), and the
    // input held for it goes on.
    if (modele_.Attente.PasEnAttente()) {
        modele_.Attente.FinirPas();
        saisie_->Relacher();
    }
    ArreterAnimation();
    modele_.Modifie = true;
    ChargerImage(chemin);
    modele_.NouvelleImage();
    BornerZoom();
    AfficherFocale(0);
    {
        const QSignalBlocker bloqueur(btCadres);
        btCadres->setChecked(false);
    }
    btCadresClick();
    DefinirPositionZoom(0);
    tbZoomChange();
    AfficherTitre();
    // Told once the new picture is on screen; start-up, which loads without this, stays silent.
    SignalerImageTronquee(this, modele_.InfosPhoto, modele_.FicImage);
    AnticiperVoisins();
}

void TfmMain::btImageClick() {
    AttendreImageDemarrage();
    const QString& actuelle = modele_.FicImage;
    const QString dossier = QFileInfo(actuelle).absolutePath();
    const QString choisi = plateforme().OuvrirImage(this, actuelle.isEmpty() ? QString() : dossier,
                                                    actuelle, Lecture());
    if (!choisi.isEmpty())
        NouvelleImage(choisi);
    RendreFocus();
}

void TfmMain::dragEnterEvent(QDragEnterEvent* event) {
    if (!ImageDeposee(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TfmMain::dropEvent(QDropEvent* event) {
    const QString chemin = ImageDeposee(event->mimeData());
    if (chemin.isEmpty())
        return;
    event->acceptProposedAction();
    Garder(this, [&] {
        AttendreImageDemarrage();
        VerifierImageDeposee(chemin, Lecture());
        NouvelleImage(chemin);
    });
    tbZoom->setFocus();
}

void TfmMain::btRechargerClick() {
    AttendreImageDemarrage();
    ChargerImage(modele_.FicImage);
    AfficherVue();
    SignalerImageTronquee(this, modele_.InfosPhoto, modele_.FicImage);
}

void TfmMain::btEnregistrerClick() {
    AttendreImageDemarrage();
    const auto focus = qScopeGuard([this] { tbZoom->setFocus(); });
    // Written on its own thread: the window goes on painting meanwhile. A second save asked
    // during the first waits for it once its name is chosen.
    if (std::unique_ptr<TravailEnregistrement> travail =
            PreparerEnregistrement(this, modele_, FichierIniOuvert.get()))
        enregistrement_->Lancer(std::move(travail));
}

void TfmMain::AttendreEnregistrement() {
    if (enregistrement_ == nullptr || !enregistrement_->EnCours())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    enregistrement_->Attendre();
    QApplication::restoreOverrideCursor();
}

bool TfmMain::EnregistrementEnCours() const {
    return enregistrement_ != nullptr && enregistrement_->EnCours();
}

void TfmMain::btNavClick(QToolButton* sender) {
    AttendreImageDemarrage();
    if (modele_.FicImage.isEmpty())
        return;
    SensNavigation sens = SensNavigation::Premiere;
    if (sender == btNavPrec)
        sens = SensNavigation::Precedente;
    else if (sender == btNavSuiv)
        sens = SensNavigation::Suivante;
    else if (sender == btNavDern)
        sens = SensNavigation::Derniere;
    else if (sender != btNavPrem)
        return;
    const Deplacement deplacement = Naviguer(sens);
    switch (deplacement.action) {
    case Deplacement::Action::Rien:
        break;
    case Deplacement::Action::Bip:
        plateforme().Bip();
        break;
    case Deplacement::Action::Charger:
        // Only a path that differs, letter case included, gets here.
        modele_.FicImage = deplacement.chemin;
        Pas(modele_.FicImage);
        break;
    }
}

void TfmMain::Pas(const QString& chemin) {
    const std::string fs = VersCheminFs(chemin).toStdString();
    // A single step reads its picture at once, as it always did (from the store decoded ahead,
    // or waiting for the decode). Steps that come faster than decodes (a key held down, or a
    // step while one waits) go through the worker instead, and only the last is decoded whole.
    Attentes& attente = modele_.Attente;
    const bool differe = anticipation_ != nullptr && (toucheRepetee_ || attente.PasEnAttente()) &&
                         !anticipation_->Pret(fs) &&
                         anticipation_->Tiendrait(modele_.imSrc.capacite(), imDst->ajuster());
    if (!differe) {
        NouvelleImage(chemin);
        return;
    }
    // What a new picture does before its file is read happens now; the picture, the frames and
    // the zoom when the decode arrives (FinirPas). Meanwhile the window shows the picture's
    // name, answers, and holds the user's input for after the swap.
    ArreterAnimation();
    modele_.Modifie = true;
    attente.AttendrePas(chemin, windowTitle());
    setWindowTitle(TitreFenetre(chemin));
    saisie_->Retenir();
    // Only this picture is wanted now: a decode of the one skipped over stops in the middle.
    anticipation_->Anticiper({{fs, imDst->ajuster()}}, modele_.imSrc.capacite());
}

void TfmMain::FinirPas() {
    const Attentes& attente = modele_.Attente;
    if (!attente.PasEnAttente() ||
        !anticipation_->Termine(VersCheminFs(attente.Pas()).toStdString()))
        return;
    // NouvelleImage ends the wait first: what was held is handed out from the next turn of the
    // event loop, after the swap, or to the message box a failure opens, as it would have been
    // without the wait.
    const QString chemin = attente.Pas();
    bool reussi = false;
    Garder(this, [&] {
        NouvelleImage(chemin);
        reussi = true;
    });
    if (!reussi) {
        // As a failed step leaves it: the picture shown and its name stay.
        setWindowTitle(attente.TitreAffiche());
        AnticiperVoisins();
    }
}

bool TfmMain::PasRemplacant(QObject* objet, const QKeyEvent& touche) const {
    const auto* widget = qobject_cast<const QWidget*>(objet);
    if (!modele_.Attente.PasEnAttente() || touche.type() == QEvent::KeyRelease ||
        widget == nullptr || widget->window() != this)
        return false;
    SensNavigation sens = SensNavigation::Premiere;
    switch (PasPourTouche(touche.key(), touche.modifiers())) {
    case Commande::ImagePremiere:
        break;
    case Commande::ImagePrecedente:
        sens = SensNavigation::Precedente;
        break;
    case Commande::ImageSuivante:
        sens = SensNavigation::Suivante;
        break;
    case Commande::ImageDerniere:
        sens = SensNavigation::Derniere;
        break;
    default:
        return false;
    }
    // A step to another picture replaces the one waiting; a beep at the folder's end waits
    // its turn, after the picture.
    return Naviguer(sens).action == Deplacement::Action::Charger;
}

const QStringList& TfmMain::ImagesDuDossier() const {
    return listeDossier_.Images(DossierDe(modele_.FicImage), QLocale(),
                                ExtensionsListees(Lecture()));
}

Deplacement TfmMain::Naviguer(SensNavigation sens) const {
    return listeDossier_.Naviguer(modele_.FicImage, sens, QLocale(), ExtensionsListees(Lecture()));
}

// ---------------------------------------------------------------------------------------------
// Frames and the zoomed view

void TfmMain::DefinirPositionZoom(int position) {
    const QSignalBlocker bloqueur(tbZoom);
    tbZoom->setValue(position);
    modele_.Position = tbZoom->value();
}

void TfmMain::BornerZoom() {
    const QSignalBlocker bloqueur(tbZoom);
    tbZoom->setMaximum(modele_.Maximum());
    tbZoom->setValue(modele_.Position);
    modele_.Position = tbZoom->value();
}

void TfmMain::CalculerCadres() {
    modele_.CalculerCadres();
    BornerZoom();
    AfficherFocale(0);
}

void TfmMain::AfficherFocale(int index) {
    stFoc->setText(modele_.TexteFocaleA(index));
    stAngle->setText(modele_.TexteAngleA(index));
    AjusterPolice(stFoc);
    AjusterPolice(stAngle);
    ligneReference_->DefinirTexte(modele_.TexteReferenceA(index));
}

void TfmMain::AfficherVue() {
    modele_.AfficherVue();
    imDst->update();
}

void TfmMain::tbZoomChange() {
    AfficherFocale(modele_.Position);
    modele_.Redessiner();
    imDst->update();
}

void TfmMain::btRecentrerClick() {
    modele_.Recentrer();
    imDst->update();
}

void TfmMain::btCadresClick() {
    AppliquerCadres(btCadres->isChecked());
    RendreFocus();
}

void TfmMain::AppliquerCadres(bool enfonce) {
    if (fmTraitementImage != nullptr)
        fmTraitementImage->ActiverBoutons(!enfonce);
    btAnimation->setEnabled(!enfonce);
    btRecentrer->setEnabled(!enfonce);
    btRecharger->setEnabled(!enfonce);
    modele_.BasculerCadres(enfonce);
    DefinirPositionZoom(modele_.Position);
    AfficherFocale(modele_.Position);
    imDst->update();
}

// ---------------------------------------------------------------------------------------------
// Animation: a timer drives the steps, so the window repaints and stays usable between them.

void TfmMain::btAnimationClick() {
    if (modele_.Animation.enCours())
        return;
    pnCommandes->setEnabled(false);
    modele_.DemarrerAnimation();
    EtapeSuivante(modele_.Animation.position());
}

void TfmMain::EtapeSuivante(int position) {
    DefinirPositionZoom(position);
    tbZoomChange();
    emit EtapeAnimation(position);
    // A delay outside what the settings offer is used as the nearest bound, here only.
    minuterieAnimation_->start(std::clamp(modele_.DelaiAnim, 5, 5000));
    modele_.Animation.EtapeMontree();
}

void TfmMain::FinEtape() {
    if (!modele_.Animation.enCours())
        return;
    // A modal dialog opened meanwhile pauses the animation until it closes.
    if (QApplication::activeModalWidget() != nullptr) {
        minuterieAnimation_->start(std::clamp(modele_.DelaiAnim, 5, 5000));
        return;
    }
    if (const std::optional<int> position = modele_.EtapeAnimation())
        EtapeSuivante(*position);
    else
        ArreterAnimation();
}

void TfmMain::ArreterAnimation() {
    if (!modele_.ArreterAnimation())
        return;
    minuterieAnimation_->stop();
    pnCommandes->setEnabled(true);
    DefinirPositionZoom(modele_.Position);
    tbZoomChange();
    RendreFocus();
}

// ---------------------------------------------------------------------------------------------
// Mouse: pan with the left button, rubber band with the right one.

void TfmMain::AppliquerCurseur(Curseur curseur) {
    switch (curseur) {
    case Curseur::Inchange:
        break;
    case Curseur::Defaut:
        plateforme().DefinirCurseur(CurseurApp::Defaut);
        break;
    case Curseur::Main:
        plateforme().DefinirCurseur(CurseurApp::Main);
        break;
    case Curseur::Croix:
        plateforme().DefinirCurseur(CurseurApp::Croix);
        break;
    }
}

void TfmMain::imDstMouseDown(Qt::MouseButton bouton, int x, int y) {
    // Moves and the release reach the view even outside it: Qt grabs the mouse for the widget
    // that got the press.
    AppliquerCurseur(modele_.SourisEnfoncee(bouton, x, y));
}

void TfmMain::imDstMouseMove(int x, int y) {
    if (modele_.DeplacementEnCours || modele_.SelectionEnCours) {
        modele_.SourisDeplacee(x, y);
        imDst->update();
    }
}

void TfmMain::imDstMouseUp(Qt::MouseButton bouton) {
    const bool bande = modele_.SelectionEnCours;
    const Visionneuse::Relachement relachement = modele_.SourisRelachee(bouton);
    AppliquerCurseur(relachement.curseur);
    if (bande)
        imDst->update();
    if (relachement.choisir)
        SelectionnerFocale();
}

void TfmMain::SelectionnerFocale() {
    if (!modele_.SelectionnerFocale()) {
        plateforme().Bip();
        return;
    }
    DefinirPositionZoom(modele_.Position);
    tbZoomChange();
}

// ---------------------------------------------------------------------------------------------
// Keyboard

bool TfmMain::eventFilter(QObject* objet, QEvent* evenement) {
    const QEvent::Type type = evenement->type();
    if (modele_.Attente.VoisinsEnAttente() && objet == imDst && type == QEvent::Paint)
        // Runs once this paint has been drawn and flushed.
        QMetaObject::invokeMethod(
            this, [this] { DemanderVoisins(); }, Qt::QueuedConnection);
    if (placementInitial_ && (type == QEvent::KeyPress || type == QEvent::MouseButtonPress))
        placementInitial_ = false;
    if (placementInitial_ && fmTraitementImage != nullptr &&
        ((objet == fmTraitementImage && type == QEvent::Paint) ||
         (objet == this &&
          (type == QEvent::Move || type == QEvent::Resize || type == QEvent::WindowActivate)))) {
        // The window manager puts its frame around the tool window after it was placed, and the
        // main window takes its final place (maximised) only once shown: until the user's first
        // key or click, the tool window follows, as soon as its frame is known, so that it ends
        // where its rule puts it with the whole frame on screen.
        if (fmTraitementImage->frameGeometry() != fmTraitementImage->geometry())
            PlacerFenetreOutils();
        return false;
    }
    if (type != QEvent::KeyPress)
        return QWidget::eventFilter(objet, evenement);
    auto* widget = qobject_cast<QWidget*>(objet);
    if (widget == nullptr || widget->window() != this)
        return QWidget::eventFilter(objet, evenement);
    auto* touche = static_cast<QKeyEvent*>(evenement);
    NoterChrono("touche");
    if (modele_.Animation.enCours()) {
        if (modele_.Animation.ToucheEnfoncee(touche->key()) == AnimationZoom::Touche::Consommee)
            return true;
        bool consommee = false;
        Garder(this, [&] { consommee = FormKeyDown(touche->key(), touche->modifiers()); });
        // The zoom bar belongs to the animation while it runs.
        return consommee || widget == tbZoom;
    }
    bool consommee = false;
    toucheRepetee_ = touche->isAutoRepeat(); // a step from a key held down need not wait
    Garder(this, [&] { consommee = FormKeyDown(touche->key(), touche->modifiers()); });
    toucheRepetee_ = false;
    return consommee;
}

bool TfmMain::FormKeyDown(int touche, Qt::KeyboardModifiers modificateurs) {
    const CommandeClavier commande = CommandePourTouche(touche, modificateurs, tbZoom->hasFocus());
    if (commande.annulerBande && modele_.SelectionEnCours)
        imDstMouseUp(Qt::MiddleButton);
    ExecuterCommande(commande);
    return commande.consommee;
}

void TfmMain::ExecuterCommande(const CommandeClavier& commande) {
    switch (commande.commande) {
    case Commande::Aucune:
        break;
    case Commande::Enregistrer:
        btEnregistrerClick();
        break;
    case Commande::Deplacer:
        modele_.DeplacerAuClavier(commande.dx, commande.dy);
        imDst->update();
        break;
    case Commande::ImagePremiere:
        btNavClick(btNavPrem);
        break;
    case Commande::ImagePrecedente:
        btNavClick(btNavPrec);
        break;
    case Commande::ImageSuivante:
        btNavClick(btNavSuiv);
        break;
    case Commande::ImageDerniere:
        btNavClick(btNavDern);
        break;
    case Commande::ZoomSuivant:
        tbZoom->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Commande::ZoomPrecedent:
        tbZoom->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Commande::ZoomPageSuivante:
        tbZoom->triggerAction(QAbstractSlider::SliderPageStepAdd);
        break;
    case Commande::ZoomPagePrecedente:
        tbZoom->triggerAction(QAbstractSlider::SliderPageStepSub);
        break;
    }
}

void TfmMain::RendreZone(int x, int y, int w, int h, std::uint32_t* dest, int pas, double echelle,
                         Pyramide& pyramide) const {
    const TamponImage& image = modele_.imSrc;
    if (image.vide()) {
        for (int j = 0; j < h; ++j)
            std::fill(dest + static_cast<std::ptrdiff_t>(j) * pas,
                      dest + static_cast<std::ptrdiff_t>(j) * pas + w, 0xFFF0F0F0u);
        return;
    }
    EtatVue etat = modele_.Vue;
    etat.echelle = echelle;
    // The reduced copies are made at the first reduced paint of a picture.
    if (echelle < 1 && !pyramide.PreparePour(image))
        pyramide.Preparer(image);
    RendreVue(image, etat, x, y, w, h, dest,
              static_cast<std::ptrdiff_t>(pas) * static_cast<std::ptrdiff_t>(sizeof(std::uint32_t)),
              &pyramide);
}

// Fitted view or 1:1: the same picture, frames and offsets, only the scale changes.
void TfmMain::btAjusterClick() {
    modele_.Modifie = true;
    modele_.AjusterAEcrire = true;
    modele_.Ajuster = btAjuster->isChecked();
    imDst->DefinirAjuster(modele_.Ajuster);
    tbZoom->setFocus();
}

} // namespace zelvane

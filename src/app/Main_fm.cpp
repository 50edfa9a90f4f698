#include "app/Main_fm.h"

#include "app/AvisImage.h"
#include "app/Chrono.h"
#include "app/Enregistrement.h"
#include "app/OuvertureImage.h"
#include "app/RelaisDecodage.h"
#include "app/RetenueSaisie.h"
#include "app/VueImage.h"
#include "core/CheminFs.h"
#include "core/FichierIni.h"
#include "core/Geometrie.h"
#include "core/ListeImages.h"
#include "core/Optique.h"
#include "core/Placement.h"
#include "core/Version.h"
#include "forms/AffecterCouleurSi_fm.h"
#include "forms/ContrasteLuminosite_fm.h"
#include "forms/EffetsCouleurs_fm.h"
#include "forms/FiltrePerso_fm.h"
#include "forms/Parametres_fm.h"
#include "forms/TraitementImage_fm.h"
#include "imaging/AffecterCouleurSi.h"
#include "imaging/ContrasteLuminosite.h"
#include "imaging/DecodageAnticipe.h"
#include "imaging/EffetsCouleurs.h"
#include "imaging/Filtres.h"
#include "imaging/LecteurImage.h"
#include "imaging/Miroirs.h"
#include "widgets/BoutonPlat.h"
#include "widgets/Etiquette.h"
#include "widgets/FormatsLus.h"
#include "widgets/LegendeVide.h"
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
    // The worker ends first: it tells this window of its decodes.
    anticipation_ = nullptr;
    relais_.reset();
    if (!demarrage_.isEmpty())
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
    // Where the reference comes from and what the crop leaves; as wide as its text.
    stReference = new QLabel(pnCommandes);
    stReference->setObjectName(QStringLiteral("stReference"));
    stReference->setGeometry(952, 12, 0, 17);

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
            [this](Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
                Garder(this, [&] { imDstMouseUp(b, x, y); });
            });

    animation_.minuterie = new QTimer(this);
    animation_.minuterie->setSingleShot(true);
    connect(animation_.minuterie, &QTimer::timeout, this,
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
    // 2. The two lists start empty.
    ListeFocSel.clear();
    ListeFoc.clear();
    // 3, 4.
    FicImage = LireFicImage(ini); // the path's own bytes, whatever their encoding
    AfficherTitre();
    // 5. No range check.
    CoulCourCadre = ini.ReadInteger(kGeneral, QStringLiteral("nCoulCourCadre"), 255);
    CoulAutrCadre = ini.ReadInteger(kGeneral, QStringLiteral("nCoulAutrCadre"), 16777215);
    DelaiAnim = ini.ReadInteger(kGeneral, QStringLiteral("nDelaiAnim"), 50);
    // The fitted view: 0 (or no key) keeps one picture pixel per device pixel.
    ajusterAEcrire_ = ini.ReadString(kGeneral, QStringLiteral("nAjuster"), QString()) ==
                      ini.ReadString(kGeneral, QStringLiteral("nAjuster"), QStringLiteral("-"));
    btAjuster->setChecked(ini.ReadInteger(kGeneral, QStringLiteral("nAjuster"), 0) != 0);
    imDst->DefinirAjuster(btAjuster->isChecked());
    Optique = LireOptionsOptique(ini);
    Formats = LireOptionEntiere(ini, QStringLiteral("nFormats"));
    if (relais_)
        relais_->formats.store(Lecture().formats);
    // 6. The picture and the tool window; any error here is dropped silently. A picture named
    // on the command line stands in for the saved one when it loads.
    // With the worker, the named picture or else the saved one comes from it once the window
    // is up (see the end).
    const bool enFond =
        anticipation_ != nullptr && !(imageDemarrage_.isEmpty() && FicImage.isEmpty());
    // A decode the worker started before the window, for a picture start-up does not ask for.
    if (relais_ != nullptr && !enFond)
        relais_->Abandonner();
    const std::optional<bool> imageArgument =
        enFond ? std::nullopt
               : ChargerImageDemarrage(*this, imageDemarrage_, erreurImageDemarrage_);
    try {
        if (enFond) {
            fmTraitementImage = nullptr;
        } else if (imageArgument ? *imageArgument : ChargerImage(FicImage)) {
            AfficherTitre();
            CreerFenetreOutils();
            AnticiperVoisins();
        } else {
            fmTraitementImage = nullptr;
        }
    } catch (const std::exception&) {
        fmTraitementImage = nullptr;
    }
    // 7. The focal-length list.
    for (TFoc& lu : LireFocales(ini)) {
        auto enregistrement = std::make_unique<TFoc>(std::move(lu));
        if (enregistrement->Selection == 1)
            ListeFocSel.push_back(enregistrement.get());
        ListeFoc.push_back(std::move(enregistrement));
    }
    // 8. At least two selected focal lengths, or the program ends here.
    if (ListeFocSel.size() < 2) {
        plateforme().MessageStop(
            this, QStringLiteral("Pas assez de focales référencées ou sélectionnées"));
        return false;
    }
    // 9, 10. The zoom range is set without raising tbZoomChange.
    CalculerCadres();
    {
        const QSignalBlocker bloqueur(tbZoom);
        tbZoom->setMinimum(0);
        tbZoom->setMaximum(static_cast<int>(ListeFocSel.size()) - 1);
        tbZoom->setValue(0);
    }
    // 11.
    Modifie = false;
    CadresVisibles = false;
    DeplacementEnCours = false;
    SelectionEnCours = false;
    DecalageX = 0;
    DecalageY = 0;
    // The exit asks to save the picture named on the command line.
    if (imageArgument)
        Modifie = true;
    if (enFond) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        if (imageDemarrage_.isEmpty())
            DemanderImageDemarrage(FicImage, false);
        else
            DemanderImageDemarrage(imageDemarrage_, true);
    }
    // 12. The hand cursor is made on demand by the platform (CurseurApp::Main).
    return true;
}

void TfmMain::DemanderImageDemarrage(const QString& chemin, bool argument) {
    demarrage_ = chemin;
    demarrageArgument_ = argument;
    if (argument)
        ficImageEnregistree_ = FicImage;
    const std::string fichier = VersCheminFs(chemin).toStdString();
    relais_->Viser(fichier, imDst->ajuster());
    anticipation_->Anticiper({{fichier, imDst->ajuster()}}, 0);
}

void TfmMain::ImageDemarragePrete() {
    if (!demarrage_.isEmpty() && anticipation_->Termine(VersCheminFs(demarrage_).toStdString()))
        PoserImageDemarrage();
}

void TfmMain::AttendreImageDemarrage() {
    // The named picture may fail and the saved one be asked for in its place.
    while (!demarrage_.isEmpty())
        PoserImageDemarrage();
}

void TfmMain::PoserImageDemarrageDecodee() {
    while (!demarrage_.isEmpty() && anticipation_->Termine(VersCheminFs(demarrage_).toStdString()))
        PoserImageDemarrage();
}

void TfmMain::PoserImageDemarrage() {
    const QString chemin = demarrage_;
    demarrage_.clear();
    relais_->Viser(std::string(), false);
    const bool montree = std::exchange(approximationMontree_, false);
    // As start-up step 6 would have, errors dropped silently, but for the named picture's;
    // ChargerImage waits for the worker's decode and takes its store, or reads the file when
    // the worker could not.
    try {
        bool chargee = false;
        if (demarrageArgument_) {
            FicImage = ficImageEnregistree_;
            const std::optional<bool> lue =
                ChargerImageDemarrage(*this, chemin, erreurImageDemarrage_);
            if (!lue) {
                // Said once, the window being up; the saved picture stands in, as if no
                // picture had been named.
                plateforme().ErreurStandard(this, erreurImageDemarrage_);
                if (!FicImage.isEmpty()) {
                    DemanderImageDemarrage(FicImage, false);
                    return;
                }
            } else {
                chargee = *lue;
                // The exit asks to save the picture named on the command line.
                Modifie = true;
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
    DefinirPositionZoom(std::min(PositionZoom(), tbZoom->maximum()));
    tbZoomChange();
    AnticiperVoisins();
}

void TfmMain::ApproximationPrete(const std::shared_ptr<ImageAnticipee>& approximation) {
    // Late (the final pixels are in) or of another file: dropped.
    if (demarrage_.isEmpty() || approximationMontree_ ||
        VersCheminFs(demarrage_).toStdString() != approximation->chemin)
        return;
    approximationMontree_ = true;
    FicImage = demarrage_;
    reserve_.echanger(approximation->image);
    AdopterReserve(approximation->infos, std::move(approximation->pyramide), "approximation");
    // The start-up picture's caption and tool window, once: its final pixels only replace these.
    AfficherTitre();
    CreerFenetreOutils();
    CalculerCadres();
    DefinirPositionZoom(std::min(PositionZoom(), tbZoom->maximum()));
    tbZoomChange();
    emit ApproximationDemarrage();
}

void TfmMain::AfficherTitre() {
    QString titre = TitreFenetre(FicImage);
    // A raw file shown through a preview smaller than its sensor: the user is told its size.
    if (InfosPhoto.apercuReduit)
        titre += QStringLiteral(" (aperçu %1 x %2)").arg(imSrc.largeur()).arg(imSrc.hauteur());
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
        if (!demarrage_.isEmpty() && demarrageArgument_) {
            FicImage = demarrage_;
            Modifie = true;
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
    if (!demarrage_.isEmpty()) {
        demarrage_.clear();
        QApplication::restoreOverrideCursor();
    }
    pasEnAttente_.clear();
    voisinsEnAttente_ = false;
    if (anticipation_ != nullptr)
        anticipation_->Vider();
    if (fmTraitementImage != nullptr)
        fmTraitementImage->hide();
}

bool TfmMain::FormClose() {
    if (!Modifie)
        return true;
    if (!plateforme().QuestionOuiNon(this, QStringLiteral("Attention"),
                                     QStringLiteral("Sauvegarder les modifications ?")))
        return true;
    if (FichierIniOuvert == nullptr)
        return true;
    std::vector<const TFoc*> enregistrements;
    enregistrements.reserve(ListeFoc.size());
    for (const auto& r : ListeFoc)
        enregistrements.push_back(r.get());
    try {
        // One atomic replacement of the file: on failure nothing of the save reaches it.
        std::vector<std::pair<QString, QString>> supplementaires = ClesOptique(Optique);
        if (ajusterAEcrire_)
            supplementaires.emplace_back(QStringLiteral("nAjuster"),
                                         QString::number(btAjuster->isChecked() ? 1 : 0));
        if (Formats.aEcrire)
            supplementaires.emplace_back(QStringLiteral("nFormats"),
                                         QString::number(Formats.valeur));
        EnregistrerConfiguration(*FichierIniOuvert, FicImage, CoulCourCadre, CoulAutrCadre,
                                 DelaiAnim, enregistrements, supplementaires);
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
    ListeFocSel.clear();
    ListeFoc.clear();
}

void TfmMain::btFinClick() {
    close();
}

ReglagesParametres TfmMain::ReglagesActuels() const {
    ReglagesParametres actuels;
    actuels.ListeFoc.reserve(ListeFoc.size());
    for (const auto& r : ListeFoc)
        actuels.ListeFoc.push_back(std::make_unique<TFoc>(*r));
    actuels.CoulCourCadre = CoulCourCadre;
    actuels.CoulAutrCadre = CoulAutrCadre;
    actuels.DelaiAnim = DelaiAnim;
    actuels.Optique = Optique;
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
    Modifie = true;
    ListeFocSel.clear();
    ListeFoc = std::move(reglages.ListeFoc);
    for (const auto& r : ListeFoc)
        if (r->Selection == 1)
            ListeFocSel.push_back(r.get());
    Optique = reglages.Optique;
    CalculerCadres();
    {
        const QSignalBlocker bloqueur(tbZoom);
        tbZoom->setMinimum(0);
        tbZoom->setMaximum(static_cast<int>(ListeFocSel.size()) - 1);
    }
    DefinirPositionZoom(0);
    tbZoomChange();
    {
        const QSignalBlocker bloqueur(btCadres);
        btCadres->setChecked(false);
    }
    btCadresClick();
    // The overlay is off by now: the new colours show the next time the frames are drawn.
    CoulCourCadre = reglages.CoulCourCadre;
    CoulAutrCadre = reglages.CoulAutrCadre;
    DelaiAnim = reglages.DelaiAnim;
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

FichierIni& TfmMain::Configuration() {
    if (FichierIniOuvert == nullptr)
        FichierIniOuvert = std::make_unique<FichierIni>(cheminIni_);
    return *FichierIniOuvert;
}

// ---------------------------------------------------------------------------------------------
// Retouching

void TfmMain::LancerOperation(QToolButton* sender) {
    struct Entree {
        QToolButton* TfmTraitementImage::*bouton;
        TOperationImage operation;
    };
    static constexpr Entree kOperations[] = {
        {&TfmTraitementImage::btMiroirHorizontal, &TfmMain::MiroirHorizontal},
        {&TfmTraitementImage::btMiroirVertical, &TfmMain::MiroirVertical},
        {&TfmTraitementImage::btMirageHaut, &TfmMain::MirageHaut},
        {&TfmTraitementImage::btMirageBas, &TfmMain::MirageBas},
        {&TfmTraitementImage::btMirageGauche, &TfmMain::MirageGauche},
        {&TfmTraitementImage::btMirageDroit, &TfmMain::MirageDroit},
        {&TfmTraitementImage::btNoirEtBlanc, &TfmMain::NoirEtBlanc},
        {&TfmTraitementImage::btContrasteLuminosite, &TfmMain::ContrasteLuminosite},
        {&TfmTraitementImage::btEffetsCouleurs, &TfmMain::EffetsCouleurs},
        {&TfmTraitementImage::btAffecterCouleurSi, &TfmMain::AffecterCouleurSi},
        {&TfmTraitementImage::btFiltreFlou, &TfmMain::FiltreFlou},
        {&TfmTraitementImage::btFiltreNet, &TfmMain::FiltreNet},
        {&TfmTraitementImage::btFiltrePerso, &TfmMain::FiltrePerso},
    };
    // A retouch of an approximation would be lost with it: the final pixels first.
    AttendreImageDemarrage();
    if (fmTraitementImage != nullptr && sender != nullptr) {
        for (const Entree& e : kOperations)
            if (fmTraitementImage->*e.bouton == sender) {
                ExecuterOperation(e.operation);
                break;
            }
    }
    // An error above leaves the focus where it is; otherwise it comes back to the zoom bar.
    RendreFocus();
}

void TfmMain::ExecuterOperation(TOperationImage operation) {
    // The operation works on the store's rows in place: whatever can fail (a dialog, a write
    // of the configuration file) comes before its first pixel changes.
    (this->*operation)(imSrc.octetsParLigne(), imSrc.octets());
    imDst->ImageModifiee();
    AfficherVue();
}

void TfmMain::MiroirHorizontal(int OctetsParLigne, std::uint8_t* Tampon) {
    zelvane::MiroirHorizontal(imSrc.largeur(), imSrc.hauteur(), OctetsParLigne, Tampon);
}

void TfmMain::MiroirVertical(int OctetsParLigne, std::uint8_t* Tampon) {
    zelvane::MiroirVertical(imSrc.largeur(), imSrc.hauteur(), OctetsParLigne, Tampon);
}

void TfmMain::MirageHaut(int OctetsParLigne, std::uint8_t* Tampon) {
    zelvane::MirageHaut(imSrc.largeur(), imSrc.hauteur(), OctetsParLigne, Tampon);
}

void TfmMain::MirageBas(int OctetsParLigne, std::uint8_t* Tampon) {
    zelvane::MirageBas(imSrc.largeur(), imSrc.hauteur(), OctetsParLigne, Tampon);
}

void TfmMain::MirageGauche(int OctetsParLigne, std::uint8_t* Tampon) {
    zelvane::MirageGauche(imSrc.largeur(), imSrc.hauteur(), OctetsParLigne, Tampon);
}

void TfmMain::MirageDroit(int OctetsParLigne, std::uint8_t* Tampon) {
    zelvane::MirageDroit(imSrc.largeur(), imSrc.hauteur(), OctetsParLigne, Tampon);
}

void TfmMain::NoirEtBlanc(int OctetsParLigne, std::uint8_t* Tampon) {
    zelvane::NoirEtBlanc(imSrc.largeur(), imSrc.hauteur(), OctetsParLigne, Tampon);
}

// The dialog operations ask for their parameters (and write them to the configuration file)
// before the first pixel changes; a cancelled dialog leaves the picture as it was.
void TfmMain::ContrasteLuminosite(int OctetsParLigne, std::uint8_t* Tampon) {
    if (const auto p = DemanderContrasteLuminosite(this, Configuration()))
        zelvane::ContrasteLuminosite(imSrc.largeur(), imSrc.hauteur(), OctetsParLigne, Tampon, *p);
}

void TfmMain::EffetsCouleurs(int OctetsParLigne, std::uint8_t* Tampon) {
    if (const auto p = DemanderEffetsCouleurs(this))
        zelvane::EffetsCouleurs(imSrc.largeur(), imSrc.hauteur(), OctetsParLigne, Tampon, *p);
}

void TfmMain::AffecterCouleurSi(int OctetsParLigne, std::uint8_t* Tampon) {
    if (const auto p = DemanderAffecterCouleurSi(this, Configuration()))
        zelvane::AffecterCouleurSi(imSrc.largeur(), imSrc.hauteur(), OctetsParLigne, Tampon, *p);
}

void TfmMain::FiltreFlou(int OctetsParLigne, std::uint8_t* Tampon) {
    zelvane::FiltreFlou(imSrc.largeur(), imSrc.hauteur(), OctetsParLigne, Tampon);
    plateforme().Bip();
}

void TfmMain::FiltreNet(int OctetsParLigne, std::uint8_t* Tampon) {
    zelvane::FiltreNet(imSrc.largeur(), imSrc.hauteur(), OctetsParLigne, Tampon);
    plateforme().Bip();
}

void TfmMain::FiltrePerso(int OctetsParLigne, std::uint8_t* Tampon) {
    if (const auto noyau = DemanderFiltrePerso(this, Configuration())) {
        zelvane::FiltrePerso(imSrc.largeur(), imSrc.hauteur(), OctetsParLigne, Tampon, *noyau);
        plateforme().Bip();
    }
}

// ---------------------------------------------------------------------------------------------
// The picture

bool TfmMain::ChargerImage(const QString& nomFichier) {
    if (nomFichier.isEmpty())
        return false;
    FicImage = nomFichier;
    // Decoded into the spare store, swapped in only on success: a failed load leaves the
    // current picture whole, on screen and in the store.
    InfosImage infos;
    Pyramide pyramide;
    LireFichierImage(nomFichier, infos, pyramide);
    AdopterReserve(infos, std::move(pyramide), "image");
    return true;
}

void TfmMain::AdopterReserve(const InfosImage& infos, Pyramide pyramide, const char* chrono) {
    imSrc.echanger(reserve_);
    // The picture left goes at once: one picture costs one store. Unmapped on another thread: a
    // photo-sized store of small pages (see PagesAttendues) takes milliseconds to give back.
    if (reserve_.capacite() >= kOctetsLiberesEnFond) {
        auto partante = std::make_shared<TamponImage>(std::move(reserve_));
        QThreadPool::globalInstance()->start([partante] { partante->liberer(); });
    }
    reserve_.liberer();
    InfosPhoto = infos;
    NoterChrono(chrono);
    imDst->Dimensionner(imSrc.largeur(), imSrc.hauteur());
    if (pyramide.niveaux() > 0) {
        pyramide.Rattacher(imSrc);
        imDst->AdopterPyramide(std::move(pyramide));
    }
    etatVue_ = EtatVue{};
    etatVue_.x0 = 0;
    etatVue_.y0 = 0;
    etatVue_.largeurCrop = imSrc.largeur();
    etatVue_.hauteurCrop = imSrc.hauteur();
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
    if (anticipation_ == nullptr || FicImage.isEmpty())
        return;
    // Asked after the view's next paint (see eventFilter), or soon when the window is hidden.
    voisinsEnAttente_ = true;
    QTimer::singleShot(250, this, [this] { DemanderVoisins(); });
}

void TfmMain::DemanderVoisins() {
    // A step waiting for its picture has the worker to itself.
    if (!voisinsEnAttente_ || !pasEnAttente_.isEmpty())
        return;
    voisinsEnAttente_ = false;
    // The neighbours the navigation buttons would step to, next first; never the picture shown
    // (its store may be retouched: stepping back to it reads the file).
    const QStringList liste = ListerImages(DossierDe(FicImage));
    std::vector<DecodageAnticipe::Demande> demandes;
    for (const SensNavigation sens : {SensNavigation::Suivante, SensNavigation::Precedente}) {
        const Deplacement d = ChoisirImage(liste, FicImage, sens);
        if (d.action == Deplacement::Action::Charger)
            demandes.push_back({VersCheminFs(d.chemin).toStdString(), imDst->ajuster()});
    }
    anticipation_->Anticiper(std::move(demandes), imSrc.capacite());
}

void TfmMain::NouvelleImage(const QString& chemin) {
    // A step waiting for its picture gives way to the one opened now (a drop, say), and the
    // input held for it goes on.
    if (!pasEnAttente_.isEmpty()) {
        pasEnAttente_.clear();
        saisie_->Relacher();
    }
    ArreterAnimation();
    Modifie = true;
    ChargerImage(chemin);
    DecalageX = 0;
    DecalageY = 0;
    CalculerCadres();
    {
        const QSignalBlocker bloqueur(btCadres);
        btCadres->setChecked(false);
    }
    btCadresClick();
    DefinirPositionZoom(0);
    tbZoomChange();
    AfficherTitre();
    // Told once the new picture is on screen; start-up, which loads without this, stays silent.
    SignalerImageTronquee(this, InfosPhoto, FicImage);
    AnticiperVoisins();
}

void TfmMain::btImageClick() {
    AttendreImageDemarrage();
    const QString dossier = QFileInfo(FicImage).absolutePath();
    const QString choisi = plateforme().OuvrirImage(this, FicImage.isEmpty() ? QString() : dossier,
                                                    FicImage, Lecture());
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
    ChargerImage(FicImage);
    AfficherVue();
    SignalerImageTronquee(this, InfosPhoto, FicImage);
}

void TfmMain::btEnregistrerClick() {
    AttendreImageDemarrage();
    EnregistrerVue(*this);
}

void TfmMain::btNavClick(QToolButton* sender) {
    AttendreImageDemarrage();
    if (FicImage.isEmpty())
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
    const Deplacement deplacement =
        NaviguerDossier(FicImage, sens, QLocale(), ExtensionsListees(Lecture()));
    switch (deplacement.action) {
    case Deplacement::Action::Rien:
        break;
    case Deplacement::Action::Bip:
        plateforme().Bip();
        break;
    case Deplacement::Action::Charger:
        // Only a path that differs, letter case included, gets here.
        FicImage = deplacement.chemin;
        Pas(FicImage);
        break;
    }
}

void TfmMain::Pas(const QString& chemin) {
    const std::string fs = VersCheminFs(chemin).toStdString();
    // A single step reads its picture at once, as it always did (from the store decoded ahead,
    // or waiting for the decode). Steps that come faster than decodes (a key held down, or a
    // step while one waits) go through the worker instead, and only the last is decoded whole.
    const bool differe = anticipation_ != nullptr && (toucheRepetee_ || !pasEnAttente_.isEmpty()) &&
                         !anticipation_->Pret(fs) &&
                         anticipation_->Tiendrait(imSrc.capacite(), imDst->ajuster());
    if (!differe) {
        NouvelleImage(chemin);
        return;
    }
    // What a new picture does before its file is read happens now; the picture, the frames and
    // the zoom when the decode arrives (FinirPas). Meanwhile the window shows the picture's
    // name, answers, and holds the user's input for after the swap.
    ArreterAnimation();
    Modifie = true;
    if (pasEnAttente_.isEmpty())
        titreAffiche_ = windowTitle();
    pasEnAttente_ = chemin;
    setWindowTitle(TitreFenetre(chemin));
    saisie_->Retenir();
    // Only this picture is wanted now: a decode of the one skipped over stops in the middle.
    anticipation_->Anticiper({{fs, imDst->ajuster()}}, imSrc.capacite());
}

void TfmMain::FinirPas() {
    if (pasEnAttente_.isEmpty() ||
        !anticipation_->Termine(VersCheminFs(pasEnAttente_).toStdString()))
        return;
    // NouvelleImage ends the wait first: what was held is handed out from the next turn of the
    // event loop, after the swap, or to the message box a failure opens, as it would have been
    // without the wait.
    const QString chemin = pasEnAttente_;
    bool reussi = false;
    Garder(this, [&] {
        NouvelleImage(chemin);
        reussi = true;
    });
    if (!reussi) {
        // As a failed step leaves it: the picture shown and its name stay.
        setWindowTitle(titreAffiche_);
        AnticiperVoisins();
    }
}

bool TfmMain::PasRemplacant(QObject* objet, const QKeyEvent& touche) const {
    const auto* widget = qobject_cast<const QWidget*>(objet);
    if (pasEnAttente_.isEmpty() || touche.type() == QEvent::KeyRelease || widget == nullptr ||
        widget->window() != this || touche.modifiers().testFlag(Qt::ControlModifier) ||
        !touche.modifiers().testFlag(Qt::AltModifier))
        return false;
    SensNavigation sens = SensNavigation::Premiere;
    switch (touche.key()) {
    case Qt::Key_Home:
        break;
    case Qt::Key_Left:
        sens = SensNavigation::Precedente;
        break;
    case Qt::Key_Right:
        sens = SensNavigation::Suivante;
        break;
    case Qt::Key_End:
        sens = SensNavigation::Derniere;
        break;
    default:
        return false;
    }
    // A step to another picture replaces the one waiting; a beep at the folder's end waits
    // its turn, after the picture.
    return NaviguerDossier(FicImage, sens, QLocale(), ExtensionsListees(Lecture())).action ==
           Deplacement::Action::Charger;
}

// ---------------------------------------------------------------------------------------------
// Frames and the zoomed view

int TfmMain::PositionZoom() const {
    return tbZoom->value();
}

void TfmMain::DefinirPositionZoom(int position) {
    const QSignalBlocker bloqueur(tbZoom);
    tbZoom->setValue(position);
}

void TfmMain::CalculerCadres() {
    // The positions: the selected entries of the list, or, when the photo's Exif gives its focal
    // length, the photo itself followed by the longer entries.
    std::vector<TFoc*> selection;
    for (const auto& r : ListeFoc)
        if (r->Selection == 1)
            selection.push_back(r.get());
    const double facteur = Optique.Facteur();
    const std::optional<double> f0 =
        Optique.ReferenceExif()
            ? FocaleReferenceExif(InfosPhoto.focale, InfosPhoto.focale35, facteur)
            : std::nullopt;
    FocaleExif = f0.value_or(0);
    if (f0) {
        FocalePhoto = TFoc{1, TexteFocale(*f0), AngleDeChamp(*f0, facteur).value_or(0)};
        ListeFocSel = {&FocalePhoto};
        for (std::size_t i : FocalesPlusLongues(*f0, selection))
            ListeFocSel.push_back(selection[i]);
    } else {
        ListeFocSel = std::move(selection);
    }
    std::vector<MesureFocale> mesures = Mesures();
    zelvane::CalculerCadres(mesures, imDst->largeurImage(), imDst->hauteurImage(),
                            ModeCadresCourant());
    for (std::size_t i = 0; i < ListeFocSel.size(); ++i) {
        ListeFocSel[i]->MargeX = mesures[i].margeX;
        ListeFocSel[i]->MargeY = mesures[i].margeY;
    }
    {
        const QSignalBlocker bloqueur(tbZoom);
        tbZoom->setMaximum(static_cast<int>(ListeFocSel.size()) - 1);
    }
    AfficherFocale(0);
}

ModeCadres TfmMain::ModeCadresCourant() const {
    return FocaleExif > 0 ? ModeCadres::Optique : Optique.Mode();
}

void TfmMain::AfficherFocale(int index) {
    const TFoc* r = ListeFocSel.at(static_cast<std::size_t>(index));
    stFoc->setText(QStringLiteral("%1mm").arg(r->Focale));
    stAngle->setText(QStringLiteral("%1°").arg(r->Angle));
    AjusterPolice(stFoc);
    AjusterPolice(stAngle);
    AfficherReference(index);
}

void TfmMain::AfficherReference(int index) {
    const int w = imDst->largeurImage();
    const int h = imDst->hauteurImage();
    if (w <= 0 || h <= 0) {
        stReference->clear();
    } else {
        // A frame wider than the photo (a reference longer than the record) still has only the
        // photo's pixels.
        const TFoc* r = ListeFocSel.at(static_cast<std::size_t>(index));
        const auto reste = [](int taille, int marge) {
            return static_cast<int>(std::clamp(taille - 2LL * marge, 0LL, 1LL * taille));
        };
        stReference->setText(TexteReference(FocaleExif > 0, ListeFocSel.at(0)->Focale,
                                            reste(w, r->MargeX), reste(h, r->MargeY)));
    }
    stReference->resize(stReference->sizeHint().width(), 17);
}

void TfmMain::AfficherVue() {
    const TFoc* r = ListeFocSel.at(static_cast<std::size_t>(PositionZoom()));
    BornerDecalage(DecalageX, r->MargeX);
    BornerDecalage(DecalageY, r->MargeY);
    const Recadrage crop = CalculerRecadrage(imDst->largeurImage(), imDst->hauteurImage(),
                                             r->MargeX, r->MargeY, {DecalageX, DecalageY});
    etatVue_ = EtatVue{};
    etatVue_.x0 = crop.x0;
    etatVue_.y0 = crop.y0;
    etatVue_.largeurCrop = crop.largeur;
    etatVue_.hauteurCrop = crop.hauteur;
    imDst->update();
}

void TfmMain::DessinerCadres(int courante) {
    const int w = imDst->largeurImage();
    const int h = imDst->hauteurImage();
    // The overlay is drawn over the whole picture, which the toggle has just shown.
    etatVue_.cadres = true;
    etatVue_.cadresVue.clear();
    for (std::size_t i = 0; i < ListeFocSel.size(); ++i) {
        const TFoc* r = ListeFocSel[i];
        const Rectangle rect =
            RectangleCadre(w, h, r->MargeX, r->MargeY, {DecalageSvgX, DecalageSvgY});
        CadreVue cadre;
        cadre.gauche = rect.gauche;
        cadre.haut = rect.haut;
        cadre.droite = rect.droite;
        cadre.bas = rect.bas;
        cadre.couleur = static_cast<int>(i) == courante ? static_cast<std::uint32_t>(CoulCourCadre)
                                                        : static_cast<std::uint32_t>(CoulAutrCadre);
        etatVue_.cadresVue.push_back(cadre);
    }
    imDst->update();
}

void TfmMain::tbZoomChange() {
    const int p = PositionZoom();
    AfficherFocale(p);
    if (CadresVisibles)
        DessinerCadres(p);
    else
        AfficherVue();
}

void TfmMain::btRecentrerClick() {
    DecalageX = 0;
    DecalageY = 0;
    AfficherVue();
}

void TfmMain::btCadresClick() {
    const bool enfonce = btCadres->isChecked();
    if (fmTraitementImage != nullptr)
        fmTraitementImage->ActiverBoutons(!enfonce);
    btAnimation->setEnabled(!enfonce);
    btRecentrer->setEnabled(!enfonce);
    btRecharger->setEnabled(!enfonce);
    if (enfonce) {
        const int svgP = PositionZoom();
        DecalageSvgX = DecalageX;
        DecalageSvgY = DecalageY;
        DefinirPositionZoom(0);
        tbZoomChange();
        CadresVisibles = true;
        DefinirPositionZoom(svgP);
        tbZoomChange();
    } else {
        CadresVisibles = false;
        DecalageX = DecalageSvgX;
        DecalageY = DecalageSvgY;
        tbZoomChange();
    }
    RendreFocus();
}

// ---------------------------------------------------------------------------------------------
// Animation: a timer drives the steps, so the window repaints and stays usable between them.

void TfmMain::btAnimationClick() {
    if (animation_.enCours)
        return;
    animation_.svgX = DecalageX;
    animation_.svgY = DecalageY;
    animation_.svgP = PositionZoom();
    pnCommandes->setEnabled(false);
    animation_.enCours = true;
    animation_.echap = false;
    animation_.etape = 0;
    animation_.position = 0;
    EtapeSuivante();
}

void TfmMain::EtapeSuivante() {
    DefinirPositionZoom(animation_.position);
    tbZoomChange();
    emit EtapeAnimation(animation_.position);
    // A delay outside what the settings offer is used as the nearest bound, here only.
    animation_.minuterie->start(std::clamp(DelaiAnim, 5, 5000));
    animation_.toucheVue = false;
}

void TfmMain::FinEtape() {
    if (!animation_.enCours)
        return;
    // A modal dialog opened meanwhile pauses the animation until it closes.
    if (QApplication::activeModalWidget() != nullptr) {
        animation_.minuterie->start(std::clamp(DelaiAnim, 5, 5000));
        return;
    }
    if (animation_.echap) {
        ArreterAnimation();
        return;
    }
    // 0, 1, ..., N - 1, N - 2, ..., 1, 0, 1, ...: each end shown once per sweep.
    const int maximum = tbZoom->maximum();
    const int periode = std::max(2 * maximum, 1);
    animation_.etape = (animation_.etape + 1) % periode;
    animation_.position =
        animation_.etape <= maximum ? animation_.etape : periode - animation_.etape;
    EtapeSuivante();
}

void TfmMain::ArreterAnimation() {
    if (!animation_.enCours)
        return;
    animation_.enCours = false;
    animation_.minuterie->stop();
    pnCommandes->setEnabled(true);
    DecalageX = animation_.svgX;
    DecalageY = animation_.svgY;
    DefinirPositionZoom(animation_.svgP);
    tbZoomChange();
    RendreFocus();
}

// ---------------------------------------------------------------------------------------------
// Mouse: pan with the left button, rubber band with the right one.

std::vector<MesureFocale> TfmMain::Mesures() const {
    std::vector<MesureFocale> mesures;
    mesures.reserve(ListeFocSel.size());
    for (const TFoc* r : ListeFocSel)
        mesures.push_back({r->Angle, r->MargeX, r->MargeY,
                           r == &FocalePhoto ? FocaleExif : LireFocale(r->Focale).value_or(0)});
    return mesures;
}

void TfmMain::imDstMouseDown(Qt::MouseButton bouton, int x, int y) {
    if (btCadres->isChecked())
        return;
    const int p = PositionZoom();
    if (bouton == Qt::LeftButton && !SelectionEnCours) {
        if (p > 0) {
            DeplacementEnCours = true;
            plateforme().DefinirCurseur(CurseurApp::Main);
            const std::vector<MesureFocale> mesures = Mesures();
            RapportAngles = zelvane::RapportAngles(mesures, p, ModeCadresCourant());
            const AncreDeplacement ancre =
                DebuterDeplacement(RapportAngles, x, y, Decalage{DecalageX, DecalageY});
            OrigineX = ancre.origineX;
            OrigineY = ancre.origineY;
        }
    } else if (bouton == Qt::RightButton && !DeplacementEnCours) {
        SelectionEnCours = true;
        plateforme().DefinirCurseur(CurseurApp::Croix);
        // Moves and the release reach the view even outside it: Qt grabs the mouse for the
        // widget that got the press.
        const Bande bande = DebuterBande(x, y);
        SelX1 = bande.x1;
        SelY1 = bande.y1;
        SelX2 = bande.x2;
        SelY2 = bande.y2;
    }
}

void TfmMain::DessinerBande(bool visible) {
    etatVue_.bande = visible;
    etatVue_.bx1 = SelX1;
    etatVue_.by1 = SelY1;
    etatVue_.bx2 = SelX2;
    etatVue_.by2 = SelY2;
    imDst->update();
}

void TfmMain::imDstMouseMove(int x, int y) {
    if (DeplacementEnCours) {
        AncreDeplacement ancre;
        ancre.rapportAngles = RapportAngles;
        ancre.origineX = OrigineX;
        ancre.origineY = OrigineY;
        const Decalage d = DecalageDeplacement(ancre, x, y);
        DecalageX = d.x;
        DecalageY = d.y;
        AfficherVue();
    } else if (SelectionEnCours) {
        Bande bande{SelX1, SelY1, SelX2, SelY2};
        EtendreBande(bande, x, imDst->largeurImage(), imDst->hauteurImage());
        SelX2 = bande.x2;
        SelY2 = bande.y2;
        DessinerBande(true);
    }
}

void TfmMain::imDstMouseUp(Qt::MouseButton bouton, int, int) {
    if (DeplacementEnCours) {
        DeplacementEnCours = false;
        plateforme().DefinirCurseur(CurseurApp::Defaut);
    } else if (SelectionEnCours) {
        SelectionEnCours = false;
        plateforme().DefinirCurseur(CurseurApp::Defaut);
        DessinerBande(false);
        if (BandeAssezLarge(Bande{SelX1, SelY1, SelX2, SelY2}) && bouton != Qt::MiddleButton)
            SelectionnerFocale();
    }
}

void TfmMain::SelectionnerFocale() {
    const std::vector<MesureFocale> mesures = Mesures();
    const ChoixFocale choix = zelvane::SelectionnerFocale(
        mesures, PositionZoom(), imDst->largeurImage(), Bande{SelX1, SelY1, SelX2, SelY2},
        Decalage{DecalageX, DecalageY}, ModeCadresCourant());
    if (choix.bip) {
        plateforme().Bip();
        return;
    }
    DecalageX = choix.decalage.x;
    DecalageY = choix.decalage.y;
    DefinirPositionZoom(choix.position);
    tbZoomChange();
}

// ---------------------------------------------------------------------------------------------
// Keyboard

bool TfmMain::eventFilter(QObject* objet, QEvent* evenement) {
    const QEvent::Type type = evenement->type();
    if (voisinsEnAttente_ && objet == imDst && type == QEvent::Paint)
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
    if (animation_.enCours) {
        // Between two steps, the first key pressed is the one the animation checks: Escape
        // ends it after the step, any other key is used up. Keys after it act as usual.
        if (!animation_.toucheVue) {
            animation_.toucheVue = true;
            if (touche->key() == Qt::Key_Escape)
                animation_.echap = true;
            return true;
        }
        if (touche->key() == Qt::Key_Escape)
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
    if (touche == Qt::Key_Escape && SelectionEnCours)
        imDstMouseUp(Qt::MiddleButton, 0, 0);
    if (modificateurs.testFlag(Qt::ControlModifier) && touche == Qt::Key_S) {
        btEnregistrerClick();
        return true;
    }
    if (modificateurs.testFlag(Qt::ControlModifier)) {
        int dx = 0;
        int dy = 0;
        switch (touche) {
        case Qt::Key_PageUp:
            dy = 65535;
            break;
        case Qt::Key_PageDown:
            dy = -65535;
            break;
        case Qt::Key_End:
            dx = -65535;
            break;
        case Qt::Key_Home:
            dx = 65535;
            break;
        case Qt::Key_Left:
            dx = 32;
            break;
        case Qt::Key_Up:
            dy = 32;
            break;
        case Qt::Key_Right:
            dx = -32;
            break;
        case Qt::Key_Down:
            dy = -32;
            break;
        default:
            return false;
        }
        if (!btCadres->isChecked() && PositionZoom() > 0) {
            const Decalage d = DeplacerDecalage({DecalageX, DecalageY}, dx, dy);
            DecalageX = d.x;
            DecalageY = d.y;
            AfficherVue();
        }
        return true;
    }
    if (modificateurs.testFlag(Qt::AltModifier)) {
        QToolButton* bouton = nullptr;
        switch (touche) {
        case Qt::Key_Home:
            bouton = btNavPrem;
            break;
        case Qt::Key_Left:
            bouton = btNavPrec;
            break;
        case Qt::Key_Right:
            bouton = btNavSuiv;
            break;
        case Qt::Key_End:
            bouton = btNavDern;
            break;
        default:
            return false;
        }
        btNavClick(bouton);
        // Used up here: a focused zoom bar would otherwise move on Alt + arrows.
        return true;
    }
    if (modificateurs == Qt::NoModifier && tbZoom->hasFocus()) {
        // The zoom bar moves toward the longer focal lengths with Right, Down and Page Down,
        // back with Left, Up and Page Up, whatever the style's own idea of vertical keys.
        switch (touche) {
        case Qt::Key_Down:
            tbZoom->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            return true;
        case Qt::Key_Up:
            tbZoom->triggerAction(QAbstractSlider::SliderSingleStepSub);
            return true;
        case Qt::Key_PageDown:
            tbZoom->triggerAction(QAbstractSlider::SliderPageStepAdd);
            return true;
        case Qt::Key_PageUp:
            tbZoom->triggerAction(QAbstractSlider::SliderPageStepSub);
            return true;
        default:
            break;
        }
    }
    return false;
}

void TfmMain::RendreZone(int x, int y, int w, int h, std::uint32_t* dest, int pas, double echelle,
                         Pyramide& pyramide) const {
    if (imSrc.vide()) {
        for (int j = 0; j < h; ++j)
            std::fill(dest + static_cast<std::ptrdiff_t>(j) * pas,
                      dest + static_cast<std::ptrdiff_t>(j) * pas + w, 0xFFF0F0F0u);
        return;
    }
    EtatVue etat = etatVue_;
    etat.echelle = echelle;
    // The reduced copies are made at the first reduced paint of a picture.
    if (echelle < 1 && !pyramide.PreparePour(imSrc))
        pyramide.Preparer(imSrc);
    RendreVue(imSrc, etat, x, y, w, h, dest,
              static_cast<std::ptrdiff_t>(pas) * static_cast<std::ptrdiff_t>(sizeof(std::uint32_t)),
              &pyramide);
}

// Fitted view or 1:1: the same picture, frames and offsets, only the scale changes.
void TfmMain::btAjusterClick() {
    Modifie = true;
    ajusterAEcrire_ = true;
    imDst->DefinirAjuster(btAjuster->isChecked());
    tbZoom->setFocus();
}

} // namespace zelvane

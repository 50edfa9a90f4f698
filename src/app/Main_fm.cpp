#include "app/Main_fm.h"

#include "app/Plateforme.h"
#include "app/Ressources.h"
#include "app/VueImage.h"
#include "core/FichierIni.h"
#include "core/Geometrie.h"
#include "core/ListeImages.h"
#include "core/Version.h"
#include "imaging/LecteurImage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace zelvane {

TfmMain* fmMain = nullptr;

namespace {

const QString kGeneral = QStringLiteral("GENERAL");
const QString kSpecifications = QStringLiteral("SPECIFICATIONS");

} // namespace

TfmMain::TfmMain(const QString& cheminIni, QWidget* parent)
    : QWidget(parent), cheminIni_(cheminIni) {
    fmMain = this;
    ConstruireFenetre();
}

TfmMain::~TfmMain() {
    FormDestroy();
    if (fmMain == this)
        fmMain = nullptr;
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
    imDst->DefinirRendu([this](int x, int y, int w, int h, std::uint32_t* dest, int pas) {
        RendreZone(x, y, w, h, dest, pas);
    });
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
    for (QToolButton* nav : {btNavPrem, btNavPrec, btNavSuiv, btNavDern})
        connect(nav, &QToolButton::clicked, this,
                [this, nav] { Garder(this, [&] { btNavClick(nav); }); });

    tbZoom->setFocus();
}

QToolButton* TfmMain::Bouton(int x, int largeur, const QString& legende, int picto) {
    auto* bouton = new QToolButton(pnCommandes);
    bouton->setGeometry(x, 8, largeur, 25);
    bouton->setAutoRaise(true);
    bouton->setFocusPolicy(Qt::NoFocus);
    bouton->setIcon(Icone(static_cast<Picto>(picto)));
    bouton->setIconSize(QSize(16, 16));
    if (!legende.isEmpty()) {
        bouton->setText(legende);
        bouton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    return bouton;
}

// ---------------------------------------------------------------------------------------------
// Start-up, closing, destruction

bool TfmMain::FormCreate() {
    // 1. The configuration file beside the executable.
    if (cheminIni_.isEmpty())
        cheminIni_ = QCoreApplication::applicationDirPath() + QStringLiteral("/Zelvane.INI");
    FichierIniOuvert = std::make_unique<FichierIni>(cheminIni_);
    FichierIni& ini = *FichierIniOuvert;
    // 2. The two lists start empty.
    ListeFocSel.clear();
    ListeFoc.clear();
    // 3, 4.
    FicImage = ini.ReadString(kGeneral, QStringLiteral("cFicImage"), QString());
    AfficherTitre();
    // 5. No range check.
    CoulCourCadre = ini.ReadInteger(kGeneral, QStringLiteral("nCoulCourCadre"), 255);
    CoulAutrCadre = ini.ReadInteger(kGeneral, QStringLiteral("nCoulAutrCadre"), 16777215);
    DelaiAnim = ini.ReadInteger(kGeneral, QStringLiteral("nDelaiAnim"), 50);
    // 6. The picture and the tool window; any error here is dropped silently.
    try {
        if (ChargerImage(FicImage)) {
            AfficherTitre();
            CreerFenetreOutils();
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
        plateforme().MessageStop(this,
                                 QStringLiteral("Pas assez de focales référencées ou sélectionnées"));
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
    // 12. The hand cursor is made on demand by the platform (CurseurApp::Main).
    return true;
}

void TfmMain::AfficherTitre() {
    setWindowTitle(QStringLiteral("Zelvane, version %1 - [%2]")
                       .arg(QString::fromLatin1(kVersion), FicImage));
}

void TfmMain::closeEvent(QCloseEvent* event) {
    bool fermer = true;
    Garder(this, [&] { fermer = FormClose(); });
    if (fermer)
        event->accept();
    else
        event->ignore();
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
        EnregistrerConfiguration(*FichierIniOuvert, FicImage, CoulCourCadre, CoulAutrCadre,
                                 DelaiAnim, enregistrements);
    } catch (const std::exception& e) {
        plateforme().ErreurStandard(this, QString::fromUtf8(e.what()));
        return false; // the window stays open and Modifie stays set
    }
    FichierIniOuvert.reset();
    return true;
}

void TfmMain::FormDestroy() {
    // The tool window is a child of this window: Qt frees it with us.
    fmTraitementImage = nullptr;
    ListeFocSel.clear();
    ListeFoc.clear();
}

void TfmMain::btFinClick() { close(); }

void TfmMain::btParametresClick() {
    // The settings dialog comes with its own unit; until then the button does nothing.
}

void TfmMain::CreerFenetreOutils() {
    // The tool window comes with its own unit; until then there is none.
    fmTraitementImage = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The picture

bool TfmMain::ChargerImage(const QString& nomFichier) {
    if (nomFichier.isEmpty())
        return false;
    FicImage = nomFichier;
    // Decoded into the spare store, swapped in only on success: a failed load leaves the
    // current picture whole, on screen and in the store.
    LireImage(QFile::encodeName(nomFichier).toStdString(), reserve_);
    imSrc.echanger(reserve_);
    imDst->Dimensionner(imSrc.largeur(), imSrc.hauteur());
    etatVue_ = EtatVue{};
    etatVue_.x0 = 0;
    etatVue_.y0 = 0;
    etatVue_.largeurCrop = imSrc.largeur();
    etatVue_.hauteurCrop = imSrc.hauteur();
    imDst->update();
    // The store always holds 24 bits per pixel.
    btRecharger->setEnabled(true);
    return true;
}

void TfmMain::NouvelleImage(const QString& chemin) {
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
}

void TfmMain::btImageClick() {
    const QString dossier = QFileInfo(FicImage).absolutePath();
    const QString choisi = plateforme().OuvrirImage(this, FicImage.isEmpty() ? QString() : dossier,
                                                    FicImage);
    if (choisi.isEmpty())
        return;
    NouvelleImage(choisi);
}

void TfmMain::btRechargerClick() {
    ChargerImage(FicImage);
    AfficherVue();
}

void TfmMain::btNavClick(QToolButton* sender) {
    if (FicImage.isEmpty())
        return;
    const QString ancien = FicImage;
    const int separateur = FicImage.lastIndexOf(QLatin1Char('/'));
    const QString dossier = FicImage.left(separateur + 1);
    const QStringList liste = ListerImages(dossier);
    const int i = IndiceSansCasse(liste, FicImage);
    const int n = static_cast<int>(liste.size());
    if (i < 0)
        return;
    if (sender == btNavPrem) {
        FicImage = liste.at(0);
    } else if (sender == btNavPrec) {
        if (i > 0)
            FicImage = liste.at(i - 1);
        else
            plateforme().Bip();
    } else if (sender == btNavSuiv) {
        if (i < n - 1)
            FicImage = liste.at(i + 1);
        else
            plateforme().Bip();
    } else if (sender == btNavDern) {
        FicImage = liste.at(n - 1);
    }
    if (FicImage != ancien)
        NouvelleImage(FicImage);
}

// ---------------------------------------------------------------------------------------------
// Frames and the zoomed view

int TfmMain::PositionZoom() const { return tbZoom->value(); }

void TfmMain::DefinirPositionZoom(int position) {
    const QSignalBlocker bloqueur(tbZoom);
    tbZoom->setValue(position);
}

void TfmMain::CalculerCadres() {
    TFoc* ref = ListeFocSel.at(0);
    ref->MargeX = 0;
    ref->MargeY = 0;
    const int a0 = ref->Angle;
    AfficherFocale(0);
    const int w = imDst->largeurImage();
    const int h = imDst->hauteurImage();
    for (std::size_t i = 1; i < ListeFocSel.size(); ++i) {
        TFoc* r = ListeFocSel[i];
        r->MargeX = CalculerMarge(w, a0, r->Angle);
        r->MargeY = CalculerMarge(h, a0, r->Angle);
    }
}

void TfmMain::AfficherFocale(int index) {
    const TFoc* r = ListeFocSel.at(static_cast<std::size_t>(index));
    stFoc->setText(QStringLiteral("%1mm").arg(r->Focale));
    stAngle->setText(QStringLiteral("%1°").arg(r->Angle));
}

void TfmMain::AfficherVue() {
    const TFoc* r = ListeFocSel.at(static_cast<std::size_t>(PositionZoom()));
    BornerDecalage(DecalageX, r->MargeX);
    BornerDecalage(DecalageY, r->MargeY);
    const int w = imDst->largeurImage();
    const int h = imDst->hauteurImage();
    etatVue_ = EtatVue{};
    etatVue_.x0 = r->MargeX - DecalageX;
    etatVue_.y0 = r->MargeY - DecalageY;
    etatVue_.largeurCrop = w - 2 * r->MargeX;
    etatVue_.hauteurCrop = h - 2 * r->MargeY;
    imDst->update();
}

void TfmMain::DessinerCadres(int courante) {
    const int w = imDst->largeurImage();
    const int h = imDst->hauteurImage();
    etatVue_.cadres.clear();
    for (std::size_t i = 0; i < ListeFocSel.size(); ++i) {
        const TFoc* r = ListeFocSel[i];
        CadreVue cadre;
        cadre.gauche = r->MargeX - DecalageSvgX;
        cadre.haut = r->MargeY - DecalageSvgY;
        cadre.droite = w - r->MargeX - DecalageSvgX;
        cadre.bas = h - r->MargeY - DecalageSvgY;
        cadre.couleur = static_cast<int>(i) == courante ? static_cast<std::uint32_t>(CoulCourCadre)
                                                        : static_cast<std::uint32_t>(CoulAutrCadre);
        etatVue_.cadres.push_back(cadre);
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
    // The tool window follows once it exists.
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
    tbZoom->setFocus();
}

void TfmMain::btAnimationClick() {
    // The animation comes with the mouse and keyboard commands.
}

void TfmMain::RendreZone(int x, int y, int w, int h, std::uint32_t* dest, int pas) const {
    if (imSrc.vide()) {
        for (int j = 0; j < h; ++j)
            std::fill(dest + static_cast<std::ptrdiff_t>(j) * pas,
                      dest + static_cast<std::ptrdiff_t>(j) * pas + w, 0xFFF0F0F0u);
        return;
    }
    RendreVue(imSrc, etatVue_, x, y, w, h, dest, pas);
}

} // namespace zelvane

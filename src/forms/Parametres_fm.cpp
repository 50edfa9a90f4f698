#include "forms/Parametres_fm.h"

#include "base/Erreur.h"
#include "core/Entier.h"
#include "core/FichierIni.h"
#include "core/Optique.h"
#include "forms/ParametresCouleurs.h"
#include "forms/ParametresPictos.h"
#include "widgets/OutilsDialogue.h"
#include "widgets/Plateforme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>
#include <optional>

namespace zelvane {

namespace {

// The first column's width (its controls end 7 pixels before it) and the dialog's height, as
// they were drawn; the second column is as wide.
constexpr int kLargeurColonne = 208;
constexpr int kHauteur = 533;

// An angle as the user typed it, read with the user's locale: a whole number, blanks around it
// allowed. Anything else is refused.
std::optional<int> LireAngle(const QString& texte) {
    bool ok = false;
    const int valeur = QLocale::system().toInt(texte.trimmed(), &ok);
    if (!ok)
        return std::nullopt;
    return valeur;
}

// True when nothing is left of the text once blanks and control characters are taken off both
// ends.
bool EstVide(const QString& texte) {
    return std::all_of(texte.begin(), texte.end(),
                       [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; });
}

// A switch as its box shows it; a box left as it was keeps the value read, whatever it was.
void RemettreCase(OptionEntiere& option, const QCheckBox& caseACocher) {
    const bool coche = caseACocher.isChecked();
    if (coche != (option.valeur == 1))
        option.Changer(coche ? 1 : 0);
}

} // namespace

TfmParametres::TfmParametres(QWidget* parent, const ReglagesParametres& actuels, FichierIni* ini)
    : QDialog(parent), ini_(ini) {
    setObjectName(QStringLiteral("fmParametres"));
    ConstruireFenetre();
    FormCreate(actuels);
}

TfmParametres::~TfmParametres() {
    // FormDestroy: the working list goes with the dialog (after a hand-over it is empty, the
    // main window owns its records). The controls are taken down first, while the list they
    // show still exists, and tell this dialog nothing on their way out.
    for (QObject* enfant : findChildren<QObject*>())
        enfant->disconnect(this);
    delete grFoc;
    grFoc = nullptr;
}

void TfmParametres::ConstruireFenetre() {
    setWindowTitle(QStringLiteral("Paramètres"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFont(QFont(QApplication::font().family(), 8));
    // Two columns as high as the first one was drawn.
    setFixedSize(kGaucheColonne + kLargeurColonne, kHauteur);
    if (const QScreen* ecran = parentWidget() != nullptr ? parentWidget()->screen() : screen())
        move(ecran->availableGeometry().center() - QPoint(width() / 2, height() / 2));

    const auto relier = [this](QAbstractButton* bouton, void (TfmParametres::*gestionnaire)()) {
        connect(bouton, &QAbstractButton::clicked, this,
                [this, gestionnaire] { Garder(this, [&] { (this->*gestionnaire)(); }); });
    };
    const auto bouton = [](QWidget* parent, const QRect& place, const QString& legende,
                           PictoParametres picto) {
        auto* b = new QPushButton(IconeParametres(picto), legende, parent);
        b->setIconSize(QSize(16, 16));
        b->setGeometry(place);
        return b;
    };

    // The focal lengths.
    gbFoc = new QGroupBox(QStringLiteral("&Focales"), this);
    gbFoc->setObjectName(QStringLiteral("gbFoc"));
    gbFoc->setGeometry(8, 0, 193, 353);

    grFoc = new GrilleFocales(gbFoc);
    grFoc->setObjectName(QStringLiteral("grFoc"));
    grFoc->setGeometry(8, 16, 177, 201);
    modele_ = new ModeleFocales(ListeFocTravail, *this, this);
    grFoc->setModel(modele_);
    connect(grFoc, &GrilleFocales::finEditionLigne, this,
            [this](int ligne) { Garder(this, [&] { grFocEndRowEdit(ligne); }); });

    stDe = new QLabel(QStringLiteral("D&e :"), gbFoc);
    stDe->setObjectName(QStringLiteral("stDe"));
    stDe->setGeometry(8, 224, 24, 21);
    cbDe = new QComboBox(gbFoc);
    cbDe->setObjectName(QStringLiteral("cbDe"));
    cbDe->setGeometry(32, 224, 49, 21);
    stDe->setBuddy(cbDe);
    stA = new QLabel(QStringLiteral("à :"), gbFoc);
    stA->setObjectName(QStringLiteral("stA"));
    stA->setGeometry(88, 224, 16, 21);
    cbA = new QComboBox(gbFoc);
    cbA->setObjectName(QStringLiteral("cbA"));
    cbA->setGeometry(104, 224, 49, 21);

    // A flat button that never takes the focus, so it leaves an edit in the grid as it is.
    btSelectPlage = new QToolButton(gbFoc);
    btSelectPlage->setObjectName(QStringLiteral("btSelectPlage"));
    btSelectPlage->setGeometry(160, 224, 25, 25);
    btSelectPlage->setAutoRaise(true);
    btSelectPlage->setFocusPolicy(Qt::NoFocus);
    btSelectPlage->setIcon(IconeParametres(PictoParametres::CaseCochee));
    btSelectPlage->setIconSize(QSize(16, 16));
    relier(btSelectPlage, &TfmParametres::btSelectPlageClick);

    btToutes = bouton(gbFoc, QRect(8, 256, 81, 25), QStringLiteral("&Toutes"),
                      PictoParametres::CaseCochee);
    btToutes->setObjectName(QStringLiteral("btToutes"));
    btAucunes = bouton(gbFoc, QRect(104, 256, 81, 25), QStringLiteral("Au&cune"),
                       PictoParametres::CaseVide);
    btAucunes->setObjectName(QStringLiteral("btAucunes"));
    for (QPushButton* b : {btToutes, btAucunes})
        connect(b, &QPushButton::clicked, this,
                [this, b] { Garder(this, [&] { btToutesAucuneClick(b); }); });
    btAjouter = bouton(gbFoc, QRect(8, 288, 81, 25), QStringLiteral("A&jouter"),
                       PictoParametres::NouvelleFeuille);
    btAjouter->setObjectName(QStringLiteral("btAjouter"));
    relier(btAjouter, &TfmParametres::btAjouterClick);
    btSupprimer = bouton(gbFoc, QRect(104, 288, 81, 25), QStringLiteral("&Supprimer"),
                         PictoParametres::Suppression);
    btSupprimer->setObjectName(QStringLiteral("btSupprimer"));
    relier(btSupprimer, &TfmParametres::btSupprimerClick);
    btRestaurerSvg = bouton(gbFoc, QRect(8, 320, 177, 25),
                            QStringLiteral("&Restaurer la sauvegarde"), PictoParametres::Disquette);
    btRestaurerSvg->setObjectName(QStringLiteral("btRestaurerSvg"));
    relier(btRestaurerSvg, &TfmParametres::btRestaurerSvgClick);

    // The frame colours.
    gbCouleurs = new QGroupBox(QStringLiteral("Cou&leurs"), this);
    gbCouleurs->setObjectName(QStringLiteral("gbCouleurs"));
    gbCouleurs->setGeometry(8, 360, 193, 97);
    lbCouleurs = new QListWidget(gbCouleurs);
    lbCouleurs->setObjectName(QStringLiteral("lbCouleurs"));
    lbCouleurs->setGeometry(8, 16, 177, 33);
    lbCouleurs->addItems({QStringLiteral("Cadre sélectionné"), QStringLiteral("Autres cadres")});
    lbCouleurs->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lbCouleurs->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(lbCouleurs, &QListWidget::currentRowChanged, this,
            [this] { Garder(this, [this] { lbCouleursClick(); }); });
    cgCouleurs = new GrilleCouleurs(CouleursGrille, gbCouleurs);
    cgCouleurs->setObjectName(QStringLiteral("cgCouleurs"));
    cgCouleurs->setGeometry(8, 56, 176, 32);
    connect(cgCouleurs, &GrilleCouleurs::MarqueChangee, this,
            [this] { Garder(this, [this] { cgCouleursChange(); }); });

    // The animation delay.
    stDelaiAnim = new QLabel(QStringLiteral("&Délai animation (en ms) :"), this);
    stDelaiAnim->setObjectName(QStringLiteral("stDelaiAnim"));
    edDelaiAnim = new ChampEntier(5, 5000, this);
    edDelaiAnim->setObjectName(QStringLiteral("edDelaiAnim"));
    edDelaiAnim->setSingleStep(5);
    {
        // The caption ends where the field begins (16 + 115, 136 + 57). A font wider than the
        // one these places were drawn for moves the caption left, then the field right, rather
        // than cut the text or "5000".
        const int texte =
            stDelaiAnim->fontMetrics().size(Qt::TextShowMnemonic, stDelaiAnim->text()).width();
        const int gauche = std::clamp(131 - texte, 8, 16);
        const int champ = std::max(136, gauche + texte + 1);
        const int largeur = std::max(std::min(57, 201 - champ),
                                     std::min(edDelaiAnim->sizeHint().width(), 204 - champ));
        stDelaiAnim->setGeometry(gauche, 464, champ - 1 - gauche, 22);
        edDelaiAnim->setGeometry(champ, 464, largeur, 22);
    }
    stDelaiAnim->setBuddy(edDelaiAnim);

    ConstruireColonne();

    // OK and Annuler.
    pnCommandes = new QFrame(this);
    pnCommandes->setObjectName(QStringLiteral("pnCommandes"));
    pnCommandes->setFrameShape(QFrame::NoFrame);
    pnCommandes->setGeometry(0, height() - 41, width(), 41);
    btOK = new QPushButton(QStringLiteral("&OK"), pnCommandes);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setGeometry(32, 8, 81, 25);
    btOK->setDefault(true);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    btCancel = new QPushButton(QStringLiteral("&Annuler"), pnCommandes);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setGeometry(120, 8, 81, 25);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    grFoc->setFocus();
}

QRect TfmParametres::PlacerDansColonne(int hauteur, int retrait, int ecart) {
    const int haut = basColonne_ + ecart;
    basColonne_ = haut + hauteur;
    // As the first column's controls end: 7 pixels before the column's right edge.
    return {kGaucheColonne + retrait, haut, kLargeurColonne - 7 - retrait, hauteur};
}

void TfmParametres::ConstruireColonne() {
    // Level with the first column's group box frame.
    basColonne_ = 8;
    ckCadresExacts = new QCheckBox(QStringLiteral("Cadres e&xacts (optique)"), this);
    ckCadresExacts->setObjectName(QStringLiteral("ckCadresExacts"));
    ckCadresExacts->setGeometry(PlacerDansColonne(17, 16, 0));
    ckFocaleExif = new QCheckBox(QStringLiteral("Focale de la &photo (Exif)"), this);
    ckFocaleExif->setObjectName(QStringLiteral("ckFocaleExif"));
    ckFocaleExif->setGeometry(PlacerDansColonne(17, 16));
    stCapteur = new QLabel(QStringLiteral("Capte&ur :"), this);
    stCapteur->setObjectName(QStringLiteral("stCapteur"));
    cbCapteur = new QComboBox(this);
    cbCapteur->setObjectName(QStringLiteral("cbCapteur"));
    {
        const QRect ligne = PlacerDansColonne(21, 16, 5);
        stCapteur->setGeometry(ligne.x(), ligne.y(), 56, ligne.height());
        cbCapteur->setGeometry(ligne.adjusted(56, 0, 0, 0));
    }
    cbCapteur->addItems(NomsCapteurs());
    cbCapteur->view()->setMinimumWidth(cbCapteur->view()->sizeHintForColumn(0) + 8);
    stCapteur->setBuddy(cbCapteur);
    btCalculerAngles = new QPushButton(QStringLiteral("Calculer les an&gles"), this);
    btCalculerAngles->setObjectName(QStringLiteral("btCalculerAngles"));
    btCalculerAngles->setGeometry(PlacerDansColonne(25, 8, 5));
    connect(btCalculerAngles, &QPushButton::clicked, this,
            [this] { Garder(this, [this] { btCalculerAnglesClick(); }); });

    // The picture kinds, apart from the optics.
    ckFormats = new QCheckBox(tr("Tous les formats d'&image"), this);
    ckFormats->setObjectName(QStringLiteral("ckFormats"));
    ckFormats->setGeometry(PlacerDansColonne(17, 16, 11));
}

void TfmParametres::FormCreate(const ReglagesParametres& actuels) {
    // 1, 2. A copy of every record, selected or not; the grid has one row for each.
    ModeleFocales::Liste copie;
    copie.reserve(actuels.ListeFoc.size());
    for (const auto& r : actuels.ListeFoc) {
        auto enregistrement = std::make_unique<TFoc>();
        enregistrement->Selection = r->Selection;
        enregistrement->Focale = r->Focale;
        enregistrement->Angle = r->Angle;
        copie.push_back(std::move(enregistrement));
    }
    modele_->Remplacer(std::move(copie));
    // 3.
    ColorerLignes();
    RemplirPlages();
    // 4, 5.
    Couleurs[0] = actuels.CoulCourCadre;
    Couleurs[1] = actuels.CoulAutrCadre;
    {
        const QSignalBlocker bloqueur(lbCouleurs);
        lbCouleurs->setCurrentRow(0);
    }
    lbCouleursClick();
    // 6. The field keeps the delay within its range.
    edDelaiAnim->setValue(actuels.DelaiAnim);
    // Optics.
    optique_ = actuels.Optique;
    ckCadresExacts->setChecked(optique_.cadresExacts.valeur == 1);
    ckFocaleExif->setChecked(optique_.focaleExif.valeur == 1);
    cbCapteur->setCurrentIndex(optique_.capteur.valeur);
    formats_ = actuels.Formats;
    ckFormats->setChecked(formats_.valeur == 1);
}

// ---------------------------------------------------------------------------------------------
// The grid

QVariant TfmParametres::grFocCellLoaded(int colonne, int ligne) const {
    const TFoc& r = *ListeFocTravail.at(static_cast<std::size_t>(ligne));
    switch (colonne) {
    case kColSelection:
        return r.Selection;
    case kColFocale:
        return r.Focale;
    case kColAngle:
        return QString::number(r.Angle);
    default:
        return {};
    }
}

void TfmParametres::grFocCellEdit(int colonne, int ligne, bool coche) {
    if (colonne != kColSelection)
        return;
    ListeFocTravail.at(static_cast<std::size_t>(ligne))->Selection = coche ? 1 : 0;
    ColorerLignes();
}

void TfmParametres::grFocEndCellEdit(int colonne, int ligne, const QString& texte) {
    TFoc& r = *ListeFocTravail.at(static_cast<std::size_t>(ligne));
    if (colonne == kColFocale) {
        r.Focale = texte;
    } else if (colonne == kColAngle) {
        const std::optional<int> angle = LireAngle(texte);
        if (!angle)
            throw Erreur("Conversion de type variant incorrecte");
        r.Angle = *angle;
    }
}

void TfmParametres::grFocEndRowEdit(int) {
    // Sorted only while every focal text reads as a whole number.
    const bool numeriques =
        std::all_of(ListeFocTravail.begin(), ListeFocTravail.end(),
                    [](const auto& r) { return ConvertirEntier(r->Focale).has_value(); });
    if (!numeriques)
        return;
    modele_->Trier([](const TFoc& a, const TFoc& b) { return ComparerFoc(a, b) < 0; });
    ColorerLignes();
}

void TfmParametres::ColorerLignes() {
    // Each row's colour follows the record it shows (black when selected, silver otherwise):
    // the grid only has to ask again.
    modele_->Redessiner();
}

int TfmParametres::ComparerFoc(const TFoc& a, const TFoc& b) {
    const int va = ConvertirEntier(a.Focale).value_or(0);
    const int vb = ConvertirEntier(b.Focale).value_or(0);
    return va < vb ? -1 : (va > vb ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------
// Range selection, Toutes, Aucune

void TfmParametres::RemplirPlages() {
    cbDe->clear();
    cbA->clear();
    for (const auto& r : ListeFocTravail) {
        cbDe->addItem(r->Focale);
        cbA->addItem(r->Focale);
    }
    if (!ListeFocTravail.empty()) {
        cbDe->setCurrentIndex(0);
        cbA->setCurrentIndex(cbA->count() - 1);
    }
}

int TfmParametres::IndiceFocale(const QString& texte) const {
    for (std::size_t i = 0; i < ListeFocTravail.size(); ++i)
        if (ListeFocTravail[i]->Focale == texte)
            return static_cast<int>(i);
    return -1;
}

void TfmParametres::btSelectPlageClick() {
    const int n = static_cast<int>(ListeFocTravail.size());
    const int de = cbDe->currentIndex();
    const int a = cbA->currentIndex();
    if (n == 0 || de < 0 || de >= n || a < 0 || a >= n)
        return;
    // The range goes by the records now at the chosen positions, each found again by its text:
    // a range ending on the second of two equal texts ends at the first.
    const int debut = IndiceFocale(ListeFocTravail[static_cast<std::size_t>(de)]->Focale);
    const int fin = IndiceFocale(ListeFocTravail[static_cast<std::size_t>(a)]->Focale);
    for (int i = 0; i < n; ++i)
        ListeFocTravail[static_cast<std::size_t>(i)]->Selection = debut <= i && i <= fin ? 1 : 0;
    ColorerLignes();
}

void TfmParametres::btToutesAucuneClick(QPushButton* sender) {
    const int selection = sender == btToutes ? 1 : 0;
    for (const auto& r : ListeFocTravail)
        r->Selection = selection;
    ColorerLignes();
}

// ---------------------------------------------------------------------------------------------
// Ajouter, Supprimer, Restaurer la sauvegarde

void TfmParametres::btAjouterClick() {
    auto nouveau = std::make_unique<TFoc>();
    nouveau->Selection = 1;
    modele_->Ajouter(std::move(nouveau));
    const QModelIndex derniere = modele_->index(modele_->rowCount() - 1, kColSelection);
    grFoc->setCurrentIndex(derniere);
    grFoc->scrollTo(derniere);
    grFoc->setFocus();
    ColorerLignes();
    RemplirPlages();
}

void TfmParametres::btSupprimerClick() {
    if (grFoc->currentIndex().isValid()) {
        // As leaving the grid does; the current row still shows the same record afterwards.
        grFoc->TerminerEdition();
        modele_->Supprimer(grFoc->currentIndex().row());
        ColorerLignes();
    }
    RemplirPlages();
}

void TfmParametres::btRestaurerSvgClick() {
    ModeleFocales::Liste liste;
    if (ini_ != nullptr)
        for (TFoc& lu : LireFocales(*ini_))
            liste.push_back(std::make_unique<TFoc>(std::move(lu)));
    modele_->Remplacer(std::move(liste));
    ColorerLignes();
    RemplirPlages();
}

// ---------------------------------------------------------------------------------------------
// Colours

int TfmParametres::IndiceCouleur(int couleur) {
    const auto i = std::find(CouleursGrille.begin(), CouleursGrille.end(), couleur);
    return i == CouleursGrille.end() ? -1 : static_cast<int>(i - CouleursGrille.begin());
}

void TfmParametres::lbCouleursClick() {
    const int entree = lbCouleurs->currentRow();
    if (entree < 0 || entree >= static_cast<int>(Couleurs.size()))
        return;
    // A colour that is not one of the 16 shows no mark.
    cgCouleurs->Marquer(IndiceCouleur(Couleurs[static_cast<std::size_t>(entree)]));
}

void TfmParametres::cgCouleursChange() {
    const int marque = cgCouleurs->Marque();
    const int entree = lbCouleurs->currentRow();
    // No mark stores nothing: the entry keeps a colour that is not one of the 16.
    if (marque < 0 || entree < 0 || entree >= static_cast<int>(Couleurs.size()))
        return;
    Couleurs[static_cast<std::size_t>(entree)] = CouleursGrille[static_cast<std::size_t>(marque)];
}

// ---------------------------------------------------------------------------------------------
// Optics

void TfmParametres::btCalculerAnglesClick() {
    grFoc->TerminerEdition();
    const double facteur = FacteurCapteur(cbCapteur->currentIndex());
    for (const auto& r : ListeFocTravail)
        if (const std::optional<double> focale = LireFocale(r->Focale))
            if (const std::optional<int> angle = AngleDeChamp(*focale, facteur))
                r->Angle = *angle;
    ColorerLignes();
    grFocEndRowEdit(-1);
}

void TfmParametres::RemettreOptique(OptionsOptique& options) const {
    RemettreCase(options.cadresExacts, *ckCadresExacts);
    RemettreCase(options.focaleExif, *ckFocaleExif);
    options.capteur.Changer(cbCapteur->currentIndex());
}

// ---------------------------------------------------------------------------------------------
// Closing

void TfmParametres::done(int resultat) {
    // OK or Annuler while a row is being edited: the cell edit ends as leaving the grid ends
    // it, then the row edit, so the list is sorted before it is cleaned up.
    grFoc->TerminerEditionCellule();
    grFoc->TerminerEditionLigne();
    edDelaiAnim->interpretText();
    Garder(this, [&] { FormClose(resultat); });
    QDialog::done(resultat);
}

void TfmParametres::FormClose(int resultat) {
    if (resultat != QDialog::Accepted)
        return;
    // Incomplete rows go, from the last to the first. A focal text that is not a number stays.
    for (int i = static_cast<int>(ListeFocTravail.size()) - 1; i >= 0; --i) {
        const TFoc& r = *ListeFocTravail[static_cast<std::size_t>(i)];
        if (EstVide(r.Focale) || r.Angle == 0)
            modele_->Supprimer(i);
    }
    const auto selectionnes = std::count_if(ListeFocTravail.begin(), ListeFocTravail.end(),
                                            [](const auto& r) { return r->Selection == 1; });
    if (selectionnes < 2) {
        plateforme().MessageStop(
            this, QStringLiteral("Pas assez de focales référencées ou sélectionnées"));
        return;
    }

    ReglagesParametres reglages;
    reglages.ListeFoc = modele_->Extraire();
    reglages.CoulCourCadre = Couleurs[0];
    reglages.CoulAutrCadre = Couleurs[1];
    reglages.DelaiAnim = edDelaiAnim->value();
    reglages.Optique = optique_;
    RemettreOptique(reglages.Optique);
    reglages.Formats = formats_;
    RemettreCase(reglages.Formats, *ckFormats);
    Resultat = std::move(reglages);
}

} // namespace zelvane

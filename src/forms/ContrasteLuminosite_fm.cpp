/*
 * Lets the user set a contrast and three brightness values with sliders, and remembers them in the
 * ini file. DemanderContrasteLuminosite reads the stored values, passes them to DefinirPositions,
 * runs the dialog and collects the result through Positions. In between, each slider's
 * valueChanged signal refreshes its own label. On closing, done() has FormClose set the two flags,
 * and these decide whether the caller writes the values to the file.
 */
#include "forms/ContrasteLuminosite_fm.h"

#include "core/FichierIni.h"
#include "widgets/BoutonPlat.h"
#include "widgets/OutilsDialogue.h"
#include "widgets/Plateforme.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>

#include <algorithm>

namespace zelvane {

namespace {

const QString kSection = QStringLiteral("CONTRASTELUMINOSITE");
const QString kCont = QStringLiteral("nCLCont");
const QString kLumR = QStringLiteral("nCLLumR");
const QString kLumV = QStringLiteral("nCLLumV");
const QString kLumB = QStringLiteral("nCLLumB");

QSlider* Curseur(QWidget* parent, const char* nom, int haut) {
    auto* c = new QSlider(Qt::Horizontal, parent);
    c->setObjectName(QString::fromLatin1(nom));
    c->setGeometry(8, haut, 209, 45);
    // The slider itself enforces this range: a stored 150 passed to setValue becomes 100.
    c->setRange(-100, 100);
    c->setValue(0);
    // Arrow keys move by 10 and page steps by 20, but any whole value in the range can be set, for
    // instance from the ini file.
    c->setSingleStep(10);
    c->setPageStep(20);
    c->setTickInterval(10);
    c->setTickPosition(QSlider::TicksBothSides);
    return c;
}

// The per-cent label beside its slider: right-aligned in a sunken box, on its channel's colour.
// It ends where it was drawn (at 265); a font too wide for "-100 %" in 41 pixels widens it to
// the left, and the slider gives up that room.
QLabel* Etiquette(QSlider* curseur, const char* nom, int haut, const QColor& fond,
                  const QColor& texte) {
    // Starts with the widest text it will show so that sizeHint measures that one; "0 %" replaces
    // it once the width is known. The slider must already have its parent and geometry, which are
    // both used here.
    auto* e = new QLabel(QStringLiteral("-100 %"), curseur->parentWidget());
    e->setObjectName(QString::fromLatin1(nom));
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    e->setLineWidth(1);
    // Measured after the frame is set, because the frame counts in the size hint.
    const int largeur = std::max(41, e->sizeHint().width());
    e->setGeometry(265 - largeur, haut, largeur, 17);
    e->setText(QStringLiteral("0 %"));
    // At the normal width of 41 the label starts at 224, and the slider keeps its 209 pixels (224
    // - 7 - 8). A label 60 wide starts at 205 and cuts the slider to 190.
    curseur->resize(std::min(curseur->width(), e->x() - 7 - curseur->x()), curseur->height());
    // An invalid colour, as passed for the contrast label, means keeping the palette of the
    // dialog.
    if (fond.isValid()) {
        QPalette p = e->palette();
        p.setColor(QPalette::Window, fond);
        p.setColor(QPalette::WindowText, texte);
        e->setPalette(p);
        // Without this a child label does not paint its Window colour, and the channel's colour
        // would not show.
        e->setAutoFillBackground(true);
    }
    return e;
}

// arg replaces only the %1 marker; the second per-cent sign stays as text, so -20 gives "-20 %".
void Afficher(const QSlider* curseur, QLabel* etiquette) {
    etiquette->setText(QStringLiteral("%1 %").arg(curseur->value()));
}

// "&Défaut": a curved arrow turning back to its start.
QIcon IconeDefaut() {
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const QColor couleur(0, 96, 0);
    g.setPen(QPen(couleur, 2, Qt::SolidLine, Qt::FlatCap));
    // Qt counts angles in sixteenths of a degree, counter-clockwise from three o'clock. The arc
    // starts at the top and runs through the left and the bottom to the right side, leaving the
    // upper right quarter open for the arrowhead.
    g.drawArc(QRectF(3, 3, 10, 10), 90 * 16, 270 * 16);
    g.setPen(Qt::NoPen);
    g.setBrush(couleur);
    g.drawPolygon(QPolygonF({QPointF(7, 0.5), QPointF(11.5, 4), QPointF(7, 7.5)}));
    // The painter must let go of the pixmap before it is copied into the icon.
    g.end();
    return QIcon(p);
}

} // namespace

// Each slider is made before its label, since Etiquette places the label beside it and may shorten
// it. The button row comes before btDefaut, which lives in its panel.
TfmContrasteLuminosite::TfmContrasteLuminosite(QWidget* parent) : QDialog(parent) {
    PreparerDialogue(*this, QStringLiteral("fmContrasteLuminosite"),
                     QStringLiteral("Contraste, Luminosité"), 292, 281);

    gbContraste = new QGroupBox(QStringLiteral("&Contraste"), this);
    gbContraste->setObjectName(QStringLiteral("gbContraste"));
    gbContraste->setGeometry(8, 0, 273, 65);
    tbContraste = Curseur(gbContraste, "tbContraste", 16);
    stContraste = Etiquette(tbContraste, "stContraste", 29, QColor(), QColor());

    gbLuminosite = new QGroupBox(QStringLiteral("&Luminosité"), this);
    gbLuminosite->setObjectName(QStringLiteral("gbLuminosite"));
    gbLuminosite->setGeometry(8, 72, 273, 161);
    tbLuminositeRouge = Curseur(gbLuminosite, "tbLuminositeRouge", 16);
    stLuminositeRouge =
        Etiquette(tbLuminositeRouge, "stLuminositeRouge", 29, QColor(255, 0, 0), Qt::white);
    tbLuminositeVert = Curseur(gbLuminosite, "tbLuminositeVert", 64);
    stLuminositeVert =
        Etiquette(tbLuminositeVert, "stLuminositeVert", 77, QColor(0, 255, 0), Qt::black);
    tbLuminositeBleu = Curseur(gbLuminosite, "tbLuminositeBleu", 112);
    stLuminositeBleu =
        Etiquette(tbLuminositeBleu, "stLuminositeBleu", 125, QColor(0, 0, 255), Qt::white);

    const Commandes commandes = CreerCommandes(*this, 128, 208);
    pnCommandes = commandes.pnCommandes;
    btOK = commandes.btOK;
    btCancel = commandes.btCancel;

    btDefaut = new BoutonPlat(pnCommandes);
    btDefaut->setObjectName(QStringLiteral("btDefaut"));
    btDefaut->setText(QStringLiteral("&Défaut"));
    btDefaut->setIcon(IconeDefaut());
    btDefaut->setGeometry(8, 8, 65, 25);
    connect(btDefaut, &QToolButton::clicked, this,
            [this] { Garder(this, [this] { btDefautClick(); }); });

    // The labels follow their sliders as the user moves them.
    connect(tbContraste, &QSlider::valueChanged, this, &TfmContrasteLuminosite::tbContrasteChange);
    connect(tbLuminositeRouge, &QSlider::valueChanged, this,
            &TfmContrasteLuminosite::tbLuminositeRougeChange);
    connect(tbLuminositeVert, &QSlider::valueChanged, this,
            &TfmContrasteLuminosite::tbLuminositeVertChange);
    connect(tbLuminositeBleu, &QSlider::valueChanged, this,
            &TfmContrasteLuminosite::tbLuminositeBleuChange);

    // Each call puts the second control just after the first, so the chain has to be built from
    // its start to its end.
    setTabOrder(tbContraste, tbLuminositeRouge);
    setTabOrder(tbLuminositeRouge, tbLuminositeVert);
    setTabOrder(tbLuminositeVert, tbLuminositeBleu);
    setTabOrder(tbLuminositeBleu, btOK);
    setTabOrder(btOK, btCancel);
    tbContraste->setFocus();

    FormCreate();
}

// Runs while the child controls are still alive; QWidget's destructor deletes them afterwards.
TfmContrasteLuminosite::~TfmContrasteLuminosite() {
    DetacherControles(*this);
}

// Both flags stay false until the dialog closes; moving a slider does not change them.
void TfmContrasteLuminosite::FormCreate() {
    ContrasteModifie = false;
    LuminositeModifiee = false;
}

// Reads the position from the slider rather than from the signal's argument, so DefinirPositions
// can call it directly too.
void TfmContrasteLuminosite::tbContrasteChange() {
    Afficher(tbContraste, stContraste);
}

void TfmContrasteLuminosite::tbLuminositeRougeChange() {
    Afficher(tbLuminositeRouge, stLuminositeRouge);
}

void TfmContrasteLuminosite::tbLuminositeVertChange() {
    Afficher(tbLuminositeVert, stLuminositeVert);
}

void TfmContrasteLuminosite::tbLuminositeBleuChange() {
    Afficher(tbLuminositeBleu, stLuminositeBleu);
}

// The empty braces stand for parameters that are all 0. Nothing is written to the file here.
void TfmContrasteLuminosite::btDefautClick() {
    DefinirPositions({});
}

void TfmContrasteLuminosite::DefinirPositions(const ParametresContrasteLuminosite& p) {
    tbContraste->setValue(p.contraste);
    tbLuminositeRouge->setValue(p.luminositeRouge);
    tbLuminositeVert->setValue(p.luminositeVert);
    tbLuminositeBleu->setValue(p.luminositeBleu);
    // setValue emits valueChanged only when the position really changes, so the labels are
    // refreshed explicitly to be right in either case.
    tbContrasteChange();
    tbLuminositeRougeChange();
    tbLuminositeVertChange();
    tbLuminositeBleuChange();
}

ParametresContrasteLuminosite TfmContrasteLuminosite::Positions() const {
    return {tbContraste->value(), tbLuminositeRouge->value(), tbLuminositeVert->value(),
            tbLuminositeBleu->value()};
}

// The flags are set before QDialog::done ends the modal run, as the caller tests them right after
// it.
void TfmContrasteLuminosite::done(int resultat) {
    FormClose();
    QDialog::done(resultat);
}

// Compares with 0, not with the values the dialog opened with: a stored contrast of 20 accepted
// untouched still sets ContrasteModifie.
void TfmContrasteLuminosite::FormClose() {
    const ParametresContrasteLuminosite p = Positions();
    ContrasteModifie = p.contraste != 0;
    LuminositeModifiee = p.luminositeRouge != 0 || p.luminositeVert != 0 || p.luminositeBleu != 0;
}

std::optional<ParametresContrasteLuminosite> DemanderContrasteLuminosite(QWidget* parent,
                                                                         FichierIni& ini) {
    TfmContrasteLuminosite dialogue(parent);
    ParametresContrasteLuminosite lu;
    lu.contraste = ini.ReadInteger(kSection, kCont, 0);
    lu.luminositeRouge = ini.ReadInteger(kSection, kLumR, 0);
    lu.luminositeVert = ini.ReadInteger(kSection, kLumV, 0);
    lu.luminositeBleu = ini.ReadInteger(kSection, kLumB, 0);
    // Done before the dialog runs, so that it opens on the stored positions with matching labels.
    dialogue.DefinirPositions(lu);

    if (plateforme().ExecuterDialogue(&dialogue) != QDialog::Accepted)
        return std::nullopt;
    // The dialog is only hidden by now, and its sliders can still be read.
    const ParametresContrasteLuminosite p = dialogue.Positions();
    // One flag is enough to write all four keys, zeros included: a contrast of 20 alone stores 20,
    // 0, 0, 0 and replaces any older brightness.
    if (dialogue.ContrasteModifie || dialogue.LuminositeModifiee) {
        FichierIni::Lot lot(ini);
        lot.WriteInteger(kSection, kCont, p.contraste);
        lot.WriteInteger(kSection, kLumR, p.luminositeRouge);
        lot.WriteInteger(kSection, kLumV, p.luminositeVert);
        lot.WriteInteger(kSection, kLumB, p.luminositeBleu);
        lot.Enregistrer();
    }
    return p;
}

} // namespace zelvane

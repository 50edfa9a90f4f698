/*
 * Draws toggle buttons and keeps groups of them exclusive. A click reaches nextCheckState, which
 * asks the group whether a down button may go up; the resulting change emits toggled, and the
 * handler connected by Ajouter raises the other buttons. A setChecked from the program passes
 * through the same handler, so the exclusion holds for it too.
 */
#include "forms/EffetsCouleursBoutons.h"

#include <QPainter>
#include <QPixmap>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace zelvane {

namespace {
constexpr int kPicto = 16;
constexpr int kEspace = 4;
} // namespace

BoutonBascule::BoutonBascule(const QString& legende, int tag, QWidget* parent)
    : QToolButton(parent), tag_(tag) {
    setText(legende);
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setIconSize(QSize(kPicto, kPicto));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

// QAbstractButton calls this on a click. A down button stays down when its group does not allow
// all up; a button without a group toggles freely.
void BoutonBascule::nextCheckState() {
    if (isChecked() && groupe_ != nullptr && !groupe_->ToutesLevees())
        return;
    setChecked(!isChecked());
}

void BoutonBascule::paintEvent(QPaintEvent*) {
    QStylePainter peintre(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // The style draws the panel (sunk while down); the picture and the caption are placed here,
    // centred together, and shift by a pixel while the button is down.
    const QString legende = option.text;
    option.text.clear();
    option.icon = QIcon();
    peintre.drawComplexControl(QStyle::CC_ToolButton, option);

    // Adding the shift to all four sides moves the zone without resizing it: an 89 x 25 button has
    // an 85 x 21 zone, at (2, 2) when up and at (3, 3) when down.
    const int decale = isDown() || isChecked() ? 1 : 0;
    const QRect zone = rect().adjusted(2 + decale, 2 + decale, -2 + decale, -2 + decale);
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    const bool avecPicto = !icon().isNull();
    const int texteLargeur = peintre.fontMetrics().size(Qt::TextShowMnemonic, legende).width();
    const int texteHauteur = peintre.fontMetrics().height();
    QRect picto;
    QRect texte;
    if (avecPicto && toolButtonStyle() == Qt::ToolButtonTextUnderIcon) {
        const int haut = zone.top() + (zone.height() - kPicto - kEspace - texteHauteur) / 2;
        picto = QRect(zone.center().x() - kPicto / 2 + 1, haut, kPicto, kPicto);
        texte = QRect(zone.left(), picto.bottom() + 1 + kEspace, zone.width(), texteHauteur);
    } else if (avecPicto) {
        const int largeur = kPicto + kEspace + texteLargeur;
        // In a zone 85 wide, a caption of 40 gives 16 + 4 + 40 = 60 and a margin of 12. A caption
        // too long for the zone starts at the left edge, so the picture stays visible.
        const int gauche = zone.left() + std::max(0, (zone.width() - largeur) / 2);
        picto = QRect(gauche, zone.center().y() - kPicto / 2 + 1, kPicto, kPicto);
        texte = QRect(picto.right() + 1 + kEspace, zone.top(),
                      zone.right() - picto.right() - kEspace, zone.height());
    } else {
        texte = zone;
    }
    if (avecPicto)
        icon().paint(&peintre, picto, Qt::AlignCenter, mode);
    const Qt::Alignment alignement = avecPicto && toolButtonStyle() != Qt::ToolButtonTextUnderIcon
                                         ? Qt::AlignLeft
                                         : Qt::AlignHCenter;
    peintre.drawItemText(texte, alignement | Qt::AlignVCenter | Qt::TextShowMnemonic, palette(),
                         isEnabled(), legende, QPalette::ButtonText);
}

GroupeBascules::GroupeBascules(bool toutesLevees, QObject* parent)
    : QObject(parent), toutesLevees_(toutesLevees) {}

// The group only points to the button, which still belongs to its Qt parent.
void GroupeBascules::Ajouter(BoutonBascule* bouton) {
    bouton->groupe_ = this;
    boutons_.push_back(bouton);
    // Connected when the button joins its group, before the dialog's own handlers: they see the
    // other buttons already raised.
    connect(bouton, &QAbstractButton::toggled, this, [this, bouton](bool enfonce) {
        if (enfonce)
            Enfoncement(bouton);
    });
}

// Raising a button emits toggled(false), which the handler ignores, so this does not call itself
// again.
void GroupeBascules::Enfoncement(BoutonBascule* bouton) {
    for (BoutonBascule* autre : boutons_)
        if (autre != bouton && autre->isChecked())
            autre->setChecked(false);
}

BoutonBascule* GroupeBascules::Enfonce() const {
    for (BoutonBascule* b : boutons_)
        if (b->isChecked())
            return b;
    return nullptr;
}

QIcon IconeNuance(const QColor& couleur) {
    QPixmap p(kPicto, kPicto);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.fillRect(0, 0, kPicto - 1, kPicto - 1, couleur);
    // The painter must be finished with the pixmap before the icon takes it.
    g.end();
    return QIcon(p);
}

} // namespace zelvane

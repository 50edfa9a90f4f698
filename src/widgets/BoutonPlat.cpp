/*
 * Paints a flat tool button by hand: the style draws the panel, then the icon and caption are
 * placed as one centred block, shifted by one pixel while the button is down or checked.
 */
#include "widgets/BoutonPlat.h"

#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace zelvane {

namespace {
constexpr int kPicto = 16;
constexpr int kEspace = 3;
} // namespace

BoutonPlat::BoutonPlat(QWidget* parent) : QToolButton(parent) {
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setIconSize(QSize(kPicto, kPicto));
}

void BoutonPlat::paintEvent(QPaintEvent*) {
    QStylePainter peintre(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // The style draws the panel only (raised under the mouse, sunk when down or checked).
    const QString legende = option.text;
    // Text and icon are emptied so that the style does not draw them a second time; the caption
    // was copied just before.
    option.text.clear();
    option.icon = QIcon();
    peintre.drawComplexControl(QStyle::CC_ToolButton, option);

    const QRect zone = rect().adjusted(1, 2, -1, -2);
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    const bool enfonce = isDown() || isChecked();
    const int decale = enfonce ? 1 : 0;
    if (legende.isEmpty()) {
        const QRect picto(zone.center().x() - kPicto / 2 + 1 + decale,
                          zone.center().y() - kPicto / 2 + 1 + decale, kPicto, kPicto);
        icon().paint(&peintre, picto, Qt::AlignCenter, mode);
        return;
    }
    const int disponible = zone.width() - kPicto - kEspace;
    // Measured without the mnemonic marks, which are not drawn as characters; legende keeps them
    // for drawItemText.
    const QString visible = QString(legende).remove(QLatin1Char('&'));
    int largeurTexte = QFontMetrics(font()).horizontalAdvance(visible);
    if (largeurTexte > disponible) {
        // A caption wider than its button is drawn a little narrower rather than cut off.
        QFont etroite = font();
        // With 59 pixels available, a caption of 70 gets 100 * 57 / 70 = 81 percent; one of 100
        // would get 57 and is held at 75.
        etroite.setStretch(std::max(75, 100 * (disponible - 2) / largeurTexte));
        peintre.setFont(etroite);
        largeurTexte = QFontMetrics(etroite).horizontalAdvance(visible);
    }
    // Capping the text width keeps the block within the zone, and the max below keeps it from
    // starting left of it.
    const int largeur = kPicto + kEspace + std::min(largeurTexte, disponible);
    const int gauche = zone.left() + std::max(0, (zone.width() - largeur) / 2) + decale;
    const QRect picto(gauche, zone.center().y() - kPicto / 2 + 1 + decale, kPicto, kPicto);
    icon().paint(&peintre, picto, Qt::AlignCenter, mode);
    const QRect texte(picto.right() + 1 + kEspace, zone.top() + decale, disponible, zone.height());
    peintre.drawItemText(texte, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, palette(),
                         isEnabled(), legende, QPalette::ButtonText);
}

} // namespace zelvane

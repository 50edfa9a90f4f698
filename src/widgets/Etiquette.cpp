#include "widgets/Etiquette.h"

#include <QFontMetrics>
#include <QLabel>

namespace zelvane {

void AjusterPolice(QLabel* etiquette) {
    QFont police = etiquette->parentWidget() != nullptr ? etiquette->parentWidget()->font()
                                                        : etiquette->font();
    const QString texte = etiquette->text();
    // A pixel of room on each side: a glyph touching the frame reads as part of it.
    const int place = etiquette->contentsRect().width() - 2 * etiquette->margin() - 2;
    const auto tient = [&](const QFont& f) {
        return QFontMetrics(f).horizontalAdvance(texte) <= place;
    };
    for (int etirement = 100; !tient(police) && etirement > 60; etirement -= 5)
        police.setStretch(etirement - 5);
    for (qreal points = police.pointSizeF(); !tient(police) && points > 4; points -= 0.5)
        police.setPointSizeF(points - 0.5);
    etiquette->setFont(police);
}

} // namespace zelvane

/*
 * Draws a grid of colour swatches and keeps track of the marked one. Mouse and keyboard both end
 * in Marquer, the one place that changes the mark, repaints the swatches concerned and emits the
 * signal. Drawing and hit testing share the rectangles of Case, so a click lands on the swatch the
 * user sees.
 */
#include "forms/ParametresCouleurs.h"

#include "imaging/rendu/RenduVue.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>

namespace zelvane {

GrilleCouleurs::GrilleCouleurs(const std::array<int, kColonnes * kLignes>& couleurs,
                               QWidget* parent)
    : QWidget(parent), couleurs_(couleurs) {
    setFocusPolicy(Qt::StrongFocus);
}

// An index out of range removes the mark. Setting the mark already in place emits nothing, so a
// handler may call this again with the same index without looping.
void GrilleCouleurs::Marquer(int indice) {
    if (indice < -1 || indice >= kColonnes * kLignes)
        indice = -1;
    if (indice == marque_)
        return;
    const int ancienne = marque_;
    // The new mark is stored before the signal, so that handlers calling Marque() read the new
    // value. Just the old and the new swatch are repainted.
    marque_ = indice;
    if (ancienne >= 0)
        update(Case(ancienne));
    if (marque_ >= 0)
        update(Case(marque_));
    emit MarqueChangee();
}

QRect GrilleCouleurs::Case(int indice) const {
    // The swatches share the widget's size; the last column and line take the remainder.
    const int colonne = indice % kColonnes;
    const int ligne = indice / kColonnes;
    // Multiplying before dividing makes neighbours share their edge, with no gap. For a width of
    // 100 the edges are 0, 12, 25, 37, 50 and so on to 100, and the widths alternate between 12
    // and 13.
    const int x0 = colonne * width() / kColonnes;
    const int x1 = (colonne + 1) * width() / kColonnes;
    const int y0 = ligne * height() / kLignes;
    const int y1 = (ligne + 1) * height() / kLignes;
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

int GrilleCouleurs::IndiceEn(QPoint point) const {
    for (int i = 0; i < kColonnes * kLignes; ++i)
        if (Case(i).contains(point))
            return i;
    return -1;
}

void GrilleCouleurs::paintEvent(QPaintEvent*) {
    QPainter g(this);
    for (int i = 0; i < kColonnes * kLignes; ++i) {
        const QRect r = Case(i);
        // The window colour remains as a margin of one pixel around the swatch.
        g.fillRect(r, palette().color(QPalette::Window));
        const QColor couleur =
            QColor::fromRgb(CouleurVersRgb32(static_cast<std::uint32_t>(couleurs_[i])));
        g.fillRect(r.adjusted(1, 1, -1, -1), couleur);
        g.setPen(QColor(128, 128, 128));
        // A one-pixel pen draws a rectangle one pixel wider and higher than its size, hence -2
        // here where the fill uses -1.
        g.drawRect(r.adjusted(1, 1, -2, -2));
    }
    if (marque_ >= 0) {
        // The mark: a black frame and a white one inside it, visible on every swatch.
        const QRect r = Case(marque_);
        g.setPen(Qt::black);
        g.drawRect(r.adjusted(0, 0, -1, -1));
        g.drawRect(r.adjusted(1, 1, -2, -2));
        g.setPen(Qt::white);
        g.drawRect(r.adjusted(2, 2, -3, -3));
    }
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        // The focus frame goes inside the three pixels of the mark, or around the whole grid when
        // nothing is marked.
        option.rect = marque_ >= 0 ? Case(marque_).adjusted(3, 3, -3, -3) : rect();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &g, this);
    }
}

void GrilleCouleurs::mousePressEvent(QMouseEvent* evenement) {
    if (evenement->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(evenement);
        return;
    }
    const int i = IndiceEn(evenement->position().toPoint());
    if (i >= 0)
        Marquer(i);
}

void GrilleCouleurs::focusInEvent(QFocusEvent* evenement) {
    QWidget::focusInEvent(evenement);
    // The focus frame is drawn only while the widget has the focus, so gaining or losing it needs
    // a repaint.
    update();
}

void GrilleCouleurs::focusOutEvent(QFocusEvent* evenement) {
    QWidget::focusOutEvent(evenement);
    update();
}

// Arrows stop at the edges and do not wrap: Right on 7 stays on 7, and Down on 3 gives 11. Other
// keys go to the base class, which lets the dialog have them.
void GrilleCouleurs::keyPressEvent(QKeyEvent* evenement) {
    const int depart = marque_ >= 0 ? marque_ : 0;
    int colonne = depart % kColonnes;
    int ligne = depart / kColonnes;
    switch (evenement->key()) {
    case Qt::Key_Left:
        colonne = std::max(colonne - 1, 0);
        break;
    case Qt::Key_Right:
        colonne = std::min(colonne + 1, kColonnes - 1);
        break;
    case Qt::Key_Up:
        ligne = std::max(ligne - 1, 0);
        break;
    case Qt::Key_Down:
        ligne = std::min(ligne + 1, kLignes - 1);
        break;
    default:
        QWidget::keyPressEvent(evenement);
        return;
    }
    // With no mark yet, the first arrow marks the first swatch.
    Marquer(marque_ >= 0 ? ligne * kColonnes + colonne : 0);
}

} // namespace zelvane

/*
 * Paints the button pictures in code on a 16 x 16 transparent pixmap. IconeParametres hands the
 * chosen value to Dessiner, where shapes drawn later cover earlier ones; both box pictures share
 * Case, and Coche adds the tick on top.
 */
#include "forms/ParametresPictos.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygon>

namespace zelvane {

namespace {

void Case(QPainter& g) {
    g.fillRect(2, 2, 12, 12, Qt::white);
    g.setPen(QColor(64, 64, 64));
    // A one-pixel outline reaches one pixel past the given size: 2 + 11 = 13, the last pixel of
    // the 12-wide fill.
    g.drawRect(2, 2, 11, 11);
}

void Coche(QPainter& g) {
    g.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    g.drawPolyline(QPolygon({QPoint(5, 8), QPoint(7, 10), QPoint(11, 5)}));
}

QPixmap Dessiner(PictoParametres picto) {
    QPixmap p(16, 16);
    // A new pixmap's pixels are undefined until filled.
    p.fill(Qt::transparent);
    QPainter g(&p);
    switch (picto) {
    case PictoParametres::CaseCochee:
        Case(g);
        Coche(g);
        break;
    case PictoParametres::CaseVide:
        Case(g);
        break;
    case PictoParametres::NouvelleFeuille: {
        // A sheet with a folded corner and a small yellow star for "new".
        const QPolygon feuille(
            {QPoint(3, 1), QPoint(10, 1), QPoint(13, 4), QPoint(13, 14), QPoint(3, 14)});
        g.setPen(Qt::black);
        g.setBrush(Qt::white);
        g.drawPolygon(feuille);
        g.drawLine(10, 1, 10, 4);
        g.drawLine(10, 4, 13, 4);
        // The star follows the sheet because its arms cross at (3, 3), on the left edge, where the
        // white fill would hide part of them.
        g.setPen(QColor(220, 160, 0));
        g.drawLine(1, 3, 5, 3);
        g.drawLine(3, 1, 3, 5);
        g.drawPoint(2, 2);
        g.drawPoint(4, 4);
        break;
    }
    case PictoParametres::Suppression:
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(QPen(QColor(200, 0, 0), 2.5, Qt::SolidLine, Qt::RoundCap));
        g.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        g.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
        break;
    case PictoParametres::Disquette:
        // Body, metal shutter with its window, white label.
        g.fillRect(1, 1, 14, 14, QColor(40, 60, 140));
        g.fillRect(4, 1, 8, 5, QColor(200, 200, 200));
        g.fillRect(9, 2, 2, 3, QColor(40, 60, 140));
        g.fillRect(3, 8, 10, 7, Qt::white);
        g.setPen(QColor(150, 150, 150));
        g.drawLine(4, 10, 11, 10);
        g.drawLine(4, 12, 11, 12);
        g.setPen(Qt::black);
        // Drawn last, since the label reaches row 8 + 7 - 1 = 14 and would cover the bottom edge;
        // with no brush set, the inside stays.
        g.drawRect(1, 1, 13, 13);
        break;
    }
    return p;
}

} // namespace

QIcon IconeParametres(PictoParametres picto) {
    return QIcon(Dessiner(picto));
}

} // namespace zelvane

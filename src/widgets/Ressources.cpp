/*
 * Draws the program's pictures in code, so they need no image files. A button picture starts as a
 * transparent 16 x 16 pixmap, is painted by the switch branch for its Picto value and ends up
 * wrapped in a QIcon. The hand cursor goes another way: a table of characters becomes an image,
 * pixel by pixel. Nothing is cached between calls, and a QGuiApplication must exist first because
 * pixmaps are used.
 */
#include "widgets/Ressources.h"

#include <QBitmap>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygon>
#include <array>

namespace zelvane {

namespace {

QPixmap Vierge() {
    QPixmap p(16, 16);
    // A new QPixmap has undefined pixels; without this fill they would show wherever a picture
    // paints nothing.
    p.fill(Qt::transparent);
    return p;
}

// Covers columns x to x + 5 and rows 3 to 12. The tip is two pixels high, rows 7 and 8, which
// centres it on the 16-pixel height. Pointing right from x = 5, the base is column 5 and the tip
// column 10.
void Triangle(QPainter& g, bool versGauche, int x) {
    QPolygon t;
    if (versGauche)
        t << QPoint(x + 5, 3) << QPoint(x + 5, 12) << QPoint(x, 7) << QPoint(x, 8);
    else
        t << QPoint(x, 3) << QPoint(x, 12) << QPoint(x + 5, 8) << QPoint(x + 5, 7);
    g.setPen(Qt::black);
    g.setBrush(Qt::black);
    g.drawPolygon(t);
}

void DoubleBarre(QPainter& g, int x) {
    g.fillRect(x, 3, 1, 10, Qt::black);
    g.fillRect(x + 2, 3, 1, 10, Qt::black);
}

QPixmap Dessiner(Picto picto) {
    QPixmap p = Vierge();
    QPainter g(&p);
    switch (picto) {
    case Picto::Cadres:
        // White square outline, a red rectangle inside, a small white square at the centre.
        g.fillRect(0, 0, 16, 16, QColor(64, 64, 64));
        g.setPen(Qt::white);
        // With a one-pixel pen, drawRect reaches one pixel past the given size, so 15 x 15
        // outlines all 16 x 16 pixels. No brush is set yet, so the rectangles stay hollow.
        g.drawRect(0, 0, 15, 15);
        g.setPen(Qt::red);
        g.drawRect(3, 4, 9, 7);
        g.setPen(Qt::white);
        g.drawRect(6, 6, 3, 3);
        break;
    case Picto::Animation:
        // A film strip with a play arrow.
        g.fillRect(1, 3, 14, 10, Qt::black);
        for (int x = 2; x < 15; x += 3) {
            g.fillRect(x, 4, 1, 1, Qt::white);
            g.fillRect(x, 11, 1, 1, Qt::white);
        }
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(255, 200, 0));
        g.drawPolygon(QPolygon({QPoint(6, 6), QPoint(6, 10), QPoint(10, 8)}));
        break;
    case Picto::Recentrer:
        // A target: circle and cross.
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(QPen(Qt::darkBlue, 1.2));
        g.drawEllipse(QRectF(2.5, 2.5, 11, 11));
        // Smoothing serves the circle only; left on, it would blur the cross over neighbouring
        // pixels.
        g.setRenderHint(QPainter::Antialiasing, false);
        g.setPen(Qt::red);
        g.drawLine(8, 0, 8, 15);
        g.drawLine(0, 8, 15, 8);
        break;
    case Picto::Image: {
        // A landscape: sky, sun, hills.
        g.fillRect(1, 2, 14, 12, QColor(120, 180, 255));
        g.setPen(Qt::NoPen);
        g.setBrush(Qt::yellow);
        g.drawEllipse(10, 4, 3, 3);
        g.setBrush(QColor(30, 140, 40));
        g.drawPolygon(
            QPolygon({QPoint(1, 13), QPoint(6, 7), QPoint(10, 11), QPoint(12, 9), QPoint(15, 13)}));
        g.setPen(Qt::black);
        // Without this the frame would be filled with the hills' green and hide the landscape.
        g.setBrush(Qt::NoBrush);
        g.drawRect(1, 2, 13, 11);
        break;
    }
    case Picto::Recharger: {
        // A circular arrow.
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(QPen(QColor(0, 110, 0), 2));
        // Angles count in sixteenths of a degree, counter-clockwise from three o'clock: the arc
        // starts at the top and turns 270 degrees, leaving the upper right quarter open beside the
        // arrow head.
        g.drawArc(QRectF(3, 3, 10, 10), 90 * 16, 270 * 16);
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(0, 110, 0));
        g.drawPolygon(QPolygonF({QPointF(8, 0.5), QPointF(12, 3.5), QPointF(8, 6.5)}));
        break;
    }
    case Picto::NavPrem:
        Triangle(g, true, 4);
        DoubleBarre(g, 11);
        break;
    case Picto::NavPrec:
        Triangle(g, true, 6);
        break;
    case Picto::NavSuiv:
        Triangle(g, false, 5);
        break;
    case Picto::NavDern:
        DoubleBarre(g, 2);
        Triangle(g, false, 7);
        break;
    case Picto::Parametres:
        // Three sliders.
        g.setPen(Qt::black);
        for (int i = 0; i < 3; ++i) {
            // Rows 3, 8 and 13. The knobs are five rows high, so they fill rows 1 to 5, 6 to 10
            // and 11 to 15 without overlapping.
            const int y = 3 + 5 * i;
            g.drawLine(1, y, 14, y);
            g.fillRect(3 + 4 * i, y - 2, 3, 5, QColor(0, 0, 160));
        }
        break;
    case Picto::Fin:
        // A door, ajar, in its frame.
        g.fillRect(3, 1, 10, 14, Qt::black);
        g.fillRect(4, 2, 8, 13, Qt::white);
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(150, 90, 30));
        g.drawPolygon(QPolygon({QPoint(4, 2), QPoint(9, 4), QPoint(9, 15), QPoint(4, 15)}));
        g.fillRect(8, 9, 1, 1, Qt::yellow);
        break;
    }
    return p;
}

// The hand, row by row: X black, . white, space transparent.
constexpr std::array<const char*, 32> kMain = {
    "     XX                         ", "    X..X                        ",
    "    X..X                        ", "    X..X                        ",
    "    X..X                        ", "    X..XXX                      ",
    "    X..X..XXX                   ", "    X..X..X..XX                 ",
    "    X..X..X..X.X                ", "XXX X..X..X..X..X               ",
    "X..XX........X..X               ", "X...X...........X               ",
    " X..X...........X               ", "  X.X...........X               ",
    "  X.............X               ", "   X............X               ",
    "   X...........X                ", "    X..........X                ",
    "    X..........X                ", "     X........X                 ",
    "     X........X                 ", "     XXXXXXXXXX                 ",
    "                                ", "                                ",
    "                                ", "                                ",
    "                                ", "                                ",
    "                                ", "                                ",
    "                                ", "                                ",
};

} // namespace

QIcon Icone(Picto picto) {
    return QIcon(Dessiner(picto));
}

QCursor CurseurMain() {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // The table must keep 32 rows of 32 characters: a shorter row would be read past its
            // end, and a missing one would be a null pointer.
            const char c = kMain[static_cast<std::size_t>(y)][x];
            if (c == 'X')
                image.setPixel(x, y, qRgba(0, 0, 0, 255));
            else if (c == '.')
                image.setPixel(x, y, qRgba(255, 255, 255, 255));
        }
    // The hot spot must be given, as QCursor otherwise takes the centre of the pixmap.
    return QCursor(QPixmap::fromImage(image), 0, 0);
}

} // namespace zelvane

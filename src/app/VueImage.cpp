#include "app/VueImage.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

namespace zelvane {

VueImage::VueImage(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    Dimensionner(105, 105);
}

void VueImage::Dimensionner(int largeur, int hauteur) {
    largeur_ = largeur;
    hauteur_ = hauteur;
    const qreal ratio = devicePixelRatioF();
    setFixedSize(static_cast<int>(std::ceil(largeur / ratio)),
                 static_cast<int>(std::ceil(hauteur / ratio)));
    update();
}

QImage VueImage::Capture() {
    QImage image(largeur_, hauteur_, QImage::Format_RGB32);
    if (rendu_ && largeur_ > 0 && hauteur_ > 0)
        rendu_(0, 0, largeur_, hauteur_, reinterpret_cast<std::uint32_t*>(image.bits()),
               static_cast<int>(image.bytesPerLine() / 4));
    else
        image.fill(palette().color(QPalette::Window));
    return image;
}

void VueImage::paintEvent(QPaintEvent* event) {
    QPainter peintre(this);
    const qreal ratio = devicePixelRatioF();
    // The exposed region in picture pixels, clipped to the picture.
    const QRect expose = event->rect();
    const QRect pixels = QRect(static_cast<int>(std::floor(expose.left() * ratio)),
                               static_cast<int>(std::floor(expose.top() * ratio)),
                               static_cast<int>(std::ceil(expose.width() * ratio)) + 1,
                               static_cast<int>(std::ceil(expose.height() * ratio)) + 1)
                             .intersected(QRect(0, 0, largeur_, hauteur_));
    if (!rendu_ || pixels.isEmpty()) {
        peintre.fillRect(expose, palette().color(QPalette::Window));
        return;
    }
    if (tampon_.width() < pixels.width() || tampon_.height() < pixels.height())
        tampon_ = QImage(std::max(pixels.width(), tampon_.width()),
                         std::max(pixels.height(), tampon_.height()), QImage::Format_RGB32);
    rendu_(pixels.x(), pixels.y(), pixels.width(), pixels.height(),
           reinterpret_cast<std::uint32_t*>(tampon_.bits()),
           static_cast<int>(tampon_.bytesPerLine() / 4));
    // Drawn at device resolution: one picture pixel per device pixel.
    peintre.drawImage(QRectF(pixels.x() / ratio, pixels.y() / ratio, pixels.width() / ratio,
                             pixels.height() / ratio),
                      tampon_, QRectF(0, 0, pixels.width(), pixels.height()));
}

QPoint VueImage::EnPixels(const QPointF& p) const {
    const qreal ratio = devicePixelRatioF();
    return QPoint(static_cast<int>(std::floor(p.x() * ratio)),
                  static_cast<int>(std::floor(p.y() * ratio)));
}

void VueImage::mousePressEvent(QMouseEvent* event) {
    const QPoint p = EnPixels(event->position());
    emit SourisEnfoncee(event->button(), event->modifiers(), p.x(), p.y());
}

void VueImage::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = EnPixels(event->position());
    emit SourisDeplacee(event->modifiers(), p.x(), p.y());
}

void VueImage::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint p = EnPixels(event->position());
    emit SourisRelachee(event->button(), event->modifiers(), p.x(), p.y());
}

} // namespace zelvane

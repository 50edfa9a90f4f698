/*
 * Shows a picture either fitted to the parent widget or at one picture pixel per device pixel, and
 * reports the mouse in picture coordinates. Disposer computes the placement and scale that
 * painting, capture and mouse conversion all read, so it must run again whenever the picture size,
 * the mode, the parent or the fitted area changes. Pixels come from the rendu_ callback:
 * RendreDans calls it for the part of the picture inside the requested area, and paintEvent keeps
 * a reusable buffer for the result.
 */
#include "app/VueImage.h"

#include "app/Chrono.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <cmath>

namespace zelvane {

VueImage::VueImage(QWidget* parent) : QWidget(parent) {
    // Qt then does not erase the background before a paint, so paintEvent has to cover every
    // exposed pixel itself, margins included.
    setAttribute(Qt::WA_OpaquePaintEvent);
    Dimensionner(105, 105);
}

void VueImage::Dimensionner(int largeur, int hauteur) {
    largeur_ = largeur;
    hauteur_ = hauteur;
    // The reduced copies belong to the previous picture's pixels, so they are emptied even when
    // the new size is the same.
    pyramide_.Vider();
    Disposer();
    update();
}

void VueImage::DefinirAjuster(bool ajuster) {
    ajuster_ = ajuster;
    Disposer();
    update();
}

void VueImage::Disposer() {
    const qreal ratio = devicePixelRatioF();
    QWidget* zone = parentWidget();
    // The resize filter follows the parent: it leaves the old one before going to the new one, and
    // is not installed twice on the same widget.
    if (zone != observe_) {
        if (observe_ != nullptr)
            observe_->removeEventFilter(this);
        observe_ = zone;
        if (observe_ != nullptr)
            observe_->installEventFilter(this);
    }
    if (ajuster_ && zone != nullptr) {
        // Fitted in device pixels: on a high-density screen the picture gets every pixel.
        setFixedSize(zone->size());
        // Rounded down so that the fit never exceeds the area: 333 wide at a ratio of 1.5 is
        // 499.5, hence 499 device pixels.
        ajustement_ = CalculerAjustement(largeur_, hauteur_,
                                         static_cast<int>(std::floor(zone->width() * ratio)),
                                         static_cast<int>(std::floor(zone->height() * ratio)));
    } else {
        ajustement_ = AjustementUnPourUn(largeur_, hauteur_);
        // Rounded up so that the last picture column and row have room: 1000 pixels at a ratio of
        // 1.5 need 667 logical units.
        setFixedSize(static_cast<int>(std::ceil(largeur_ / ratio)),
                     static_cast<int>(std::ceil(hauteur_ / ratio)));
    }
}

bool VueImage::eventFilter(QObject* objet, QEvent* evenement) {
    // At one to one the widget's size depends on the picture alone, so the parent's resizes are
    // ignored.
    if (objet == observe_ && ajuster_ && evenement->type() == QEvent::Resize) {
        Disposer();
        update();
    }
    return QWidget::eventFilter(objet, evenement);
}

void VueImage::changeEvent(QEvent* evenement) {
    // Set as the scroll box's widget: its viewport's size now rules the fitted view.
    if (evenement->type() == QEvent::ParentChange)
        Disposer();
    QWidget::changeEvent(evenement);
}

QImage VueImage::Capture() {
    const qreal ratio = devicePixelRatioF();
    const QRect tout(0, 0, ajuster_ ? static_cast<int>(std::floor(width() * ratio)) : largeur_,
                     ajuster_ ? static_cast<int>(std::floor(height() * ratio)) : hauteur_);
    // Created uninitialised; RendreDans fills it with the background wherever the picture may not
    // cover it.
    QImage image(tout.size(), QImage::Format_RGB32);
    RendreDans(tout, image);
    return image;
}

void VueImage::RendreDans(const QRect& pixels, QImage& cible) {
    const QColor fond = palette().color(QPalette::Window);
    const QRect image(ajustement_.gauche, ajustement_.haut, ajustement_.largeur,
                      ajustement_.hauteur);
    const QRect dessin = pixels.intersected(image);
    // The fill is skipped when the picture covers the whole request, since every pixel is then
    // left to the callback.
    if (!rendu_ || dessin != pixels || largeur_ <= 0 || hauteur_ <= 0) {
        QPainter peintre(&cible);
        peintre.fillRect(QRect(QPoint(0, 0), pixels.size()), fond);
    }
    if (!rendu_ || dessin.isEmpty())
        return;
    // Offset by whole rows and by 4 bytes a pixel: if the request starts at x = 0 and the picture
    // at x = 20, writing begins 80 bytes into the row.
    auto* debut =
        reinterpret_cast<std::uint32_t*>(cible.scanLine(dessin.y() - pixels.y()) +
                                         4 * static_cast<std::ptrdiff_t>(dessin.x() - pixels.x()));
    rendu_(dessin.x() - image.x(), dessin.y() - image.y(), dessin.width(), dessin.height(), debut,
           static_cast<int>(cible.bytesPerLine() / 4), ajustement_.echelle, pyramide_);
}

void VueImage::paintEvent(QPaintEvent* event) {
    // Timed from outside: noted once this paint has reached the screen.
    if (ChronoActif())
        QTimer::singleShot(0, [] { NoterChrono("peint"); });
    QPainter peintre(this);
    const qreal ratio = devicePixelRatioF();
    // The exposed region in device pixels, clipped to what the view shows.
    const QRect expose = event->rect();
    const QRect bornes(0, 0, ajuster_ ? static_cast<int>(std::ceil(width() * ratio)) : largeur_,
                       ajuster_ ? static_cast<int>(std::ceil(height() * ratio)) : hauteur_);
    // The extra pixel makes up for the left edge being rounded down. At a ratio of 1.25, x = 3 and
    // width 10 span 3.75 to 16.25: starting at 3, a width of 13 would stop at pixel 15, and 14
    // reaches 16.
    const QRect pixels = QRect(static_cast<int>(std::floor(expose.left() * ratio)),
                               static_cast<int>(std::floor(expose.top() * ratio)),
                               static_cast<int>(std::ceil(expose.width() * ratio)) + 1,
                               static_cast<int>(std::ceil(expose.height() * ratio)) + 1)
                             .intersected(bornes);
    if (!rendu_ || pixels.isEmpty()) {
        peintre.fillRect(expose, palette().color(QPalette::Window));
        return;
    }
    // The buffer only grows, each side keeping its largest size so far, so small repaints allocate
    // nothing.
    if (tampon_.width() < pixels.width() || tampon_.height() < pixels.height()) {
        const int l = std::max(pixels.width(), tampon_.width());
        const int h = std::max(pixels.height(), tampon_.height());
        // The image merely points into the block, so it is dropped first; the old block is then
        // freed before the larger one is requested, which keeps both from being held at once.
        tampon_ = QImage();
        blocTampon_ = BlocMemoire();
        blocTampon_ =
            BlocMemoire(static_cast<std::size_t>(l) * static_cast<std::size_t>(h) * 4, false);
        tampon_ = QImage(blocTampon_.octets(), l, h, 4 * l, QImage::Format_RGB32);
    }
    RendreDans(pixels, tampon_);
    // Drawn at device resolution: one rendered pixel per device pixel.
    peintre.drawImage(QRectF(pixels.x() / ratio, pixels.y() / ratio, pixels.width() / ratio,
                             pixels.height() / ratio),
                      tampon_, QRectF(0, 0, pixels.width(), pixels.height()));
}

QPoint VueImage::EnPixels(const QPointF& p) const {
    // Device pixels, then picture pixels through the scale: floor((p - origin) / scale).
    const qreal ratio = devicePixelRatioF();
    // Rounded down to a whole device pixel before the scale applies: 100.7 at a ratio of 1.5 is
    // 151.05, hence pixel 151.
    const int x = static_cast<int>(std::floor(p.x() * ratio));
    const int y = static_cast<int>(std::floor(p.y() * ratio));
    return QPoint(VersImage(x, ajustement_.gauche, ajustement_.echelle),
                  VersImage(y, ajustement_.haut, ajustement_.echelle));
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

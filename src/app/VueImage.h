// The view imDst: exactly the picture's size, one picture pixel per device pixel. It holds no
// bitmap of its own: each paint renders only the exposed region from the picture store and the
// view's state, so a redraw costs what the screen shows, not what the photo weighs.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <functional>

namespace zelvane {

class VueImage : public QWidget {
    Q_OBJECT
public:
    // Renders the view rectangle (x, y, w, h), in picture pixels, into 32-bit pixels
    // (0xFFRRGGBB) starting at `dest`, rows `pas` pixels apart.
    using Rendu = std::function<void(int x, int y, int w, int h, std::uint32_t* dest, int pas)>;

    explicit VueImage(QWidget* parent = nullptr);

    void DefinirRendu(Rendu rendu) { rendu_ = std::move(rendu); }
    // Sets the view to W x H picture pixels (105 x 105 while no picture is loaded).
    void Dimensionner(int largeur, int hauteur);
    int largeurImage() const { return largeur_; }
    int hauteurImage() const { return hauteur_; }

    // The whole view as it is shown now, in picture pixels (for tests and screenshots).
    QImage Capture();

signals:
    // Mouse events in picture pixels relative to the view's top-left corner.
    void SourisEnfoncee(Qt::MouseButton bouton, Qt::KeyboardModifiers mods, int x, int y);
    void SourisDeplacee(Qt::KeyboardModifiers mods, int x, int y);
    void SourisRelachee(Qt::MouseButton bouton, Qt::KeyboardModifiers mods, int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPoint EnPixels(const QPointF& p) const;

    Rendu rendu_;
    QImage tampon_; // reused from paint to paint
    int largeur_ = 0;
    int hauteur_ = 0;
};

} // namespace zelvane

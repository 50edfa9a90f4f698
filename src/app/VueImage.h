// The view imDst. At 1:1 it is exactly the picture's size, one picture pixel per device pixel;
// fitted, it fills the scroll box and shows the whole picture scaled down to fit, centred. It
// holds no bitmap of its own: each paint renders only the exposed region from the picture store
// and the view's state, so a redraw costs what the screen shows, not what the photo weighs.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "base/Ajustement.h"
#include "imaging/rendu/Pyramide.h"

namespace zelvane {

class VueImage : public QWidget {
    Q_OBJECT
public:
    // Renders the rectangle (x, y, w, h) of the view, in device pixels of the view shown at
    // `echelle` (relative to the picture's top-left corner on screen), into 32-bit pixels
    // (0xFFRRGGBB) starting at `dest`, rows `pas` pixels apart. `pyramide` is the view's own:
    // the renderer prepares it from the picture when a reduction needs it and it is not ready.
    using Rendu = std::function<void(int x, int y, int w, int h, std::uint32_t* dest, int pas,
                                     double echelle, Pyramide& pyramide)>;

    explicit VueImage(QWidget* parent = nullptr);

    void DefinirRendu(Rendu rendu) { rendu_ = std::move(rendu); }
    // Sets the view to W x H picture pixels (105 x 105 while no picture is loaded). A new
    // picture: the reduced copies are made again when next needed.
    void Dimensionner(int largeur, int hauteur);
    int largeurImage() const { return largeur_; }
    int hauteurImage() const { return hauteur_; }

    // Fitted (true) or 1:1 (false). Fitted, the view follows the size of the scroll box.
    void DefinirAjuster(bool ajuster);
    bool ajuster() const { return ajuster_; }
    // Where the picture shows now, in device pixels of the view.
    const Ajustement& ajustement() const { return ajustement_; }
    // The picture's pixels changed in place (a retouch): the reduced copies are made again.
    void ImageModifiee() { pyramide_.Vider(); }
    // The reduced copies released before a load makes the next picture's: those get their
    // memory back at once, still mapped (fresh memory costs page faults, and more on a virtual
    // machine that has handed it back to its host). Made again if the picture stays.
    void LibererCopies() { pyramide_.Vider(); }
    // Reduced copies already made for the picture just loaded (decoded ahead with it).
    void AdopterPyramide(Pyramide&& pyramide) { pyramide_ = std::move(pyramide); }

    // The whole view as it is shown now, in device pixels (for tests and screenshots).
    QImage Capture();

signals:
    // Mouse events in picture pixels relative to the picture's top-left corner.
    void SourisEnfoncee(Qt::MouseButton bouton, Qt::KeyboardModifiers mods, int x, int y);
    void SourisDeplacee(Qt::KeyboardModifiers mods, int x, int y);
    void SourisRelachee(Qt::MouseButton bouton, Qt::KeyboardModifiers mods, int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* objet, QEvent* evenement) override;
    void changeEvent(QEvent* evenement) override;

private:
    QPoint EnPixels(const QPointF& p) const;
    // Sizes the widget and places the picture for the mode, the picture and the scroll box.
    void Disposer();
    // Renders the device rectangle `pixels` of the widget into `cible` at (0, 0); what lies
    // outside the picture is the window's colour.
    void RendreDans(const QRect& pixels, QImage& cible);

    Rendu rendu_;
    // Reused from paint to paint, over a block of our own: a window's worth of fresh memory
    // (8 MB at 1920 x 1080) comes in huge pages faulted in on the other core, where the first
    // paint would otherwise stop at every 4 KiB. The image goes before its block.
    BlocMemoire blocTampon_;
    QImage tampon_;
    Pyramide pyramide_;
    Ajustement ajustement_;
    QWidget* observe_ = nullptr; // the scroll box's viewport whose resizing refits the view
    bool ajuster_ = false;
    int largeur_ = 0;
    int hauteur_ = 0;
};

} // namespace zelvane

// The settings dialog's colour grid: 16 swatches on two lines of eight, one of them marked or
// none. A click (or an arrow key) marks a colour; the program can also remove the mark.
#pragma once

#include <QWidget>

#include <array>

namespace zelvane {

class GrilleCouleurs : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColonnes = 8;
    static constexpr int kLignes = 2;

    // Colours 0x00BBGGRR, in grid order: 0..7 on the first line, 8..15 on the second.
    GrilleCouleurs(const std::array<int, kColonnes * kLignes>& couleurs, QWidget* parent);

    // The marked swatch, -1 when none.
    int Marque() const { return marque_; }
    // Marks a swatch (-1: none). Emits MarqueChangee when the mark moves.
    void Marquer(int indice);
    // Where a swatch is drawn, in the widget's coordinates.
    QRect Case(int indice) const;

signals:
    void MarqueChangee();

protected:
    void paintEvent(QPaintEvent* evenement) override;
    void mousePressEvent(QMouseEvent* evenement) override;
    void keyPressEvent(QKeyEvent* evenement) override;
    void focusInEvent(QFocusEvent* evenement) override;
    void focusOutEvent(QFocusEvent* evenement) override;

private:
    int IndiceEn(QPoint point) const;

    std::array<int, kColonnes * kLignes> couleurs_;
    int marque_ = -1;
};

} // namespace zelvane

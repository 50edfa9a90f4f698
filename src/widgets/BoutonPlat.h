// A flat button with a 16 x 16 picture and, where it has one, its caption beside it, laid out
// tightly so that captions fit the narrow buttons of the command bar. It never takes the focus.
#pragma once

#include <QToolButton>

namespace zelvane {

class BoutonPlat : public QToolButton {
    Q_OBJECT
public:
    explicit BoutonPlat(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace zelvane

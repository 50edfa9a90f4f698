// The toggle buttons of the colour dialogs: buttons that stay down, grouped so that at most one
// of a group is down, with the colour swatches their captions go with.
#pragma once

#include <QColor>
#include <QIcon>
#include <QToolButton>

#include <vector>

namespace zelvane {

class GroupeBascules;

// A toggle button that never takes the keyboard focus (so Enter still reaches the dialog's
// default button), its picture and caption centred together, or the picture above the caption
// for the text-under-icon style.
class BoutonBascule final : public QToolButton {
    Q_OBJECT
public:
    BoutonBascule(const QString& legende, int tag, QWidget* parent);

    // The number the dialog reads for this button (a colour code).
    int Tag() const { return tag_; }

protected:
    void nextCheckState() override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class GroupeBascules;
    int tag_;
    GroupeBascules* groupe_ = nullptr;
};

// Buttons of which at most one is down: pressing an up button puts it down and raises the one
// that was down. Pressing the down button raises it when the group allows all up, and leaves it
// down otherwise. Putting a button down from the program raises the others too.
class GroupeBascules final : public QObject {
    Q_OBJECT
public:
    GroupeBascules(bool toutesLevees, QObject* parent);

    void Ajouter(BoutonBascule* bouton);
    bool ToutesLevees() const { return toutesLevees_; }
    // The button down, nullptr when none is.
    BoutonBascule* Enfonce() const;
    const std::vector<BoutonBascule*>& Boutons() const { return boutons_; }

private:
    void Enfoncement(BoutonBascule* bouton);

    bool toutesLevees_;
    std::vector<BoutonBascule*> boutons_;
};

// A 16 x 16 picture: a 15 x 15 square of the colour, its last row and column transparent.
QIcon IconeNuance(const QColor& couleur);

} // namespace zelvane

// Pieces the retouching dialogs share: their frame (caption, font, fixed client area, centred on
// the screen), the OK / Annuler bar at the bottom, and the whole-number spin field.
#pragma once

#include <QSpinBox>
#include <QString>

class QDialog;
class QFrame;
class QLabel;
class QPushButton;
class QRect;
class QSize;

namespace zelvane {

// Gives a dialog its object name, caption and fixed client area, the platform's sans font at
// 8 points (the size these places were drawn for), no help button, and centres it on the screen
// of its parent (the primary screen without one).
void PreparerDialogue(QDialog& dialogue, const QString& nom, const QString& legende, int largeur,
                      int hauteur);

// The bar pnCommandes along the bottom (41 high, no bevel) with "&OK", the default button that
// accepts, and "&Annuler", which rejects, both 75 x 25 at the given lefts, top 8.
struct Commandes {
    QFrame* pnCommandes = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;
};
Commandes CreerCommandes(QDialog& dialogue, int gaucheOK, int gaucheAnnuler);

// Puts a caption on the line of its field, as drawn: the caption at `gauche`, the field at
// `place`. A caption too wide for the room before the field moves left, not past `gaucheMin`;
// if that is not enough, the field moves right, keeping its width, or its right edge when
// `garderDroite`. The caption is as high as the field, its text centred vertically.
void PlacerLegende(QLabel* legende, int gaucheMin, int gauche, QWidget* champ, const QRect& place,
                   bool garderDroite);

// Makes a dialog fit the free area of its screen (its frame included, `margeCadre` being the
// window manager's title bar and borders) before it is shown: on a small or high-density screen
// a dialog drawn for 1024 x 768 can be taller than the screen, and its bottom would be out of
// reach. Its controls then go into a scroll area as large as the room allows, the OK / Annuler
// bar (pnCommandes) staying along the bottom, and the dialog is centred again. A dialog that fits
// is left as it is. Returns whether it changed anything.
bool TenirSurEcran(QDialog& dialogue, const QRect& zoneLibre, const QSize& margeCadre);
// The same on the free area of the dialog's own screen, with the style's title bar height.
bool TenirSurEcran(QDialog& dialogue);

// For a dialog's destructor: its controls tell it nothing more on their way out (a field losing
// the focus as the window goes would otherwise call a handler of a dialog already half gone).
void DetacherControles(QDialog& dialogue);

// A whole-number spin field. Whatever its text holds, Valeur() is a number within the range: a
// text that is no whole number (empty, a lone sign) counts as the minimum, a number beyond a
// bound as that bound. Typing may go beyond the bounds (a digit is never refused because the
// number would be too large: "6000" must not end as "600"); when the text is interpreted
// (focus leaving, Enter, interpretText()) the field shows the bounded value.
class ChampEntier final : public QSpinBox {
    Q_OBJECT
public:
    ChampEntier(int minimum, int maximum, QWidget* parent);

    int Valeur() const;

signals:
    // Every change of the text, typed or set from the program, also one that leaves no number.
    void texteChange();

protected:
    QValidator::State validate(QString& texte, int& position) const override;
    void fixup(QString& texte) const override;

private:
    int Lire(const QString& texte) const;
};

} // namespace zelvane

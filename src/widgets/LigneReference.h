// The command bar's line about the reference and the crop: after the bar's last button, or, when
// the bar is too narrow for all of it (a high-density screen), whole in a translucent band along
// the bottom edge of the view.
#pragma once

#include <QObject>

class QAbstractScrollArea;
class QFrame;
class QLabel;
class QString;

namespace zelvane {

class LigneReference final : public QObject {
public:
    // `ligne` is a label of `barre`; the band is made over the viewport of `vue`. Placed again
    // whenever the bar or the view changes size.
    LigneReference(QFrame* barre, QLabel* ligne, QAbstractScrollArea* vue);

    // Shows `texte` on the line, or in the band when the line would be cut.
    void DefinirTexte(const QString& texte);
    // Lays the line out again; after a button was added to the bar or shown, say.
    void Placer();

    // While something else takes the line's place (a save's progress), neither the line nor
    // the band shows.
    void Effacer(bool efface);

    // Left edge of the line: past the bar's rightmost visible button.
    int Gauche() const;
    QLabel* Bande() const { return bande_; }

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
    QFrame* barre_;
    QLabel* ligne_;
    QAbstractScrollArea* vue_;
    QLabel* bande_;
    bool efface_ = false;
};

} // namespace zelvane

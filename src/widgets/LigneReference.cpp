/*
 * Keeps one text in two labels, a line in the bar and a band over the view, and shows at most one
 * of them. Changes of text, of the hidden state or of either widget's size all lead to Placer(),
 * which measures the text again and chooses between the two. No result is stored between calls, so
 * Placer() can be called at any time.
 */
#include "widgets/LigneReference.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QEvent>
#include <QFrame>
#include <QLabel>

#include <algorithm>

namespace zelvane {

namespace {

// Between the last button and the line, as between the bar's buttons.
constexpr int kEcart = 7;
// The band's inner margin around its text.
constexpr int kMarge = 4;

} // namespace

// The bar owns this object and the viewport owns the band. The event filters are what keep the
// layout current when the bar or the viewport is resized.
LigneReference::LigneReference(QFrame* barre, QLabel* ligne, QAbstractScrollArea* vue)
    : QObject(barre), barre_(barre), ligne_(ligne), vue_(vue), bande_(new QLabel(vue->viewport())) {
    bande_->setObjectName(QStringLiteral("stBandeReference"));
    // Dark enough for white text over any photo, light enough to see the photo through it.
    bande_->setAutoFillBackground(true);
    QPalette couleurs = bande_->palette();
    couleurs.setColor(QPalette::Window, QColor(0, 0, 0, 160));
    couleurs.setColor(QPalette::WindowText, Qt::white);
    bande_->setPalette(couleurs);
    bande_->setMargin(kMarge);
    bande_->setWordWrap(true);
    // The view under it still takes the clicks and drags.
    bande_->setAttribute(Qt::WA_TransparentForMouseEvents);
    bande_->hide();
    barre_->installEventFilter(this);
    vue_->viewport()->installEventFilter(this);
    Placer();
}

int LigneReference::Gauche() const {
    int droite = 0;
    // isHidden() rather than isVisible(): before the window is shown no button is visible, yet
    // those not explicitly hidden must count. With a last button at 100, 75 wide, right() is 174
    // and the line starts at 175 + 7 = 182; with no button it starts at 7.
    for (const QAbstractButton* bouton :
         barre_->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
        if (!bouton->isHidden())
            droite = std::max(droite, bouton->geometry().right() + 1);
    return droite + kEcart;
}

void LigneReference::DefinirTexte(const QString& texte) {
    ligne_->setText(texte);
    bande_->setText(texte);
    Placer();
}

void LigneReference::Placer() {
    const int gauche = Gauche();
    const int largeur = ligne_->sizeHint().width();
    ligne_->setGeometry(gauche, ligne_->y(), largeur, ligne_->height());
    // A line starting at 182 and 300 wide ends at 482: in a bar 400 wide it is cut, and the band
    // takes over. An empty text never counts as cut, so it brings up no band.
    const bool coupee = !ligne_->text().isEmpty() && gauche + largeur > barre_->width();
    ligne_->setVisible(!coupee && !efface_);
    if (efface_) {
        bande_->hide();
        return;
    }
    if (!coupee) {
        bande_->hide();
        return;
    }
    const QWidget* zone = vue_->viewport();
    // With word wrap the height depends on the width, so it is asked for the viewport's full width
    // before the band is set against the bottom edge.
    const int hauteur = bande_->heightForWidth(zone->width());
    bande_->setGeometry(0, zone->height() - hauteur, zone->width(), hauteur);
    bande_->show();
    bande_->raise();
}

// The text stays in both labels meanwhile, so lifting the state brings it back without a new
// DefinirTexte().
void LigneReference::Effacer(bool efface) {
    efface_ = efface;
    Placer();
}

// Watches without consuming: the event goes on to its widget after the layout.
bool LigneReference::eventFilter(QObject* objet, QEvent* evenement) {
    if (evenement->type() == QEvent::Resize && (objet == barre_ || objet == vue_->viewport()))
        Placer();
    return QObject::eventFilter(objet, evenement);
}

} // namespace zelvane

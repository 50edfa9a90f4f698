#include "app/RetenueSaisie.h"

#include "app/Chrono.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

namespace zelvane {

namespace {

bool Modificateur(int touche) {
    switch (touche) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
        return true;
    default:
        return false;
    }
}

} // namespace

RetenueSaisie::RetenueSaisie(std::function<bool(QObject*, const QKeyEvent&)> passe, QObject* parent)
    : QObject(parent), passe_(std::move(passe)) {}

void RetenueSaisie::Retenir() {
    retient_ = true;
    if (!installe_) {
        // Application-wide, and ahead of the windows' own filters (the latest comes first).
        qApp->installEventFilter(this);
        installe_ = true;
    }
}

void RetenueSaisie::Relacher() {
    retient_ = false;
    Programmer();
}

void RetenueSaisie::Programmer() {
    if (file_.empty() || programme_)
        return;
    programme_ = true;
    QTimer::singleShot(0, this, [this] {
        programme_ = false;
        RejouerSuivante();
    });
}

bool RetenueSaisie::eventFilter(QObject* objet, QEvent* evenement) {
    if (!retient_ && file_.empty())
        return false;
    if (evenement == rejoue_) {
        raccourci_ = false; // the shortcuts have had the key: it is now the control's
        return false;
    }
    if (raccourci_ || !objet->isWidgetType())
        return false; // a window passes its input on to its controls, where it is held
    const bool rien = file_.empty();
    switch (evenement->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* touche = static_cast<const QKeyEvent*>(evenement);
        if (Modificateur(touche->key()))
            return false;
        if (rien && (evenement->type() == QEvent::KeyRelease || passe_(objet, *touche)))
            return false;
        if (evenement->type() == QEvent::ShortcutOverride) {
            // Claimed for the control, so that no shortcut fires now: the key press that
            // follows is held, and offered to the shortcuts when handed out.
            evenement->accept();
            return true;
        }
        break;
    }
    case QEvent::MouseMove:
        if (rien && static_cast<const QMouseEvent*>(evenement)->buttons() == Qt::NoButton)
            return false;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        break;
    default:
        return false;
    }
    if (evenement->type() == QEvent::KeyPress)
        NoterChrono("touche"); // received now, though handled later
    file_.push_back({static_cast<QWidget*>(objet), std::unique_ptr<QEvent>(evenement->clone())});
    evenement->accept(); // not passed on to the parents either
    return true;
}

void RetenueSaisie::RejouerSuivante() {
    if (retient_ || file_.empty())
        return;
    Saisie saisie = std::move(file_.front());
    file_.pop_front();
    // The next one is due on the next turn of the event loop, also when this one opens a dialog.
    Programmer();
    QEvent* evenement = saisie.evenement.get();
    const QEvent::Type type = evenement->type();
    const bool clavier = type == QEvent::KeyPress || type == QEvent::KeyRelease;
    QWidget* cible = saisie.destinataire;
    if (clavier && QApplication::focusWidget() != nullptr)
        cible = QApplication::focusWidget();
    if (cible == nullptr)
        return; // its control is gone
    if (!clavier)
        if (const QWidget* modale = QApplication::activeModalWidget();
            modale != nullptr && cible->window() != modale && !modale->isAncestorOf(cible))
            return; // a click on a window a modal dialog blocks is lost, as it would be
    rejoue_ = evenement;
    if (type == QEvent::KeyPress)
        NoterChrono("rendue"); // the "touche" that follows is this key's second
    // A key press sent by the program (not spontaneous) is offered to the shortcuts first, as a
    // typed one is: the access keys of the captions ("&Image") are shortcuts. The check comes
    // before any event filter, as a ShortcutOverride of its own, let through until the press
    // reaches the filter (a shortcut that takes the key keeps it from the control).
    raccourci_ = type == QEvent::KeyPress;
    QCoreApplication::sendEvent(cible, evenement);
    raccourci_ = false;
    rejoue_ = nullptr;
}

} // namespace zelvane

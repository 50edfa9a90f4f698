// The user's input held while a step through the folder waits for its picture, then handed out
// in the order it came, so that it acts as it would have had the picture been there at once.
#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>

class QKeyEvent;

namespace zelvane {

class RetenueSaisie : public QObject {
    Q_OBJECT
public:
    // `passe`: a key that goes through at once while nothing is held yet, given the control it
    // is for (the step that replaces the one waiting).
    explicit RetenueSaisie(std::function<bool(QObject*, const QKeyEvent&)> passe,
                           QObject* parent = nullptr);

    // From now on the keys, clicks and wheel turns of every window of the program wait. Keys
    // released and modifier keys, and the mouse moved with no button down, still go through
    // while nothing waits: they change nothing.
    void Retenir();
    // Stops holding and hands out what waits, one event per turn of the event loop, so that a
    // dialog one of them opens gets the following ones in its own loop. Keys go to the control
    // that has the focus then (through the shortcuts first, as typed keys do), mouse events to
    // the control they were aimed at, unless a modal window stands in front of it. A Retenir
    // meanwhile stops the handing out; input that comes while some waits joins the end.
    void Relacher();

    bool Retient() const { return retient_; }
    int EnAttente() const { return static_cast<int>(file_.size()); }

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
    struct Saisie {
        QPointer<QWidget> destinataire;
        std::unique_ptr<QEvent> evenement;
    };
    void Programmer();
    void RejouerSuivante();

    std::function<bool(QObject*, const QKeyEvent&)> passe_;
    std::deque<Saisie> file_;
    bool retient_ = false;
    bool installe_ = false;
    bool programme_ = false;
    const QEvent* rejoue_ = nullptr; // the event being handed out, let through
    bool raccourci_ = false;         // its check against the shortcuts, let through too
};

} // namespace zelvane

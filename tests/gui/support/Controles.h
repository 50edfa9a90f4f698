// The main window's controls, found by their object names: tests give input through them and
// read the viewer's state through the window's model.
#pragma once

#include "app/Main_fm.h"
#include "app/VueImage.h"

#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>

namespace zelvane {

// Searches the window's whole tree of descendants for a child matching both the object name and
// the Widget type, so a renamed control, or one of another class, is not found. The window still
// owns the result: use it only while that window lives.
template <class Widget> Widget* Controle(const TfmMain& fenetre, const char* nom) {
    auto* controle = fenetre.findChild<Widget*>(QString::fromLatin1(nom));
    // Stops the test here, naming the missing control. Where Qt's asserts are compiled out
    // (QT_NO_DEBUG), the null goes back to the caller.
    Q_ASSERT_X(controle != nullptr, "Controle", nom);
    return controle;
}

// clang-format off
inline QScrollArea* sbFoc(const TfmMain& f) { return Controle<QScrollArea>(f, "sbFoc"); }
inline VueImage* imDst(const TfmMain& f) { return Controle<VueImage>(f, "imDst"); }
inline QFrame* pnCommandes(const TfmMain& f) { return Controle<QFrame>(f, "pnCommandes"); }
// Also takes the keys that step through a folder: tests send Alt+Right or Alt+Left to it.
inline QSlider* tbZoom(const TfmMain& f) { return Controle<QSlider>(f, "tbZoom"); }
inline QLabel* stFoc(const TfmMain& f) { return Controle<QLabel>(f, "stFoc"); }
inline QLabel* stAngle(const TfmMain& f) { return Controle<QLabel>(f, "stAngle"); }
inline QLabel* stReference(const TfmMain& f) { return Controle<QLabel>(f, "stReference"); }
inline QToolButton* btCadres(const TfmMain& f) { return Controle<QToolButton>(f, "btCadres"); }
inline QToolButton* btAnimation(const TfmMain& f) { return Controle<QToolButton>(f, "btAnimation"); }
inline QToolButton* btRecentrer(const TfmMain& f) { return Controle<QToolButton>(f, "btRecentrer"); }
inline QToolButton* btImage(const TfmMain& f) { return Controle<QToolButton>(f, "btImage"); }
// Disabled until a start-up picture is in; click() on a disabled button does nothing.
inline QToolButton* btRecharger(const TfmMain& f) { return Controle<QToolButton>(f, "btRecharger"); }
inline QToolButton* btNavPrem(const TfmMain& f) { return Controle<QToolButton>(f, "btNavPrem"); }
inline QToolButton* btNavPrec(const TfmMain& f) { return Controle<QToolButton>(f, "btNavPrec"); }
inline QToolButton* btNavSuiv(const TfmMain& f) { return Controle<QToolButton>(f, "btNavSuiv"); }
inline QToolButton* btNavDern(const TfmMain& f) { return Controle<QToolButton>(f, "btNavDern"); }
inline QToolButton* btParametres(const TfmMain& f) { return Controle<QToolButton>(f, "btParametres"); }
inline QToolButton* btFin(const TfmMain& f) { return Controle<QToolButton>(f, "btFin"); }
// A toggle, so tests read isChecked() as well as clicking. It sits inside pnCommandes, which the
// recursive search reaches.
inline QToolButton* btAjuster(const TfmMain& f) { return Controle<QToolButton>(f, "btAjuster"); }
inline QToolButton* btEnregistrer(const TfmMain& f) { return Controle<QToolButton>(f, "btEnregistrer"); }
// clang-format on

} // namespace zelvane

// What the program asks of the desktop: message boxes, the beep, the open-picture dialog and
// the application cursor. The program uses the Qt implementation; tests install a recorder.
#pragma once

#include <QString>
#include <functional>

#include "imaging/lecture/FormatsImage.h"

class QWidget;

namespace zelvane {

enum class CurseurApp { Defaut, Main, Croix };

class Plateforme {
public:
    virtual ~Plateforme() = default;

    // "STOP": error icon, a single OK button.
    virtual void MessageStop(QWidget* parent, const QString& texte) = 0;
    // "Attention": question icon, Yes and No. True for Yes.
    virtual bool QuestionOuiNon(QWidget* parent, const QString& titre, const QString& texte) = 0;
    // The standard error box: an error icon and the error's text.
    virtual void ErreurStandard(QWidget* parent, const QString& texte) = 0;
    // A piece of news: an information icon, the caption and the text, a single OK button.
    virtual void Information(QWidget* parent, const QString& titre, const QString& texte) = 0;
    // The system's default warning sound.
    virtual void Bip() = 0;
    // The open-picture dialog, offering the kinds read with `options`; an empty result means the
    // user cancelled.
    virtual QString OuvrirImage(QWidget* parent, const QString& dossier, const QString& fichier,
                                OptionsLecture options) = 0;
    // The save-picture dialog on `dossier` with `nom` proposed; an empty result means the user
    // cancelled. It never asks about an existing file.
    virtual QString EnregistrerImage(QWidget* parent, const QString& dossier,
                                     const QString& nom) = 0;
    // The cursor of the whole application.
    virtual void DefinirCurseur(CurseurApp curseur) = 0;
    // A modal dialog of the program's own: runs it and returns its result (QDialog::exec()).
    virtual int ExecuterDialogue(QWidget* dialogue) = 0;
};

// The platform in use; the Qt one unless a test installed another.
Plateforme& plateforme();
// Installs a platform (nullptr puts the Qt one back). The caller keeps ownership.
void DefinirPlateforme(Plateforme* p);

// Runs an event handler's body: an error raised inside goes to the standard error box and
// the program goes on. No exception ever crosses the event loop.
void Garder(QWidget* parent, const std::function<void()>& corps);

} // namespace zelvane

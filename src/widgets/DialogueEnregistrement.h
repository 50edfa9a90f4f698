// The save-picture dialog: Qt's own file dialog in French, with the three formats a picture
// can be saved in.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace zelvane {

// JPEG, PNG, bitmap, in that order.
QStringList FiltresEnregistrement();

// Shows the dialog titled "Enregistrer l'image" on `dossier` with `nom` proposed; returns the
// chosen path, or an empty string when the user cancels. It asks nothing about an existing
// file: the caller asks its own question.
QString EnregistrerDialogueImage(QWidget* parent, const QString& dossier, const QString& nom);

} // namespace zelvane

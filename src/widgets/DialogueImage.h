// The open-picture dialog: Qt's own file dialog in French, with a preview of the selected
// picture beside the list.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace zelvane {

// The three filters, the third ("Toutes les images") selected when the dialog opens.
QStringList FiltresImage();

// Shows the dialog on `dossier` with `fichier` selected; returns the chosen path, or an empty
// string when the user cancels.
QString OuvrirDialogueImage(QWidget* parent, const QString& dossier, const QString& fichier);

} // namespace zelvane

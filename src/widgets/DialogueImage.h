// The open-picture dialog: Qt's own file dialog in French, with a preview of the selected
// picture beside the list.
#pragma once

#include <QString>

#include "imaging/lecture/FormatsImage.h"

class QWidget;

namespace zelvane {

// Shows the dialog on `dossier` with `fichier` selected, the filters and the preview of the kinds
// read with `options`; returns the chosen path, or an empty string when the user cancels.
QString OuvrirDialogueImage(QWidget* parent, const QString& dossier, const QString& fichier,
                            OptionsLecture options = {});

} // namespace zelvane

// Pictures that arrive from outside the window: the one named on the command line, tried at
// start-up, and the one dropped on the main window.
#pragma once

#include <QString>
#include <optional>

#include "imaging/lecture/FormatsImage.h"

class QMimeData;

namespace zelvane {

class TfmMain;

// Start-up's picture step for the picture named on the command line. Returns what
// ChargerImage returned when the picture loaded; nothing when no picture was named or when it
// could not be read: then `erreur` holds the reason, FicImage is back to what it was, and the
// caller goes on with the saved picture as if no picture had been named.
std::optional<bool> ChargerImageDemarrage(TfmMain& fenetre, const QString& chemin, QString& erreur);

// The local file a drop carries (the first of several), or empty when it carries none.
QString ImageDeposee(const QMimeData* donnees);

// Throws, with the readers' own message, for a folder or a kind of file the program does not
// read, so that such a drop is refused before anything changes.
void VerifierImageDeposee(const QString& chemin, OptionsLecture options = {});

} // namespace zelvane

// "&Enregistrer": saves what the view shows (the frame of the current focal length, the
// retouched photo, or the frames overlay) as a JPEG, PNG or bitmap file.
#pragma once

#include "imaging/ecriture/PixelsEnregistres.h"

#include <QString>

#include <cstdint>
#include <span>

class QToolButton;
class QWidget;

namespace zelvane {

class FichierIni;
class Visionneuse;

// Writes the pixels as the JPEG file `chemin`, atomically, the encoder's output going to disk
// as it comes. Throws Erreur("Ne peut écrire dans <chemin>") with the old file left as it was.
void EnregistrerJpeg(const QString& chemin, const ZoneOctets& zone, int qualite,
                     std::span<const std::uint8_t> exif);

// The command bar's button: "&Enregistrer" at 864, 8, 81 x 25, flat, taking no focus.
QToolButton* CreerBoutonEnregistrer(QWidget* barre);

// The command itself (the button and Ctrl+S). Proposes a name in the picture's folder, asks
// before replacing a file, never replaces the original picture with a crop, writes the file
// atomically. Changes nothing of the viewer's state. `ini`: where the JPEG quality is read (null:
// the default). Throws Erreur for what the user must be told.
void EnregistrerVue(QWidget* fenetre, const Visionneuse& modele, const FichierIni* ini);

} // namespace zelvane

// What each key does in the main window: one table from a key and its modifiers to a command of
// the viewer, read by the window's key handler before the focused control sees the key.
#pragma once

#include <Qt>

namespace zelvane {

enum class Commande {
    Aucune,          // the key goes on to the focused control
    Enregistrer,     // Ctrl+S
    Deplacer,        // Ctrl + arrows, Page Up / Down, Home / End: pan by (dx, dy)
    ImagePremiere,   // Alt + Home ... Alt + End: the folder's pictures
    ImagePrecedente, //
    ImageSuivante,   //
    ImageDerniere,   //
    ZoomSuivant,     // the zoom bar toward the longer focal lengths, or back
    ZoomPrecedent,   //
    ZoomPageSuivante,
    ZoomPagePrecedente,
};

struct CommandeClavier {
    Commande commande = Commande::Aucune;
    int dx = 0;
    int dy = 0;
    // The key stops here and never reaches the focused control (also a pan key that cannot
    // move the crop now).
    bool consommee = false;
    // Escape also ends a rubber band being drawn, whatever else the key does.
    bool annulerBande = false;
};

// `zoomFocalise`: the zoom bar has the keyboard focus.
CommandeClavier CommandePourTouche(int touche, Qt::KeyboardModifiers modificateurs,
                                   bool zoomFocalise);

// The folder step an Alt + key asks for, or Aucune.
Commande PasPourTouche(int touche, Qt::KeyboardModifiers modificateurs);

} // namespace zelvane

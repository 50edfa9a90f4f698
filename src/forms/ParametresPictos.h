// The 16 x 16 pictures of the settings dialog's buttons, drawn here like the main window's.
#pragma once

#include <QIcon>

namespace zelvane {

enum class PictoParametres {
    CaseCochee,      // a ticked box: the range selection and "Toutes"
    CaseVide,        // an empty box: "Aucune"
    NouvelleFeuille, // "Ajouter"
    Suppression,     // a red cross: "Supprimer"
    Disquette,       // "Restaurer la sauvegarde"
};

QIcon IconeParametres(PictoParametres picto);

} // namespace zelvane

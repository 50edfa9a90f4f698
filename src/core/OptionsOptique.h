// The optics settings of the configuration file's GENERAL section, read at start-up and written
// back by the exit save only where the file had them or the user changed them, so that a file
// without them is saved as it always was.
#pragma once

#include "core/FichierIni.h"
#include "core/Geometrie.h"

#include <utility>
#include <vector>

namespace zelvane {

// One whole-number setting and whether the exit save writes it.
struct OptionEntiere {
    int valeur = 0;
    bool aEcrire = false; // the file had the key, or the user gave it another value since

    void Changer(int nouvelle) {
        if (nouvelle != valeur)
            aEcrire = true;
        valeur = nouvelle;
    }
};

// A whole-number key of GENERAL, missing read as 0, written back when the file had it.
OptionEntiere LireOptionEntiere(const FichierIni& fichier, const QString& cle);

struct OptionsOptique {
    OptionEntiere cadresExacts; // nCadresExacts: 1 = frames as the lens frames them
    OptionEntiere focaleExif;   // nFocaleExif: 1 = the photo's Exif focal length is the reference
    OptionEntiere capteur;      // nCapteur: index in NomsCapteurs(), 0 = "(aucun)"

    ModeCadres Mode() const;
    bool ReferenceExif() const { return focaleExif.valeur == 1; }
    // Crop factor of the chosen format (1 when none is chosen).
    double Facteur() const;
};

// Missing keys read as 0, as does an nCapteur outside the list of formats.
OptionsOptique LireOptionsOptique(const FichierIni& fichier);

// The keys the exit save writes after nNbFoc, with their values, in this order: nCadresExacts,
// nFocaleExif, nCapteur, each only when it is to be written.
std::vector<std::pair<QString, QString>> ClesOptique(const OptionsOptique& options);

} // namespace zelvane

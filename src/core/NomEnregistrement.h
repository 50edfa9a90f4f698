// What the save dialog proposes: a file name that tells what was saved (the frame of a focal
// length, the retouched photo, the frames overlay), beside the picture it comes from.
#pragma once

#include <QString>

#include <optional>

namespace zelvane {

// A focal-length text that reads as a positive decimal number of millimetres: blanks around,
// digits with at most one decimal point or comma, then "mm" or not, with or without a blank
// ("85", "85mm", "85 mm", "4,3"; not "50 macro", "", "abc", "0").
struct NombreFocale {
    QString chiffres; // the number as typed, without blanks nor "mm" ("4,3")
    double valeur = 0;
};
std::optional<NombreFocale> LireNombreFocale(const QString& texte);

// What the view shows when the user saves.
enum class ContenuVue { Photo, Recadrage, Cadres };

// The proposed name for a save of the picture at `cheminImage`: its base name followed by
// "_retouche" (the whole photo), "_cadres" (the overlay) or, for the frame at zoom position
// `position`, "_<number>mm" when the focal text reads as a number, else "_<text>" with each
// run of characters other than letters, digits, ".", "," and "-" made one "_", or "_pos<P>"
// when the text is empty; always with ".jpg".
QString NomPropose(const QString& cheminImage, ContenuVue contenu, int position,
                   const QString& focale);

} // namespace zelvane

// The optics behind the frames: focal lengths read from text, sensor formats and the angles of
// view they give, the photo's own focal length as the reference, and the text telling the user
// where the reference comes from.
#pragma once

#include "core/Focale.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <span>
#include <vector>

namespace zelvane {

// A focal length typed by the user: a positive decimal number with a point or a comma ("50",
// "4.3", "4,3"), optionally followed by "mm" with or without a blank, blanks allowed around.
// Anything else ("50 macro", "", "abc", "0", "-5") gives nothing.
std::optional<double> LireFocale(QStringView texte);

// Diagonal of the 24 x 36 format in millimetres; a format's is this over its crop factor.
inline constexpr double kDiagonale24x36 = 43.27;

// The sensor formats the settings offer, in the drop-down's order. Item 0, "(aucun)", stands
// for no choice, which reads as 24 x 36.
QStringList NomsCapteurs();
// Crop factor of the format at that index; 1 for "(aucun)" and for any index outside the list.
double FacteurCapteur(int index);

// Diagonal angle of view of a focal length on a format: 2 atan(d / 2F) with d = 43.27 / facteur,
// in degrees rounded to the nearest whole one (halves to even). Nothing when focale is not a
// positive number.
std::optional<int> AngleDeChamp(double focale, double facteur);

// The reference focal length a photo's Exif gives, expressed on the chosen format (crop factor
// `facteur`): FocalLengthIn35mmFilm / facteur when that tag is positive; else FocalLength times
// the crop factor of the photo's own sensor (`facteurPhoto`, from its focal plane tags) over
// facteur; else, when a format is chosen (`formatChoisi`), FocalLength as it stands (the photo is
// taken to come from that format); else nothing: a bare FocalLength says nothing of the frame.
std::optional<double> FocaleReferenceExif(double focale, double focale35, double facteurPhoto,
                                          double facteur, bool formatChoisi);

// A focal length as the window shows it: whole millimetres without decimals ("26"), otherwise
// one decimal with a comma ("28,8").
QString TexteFocale(double focale);

// With the photo's focal length f0 as the reference, the zoom positions after the photo itself:
// the indices, within the selected records, of those whose focal text reads as a number strictly
// greater than f0, in their order. A record whose text is not a number is left out.
std::vector<std::size_t> FocalesPlusLongues(double f0, std::span<const TFoc* const> selection);

// The command bar's line about the reference and the current crop:
// "Photo : 26 mm (Exif) · 2880 × 1920 · 5,5 Mpx" for an Exif reference,
// "Référence : 24 mm (liste) · 6000 × 4000 · 24,0 Mpx" for the list's first entry. focale is
// the reference's text: when it reads as a number it is shown as TexteFocale shows it.
// Megapixels have one decimal with a comma, halves rounded up, or two significant digits where
// one decimal would show 0,0 ("0,019 Mpx" for 160 x 120). `focaleSansEquivalent`, when
// positive, is the photo's FocalLength that could not be the reference, said in the list's
// parentheses: "Référence : 24 mm (liste ; Exif 4,2 mm sans équivalent 35 mm) · ...".
QString TexteReference(bool exif, const QString& focale, int largeur, int hauteur,
                       double focaleSansEquivalent = 0);

} // namespace zelvane

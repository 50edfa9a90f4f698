// What the open and save dialogs share: Qt's file dialog made large enough to read its list.
#pragma once

class QFileDialog;
class QRect;

namespace zelvane {

// How much of its screen's free area a file dialog takes at least, in each direction.
constexpr double kPartEcranDialogueFichier = 0.6;

// Makes the dialog at least kPartEcranDialogueFichier of `zoneLibre` in each direction (never
// smaller than Qt made it, never larger than the area) and centres it there; the list's columns
// after the name are kept as wide as their titles and contents, the name taking the rest, and
// once shown the dialog widens within the area where the list could not hold them all.
void DimensionnerDialogueFichier(QFileDialog& dialogue, const QRect& zoneLibre);
// The same on the free area of the parent's screen (the dialog's own without a parent).
void DimensionnerDialogueFichier(QFileDialog& dialogue);

} // namespace zelvane

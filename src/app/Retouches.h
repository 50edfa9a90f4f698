// The retouching operations the tool window's buttons run on the picture store, in place, with
// the dialogs that ask for their parameters.
#pragma once

class QToolButton;
class QWidget;

namespace zelvane {

class FichierIni;
class TamponImage;
class TfmTraitementImage;

// Runs the operation of the tool window's `bouton` on `image`. A dialog operation asks for its
// parameters first (and writes them to `ini`); whatever can fail comes before the first pixel
// changes. False when `bouton` is none of the tool window's operations.
bool ExecuterOperation(QWidget* parent, const TfmTraitementImage& outils, const QToolButton* bouton,
                       FichierIni& ini, TamponImage& image);

} // namespace zelvane

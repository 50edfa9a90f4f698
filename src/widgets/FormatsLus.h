// The readable picture kinds as the windows offer them: the open dialog's filters and the
// extensions the folder navigation steps through.
#pragma once

#include <QStringList>

#include "imaging/lecture/FormatsImage.h"

namespace zelvane {

// The open dialog's filters, the third ("Toutes les images") selected when it opens. Without
// `options.formats`: JPEG (*.jpg), bitmaps, and both; with it, JPEG (*.jpg *.jpeg), bitmaps,
// every readable extension, then one filter per further family.
QStringList FiltresImage(OptionsLecture options = {});

// The extensions the folder navigation lists (lower case, without the dot): "jpg" and "bmp"
// without `options.formats`, every readable extension with it.
QStringList ExtensionsListees(OptionsLecture options = {});

} // namespace zelvane

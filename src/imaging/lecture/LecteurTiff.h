// TIFF decoding through libtiff, strip by strip or tile by tile into the picture store.
#pragma once

#include "imaging/TamponImage.h"
#include "imaging/lecture/InfosImage.h"
#include "imaging/lecture/SourceOctets.h"

namespace zelvane {

// Decodes the first picture of the TIFF file into `destination` (24-bit BGR), reading the source
// as it goes: 8 and 16 bits per sample (scaled with rounding), RGB, grey and 8-bit palette, an
// alpha sample composed over black, strips or tiles, with any compression libtiff was built
// with (none, LZW, Deflate, JPEG...). `infos` receives the TIFF orientation tag and the focal
// lengths of the Exif directory. A file cut short within its pixels gives the rows of its whole
// strips (or rows of tiles), black below, and `infos->tronquee`; cut before them, or damaged, it
// is refused (Erreur, French text), as is a picture beyond the byte cap, from its header, and a
// directory whose values would take more than the file holds.
void LireTiff(SourceOctets& source, TamponImage& destination, InfosImage* infos);

} // namespace zelvane

// Readers for the picture kinds whose decoders are large C and C++ libraries fed with whatever
// file the user opens: HEIC/HEIF photos and camera raw files (through the JPEG preview the
// camera embedded). Their messages are complete (they name the file): the caller shows them as
// they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "imaging/TamponImage.h"
#include "imaging/lecture/InfosImage.h"

namespace zelvane {

// Whether this lower-case extension names a camera raw file: cr2, cr3, nef, arw, raf, orf, rw2,
// dng, pef. Such files go to LireRaw before any signature is looked at (most of them are TIFF
// containers whose first image is a small thumbnail).
bool ExtensionRaw(const std::string& extensionMinuscule);

// Whether the first bytes of a file are an ISO media "ftyp" box of a HEIF brand.
bool SignatureHeif(const std::uint8_t* debut, std::size_t taille);

// Decode the primary image (HEIC) or the largest embedded JPEG preview (raw) into `destination`
// (24-bit BGR rows, padding set to 0). `infos` receives the orientation still to apply (0 when
// the decoder already applied it), the Exif focal lengths and, for a raw, whether the preview is
// smaller than the sensor. Throw Erreur on any failure, destination released.
void LireHeif(const std::string& chemin, TamponImage& destination, InfosImage* infos);
void LireRaw(const std::string& chemin, TamponImage& destination, InfosImage* infos);

} // namespace zelvane

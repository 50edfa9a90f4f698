// The picture's Exif metadata (orientation, focal lengths), read by exiv2 from the block a JPEG
// carries in its APP1 marker.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/InfosImage.h"

namespace zelvane {

// Reads the Exif block (the TIFF structure that follows "Exif\0\0" in the marker) into `infos`:
// the orientation when it is 1 to 8, the focal length and its 35 mm equivalent when positive.
// Whatever the block holds, truncated or garbage, nothing is thrown and nothing is printed: what
// cannot be read keeps its value in `infos`.
void LireExif(const std::uint8_t* octets, std::size_t taille, InfosImage& infos);

// Reads the focal lengths of a whole picture file held in memory (HEIF and camera raw files,
// ISO media containers included) into `infos`, and nothing else: these files' orientation is
// their decoder's business. Never throws, never prints.
void LireFocalesFichier(const std::uint8_t* octets, std::size_t taille, InfosImage& infos);

} // namespace zelvane

// The picture's Exif metadata (orientation, focal lengths), read by exiv2 from the block a JPEG
// carries in its APP1 marker.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/lecture/InfosImage.h"

namespace zelvane {

// exiv2 writes its warnings about damaged blocks to the standard error, through a level and a
// handler global to the process: a viewer shows the picture and keeps quiet about its metadata.
// Set once, before the first use of exiv2 on any thread, so that no thread writes them while
// another is inside exiv2 (the decode-ahead worker reads while a save writes).
void RendreExiv2Muet();

// The crop factor of a camera's sensor from its Exif tags: FocalPlaneXResolution and
// FocalPlaneYResolution (pixels per `unite`: 2 inch, 3 cm, 4 mm, 5 micrometre; any other code
// reads as the inch, Exif's default) and PixelXDimension / PixelYDimension as the camera wrote
// them. Each side is pixels / resolution; the factor is 43.27 mm over the diagonal, kept between
// 0.3 and 15; 0 otherwise (a value missing, zero or not a number).
double FacteurCapteurExif(double resolutionX, double resolutionY, int unite, double pixelsX,
                          double pixelsY);

// Reads the Exif block (the TIFF structure that follows "Exif\0\0" in the marker) into `infos`:
// the orientation when it is 1 to 8, the focal length and its 35 mm equivalent when they are
// focal lengths (FocaleAdmise), the sensor's crop factor when the focal plane tags give it.
// Whatever the block holds, truncated or garbage, nothing is thrown and nothing is printed: what
// cannot be read keeps its value in `infos`. A block ExifAcceptable refuses is not read at all.
void LireExif(const std::uint8_t* octets, std::size_t taille, InfosImage& infos);

// Reads the focal lengths of a whole picture file held in memory (HEIF and camera raw files,
// ISO media containers included) into `infos`, and nothing else: these files' orientation is
// their decoder's business. Never throws, never prints.
void LireFocalesFichier(const std::uint8_t* octets, std::size_t taille, InfosImage& infos);

} // namespace zelvane

// The guards on an Exif block before exiv2 reads it: exiv2 copies the value of every entry, so
// a block whose entries all point at the same bytes costs their size once per entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "imaging/lecture/SourceOctets.h"

namespace zelvane {

// The most a JPEG's APP1 marker carries after "Exif\0\0". A larger block in another container
// (a PNG's eXIf chunk, a WebP's EXIF chunk) could not be saved in a JPEG anyway.
constexpr std::size_t kOctetsExifMax = 65533 - 6;

// Whether the block (the TIFF structure) is one exiv2 may read: at most kOctetsExifMax bytes,
// and the values its directories claim (those lying in the block, thumbnails and strips
// included) add up to no more than twice its size, as distinct values do. A block that fails
// is treated as absent.
bool ExifAcceptable(const std::uint8_t* octets, std::size_t taille);

// The Exif block of a JPEG (its first APP1 marker holding one), PNG (eXIf) or WebP (EXIF) file,
// read by the readers' own walks over its segments or chunks, or nothing when the file is of
// another kind (TIFF, HEIF and raw files are exiv2's). An empty block: the file has none.
std::optional<std::vector<std::uint8_t>> ExifDuFichier(SourceOctets& fichier);

} // namespace zelvane

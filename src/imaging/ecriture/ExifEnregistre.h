// The Exif block a saved JPEG carries: the original photo's, made true of the saved pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelvane {

struct ChangementsExif {
    // Size of the saved picture.
    int largeur = 0;
    int hauteur = 0;
    // A crop of the zoomed view: the focal lengths become those of its frame.
    bool recadrage = false;
    // The frame's focal length when its text reads as a number, in the list's units
    // (millimetres on the chosen format).
    std::optional<double> focaleCadre;
    // Width of the picture over the crop's: how much the crop enlarges.
    double agrandissement = 1;
    // The reference the frames were measured from, in the list's units, when a number.
    std::optional<double> focaleReference;
    // Crop factor of the chosen format (1 for 24 x 36 or none chosen): the list's millimetres
    // times this are 35 mm ones.
    double facteurCapteur = 1;
};

// The APP1 payload ("Exif\0\0" then the TIFF structure) for a JPEG saved from the photo at
// `cheminOriginal`, read with exiv2: empty when the original holds no Exif block (or none that
// can be read, or one too large for a JPEG marker even without its maker note, or one that
// ExifAcceptable refuses: a JPEG's, PNG's or WebP's block is vetted before exiv2 reads it). The
// orientation becomes 1 (the saved pixels are upright), the pixel dimensions are the saved
// picture's, the embedded thumbnail is dropped. For a crop, the focal lengths grow by the
// frame's focal length over the reference (or by the enlargement when either is not a number):
// FocalLength is the original's times that ratio, FocalLengthIn35mmFilm is always written (the
// frame's focal length on the chosen format in 35 mm terms, else the original's tag times the
// ratio), and the focal plane tags, which would contradict them, are dropped. A save of the whole
// picture keeps the focal plane tags true of its pixels (turned with them, scaled with their
// size) or drops them when that cannot be told.
std::vector<std::uint8_t> BlocExifEnregistre(const std::string& cheminOriginal,
                                             const ChangementsExif& changements);

} // namespace zelvane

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
    // The frame's focal length in millimetres when its text reads as a number.
    std::optional<double> focaleCadre;
    // Width of the picture over the crop's: how much the crop enlarges.
    double agrandissement = 1;
};

// The APP1 payload ("Exif\0\0" then the TIFF structure) for a JPEG saved from the photo at
// `cheminOriginal`, read with exiv2: empty when the original holds no Exif block (or none that
// can be read, or one too large for a JPEG marker even without its maker note, or one that
// ExifAcceptable refuses: a JPEG's, PNG's or WebP's block is vetted before exiv2 reads it). The
// orientation becomes 1 (the saved pixels are upright), the pixel dimensions are the saved
// picture's, the embedded thumbnail is dropped. For a crop, FocalLength is the frame's
// (its focal number, or the original's times the enlargement), and FocalLengthIn35mmFilm,
// when present, follows by the same ratio.
std::vector<std::uint8_t> BlocExifEnregistre(const std::string& cheminOriginal,
                                             const ChangementsExif& changements);

} // namespace zelvane

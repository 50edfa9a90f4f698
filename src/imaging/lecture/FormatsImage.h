// Which picture kinds the program reads, and how a file's first bytes tell its kind. Without the
// nFormats switch only JPEG and Windows bitmaps are read, chosen by their extension; with it,
// PNG, TIFF, WebP, HEIF and camera raw files too, chosen by their content.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zelvane {

class Pyramide;

// Told, on the decoding thread, each time the first `lignes` rows of the store are final (in the
// stored picture's order, before any turn upright); must not throw. The JPEG reader tells them
// as it decodes.
using AvisLignes = std::function<void(int lignes)>;

// How LireImage chooses and what it accepts. Passed by value: readers may run on several threads.
struct OptionsLecture {
    bool formats = false; // nFormats = 1
    // When set, the decode stops with DecodageInterrompu once the flag is (see SourceOctets).
    const std::atomic<bool>* annulation = nullptr;
    // When set, the reduced copies of the picture read (upright) are left in it, made while a
    // JPEG decodes on another core; a read that fails leaves it unfinished.
    Pyramide* pyramide = nullptr;
};

enum class GenreImage { Inconnu, Jpeg, Bmp, Png, Tiff, Webp, Heif };

// Bytes GenreSelonContenu needs at most from the start of a file.
constexpr std::size_t kOctetsSignature = 16;

// The kind of picture a file's first bytes announce: JPEG FF D8 FF, "BM", the PNG signature,
// "II*\0" or "MM\0*", "RIFF" .... "WEBP", an ISO media box of a HEIF brand.
GenreImage GenreSelonContenu(const std::uint8_t* debut, std::size_t taille);

// A family of readable files as the open dialog offers it: its name and its lower-case
// extensions.
struct FamilleImage {
    std::string nom;
    std::vector<std::string> extensions;
};

// The families read with these options: JPEG and bitmaps first, then the other kinds.
std::vector<FamilleImage> FamillesLues(const OptionsLecture& options);

// Every readable extension, lower case, in the families' order.
std::vector<std::string> ExtensionsLues(const OptionsLecture& options);

// The extension of a file name, lower case ("" when none).
std::string ExtensionMinuscule(const std::string& chemin);

} // namespace zelvane

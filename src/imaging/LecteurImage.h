// Reading a picture file into the picture store: the reader is chosen by the file's extension
// (JPEG or Windows bitmap), and every refusal is an Erreur whose text can be shown as it is.
#pragma once

#include <cstdint>
#include <string>

#include "imaging/InfosImage.h"
#include "imaging/LecteurBmp.h"
#include "imaging/LecteurJpeg.h"
#include "imaging/TamponImage.h"

namespace zelvane {

// Largest picture we agree to hold: 500 megapixels, that is 1.5 GB in the store. Medium-format
// photos are about 150; anything beyond is refused from its header, before any allocation.
constexpr std::int64_t kPixelsMax = 500'000'000;

// Reads the file whole, decodes it with the reader of its extension ("jpg" or "jpeg" for JPEG,
// "bmp" for Windows bitmaps, in any letter case) and fills `destination` (24-bit BGR rows,
// padding bytes set to 0). Throws Erreur with a message naming the file on any failure; the
// destination then holds no particular content, so callers decode into a spare store and swap.
// `infos`, when given, receives what the reader learnt besides the pixels (reset first).
void LireImage(const std::string& chemin, TamponImage& destination, InfosImage* infos = nullptr);

// Shared by the readers. VerifierDimensions refuses sizes that are not positive or exceed
// kPixelsMax, with the size in the message; DimensionnerTampon checks the same, then sizes the
// store, turning a failed allocation into an Erreur.
void VerifierDimensions(std::int64_t largeur, std::int64_t hauteur);
void DimensionnerTampon(TamponImage& destination, std::int64_t largeur, std::int64_t hauteur);

} // namespace zelvane

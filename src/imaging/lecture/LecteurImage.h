// Reading a picture file into the picture store: the reader is chosen by the file's extension
// (JPEG or Windows bitmap), or with the nFormats switch by its content among every kind read,
// and every refusal is an Erreur whose text can be shown as it is.
#pragma once

#include <functional>
#include <string>

#include "imaging/TamponImage.h"
#include "imaging/lecture/FormatsImage.h"
#include "imaging/lecture/InfosImage.h"
#include "imaging/lecture/LecteurBmp.h"
#include "imaging/lecture/LecteurJpeg.h"
#include "imaging/lecture/SourceOctets.h"
#include "imaging/rendu/Pyramide.h"

namespace zelvane {

// Opens the file, reads its header first and decodes it as it goes with the reader of its
// extension ("jpg" or "jpeg" for JPEG, "bmp" for Windows bitmaps, in any letter case), filling
// `destination` (24-bit BGR rows, padding bytes set to 0). The file is never held whole. Throws
// Erreur with a message naming the file on any failure; the destination is then released, so
// callers decode into a spare store and swap, and a refused file leaves nothing held.
// `infos`, when given, receives what the reader learnt besides the pixels (reset first).
// With `options.formats` the reader is chosen by the file's first bytes instead (a PNG named .jpg
// reads as a PNG), whatever the extension, except that a camera raw extension goes to LireRaw
// first (most raws are TIFF containers whose first picture is a thumbnail); "Type d'image
// inconnu" when no reader knows the content.
void LireImage(const std::string& chemin, TamponImage& destination, InfosImage* infos = nullptr,
               OptionsLecture options = {});

// As LireImage, for a picture shown while it decodes: a progressive JPEG calls `approximation`
// once, on the decoding thread, with what its first scan gives and the infos the final picture
// will have (the callee takes the store). Other files decode as LireImage does, without a call.
struct Approximation {
    // The picture at level `niveau` of its pyramid (one pixel per square of 2^niveau pixels),
    // upright as the final picture will be; Agrandir and Pyramide::PreparerDepuis make the
    // picture and its levels from it.
    TamponImage reduite;
    int niveau = 0;
    int largeur = 0; // the final picture's size, upright
    int hauteur = 0;
    SensGrille sens; // how the squares lie on the upright picture
};
using AvisApproximation =
    std::function<void(Approximation&& approximation, const InfosImage& infos)>;
void LireImage(const std::string& chemin, TamponImage& destination, InfosImage* infos,
               OptionsLecture options, const AvisApproximation& approximation);

// Whether LireImage has a reader for this file's name (its extension, any letter case); with
// `options.formats`, also for a file whose first bytes a reader knows.
bool TypeImageLu(const std::string& chemin, OptionsLecture options = {});

} // namespace zelvane

// JPEG decoding through libjpeg, straight into the picture store's rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "imaging/TamponImage.h"
#include "imaging/lecture/FormatsImage.h"
#include "imaging/lecture/InfosImage.h"
#include "imaging/lecture/SourceOctets.h"

namespace zelvane {

// Limits against forged files. Real encoders write about ten progressive scans; a forged file
// can make each of thousands of empty scans cost a pass over the whole picture.
constexpr int kScansMaxJpeg = 100;
// Huffman-coded pictures beyond this many pixels must hold at least one bit per 8 x 8 block of
// luma: a file too short for that is forged, and refused before anything is allocated. Below,
// a file cut short shows its first rows; the store, its reduced copies and the view of the
// largest such file stay under 200 MB, however few bytes it holds. (Arithmetic coding is exempt:
// a complete, flat 10000 x 10000 picture fits in 208 bytes.)
constexpr std::int64_t kPixelsSansMinimumJpeg = 32'000'000;

// Decodes the JPEG into `destination` (24-bit BGR), reading the source as it goes. Greyscale
// becomes grey, CMYK and YCCK (inverted, as image editors write them) become RGB. A file that
// ends early or holds corrupt data gives what could be decoded; `infos->tronquee` then tells
// whether the coded data ended before the last row or the last scan. libjpeg's own memory is
// bounded by what the store leaves of kMemoireDecodageMax. Throws Erreur (French text) when the
// data cannot be decoded at all or goes beyond the size, memory or scan limits.
// `exif`, when given, receives the Exif block of the first APP1 marker that holds one (the bytes
// after "Exif\0\0"), or is emptied when there is none.
void LireJpeg(SourceOctets& source, TamponImage& destination, InfosImage* infos = nullptr,
              std::vector<std::uint8_t>* exif = nullptr, const AvisLignes* lignes = nullptr);
void LireJpeg(const std::uint8_t* octets, std::size_t taille, TamponImage& destination,
              InfosImage* infos = nullptr, std::vector<std::uint8_t>* exif = nullptr);

// As LireJpeg, for a picture shown while it decodes. For a progressive file `approximation` is
// first called once with a store of its own (the callee takes it) holding what the first scan
// gives at an eighth of the size, one pixel per 8 x 8 block (ceil(w / 8) x ceil(h / 8) pixels),
// and the picture's full size; then the file is decoded as LireJpeg does, into `destination`.
// A first scan that cannot be read only goes without the call. Any other file is decoded as
// LireJpeg does, without a call.
constexpr int kNiveauApproximationJpeg = 3; // an eighth: 2^3
using AvisApproximationJpeg = std::function<void(TamponImage&& reduite, int largeur, int hauteur)>;
void LireJpegProgressif(SourceOctets& source, TamponImage& destination, InfosImage* infos,
                        std::vector<std::uint8_t>* exif, const AvisApproximationJpeg& approximation,
                        const AvisLignes* lignes = nullptr);

// A large picture in a single scan (most photos) is decoded by two decoders at once, each on a
// core: one from the top, the other from a row further down, which it reaches by reading the
// coded data without making pixels (libjpeg's jpeg_skip_scanlines; for a photo's noise, measured
// at half to three quarters of the cost of the rows, so the second decoder takes the last
// quarter or so). The second stops skipping where both have as much left to do, measured from
// the first's progress as they go, and does not start while the program starts (see
// RetenirPrefautes). Its rows are kept only when it decoded them without a single warning;
// otherwise the first decodes them as it would alone, and a damaged or cut file is read exactly
// as by one decoder. Rows told to `lignes` come in order: the first decoder's as they are final,
// the second's all at once at the end.
//
// For the tests: pictures of `seuil` bytes and more are shared (kSeuilDeuxDecodeurs by default);
// with `ligne` >= 0 the second decoder takes the rows from `ligne` on, whatever the progress, so
// that every split is reproducible. The setting is global; a test restores it.
constexpr std::size_t kSeuilDeuxDecodeurs = std::size_t{4} << 20;
void RegleDeuxDecodeurs(std::size_t seuil = kSeuilDeuxDecodeurs, int ligne = -1);

} // namespace zelvane

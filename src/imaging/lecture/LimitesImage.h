// The size guards every reader applies before it allocates: the largest store we hold, the memory
// a decoder may take besides it, and the checks that refuse a picture from its header.
#pragma once

#include <cstdint>

#include "imaging/TamponImage.h"

namespace zelvane {

// Largest store we agree to hold, in bytes as it really takes them (rows padded to an even
// length): 1.5 GB, 500 megapixels of ordinary proportions. Medium-format photos are about 150;
// anything beyond is refused from its header, before any allocation.
constexpr std::int64_t kOctetsImageMax = 1'500'000'000;
// The store and the decoder's own memory together stay within this: libjpeg gets what the
// store leaves of it (a progressive file holds its coefficients for the whole picture).
constexpr std::int64_t kMemoireDecodageMax = kOctetsImageMax / 2 * 3;

// VerifierDimensions refuses sizes that are not positive or whose store would exceed
// kOctetsImageMax, with the size in the message; DimensionnerTampon checks the same, then sizes
// the store, turning a failed allocation into an Erreur.
void VerifierDimensions(std::int64_t largeur, std::int64_t hauteur);
void DimensionnerTampon(TamponImage& destination, std::int64_t largeur, std::int64_t hauteur);

} // namespace zelvane

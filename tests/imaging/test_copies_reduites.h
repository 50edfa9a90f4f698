// The check the reduced copies' tests share: copies made however (row by row, on another thread,
// by a reader, ahead of time) are those Pyramide::Preparer makes of the picture, byte for byte.
#pragma once

#include <cstring>

#include <gtest/gtest.h>

#include "imaging/TamponImage.h"
#include "imaging/rendu/Pyramide.h"

namespace zelvane::test {

inline ::testing::AssertionResult CopiesDePreparer(const Pyramide& copies,
                                                   const TamponImage& image) {
    Pyramide attendue;
    attendue.Preparer(image);
    if (!copies.PreparePour(image))
        return ::testing::AssertionFailure() << "copies not made for this picture";
    if (copies.niveaux() != attendue.niveaux())
        return ::testing::AssertionFailure()
               << copies.niveaux() << " levels instead of " << attendue.niveaux();
    for (int n = 1; n <= attendue.niveaux(); ++n) {
        const TamponImage& a = attendue.niveau(n);
        const TamponImage& b = copies.niveau(n);
        if (a.largeur() != b.largeur() || a.hauteur() != b.hauteur() ||
            std::memcmp(a.octets(), b.octets(), a.taille()) != 0)
            return ::testing::AssertionFailure() << "level " << n << " differs";
    }
    return ::testing::AssertionSuccess();
}

} // namespace zelvane::test

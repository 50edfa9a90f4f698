// --jeu=portable|SSE4.1|AVX2|AVX-512 caps the instruction set the pixel code uses, so that one
// build measures each path (by default the best this processor has).
#pragma once

#include "imaging/SimdCibles.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace zelvane::banc {

// Takes --jeu=... out of the arguments and applies it; false for a name no set has.
inline bool ChoisirJeu(int& argc, char** argv) {
    const std::string option = "--jeu=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], option.c_str(), option.size()) != 0)
            continue;
        const std::string nom = argv[i] + option.size();
        bool trouve = false;
        for (const simd::Jeu jeu : simd::JeuxCroissants) {
            if (nom == simd::NomJeu(jeu)) {
                simd::Plafonner(jeu);
                trouve = true;
            }
        }
        for (int j = i; j + 1 < argc; ++j)
            argv[j] = argv[j + 1];
        --argc;
        if (!trouve) {
            std::fprintf(stderr, "unknown instruction set: %s\n", nom.c_str());
            return false;
        }
        --i;
    }
    std::printf("Instruction set: %s (this processor: %s)\n", simd::NomJeu(simd::JeuActif()),
                simd::NomJeu(simd::JeuDuProcesseur()));
    return true;
}

} // namespace zelvane::banc

/*
 * Hands the bytes to the decoder for the given kind; the pixel budget reaches only the HEIF one.
 */
#include "decodeur/Decodeur.h"

namespace zelvane {

void DecoderFichier(GenreIsole genre, const std::uint8_t* octets, std::size_t taille,
                    Sortie& sortie, std::int64_t pixelsMax) {
    if (genre == GenreIsole::Heif)
        DecoderHeif(octets, taille, sortie, pixelsMax);
    else
        DecoderRaw(octets, taille, sortie);
}

} // namespace zelvane

// zelvane-decodeur heif < FILE 3<>ANSWER: a HEIF file's primary image (decodeur/Processus.h).
#include "decodeur/Processus.h"

int main(int argc, char** argv) {
    return zelvane::ExecuterDecodeur(
        argc, argv, zelvane::GenreIsole::Heif,
        [](const std::uint8_t* octets, std::size_t taille, zelvane::Sortie& sortie) {
            zelvane::DecoderHeif(octets, taille, sortie);
        });
}

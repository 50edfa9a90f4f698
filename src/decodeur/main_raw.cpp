// zelvane-decodeur-raw raw < FILE 3<>ANSWER: a raw file's JPEG preview (decodeur/Processus.h).
#include "decodeur/Processus.h"

int main(int argc, char** argv) {
    return zelvane::ExecuterDecodeur(argc, argv, zelvane::GenreIsole::Raw, zelvane::DecoderRaw);
}

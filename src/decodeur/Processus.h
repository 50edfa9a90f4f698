// The decoding helpers' process: `zelvane-decodeur-KIND KIND` decodes the picture file open on
// its standard input and writes its answer into the shared memory file open as descriptor 3,
// which the program reads once the process has ended with status 0. The program starts one
// for each HEIF or raw file, so that the large decoders run apart from the user's work.
#pragma once

#include "decodeur/Decodeur.h"

namespace zelvane {

using Decodage = void (*)(const std::uint8_t* octets, std::size_t taille, Sortie& sortie);

// The helper's main: checks its command line names `genre` (status 2 otherwise) and its
// descriptors (3), maps the file and runs `decoder` into the shared memory (4 when even a
// refusal finds no memory).
int ExecuterDecodeur(int argc, char** argv, GenreIsole genre, Decodage decoder);

} // namespace zelvane

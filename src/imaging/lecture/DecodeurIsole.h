// Running the decoding helper (zelvane-decodeur) on one file: a crash, a hang or a wrong answer
// of the large decoders it holds costs the program one message, never the user's work.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

#include "imaging/TamponImage.h"
#include "imaging/lecture/EchangeDecodeur.h"
#include "imaging/lecture/InfosImage.h"

namespace zelvane {

// Names of the helpers' executables (HEIF files, raw files), installed beside the program in
// the build tree and in lib/zelvane/ of the installed layout. Each is linked with its own
// decoder only, so that a raw file's helper starts without loading libheif and its codecs.
constexpr const char* kNomDecodeur = "zelvane-decodeur";
constexpr const char* kNomDecodeurRaw = "zelvane-decodeur-raw";
const char* NomDecodeur(GenreIsole genre);

// A decoding that takes longer than this is stopped. A 24-megapixel HEIC took up to 28 s on
// two cores shared ten ways: the limit leaves room for a slow machine.
constexpr int kDelaiDecodeurMs = 60'000;

// Where the helper of `genre` is: the one set by DefinirExecutableDecodeur, else beside this
// process's executable, else in ../lib/zelvane/ from it. Empty when none is found.
std::string ExecutableDecodeur(GenreIsole genre);
// Sets the helper to run for `genre` (tests run from their own folders); empty goes back to the
// search. Without a kind: the same program for both.
void DefinirExecutableDecodeur(GenreIsole genre, const std::string& chemin);
void DefinirExecutableDecodeur(const std::string& chemin);

// Runs the helper on `chemin` and reads its answer (see LireReponse). Throws Erreur naming the
// file when the helper cannot be started, stops on a signal or an error status, outlives
// `delaiMs`, or answers anything malformed; the destination is then released. Once
// `annulation` is set the helper is stopped within a few hundredths of a second, and
// DecodageInterrompu thrown.
void DecoderIsole(GenreIsole genre, const std::string& chemin, TamponImage& destination,
                  InfosImage* infos, int delaiMs = kDelaiDecodeurMs,
                  const std::atomic<bool>* annulation = nullptr);

// Kills every helper running now (their decodes then fail). Async-signal-safe: for a signal
// handler that ends the program, so that no helper outlives it.
void ArreterDecodeurs() noexcept;
// How many helpers ArreterDecodeurs would stop now (a helper may run a moment before it is
// counted).
std::size_t DecodeursEnCours() noexcept;

} // namespace zelvane

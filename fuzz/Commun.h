// What every fuzz target uses: stopping on a finding, and the check of a message's text.
#pragma once

#include <cstddef>
#include <string>

namespace zelvane::fuzz {

// Stops the process with a message: libFuzzer and the replay both report it as a finding.
[[noreturn]] void Echec(const std::string& message);

// Writes the bytes as the whole file at `chemin`, or stops.
void EcrireFichier(const std::string& chemin, const unsigned char* octets, std::size_t taille);

// Makes a new folder zelvane-fuzz-<nom>-XXXXXX in $TMPDIR (or /tmp) and gives its path, or
// stops.
std::string CreerDossierTemporaire(const std::string& nom);

// True when the text is well-formed UTF-8, as the error box expects.
bool Utf8Valide(const std::string& texte);

} // namespace zelvane::fuzz

// What every fuzz target uses: stopping on a finding, and the check of a message's text.
#pragma once

#include <string>

namespace zelvane::fuzz {

// Stops the process with a message: libFuzzer and the replay both report it as a finding.
[[noreturn]] void Echec(const std::string& message);

// True when the text is well-formed UTF-8, as the error box expects.
bool Utf8Valide(const std::string& texte);

} // namespace zelvane::fuzz

// The temporary files of the writes under way, known to a signal handler: a signal that ends
// the program removes them (SupprimerTemporaires), so that none is left beside the user's files.
#pragma once

namespace zelvane {

// At most this many are followed at once; a further one is not (a write killed then leaves
// it, as any write of a killed program would).
constexpr int kTemporairesSuivis = 16;

// `chemin` names a temporary file about to be created; OublierTemporaire once it is renamed
// or removed. Paths longer than the system's limit are not followed.
void SuivreTemporaire(const char* chemin) noexcept;
void OublierTemporaire(const char* chemin) noexcept;

// Removes every temporary file followed now. Async-signal-safe: for a signal handler, which
// then ends the program.
void SupprimerTemporaires() noexcept;

} // namespace zelvane

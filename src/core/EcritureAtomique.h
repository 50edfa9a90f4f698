// Whole files written at once: a temporary file in the same folder, synchronised, then renamed
// over the target, so that a reader sees the old file or the new one and never a part of it.
#pragma once

#include "core/FichierIni.h"

#include <QString>

#include <cstddef>

namespace zelvane {

// Writes `taille` bytes as the file `chemin`, replacing any file there. A file that is
// replaced keeps its permission bits (and its owner where the process may set it). On any
// failure (a full disk, a folder that takes no new file, a read-only target) throws
// Erreur("Ne peut écrire dans <chemin>") and leaves whatever was at `chemin` as it was,
// removing the temporary file.
void EcrireAtomique(const QString& chemin, const void* octets, std::size_t taille,
                    OperationsFichier& operations = OperationsFichier::systeme());

} // namespace zelvane

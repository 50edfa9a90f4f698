// Whole files written at once: a temporary file in the same folder, synchronised, then renamed
// over the target, so that a reader sees the old file or the new one and never a part of it.
#pragma once

#include "core/FichierIni.h"

#include <QByteArray>
#include <QString>

#include <cstddef>

namespace zelvane {

// A file being written: its bytes go to a temporary file beside the target, which replaces the
// target only when valider() has put them all on disk. Every failure (a full disk, a folder
// that takes no new file, a read-only target) throws Erreur("Ne peut écrire dans <chemin>");
// the target is then as it was, and the temporary file is removed (at the latest when the
// object goes). A file that is replaced keeps its permission bits (and its owner where the
// process may set it).
class FichierAtomique {
public:
    explicit FichierAtomique(const QString& chemin,
                             OperationsFichier& operations = OperationsFichier::systeme());
    ~FichierAtomique();
    FichierAtomique(const FichierAtomique&) = delete;
    FichierAtomique& operator=(const FichierAtomique&) = delete;

    // Appends the bytes. The system is asked to start writing them to disk at once, so that
    // the synchronisation at the end waits for little more than the last of them.
    void ecrire(const void* octets, std::size_t taille);
    // Synchronises, closes and renames over the target.
    void valider();

private:
    [[noreturn]] void echec();

    QString chemin_;
    OperationsFichier& ops_;
    QByteArray cible_;
    QByteArray dossier_;
    QByteArray temporaire_;
    int fd_ = -1;
    qint64 position_ = 0;
};

// One FichierAtomique written whole.
void EcrireAtomique(const QString& chemin, const void* octets, std::size_t taille,
                    OperationsFichier& operations = OperationsFichier::systeme());

} // namespace zelvane

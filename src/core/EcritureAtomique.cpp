/*
 * Replaces a file through a temporary neighbour. The constructor checks the target and opens the
 * temporary, ecrire() appends at position_, and valider() makes the bytes durable before the
 * rename. A non-negative fd_ means the temporary is still open and ours to remove: the destructor
 * and echec() both act on it, so abandoning the object before valider() cancels the write.
 */
#include "core/EcritureAtomique.h"

#include "base/Erreur.h"
#include "core/CheminFs.h"

#include <fcntl.h>

namespace zelvane {

FichierAtomique::FichierAtomique(const QString& chemin, OperationsFichier& operations)
    : chemin_(chemin), ops_(operations), cible_(VersCheminFs(chemin)) {
    if (cible_.isEmpty())
        echec();
    OperationsFichier::Etat etat;
    const bool present = ops_.etat(cible_, etat);
    // Renaming over a read-only file would replace it all the same (and a privileged process
    // is not stopped by permissions): it stays as it is.
    if (present && (!etat.ordinaire || (etat.mode & 0222) == 0 || !ops_.accesEcriture(cible_)))
        echec();

    // For "a/b.ini" the temporary goes in "a/", which keeps the rename within one folder. A bare
    // name has no prefix to give the temporary, but synchronising the folder still needs a real
    // path, hence ".".
    const qsizetype barre = cible_.lastIndexOf('/');
    dossier_ = barre < 0 ? QByteArray(".") : cible_.left(barre + 1);
    fd_ = CreerTemporaire(ops_, barre < 0 ? QByteArray() : dossier_, cible_.mid(barre + 1),
                          temporaire_);
    if (fd_ < 0)
        echec();
    // No destructor runs when a constructor throws, so from here on echec() itself has to close
    // and remove the temporary.
    if (present && !ops_.copierDroits(fd_, etat))
        echec();
}

FichierAtomique::~FichierAtomique() {
    if (fd_ >= 0) {
        ops_.fermer(fd_);
        ops_.supprimer(temporaire_);
    }
}

void FichierAtomique::echec() {
    if (fd_ >= 0) {
        ops_.fermer(fd_);
        ops_.supprimer(temporaire_);
        fd_ = -1;
    }
    throw Erreur(
        QStringLiteral("Ne peut écrire dans %1").arg(CheminLisible(chemin_)).toStdString());
}

void FichierAtomique::ecrire(const void* octets, std::size_t taille) {
    // After a failed write fd_ is -1, so a further ecrire() or valider() throws again instead of
    // completing a file with a hole in it.
    if (fd_ < 0 ||
        !ops_.ecrire(fd_, static_cast<const char*>(octets), static_cast<qint64>(taille), position_))
        echec();
    // A hint only: writeback of these pages starts now, while the caller produces the next.
    (void)::sync_file_range(fd_, position_, static_cast<off_t>(taille), SYNC_FILE_RANGE_WRITE);
    position_ += static_cast<qint64>(taille);
}

void FichierAtomique::valider() {
    if (fd_ < 0)
        echec();
    const bool synchronise = ops_.synchroniser(fd_);
    const bool ferme = ops_.fermer(fd_);
    // Cleared even if closing failed, so that neither echec() nor the destructor closes the
    // descriptor twice. They then no longer remove the temporary either, which is why the failure
    // branch below does.
    fd_ = -1;
    if (!synchronise || !ferme || !ops_.renommer(temporaire_, cible_)) {
        ops_.supprimer(temporaire_);
        echec();
    }
    // The rename itself is recorded in the folder; the target is already replaced, so this step
    // reports no failure.
    ops_.synchroniserDossier(dossier_);
}

void EcrireAtomique(const QString& chemin, const void* octets, std::size_t taille,
                    OperationsFichier& operations) {
    FichierAtomique fichier(chemin, operations);
    fichier.ecrire(octets, taille);
    fichier.valider();
}

} // namespace zelvane

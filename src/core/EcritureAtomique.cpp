#include "core/EcritureAtomique.h"

#include "core/Erreur.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>

namespace zelvane {

void EcrireAtomique(const QString& chemin, const void* octets, std::size_t taille,
                    OperationsFichier& ops) {
    const auto echec = [&chemin] {
        throw Erreur(QStringLiteral("Ne peut écrire dans %1").arg(chemin).toStdString());
    };
    const QByteArray cible = QFile::encodeName(chemin);
    if (cible.isEmpty())
        echec();

    OperationsFichier::Etat etat;
    const bool present = ops.etat(cible, etat);
    // Renaming over a read-only file would replace it all the same (and a privileged process
    // is not stopped by permissions): it stays as it is.
    if (present && (!etat.ordinaire || (etat.mode & 0222) == 0 || !ops.accesEcriture(cible)))
        echec();

    const qsizetype barre = cible.lastIndexOf('/');
    const QByteArray dossier = barre < 0 ? QByteArray(".") : cible.left(barre + 1);
    const QByteArray prefixe = (barre < 0 ? QByteArray() : dossier) + '.' + cible.mid(barre + 1);
    QByteArray temporaire;
    int fd = -1;
    for (int essai = 0; essai < 16 && fd < 0; ++essai) {
        temporaire = prefixe + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        fd = ops.creer(temporaire);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        echec();

    bool ok = (!present || ops.copierDroits(fd, etat)) &&
              ops.ecrire(fd, static_cast<const char*>(octets), static_cast<qint64>(taille), 0) &&
              ops.synchroniser(fd);
    ok = ops.fermer(fd) && ok;
    if (!ok || !ops.renommer(temporaire, cible)) {
        ops.supprimer(temporaire);
        echec();
    }
    ops.synchroniserDossier(dossier);
}

} // namespace zelvane

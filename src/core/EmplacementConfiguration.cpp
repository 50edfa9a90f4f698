/*
 * Settles which configuration file to open and, on a first run, creates it.
 * CandidatsConfigurationPour builds the three paths, ChoisirConfiguration ranks them using only
 * the test it is given, and PreparerConfiguration supplies the real test and carries out the copy.
 * Failures are not thrown: they come back as a message beside the path to use.
 */
#include "core/EmplacementConfiguration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace zelvane {

namespace {

const QString kNomFichier = QStringLiteral("Zelvane.INI");

// Empty on success, else the reason in the user's words.
QString Copier(const QString& source, const QString& destination) {
    QFile entree(source);
    if (!entree.open(QIODevice::ReadOnly))
        return entree.errorString();
    // readAll() returns whatever it could read, so a read error shows only in error(); without
    // that check a truncated default could be installed.
    const QByteArray contenu = entree.readAll();
    if (entree.error() != QFileDevice::NoError)
        return entree.errorString();
    // QSaveFile does not create missing folders, and a new user may not have this one yet.
    if (!QDir().mkpath(QFileInfo(destination).absolutePath()))
        return QStringLiteral("impossible de créer le dossier %1")
            .arg(QFileInfo(destination).absolutePath());
    // The bytes reach the destination's name only at commit(). A short write returns before it,
    // leaving the destination as it was.
    QSaveFile sortie(destination);
    if (!sortie.open(QIODevice::WriteOnly) || sortie.write(contenu) != contenu.size() ||
        !sortie.commit())
        return sortie.errorString();
    return {};
}

} // namespace

CandidatsConfiguration CandidatsConfigurationPour(const QString& dossierExecutable,
                                                  const QString& dossierConfig) {
    const QDir executable(dossierExecutable);
    // With the executable in /opt/z/bin, the last path becomes /opt/z/share/zelvane/Zelvane.INI:
    // cleanPath removes the ".." from the text without consulting the disk.
    return {
        executable.filePath(kNomFichier),
        QDir(dossierConfig).filePath(QStringLiteral("zelvane/") + kNomFichier),
        QDir::cleanPath(executable.filePath(QStringLiteral("../share/zelvane/") + kNomFichier))};
}

ChoixConfiguration ChoisirConfiguration(const CandidatsConfiguration& candidats,
                                        const std::function<bool(const QString&)>& existe) {
    using Action = ChoixConfiguration::Action;
    if (existe(candidats.aCoteExecutable))
        return {Action::Ouvrir, candidats.aCoteExecutable};
    if (existe(candidats.utilisateur))
        return {Action::Ouvrir, candidats.utilisateur};
    // The path returned is the copy's destination, not its source; PreparerConfiguration takes the
    // source from the candidates.
    if (existe(candidats.parDefaut))
        return {Action::CopierDefaut, candidats.utilisateur};
    return {Action::DefautManquant, candidats.utilisateur};
}

ConfigurationRetenue PreparerConfiguration(const CandidatsConfiguration& candidats) {
    // isFile() is false for a folder, so a folder bearing the file's name is passed over.
    const ChoixConfiguration choix = ChoisirConfiguration(
        candidats, [](const QString& chemin) { return QFileInfo(chemin).isFile(); });
    switch (choix.action) {
    case ChoixConfiguration::Action::Ouvrir:
        break;
    case ChoixConfiguration::Action::CopierDefaut:
        if (const QString raison = Copier(candidats.parDefaut, choix.chemin); !raison.isEmpty())
            return {candidats.parDefaut,
                    QStringLiteral("Impossible de créer le fichier de configuration %1 : %2.\n"
                                   "Zelvane utilise %3, qu'il ne pourra pas modifier.")
                        .arg(choix.chemin, raison, candidats.parDefaut)};
        break;
    case ChoixConfiguration::Action::DefautManquant:
        return {choix.chemin,
                QStringLiteral("Le fichier de configuration par défaut %1 est introuvable : "
                               "%2 ne peut pas être créé.")
                    .arg(candidats.parDefaut, choix.chemin)};
    }
    // Reached with an existing file or after a successful copy, so the message is empty.
    return {choix.chemin, {}};
}

} // namespace zelvane

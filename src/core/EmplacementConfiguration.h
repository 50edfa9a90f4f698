// Which configuration file the program uses. A file beside the executable means a portable
// copy and wins; otherwise each user has their own, seeded from the installed default.
#pragma once

#include <QString>
#include <functional>

namespace zelvane {

struct CandidatsConfiguration {
    QString aCoteExecutable; // <folder of the executable>/Zelvane.INI
    QString utilisateur;     // $XDG_CONFIG_HOME/zelvane/Zelvane.INI
    QString parDefaut;       // <folder of the executable>/../share/zelvane/Zelvane.INI
};

// The candidates of an executable in `dossierExecutable`, with the user's configuration
// folder `dossierConfig` (QStandardPaths' GenericConfigLocation). The default is found
// relative to the executable, so that a staged or moved installation finds its own.
CandidatsConfiguration CandidatsConfigurationPour(const QString& dossierExecutable,
                                                  const QString& dossierConfig);

struct ChoixConfiguration {
    enum class Action {
        Ouvrir,        // open `chemin` as it is
        CopierDefaut,  // copy the default to `chemin` first
        DefautManquant // nothing to copy from: open `chemin` all the same, and say so
    };
    Action action = Action::Ouvrir;
    QString chemin;
};

// The decision alone; `existe` tells whether a path is a file.
ChoixConfiguration ChoisirConfiguration(const CandidatsConfiguration& candidats,
                                        const std::function<bool(const QString&)>& existe);

struct ConfigurationRetenue {
    QString chemin;  // the file the program opens
    QString message; // for the user when something went wrong; empty otherwise
};

// Chooses and carries the choice out: the copy is made in one step (never half-written).
// A copy that cannot be made leaves the program on the installed default, which it cannot
// write: the exit save then fails with its own message.
ConfigurationRetenue PreparerConfiguration(const CandidatsConfiguration& candidats);

} // namespace zelvane

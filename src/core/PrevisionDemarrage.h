// What start-up will decode first, told before the application object exists, so that the
// decode can start while the rest of the program starts. Reads the command line and the
// configuration file and changes nothing: the window checks the guess when it asks for its
// picture, and a wrong one only costs the decode.
#pragma once

#include "core/EmplacementConfiguration.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace zelvane {

struct PrevisionDemarrage {
    QString image;         // the picture named on the command line, else the saved one
    bool pyramide = false; // nAjuster: the fitted view's reduced copies are wanted
    bool formats = false;  // nFormats = 1
};

// Nothing when start-up would not decode before its checks pass, or the guess is not sure:
// help or version asked for, an option the application object takes, no picture, fewer than
// two selected focal lengths (start-up stops before any decode), a configuration file a killed
// save left to put back (see RepriseEnAttente), or a picture that is not a JPEG file (the
// other readers need the application object). `arguments` as QCoreApplication::arguments()
// would give them; `dossierEtat` as for ReprendreFichierIni.
std::optional<PrevisionDemarrage> PrevoirDemarrage(const QStringList& arguments,
                                                   const CandidatsConfiguration& candidats,
                                                   const QString& dossierEtat = QString());

} // namespace zelvane

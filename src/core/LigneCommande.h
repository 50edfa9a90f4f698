// The command line: `zelvane [fichier]`, with -h/--help and -v/--version, its texts French.
// Parsed without exiting, so that the caller decides what to print and which code to return.
#pragma once

#include <QString>
#include <QStringList>

namespace zelvane {

struct LigneCommande {
    // False when the program must end at once with `codeSortie` (help, version, bad usage).
    bool demarrer = true;
    int codeSortie = 0;
    QString sortie; // for the standard output
    QString erreur; // for the standard error
    // The picture named on the line, as an absolute path (a relative one is taken from the
    // current folder, its bytes kept); empty when none was named.
    QString image;
};

// `arguments` as QCoreApplication::arguments() gives them, the program's name first, or as the
// process got them: read before the application object exists, the line still holds Qt's own
// options (-platform, -style...), which are passed over. Needs no application object. The
// picture's existence is not checked here: start-up reports what its load says.
LigneCommande AnalyserLigneCommande(const QStringList& arguments);

// The process's arguments as text, each a file name's bytes kept whole (CheminFs): a Latin-1
// name typed in a shell reaches the picture it names.
QStringList ArgumentsProcessus(int argc, const char* const* argv);

} // namespace zelvane

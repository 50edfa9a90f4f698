#include "core/LigneCommande.h"

#include "core/Version.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace zelvane {

LigneCommande AnalyserLigneCommande(const QStringList& arguments) {
    QCommandLineParser analyseur;
    analyseur.setApplicationDescription(
        QStringLiteral("Montre ce que chaque focale aurait cadré sur une photo."));
    const QCommandLineOption aide = analyseur.addHelpOption();
    const QCommandLineOption version = analyseur.addVersionOption();
    analyseur.addPositionalArgument(QStringLiteral("fichier"),
                                    QStringLiteral("Image à ouvrir (JPEG ou BMP)."),
                                    QStringLiteral("[fichier]"));

    LigneCommande resultat;
    const auto refuser = [&](const QString& raison) {
        resultat.demarrer = false;
        resultat.codeSortie = 2;
        resultat.erreur = raison + QLatin1Char('\n') + analyseur.helpText();
        return resultat;
    };
    // parse() and not process(): process() leaves the program itself, with code 1 on an error.
    if (!analyseur.parse(arguments))
        return refuser(analyseur.errorText());
    if (analyseur.isSet(aide)) {
        resultat.demarrer = false;
        resultat.sortie = analyseur.helpText();
        return resultat;
    }
    if (analyseur.isSet(version)) {
        resultat.demarrer = false;
        resultat.sortie = QStringLiteral("Zelvane %1\n").arg(QString::fromLatin1(kVersion));
        return resultat;
    }
    const QStringList fichiers = analyseur.positionalArguments();
    if (fichiers.size() > 1)
        return refuser(QStringLiteral("Une seule image à la fois."));
    // The saved picture path is a full one; a name relative to the shell's folder would
    // point elsewhere at the next start.
    if (!fichiers.isEmpty() && !fichiers.first().isEmpty())
        resultat.image = QFileInfo(fichiers.first()).absoluteFilePath();
    return resultat;
}

} // namespace zelvane

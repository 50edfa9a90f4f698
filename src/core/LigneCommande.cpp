#include "core/LigneCommande.h"

#include "core/CheminFs.h"
#include "core/Version.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

#include <cerrno>
#include <vector>

namespace zelvane {

namespace {

// The options the application object takes out of the line (Qt's own and its X11 platform's),
// and whether a value follows. The line is read before that object exists, so that help,
// version and a bad line need no display: these go through untouched, with their value.
struct OptionQt {
    QLatin1StringView nom;
    bool valeur;
};
constexpr OptionQt kOptionsQt[] = {
    {QLatin1StringView("platform"), true},
    {QLatin1StringView("platformpluginpath"), true},
    {QLatin1StringView("platformtheme"), true},
    {QLatin1StringView("plugin"), true},
    {QLatin1StringView("qwindowgeometry"), true},
    {QLatin1StringView("qwindowicon"), true},
    {QLatin1StringView("qwindowtitle"), true},
    {QLatin1StringView("session"), true},
    {QLatin1StringView("style"), true},
    {QLatin1StringView("stylesheet"), true},
    {QLatin1StringView("qmljsdebugger"), true},
    {QLatin1StringView("display"), true},
    {QLatin1StringView("geometry"), true},
    {QLatin1StringView("title"), true},
    {QLatin1StringView("icon"), true},
    {QLatin1StringView("name"), true},
    {QLatin1StringView("visual"), true},
    {QLatin1StringView("reverse"), false},
    {QLatin1StringView("widgetcount"), false},
    {QLatin1StringView("sync"), false},
    {QLatin1StringView("nograb"), false},
    {QLatin1StringView("dograb"), false},
};

// Qt's option `argument` names ("-style", "--style" or "-style=fusion"), or null.
const OptionQt* OptionDeQt(const QString& argument) {
    QStringView nom(argument);
    nom = nom.mid(nom.startsWith(u"--") ? 2 : 1);
    const qsizetype egal = nom.indexOf(u'=');
    const bool valeurJointe = egal >= 0;
    if (valeurJointe)
        nom = nom.left(egal);
    for (const OptionQt& option : kOptionsQt)
        if (nom == option.nom && (option.valeur || !valeurJointe))
            return &option;
    return nullptr;
}

QString TexteAide(const QString& programme) {
    return QStringLiteral(
               "Usage : %1 [options] [fichier]\n"
               "Montre ce que chaque focale aurait cadré sur une photo.\n"
               "\n"
               "Options :\n"
               "  -h, --help     Affiche cette aide.\n"
               "  -v, --version  Affiche la version du programme.\n"
               "\n"
               "Arguments :\n"
               "  fichier        Image à ouvrir : JPEG, BMP, PNG, TIFF, WebP, HEIC ou fichier\n"
               "                 brut d'appareil photo (JPEG et BMP seulement sans « Tous\n"
               "                 les formats d'image » dans Paramètres).\n")
        .arg(programme);
}

// The current folder as the system has it, its bytes kept (Qt's own would turn a Latin-1 byte
// into a replacement character).
QString DossierCourant() {
    std::vector<char> tampon(4096);
    while (::getcwd(tampon.data(), tampon.size()) == nullptr) {
        if (errno != ERANGE || tampon.size() > (1u << 20))
            return QDir::currentPath();
        tampon.resize(tampon.size() * 2);
    }
    return DepuisCheminFs(tampon.data());
}

QString CheminAbsolu(const QString& chemin) {
    if (chemin.startsWith(u'/'))
        return QDir::cleanPath(chemin);
    return QDir::cleanPath(DossierCourant() + u'/' + chemin);
}

} // namespace

LigneCommande AnalyserLigneCommande(const QStringList& arguments) {
    const QString programme =
        arguments.isEmpty() ? QStringLiteral("zelvane") : QFileInfo(arguments.first()).fileName();
    LigneCommande resultat;
    const auto refuser = [&](const QString& raison) {
        resultat = LigneCommande{};
        resultat.demarrer = false;
        resultat.codeSortie = 2;
        resultat.erreur = raison + QLatin1Char('\n') + TexteAide(programme);
        return resultat;
    };
    bool aide = false;
    bool version = false;
    bool options = true;
    QStringList fichiers;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // "-" alone is a name; everything after "--" too.
        if (!options || !argument.startsWith(u'-') || argument.size() == 1) {
            fichiers << argument;
            continue;
        }
        if (argument == QStringLiteral("--")) {
            options = false;
        } else if (argument == QStringLiteral("-h") || argument == QStringLiteral("--help")) {
            aide = true;
        } else if (argument == QStringLiteral("-v") || argument == QStringLiteral("--version")) {
            version = true;
        } else if (const OptionQt* qt = OptionDeQt(argument)) {
            if (qt->valeur && !argument.contains(u'='))
                ++i;
        } else {
            return refuser(QStringLiteral("Option inconnue : %1").arg(argument));
        }
    }
    if (aide) {
        resultat.demarrer = false;
        resultat.sortie = TexteAide(programme);
        return resultat;
    }
    if (version) {
        resultat.demarrer = false;
        resultat.sortie = QStringLiteral("Zelvane %1\n").arg(QString::fromLatin1(kVersion));
        return resultat;
    }
    if (fichiers.size() > 1)
        return refuser(QStringLiteral("Une seule image à la fois."));
    // The saved picture path is a full one; a name relative to the shell's folder would
    // point elsewhere at the next start.
    if (!fichiers.isEmpty() && !fichiers.first().isEmpty())
        resultat.image = CheminAbsolu(fichiers.first());
    return resultat;
}

QStringList ArgumentsProcessus(int argc, const char* const* argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << DepuisCheminFs(argv[i]);
    return arguments;
}

} // namespace zelvane

// The pictures of a folder in the order the navigation buttons step through them, and the
// choice each button makes.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

namespace zelvane {

// The folder part of a path: everything up to and including the last '/' (empty when none).
QString DossierDe(const QString& chemin);

// The extensions listed when no others are given.
QStringList ExtensionsHistoriques();

// Every entry of the folder, files and folders alike, hidden ones included, whose name in upper
// case contains "." followed by one of `extensions` in upper case anywhere (".JPG" or ".BMP" by
// default), as dossier + name, sorted by a case-insensitive, locale-aware comparison of the whole
// paths (plain text order: IMG_10 before IMG_9). Entries equal but for case keep a fixed order. A
// folder that cannot be read gives an empty list.
QStringList ListerImages(const QString& dossier, const QLocale& locale = QLocale(),
                         const QStringList& extensions = ExtensionsHistoriques());

// The position of the path in the list, compared without regard to letter case (an exact match
// is preferred, for file systems where two names differ only by case); -1 when absent.
int IndiceSansCasse(const QStringList& liste, const QString& chemin);

enum class SensNavigation { Premiere, Precedente, Suivante, Derniere };

// What a navigation button does: nothing, a beep at an end of the folder, or load a picture.
struct Deplacement {
    enum class Action { Rien, Bip, Charger };
    Action action = Action::Rien;
    QString chemin; // the picture to load, with Charger
    bool operator==(const Deplacement&) const = default;
};

// The choice in a sorted list: nothing when the current path is empty or not in the list, or
// when the chosen path is the current one written exactly the same way.
Deplacement ChoisirImage(const QStringList& liste, const QString& courant, SensNavigation sens);

// The whole step: the folder of the current path listed and sorted, then the choice.
Deplacement NaviguerDossier(const QString& courant, SensNavigation sens,
                            const QLocale& locale = QLocale(),
                            const QStringList& extensions = ExtensionsHistoriques());

} // namespace zelvane

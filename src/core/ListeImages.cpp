/*
 * Reads a folder's entries, keeps and sorts the pictures, then turns a navigation button into a
 * move within that list. A step takes the current path's folder, lists it, finds the path in the
 * result and picks a neighbour or an end. No state is kept between calls, so each step through
 * NaviguerDossier reads and sorts the folder again.
 */
#include "core/ListeImages.h"

#include "core/CheminFs.h"

#include <QCollator>

#include <dirent.h>

#include <algorithm>

namespace zelvane {

// Without a slash lastIndexOf gives -1, so left(0) yields the empty string; "a/b.jpg" yields "a/".
QString DossierDe(const QString& chemin) {
    return chemin.left(chemin.lastIndexOf(u'/') + 1);
}

namespace {

// Every entry of the folder but "." and "..", by its name's own bytes: Qt's listing would turn
// a byte that is not UTF-8 into U+FFFD, and the file could no longer be opened.
QStringList Entrees(const QString& dossier) {
    QStringList noms;
    DIR* rep = ::opendir(dossier.isEmpty() ? "." : VersCheminFs(dossier).constData());
    if (rep == nullptr)
        return noms;
    while (const dirent* entree = ::readdir(rep)) {
        // This view points into the entry, which the next readdir may overwrite, so the name is
        // converted before the loop goes on.
        const QByteArrayView nom(entree->d_name);
        if (nom != "." && nom != "..")
            noms.append(DepuisCheminFs(nom));
    }
    ::closedir(rep);
    return noms;
}

} // namespace

QStringList ExtensionsHistoriques() {
    return {QStringLiteral("jpg"), QStringLiteral("bmp")};
}

QStringList ListerImages(const QString& dossier, const QLocale& locale,
                         const QStringList& extensions) {
    // An empty folder stays empty: adding a slash would turn relative names into paths under the
    // root.
    const QString prefixe = dossier.isEmpty() || dossier.endsWith(u'/') ? dossier : dossier + u'/';
    const QStringList noms = Entrees(dossier);
    QStringList motifs;
    for (const QString& extension : extensions)
        motifs.append(u'.' + extension.toUpper());

    QStringList images;
    for (const QString& nom : noms) {
        const QString majuscules = nom.toUpper();
        if (std::any_of(motifs.cbegin(), motifs.cend(),
                        [&majuscules](const QString& motif) { return majuscules.contains(motif); }))
            images.append(prefixe + nom);
    }

    QCollator collation(locale);
    collation.setCaseSensitivity(Qt::CaseInsensitive);
    collation.setNumericMode(false);
    collation.setIgnorePunctuation(false);
    std::sort(images.begin(), images.end(), [&collation](const QString& a, const QString& b) {
        // std::sort is not stable and the folder's own order is arbitrary, so names the collator
        // calls equal fall back to code unit order: "A.jpg" before "a.jpg".
        const int c = collation.compare(a, b);
        return c != 0 ? c < 0 : a < b;
    });
    return images;
}

int IndiceSansCasse(const QStringList& liste, const QString& chemin) {
    const qsizetype exact = liste.indexOf(chemin);
    if (exact >= 0)
        return static_cast<int>(exact);
    for (qsizetype i = 0; i < liste.size(); ++i) {
        if (liste[i].compare(chemin, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

Deplacement ChoisirImage(const QStringList& liste, const QString& courant, SensNavigation sens) {
    if (courant.isEmpty())
        return {};
    const int i = IndiceSansCasse(liste, courant);
    if (i < 0)
        return {};
    const int n = static_cast<int>(liste.size());
    int choix = i;
    switch (sens) {
    // No beep for the two ends: already there, the choice equals the current path and the
    // comparison below gives Rien.
    case SensNavigation::Premiere:
        choix = 0;
        break;
    case SensNavigation::Precedente:
        if (i == 0)
            return {Deplacement::Action::Bip, {}};
        choix = i - 1;
        break;
    case SensNavigation::Suivante:
        if (i == n - 1)
            return {Deplacement::Action::Bip, {}};
        choix = i + 1;
        break;
    case SensNavigation::Derniere:
        choix = n - 1;
        break;
    }
    // Exact comparison: the same file written in another case is reloaded under the listed name.
    if (liste[choix] == courant)
        return {};
    return {Deplacement::Action::Charger, liste[choix]};
}

Deplacement NaviguerDossier(const QString& courant, SensNavigation sens, const QLocale& locale,
                            const QStringList& extensions) {
    if (courant.isEmpty())
        return {};
    // DossierDe keeps the trailing slash, so the listed paths start exactly as the current one
    // does and the lookup can match.
    return ChoisirImage(ListerImages(DossierDe(courant), locale, extensions), courant, sens);
}

} // namespace zelvane

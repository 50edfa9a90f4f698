/*
 * Builds the file name proposed for a save from the picture's base name and a suffix telling what
 * the view shows. For a crop, the focal text is first tried as a number, then cleaned as free
 * text, and the zoom position serves when it is blank.
 */
#include "core/NomEnregistrement.h"

#include "core/Optique.h"

#include <QFileInfo>

namespace zelvane {

std::optional<NombreFocale> LireNombreFocale(const QString& texte) {
    // The same rule as the optics': one reading of a focal text for the whole program.
    const std::optional<double> valeur = LireFocale(texte);
    if (!valeur)
        return std::nullopt;
    QString chiffres = texte.trimmed();
    // LireFocale has accepted the text, so removing "mm" and blanks leaves just the typed digits:
    // " 4,3 MM " gives "4,3".
    if (chiffres.endsWith(QStringLiteral("mm"), Qt::CaseInsensitive))
        chiffres = chiffres.chopped(2).trimmed();
    return NombreFocale{chiffres, *valeur};
}

namespace {

// Every run of characters a file name is better without becomes one "_".
QString NettoyerTexte(const QString& texte) {
    QString resultat;
    bool dansRemplacement = false;
    for (const QChar c : texte) {
        // An underscore is not in the kept set either, so it merges with its neighbours: "50 _
        // macro" gives "50_macro".
        if (c.isLetterOrNumber() || c == u'.' || c == u',' || c == u'-') {
            resultat += c;
            dansRemplacement = false;
        } else if (!dansRemplacement) {
            resultat += u'_';
            dansRemplacement = true;
        }
    }
    return resultat;
}

} // namespace

QString NomPropose(const QString& cheminImage, ContenuVue contenu, int position,
                   const QString& focale) {
    QString suffixe;
    switch (contenu) {
    case ContenuVue::Photo:
        suffixe = QStringLiteral("_retouche");
        break;
    case ContenuVue::Cadres:
        suffixe = QStringLiteral("_cadres");
        break;
    case ContenuVue::Recadrage:
        if (const auto nombre = LireNombreFocale(focale))
            suffixe = u'_' + nombre->chiffres + QStringLiteral("mm");
        else if (const QString t = focale.trimmed(); !t.isEmpty())
            suffixe = u'_' + NettoyerTexte(t);
        else
            suffixe = QStringLiteral("_pos%1").arg(position);
        break;
    }
    // completeBaseName drops the folder and the last extension only: "/p/a.b.png" gives "a.b".
    return QFileInfo(cheminImage).completeBaseName() + suffixe + QStringLiteral(".jpg");
}

} // namespace zelvane

#include "core/NomEnregistrement.h"

#include <QFileInfo>

namespace zelvane {

std::optional<NombreFocale> LireNombreFocale(const QString& texte) {
    QString t = texte.trimmed();
    if (t.endsWith(QStringLiteral("mm"), Qt::CaseInsensitive))
        t = t.chopped(2).trimmed();
    if (t.isEmpty())
        return std::nullopt;
    int separateurs = 0;
    qsizetype chiffres = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c >= u'0' && c <= u'9') {
            ++chiffres;
        } else if ((c == u'.' || c == u',') && i > 0 && i + 1 < t.size()) {
            ++separateurs;
        } else {
            return std::nullopt;
        }
    }
    if (separateurs > 1 || chiffres == 0)
        return std::nullopt;
    bool ok = false;
    const double valeur = QString(t).replace(u',', u'.').toDouble(&ok);
    if (!ok || !(valeur > 0))
        return std::nullopt;
    return NombreFocale{t, valeur};
}

namespace {

// Every run of characters a file name is better without becomes one "_".
QString NettoyerTexte(const QString& texte) {
    QString resultat;
    bool dansRemplacement = false;
    for (const QChar c : texte) {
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
    return QFileInfo(cheminImage).completeBaseName() + suffixe + QStringLiteral(".jpg");
}

} // namespace zelvane

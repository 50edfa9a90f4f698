/*
 * Turns the lists of readable extensions into the forms the widgets need: filter strings for a
 * file dialog, and bare extensions for stepping through a folder. Without `options.formats` both
 * come from fixed lists; with it, both are derived from the reading code's own tables, so a new
 * family appears in them without a change here.
 */
#include "widgets/FormatsLus.h"

#include "core/ListeImages.h"

namespace zelvane {

namespace {

// Puts "*." before each extension and a blank between them: "jpg" and "jpeg" give "*.jpg *.jpeg".
QString Motifs(const std::vector<std::string>& extensions) {
    QStringList motifs;
    for (const std::string& extension : extensions)
        motifs.append(QStringLiteral("*.") + QString::fromStdString(extension));
    return motifs.join(u' ');
}

QString Filtre(const std::string& nom, const std::vector<std::string>& extensions) {
    // Qt reads the patterns from the parentheses, separated by blanks.
    return QString::fromStdString(nom) + QStringLiteral(" (") + Motifs(extensions) + u')';
}

} // namespace

QStringList FiltresImage(OptionsLecture options) {
    if (!options.formats)
        return {QStringLiteral("Images JPEG (*.jpg)"), QStringLiteral("Bitmaps Windows (*.bmp)"),
                QStringLiteral("Toutes les images (*.jpg *.bmp)")};
    const std::vector<FamilleImage> familles = FamillesLues(options);
    QStringList filtres;
    for (const FamilleImage& famille : familles)
        filtres.append(Filtre(famille.nom, famille.extensions));
    // Needs at least two families before it. Inserting at 2 moves the further families on by one
    // and keeps this filter where the open dialog selects it by index.
    filtres.insert(2, Filtre("Toutes les images", ExtensionsLues(options)));
    return filtres;
}

QStringList ExtensionsListees(OptionsLecture options) {
    if (!options.formats)
        return ExtensionsHistoriques();
    QStringList extensions;
    for (const std::string& extension : ExtensionsLues(options))
        extensions.append(QString::fromStdString(extension));
    return extensions;
}

} // namespace zelvane

/*
 * Turns a picture path that comes from outside into a loaded picture or a reason for refusing it.
 * The start-up load reports standard exceptions through `erreur` and an empty optional, while the
 * check of a dropped path throws. A drop is first reduced to a single local path, which that check
 * can then judge without the drop's data.
 */
#include "app/OuvertureImage.h"

#include "app/Main_fm.h"
#include "base/Erreur.h"
#include "core/CheminFs.h"
#include "imaging/lecture/LecteurImage.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace zelvane {

std::optional<bool> ChargerImageDemarrage(TfmMain& fenetre, const QString& chemin,
                                          QString& erreur) {
    erreur.clear();
    if (chemin.isEmpty())
        return std::nullopt;
    // A copy taken before the load, since both catch branches fall through to the line that puts
    // it back.
    const QString enregistree = fenetre.Modele().FicImage;
    try {
        return fenetre.ChargerImage(chemin);
    } catch (const std::bad_alloc&) {
        erreur = QStringLiteral("Mémoire insuffisante");
    } catch (const std::exception& e) {
        erreur = QString::fromUtf8(e.what());
    }
    fenetre.Modele().FicImage = enregistree;
    return std::nullopt;
}

QString ImageDeposee(const QMimeData* donnees) {
    if (donnees == nullptr || !donnees->hasUrls())
        return {};
    const QList<QUrl> adresses = donnees->urls();
    if (adresses.isEmpty() || !adresses.first().isLocalFile())
        return {};
    return adresses.first().toLocalFile();
}

void VerifierImageDeposee(const QString& chemin, OptionsLecture options) {
    // The same words as the picture readers', which would refuse these files the same way.
    const QFileInfo fichier(chemin);
    if (fichier.isDir())
        throw Erreur("Ce chemin est un dossier, pas une image : " + chemin.toStdString());
    if (!TypeImageLu(VersCheminFs(chemin).toStdString(), options))
        throw Erreur("Type d'image inconnu : " + fichier.fileName().toStdString());
}

} // namespace zelvane

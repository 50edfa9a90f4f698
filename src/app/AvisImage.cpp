/*
 * Shows an information box with the picture's path when its decode reported a cut-short file, and
 * otherwise does nothing.
 */
#include "app/AvisImage.h"

#include "core/CheminFs.h"
#include "widgets/Plateforme.h"

namespace zelvane {

void SignalerImageTronquee(QWidget* parent, const InfosImage& infos, const QString& chemin) {
    if (infos.tronquee)
        plateforme().Information(parent, QStringLiteral("Zelvane"),
                                 QStringLiteral("Image tronquée : ") + CheminLisible(chemin));
}

} // namespace zelvane

/*
 * Shows a thumbnail of one file in a fixed-size label, decoding the whole picture on each call to
 * Montrer; a path that is not a file leaves it blank, and a failed read shows a short text.
 */
#include "widgets/Apercu.h"

#include "core/CheminFs.h"
#include "imaging/TamponImage.h"
#include "imaging/lecture/LecteurImage.h"

#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <exception>

namespace zelvane {

namespace {
constexpr int kCote = 200;
}

Apercu::Apercu(QWidget* parent, OptionsLecture options) : QLabel(parent), options_(options) {
    setFixedSize(kCote + 4, kCote + 4);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setAlignment(Qt::AlignCenter);
}

void Apercu::Montrer(const QString& chemin) {
    clear();
    const QFileInfo info(chemin);
    if (!info.isFile())
        return;
    // The same readers as the main window, so the preview shows what the view will show.
    try {
        TamponImage image;
        LireImage(VersCheminFs(chemin).toStdString(), image, nullptr, options_);
        // This QImage wraps the pixels without copying them, so image must outlive it. Scaling
        // keeps the proportions: 6000 x 4000 becomes 200 x 133.
        const QImage vue(image.octets(), image.largeur(), image.hauteur(), image.octetsParLigne(),
                         QImage::Format_BGR888);
        setPixmap(QPixmap::fromImage(
            vue.scaled(kCote, kCote, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    } catch (const std::exception&) {
        setText(QStringLiteral("Pas d'aperçu"));
    }
}

} // namespace zelvane

// What the user learns about a picture once it is on screen: a file cut short is shown as far as
// it decoded, and said to be so.
#pragma once

#include "imaging/lecture/InfosImage.h"

#include <QString>

class QWidget;

namespace zelvane {

// "Image tronquée : <path>" in an information box captioned "Zelvane", when the picture the
// user asked for was cut short; nothing otherwise.
void SignalerImageTronquee(QWidget* parent, const InfosImage& infos, const QString& chemin);

} // namespace zelvane

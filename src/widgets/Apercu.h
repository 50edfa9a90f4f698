// A small preview of a picture file, shown beside the open dialog's list.
#pragma once

#include <QLabel>

#include "imaging/lecture/FormatsImage.h"

namespace zelvane {

class Apercu : public QLabel {
    Q_OBJECT
public:
    explicit Apercu(QWidget* parent = nullptr, OptionsLecture options = {});

public slots:
    // Shows the picture at `chemin` scaled to fit, or a blank frame when it is not a picture
    // that can be read.
    void Montrer(const QString& chemin);

private:
    OptionsLecture options_;
};

} // namespace zelvane

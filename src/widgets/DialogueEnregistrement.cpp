/*
 * Builds the save dialog on the stack, runs it modally and turns its outcome into one path or an
 * empty string. A single list of filters feeds both the choices shown and the default suffix: the
 * suffix starts from the first filter, then follows the user's choice through the filterSelected
 * signal. The dialog gets its size last, just before it runs.
 */
#include "widgets/DialogueEnregistrement.h"

#include "widgets/DialogueFichier.h"

#include <QDir>
#include <QFileDialog>
#include <QRegularExpression>

namespace zelvane {

QStringList FiltresEnregistrement() {
    return {QStringLiteral("Images JPEG (*.jpg *.jpeg)"), QStringLiteral("Images PNG (*.png)"),
            QStringLiteral("Bitmaps Windows (*.bmp)")};
}

namespace {

// The first extension of a filter: "Images PNG (*.png)" gives "png".
QString PremiereExtension(const QString& filtre) {
    // Captures the word characters after the first "(*.", so "Images JPEG (*.jpg *.jpeg)" gives
    // "jpg". A filter without such a pattern gives an empty string.
    static const QRegularExpression motif(QStringLiteral("\\(\\*\\.(\\w+)"));
    return motif.match(filtre).captured(1);
}

} // namespace

QString EnregistrerDialogueImage(QWidget* parent, const QString& dossier, const QString& nom) {
    QFileDialog dlgEnregistrer(parent, QStringLiteral("Enregistrer l'image"), dossier);
    dlgEnregistrer.setObjectName(QStringLiteral("dlgEnregistrer"));
    dlgEnregistrer.setOption(QFileDialog::DontUseNativeDialog, true);
    // An existing file gets the program's own question, after the dialog.
    dlgEnregistrer.setOption(QFileDialog::DontConfirmOverwrite, true);
    dlgEnregistrer.setAcceptMode(QFileDialog::AcceptSave);
    dlgEnregistrer.setFileMode(QFileDialog::AnyFile);
    const QStringList filtres = FiltresEnregistrement();
    dlgEnregistrer.setNameFilters(filtres);
    // A name typed without an extension takes the chosen filter's.
    dlgEnregistrer.setDefaultSuffix(PremiereExtension(filtres.constFirst()));
    QObject::connect(&dlgEnregistrer, &QFileDialog::filterSelected, &dlgEnregistrer,
                     [&dlgEnregistrer](const QString& filtre) {
                         dlgEnregistrer.setDefaultSuffix(PremiereExtension(filtre));
                     });
    // Joined to the folder, the proposal is a path within `dossier`; an absolute `nom` would be
    // taken as it is.
    dlgEnregistrer.selectFile(QDir(dossier).filePath(nom));
    DimensionnerDialogueFichier(dlgEnregistrer);
    if (dlgEnregistrer.exec() != QDialog::Accepted || dlgEnregistrer.selectedFiles().isEmpty())
        return {};
    return dlgEnregistrer.selectedFiles().constFirst();
}

} // namespace zelvane

/*
 * Runs Qt's file dialog for one existing picture, with a preview added to its layout. The filters
 * and the preview are built from the same options, and each change of the current file in the list
 * goes to the preview through a signal.
 */
#include "widgets/DialogueImage.h"

#include "widgets/Apercu.h"
#include "widgets/DialogueFichier.h"
#include "widgets/FormatsLus.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>

namespace zelvane {

QString OuvrirDialogueImage(QWidget* parent, const QString& dossier, const QString& fichier,
                            OptionsLecture options) {
    QFileDialog dlgImage(parent, QStringLiteral("Ouverture de l'image de référence"), dossier);
    dlgImage.setOption(QFileDialog::DontUseNativeDialog, true);
    dlgImage.setFileMode(QFileDialog::ExistingFile);
    dlgImage.setAcceptMode(QFileDialog::AcceptOpen);
    const QStringList filtres = FiltresImage(options);
    dlgImage.setNameFilters(filtres);
    // Index 2 is the filter for all the pictures together; FiltresImage keeps it third with either
    // kind of options.
    dlgImage.selectNameFilter(filtres.at(2));
    if (!fichier.isEmpty())
        dlgImage.selectFile(fichier);

    // The preview takes a column of its own on the right of the dialog's grid.
    auto* apercu = new Apercu(&dlgImage, options);
    // Columns count from 0, so columnCount() is the first free one; the preview spans the full
    // height of the grid.
    if (auto* grille = qobject_cast<QGridLayout*>(dlgImage.layout()))
        grille->addWidget(apercu, 0, grille->columnCount(), grille->rowCount(), 1);
    QObject::connect(&dlgImage, &QFileDialog::currentChanged, apercu, &Apercu::Montrer);
    if (!fichier.isEmpty())
        apercu->Montrer(fichier);
    DimensionnerDialogueFichier(dlgImage);

    if (dlgImage.exec() != QDialog::Accepted || dlgImage.selectedFiles().isEmpty())
        return {};
    return dlgImage.selectedFiles().constFirst();
}

} // namespace zelvane

/*
 * Puts message boxes, file dialogs, cursor and modal dialogs behind one replaceable object.
 * Callers go through plateforme(), which gives the installed implementation or, failing that, the
 * Qt one; Garder() reports its errors by the same way, so a replacement receives them too.
 */
#include "widgets/Plateforme.h"

#include "widgets/DialogueEnregistrement.h"
#include "widgets/DialogueImage.h"
#include "widgets/OutilsDialogue.h"
#include "widgets/Ressources.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QMessageBox>
#include <exception>

namespace zelvane {

namespace {

class PlateformeQt final : public Plateforme {
public:
    void MessageStop(QWidget* parent, const QString& texte) override {
        QMessageBox::critical(parent, QStringLiteral("STOP"), texte, QMessageBox::Ok);
    }
    bool QuestionOuiNon(QWidget* parent, const QString& titre, const QString& texte) override {
        // Yes is the default button, so Enter accepts; an answer other than Yes counts as no.
        return QMessageBox::question(parent, titre, texte, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::Yes) == QMessageBox::Yes;
    }
    void ErreurStandard(QWidget* parent, const QString& texte) override {
        QMessageBox::critical(parent, QStringLiteral("Zelvane"), texte, QMessageBox::Ok);
    }
    void Information(QWidget* parent, const QString& titre, const QString& texte) override {
        QMessageBox::information(parent, titre, texte, QMessageBox::Ok);
    }
    void Bip() override { QApplication::beep(); }
    QString OuvrirImage(QWidget* parent, const QString& dossier, const QString& fichier,
                        OptionsLecture options) override {
        return OuvrirDialogueImage(parent, dossier, fichier, options);
    }
    QString EnregistrerImage(QWidget* parent, const QString& dossier, const QString& nom) override {
        return EnregistrerDialogueImage(parent, dossier, nom);
    }
    void DefinirCurseur(CurseurApp curseur) override {
        // Override cursors form a stack. Emptying it first makes each call replace the last cursor
        // instead of piling up, and a value other than the two below leaves the widgets' own
        // cursors.
        while (QApplication::overrideCursor() != nullptr)
            QApplication::restoreOverrideCursor();
        if (curseur == CurseurApp::Main)
            QApplication::setOverrideCursor(CurseurMain());
        else if (curseur == CurseurApp::Croix)
            QApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
    }
    int ExecuterDialogue(QWidget* dialogue) override {
        auto* d = qobject_cast<QDialog*>(dialogue);
        // A widget that is no QDialog is not run; 0 is also the value of QDialog::Rejected.
        if (d == nullptr)
            return 0;
        // Must come before exec(), which shows the dialog.
        TenirSurEcran(*d);
        return d->exec();
    }
};

PlateformeQt& plateformeQt() {
    // Built at the first call, so it does not depend on the initialisation order of other globals.
    static PlateformeQt instance;
    return instance;
}

// Not owned: nothing here deletes it, so an installed object must outlive its use. Null stands for
// the Qt implementation, and DefinirPlateforme(nullptr) returns to it.
Plateforme* installee = nullptr;

} // namespace

Plateforme& plateforme() {
    return installee != nullptr ? *installee : plateformeQt();
}

void DefinirPlateforme(Plateforme* p) {
    installee = p;
}

// Runs `corps` and turns a standard exception into an error box, so that it does not travel on
// into the caller. std::bad_alloc is caught first because it derives from std::exception, whose
// handler would otherwise show its what() text. An exception of another type passes through.
void Garder(QWidget* parent, const std::function<void()>& corps) {
    try {
        corps();
    } catch (const std::bad_alloc&) {
        plateforme().ErreurStandard(parent, QStringLiteral("Mémoire insuffisante"));
    } catch (const std::exception& e) {
        plateforme().ErreurStandard(parent, QString::fromUtf8(e.what()));
    }
}

} // namespace zelvane

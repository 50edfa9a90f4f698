// A platform that records what the program asks of the desktop and answers from a script,
// so that no test ever waits on a real modal window.
#pragma once

#include "widgets/Plateforme.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

namespace zelvane {

class PlateformeTest : public Plateforme {
public:
    PlateformeTest() { DefinirPlateforme(this); }
    ~PlateformeTest() override { DefinirPlateforme(nullptr); }

    // Everything asked, in order: "STOP: text", "Attention: text", "Erreur: text",
    // "Information: caption: text", "Bip", "Ouvrir", "Curseur: n", "Dialogue: name",
    // "Enregistrer: folder/proposed name".
    QStringList journal;
    // Replies to "Attention" questions, oldest first (Yes when the script is empty).
    std::deque<bool> reponsesOuiNon;
    // Paths the open dialog returns, oldest first (cancel when the script is empty).
    std::deque<QString> fichiersChoisis;
    // Paths the save dialog returns, oldest first (cancel when the script is empty).
    std::deque<QString> fichiersEnregistres;
    // Runs a program dialog in place of its modal loop and gives its result; by default the
    // dialog is cancelled (0).
    std::function<int(QWidget*)> dialogue;
    CurseurApp curseur = CurseurApp::Defaut;
    // What the last open dialog was asked to offer.
    OptionsLecture optionsOuverture;

    int compter(const QString& prefixe) const;

    void MessageStop(QWidget*, const QString& texte) override;
    bool QuestionOuiNon(QWidget*, const QString& titre, const QString& texte) override;
    void ErreurStandard(QWidget*, const QString& texte) override;
    void Information(QWidget*, const QString& titre, const QString& texte) override;
    void Bip() override;
    QString OuvrirImage(QWidget*, const QString& dossier, const QString& fichier,
                        OptionsLecture options) override;
    QString EnregistrerImage(QWidget*, const QString& dossier, const QString& nom) override;
    void DefinirCurseur(CurseurApp c) override;
    int ExecuterDialogue(QWidget* d) override;
};

} // namespace zelvane

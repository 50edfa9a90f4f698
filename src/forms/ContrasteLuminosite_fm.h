// The dialog "Contraste, Luminosité": one contrast slider and three brightness sliders (red,
// green, blue), each in per cent from -100 to 100, with "&Défaut" to put them all back to 0.
#pragma once

#include "imaging/retouche/ContrasteLuminosite.h"

#include <QDialog>

#include <optional>

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;

namespace zelvane {

class FichierIni;

class TfmContrasteLuminosite final : public QDialog {
    Q_OBJECT
public:
    explicit TfmContrasteLuminosite(QWidget* parent = nullptr);
    ~TfmContrasteLuminosite() override;

    // Controls, as the tests reach them.
    QGroupBox* gbContraste = nullptr;
    QSlider* tbContraste = nullptr;
    QLabel* stContraste = nullptr;
    QGroupBox* gbLuminosite = nullptr;
    QSlider* tbLuminositeRouge = nullptr;
    QLabel* stLuminositeRouge = nullptr;
    QSlider* tbLuminositeVert = nullptr;
    QLabel* stLuminositeVert = nullptr;
    QSlider* tbLuminositeBleu = nullptr;
    QLabel* stLuminositeBleu = nullptr;
    QFrame* pnCommandes = nullptr;
    QToolButton* btDefaut = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;

    // Set when the dialog closes, however it closes: the contrast was not 0; one of the
    // brightness values was not 0.
    bool ContrasteModifie = false;
    bool LuminositeModifiee = false;

    // Each label shows its slider's position, "-20 %".
    void tbContrasteChange();
    void tbLuminositeRougeChange();
    void tbLuminositeVertChange();
    void tbLuminositeBleuChange();
    // The four sliders back to 0; the dialog stays open.
    void btDefautClick();

    // Sets the four sliders (each bounded to -100..100) and refreshes their labels.
    void DefinirPositions(const ParametresContrasteLuminosite& p);
    ParametresContrasteLuminosite Positions() const;

    void done(int resultat) override;

private:
    void FormCreate();
    void FormClose();
};

// The contrast and brightness dialog, run modally through the platform: opens with the four keys
// of "CONTRASTELUMINOSITE" (default 0, bounded to -100..100). On OK returns the four values,
// having first written them to the file in one replacement, unless all four are 0: then nothing
// is written (the stored values stay for the next opening) and the values, all 0, are returned.
// Annuler writes nothing and returns nothing. A failed write throws
// Erreur("Ne peut écrire dans <path>").
std::optional<ParametresContrasteLuminosite> DemanderContrasteLuminosite(QWidget* parent,
                                                                         FichierIni& ini);

} // namespace zelvane

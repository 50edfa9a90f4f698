// The dialog "Affecter couleur si...": the condition (a dominant colour and the precision of its
// test) and what becomes of the pixels that meet it, either another colour or grey ("Transformer
// en"), or a colour composed from the pixel's channels by twelve coefficients ("Couleur
// composée"), which 17 examples can fill in.
#pragma once

#include "imaging/retouche/AffecterCouleurSi.h"

#include <QDialog>

#include <array>
#include <optional>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace zelvane {

class BoutonBascule;
class ChampEntier;
class FichierIni;
class GroupeBascules;

class TfmAffecterCouleurSi final : public QDialog {
    Q_OBJECT
public:
    explicit TfmAffecterCouleurSi(QWidget* parent = nullptr);
    ~TfmAffecterCouleurSi() override;

    // One example of cbExemples: its caption and the coefficients it puts into the fields.
    struct Exemple {
        const char* legende;
        CoefficientsCouleur coefficients;
    };
    static const std::array<Exemple, 17> Exemples;

    // Controls, as the tests reach them. The colour buttons' Tags are the colour codes: 1 Rouge
    // .. 6 Cyan, 7 "Noir et Blanc".
    QGroupBox* gbSiDominante = nullptr;
    BoutonBascule* btDomRouge = nullptr;
    BoutonBascule* btDomVerte = nullptr;
    BoutonBascule* btDomBleue = nullptr;
    BoutonBascule* btDomViolette = nullptr;
    BoutonBascule* btDomJaune = nullptr;
    BoutonBascule* btDomCyan = nullptr;
    QLabel* stPrecision = nullptr;
    ChampEntier* edPrecision = nullptr;
    QGroupBox* gbAffecter = nullptr;
    QRadioButton* rbTransformerEn = nullptr;
    QFrame* pnTransformerEn = nullptr;
    BoutonBascule* btAffRouge = nullptr;
    BoutonBascule* btAffVerte = nullptr;
    BoutonBascule* btAffBleue = nullptr;
    BoutonBascule* btAffViolette = nullptr;
    BoutonBascule* btAffJaune = nullptr;
    BoutonBascule* btAffCyan = nullptr;
    BoutonBascule* btAffNoirEtBlanc = nullptr;
    QRadioButton* rbCouleurComposee = nullptr;
    QFrame* pnCouleurComposee = nullptr;
    QLabel* stExemple = nullptr;
    QComboBox* cbExemples = nullptr;
    ChampEntier* edRR = nullptr;
    ChampEntier* edRV = nullptr;
    ChampEntier* edRB = nullptr;
    ChampEntier* edRK = nullptr;
    ChampEntier* edVR = nullptr;
    ChampEntier* edVV = nullptr;
    ChampEntier* edVB = nullptr;
    ChampEntier* edVK = nullptr;
    ChampEntier* edBR = nullptr;
    ChampEntier* edBV = nullptr;
    ChampEntier* edBB = nullptr;
    ChampEntier* edBK = nullptr;
    QFrame* pnCommandes = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;

    GroupeBascules* Dominantes = nullptr;
    GroupeBascules* Cibles = nullptr;

    // [0] the Tag of the dominance button down, [1] that of the target button down, as
    // VerifierChoix last noted them.
    std::array<int, 2> TagsChoisis{};
    // Set when the dialog closes, however it closes: the dominance 1..6, and the transformation,
    // the target 1..7 in the "Transformer en" mode, 8 for the composed colour.
    int Dominante = 0;
    int Transformation = 0;

    // Notes the buttons down and enables OK unless a colour would be turned into itself.
    void VerifierChoix();
    // Enables the panel of the checked mode only.
    void ActiverPanneaux();
    // Puts the twelve values (RR, RV, RB, RK, VR, ... BK) into their fields, bounded there.
    void AffecterCoefficients(int RR, int RV, int RB, int RK, int VR, int VV, int VB, int VK,
                              int BR, int BV, int BB, int BK);
    void AffecterCoefficients(const CoefficientsCouleur& c);
    // The twelve fields as they stand (a text that is no whole number counts as the minimum).
    CoefficientsCouleur Coefficients() const;

    void btClick();
    void rbClick();
    void cbExemplesChange();

    // Every way of closing ends here: the codes are set, and an OK that the button would refuse
    // is ignored.
    void done(int resultat) override;

private:
    void FormCreate();
    void FormClose();
    std::array<ChampEntier*, 12> ChampsCoefficients() const;

    // The 13 colour buttons in creation order: the dominance ones, then the targets.
    std::array<BoutonBascule*, 13> boutons_{};
};

// The conditional colour's dialog, run modally through the platform: opens with the 13 keys of
// "AFFECTERCOULEURSI" (precision default 10, coefficients default 0, each bounded to its field's
// range), dominance Rouge, target Verte, "Transformer en". On OK writes the 13 values back, all of
// them, in one replacement of the file, and returns the parameters; Annuler writes nothing and
// returns nothing. A failed write throws Erreur("Ne peut écrire dans <path>").
std::optional<ParametresAffecterCouleurSi> DemanderAffecterCouleurSi(QWidget* parent,
                                                                     FichierIni& ini);

} // namespace zelvane

// The dialog "Filtre personnel": nine coefficients of a 3 x 3 kernel laid out as the kernel, two
// examples, and OK only while the coefficients do not sum to 0 (their sum is the divisor).
#pragma once

#include "imaging/retouche/Filtres.h"

#include <QDialog>

#include <array>
#include <optional>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;

namespace zelvane {

class ChampEntier;
class FichierIni;

class TfmFiltrePerso final : public QDialog {
    Q_OBJECT
public:
    explicit TfmFiltrePerso(QWidget* parent = nullptr);
    ~TfmFiltrePerso() override;

    // Controls, as the tests reach them.
    QGroupBox* gbCoefficients = nullptr;
    ChampEntier* edNO = nullptr;
    ChampEntier* edNN = nullptr;
    ChampEntier* edNE = nullptr;
    ChampEntier* edOO = nullptr;
    ChampEntier* edCt = nullptr;
    ChampEntier* edEE = nullptr;
    ChampEntier* edSO = nullptr;
    ChampEntier* edSS = nullptr;
    ChampEntier* edSE = nullptr;
    QLabel* stExemple = nullptr;
    QComboBox* cbExemple = nullptr;
    QFrame* pnCommandes = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;

    // Puts each value into its field (bounded to -20..20 there).
    void AffecterCoefficients(int NO, int NN, int NE, int OO, int Ct, int EE, int SO, int SS,
                              int SE);
    void AffecterCoefficients(const Noyau3x3& noyau);
    // The nine fields as they stand: a field whose text is no whole number counts as -20.
    Noyau3x3 Coefficients() const;

    // Any field changed: OK is enabled exactly while the sum is not 0.
    void edChange();
    // An example chosen: its kernel goes into the fields.
    void cbExempleChange();

    // Every way of closing ends here. The fields show what they count as; an OK that the
    // button would refuse (a sum of 0) is ignored.
    void done(int resultat) override;

private:
    std::array<ChampEntier*, 9> Champs() const;
};

// The custom filter's dialog, run modally through the platform: opens with the nine keys of
// "FILTREPERSO" (default 0, bounded to -20..20); on OK writes the nine values back, in one
// replacement of the file, and returns them (their sum is never 0). Annuler writes nothing and
// returns nothing. A failed write throws Erreur("Ne peut écrire dans <path>").
std::optional<Noyau3x3> DemanderFiltrePerso(QWidget* parent, FichierIni& ini);

} // namespace zelvane

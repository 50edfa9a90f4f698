// The dialog "Effets de couleurs": three groups of toggle buttons (a dominant colour to keep,
// one channel assignment, one channel exchange), each with at most one button down.
#pragma once

#include "imaging/retouche/EffetsCouleurs.h"

#include <QDialog>

#include <optional>

class QFrame;
class QGroupBox;
class QPushButton;

namespace zelvane {

class BoutonBascule;
class GroupeBascules;

class TfmEffetsCouleurs final : public QDialog {
    Q_OBJECT
public:
    explicit TfmEffetsCouleurs(QWidget* parent = nullptr);
    ~TfmEffetsCouleurs() override;

    // Controls, as the tests reach them. Each button's Tag is the number of its choice in
    // Couleur (1..6), Affectation or Inversion (from 0).
    QGroupBox* gbDominantes = nullptr;
    BoutonBascule* btDomRouge = nullptr;
    BoutonBascule* btDomVerte = nullptr;
    BoutonBascule* btDomBleue = nullptr;
    BoutonBascule* btDomViolette = nullptr;
    BoutonBascule* btDomJaune = nullptr;
    BoutonBascule* btDomCyan = nullptr;
    QGroupBox* gbAffectations = nullptr;
    BoutonBascule* btAffRougeVert = nullptr;
    BoutonBascule* btAffRougeBleu = nullptr;
    BoutonBascule* btAffVertRouge = nullptr;
    BoutonBascule* btAffVertBleu = nullptr;
    BoutonBascule* btAffBleuRouge = nullptr;
    BoutonBascule* btAffBleuVert = nullptr;
    QGroupBox* gbInversions = nullptr;
    BoutonBascule* btInvRougeVert = nullptr;
    BoutonBascule* btInvRougeBleu = nullptr;
    BoutonBascule* btInvVertBleu = nullptr;
    QFrame* pnCommandes = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;

    GroupeBascules* Dominantes = nullptr;
    GroupeBascules* Affectations = nullptr;
    GroupeBascules* Inversions = nullptr;

    // The choice the buttons show: one entry per group that has a button down.
    ParametresEffetsCouleurs Choix() const;
};

// The colour effects' dialog, run modally through the platform: it always opens with every
// button up and remembers nothing. On OK returns the choice (possibly empty); Annuler returns
// nothing.
std::optional<ParametresEffetsCouleurs> DemanderEffetsCouleurs(QWidget* parent);

} // namespace zelvane

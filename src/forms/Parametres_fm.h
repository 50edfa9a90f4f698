// The settings dialog "Paramètres": the focal-length list, the two frame colours and the
// animation delay, edited on copies and handed to the main window only on a valid OK.
#pragma once

#include "core/Focale.h"
#include "core/OptionsOptique.h"
#include "forms/ParametresGrille.h"

#include <QDialog>

#include <array>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace zelvane {

class GrilleCouleurs;
class TfmMain;

class TfmParametres final : public QDialog, public SourceFocales {
    Q_OBJECT
public:
    // Reads the main window's settings (its list, colours and delay); changes nothing of it
    // before a valid OK.
    explicit TfmParametres(TfmMain& principale);
    ~TfmParametres() override;

    // The colours the colour grid offers, 0x00BBGGRR, in grid order.
    static constexpr std::array<int, 16> CouleursGrille = {
        0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
        0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

    // Controls, as the tests reach them.
    QGroupBox* gbFoc = nullptr;
    GrilleFocales* grFoc = nullptr;
    QLabel* stDe = nullptr;
    QComboBox* cbDe = nullptr;
    QLabel* stA = nullptr;
    QComboBox* cbA = nullptr;
    QToolButton* btSelectPlage = nullptr;
    QPushButton* btToutes = nullptr;
    QPushButton* btAucunes = nullptr;
    QPushButton* btAjouter = nullptr;
    QPushButton* btSupprimer = nullptr;
    QPushButton* btRestaurerSvg = nullptr;
    QGroupBox* gbCouleurs = nullptr;
    QListWidget* lbCouleurs = nullptr;
    GrilleCouleurs* cgCouleurs = nullptr;
    QLabel* stDelaiAnim = nullptr;
    QSpinBox* edDelaiAnim = nullptr;
    // Optics, below the animation delay.
    QCheckBox* ckCadresExacts = nullptr;
    QCheckBox* ckFocaleExif = nullptr;
    QLabel* stCapteur = nullptr;
    QComboBox* cbCapteur = nullptr;
    QPushButton* btCalculerAngles = nullptr;
    QFrame* pnCommandes = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;

    // The working copy of the focal-length list; the main window takes these very records on
    // a valid OK.
    std::vector<std::unique_ptr<TFoc>> ListeFocTravail;
    // [0] the current frame ("Cadre sélectionné"), [1] the other frames ("Autres cadres").
    std::array<int, 2> Couleurs{};

    // The grid, in virtual mode: it asks for each cell and reports the user's changes.
    QVariant grFocCellLoaded(int colonne, int ligne) const override;
    void grFocCellEdit(int colonne, int ligne, bool coche) override;
    void grFocEndCellEdit(int colonne, int ligne, const QString& texte) override;
    void grFocEndRowEdit(int ligne);

    void btSelectPlageClick();
    void btToutesAucuneClick(QPushButton* sender);
    void btAjouterClick();
    void btSupprimerClick();
    void btRestaurerSvgClick();
    void lbCouleursClick();
    void cgCouleursChange();
    // Fills every row's angle from its focal length on the chosen format; an edit of the grid.
    void btCalculerAnglesClick();
    // The optics settings as the dialog shows them, over those it was opened with: a setting the
    // user left as it was keeps its value.
    void RemettreOptique(OptionsOptique& options) const;

    void ColorerLignes();
    void RemplirPlages();
    // Position of the first record whose focal text is exactly `texte`, -1 when none.
    int IndiceFocale(const QString& texte) const;
    // First index of CouleursGrille holding exactly `couleur`, -1 when none.
    static int IndiceCouleur(int couleur);
    // -1, 0 or 1 as A's focal length is shorter, equal or longer than B's, read as whole
    // numbers.
    static int ComparerFoc(const TFoc& a, const TFoc& b);

    // Every way of closing ends here: OK and Annuler, Escape, the close box.
    void done(int resultat) override;

private:
    void ConstruireFenetre();
    void FormCreate();
    void FormClose(int resultat);
    void ConstruireOptique(int haut);

    TfmMain& principale_;
    ModeleFocales* modele_ = nullptr;
};

} // namespace zelvane

// The settings dialog "Paramètres": the focal-length list, the two frame colours and the
// animation delay in its first column, the optics and the picture kinds in a second column on
// its right, edited on copies and handed to the main window only on a valid OK.
#pragma once

#include "core/Focale.h"
#include "core/OptionsOptique.h"
#include "forms/ParametresGrille.h"

#include <QDialog>
#include <QRect>

#include <array>
#include <memory>
#include <optional>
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

class ChampEntier;
class FichierIni;
class GrilleCouleurs;

// What the dialog edits: the whole focal-length list, selected or not, the colours of the
// current and of the other frames (0x00BBGGRR) and the animation delay.
struct ReglagesParametres {
    std::vector<std::unique_ptr<TFoc>> ListeFoc;
    int CoulCourCadre = 0;
    int CoulAutrCadre = 0;
    int DelaiAnim = 0;
    // Optics: the settings, and which of them the exit save writes.
    OptionsOptique Optique;
    // nFormats, and whether the exit save writes it.
    OptionEntiere Formats;
};

class TfmParametres final : public QDialog, public SourceFocales {
    Q_OBJECT
public:
    // Edits copies of `actuels`; "Restaurer" reads the list saved in `ini` (none: an empty
    // list). Nothing of the caller changes: a valid OK leaves the new settings in Resultat.
    TfmParametres(QWidget* parent, const ReglagesParametres& actuels, FichierIni* ini);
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
    ChampEntier* edDelaiAnim = nullptr;
    // The second column: the optics, then the picture kinds.
    QCheckBox* ckCadresExacts = nullptr;
    QCheckBox* ckFocaleExif = nullptr;
    QLabel* stCapteur = nullptr;
    QComboBox* cbCapteur = nullptr;
    QPushButton* btCalculerAngles = nullptr;
    QCheckBox* ckFormats = nullptr;
    QFrame* pnCommandes = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;

    // The settings a valid OK hands over (at least two selected focal lengths); empty after
    // Annuler, Escape, the close box or a refused OK.
    std::optional<ReglagesParametres> Resultat;

    // The working copy of the focal-length list; Resultat takes these very records on a valid
    // OK.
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

    // Left edge of the second column, and the top of its free room: a control added to the
    // dialog goes there (see PlacerDansColonne), the dialog growing wider, never taller.
    static constexpr int kGaucheColonne = 208;
    int BasColonne() const { return basColonne_; }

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
    void FormCreate(const ReglagesParametres& actuels);
    void FormClose(int resultat);
    void ConstruireColonne();
    // The place of the second column's next control, `ecart` pixels below the last one,
    // `hauteur` high, `retrait` pixels in from the column's left edge and as wide as the rest of
    // the column; the free room moves below it.
    QRect PlacerDansColonne(int hauteur, int retrait, int ecart = 3);

    FichierIni* ini_;
    ModeleFocales* modele_ = nullptr;
    OptionsOptique optique_; // as the dialog got them
    OptionEntiere formats_;  // as the dialog got it
    int basColonne_ = 0;
};

} // namespace zelvane

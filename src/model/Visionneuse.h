// The viewer's state and its transitions, free of widgets: the picture and its focal-length
// positions, the zoom position, the offsets, the frames overlay, the pan and the rubber band, the
// animation's stepping, the pictures being waited for, and what quitting needs. The main window
// turns input into these calls and draws what the state says.
#pragma once

#include "core/Focale.h"
#include "core/Geometrie.h"
#include "core/OptionsOptique.h"
#include "imaging/TamponImage.h"
#include "imaging/lecture/InfosImage.h"
#include "imaging/rendu/RenduVue.h"

#include <QString>
#include <Qt>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zelvane {

class FichierIni;

// What the window's pointer should look like after a mouse event.
enum class Curseur { Inchange, Defaut, Main, Croix };

// The animated zoom: 0, 1, ..., N - 1, N - 2, ..., 1, 0, 1, ... until Escape, then back where
// it started.
class AnimationZoom {
public:
    bool enCours() const { return enCours_; }
    int position() const { return position_; }
    // Starts at position 0, remembering where the view stood.
    void Demarrer(int position, int decalageX, int decalageY);
    // The step after the current one, `maximum` being the last position; nullopt when Escape
    // was seen and the animation must stop instead.
    std::optional<int> Avancer(int maximum);
    // Ends it; the position and offsets it started from.
    struct Retour {
        int position = 0;
        int decalageX = 0;
        int decalageY = 0;
    };
    Retour Arreter();
    // A key pressed while it runs. Between two steps the first key is the animation's: Escape
    // ends it after the step, any other key is used up. Later keys act as usual, but Escape.
    enum class Touche { Consommee, Normale };
    Touche ToucheEnfoncee(int touche);
    // A step was shown: the next key is the animation's again.
    void EtapeMontree() { toucheVue_ = false; }

private:
    bool enCours_ = false;
    bool echap_ = false;
    bool toucheVue_ = false;
    int etape_ = 0; // count of steps within one sweep up and down
    int position_ = 0;
    Retour depart_;
};

// The pictures the window waits for: start-up's (decoded on the worker while the window shows),
// its first approximation, a step through the folder onto a picture not decoded ahead, and the
// neighbours to ask for once the picture is painted.
class Attentes {
public:
    // Start-up's picture.
    bool DemarrageEnAttente() const { return !demarrage_.isEmpty(); }
    const QString& Demarrage() const { return demarrage_; }
    bool DemarrageArgument() const { return demarrageArgument_; }
    const QString& ImageEnregistree() const { return ficImageEnregistree_; }
    // Asked of the worker. `argument`: named on the command line; `enregistree` is then the
    // saved picture, which stands in for it if it cannot be read.
    void DemanderDemarrage(const QString& chemin, bool argument, const QString& enregistree);
    // Put in (or given up): the picture it was and whether an approximation of it was shown.
    struct Pose {
        QString chemin;
        bool approximationMontree = false;
    };
    Pose PoserDemarrage();
    // A first approximation of the file `chemin` (as the file system names it): shown only while
    // start-up waits for that very file and none was shown yet.
    bool AccepterApproximation(const std::string& chemin);

    bool PasEnAttente() const { return !pas_.isEmpty(); }
    const QString& Pas() const { return pas_; }
    const QString& TitreAffiche() const { return titreAffiche_; }
    // The step waits for `chemin`; `titre` is the caption on screen, kept from the first step of
    // a run so that a failure puts it back.
    void AttendrePas(const QString& chemin, const QString& titre);
    // The step is over (its picture arrived, or another picture was opened): what it waited for.
    QString FinirPas();

    // The neighbours are asked for once the new picture's paint is through.
    bool VoisinsEnAttente() const { return voisins_; }
    void AttendreVoisins() { voisins_ = true; }
    // True when they are to be asked now (none while a step has the worker to itself).
    bool DemanderVoisins();

    // Quitting: nothing is waited for any more.
    void ToutAbandonner();

private:
    QString demarrage_;
    bool demarrageArgument_ = false;
    QString ficImageEnregistree_;
    bool approximationMontree_ = false;
    QString pas_;
    QString titreAffiche_;
    bool voisins_ = false;
};

class Visionneuse {
public:
    // The picture shown (its path, its pixels and what its file told besides them).
    QString FicImage;
    TamponImage imSrc;
    InfosImage InfosPhoto;

    // The focal lengths: ListeFoc owns the records, ListeFocSel the zoom positions (selected
    // records, or the photo itself followed by the longer ones when its Exif gives the
    // reference). While FocaleExif > 0, position 0 is FocalePhoto, which is never in ListeFoc.
    std::vector<std::unique_ptr<TFoc>> ListeFoc;
    std::vector<TFoc*> ListeFocSel;
    TFoc FocalePhoto;
    double FocaleExif = 0;
    OptionsOptique Optique;
    // nFormats: 1 = PNG, TIFF, WebP, HEIC and raw files too, each read by its content.
    OptionEntiere Formats;
    int CoulCourCadre = 0;
    int CoulAutrCadre = 0;
    int DelaiAnim = 0;
    // The exit asks to save when set.
    bool Modifie = false;
    // nAjuster is written by the exit save only when the file had it or the user changed it.
    bool Ajuster = false;
    bool AjusterAEcrire = false;

    // The view: the zoom position (an index in ListeFocSel), the offsets of the crop, the saved
    // offsets while the frames are shown, the pan and the band being drawn.
    int Position = 0;
    bool CadresVisibles = false;
    bool DeplacementEnCours = false;
    bool SelectionEnCours = false;
    long double RapportAngles = 0;
    int OrigineX = 0;
    int OrigineY = 0;
    int DecalageX = 0;
    int DecalageY = 0;
    int DecalageSvgX = 0;
    int DecalageSvgY = 0;
    int SelX1 = 0;
    int SelY1 = 0;
    int SelX2 = 0;
    int SelY2 = 0;
    // What the view draws.
    EtatVue Vue;

    AnimationZoom Animation;
    Attentes Attente;

    // The picture's size (0 x 0 before any).
    int Largeur() const { return imSrc.largeur(); }
    int Hauteur() const { return imSrc.hauteur(); }
    int Maximum() const { return static_cast<int>(ListeFocSel.size()) - 1; }
    ModeCadres ModeCadresCourant() const;
    std::vector<MesureFocale> Mesures() const;

    // The settings of the configuration file: the picture, the frames' colours, the delay, the
    // view's fit, the optics, the picture kinds and the focal-length list (no range check).
    void LireReglages(const FichierIni& ini);
    // The exit save, one atomic replacement of the file; a key beyond the original ones is
    // written only when the file had it or the user changed it. Throws Erreur when the file
    // cannot be written (nothing of the save reaches it then). False when the picture's path
    // could not be kept in the file (a line break in its name): the rest is saved.
    bool EnregistrerReglages(FichierIni& ini) const;
    // Takes the focal lengths read from the configuration file; ListeFocSel the selected ones.
    void DefinirFocales(std::vector<std::unique_ptr<TFoc>> liste);
    // The zoom positions and every frame's margins for the picture and the optics now.
    void CalculerCadres();
    // The picture in `store` becomes the one shown (the one it replaces is left in `store`);
    // the view shows it whole until redrawn.
    void AdopterImage(TamponImage& store, const InfosImage& infos);

    // The zoomed view at the current position, the offsets clamped to its frame.
    void AfficherVue();
    // The overlay: every frame at the saved offsets, `courante` in the current colour.
    void DessinerCadres(int courante);
    // Redraws what the position shows: the overlay or the zoomed view.
    void Redessiner();
    void Recentrer();
    // The frames toggle went down (true) or up.
    void BasculerCadres(bool enfonce);
    // Settings a valid OK handed over: the list, the optics, the frames' colours, the delay; the
    // view at position 0. The overlay is then switched off (BasculerCadres(false)).
    void AppliquerReglages(std::vector<std::unique_ptr<TFoc>> liste, const OptionsOptique& optique,
                           int coulCour, int coulAutr, int delai);
    // A new picture is being read: the offsets and position start over.
    void NouvelleImage();

    // Mouse in the zoomed view, in picture pixels.
    Curseur SourisEnfoncee(Qt::MouseButton bouton, int x, int y);
    void SourisDeplacee(int x, int y);
    // True when the band was drawn wide enough to choose a focal length (SelectionnerFocale).
    struct Relachement {
        Curseur curseur = Curseur::Inchange;
        bool choisir = false;
    };
    Relachement SourisRelachee(Qt::MouseButton bouton);
    // The focal length whose frame is as wide as the band; false (a beep) when none fits.
    bool SelectionnerFocale();
    // A keyboard pan by (dx, dy) picture pixels; nothing in the overlay or at position 0.
    void DeplacerAuClavier(int dx, int dy);

    // The caption of the focal length and angle at `index`, and the reference line.
    QString TexteFocaleA(int index) const;
    QString TexteAngleA(int index) const;
    QString TexteReferenceA(int index) const;
    // The focal length the frames are measured from, in the list's units: the photo's own
    // (FocaleExif) or the list's first position's; nothing when that is not a number.
    std::optional<double> FocaleReference() const;

    // The animation's next position, or nullopt when it must stop.
    std::optional<int> EtapeAnimation() { return Animation.Avancer(Maximum()); }
    void DemarrerAnimation() { Animation.Demarrer(Position, DecalageX, DecalageY); }
    // Ends a running animation: the position and offsets it started from come back.
    bool ArreterAnimation();
};

} // namespace zelvane

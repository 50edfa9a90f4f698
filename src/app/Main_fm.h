// The main window: start-up and closing, the viewer's commands, and the runner of the
// retouching operations. The arithmetic lives in core; this class gathers the state, calls it
// and redraws.
#pragma once

#include "app/RelaisDecodage.h"
#include "core/Focale.h"
#include "core/Geometrie.h"
#include "core/OptionsOptique.h"
#include "imaging/FormatsImage.h"
#include "imaging/InfosImage.h"
#include "imaging/RenduVue.h"
#include "imaging/TamponImage.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QScrollArea;
class QSlider;
class QToolButton;
class QFrame;
class QKeyEvent;
class QTimer;

namespace zelvane {

class DecodageAnticipe;
struct ImageAnticipee;
class FichierIni;
class RetenueSaisie;
class VueImage;
class TfmTraitementImage;
struct ReglagesParametres;

class TfmMain : public QWidget {
    Q_OBJECT
public:
    // `cheminIni` empty: "Zelvane.INI" in the executable's folder. `relais`: the decode-ahead
    // worker when it started before the window (with the start-up picture), else made here.
    explicit TfmMain(const QString& cheminIni = QString(),
                     std::unique_ptr<RelaisDecodage> relais = {}, QWidget* parent = nullptr);
    ~TfmMain() override;

    // Start-up. False when the program must end at once (too few selected focal lengths).
    bool FormCreate();
    // The picture named on the command line, tried by start-up before the saved one; and why
    // it could not be read (empty when it loaded or none was named).
    void DefinirImageDemarrage(const QString& chemin) { imageDemarrage_ = chemin; }
    const QString& ErreurImageDemarrage() const { return erreurImageDemarrage_; }

    // Controls, as the rest of the program and the tests reach them.
    QScrollArea* sbFoc = nullptr;
    VueImage* imDst = nullptr;
    QFrame* pnCommandes = nullptr;
    QSlider* tbZoom = nullptr;
    QLabel* stFoc = nullptr;
    QLabel* stAngle = nullptr;
    QToolButton* btCadres = nullptr;
    QToolButton* btAnimation = nullptr;
    QToolButton* btRecentrer = nullptr;
    QToolButton* btImage = nullptr;
    QToolButton* btRecharger = nullptr;
    QToolButton* btNavPrem = nullptr;
    QToolButton* btNavPrec = nullptr;
    QToolButton* btNavSuiv = nullptr;
    QToolButton* btNavDern = nullptr;
    QToolButton* btParametres = nullptr;
    QToolButton* btFin = nullptr;
    // Beyond the original controls: the fitted view's toggle (down = fit).
    QToolButton* btAjuster = nullptr;
    QToolButton* btEnregistrer = nullptr;

    // The full-size reference picture (the hidden image of the form), and what its file told
    // besides the pixels (filled by every successful load).
    TamponImage imSrc;
    InfosImage InfosPhoto;

    // Event handlers.
    void tbZoomChange();
    void btCadresClick();
    void btAnimationClick();
    void btRecentrerClick();
    void btImageClick();
    void btRechargerClick();
    void btAjusterClick();
    void btNavClick(QToolButton* sender);
    void btParametresClick();
    // The settings the settings dialog edits, as they are now (copies of the records).
    ReglagesParametres ReglagesActuels() const;
    // Takes the settings a valid OK of the settings dialog handed over.
    void AppliquerParametres(ReglagesParametres reglages);
    void btFinClick();
    void btEnregistrerClick();
    void imDstMouseDown(Qt::MouseButton bouton, int x, int y);
    void imDstMouseMove(int x, int y);
    void imDstMouseUp(Qt::MouseButton bouton, int x, int y);
    // The window's key handler, which sees every key before the focused control. True when
    // the key is used up here and must not reach the control.
    bool FormKeyDown(int touche, Qt::KeyboardModifiers modificateurs);
    void SelectionnerFocale();

    // Retouching: the tool window hands its clicked button to LancerOperation, which runs the
    // button's operation on the picture store in place through ExecuterOperation.
    using TOperationImage = void (TfmMain::*)(int OctetsParLigne, std::uint8_t* Tampon);
    void LancerOperation(QToolButton* sender);
    void ExecuterOperation(TOperationImage operation);
    void MiroirHorizontal(int OctetsParLigne, std::uint8_t* Tampon);
    void MiroirVertical(int OctetsParLigne, std::uint8_t* Tampon);
    void MirageHaut(int OctetsParLigne, std::uint8_t* Tampon);
    void MirageBas(int OctetsParLigne, std::uint8_t* Tampon);
    void MirageGauche(int OctetsParLigne, std::uint8_t* Tampon);
    void MirageDroit(int OctetsParLigne, std::uint8_t* Tampon);
    void NoirEtBlanc(int OctetsParLigne, std::uint8_t* Tampon);
    void ContrasteLuminosite(int OctetsParLigne, std::uint8_t* Tampon);
    void EffetsCouleurs(int OctetsParLigne, std::uint8_t* Tampon);
    void AffecterCouleurSi(int OctetsParLigne, std::uint8_t* Tampon);
    void FiltreFlou(int OctetsParLigne, std::uint8_t* Tampon);
    void FiltreNet(int OctetsParLigne, std::uint8_t* Tampon);
    void FiltrePerso(int OctetsParLigne, std::uint8_t* Tampon);

    // Work shared with the other windows.
    bool ChargerImage(const QString& nomFichier);
    void CalculerCadres();
    void AfficherFocale(int index);
    void AfficherVue();
    void DessinerCadres(int courante);
    void AfficherTitre();

    // State, in the order the window declares it.
    QString FicImage;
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
    std::unique_ptr<FichierIni> FichierIniOuvert;
    std::vector<TFoc*> ListeFocSel;              // refers to records of ListeFoc
    std::vector<std::unique_ptr<TFoc>> ListeFoc; // owns the records
    bool Modifie = false;
    int CoulCourCadre = 0;
    int CoulAutrCadre = 0;
    int DelaiAnim = 0;

    // Optics: the settings of the configuration file, and the photo's own focal length as the
    // reference. While FocaleExif > 0 (millimetres on the chosen format), position 0 is
    // FocalePhoto, a record that is never in ListeFoc, and the frames are the lens's.
    OptionsOptique Optique;
    // nFormats: 1 = PNG, TIFF, WebP, HEIC and raw files too, each read by its content.
    OptionEntiere Formats;
    OptionsLecture Lecture() const { return {Formats.valeur == 1}; }
    TFoc FocalePhoto;
    double FocaleExif = 0;
    QLabel* stReference = nullptr;
    ModeCadres ModeCadresCourant() const;
    // The command bar's line about the reference and what the crop at `index` leaves.
    void AfficherReference(int index);

    // The tool window, or null when none was created at start-up.
    TfmTraitementImage* fmTraitementImage = nullptr;

    // The zoom bar's position: the index of the current focal length in ListeFocSel.
    int PositionZoom() const;
    // Sets the zoom bar's position without raising tbZoomChange.
    void DefinirPositionZoom(int position);

    bool AnimationEnCours() const { return animation_.enCours; }
    // Ends a running animation as Escape would, restoring the position and the offset it had.
    void ArreterAnimation();
    // Bytes the picture stores hold (the current picture and any decoding target).
    std::size_t OctetsImages() const { return imSrc.capacite() + reserve_.capacite(); }
    // At start-up the window shows at once and the picture comes from the worker: true until
    // it is in. AttendreImageDemarrage waits for it and puts it in (a step, "&Image" and the
    // like wait for it so; tests too).
    bool ImageDemarrageEnAttente() const { return !demarrage_.isEmpty(); }
    void AttendreImageDemarrage();
    // The neighbours of the picture shown are asked of the worker once its first paint is
    // flushed (it then has both cores); true until then.
    bool VoisinsEnAttente() const { return voisinsEnAttente_; }
    // The folder's neighbours decoded ahead (null when switched off by the environment).
    DecodageAnticipe* Anticipation() const { return anticipation_; }
    // A step through the folder waiting for its picture (see Pas); the input held meanwhile.
    bool PasEnAttente() const { return !pasEnAttente_.isEmpty(); }
    const RetenueSaisie& Saisie() const { return *saisie_; }
    // The rubber band as it is drawn now, and the view's state (for tests).
    const EtatVue& etatVue() const { return etatVue_; }

signals:
    // Each step of the animation, with the position it shows.
    void EtapeAnimation(int position);
    // A progressive start-up picture's first approximation is in, its final pixels to come.
    void ApproximationDemarrage();
    // The window accepted its close: the program ends.
    void Fermee();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* objet, QEvent* evenement) override;
    // A picture dropped on the window opens as if chosen with "&Image".
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void ConstruireFenetre();
    QToolButton* Bouton(int x, int largeur, const QString& legende, int picto);
    bool FormClose();
    // Once the close is accepted: every decode still running given up, the tool window hidden.
    void Quitter();
    void FormDestroy();
    void NouvelleImage(const QString& chemin);
    void RendreZone(int x, int y, int w, int h, std::uint32_t* dest, int pas, double echelle,
                    Pyramide& pyramide) const;
    void CreerFenetreOutils();
    void PlacerFenetreOutils();
    // The keyboard focus back on the zoom bar after an action.
    void RendreFocus();
    // The open configuration file (reopened on the same path after the exit save released it).
    FichierIni& Configuration();
    std::vector<MesureFocale> Mesures() const;
    void DessinerBande(bool visible);
    void EtapeSuivante();
    void FinEtape();

    struct Animation {
        bool enCours = false;
        bool echap = false;
        bool toucheVue = false; // a key was pressed since the last step
        int etape = 0;          // count of steps within one sweep up and down
        int position = 0;
        int svgX = 0;
        int svgY = 0;
        int svgP = 0;
        QTimer* minuterie = nullptr;
    } animation_;

    bool placementInitial_ = true; // the tool window follows the window manager's first moves
    QString cheminIni_;
    QString imageDemarrage_;
    QString erreurImageDemarrage_;
    TamponImage reserve_; // decoding target, swapped with imSrc on success
    EtatVue etatVue_;
    // nAjuster is written by the exit save only when the file had it or the user changed it.
    bool ajusterAEcrire_ = false;

    // Decode ahead: after a picture is shown, its next and previous in the folder are decoded
    // on a worker; a step onto one of them takes its store instead of reading the file.
    void AnticiperVoisins();
    void DemanderVoisins();
    bool voisinsEnAttente_ = false;
    // The one place a picture file is read, into reserve_: from the pictures decoded ahead
    // when one is there for this file (with its reduced copies in `pyramide`), else from disk.
    void LireFichierImage(const QString& nomFichier, InfosImage& infos, Pyramide& pyramide);
    // The start-up picture: asked of the worker once start-up has passed the focal lengths'
    // check; put in when it arrives, as start-up would have: the picture, its caption and the
    // tool window, the frames, then a redraw at the zoom bar's position.
    // `argument`: the picture named on the command line, which stands in for the saved one when
    // it loads; when it cannot be read its error is said and the saved picture is asked for.
    void DemanderImageDemarrage(const QString& chemin, bool argument);
    void ImageDemarragePrete();
    void PoserImageDemarrage();
    // Puts in the start-up picture when its decode has ended, without waiting for it.
    void PoserImageDemarrageDecodee();
    QString demarrage_; // the start-up picture being decoded; empty when none
    bool demarrageArgument_ = false;
    QString ficImageEnregistree_; // the saved picture, while the named one is decoded
    // A progressive start-up picture's first approximation, handed over by the worker: shown
    // with its caption and the tool window until the final pixels arrive.
    void ApproximationPrete(const std::shared_ptr<ImageAnticipee>& approximation);
    bool approximationMontree_ = false;
    // The picture store in reserve_ becomes the picture shown (`chrono`: its timestamp).
    void AdopterReserve(const InfosImage& infos, Pyramide pyramide, const char* chrono);
    // The worker and what it reports; null when decode ahead is switched off.
    std::unique_ptr<RelaisDecodage> relais_;
    DecodageAnticipe* anticipation_ = nullptr; // the relay's queue

    // A step through the folder onto a picture not decoded ahead asks the worker for it and
    // ends when it arrives (FinirPas): meanwhile the window answers, a further step replaces
    // it (the decode no longer wanted is abandoned), and other input waits for the swap.
    void Pas(const QString& chemin);
    void FinirPas();
    // A key that replaces the step waiting instead of waiting for it.
    bool PasRemplacant(QObject* objet, const QKeyEvent& touche) const;
    QString pasEnAttente_;       // the picture the step waits for; empty when none
    QString titreAffiche_;       // the caption of the picture on screen meanwhile
    bool toucheRepetee_ = false; // the key being handled repeats, held down
    RetenueSaisie* saisie_ = nullptr;
};

} // namespace zelvane

// The main window: a shell over the viewer's model. It holds the controls, turns their input
// into the model's transitions, reads and decodes pictures, and draws what the model says.
#pragma once

#include "app/RelaisDecodage.h"
#include "core/Focale.h"
#include "core/Geometrie.h"
#include "core/ListeDossier.h"
#include "core/OptionsOptique.h"
#include "imaging/TamponImage.h"
#include "imaging/lecture/FormatsImage.h"
#include "imaging/lecture/InfosImage.h"
#include "imaging/rendu/RenduVue.h"
#include "model/Clavier.h"
#include "model/Visionneuse.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QProgressBar;
class QScrollArea;
class QSlider;
class QToolButton;
class QFrame;
class QKeyEvent;
class QTimer;

namespace zelvane {

class DecodageAnticipe;
class EnregistrementEnFond;
struct ImageAnticipee;
class FichierIni;
class LigneReference;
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

    // The viewer's state: what the window shows and what the exit saves. Tests read it here and
    // give input through the controls (found by their object names).
    const Visionneuse& Modele() const { return modele_; }
    Visionneuse& Modele() { return modele_; }
    // How pictures are read: nFormats = 1 reads every kind by its content.
    OptionsLecture Lecture() const { return {modele_.Formats.valeur == 1}; }
    // The open configuration file, or null after the exit save released it.
    const FichierIni* Configuration() const { return FichierIniOuvert.get(); }

    // The viewer's commands, as the controls, the keys and the mouse give them.
    void tbZoomChange();
    void btCadresClick();
    void btAnimationClick();
    void btRecentrerClick();
    void btImageClick();
    void btRechargerClick();
    void btAjusterClick();
    void btNavClick(QToolButton* sender);
    void btParametresClick();
    void btFinClick();
    void btEnregistrerClick();
    // The settings the settings dialog edits, as they are now (copies of the records).
    ReglagesParametres ReglagesActuels() const;
    // Takes the settings a valid OK of the settings dialog handed over.
    void AppliquerParametres(ReglagesParametres reglages);
    // Retouching: the tool window hands its clicked button over; its operation runs on the
    // picture store in place.
    void LancerOperation(QToolButton* sender);

    // Loads a picture file into the store (throws what the readers throw; the picture shown
    // stays then). Start-up and the commands that open pictures go through it.
    bool ChargerImage(const QString& nomFichier);
    // The view redrawn at the current position, the offsets clamped.
    void AfficherVue();
    // The model's positions recomputed for the picture and optics now, the captions at
    // position 0 (as start-up shows them).
    void CalculerCadres();
    // The caption: the program, its version and the picture.
    void AfficherTitre();

    // The zoom bar's position: the index of the current focal length in ListeFocSel.
    int PositionZoom() const { return modele_.Position; }
    // Sets the zoom bar's position without raising tbZoomChange.
    void DefinirPositionZoom(int position);

    // The tool window, or null when none was created at start-up.
    TfmTraitementImage* FenetreOutils() const { return fmTraitementImage; }

    bool AnimationEnCours() const { return modele_.Animation.enCours(); }
    // Ends a running animation as Escape would, restoring the position and the offset it had.
    void ArreterAnimation();
    // Bytes the picture stores hold (the current picture and any decoding target).
    std::size_t OctetsImages() const { return modele_.imSrc.capacite() + reserve_.capacite(); }
    // At start-up the window shows at once and the picture comes from the worker: true until
    // it is in. AttendreImageDemarrage waits for it and puts it in (a step, "&Image" and the
    // like wait for it so; tests too).
    bool ImageDemarrageEnAttente() const { return modele_.Attente.DemarrageEnAttente(); }
    void AttendreImageDemarrage();
    // The neighbours of the picture shown are asked of the worker once its first paint is
    // flushed (it then has both cores); true until then.
    bool VoisinsEnAttente() const { return modele_.Attente.VoisinsEnAttente(); }
    // The folder's neighbours decoded ahead (null when switched off by the environment).
    DecodageAnticipe* Anticipation() const { return anticipation_; }
    // A step through the folder waiting for its picture (see Pas); the input held meanwhile.
    bool PasEnAttente() const { return modele_.Attente.PasEnAttente(); }
    const RetenueSaisie& Saisie() const { return *saisie_; }
    // A save is written on a thread of its own while the window goes on; this returns once it
    // is over and told (what must not run during one waits so: tests too).
    void AttendreEnregistrement();
    bool EnregistrementEnCours() const;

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
    // Controls.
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
    // Beyond the original controls: the fitted view's toggle (down = fit), the save button and
    // the reference line.
    QToolButton* btAjuster = nullptr;
    QToolButton* btEnregistrer = nullptr;
    QLabel* stReference = nullptr;
    // Shown in the reference line's place while a save is written.
    QProgressBar* pbEnregistrement = nullptr;
    EnregistrementEnFond* enregistrement_ = nullptr;
    LigneReference* ligneReference_ = nullptr; // places stReference, or its band over the view
    TfmTraitementImage* fmTraitementImage = nullptr;

    Visionneuse modele_;
    std::unique_ptr<FichierIni> FichierIniOuvert;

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
    FichierIni& ConfigurationOuverte();
    // The focal length's caption, its angle and the reference line for position `index`.
    void AfficherFocale(int index);
    // The zoom bar's range follows the positions; the position it clamps to is the model's.
    void BornerZoom();
    // What the frames toggle being down (or up) enables, and the view it shows.
    void AppliquerCadres(bool enfonce);
    void SelectionnerFocale();
    void ExecuterCommande(const CommandeClavier& commande);
    // The window's key handler, which sees every key before the focused control. True when
    // the key is used up here and must not reach the control.
    bool FormKeyDown(int touche, Qt::KeyboardModifiers modificateurs);
    void imDstMouseDown(Qt::MouseButton bouton, int x, int y);
    void imDstMouseMove(int x, int y);
    void imDstMouseUp(Qt::MouseButton bouton);
    void AppliquerCurseur(Curseur curseur);
    void EtapeSuivante(int position);
    void FinEtape();
    QTimer* minuterieAnimation_ = nullptr;

    bool placementInitial_ = true; // the tool window follows the window manager's first moves
    QString cheminIni_;
    QString imageDemarrage_;
    QString erreurImageDemarrage_;
    TamponImage reserve_; // decoding target, swapped with the picture shown on success

    // Decode ahead: after a picture is shown, its next and previous in the folder are decoded
    // on a worker; a step onto one of them takes its store instead of reading the file.
    void AnticiperVoisins();
    void DemanderVoisins();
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
    // A progressive start-up picture's first approximation, handed over by the worker: shown
    // with its caption and the tool window until the final pixels arrive.
    void ApproximationPrete(const std::shared_ptr<ImageAnticipee>& approximation);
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
    // The folder's pictures as the navigation and the decode ahead both see them (every kind
    // the settings read), kept between steps; and the step from the picture shown.
    const QStringList& ImagesDuDossier() const;
    Deplacement Naviguer(SensNavigation sens) const;
    mutable ListeDossier listeDossier_;
    // A key that replaces the step waiting instead of waiting for it.
    bool PasRemplacant(QObject* objet, const QKeyEvent& touche) const;
    bool toucheRepetee_ = false; // the key being handled repeats, held down
    RetenueSaisie* saisie_ = nullptr;
};

} // namespace zelvane

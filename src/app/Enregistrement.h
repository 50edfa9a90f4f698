// "&Enregistrer": saves what the view shows (the frame of the current focal length, the
// retouched photo, or the frames overlay) as a JPEG, PNG or bitmap file.
#pragma once

#include "imaging/TamponImage.h"
#include "imaging/ecriture/EcrivainsImage.h"
#include "imaging/ecriture/ExifEnregistre.h"
#include "imaging/ecriture/PixelsEnregistres.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <thread>

class QToolButton;
class QWidget;

namespace zelvane {

class FichierIni;
class Visionneuse;

// Writes the pixels as the JPEG file `chemin`, atomically, the encoder's output going to disk
// as it comes. Throws Erreur("Ne peut écrire dans <chemin>") with the old file left as it was.
void EnregistrerJpeg(const QString& chemin, const ZoneOctets& zone, int qualite,
                     std::span<const std::uint8_t> exif);

// The command bar's button: "&Enregistrer" at 864, 8, 81 x 25, flat, taking no focus.
QToolButton* CreerBoutonEnregistrer(QWidget* barre);

// A save decided on the window's thread, written on any: the file, its format and the pixels.
// The pixels may be the store's own rows (a crop within the picture): the store must stay as it
// is until the write is over.
struct TravailEnregistrement {
    QString chemin;
    FormatImage format = FormatImage::Jpeg;
    TamponImage copie; // the pixels when they are not the store's
    ZoneOctets zone;
    int qualite = kQualiteJpegDefaut;
    // A JPEG carries the original's Exif (read from `original`), made true of the saved pixels.
    std::string original;
    ChangementsExif changementsExif;

    // Encodes and writes the file atomically, first removing from its folder what a killed save
    // of ours left there; `lignes` counts the rows encoded. Throws Erreur("Ne peut écrire dans
    // <chemin>") with the old file left as it was, or what the encoder throws.
    void Ecrire(std::atomic<int>& lignes) const;
};

// The command's questions (the button and Ctrl+S): proposes a name in the picture's folder, asks
// before replacing a file, never replaces the original picture with a crop. Nothing when the
// user gives up (or there is nothing to save: a beep). `ini`: where the JPEG quality is read
// (null: the default). Changes nothing of the viewer's state. Throws Erreur for what the user
// must be told.
std::unique_ptr<TravailEnregistrement>
PreparerEnregistrement(QWidget* fenetre, const Visionneuse& modele, const FichierIni* ini);

// One save at a time written on a thread of its own, so that the window goes on painting. The
// window's thread learns its progress and its end from a timer; Attendre blocks until the save
// is over (what must not run during one: retouching, swapping or releasing the store, another
// save, quitting).
class EnregistrementEnFond : public QObject {
    Q_OBJECT
public:
    explicit EnregistrementEnFond(QObject* parent = nullptr);
    ~EnregistrementEnFond() override; // waits, without telling
    // Waits for a save under way, then starts this one.
    void Lancer(std::unique_ptr<TravailEnregistrement> travail);
    bool EnCours() const { return fil_.joinable(); }
    // Returns once no save is under way; Fini has then been emitted for the one that was.
    void Attendre();

signals:
    void Avancement(int lignes, int total);
    // The save is over: empty when the file was written, else what the user is told.
    void Fini(const QString& erreur);

private:
    QTimer sonde_;
    std::unique_ptr<TravailEnregistrement> travail_;
    std::thread fil_;
    std::atomic<int> lignes_{0};
    std::atomic<bool> termine_{false};
    QString erreur_;
};

} // namespace zelvane

/*
 * Turns what the view shows into an image file, in stages that let the window stay responsive. On
 * the window's thread, PreparerEnregistrement asks the questions and packs path, format, pixels
 * and Exif changes into a TravailEnregistrement. Its Ecrire then encodes and writes using that job
 * alone, so it can run on the thread that EnregistrementEnFond starts. That thread shares only two
 * atomics and an error text with the window, which polls them by timer and announces the end
 * through Fini.
 */
#include "app/Enregistrement.h"

#include "base/Erreur.h"
#include "core/CheminFs.h"
#include "core/EcritureAtomique.h"
#include "core/FichierIni.h"
#include "core/NomEnregistrement.h"
#include "imaging/ecriture/EcrivainsImage.h"
#include "imaging/ecriture/ExifEnregistre.h"
#include "imaging/ecriture/PixelsEnregistres.h"
#include "model/Visionneuse.h"
#include "widgets/BoutonPlat.h"
#include "widgets/Plateforme.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>

#include <sys/stat.h>

namespace zelvane {

namespace {

// A floppy disk, drawn like the other 16 x 16 pictures of the command bar.
QIcon IconeEnregistrer() {
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.fillRect(1, 1, 14, 14, QColor(40, 60, 140));
    g.fillRect(4, 1, 8, 5, QColor(220, 220, 220));
    g.fillRect(9, 2, 2, 3, QColor(40, 60, 140));
    g.fillRect(3, 8, 10, 7, Qt::white);
    g.setPen(QColor(150, 150, 150));
    g.drawLine(4, 10, 11, 10);
    g.drawLine(4, 12, 11, 12);
    return QIcon(p);
}

// Whether two paths name the same file (through links, whatever their spelling).
bool MemeFichier(const QString& a, const QString& b) {
    // stat follows links, and device plus inode identify one file, so hard links match as well. If
    // either path cannot be examined the answer is false.
    struct stat sa {};
    struct stat sb {};
    return ::stat(VersCheminFs(a).constData(), &sa) == 0 &&
           ::stat(VersCheminFs(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// The encoder's output straight into the file being written, its progress told on.
class SortieAvancement final : public SortieOctets {
public:
    SortieAvancement(FichierAtomique& fichier, std::atomic<int>& lignes)
        : fichier_(fichier), lignes_(lignes) {}
    void ecrire(const std::uint8_t* octets, std::size_t taille) override {
        fichier_.ecrire(octets, taille);
    }
    void lignesFaites(int lignes) noexcept override {
        // Relaxed is enough: the count is only a progress figure, and no other data is read on the
        // strength of it.
        lignes_.store(lignes, std::memory_order_relaxed);
    }

private:
    // Both are borrowed, so the file and the counter must outlive this object.
    FichierAtomique& fichier_;
    std::atomic<int>& lignes_;
};

} // namespace

void EnregistrerJpeg(const QString& chemin, const ZoneOctets& zone, int qualite,
                     std::span<const std::uint8_t> exif) {
    FichierAtomique fichier(chemin);
    // Nobody reads this counter; SortieAvancement needs one to write to.
    std::atomic<int> lignes{0};
    SortieAvancement sortie(fichier, lignes);
    EncoderJpeg(zone, qualite, exif, sortie);
    // Must come last: an exception from the encoder skips it, and the file is then dropped without
    // being validated.
    fichier.valider();
}

QToolButton* CreerBoutonEnregistrer(QWidget* barre) {
    auto* bouton = new BoutonPlat(barre);
    bouton->setObjectName(QStringLiteral("btEnregistrer"));
    // Starts 7 pixels after btAjuster, which ends at 792 + 65 = 857.
    bouton->setGeometry(864, 8, 81, 25);
    bouton->setIcon(IconeEnregistrer());
    bouton->setText(QStringLiteral("&Enregistrer"));
    bouton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return bouton;
}

std::unique_ptr<TravailEnregistrement>
PreparerEnregistrement(QWidget* fenetre, const Visionneuse& modele, const FichierIni* ini) {
    const TamponImage& image = modele.imSrc;
    const EtatVue& etat = modele.Vue;
    const RectangleImage rectangle = RectangleAEnregistrer(etat, image.largeur(), image.hauteur());
    if (image.vide() || rectangle.largeur <= 0 || rectangle.hauteur <= 0) {
        plateforme().Bip();
        return nullptr;
    }
    const int position = modele.Position;
    // The overlay wins over the zoom position: at position 3 with the frames shown, the content is
    // Cadres, not Recadrage. Position 0 without frames is the whole photo.
    const ContenuVue contenu = modele.CadresVisibles ? ContenuVue::Cadres
                               : position > 0        ? ContenuVue::Recadrage
                                                     : ContenuVue::Photo;
    // at() throws if the position has no entry in the list, so the list must already match the
    // zoom bar.
    const QString focale = modele.ListeFocSel.at(static_cast<std::size_t>(position))->Focale;

    const QFileInfo original(modele.FicImage);
    const QString chemin = plateforme().EnregistrerImage(
        fenetre, original.absolutePath(), NomPropose(modele.FicImage, contenu, position, focale));
    if (chemin.isEmpty())
        return nullptr;
    const QFileInfo cible(chemin);
    const std::optional<FormatImage> format = FormatParExtension(cible.suffix().toStdString());
    if (!format)
        throw Erreur(QStringLiteral("Extension inconnue : %1").arg(cible.fileName()).toStdString());
    // exists() follows links and is false for one whose target is gone; isSymLink() makes the
    // question come up for that one too.
    if (cible.exists() || cible.isSymLink()) {
        // A crop shows a part of the photo: it never takes the photo's place.
        if (contenu == ContenuVue::Recadrage && MemeFichier(chemin, modele.FicImage))
            throw Erreur(QStringLiteral("Un recadrage ne peut remplacer la photo d'origine : %1")
                             .arg(cible.fileName())
                             .toStdString());
        if (!plateforme().QuestionOuiNon(fenetre, QStringLiteral("Attention"),
                                         QStringLiteral("Remplacer %1 ?").arg(cible.fileName())))
            return nullptr;
    }

    auto travail = std::make_unique<TravailEnregistrement>();
    travail->chemin = chemin;
    travail->format = *format;
    // The zone may point into the picture's rows or into travail->copie. The copy is filled in its
    // final place on the heap, so handing the job over moves only the pointer to it.
    travail->zone = PixelsAEnregistrer(image, etat, travail->copie);
    if (*format == FormatImage::Jpeg) {
        travail->qualite = BornerQualiteJpeg(
            ini != nullptr ? ini->ReadInteger(QStringLiteral("GENERAL"),
                                              QStringLiteral("nQualiteJpeg"), kQualiteJpegDefaut)
                           : kQualiteJpegDefaut);
        ChangementsExif& changements = travail->changementsExif;
        changements.largeur = travail->zone.largeur;
        changements.hauteur = travail->zone.hauteur;
        changements.recadrage = contenu == ContenuVue::Recadrage;
        // A focal length text that gives no number leaves focaleCadre at its initial value.
        if (const auto nombre = LireNombreFocale(focale))
            changements.focaleCadre = nombre->valeur;
        changements.focaleReference = modele.FocaleReference();
        changements.facteurCapteur = modele.Optique.Facteur();
        // Converted before dividing, to keep the fraction: a 6000 pixel wide picture saved 4000
        // wide gives 1.5, not 1.
        changements.agrandissement = static_cast<double>(image.largeur()) / travail->zone.largeur;
        travail->original = VersCheminFs(modele.FicImage).toStdString();
    }
    return travail;
}

void TravailEnregistrement::Ecrire(std::atomic<int>& lignes) const {
    // What a save killed earlier left in this folder goes now (only our own temporaries).
    NettoyerTemporaires(VersCheminFs(QFileInfo(chemin).absolutePath()) + '/');
    // A bitmap is encoded whole in memory and then written, so its progress jumps from 0 to the
    // full height at the end.
    if (format == FormatImage::Bmp) {
        const OctetsEncodes octets = EncoderBmp(zone);
        EcrireAtomique(chemin, octets.donnees(), octets.taille());
        lignes.store(zone.hauteur, std::memory_order_relaxed);
        return;
    }
    // The original's Exif is read here too: a large block takes its time off the window.
    const std::vector<std::uint8_t> exif = format == FormatImage::Jpeg
                                               ? BlocExifEnregistre(original, changementsExif)
                                               : std::vector<std::uint8_t>{};
    FichierAtomique fichier(chemin);
    SortieAvancement sortie(fichier, lignes);
    if (format == FormatImage::Jpeg)
        EncoderJpeg(zone, qualite, exif, sortie);
    else
        EncoderPng(zone, sortie);
    // The target may be the original photo itself when no crop is saved; its Exif has been read by
    // now, before the replacement.
    fichier.valider();
}

// ---------------------------------------------------------------------------------------------

EnregistrementEnFond::EnregistrementEnFond(QObject* parent) : QObject(parent) {
    sonde_.setInterval(50);
    connect(&sonde_, &QTimer::timeout, this, [this] {
        // Acquire pairs with the release store at the end of the thread, whose work is then done,
        // so Attendre has next to nothing to wait for.
        if (termine_.load(std::memory_order_acquire))
            Attendre();
        else if (travail_ != nullptr)
            emit Avancement(lignes_.load(std::memory_order_relaxed), travail_->zone.hauteur);
    });
}

EnregistrementEnFond::~EnregistrementEnFond() {
    // Destroying a joinable std::thread ends the program, and the thread still uses the members
    // about to go.
    if (fil_.joinable())
        fil_.join();
}

void EnregistrementEnFond::Lancer(std::unique_ptr<TravailEnregistrement> travail) {
    // Comes first because a running thread still reads travail_, and assigning over a joinable
    // std::thread ends the program. Fini for the earlier save is thus emitted before this one
    // starts. The new job must not be null: its height is read below.
    Attendre();
    travail_ = std::move(travail);
    lignes_.store(0, std::memory_order_relaxed);
    termine_.store(false, std::memory_order_relaxed);
    erreur_.clear();
    emit Avancement(0, travail_->zone.hauteur);
    // An exception leaving the thread's function would end the program, so failures are turned
    // into the text that Fini carries.
    fil_ = std::thread([this] {
        try {
            travail_->Ecrire(lignes_);
        } catch (const std::bad_alloc&) {
            erreur_ =
                tr("Mémoire insuffisante pour enregistrer %1").arg(CheminLisible(travail_->chemin));
        } catch (const std::exception& e) {
            erreur_ = QString::fromUtf8(e.what());
        }
        // Last step of the thread: erreur_ is complete before the flag can be seen.
        termine_.store(true, std::memory_order_release);
    });
    sonde_.start();
}

void EnregistrementEnFond::Attendre() {
    // A thread that has finished stays joinable until joined, so EnCours remains true until this
    // runs, from the timer or from a caller.
    if (!fil_.joinable())
        return;
    // After the join nothing else touches travail_ or erreur_. The job is released before Fini, so
    // its slots find no save under way.
    fil_.join();
    sonde_.stop();
    travail_.reset();
    emit Fini(erreur_);
}

} // namespace zelvane

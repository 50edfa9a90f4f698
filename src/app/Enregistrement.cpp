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
    struct stat sa {};
    struct stat sb {};
    return ::stat(VersCheminFs(a).constData(), &sa) == 0 &&
           ::stat(VersCheminFs(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// The encoder's output straight into the file being written.
class SortieFichier final : public SortieOctets {
public:
    explicit SortieFichier(FichierAtomique& fichier) : fichier_(fichier) {}
    void ecrire(const std::uint8_t* octets, std::size_t taille) override {
        fichier_.ecrire(octets, taille);
    }

private:
    FichierAtomique& fichier_;
};

} // namespace

void EnregistrerJpeg(const QString& chemin, const ZoneOctets& zone, int qualite,
                     std::span<const std::uint8_t> exif) {
    FichierAtomique fichier(chemin);
    SortieFichier sortie(fichier);
    EncoderJpeg(zone, qualite, exif, sortie);
    fichier.valider();
}

QToolButton* CreerBoutonEnregistrer(QWidget* barre) {
    auto* bouton = new BoutonPlat(barre);
    bouton->setObjectName(QStringLiteral("btEnregistrer"));
    bouton->setGeometry(864, 8, 81, 25);
    bouton->setIcon(IconeEnregistrer());
    bouton->setText(QStringLiteral("&Enregistrer"));
    bouton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return bouton;
}

void EnregistrerVue(QWidget* fenetre, const Visionneuse& modele, const FichierIni* ini) {
    const TamponImage& image = modele.imSrc;
    const EtatVue& etat = modele.Vue;
    const RectangleImage rectangle = RectangleAEnregistrer(etat, image.largeur(), image.hauteur());
    if (image.vide() || rectangle.largeur <= 0 || rectangle.hauteur <= 0) {
        plateforme().Bip();
        return;
    }
    const int position = modele.Position;
    const ContenuVue contenu = modele.CadresVisibles ? ContenuVue::Cadres
                               : position > 0        ? ContenuVue::Recadrage
                                                     : ContenuVue::Photo;
    const QString focale = modele.ListeFocSel.at(static_cast<std::size_t>(position))->Focale;

    const QFileInfo original(modele.FicImage);
    const QString chemin = plateforme().EnregistrerImage(
        fenetre, original.absolutePath(), NomPropose(modele.FicImage, contenu, position, focale));
    if (chemin.isEmpty())
        return;
    const QFileInfo cible(chemin);
    const std::optional<FormatImage> format = FormatParExtension(cible.suffix().toStdString());
    if (!format)
        throw Erreur(QStringLiteral("Extension inconnue : %1").arg(cible.fileName()).toStdString());
    if (cible.exists() || cible.isSymLink()) {
        // A crop shows a part of the photo: it never takes the photo's place.
        if (contenu == ContenuVue::Recadrage && MemeFichier(chemin, modele.FicImage))
            throw Erreur(QStringLiteral("Un recadrage ne peut remplacer la photo d'origine : %1")
                             .arg(cible.fileName())
                             .toStdString());
        if (!plateforme().QuestionOuiNon(fenetre, QStringLiteral("Attention"),
                                         QStringLiteral("Remplacer %1 ?").arg(cible.fileName())))
            return;
    }

    // What a save killed earlier left in this folder goes now (only our own temporaries).
    NettoyerTemporaires(VersCheminFs(cible.absolutePath()) + '/');

    TamponImage copie;
    const ZoneOctets zone = PixelsAEnregistrer(image, etat, copie);
    OctetsEncodes octets;
    switch (*format) {
    case FormatImage::Jpeg: {
        const int qualite =
            ini != nullptr ? ini->ReadInteger(QStringLiteral("GENERAL"),
                                              QStringLiteral("nQualiteJpeg"), kQualiteJpegDefaut)
                           : kQualiteJpegDefaut;
        ChangementsExif changements;
        changements.largeur = zone.largeur;
        changements.hauteur = zone.hauteur;
        changements.recadrage = contenu == ContenuVue::Recadrage;
        if (const auto nombre = LireNombreFocale(focale))
            changements.focaleCadre = nombre->valeur;
        changements.focaleReference = modele.FocaleReference();
        changements.facteurCapteur = modele.Optique.Facteur();
        changements.agrandissement = static_cast<double>(image.largeur()) / zone.largeur;
        const std::vector<std::uint8_t> exif =
            BlocExifEnregistre(VersCheminFs(modele.FicImage).toStdString(), changements);
        EnregistrerJpeg(chemin, zone, BornerQualiteJpeg(qualite), exif);
        return;
    }
    case FormatImage::Png:
        octets = EncoderPng(zone);
        break;
    case FormatImage::Bmp:
        octets = EncoderBmp(zone);
        break;
    }
    EcrireAtomique(chemin, octets.donnees(), octets.taille());
}

} // namespace zelvane

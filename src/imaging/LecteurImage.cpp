#include "imaging/LecteurImage.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Erreur.h"
#include "imaging/Metadonnees.h"
#include "imaging/Orientation.h"

namespace zelvane {

// Every size under the cap has its rows, its store and its byte count within range.
static_assert(OctetsParLigne(kPixelsMax) <= INT_MAX, "a row of the largest picture must fit");
static_assert(kPixelsMax <= INT_MAX, "either side of the largest picture must fit an int");

namespace {

// A bitmap of the largest picture at 32 bits per pixel, with room for its headers. No picture
// file we accept can be longer.
constexpr std::int64_t kOctetsFichierMax = 4 * kPixelsMax + (1 << 20);

std::string EnMinuscules(std::string texte) {
    for (char& c : texte)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return texte;
}

std::string NomDuFichier(const std::string& chemin) {
    const auto barre = chemin.find_last_of('/');
    return barre == std::string::npos ? chemin : chemin.substr(barre + 1);
}

std::string Extension(const std::string& chemin) {
    const std::string nom = NomDuFichier(chemin);
    const auto point = nom.find_last_of('.');
    return point == std::string::npos ? std::string() : EnMinuscules(nom.substr(point + 1));
}

std::string RaisonSysteme(int numero) {
    switch (numero) {
    case ENOENT:
    case ENOTDIR:
        return "fichier introuvable";
    case EACCES:
    case EPERM:
        return "accès refusé";
    case EIO:
        return "erreur d'entrée-sortie";
    case ENOMEM:
        return "mémoire insuffisante";
    default:
        return std::strerror(numero);
    }
}

class Descripteur {
public:
    explicit Descripteur(int fd) : fd_(fd) {}
    Descripteur(const Descripteur&) = delete;
    Descripteur& operator=(const Descripteur&) = delete;
    ~Descripteur() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

struct Contenu {
    std::unique_ptr<std::uint8_t[]> octets;
    std::size_t taille = 0;
};

Contenu LireFichier(const std::string& chemin) {
    // O_NONBLOCK: opening a named pipe must not wait for a writer; regular files ignore it.
    Descripteur fd(::open(chemin.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0)
        throw Erreur("Impossible d'ouvrir " + chemin + " : " + RaisonSysteme(errno));
    struct stat etat {};
    if (::fstat(fd.get(), &etat) != 0)
        throw Erreur("Impossible de lire " + chemin + " : " + RaisonSysteme(errno));
    if (S_ISDIR(etat.st_mode))
        throw Erreur("Ce chemin est un dossier, pas une image : " + chemin);
    if (!S_ISREG(etat.st_mode))
        throw Erreur("Ce chemin n'est pas un fichier ordinaire : " + chemin);
    if (etat.st_size == 0)
        throw Erreur("Fichier vide : " + chemin);
    if (etat.st_size > kOctetsFichierMax)
        throw Erreur("Fichier trop volumineux pour une image : " + chemin);

    Contenu contenu;
    const auto taille = static_cast<std::size_t>(etat.st_size);
    // Not value-initialised: every byte is read over at once.
    contenu.octets.reset(new (std::nothrow) std::uint8_t[taille]);
    if (!contenu.octets)
        throw Erreur("Mémoire insuffisante pour lire " + chemin);
    while (contenu.taille < taille) {
        const ssize_t lus =
            ::read(fd.get(), contenu.octets.get() + contenu.taille, taille - contenu.taille);
        if (lus < 0) {
            if (errno == EINTR)
                continue;
            throw Erreur("Impossible de lire " + chemin + " : " + RaisonSysteme(errno));
        }
        if (lus == 0)
            break; // the file shrank meanwhile: decode what is there
        contenu.taille += static_cast<std::size_t>(lus);
    }
    if (contenu.taille == 0)
        throw Erreur("Fichier vide : " + chemin);
    return contenu;
}

} // namespace

void VerifierDimensions(std::int64_t largeur, std::int64_t hauteur) {
    const std::string taille = std::to_string(largeur) + " x " + std::to_string(hauteur);
    if (largeur <= 0 || hauteur <= 0)
        throw Erreur("Dimensions d'image invalides : " + taille);
    // Compared side by side first, so that the product cannot overflow.
    if (largeur > kPixelsMax || hauteur > kPixelsMax || largeur * hauteur > kPixelsMax)
        throw Erreur("Image trop grande : " + taille + " pixels (au plus " +
                     std::to_string(kPixelsMax / 1'000'000) + " mégapixels)");
}

void DimensionnerTampon(TamponImage& destination, std::int64_t largeur, std::int64_t hauteur) {
    VerifierDimensions(largeur, hauteur);
    try {
        destination.dimensionner(static_cast<int>(largeur), static_cast<int>(hauteur));
    } catch (const std::bad_alloc&) {
        throw Erreur("Mémoire insuffisante pour une image de " + std::to_string(largeur) + " x " +
                     std::to_string(hauteur) + " pixels");
    }
}

void LireImage(const std::string& chemin, TamponImage& destination, InfosImage* infos) {
    InfosImage lues;
    if (infos == nullptr)
        infos = &lues;
    *infos = InfosImage{};
    const std::string extension = Extension(chemin);
    const bool jpeg = extension == "jpg" || extension == "jpeg";
    if (!jpeg && extension != "bmp")
        throw Erreur("Type d'image inconnu : " + NomDuFichier(chemin));

    const Contenu contenu = LireFichier(chemin);
    std::vector<std::uint8_t> exif;
    try {
        if (jpeg)
            LireJpeg(contenu.octets.get(), contenu.taille, destination, &exif);
        else
            LireBmp(contenu.octets.get(), contenu.taille, destination);
    } catch (const Erreur& e) {
        throw Erreur(chemin + " : " + e.what());
    } catch (const std::bad_alloc&) {
        throw Erreur(chemin + " : mémoire insuffisante");
    }
    // The store holds the upright picture from here on. The quarter turns' second store is kept
    // for the next picture of this thread, as long as pictures keep needing it: upright phone
    // photos come in series, and fresh memory costs more than the turn.
    LireExif(exif.data(), exif.size(), *infos);
    thread_local TamponImage travail;
    if (!QuartDeTour(infos->orientation))
        travail.liberer();
    RedresserImage(destination, infos->orientation, travail);
}

} // namespace zelvane

#include "imaging/lecture/LecteurImage.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Erreur.h"
#include "imaging/lecture/DecodeurIsole.h"
#include "imaging/lecture/Descripteur.h"
#include "imaging/lecture/EchecLecture.h"
#include "imaging/lecture/LecteurPng.h"
#include "imaging/lecture/LecteurTiff.h"
#include "imaging/lecture/LecteurWebp.h"
#include "imaging/lecture/LecteursIsoles.h"
#include "imaging/lecture/LimitesImage.h"
#include "imaging/lecture/Metadonnees.h"
#include "imaging/lecture/Orientation.h"
#include "imaging/rendu/Pyramide.h"

namespace zelvane {

namespace {

// A bitmap of the largest picture at 32 bits per pixel, with room for its headers. No picture
// file we accept can be longer.
constexpr std::int64_t kOctetsFichierMax = kOctetsImageMax / 3 * 4 + (1 << 20);

std::string NomDuFichier(const std::string& chemin) {
    const auto barre = chemin.find_last_of('/');
    return barre == std::string::npos ? chemin : chemin.substr(barre + 1);
}

// Checks that the open file is a picture file at all and gives its length.
std::uint64_t VerifierFichier(int fd, const std::string& chemin) {
    struct stat etat {};
    if (::fstat(fd, &etat) != 0)
        throw Erreur("Impossible de lire " + chemin + " : " + RaisonSysteme(errno));
    if (S_ISDIR(etat.st_mode))
        throw Erreur("Ce chemin est un dossier, pas une image : " + chemin);
    if (!S_ISREG(etat.st_mode))
        throw Erreur("Ce chemin n'est pas un fichier ordinaire : " + chemin);
    if (etat.st_size == 0)
        throw Erreur("Fichier vide : " + chemin);
    if (etat.st_size > kOctetsFichierMax)
        throw Erreur("Fichier trop volumineux pour une image : " + chemin);
    return static_cast<std::uint64_t>(etat.st_size);
}

} // namespace

namespace {

// The kind the file's first bytes announce.
GenreImage GenreDuFichier(SourceOctets& source) {
    std::uint8_t debut[kOctetsSignature];
    return GenreSelonContenu(debut, source.lire(0, debut, sizeof debut));
}

// The store holds the upright picture from here on. The quarter turns' second store is kept
// for the next picture of this thread, as long as pictures keep needing it: upright phone
// photos come in series, and fresh memory costs more than the turn.
void Redresser(TamponImage& destination, const InfosImage& infos) {
    thread_local TamponImage travail;
    if (!QuartDeTour(infos.orientation))
        travail.liberer();
    RedresserImage(destination, infos.orientation, travail);
}

// The readers in their own process or library whose messages already name the file.
void LireIsole(bool raw, const std::string& chemin, TamponImage& destination, InfosImage& infos,
               const std::atomic<bool>* annulation) {
    try {
        // As LireRaw and LireHeif, but given up with the decode.
        DecoderIsole(raw ? GenreIsole::Raw : GenreIsole::Heif, chemin, destination, &infos,
                     kDelaiDecodeurMs, annulation);
    } catch (const std::bad_alloc&) {
        destination.liberer();
        throw Erreur(chemin + " : mémoire insuffisante");
    }
    Redresser(destination, infos);
}

} // namespace

bool TypeImageLu(const std::string& chemin, OptionsLecture options) {
    const std::string extension = ExtensionMinuscule(chemin);
    if (!options.formats)
        return extension == "jpg" || extension == "jpeg" || extension == "bmp";
    for (const std::string& lue : ExtensionsLues(options))
        if (extension == lue)
            return true;
    // Any other name: what its first bytes say.
    const Descripteur fd(::open(chemin.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat etat {};
    if (fd.get() < 0 || ::fstat(fd.get(), &etat) != 0 || !S_ISREG(etat.st_mode))
        return false;
    SourceDescripteur source(fd.get(), static_cast<std::uint64_t>(etat.st_size));
    return GenreDuFichier(source) != GenreImage::Inconnu;
}

void LireImage(const std::string& chemin, TamponImage& destination, InfosImage* infos,
               OptionsLecture options) {
    LireImage(chemin, destination, infos, options, AvisApproximation());
}

namespace {

// LireImage, the reduced copies left aside but for those a JPEG's rows give while it decodes.
void LireSansCopies(const std::string& chemin, TamponImage& destination, InfosImage* infos,
                    OptionsLecture options, const AvisApproximation& approximation) {
    const std::string extension = ExtensionMinuscule(chemin);
    if (!options.formats && !TypeImageLu(chemin))
        throw Erreur("Type d'image inconnu : " + NomDuFichier(chemin));
    if (options.formats && ExtensionRaw(extension))
        return LireIsole(true, chemin, destination, *infos, options.annulation);

    // O_NONBLOCK: opening a named pipe must not wait for a writer; regular files ignore it.
    const Descripteur fd(::open(chemin.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0)
        throw Erreur("Impossible d'ouvrir " + chemin + " : " + RaisonSysteme(errno));
    SourceDescripteur source(fd.get(), VerifierFichier(fd.get(), chemin));
    source.DefinirAnnulation(options.annulation);
    GenreImage genre = extension == "bmp" ? GenreImage::Bmp : GenreImage::Jpeg;
    if (options.formats)
        genre = GenreDuFichier(source);
    if (genre == GenreImage::Heif)
        return LireIsole(false, chemin, destination, *infos, options.annulation);
    if (genre == GenreImage::Inconnu)
        throw Erreur("Type d'image inconnu : " + NomDuFichier(chemin));
    std::vector<std::uint8_t> exif;
    NommerEchecs(chemin, destination, [&] {
        switch (genre) {
        case GenreImage::Jpeg: {
            // The Exif block was read with the header: the approximation comes upright as the
            // final picture will, with its infos.
            const auto premierePasse = [&](TamponImage&& reduite, int largeur, int hauteur) {
                InfosImage prevues = *infos;
                LireExif(exif.data(), exif.size(), prevues);
                Redresser(reduite, prevues);
                const int o = prevues.orientation;
                Approximation a{std::move(reduite),
                                kNiveauApproximationJpeg,
                                QuartDeTour(o) ? hauteur : largeur,
                                QuartDeTour(o) ? largeur : hauteur,
                                {ColonnesInversees(o), LignesInversees(o)}};
                approximation(std::move(a), prevues);
            };
            // The thread reducing the rows is done with them before this scope ends, and so
            // before the store is turned upright, or released on a failure.
            std::optional<PyramideParallele> copies;
            AvisLignes lignes;
            // The Exif block is in by the first row. A picture it turns or mirrors upright gets
            // its copies from the upright picture after the decode: none made before.
            std::optional<bool> redressee;
            if (options.pyramide != nullptr) {
                copies.emplace(*options.pyramide, destination);
                lignes = [&](int n) {
                    if (!redressee) {
                        InfosImage prevues;
                        LireExif(exif.data(), exif.size(), prevues);
                        redressee = ChangeLImage(prevues.orientation);
                    }
                    if (!*redressee)
                        copies->Avancer(n);
                };
            }
            const AvisLignes* avis = copies ? &lignes : nullptr;
            if (approximation)
                LireJpegProgressif(source, destination, infos, &exif, premierePasse, avis);
            else
                LireJpeg(source, destination, infos, &exif, avis);
            break;
        }
        case GenreImage::Bmp:
            LireBmp(source, destination, infos);
            break;
        case GenreImage::Png:
            LirePng(source, destination, &exif, infos);
            break;
        case GenreImage::Tiff:
            LireTiff(source, destination, infos);
            break;
        case GenreImage::Webp:
            LireWebp(source, destination, &exif, infos);
            break;
        case GenreImage::Heif:
        case GenreImage::Inconnu:
            break;
        }
    });
    LireExif(exif.data(), exif.size(), *infos);
    Redresser(destination, *infos);
}

} // namespace

void LireImage(const std::string& chemin, TamponImage& destination, InfosImage* infos,
               OptionsLecture options, const AvisApproximation& approximation) {
    InfosImage lues;
    if (infos == nullptr)
        infos = &lues;
    *infos = InfosImage{};
    if (options.pyramide != nullptr)
        options.pyramide->Vider();
    LireSansCopies(chemin, destination, infos, options, approximation);
    // The rows told were the stored picture's: turned or mirrored upright since, or never told
    // (the other kinds), the levels are made from the whole picture now.
    if (options.pyramide != nullptr)
        options.pyramide->Finir(destination, ChangeLImage(infos->orientation));
}

} // namespace zelvane

// The reader chosen by content (the nFormats switch), through a real file: the first byte picks
// a name whose extension may lie or be missing, the rest is the file's content, read by
// LireImage as the main window reads it with nFormats=1.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "Commun.h"
#include "Decodage.h"
#include "imaging/lecture/FormatsImage.h"
#include "imaging/lecture/LecteurImage.h"

namespace {

// No raw extension: those go to their own reader, whatever the content.
const char* const kNoms[] = {"photo.png", "photo.tif", "photo.webp", "photo.jpg",
                             "photo.bmp", "photo",     "PHOTO.TIFF", "photo.heic"};

const std::string& Dossier() {
    static const std::string dossier = [] {
        const std::string modele = zelvane::fuzz::CreerDossierTemporaire("formats");
        static const std::string copie = modele;
        std::atexit([] { ::rmdir(copie.c_str()); });
        return modele;
    }();
    return dossier;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* octets, std::size_t taille) {
    using namespace zelvane;
    if (taille == 0)
        return 0;
    const char* nom = kNoms[octets[0] % std::size(kNoms)];
    const std::uint8_t* contenu = octets + 1;
    const std::size_t longueur = taille - 1;
    if (fuzz::TropCouteuxJpeg(contenu, longueur))
        return -1;
    const std::string chemin = Dossier() + "/" + nom;
    fuzz::EcrireFichier(chemin, contenu, longueur);

    bool refuse = false;
    fuzz::VerifierDecodage(
        [&](TamponImage& t) { LireImage(chemin, t, nullptr, OptionsLecture{true}); },
        [&](const std::string& message) {
            refuse = true;
            if (message.find(nom) == std::string::npos)
                fuzz::Echec("message does not name the file: " + message);
        });
    // A picture only from a content some reader knows, whatever the name says.
    const GenreImage genre = GenreSelonContenu(contenu, longueur);
    if (!refuse && (genre == GenreImage::Inconnu || genre == GenreImage::Heif))
        fuzz::Echec(std::string("read a picture of unknown content from ") + nom);
    ::unlink(chemin.c_str());
    return 0;
}

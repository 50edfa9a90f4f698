// The reader that chooses by extension, through a real file: the first byte of the input picks
// the name (letter case, double extensions, unknown kinds, a folder, a pipe, a missing file),
// the rest is the file's content.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Commun.h"
#include "Decodage.h"
#include "imaging/lecture/LecteurImage.h"

namespace {

enum class Genre { Fichier, Absent, Special };

struct Nom {
    const char* nom;
    Genre genre;
    bool lisible; // an extension a reader takes
};

const Nom kNoms[] = {
    {"photo.jpg", Genre::Fichier, true},     {"PHOTO.JPG", Genre::Fichier, true},
    {"photo.jpeg", Genre::Fichier, true},    {"photo.bmp", Genre::Fichier, true},
    {"PHOTO.Bmp", Genre::Fichier, true},     {"photo.png", Genre::Fichier, false},
    {"photo", Genre::Fichier, false},        {"archive.jpg.bmp", Genre::Fichier, true},
    {"image.bmp.jpg", Genre::Fichier, true}, {".jpg", Genre::Fichier, true},
    {"dossier.jpg", Genre::Special, false},  {"tube.bmp", Genre::Special, false},
    {"absent.bmp", Genre::Absent, false},
};

// One folder for the whole run, with the folder and the named pipe made once.
const std::string& Dossier() {
    static const std::string dossier = [] {
        const std::string modele = zelvane::fuzz::CreerDossierTemporaire("image");
        ::mkdir((modele + "/dossier.jpg").c_str(), 0700);
        ::mkfifo((modele + "/tube.bmp").c_str(), 0600);
        static const std::string copie = modele;
        std::atexit([] {
            for (const Nom& n : kNoms)
                ::unlink((copie + "/" + n.nom).c_str());
            ::rmdir((copie + "/dossier.jpg").c_str());
            ::rmdir(copie.c_str());
        });
        return modele;
    }();
    return dossier;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* octets, std::size_t taille) {
    using namespace zelvane;
    if (taille == 0)
        return 0;
    const Nom& nom = kNoms[octets[0] % std::size(kNoms)];
    const std::uint8_t* contenu = octets + 1;
    const std::size_t longueur = taille - 1;
    if (fuzz::TropCouteuxJpeg(contenu, longueur))
        return -1;

    const std::string chemin = Dossier() + "/" + nom.nom;
    if (nom.genre == Genre::Fichier)
        fuzz::EcrireFichier(chemin, contenu, longueur);

    bool refuse = false;
    fuzz::VerifierDecodage([&](TamponImage& t) { LireImage(chemin, t); },
                           [&](const std::string& message) {
                               refuse = true;
                               // The user must learn which file it is about.
                               if (message.find(nom.nom) == std::string::npos)
                                   fuzz::Echec("message does not name the file: " + message);
                           });
    if (!refuse && !nom.lisible)
        fuzz::Echec(std::string("read a picture from ") + nom.nom);
    if (nom.genre == Genre::Fichier)
        ::unlink(chemin.c_str());
    return 0;
}

// Not a Google Benchmark: opens one picture file as the program does (the reader chosen by
// content, the reduced copies made), and with --enregistrer also makes the Exif block a JPEG
// saved from it would carry, then says what came out. bench/fichiers_hostiles.py runs
// it under /usr/bin/time for the peak memory and the time of each kind of hostile file.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/Erreur.h"
#include "imaging/ecriture/ExifEnregistre.h"
#include "imaging/lecture/DecodeurIsole.h"
#include "imaging/lecture/LecteurImage.h"
#include "imaging/rendu/Pyramide.h"

int main(int argc, char** argv) {
    const bool enregistrer = argc == 3 && std::strcmp(argv[1], "--enregistrer") == 0;
    if (argc != 2 && !enregistrer) {
        std::fprintf(stderr, "usage: %s [--enregistrer] FILE\n", argv[0]);
        return 2;
    }
    const std::string chemin = argv[argc - 1];
    // The helpers of this build, wherever the tool itself lies.
    zelvane::DefinirExecutableDecodeur(zelvane::GenreIsole::Heif, ZELVANE_DECODEUR);
    zelvane::DefinirExecutableDecodeur(zelvane::GenreIsole::Raw, ZELVANE_DECODEUR_RAW);
    zelvane::TamponImage image;
    zelvane::InfosImage infos;
    zelvane::Pyramide copies;
    zelvane::OptionsLecture options{true};
    options.pyramide = &copies;
    try {
        zelvane::LireImage(chemin, image, &infos, options);
        std::printf("%d x %d%s\n", image.largeur(), image.hauteur(),
                    infos.tronquee ? " (tronquee)" : "");
    } catch (const zelvane::Erreur& e) {
        std::printf("refus : %s\n", e.what());
    }
    if (enregistrer) {
        zelvane::ChangementsExif changements;
        changements.largeur = image.largeur();
        changements.hauteur = image.hauteur();
        std::printf("Exif enregistre : %zu octets\n",
                    zelvane::BlocExifEnregistre(chemin, changements).size());
    }
    return 0;
}

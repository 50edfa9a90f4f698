// What the decoding helper process hands back to the program, through a shared memory file: a
// fixed header, then either the picture's rows in the store's layout (HEIC) or the bytes of a
// JPEG preview (raw files). The program trusts nothing in it: every size is checked against
// the memory actually handed over and against the byte cap before anything is allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "imaging/TamponImage.h"
#include "imaging/lecture/InfosImage.h"
#include "imaging/lecture/SourceOctets.h"

namespace zelvane {

// The file kinds the helper decodes, as named on its command line.
enum class GenreIsole : std::uint32_t { Heif = 1, Raw = 2 };
inline const char* NomGenreIsole(GenreIsole genre) {
    return genre == GenreIsole::Heif ? "heif" : "raw";
}

enum class ContenuReponse : std::uint32_t {
    Pixels = 1, // rows of OctetsParLigne(largeur) bytes, blue, green, red
    Jpeg = 2,   // a JPEG stream, for the program's own JPEG reader
    Refus = 3,  // nothing follows; `refus` says why
    // Nothing follows: the JPEG stream lies in the file itself, `longueurJpeg` bytes from
    // `decalageJpeg` (raw files' previews, read by the program without a copy through the
    // helper).
    JpegDansFichier = 4,
};

enum class RefusDecodeur : std::uint32_t {
    Aucun = 0,
    Illisible = 1,  // the library could not read the file
    SansApercu = 2, // a raw file without a JPEG preview
    TropGrande = 3, // largeur x hauteur exceeds the byte cap (told before decoding)
    Memoire = 4,    // the helper ran out of memory
};

struct EnteteReponse {
    char magie[8];
    std::uint32_t contenu;
    std::uint32_t refus;
    std::int32_t largeur;
    std::int32_t hauteur;
    // Exif orientation still to apply (1 to 8), 0 when the decoder applied it already.
    std::int32_t orientation;
    // The sensor's size (raw files), to tell a reduced preview; 0 when unknown.
    std::int32_t largeurCapteur;
    std::int32_t hauteurCapteur;
    // kApercuSeul: the raw data could not be read (a file cut after its preview, say) and the
    // preview is all there is.
    std::int32_t drapeaux;
    double focale;
    double focale35;
    // The sensor's crop factor from the Exif focal plane tags; 0 when unknown.
    double facteurCapteur;
    // Bytes following the header.
    std::uint64_t octets;
    std::uint64_t decalageJpeg;
    std::uint64_t longueurJpeg;
};

constexpr std::int32_t kApercuSeul = 1;

constexpr char kMagieReponse[8] = {'Z', 'E', 'L', 'V', 'D', 'E', 'C', '2'};

// Inline, like the kinds' names: the helpers use them without the program's readers.
inline EnteteReponse NouvelleEntete(ContenuReponse contenu) {
    EnteteReponse entete{};
    std::memcpy(entete.magie, kMagieReponse, sizeof entete.magie);
    entete.contenu = static_cast<std::uint32_t>(contenu);
    return entete;
}

// Reads the helper's answer for the file `chemin` of kind `genre` (open as `fichier`) from
// `reponse` into `destination` and `infos`. The answer is read piece by piece, straight into the
// store: it is never held whole beside it. Throws Erreur with a message naming the file when the
// answer is longer than any picture within the byte cap, is a refusal, is malformed or does not
// fit the memory or the file it points into; the destination is then released.
void LireReponse(GenreIsole genre, const std::string& chemin, SourceOctets& fichier,
                 SourceOctets& reponse, TamponImage& destination, InfosImage* infos);
// The same from memory.
void LireReponse(GenreIsole genre, const std::string& chemin, SourceOctets& fichier,
                 const std::uint8_t* octets, std::size_t taille, TamponImage& destination,
                 InfosImage* infos);

} // namespace zelvane

#include "imaging/lecture/LecteursIsoles.h"

#include <algorithm>
#include <cstring>

#include "imaging/lecture/DecodeurIsole.h"

namespace zelvane {

bool ExtensionRaw(const std::string& extensionMinuscule) {
    static const char* const kRaws[] = {"cr2", "cr3", "nef", "arw", "raf",
                                        "orf", "rw2", "dng", "pef"};
    for (const char* raw : kRaws)
        if (extensionMinuscule == raw)
            return true;
    return false;
}

bool SignatureHeif(const std::uint8_t* debut, std::size_t taille) {
    // The "ftyp" box comes first: its length, its type, the major brand, a version, then the
    // compatible brands. Phones write "heic" as major brand; other writers put "mif1" first
    // and "heic" among the compatible ones.
    static const char* const kMarques[] = {"heic", "heix", "hevc", "hevx",
                                           "heim", "heis", "mif1", "msf1"};
    if (debut == nullptr || taille < 12 || std::memcmp(debut + 4, "ftyp", 4) != 0)
        return false;
    const std::size_t boite = (std::size_t{debut[0]} << 24) | (std::size_t{debut[1]} << 16) |
                              (std::size_t{debut[2]} << 8) | debut[3];
    const std::size_t fin = std::min(boite, taille);
    for (std::size_t position = 8; position + 4 <= fin; position += position == 8 ? 8 : 4)
        for (const char* marque : kMarques)
            if (std::memcmp(debut + position, marque, 4) == 0)
                return true;
    return false;
}

void LireHeif(const std::string& chemin, TamponImage& destination, InfosImage* infos) {
    DecoderIsole(GenreIsole::Heif, chemin, destination, infos);
}

void LireRaw(const std::string& chemin, TamponImage& destination, InfosImage* infos) {
    DecoderIsole(GenreIsole::Raw, chemin, destination, infos);
}

} // namespace zelvane

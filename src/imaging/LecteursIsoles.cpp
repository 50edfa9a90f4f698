/*
 * Tells camera raw files by their extension, and answers requests to read HEIF or raw pictures by
 * releasing the destination and throwing an Erreur that names the file.
 */
#include "imaging/LecteursIsoles.h"

#include "core/Erreur.h"

namespace zelvane {

namespace {

std::string NomSeul(const std::string& chemin) {
    // Without a slash the whole path is the name; "/a/b.nef" gives "b.nef".
    const auto barre = chemin.find_last_of('/');
    return barre == std::string::npos ? chemin : chemin.substr(barre + 1);
}

} // namespace

bool ExtensionRaw(const std::string& extensionMinuscule) {
    static const char* const kRaws[] = {"cr2", "cr3", "nef", "arw", "raf",
                                        "orf", "rw2", "dng", "pef"};
    // Exact comparison: the caller passes the extension in lower case and without its dot, since
    // "NEF" or ".nef" would give false.
    for (const char* raw : kRaws)
        if (extensionMinuscule == raw)
            return true;
    return false;
}

bool SignatureHeif(const std::uint8_t*, std::size_t) {
    return false;
}

// Not read yet: these kinds are still unknown.
void LireHeif(const std::string& chemin, TamponImage& destination, InfosImage*) {
    destination.liberer();
    throw Erreur("Type d'image inconnu : " + NomSeul(chemin));
}

void LireRaw(const std::string& chemin, TamponImage& destination, InfosImage*) {
    destination.liberer();
    throw Erreur("Type d'image inconnu : " + NomSeul(chemin));
}

} // namespace zelvane

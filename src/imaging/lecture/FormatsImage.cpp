/*
 * Tells a picture's kind from its first bytes, and lists the extensions the program reads. The two
 * sides are independent: the signature tests never look at a name, and the extension lists never
 * look at content. The families form the single table, and the flat extension list is built from
 * it, so a family added there shows up in both.
 */
#include "imaging/lecture/FormatsImage.h"

#include <cstring>

#include "imaging/lecture/LecteursIsoles.h"

namespace zelvane {

namespace {

bool CommencePar(const std::uint8_t* debut, std::size_t taille, const char* signature,
                 std::size_t n, std::size_t decalage = 0) {
    // The size test comes first, so memcmp never reads past a file shorter than the signature.
    return taille >= decalage + n && std::memcmp(debut + decalage, signature, n) == 0;
}

} // namespace

GenreImage GenreSelonContenu(const std::uint8_t* debut, std::size_t taille) {
    if (debut == nullptr)
        return GenreImage::Inconnu;
    if (CommencePar(debut, taille, "\xFF\xD8\xFF", 3))
        return GenreImage::Jpeg;
    if (CommencePar(debut, taille, "\x89PNG\r\n\x1A\n", 8))
        return GenreImage::Png;
    // The lengths are explicit because these signatures hold a zero byte. Raw files built on TIFF
    // answer Tiff here too.
    if (CommencePar(debut, taille, "II*\0", 4) || CommencePar(debut, taille, "MM\0*", 4))
        return GenreImage::Tiff;
    // Bytes 4 to 7 hold the RIFF length, which varies, so they are skipped.
    if (CommencePar(debut, taille, "RIFF", 4) && CommencePar(debut, taille, "WEBP", 4, 8))
        return GenreImage::Webp;
    if (SignatureHeif(debut, taille))
        return GenreImage::Heif;
    if (CommencePar(debut, taille, "BM", 2))
        return GenreImage::Bmp;
    return GenreImage::Inconnu;
}

std::vector<FamilleImage> FamillesLues(const OptionsLecture& options) {
    if (!options.formats)
        return {{"Images JPEG", {"jpg", "jpeg"}}, {"Bitmaps Windows", {"bmp"}}};
    return {{"Images JPEG", {"jpg", "jpeg"}},
            {"Bitmaps Windows", {"bmp"}},
            {"Images PNG", {"png"}},
            {"Images TIFF", {"tif", "tiff"}},
            {"Images WebP", {"webp"}},
            {"Photos HEIC", {"heic", "heif"}},
            {"Fichiers bruts d'appareil photo",
             {"cr2", "cr3", "nef", "arw", "raf", "orf", "rw2", "dng", "pef"}}};
}

std::vector<std::string> ExtensionsLues(const OptionsLecture& options) {
    std::vector<std::string> extensions;
    for (const FamilleImage& famille : FamillesLues(options))
        extensions.insert(extensions.end(), famille.extensions.begin(), famille.extensions.end());
    return extensions;
}

std::string ExtensionMinuscule(const std::string& chemin) {
    const auto barre = chemin.find_last_of('/');
    // The folders are cut off first, so a dot in one is not taken for an extension: "/a.b/photo"
    // gives "", "/a.b/P.JPG" gives "jpg".
    const std::string nom = barre == std::string::npos ? chemin : chemin.substr(barre + 1);
    const auto point = nom.find_last_of('.');
    if (point == std::string::npos)
        return {};
    std::string extension = nom.substr(point + 1);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

} // namespace zelvane

/*
 * Gives the fuzz targets their file handling, their text check and their common way to stop. When
 * mkdtemp, open or write fails, Echec aborts, so the caller either gets its result or never
 * regains control, and has no error code to test. Utf8Valide reports by its return value instead
 * and leaves the decision to the caller.
 */
#include "Commun.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace zelvane::fuzz {

void Echec(const std::string& message) {
    std::fprintf(stderr, "FUZZ: %s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}

std::string CreerDossierTemporaire(const std::string& nom) {
    const char* base = std::getenv("TMPDIR");
    std::string modele = std::string(base != nullptr && *base != 0 ? base : "/tmp") +
                         "/zelvane-fuzz-" + nom + "-XXXXXX";
    // mkdtemp replaces the six X in place, so the buffer must be writable, and afterwards it holds
    // the real path.
    if (::mkdtemp(modele.data()) == nullptr)
        Echec("cannot create a temporary folder");
    return modele;
}

void EcrireFichier(const std::string& chemin, const unsigned char* octets, std::size_t taille) {
    const int fd = ::open(chemin.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        Echec("cannot write " + chemin);
    std::size_t ecrits = 0;
    while (ecrits < taille) {
        // write may take fewer bytes than asked, so the rest is offered again; size 0 skips the
        // loop and leaves an empty file.
        const ssize_t n = ::write(fd, octets + ecrits, taille - ecrits);
        if (n <= 0)
            Echec("cannot write " + chemin);
        ecrits += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

bool Utf8Valide(const std::string& texte) {
    std::size_t i = 0;
    while (i < texte.size()) {
        const auto c = static_cast<unsigned char>(texte[i]);
        std::size_t suite = 0;
        std::uint32_t minimum = 0;
        std::uint32_t point = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            suite = 1;
            minimum = 0x80;
            point = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            suite = 2;
            minimum = 0x800;
            point = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            suite = 3;
            minimum = 0x10000;
            point = c & 0x07;
        } else {
            return false;
        }
        if (i + suite >= texte.size())
            return false;
        for (std::size_t k = 1; k <= suite; ++k) {
            const auto o = static_cast<unsigned char>(texte[i + k]);
            if ((o & 0xC0) != 0x80)
                return false;
            point = point << 6 | (o & 0x3F);
        }
        // Refuses overlong forms, surrogates and values past the last code point: C0 80 gives 0,
        // under the two-byte minimum 0x80.
        if (point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        i += suite + 1;
    }
    return true;
}

} // namespace zelvane::fuzz

// zelvane-decodeur KIND: decodes the picture file open on its standard input (KIND "heif" or
// "raw") and writes its answer into the shared memory file open as descriptor 3, which the
// program reads once this process has ended with status 0. Started by the program for each
// HEIF or raw file, so that the large decoders run apart from the user's work.
#include <cstdio>
#include <cstring>
#include <new>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "decodeur/Decodeur.h"

namespace {

constexpr int kEntree = 0;
constexpr int kReponse = 3;

// The answer written straight into the shared memory: the pixels are not copied once more.
class SortiePartagee final : public zelvane::Sortie {
public:
    std::uint8_t* reserver(const zelvane::EnteteReponse& entete) override {
        const std::size_t total = sizeof entete + entete.octets;
        if (projection_ != nullptr)
            ::munmap(projection_, taille_);
        projection_ = nullptr;
        if (::ftruncate(kReponse, static_cast<off_t>(total)) != 0)
            throw std::bad_alloc();
        // Populated at once: every page is written, and one call costs less than a fault each.
        void* p =
            ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, kReponse, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        projection_ = static_cast<std::uint8_t*>(p);
        taille_ = total;
        std::memcpy(projection_, &entete, sizeof entete);
        return projection_ + sizeof entete;
    }

private:
    std::uint8_t* projection_ = nullptr;
    std::size_t taille_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    using namespace zelvane;
    if (argc != 2 || (std::strcmp(argv[1], "heif") != 0 && std::strcmp(argv[1], "raw") != 0)) {
        std::fprintf(stderr, "usage: %s heif|raw < FILE 3<>ANSWER\n", argv[0]);
        return 2;
    }
    const GenreIsole genre = std::strcmp(argv[1], "heif") == 0 ? GenreIsole::Heif : GenreIsole::Raw;
    struct stat etat {};
    if (::fstat(kReponse, &etat) != 0 || ::fstat(kEntree, &etat) != 0 || !S_ISREG(etat.st_mode) ||
        etat.st_size <= 0)
        return 3;
    const auto taille = static_cast<std::size_t>(etat.st_size);
    void* fichier = ::mmap(nullptr, taille, PROT_READ, MAP_PRIVATE, kEntree, 0);
    if (fichier == MAP_FAILED)
        return 3;
    SortiePartagee sortie;
    try {
        DecoderFichier(genre, static_cast<const std::uint8_t*>(fichier), taille, sortie);
    } catch (const std::bad_alloc&) {
        return 4;
    }
    return 0;
}

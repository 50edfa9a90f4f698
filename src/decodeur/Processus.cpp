#include "decodeur/Processus.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/AddressSanitizer.h"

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

// Whatever a forged file makes the libraries do, the helper stays within these: address space
// for the largest answer and a decoder's working copies of it (a 24 MP HEIC peaks at 250 MB
// here, a 100 MP one at about four times that), and processor time for ten times the longest
// real decode. Beyond, an allocation fails
// (the memory refusal) or the system ends the helper (SIGXCPU), which the program reports as a
// failed decode. Not under AddressSanitizer, whose shadow memory alone reserves terabytes.
constexpr rlim_t kEspaceMax = rlim_t{4} << 30;
constexpr rlim_t kSecondesMax = 60;

void Borner() {
    if (!zelvane::kAddressSanitizer) {
        const rlimit espace{kEspaceMax, kEspaceMax};
        ::setrlimit(RLIMIT_AS, &espace);
    }
    const rlimit temps{kSecondesMax, kSecondesMax + 1};
    ::setrlimit(RLIMIT_CPU, &temps);
}

} // namespace

namespace zelvane {

int ExecuterDecodeur(int argc, char** argv, GenreIsole genre, Decodage decoder) {
    // Killed when the thread that started it ends: that thread waits for this process, so only
    // a program killed outright or crashed goes first, and the helper does not outlive it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    Borner();
    const char* nom = NomGenreIsole(genre);
    if (argc != 2 || std::strcmp(argv[1], nom) != 0) {
        std::fprintf(stderr, "usage: %s %s < FILE 3<>ANSWER\n", argv[0], nom);
        return 2;
    }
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
        decoder(static_cast<const std::uint8_t*>(fichier), taille, sortie);
    } catch (const std::bad_alloc&) {
        return 4;
    }
    return 0;
}

} // namespace zelvane

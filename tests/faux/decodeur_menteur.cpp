// A decoding helper that lies, for the tests and the memory measures: it answers on descriptor 3
// as the real ones do, then misbehaves as its first argument says.
//   geant                  claims a picture of 4 GiB (a sparse answer: nothing is written)
//   pixels W H             a consistent W x H picture
//   tronque W H MS FICHIER the same, then a child of it, once the helper has ended, waits for the
//                          answer to be sealed (at most MS milliseconds), shrinks it to nothing
//                          and writes into FICHIER "fait" or "refuse"
//   ecrivain W H FICHIER   the same, then a child keeps the answer mapped writable for 10 s,
//                          its pid written into FICHIER
// The program runs it through a script that adds these arguments after its own (the kind).
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "imaging/lecture/EchangeDecodeur.h"

namespace {

constexpr int kReponse = 3;

void Pause(int ms) {
    const timespec t{ms / 1000, (ms % 1000) * 1'000'000L};
    ::nanosleep(&t, nullptr);
}

void Ecrire(const char* fichier, const std::string& texte) {
    if (FILE* f = std::fopen(fichier, "w")) {
        std::fputs(texte.c_str(), f);
        std::fclose(f);
    }
}

// A consistent answer of largeur x hauteur pixels, a pattern in every channel.
bool Pixels(int largeur, int hauteur) {
    zelvane::EnteteReponse entete = zelvane::NouvelleEntete(zelvane::ContenuReponse::Pixels);
    entete.largeur = largeur;
    entete.hauteur = hauteur;
    const auto parLigne = static_cast<std::size_t>(zelvane::OctetsParLigne(largeur));
    entete.octets = parLigne * static_cast<std::size_t>(hauteur);
    const std::size_t total = sizeof entete + entete.octets;
    if (::ftruncate(kReponse, static_cast<off_t>(total)) != 0)
        return false;
    void* p = ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, kReponse, 0);
    if (p == MAP_FAILED)
        return false;
    auto* octets = static_cast<std::uint8_t*>(p);
    std::memcpy(octets, &entete, sizeof entete);
    for (int y = 0; y < hauteur; ++y) {
        std::uint8_t* ligne = octets + sizeof entete + static_cast<std::size_t>(y) * parLigne;
        for (std::size_t i = 0; i < parLigne; ++i)
            ligne[i] = static_cast<std::uint8_t>(i * 7 + static_cast<std::size_t>(y) * 3);
    }
    ::munmap(p, total);
    return true;
}

bool Geant() {
    zelvane::EnteteReponse entete = zelvane::NouvelleEntete(zelvane::ContenuReponse::Pixels);
    entete.largeur = 37838;
    entete.hauteur = 37838;
    entete.octets = std::uint64_t{1} << 32;
    return ::ftruncate(kReponse, static_cast<off_t>(sizeof entete + entete.octets)) == 0 &&
           ::pwrite(kReponse, &entete, sizeof entete, 0) == static_cast<ssize_t>(sizeof entete);
}

// Once the helper (the parent) has ended.
void AttendreFinParent(pid_t parent) {
    while (::getppid() == parent)
        Pause(1);
}

int Tronquer(int ms, const char* fichier) {
    const pid_t parent = ::getpid();
    const pid_t enfant = ::fork();
    if (enfant != 0)
        return enfant < 0 ? 5 : 0;
    AttendreFinParent(parent);
    for (int t = 0; t < ms && (::fcntl(kReponse, F_GET_SEALS) & F_SEAL_SHRINK) == 0; ++t)
        Pause(1);
    Ecrire(fichier, ::ftruncate(kReponse, 0) == 0 ? "fait" : "refuse");
    ::_exit(0);
}

int GarderEnEcriture(const char* fichier) {
    int tube[2];
    if (::pipe(tube) != 0)
        return 5;
    const pid_t enfant = ::fork();
    if (enfant < 0)
        return 5;
    if (enfant == 0) {
        struct stat etat {};
        ::fstat(kReponse, &etat);
        void* p = ::mmap(nullptr, static_cast<std::size_t>(etat.st_size), PROT_READ | PROT_WRITE,
                         MAP_SHARED, kReponse, 0);
        Ecrire(fichier, std::to_string(::getpid()));
        // Told to the helper once mapped: it ends only then.
        const char pret = p == MAP_FAILED ? 'n' : 'o';
        (void)!::write(tube[1], &pret, 1);
        Pause(10'000);
        ::_exit(0);
    }
    char pret = 'n';
    (void)!::read(tube[0], &pret, 1);
    return pret == 'o' ? 0 : 5;
}

} // namespace

int main(int argc, char** argv) {
    // argv[1] is the kind the program names; the mode comes after it.
    if (argc < 3)
        return 2;
    const std::string mode = argv[2];
    if (mode == "geant")
        return Geant() ? 0 : 4;
    if (argc < 5)
        return 2;
    if (!Pixels(std::atoi(argv[3]), std::atoi(argv[4])))
        return 4;
    if (mode == "pixels")
        return 0;
    if (mode == "tronque" && argc == 7)
        return Tronquer(std::atoi(argv[5]), argv[6]);
    if (mode == "ecrivain" && argc == 6)
        return GarderEnEcriture(argv[5]);
    return 2;
}

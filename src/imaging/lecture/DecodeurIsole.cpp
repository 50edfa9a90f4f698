#include "imaging/lecture/DecodeurIsole.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "base/Erreur.h"
#include "imaging/lecture/Descripteur.h"
#include "imaging/lecture/SourceOctets.h"

extern char** environ;

namespace zelvane {

namespace {

// The helper's answer arrives on this descriptor.
constexpr int kDescripteurReponse = 3;

std::mutex gMutexExecutable;
// Set by DefinirExecutableDecodeur, per kind (Heif, Raw).
std::string gExecutables[2];

std::string& ExecutableDefini(GenreIsole genre) {
    return gExecutables[genre == GenreIsole::Heif ? 0 : 1];
}

bool Executable(const std::string& chemin) {
    struct stat etat {};
    return ::stat(chemin.c_str(), &etat) == 0 && S_ISREG(etat.st_mode) &&
           ::access(chemin.c_str(), X_OK) == 0;
}

std::string DossierDuProgramme() {
    char tampon[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", tampon, sizeof tampon - 1);
    if (n <= 0)
        return {};
    const std::string chemin(tampon, static_cast<std::size_t>(n));
    const auto barre = chemin.find_last_of('/');
    return barre == std::string::npos ? std::string() : chemin.substr(0, barre);
}

std::int64_t MaintenantMs() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

// The helpers running now, for ArreterDecodeurs. A pid is followed from its start until just
// before it is reaped, so that it never names another process meanwhile.
std::atomic<pid_t> gEnfants[16];
static_assert(std::atomic<pid_t>::is_always_lock_free);

void SuivreEnfant(pid_t pid) {
    for (std::atomic<pid_t>& place : gEnfants) {
        pid_t libre = 0;
        if (place.compare_exchange_strong(libre, pid))
            return;
    }
}

void OublierEnfant(pid_t pid) {
    for (std::atomic<pid_t>& place : gEnfants) {
        pid_t suivi = pid;
        if (place.compare_exchange_strong(suivi, 0))
            return;
    }
}

// How often a wait looks at its decode's cancellation.
constexpr std::int64_t kRegardAnnulationMs = 20;

enum class Fin { Terminee, Delai, Annulee };

// Waits for the child to end, at most until `echeance` (monotonic milliseconds) and no longer
// than `annulation` stays unset; the child is left to reap. A pidfd is polled when the kernel
// has them; otherwise the status is polled every few milliseconds.
Fin Attendre(pid_t pid, std::int64_t echeance, const std::atomic<bool>* annulation) {
    const Descripteur pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    for (;;) {
        siginfo_t etat{};
        const int fini =
            ::waitid(P_PID, static_cast<id_t>(pid), &etat, WEXITED | WNOHANG | WNOWAIT);
        if (fini == 0 && etat.si_pid == pid)
            return Fin::Terminee;
        if (fini < 0 && errno != EINTR)
            return Fin::Terminee; // nothing to wait for: the reaping says the rest
        if (annulation != nullptr && annulation->load())
            return Fin::Annulee;
        std::int64_t reste = echeance - MaintenantMs();
        if (reste <= 0)
            return Fin::Delai;
        if (annulation != nullptr)
            reste = std::min(reste, kRegardAnnulationMs);
        if (pidfd.get() >= 0) {
            pollfd attente{pidfd.get(), POLLIN, 0};
            ::poll(&attente, 1, static_cast<int>(std::min<std::int64_t>(reste, INT_MAX)));
        } else {
            const timespec pause{0, 2'000'000};
            ::nanosleep(&pause, nullptr);
        }
    }
}

class ActionsFichiers {
public:
    ActionsFichiers() { ok_ = ::posix_spawn_file_actions_init(&actions_) == 0; }
    ActionsFichiers(const ActionsFichiers&) = delete;
    ActionsFichiers& operator=(const ActionsFichiers&) = delete;
    ~ActionsFichiers() {
        if (ok_)
            ::posix_spawn_file_actions_destroy(&actions_);
    }
    bool ok() const { return ok_; }
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
    bool ok_ = false;
};

// The helper's environment: this process's, with glibc's allocator told to back its large
// blocks with huge pages. The decoders fill hundreds of megabytes of fresh memory each time;
// with 4 KiB pages that is a fault every page, and the faults cost a third of a HEIC's
// decoding.
std::vector<std::string> EnvironnementDecodeur() {
    static const std::string kReglage = "glibc.malloc.hugetlb=1";
    std::vector<std::string> variables;
    bool reglee = false;
    for (char** v = environ; v != nullptr && *v != nullptr; ++v) {
        std::string variable = *v;
        if (variable.rfind("GLIBC_TUNABLES=", 0) == 0) {
            variable += (variable.size() > 15 ? ":" : "") + kReglage;
            reglee = true;
        }
        variables.push_back(std::move(variable));
    }
    if (!reglee)
        variables.push_back("GLIBC_TUNABLES=" + kReglage);
    return variables;
}

} // namespace

const char* NomDecodeur(GenreIsole genre) {
    return genre == GenreIsole::Heif ? kNomDecodeur : kNomDecodeurRaw;
}

std::string ExecutableDecodeur(GenreIsole genre) {
    {
        const std::lock_guard<std::mutex> verrou(gMutexExecutable);
        if (!ExecutableDefini(genre).empty())
            return ExecutableDefini(genre);
    }
    const std::string dossier = DossierDuProgramme();
    if (dossier.empty())
        return {};
    const std::string nom = NomDecodeur(genre);
    for (const std::string& candidat : {dossier + "/" + nom, dossier + "/../lib/zelvane/" + nom})
        if (Executable(candidat))
            return candidat;
    return {};
}

void DefinirExecutableDecodeur(GenreIsole genre, const std::string& chemin) {
    const std::lock_guard<std::mutex> verrou(gMutexExecutable);
    ExecutableDefini(genre) = chemin;
}

void DefinirExecutableDecodeur(const std::string& chemin) {
    for (const GenreIsole genre : {GenreIsole::Heif, GenreIsole::Raw})
        DefinirExecutableDecodeur(genre, chemin);
}

namespace {

void Decoder(GenreIsole genre, const std::string& chemin, TamponImage& destination,
             InfosImage* infos, int delaiMs, const std::atomic<bool>* annulation) {
    const std::string executable = ExecutableDecodeur(genre);
    if (executable.empty())
        throw Erreur("Décodeur introuvable (" + std::string(NomDecodeur(genre)) + ") pour lire " +
                     chemin);

    // The file is opened here, so that the usual refusals come with the usual messages and the
    // helper never sees the name; it reads the file on its standard input.
    // O_NONBLOCK: opening a named pipe must not wait for a writer.
    const Descripteur fichier(::open(chemin.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fichier.get() < 0)
        throw Erreur("Impossible d'ouvrir " + chemin + " : " + RaisonSysteme(errno));
    struct stat etatFichier {};
    if (::fstat(fichier.get(), &etatFichier) != 0 || !S_ISREG(etatFichier.st_mode))
        throw Erreur("Ce chemin n'est pas un fichier ordinaire : " + chemin);
    if (etatFichier.st_size == 0)
        throw Erreur("Fichier vide : " + chemin);

    // The answer's memory: private to this call (close-on-exec, so that helpers started by
    // other threads at the same time do not inherit it), given to the child as descriptor 3,
    // and sealed once the child has ended (see below).
    Descripteur memoire(
        static_cast<int>(::memfd_create("zelvane-reponse", MFD_CLOEXEC | MFD_ALLOW_SEALING)));
    // dup2 onto the same number would keep the close-on-exec flag: move it off 3 first.
    if (memoire.get() == kDescripteurReponse)
        memoire.remplacer(::fcntl(kDescripteurReponse, F_DUPFD_CLOEXEC, 10));
    ActionsFichiers actions;
    if (memoire.get() < 0 || !actions.ok() ||
        ::posix_spawn_file_actions_adddup2(actions.get(), fichier.get(), 0) != 0 ||
        ::posix_spawn_file_actions_addopen(actions.get(), 1, "/dev/null", O_WRONLY, 0) != 0 ||
        ::posix_spawn_file_actions_adddup2(actions.get(), memoire.get(), kDescripteurReponse) != 0)
        throw Erreur("Impossible de lire " + chemin + " : " + RaisonSysteme(errno));

    const std::string nomGenre = NomGenreIsole(genre);
    char* arguments[] = {const_cast<char*>(executable.c_str()), const_cast<char*>(nomGenre.c_str()),
                         nullptr};
    std::vector<std::string> variables = EnvironnementDecodeur();
    std::vector<char*> environnement;
    for (std::string& v : variables)
        environnement.push_back(v.data());
    environnement.push_back(nullptr);
    pid_t pid = -1;
    const int erreur = ::posix_spawn(&pid, executable.c_str(), actions.get(), nullptr, arguments,
                                     environnement.data());
    if (erreur != 0)
        throw Erreur("Impossible de lancer le décodeur pour " + chemin + " : " +
                     RaisonSysteme(erreur));
    SuivreEnfant(pid);

    const Fin fin = Attendre(pid, MaintenantMs() + delaiMs, annulation);
    if (fin != Fin::Terminee)
        ::kill(pid, SIGKILL);
    OublierEnfant(pid);
    int statut = 0;
    pid_t repris = -1;
    while ((repris = ::waitpid(pid, &statut, 0)) < 0 && errno == EINTR) {
    }
    if (fin == Fin::Annulee)
        throw DecodageInterrompu();
    if (fin == Fin::Delai)
        throw Erreur(chemin + " : décodage interrompu au bout de " +
                     std::to_string(delaiMs / 1000) + " s");
    if (repris != pid)
        throw Erreur(chemin + " : le décodeur a échoué");
    if (WIFSIGNALED(statut))
        throw Erreur(chemin + " : le décodeur s'est arrêté (signal " +
                     std::to_string(WTERMSIG(statut)) + ")");
    if (!WIFEXITED(statut) || WEXITSTATUS(statut) != 0)
        throw Erreur(chemin + " : le décodeur a échoué (code " +
                     std::to_string(WEXITSTATUS(statut)) + ")");

    // Whoever still holds the answer (a child the helper left behind) could shrink it under
    // the reads below, or change the picture as it is copied: from here on nobody can, or the
    // answer is refused. Sealing against writes fails while anyone maps it writable.
    if (::fcntl(memoire.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE) != 0)
        throw Erreur(chemin + " : réponse du décodeur refusée, un autre processus peut encore "
                              "la modifier");
    struct stat etat {};
    if (::fstat(memoire.get(), &etat) != 0 || etat.st_size <= 0)
        throw Erreur(chemin + " : réponse du décodeur illisible");
    // Read by pieces, never mapped: its length is checked before anything is read.
    SourceDescripteur reponse(memoire.get(), static_cast<std::uint64_t>(etat.st_size));
    SourceDescripteur source(fichier.get(), static_cast<std::uint64_t>(etatFichier.st_size));
    LireReponse(genre, chemin, source, reponse, destination, infos);
}

} // namespace

std::size_t DecodeursEnCours() noexcept {
    std::size_t n = 0;
    for (const std::atomic<pid_t>& place : gEnfants)
        n += place.load() > 0 ? 1 : 0;
    return n;
}

void ArreterDecodeurs() noexcept {
    for (std::atomic<pid_t>& place : gEnfants) {
        const pid_t pid = place.load();
        if (pid > 0)
            ::kill(pid, SIGKILL);
    }
}

void DecoderIsole(GenreIsole genre, const std::string& chemin, TamponImage& destination,
                  InfosImage* infos, int delaiMs, const std::atomic<bool>* annulation) {
    // The store is kept until the answer is read, as by the other readers: a store reused from
    // picture to picture costs no fresh page faults (a tenth of a raw preview's decoding). Any
    // failure releases it.
    try {
        Decoder(genre, chemin, destination, infos, delaiMs, annulation);
    } catch (...) {
        destination.liberer();
        throw;
    }
}

} // namespace zelvane

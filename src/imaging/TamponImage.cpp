#include "imaging/TamponImage.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>
#include <system_error>
#include <utility>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include "base/AddressSanitizer.h"

namespace zelvane {

namespace {

constexpr std::size_t kPageGeante = std::size_t{2} << 20;
// Below this a block is a few pages and the system's allocator serves it as well; above, the
// rounding up to a whole huge page costs at most half of it.
constexpr std::size_t kSeuilPagesGeantes = std::size_t{4} << 20;

constexpr bool kAllocateurSurveille = kAddressSanitizer;

// A block of `taille` bytes (a multiple of kPageGeante) at an address aligned on kPageGeante,
// or nullptr. With `geantes`, the kernel backs it with huge pages where it can; where it cannot,
// or without, it is an ordinary anonymous mapping. Either way it reads as zeros.
std::uint8_t* BlocAligne(std::size_t taille, bool geantes) {
    const std::size_t brut = taille + kPageGeante;
    void* p = ::mmap(nullptr, brut, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    const auto debut = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t aligne = (debut + kPageGeante - 1) & ~(kPageGeante - 1);
    if (aligne > debut)
        ::munmap(p, aligne - debut);
    const std::size_t fin = (debut + brut) - (aligne + taille);
    if (fin > 0)
        ::munmap(reinterpret_cast<void*>(aligne + taille), fin);
    ::madvise(reinterpret_cast<void*>(aligne), taille, geantes ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
    return reinterpret_cast<std::uint8_t*>(aligne);
}

thread_local bool pagesAttendues = false;

// RetenirPrefautes, LibererPrefautes.
struct Retenue {
    std::mutex verrou;
    std::condition_variable_any signal;
    bool active = false;
};

Retenue& RetenueGlobale() {
    static Retenue r;
    return r;
}

// Faults in [debut, debut + taille) piece by piece, ahead of the writer, until done or told to
// stop, at the lowest priority. Faulting in writes no byte, so a writer that overtakes it loses
// nothing; a kernel without the request (before Linux 5.14) refuses the first piece and the writer
// faults alone.
void Prefauter(std::stop_token arret, std::uint8_t* debut, std::size_t taille) {
    // Only on a core nobody else wants: at start-up the window's thread, the decoding worker and
    // the display server all need the two cores of a small machine.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
    {
        Retenue& r = RetenueGlobale();
        std::unique_lock verrou(r.verrou);
        if (!r.signal.wait(verrou, arret, [&r] { return !r.active; }))
            return;
    }
    for (std::size_t fait = 0; fait < taille && !arret.stop_requested(); fait += kPageGeante) {
        const std::size_t morceau = std::min(kPageGeante, taille - fait);
        if (::madvise(debut + fait, morceau, MADV_POPULATE_WRITE) != 0)
            return;
    }
}

} // namespace

PagesAttendues::PagesAttendues() : avant_(std::exchange(pagesAttendues, true)) {}

PagesAttendues::~PagesAttendues() {
    pagesAttendues = avant_;
}

void RetenirPrefautes() {
    Retenue& r = RetenueGlobale();
    const std::lock_guard verrou(r.verrou);
    r.active = true;
}

void LibererPrefautes() {
    Retenue& r = RetenueGlobale();
    {
        const std::lock_guard verrou(r.verrou);
        r.active = false;
    }
    r.signal.notify_all();
}

void AttendreLiberationPrefautes(const std::atomic<bool>& abandon) {
    Retenue& r = RetenueGlobale();
    std::unique_lock verrou(r.verrou);
    while (r.active && !abandon.load(std::memory_order_relaxed))
        r.signal.wait_for(verrou, std::chrono::milliseconds(2));
}

BlocMemoire::BlocMemoire(std::size_t octets, bool zero) {
    if (octets == 0)
        return;
    if (kAllocateurSurveille || octets < kSeuilPagesGeantes) {
        octets_ = zero ? new std::uint8_t[octets]() : new std::uint8_t[octets];
        taille_ = octets;
        return;
    }
    const std::size_t projete = (octets + kPageGeante - 1) & ~(kPageGeante - 1);
    // ZELVANE_SANS_PREFAUTE (any value) leaves the faults to the writer, for side-by-side
    // timing.
    static const bool prefauter = std::getenv("ZELVANE_SANS_PREFAUTE") == nullptr;
    // Small pages only with a thread to fault them in at once: while the program starts, or
    // without that thread, the writer faults its pages in alone, and huge pages cost it less.
    bool retenue = !prefauter;
    {
        Retenue& r = RetenueGlobale();
        const std::lock_guard verrou(r.verrou);
        retenue = retenue || r.active;
    }
    octets_ = BlocAligne(projete, !pagesAttendues || retenue);
    if (octets_ == nullptr)
        throw std::bad_alloc();
    taille_ = octets;
    projete_ = projete;
    if (prefauter) {
        try {
            prefaute_ = std::jthread(Prefauter, octets_, octets);
        } catch (const std::system_error&) {
            // No thread to spare: the writer faults the pages in itself.
        }
    }
}

BlocMemoire::BlocMemoire(BlocMemoire&& autre) noexcept
    : octets_(std::exchange(autre.octets_, nullptr)), taille_(std::exchange(autre.taille_, 0)),
      projete_(std::exchange(autre.projete_, 0)), prefaute_(std::move(autre.prefaute_)) {}

BlocMemoire& BlocMemoire::operator=(BlocMemoire&& autre) noexcept {
    if (this != &autre) {
        liberer();
        octets_ = std::exchange(autre.octets_, nullptr);
        taille_ = std::exchange(autre.taille_, 0);
        projete_ = std::exchange(autre.projete_, 0);
        prefaute_ = std::move(autre.prefaute_);
    }
    return *this;
}

BlocMemoire::~BlocMemoire() {
    liberer();
}

void BlocMemoire::echanger(BlocMemoire& autre) noexcept {
    std::swap(octets_, autre.octets_);
    std::swap(taille_, autre.taille_);
    std::swap(projete_, autre.projete_);
    std::swap(prefaute_, autre.prefaute_);
}

void BlocMemoire::liberer() noexcept {
    if (prefaute_.joinable()) {
        prefaute_.request_stop();
        prefaute_.join();
    }
    if (projete_ > 0)
        ::munmap(octets_, projete_);
    else
        delete[] octets_;
    octets_ = nullptr;
    taille_ = projete_ = 0;
}

TamponImage::TamponImage(TamponImage&& autre) noexcept
    : bloc_(std::move(autre.bloc_)), largeur_(std::exchange(autre.largeur_, 0)),
      hauteur_(std::exchange(autre.hauteur_, 0)),
      octetsParLigne_(std::exchange(autre.octetsParLigne_, 0)) {}

TamponImage& TamponImage::operator=(TamponImage&& autre) noexcept {
    if (this != &autre) {
        bloc_ = std::move(autre.bloc_);
        largeur_ = std::exchange(autre.largeur_, 0);
        hauteur_ = std::exchange(autre.hauteur_, 0);
        octetsParLigne_ = std::exchange(autre.octetsParLigne_, 0);
    }
    return *this;
}

void TamponImage::dimensionner(int largeur, int hauteur) {
    if (largeur < 0 || hauteur < 0)
        throw std::bad_alloc();
    const std::int64_t ligne = OctetsParLigne(largeur);
    const std::size_t besoin = static_cast<std::size_t>(ligne) * static_cast<std::size_t>(hauteur);
    if (besoin > bloc_.taille()) {
        // No byte is touched here: the writer's, and the thread faulting the pages in ahead of
        // it, are the first.
        NoterAllocation(besoin); // before: an observer may refuse it with std::bad_alloc
        BlocMemoire nouveau(besoin, false);
        bloc_ = std::move(nouveau);
    }
    largeur_ = largeur;
    hauteur_ = hauteur;
    octetsParLigne_ = static_cast<int>(ligne);
}

void TamponImage::liberer() {
    bloc_ = BlocMemoire();
    largeur_ = hauteur_ = octetsParLigne_ = 0;
}

void TamponImage::echanger(TamponImage& autre) noexcept {
    bloc_.echanger(autre.bloc_);
    std::swap(largeur_, autre.largeur_);
    std::swap(hauteur_, autre.hauteur_);
    std::swap(octetsParLigne_, autre.octetsParLigne_);
}

namespace {
SuiviAllocations suiviAllocations = nullptr;
}

void DefinirSuiviAllocations(SuiviAllocations suivi) {
    suiviAllocations = suivi;
}

void NoterAllocation(std::size_t octets) {
    if (suiviAllocations != nullptr)
        suiviAllocations(octets);
}

} // namespace zelvane

#include "imaging/TamponImage.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <system_error>
#include <utility>

#include <sys/mman.h>

namespace zelvane {

namespace {

constexpr std::size_t kPageGeante = std::size_t{2} << 20;
// Below this a store is a few pages and the system's allocator serves it as well.
constexpr std::size_t kSeuilPagesGeantes = std::size_t{8} << 20;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAllocateurSurveille = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAllocateurSurveille = true;
#else
constexpr bool kAllocateurSurveille = false;
#endif
#else
constexpr bool kAllocateurSurveille = false;
#endif

// A block of `taille` bytes (a multiple of kPageGeante) at an address aligned on kPageGeante,
// or nullptr. The kernel backs it with huge pages where it can; where it cannot, it is an
// ordinary anonymous mapping.
std::uint8_t* BlocAligne(std::size_t taille) {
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
    ::madvise(reinterpret_cast<void*>(aligne), taille, MADV_HUGEPAGE);
    return reinterpret_cast<std::uint8_t*>(aligne);
}

// Faults in [debut, debut + taille) piece by piece, ahead of the writer, until done or told to
// stop. Faulting in writes no byte, so a writer that overtakes it loses nothing; a kernel
// without the request (before Linux 5.14) refuses the first piece and the writer faults alone.
void Prefauter(std::stop_token arret, std::uint8_t* debut, std::size_t taille) {
    for (std::size_t fait = 0; fait < taille && !arret.stop_requested(); fait += kPageGeante) {
        const std::size_t morceau = std::min(kPageGeante, taille - fait);
        if (::madvise(debut + fait, morceau, MADV_POPULATE_WRITE) != 0)
            return;
    }
}

} // namespace

TamponImage::TamponImage(TamponImage&& autre) noexcept
    : donnees_(std::move(autre.donnees_)), prefaute_(std::move(autre.prefaute_)),
      capacite_(std::exchange(autre.capacite_, 0)), largeur_(std::exchange(autre.largeur_, 0)),
      hauteur_(std::exchange(autre.hauteur_, 0)),
      octetsParLigne_(std::exchange(autre.octetsParLigne_, 0)) {}

TamponImage& TamponImage::operator=(TamponImage&& autre) noexcept {
    if (this != &autre) {
        arreterPrefaute();
        donnees_ = std::move(autre.donnees_);
        prefaute_ = std::move(autre.prefaute_);
        capacite_ = std::exchange(autre.capacite_, 0);
        largeur_ = std::exchange(autre.largeur_, 0);
        hauteur_ = std::exchange(autre.hauteur_, 0);
        octetsParLigne_ = std::exchange(autre.octetsParLigne_, 0);
    }
    return *this;
}

TamponImage::~TamponImage() {
    arreterPrefaute();
}

void TamponImage::arreterPrefaute() noexcept {
    if (prefaute_.joinable()) {
        prefaute_.request_stop();
        prefaute_.join();
    }
}

void LibererBloc::operator()(std::uint8_t* bloc) const noexcept {
    if (taille > 0)
        ::munmap(bloc, taille);
    else
        delete[] bloc;
}

void TamponImage::dimensionner(int largeur, int hauteur) {
    if (largeur < 0 || hauteur < 0)
        throw std::bad_alloc();
    const std::int64_t ligne = OctetsParLigne(largeur);
    const std::size_t besoin = static_cast<std::size_t>(ligne) * static_cast<std::size_t>(hauteur);
    if (besoin > capacite_) {
        // No byte is touched here: the decoder's writes are the first, and the only, page faults.
        // Under AddressSanitizer every store comes from new[], so that it stays watched.
        NoterAllocation(besoin); // before: an observer may refuse it with std::bad_alloc
        if (!kAllocateurSurveille && besoin >= kSeuilPagesGeantes) {
            const std::size_t taille = (besoin + kPageGeante - 1) & ~(kPageGeante - 1);
            std::uint8_t* bloc = BlocAligne(taille);
            if (bloc == nullptr)
                throw std::bad_alloc();
            arreterPrefaute();
            donnees_ = std::unique_ptr<std::uint8_t[], LibererBloc>(bloc, LibererBloc{taille});
            // ZELVANE_SANS_PREFAUTE (any value) leaves the faults to the writer, for side-by-side
            // timing.
            static const bool prefauter = std::getenv("ZELVANE_SANS_PREFAUTE") == nullptr;
            if (prefauter) {
                try {
                    prefaute_ = std::jthread(Prefauter, bloc, besoin);
                } catch (const std::system_error&) {
                    // No thread to spare: the writer faults the pages in itself.
                }
            }
        } else {
            arreterPrefaute();
            donnees_ = std::unique_ptr<std::uint8_t[], LibererBloc>(new std::uint8_t[besoin],
                                                                    LibererBloc{});
        }
        capacite_ = besoin;
    }
    largeur_ = largeur;
    hauteur_ = hauteur;
    octetsParLigne_ = static_cast<int>(ligne);
}

void TamponImage::liberer() {
    arreterPrefaute();
    donnees_.reset();
    capacite_ = 0;
    largeur_ = hauteur_ = octetsParLigne_ = 0;
}

void TamponImage::echanger(TamponImage& autre) noexcept {
    std::swap(donnees_, autre.donnees_);
    std::swap(prefaute_, autre.prefaute_);
    std::swap(capacite_, autre.capacite_);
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

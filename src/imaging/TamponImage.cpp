#include "imaging/TamponImage.h"

#include <new>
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

} // namespace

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
        if (!kAllocateurSurveille && besoin >= kSeuilPagesGeantes) {
            const std::size_t taille = (besoin + kPageGeante - 1) & ~(kPageGeante - 1);
            std::uint8_t* bloc = BlocAligne(taille);
            if (bloc == nullptr)
                throw std::bad_alloc();
            donnees_ = std::unique_ptr<std::uint8_t[], LibererBloc>(bloc, LibererBloc{taille});
        } else {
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
    donnees_.reset();
    capacite_ = 0;
    largeur_ = hauteur_ = octetsParLigne_ = 0;
}

void TamponImage::echanger(TamponImage& autre) noexcept {
    std::swap(donnees_, autre.donnees_);
    std::swap(capacite_, autre.capacite_);
    std::swap(largeur_, autre.largeur_);
    std::swap(hauteur_, autre.hauteur_);
    std::swap(octetsParLigne_, autre.octetsParLigne_);
}

} // namespace zelvane

#include "imaging/TamponImage.h"

#include <new>
#include <utility>

namespace zelvane {

void TamponImage::dimensionner(int largeur, int hauteur) {
    if (largeur < 0 || hauteur < 0)
        throw std::bad_alloc();
    const std::int64_t ligne = OctetsParLigne(largeur);
    const std::size_t besoin = static_cast<std::size_t>(ligne) * static_cast<std::size_t>(hauteur);
    if (besoin > capacite_) {
        // new[] without () leaves the bytes uninitialised: no page is touched before decoding.
        NoterAllocation(besoin); // before: an observer may refuse it with std::bad_alloc
        std::unique_ptr<std::uint8_t[]> neuf(new std::uint8_t[besoin]);
        donnees_ = std::move(neuf);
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

// The picture store: one contiguous block of H rows of OctetsParLigne bytes, blue, green, red,
// top row first. Every retouching operation works on these bytes in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>

namespace zelvane {

// Row length of a 24-bit picture: 3 bytes per pixel, rounded up to an even number of bytes.
constexpr std::int64_t OctetsParLigne(std::int64_t largeur) {
    return (3 * largeur + 1) & ~std::int64_t{1};
}

// Large stores come straight from the system, aligned on 2 MiB and marked for transparent huge
// pages: a fresh store then takes one page fault per 2 MiB instead of one per 4 KiB. This gives
// each block back the way it came.
struct LibererBloc {
    std::size_t taille = 0; // 0: the block came from new[]
    void operator()(std::uint8_t* bloc) const noexcept;
};

class TamponImage {
public:
    TamponImage() = default;
    TamponImage(const TamponImage&) = delete;
    TamponImage& operator=(const TamponImage&) = delete;
    // A store moved from is empty.
    TamponImage(TamponImage&& autre) noexcept;
    TamponImage& operator=(TamponImage&& autre) noexcept;
    ~TamponImage();

    int largeur() const { return largeur_; }
    int hauteur() const { return hauteur_; }
    int octetsParLigne() const { return octetsParLigne_; }
    bool vide() const { return largeur_ == 0 || hauteur_ == 0; }
    std::size_t taille() const { return static_cast<std::size_t>(octetsParLigne_) * hauteur_; }

    std::uint8_t* octets() { return donnees_.get(); }
    const std::uint8_t* octets() const { return donnees_.get(); }
    std::uint8_t* ligne(int y) {
        return donnees_.get() + static_cast<std::size_t>(y) * octetsParLigne_;
    }
    const std::uint8_t* ligne(int y) const {
        return donnees_.get() + static_cast<std::size_t>(y) * octetsParLigne_;
    }

    // Gives the store the size W x H. The block is kept when it is large enough, so that a
    // store reused from load to load costs no fresh page faults. The bytes are left as they
    // are: the caller writes every row (padding included) or clears what it does not.
    // Throws std::bad_alloc when the block cannot be had; the store is then unchanged.
    void dimensionner(int largeur, int hauteur);

    // Releases the block.
    void liberer();

    // Bytes held, whatever the current size (the block is kept when the picture shrinks).
    std::size_t capacite() const { return capacite_; }

    void echanger(TamponImage& autre) noexcept;

private:
    void arreterPrefaute() noexcept;

    std::unique_ptr<std::uint8_t[], LibererBloc> donnees_;
    // A fresh large block is faulted in by a thread of its own, from its first row on, while
    // the caller writes it: the kernel clears each page it hands out, and on the second core
    // that clearing is out of the writer's way. Stopped and joined before the block goes.
    std::jthread prefaute_;
    std::size_t capacite_ = 0;
    int largeur_ = 0;
    int hauteur_ = 0;
    int octetsParLigne_ = 0;
};

// What the readers allocate, told to an observer: tests count the bytes a reading costs
// (the store's block and the readers' own buffers) without looking at the resident size. The
// store's block is told before it is allocated: an observer may refuse it by throwing
// std::bad_alloc (the fuzz targets' memory budget).
using SuiviAllocations = void (*)(std::size_t octets);
void DefinirSuiviAllocations(SuiviAllocations suivi);
void NoterAllocation(std::size_t octets);

} // namespace zelvane

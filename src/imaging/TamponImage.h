// The picture store: one contiguous block of H rows of OctetsParLigne bytes, blue, green, red,
// top row first. Every retouching operation works on these bytes in place.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>

namespace zelvane {

// Row length of a 24-bit picture: 3 bytes per pixel, rounded up to an even number of bytes.
constexpr std::int64_t OctetsParLigne(std::int64_t largeur) {
    return (3 * largeur + 1) & ~std::int64_t{1};
}

// A block of memory for a picture-sized array. A large one comes straight from the system,
// aligned on 2 MiB and marked for transparent huge pages (but see PagesAttendues): fresh, it then
// takes one page fault per 2 MiB instead of one per 4 KiB. And it is faulted in by a thread of its
// own, from its first byte on, while its owner writes it: the kernel clears each page it hands out,
// and on the second core that clearing is out of the writer's way. Under AddressSanitizer every
// block comes from new[], so that it stays watched. While the program starts, its libraries are
// being mapped, and every mapping waits for the faulting-in threads (both need the process's memory
// map for themselves): RetenirPrefautes holds the threads back, so that blocks made meanwhile are
// faulted in by their writer alone, until LibererPrefautes (called any number of times); the
// threads held then fault in what their writer has not reached.
void RetenirPrefautes();
void LibererPrefautes();
// Waits until the threads held back are let go, or `abandon` is set (looked at every few
// milliseconds): the other helpers of a decode, which would also take a core from the starting
// program, wait there too.
void AttendreLiberationPrefautes(const std::atomic<bool>& abandon);

// While one lives, the large blocks this thread makes are for a picture the user waits for, and
// take small pages. A virtual machine may hand memory left free for a few seconds back to its
// host, in huge-page blocks: faulting such a block in again costs ten times the small pages, which
// come from what it kept (a 24 MP store, measured: 140 to 240 ms against 20 to 27, and 7 to 9 ms
// for huge pages not handed back). On the second core, ahead of the writer, small pages cost the
// writer nothing either way. Blocks made in the background (decoded ahead, reduced copies) keep
// huge pages, and so does any block made while the threads faulting blocks in are held back.
class PagesAttendues {
public:
    PagesAttendues();
    ~PagesAttendues();
    PagesAttendues(const PagesAttendues&) = delete;
    PagesAttendues& operator=(const PagesAttendues&) = delete;

private:
    bool avant_;
};

class BlocMemoire {
public:
    BlocMemoire() = default;
    // Throws std::bad_alloc. With `zero`, every byte reads 0 (free for a large block: the
    // system's pages come cleared); without, the bytes are undefined.
    BlocMemoire(std::size_t octets, bool zero);
    BlocMemoire(BlocMemoire&& autre) noexcept;
    BlocMemoire& operator=(BlocMemoire&& autre) noexcept;
    BlocMemoire(const BlocMemoire&) = delete;
    BlocMemoire& operator=(const BlocMemoire&) = delete;
    ~BlocMemoire();

    std::uint8_t* octets() const { return octets_; }
    std::size_t taille() const { return taille_; }
    void echanger(BlocMemoire& autre) noexcept;

private:
    void liberer() noexcept;

    std::uint8_t* octets_ = nullptr;
    std::size_t taille_ = 0;
    std::size_t projete_ = 0; // bytes mapped from the system; 0: from new[]
    std::jthread prefaute_;   // stopped and joined before the block goes
};

class TamponImage {
public:
    TamponImage() = default;
    TamponImage(const TamponImage&) = delete;
    TamponImage& operator=(const TamponImage&) = delete;
    // A store moved from is empty.
    TamponImage(TamponImage&& autre) noexcept;
    TamponImage& operator=(TamponImage&& autre) noexcept;

    int largeur() const { return largeur_; }
    int hauteur() const { return hauteur_; }
    int octetsParLigne() const { return octetsParLigne_; }
    bool vide() const { return largeur_ == 0 || hauteur_ == 0; }
    std::size_t taille() const { return static_cast<std::size_t>(octetsParLigne_) * hauteur_; }

    std::uint8_t* octets() { return bloc_.octets(); }
    const std::uint8_t* octets() const { return bloc_.octets(); }
    std::uint8_t* ligne(int y) {
        return bloc_.octets() + static_cast<std::size_t>(y) * octetsParLigne_;
    }
    const std::uint8_t* ligne(int y) const {
        return bloc_.octets() + static_cast<std::size_t>(y) * octetsParLigne_;
    }

    // Gives the store the size W x H. The block is kept when it is large enough, so that a
    // store reused from load to load costs no fresh page faults. The bytes are left as they
    // are: the caller writes every row (padding included) or clears what it does not.
    // Throws std::bad_alloc when the block cannot be had; the store is then unchanged.
    void dimensionner(int largeur, int hauteur);

    // Releases the block.
    void liberer();

    // Bytes held, whatever the current size (the block is kept when the picture shrinks).
    std::size_t capacite() const { return bloc_.taille(); }

    void echanger(TamponImage& autre) noexcept;

private:
    BlocMemoire bloc_;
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

// Where a reader takes a picture file's bytes from: memory, or an open file read piece by piece,
// so that a reader holds only what it is working on, never a whole file it has not vetted.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>

namespace zelvane {

class SourceOctets {
public:
    virtual ~SourceOctets() = default;

    // The length of the file as it was when opened.
    virtual std::uint64_t taille() const = 0;

    // Copies up to n bytes from `position` on into `destination` and returns how many were
    // copied: fewer only at the end of the data (or when the file shrank, or cannot be read).
    // Called from two threads at once when two decoders share a JPEG: no position of its own.
    virtual std::size_t lire(std::uint64_t position, std::uint8_t* destination, std::size_t n) = 0;

    // A decode nobody wants any more (the user stepped past the picture): the readers look at
    // this flag between batches of rows and stop with DecodageInterrompu once it is set.
    void DefinirAnnulation(const std::atomic<bool>* annulation) { annulation_ = annulation; }
    const std::atomic<bool>* annulation() const { return annulation_; }
    bool Annulee() const {
        return annulation_ != nullptr && annulation_->load(std::memory_order_relaxed);
    }

private:
    const std::atomic<bool>* annulation_ = nullptr;
};

// Thrown by a reader whose decode was given up (SourceOctets::Annulee): not a failure of the
// file, never shown to the user; the store it was filling is released.
class DecodageInterrompu : public std::exception {
public:
    const char* what() const noexcept override { return "decode given up"; }
};

class SourceMemoire final : public SourceOctets {
public:
    SourceMemoire(const std::uint8_t* octets, std::size_t taille)
        : octets_(octets), taille_(taille) {}
    std::uint64_t taille() const override { return taille_; }
    std::size_t lire(std::uint64_t position, std::uint8_t* destination, std::size_t n) override;

private:
    const std::uint8_t* octets_;
    std::size_t taille_;
};

// Reads an open descriptor by position (pread), which it does not own.
class SourceDescripteur final : public SourceOctets {
public:
    SourceDescripteur(int fd, std::uint64_t taille) : fd_(fd), taille_(taille) {}
    std::uint64_t taille() const override { return taille_; }
    std::size_t lire(std::uint64_t position, std::uint8_t* destination, std::size_t n) override;

private:
    int fd_;
    std::uint64_t taille_;
};

// A part of another source: `taille` bytes from `debut`, which the caller checked lie in it.
class SourcePartielle final : public SourceOctets {
public:
    SourcePartielle(SourceOctets& base, std::uint64_t debut, std::uint64_t taille)
        : base_(base), debut_(debut), taille_(taille) {
        DefinirAnnulation(base.annulation());
    }
    std::uint64_t taille() const override { return taille_; }
    std::size_t lire(std::uint64_t position, std::uint8_t* destination, std::size_t n) override;

private:
    SourceOctets& base_;
    std::uint64_t debut_;
    std::uint64_t taille_;
};

} // namespace zelvane

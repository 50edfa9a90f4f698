// Picture files written from the store's BGR rows: JPEG through libjpeg-turbo, PNG by hand
// (EncodagePng.cpp), 24-bit Windows bitmaps by hand. Each encodes into memory or an
// output; writing the file is the caller's (atomically, beside the target).
#pragma once

#include "imaging/ecriture/PixelsEnregistres.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace zelvane {

enum class FormatImage { Jpeg, Png, Bmp };

// "jpg" and "jpeg" for JPEG, "png", "bmp", in any letter case, without the dot.
std::optional<FormatImage> FormatParExtension(std::string_view extension);

// An encoded file: `taille` bytes at `donnees()`.
class OctetsEncodes {
public:
    const std::uint8_t* donnees() const { return bloc_.get(); }
    std::size_t taille() const { return taille_; }

    // Room for `n` more bytes at the end; returns where they go. Throws std::bad_alloc.
    std::uint8_t* reserver(std::size_t n);
    // Marks `n` bytes after the current end as written (at most what was reserved).
    void avancer(std::size_t n) { taille_ += n; }
    // The unused room after the end.
    std::size_t libre() const { return capacite_ - taille_; }

private:
    struct Liberer {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<std::uint8_t, Liberer> bloc_;
    std::size_t taille_ = 0;
    std::size_t capacite_ = 0;
};

// Where an encoder puts its bytes as it produces them. A failure is thrown from ecrire; the
// encoder then stops and lets it through.
class SortieOctets {
public:
    virtual ~SortieOctets() = default;
    virtual void ecrire(const std::uint8_t* octets, std::size_t taille) = 0;
    // Told now and then how many rows are encoded, for a progress bar.
    virtual void lignesFaites(int /*lignes*/) noexcept {}
};

// Default JPEG quality, and its bounds: a value outside is taken as the nearest bound.
inline constexpr int kQualiteJpegDefaut = 92;
int BornerQualiteJpeg(int qualite);

// Baseline JPEG at `qualite` (1 to 100), libjpeg's default 4:2:0 sampling, with `app1` (an
// Exif block: "Exif\0\0" and its TIFF structure) as an APP1 marker when it is not empty.
// Throws Erreur when the picture cannot be encoded (a side beyond 65500 pixels).
void EncoderJpeg(const ZoneOctets& zone, int qualite, std::span<const std::uint8_t> app1,
                 SortieOctets& sortie);
OctetsEncodes EncoderJpeg(const ZoneOctets& zone, int qualite,
                          std::span<const std::uint8_t> app1 = {});
// How a PNG's rows are shared among threads: bands of `lignesParBande` rows, each deflated on its
// own, by `fils` threads (the calling one among them). 0: chosen for the picture and the machine.
// The file's bytes depend on the bands only, never on the number of threads.
struct DecoupagePng {
    int lignesParBande = 0;
    int fils = 0;
};

// PNG, 8 bits per channel, RGB, compressed for speed on every core. The output is only called
// from the calling thread, in the file's order. Throws what the output throws (the other threads
// stopped first), or Erreur (an empty picture).
void EncoderPng(const ZoneOctets& zone, SortieOctets& sortie, const DecoupagePng& decoupage = {});
OctetsEncodes EncoderPng(const ZoneOctets& zone);
// Windows bitmap, 24 bits per pixel, rows bottom-up padded to 4 bytes.
OctetsEncodes EncoderBmp(const ZoneOctets& zone);

} // namespace zelvane

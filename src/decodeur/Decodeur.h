// The decoding helpers' work, apart from their processes: a HEIF file's primary image or a raw
// file's JPEG preview, from the file's bytes to the answer the program reads (EchangeDecodeur).
// Only this code meets libheif and LibRaw. Each kind has a helper of its own, linked with its
// library alone: a raw file's helper does not load libheif and its codecs at every start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "imaging/lecture/EchangeDecodeur.h"

namespace zelvane {

// Where the answer goes: the helper's shared memory, or a vector for the fuzz target.
class Sortie {
public:
    virtual ~Sortie() = default;
    // Makes room for the header and `entete.octets` bytes after it, writes the header and
    // returns where the bytes go. Called once. Throws std::bad_alloc when there is no room.
    virtual std::uint8_t* reserver(const EnteteReponse& entete) = 0;
};

class SortieMemoire final : public Sortie {
public:
    std::uint8_t* reserver(const EnteteReponse& entete) override;
    const std::vector<std::uint8_t>& octets() const { return octets_; }

private:
    std::vector<std::uint8_t> octets_;
};

// Decodes the file held in `octets` and writes the answer, a refusal included (the memory
// refusal when the decoder runs out of it). A HEIF picture of more than `pixelsMax` pixels is
// refused as too large from its header (the fuzz target's budget; the byte cap holds whatever
// the value).
void DecoderHeif(const std::uint8_t* octets, std::size_t taille, Sortie& sortie,
                 std::int64_t pixelsMax = INT64_MAX);
void DecoderRaw(const std::uint8_t* octets, std::size_t taille, Sortie& sortie);
// Either of them, as `genre` says (the fuzz target and its replay, which link both libraries).
void DecoderFichier(GenreIsole genre, const std::uint8_t* octets, std::size_t taille,
                    Sortie& sortie, std::int64_t pixelsMax = INT64_MAX);

// Shared by the two kinds' decoders.
void Refuser(Sortie& sortie, RefusDecodeur refus, int largeur = 0, int hauteur = 0);
// Runs `decoder`, and answers the memory refusal when it runs out of memory.
template <typename F> void AvecRefusMemoire(Sortie& sortie, F&& decoder) {
    try {
        decoder();
    } catch (const std::bad_alloc&) {
        Refuser(sortie, RefusDecodeur::Memoire);
    }
}

} // namespace zelvane

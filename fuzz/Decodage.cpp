/*
 * Screens JPEG inputs by their header, and judges a reader by decoding twice. The screening runs
 * libjpeg up to the header alone and compares the claimed size with the fuzz limits. The decoding
 * check first sets the allocation budget, then decodes into an empty store, checks its shape, and
 * decodes again over altered bytes to compare the two results. A broken rule ends in Echec, while
 * a well-formed refusal returns normally.
 */
#include "Decodage.h"

#include <csetjmp>
#include <new>

#include <jpeglib.h>

#include "Commun.h"
#include "base/Erreur.h"
#include "imaging/lecture/LecteurJpeg.h"

namespace zelvane::fuzz {

namespace {

struct Sonde {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr erreurs;
    std::jmp_buf saut;
};

// libjpeg requires that error_exit never return; the jump goes back to the setjmp in
// LireEnTeteJpeg, whose frame must still be live.
void QuitterSonde(j_common_ptr cinfo) {
    std::longjmp(static_cast<Sonde*>(cinfo->client_data)->saut, 1);
}

void Silence(j_common_ptr, int) {}

// The header only, as libjpeg reads it; the frames hold nothing with a destructor.
bool LireEnTeteJpeg(Sonde* s, const std::uint8_t* octets, std::size_t taille) {
    if (setjmp(s->saut) != 0)
        return false;
    jpeg_mem_src(&s->cinfo, octets, static_cast<unsigned long>(taille));
    jpeg_read_header(&s->cinfo, TRUE);
    return true;
}

// The fuzz budget: a store beyond it is refused as the system would refuse it.
void Budget(std::size_t octets) {
    // The limit is three bytes per pixel plus 1 MiB of margin: 6291456 + 1048576 = 7340032 bytes.
    if (octets > 3 * kPixelsMaxFuzz + (std::size_t{1} << 20))
        throw std::bad_alloc();
}

} // namespace

bool TropCouteuxJpeg(const std::uint8_t* octets, std::size_t taille) {
    if (taille == 0)
        return false;
    Sonde s{};
    s.cinfo.err = jpeg_std_error(&s.erreurs);
    s.erreurs.error_exit = QuitterSonde;
    s.erreurs.emit_message = Silence;
    // jpeg_create_decompress clears the structure but keeps err and client_data, so both can be
    // set before it.
    s.cinfo.client_data = &s;
    jpeg_create_decompress(&s.cinfo);
    bool couteux = false;
    if (LireEnTeteJpeg(&s, octets, taille)) {
        const std::uint64_t pixels = std::uint64_t{s.cinfo.image_width} * s.cinfo.image_height;
        // A block has 64 pixels, so one bit per block is pixels / 512 bytes: 102400000 pixels need
        // at least 200000.
        const bool forge =
            !s.cinfo.arith_code && pixels > kPixelsSansMinimumJpeg && taille < pixels / 512;
        couteux = pixels > kPixelsMaxFuzz && jpeg_has_multiple_scans(&s.cinfo) && !forge;
    }
    jpeg_destroy_decompress(&s.cinfo);
    return couteux;
}

void VerifierDecodage(const std::function<void(TamponImage&)>& decoder,
                      const std::function<void(const std::string&)>& refus) {
    DefinirSuiviAllocations(Budget);
    TamponImage premier;
    try {
        // Only Erreur counts as a refusal; another exception type escapes and stops the run.
        decoder(premier);
    } catch (const Erreur& e) {
        const std::string message = e.what();
        if (message.empty())
            Echec("refusal without a message");
        if (!Utf8Valide(message))
            Echec("message is not UTF-8: " + message);
        if (refus)
            refus(message);
        return;
    }

    const int largeur = premier.largeur();
    const int hauteur = premier.hauteur();
    if (largeur <= 0 || hauteur <= 0 || premier.octets() == nullptr)
        Echec("decoded to an empty store");
    if (premier.octetsParLigne() != OctetsParLigne(largeur))
        Echec("row length is not the store's");
    if (largeur % 2 != 0)
        for (int y = 0; y < hauteur; ++y)
            if (premier.ligne(y)[3 * static_cast<std::size_t>(largeur)] != 0)
                Echec("padding byte of row " + std::to_string(y) + " is not 0");

    TamponImage second;
    second.dimensionner(largeur, hauteur);
    // The complement differs from the expected value at every position, so an unwritten byte
    // cannot match by chance, even where 0 is expected.
    for (std::size_t i = 0; i < premier.taille(); ++i)
        second.octets()[i] = static_cast<std::uint8_t>(~premier.octets()[i]);
    try {
        decoder(second);
    } catch (const Erreur& e) {
        Echec(std::string("second decoding refused: ") + e.what());
    }
    if (second.largeur() != largeur || second.hauteur() != hauteur)
        Echec("second decoding gave another size");
    for (std::size_t i = 0; i < premier.taille(); ++i)
        if (second.octets()[i] != premier.octets()[i])
            Echec("byte " + std::to_string(i) + " (row " +
                  std::to_string(i / static_cast<std::size_t>(premier.octetsParLigne())) +
                  ") is not written by the reader");
}

} // namespace zelvane::fuzz

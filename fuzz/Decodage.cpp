#include "Decodage.h"

#include <csetjmp>

#include <jpeglib.h>

#include "Commun.h"
#include "core/Erreur.h"

namespace zelvane::fuzz {

namespace {

struct Sonde {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr erreurs;
    std::jmp_buf saut;
};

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

std::uint32_t Lire32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint64_t Absolu(std::uint32_t v) {
    const std::int64_t s = static_cast<std::int32_t>(v);
    return static_cast<std::uint64_t>(s < 0 ? -s : s);
}

} // namespace

std::uint64_t PixelsJpeg(const std::uint8_t* octets, std::size_t taille) {
    if (taille == 0)
        return 0;
    Sonde s{};
    s.cinfo.err = jpeg_std_error(&s.erreurs);
    s.erreurs.error_exit = QuitterSonde;
    s.erreurs.emit_message = Silence;
    s.cinfo.client_data = &s;
    jpeg_create_decompress(&s.cinfo);
    std::uint64_t pixels = 0;
    if (LireEnTeteJpeg(&s, octets, taille))
        pixels = std::uint64_t{s.cinfo.image_width} * s.cinfo.image_height;
    jpeg_destroy_decompress(&s.cinfo);
    return pixels;
}

std::uint64_t PixelsBmp(const std::uint8_t* octets, std::size_t taille) {
    // The same fields the reader takes: 16-bit sizes in an OS/2 1.x header, 32-bit otherwise.
    if (taille < 26 || octets[0] != 'B' || octets[1] != 'M')
        return 0;
    if (Lire32(octets + 14) == 12)
        return std::uint64_t{static_cast<std::uint16_t>(octets[18] | octets[19] << 8)} *
               static_cast<std::uint16_t>(octets[20] | octets[21] << 8);
    return Absolu(Lire32(octets + 18)) * Absolu(Lire32(octets + 22));
}

void VerifierDecodage(const std::function<void(TamponImage&)>& decoder,
                      const std::function<void(const std::string&)>& refus) {
    TamponImage premier;
    try {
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

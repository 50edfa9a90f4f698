/*
 * Turns a zone of blue, green, red pixels into JPEG, PNG or Windows bitmap bytes. The JPEG path
 * runs libjpeg over the rows in batches and passes the compressed bytes to a SortieOctets piece by
 * piece; the in-memory JPEG and PNG variants plug in an output that appends to an OctetsEncodes.
 * Failures inside libjpeg and exceptions from the output's writes both leave the C code by
 * longjmp, and become C++ exceptions again once Compresser has returned. The bitmap is laid out
 * directly in a buffer of its exact size.
 */
#include "imaging/ecriture/EcrivainsImage.h"

#include "base/Erreur.h"

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include <jpeglib.h>

namespace zelvane {

std::optional<FormatImage> FormatParExtension(std::string_view extension) {
    std::string e(extension);
    // tolower is undefined for negative values, hence the unsigned char parameter. The match is on
    // the bare extension: ".jpg" with its dot finds no format.
    std::transform(e.begin(), e.end(), e.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (e == "jpg" || e == "jpeg")
        return FormatImage::Jpeg;
    if (e == "png")
        return FormatImage::Png;
    if (e == "bmp")
        return FormatImage::Bmp;
    return std::nullopt;
}

// Returns room for n bytes after those already counted, without counting them: the caller writes,
// then calls avancer. A later growth may move the block, so the pointer must not be kept across
// calls.
std::uint8_t* OctetsEncodes::reserver(std::size_t n) {
    if (n > capacite_ - taille_) {
        // Growing by at least half keeps repeated appends cheap: with 4096 bytes held, 4000 used
        // and 200 asked, the block becomes 6144 bytes, not 4200.
        const std::size_t nouvelle = std::max(taille_ + n, capacite_ + capacite_ / 2);
        // realloc: a large block often grows in place, without a copy.
        auto* p = static_cast<std::uint8_t*>(std::realloc(bloc_.get(), nouvelle));
        // A failed realloc leaves the old block valid and still owned by bloc_, so the bytes
        // written so far survive the exception.
        if (p == nullptr)
            throw std::bad_alloc();
        (void)bloc_.release();
        // The old pointer had to be released first: realloc has already disposed of it, and reset
        // would free it a second time.
        bloc_.reset(p);
        capacite_ = nouvelle;
    }
    return bloc_.get() + taille_;
}

int BornerQualiteJpeg(int qualite) {
    return std::clamp(qualite, 1, 100);
}

// ---------------------------------------------------------------------------------------------
// JPEG

namespace {

// Rows handed to libjpeg per call: two MCU rows of 4:2:0.
constexpr int kLot = 32;
// The encoder's output is handed on by pieces of this size.
constexpr std::size_t kMorceau = 1 << 20;

// Everything libjpeg's callbacks need, in one plain structure: nothing with a destructor lives
// in the frames a longjmp crosses.
struct Encodeur {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr erreurs;
    jpeg_destination_mgr destination;
    std::jmp_buf saut;
    SortieOctets* sortie;
    std::uint8_t* morceau;
    // Points to a local of EncoderJpeg, because an exception_ptr held here would give the
    // structure a destructor.
    std::exception_ptr* echecSortie; // what the output threw
    char message[JMSG_LENGTH_MAX];
};

Encodeur* EncodeurDe(j_common_ptr cinfo) {
    return static_cast<Encodeur*>(cinfo->client_data);
}

// libjpeg requires that error_exit never return. The message is formatted before the jump, while
// the error's details are at hand, and EncoderJpeg reads it afterwards.
void QuitterSurErreur(j_common_ptr cinfo) {
    Encodeur* e = EncodeurDe(cinfo);
    (*cinfo->err->format_message)(cinfo, e->message);
    std::longjmp(e->saut, 1);
}

void IgnorerMessage(j_common_ptr, int) {}

// Hands the bytes on; false when the output failed (its exception is kept). The jump back into
// the shim is the caller's, outside this handler.
bool Transmettre(Encodeur* e, std::size_t taille) {
    try {
        e->sortie->ecrire(e->morceau, taille);
    } catch (...) {
        *e->echecSortie = std::current_exception();
        return false;
    }
    e->destination.next_output_byte = e->morceau;
    e->destination.free_in_buffer = kMorceau;
    return true;
}

void InitialiserDestination(j_compress_ptr cinfo) {
    Encodeur* e = EncodeurDe(reinterpret_cast<j_common_ptr>(cinfo));
    e->destination.next_output_byte = e->morceau;
    e->destination.free_in_buffer = kMorceau;
}

// A failure jumps instead of returning FALSE, which libjpeg would take as a request to suspend and
// try again later.
boolean ViderTampon(j_compress_ptr cinfo) {
    Encodeur* e = EncodeurDe(reinterpret_cast<j_common_ptr>(cinfo));
    // libjpeg calls this with the whole piece full, whatever free_in_buffer says.
    if (!Transmettre(e, kMorceau))
        std::longjmp(e->saut, 1);
    return TRUE;
}

void TerminerDestination(j_compress_ptr cinfo) {
    Encodeur* e = EncodeurDe(reinterpret_cast<j_common_ptr>(cinfo));
    // The last piece is usually partial: with 1000000 bytes still free, 1048576 - 1000000 = 48576
    // are handed on.
    if (!Transmettre(e, kMorceau - e->destination.free_in_buffer))
        std::longjmp(e->saut, 1);
}

// The shim: sets its jump point, then every libjpeg call. False when libjpeg or the output
// gave up.
bool Compresser(Encodeur* e, const ZoneOctets* zone, int qualite, const std::uint8_t* app1,
                std::size_t tailleApp1) {
    if (setjmp(e->saut) != 0)
        return false;
    jpeg_compress_struct& cinfo = e->cinfo;
    jpeg_create_compress(&cinfo);
    // Set after jpeg_create_compress, which clears the structure except for err and client_data.
    cinfo.dest = &e->destination;
    cinfo.image_width = static_cast<JDIMENSION>(zone->largeur);
    cinfo.image_height = static_cast<JDIMENSION>(zone->hauteur);
    cinfo.input_components = 3;
    // Lets libjpeg read the rows in their own byte order. It must precede jpeg_set_defaults, which
    // picks the file's colour space from it.
    cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, qualite, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // libjpeg accepts a marker only between jpeg_start_compress and the first row.
    if (tailleApp1 > 0)
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, app1, static_cast<unsigned>(tailleApp1));
    JSAMPROW rangs[kLot];
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y0 = static_cast<int>(cinfo.next_scanline);
        // The last batch may be short: 100 rows go as 32, 32, 32 and 4.
        const int n = std::min(kLot, zone->hauteur - y0);
        for (int i = 0; i < n; ++i)
            rangs[i] = const_cast<JSAMPROW>(zone->ligne(y0 + i));
        jpeg_write_scanlines(&cinfo, rangs, static_cast<JDIMENSION>(n));
        e->sortie->lignesFaites(static_cast<int>(cinfo.next_scanline));
    }
    jpeg_finish_compress(&cinfo);
    return true;
}

// Frees libjpeg's memory on every way out of EncoderJpeg, including an exception thrown by
// lignesFaites. The structure starts zeroed, so this also works if creation itself failed.
struct Liberation {
    Encodeur& e;
    ~Liberation() { jpeg_destroy_compress(&e.cinfo); }
};

// An output into memory.
class SortieMemoire final : public SortieOctets {
public:
    explicit SortieMemoire(OctetsEncodes& octets) : octets_(octets) {}
    void ecrire(const std::uint8_t* octets, std::size_t taille) override {
        std::memcpy(octets_.reserver(taille), octets, taille);
        octets_.avancer(taille);
    }

private:
    OctetsEncodes& octets_;
};

} // namespace

void EncoderJpeg(const ZoneOctets& zone, int qualite, std::span<const std::uint8_t> app1,
                 SortieOctets& sortie) {
    const std::unique_ptr<std::uint8_t[]> morceau(new std::uint8_t[kMorceau]);
    std::exception_ptr echecSortie;
    Encodeur e{};
    // jpeg_std_error fills in the whole error manager, so the two handlers replaced below must be
    // set after it.
    e.cinfo.err = jpeg_std_error(&e.erreurs);
    e.erreurs.error_exit = QuitterSurErreur;
    e.erreurs.emit_message = IgnorerMessage;
    e.cinfo.client_data = &e;
    e.sortie = &sortie;
    e.morceau = morceau.get();
    e.echecSortie = &echecSortie;
    e.destination.init_destination = InitialiserDestination;
    e.destination.empty_output_buffer = ViderTampon;
    e.destination.term_destination = TerminerDestination;
    Liberation liberation{e};
    if (!Compresser(&e, &zone, BornerQualiteJpeg(qualite), app1.data(), app1.size())) {
        // Compresser returns false for both kinds of failure; a kept exception means the output
        // failed, and it goes on to the caller unchanged.
        if (echecSortie)
            std::rethrow_exception(echecSortie);
        throw Erreur(std::string("Ne peut coder l'image en JPEG : ") + e.message);
    }
}

OctetsEncodes EncoderJpeg(const ZoneOctets& zone, int qualite, std::span<const std::uint8_t> app1) {
    OctetsEncodes octets;
    SortieMemoire sortie(octets);
    EncoderJpeg(zone, qualite, app1, sortie);
    return octets;
}

// ---------------------------------------------------------------------------------------------
// PNG (the encoder itself is in EncodagePng.cpp)

OctetsEncodes EncoderPng(const ZoneOctets& zone) {
    OctetsEncodes octets;
    // A first guess of one byte per pixel, to spare early regrowth; the buffer still grows if the
    // PNG needs more.
    octets.reserver(
        static_cast<std::size_t>(zone.largeur) * static_cast<std::size_t>(zone.hauteur) + 4096);
    SortieMemoire sortie(octets);
    EncoderPng(zone, sortie);
    return octets;
}

// ---------------------------------------------------------------------------------------------
// Windows bitmap

namespace {

// Writes the low byte first whatever the machine's order, and moves the caller's pointer on.
void Ecrire16(std::uint8_t*& p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p += 2;
}

void Ecrire32(std::uint8_t*& p, std::uint32_t v) {
    Ecrire16(p, v & 0xFFFFu);
    Ecrire16(p, v >> 16);
}

} // namespace

OctetsEncodes EncoderBmp(const ZoneOctets& zone) {
    constexpr std::uint32_t kEntetes = 14 + 40;
    // Bitmap rows are padded to a multiple of 4 bytes: 5 pixels give (15 + 3) & ~3 = 16. The
    // 64-bit arithmetic lets the size be checked before it is narrowed to the header's 32-bit
    // fields.
    const std::uint64_t ligne = (3 * static_cast<std::uint64_t>(zone.largeur) + 3) & ~3ull;
    const std::uint64_t pixels = ligne * static_cast<std::uint64_t>(zone.hauteur);
    if (pixels + kEntetes > 0xFFFFFFFFull)
        throw Erreur("Image trop grande pour un bitmap Windows");
    const auto total = static_cast<std::size_t>(pixels + kEntetes);

    OctetsEncodes sortie;
    std::uint8_t* p = sortie.reserver(total);
    std::uint8_t* const debut = p;
    // BITMAPFILEHEADER
    *p++ = 'B';
    *p++ = 'M';
    Ecrire32(p, static_cast<std::uint32_t>(total));
    Ecrire32(p, 0);
    Ecrire32(p, kEntetes);
    // BITMAPINFOHEADER: 72 dots per inch, as most programs write.
    Ecrire32(p, 40);
    Ecrire32(p, static_cast<std::uint32_t>(zone.largeur));
    // A positive height declares the rows bottom-up, which is why the loop below starts from the
    // last one.
    Ecrire32(p, static_cast<std::uint32_t>(zone.hauteur));
    Ecrire16(p, 1);
    Ecrire16(p, 24);
    Ecrire32(p, 0); // BI_RGB
    Ecrire32(p, static_cast<std::uint32_t>(pixels));
    // In pixels per metre: 72 / 0.0254 = 2834.6, rounded.
    Ecrire32(p, 2835);
    Ecrire32(p, 2835);
    Ecrire32(p, 0);
    Ecrire32(p, 0);
    const std::size_t utiles = 3 * static_cast<std::size_t>(zone.largeur);
    for (int y = zone.hauteur - 1; y >= 0; --y) {
        std::memcpy(p, zone.ligne(y), utiles);
        // The reserved memory is uninitialised, so the padding has to be written too.
        std::memset(p + utiles, 0, static_cast<std::size_t>(ligne) - utiles);
        p += ligne;
    }
    sortie.avancer(static_cast<std::size_t>(p - debut));
    return sortie;
}

} // namespace zelvane

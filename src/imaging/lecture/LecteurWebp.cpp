/*
 * Decodes a still WebP picture piece by piece and can pull out its EXIF chunk without decoding.
 * LireWebp checks the header and size limits on the first piece, then feeds that same piece to the
 * incremental decoder before reading on. Opaque pictures land directly in the destination rows,
 * while pictures with alpha pass through a BGRA buffer composed after the loop. The EXIF walk runs
 * last, with its own reads by position, so a refused picture never reaches it.
 */
#include "imaging/lecture/LecteurWebp.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include <webp/decode.h>

#include "base/Erreur.h"
#include "imaging/lecture/LimitesExif.h"
#include "imaging/lecture/LimitesImage.h"
#include "imaging/lecture/PixelsLus.h"

namespace zelvane {

namespace {

// Bytes handed to the decoder at a time.
constexpr std::size_t kMorceau = 256 * 1024;

// Little-endian, so 10 02 00 00 (hex) gives 528. The top byte is cast first because, promoted to
// int, a value of 128 or more would be shifted into the sign bit.
std::uint32_t Petit32(const std::uint8_t* o) {
    return o[0] | (o[1] << 8) | (o[2] << 16) | (static_cast<std::uint32_t>(o[3]) << 24);
}

} // namespace

// Looked for among the RIFF chunks without reading their payloads. Some writers put
// "Exif\0\0" before the TIFF structure: it is dropped.
void LireExifWebp(SourceOctets& entree, std::vector<std::uint8_t>& exif) {
    exif.clear();
    std::uint8_t entete[12];
    if (entree.lire(0, entete, sizeof entete) != sizeof entete)
        return;
    // The RIFF size leaves out its own 8-byte header. The sum is made in 64 bits so that a size
    // near 4 GB does not wrap, and the walk stops at the real end of the source if that comes
    // first.
    const std::uint64_t fin =
        std::min<std::uint64_t>(entree.taille(), 8 + std::uint64_t{Petit32(entete + 4)});
    std::uint64_t position = 12;
    for (int n = 0; n < 64 && position + 8 <= fin; ++n) {
        std::uint8_t morceau[8];
        if (entree.lire(position, morceau, 8) != 8)
            return;
        const std::uint32_t taille = Petit32(morceau + 4);
        if (std::memcmp(morceau, "EXIF", 4) == 0) {
            // Six extra bytes leave room for the prefix, and the cap is tested again once it is
            // gone: a 65533-byte payload is kept at 65527 bytes with the prefix, emptied without
            // it.
            if (taille > kOctetsExifMax + 6 || position + 8 + taille > fin)
                return;
            exif.resize(taille);
            if (entree.lire(position + 8, exif.data(), taille) != taille) {
                exif.clear();
                return;
            }
            if (taille >= 6 && std::memcmp(exif.data(), "Exif\0\0", 6) == 0)
                exif.erase(exif.begin(), exif.begin() + 6);
            if (exif.size() > kOctetsExifMax)
                exif.clear();
            return;
        }
        // Chunks are padded to an even length, which their size does not count: a 5-byte payload
        // advances 8 + 5 + 1 = 14.
        position += 8 + std::uint64_t{taille} + (taille & 1);
    }
}

namespace {

// Lets unique_ptr free the decoder on every exit, including the exceptions thrown from the
// decoding loop.
struct SupprimerDecodeur {
    void operator()(WebPIDecoder* d) const { WebPIDelete(d); }
};

std::string Statut(VP8StatusCode statut) {
    switch (statut) {
    case VP8_STATUS_OUT_OF_MEMORY:
        return "Mémoire insuffisante pour décoder cette image WebP";
    case VP8_STATUS_UNSUPPORTED_FEATURE:
        return "Image WebP d'un genre non pris en charge";
    case VP8_STATUS_NOT_ENOUGH_DATA:
        return "Fichier WebP tronqué";
    default:
        return "Image WebP illisible : données corrompues";
    }
}

} // namespace

void LireWebp(SourceOctets& entree, TamponImage& destination, std::vector<std::uint8_t>* exif,
              InfosImage* infos) {
    if (exif != nullptr)
        exif->clear();
    NoterAllocation(kMorceau);
    auto morceau = std::make_unique<std::uint8_t[]>(kMorceau);
    std::size_t lus = entree.lire(0, morceau.get(), kMorceau);
    WebPBitstreamFeatures traits;
    const VP8StatusCode entete = WebPGetFeatures(morceau.get(), lus, &traits);
    if (entete != VP8_STATUS_OK)
        throw Erreur(entete == VP8_STATUS_NOT_ENOUGH_DATA
                         ? "Fichier WebP tronqué"
                         : "Image WebP illisible : en-tête invalide");
    if (traits.has_animation)
        throw Erreur("Image WebP animée : non prise en charge");
    VerifierDimensions(traits.width, traits.height);
    const int w = traits.width;
    const int h = traits.height;
    const bool alpha = traits.has_alpha != 0;
    // With alpha the decoder writes BGRA into a buffer of its own size, composed afterwards.
    const std::size_t ligneBgra = 4 * static_cast<std::size_t>(w);
    // Both buffers exist at once, so their sum is checked before either is allocated: 4000 x 3000
    // pixels take 48 MB of BGRA plus 36 MB of BGR.
    if (alpha &&
        static_cast<std::int64_t>(ligneBgra) * h + OctetsParLigne(w) * h > kMemoireDecodageMax)
        throw Erreur("Image WebP trop gourmande : son décodage demanderait plus de " +
                     std::to_string(kMemoireDecodageMax / 1'000'000) + " Mo de mémoire");
    DimensionnerTampon(destination, w, h);
    std::unique_ptr<std::uint8_t[]> bgra;
    if (alpha) {
        NoterAllocation(ligneBgra * static_cast<std::size_t>(h));
        // Left uninitialised, unlike what make_unique would give. Only the rows the decoder
        // reports as done are read from it.
        bgra.reset(new std::uint8_t[ligneBgra * static_cast<std::size_t>(h)]);
    }

    WebPDecBuffer sortie;
    WebPInitDecBuffer(&sortie);
    sortie.colorspace = alpha ? MODE_BGRA : MODE_BGR;
    // The decoder writes into memory owned here and does not free it. The stride given below
    // includes the row padding.
    sortie.is_external_memory = 1;
    sortie.u.RGBA.rgba = alpha ? bgra.get() : destination.octets();
    sortie.u.RGBA.stride = alpha ? static_cast<int>(ligneBgra) : destination.octetsParLigne();
    sortie.u.RGBA.size = alpha ? ligneBgra * static_cast<std::size_t>(h) : destination.taille();
    // The decoder keeps using `sortie` and the pixels it points to, so it is declared after them
    // and destroyed first. `sortie` must not change while it lives.
    std::unique_ptr<WebPIDecoder, SupprimerDecodeur> decodeur(WebPINewDecoder(&sortie));
    if (decodeur == nullptr)
        throw Erreur("Mémoire insuffisante pour décoder cette image WebP");

    std::uint64_t position = 0;
    VP8StatusCode statut = VP8_STATUS_SUSPENDED;
    while (statut == VP8_STATUS_SUSPENDED) {
        // The decoder still wants data but the source has ended: the status becomes that of a cut
        // file, whose rows may be kept.
        if (lus == 0) {
            statut = VP8_STATUS_NOT_ENOUGH_DATA;
            break;
        }
        if (entree.Annulee()) // a decode nobody wants stops between pieces of the data
            throw DecodageInterrompu();
        // WebPIAppend copies the bytes it is given, so the same buffer can be refilled just after.
        statut = WebPIAppend(decodeur.get(), morceau.get(), lus);
        position += lus;
        lus = entree.lire(position, morceau.get(), kMorceau);
    }
    // A file cut short shows the rows the incremental decoder gave, black below; none at all,
    // or damaged data, is a refusal.
    int derniere = 0;
    if (statut != VP8_STATUS_OK && statut != VP8_STATUS_NOT_ENOUGH_DATA)
        throw Erreur(Statut(statut));
    // `derniere` counts the rows ready from the top. A null return means there are none yet,
    // whatever the status.
    if (WebPIDecGetRGB(decodeur.get(), &derniere, nullptr, nullptr, nullptr) == nullptr)
        derniere = 0;
    derniere = std::clamp(derniere, 0, h);
    // With h = 600, a cut file giving 240 rows keeps rows 0 to 239 and is marked as truncated. A
    // decoder that reports success with rows missing is refused.
    if (derniere == 0 || (statut == VP8_STATUS_OK && derniere < h))
        throw Erreur("Fichier WebP tronqué");
    if (derniere < h && infos != nullptr)
        infos->tronquee = true;

    for (int y = 0; y < h; ++y) {
        std::uint8_t* ligne = destination.ligne(y);
        if (y >= derniere)
            break;
        if (alpha)
            ComposerSurNoir(bgra.get() + ligneBgra * static_cast<std::size_t>(y), ligne, w);
        // An odd width leaves one padding byte the decoder does not write: at 5 pixels, the 15
        // bytes of colour are followed by a zero at index 15.
        if ((w & 1) != 0)
            ligne[3 * static_cast<std::size_t>(w)] = 0;
    }
    Noircir(destination, derniere);
    if (exif != nullptr)
        LireExifWebp(entree, *exif);
}

} // namespace zelvane

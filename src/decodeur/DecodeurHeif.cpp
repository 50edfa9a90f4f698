// A HEIF file's primary image, in the HEIF files' helper: the one program that loads libheif
// and its codecs.
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <libheif/heif.h>

#include "base/Erreur.h"
#include "decodeur/Decodeur.h"
#include "imaging/lecture/GrilleHeif.h"
#include "imaging/lecture/LimitesImage.h"
#include "imaging/lecture/Metadonnees.h"

namespace zelvane {

namespace {

bool SousLePlafond(std::int64_t largeur, std::int64_t hauteur) {
    try {
        VerifierDimensions(largeur, hauteur);
        return true;
    } catch (const Erreur&) {
        return false;
    }
}

// Owners of libheif's objects.
struct LibererContexte {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct LibererPoignee {
    void operator()(heif_image_handle* p) const { heif_image_handle_release(p); }
};
struct LibererImage {
    void operator()(heif_image* i) const { heif_image_release(i); }
};

// The Exif focal lengths of a HEIF file: from its Exif item as libheif finds it (four bytes
// giving the TIFF header's offset, then the block), else from what exiv2 finds in the container.
// The Exif orientation is not taken: libheif applies the container's own transformations.
InfosImage FocalesHeif(heif_image_handle* poignee, const std::uint8_t* octets, std::size_t taille) {
    InfosImage infos;
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_metadata_block_IDs(poignee, "Exif", &id, 1) == 1) {
        const std::size_t longueur = heif_image_handle_get_metadata_size(poignee, id);
        std::vector<std::uint8_t> bloc(longueur);
        if (longueur > 4 &&
            heif_image_handle_get_metadata(poignee, id, bloc.data()).code == heif_error_Ok) {
            const std::size_t decalage = (std::size_t{bloc[0]} << 24) |
                                         (std::size_t{bloc[1]} << 16) |
                                         (std::size_t{bloc[2]} << 8) | bloc[3];
            if (decalage < longueur - 4)
                LireExif(bloc.data() + 4 + decalage, longueur - 4 - decalage, infos);
        }
    }
    if (infos.focale == 0 && infos.focale35 == 0)
        LireFocalesFichier(octets, taille, infos);
    infos.orientation = 0;
    return infos;
}

void LireImagePrincipale(const std::uint8_t* octets, std::size_t taille, Sortie& sortie,
                         std::int64_t pixelsMax) {
    const std::unique_ptr<heif_context, LibererContexte> contexte(heif_context_alloc());
    if (!contexte)
        throw std::bad_alloc();
    // libheif's own side limit is below what the byte cap allows for long panoramas: the cap,
    // checked below, is the one rule for every reader.
    heif_context_set_maximum_image_size_limit(contexte.get(), 1 << 20);
    if (heif_context_read_from_memory_without_copy(contexte.get(), octets, taille, nullptr).code !=
        heif_error_Ok)
        return Refuser(sortie, RefusDecodeur::Illisible);
    heif_image_handle* brute = nullptr;
    if (heif_context_get_primary_image_handle(contexte.get(), &brute).code != heif_error_Ok)
        return Refuser(sortie, RefusDecodeur::Illisible);
    const std::unique_ptr<heif_image_handle, LibererPoignee> poignee(brute);

    // The size as shown (after the container's turns), refused from the header.
    const int largeurAnnoncee = heif_image_handle_get_width(poignee.get());
    const int hauteurAnnoncee = heif_image_handle_get_height(poignee.get());
    if (!SousLePlafond(largeurAnnoncee, hauteurAnnoncee) ||
        std::int64_t{largeurAnnoncee} * hauteurAnnoncee > pixelsMax)
        return Refuser(sortie, RefusDecodeur::TropGrande, largeurAnnoncee, hauteurAnnoncee);

    // A grid whose tiles cannot make the size it claims, or that names one tile over and over:
    // a few hundred bytes would have libheif fill gigabytes.
    if (const auto grille = GrillePrincipale(octets, taille); grille && !GrilleAcceptable(*grille))
        return Refuser(sortie, RefusDecodeur::Illisible);

    const bool alpha = heif_image_handle_has_alpha_channel(poignee.get()) != 0;
    const bool premultiplie = alpha && heif_image_handle_is_premultiplied_alpha(poignee.get());
    heif_image* decodee = nullptr;
    // Default options: the container's rotation, mirror and crop are applied.
    if (heif_decode_image(poignee.get(), &decodee, heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                          nullptr)
            .code != heif_error_Ok)
        return Refuser(sortie, RefusDecodeur::Illisible);
    const std::unique_ptr<heif_image, LibererImage> image(decodee);
    const int largeur = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int hauteur = heif_image_get_height(image.get(), heif_channel_interleaved);
    int pas = 0;
    const std::uint8_t* plan =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &pas);
    const int octetsParPixel = alpha ? 4 : 3;
    if (plan == nullptr || !SousLePlafond(largeur, hauteur) ||
        pas < static_cast<std::int64_t>(largeur) * octetsParPixel)
        return Refuser(sortie, RefusDecodeur::Illisible);

    EnteteReponse entete = NouvelleEntete(ContenuReponse::Pixels);
    entete.largeur = largeur;
    entete.hauteur = hauteur;
    const auto parLigne = static_cast<std::size_t>(OctetsParLigne(largeur));
    entete.octets = parLigne * static_cast<std::size_t>(hauteur);
    const InfosImage infos = FocalesHeif(poignee.get(), octets, taille);
    entete.focale = infos.focale;
    entete.focale35 = infos.focale35;
    entete.facteurCapteur = infos.facteurCapteur;
    std::uint8_t* sortieLignes = sortie.reserver(entete);

    for (int y = 0; y < hauteur; ++y) {
        const std::uint8_t* s = plan + static_cast<std::size_t>(y) * static_cast<std::size_t>(pas);
        std::uint8_t* d = sortieLignes + static_cast<std::size_t>(y) * parLigne;
        if (!alpha || premultiplie) {
            for (int x = 0; x < largeur; ++x, s += octetsParPixel, d += 3) {
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
            }
        } else {
            // Over black: each channel times the opacity, to the nearest.
            for (int x = 0; x < largeur; ++x, s += 4, d += 3) {
                const unsigned a = s[3];
                d[0] = static_cast<std::uint8_t>((s[2] * a + 127) / 255);
                d[1] = static_cast<std::uint8_t>((s[1] * a + 127) / 255);
                d[2] = static_cast<std::uint8_t>((s[0] * a + 127) / 255);
            }
        }
        if (parLigne > static_cast<std::size_t>(largeur) * 3)
            *d = 0;
    }
}

} // namespace

void DecoderHeif(const std::uint8_t* octets, std::size_t taille, Sortie& sortie,
                 std::int64_t pixelsMax) {
    AvecRefusMemoire(sortie, [&] { LireImagePrincipale(octets, taille, sortie, pixelsMax); });
}

} // namespace zelvane

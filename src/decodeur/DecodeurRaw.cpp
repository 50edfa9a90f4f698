// A raw file's JPEG preview, in the raw files' helper: only LibRaw (and exiv2 for the focal
// lengths) is loaded there.
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include <libraw/libraw.h>

#include "decodeur/Decodeur.h"
#include "imaging/lecture/Metadonnees.h"

namespace zelvane {

namespace {

int Borne(std::int64_t valeur) {
    return static_cast<int>(std::min<std::int64_t>(std::max<std::int64_t>(valeur, 0), INT_MAX));
}

// LibRaw's orientation (its flip code) as the Exif orientation that puts the picture upright.
int OrientationExif(int flip) {
    static const int kExif[8] = {1, 2, 4, 3, 5, 8, 6, 7};
    return flip >= 0 && flip < 8 ? kExif[flip] : 1;
}

bool DebutJpeg(const std::uint8_t* octets) {
    return octets[0] == 0xFF && octets[1] == 0xD8;
}

void LireApercu(const std::uint8_t* octets, std::size_t taille, Sortie& sortie) {
    const auto raw = std::make_unique<LibRaw>(LIBRAW_OPIONS_NO_MEMERR_CALLBACK |
                                              LIBRAW_OPIONS_NO_DATAERR_CALLBACK);
    // LibRaw reads its buffer only, despite the pointer's type.
    if (raw->open_buffer(const_cast<std::uint8_t*>(octets), taille) != LIBRAW_SUCCESS)
        return Refuser(sortie, RefusDecodeur::Illisible);

    EnteteReponse entete = NouvelleEntete(ContenuReponse::JpegDansFichier);
    entete.orientation = OrientationExif(raw->imgdata.sizes.flip);
    entete.largeurCapteur = Borne(raw->imgdata.sizes.width);
    entete.hauteurCapteur = Borne(raw->imgdata.sizes.height);
    InfosImage infos;
    LireFocalesFichier(octets, taille, infos);
    entete.focale = infos.focale > 0 ? infos.focale : raw->imgdata.other.focal_len;
    entete.focale35 = infos.focale35;

    // The preview LibRaw chose while reading the file's structure: the largest of its kind.
    // (LibRaw 0.20 lists no other; a preview that is not JPEG is not used.) When it is a JPEG
    // stream lying whole in the file, the program reads it there: no copy goes through here.
    const auto decalage = raw->get_internal_data_pointer()->internal_data.toffset;
    const auto longueur = static_cast<std::uint64_t>(raw->imgdata.thumbnail.tlength);
    if (decalage > 0 && longueur >= 4 && static_cast<std::uint64_t>(decalage) <= taille &&
        longueur <= taille - static_cast<std::uint64_t>(decalage) && DebutJpeg(octets + decalage)) {
        entete.decalageJpeg = static_cast<std::uint64_t>(decalage);
        entete.longueurJpeg = longueur;
        sortie.reserver(entete);
        return;
    }
    // Otherwise LibRaw puts it together.
    if (raw->unpack_thumb() != LIBRAW_SUCCESS)
        return Refuser(sortie, RefusDecodeur::SansApercu);
    const libraw_thumbnail_t& apercu = raw->imgdata.thumbnail;
    if (apercu.tformat != LIBRAW_THUMBNAIL_JPEG || apercu.thumb == nullptr || apercu.tlength < 4 ||
        !DebutJpeg(reinterpret_cast<const std::uint8_t*>(apercu.thumb)))
        return Refuser(sortie, RefusDecodeur::SansApercu);
    entete.contenu = static_cast<std::uint32_t>(ContenuReponse::Jpeg);
    entete.octets = apercu.tlength;
    std::memcpy(sortie.reserver(entete), apercu.thumb, apercu.tlength);
}

} // namespace

void DecoderRaw(const std::uint8_t* octets, std::size_t taille, Sortie& sortie) {
    AvecRefusMemoire(sortie, [&] { LireApercu(octets, taille, sortie); });
}

} // namespace zelvane

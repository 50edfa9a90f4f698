// A raw file's JPEG preview, in the raw files' helper: only LibRaw (and exiv2 for the focal
// lengths) is loaded there.
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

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

// A TIFF-based raw file's directories, read from memory.
class Repertoires {
public:
    Repertoires(const std::uint8_t* octets, std::size_t taille)
        : o_(octets), taille_(taille), gros_(taille >= 2 && octets[0] == 'M') {}
    bool dedans(std::uint64_t p, std::uint64_t n) const { return p <= taille_ && n <= taille_ - p; }
    std::uint32_t mot16(std::uint64_t p) const {
        const std::uint32_t a = o_[p], b = o_[p + 1];
        return gros_ ? (a << 8 | b) : (b << 8 | a);
    }
    std::uint32_t mot32(std::uint64_t p) const {
        return gros_ ? (mot16(p) << 16 | mot16(p + 2)) : (mot16(p + 2) << 16 | mot16(p));
    }
    // The first value of an entry (SHORT or LONG), and where its values lie.
    std::uint32_t valeur(std::uint64_t entree) const {
        return mot16(entree + 2) == 3 ? mot16(entree + 8) : mot32(entree + 8);
    }

private:
    const std::uint8_t* o_;
    std::size_t taille_;
    bool gros_;
};

// A file LibRaw will not open, for one because it was cut short after its preview (a download
// stopped half-way): the longest JPEG stream lying whole in the file among the directories' single
// strips and Exif thumbnails (IFD0 and its chain, their sub-images), with IFD0's orientation; the
// sensor's size is not known.
void LireApercuSeul(const std::uint8_t* octets, std::size_t taille, Sortie& sortie) {
    const Repertoires r(octets, taille);
    if (taille < 8 ||
        !((octets[0] == 'I' && octets[1] == 'I') || (octets[0] == 'M' && octets[1] == 'M')))
        return Refuser(sortie, RefusDecodeur::Illisible);
    std::uint64_t meilleur = 0, longueur = 0;
    int orientation = 1;
    std::vector<std::uint32_t> aLire{r.mot32(4)}, lus;
    while (!aLire.empty() && lus.size() < 64) {
        const std::uint32_t ifd = aLire.back();
        aLire.pop_back();
        if (!r.dedans(ifd, 2) || std::find(lus.begin(), lus.end(), ifd) != lus.end())
            continue;
        lus.push_back(ifd);
        const std::uint32_t n = r.mot16(ifd);
        if (!r.dedans(ifd + 2, 12 * std::uint64_t{n} + 4))
            continue;
        std::uint64_t debut = 0, octetsFlux = 0, vignette = 0, octetsVignette = 0;
        for (std::uint32_t e = 0; e < n; ++e) {
            const std::uint64_t entree = ifd + 2 + 12 * std::uint64_t{e};
            const std::uint32_t tag = r.mot16(entree), nombre = r.mot32(entree + 4);
            if (tag == 0x0111 && nombre == 1)
                debut = r.valeur(entree);
            else if (tag == 0x0117 && nombre == 1)
                octetsFlux = r.valeur(entree);
            else if (tag == 0x0201)
                vignette = r.valeur(entree);
            else if (tag == 0x0202)
                octetsVignette = r.valeur(entree);
            else if (tag == 0x0112 && lus.size() == 1)
                orientation = static_cast<int>(r.valeur(entree));
            else if (tag == 0x014A) {
                const std::uint64_t ou = nombre == 1 ? entree + 8 : r.mot32(entree + 8);
                for (std::uint32_t i = 0; i < nombre && i < 16 && r.dedans(ou + 4 * i, 4); ++i)
                    aLire.push_back(r.mot32(ou + 4 * i));
            }
        }
        for (const auto& [d, l] :
             {std::pair{debut, octetsFlux}, std::pair{vignette, octetsVignette}})
            if (l > longueur && l >= 4 && r.dedans(d, l) && DebutJpeg(octets + d)) {
                meilleur = d;
                longueur = l;
            }
        aLire.push_back(r.mot32(ifd + 2 + 12 * std::uint64_t{n}));
    }
    if (longueur == 0)
        return Refuser(sortie, RefusDecodeur::Illisible);
    EnteteReponse entete = NouvelleEntete(ContenuReponse::JpegDansFichier);
    entete.orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
    InfosImage infos;
    LireFocalesFichier(octets, taille, infos);
    entete.focale = infos.focale;
    entete.focale35 = infos.focale35;
    entete.facteurCapteur = infos.facteurCapteur;
    entete.decalageJpeg = meilleur;
    entete.longueurJpeg = longueur;
    entete.drapeaux = kApercuSeul;
    sortie.reserver(entete);
}

void LireApercu(const std::uint8_t* octets, std::size_t taille, Sortie& sortie) {
    const auto raw = std::make_unique<LibRaw>(LIBRAW_OPIONS_NO_MEMERR_CALLBACK |
                                              LIBRAW_OPIONS_NO_DATAERR_CALLBACK);
    // LibRaw reads its buffer only, despite the pointer's type.
    if (raw->open_buffer(const_cast<std::uint8_t*>(octets), taille) != LIBRAW_SUCCESS)
        return LireApercuSeul(octets, taille, sortie);

    EnteteReponse entete = NouvelleEntete(ContenuReponse::JpegDansFichier);
    entete.orientation = OrientationExif(raw->imgdata.sizes.flip);
    entete.largeurCapteur = Borne(raw->imgdata.sizes.width);
    entete.hauteurCapteur = Borne(raw->imgdata.sizes.height);
    InfosImage infos;
    LireFocalesFichier(octets, taille, infos);
    entete.focale = infos.focale > 0 ? infos.focale : raw->imgdata.other.focal_len;
    entete.focale35 = infos.focale35;
    entete.facteurCapteur = infos.facteurCapteur;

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

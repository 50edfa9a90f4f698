#include "imaging/lecture/LecteurPng.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <string>

#include <png.h>

#include "base/Erreur.h"
#include "imaging/lecture/LimitesExif.h"
#include "imaging/lecture/LimitesImage.h"
#include "imaging/lecture/PixelsLus.h"

namespace zelvane {

namespace {

// Bytes read from the source at a time: libpng asks for a few bytes or one chunk's piece.
constexpr std::size_t kTamponSource = 64 * 1024;

// What libpng's callbacks need, in one plain structure: the shims below keep nothing with a
// destructor in the frames a longjmp crosses.
struct LecturePng {
    png_structp png;
    png_infop info;
    SourceOctets* entree;
    std::uint64_t position; // of the next byte taken from the source
    std::uint8_t* tampon;   // kTamponSource bytes
    std::size_t debut;      // first unread byte of the buffer
    std::size_t fin;        // bytes in the buffer
    bool epuisee;           // the file ended before libpng had what it asked for
    // Rows inflated (those of every pass), and how many the picture has: once they are all in,
    // nothing more is read (see LireOctets).
    std::uint64_t inflatees;
    std::uint64_t attendues;
    bool lignesFinies; // stopped there: every row was in
    char message[256];
};

LecturePng* LectureDe(png_structp png) {
    return static_cast<LecturePng*>(png_get_io_ptr(png));
}

// After the last row libpng inflates whatever compressed data follows it, to the end of the
// stream, before it returns that row, without a look at the decode being given up: a forged file
// makes that as long as it likes. Once every row is in, a read is that trailer's, and refused.
void LireOctets(png_structp png, png_bytep destination, png_size_t n) {
    LecturePng* l = LectureDe(png);
    if (l->attendues > 0 && l->inflatees >= l->attendues) {
        l->lignesFinies = true;
        png_error(png, "rows complete");
    }
    while (n > 0) {
        if (l->debut == l->fin) {
            l->fin = l->entree->lire(l->position, l->tampon, kTamponSource);
            l->position += l->fin;
            l->debut = 0;
            if (l->fin == 0) {
                l->epuisee = true;
                png_error(png, "end of file");
            }
        }
        const std::size_t pris = std::min(n, l->fin - l->debut);
        std::memcpy(destination, l->tampon + l->debut, pris);
        l->debut += pris;
        destination += pris;
        n -= pris;
    }
}

// libpng's error handler must not return: its message is kept and the shim's jump point taken.
void Echouer(png_structp png, png_const_charp message) {
    auto* l = static_cast<LecturePng*>(png_get_error_ptr(png));
    std::snprintf(l->message, sizeof l->message, "%s", message);
    png_longjmp(png, 1);
}

// Damaged ancillary chunks and the like: the picture is shown without a word.
void Ignorer(png_structp, png_const_charp) {}

// Called by libpng for each row once inflated and transformed, before it lands in its row.
void CompterLigne(png_structp png, png_row_infop, png_bytep) {
    ++LectureDe(png)->inflatees;
}

// Rows of the passes (one, or Adam7's seven) that carry pixels; libpng skips the others.
std::uint64_t LignesDesPasses(std::uint32_t largeur, std::uint32_t hauteur, int passes) {
    if (passes == 1)
        return hauteur;
    std::uint64_t n = 0;
    for (int passe = 0; passe < 7; ++passe)
        if (PNG_PASS_COLS(largeur, passe) > 0)
            n += PNG_PASS_ROWS(hauteur, passe);
    return n;
}

// Adam7's passes made whole by `lignes` inflated rows (0 to 7).
int PassesCompletes(std::uint32_t largeur, std::uint32_t hauteur, std::uint64_t lignes) {
    int passe = 0;
    for (; passe < 7; ++passe) {
        const std::uint64_t rangs =
            PNG_PASS_COLS(largeur, passe) > 0 ? PNG_PASS_ROWS(hauteur, passe) : 0;
        if (lignes < rangs)
            break;
        lignes -= rangs;
    }
    return passe;
}

// What `passes` complete passes of Adam7 give: each pixel takes the value of the one of the top
// left of its cell in their grid (8 x 8 after the first pass, 1 x 2 after the sixth), the only
// one they set. `lignes` are rows of `octets` bytes per pixel; cells' own pixels stay.
void EtendrePasses(png_bytep* lignes, int largeur, int hauteur, int octets, int passes) {
    static constexpr int kLargeurCase[7] = {8, 4, 4, 2, 2, 1, 1};
    static constexpr int kHauteurCase[7] = {8, 8, 4, 4, 2, 2, 1};
    const int lc = kLargeurCase[passes - 1];
    const int hc = kHauteurCase[passes - 1];
    const auto largeurOctets = static_cast<std::size_t>(largeur) * static_cast<std::size_t>(octets);
    for (int y = 0; y < hauteur; ++y) {
        png_bytep ligne = lignes[y];
        if (y % hc != 0) {
            std::memcpy(ligne, lignes[y - y % hc], largeurOctets);
            continue;
        }
        for (int x = 0; x < largeur; ++x)
            if (x % lc != 0)
                std::memcpy(ligne + static_cast<std::size_t>(x) * octets,
                            ligne + static_cast<std::size_t>(x - x % lc) * octets,
                            static_cast<std::size_t>(octets));
    }
}

bool LireEntete(LecturePng* l) {
    if (setjmp(png_jmpbuf(l->png)) != 0)
        return false;
    png_read_info(l->png, l->info);
    return true;
}

// The transformations to 8-bit BGR or BGRA; returns the channels per pixel, 0 on failure.
int Preparer(LecturePng* l) {
    if (setjmp(png_jmpbuf(l->png)) != 0)
        return 0;
    png_structp png = l->png;
    const int type = png_get_color_type(png, l->info);
    if (type == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (type == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, l->info) < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, l->info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    png_set_scale_16(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_set_read_user_transform_fn(png, CompterLigne);
    png_read_update_info(png, l->info);
    return png_get_channels(png, l->info);
}

// Every pass over every row. `lignes` are where each row goes: the store's rows, or the rows of
// a BGRA buffer when the picture has alpha.
bool LireLignes(LecturePng* l, png_bytep* lignes, int hauteur, int passes) {
    if (setjmp(png_jmpbuf(l->png)) != 0)
        return false;
    for (int passe = 0; passe < passes; ++passe)
        for (int y = 0; y < hauteur; ++y) {
            // A decode nobody wants stops between batches of rows.
            if (y % 32 == 0 && l->entree->Annulee())
                throw DecodageInterrompu();
            png_read_row(l->png, lignes[y], nullptr);
        }
    return true;
}

} // namespace

// Walks the chunks' headers from the start of the file without reading their data. libpng's
// png_read_end would inflate whatever compressed data follows the last row, which a forged file
// makes as long as it likes.
void LireExifPng(SourceOctets& entree, std::vector<std::uint8_t>& exif) {
    exif.clear();
    constexpr std::size_t kFenetre = 64 * 1024;
    constexpr int kChunksMax = 200'000;
    std::vector<std::uint8_t> fenetre(kFenetre);
    std::uint64_t debutFenetre = 0, finFenetre = 0;
    std::uint64_t position = 8;
    for (int n = 0; n < kChunksMax && position + 8 <= entree.taille(); ++n) {
        if (position < debutFenetre || position + 8 > finFenetre) {
            debutFenetre = position;
            finFenetre = position + entree.lire(position, fenetre.data(), kFenetre);
            if (finFenetre < position + 8)
                return;
        }
        const std::uint8_t* entete = fenetre.data() + (position - debutFenetre);
        const std::uint32_t longueur =
            (std::uint32_t{entete[0]} << 24) | (entete[1] << 16) | (entete[2] << 8) | entete[3];
        if (std::memcmp(entete + 4, "IEND", 4) == 0)
            return;
        if (std::memcmp(entete + 4, "eXIf", 4) == 0) {
            if (longueur > kOctetsExifMax)
                return;
            exif.resize(longueur);
            if (entree.lire(position + 8, exif.data(), longueur) != longueur)
                exif.clear();
            return;
        }
        position += 12 + std::uint64_t{longueur};
    }
}

namespace {

// An eXIf before the pixels, as libpng kept it; one a JPEG could not carry is absent.
void CopierExif(LecturePng* l, std::vector<std::uint8_t>* exif) {
    if (exif == nullptr)
        return;
    png_uint_32 n = 0;
    png_bytep octets = nullptr;
    if (png_get_eXIf_1(l->png, l->info, &n, &octets) != 0 && octets != nullptr &&
        n <= kOctetsExifMax)
        exif->assign(octets, octets + n);
}

struct Liberation {
    LecturePng& l;
    ~Liberation() { png_destroy_read_struct(&l.png, &l.info, nullptr); }
};

std::string Explication(const LecturePng& l) {
    if (l.epuisee)
        return "Fichier PNG tronqué";
    return std::string("Image PNG illisible (") + l.message + ")";
}

} // namespace

void LirePng(SourceOctets& entree, TamponImage& destination, std::vector<std::uint8_t>* exif,
             InfosImage* infos) {
    if (exif != nullptr)
        exif->clear();
    auto tampon = std::make_unique<std::uint8_t[]>(kTamponSource);
    NoterAllocation(kTamponSource);
    LecturePng l{};
    l.entree = &entree;
    l.tampon = tampon.get();
    l.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &l, Echouer, Ignorer);
    if (l.png == nullptr)
        throw Erreur("Mémoire insuffisante pour décoder cette image PNG");
    Liberation liberation{l};
    l.info = png_create_info_struct(l.png);
    if (l.info == nullptr)
        throw Erreur("Mémoire insuffisante pour décoder cette image PNG");
    png_set_read_fn(l.png, &l, LireOctets);
    // The compressed data is taken a kilobyte at a time (libpng takes up to 8): a file cut short
    // shows every row its bytes hold but the last kilobyte's.
    png_set_compression_buffer_size(l.png, 1024);
    // Text and profile chunks are held whole by libpng: a few megabytes are plenty.
    png_set_chunk_malloc_max(l.png, 8'000'000);

    if (!LireEntete(&l))
        throw Erreur(Explication(l));
    CopierExif(&l, exif);
    const std::int64_t largeur = png_get_image_width(l.png, l.info);
    const std::int64_t hauteur = png_get_image_height(l.png, l.info);
    VerifierDimensions(largeur, hauteur);
    // Deflate packs at most 1032 bytes into one: a file shorter than its rows over that is cut
    // or forged, and refused before anything is allocated.
    const std::int64_t brut =
        hauteur * (static_cast<std::int64_t>(png_get_rowbytes(l.png, l.info)) + 1);
    if (static_cast<std::uint64_t>(brut / 1032) > entree.taille())
        throw Erreur("Image PNG de " + std::to_string(largeur) + " x " + std::to_string(hauteur) +
                     " pixels dans " + std::to_string(entree.taille()) +
                     " octets : fichier anormal, refusé");
    const int canaux = Preparer(&l);
    if (canaux != 3 && canaux != 4)
        throw Erreur(Explication(l));
    const int passes = png_set_interlace_handling(l.png);
    l.attendues = LignesDesPasses(static_cast<std::uint32_t>(largeur),
                                  static_cast<std::uint32_t>(hauteur), passes);

    DimensionnerTampon(destination, largeur, hauteur);
    const int w = static_cast<int>(largeur);
    const int h = static_cast<int>(hauteur);
    // Rows with alpha go through a BGRA buffer: one row, or the whole picture when interlaced
    // (every pass adds pixels to every row).
    std::unique_ptr<std::uint8_t[]> bgra;
    const std::size_t ligneBgra = 4 * static_cast<std::size_t>(w);
    if (canaux == 4) {
        const std::size_t rangs = passes > 1 ? static_cast<std::size_t>(h) : 1;
        if (static_cast<std::int64_t>(ligneBgra * rangs) +
                static_cast<std::int64_t>(destination.taille()) >
            kMemoireDecodageMax)
            throw Erreur("Image PNG trop gourmande : son décodage demanderait plus de " +
                         std::to_string(kMemoireDecodageMax / 1'000'000) + " Mo de mémoire");
        NoterAllocation(ligneBgra * rangs);
        bgra.reset(new std::uint8_t[ligneBgra * rangs]);
    }
    // A file cut short shows the rows it held whole, or what its complete passes give; nothing
    // decoded at all is a refusal.
    const auto coupe = [&] {
        if (l.lignesFinies)
            return false;
        if (!l.epuisee)
            throw Erreur(Explication(l));
        if (infos != nullptr)
            infos->tronquee = true;
        return true;
    };
    std::vector<png_bytep> lignes(static_cast<std::size_t>(h));
    if (canaux == 4 && passes == 1) {
        // One row at a time, composed as it comes.
        for (int y = 0; y < h; ++y) {
            png_bytep ligne = bgra.get();
            if (!LireLignes(&l, &ligne, 1, 1) && coupe()) {
                if (y == 0)
                    throw Erreur(Explication(l));
                Noircir(destination, y);
                break;
            }
            ComposerSurNoir(bgra.get(), destination.ligne(y), w);
        }
    } else {
        for (int y = 0; y < h; ++y)
            lignes[static_cast<std::size_t>(y)] =
                canaux == 4 ? bgra.get() + ligneBgra * static_cast<std::size_t>(y)
                            : destination.ligne(y);
        if (!LireLignes(&l, lignes.data(), h, passes) && coupe()) {
            const auto faites = static_cast<int>(l.inflatees);
            if (passes == 1) {
                if (faites == 0)
                    throw Erreur(Explication(l));
                Noircir(destination, faites);
            } else {
                const int completes = PassesCompletes(static_cast<std::uint32_t>(w),
                                                      static_cast<std::uint32_t>(h), l.inflatees);
                if (completes == 0)
                    throw Erreur(Explication(l));
                EtendrePasses(lignes.data(), w, h, canaux, completes);
            }
        }
        if (canaux == 4)
            for (int y = 0; y < h; ++y)
                ComposerSurNoir(lignes[static_cast<std::size_t>(y)], destination.ligne(y), w);
    }
    if ((w & 1) != 0)
        for (int y = 0; y < h; ++y)
            destination.ligne(y)[3 * static_cast<std::size_t>(w)] = 0;
    if (exif != nullptr && exif->empty())
        LireExifPng(entree, *exif);
}

} // namespace zelvane

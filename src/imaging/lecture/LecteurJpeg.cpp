#include "imaging/lecture/LecteurJpeg.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <jpeglib.h>
// jerror.h after jpeglib.h: it gives the message codes as an enum.
#include <jerror.h>

#include "base/Erreur.h"
#include "imaging/TamponImage.h"
#include "imaging/lecture/LimitesImage.h"

namespace zelvane {

namespace {

// Rows handed to libjpeg per call: two MCU rows of the common 4:2:0 sampling.
constexpr JDIMENSION kLot = 32;
// Bytes read from the source at a time.
constexpr std::size_t kTamponSource = 64 * 1024;
constexpr int kFinImage = 0xD9;

struct TableauBlocs;

// ZELVANE_UN_SEUL_DECODEUR (any value) keeps every picture to one decoder, for side-by-side
// timing.
std::atomic<std::size_t> seuilDeuxDecodeurs{
    std::getenv("ZELVANE_UN_SEUL_DECODEUR") == nullptr ? kSeuilDeuxDecodeurs : ~std::size_t{0}};
std::atomic<int> ligneImposee{-1};

// What the two decoders of one picture share (see RegleDeuxDecodeurs). The top one asks for its
// rows below `limite`, the bottom one moves `limite` up to where it stopped skipping, if the top
// one has not asked for that row yet, and decodes from there. Both under `verrou`; `entamees`
// is also read without it, as a hint, while the bottom one skips.
struct Partage {
    enum class Issue { EnCours, Faite, Abandonnee };
    std::mutex verrou;
    std::condition_variable fin;
    JDIMENSION hauteur = 0;
    JDIMENSION limite = 0;               // first row of the bottom decoder (hauteur: none yet)
    std::atomic<JDIMENSION> entamees{0}; // rows the top decoder asked libjpeg for
    Issue issue = Issue::EnCours;
    bool tronquee = false;          // the bottom decoder's verdict, once Faite
    bool prise = false;             // the top decoder left the rows from `limite` to it
    std::atomic<bool> arret{false}; // the top decoder no longer wants it
};

// Everything libjpeg's callbacks need, in one plain structure: the shims below keep nothing
// with a destructor in the frames a longjmp crosses.
struct Decodeur {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr erreurs;
    jpeg_progress_mgr progression;
    jpeg_source_mgr source;
    SourceOctets* entree;   // what the source manager reads from
    std::uint64_t position; // of the next byte read from it
    JOCTET* tampon;         // kTamponSource bytes, in libjpeg's permanent pool
    std::jmp_buf saut;
    int code;                 // msg_code of libjpeg's fatal error
    int parametre;            // its first numeric parameter
    long budget;              // libjpeg's memory limit for this picture
    bool tropDeScans;         // stopped by the scan limit
    bool finDesDonnees;       // the data ran out: from here on libjpeg decodes nothing but zeros
    bool sourceEpuisee;       // the bytes ran out before an end-of-image marker
    bool donneesCoupees;      // the entropy decoder lacked data at an end-of-image marker
    bool unePasse;            // a single scan: rows come out as the data is read
    bool interrompu;          // the decode was given up (SourceOctets::Annulee)
    unsigned composantesVues; // components that appeared in some scan, one bit each
    char message[JMSG_LENGTH_MAX];
    TableauBlocs* tableaux;         // the coefficient arrays, ours (see DemanderTableauBlocs)
    jpeg_memory_mgr origine;        // libjpeg's own memory methods, for everything else
    bool anneau;                    // the arrays as rings of a few rows (see LireReduite)
    const AvisLignes* lignesFinies; // told as rows are final, when set
    const std::atomic<bool>* arret; // a bottom decoder stops once this is set
};

Decodeur* DecodeurDe(j_common_ptr cinfo) {
    return static_cast<Decodeur*>(cinfo->client_data);
}

// libjpeg's error_exit must not return: keep its message and jump back into the shim that set
// the jump point. The C++ exception is raised there, outside libjpeg's frames.
void QuitterSurErreur(j_common_ptr cinfo) {
    Decodeur* d = DecodeurDe(cinfo);
    (*cinfo->err->format_message)(cinfo, d->message);
    d->code = cinfo->err->msg_code;
    d->parametre = cinfo->err->msg_parm.i[0];
    std::longjmp(d->saut, 1);
}

// Warnings (corrupt data, premature end) are not fatal: the part that decoded is shown. They
// are counted, never printed, and the end of the data is noted to stop decoding early: either
// the bytes ran out, or the coded data stopped at the end-of-image marker. (A stop at any other
// marker may be followed by more data after a restart marker.)
void NoterMessage(j_common_ptr cinfo, int niveau) {
    if (niveau >= 0)
        return; // trace messages
    cinfo->err->num_warnings++;
    const int code = cinfo->err->msg_code;
    Decodeur* d = DecodeurDe(cinfo);
    // A Huffman decoder warns of a marker only when it needs bits it does not have: the data
    // was cut, not merely missing its end marker.
    const bool coupee = code == JWRN_HIT_MARKER &&
                        reinterpret_cast<j_decompress_ptr>(cinfo)->unread_marker == kFinImage;
    d->donneesCoupees = d->donneesCoupees || coupee;
    if (code == JWRN_JPEG_EOF || coupee)
        d->finDesDonnees = true;
}

// Called for every MCU row absorbed: the scan counter of a progressive file is checked there.
// The components of the scan being read are noted, to tell a multi-scan file cut between scans.
void SuivreProgression(j_common_ptr cinfo) {
    const auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    Decodeur* d = DecodeurDe(cinfo);
    // Also called for each batch of rows read out: a decode nobody wants stops here.
    if (d->entree->Annulee() ||
        (d->arret != nullptr && d->arret->load(std::memory_order_relaxed))) {
        d->interrompu = true;
        std::longjmp(d->saut, 1);
    }
    if (dinfo->input_scan_number > kScansMaxJpeg) {
        d->tropDeScans = true;
        std::longjmp(d->saut, 1);
    }
    for (int i = 0; i < dinfo->comps_in_scan; ++i)
        d->composantesVues |= 1u << (dinfo->cur_comp_info[i]->component_index & 31);
}

// A progressive file keeps every coefficient of the picture until its last scan: 128 bytes
// per 8 x 8 block of each component, 107 MB for an 18 MP photo in 4:4:4. libjpeg's memory
// manager takes that from malloc in ordinary pages and clears it row by row as it is first
// reached; here it is a BlocMemoire instead, in huge pages that come cleared from the system
// and are faulted in on the second core, while the first absorbs the scans. Everything else
// stays with libjpeg's own manager, whose methods are kept in `origine`.
struct TableauBlocs {
    BlocMemoire bloc;
    std::vector<JBLOCKROW> rangs; // one pointer per row of blocks, once realised
    JDIMENSION blocsParRang;
    JDIMENSION nombreRangs;
    JDIMENSION accesMax; // rows asked for at once, at most
    TableauBlocs* suivant;
};

std::size_t OctetsTableau(const TableauBlocs& t) {
    return std::size_t{t.blocsParRang} * t.nombreRangs * sizeof(JBLOCK);
}

void LibererTableaux(Decodeur* d) {
    while (d->tableaux != nullptr)
        delete std::exchange(d->tableaux, d->tableaux->suivant);
}

jvirt_barray_ptr DemanderTableauBlocs(j_common_ptr cinfo, int reserve, boolean zero,
                                      JDIMENSION blocsParRang, JDIMENSION nombreRangs,
                                      JDIMENSION accesMax) {
    Decodeur* d = DecodeurDe(cinfo);
    if (reserve != JPOOL_IMAGE) // refused there, as it always was
        return (*d->origine.request_virt_barray)(cinfo, reserve, zero, blocsParRang, nombreRangs,
                                                 accesMax);
    auto* t = new (std::nothrow) TableauBlocs{{}, {}, blocsParRang, nombreRangs, accesMax, nullptr};
    if (t == nullptr)
        ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
    t->suivant = d->tableaux;
    d->tableaux = t;
    return reinterpret_cast<jvirt_barray_ptr>(t);
}

// Every array is held whole in memory, within the picture's budget as libjpeg's manager holds
// it (beyond, it would need a backing store, which it does not have either). Cleared: rows no
// scan reached read as zero coefficients, as libjpeg's pre-zeroed arrays do.
void RealiserTableaux(j_common_ptr cinfo) {
    Decodeur* d = DecodeurDe(cinfo);
    (*d->origine.realize_virt_arrays)(cinfo);
    std::size_t total = 0;
    for (const TableauBlocs* t = d->tableaux; t != nullptr; t = t->suivant)
        if (t->rangs.empty())
            total += OctetsTableau(*t);
    if (total > static_cast<std::size_t>(std::max(0L, cinfo->mem->max_memory_to_use)))
        ERREXIT(cinfo, JERR_NO_BACKING_STORE);
    bool manque = false;
    for (TableauBlocs* t = d->tableaux; t != nullptr && !manque; t = t->suivant) {
        if (!t->rangs.empty() || t->nombreRangs == 0 || t->blocsParRang == 0)
            continue;
        try {
            // A ring: row r is held in row r mod `tenus`, the rows themselves cleared once.
            const JDIMENSION tenus =
                d->anneau ? std::min(t->nombreRangs, 2 * t->accesMax) : t->nombreRangs;
            t->rangs.resize(t->nombreRangs);
            t->bloc = BlocMemoire(std::size_t{t->blocsParRang} * tenus * sizeof(JBLOCK), true);
            auto* blocs = reinterpret_cast<JBLOCKROW>(t->bloc.octets());
            for (JDIMENSION r = 0; r < t->nombreRangs; ++r)
                t->rangs[r] = blocs + std::size_t{r % tenus} * t->blocsParRang;
        } catch (const std::bad_alloc&) {
            t->rangs.clear();
            manque = true;
        }
    }
    if (manque)
        ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
}

JBLOCKARRAY AccederTableauBlocs(j_common_ptr cinfo, jvirt_barray_ptr p, JDIMENSION debut,
                                JDIMENSION nombre, boolean) {
    auto* t = reinterpret_cast<TableauBlocs*>(p);
    if (t->rangs.empty() || nombre > t->accesMax || debut > t->nombreRangs ||
        nombre > t->nombreRangs - debut)
        ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
    return t->rangs.data() + debut;
}

void LibererReserve(j_common_ptr cinfo, int reserve) {
    Decodeur* d = DecodeurDe(cinfo);
    if (reserve == JPOOL_IMAGE)
        LibererTableaux(d);
    (*d->origine.free_pool)(cinfo, reserve);
}

void DetruireMemoire(j_common_ptr cinfo) {
    Decodeur* d = DecodeurDe(cinfo);
    LibererTableaux(d);
    (*d->origine.self_destruct)(cinfo);
}

void PrendreTableaux(Decodeur* d) {
    jpeg_memory_mgr* m = d->cinfo.mem;
    d->origine = *m;
    m->request_virt_barray = DemanderTableauBlocs;
    m->realize_virt_arrays = RealiserTableaux;
    m->access_virt_barray = AccederTableauBlocs;
    m->free_pool = LibererReserve;
    m->self_destruct = DetruireMemoire;
}

// The source manager: the input read kTamponSource bytes at a time, so that the file is never
// held whole. When the bytes run out it gives a false end-of-image marker, as libjpeg's own
// sources do.
void InitialiserSource(j_decompress_ptr) {}
void TerminerSource(j_decompress_ptr) {}

boolean RemplirSource(j_decompress_ptr cinfo) {
    Decodeur* d = DecodeurDe(reinterpret_cast<j_common_ptr>(cinfo));
    std::size_t lus = d->entree->lire(d->position, d->tampon, kTamponSource);
    d->position += lus;
    if (lus == 0) {
        d->sourceEpuisee = true;
        WARNMS(cinfo, JWRN_JPEG_EOF);
        d->tampon[0] = 0xFF;
        d->tampon[1] = kFinImage;
        lus = 2;
    }
    d->source.next_input_byte = d->tampon;
    d->source.bytes_in_buffer = lus;
    return TRUE;
}

// Large segments (thumbnails, metadata) are skipped without being read.
void SauterSource(j_decompress_ptr cinfo, long n) {
    if (n <= 0)
        return;
    Decodeur* d = DecodeurDe(reinterpret_cast<j_common_ptr>(cinfo));
    const auto saut = static_cast<std::size_t>(n);
    if (saut <= d->source.bytes_in_buffer) {
        d->source.next_input_byte += saut;
        d->source.bytes_in_buffer -= saut;
        return;
    }
    d->position += saut - d->source.bytes_in_buffer;
    d->source.bytes_in_buffer = 0;
}

// The three shims: each sets its jump point before calling libjpeg and returns false when
// libjpeg gave up (the reason is then in the Decodeur).

bool Ouvrir(Decodeur* d) {
    if (setjmp(d->saut) != 0)
        return false;
    jpeg_create_decompress(&d->cinfo);
    PrendreTableaux(d);
    // Header and tables only, until the picture's size sets the limit.
    d->cinfo.mem->max_memory_to_use = kMemoireDecodageMax - kOctetsImageMax;
    d->cinfo.progress = &d->progression;
    d->tampon = static_cast<JOCTET*>((*d->cinfo.mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(&d->cinfo), JPOOL_PERMANENT, kTamponSource));
    NoterAllocation(kTamponSource);
    d->source.init_source = InitialiserSource;
    d->source.fill_input_buffer = RemplirSource;
    d->source.skip_input_data = SauterSource;
    d->source.resync_to_restart = jpeg_resync_to_restart;
    d->source.term_source = TerminerSource;
    d->cinfo.src = &d->source;
    // The Exif block rides in APP1: libjpeg keeps it while reading the header (up to a marker's
    // 65533 bytes), so the file is read once.
    jpeg_save_markers(&d->cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&d->cinfo, TRUE);
    return true;
}

bool Demarrer(Decodeur* d, J_COLOR_SPACE sortie) {
    if (setjmp(d->saut) != 0)
        return false;
    d->cinfo.mem->max_memory_to_use = d->budget;
    d->cinfo.out_color_space = sortie;
    d->unePasse = !jpeg_has_multiple_scans(&d->cinfo);
    jpeg_start_decompress(&d->cinfo);
    return true;
}

// Inverted CMYK (stored values are 255 - ink, as image editors write them) to BGR: each colour
// is its stored value times the stored black, over 255, rounded to nearest.
void CmykVersBgr(const JSAMPLE* cmyk, std::uint8_t* bgr, JDIMENSION largeur) {
    for (JDIMENSION x = 0; x < largeur; ++x, cmyk += 4, bgr += 3) {
        const unsigned k = cmyk[3];
        bgr[0] = static_cast<std::uint8_t>((cmyk[2] * k + 127) / 255);
        bgr[1] = static_cast<std::uint8_t>((cmyk[1] * k + 127) / 255);
        bgr[2] = static_cast<std::uint8_t>((cmyk[0] * k + 127) / 255);
    }
}

// One batch of rows into the store, from the current output row on: `n` at most, fewer at the
// end of the data. Returns how many libjpeg gave.
JDIMENSION LireLot(jpeg_decompress_struct& cinfo, TamponImage* destination, JDIMENSION n,
                   JSAMPARRAY tamponCmyk) {
    const JDIMENSION largeur = cinfo.output_width;
    const JDIMENSION y0 = cinfo.output_scanline;
    JSAMPROW rangs[kLot];
    for (JDIMENSION i = 0; i < n; ++i)
        rangs[i] =
            tamponCmyk != nullptr ? tamponCmyk[i] : destination->ligne(static_cast<int>(y0 + i));
    const JDIMENSION lues = jpeg_read_scanlines(&cinfo, rangs, n);
    for (JDIMENSION i = 0; i < lues; ++i) {
        std::uint8_t* ligne = destination->ligne(static_cast<int>(y0 + i));
        if (tamponCmyk != nullptr)
            CmykVersBgr(tamponCmyk[i], ligne, largeur);
        if ((largeur & 1) != 0)
            ligne[3 * static_cast<std::size_t>(largeur)] = 0;
    }
    return lues;
}

JSAMPARRAY TamponCmyk(jpeg_decompress_struct& cinfo) {
    if (cinfo.out_color_space != JCS_CMYK)
        return nullptr;
    return (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                      cinfo.output_width * 4, kLot);
}

// The top decoder asks for up to `n` rows from `y0`: how many it may decode, or 0 once the rows
// from `y0` on are the bottom decoder's and decoded. When the bottom decoder gave up, the rest is
// the top one's again.
JDIMENSION Entamer(Partage& p, JDIMENSION y0, JDIMENSION n) {
    std::unique_lock verrou(p.verrou);
    if (y0 >= p.limite) {
        p.fin.wait(verrou, [&] { return p.issue != Partage::Issue::EnCours; });
        if (p.issue == Partage::Issue::Faite) {
            p.prise = true;
            return 0;
        }
        p.limite = p.hauteur;
    }
    n = std::min(n, p.limite - y0);
    p.entamees.store(y0 + n, std::memory_order_relaxed);
    return n;
}

// The top decoder goes on alone: the bottom one is stopped, and its rows, if any, are written
// over.
void Congedier(Partage& p) {
    p.arret.store(true, std::memory_order_relaxed);
    std::unique_lock verrou(p.verrou);
    p.fin.wait(verrou, [&] { return p.issue != Partage::Issue::EnCours; });
}

// Decodes the rows into the store, from the top, the rows a bottom decoder (`partage`, when set)
// took excepted. When the data of a single-scan file runs out, libjpeg would go on decoding zeros
// down to the last row at the full cost of a picture; we let it finish the few MCU rows that can
// still depend on real data, then copy the last row (the uniform colour of zero coefficients)
// into the rest.
bool DecoderLignes(Decodeur* d, TamponImage* destination, Partage* partage = nullptr) {
    if (setjmp(d->saut) != 0)
        return false;
    jpeg_decompress_struct& cinfo = d->cinfo;
    const JDIMENSION hauteur = cinfo.output_height;
    const std::size_t octetsRang = static_cast<std::size_t>(destination->octetsParLigne());
    // Output rows per MCU row.
    const JDIMENSION hauteurMcu =
        static_cast<JDIMENSION>(cinfo.max_v_samp_factor * cinfo.min_DCT_scaled_size);
    const JSAMPARRAY tamponCmyk = TamponCmyk(cinfo);

    JDIMENSION arret = hauteur;
    while (cinfo.output_scanline < arret) {
        const JDIMENSION y0 = cinfo.output_scanline;
        JDIMENSION n = std::min(kLot, arret - y0);
        if (partage != nullptr && (n = Entamer(*partage, y0, n)) == 0) {
            // The rest is decoded, by the other decoder.
            if (d->lignesFinies != nullptr)
                (*d->lignesFinies)(static_cast<int>(hauteur));
            return true;
        }
        const JDIMENSION lues = LireLot(cinfo, destination, n, tamponCmyk);
        if (lues == 0)
            break; // our source never suspends; this only guards against looping forever
        if (d->lignesFinies != nullptr)
            (*d->lignesFinies)(static_cast<int>(y0 + lues));
        if (d->finDesDonnees && d->unePasse && arret == hauteur) {
            // The data ended within the MCU row being output or the one libjpeg reads ahead
            // for its upsampling context; the next row can still blend with it. One more for
            // safety, then everything below is the colour of zero coefficients.
            const std::uint64_t mcu = (y0 + lues - 1) / hauteurMcu;
            arret = static_cast<JDIMENSION>(
                std::min<std::uint64_t>(hauteur, (mcu + 4) * std::uint64_t{hauteurMcu}));
        }
    }
    if (partage != nullptr)
        Congedier(*partage);

    const JDIMENSION faites = cinfo.output_scanline;
    for (JDIMENSION y = faites; y < hauteur; ++y) {
        std::uint8_t* ligne = destination->ligne(static_cast<int>(y));
        if (faites == 0)
            std::memset(ligne, 0, octetsRang);
        else
            std::memcpy(ligne, destination->ligne(static_cast<int>(faites - 1)), octetsRang);
    }
    if (d->lignesFinies != nullptr && faites < hauteur)
        (*d->lignesFinies)(static_cast<int>(hauteur));
    return true;
}

// The bottom decoder's first part: skips rows until both decoders have as much left to do (or to
// the row imposed), and takes the rows from there on. The top one had decoded a0 rows when this
// one started; while it skipped y rows the top one decoded a - a0 more: skipping costs
// e = (a - a0) / y of decoding per row, and both end together from the row s where
// H - s = s - a0 - e s. That row is estimated again after every skip of half the way left to it.
// False when there is nothing worth sharing, or on any warning.
bool Sauter(Decodeur* d, Partage* p, int imposee) {
    if (setjmp(d->saut) != 0)
        return false;
    jpeg_decompress_struct& cinfo = d->cinfo;
    const std::uint64_t hauteur = cinfo.output_height;
    // Output rows per MCU row. Each skip decodes the last MCU row it crosses in full when the
    // upsampling needs the rows around: few skips, of whole MCU rows.
    const std::uint64_t mcu = static_cast<std::uint64_t>(cinfo.max_v_samp_factor) *
                              static_cast<std::uint64_t>(cinfo.min_DCT_scaled_size);
    const std::uint64_t a0 = p->entamees.load(std::memory_order_relaxed);
    std::uint64_t cible = imposee >= 0 ? static_cast<std::uint64_t>(imposee) : (hauteur + a0) / 2;
    for (;;) {
        const std::uint64_t y = cinfo.output_scanline;
        if (cinfo.err->num_warnings != 0 || p->arret.load(std::memory_order_relaxed) ||
            d->entree->Annulee())
            return false;
        if (imposee < 0 && y > 0) {
            const std::uint64_t a = p->entamees.load(std::memory_order_relaxed) - a0;
            if (a >= y)
                return false; // skipping is no faster than decoding
            cible = (hauteur + a0) * y / (2 * y - a);
        }
        const std::uint64_t reste = cible > y ? cible - y : 0;
        if (imposee >= 0 ? reste == 0 : reste < 2 * mcu) {
            if (imposee < 0 && hauteur - y < 4 * mcu)
                return false; // too little left to share
            const std::lock_guard verrou(p->verrou);
            if (p->entamees.load(std::memory_order_relaxed) > y)
                return false; // the top decoder is there already
            p->limite = static_cast<JDIMENSION>(y);
            return true;
        }
        const std::uint64_t saut = imposee >= 0 ? reste : std::max(mcu, reste / 2 / mcu * mcu);
        if (jpeg_skip_scanlines(&cinfo, static_cast<JDIMENSION>(saut)) == 0)
            return false;
    }
}

// The bottom decoder's rows, from where it stopped skipping to the last, without a warning.
bool DecoderBas(Decodeur* d, TamponImage* destination, const Partage* p) {
    if (setjmp(d->saut) != 0)
        return false;
    jpeg_decompress_struct& cinfo = d->cinfo;
    const JSAMPARRAY tamponCmyk = TamponCmyk(cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
        if (LireLot(cinfo, destination, std::min(kLot, cinfo.output_height - cinfo.output_scanline),
                    tamponCmyk) == 0 ||
            cinfo.err->num_warnings != 0 || p->arret.load(std::memory_order_relaxed))
            return false;
    }
    return true;
}

// The first scan of a progressive file, scaled by libjpeg to one pixel per 8 x 8 block: in
// buffered-image mode, one output pass as soon as that scan is in, of its blocks as they are
// (libjpeg's smoothing of them into their neighbours would cost more than the pass itself).
// The rest of the file is not read.
bool DecoderPremierePasse(Decodeur* d, TamponImage* destination) {
    if (setjmp(d->saut) != 0)
        return false;
    jpeg_start_output(&d->cinfo, d->cinfo.input_scan_number);
    return DecoderLignes(d, destination);
}

// What a user reads: the cases a user can meet get their own French text, the rest carry
// libjpeg's own message as a detail.
std::string Explication(const Decodeur& d, SourceOctets& entree) {
    if (d.tropDeScans)
        return "Image JPEG progressive de plus de " + std::to_string(kScansMaxJpeg) +
               " passes : fichier anormal, refusé";
    switch (d.code) {
    case JERR_NO_SOI: {
        std::uint8_t debut[4];
        const std::size_t taille = entree.lire(0, debut, sizeof debut);
        auto commencePar = [&](const char* signature, std::size_t n) {
            return taille >= n && std::memcmp(debut, signature, n) == 0;
        };
        if (commencePar("\x89PNG", 4))
            return "Ce fichier est une image PNG, pas une image JPEG";
        if (commencePar("GIF8", 4))
            return "Ce fichier est une image GIF, pas une image JPEG";
        if (commencePar("BM", 2))
            return "Ce fichier est une image BMP, pas une image JPEG";
        if (commencePar("II*\0", 4) || commencePar("MM\0*", 4))
            return "Ce fichier est une image TIFF, pas une image JPEG";
        return "Ce fichier n'est pas une image JPEG";
    }
    case JERR_BAD_PRECISION:
        return "Image JPEG de " + std::to_string(d.parametre) +
               " bits par composante : seules les images de 8 bits sont lues";
    case JERR_SOF_UNSUPPORTED: {
        if ((d.parametre & 0x03) == 0x03) // SOF3, SOF7, SOF11, SOF15
            return "JPEG sans perte : non pris en charge";
        char texte[160];
        std::snprintf(texte, sizeof texte, "Procédé JPEG non pris en charge (marqueur 0x%02X)",
                      static_cast<unsigned>(d.parametre));
        return texte;
    }
    case JERR_OUT_OF_MEMORY:
        return "Mémoire insuffisante pour décoder cette image JPEG";
    case JERR_NO_BACKING_STORE: // what libjpeg says when its memory limit is reached
        return "Image JPEG trop gourmande : son décodage demanderait plus de " +
               std::to_string(d.budget / 1'000'000) + " Mo de mémoire";
    case JERR_INPUT_EMPTY:
        return "Fichier vide";
    default:
        // libjpeg speaks English: its message is the detail, in parentheses.
        return std::string("Image JPEG illisible (") + d.message + ")";
    }
}

// Releases libjpeg's memory whatever happens.
struct Liberation {
    Decodeur& d;
    ~Liberation() { jpeg_destroy_decompress(&d.cinfo); }
};

// Whether the coded data ended before the last row or the last scan. A complete file that
// lacks only its end marker is not cut: its scans are all there and none lacked data.
bool Tronquee(const Decodeur& d) {
    if (d.donneesCoupees)
        return true;
    if (!d.sourceEpuisee)
        return false;
    const jpeg_decompress_struct& cinfo = d.cinfo;
    // An arithmetic decoder feeds zeros at the end of the data without a word: the end of the
    // bytes is all there is to go by.
    if (cinfo.arith_code)
        return true;
    if (cinfo.progressive_mode) {
        // Every coefficient of every component refined down to its last bit.
        for (int c = 0; c < cinfo.num_components; ++c)
            for (int k = 0; k < DCTSIZE2; ++k)
                if (cinfo.coef_bits[c][k] != 0)
                    return true;
        return false;
    }
    const unsigned toutes = cinfo.num_components >= 32 ? ~0u : (1u << cinfo.num_components) - 1;
    return (d.composantesVues & toutes) != toutes;
}

// The payload after "Exif\0\0" of the first APP1 marker that starts so (XMP also rides in APP1).
void CopierExif(const jpeg_decompress_struct& cinfo, std::vector<std::uint8_t>& exif) {
    exif.clear();
    static constexpr unsigned char kEntete[6] = {'E', 'x', 'i', 'f', 0, 0};
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m != nullptr; m = m->next) {
        if (m->marker != JPEG_APP0 + 1 || m->data_length <= sizeof kEntete ||
            std::memcmp(m->data, kEntete, sizeof kEntete) != 0)
            continue;
        exif.assign(m->data + sizeof kEntete, m->data + m->data_length);
        return;
    }
}

void Relier(Decodeur& d, SourceOctets& entree) {
    d.cinfo.err = jpeg_std_error(&d.erreurs);
    d.erreurs.error_exit = QuitterSurErreur;
    d.erreurs.emit_message = NoterMessage;
    d.progression.progress_monitor = SuivreProgression;
    d.cinfo.client_data = &d;
    d.entree = &entree;
}

// A progressive file's first approximation, from a decoder of its own that reads the file up
// to the end of the first scan at an eighth of the size: the scan's DC terms, one per block, are
// all it holds. That takes a small part of the time of a full-size pass, and the full decode
// that follows makes a single output pass. Whatever fails here only leaves the approximation
// out: the full decode reports the file's faults. A decode given up throws DecodageInterrompu.
//
// Nor does it hold the whole picture's coefficients, as libjpeg's buffered-image mode would
// (tens of megabytes, every page of them touched by the DC terms): its output pass reads each row
// of blocks as soon as the scan has given it, the reading of the scan being at most one row of
// MCUs ahead, so each array is a ring of twice the rows libjpeg says it asks for at once
// (several MCU rows for a progressive file). A first scan of DC terms writes nothing but the DC
// term of each block it decodes: the other coefficients of a reused row stay zero. Another
// first scan (a file out of the standard) gets no approximation. The tests compare the result
// with plain libjpeg's whole arrays.
bool LireReduite(SourceOctets& entree, long budget, J_COLOR_SPACE sortie, TamponImage& reduite) {
    Decodeur d{};
    Relier(d, entree);
    d.anneau = true;
    Liberation liberation{d};
    const auto abandon = [&] {
        if (d.interrompu)
            throw DecodageInterrompu();
        return false;
    };
    if (!Ouvrir(&d))
        return abandon();
    if (d.cinfo.Ss != 0 || d.cinfo.Se != 0 || d.cinfo.Ah != 0)
        return false;
    d.budget = budget;
    d.cinfo.buffered_image = TRUE;
    d.cinfo.scale_num = 1;
    d.cinfo.scale_denom = 8;
    d.cinfo.do_block_smoothing = FALSE;
    if (!Demarrer(&d, sortie))
        return abandon();
    try {
        DimensionnerTampon(reduite, d.cinfo.output_width, d.cinfo.output_height);
    } catch (const Erreur&) {
        return false;
    }
    if (!DecoderPremierePasse(&d, &reduite)) {
        reduite.liberer();
        return abandon();
    }
    return true;
}

bool DeuxCoeurs() {
    static const bool deux = std::thread::hardware_concurrency() >= 2;
    return deux;
}

// The bottom decoder of a picture shared between two (see RegleDeuxDecodeurs), on a thread of its
// own, from its own reading of the source. The guard stops and joins it, whatever becomes of the
// top decoder: the store and the source outlive it.
class DecodeurDuBas {
public:
    DecodeurDuBas(SourceOctets& entree, long budget, J_COLOR_SPACE sortie, TamponImage& destination,
                  Partage& p, int imposee)
        : p_(p) {
        try {
            fil_ = std::thread([&entree, budget, sortie, &destination, &p, imposee] {
                Decoder(entree, budget, sortie, destination, p, imposee);
            });
        } catch (const std::exception&) { // no thread to be had: the top decoder goes alone
            const std::lock_guard verrou(p.verrou);
            p.limite = p.hauteur;
            p.issue = Partage::Issue::Abandonnee;
        }
    }
    ~DecodeurDuBas() {
        p_.arret.store(true, std::memory_order_relaxed);
        if (fil_.joinable())
            fil_.join();
    }
    DecodeurDuBas(const DecodeurDuBas&) = delete;
    DecodeurDuBas& operator=(const DecodeurDuBas&) = delete;

private:
    static void Decoder(SourceOctets& entree, long budget, J_COLOR_SPACE sortie,
                        TamponImage& destination, Partage& p, int imposee) noexcept {
        bool faite = false, tronquee = false;
        // Not while the program starts: the top decoder has the second core, the window the first.
        // (A split imposed by a test has the top decoder wait for this one: it starts at once.)
        if (imposee < 0)
            AttendreLiberationPrefautes(p.arret);
        try {
            Decodeur d{};
            Relier(d, entree);
            d.arret = &p.arret;
            d.budget = budget;
            Liberation liberation{d};
            faite = Ouvrir(&d) && Demarrer(&d, sortie) && d.unePasse &&
                    d.cinfo.output_width == static_cast<JDIMENSION>(destination.largeur()) &&
                    d.cinfo.output_height == p.hauteur && Sauter(&d, &p, imposee) &&
                    DecoderBas(&d, &destination, &p) && d.cinfo.err->num_warnings == 0;
            tronquee = faite && Tronquee(d);
        } catch (...) { // an allocation refused (see SuiviAllocations): the top decoder goes alone
            faite = false;
        }
        const std::lock_guard verrou(p.verrou);
        p.issue = faite ? Partage::Issue::Faite : Partage::Issue::Abandonnee;
        p.tronquee = tronquee;
        p.fin.notify_all();
    }

    Partage& p_;
    std::thread fil_;
};

// LireJpeg and LireJpegProgressif: `approximation` null for the one-pass decode.
void Lire(SourceOctets& entree, TamponImage& destination, InfosImage* infos,
          std::vector<std::uint8_t>* exif, const AvisApproximationJpeg* approximation,
          const AvisLignes* lignes) {
    if (entree.taille() == 0)
        throw Erreur("Fichier vide");
    Decodeur d{};
    Relier(d, entree);
    if (lignes != nullptr && *lignes)
        d.lignesFinies = lignes;
    Liberation liberation{d};

    if (!Ouvrir(&d))
        throw Erreur(Explication(d, entree));
    if (exif != nullptr)
        CopierExif(d.cinfo, *exif);

    // Refuse an oversized picture from its header, before libjpeg or we allocate anything.
    const std::int64_t largeur = d.cinfo.image_width;
    const std::int64_t hauteur = d.cinfo.image_height;
    VerifierDimensions(largeur, hauteur);
    if (!d.cinfo.arith_code && largeur * hauteur > kPixelsSansMinimumJpeg &&
        entree.taille() < static_cast<std::uint64_t>(largeur * hauteur / 512))
        throw Erreur("Image JPEG de " + std::to_string(largeur) + " x " + std::to_string(hauteur) +
                     " pixels dans " + std::to_string(entree.taille()) +
                     " octets : fichier anormal, refusé");
    d.budget = static_cast<long>(kMemoireDecodageMax - OctetsParLigne(largeur) * hauteur);

    J_COLOR_SPACE sortie = JCS_EXT_BGR;
    switch (d.cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB:
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        // libjpeg converts YCCK to CMYK but neither to BGR: we do that last step.
        sortie = JCS_CMYK;
        break;
    default:
        throw Erreur("Image JPEG à " + std::to_string(d.cinfo.num_components) +
                     " composantes d'un espace de couleurs inconnu");
    }

    // A decode given up says so; any other failure in the user's words.
    const auto echec = [&] {
        if (d.interrompu)
            throw DecodageInterrompu();
        throw Erreur(Explication(d, entree));
    };
    // Only a progressive file has an approximation worth showing before its last scan. It is
    // read before this decoder allocates anything: the two never hold their coefficients at once.
    if (approximation != nullptr && *approximation && d.cinfo.progressive_mode) {
        TamponImage reduite;
        if (LireReduite(entree, d.budget, sortie, reduite))
            (*approximation)(std::move(reduite), d.cinfo.image_width, d.cinfo.image_height);
    }
    if (!Demarrer(&d, sortie))
        echec();
    DimensionnerTampon(destination, d.cinfo.output_width, d.cinfo.output_height);
    // Shared with a second decoder when it pays: a large picture in one Huffman-coded scan.
    const int imposee = ligneImposee.load(std::memory_order_relaxed);
    if (!d.unePasse || d.cinfo.arith_code ||
        destination.taille() < seuilDeuxDecodeurs.load(std::memory_order_relaxed) ||
        (imposee < 0 && !DeuxCoeurs())) {
        if (!DecoderLignes(&d, &destination))
            echec();
        if (infos != nullptr)
            infos->tronquee = Tronquee(d);
        return;
    }
    Partage partage;
    partage.hauteur = d.cinfo.output_height;
    partage.limite = imposee >= 0 ? std::min(partage.hauteur, static_cast<JDIMENSION>(imposee))
                                  : partage.hauteur;
    {
        const DecodeurDuBas bas(entree, d.budget, sortie, destination, partage,
                                imposee >= 0 ? static_cast<int>(partage.limite) : -1);
        if (!DecoderLignes(&d, &destination, &partage))
            echec();
    }
    if (infos != nullptr)
        infos->tronquee = partage.prise ? partage.tronquee : Tronquee(d);
}

} // namespace

void RegleDeuxDecodeurs(std::size_t seuil, int ligne) {
    seuilDeuxDecodeurs.store(seuil, std::memory_order_relaxed);
    ligneImposee.store(ligne, std::memory_order_relaxed);
}

void LireJpeg(SourceOctets& entree, TamponImage& destination, InfosImage* infos,
              std::vector<std::uint8_t>* exif, const AvisLignes* lignes) {
    Lire(entree, destination, infos, exif, nullptr, lignes);
}

void LireJpegProgressif(SourceOctets& entree, TamponImage& destination, InfosImage* infos,
                        std::vector<std::uint8_t>* exif, const AvisApproximationJpeg& approximation,
                        const AvisLignes* lignes) {
    Lire(entree, destination, infos, exif, &approximation, lignes);
}

void LireJpeg(const std::uint8_t* octets, std::size_t taille, TamponImage& destination,
              InfosImage* infos, std::vector<std::uint8_t>* exif) {
    SourceMemoire source(octets, taille);
    LireJpeg(source, destination, infos, exif);
}

} // namespace zelvane

// PNG written by hand, on every core. The filtered rows are cut into bands, each deflated on its
// own as parallel gzip tools do: raw deflate blocks that end byte-aligned (on an empty stored
// block, as a sync flush does; the last band's on the final block), so that the bands laid end to
// end after one zlib header are one zlib stream. The Sub filter looks at the pixel on the left
// only, so a band needs nothing of the rows above it. The Adler-32 of the whole is the bands' own
// combined (zlib's checksums). Each band goes out as one IDAT chunk, in order, as soon as it and
// those before it are done; a few bands are held at most, so memory stays bounded whatever the
// size.
#include "imaging/ecriture/EcrivainsImage.h"

#include "base/Erreur.h"
#include "imaging/ecriture/CodageDeflate.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>
#include <zlib.h>

namespace zelvane {

namespace {

// Bytes of filtered rows per band: enough that a band's flush and chunk cost nothing, few enough
// that the cores share a photo in dozens of bands (a late thread holds little up) and the
// progress bar moves. From 72 KB to 4 MB the time was the same, within the noise.
constexpr std::size_t kOctetsParBande = std::size_t{1} << 20;
// Bands done ahead of the one being written, per thread.
constexpr int kAvanceParFil = 2;

// The zlib header: deflate with a 32 KB window (literals use none), at the fastest level.
constexpr std::uint8_t kEnteteZlib[2] = {0x78, 0x01};

void Ecrire32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// A whole chunk at `p`: length, type, the `taille` bytes of data already at p + 8, CRC.
// Returns its size.
std::size_t FermerChunk(std::uint8_t* p, const char* type, std::size_t taille) {
    Ecrire32(p, static_cast<std::uint32_t>(taille));
    std::memcpy(p + 4, type, 4);
    Ecrire32(p + 8 + taille,
             static_cast<std::uint32_t>(crc32(0, p + 4, static_cast<uInt>(taille + 4))));
    return taille + 12;
}

// One filtered row: the Sub filter's type byte, then each byte of the row in RGB order less the
// same channel's on the pixel to its left.
void FiltrerSub(const std::uint8_t* bgr, int largeur, std::uint8_t* sortie) {
    *sortie++ = 1;
    std::uint8_t r = 0;
    std::uint8_t v = 0;
    std::uint8_t b = 0;
    for (int x = 0; x < largeur; ++x, bgr += 3, sortie += 3) {
        sortie[0] = static_cast<std::uint8_t>(bgr[2] - r);
        sortie[1] = static_cast<std::uint8_t>(bgr[1] - v);
        sortie[2] = static_cast<std::uint8_t>(bgr[0] - b);
        r = bgr[2];
        v = bgr[1];
        b = bgr[0];
    }
}

// A band's part of the file, laid out as the IDAT chunk that carries it: 8 bytes for its length
// and type, the first band's zlib header, the deflated rows, then room for the last band's
// Adler-32 and the CRC. A slot keeps its block for its next band.
struct Bande {
    std::unique_ptr<std::uint8_t[]> octets;
    std::size_t capacite = 0;
    std::size_t fin = 0; // end of the deflated rows
    uLong crc = 0;       // of the type and data so far
    uLong adler = 0;     // of the band's filtered rows
    uLong longueur = 0;  // of the band's filtered rows
    bool prete = false;  // guarded by the workshop's mutex
};

// What one thread compresses with: room for a band's filtered rows.
class Compresseur {
public:
    explicit Compresseur(std::size_t octetsBande) : filtre_(new std::uint8_t[octetsBande]) {}

    void Compresser(const ZoneOctets& zone, int y0, int y1, bool premiere, bool derniere,
                    Bande& b) {
        const std::size_t octetsLigne = 3 * static_cast<std::size_t>(zone.largeur) + 1;
        const std::size_t n = octetsLigne * static_cast<std::size_t>(y1 - y0);
        for (int y = y0; y < y1; ++y)
            FiltrerSub(zone.ligne(y), zone.largeur,
                       filtre_.get() + octetsLigne * static_cast<std::size_t>(y - y0));
        b.longueur = static_cast<uLong>(n);
        b.adler = adler32_z(adler32(0, nullptr, 0), filtre_.get(), n);
        const std::size_t taille = 8 + 2 + deflate::Borne(n) + 8;
        if (taille > b.capacite) {
            b.octets.reset(new std::uint8_t[taille]);
            b.capacite = taille;
        }
        std::uint8_t* const p = b.octets.get();
        std::memcpy(p + 4, "IDAT", 4);
        b.fin = 8;
        if (premiere) {
            std::memcpy(p + b.fin, kEnteteZlib, 2);
            b.fin += 2;
        }
        b.fin += deflate::CoderLitteraux(filtre_.get(), n, derniere, p + b.fin);
        b.crc = crc32_z(0, p + 4, b.fin - 4);
    }

private:
    std::unique_ptr<std::uint8_t[]> filtre_;
};

// The bands of one picture, their threads and the order they are written in. Band i is kept in
// slot i modulo the window; a thread may take band i once band i - window is written.
class Atelier {
public:
    Atelier(const ZoneOctets& zone, int lignesParBande, int fils)
        : zone_(zone), lignesParBande_(lignesParBande),
          bandes_((zone.hauteur + lignesParBande - 1) / lignesParBande),
          fenetre_(kAvanceParFil * fils), places_(static_cast<std::size_t>(fenetre_)) {}

    // Stops the threads once their current band is done, and waits for them.
    ~Atelier() {
        {
            const std::lock_guard verrou(mutex_);
            arret_ = true;
        }
        condition_.notify_all();
        for (std::thread& f : fils_)
            f.join();
    }

    Atelier(const Atelier&) = delete;
    Atelier& operator=(const Atelier&) = delete;

    // Starts up to `aides` threads besides the calling one; one that cannot be started leaves
    // its bands to the others.
    void Lancer(int aides) {
        fils_.reserve(static_cast<std::size_t>(std::max(aides, 0)));
        for (int i = 0; i < aides; ++i) {
            try {
                fils_.emplace_back([this] { Aider(); });
            } catch (const std::system_error&) {
                break;
            }
        }
    }

    // The calling thread's part: it writes each band as soon as it is its turn, and compresses
    // the next free one meanwhile. Throws what the output or a thread threw.
    void Ecrire(SortieOctets& sortie) {
        Compresseur compresseur(OctetsBande());
        uLong adler = adler32(0, nullptr, 0);
        std::unique_lock verrou(mutex_);
        while (ecrites_ < bandes_) {
            condition_.wait(
                verrou, [this] { return echec_ != nullptr || Place(ecrites_).prete || Libre(); });
            if (echec_ != nullptr)
                std::rethrow_exception(echec_);
            const int i = ecrites_;
            Bande& b = Place(i);
            if (b.prete) {
                verrou.unlock();
                adler = i == 0 ? b.adler : adler32_combine(adler, b.adler, b.longueur);
                Transmettre(b, i == bandes_ - 1, adler, sortie);
                sortie.lignesFaites(std::min((i + 1) * lignesParBande_, zone_.hauteur));
                verrou.lock();
                b.prete = false;
                ++ecrites_;
                condition_.notify_all();
            } else {
                Prendre(verrou, compresseur);
            }
        }
    }

private:
    std::size_t OctetsBande() const {
        return (3 * static_cast<std::size_t>(zone_.largeur) + 1) *
               static_cast<std::size_t>(lignesParBande_);
    }
    Bande& Place(int i) { return places_[static_cast<std::size_t>(i % fenetre_)]; }
    // Whether a band is waiting for a thread and has a slot free.
    bool Libre() const { return prochaine_ < bandes_ && prochaine_ < ecrites_ + fenetre_; }

    // Compresses the next free band, the lock released meanwhile.
    void Prendre(std::unique_lock<std::mutex>& verrou, Compresseur& compresseur) {
        const int i = prochaine_++;
        Bande& b = Place(i);
        verrou.unlock();
        const int y0 = i * lignesParBande_;
        compresseur.Compresser(zone_, y0, std::min(y0 + lignesParBande_, zone_.hauteur), i == 0,
                               i == bandes_ - 1, b);
        verrou.lock();
        b.prete = true;
        condition_.notify_all();
    }

    void Aider() noexcept {
        try {
            Compresseur compresseur(OctetsBande());
            std::unique_lock verrou(mutex_);
            for (;;) {
                condition_.wait(verrou, [this] {
                    return arret_ || echec_ != nullptr || prochaine_ >= bandes_ || Libre();
                });
                if (arret_ || echec_ != nullptr || prochaine_ >= bandes_)
                    return;
                Prendre(verrou, compresseur);
            }
        } catch (...) {
            {
                const std::lock_guard verrou(mutex_);
                if (echec_ == nullptr)
                    echec_ = std::current_exception();
            }
            condition_.notify_all();
        }
    }

    // The band's chunk, finished: the last carries the stream's Adler-32.
    static void Transmettre(Bande& b, bool derniere, uLong adler, SortieOctets& sortie) {
        std::uint8_t* const p = b.octets.get();
        uLong crc = b.crc;
        if (derniere) {
            Ecrire32(p + b.fin, static_cast<std::uint32_t>(adler));
            crc = crc32(crc, p + b.fin, 4);
            b.fin += 4;
        }
        Ecrire32(p, static_cast<std::uint32_t>(b.fin - 8));
        Ecrire32(p + b.fin, static_cast<std::uint32_t>(crc));
        sortie.ecrire(p, b.fin + 4);
    }

    const ZoneOctets& zone_;
    const int lignesParBande_;
    const int bandes_;
    const int fenetre_;
    std::vector<Bande> places_;
    std::vector<std::thread> fils_;
    std::mutex mutex_;
    std::condition_variable condition_;
    int prochaine_ = 0; // the next band no thread has taken
    int ecrites_ = 0;   // the bands written
    bool arret_ = false;
    std::exception_ptr echec_;
};

} // namespace

void EncoderPng(const ZoneOctets& zone, SortieOctets& sortie, const DecoupagePng& decoupage) {
    if (zone.largeur <= 0 || zone.hauteur <= 0)
        throw Erreur("Ne peut coder l'image en PNG");
    const std::size_t octetsLigne = 3 * static_cast<std::size_t>(zone.largeur) + 1;
    const int lignesParBande =
        decoupage.lignesParBande > 0
            ? std::min(decoupage.lignesParBande, zone.hauteur)
            : static_cast<int>(std::clamp<std::size_t>(kOctetsParBande / octetsLigne, 1,
                                                       static_cast<std::size_t>(zone.hauteur)));
    const int bandes = (zone.hauteur + lignesParBande - 1) / lignesParBande;
    int fils =
        decoupage.fils > 0 ? decoupage.fils : static_cast<int>(std::thread::hardware_concurrency());
    fils = std::clamp(fils, 1, bandes);

    // The signature and the header, as libpng writes them for 8-bit RGB: deflate, adaptive
    // filtering (the Sub filter on every row), no interlacing.
    std::uint8_t entete[8 + 12 + 13] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::uint8_t* ihdr = entete + 8;
    Ecrire32(ihdr + 8, static_cast<std::uint32_t>(zone.largeur));
    Ecrire32(ihdr + 12, static_cast<std::uint32_t>(zone.hauteur));
    ihdr[16] = 8; // bits per channel
    ihdr[17] = 2; // RGB
    FermerChunk(ihdr, "IHDR", 13);
    sortie.ecrire(entete, sizeof entete);
    {
        Atelier atelier(zone, lignesParBande, fils);
        atelier.Lancer(fils - 1);
        atelier.Ecrire(sortie);
    }
    std::uint8_t iend[12];
    sortie.ecrire(iend, FermerChunk(iend, "IEND", 0));
}

} // namespace zelvane

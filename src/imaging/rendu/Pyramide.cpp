#include "imaging/rendu/Pyramide.h"

#include "imaging/Bandes.h"
#include "imaging/SimdCibles.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>

namespace zelvane {

namespace {

// Output pixels [debut, fin) of a row pair: each channel the rounded mean of the 2 x 2 pixels.
void ReduirePaires(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* d, int debut,
                   int fin) {
    for (int p = debut; p < fin; ++p) {
        const std::uint8_t* pa = a + 6 * p;
        const std::uint8_t* pb = b + 6 * p;
        for (int c = 0; c < 3; ++c)
            d[3 * p + c] =
                static_cast<std::uint8_t>((pa[c] + pa[c + 3] + pb[c] + pb[c + 3] + 2) >> 2);
    }
}

#ifdef ZELVANE_SIMD_X86
// Eight output pixels at a time from 48 bytes of each row: the two rows summed in 16 bits, each
// byte then with the byte three further (the same channel of the next pixel), rounded, packed,
// and the sums of pixel pairs (bytes 6p .. 6p + 2) gathered into 24 bytes. The same sums as
// ReduirePaires, exactly. Returns the number of output pixels done.
__attribute__((target("ssse3,sse4.1"))) int
ReduirePairesSse41(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* d, int paires) {
    const __m128i deux = _mm_set1_epi16(2);
    const __m128i zero = _mm_setzero_si128();
    // Bytes 0-2, 6-8, 12-14 of the first 16 rounded sums, then 18-20, 24-26, 30 of the next 16
    // (at 2-4, 8-10, 14 of that vector), 31 and 32, 36-38, 42-44 of the last.
    const __m128i m00 = _mm_setr_epi8(0, 1, 2, 6, 7, 8, 12, 13, 14, -1, -1, -1, -1, -1, -1, -1);
    const __m128i m01 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 3, 4, 8, 9, 10, 14);
    const __m128i m10 =
        _mm_setr_epi8(15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i m11 = _mm_setr_epi8(-1, 0, 4, 5, 6, 10, 11, 12, -1, -1, -1, -1, -1, -1, -1, -1);
    int p = 0;
    for (; p + 8 <= paires; p += 8) {
        const std::uint8_t* pa = a + 6 * p;
        const std::uint8_t* pb = b + 6 * p;
        __m128i u[6];
        for (int i = 0; i < 3; ++i) {
            const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pa + 16 * i));
            const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + 16 * i));
            u[2 * i] = _mm_add_epi16(_mm_cvtepu8_epi16(va), _mm_cvtepu8_epi16(vb));
            u[2 * i + 1] = _mm_add_epi16(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero));
        }
        __m128i r[6];
        for (int i = 0; i < 6; ++i) {
            const __m128i suivant = _mm_alignr_epi8(i < 5 ? u[i + 1] : zero, u[i], 6);
            r[i] = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(u[i], suivant), deux), 2);
        }
        const __m128i r0 = _mm_packus_epi16(r[0], r[1]);
        const __m128i r1 = _mm_packus_epi16(r[2], r[3]);
        const __m128i r2 = _mm_packus_epi16(r[4], r[5]);
        const __m128i bas = _mm_or_si128(_mm_shuffle_epi8(r0, m00), _mm_shuffle_epi8(r1, m01));
        const __m128i haut = _mm_or_si128(_mm_shuffle_epi8(r1, m10), _mm_shuffle_epi8(r2, m11));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 3 * p), bas);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 3 * p + 16), haut);
    }
    return p;
}
#endif

} // namespace

void ReduireLignes(const TamponImage& source, TamponImage& sortie, int debut, int fin) {
    const int largeur = source.largeur(), hauteur = source.hauteur();
    const int l2 = sortie.largeur();
    const int paires = largeur / 2; // output columns with two source columns
#ifdef ZELVANE_SIMD_X86
    const bool vecteurs = simd::JeuActif() >= simd::Jeu::Sse41;
#endif
    for (int y = debut; y < fin; ++y) {
        const std::uint8_t* a = source.ligne(2 * y);
        const std::uint8_t* b = 2 * y + 1 < hauteur ? source.ligne(2 * y + 1) : a;
        std::uint8_t* d = sortie.ligne(y);
        int faites = 0;
#ifdef ZELVANE_SIMD_X86
        if (vecteurs)
            faites = ReduirePairesSse41(a, b, d, paires);
#endif
        ReduirePaires(a, b, d, faites, paires);
        if (paires < l2)
            for (int c = 0; c < 3; ++c) {
                const int x = 6 * paires + c;
                d[3 * paires + c] = static_cast<std::uint8_t>((a[x] + b[x] + 1) >> 1);
            }
        if (sortie.octetsParLigne() > 3 * l2)
            d[3 * l2] = 0;
    }
}

void Reduire(const TamponImage& source, TamponImage& sortie) {
    const int h2 = (source.hauteur() + 1) / 2;
    sortie.dimensionner((source.largeur() + 1) / 2, h2);
    // Bands of output rows, one per core on a large level.
    bandes::ParBandes(h2, source.taille(), [&](int premiere, int derniere) {
        ReduireLignes(source, sortie, premiere, derniere);
    });
}

void Pyramide::Preparer(const TamponImage& image) {
    source_ = &image;
    largeur_ = image.largeur();
    hauteur_ = image.hauteur();
    // Room for every level at once: a level is read while the next is made, and must not move.
    niveaux_.reserve(64);
    std::size_t n = 0;
    const TamponImage* precedent = &image;
    while (!precedent->vide() && (precedent->largeur() > 1 || precedent->hauteur() > 1)) {
        if (niveaux_.size() <= n)
            niveaux_.emplace_back();
        Reduire(*precedent, niveaux_[n]);
        precedent = &niveaux_[n];
        ++n;
    }
    niveaux_.resize(n);
}

namespace {

// The square (along one axis) holding picture coordinate `p`, of a picture `longueur` long cut
// into `carres` squares of 2^reduction, counted from the end when the grid starts there.
int Carre(int p, int longueur, int carres, int reduction, bool inverse) {
    const int c = inverse ? carres - 1 - ((longueur - 1 - p) >> reduction) : p >> reduction;
    return std::clamp(c, 0, carres - 1);
}

} // namespace

void Agrandir(const TamponImage& reduite, int reduction, int largeur, int hauteur, SensGrille sens,
              int niveau, TamponImage& sortie) {
    const int l = ((largeur - 1) >> niveau) + 1, h = ((hauteur - 1) >> niveau) + 1;
    sortie.dimensionner(l, h);
    std::vector<int> colonnes(static_cast<std::size_t>(l));
    for (int x = 0; x < l; ++x)
        colonnes[static_cast<std::size_t>(x)] =
            3 * Carre(x << niveau, largeur, reduite.largeur(), reduction, sens.colonnesInversees);
    const auto octets = static_cast<std::size_t>(sortie.octetsParLigne());
    // Runs of rows taking the same row of squares: the first is made, the others copy it.
    bandes::ParBandes(h, sortie.taille(), [&](int premiere, int derniere) {
        int faite = -1, carreFait = -1;
        for (int y = premiere; y < derniere; ++y) {
            const int carre =
                Carre(y << niveau, hauteur, reduite.hauteur(), reduction, sens.lignesInversees);
            std::uint8_t* d = sortie.ligne(y);
            if (carre == carreFait) {
                std::memcpy(d, sortie.ligne(faite), octets);
                continue;
            }
            const std::uint8_t* s = reduite.ligne(carre);
            for (int x = 0; x < l; ++x) {
                const std::uint8_t* p = s + colonnes[static_cast<std::size_t>(x)];
                d[3 * x] = p[0];
                d[3 * x + 1] = p[1];
                d[3 * x + 2] = p[2];
            }
            if (octets > 3 * static_cast<std::size_t>(l))
                d[3 * l] = 0;
            faite = y;
            carreFait = carre;
        }
    });
}

void Pyramide::PreparerDepuis(const TamponImage& image, TamponImage&& reduite, int niveau,
                              SensGrille sens) {
    const int largeur = image.largeur(), hauteur = image.hauteur();
    if (niveau < 1 || niveau > 30 || reduite.largeur() != ((largeur - 1) >> niveau) + 1 ||
        reduite.hauteur() != ((hauteur - 1) >> niveau) + 1) {
        Preparer(image);
        return;
    }
    source_ = &image;
    largeur_ = largeur;
    hauteur_ = hauteur;
    niveaux_.clear();
    // As in Preparer: no level moves while the next is made.
    niveaux_.reserve(64);
    const TamponImage* precedent = &image;
    for (int n = 1; !precedent->vide() && (precedent->largeur() > 1 || precedent->hauteur() > 1);
         ++n) {
        TamponImage& suivant = niveaux_.emplace_back();
        if (n < niveau)
            Agrandir(reduite, niveau, largeur, hauteur, sens, n, suivant);
        else if (n == niveau)
            suivant = std::move(reduite);
        else
            Reduire(*precedent, suivant);
        precedent = &suivant;
    }
}

void Pyramide::Avancer(const TamponImage& image, int lignes) noexcept {
    if (echec_ || image.vide())
        return;
    if (enCours_ != &image || lignesFaites_.empty()) {
        // The first rows of a picture: every level sized at once, none of them moving after.
        try {
            niveaux_.clear();
            lignesFaites_.clear();
            niveaux_.reserve(64);
            int l = image.largeur(), h = image.hauteur();
            while (l > 1 || h > 1) {
                l = (l + 1) / 2;
                h = (h + 1) / 2;
                niveaux_.emplace_back().dimensionner(l, h);
                lignesFaites_.push_back(0);
            }
        } catch (const std::bad_alloc&) {
            niveaux_.clear();
            lignesFaites_.clear();
            echec_ = true;
            return;
        }
        enCours_ = &image;
        source_ = nullptr;
    }
    // Each level as far as the rows below it allow: a row needs both rows it covers, or the
    // last one of an odd number.
    const TamponImage* precedent = &image;
    int pretes = std::min(lignes, image.hauteur());
    for (std::size_t n = 0; n < niveaux_.size(); ++n) {
        TamponImage& niveau = niveaux_[n];
        const int possibles = pretes == precedent->hauteur() ? niveau.hauteur() : pretes / 2;
        if (possibles > lignesFaites_[n]) {
            // Rows told a batch at a time stay on this thread; a large part told at once (the
            // rows a second decoder made, told at its end) is shared among the cores.
            const int debut = lignesFaites_[n];
            bandes::ParBandes(possibles - debut,
                              2 * static_cast<std::size_t>(possibles - debut) *
                                  static_cast<std::size_t>(precedent->octetsParLigne()),
                              [&](int premiere, int derniere) {
                                  ReduireLignes(*precedent, niveau, debut + premiere,
                                                debut + derniere);
                              });
            lignesFaites_[n] = possibles;
        }
        precedent = &niveau;
        pretes = lignesFaites_[n];
    }
}

void Pyramide::Finir(const TamponImage& image, bool retouchee) {
    const bool suivie = !echec_ && !retouchee && enCours_ == &image && !lignesFaites_.empty() &&
                        niveaux_.front().largeur() == (image.largeur() + 1) / 2 &&
                        niveaux_.front().hauteur() == (image.hauteur() + 1) / 2;
    if (suivie)
        Avancer(image, image.hauteur());
    enCours_ = nullptr;
    echec_ = false;
    lignesFaites_.clear();
    if (!suivie) {
        Preparer(image);
        return;
    }
    source_ = &image;
    largeur_ = image.largeur();
    hauteur_ = image.hauteur();
}

void PyramideParallele::Avancer(int lignes) noexcept {
    if (!seul_ && !fil_.joinable()) {
        seul_ = image_.taille() < seuil_;
        if (!seul_) {
            try {
                fil_ = std::thread([this] { Reduire(); });
            } catch (const std::system_error&) {
                seul_ = true;
            }
        }
    }
    if (seul_) {
        pyramide_.Avancer(image_, lignes);
        return;
    }
    lignes_.store(lignes, std::memory_order_release);
    lignes_.notify_one();
}

void PyramideParallele::Attendre() noexcept {
    if (!fil_.joinable())
        return;
    lignes_.store(kFin, std::memory_order_release);
    lignes_.notify_one();
    fil_.join();
    seul_ = true;
}

void PyramideParallele::Reduire() noexcept {
    int faites = 0;
    for (;;) {
        lignes_.wait(faites, std::memory_order_acquire);
        const int lignes = lignes_.load(std::memory_order_acquire);
        // What is left once the caller stops waiting for it, the caller does (Pyramide::Finir).
        if (lignes == kFin)
            return;
        pyramide_.Avancer(image_, lignes);
        faites = lignes;
    }
}

void Pyramide::Vider() {
    lignesFaites_.clear();
    enCours_ = nullptr;
    echec_ = false;
    niveaux_.clear();
    source_ = nullptr;
    largeur_ = hauteur_ = 0;
}

std::size_t Pyramide::octets() const {
    std::size_t total = 0;
    for (const TamponImage& n : niveaux_)
        total += n.taille();
    return total;
}

} // namespace zelvane

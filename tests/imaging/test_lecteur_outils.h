// Helpers shared by the picture readers' tests: test files, reference pictures, and the check
// that a reader writes every byte of the store.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <jpeglib.h>

#include "imaging/TamponImage.h"
#include "imaging/lecture/SourceOctets.h"

namespace zelvane::test {

using Octets = std::vector<std::uint8_t>;

inline std::string Donnee(const std::string& relatif) {
    // Appended rather than added: GCC 12 at -O2 sees a copy out of bounds in the sum of a
    // temporary and a literal (a false -Warray-bounds).
    std::string chemin = ZELVANE_TEST_DATA;
    chemin += '/';
    return chemin += relatif;
}

// The bytes the readers allocate (store blocks and their own buffers) while one is alive.
class CompteAllocations {
public:
    CompteAllocations() {
        total() = 0;
        DefinirSuiviAllocations([](std::size_t octets) { total() += octets; });
    }
    ~CompteAllocations() { DefinirSuiviAllocations(nullptr); }
    CompteAllocations(const CompteAllocations&) = delete;
    CompteAllocations& operator=(const CompteAllocations&) = delete;
    std::uint64_t octets() const { return total(); }

private:
    static std::uint64_t& total() {
        static std::uint64_t n = 0;
        return n;
    }
};

// A file of `taille` bytes that starts with `debut` and holds zeros after it, as a sparse file
// does, without the memory; counts the bytes a reader takes from it.
class SourceCreuse final : public SourceOctets {
public:
    SourceCreuse(Octets debut, std::uint64_t taille) : debut_(std::move(debut)), taille_(taille) {}
    std::uint64_t taille() const override { return taille_; }
    std::size_t lire(std::uint64_t position, std::uint8_t* destination, std::size_t n) override {
        if (position >= taille_)
            return 0;
        n = static_cast<std::size_t>(std::min<std::uint64_t>(n, taille_ - position));
        for (std::size_t i = 0; i < n; ++i)
            destination[i] = position + i < debut_.size() ? debut_[position + i] : 0;
        lus += n;
        return n;
    }
    std::atomic<std::uint64_t> lus{0}; // a large picture is read by two decoders at once

private:
    Octets debut_;
    std::uint64_t taille_;
};

// What a reading of hostile bytes must give: a refusal (part of its message) or a picture,
// within a bound of bytes allocated and read.
struct CasBorne {
    const char* nom;
    Octets debut;
    std::uint64_t taille; // of the file, zeros after `debut`
    const char* refus;    // part of the message; empty when a picture is expected
    std::uint64_t allouesMax;
    std::uint64_t lusMax;
};

inline void VerifierBorne(const CasBorne& c,
                          void (*lecteur)(SourceOctets&, TamponImage&, InfosImage*)) {
    SCOPED_TRACE(c.nom);
    SourceCreuse source(c.debut, c.taille);
    TamponImage image;
    const CompteAllocations compte;
    std::string message;
    try {
        lecteur(source, image, nullptr);
    } catch (const std::exception& e) {
        message = e.what();
    }
    if (*c.refus == 0)
        EXPECT_EQ(message, "");
    else
        EXPECT_NE(message.find(c.refus), std::string::npos) << message;
    EXPECT_LE(compte.octets(), c.allouesMax);
    EXPECT_LE(source.lus.load(), c.lusMax);
}

// The first n bytes of a file.
inline Octets Debut(Octets f, std::size_t n) {
    f.resize(n);
    return f;
}

inline Octets LireOctets(const std::string& chemin) {
    std::ifstream f(chemin, std::ios::binary);
    EXPECT_TRUE(f.good()) << chemin;
    return Octets(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Encodes a picture with libjpeg: quality, progressive or not, 4:4:4 or libjpeg's 4:2:0.
struct Encodage {
    int largeur = 16;
    int hauteur = 16;
    int qualite = 90;
    bool progressif = false;
    bool sansSousEchantillonnage = false;
    bool arithmetique = false;
    bool passeParComposante = false; // sequential, one scan per component
    bool quatreDeuxDeux = false;     // chroma halved across only, as many cameras store it
    int lignesParRedemarrage = 0;    // MCU rows between restart markers; 0: none
};

inline Octets Encoder(const Encodage& e,
                      const std::function<std::array<std::uint8_t, 3>(int, int)>& rgb) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* sortie = nullptr;
    unsigned long taille = 0;
    jpeg_mem_dest(&cinfo, &sortie, &taille);
    cinfo.image_width = static_cast<JDIMENSION>(e.largeur);
    cinfo.image_height = static_cast<JDIMENSION>(e.hauteur);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, e.qualite, TRUE);
    if (e.sansSousEchantillonnage)
        cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = 1;
    if (e.quatreDeuxDeux)
        cinfo.comp_info[0].v_samp_factor = 1;
    cinfo.restart_in_rows = e.lignesParRedemarrage;
    if (e.progressif)
        jpeg_simple_progression(&cinfo);
    cinfo.arith_code = e.arithmetique ? TRUE : FALSE;
    static const jpeg_scan_info kParComposante[3] = {
        {1, {0}, 0, 63, 0, 0}, {1, {1}, 0, 63, 0, 0}, {1, {2}, 0, 63, 0, 0}};
    if (e.passeParComposante) {
        cinfo.scan_info = kParComposante;
        cinfo.num_scans = 3;
    }
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<std::uint8_t> rang(3 * static_cast<std::size_t>(e.largeur));
    while (cinfo.next_scanline < cinfo.image_height) {
        for (int x = 0; x < e.largeur; ++x) {
            const auto c = rgb(x, static_cast<int>(cinfo.next_scanline));
            std::copy(c.begin(), c.end(), rang.begin() + 3 * x);
        }
        JSAMPROW ligne = rang.data();
        jpeg_write_scanlines(&cinfo, &ligne, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Octets resultat(sortie, sortie + taille);
    std::free(sortie);
    return resultat;
}

// A binary PNM file as djpeg writes it: P6 (RGB) or P5 (grey), maximum 255.
struct Pnm {
    int largeur = 0;
    int hauteur = 0;
    int canaux = 0;
    Octets pixels;
};

inline Pnm LirePnm(const std::string& chemin) {
    const Octets brut = LireOctets(chemin);
    std::istringstream entete(
        std::string(brut.begin(), brut.begin() + std::min<std::size_t>(64, brut.size())));
    std::string magie;
    int maximum = 0;
    Pnm image;
    entete >> magie >> image.largeur >> image.hauteur >> maximum;
    image.canaux = magie == "P6" ? 3 : 1;
    const auto debut = static_cast<std::size_t>(entete.tellg()) + 1; // one blank after the maximum
    image.pixels.assign(brut.begin() + static_cast<std::ptrdiff_t>(debut), brut.end());
    EXPECT_EQ(maximum, 255) << chemin;
    EXPECT_EQ(image.pixels.size(),
              static_cast<std::size_t>(image.largeur) * image.hauteur * image.canaux)
        << chemin;
    return image;
}

// Compares the store with a PNM reference pixel by pixel (a grey reference means B = G = R)
// and checks the padding byte of each row; reports the first differing pixel.
inline ::testing::AssertionResult MemesPixels(const TamponImage& image, const Pnm& reference) {
    if (image.largeur() != reference.largeur || image.hauteur() != reference.hauteur)
        return ::testing::AssertionFailure()
               << "size " << image.largeur() << " x " << image.hauteur() << ", expected "
               << reference.largeur << " x " << reference.hauteur;
    for (int y = 0; y < image.hauteur(); ++y) {
        const std::uint8_t* rang = image.ligne(y);
        for (int x = 0; x < image.largeur(); ++x) {
            const std::uint8_t* attendu =
                &reference.pixels[(static_cast<std::size_t>(y) * reference.largeur + x) *
                                  reference.canaux];
            const int r = attendu[0];
            const int g = attendu[reference.canaux == 3 ? 1 : 0];
            const int b = attendu[reference.canaux == 3 ? 2 : 0];
            if (rang[3 * x] != b || rang[3 * x + 1] != g || rang[3 * x + 2] != r)
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is BGR " << int{rang[3 * x]} << " "
                       << int{rang[3 * x + 1]} << " " << int{rang[3 * x + 2]} << ", expected " << b
                       << " " << g << " " << r;
        }
        if (image.octetsParLigne() > 3 * image.largeur() && rang[3 * image.largeur()] != 0)
            return ::testing::AssertionFailure() << "padding byte of row " << y << " is not 0";
    }
    return ::testing::AssertionSuccess();
}

// Decodes three times: once to learn the size, then over a store filled with 0x00 and over one
// filled with 0xFF. Any byte the reader leaves unwritten, padding included, shows as a
// difference. Exceptions of the first decoding reach the caller.
inline ::testing::AssertionResult
DecoderSansOctetIndefini(const std::function<void(TamponImage&)>& lire, TamponImage& resultat) {
    TamponImage sonde;
    lire(sonde);
    TamponImage avecFond[2];
    const std::uint8_t fonds[2] = {0x00, 0xFF};
    for (int i = 0; i < 2; ++i) {
        avecFond[i].dimensionner(sonde.largeur(), sonde.hauteur());
        std::memset(avecFond[i].octets(), fonds[i], avecFond[i].taille());
        lire(avecFond[i]);
    }
    if (avecFond[0].largeur() != sonde.largeur() || avecFond[0].hauteur() != sonde.hauteur())
        return ::testing::AssertionFailure() << "the size changed between two decodings";
    for (std::size_t i = 0; i < sonde.taille(); ++i)
        if (avecFond[0].octets()[i] != avecFond[1].octets()[i])
            return ::testing::AssertionFailure()
                   << "byte " << i << " (row " << i / sonde.octetsParLigne() << ", offset "
                   << i % sonde.octetsParLigne() << ") is left as it was";
    if (std::memcmp(sonde.octets(), avecFond[0].octets(), sonde.taille()) != 0)
        return ::testing::AssertionFailure() << "two decodings differ";
    resultat.echanger(sonde);
    return ::testing::AssertionSuccess();
}

// True when `texte` contains `morceau`, for messages.
inline ::testing::AssertionResult Contient(const std::string& texte, const std::string& morceau) {
    if (texte.find(morceau) != std::string::npos)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "\"" << texte << "\" does not contain \"" << morceau << "\"";
}

} // namespace zelvane::test

// The bitmap reader: every file of the suite's good set read right, the bad and questionable
// sets refused with a message or read with every byte defined, and small hand-made files whose
// pixels can be checked by hand (padding, orientation, RLE jumps, palettes, bit fields).

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/Erreur.h"
#include "imaging/lecture/LecteurBmp.h"
#include "test_lecteur_outils.h"

namespace zelvane::test {
namespace {

Octets Suite(const std::string& relatif) {
    return LireOctets(Donnee("bmpsuite/" + relatif));
}

TamponImage Lire(const Octets& f) {
    TamponImage image;
    LireBmp(f.data(), f.size(), image);
    return image;
}

// FNV-1a over the store, padding included: pins a picture checked by eye once.
std::uint64_t Empreinte(const TamponImage& image) {
    std::uint64_t h = 14695981039346656037ull;
    for (std::size_t i = 0; i < image.taille(); ++i)
        h = (h ^ image.octets()[i]) * 1099511628211ull;
    return h;
}

::testing::AssertionResult MemeImage(const TamponImage& a, const TamponImage& b) {
    if (a.largeur() != b.largeur() || a.hauteur() != b.hauteur())
        return ::testing::AssertionFailure() << "sizes differ";
    for (int y = 0; y < a.hauteur(); ++y)
        for (int i = 0; i < a.octetsParLigne(); ++i)
            if (a.ligne(y)[i] != b.ligne(y)[i])
                return ::testing::AssertionFailure()
                       << "byte " << i << " of row " << y << ": " << int{a.ligne(y)[i]}
                       << " instead of " << int{b.ligne(y)[i]};
    return ::testing::AssertionSuccess();
}

// An n-bit channel of a picture stored with fewer bits: the 8-bit reference rounded to n bits,
// then widened back by v * 255 / (2^n - 1) rounded, as the files' writer and our reader do.
int AuxBitsPres(int v8, int bits) {
    const int m = (1 << bits) - 1;
    const int v = (v8 * m + 127) / 255;
    return (v * 255 + m / 2) / m;
}

::testing::AssertionResult MemeImageAuxBitsPres(const TamponImage& image,
                                                const TamponImage& reference,
                                                std::array<int, 3> bitsRvb, int tolerance) {
    if (image.largeur() != reference.largeur() || image.hauteur() != reference.hauteur())
        return ::testing::AssertionFailure() << "sizes differ";
    const std::array<int, 3> bitsBvr = {bitsRvb[2], bitsRvb[1], bitsRvb[0]};
    for (int y = 0; y < image.hauteur(); ++y)
        for (int x = 0; x < image.largeur(); ++x)
            for (int c = 0; c < 3; ++c) {
                const int attendu = AuxBitsPres(reference.ligne(y)[3 * x + c], bitsBvr[c]);
                const int lu = image.ligne(y)[3 * x + c];
                if (std::abs(lu - attendu) > tolerance)
                    return ::testing::AssertionFailure()
                           << "pixel (" << x << ", " << y << ") channel " << c << ": " << lu
                           << " instead of " << attendu;
            }
    return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------------------------
// The suite's files. Each row says what the file must give: the same picture as another file,
// the 24-bit picture within the precision of its channels, a picture pinned by its print (looked
// at once), or a refusal whose message holds the given words. Files of the bad set that are read
// must have every byte defined.

struct CasSuite {
    const char* fichier;
    const char* identiqueA = nullptr; // same pixels as this file
    std::array<int, 3> bitsRvb{};     // with the precision of rgb24.bmp at these bits
    int tolerance = 0;                // ... give or take this much
    std::uint64_t empreinte = 0;      // pinned picture
    const char* refus = nullptr;      // refused, with these words in the message
};

void PrintTo(const CasSuite& cas, std::ostream* os) {
    *os << cas.fichier;
}

class LecteurBmpSuite : public ::testing::TestWithParam<CasSuite> {};

TEST_P(LecteurBmpSuite, LitOuRefuse) {
    const CasSuite& cas = GetParam();
    const Octets f = Suite(cas.fichier);
    if (cas.refus != nullptr) {
        try {
            Lire(f);
            ADD_FAILURE() << "read without error";
        } catch (const Erreur& e) {
            EXPECT_TRUE(Contient(e.what(), cas.refus));
        }
        return;
    }
    TamponImage image;
    ASSERT_TRUE(
        DecoderSansOctetIndefini([&](TamponImage& t) { LireBmp(f.data(), f.size(), t); }, image));
    if (cas.identiqueA != nullptr) {
        EXPECT_TRUE(MemeImage(image, Lire(Suite(cas.identiqueA))));
    }
    if (cas.bitsRvb[0] != 0) {
        EXPECT_TRUE(
            MemeImageAuxBitsPres(image, Lire(Suite("g/rgb24.bmp")), cas.bitsRvb, cas.tolerance));
    }
    if (cas.empreinte != 0) {
        EXPECT_EQ(Empreinte(image), cas.empreinte) << image.largeur() << " x " << image.hauteur()
                                                   << std::hex << ", print 0x" << Empreinte(image);
    }
}

std::string NomDuCas(const ::testing::TestParamInfo<CasSuite>& essai) {
    std::string nom = essai.param.fichier;
    nom = nom.substr(0, nom.find('.'));
    for (char& c : nom)
        if (c == '-' || c == '/')
            c = '_';
    return nom;
}

CasSuite Identique(const char* fichier, const char* a) {
    return {.fichier = fichier, .identiqueA = a};
}
CasSuite AuxBits(const char* fichier, std::array<int, 3> bits, int tolerance = 0) {
    return {.fichier = fichier, .bitsRvb = bits, .tolerance = tolerance};
}
CasSuite Epingle(const char* fichier, std::uint64_t empreinte) {
    return {.fichier = fichier, .empreinte = empreinte};
}
CasSuite Refus(const char* fichier, const char* mots) {
    return {.fichier = fichier, .refus = mots};
}
CasSuite Lisible(const char* fichier) {
    return {.fichier = fichier};
}

const CasSuite kBons[] = {
    Epingle("g/rgb24.bmp", 0x1f0c62dcaa094d37),
    Identique("g/rgb24pal.bmp", "g/rgb24.bmp"),
    Identique("g/rgb32.bmp", "g/rgb24.bmp"),
    Identique("g/rgb32bf.bmp", "g/rgb24.bmp"),
    Identique("g/rgb32bfdef.bmp", "g/rgb24.bmp"),
    AuxBits("g/rgb16.bmp", {5, 5, 5}),
    AuxBits("g/rgb16bfdef.bmp", {5, 5, 5}),
    AuxBits("g/rgb16-565.bmp", {5, 6, 5}),
    AuxBits("g/rgb16-565pal.bmp", {5, 6, 5}),
    Epingle("g/pal8.bmp", 0xc804d28dbe047d6e),
    Identique("g/pal8-0.bmp", "g/pal8.bmp"),
    Identique("g/pal8os2.bmp", "g/pal8.bmp"),
    Identique("g/pal8rle.bmp", "g/pal8.bmp"),
    Identique("g/pal8topdown.bmp", "g/pal8.bmp"),
    Identique("g/pal8v4.bmp", "g/pal8.bmp"),
    Identique("g/pal8v5.bmp", "g/pal8.bmp"),
    Epingle("g/pal8gs.bmp", 0xf269af103847581d),
    Epingle("g/pal8nonsquare.bmp", 0xb1220dda96f90856),
    Epingle("g/pal8w124.bmp", 0x02876ffab9e1ea2d),
    Epingle("g/pal8w125.bmp", 0x96bd62eebd9d7087),
    Epingle("g/pal8w126.bmp", 0x890b560482769da5),
    Epingle("g/pal4.bmp", 0x764f84382a2dd301),
    Identique("g/pal4rle.bmp", "g/pal4.bmp"),
    Epingle("g/pal4gs.bmp", 0x84890c61dd162e6c),
    Epingle("g/pal1.bmp", 0xdb44ac35190e4d9b),
    Identique("g/pal1wb.bmp", "g/pal1.bmp"),
    Epingle("g/pal1bg.bmp", 0x6c426b9cde819931),
};
INSTANTIATE_TEST_SUITE_P(Bons, LecteurBmpSuite, ::testing::ValuesIn(kBons), NomDuCas);

const CasSuite kMauvais[] = {
    Refus("b/badbitcount.bmp", "30000 bits"),
    Refus("b/badheadersize.bmp", "66 octets"),
    Refus("b/badplanes.bmp", "plans"),
    Refus("b/badwidth.bmp", "-127 x 64"),
    Refus("b/reallybig.bmp",
          "Image trop grande : 3000000 x 2000000 (18000000 Mo, 1500 Mo au plus)"),
    // Wrong fields that the pixels do not depend on.
    Identique("b/badbitssize.bmp", "g/pal1.bmp"),
    Identique("b/baddens1.bmp", "g/pal1.bmp"),
    Identique("b/baddens2.bmp", "g/pal1.bmp"),
    Identique("b/badfilesize.bmp", "g/pal1.bmp"),
    Identique("b/badpalettesize.bmp", "g/pal8.bmp"),
    // Damaged data: what can be read, black elsewhere.
    Lisible("b/badrle.bmp"),
    Lisible("b/badrlebis.bmp"),
    Lisible("b/badrleter.bmp"),
    Lisible("b/badrle4.bmp"),
    Lisible("b/badrle4bis.bmp"),
    Lisible("b/badrle4ter.bmp"),
    Lisible("b/pal8badindex.bmp"),
    Lisible("b/rgb16-880.bmp"),
    Lisible("b/rletopdown.bmp"),
    // 273 bytes for 127 x 64 pixels: less than half of the rows' bytes.
    Refus("b/shortfile.bmp", "fichier anormal"),
    Refus("x/ba-bm.bmp", "OS/2"),
};
INSTANTIATE_TEST_SUITE_P(Mauvais, LecteurBmpSuite, ::testing::ValuesIn(kMauvais), NomDuCas);

const CasSuite kDouteux[] = {
    Refus("q/pal1huffmsb.bmp", "Huffman"),
    Refus("q/rgb24jpeg.bmp", "JPEG"),
    Refus("q/rgb24png.bmp", "PNG"),
    Refus("q/rgb24rle24.bmp", "RLE 24"),
    Refus("q/rgba64.bmp", "64 bits"),
    Identique("q/pal8offs.bmp", "g/pal8.bmp"),
    Identique("q/pal8os2-hs.bmp", "g/pal8.bmp"),
    Identique("q/pal8os2-sz.bmp", "g/pal8.bmp"),
    Identique("q/pal8os2sp.bmp", "g/pal8.bmp"),
    Identique("q/pal8os2v2.bmp", "g/pal8.bmp"),
    Identique("q/pal8os2v2-16.bmp", "g/pal8.bmp"),
    Identique("q/pal8os2v2-40sz.bmp", "g/pal8.bmp"),
    Identique("q/pal8os2v2-sz.bmp", "g/pal8.bmp"),
    Identique("q/pal8oversizepal.bmp", "g/pal8.bmp"),
    Identique("q/rgb24largepal.bmp", "g/rgb24.bmp"),
    Identique("q/rgb24lprof.bmp", "g/rgb24.bmp"),
    Identique("q/rgb24prof.bmp", "g/rgb24.bmp"),
    Identique("q/rgb32-xbgr.bmp", "g/rgb24.bmp"),
    Identique("q/rgb32fakealpha.bmp", "g/rgb24.bmp"),
    Identique("q/rgb32h52.bmp", "g/rgb24.bmp"),
    AuxBits("q/rgb16faketrns.bmp", {5, 5, 5}),
    AuxBits("q/rgba16-5551.bmp", {5, 5, 5}),
    AuxBits("q/rgb32-111110.bmp", {11, 11, 10}, 1),
    // Its writer rounds the 7-bit channels its own way: one step of 7 bits at most.
    AuxBits("q/rgb32-7187.bmp", {7, 18, 7}, 2),
    // Dithered, or with other colours under transparent pixels: read, not compared.
    Lisible("q/rgb16-231.bmp"),
    Lisible("q/rgba16-4444.bmp"),
    Lisible("q/pal1p1.bmp"),
    Lisible("q/pal2.bmp"),
    Lisible("q/pal2color.bmp"),
    Lisible("q/pal4rlecut.bmp"),
    Lisible("q/pal4rletrns.bmp"),
    Lisible("q/pal8rlecut.bmp"),
    Lisible("q/pal8rletrns.bmp"),
    Lisible("q/rgb16-3103.bmp"),
    Lisible("q/rgb24prof2.bmp"),
    Lisible("q/rgba16-1924.bmp"),
    Lisible("q/rgba32-1.bmp"),
    Lisible("q/rgba32-1010102.bmp"),
    Lisible("q/rgba32-2.bmp"),
    Lisible("q/rgba32-61754.bmp"),
    Lisible("q/rgba32-81284.bmp"),
    Lisible("q/rgba32abf.bmp"),
    Lisible("q/rgba32h56.bmp"),
};
INSTANTIATE_TEST_SUITE_P(Douteux, LecteurBmpSuite, ::testing::ValuesIn(kDouteux), NomDuCas);

// ---------------------------------------------------------------------------------------------
// Small files made here, each a worked example.

struct Bgr {
    std::uint8_t b, g, r;
    bool operator==(const Bgr&) const = default;
};

constexpr Bgr kNoir{0, 0, 0}, kRouge{0, 0, 255}, kVert{0, 255, 0}, kBleu{255, 0, 0};

struct Bmp {
    std::uint32_t tailleEnTete = 40;
    std::int32_t largeur = 1;
    std::int32_t hauteur = 1;
    std::uint16_t bits = 24;
    std::uint32_t compression = 0;
    std::vector<std::uint32_t> masques{}; // written after the 40-byte header
    std::vector<Bgr> palette{};
    Octets pixels{};
    std::optional<std::uint32_t> debutPixels{}; // default: right after the palette
};

void Ecrire16(Octets& f, std::uint32_t v) {
    f.push_back(static_cast<std::uint8_t>(v));
    f.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Ecrire32(Octets& f, std::uint32_t v) {
    Ecrire16(f, v & 0xFFFF);
    Ecrire16(f, v >> 16);
}

Octets Fabriquer(const Bmp& b) {
    const std::uint32_t entree = b.tailleEnTete == 12 ? 3 : 4;
    const auto debut = static_cast<std::uint32_t>(14 + b.tailleEnTete + 4 * b.masques.size() +
                                                  entree * b.palette.size());
    Octets f = {'B', 'M'};
    Ecrire32(f, static_cast<std::uint32_t>(debut + b.pixels.size()));
    Ecrire32(f, 0);
    Ecrire32(f, b.debutPixels.value_or(debut));
    Ecrire32(f, b.tailleEnTete);
    if (b.tailleEnTete == 12) {
        Ecrire16(f, static_cast<std::uint32_t>(b.largeur));
        Ecrire16(f, static_cast<std::uint32_t>(b.hauteur));
        Ecrire16(f, 1);
        Ecrire16(f, b.bits);
    } else {
        Ecrire32(f, static_cast<std::uint32_t>(b.largeur));
        Ecrire32(f, static_cast<std::uint32_t>(b.hauteur));
        Ecrire16(f, 1);
        Ecrire16(f, b.bits);
        Ecrire32(f, b.compression);
        Ecrire32(f, static_cast<std::uint32_t>(b.pixels.size()));
        Ecrire32(f, 2835);
        Ecrire32(f, 2835);
        Ecrire32(f, static_cast<std::uint32_t>(b.palette.size()));
        Ecrire32(f, 0);
        f.resize(14 + b.tailleEnTete, 0);
    }
    for (std::uint32_t m : b.masques)
        Ecrire32(f, m);
    for (const Bgr& c : b.palette) {
        f.insert(f.end(), {c.b, c.g, c.r});
        if (entree == 4)
            f.push_back(0);
    }
    f.insert(f.end(), b.pixels.begin(), b.pixels.end());
    return f;
}

// A 24-bit 5 x 3 picture whose every byte tells where it is: B = 10 x + y, G = 100 + x, R = 200 +
// y.
Bgr Repere(int x, int y) {
    return {static_cast<std::uint8_t>(10 * x + y), static_cast<std::uint8_t>(100 + x),
            static_cast<std::uint8_t>(200 + y)};
}

Octets RangsRepere(bool basEnHaut) {
    Octets pixels;
    for (int r = 0; r < 3; ++r) {
        const int y = basEnHaut ? 2 - r : r;
        for (int x = 0; x < 5; ++x) {
            const Bgr c = Repere(x, y);
            pixels.insert(pixels.end(), {c.b, c.g, c.r});
        }
        pixels.push_back(0xEE); // the file's row padding to 16 bytes, not a pixel
    }
    return pixels;
}

std::vector<std::vector<Bgr>> ImageRepere() {
    std::vector<std::vector<Bgr>> rangs(3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            rangs[static_cast<std::size_t>(y)].push_back(Repere(x, y));
    return rangs;
}

struct CasFait {
    const char* nom;
    Bmp bmp;
    std::vector<std::vector<Bgr>> attendu; // rows, top first
};

void PrintTo(const CasFait& cas, std::ostream* os) {
    *os << cas.nom;
}

class LecteurBmpFait : public ::testing::TestWithParam<CasFait> {};

TEST_P(LecteurBmpFait, DonneLesPixelsAttendus) {
    const CasFait& cas = GetParam();
    const Octets f = Fabriquer(cas.bmp);
    TamponImage image;
    ASSERT_TRUE(
        DecoderSansOctetIndefini([&](TamponImage& t) { LireBmp(f.data(), f.size(), t); }, image));
    ASSERT_EQ(image.hauteur(), static_cast<int>(cas.attendu.size()));
    ASSERT_EQ(image.largeur(), static_cast<int>(cas.attendu[0].size()));
    for (int y = 0; y < image.hauteur(); ++y) {
        const std::uint8_t* rang = image.ligne(y);
        for (int x = 0; x < image.largeur(); ++x) {
            const Bgr lu{rang[3 * x], rang[3 * x + 1], rang[3 * x + 2]};
            const Bgr& attendu =
                cas.attendu[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            EXPECT_TRUE(lu == attendu)
                << "pixel (" << x << ", " << y << "): BGR " << int{lu.b} << " " << int{lu.g} << " "
                << int{lu.r} << ", expected " << int{attendu.b} << " " << int{attendu.g} << " "
                << int{attendu.r};
        }
        if (image.octetsParLigne() > 3 * image.largeur()) {
            EXPECT_EQ(rang[3 * image.largeur()], 0) << "padding of row " << y;
        }
    }
}

Bgr Rvb(int r, int g, int b) {
    return {static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g),
            static_cast<std::uint8_t>(r)};
}

Octets Mots16(std::initializer_list<std::uint32_t> valeurs) {
    Octets o;
    for (std::uint32_t v : valeurs)
        Ecrire16(o, v);
    return o;
}

Octets Mots32(std::initializer_list<std::uint32_t> valeurs) {
    Octets o;
    for (std::uint32_t v : valeurs)
        Ecrire32(o, v);
    return o;
}

const CasFait kFaits[] = {
    // 3 x 5 = 15 bytes of pixels, 16 in the store: the padding byte is 0.
    {"cinq_sur_trois_de_bas_en_haut",
     {.largeur = 5, .hauteur = 3, .pixels = RangsRepere(true)},
     ImageRepere()},
    {"cinq_sur_trois_de_haut_en_bas",
     {.largeur = 5, .hauteur = -3, .pixels = RangsRepere(false)},
     ImageRepere()},
    // Bits from the high end of each byte; rows padded to 4 bytes in the file.
    {"un_bit_neuf_de_large",
     {.largeur = 9, .bits = 1, .palette = {kRouge, kVert}, .pixels = {0xA5, 0x80, 0, 0}},
     {{kVert, kRouge, kVert, kRouge, kRouge, kVert, kRouge, kVert, kVert}}},
    {"deux_bits",
     {.largeur = 3, .bits = 2, .palette = {kRouge, kVert, kBleu, kNoir}, .pixels = {0x60, 0, 0, 0}},
     {{kVert, kBleu, kRouge}}},
    // Index 5 of a two-colour palette: black, never memory past the palette.
    {"indice_hors_palette",
     {.largeur = 3, .bits = 8, .palette = {kRouge, kVert}, .pixels = {0, 1, 5, 0}},
     {{kRouge, kVert, kNoir}}},
    {"os2_palette_de_trois_octets",
     {.tailleEnTete = 12,
      .largeur = 2,
      .bits = 8,
      .palette = {kRouge, kVert},
      .pixels = {1, 0, 0, 0}},
     {{kVert, kRouge}}},
    // RLE8, bottom row first: 3 green; end of row; jump 2 right and 1 up; 2 blue; end.
    // The middle row and the start of the top row are skipped: black.
    {"rle8_sauts",
     {.largeur = 4,
      .hauteur = 3,
      .bits = 8,
      .compression = 1,
      .palette = {kRouge, kVert, kBleu},
      .pixels = {3, 1, 0, 0, 0, 2, 2, 1, 2, 2, 0, 1}},
     {{kNoir, kNoir, kBleu, kBleu}, {kNoir, kNoir, kNoir, kNoir}, {kVert, kVert, kVert, kNoir}}},
    // A run longer than the row is clipped to it.
    {"rle8_plage_trop_longue",
     {.largeur = 2,
      .bits = 8,
      .compression = 1,
      .palette = {kRouge, kVert},
      .pixels = {200, 1, 0, 1}},
     {{kVert, kVert}}},
    // The data stops after one run: the rest stays black.
    {"rle8_donnees_coupees",
     {.largeur = 3,
      .hauteur = 2,
      .bits = 8,
      .compression = 1,
      .palette = {kRouge, kVert},
      .pixels = {2, 1}},
     {{kNoir, kNoir, kNoir}, {kVert, kVert, kNoir}}},
    // RLE4: 3 literal nibbles 1 2 3 (two bytes, already even), then a run of 2 alternating 2 1.
    // Index 3 is beyond the three colours of the palette.
    {"rle4_litteral_et_plage",
     {.largeur = 5,
      .bits = 4,
      .compression = 2,
      .palette = {kRouge, kVert, kBleu},
      .pixels = {0, 3, 0x12, 0x30, 2, 0x21, 0, 1}},
     {{kVert, kBleu, kNoir, kBleu, kVert}}},
    // 5-6-5 bit fields widened by v * 255 / (2^n - 1), rounded: 31 -> 255, 16 -> 132 (5 bits),
    // 32 -> 130, 1 -> 4 (6 bits), 1 -> 8, 3 -> 25 (24.7; copying the high bits down would
    // give 24), 15 -> 123 (5 bits).
    {"seize_bits_565",
     {.largeur = 7,
      .bits = 16,
      .compression = 3,
      .masques = {0xF800, 0x07E0, 0x001F},
      .pixels = Mots16({31u << 11, 16u << 11, 32u << 5, 1u << 5, 1, 3, 15})},
     {{Rvb(255, 0, 0), Rvb(132, 0, 0), Rvb(0, 130, 0), Rvb(0, 4, 0), Rvb(0, 0, 8), Rvb(0, 0, 25),
       Rvb(0, 0, 123)}}},
    // Without bit fields, 16 bits are 5-5-5: 0x7FFF is white, 0x4210 is 16 in each channel.
    {"seize_bits_555",
     {.largeur = 2, .bits = 16, .pixels = Mots16({0x7FFF, 0x4210})},
     {{Rvb(255, 255, 255), Rvb(132, 132, 132)}}},
    // A one-bit red, no green at all, a 10-bit blue: 512 -> 128, 1023 -> 255.
    {"trente_deux_bits_masques_inhabituels",
     {.largeur = 2,
      .bits = 32,
      .compression = 3,
      .masques = {0x80000000, 0, 0x3FF},
      .pixels = Mots32({0x80000000 | 512, 1023})},
     {{Rvb(255, 0, 128), Rvb(0, 0, 255)}}},
    // The file ends inside the second row (the top one): the whole pixel is read, the rest black.
    {"fichier_court",
     {.largeur = 2, .hauteur = 2, .pixels = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10}},
     {{{7, 8, 9}, kNoir}, {{1, 2, 3}, {4, 5, 6}}}},
};

INSTANTIATE_TEST_SUITE_P(Cas, LecteurBmpFait, ::testing::ValuesIn(kFaits),
                         [](const ::testing::TestParamInfo<CasFait>& essai) {
                             return std::string(essai.param.nom);
                         });

struct CasRefusFait {
    const char* nom;
    Octets fichier;
    const char* morceau;
};

void PrintTo(const CasRefusFait& cas, std::ostream* os) {
    *os << cas.nom;
}

class LecteurBmpRefuse : public ::testing::TestWithParam<CasRefusFait> {};

TEST_P(LecteurBmpRefuse, AvecUnMessageClair) {
    const Octets& f = GetParam().fichier;
    TamponImage image;
    try {
        LireBmp(f.data(), f.size(), image);
        ADD_FAILURE() << "read without error";
    } catch (const Erreur& e) {
        EXPECT_TRUE(Contient(e.what(), GetParam().morceau));
    }
}

const CasRefusFait kRefusFaits[] = {
    {"vide", {}, "vide"},
    {"texte", {'x', 'y', 'z'}, "pas une image BMP"},
    {"png", {0x89, 'P', 'N', 'G', 0x0D, 0x0A}, "PNG"},
    {"jpeg", {0xFF, 0xD8, 0xFF, 0xE0}, "JPEG"},
    {"entete_coupee", Debut(Fabriquer({.pixels = {1, 2, 3, 0}}), 30), "tronqué"},
    {"largeur_nulle", Fabriquer({.largeur = 0, .pixels = {0}}), "Dimensions BMP invalides"},
    // The most negative height: top-down, 2^31 rows, without overflow.
    {"hauteur_minimale", Fabriquer({.hauteur = INT32_MIN, .pixels = {0}}),
     "Image trop grande : 1 x 2147483648 (8590 Mo, 1500 Mo au plus)"},
    {"bombe_49157_x_27397", Fabriquer({.largeur = 49157, .hauteur = 27397, .pixels = {0}}),
     "Image trop grande : 49157 x 27397 (4041 Mo, 1500 Mo au plus)"},
    // 118 bytes claiming 500 megapixels in one column: each row takes 4 bytes in the store.
    {"colonne_de_500_megapixels", Fabriquer({.largeur = 1, .hauteur = 500'000'000, .pixels = {0}}),
     "Image trop grande : 1 x 500000000 (2000 Mo, 1500 Mo au plus)"},
    // Within the cap, but a few bytes cannot hold 1.5 GB of uncompressed rows.
    {"bombe_22360_x_22360", Fabriquer({.largeur = 22360, .hauteur = 22360, .pixels = {0}}),
     "Image BMP de 22360 x 22360 pixels dans 55 octets : fichier anormal, refusé"},
    {"moins_de_la_moitie_des_rangs",
     Fabriquer({.largeur = 4, .hauteur = 100, .pixels = Octets(500, 0)}), "fichier anormal"},
    {"pixels_apres_la_fin", Fabriquer({.pixels = {1, 2, 3, 0}, .debutPixels = 5000}),
     "sans pixels"},
    {"masque_non_contigu",
     Fabriquer(
         {.bits = 16, .compression = 3, .masques = {0x0F0F, 0x00F0, 0}, .pixels = {0, 0, 0, 0}}),
     "non contigu"},
    {"rle8_sur_24_bits", Fabriquer({.compression = 1, .pixels = {0, 1}}), "incompatible"},
};

INSTANTIATE_TEST_SUITE_P(Cas, LecteurBmpRefuse, ::testing::ValuesIn(kRefusFaits),
                         [](const ::testing::TestParamInfo<CasRefusFait>& essai) {
                             return std::string(essai.param.nom);
                         });

// Memory: hostile files cost what they hold, not what they claim. Bytes counted through the
// readers' allocation seam (the store, the reading window of 1 MiB).
TEST(LecteurBmp, UnFichierHostileCouteCeQuIlContient) {
    constexpr std::uint64_t kEnTete = 14 + 124 + 16;
    constexpr std::uint64_t kFenetre = 1 << 20;
    const CasBorne cas[] = {
        // 102 bytes claiming 22360 x 22360 (1.5 GB of store).
        {"22360_x_22360_en_102_octets",
         Fabriquer({.largeur = 22360, .hauteur = 22360, .pixels = Octets(48, 0)}), 0,
         "fichier anormal", 0, kEnTete},
        {"colonne_de_500_megapixels",
         Fabriquer({.largeur = 1, .hauteur = 500'000'000, .pixels = {0, 0, 0, 0}}), 0,
         "Image trop grande : 1 x 500000000 (2000 Mo, 1500 Mo au plus)", 0, kEnTete},
        // A header claiming 1000 x 1000 in a file of two gigabytes: its rows are read, and
        // nothing after them.
        {"1000_x_1000_dans_1_99_go", Fabriquer({.largeur = 1000, .hauteur = 1000}), 1'990'000'000,
         "", 3000 * 1000 + kFenetre, 3000 * 1000 + 2 * kFenetre},
        // Compressed files may be short (what no code reaches is black): the store is all
        // they cost.
        {"rle8_1000_x_1000_vide",
         Fabriquer(
             {.largeur = 1000, .hauteur = 1000, .bits = 8, .compression = 1, .pixels = {0, 1}}),
         0, "", 3000 * 1000 + kFenetre, 2 * kFenetre},
    };
    for (CasBorne c : cas) {
        if (c.taille == 0)
            c.taille = c.debut.size();
        VerifierBorne(c, LireBmp);
    }
}

// Pixel data that ends early is told, whatever the compression; a file that lacks only the
// padding of its last row, or an RLE file that stops after its last row, is whole.
TEST(LecteurBmp, DitQuandLesPixelsSArretentAvantLaFin) {
    const Octets rgb24 = Suite("g/rgb24.bmp");
    const Octets rle8 = Suite("g/pal8rle.bmp");
    const Octets rle4 = Suite("g/pal4rle.bmp");
    // 3 x 2 at 24 bits: rows of 9 bytes padded to 12.
    const Octets petit = Fabriquer({.largeur = 3, .hauteur = 2, .pixels = Octets(24, 7)});
    const struct {
        const char* nom;
        Octets fichier;
        bool tronquee;
    } cas[] = {
        {"rgb24_entier", rgb24, false},
        {"rgb24_coupe_au_milieu", Debut(rgb24, rgb24.size() / 2 + 1000), true},
        {"sans_le_bourrage_du_dernier_rang", Debut(petit, petit.size() - 3), false},
        {"un_octet_de_pixel_en_moins", Debut(petit, petit.size() - 4), true},
        {"rle8_entier", rle8, false},
        {"rle8_coupe", Debut(rle8, rle8.size() / 2), true},
        {"rle4_coupe", Debut(rle4, rle4.size() * 2 / 3), true},
        // Without its end-of-picture code, after the last row's end of line.
        {"rle8_sans_fin_d_image", Debut(rle8, rle8.size() - 2), false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        TamponImage image;
        InfosImage infos;
        infos.tronquee = !c.tronquee;
        ASSERT_NO_THROW(LireBmp(c.fichier.data(), c.fichier.size(), image, &infos));
        EXPECT_EQ(infos.tronquee, c.tronquee);
    }
}

} // namespace
} // namespace zelvane::test

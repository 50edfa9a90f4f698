// The JPEG reader: the same pixels as djpeg on real files (baseline, progressive, arithmetic,
// restart markers, greyscale, CMYK and YCCK), what a file cut short gives, and the refusals with
// their messages, including forged files that aim at time or memory.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <jpeglib.h>

#include "base/Erreur.h"
#include "imaging/lecture/LecteurImage.h"
#include "imaging/lecture/LecteurJpeg.h"
#include "test_lecteur_outils.h"

namespace zelvane::test {
namespace {

Octets Jpeg(const std::string& nom) {
    return LireOctets(Donnee("jpeg/" + nom));
}

std::array<std::uint8_t, 3> Degrade(int x, int y) {
    return {static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 5),
            static_cast<std::uint8_t>(255 - x * 3 - y)};
}

// The marker segments of a JPEG file, entropy-coded data included in the segment of its SOS.
struct Segment {
    std::uint8_t marqueur;
    std::size_t debut; // offset of the 0xFF
    std::size_t fin;   // offset just after the segment (and its data)
};

std::vector<Segment> Segments(const Octets& f) {
    std::vector<Segment> segments;
    std::size_t i = 2; // after SOI
    while (i + 4 <= f.size() && f[i] == 0xFF) {
        const std::uint8_t m = f[i + 1];
        if (m == 0xD9) {
            segments.push_back({m, i, i + 2});
            break;
        }
        std::size_t fin = i + 2 + (f[i + 2] << 8 | f[i + 3]);
        if (m == 0xDA) // entropy-coded data runs to the next marker that is not RSTn
            while (fin + 1 < f.size() &&
                   !(f[fin] == 0xFF && f[fin + 1] != 0 && (f[fin + 1] & 0xF8) != 0xD0))
                ++fin;
        segments.push_back({m, i, fin});
        i = fin;
    }
    return segments;
}

// Rewrites the size in the frame header (SOF0 to SOF2, SOF9 and SOF10).
Octets AvecDimensions(Octets f, unsigned largeur, unsigned hauteur) {
    for (const Segment& s : Segments(f))
        if ((s.marqueur >= 0xC0 && s.marqueur <= 0xC2) || s.marqueur == 0xC9 ||
            s.marqueur == 0xCA) {
            f[s.debut + 5] = static_cast<std::uint8_t>(hauteur >> 8);
            f[s.debut + 6] = static_cast<std::uint8_t>(hauteur);
            f[s.debut + 7] = static_cast<std::uint8_t>(largeur >> 8);
            f[s.debut + 8] = static_cast<std::uint8_t>(largeur);
            return f;
        }
    ADD_FAILURE() << "no frame header";
    return f;
}

// A progressive file whose last scan is repeated until the file has `scans` scans.
Octets AvecScans(int scans) {
    Encodage e;
    e.progressif = true;
    Octets f = Encoder(e, Degrade);
    const std::vector<Segment> segments = Segments(f);
    int presents = 0;
    const Segment* dernier = nullptr;
    for (const Segment& s : segments)
        if (s.marqueur == 0xDA) {
            ++presents;
            dernier = &s;
        }
    EXPECT_TRUE(dernier != nullptr && presents <= scans);
    const Octets scan(f.begin() + static_cast<std::ptrdiff_t>(dernier->debut),
                      f.begin() + static_cast<std::ptrdiff_t>(dernier->fin));
    Octets resultat(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(dernier->fin));
    for (int i = presents; i < scans; ++i)
        resultat.insert(resultat.end(), scan.begin(), scan.end());
    resultat.insert(resultat.end(), f.begin() + static_cast<std::ptrdiff_t>(dernier->fin), f.end());
    return resultat;
}

std::string MessageDeRefus(const Octets& f) {
    TamponImage image;
    try {
        LireJpeg(f.data(), f.size(), image);
    } catch (const Erreur& e) {
        return e.what();
    }
    return "(read without error)";
}

// ---------------------------------------------------------------------------------------------
// Real files against djpeg's decoding of the same bytes.

struct CasDjpeg {
    const char* fichier;
    std::size_t coupure; // 0: the whole file; otherwise its first bytes only
    const char* reference;
};

void PrintTo(const CasDjpeg& cas, std::ostream* os) {
    *os << cas.fichier;
    if (cas.coupure != 0)
        *os << " cut to " << cas.coupure << " bytes";
}

class LecteurJpegCommeDjpeg : public ::testing::TestWithParam<CasDjpeg> {};

TEST_P(LecteurJpegCommeDjpeg, MemesPixels) {
    const CasDjpeg& cas = GetParam();
    Octets octets = Jpeg(cas.fichier);
    if (cas.coupure != 0)
        octets.resize(cas.coupure);
    TamponImage image;
    ASSERT_TRUE(DecoderSansOctetIndefini(
        [&](TamponImage& t) { LireJpeg(octets.data(), octets.size(), t); }, image));
    EXPECT_TRUE(MemesPixels(image, LirePnm(Donnee(std::string("jpeg/") + cas.reference))));
}

const CasDjpeg kCasDjpeg[] = {
    {"testorig.jpg", 0, "testorig.ppm"}, // baseline, 4:2:0
    {"testorig-arith.jpg", 0, "testorig.ppm"},
    {"testorig-prog.jpg", 0, "testorig.ppm"},
    {"testorig-prog-arith.jpg", 0, "testorig.ppm"},
    {"testimgint.jpg", 0, "testimgint.ppm"},
    {"testimgari.jpg", 0, "testimgint.ppm"},
    {"testorig-restart1row.jpg", 0, "testimgint.ppm"},
    {"testorig-444.jpg", 0, "testorig-444.ppm"},
    {"testorig-gray.jpg", 0, "testorig-gray.pgm"},
    {"cmyk.jpg", 0, "cmyk.ppm"},
    {"ycck.jpg", 0, "ycck.ppm"},
    // Files that end early: the decoded part, then what libjpeg makes of missing data.
    {"testorig.jpg", 2500, "testorig-2500.ppm"},
    {"testorig-444.jpg", 3000, "testorig-444-3000.ppm"},
    {"testorig-gray.jpg", 2000, "testorig-gray-2000.pgm"},
    {"testorig-restart1row.jpg", 2600, "testorig-restart1row-2600.ppm"},
    {"testorig-prog.jpg", 3000, "testorig-prog-3000.ppm"},
};

INSTANTIATE_TEST_SUITE_P(Fichiers, LecteurJpegCommeDjpeg, ::testing::ValuesIn(kCasDjpeg),
                         [](const ::testing::TestParamInfo<CasDjpeg>& essai) {
                             std::string nom = essai.param.fichier;
                             nom = nom.substr(0, nom.find('.'));
                             if (essai.param.coupure != 0)
                                 nom += "_coupe_" + std::to_string(essai.param.coupure);
                             for (char& c : nom)
                                 if (c == '-')
                                     c = '_';
                             return nom;
                         });

// ---------------------------------------------------------------------------------------------

// 3 x 5 = 15 bytes of pixels, rounded up to 16: the last byte of each row is padding, set to 0.
TEST(LecteurJpeg, CinqSurTroisDonneDesRangsDeSeizeOctets) {
    Encodage e;
    e.largeur = 5;
    e.hauteur = 3;
    e.qualite = 100;
    e.sansSousEchantillonnage = true;
    const Octets f = Encoder(e, Degrade);
    TamponImage image;
    ASSERT_TRUE(
        DecoderSansOctetIndefini([&](TamponImage& t) { LireJpeg(f.data(), f.size(), t); }, image));
    ASSERT_EQ(image.largeur(), 5);
    ASSERT_EQ(image.hauteur(), 3);
    EXPECT_EQ(image.octetsParLigne(), 16);
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(image.ligne(y)[15], 0) << "row " << y;
        for (int x = 0; x < 5; ++x) {
            const auto rgb = Degrade(x, y);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(image.ligne(y)[3 * x + c], rgb[2 - c], 3)
                    << "pixel (" << x << ", " << y << ") channel " << c;
        }
    }
}

// Plain libjpeg decoding every row, as the reference for files whose data ends early: our
// reader stops there and fills the rest, which must give the same pixels. Scaled down by
// `diviseur` (1, 2, 4 or 8), and with libjpeg's smoothing of blocks whose coefficients are
// missing or not.
Pnm DecoderAvecLibjpeg(const Octets& f, unsigned diviseur = 1, bool lissage = true) {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jerr.emit_message = [](j_common_ptr, int) {}; // the warnings are expected
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, f.data(), static_cast<unsigned long>(f.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    cinfo.scale_denom = diviseur;
    cinfo.do_block_smoothing = lissage ? TRUE : FALSE;
    jpeg_start_decompress(&cinfo);
    Pnm image;
    image.largeur = static_cast<int>(cinfo.output_width);
    image.hauteur = static_cast<int>(cinfo.output_height);
    image.canaux = 3;
    image.pixels.resize(3 * static_cast<std::size_t>(image.largeur) * image.hauteur);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rang = image.pixels.data() +
                        3 * static_cast<std::size_t>(image.largeur) * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &rang, 1);
    }
    jpeg_abort_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return image;
}

struct CasFinPrecoce {
    const char* nom;
    Encodage encodage;
    int hauteurAnnoncee; // 0: as encoded
    double partGardee;   // of the bytes
};

void PrintTo(const CasFinPrecoce& cas, std::ostream* os) {
    *os << cas.nom;
}

class LecteurJpegFinPrecoce : public ::testing::TestWithParam<CasFinPrecoce> {};

TEST_P(LecteurJpegFinPrecoce, CommeLibjpegJusquEnBas) {
    const CasFinPrecoce& cas = GetParam();
    Octets f = Encoder(cas.encodage, Degrade);
    if (cas.hauteurAnnoncee != 0)
        f = AvecDimensions(f, static_cast<unsigned>(cas.encodage.largeur),
                           static_cast<unsigned>(cas.hauteurAnnoncee));
    f.resize(static_cast<std::size_t>(static_cast<double>(f.size()) * cas.partGardee));
    TamponImage image;
    ASSERT_TRUE(
        DecoderSansOctetIndefini([&](TamponImage& t) { LireJpeg(f.data(), f.size(), t); }, image));
    EXPECT_TRUE(MemesPixels(image, DecoderAvecLibjpeg(f)));
}

Encodage Forme(int largeur, int hauteur, bool progressif, bool sansSousEchantillonnage) {
    Encodage e;
    e.largeur = largeur;
    e.hauteur = hauteur;
    e.progressif = progressif;
    e.sansSousEchantillonnage = sansSousEchantillonnage;
    return e;
}

// Odd widths, so that the padding byte is written on every row, filled ones included.
const CasFinPrecoce kFinsPrecoces[] = {
    // A whole file, end marker included, whose header claims 2000 rows where 64 are coded.
    {"fin_annoncee_4_2_0", Forme(301, 64, false, false), 2000, 1.0},
    {"fin_annoncee_4_4_4", Forme(301, 64, false, true), 2000, 1.0},
    {"fin_annoncee_progressive", Forme(301, 64, true, false), 2000, 1.0},
    // Files cut short.
    {"coupe_4_2_0", Forme(301, 600, false, false), 0, 0.4},
    {"coupe_4_4_4", Forme(301, 600, false, true), 0, 0.4},
    {"coupe_progressive", Forme(301, 600, true, false), 0, 0.6},
};

INSTANTIATE_TEST_SUITE_P(Cas, LecteurJpegFinPrecoce, ::testing::ValuesIn(kFinsPrecoces),
                         [](const ::testing::TestParamInfo<CasFinPrecoce>& essai) {
                             return std::string(essai.param.nom);
                         });

// ---------------------------------------------------------------------------------------------
// Refusals: each with a message that says what is wrong.

struct CasRefus {
    const char* nom;
    std::function<Octets()> fichier;
    const char* morceau; // part of the expected message
};

void PrintTo(const CasRefus& cas, std::ostream* os) {
    *os << cas.nom;
}

class LecteurJpegRefuse : public ::testing::TestWithParam<CasRefus> {};

TEST_P(LecteurJpegRefuse, AvecUnMessageClair) {
    EXPECT_TRUE(Contient(MessageDeRefus(GetParam().fichier()), GetParam().morceau));
}

// The bytes of a string literal, zeros included, without its final zero.
template <std::size_t N> Octets Brut(const char (&texte)[N]) {
    return Octets(texte, texte + N - 1);
}

const CasRefus kCasRefus[] = {
    {"vide", [] { return Octets{}; }, "vide"},
    {"douze_bits", [] { return Jpeg("testorig12.jpg"); }, "12 bits"},
    {"png", [] { return Brut("\x89PNG\r\n\x1a\n\0\0\0\rIHDR"); }, "PNG"},
    {"bmp", [] { return LireOctets(Donnee("bmpsuite/g/rgb24.bmp")); }, "BMP"},
    {"texte", [] { return Brut("Ceci n'est pas une image."); }, "pas une image JPEG"},
    {"sans_perte",
     [] {
         // The frame header of a lossless file (SOF3) in an otherwise baseline file.
         Octets f = Jpeg("testorig.jpg");
         for (const Segment& s : Segments(f))
             if (s.marqueur == 0xC0)
                 f[s.debut + 1] = 0xC3;
         return f;
     },
     "JPEG sans perte : non pris en charge"},
    {"entete_seul",
     [] {
         // Cut before the first scan: tables, no picture.
         Octets f = Jpeg("testorig.jpg");
         for (const Segment& s : Segments(f))
             if (s.marqueur == 0xDA) {
                 f.resize(s.debut);
                 break;
             }
         return f;
     },
     "Image JPEG illisible"},
    // A few hundred bytes claiming 1.3 gigapixels: refused from the header.
    {"bombe_49157_x_27397", [] { return AvecDimensions(Encoder({}, Degrade), 49157, 27397); },
     "Image trop grande : 49157 x 27397 (4041 Mo, 1500 Mo au plus)"},
    // 400 megapixels pass the cap (1200 MB of store), but a progressive file would need
    // 1.2 GB of coefficients on top. Arithmetic coding, so that the file need not be long.
    {"progressif_trop_gourmand",
     [] {
         Encodage e;
         e.progressif = true;
         e.arithmetique = true;
         return AvecDimensions(Encoder(e, Degrade), 20000, 20000);
     },
     "mémoire"},
    // Huffman coding costs at least a bit per block of luma: a few hundred bytes cannot hold
    // 400 megapixels.
    {"huffman_trop_court",
     [] {
         Encodage e;
         e.progressif = true;
         return AvecDimensions(Encoder(e, Degrade), 20000, 20000);
     },
     "Image JPEG de 20000 x 20000 pixels dans"},
    {"trop_de_passes", [] { return AvecScans(kScansMaxJpeg + 1); }, "passes"},
};

INSTANTIATE_TEST_SUITE_P(Cas, LecteurJpegRefuse, ::testing::ValuesIn(kCasRefus),
                         [](const ::testing::TestParamInfo<CasRefus>& essai) {
                             return std::string(essai.param.nom);
                         });

// The scan limit refuses only what goes beyond it.
TEST(LecteurJpeg, AccepteAutantDePassesQueLaLimite) {
    const Octets f = AvecScans(kScansMaxJpeg);
    TamponImage image;
    ASSERT_NO_THROW(LireJpeg(f.data(), f.size(), image));
    EXPECT_EQ(image.largeur(), 16);
}

// Cuts of a file.

Octets SansMarqueurDeFin(Octets f) {
    EXPECT_TRUE(f.size() > 2 && f[f.size() - 2] == 0xFF && f.back() == 0xD9);
    f.resize(f.size() - 2);
    return f;
}

// The file up to the start of its n-th scan (from 1), or up to the end of that scan's header.
Octets JusquAuScan(const Octets& f, int n, bool avecEnTete) {
    int vus = 0;
    for (const Segment& s : Segments(f))
        if (s.marqueur == 0xDA && ++vus == n) {
            const std::size_t fin =
                avecEnTete ? s.debut + 2 + (f[s.debut + 2] << 8 | f[s.debut + 3]) : s.debut;
            return Octets(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(fin));
        }
    ADD_FAILURE() << "no scan " << n;
    return f;
}

// ---------------------------------------------------------------------------------------------
// Memory: hostile files cost what they hold, not what they claim. Bytes counted through the
// readers' allocation seam; libjpeg's own memory is bounded by its limit (checked above).

TEST(LecteurJpeg, UnFichierHostileCouteCeQuIlContient) {
    constexpr std::uint64_t kTampon = 64 * 1024; // the source's
    Encodage progressif;
    progressif.progressif = true;
    const Octets petit = Encoder({}, Degrade);
    const Octets photo = Jpeg("testorig.jpg");
    const CasBorne cas[] = {
        // About a kilobyte claiming 18000 x 18000 (972 MB of store, as much of coefficients).
        {"progressif_18000_x_18000", AvecDimensions(Encoder(progressif, Degrade), 18000, 18000), 0,
         "fichier anormal", kTampon, kTampon},
        {"base_20000_x_20000", AvecDimensions(petit, 20000, 20000), 0, "fichier anormal", kTampon,
         kTampon},
        // Sizes whose store, filled from a few rows, would pass 200 MB with its copies: the
        // rule holds from 32 megapixels on, not only from 100.
        {"base_22360_x_22360", AvecDimensions(petit, 22360, 22360), 0, "fichier anormal", kTampon,
         kTampon},
        {"base_10000_x_10000", AvecDimensions(petit, 10000, 10000), 0, "fichier anormal", kTampon,
         kTampon},
        {"base_6000_x_6000", AvecDimensions(petit, 6000, 6000), 0, "fichier anormal", kTampon,
         kTampon},
        // Just under: a picture cut short, shown (its store counted, 5000 rows of 15000 bytes).
        {"base_5000_x_5000", AvecDimensions(petit, 5000, 5000), 0, "", 15000 * 5000 + 2 * kTampon,
         kTampon},
        // A photo followed by two gigabytes of nothing: read as far as its end marker (its
        // store: 149 rows of 227 pixels, 682 bytes each).
        {"photo_et_1_99_go_de_zeros", photo, 1'990'000'000, "", 682 * 149 + kTampon, kTampon},
        // A header beyond the cap, then zeros: refused from the header, long before the end.
        {"en_tete_puis_1_99_go_de_zeros", JusquAuScan(AvecDimensions(petit, 65000, 65000), 1, true),
         1'990'000'000, "Image trop grande", kTampon, kTampon},
    };
    for (CasBorne c : cas) {
        if (c.taille == 0)
            c.taille = c.debut.size();
        VerifierBorne(c, [](SourceOctets& s, TamponImage& t, InfosImage* i) { LireJpeg(s, t, i); });
    }
}

// ---------------------------------------------------------------------------------------------
// Truncation: the coded data ended before the last row or the last scan. A file that lacks
// only its end marker is whole.

TEST(LecteurJpeg, DitQuandLesDonneesSArretentAvantLaFin) {
    const Octets base = Jpeg("testorig.jpg");
    const Octets prog = Jpeg("testorig-prog.jpg");
    const Octets arith = Jpeg("testorig-arith.jpg");
    const Octets progArith = Jpeg("testorig-prog-arith.jpg");
    const Octets gris = Jpeg("testorig-gray.jpg");
    Encodage parComposante;
    parComposante.largeur = 64;
    parComposante.hauteur = 48;
    parComposante.passeParComposante = true;
    const Octets multi = Encoder(parComposante, Degrade);
    const struct {
        const char* nom;
        Octets fichier;
        bool tronquee;
    } cas[] = {
        {"base_entier", base, false},
        {"base_sans_marqueur_de_fin", SansMarqueurDeFin(base), false},
        {"base_coupe_a_moitie", Debut(base, base.size() / 2), true},
        {"base_coupe_a_la_fin_des_donnees", Debut(base, base.size() - 40), true},
        // Headers and the scan's header, no coded data: the whole picture is made up.
        {"base_en_tetes_seules", JusquAuScan(base, 1, true), true},
        {"gris_coupe", Debut(gris, gris.size() * 3 / 4), true},
        {"progressif_entier", prog, false},
        {"progressif_sans_marqueur_de_fin", SansMarqueurDeFin(prog), false},
        {"progressif_coupe_entre_deux_passes", JusquAuScan(prog, 5, false), true},
        {"progressif_coupe_dans_une_passe", Debut(prog, prog.size() / 2), true},
        {"passes_par_composante_entier", multi, false},
        {"passes_par_composante_sans_la_derniere", JusquAuScan(multi, 3, false), true},
        {"arithmetique_entier", arith, false},
        {"arithmetique_coupe", Debut(arith, arith.size() / 2), true},
        {"progressif_arithmetique_entier", progArith, false},
        {"progressif_arithmetique_coupe", Debut(progArith, progArith.size() / 2), true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        TamponImage image;
        InfosImage infos;
        infos.tronquee = !c.tronquee;
        ASSERT_NO_THROW(LireJpeg(c.fichier.data(), c.fichier.size(), image, &infos));
        EXPECT_EQ(infos.tronquee, c.tronquee);
    }
}

// ---------------------------------------------------------------------------------------------
// Two decoders for one picture: split at any row, whole or damaged, the store, the rows told and
// the truncation are what one decoder gives.

// The two-decoder setting for one test, restored after.
struct DeuxDecodeurs {
    DeuxDecodeurs(std::size_t seuil, int ligne) { RegleDeuxDecodeurs(seuil, ligne); }
    ~DeuxDecodeurs() { RegleDeuxDecodeurs(); }
};

struct Lecture {
    TamponImage image;
    bool tronquee = false;
    Octets copie; // the rows as they were when told
    bool enOrdre = true;
    int dernier = 0;
    std::vector<int> dites; // every count told
};

Lecture Lire(const Octets& f) {
    Lecture l;
    SourceMemoire source(f.data(), f.size());
    const AvisLignes lignes = [&](int n) {
        l.enOrdre = l.enOrdre && n > l.dernier && n <= l.image.hauteur();
        l.copie.insert(l.copie.end(), l.image.ligne(l.dernier), l.image.ligne(n));
        l.dernier = n;
        l.dites.push_back(n);
    };
    InfosImage infos;
    LireJpeg(source, l.image, &infos, nullptr, &lignes);
    l.tronquee = infos.tronquee;
    return l;
}

// Bytes changed in the coded data, `part` of the way through the file.
Octets Abime(Octets f, double part) {
    const auto i = static_cast<std::size_t>(static_cast<double>(f.size()) * part);
    for (std::size_t k = i; k < i + 24 && k + 2 < f.size(); ++k)
        f[k] = static_cast<std::uint8_t>(f[k] == 0xFF ? 0x00 : f[k] ^ 0x5A);
    return f;
}

TEST(LecteurJpeg, DeuxDecodeursDonnentCeQuUnSeulDonne) {
    const Octets base = Jpeg("testorig.jpg");
    Encodage e;
    e.largeur = 301;
    e.hauteur = 203;
    e.quatreDeuxDeux = true;
    e.lignesParRedemarrage = 2;
    const Octets redemarrages = Encoder(e, Degrade);
    // Whole files are shared as asked. One the second decoder warns about (data cut or damaged,
    // or only the end marker missing: it reads past the end) is decoded by the first alone.
    const struct {
        const char* nom;
        Octets fichier;
        bool entier;
    } cas[] = {
        {"base_4_2_0", base, true},
        {"base_4_4_4", Jpeg("testorig-444.jpg"), true},
        {"gris", Jpeg("testorig-gray.jpg"), true},
        {"redemarrage_par_rang", Jpeg("testorig-restart1row.jpg"), true},
        {"quatre_deux_deux_avec_redemarrages", redemarrages, true},
        {"cmyk", Jpeg("cmyk.jpg"), true},
        {"ycck", Jpeg("ycck.jpg"), true},
        {"sans_marqueur_de_fin", SansMarqueurDeFin(base), false},
        {"coupe_en_haut", Debut(base, base.size() / 4), false},
        {"coupe_en_bas", Debut(base, base.size() * 7 / 8), false},
        {"abime_en_haut", Abime(base, 0.3), false},
        {"abime_en_bas", Abime(base, 0.8), false},
        {"redemarrages_abimes_en_bas", Abime(redemarrages, 0.8), false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        Lecture seul;
        {
            const DeuxDecodeurs reglage(std::numeric_limits<std::size_t>::max(), -1);
            seul = Lire(c.fichier);
        }
        ASSERT_FALSE(seul.image.vide());
        const int h = seul.image.hauteur();
        for (const int ligne : {0, 1, 8, 17, h / 2, h - 1, h}) {
            SCOPED_TRACE("split at row " + std::to_string(ligne));
            const DeuxDecodeurs reglage(0, ligne);
            const Lecture deux = Lire(c.fichier);
            ASSERT_EQ(deux.image.taille(), seul.image.taille());
            EXPECT_EQ(std::memcmp(deux.image.octets(), seul.image.octets(), seul.image.taille()),
                      0);
            EXPECT_EQ(deux.tronquee, seul.tronquee);
            EXPECT_TRUE(deux.enOrdre);
            EXPECT_EQ(deux.dernier, h);
            EXPECT_TRUE(deux.copie == seul.copie);
            // Shared: the top decoder's rows up to the split, then all the rest at once.
            if (c.entier && ligne > 0 && ligne < h) {
                ASSERT_GE(deux.dites.size(), 2u);
                EXPECT_EQ(deux.dites[deux.dites.size() - 2], ligne);
            }
        }
    }
}

// Where the second decoder starts follows the first one's progress: whatever the split, and
// whether it took place at all, a picture large enough to share reads as one decoder reads it.
TEST(LecteurJpeg, DeuxDecodeursSuivantLeurAvanceeDonnentCeQuUnSeulDonne) {
    Encodage e;
    e.largeur = 1203;
    e.hauteur = 901;
    e.quatreDeuxDeux = true;
    const Octets f = Encoder(e, [](int x, int y) {
        return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(x ^ y),
                                           static_cast<std::uint8_t>(x * y >> 5),
                                           static_cast<std::uint8_t>(x + 3 * y)};
    });
    Lecture seul;
    {
        const DeuxDecodeurs reglage(std::numeric_limits<std::size_t>::max(), -1);
        seul = Lire(f);
    }
    const DeuxDecodeurs reglage(0, -1);
    for (int essai = 0; essai < 4; ++essai) {
        const Lecture deux = Lire(f);
        ASSERT_EQ(deux.image.taille(), seul.image.taille());
        EXPECT_EQ(std::memcmp(deux.image.octets(), seul.image.octets(), seul.image.taille()), 0);
        EXPECT_FALSE(deux.tronquee);
        EXPECT_TRUE(deux.enOrdre && deux.copie == seul.copie);
    }
    // While the program starts the second decoder waits, and the first one, finding itself
    // alone at the end, goes without it.
    RetenirPrefautes();
    const Lecture retenue = Lire(f);
    LibererPrefautes();
    EXPECT_EQ(std::memcmp(retenue.image.octets(), seul.image.octets(), seul.image.taille()), 0);
    EXPECT_EQ(retenue.dites, seul.dites);
}

// ---------------------------------------------------------------------------------------------
// Shown while it decodes: a progressive file gives its first scan first, an eighth of the size
// on each side, then the bytes of the one-pass decode; every other file decodes as in one pass,
// without a call.

TEST(LecteurJpeg, UneApproximationPuisLesOctetsDUnePasse) {
    const Octets prog = Jpeg("testorig-prog.jpg");
    const Octets progArith = Jpeg("testorig-prog-arith.jpg");
    Encodage progressifGris;
    progressifGris.progressif = true;
    progressifGris.largeur = 301; // odd: the rows' padding byte; and a last block cut short
    progressifGris.hauteur = 77;
    const Octets impair = Encoder(progressifGris, Degrade);
    Encodage parComposante;
    parComposante.largeur = 64;
    parComposante.hauteur = 48;
    parComposante.passeParComposante = true;
    const struct {
        const char* nom;
        Octets fichier;
        bool approximation;
    } cas[] = {
        {"progressif", prog, true},
        {"progressif_impair", impair, true},
        {"progressif_arithmetique", progArith, true},
        {"progressif_coupe_entre_deux_passes", JusquAuScan(prog, 5, false), true},
        {"progressif_coupe_dans_une_passe", Debut(prog, prog.size() / 2), true},
        {"progressif_coupe_dans_la_premiere_passe",
         Debut(prog, JusquAuScan(prog, 2, false).size() - 20), true},
        {"progressif_a_la_limite_des_passes", AvecScans(kScansMaxJpeg), true},
        {"base", Jpeg("testorig.jpg"), false},
        {"base_coupee", Debut(Jpeg("testorig.jpg"), 3000), false},
        {"passes_par_composante", Encoder(parComposante, Degrade), false},
        {"ycck", Jpeg("ycck.jpg"), false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        TamponImage unePasse;
        InfosImage infosUnePasse;
        std::vector<std::uint8_t> exifUnePasse;
        ASSERT_NO_THROW(
            LireJpeg(c.fichier.data(), c.fichier.size(), unePasse, &infosUnePasse, &exifUnePasse));

        SourceMemoire source(c.fichier.data(), c.fichier.size());
        TamponImage image;
        InfosImage infos;
        std::vector<std::uint8_t> exif;
        int appels = 0;
        TamponImage reduite;
        ASSERT_NO_THROW(LireJpegProgressif(source, image, &infos, &exif,
                                           [&](TamponImage&& lue, int largeur, int hauteur) {
                                               ++appels;
                                               EXPECT_EQ(largeur, unePasse.largeur());
                                               EXPECT_EQ(hauteur, unePasse.hauteur());
                                               reduite = std::move(lue);
                                           }));
        EXPECT_EQ(appels, c.approximation ? 1 : 0);
        ASSERT_EQ(image.largeur(), unePasse.largeur());
        ASSERT_EQ(image.hauteur(), unePasse.hauteur());
        EXPECT_EQ(std::memcmp(image.octets(), unePasse.octets(), image.taille()), 0);
        EXPECT_EQ(infos.tronquee, infosUnePasse.tronquee);
        EXPECT_EQ(exif, exifUnePasse);
        if (!c.approximation)
            continue;
        ASSERT_EQ(reduite.largeur(), (image.largeur() + 7) / 8);
        ASSERT_EQ(reduite.hauteur(), (image.hauteur() + 7) / 8);
        if (c.fichier.size() == prog.size()) {
            // An early scan's picture, one colour per block: near the final one, but not yet it.
            TamponImage approximation;
            Agrandir(reduite, kNiveauApproximationJpeg, image.largeur(), image.hauteur(), {}, 0,
                     approximation);
            ASSERT_EQ(approximation.taille(), image.taille());
            EXPECT_NE(std::memcmp(approximation.octets(), image.octets(), image.taille()), 0);
            long ecart = 0;
            for (std::size_t i = 0; i < approximation.taille(); ++i)
                ecart += std::abs(int(approximation.octets()[i]) - int(image.octets()[i]));
            EXPECT_LT(ecart / static_cast<long>(approximation.taille()), 16);
        }
    }
}

// Rows told as they are decoded are final: copied out when told, they make the picture the
// read ends with, down to the last row, whether the data ran out (the rest filled), the file
// is progressive (one pass after every scan) or in CMYK.
TEST(LecteurJpeg, LesLignesAnnonceesSontFinales) {
    const Octets base = Jpeg("testorig.jpg");
    const Octets prog = Jpeg("testorig-prog.jpg");
    const struct {
        const char* nom;
        Octets fichier;
    } cas[] = {{"base", base},
               {"base_coupee", Debut(base, 3000)},
               {"progressif", prog},
               {"progressif_coupe", Debut(prog, prog.size() / 2)},
               {"ycck", Jpeg("ycck.jpg")}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        for (const bool progressif : {false, true}) {
            SourceMemoire source(c.fichier.data(), c.fichier.size());
            TamponImage image;
            Octets copie;
            int dernier = 0;
            bool enOrdre = true;
            const AvisLignes lignes = [&](int n) {
                enOrdre = enOrdre && n > dernier && n <= image.hauteur();
                copie.insert(copie.end(), image.ligne(dernier), image.ligne(n));
                dernier = n;
            };
            if (progressif)
                LireJpegProgressif(
                    source, image, nullptr, nullptr, [](TamponImage&&, int, int) {}, &lignes);
            else
                LireJpeg(source, image, nullptr, nullptr, &lignes);
            EXPECT_TRUE(enOrdre);
            EXPECT_EQ(dernier, image.hauteur());
            ASSERT_EQ(copie.size(), image.taille());
            EXPECT_EQ(std::memcmp(copie.data(), image.octets(), image.taille()), 0);
        }
    }
}

// The first scan at an eighth is libjpeg's own: what plain libjpeg gives, scaled to 1/8 without
// smoothing, for the file cut after that scan. In colour (4:2:0), grey with a last block cut
// short, arithmetic-coded.
TEST(LecteurJpeg, LaPremierePasseEstCelleDeLibjpegAuHuitieme) {
    Encodage gris;
    gris.progressif = true;
    gris.largeur = 301;
    gris.hauteur = 77;
    const struct {
        const char* nom;
        Octets fichier;
    } cas[] = {{"couleur", Jpeg("testorig-prog.jpg")},
               {"gris", Encoder(gris, Degrade)},
               {"arithmetique", Jpeg("testorig-prog-arith.jpg")}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        SourceMemoire source(c.fichier.data(), c.fichier.size());
        TamponImage image, reduite;
        LireJpegProgressif(source, image, nullptr, nullptr,
                           [&](TamponImage&& lue, int, int) { reduite = std::move(lue); });
        EXPECT_TRUE(
            MemesPixels(reduite, DecoderAvecLibjpeg(JusquAuScan(c.fichier, 2, false), 8, false)));
    }
}
// A progressive photo's coefficients are held by the reader itself, in large blocks (tens of
// megabytes) that come cleared from the system: whole or cut short (missing coefficients read
// as zeros and libjpeg smooths the blocks), in one pass or after an approximation, the pixels
// are plain libjpeg's.
TEST(LecteurJpeg, UneGrandeProgressiveDonneLesPixelsDeLibjpeg) {
    Encodage e;
    e.progressif = true;
    e.largeur = 2001; // 9 MB of coefficients in 4:2:0; odd, for the rows' padding
    e.hauteur = 1500;
    const Octets entiere = Encoder(e, [](int x, int y) {
        return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(x ^ y),
                                           static_cast<std::uint8_t>(x * y >> 5),
                                           static_cast<std::uint8_t>(x + 3 * y)};
    });
    const struct {
        const char* nom;
        Octets fichier;
    } cas[] = {{"entiere", entiere},
               {"coupee_entre_deux_passes", JusquAuScan(entiere, 4, false)},
               {"coupee_dans_une_passe", Debut(entiere, entiere.size() * 2 / 3)}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const Pnm attendu = DecoderAvecLibjpeg(c.fichier); // libjpeg's own memory manager
        for (const bool approximation : {false, true}) {
            SCOPED_TRACE(approximation ? "after an approximation" : "one pass");
            SourceMemoire source(c.fichier.data(), c.fichier.size());
            TamponImage image;
            if (approximation)
                LireJpegProgressif(source, image, nullptr, nullptr, [](TamponImage&&, int, int) {});
            else
                LireJpeg(source, image, nullptr, nullptr);
            EXPECT_TRUE(MemesPixels(image, attendu));
        }
    }
}

// The scan limit holds in buffered-image mode too, with its message.
TEST(LecteurJpeg, LApproximationGardeLaLimiteDesPasses) {
    const Octets f = AvecScans(kScansMaxJpeg + 1);
    SourceMemoire source(f.data(), f.size());
    TamponImage image;
    try {
        LireJpegProgressif(source, image, nullptr, nullptr, [](TamponImage&&, int, int) {});
        ADD_FAILURE() << "read without error";
    } catch (const Erreur& e) {
        EXPECT_EQ(std::string(e.what()), MessageDeRefus(f));
    }
}

} // namespace
} // namespace zelvane::test

// Loading a 24-megapixel JPEG: our reader against plain libjpeg decoding the same bytes into a
// preallocated buffer, measured in one run; the ratio is printed at the end (goal: at most
// 1.10). Also the cost of a file cut short and of a forged file at the scan limit, which must
// stay near the cost of filling the picture.
//
// The photo is made here: a synthetic scene (sky, sun, hills, buildings, textured ground and
// sensor noise) compressed by libjpeg at quality 90 with its default 4:2:0 sampling. Its noise
// is that of a real photo at base sensitivity: about 9 MB for 24 megapixels, as a camera writes
// them; a cleaner picture compresses to half that and decodes a third faster, flattering every
// ratio.
//
// Two reader cases: a store reused from load to load, and a fresh store, which the start-up and
// every load after the previous picture was released pay for with its page faults.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <unistd.h>

#include "Mediane.h"
#include "imaging/lecture/LecteurImage.h"
#include "imaging/lecture/LecteurJpeg.h"
#include "imaging/lecture/Orientation.h"
#include "imaging/lecture/SourceOctets.h"
#include "imaging/rendu/Pyramide.h"

namespace {

using Octets = std::vector<std::uint8_t>;

constexpr int kLargeur = 6000;
constexpr int kHauteur = 4000;
constexpr JDIMENSION kLot = 32;

std::uint8_t Octet(double v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
}

// One row of the scene, RGB.
void RangDeScene(int y, std::uint32_t& graine, std::vector<std::uint8_t>& rang) {
    const double h = kHauteur;
    for (int x = 0; x < kLargeur; ++x) {
        // Sensor noise: a small xorshift generator, the same picture on every run.
        graine ^= graine << 13;
        graine ^= graine >> 17;
        graine ^= graine << 5;
        const double bruit = static_cast<double>(graine % 49) - 24.0;

        const double horizon =
            h * (0.55 + 0.06 * std::sin(x * 0.0011) + 0.02 * std::sin(x * 0.007));
        double r, g, b;
        if (y < horizon) {
            const double t = y / horizon;
            const double nuage =
                std::max(0.0, std::sin(x * 0.003 + std::sin(y * 0.01)) * std::sin(y * 0.004)) * 90;
            r = 90 + 120 * t + nuage;
            g = 140 + 90 * t + nuage;
            b = 230 + 20 * t + nuage * 0.3;
            const double dx = x - 4500.0, dy = y - 700.0;
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d < 180) {
                r = g = 255;
                b = 230;
            } else if (d < 600) {
                const double halo = (600 - d) / 420 * 60;
                r += halo;
                g += halo;
            }
        } else {
            const double p = (y - horizon) / (h - horizon);
            const double herbe = 20 * std::sin(x * 0.31) * std::sin(y * 0.23) +
                                 12 * std::sin((x + y) * 0.05) + 25 * std::sin(x * 0.002 + p * 3);
            r = 70 + 60 * p + herbe;
            g = 110 + 40 * p + herbe;
            b = 40 + 20 * p + herbe * 0.5;
        }
        // Buildings with lit windows: sharp edges and fine detail.
        const int bloc = x / 400;
        const double toit = h * 0.35 + (bloc * 7919 % 11) * 40;
        if (bloc % 3 == 1 && y > toit && y < h * 0.75) {
            const bool fenetre = (x % 40) > 12 && (x % 40) < 30 && (y % 60) > 15 && (y % 60) < 45;
            r = fenetre ? 240 : 95;
            g = fenetre ? 220 : 90;
            b = fenetre ? 150 : 100;
        }
        rang[3 * static_cast<std::size_t>(x)] = Octet(r + bruit);
        rang[3 * static_cast<std::size_t>(x) + 1] = Octet(g + bruit);
        rang[3 * static_cast<std::size_t>(x) + 2] = Octet(b + bruit);
    }
}

Octets Compresser(int largeur, int hauteur, bool progressif,
                  void (*rang)(int, std::uint32_t&, std::vector<std::uint8_t>&)) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* sortie = nullptr;
    unsigned long taille = 0;
    jpeg_mem_dest(&cinfo, &sortie, &taille);
    cinfo.image_width = static_cast<JDIMENSION>(largeur);
    cinfo.image_height = static_cast<JDIMENSION>(hauteur);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    if (progressif)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<std::uint8_t> ligne(3 * static_cast<std::size_t>(largeur));
    std::uint32_t graine = 2463534242u;
    while (cinfo.next_scanline < cinfo.image_height) {
        rang(static_cast<int>(cinfo.next_scanline), graine, ligne);
        JSAMPROW p = ligne.data();
        jpeg_write_scanlines(&cinfo, &p, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Octets resultat(sortie, sortie + taille);
    std::free(sortie);
    return resultat;
}

const Octets& Photo() {
    static const Octets photo = Compresser(kLargeur, kHauteur, false, RangDeScene);
    return photo;
}

// The same scene in libjpeg's standard progression (10 scans, the first the DC of all three
// components), as cameras and web exports write progressive files.
const Octets& PhotoProgressive() {
    static const Octets photo = Compresser(kLargeur, kHauteur, true, RangDeScene);
    return photo;
}

// Plain libjpeg: default settings, BGR, rows straight into a buffer allocated once.
void DecoderAvecLibjpeg(const Octets& f, std::uint8_t* tampon, std::size_t pas) {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, f.data(), static_cast<unsigned long>(f.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    JSAMPROW rangs[kLot];
    while (cinfo.output_scanline < cinfo.output_height) {
        const JDIMENSION n = std::min(kLot, cinfo.output_height - cinfo.output_scanline);
        for (JDIMENSION i = 0; i < n; ++i)
            rangs[i] = tampon + (cinfo.output_scanline + i) * pas;
        jpeg_read_scanlines(&cinfo, rangs, n);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
}

void BM_Libjpeg_TamponPrealloue(benchmark::State& etat) {
    const Octets& f = Photo();
    const std::size_t pas = 3 * static_cast<std::size_t>(kLargeur);
    std::vector<std::uint8_t> tampon(pas * kHauteur); // zeroed: every page is mapped before timing
    for (auto _ : etat) {
        DecoderAvecLibjpeg(f, tampon.data(), pas);
        benchmark::DoNotOptimize(tampon.data());
        benchmark::ClobberMemory();
    }
    etat.counters["Mo_fichier"] = static_cast<double>(f.size()) / 1e6;
}

// Our reader into a store reused from load to load, as the main window does.
void BM_LireJpeg_TamponReutilise(benchmark::State& etat) {
    const Octets& f = Photo();
    zelvane::TamponImage image;
    zelvane::LireJpeg(f.data(), f.size(), image);
    for (auto _ : etat) {
        zelvane::LireJpeg(f.data(), f.size(), image);
        benchmark::DoNotOptimize(image.octets());
        benchmark::ClobberMemory();
    }
}

// Our reader into a new store each time: the start-up, and every load once the picture left
// was released.
void BM_LireJpeg_TamponNeuf(benchmark::State& etat) {
    const Octets& f = Photo();
    for (auto _ : etat) {
        zelvane::TamponImage image;
        zelvane::LireJpeg(f.data(), f.size(), image);
        benchmark::DoNotOptimize(image.octets());
        benchmark::ClobberMemory();
    }
}

// The two decodings alternated within one loop, so that both see the same load of the machine;
// the best time of each and their ratio are reported as counters. With `neuf`, our reader gets a
// new store each time.
void Alternance(benchmark::State& etat, bool neuf, const Octets& f = Photo()) {
    using Horloge = std::chrono::steady_clock;
    const std::size_t pas = 3 * static_cast<std::size_t>(kLargeur);
    std::vector<std::uint8_t> tampon(pas * kHauteur);
    zelvane::TamponImage image;
    zelvane::LireJpeg(f.data(), f.size(), image);
    double meilleurLibjpeg = std::numeric_limits<double>::max();
    double meilleurLecteur = std::numeric_limits<double>::max();
    for (auto _ : etat) {
        if (neuf)
            image.liberer();
        const auto t0 = Horloge::now();
        DecoderAvecLibjpeg(f, tampon.data(), pas);
        const auto t1 = Horloge::now();
        zelvane::LireJpeg(f.data(), f.size(), image);
        const auto t2 = Horloge::now();
        benchmark::DoNotOptimize(tampon.data());
        benchmark::DoNotOptimize(image.octets());
        benchmark::ClobberMemory();
        meilleurLibjpeg =
            std::min(meilleurLibjpeg, std::chrono::duration<double, std::milli>(t1 - t0).count());
        meilleurLecteur =
            std::min(meilleurLecteur, std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    etat.counters["libjpeg_ms"] = meilleurLibjpeg;
    etat.counters["LireJpeg_ms"] = meilleurLecteur;
    etat.counters["ratio"] = meilleurLecteur / meilleurLibjpeg;
}

void BM_Alternance_LireJpeg_Libjpeg(benchmark::State& etat) {
    Alternance(etat, false);
}

void BM_Alternance_TamponNeuf_Libjpeg(benchmark::State& etat) {
    Alternance(etat, true);
}

// A progressive file into a fresh store: the coefficients of every scan are held until the
// last one (libjpeg's own arrays for plain libjpeg, ours for the reader).
void BM_Alternance_Progressive_Libjpeg(benchmark::State& etat) {
    Alternance(etat, true, PhotoProgressive());
}

// The first approximation of a progressive file, shown while the rest decodes: from the start
// of the read to the full-size picture and the fitted view's reduced copies made from it (what
// the window is given), against plain libjpeg's whole decode of the file, alternated. They are
// released at once (the window takes them).
void BM_Alternance_Approximation_Libjpeg(benchmark::State& etat) {
    using Horloge = std::chrono::steady_clock;
    const Octets& f = PhotoProgressive();
    const std::size_t pas = 3 * static_cast<std::size_t>(kLargeur);
    std::vector<std::uint8_t> tampon(pas * kHauteur);
    double meilleurLibjpeg = std::numeric_limits<double>::max();
    double meilleureApproximation = std::numeric_limits<double>::max();
    double meilleurePremierePasse = std::numeric_limits<double>::max(); // its first scan read
    for (auto _ : etat) {
        const auto t0 = Horloge::now();
        DecoderAvecLibjpeg(f, tampon.data(), pas);
        const auto t1 = Horloge::now();
        Horloge::time_point t2, tLue;
        zelvane::TamponImage image;
        zelvane::SourceMemoire source(f.data(), f.size());
        zelvane::LireJpegProgressif(
            source, image, nullptr, nullptr,
            [&](zelvane::TamponImage&& reduite, int largeur, int hauteur) {
                tLue = Horloge::now();
                // What the fitted view is given: the full-size picture and its reduced copies.
                zelvane::TamponImage approximation;
                zelvane::Agrandir(reduite, zelvane::kNiveauApproximationJpeg, largeur, hauteur, {},
                                  0, approximation);
                zelvane::Pyramide pyramide;
                pyramide.PreparerDepuis(approximation, std::move(reduite),
                                        zelvane::kNiveauApproximationJpeg, {});
                t2 = Horloge::now();
            });
        benchmark::DoNotOptimize(tampon.data());
        benchmark::DoNotOptimize(image.octets());
        benchmark::ClobberMemory();
        meilleurLibjpeg =
            std::min(meilleurLibjpeg, std::chrono::duration<double, std::milli>(t1 - t0).count());
        meilleureApproximation = std::min(
            meilleureApproximation, std::chrono::duration<double, std::milli>(t2 - t1).count());
        meilleurePremierePasse = std::min(
            meilleurePremierePasse, std::chrono::duration<double, std::milli>(tLue - t1).count());
    }
    etat.counters["premiere_passe_ms"] = meilleurePremierePasse;
    etat.counters["libjpeg_ms"] = meilleurLibjpeg;
    etat.counters["approximation_ms"] = meilleureApproximation;
    etat.counters["ratio"] = meilleureApproximation / meilleurLibjpeg;
}

// The same through the file: reading it whole into memory adds its copy.
void BM_LireImage_Fichier(benchmark::State& etat) {
    const std::string chemin = (std::filesystem::temp_directory_path() /
                                ("zelvane-bench-chargement-" + std::to_string(::getpid()) + ".jpg"))
                                   .string();
    {
        std::ofstream sortie(chemin, std::ios::binary);
        sortie.write(reinterpret_cast<const char*>(Photo().data()),
                     static_cast<std::streamsize>(Photo().size()));
    }
    zelvane::TamponImage image;
    zelvane::LireImage(chemin, image);
    for (auto _ : etat) {
        zelvane::LireImage(chemin, image);
        benchmark::DoNotOptimize(image.octets());
        benchmark::ClobberMemory();
    }
    std::filesystem::remove(chemin);
}

// The photo cut to a tenth of its bytes: decoding stops at the end of the data and the rest is
// filled once, so this costs about a tenth of the decoding plus one pass of filling.
void BM_LireJpeg_CoupeAuDixieme(benchmark::State& etat) {
    const Octets f(Photo().begin(),
                   Photo().begin() + static_cast<std::ptrdiff_t>(Photo().size() / 10));
    zelvane::TamponImage image;
    zelvane::LireJpeg(f.data(), f.size(), image);
    for (auto _ : etat) {
        zelvane::LireJpeg(f.data(), f.size(), image);
        benchmark::DoNotOptimize(image.octets());
        benchmark::ClobberMemory();
    }
}

// The same tenth closed by an end-of-image marker, as a forged file would be: decoding stops at
// that marker just the same.
void BM_LireJpeg_DixiemeEtMarqueurDeFin(benchmark::State& etat) {
    Octets f(Photo().begin(), Photo().begin() + static_cast<std::ptrdiff_t>(Photo().size() / 10));
    f.insert(f.end(), {0xFF, 0xD9});
    zelvane::TamponImage image;
    zelvane::LireJpeg(f.data(), f.size(), image);
    for (auto _ : etat) {
        zelvane::LireJpeg(f.data(), f.size(), image);
        benchmark::DoNotOptimize(image.octets());
        benchmark::ClobberMemory();
    }
}

// A forged file of a few kilobytes: a small progressive picture claiming 6000 x 4000, its
// last scan repeated up to the scan limit. Every empty scan still walks the whole picture.
void RangUni(int, std::uint32_t&, std::vector<std::uint8_t>& rang) {
    std::fill(rang.begin(), rang.end(), std::uint8_t{128});
}

Octets BombeDePasses() {
    Octets f = Compresser(16, 16, true, RangUni);
    std::size_t dernierScan = 0;
    for (std::size_t i = 0; i + 1 < f.size(); ++i)
        if (f[i] == 0xFF && f[i + 1] == 0xDA)
            dernierScan = i;
    for (std::size_t i = 0; i + 9 < f.size(); ++i)
        if (f[i] == 0xFF && f[i + 1] == 0xC2) {
            f[i + 5] = kHauteur >> 8;
            f[i + 6] = kHauteur & 0xFF;
            f[i + 7] = kLargeur >> 8;
            f[i + 8] = kLargeur & 0xFF;
            break;
        }
    const Octets scan(f.begin() + static_cast<std::ptrdiff_t>(dernierScan), f.end() - 2);
    Octets resultat(f.begin(), f.end() - 2);
    for (int i = 10; i < zelvane::kScansMaxJpeg; ++i) // libjpeg's progression has 10 scans
        resultat.insert(resultat.end(), scan.begin(), scan.end());
    resultat.insert(resultat.end(), {0xFF, 0xD9});
    return resultat;
}

void BM_LireJpeg_BombeALaLimiteDesPasses(benchmark::State& etat) {
    const Octets f = BombeDePasses();
    zelvane::TamponImage image;
    zelvane::LireJpeg(f.data(), f.size(), image);
    for (auto _ : etat) {
        zelvane::LireJpeg(f.data(), f.size(), image);
        benchmark::DoNotOptimize(image.octets());
        benchmark::ClobberMemory();
    }
    etat.counters["Ko_fichier"] = static_cast<double>(f.size()) / 1e3;
}

// Turning the decoded photo upright as the load does for an Exif orientation: a quarter turn
// (blocked copy into the second store, reused from load to load as the decoding's store is) and
// a half turn (both mirrors at once, in place).
void BM_RedresserImage(benchmark::State& etat, int orientation) {
    const Octets& f = Photo();
    zelvane::TamponImage image, travail;
    zelvane::LireJpeg(f.data(), f.size(), image);
    for (auto _ : etat) {
        zelvane::RedresserImage(image, orientation, travail);
        benchmark::DoNotOptimize(image.octets());
        benchmark::ClobberMemory();
    }
}

// What the fitted view prepares once per picture: the halved, averaged levels.
void BM_PreparerPyramide(benchmark::State& etat) {
    const Octets& f = Photo();
    zelvane::TamponImage image;
    zelvane::LireJpeg(f.data(), f.size(), image);
    zelvane::Pyramide pyramide;
    pyramide.Preparer(image);
    for (auto _ : etat) {
        pyramide.Preparer(image);
        benchmark::DoNotOptimize(pyramide.niveau(1).octets());
        benchmark::ClobberMemory();
    }
    etat.counters["memoire_sur_tampon"] =
        static_cast<double>(pyramide.octets()) / static_cast<double>(image.taille());
}

// The photo into a fresh store with the fitted view's reduced copies made on the other core as
// the rows come (PyramideParallele), as a step onto a picture not decoded ahead has it: ms.
double LireAvecCopies(const Octets& f) {
    const auto t0 = std::chrono::steady_clock::now();
    zelvane::TamponImage image;
    zelvane::Pyramide pyramide;
    {
        zelvane::PyramideParallele copies(pyramide, image);
        const zelvane::AvisLignes lignes = [&copies](int n) { copies.Avancer(n); };
        zelvane::SourceMemoire source(f.data(), f.size());
        zelvane::LireJpeg(source, image, nullptr, nullptr, &lignes);
    }
    pyramide.Finir(image, false);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(pyramide.niveau(1).octets());
    return ms;
}

// Plain libjpeg's decode of `f` into a buffer it reuses, then each variant (which times itself,
// in ms), alternated in one loop so that all see the same load of the machine; the medians as
// counters: libjpeg_ms, <name>_ms and ratio_<name> (against libjpeg).
using Variante = std::pair<std::string, std::function<double()>>;
void AlternerAvecLibjpeg(benchmark::State& etat, const Octets& f,
                         const std::vector<Variante>& variantes) {
    using Horloge = std::chrono::steady_clock;
    const std::size_t pas = 3 * static_cast<std::size_t>(kLargeur);
    std::vector<std::uint8_t> tampon(pas * kHauteur);
    std::vector<double> libjpeg;
    std::vector<std::vector<double>> temps(variantes.size());
    for (auto _ : etat) {
        const auto t0 = Horloge::now();
        DecoderAvecLibjpeg(f, tampon.data(), pas);
        libjpeg.push_back(std::chrono::duration<double, std::milli>(Horloge::now() - t0).count());
        benchmark::DoNotOptimize(tampon.data());
        for (std::size_t i = 0; i < variantes.size(); ++i)
            temps[i].push_back(variantes[i].second());
        benchmark::ClobberMemory();
    }
    const double l = zelvane::banc::Mediane(libjpeg);
    etat.counters["libjpeg_ms"] = l;
    for (std::size_t i = 0; i < variantes.size(); ++i) {
        const double m = zelvane::banc::Mediane(temps[i]);
        etat.counters[variantes[i].first + "_ms"] = m;
        etat.counters["ratio_" + variantes[i].first] = m / l;
    }
}

// A picture for the fitted view, each into a fresh store as a step onto a picture not decoded
// ahead has it: the decode then the reduced copies on both cores (Preparer), against the copies
// made on the other core from the rows as they decode (PyramideParallele), beside plain
// libjpeg's decode into a buffer it reuses.
void BM_Alternance_CopiesPendantLeDecodage(benchmark::State& etat) {
    const Octets& f = Photo();
    AlternerAvecLibjpeg(etat, f,
                        {{"puis_copies",
                          [&f] {
                              const auto t0 = std::chrono::steady_clock::now();
                              zelvane::TamponImage image;
                              zelvane::Pyramide pyramide;
                              zelvane::LireJpeg(f.data(), f.size(), image);
                              pyramide.Preparer(image);
                              const double ms = std::chrono::duration<double, std::milli>(
                                                    std::chrono::steady_clock::now() - t0)
                                                    .count();
                              benchmark::DoNotOptimize(pyramide.niveau(1).octets());
                              return ms;
                          }},
                         {"copies_pendant", [&f] { return LireAvecCopies(f); }}});
}

// One decoder against two (RegleDeuxDecodeurs), each into a fresh store with the fitted view's
// copies made as the rows come, as a step onto a picture not decoded ahead has it, beside plain
// libjpeg's decode into a buffer it reuses.
void BM_Alternance_DeuxDecodeurs(benchmark::State& etat) {
    const Octets& f = Photo();
    const auto avecSeuil = [&f](std::size_t seuil) {
        return [&f, seuil] {
            zelvane::RegleDeuxDecodeurs(seuil);
            return LireAvecCopies(f);
        };
    };
    AlternerAvecLibjpeg(etat, f,
                        {{"un", avecSeuil(std::numeric_limits<std::size_t>::max())},
                         {"deux", avecSeuil(zelvane::kSeuilDeuxDecodeurs)}});
    zelvane::RegleDeuxDecodeurs();
}

// A fresh 24 MP store written whole, as a decoder writes it, with its pages faulted in ahead by
// its own thread: in huge pages (a store made in the background) and in small pages (one the
// user waits for, PagesAttendues), alternated, each after `repos` ms with the memory of the one
// before released. A virtual machine that hands memory left free for a few seconds back to its
// host shows the difference after a rest of 3 s; without a rest both keep their memory. Medians.
void BM_Alternance_PagesApresRepos(benchmark::State& etat) {
    using Horloge = std::chrono::steady_clock;
    const auto repos = std::chrono::milliseconds(etat.range(0));
    std::vector<double> geantes, petites;
    for (auto _ : etat) {
        for (const bool attendue : {false, true}) {
            std::this_thread::sleep_for(repos);
            const auto t0 = Horloge::now();
            {
                std::optional<zelvane::PagesAttendues> pages;
                if (attendue)
                    pages.emplace();
                zelvane::TamponImage image;
                image.dimensionner(kLargeur, kHauteur);
                pages.reset();
                for (int y = 0; y < kHauteur; ++y)
                    std::memset(image.ligne(y), y,
                                static_cast<std::size_t>(image.octetsParLigne()));
                benchmark::DoNotOptimize(image.octets());
                benchmark::ClobberMemory();
                (attendue ? petites : geantes)
                    .push_back(
                        std::chrono::duration<double, std::milli>(Horloge::now() - t0).count());
            }
        }
    }
    etat.counters["geantes_ms"] = zelvane::banc::Mediane(geantes);
    etat.counters["petites_ms"] = zelvane::banc::Mediane(petites);
}

BENCHMARK(BM_Libjpeg_TamponPrealloue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LireJpeg_TamponReutilise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LireJpeg_TamponNeuf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Alternance_LireJpeg_Libjpeg)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_Alternance_TamponNeuf_Libjpeg)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_Alternance_Progressive_Libjpeg)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_Alternance_Approximation_Libjpeg)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_LireImage_Fichier)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RedresserImage, 6, 6)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RedresserImage, 8, 8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RedresserImage, 3, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreparerPyramide)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Alternance_CopiesPendantLeDecodage)->Unit(benchmark::kMillisecond)->MinTime(5.0);
BENCHMARK(BM_Alternance_DeuxDecodeurs)->Unit(benchmark::kMillisecond)->MinTime(5.0);
BENCHMARK(BM_Alternance_PagesApresRepos)
    ->Arg(0)
    ->Arg(3000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LireJpeg_CoupeAuDixieme)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LireJpeg_DixiemeEtMarqueurDeFin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LireJpeg_BombeALaLimiteDesPasses)->Unit(benchmark::kMillisecond);

// Keeps the best time of each benchmark over its repetitions (or their mean when only the
// aggregates are reported) to print the ratios of this run.
class Rapport : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred)
                continue;
            if (r.run_type == Run::RT_Iteration) {
                Garder(meilleurs_[r.run_name.function_name], r);
                if (const auto i = r.counters.find("ratio"); i != r.counters.end())
                    ratiosAlternes_[r.run_name.function_name].push_back(i->second.value);
            } else if (r.aggregate_name == "mean") {
                Garder(moyennes_[r.run_name.function_name], r);
                if (const auto i = r.counters.find("ratio"); i != r.counters.end())
                    ratioAlterneMoyen_[r.run_name.function_name] = i->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // An alternated measure: the median over the repetitions of the ratio of best times.
    void Alternance(const char* texte, const std::string& nom, double but) const {
        const auto lus = ratiosAlternes_.find(nom);
        if (lus == ratiosAlternes_.end() || lus->second.empty()) {
            if (const auto m = ratioAlterneMoyen_.find(nom); m != ratioAlterneMoyen_.end())
                std::printf("%-48s %.3f  (goal <= %.2f; mean of the repetitions)\n", texte,
                            m->second, but);
            return;
        }
        std::vector<double> tries = lus->second;
        std::sort(tries.begin(), tries.end());
        std::printf("%-48s %.3f  (goal <= %.2f; %zu repetitions:", texte, tries[tries.size() / 2],
                    but, tries.size());
        for (double r : lus->second)
            std::printf(" %.3f", r);
        std::printf(")\n");
    }

    // Ratio of the times of two benchmarks, wall clock and processor time.
    void Ratio(const char* texte, const std::string& a, const std::string& b, double but) const {
        const Temps* ta = Trouver(a);
        const Temps* tb = Trouver(b);
        if (ta == nullptr || tb == nullptr)
            return;
        std::printf("%-48s %.3f, processor time %.3f  (goal <= %.2f)\n", texte, ta->reel / tb->reel,
                    ta->processeur / tb->processeur, but);
    }

private:
    struct Temps {
        double reel = 0;
        double processeur = 0;
    };

    static void Garder(Temps& t, const Run& r) {
        const double reel = r.GetAdjustedRealTime(), processeur = r.GetAdjustedCPUTime();
        t.reel = t.reel == 0 ? reel : std::min(t.reel, reel);
        t.processeur = t.processeur == 0 ? processeur : std::min(t.processeur, processeur);
    }

    const Temps* Trouver(const std::string& nom) const {
        if (const auto i = meilleurs_.find(nom); i != meilleurs_.end())
            return &i->second;
        if (const auto i = moyennes_.find(nom); i != moyennes_.end())
            return &i->second;
        return nullptr;
    }

    std::map<std::string, Temps> meilleurs_;
    std::map<std::string, Temps> moyennes_;
    std::map<std::string, std::vector<double>> ratiosAlternes_;
    std::map<std::string, double> ratioAlterneMoyen_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Rapport rapport;
    benchmark::RunSpecifiedBenchmarks(&rapport);
    // On a shared machine the alternated measure is the one to trust: both decodings run under
    // the same load. The others compare benchmarks run one after the other.
    std::printf("\nRatios of this run (best times, or means when only aggregates are reported):\n");
    rapport.Alternance(
        "Alternated: LireJpeg (reused) / plain libjpeg:", "BM_Alternance_LireJpeg_Libjpeg", 1.10);
    rapport.Alternance(
        "Alternated: LireJpeg (fresh) / plain libjpeg:", "BM_Alternance_TamponNeuf_Libjpeg", 1.12);
    rapport.Alternance("Alternated: progressive, LireJpeg / plain libjpeg:",
                       "BM_Alternance_Progressive_Libjpeg", 1.12);
    rapport.Alternance("Alternated: first approximation / plain libjpeg:",
                       "BM_Alternance_Approximation_Libjpeg", 0.30);
    rapport.Ratio("LireJpeg (reused store) / plain libjpeg:", "BM_LireJpeg_TamponReutilise",
                  "BM_Libjpeg_TamponPrealloue", 1.10);
    rapport.Ratio("LireJpeg (fresh store) / plain libjpeg:", "BM_LireJpeg_TamponNeuf",
                  "BM_Libjpeg_TamponPrealloue", 1.12);
    rapport.Ratio("LireImage (file read whole) / plain libjpeg:", "BM_LireImage_Fichier",
                  "BM_Libjpeg_TamponPrealloue", 1.10);
    rapport.Ratio("file cut to a tenth / whole file:", "BM_LireJpeg_CoupeAuDixieme",
                  "BM_LireJpeg_TamponReutilise", 0.5);
    rapport.Ratio("a tenth and an end marker / whole file:", "BM_LireJpeg_DixiemeEtMarqueurDeFin",
                  "BM_LireJpeg_TamponReutilise", 0.5);
    rapport.Ratio("quarter turn (orientation 6) / decoding:", "BM_RedresserImage/6",
                  "BM_LireJpeg_TamponReutilise", 0.3);
    rapport.Ratio("quarter turn (orientation 8) / decoding:", "BM_RedresserImage/8",
                  "BM_LireJpeg_TamponReutilise", 0.3);
    rapport.Ratio("half turn (orientation 3) / decoding:", "BM_RedresserImage/3",
                  "BM_LireJpeg_TamponReutilise", 0.3);
    rapport.Ratio("pyramid of the fitted view / decoding:", "BM_PreparerPyramide",
                  "BM_LireJpeg_TamponReutilise", 0.3);
    benchmark::Shutdown();
    return 0;
}

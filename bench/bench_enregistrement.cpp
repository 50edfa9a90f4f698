// Saving a 24-megapixel picture as JPEG, the whole way a save goes (the Exif block of the
// original read and rewritten, the encoding from the store's rows, the atomic write with its
// synchronisation to disk), against plain libjpeg compressing the same pixels at the same
// quality into a preallocated buffer. Measured alternately in one loop; the medians and their
// ratio are printed as counters (goal: at most 1.15).
//
// The folder written to is the system's temporary folder, or ZELVANE_BENCH_DOSSIER: put it on
// the disk a user saves to, since the synchronisation is part of the cost.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <exiv2/exiv2.hpp>
#include <jpeglib.h>
#include <unistd.h>

#include <QFile>
#include <QString>

#include "Mediane.h"
#include "app/Enregistrement.h"
#include "imaging/ecriture/EcrivainsImage.h"
#include "imaging/ecriture/ExifEnregistre.h"
#include "imaging/ecriture/PixelsEnregistres.h"

namespace {

using zelvane::banc::Mediane;

constexpr int kLargeur = 6000;
constexpr int kHauteur = 4000;
constexpr int kQualite = zelvane::kQualiteJpegDefaut;

// A picture with what makes photos costly to encode: smooth areas, edges, fine texture, noise.
const zelvane::TamponImage& Image() {
    static const zelvane::TamponImage image = [] {
        zelvane::TamponImage t;
        t.dimensionner(kLargeur, kHauteur);
        std::uint32_t alea = 2463534242u;
        for (int y = 0; y < kHauteur; ++y) {
            std::uint8_t* l = t.ligne(y);
            for (int x = 0; x < kLargeur; ++x) {
                alea ^= alea << 13;
                alea ^= alea >> 17;
                alea ^= alea << 5;
                const double bruit = static_cast<double>(alea % 11) - 5.0;
                const bool sol = y > 2200 + 300 * std::sin(x * 0.001);
                const double texture = sol ? 30 * std::sin(x * 0.29) * std::sin(y * 0.21) : 0;
                const bool facade = (x / 500) % 3 == 1 && y > 1200 && y < 3000;
                const double base = facade ? ((x % 50 > 15 && y % 70 > 20) ? 230 : 90)
                                           : 120 + 80 * std::sin(y * 0.0007 + x * 0.0002);
                for (int c = 0; c < 3; ++c)
                    l[3 * x + c] = static_cast<std::uint8_t>(
                        std::clamp(base + texture * (c + 1) / 3 + bruit - 20 * c, 0.0, 255.0));
            }
        }
        return t;
    }();
    return image;
}

std::filesystem::path Dossier() {
    static const std::filesystem::path dossier = [] {
        const char* choisi = std::getenv("ZELVANE_BENCH_DOSSIER");
        std::filesystem::path d = (choisi != nullptr ? std::filesystem::path(choisi)
                                                     : std::filesystem::temp_directory_path()) /
                                  ("zelvane-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dossier;
}

// The photo the save comes from: a small JPEG with a camera's Exif block and thumbnail.
std::string Original() {
    static const std::string chemin = [] {
        const std::string c = (Dossier() / "original.jpg").string();
        zelvane::TamponImage t;
        t.dimensionner(160, 120);
        std::fill(t.octets(), t.octets() + t.taille(), std::uint8_t{128});
        const zelvane::OctetsEncodes jpeg =
            zelvane::EncoderJpeg({t.octets(), t.octetsParLigne(), 160, 120}, 90);
        std::ofstream(c, std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg.donnees()),
                   static_cast<std::streamsize>(jpeg.taille()));
        auto image = Exiv2::ImageFactory::open(c);
        Exiv2::ExifData exif;
        exif["Exif.Image.Make"] = "Fabricant";
        exif["Exif.Image.Orientation"] = static_cast<std::uint16_t>(1);
        exif["Exif.Photo.FocalLength"] = Exiv2::URational(24, 1);
        exif["Exif.Photo.FocalLengthIn35mmFilm"] = static_cast<std::uint16_t>(36);
        Exiv2::ExifThumb(exif).setJpegThumbnail(jpeg.donnees(), static_cast<long>(jpeg.taille()));
        image->setExifData(exif);
        image->writeMetadata();
        return c;
    }();
    return chemin;
}

// Plain libjpeg: default settings, BGR rows, output into a buffer allocated once.
void CompresserAvecLibjpeg(std::vector<unsigned char>& sortie) {
    const zelvane::TamponImage& image = Image();
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* tampon = sortie.data();
    unsigned long taille = sortie.size();
    jpeg_mem_dest(&cinfo, &tampon, &taille);
    cinfo.image_width = kLargeur;
    cinfo.image_height = kHauteur;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, kQualite, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    JSAMPROW rangs[32];
    while (cinfo.next_scanline < cinfo.image_height) {
        const JDIMENSION n = std::min<JDIMENSION>(32, cinfo.image_height - cinfo.next_scanline);
        for (JDIMENSION i = 0; i < n; ++i)
            rangs[i] = const_cast<JSAMPROW>(image.ligne(static_cast<int>(cinfo.next_scanline + i)));
        jpeg_write_scanlines(&cinfo, rangs, n);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    if (tampon != sortie.data())
        std::abort(); // the preallocated buffer was too small: the comparison would not hold
}

// A save of the whole retouched photo as the program does it, the dialog aside.
std::size_t Enregistrer() {
    const std::filesystem::path cible = Dossier() / "photo_retouche.jpg";
    const zelvane::TamponImage& image = Image();
    zelvane::EtatVue etat;
    etat.largeurCrop = kLargeur;
    etat.hauteurCrop = kHauteur;
    zelvane::TamponImage copie;
    const zelvane::ZoneOctets zone = zelvane::PixelsAEnregistrer(image, etat, copie);
    const std::vector<std::uint8_t> exif =
        zelvane::BlocExifEnregistre(Original(), {zone.largeur, zone.hauteur, false, {}, 1, {}, 1});
    zelvane::EnregistrerJpeg(QFile::decodeName(cible.c_str()), zone, kQualite, exif);
    return std::filesystem::file_size(cible);
}

void BM_Libjpeg_TamponPrealloue(benchmark::State& etat) {
    std::vector<unsigned char> sortie(static_cast<std::size_t>(kLargeur) * kHauteur * 3);
    Image();
    for (auto _ : etat) {
        CompresserAvecLibjpeg(sortie);
        benchmark::DoNotOptimize(sortie.data());
        benchmark::ClobberMemory();
    }
}

void BM_EnregistrerJpeg(benchmark::State& etat) {
    Image();
    Original();
    std::size_t taille = 0;
    for (auto _ : etat) {
        // The previous file's removal, when it is not replaced, is not the save's cost.
        if (etat.range(0) == 0) {
            etat.PauseTiming();
            std::filesystem::remove(Dossier() / "photo_retouche.jpg");
            etat.ResumeTiming();
        }
        benchmark::DoNotOptimize(taille = Enregistrer());
    }
    etat.counters["Mo_fichier"] = static_cast<double>(taille) / 1e6;
}

// The two alternated within one loop, so that both see the same load of the machine.
void BM_Alternance_Enregistrer_Libjpeg(benchmark::State& etat) {
    using Horloge = std::chrono::steady_clock;
    std::vector<unsigned char> sortie(static_cast<std::size_t>(kLargeur) * kHauteur * 3);
    Image();
    Original();
    std::vector<double> libjpeg;
    std::vector<double> enregistrement;
    bool libjpegDabord = true;
    for (auto _ : etat) {
        for (int i = 0; i < 2; ++i) {
            const bool l = (i == 0) == libjpegDabord;
            if (!l && etat.range(0) == 0)
                std::filesystem::remove(Dossier() / "photo_retouche.jpg");
            const auto t0 = Horloge::now();
            if (l)
                CompresserAvecLibjpeg(sortie);
            else
                Enregistrer();
            const double ms =
                std::chrono::duration<double, std::milli>(Horloge::now() - t0).count();
            (l ? libjpeg : enregistrement).push_back(ms);
        }
        libjpegDabord = !libjpegDabord;
        benchmark::ClobberMemory();
    }
    etat.counters["libjpeg_ms"] = Mediane(libjpeg);
    etat.counters["enregistrement_ms"] = Mediane(enregistrement);
    etat.counters["rapport"] = Mediane(enregistrement) / Mediane(libjpeg);
    // The best of each, nearest to what a quiet machine gives.
    const double minLibjpeg = *std::min_element(libjpeg.begin(), libjpeg.end());
    const double minEnregistrement =
        *std::min_element(enregistrement.begin(), enregistrement.end());
    etat.counters["rapport_min"] = minEnregistrement / minLibjpeg;
    etat.counters["libjpeg_min_ms"] = minLibjpeg;
    etat.counters["enregistrement_min_ms"] = minEnregistrement;
}

// The same photo saved as PNG and as JPEG, each the whole way a save goes (the crash-safe write
// included; the JPEG with the original's Exif), alternated within one loop. Goal: the PNG at most
// four times the JPEG.
void BM_Alternance_Png_Jpeg(benchmark::State& etat) {
    using Horloge = std::chrono::steady_clock;
    Image();
    Original();
    const auto travail = [](zelvane::FormatImage format, const char* nom) {
        zelvane::TravailEnregistrement t;
        t.chemin = QFile::decodeName((Dossier() / nom).c_str());
        t.format = format;
        zelvane::EtatVue vue;
        vue.largeurCrop = kLargeur;
        vue.hauteurCrop = kHauteur;
        t.zone = zelvane::PixelsAEnregistrer(Image(), vue, t.copie);
        t.original = Original();
        t.changementsExif = {kLargeur, kHauteur, false, {}, 1, {}, 1};
        return t;
    };
    const zelvane::TravailEnregistrement png = travail(zelvane::FormatImage::Png, "photo.png");
    const zelvane::TravailEnregistrement jpeg = travail(zelvane::FormatImage::Jpeg, "photo.jpg");
    std::vector<double> tempsPng;
    std::vector<double> tempsJpeg;
    bool pngDabord = true;
    for (auto _ : etat) {
        for (int i = 0; i < 2; ++i) {
            const bool p = (i == 0) == pngDabord;
            std::atomic<int> lignes{0};
            const auto t0 = Horloge::now();
            (p ? png : jpeg).Ecrire(lignes);
            const double ms =
                std::chrono::duration<double, std::milli>(Horloge::now() - t0).count();
            (p ? tempsPng : tempsJpeg).push_back(ms);
        }
        pngDabord = !pngDabord;
    }
    etat.counters["png_ms"] = Mediane(tempsPng);
    etat.counters["jpeg_ms"] = Mediane(tempsJpeg);
    etat.counters["rapport"] = Mediane(tempsPng) / Mediane(tempsJpeg);
    etat.counters["png_Mo"] =
        static_cast<double>(std::filesystem::file_size(Dossier() / "photo.png")) / 1e6;
    etat.counters["jpeg_Mo"] =
        static_cast<double>(std::filesystem::file_size(Dossier() / "photo.jpg")) / 1e6;
}

} // namespace

BENCHMARK(BM_Alternance_Png_Jpeg)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Libjpeg_TamponPrealloue)->Unit(benchmark::kMillisecond)->MinTime(2);
// Argument: 0 saves to a new file, 1 replaces the previous save's (the rename then frees the
// old file's blocks).
BENCHMARK(BM_EnregistrerJpeg)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Alternance_Enregistrer_Libjpeg)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(Dossier());
    return 0;
}

// HEIF photos and raw files' previews through the decoding helper process, against their
// library decoding the same 24-megapixel file into a preallocated buffer in this process: the
// helper's start, its shared memory, the metadata it reads and the copy into the store are
// what the isolation costs (goal: at most 1.2 times the library). The two decodings alternate
// within one loop, so that both see the same load of the machine; the median over the
// repetitions of the ratio of best times is printed at the end, for the wall clock and for the
// processor time (the helper's included), which a loaded machine moves less. The reader's store
// is reused from one iteration to the next, as the program's spare store is from picture to
// picture, and as the library's buffer is.
//
// The files are made here: a 6000 x 4000 scene with sensor noise, encoded by libheif's HEVC
// encoder (quality 90), and a DNG whose JPEG preview (quality 90) is as large as its sensor.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <libheif/heif.h>
#include <libraw/libraw.h>
#include <sys/resource.h>
#include <unistd.h>

#include "base/Erreur.h"
#include "imaging/lecture/DecodeurIsole.h"
#include "imaging/lecture/InfosImage.h"
#include "imaging/lecture/LecteursIsoles.h"
#include "test_fichiers_isoles.h"
#include "test_lecteur_outils.h"

namespace {

constexpr int kLargeur = 6000;
constexpr int kHauteur = 4000;

// The scene: gradients, a few flat shapes and noise, RGBA.
zelvane::test::ImageRgba Scene() {
    zelvane::test::ImageRgba image{kLargeur, kHauteur, {}};
    image.pixels.resize(static_cast<std::size_t>(kLargeur) * kHauteur * 4);
    std::uint32_t graine = 2463534242u;
    std::uint8_t* p = image.pixels.data();
    for (int y = 0; y < kHauteur; ++y)
        for (int x = 0; x < kLargeur; ++x, p += 4) {
            graine ^= graine << 13;
            graine ^= graine >> 17;
            graine ^= graine << 5;
            const int bruit = static_cast<int>(graine % 25) - 12;
            const bool ciel = y < kHauteur / 2 + (x % 1500) / 10;
            const int r = ciel ? 90 + y / 40 : 60 + (x / 7 + y / 11) % 90;
            const int g = ciel ? 140 + y / 50 : 90 + (x / 13) % 70;
            const int b = ciel ? 220 - y / 60 : 40 + (y / 9) % 50;
            p[0] = static_cast<std::uint8_t>(std::clamp(r + bruit, 0, 255));
            p[1] = static_cast<std::uint8_t>(std::clamp(g + bruit, 0, 255));
            p[2] = static_cast<std::uint8_t>(std::clamp(b + bruit, 0, 255));
            p[3] = 255;
        }
    return image;
}

// The scene as a JPEG at quality 90, with libjpeg's default 4:2:0 sampling.
std::vector<std::uint8_t> EncoderJpeg(const zelvane::test::ImageRgba& image) {
    return zelvane::test::Encoder({kLargeur, kHauteur, 90}, [&](int x, int y) {
        const std::uint8_t* p =
            &image.pixels[(static_cast<std::size_t>(y) * kLargeur + static_cast<std::size_t>(x)) *
                          4];
        return std::array<std::uint8_t, 3>{p[0], p[1], p[2]};
    });
}

// The files, made in a temporary folder removed at the end, or in ZELVANE_BENCH_ISOLES when
// set: there they are made only when missing, and kept (encoding the HEIF file takes minutes).
struct Fichiers {
    std::filesystem::path dossier;
    bool garder = false;
    std::string heic;
    std::string dng;
    Fichiers() {
        const char* choisi = std::getenv("ZELVANE_BENCH_ISOLES");
        garder = choisi != nullptr && *choisi != 0;
        dossier = garder ? std::filesystem::path(choisi)
                         : std::filesystem::temp_directory_path() /
                               ("zelvane-bench-isoles-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dossier);
        heic = (dossier / "photo.heic").string();
        dng = (dossier / "photo.dng").string();
        if (garder && std::filesystem::exists(heic) && std::filesystem::exists(dng))
            return;
        const zelvane::test::ImageRgba scene = Scene();
        if (!zelvane::test::EcrireHeif(heic, scene, 1))
            std::fprintf(stderr, "cannot write %s\n", heic.c_str());
        if (!zelvane::test::EcrireDng(
                dng, {EncoderJpeg(scene), kLargeur, kHauteur, kLargeur, kHauteur, 1, 50}))
            std::fprintf(stderr, "cannot write %s\n", dng.c_str());
    }
    ~Fichiers() {
        if (!garder)
            std::filesystem::remove_all(dossier);
    }
};

const Fichiers& LesFichiers() {
    static const Fichiers fichiers;
    return fichiers;
}

// libheif alone: the primary image decoded to interleaved RGB, its rows copied into the buffer.
void DecoderAvecLibheif(const std::string& chemin, std::uint8_t* tampon, std::size_t pas) {
    heif_context* contexte = heif_context_alloc();
    heif_image_handle* poignee = nullptr;
    heif_image* image = nullptr;
    if (heif_context_read_from_file(contexte, chemin.c_str(), nullptr).code == heif_error_Ok &&
        heif_context_get_primary_image_handle(contexte, &poignee).code == heif_error_Ok &&
        heif_decode_image(poignee, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                          nullptr)
                .code == heif_error_Ok) {
        int pasSource = 0;
        const std::uint8_t* plan =
            heif_image_get_plane_readonly(image, heif_channel_interleaved, &pasSource);
        for (int y = 0; y < kHauteur; ++y)
            std::memcpy(tampon + y * pas, plan + static_cast<std::size_t>(y) * pasSource,
                        3 * static_cast<std::size_t>(kLargeur));
    }
    if (image != nullptr)
        heif_image_release(image);
    if (poignee != nullptr)
        heif_image_handle_release(poignee);
    heif_context_free(contexte);
}

// LibRaw and libjpeg alone: the preview taken out of the file and decoded into the buffer.
void DecoderAvecLibraw(const std::string& chemin, std::uint8_t* tampon, std::size_t pas) {
    static LibRaw raw;
    if (raw.open_file(chemin.c_str()) != LIBRAW_SUCCESS || raw.unpack_thumb() != LIBRAW_SUCCESS)
        return;
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<unsigned char*>(raw.imgdata.thumbnail.thumb),
                 raw.imgdata.thumbnail.tlength);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW ligne = tampon + cinfo.output_scanline * pas;
        jpeg_read_scanlines(&cinfo, &ligne, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    raw.recycle();
}

using Lecteur = void (*)(const std::string&, zelvane::TamponImage&, zelvane::InfosImage*);
using Bibliotheque = void (*)(const std::string&, std::uint8_t*, std::size_t);

// Processor time of this process and of its ended children, in milliseconds: the helper's
// work counts too, and a loaded machine moves it much less than the wall clock.
double ProcesseurMs() {
    double total = 0;
    for (const int qui : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage r{};
        ::getrusage(qui, &r);
        total += static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e3 +
                 static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e3;
    }
    return total;
}

void Alternance(benchmark::State& etat, const std::string& chemin, Lecteur lecteur,
                Bibliotheque bibliotheque) {
    using Horloge = std::chrono::steady_clock;
    const std::size_t pas = 3 * static_cast<std::size_t>(kLargeur);
    std::vector<std::uint8_t> tampon(pas * kHauteur, 1);
    zelvane::TamponImage image;
    zelvane::InfosImage infos;
    try {
        lecteur(chemin, image, &infos);
    } catch (const zelvane::Erreur& e) {
        etat.SkipWithError(e.what());
        return;
    }
    if (image.largeur() != kLargeur || image.hauteur() != kHauteur) {
        etat.SkipWithError("the reader did not give the picture");
        return;
    }
    constexpr double kInfini = std::numeric_limits<double>::max();
    double meilleurBibliotheque = kInfini, meilleurLecteur = kInfini;
    double processeurBibliotheque = kInfini, processeurLecteur = kInfini;
    for (auto _ : etat) {
        const double p0 = ProcesseurMs();
        const auto t0 = Horloge::now();
        bibliotheque(chemin, tampon.data(), pas);
        const auto t1 = Horloge::now();
        const double p1 = ProcesseurMs();
        lecteur(chemin, image, &infos);
        const auto t2 = Horloge::now();
        const double p2 = ProcesseurMs();
        benchmark::DoNotOptimize(tampon.data());
        benchmark::DoNotOptimize(image.octets());
        benchmark::ClobberMemory();
        meilleurBibliotheque = std::min(meilleurBibliotheque,
                                        std::chrono::duration<double, std::milli>(t1 - t0).count());
        meilleurLecteur =
            std::min(meilleurLecteur, std::chrono::duration<double, std::milli>(t2 - t1).count());
        processeurBibliotheque = std::min(processeurBibliotheque, p1 - p0);
        processeurLecteur = std::min(processeurLecteur, p2 - p1);
    }
    etat.counters["bibliotheque_ms"] = meilleurBibliotheque;
    etat.counters["lecteur_ms"] = meilleurLecteur;
    etat.counters["ratio"] = meilleurLecteur / meilleurBibliotheque;
    etat.counters["ratio_processeur"] = processeurLecteur / processeurBibliotheque;
}

void BM_Alternance_LireHeif_Libheif(benchmark::State& etat) {
    Alternance(etat, LesFichiers().heic, zelvane::LireHeif, DecoderAvecLibheif);
}

void BM_Alternance_LireRaw_Libraw(benchmark::State& etat) {
    Alternance(etat, LesFichiers().dng, zelvane::LireRaw, DecoderAvecLibraw);
}

BENCHMARK(BM_Alternance_LireHeif_Libheif)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_Alternance_LireRaw_Libraw)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Collects each benchmark's ratio over its repetitions.
class Rapport : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration)
                for (const char* cle : {"ratio", "ratio_processeur"})
                    if (const auto i = r.counters.find(cle); i != r.counters.end())
                        ratios_[r.run_name.function_name + "/" + cle].push_back(i->second.value);
        ConsoleReporter::ReportRuns(runs);
    }

    void Afficher(const char* texte, const std::string& nom) const {
        const auto lus = ratios_.find(nom);
        if (lus == ratios_.end())
            return;
        std::vector<double> tries = lus->second;
        std::sort(tries.begin(), tries.end());
        std::printf("%-44s median %.3f  (goal <= 1.20; %zu repetitions:", texte,
                    tries[tries.size() / 2], tries.size());
        for (const double r : lus->second)
            std::printf(" %.3f", r);
        std::printf(")\n");
    }

private:
    std::map<std::string, std::vector<double>> ratios_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The helpers beside the benchmark's build tree: bench/ is one level below it.
    const std::string dossier = std::filesystem::canonical("/proc/self/exe").parent_path();
    for (const zelvane::GenreIsole genre : {zelvane::GenreIsole::Heif, zelvane::GenreIsole::Raw})
        zelvane::DefinirExecutableDecodeur(genre, dossier + "/../" + zelvane::NomDecodeur(genre));
    Rapport rapport;
    benchmark::RunSpecifiedBenchmarks(&rapport);
    std::printf("\nRatios of this run (alternated, best times):\n");
    rapport.Afficher("LireHeif (helper) / libheif:", "BM_Alternance_LireHeif_Libheif/ratio");
    rapport.Afficher("  processor time, helper included:",
                     "BM_Alternance_LireHeif_Libheif/ratio_processeur");
    rapport.Afficher("LireRaw (helper) / LibRaw + libjpeg:", "BM_Alternance_LireRaw_Libraw/ratio");
    rapport.Afficher("  processor time, helper included:",
                     "BM_Alternance_LireRaw_Libraw/ratio_processeur");
    benchmark::Shutdown();
    return 0;
}

// Loading a 24-megapixel PNG, TIFF and WebP photo: LireImage (the reader chosen by content)
// against the format's own library decoding the same file into a preallocated buffer, the two
// alternated within each iteration so that both run under the same load. Each repetition's
// ratio is printed at the end with their median (goal: at most 1.2).
//
// The photos are written here by the libraries themselves: a smooth scene with sensor noise,
// 6000 x 4000, as PNG 8 bits (zlib's default level), TIFF 16 bits LZW with the horizontal
// predictor (a raw converter's export), TIFF 8 bits uncompressed, and lossy WebP at quality 90.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>
#include <webp/encode.h>

#include "imaging/lecture/LecteurImage.h"

namespace {

// Each BM_ function hands Alterner a function that yields a photo's path and one that decodes that
// photo with its library alone. The Ecrire functions draw the same scene through Rang and write a
// file only when it does not exist yet, so a later run starts from the files of an earlier one.
// Alterner runs both decoders once untimed, then times them in turn and leaves the quotient in the
// "ratio" counter. Ratios picks that counter out of the results while they are reported, and main
// prints the summary once all benchmarks have run.
constexpr int kLargeur = 6000;
constexpr int kHauteur = 4000;

// One row of the scene, RGB, 16 bits per sample.
void Rang(int y, std::uint32_t& graine, std::vector<std::uint16_t>& rang) {
    rang.resize(3 * static_cast<std::size_t>(kLargeur));
    for (int x = 0; x < kLargeur; ++x) {
        // The generator's state is carried from row to row through graine, so a file is
        // reproducible only if rows are drawn in order from 0 with the same seed. The seed must
        // not be zero: these shifts and exclusive ors would then yield zero forever.
        graine ^= graine << 13;
        graine ^= graine >> 17;
        graine ^= graine << 5;
        // The remainder runs from 0 to 1536, so the noise lies between -768 and 768.
        const int bruit = static_cast<int>(graine % 1537) - 768;
        // The gradients can leave the 16-bit range, hence the clamp below: red reaches 20000 +
        // 29995 + 15996 = 65991 in the last corner, and blue falls to 50000 - 47992 = 2008 at the
        // top right, less than its strongest noise of 2304.
        const int base[3] = {20000 + 30 * x / 6 + 4 * y, 30000 + 5 * y, 50000 - 8 * x + 2 * y};
        for (int c = 0; c < 3; ++c)
            rang[3 * static_cast<std::size_t>(x) + c] =
                static_cast<std::uint16_t>(std::clamp(base[c] + bruit * (c + 1), 0, 65535));
    }
}

std::string Dossier() {
    // The folder's name is fixed and nothing here removes it, which is what lets the files be
    // reused. After a change to the scene or to an encoder setting, delete it, or the old photos
    // are measured again.
    static const std::string dossier = [] {
        const auto d = std::filesystem::temp_directory_path() / "zelvane-bench-formats";
        std::filesystem::create_directories(d);
        return d.string();
    }();
    return dossier;
}

std::string EcrirePng() {
    const std::string chemin = Dossier() + "/photo.png";
    if (std::filesystem::exists(chemin))
        return chemin;
    FILE* f = std::fopen(chemin.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, kLargeur, kHauteur, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<std::uint16_t> rang;
    std::vector<std::uint8_t> octets(3 * static_cast<std::size_t>(kLargeur));
    std::uint32_t graine = 12345;
    for (int y = 0; y < kHauteur; ++y) {
        Rang(y, graine, rang);
        // Keeping the high byte reduces 16 bits to 8: 20000 becomes 78.
        for (std::size_t i = 0; i < octets.size(); ++i)
            octets[i] = static_cast<std::uint8_t>(rang[i] >> 8);
        png_write_row(png, octets.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return chemin;
}

std::string EcrireTiff(bool seize) {
    const std::string chemin = Dossier() + (seize ? "/photo16.tif" : "/photo8.tif");
    if (std::filesystem::exists(chemin))
        return chemin;
    TIFF* t = TIFFOpen(chemin.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kLargeur);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, kHauteur);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, seize ? 16 : 8);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, seize ? COMPRESSION_LZW : COMPRESSION_NONE);
    // libtiff knows the predictor tag only once a codec that uses it is selected, so this has to
    // follow TIFFTAG_COMPRESSION.
    if (seize)
        TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    // At 16 bits a strip holds 16 * 36000 = 576000 bytes, in 250 strips; at 8 bits 64 * 18000 =
    // 1152000 bytes, in 63 strips, the last with only 32 rows.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, seize ? 16 : 64);
    std::vector<std::uint16_t> rang;
    std::vector<std::uint8_t> octets(3 * static_cast<std::size_t>(kLargeur));
    std::uint32_t graine = 12345;
    for (int y = 0; y < kHauteur; ++y) {
        Rang(y, graine, rang);
        if (seize) {
            // The predictor may difference the samples in the caller's buffer; Rang rewrites the
            // whole row before its next use.
            TIFFWriteScanline(t, rang.data(), static_cast<std::uint32_t>(y), 0);
        } else {
            for (std::size_t i = 0; i < octets.size(); ++i)
                octets[i] = static_cast<std::uint8_t>(rang[i] >> 8);
            TIFFWriteScanline(t, octets.data(), static_cast<std::uint32_t>(y), 0);
        }
    }
    TIFFClose(t);
    return chemin;
}

std::string EcrireWebp() {
    const std::string chemin = Dossier() + "/photo.webp";
    if (std::filesystem::exists(chemin))
        return chemin;
    // WebPEncodeRGB takes the whole picture at once, unlike the row writers above: 72 million
    // bytes.
    std::vector<std::uint8_t> rvb(3 * static_cast<std::size_t>(kLargeur) * kHauteur);
    std::vector<std::uint16_t> rang;
    std::uint32_t graine = 12345;
    for (int y = 0; y < kHauteur; ++y) {
        Rang(y, graine, rang);
        for (std::size_t i = 0; i < rang.size(); ++i)
            rvb[static_cast<std::size_t>(y) * rang.size() + i] =
                static_cast<std::uint8_t>(rang[i] >> 8);
    }
    std::uint8_t* sortie = nullptr;
    const std::size_t taille =
        WebPEncodeRGB(rvb.data(), kLargeur, kHauteur, 3 * kLargeur, 90, &sortie);
    FILE* f = std::fopen(chemin.c_str(), "wb");
    std::fwrite(sortie, 1, taille, f);
    std::fclose(f);
    // libwebp allocated this output, so its own function releases it.
    WebPFree(sortie);
    return chemin;
}

// The libraries on their own, into a buffer allocated once, as an application that knows the
// kind and the size in advance would decode.
struct Tampon {
    // Doubled to make room for 16-bit samples: a row of photo16.tif decodes to 6000 * 3 * 2 =
    // 36000 bytes. It must stay declared before octets, whose size is computed from it.
    std::size_t pas = static_cast<std::size_t>(zelvane::OctetsParLigne(kLargeur)) * 2;
    // Left uninitialised, so the first decoding is what touches the memory.
    std::unique_ptr<std::uint8_t[]> octets{new std::uint8_t[pas * kHauteur]};
};

void LibpngSeul(const std::string& chemin, Tampon& t) {
    FILE* f = std::fopen(chemin.c_str(), "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_read_info(png, info);
    // Must be requested before png_read_update_info for the rows to come out as BGR.
    png_set_bgr(png);
    png_read_update_info(png, info);
    for (int y = 0; y < kHauteur; ++y)
        png_read_row(png, t.octets.get() + t.pas * static_cast<std::size_t>(y), nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
}

void LibtiffSeul(const std::string& chemin, Tampon& t) {
    TIFF* tif = TIFFOpen(chemin.c_str(), "r");
    const tmsize_t taille = TIFFStripSize(tif);
    std::uint8_t* p = t.octets.get();
    for (std::uint32_t s = 0; s < TIFFNumberOfStrips(tif); ++s) {
        const tmsize_t lus = TIFFReadEncodedStrip(tif, s, p, taille);
        // Strips are packed end to end, without regard to t.pas. Advancing by the bytes actually
        // decoded handles a shorter last strip, and a failed read (-1) leaves the position
        // unchanged.
        p += lus > 0 ? lus : 0;
    }
    TIFFClose(tif);
}

void LibwebpSeul(const std::string& chemin, Tampon& t) {
    FILE* f = std::fopen(chemin.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    std::vector<std::uint8_t> octets(static_cast<std::size_t>(std::ftell(f)));
    std::fseek(f, 0, SEEK_SET);
    // A short read ends the program rather than timing the decoding of a truncated file.
    if (std::fread(octets.data(), 1, octets.size(), f) != octets.size())
        std::abort();
    std::fclose(f);
    // Rows are spaced by the undoubled row size here, while the size given is the buffer's full
    // capacity.
    WebPDecodeBGRInto(octets.data(), octets.size(), t.octets.get(), t.pas * kHauteur,
                      static_cast<int>(zelvane::OctetsParLigne(kLargeur)));
}

using Decodeur = void (*)(const std::string&, Tampon&);

// One iteration: our reader, then the library, each timed; the ratio of the sums is this
// repetition's figure.
void Alterner(benchmark::State& etat, std::string (*fichier)(), Decodeur seul) {
    const std::string chemin = fichier();
    zelvane::TamponImage image;
    Tampon tampon;
    zelvane::LireImage(chemin, image, nullptr, zelvane::OptionsLecture{true}); // warm the cache
    // This untimed pass also takes the page faults of the new buffer, which would otherwise weigh
    // on the first measured iteration.
    seul(chemin, tampon);
    double notre = 0, bibliotheque = 0;
    for (auto _ : etat) {
        auto t0 = std::chrono::steady_clock::now();
        zelvane::LireImage(chemin, image, nullptr, zelvane::OptionsLecture{true});
        auto t1 = std::chrono::steady_clock::now();
        seul(chemin, tampon);
        auto t2 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(image.octets());
        benchmark::DoNotOptimize(tampon.octets.get());
        notre += std::chrono::duration<double>(t1 - t0).count();
        bibliotheque += std::chrono::duration<double>(t2 - t1).count();
        // Only the reader's time is reported as the iteration's, so the benchmark's time column
        // never includes the library; that appears in lib_ms.
        etat.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    // With 0.36 s for the reader and 0.30 s for the library over 3 iterations, ratio is 1.2 and
    // lib_ms is 100.
    etat.counters["ratio"] = notre / bibliotheque;
    etat.counters["lib_ms"] = 1000 * bibliotheque / static_cast<double>(etat.iterations());
}

std::string Png() {
    return EcrirePng();
}
// Binds the depth, since Alterner accepts only functions without parameters.
std::string Tiff16() {
    return EcrireTiff(true);
}
std::string Tiff8() {
    return EcrireTiff(false);
}
std::string Webp() {
    return EcrireWebp();
}

void BM_Png(benchmark::State& e) {
    Alterner(e, Png, LibpngSeul);
}
void BM_Tiff16Lzw(benchmark::State& e) {
    Alterner(e, Tiff16, LibtiffSeul);
}
void BM_Tiff8Brut(benchmark::State& e) {
    Alterner(e, Tiff8, LibtiffSeul);
}
void BM_WebpAvecPerte(benchmark::State& e) {
    Alterner(e, Webp, LibwebpSeul);
}

// UseManualTime makes the time column follow SetIterationTime. The three iterations make up one
// repetition, hence one ratio.
BENCHMARK(BM_Png)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Tiff16Lzw)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Tiff8Brut)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WebpAvecPerte)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Gathers each benchmark's ratio per repetition and prints them with their median.
class Ratios : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // Aggregate rows such as the mean are skipped, or they would count as further repetitions;
        // so are runs that ended in an error.
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                if (const auto i = r.counters.find("ratio"); i != r.counters.end())
                    lus_[r.run_name.function_name].push_back(i->second.value);
        ConsoleReporter::ReportRuns(runs);
    }
    void Imprimer() const {
        std::printf("\nReader / library, alternated, per repetition (goal <= 1.20):\n");
        for (const auto& [nom, ratios] : lus_) {
            // Sorting a copy keeps the ratios themselves printed in the order they were measured.
            std::vector<double> tries = ratios;
            std::sort(tries.begin(), tries.end());
            // With an even count this takes the upper of the two middle values: the third smallest
            // of four. The list is never empty, since a name enters the map only along with a
            // ratio.
            std::printf("%-20s median %.3f:", nom.c_str(), tries[tries.size() / 2]);
            for (double r : ratios)
                std::printf(" %.3f", r);
            std::printf("\n");
        }
    }

private:
    std::map<std::string, std::vector<double>> lus_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has already removed the options it knows, so whatever remains is a mistyped one.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Ratios ratios;
    benchmark::RunSpecifiedBenchmarks(&ratios);
    ratios.Imprimer();
    benchmark::Shutdown();
    return 0;
}

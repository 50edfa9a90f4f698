// What a repaint of the zoomed view costs: it must follow the size of the screen, not the photo's.
// The yardstick is what a repaint cannot do without: copying one screen's pixels (1920 x 1080,
// 3 bytes each). Compares, in one run, a 1920 x 1080 visible region of a 24-megapixel view with
// that copy, and the same 1000 x 700 region (render alone, and one pan step) for a 24-megapixel
// picture and a 1200 x 800 one. The ratios and their targets are printed at the end, from the
// single runs or, when only aggregates are reported, from their medians.
#include "core/Geometrie.h"
#include "imaging/RenduVue.h"
#include "imaging/TamponImage.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace zelvane;

// A photo-sized store with a pattern that changes along both axes (no decoding needed).
TamponImage Remplir(int largeur, int hauteur) {
    TamponImage image;
    image.dimensionner(largeur, hauteur);
    for (int y = 0; y < hauteur; ++y) {
        std::uint8_t* l = image.ligne(y);
        for (int i = 0; i < image.octetsParLigne(); ++i)
            l[i] = static_cast<std::uint8_t>(i * 7 + y * 3);
    }
    return image;
}

const TamponImage& Grande() {
    static const TamponImage image = Remplir(6000, 4000);
    return image;
}
const TamponImage& Petite() {
    static const TamponImage image = Remplir(1200, 800);
    return image;
}

// Selected angles 75, 46, 27, 12: the zoomed view at position 1, a mid focal length.
std::vector<MesureFocale> Focales(const TamponImage& image) {
    std::vector<MesureFocale> f{{75, 0, 0}, {46, 0, 0}, {27, 0, 0}, {12, 0, 0}};
    CalculerCadres(f, image.largeur(), image.hauteur());
    return f;
}

EtatVue VueZoomee(const TamponImage& image, const MesureFocale& m, Decalage d) {
    const Recadrage r = CalculerRecadrage(image.largeur(), image.hauteur(), m.margeX, m.margeY, d);
    EtatVue e;
    e.x0 = r.x0;
    e.y0 = r.y0;
    e.largeurCrop = r.largeur;
    e.hauteurCrop = r.hauteur;
    return e;
}

// The visible region of the scroll box, centred in the view.
void RendreRegion(benchmark::State& state, const TamponImage& image, int rw, int rh) {
    const EtatVue e = VueZoomee(image, Focales(image)[1], {0, 0});
    const int rx = (image.largeur() - rw) / 2, ry = (image.hauteur() - rh) / 2;
    std::vector<std::uint32_t> ecran(static_cast<std::size_t>(rw) * rh);
    for (auto _ : state) {
        RendreVue(image, e, rx, ry, rw, rh, ecran.data(), std::ptrdiff_t{rw} * 4);
        benchmark::DoNotOptimize(ecran.data());
        benchmark::ClobberMemory();
    }
}

void BM_Vue1920x1080_24Mpx(benchmark::State& state) {
    RendreRegion(state, Grande(), 1920, 1080);
}
void BM_Vue1000x700_24Mpx(benchmark::State& state) {
    RendreRegion(state, Grande(), 1000, 700);
}
void BM_Vue1000x700_1200x800(benchmark::State& state) {
    RendreRegion(state, Petite(), 1000, 700);
}

// One screen's pixels copied from one buffer to another, both touched before timing.
void BM_CopieEcran(benchmark::State& state) {
    const std::size_t taille = std::size_t{1920} * 1080 * 3;
    std::vector<std::uint8_t> source(taille, 1), copie(taille, 0);
    for (auto _ : state) {
        std::memcpy(copie.data(), source.data(), taille);
        benchmark::DoNotOptimize(copie.data());
        benchmark::ClobberMemory();
    }
}

void BM_Memcpy_24Mpx(benchmark::State& state) {
    const TamponImage& image = Grande();
    std::vector<std::uint8_t> copie(image.taille(), 0); // pages touched before timing
    for (auto _ : state) {
        std::memcpy(copie.data(), image.octets(), image.taille());
        benchmark::DoNotOptimize(copie.data());
        benchmark::ClobberMemory();
    }
}

// One mouse-move of a pan: the new offset from the pointer, the clamp, the crop, the repaint of
// the same visible region. The pointer goes back and forth so the crop really moves.
void PasDeDeplacement(benchmark::State& state, const TamponImage& image) {
    constexpr int rw = 1000, rh = 700;
    const auto f = Focales(image);
    const MesureFocale& m = f[1];
    const int rx = (image.largeur() - rw) / 2, ry = (image.hauteur() - rh) / 2;
    std::vector<std::uint32_t> ecran(static_cast<std::size_t>(rw) * rh);
    const AncreDeplacement ancre = DebuterDeplacement(RapportAngles(f, 1), 500, 350, {0, 0});
    int pas = 0;
    for (auto _ : state) {
        const int x = 500 + (pas % 64) - 32, y = 350 + (pas % 48) - 24;
        pas = (pas + 1) % (64 * 48);
        Decalage d = DecalageDeplacement(ancre, x, y);
        BornerDecalage(d.x, m.margeX);
        BornerDecalage(d.y, m.margeY);
        const EtatVue e = VueZoomee(image, m, d);
        RendreVue(image, e, rx, ry, rw, rh, ecran.data(), std::ptrdiff_t{rw} * 4);
        benchmark::DoNotOptimize(ecran.data());
        benchmark::ClobberMemory();
    }
}

void BM_PasDeDeplacement_24Mpx(benchmark::State& state) {
    PasDeDeplacement(state, Grande());
}
void BM_PasDeDeplacement_1200x800(benchmark::State& state) {
    PasDeDeplacement(state, Petite());
}

BENCHMARK(BM_Vue1920x1080_24Mpx)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopieEcran)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memcpy_24Mpx)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Vue1000x700_24Mpx)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Vue1000x700_1200x800)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PasDeDeplacement_24Mpx)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PasDeDeplacement_1200x800)->Unit(benchmark::kMicrosecond);

// Keeps the times per iteration of every run so that the ratios come from this same run. The
// machine is shared: real time counts the moments another process held the core, CPU time does
// not, so both ratios are printed.
class Releve : public benchmark::ConsoleReporter {
public:
    Releve() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            const Temps t{r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
            const std::string& nom = r.run_name.function_name;
            if (r.run_type == Run::RT_Iteration) {
                // The best of the repetitions.
                auto [i, neuf] = temps.try_emplace(nom, t);
                if (!neuf)
                    i->second = {std::min(i->second.reel, t.reel), std::min(i->second.cpu, t.cpu)};
            } else if (r.aggregate_name == "median") {
                medianes[nom] = t;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    struct Temps {
        double reel, cpu;
    };
    std::map<std::string, Temps> temps;
    std::map<std::string, Temps> medianes;

    const Temps* Trouver(const std::string& nom) const {
        if (const auto i = temps.find(nom); i != temps.end())
            return &i->second;
        if (const auto i = medianes.find(nom); i != medianes.end())
            return &i->second;
        return nullptr;
    }
};

void Ratio(const Releve& releve, const char* titre, const char* a, const char* b, double cible,
           bool symetrique) {
    const Releve::Temps* ia = releve.Trouver(a);
    const Releve::Temps* ib = releve.Trouver(b);
    if (ia == nullptr || ib == nullptr)
        return;
    auto rapport = [&](double ta, double tb) {
        double r = ta / tb;
        return symetrique && r < 1 ? 1 / r : r;
    };
    const double reel = rapport(ia->reel, ib->reel);
    const double cpu = rapport(ia->cpu, ib->cpu);
    std::printf("%-52s real %6.3f  cpu %6.3f  (target <= %.2f: %s)\n", titre, reel, cpu, cible,
                reel <= cible && cpu <= cible ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Releve releve;
    benchmark::RunSpecifiedBenchmarks(&releve);
    benchmark::Shutdown();

    std::printf("\n");
    Ratio(releve, "1920x1080 region / copy of one screen's pixels", "BM_Vue1920x1080_24Mpx",
          "BM_CopieEcran", 1.5, false);
    Ratio(releve, "1920x1080 region / memcpy of the 24 MP store", "BM_Vue1920x1080_24Mpx",
          "BM_Memcpy_24Mpx", 0.5, false);
    Ratio(releve, "1000x700 region, 24 MP vs 1200x800 (larger/smaller)", "BM_Vue1000x700_24Mpx",
          "BM_Vue1000x700_1200x800", 1.3, true);
    Ratio(releve, "pan step, 24 MP vs 1200x800 (larger/smaller)", "BM_PasDeDeplacement_24Mpx",
          "BM_PasDeDeplacement_1200x800", 1.3, true);
    return 0;
}

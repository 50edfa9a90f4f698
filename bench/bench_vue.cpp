// What a repaint of the zoomed view costs: it must follow the size of the screen, not the photo's.
// The yardstick is what a repaint cannot do without: copying one screen's pixels (1920 x 1080,
// 3 bytes each). Compares, in one run, a 1920 x 1080 visible region of a 24-megapixel view with
// that copy, and the same 1000 x 700 region (render alone, and one pan step) for a 24-megapixel
// picture and a 1200 x 800 one; and the fitted view of a 1920 x 1080 window, drawn from the
// pyramid, for 24 and 100 megapixels. The ratios and their targets are printed at the end, from
// the single runs or, when only aggregates are reported, from their medians.
#include "OptionJeu.h"
#include "base/Ajustement.h"
#include "core/Geometrie.h"
#include "imaging/TamponImage.h"
#include "imaging/rendu/RenduVue.h"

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
const TamponImage& TresGrande() { // 100 megapixels
    static const TamponImage image = Remplir(12248, 8165);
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

// A picture's pyramid, prepared once as at load.
const Pyramide& PyramideDe(const TamponImage& image) {
    static std::map<const TamponImage*, Pyramide> pyramides;
    Pyramide& p = pyramides[&image];
    if (!p.PreparePour(image))
        p.Preparer(image);
    return p;
}

// One mouse-move of a pan: the new offset from the pointer, the clamp, the crop, the repaint of
// the same visible region. The pointer goes back and forth so the crop really moves. At 1:1 the
// region is 1000 x 700 of the view; fitted, the whole view fitted to 1920 x 1080.
void PasDeDeplacement(benchmark::State& state, const TamponImage& image, bool ajuste = false) {
    const Ajustement a = CalculerAjustement(image.largeur(), image.hauteur(), 1920, 1080);
    const int rw = ajuste ? a.largeur : 1000, rh = ajuste ? a.hauteur : 700;
    const int rx = ajuste ? 0 : (image.largeur() - rw) / 2;
    const int ry = ajuste ? 0 : (image.hauteur() - rh) / 2;
    const Pyramide* pyramide = ajuste ? &PyramideDe(image) : nullptr;
    const auto f = Focales(image);
    const MesureFocale& m = f[1];
    std::vector<std::uint32_t> ecran(static_cast<std::size_t>(rw) * rh);
    const AncreDeplacement ancre = DebuterDeplacement(RapportAngles(f, 1), 500, 350, {0, 0});
    int pas = 0;
    for (auto _ : state) {
        const int x = 500 + (pas % 64) - 32, y = 350 + (pas % 48) - 24;
        pas = (pas + 1) % (64 * 48);
        Decalage d = DecalageDeplacement(ancre, x, y);
        BornerDecalage(d.x, m.margeX);
        BornerDecalage(d.y, m.margeY);
        EtatVue e = VueZoomee(image, m, d);
        if (ajuste)
            e.echelle = a.echelle;
        RendreVue(image, e, rx, ry, rw, rh, ecran.data(), std::ptrdiff_t{rw} * 4, pyramide);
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

// ---- Fitted view ------------------------------------------------------------------------------

// The whole fitted view of a 1920 x 1080 client area: the frames overlay (every frame whole).
void RendreAjuste(benchmark::State& state, const TamponImage& image) {
    const Ajustement a = CalculerAjustement(image.largeur(), image.hauteur(), 1920, 1080);
    EtatVue e;
    e.cadres = true;
    e.echelle = a.echelle;
    const auto f = Focales(image);
    for (const MesureFocale& m : f) {
        const Rectangle r =
            RectangleCadre(image.largeur(), image.hauteur(), m.margeX, m.margeY, {});
        e.cadresVue.push_back({r.gauche, r.haut, r.droite, r.bas, 0xFFFFFF});
    }
    const Pyramide& p = PyramideDe(image);
    std::vector<std::uint32_t> ecran(static_cast<std::size_t>(a.largeur) * a.hauteur);
    for (auto _ : state) {
        RendreVue(image, e, 0, 0, a.largeur, a.hauteur, ecran.data(), std::ptrdiff_t{a.largeur} * 4,
                  &p);
        benchmark::DoNotOptimize(ecran.data());
        benchmark::ClobberMemory();
    }
}

void BM_Ajuste1920x1080_24Mpx(benchmark::State& state) {
    RendreAjuste(state, Grande());
}
void BM_Ajuste1920x1080_100Mpx(benchmark::State& state) {
    RendreAjuste(state, TresGrande());
}

// A pan step of the fitted zoomed view (position 1): the whole fitted view redrawn.
void BM_PasAjuste_24Mpx(benchmark::State& state) {
    PasDeDeplacement(state, Grande(), true);
}

BENCHMARK(BM_Vue1920x1080_24Mpx)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopieEcran)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memcpy_24Mpx)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Vue1000x700_24Mpx)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Vue1000x700_1200x800)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PasDeDeplacement_24Mpx)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PasDeDeplacement_1200x800)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ajuste1920x1080_24Mpx)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ajuste1920x1080_100Mpx)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PasAjuste_24Mpx)->Unit(benchmark::kMicrosecond);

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

// A time against a fixed budget: what a user feels is whether a step lands within the screen's
// refresh, whatever the 1:1 view costs.
void Budget(const Releve& releve, const char* titre, const char* a, double budgetUs, double cible) {
    const Releve::Temps* ia = releve.Trouver(a);
    if (ia == nullptr)
        return;
    const double reel = ia->reel / budgetUs, cpu = ia->cpu / budgetUs;
    std::printf("%-52s real %6.3f  cpu %6.3f  (target <= %.2f: %s)\n", titre, reel, cpu, cible,
                reel <= cible && cpu <= cible ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv) {
    if (!banc::ChoisirJeu(argc, argv))
        return 1;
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
    Ratio(releve, "fitted 1920x1080 redraw, 24 MP / memcpy of its store",
          "BM_Ajuste1920x1080_24Mpx", "BM_Memcpy_24Mpx", 0.5, false);
    Ratio(releve, "fitted 1920x1080 redraw, 100 MP vs 24 MP", "BM_Ajuste1920x1080_100Mpx",
          "BM_Ajuste1920x1080_24Mpx", 1.3, true);
    // A fitted pan step redraws the whole window (the crop moves by a fraction of a device
    // pixel, nothing can be scrolled); at 1:1 it feels instant because it fits a frame with room
    // to spare: a quarter of a 60 Hz frame leaves the rest to Qt and the X server.
    Budget(releve, "pan step, fitted 24 MP window / a 60 Hz frame", "BM_PasAjuste_24Mpx", 1e6 / 60,
           0.25);
    Budget(releve, "pan step, 1:1 24 MP / a 60 Hz frame", "BM_PasDeDeplacement_24Mpx", 1e6 / 60,
           0.25);
    return 0;
}

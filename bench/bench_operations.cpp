// The thirteen pixel operations (the conditional colour three times: light weights, heavy ones
// that still sum in 16 bits, and heavy ones that take 32)
// on a 24-megapixel picture (6000 x 4000) and on a 1920 x 1080
// one, each in place on the picture store, against a memcpy of that same store into a second
// buffer and against OpenCV's nearest equivalent on one thread, all measured in one run. The
// table at the end gives each operation's time, its ratio to the copy (with its target) and to
// OpenCV.
//
// How it is measured: every benchmark first fills the store with the same pseudo-random picture
// (outside the timing), then times the operation over and over on the store in place. At 72 MB
// the store is far larger than the caches, so every pass reads and writes it from memory, as the
// copy does: the copy reads the store and writes a second buffer of the same size whose pages
// were touched beforehand, so both move the same bytes. The copy is measured before and after
// the operations of each size and the ratios use the mean of the two. The copy touches two
// buffers; an operation in place touches one, read and written back. So a second yardstick is
// that very pass: every byte of the store read and written in place, with the caches flushed
// before each pass (the 1920 x 1080 store would otherwise stay in the cache from one pass to
// the next). Ratios use CPU time (the
// machine is shared; CPU time leaves out the moments another process held the core); real time
// is printed beside it.
//
// --jeu=portable|SSE4.1|AVX2|AVX-512 caps the instruction set the operations use (by default the
// best this processor has), to see what a machine with less would get. The table above runs every
// operation on one core; --coeurs=2 (0 for all) shares the rows of each as the program does
// above its threshold, and the ratios then use real time. With --benchmark_repetitions=N (and, on a
// shared machine,
// --benchmark_enable_random_interleaving=true) the table takes each benchmark's median.
//
// --bandes runs instead the operations that share their rows among the cores, on one band and on
// two, at 100 megapixels (12240 x 8160) and, for the threshold, on pictures of 0.5 to 8 MB:
// repeated runs in random order (Google Benchmark's interleaving), wall-clock time since two
// threads work, and the table gives the medians and their ratio. The machine being shared, note
// its load (uptime) with the figures.
#include "OptionJeu.h"
#include "imaging/Bandes.h"
#include "imaging/SimdCibles.h"
#include "imaging/TamponImage.h"
#include "imaging/retouche/AffecterCouleurSi.h"
#include "imaging/retouche/ContrasteLuminosite.h"
#include "imaging/retouche/EffetsCouleurs.h"
#include "imaging/retouche/Filtres.h"
#include "imaging/retouche/Miroirs.h"

#include <benchmark/benchmark.h>

#ifdef ZELVANE_AVEC_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace zelvane;

struct Taille {
    int largeur, hauteur;
    std::string nom() const { return std::to_string(largeur) + "x" + std::to_string(hauteur); }
};

const Taille Tailles[] = {{6000, 4000}, {1920, 1080}};

// A warm picture: random channels with red the largest, so that every pixel is red-dominant at
// precision 0 and the conditional colour below transforms all of them, on every pass (its
// coefficients keep red the largest). Padding bytes are written too.
void Remplir(TamponImage& image) {
    std::uint32_t graine = 2463534242u;
    for (int y = 0; y < image.hauteur(); ++y) {
        std::uint8_t* l = image.ligne(y);
        for (int x = 0; x < image.largeur(); ++x) {
            graine ^= graine << 13;
            graine ^= graine >> 17;
            graine ^= graine << 5;
            std::uint8_t b = static_cast<std::uint8_t>(graine),
                         v = static_cast<std::uint8_t>(graine >> 8),
                         r = static_cast<std::uint8_t>(graine >> 16);
            if (r < v)
                std::swap(r, v);
            if (r < b)
                std::swap(r, b);
            l[3 * x] = b;
            l[3 * x + 1] = v;
            l[3 * x + 2] = r;
        }
        for (int o = 3 * image.largeur(); o < image.octetsParLigne(); ++o)
            l[o] = 0x5A;
    }
}

TamponImage& Image(const Taille& t) {
    static std::map<std::string, TamponImage> images;
    TamponImage& image = images[t.nom()];
    if (image.vide())
        image.dimensionner(t.largeur, t.hauteur);
    return image;
}

using Operation = std::function<void(TamponImage&)>;

// Runs f on the store in place, over and over, its rows shared among `coeurs` cores at most.
void MesurerSur(benchmark::State& state, const Taille& t, const Operation& f, int coeurs) {
    TamponImage& image = Image(t);
    Remplir(image);
    const bandes::CoeursTemporaires bandesTemporaires(coeurs);
    for (auto _ : state) {
        f(image);
        benchmark::DoNotOptimize(image.octets());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(image.taille()));
}

// How many cores the table's operations may share their rows among (--coeurs=N): 1, the
// default, for the time of the kernels alone; 0 for as many as the program would use.
int coeursTableau = 1;

void Mesurer(benchmark::State& state, const Taille& t, const Operation& f) {
    MesurerSur(state, t, f, coeursTableau);
}

void MesurerMemcpy(benchmark::State& state, const Taille& t) {
    TamponImage& image = Image(t);
    Remplir(image);
    std::vector<std::uint8_t> copie(image.taille(), 1); // every page touched before timing
    for (auto _ : state) {
        std::memcpy(copie.data(), image.octets(), image.taille());
        benchmark::DoNotOptimize(copie.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(image.taille()));
}

// The in-place yardstick: each byte read and written back changed, after a flush of the caches
// (outside the timing) by writing a buffer larger than any of them.
void MesurerPassage(benchmark::State& state, const Taille& t) {
    TamponImage& image = Image(t);
    Remplir(image);
    static std::vector<std::uint8_t> balai(std::size_t{96} << 20, 0);
    for (auto _ : state) {
        state.PauseTiming();
        for (std::size_t i = 0; i < balai.size(); i += 64)
            balai[i] = static_cast<std::uint8_t>(balai[i] + 1);
        benchmark::ClobberMemory();
        state.ResumeTiming();
        std::uint8_t* p = image.octets();
        const std::size_t n = image.taille();
        for (std::size_t i = 0; i < n; ++i)
            p[i] = static_cast<std::uint8_t>(p[i] ^ 0x5A);
        benchmark::DoNotOptimize(image.octets());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(image.taille()));
}

std::string NomPassage(const Taille& t) {
    return "passage_en_place/" + t.nom();
}

template <void (*F)(int, int, int, std::uint8_t*)> Operation Simple() {
    return [](TamponImage& i) { F(i.largeur(), i.hauteur(), i.octetsParLigne(), i.octets()); };
}

// A kernel with all nine coefficients at work and a divisor that is no power of two.
constexpr Noyau3x3 NoyauPerso{1, 2, 1, 2, 5, 2, 1, 2, 1};

const ParametresContrasteLuminosite Contraste{30, 20, -10, 5};
// The contrast alone (or one brightness for all three channels): one table for every byte.
const ParametresContrasteLuminosite ContrasteSeul{30, 0, 0, 0};
const ParametresEffetsCouleurs Effets{Couleur::Violette, Affectation::BleuRouge,
                                      Inversion::RougeVert};
// Red stays the largest channel: G' = (40 R + 50 G) / 100 <= 0.9 R, and the same for B'.
const ParametresAffecterCouleurSi Affecter{
    Couleur::Rouge, Transformation::CouleurComposee, 0,
    CoefficientsCouleur{100, 0, 0, 0, 40, 50, 0, 0, 40, 0, 50, 0}};
// Weights whose magnitudes sum beyond 128 in a channel, but whose positive and negative ones
// each stay within 128, which the 16- and 32-byte paths take in 16 bits: G' = R - 0.3 B and
// B' = B - 0.4 G, so red stays the largest.
const ParametresAffecterCouleurSi AffecterLarge{
    Couleur::Rouge, Transformation::CouleurComposee, 0,
    CoefficientsCouleur{100, 0, 0, 0, 100, 0, -30, 0, 0, -40, 100, 0}};
// Positive weights summing beyond 128 in two channels, which the 16- and 32-byte paths take in
// 32 bits: G' = R + 0.3 G - 77 and B' = R + 0.3 B - 77, below R, so red stays the largest.
const ParametresAffecterCouleurSi Affecter32Bits{
    Couleur::Rouge, Transformation::CouleurComposee, 0,
    CoefficientsCouleur{100, 0, 0, 0, 100, 30, 0, -77, 100, 0, 30, -77}};

struct CasOperation {
    const char* nom;
    Operation operation;
    double cible;       // as a multiple of the copy; 0 when there is none
    const char* opencv; // the OpenCV counterpart's benchmark name, or nullptr
};

const std::vector<CasOperation> Operations = {
    {"MiroirHorizontal", Simple<MiroirHorizontal>(), 1.3, "cv::flip(1)"},
    {"MiroirVertical", Simple<MiroirVertical>(), 1.3, "cv::flip(0)"},
    {"MirageHaut", Simple<MirageHaut>(), 1.3, "cv::flip(0) top to bottom"},
    {"MirageBas", Simple<MirageBas>(), 1.3, "cv::flip(0) bottom to top"},
    {"MirageGauche", Simple<MirageGauche>(), 1.3, "cv::flip(1) left to right"},
    {"MirageDroit", Simple<MirageDroit>(), 1.3, "cv::flip(1) right to left"},
    {"NoirEtBlanc", Simple<NoirEtBlanc>(), 1.3, "cv::cvtColor(BGR2GRAY)"},
    {"FiltreFlou", Simple<FiltreFlou>(), 3, "cv::filter2D(flou)"},
    {"FiltreNet", Simple<FiltreNet>(), 3, "cv::filter2D(net)"},
    {"FiltrePerso",
     [](TamponImage& i) {
         FiltrePerso(i.largeur(), i.hauteur(), i.octetsParLigne(), i.octets(), NoyauPerso);
     },
     8, "cv::filter2D(perso)"},
    {"ContrasteLuminosite",
     [](TamponImage& i) {
         ContrasteLuminosite(i.largeur(), i.hauteur(), i.octetsParLigne(), i.octets(), Contraste);
     },
     2, "cv::LUT"},
    {"ContrasteSeul",
     [](TamponImage& i) {
         ContrasteLuminosite(i.largeur(), i.hauteur(), i.octetsParLigne(), i.octets(),
                             ContrasteSeul);
     },
     2, "cv::LUT"},
    {"EffetsCouleurs",
     [](TamponImage& i) {
         EffetsCouleurs(i.largeur(), i.hauteur(), i.octetsParLigne(), i.octets(), Effets);
     },
     2, "cv::mixChannels"},
    {"AffecterCouleurSi",
     [](TamponImage& i) {
         AffecterCouleurSi(i.largeur(), i.hauteur(), i.octetsParLigne(), i.octets(), Affecter);
     },
     2, "cv::transform"},
    {"AffecterCouleurSiLarge",
     [](TamponImage& i) {
         AffecterCouleurSi(i.largeur(), i.hauteur(), i.octetsParLigne(), i.octets(), AffecterLarge);
     },
     2, "cv::transform"},
    {"AffecterCouleurSi32Bits",
     [](TamponImage& i) {
         AffecterCouleurSi(i.largeur(), i.hauteur(), i.octetsParLigne(), i.octets(),
                           Affecter32Bits);
     },
     2, "cv::transform"},
};

#ifdef ZELVANE_AVEC_OPENCV
cv::Mat Vue(TamponImage& i) {
    return cv::Mat(i.hauteur(), i.largeur(), CV_8UC3, i.octets(),
                   static_cast<std::size_t>(i.octetsParLigne()));
}

cv::Mat Noyau(const Noyau3x3& n, float diviseur) {
    cv::Mat k(3, 3, CV_32F);
    const std::int32_t c[9] = {n.NO, n.NN, n.NE, n.OO, n.Ct, n.EE, n.SO, n.SS, n.SE};
    for (int i = 0; i < 9; ++i)
        k.at<float>(i / 3, i % 3) = static_cast<float>(c[i]) / diviseur;
    return k;
}

// The OpenCV counterparts. Where OpenCV works in place (flip, LUT) it does so; the others
// write a second buffer allocated before timing.
struct CasOpenCV {
    const char* nom;
    std::function<void(cv::Mat&, cv::Mat&)> operation;
};

const std::vector<CasOpenCV> OperationsOpenCV = {
    {"cv::flip(1)", [](cv::Mat& m, cv::Mat&) { cv::flip(m, m, 1); }},
    {"cv::flip(0)", [](cv::Mat& m, cv::Mat&) { cv::flip(m, m, 0); }},
    // The half-mirrors: one half flipped onto the other, as OpenCV does it between two views.
    {"cv::flip(0) top to bottom",
     [](cv::Mat& m, cv::Mat&) {
         const int h = m.rows / 2;
         cv::Mat bas = m.rowRange(m.rows - h, m.rows);
         cv::flip(m.rowRange(0, h), bas, 0);
     }},
    {"cv::flip(0) bottom to top",
     [](cv::Mat& m, cv::Mat&) {
         const int h = m.rows / 2;
         cv::Mat haut = m.rowRange(0, h);
         cv::flip(m.rowRange(m.rows - h, m.rows), haut, 0);
     }},
    {"cv::flip(1) left to right",
     [](cv::Mat& m, cv::Mat&) {
         const int l = m.cols / 2;
         cv::Mat droite = m.colRange(m.cols - l, m.cols);
         cv::flip(m.colRange(0, l), droite, 1);
     }},
    {"cv::flip(1) right to left",
     [](cv::Mat& m, cv::Mat&) {
         const int l = m.cols / 2;
         cv::Mat gauche = m.colRange(0, l);
         cv::flip(m.colRange(m.cols - l, m.cols), gauche, 1);
     }},
    {"cv::cvtColor(BGR2GRAY)",
     [](cv::Mat& m, cv::Mat& sortie) { cv::cvtColor(m, sortie, cv::COLOR_BGR2GRAY); }},
    {"cv::filter2D(flou)",
     [](cv::Mat& m, cv::Mat& sortie) {
         static const cv::Mat k = Noyau(NoyauFlou, DiviseurFlou);
         cv::filter2D(m, sortie, -1, k);
     }},
    {"cv::filter2D(net)",
     [](cv::Mat& m, cv::Mat& sortie) {
         static const cv::Mat k = Noyau(NoyauNet, DiviseurNet);
         cv::filter2D(m, sortie, -1, k);
     }},
    {"cv::filter2D(perso)",
     [](cv::Mat& m, cv::Mat& sortie) {
         static const cv::Mat k = Noyau(NoyauPerso, SommeCoefficients(NoyauPerso));
         cv::filter2D(m, sortie, -1, k);
     }},
    {"cv::LUT",
     [](cv::Mat& m, cv::Mat&) {
         static const cv::Mat table = [] {
             TableOctets c, b, v, r;
             CalculerTableContraste(Contraste.contraste, c);
             CalculerTableLuminosite(Contraste.luminositeBleu, b);
             CalculerTableLuminosite(Contraste.luminositeVert, v);
             CalculerTableLuminosite(Contraste.luminositeRouge, r);
             cv::Mat t(1, 256, CV_8UC3);
             for (int i = 0; i < 256; ++i)
                 t.at<cv::Vec3b>(0, i) = {b[c[i]], v[c[i]], r[c[i]]};
             return t;
         }();
         cv::LUT(m, table, m);
     }},
    {"cv::mixChannels",
     [](cv::Mat& m, cv::Mat& sortie) {
         // The effects above give B' = R, G' = R, R' = 0; mixChannels cannot clear a channel,
         // so its red takes the blue instead.
         const int de_vers[] = {2, 0, 2, 1, 0, 2};
         sortie.create(m.size(), m.type());
         cv::mixChannels(&m, 1, &sortie, 1, de_vers, 3);
     }},
    {"cv::transform",
     [](cv::Mat& m, cv::Mat& sortie) {
         static const cv::Mat matrice = (cv::Mat_<float>(3, 4) << 0.5f, 0, 0.4f, 0, //
                                         0, 0.5f, 0.4f, 0,                          //
                                         0, 0, 1, 0);
         cv::transform(m, sortie, matrice);
     }},
};

void MesurerOpenCV(benchmark::State& state, const Taille& t, const CasOpenCV& cas) {
    TamponImage& image = Image(t);
    Remplir(image);
    cv::Mat m = Vue(image);
    cv::Mat sortie;
    cas.operation(m, sortie); // allocates the output once, before timing
    for (auto _ : state) {
        cas.operation(m, sortie);
        benchmark::DoNotOptimize(image.octets());
        benchmark::DoNotOptimize(sortie.data);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(image.taille()));
}
#endif

// The operations that share their rows among the cores (the conditional colour once), and the
// sizes of the band series.
bool Partagee(const CasOperation& cas) {
    const std::string nom = cas.nom;
    return nom.rfind("Filtre", 0) != 0 && nom != "AffecterCouleurSiLarge" &&
           nom != "AffecterCouleurSi32Bits";
}

const Taille TailleBandes{12240, 8160};
// 0.5, 1, 2, 4 and 8 MB at 1024 pixels a row.
const Taille TaillesSeuil[] = {{1024, 171}, {1024, 342}, {1024, 683}, {1024, 1366}, {1024, 2731}};
const char* const OperationsSeuil[] = {"MirageHaut", "NoirEtBlanc", "ContrasteLuminosite"};

std::string NomBandes(const char* operation, const Taille& t, int coeurs) {
    return std::string(operation) + "/" + t.nom() + "/bandes:" + std::to_string(coeurs);
}

void EnregistrerBandes() {
    const auto enregistrer = [](const CasOperation& cas, const Taille& t, std::size_t seuil) {
        for (const int coeurs : {1, 2}) {
            benchmark::RegisterBenchmark(NomBandes(cas.nom, t, coeurs).c_str(),
                                         [&cas, t, coeurs, seuil](benchmark::State& state) {
                                             const bandes::SeuilTemporaire s(seuil);
                                             MesurerSur(state, t, cas.operation, coeurs);
                                         })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    };
    for (const CasOperation& cas : Operations) {
        if (Partagee(cas)) {
            enregistrer(cas, TailleBandes, bandes::seuil.load());
        }
    }
    for (const char* nom : OperationsSeuil) {
        const auto cas =
            std::find_if(Operations.begin(), Operations.end(),
                         [&](const CasOperation& c) { return c.nom == std::string(nom); });
        for (const Taille& t : TaillesSeuil) {
            enregistrer(*cas, t, 0); // split whatever the size
        }
    }
}

// Keeps the times per iteration of every benchmark so that the ratios come from this same run:
// with repetitions (--benchmark_repetitions), their median.
class Releve : public benchmark::ConsoleReporter {
public:
    Releve() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            const std::string& nom = r.run_name.function_name;
            const bool mediane = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (mediane || (r.run_type == Run::RT_Iteration && !medianes_.count(nom)))
                temps[nom] = {r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
            if (mediane)
                medianes_.insert(nom);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    struct Temps {
        double reel = 0, cpu = 0;
    };
    std::map<std::string, Temps> temps;

private:
    std::set<std::string> medianes_;
};

void TableauBandes(const Releve& releve) {
    const auto ligne = [&](const char* nom, const Taille& t, double cible) {
        const auto un = releve.temps.find(NomBandes(nom, t, 1));
        const auto deux = releve.temps.find(NomBandes(nom, t, 2));
        if (un == releve.temps.end() || deux == releve.temps.end())
            return;
        const double rapport = deux->second.reel / un->second.reel;
        std::printf("%-20s %-11s %9.3f %9.3f %7.2f", nom, t.nom().c_str(), un->second.reel,
                    deux->second.reel, rapport);
        if (cible > 0)
            std::printf(" %6.1f %s", cible, rapport <= cible ? "met" : "MISSED");
        std::printf("\n");
    };
    std::printf("\nMedians of real time, ms, one band and two\n%-20s %-11s %9s %9s %7s %6s\n",
                "operation", "size", "1 band", "2 bands", "2 / 1", "target");
    for (const CasOperation& cas : Operations) {
        if (Partagee(cas))
            ligne(cas.nom, TailleBandes, 0.7);
    }
    std::printf("\nThe threshold (split whatever the size; today's: %zu bytes)\n",
                bandes::seuil.load());
    for (const char* nom : OperationsSeuil) {
        for (const Taille& t : TaillesSeuil)
            ligne(nom, t, 0);
    }
}

std::string NomMemcpy(const Taille& t, int i) {
    return "memcpy" + std::to_string(i) + "/" + t.nom();
}

void Enregistrer() {
    for (const Taille& t : Tailles) {
        benchmark::RegisterBenchmark(NomMemcpy(t, 1).c_str(), MesurerMemcpy, t)
            ->Unit(benchmark::kMillisecond);
        for (const CasOperation& cas : Operations) {
            benchmark::RegisterBenchmark((std::string(cas.nom) + "/" + t.nom()).c_str(), Mesurer, t,
                                         cas.operation)
                ->Unit(benchmark::kMillisecond);
        }
#ifdef ZELVANE_AVEC_OPENCV
        for (const CasOpenCV& cas : OperationsOpenCV) {
            benchmark::RegisterBenchmark((std::string(cas.nom) + "/" + t.nom()).c_str(),
                                         MesurerOpenCV, t, cas)
                ->Unit(benchmark::kMillisecond);
        }
#endif
        benchmark::RegisterBenchmark(NomMemcpy(t, 2).c_str(), MesurerMemcpy, t)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(NomPassage(t).c_str(), MesurerPassage, t)
            ->Unit(benchmark::kMillisecond);
    }
}

void Tableau(const Releve& releve) {
    auto trouver = [&](const std::string& nom) -> const Releve::Temps* {
        const auto i = releve.temps.find(nom);
        return i == releve.temps.end() ? nullptr : &i->second;
    };
    int manques = 0;
    for (const Taille& t : Tailles) {
        const Releve::Temps* c1 = trouver(NomMemcpy(t, 1));
        const Releve::Temps* c2 = trouver(NomMemcpy(t, 2));
        if (!c1 || !c2)
            continue;
        const double copieReel = (c1->reel + c2->reel) / 2, copieCpu = (c1->cpu + c2->cpu) / 2;
        const Releve::Temps* passage = trouver(NomPassage(t));
        std::printf("\n%s: memcpy %.2f ms cpu (%.2f, %.2f), %.2f ms real", t.nom().c_str(),
                    copieCpu, c1->cpu, c2->cpu, copieReel);
        if (passage)
            std::printf("; in-place pass %.2f ms cpu", passage->cpu);
        std::printf("\n%-20s %8s %8s %9s %7s %-8s %9s %9s  %s\n", "operation", "ms cpu", "ms real",
                    "x memcpy", "target", "", "x pass", "x OpenCV", "OpenCV counterpart (ms cpu)");
        for (const CasOperation& cas : Operations) {
            const Releve::Temps* o = trouver(std::string(cas.nom) + "/" + t.nom());
            if (!o)
                continue;
            // On more than one core the timing thread's CPU time misses the others' share.
            const double rapport = coeursTableau == 1 ? o->cpu / copieCpu : o->reel / copieReel;
            const bool atteint = rapport <= cas.cible;
            std::printf("%-20s %8.2f %8.2f %9.2f %7.1f %-8s", cas.nom, o->cpu, o->reel, rapport,
                        cas.cible, atteint ? "met" : "MISSED");
            if (passage)
                std::printf(" %9.2f", o->cpu / passage->cpu);
            else
                std::printf(" %9s", "-");
            manques += atteint ? 0 : 1;
            const Releve::Temps* cv = trouver(std::string(cas.opencv) + "/" + t.nom());
            if (cv)
                std::printf(" %9.2f  %s (%.2f)", o->cpu / cv->cpu, cas.opencv, cv->cpu);
            std::printf("\n");
        }
    }
    std::printf("\n%d target(s) missed%s\n", manques,
                coeursTableau == 1 ? ""
                                   : " (rows shared among the cores, as the program does above its "
                                     "threshold: ratios of real time)");
}

} // namespace

// Takes --coeurs=N out of the arguments and keeps N; false when N is no number.
bool OptionCoeurs(int& argc, char** argv) {
    const char* const option = "--coeurs=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], option, std::strlen(option)) != 0)
            continue;
        char* fin = nullptr;
        const long n = std::strtol(argv[i] + std::strlen(option), &fin, 10);
        if (*fin != '\0' || n < 0 || n > 64) {
            std::fprintf(stderr, "--coeurs: a number of cores, 0 for all: %s\n", argv[i]);
            return false;
        }
        coeursTableau = static_cast<int>(n);
        for (int j = i; j + 1 < argc; ++j)
            argv[j] = argv[j + 1];
        --argc;
        --i;
    }
    return true;
}

// Takes --bandes out of the arguments; when it was there, adds the repetitions in random order
// (before the user's own options, which may change them).
bool OptionBandes(int& argc, char**& argv) {
    static std::vector<char*> arguments;
    bool present = false;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--bandes") == 0)
            present = true;
        else
            arguments.push_back(argv[i]);
    }
    if (!present)
        return false;
    static char repetitions[] = "--benchmark_repetitions=9";
    static char alterner[] = "--benchmark_enable_random_interleaving=true";
    static char agregats[] = "--benchmark_report_aggregates_only=true";
    arguments.insert(arguments.begin() + 1, {repetitions, alterner, agregats});
    argc = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    argv = arguments.data();
    return true;
}

// Runs the registered benchmarks through a reporter of type R, then prints its table.
template <class R> int Executer(int& argc, char** argv, void (*tableau)(const R&)) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    R releve;
    benchmark::RunSpecifiedBenchmarks(&releve);
    benchmark::Shutdown();
    tableau(releve);
    return 0;
}

int main(int argc, char** argv) {
#ifdef ZELVANE_AVEC_OPENCV
    cv::setNumThreads(1);
#endif
    if (!banc::ChoisirJeu(argc, argv) || !OptionCoeurs(argc, argv))
        return 1;
    if (OptionBandes(argc, argv)) {
        EnregistrerBandes();
        return Executer<Releve>(argc, argv, TableauBandes);
    }
    Enregistrer();
    return Executer<Releve>(argc, argv, Tableau);
}

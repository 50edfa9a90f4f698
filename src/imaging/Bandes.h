// The rows of a pass shared among the processor's cores. An operation whose rows (or pairs of
// rows) depend on nothing outside themselves hands the cores bands of consecutive ones: every
// byte is then computed by the same code from the same bytes as on one thread, so the result is
// the same whatever the number of bands. Small pictures stay on the calling thread, where
// starting another would cost more than it wins.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace zelvane::bandes {

// Pictures of fewer bytes than this are done on the calling thread alone. Measured with the
// benchmark of the operations (bench_operations --bandes) on a 2-core machine that other builds
// kept busy, so never with a second core free: the calling thread's own share of the work
// halves, the wall-clock time does not; at 2 and 8 MB the cheapest operations (a copy of rows)
// lost most to starting the thread and waiting for its last piece. That costs tens of
// microseconds on a quiet machine, much more on a busy one: 16 MB keeps pictures up to about 5
// megapixels on one thread, where the whole pass takes a few milliseconds anyway.
inline std::atomic<std::size_t> seuil{std::size_t{16} << 20};

// How many threads at most: 0 for as many as the processor has cores. Tests and the benchmark
// set it.
inline std::atomic<int> coeurs{0};

// The number of threads for `elements` rows (or pairs) of a picture of `octets` bytes: 1 below
// the threshold, else the number of cores, never more than there are elements.
int NombreDeBandes(int elements, std::size_t octets);

// Calls travail(debut, fin) for consecutive pieces [debut, fin) that together cover 0 ..
// elements - 1, each once, on as many threads as NombreDeBandes gives (the calling thread among
// them); returns when all are done. The pieces are claimed one at a time by whichever thread is
// free, so a thread that starts late or not at all only leaves more of them to the others.
// `travail` must not throw.
template <class Travail> void ParBandes(int elements, std::size_t octets, const Travail& travail);

// The band form of a pass over a picture's rows: f(largeur, rows, octetsParLigne, first row) for
// each band of rows.
template <class Passe>
void ParBandesDeLignes(int largeur, int hauteur, int octetsParLigne, std::uint8_t* octets,
                       const Passe& f) {
    const auto pas = static_cast<std::size_t>(octetsParLigne);
    ParBandes(hauteur, static_cast<std::size_t>(hauteur) * pas, [&](int debut, int fin) {
        f(largeur, fin - debut, octetsParLigne, octets + static_cast<std::size_t>(debut) * pas);
    });
}

// For tests and the benchmark: the threshold, or the number of cores, for the lifetime of the
// object, then back to the previous one.
class SeuilTemporaire {
public:
    explicit SeuilTemporaire(std::size_t octets) : ancien_(seuil.exchange(octets)) {}
    ~SeuilTemporaire() { seuil.store(ancien_); }
    SeuilTemporaire(const SeuilTemporaire&) = delete;
    SeuilTemporaire& operator=(const SeuilTemporaire&) = delete;

private:
    std::size_t ancien_;
};

class CoeursTemporaires {
public:
    explicit CoeursTemporaires(int n) : ancien_(coeurs.exchange(n)) {}
    ~CoeursTemporaires() { coeurs.store(ancien_); }
    CoeursTemporaires(const CoeursTemporaires&) = delete;
    CoeursTemporaires& operator=(const CoeursTemporaires&) = delete;

private:
    int ancien_;
};

// The type-erased form ParBandes calls: appel(contexte, debut, fin) per piece.
void Repartir(int elements, int nombre, void (*appel)(const void*, int, int), const void* contexte);

template <class Travail> void ParBandes(int elements, std::size_t octets, const Travail& travail) {
    const int nombre = NombreDeBandes(elements, octets);
    if (nombre <= 1) {
        if (elements > 0) {
            travail(0, elements);
        }
        return;
    }
    Repartir(
        elements, nombre,
        [](const void* contexte, int debut, int fin) {
            (*static_cast<const Travail*>(contexte))(debut, fin);
        },
        &travail);
}

} // namespace zelvane::bandes

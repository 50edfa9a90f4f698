#include "imaging/Bandes.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <system_error>
#include <thread>

namespace zelvane::bandes {

namespace {

// The work of one call, shared by the calling thread and its helpers. Each takes the next
// unclaimed piece until none is left: a helper that starts late, or never gets the processor
// on a busy machine, leaves its pieces to the others instead of holding the call up. The state
// lives as long as the last thread that holds it; the work itself is only touched for a piece
// claimed before the last one was done, so never after the call has returned.
struct Partage {
    int elements = 0;
    int morceaux = 0;
    void (*appel)(const void*, int, int) = nullptr;
    const void* contexte = nullptr;
    std::atomic<int> suivant{0}; // the next piece to claim
    std::atomic<int> faits{0};   // the pieces done

    // Piece i is elements i x elements / morceaux up to (i + 1) x elements / morceaux.
    int Borne(int i) const {
        return static_cast<int>(static_cast<std::int64_t>(elements) * i / morceaux);
    }

    void Travailler() {
        for (;;) {
            const int i = suivant.fetch_add(1, std::memory_order_relaxed);
            if (i >= morceaux) {
                return;
            }
            appel(contexte, Borne(i), Borne(i + 1));
            // Release: the piece's bytes are written before the caller can see it done.
            if (faits.fetch_add(1, std::memory_order_acq_rel) + 1 == morceaux) {
                faits.notify_all();
            }
        }
    }
};

// Pieces per thread: enough that the last one a slow thread holds is a small part of the whole.
constexpr int MorceauxParFil = 8;

} // namespace

int NombreDeBandes(int elements, std::size_t octets) {
    if (elements < 2 || octets < seuil.load(std::memory_order_relaxed)) {
        return 1;
    }
    int n = coeurs.load(std::memory_order_relaxed);
    if (n <= 0) {
        n = static_cast<int>(std::thread::hardware_concurrency()); // 0 when unknown
    }
    return std::clamp(n, 1, elements);
}

void Repartir(int elements, int nombre, void (*appel)(const void*, int, int),
              const void* contexte) {
    const auto partage = std::make_shared<Partage>();
    partage->elements = elements;
    partage->morceaux = std::min(elements, nombre * MorceauxParFil);
    partage->appel = appel;
    partage->contexte = contexte;
    for (int i = 1; i < nombre; ++i) {
        try {
            std::thread([partage] { partage->Travailler(); }).detach();
        } catch (const std::system_error&) {
            break; // the threads that did start and this one share the pieces
        }
    }
    partage->Travailler();
    // Acquire: every piece's bytes, whichever thread wrote them, are seen once it is counted.
    for (int faits = partage->faits.load(std::memory_order_acquire); faits < partage->morceaux;
         faits = partage->faits.load(std::memory_order_acquire)) {
        partage->faits.wait(faits, std::memory_order_acquire);
    }
}

} // namespace zelvane::bandes

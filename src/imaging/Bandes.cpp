#include "imaging/Bandes.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace zelvane::bandes {

namespace {

// The work of one call, shared by the calling thread and the team's threads. Each takes the
// next unclaimed piece until none is left: a thread that starts late, is still busy with another
// call, or never gets the processor on a busy machine leaves its pieces to the others instead of
// holding the call up. The state lives as long as the last thread that holds it; the work itself
// is only touched for a piece claimed before the last one was done, so never after the call has
// returned.
struct Partage {
    int elements = 0;
    int morceaux = 0;
    void (*appel)(const void*, int, int) = nullptr;
    const void* contexte = nullptr;
    std::atomic<int> places{0};  // how many of the team's threads may still join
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

// Threads kept for the whole run, sleeping between calls: starting a thread per call cost tens
// of microseconds, as much as a quarter of a whole window's redraw. The team grows to the most
// threads a call has asked for and never shrinks. It is never destroyed (threads still waiting
// at exit must find it whole), so it lives on the heap.
class Equipe {
public:
    static Equipe& Commune() {
        static Equipe* const equipe = new Equipe;
        return *equipe;
    }

    // Offers the call to `aides` threads of the team, starting the missing ones. A thread that
    // cannot be started leaves its share to the others.
    void Offrir(const std::shared_ptr<Partage>& partage, int aides) {
        partage->places.store(aides, std::memory_order_relaxed);
        {
            const std::lock_guard verrou(mutex_);
            while (fils_ < aides) {
                try {
                    std::thread([this] { Attendre(); }).detach();
                } catch (const std::system_error&) {
                    break;
                }
                ++fils_;
            }
            courant_ = partage;
            ++generation_;
        }
        condition_.notify_all();
    }

    // Drops the team's hold on a finished call, unless a later one has replaced it.
    void Oublier(const std::shared_ptr<Partage>& partage) {
        const std::lock_guard verrou(mutex_);
        if (courant_ == partage) {
            courant_.reset();
        }
    }

private:
    [[noreturn]] void Attendre() {
        std::uint64_t vue = 0; // the last call this thread saw
        for (;;) {
            std::shared_ptr<Partage> partage;
            {
                std::unique_lock verrou(mutex_);
                condition_.wait(verrou, [&] { return generation_ != vue; });
                vue = generation_;
                partage = courant_;
            }
            // A call offered to fewer threads than the team has takes the first ones awake.
            if (partage && partage->places.fetch_sub(1, std::memory_order_relaxed) > 0) {
                partage->Travailler();
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable condition_;
    std::shared_ptr<Partage> courant_;
    std::uint64_t generation_ = 0;
    int fils_ = 0;
};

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
    Equipe::Commune().Offrir(partage, nombre - 1);
    partage->Travailler();
    // Acquire: every piece's bytes, whichever thread wrote them, are seen once it is counted.
    for (int faits = partage->faits.load(std::memory_order_acquire); faits < partage->morceaux;
         faits = partage->faits.load(std::memory_order_acquire)) {
        partage->faits.wait(faits, std::memory_order_acquire);
    }
    Equipe::Commune().Oublier(partage);
}

} // namespace zelvane::bandes

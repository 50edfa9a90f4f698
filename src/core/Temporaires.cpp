#include "core/Temporaires.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <unistd.h>

namespace zelvane {

namespace {

// A place's path is written only while the place is Prise, and read while it is Suivie: a
// handler that takes it (Suivie -> Prise) reads a path nobody rewrites meanwhile.
enum Etat : int { Libre, Prise, Suivie };

struct Place {
    std::atomic<int> etat{Libre};
    char chemin[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free);

Place gPlaces[kTemporairesSuivis];

} // namespace

void SuivreTemporaire(const char* chemin) noexcept {
    const std::size_t longueur = std::strlen(chemin);
    if (longueur >= PATH_MAX)
        return;
    for (Place& place : gPlaces) {
        int attendu = Libre;
        if (place.etat.compare_exchange_strong(attendu, Prise)) {
            std::memcpy(place.chemin, chemin, longueur + 1);
            place.etat.store(Suivie);
            return;
        }
    }
}

void OublierTemporaire(const char* chemin) noexcept {
    for (Place& place : gPlaces) {
        int attendu = Suivie;
        if (place.etat.load() == Suivie && std::strcmp(place.chemin, chemin) == 0 &&
            place.etat.compare_exchange_strong(attendu, Libre))
            return;
    }
}

void SupprimerTemporaires() noexcept {
    for (Place& place : gPlaces) {
        int attendu = Suivie;
        if (place.etat.compare_exchange_strong(attendu, Prise)) {
            ::unlink(place.chemin);
            place.etat.store(Libre);
        }
    }
}

} // namespace zelvane

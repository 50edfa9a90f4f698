#include "imaging/Bandes.h"

#include <algorithm>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

namespace zelvane::bandes {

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
    // Band i is elements i x elements / nombre up to (i + 1) x elements / nombre, in 64 bits.
    const auto borne = [&](int i) {
        return static_cast<int>(static_cast<std::int64_t>(elements) * i / nombre);
    };
    std::vector<int> surPlace; // the bands whose thread could not start
    {
        std::vector<std::jthread> fils;
        fils.reserve(static_cast<std::size_t>(nombre - 1));
        for (int i = 1; i < nombre; ++i) {
            try {
                fils.emplace_back(appel, contexte, borne(i), borne(i + 1));
            } catch (const std::system_error&) {
                surPlace.push_back(i);
            }
        }
        appel(contexte, 0, borne(1));
        for (const int i : surPlace) {
            appel(contexte, borne(i), borne(i + 1));
        }
    } // the threads are joined here
}

} // namespace zelvane::bandes

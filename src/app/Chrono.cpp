/*
 * Prints timestamped event marks to standard error, behind a switch read once from the
 * environment.
 */
#include "app/Chrono.h"

#include <QtGlobal>
#include <chrono>
#include <cstdio>

namespace zelvane {

bool ChronoActif() {
    // Evaluated at the first call, then kept; a variable set to an empty string counts as unset.
    static const bool actif = !qEnvironmentVariableIsEmpty("ZELVANE_CHRONO");
    return actif;
}

void NoterChrono(const char* evenement) {
    if (!ChronoActif())
        return;
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    std::fprintf(stderr, "zelvane-chrono %s %lld\n", evenement, static_cast<long long>(us));
    std::fflush(stderr);
}

} // namespace zelvane

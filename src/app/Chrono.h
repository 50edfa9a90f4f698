// Timestamps for timing the program from outside (bench/chrono_pas.sh): when the environment
// variable ZELVANE_CHRONO is set, each event writes one line "zelvane-chrono EVENT MICROSECONDS"
// on the standard error, the wall clock in microseconds since 1970, so that a script can set
// them beside its own clock. Unset, nothing is written and each call costs one test.
#pragma once

namespace zelvane {

bool ChronoActif();
void NoterChrono(const char* evenement);

} // namespace zelvane

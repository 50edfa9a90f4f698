#include "app/ArretSignal.h"

#include "core/Temporaires.h"
#include "imaging/lecture/DecodeurIsole.h"

#include <csignal>
#include <pthread.h>
#include <unistd.h>

namespace zelvane {

namespace {

constexpr int kSignaux[] = {SIGTERM, SIGINT, SIGHUP};

// Only async-signal-safe calls: the handler may interrupt any thread anywhere, the allocator's
// lock held. An event-loop notification would wait for a window thread that may be busy.
void SurSignalArret(int signal) {
    ArreterDecodeurs();
    SupprimerTemporaires();
    // Ends as the signal itself would have, so that the parent sees which one.
    struct sigaction defaut {};
    defaut.sa_handler = SIG_DFL;
    ::sigemptyset(&defaut.sa_mask);
    ::sigaction(signal, &defaut, nullptr);
    sigset_t debloque;
    ::sigemptyset(&debloque);
    ::sigaddset(&debloque, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &debloque, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

} // namespace

void ArreterSurSignal() {
    struct sigaction action {};
    action.sa_handler = SurSignalArret;
    // One handler at a time: a second signal waits for the first one's end, which is the
    // program's.
    ::sigemptyset(&action.sa_mask);
    for (const int signal : kSignaux)
        ::sigaddset(&action.sa_mask, signal);
    for (const int signal : kSignaux)
        ::sigaction(signal, &action, nullptr);
}

} // namespace zelvane

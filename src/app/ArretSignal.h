// A signal that asks the program to end (SIGTERM as the desktop session ends, SIGINT, SIGHUP)
// ends it at once, wherever its threads are (inside a decode, a message box): nothing is asked
// or saved, no decoding helper outlives it and no temporary file of a write is left.
#pragma once

namespace zelvane {

// Installs the handler; called first thing, before any thread or helper starts.
void ArreterSurSignal();

} // namespace zelvane

// The program's entry: the application object with its French translations, and the main window.
#pragma once

#include <memory>
#include <optional>

class QApplication;

namespace zelvane {

class RelaisDecodage;

// Before the application object, which needs a display: help, the version and a bad command
// line are answered here (printed); the exit code then, nothing when the program starts.
std::optional<int> RepondreLigneCommande(int argc, char** argv);

// Before the application object: when start-up's first picture can be told already, its decode
// starts on the worker, which the window takes over (null otherwise). Changes no file.
std::unique_ptr<RelaisDecodage> LancerDecodageDemarrage(int argc, char** argv);

// Names the application and loads Qt's French translations of its own texts (Oui, Non,
// Annuler, the file dialog).
void PreparerApplication(QApplication& application);

// Creates the main window, runs start-up and the event loop, which ends when the main window
// closes, whatever other windows are up; returns the exit code.
// `argc` and `argv` as the application object left them; `relais`: the worker
// LancerDecodageDemarrage started, or null.
int ExecuterProgramme(QApplication& application, int argc, char** argv,
                      std::unique_ptr<RelaisDecodage> relais = {});

} // namespace zelvane

// The program's entry: the application object with its French translations, and the main window.
#pragma once

class QApplication;

namespace zelvane {

// Names the application and loads Qt's French translations of its own texts (Oui, Non,
// Annuler, the file dialog).
void PreparerApplication(QApplication& application);

// Creates the main window, runs start-up and the event loop; returns the exit code.
int ExecuterProgramme(QApplication& application);

} // namespace zelvane

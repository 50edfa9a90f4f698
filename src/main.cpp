#include "app/Application.h"
#include "app/ArretSignal.h"
#include "app/Chrono.h"
#include "app/RelaisDecodage.h"
#include "imaging/TamponImage.h"

#include <QApplication>

int main(int argc, char** argv) {
    zelvane::NoterChrono("main");
    zelvane::ArreterSurSignal();
    // Help, the version, a bad line: answered without a display.
    if (const std::optional<int> code = zelvane::RepondreLigneCommande(argc, argv))
        return *code;
    // Until the window's first paint, fresh memory is faulted in by its writer alone: the
    // libraries being mapped meanwhile would wait for the faulting-in threads.
    zelvane::RetenirPrefautes();
    // The start-up picture decodes while Qt starts.
    std::unique_ptr<zelvane::RelaisDecodage> relais = zelvane::LancerDecodageDemarrage(argc, argv);
    QApplication application(argc, argv);
    zelvane::NoterChrono("qapplication");
    zelvane::PreparerApplication(application);
    zelvane::NoterChrono("preparee");
    return zelvane::ExecuterProgramme(application, argc, argv, std::move(relais));
}

#include "app/Application.h"

#include "app/Chrono.h"
#include "app/Main_fm.h"
#include "core/EmplacementConfiguration.h"
#include "core/LigneCommande.h"
#include "widgets/Plateforme.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTimer>
#include <QTranslator>
#include <cstdio>

// The resources are compiled into a static library: the linker keeps them only when they are
// named (and the macro must be used outside any namespace).
static void InitialiserRessources() {
    Q_INIT_RESOURCE(zelvane);
}

namespace zelvane {

void PreparerApplication(QApplication& application) {
    InitialiserRessources();
    QApplication::setApplicationName(QStringLiteral("Zelvane"));
    // The installed desktop entry and icon: the desktop finds the program's icon and name
    // through them, and every window shows the same icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.zelvane.Zelvane"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/zelvane.svg")));
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    auto* traduction = new QTranslator(&application);
    if (traduction->load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(traduction);
}

int ExecuterProgramme(QApplication& application) {
    const LigneCommande ligne = AnalyserLigneCommande(QApplication::arguments());
    if (!ligne.demarrer) {
        std::fputs(ligne.sortie.toLocal8Bit().constData(), stdout);
        std::fputs(ligne.erreur.toLocal8Bit().constData(), stderr);
        return ligne.codeSortie;
    }
    const ConfigurationRetenue configuration = PreparerConfiguration(CandidatsConfigurationPour(
        QApplication::applicationDirPath(),
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)));
    if (!configuration.message.isEmpty())
        plateforme().ErreurStandard(nullptr, configuration.message);

    TfmMain fenetre(configuration.chemin);
    NoterChrono("construite");
    fenetre.DefinirImageDemarrage(ligne.image);
    // A refused start-up ends here, before the event loop runs: nothing is written.
    if (!fenetre.FormCreate())
        return 0;
    NoterChrono("creee");
    fenetre.showMaximized();
    NoterChrono("montree");
    // The picture named on the command line could not be read: said once the window is up.
    // (Decoded on the worker, the window says it itself when the worker reports the failure.)
    if (!fenetre.ErreurImageDemarrage().isEmpty())
        QTimer::singleShot(0, &fenetre, [&fenetre] {
            plateforme().ErreurStandard(&fenetre, fenetre.ErreurImageDemarrage());
        });
    return application.exec();
}

} // namespace zelvane

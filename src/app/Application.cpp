#include "app/Application.h"

#include "app/Chrono.h"
#include "app/Main_fm.h"
#include "app/RelaisDecodage.h"
#include "core/CheminFs.h"
#include "core/EmplacementConfiguration.h"
#include "core/LigneCommande.h"
#include "core/PrevisionDemarrage.h"
#include "imaging/TamponImage.h"
#include "widgets/Plateforme.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTimer>
#include <QTranslator>
#include <QWindow>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <system_error>

// The resources are compiled into a static library: the linker keeps them only when they are
// named (and the macro must be used outside any namespace).
static void InitialiserRessources() {
    Q_INIT_RESOURCE(zelvane);
}

namespace zelvane {

namespace {

// Lets the pages of fresh stores be faulted in on their own threads again (see
// RetenirPrefautes) once the window's first exposure, with its first paint, is through.
class LiberationApresExposition : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override {
        if (evenement->type() == QEvent::Expose) {
            objet->removeEventFilter(this);
            QTimer::singleShot(0, this, [] { LibererPrefautes(); });
        }
        return false;
    }
};

} // namespace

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

namespace {

// What ends the program at once: printed, the exit code returned.
int Repondre(const LigneCommande& ligne) {
    std::fputs(ligne.sortie.toLocal8Bit().constData(), stdout);
    std::fputs(ligne.erreur.toLocal8Bit().constData(), stderr);
    return ligne.codeSortie;
}

} // namespace

std::optional<int> RepondreLigneCommande(int argc, char** argv) {
    const LigneCommande ligne = AnalyserLigneCommande(ArgumentsProcessus(argc, argv));
    if (ligne.demarrer)
        return std::nullopt;
    return Repondre(ligne);
}

std::unique_ptr<RelaisDecodage> LancerDecodageDemarrage(int argc, char** argv) {
    if (!qEnvironmentVariableIsEmpty("ZELVANE_SANS_ANTICIPATION"))
        return nullptr;
    const QStringList arguments = ArgumentsProcessus(argc, argv);
    // Where the application object will look: the executable's folder, as the system has it.
    std::error_code erreur;
    const std::filesystem::path executable =
        std::filesystem::read_symlink("/proc/self/exe", erreur);
    if (erreur)
        return nullptr;
    const std::optional<PrevisionDemarrage> prevision = PrevoirDemarrage(
        arguments,
        CandidatsConfigurationPour(
            QFile::decodeName(QByteArray::fromStdString(executable.parent_path().native())),
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)));
    if (!prevision)
        return nullptr;
    // The locale the application object sets, set before the worker runs rather than under it.
    std::setlocale(LC_ALL, "");
    auto relais = std::make_unique<RelaisDecodage>();
    relais->Lancer(VersCheminFs(prevision->image).toStdString(), prevision->pyramide,
                   prevision->formats);
    return relais;
}

int ExecuterProgramme(QApplication& application, int argc, char** argv,
                      std::unique_ptr<RelaisDecodage> relais) {
    // The line again, without the options the application object took out of it (its own
    // arguments() would have turned a Latin-1 name into replacement characters).
    const LigneCommande ligne = AnalyserLigneCommande(ArgumentsProcessus(argc, argv));
    if (!ligne.demarrer)
        return Repondre(ligne);
    const ConfigurationRetenue configuration = PreparerConfiguration(CandidatsConfigurationPour(
        QApplication::applicationDirPath(),
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)));
    if (!configuration.message.isEmpty())
        plateforme().ErreurStandard(nullptr, configuration.message);

    TfmMain fenetre(configuration.chemin, std::move(relais));
    NoterChrono("construite");
    // The program ends with its main window: a window left up (the tool window, a box without
    // a parent) does not keep it running.
    QObject::connect(&fenetre, &TfmMain::Fermee, &application, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    fenetre.DefinirImageDemarrage(ligne.image);
    // A refused start-up ends here, before the event loop runs: nothing is written.
    if (!fenetre.FormCreate())
        return 0;
    NoterChrono("creee");
    fenetre.showMaximized();
    NoterChrono("montree");
    // The libraries the first show and paint need are mapped once the first exposure is handled.
    if (QWindow* fenetreSysteme = fenetre.windowHandle())
        fenetreSysteme->installEventFilter(new LiberationApresExposition(&fenetre));
    QTimer::singleShot(2000, &fenetre, [] { LibererPrefautes(); });
    // The picture named on the command line could not be read: said once the window is up.
    // (Decoded on the worker, the window says it itself when the worker reports the failure.)
    if (!fenetre.ErreurImageDemarrage().isEmpty())
        QTimer::singleShot(0, &fenetre, [&fenetre] {
            plateforme().ErreurStandard(&fenetre, fenetre.ErreurImageDemarrage());
        });
    return application.exec();
}

} // namespace zelvane

#include "app/Application.h"

#include "app/Main_fm.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace zelvane {

void PreparerApplication(QApplication& application) {
    QApplication::setApplicationName(QStringLiteral("Zelvane"));
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    auto* traduction = new QTranslator(&application);
    if (traduction->load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(traduction);
}

int ExecuterProgramme(QApplication& application) {
    TfmMain fenetre;
    // A refused start-up ends here, before the event loop runs: nothing is written.
    if (!fenetre.FormCreate())
        return 0;
    fenetre.showMaximized();
    return application.exec();
}

} // namespace zelvane

#include "app/Application.h"
#include "app/Chrono.h"

#include <QApplication>

int main(int argc, char** argv) {
    zelvane::NoterChrono("main");
    QApplication application(argc, argv);
    zelvane::NoterChrono("qapplication");
    zelvane::PreparerApplication(application);
    zelvane::NoterChrono("preparee");
    return zelvane::ExecuterProgramme(application);
}

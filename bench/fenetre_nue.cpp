// The floor of a Qt Widgets program's start-up on this desktop: a QApplication and one empty
// window, maximised as the main window is, nothing else. Writes "zelvane-chrono peint
// MICROSECONDS" on its standard error once its first paint is flushed, as the program does
// with ZELVANE_CHRONO set, so that bench/chrono_pas.py --demarrage times both alike.
#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>

namespace {

void Noter(const char* evenement) {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    std::fprintf(stderr, "zelvane-chrono %s %lld\n", evenement, static_cast<long long>(us));
    std::fflush(stderr);
}

class Fenetre : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), Qt::darkGray);
        QTimer::singleShot(0, [] { Noter("peint"); });
    }
};

} // namespace

int main(int argc, char** argv) {
    Noter("main");
    QApplication application(argc, argv);
    Noter("qapplication");
    Fenetre fenetre;
    fenetre.setWindowTitle(QStringLiteral("Zelvane"));
    fenetre.showMaximized();
    return application.exec();
}

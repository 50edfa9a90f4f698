// Draws the sample pictures shipped with the build: test charts with fine lines, a grid, text
// and colour patches, so that a first run has something to compare focal lengths on.
// Usage: GenererExemples <folder>
#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>

namespace {

// Paints three 3000 by 2000 test charts and saves them as JPEG files in the folder given on the
// command line. main makes the folder, then for each colour pair gives Mire a painter on a fresh
// image, closes the painter and saves the result. Mire works in fixed pixel coordinates built from
// the two sizes below, and paints back to front, so a later element covers what lies beneath it.
constexpr int kLargeur = 3000;
constexpr int kHauteur = 2000;

// The painter must cover a kLargeur by kHauteur surface. Its pen, brush, font and antialiasing are
// left changed on return, so each chart gets its own painter.
void Mire(QPainter& g, const QColor& ciel, const QColor& sol, int variante) {
    QLinearGradient degrade(0, 0, 0, kHauteur);
    degrade.setColorAt(0, ciel.lighter(130));
    degrade.setColorAt(0.62, ciel);
    // Two stops almost at one place make a sharp horizon instead of a blend: 0.62 of 2000 is y =
    // 1240, and the next stop is only 0.02 pixel lower.
    degrade.setColorAt(0.62001, sol);
    degrade.setColorAt(1, sol.darker(150));
    // This fill reaches every pixel, which matters because the caller's QImage starts with
    // uninitialised contents.
    g.fillRect(0, 0, kLargeur, kHauteur, degrade);

    // A grid every 100 pixels, heavier every 500.
    for (int x = 0; x <= kLargeur; x += 100) {
        g.setPen(QPen(QColor(0, 0, 0, x % 500 == 0 ? 160 : 60), x % 500 == 0 ? 3 : 1));
        g.drawLine(x, 0, x, kHauteur);
    }
    for (int y = 0; y <= kHauteur; y += 100) {
        g.setPen(QPen(QColor(0, 0, 0, y % 500 == 0 ? 160 : 60), y % 500 == 0 ? 3 : 1));
        g.drawLine(0, y, kLargeur, y);
    }

    g.setRenderHint(QPainter::Antialiasing);
    // A star of fine rays at the centre: it shows how far each focal length resolves.
    const QPointF centre(kLargeur / 2.0, kHauteur / 2.0);
    g.setPen(Qt::NoPen);
    g.setBrush(Qt::white);
    g.drawEllipse(centre, 420, 420);
    g.setBrush(Qt::black);
    // Each step is 5 degrees and every other one is painted, giving 36 black wedges with equal
    // white gaps. A wedge is about 35 pixels wide at radius 400 and narrows to nothing at the
    // centre.
    for (int i = 0; i < 72; i += 2) {
        const double a0 = i * M_PI / 36;
        const double a1 = (i + 1) * M_PI / 36;
        QPainterPath secteur(centre);
        secteur.lineTo(centre + QPointF(400 * std::cos(a0), 400 * std::sin(a0)));
        secteur.lineTo(centre + QPointF(400 * std::cos(a1), 400 * std::sin(a1)));
        secteur.closeSubpath();
        g.drawPath(secteur);
    }
    // Rings of decreasing spacing.
    g.setBrush(Qt::NoBrush);
    // The step grows with the radius: 440, 460, 482, 506 and so on. Staying under 900 keeps the
    // circles inside the 1000 pixels between centre and edge.
    for (int r = 440; r < 900; r += 20 + (r - 440) / 10) {
        g.setPen(QPen(QColor(20, 20, 20), 1.5));
        g.drawEllipse(centre, r, r);
    }

    // Colour patches along the bottom.
    const QColor patches[] = {Qt::red,
                              Qt::green,
                              Qt::blue,
                              Qt::cyan,
                              Qt::magenta,
                              Qt::yellow,
                              Qt::white,
                              Qt::gray,
                              Qt::black,
                              QColor(255, 128, 0),
                              QColor(128, 0, 255),
                              QColor(0, 128, 128)};
    int x = 150;
    for (const QColor& c : patches) {
        g.setPen(QPen(Qt::black, 2));
        g.setBrush(c);
        g.drawRect(x, kHauteur - 330, 180, 180);
        x += 225;
    }

    // Fine line pairs in the corners.
    for (int coin = 0; coin < 4; ++coin) {
        const int ox = coin % 2 == 0 ? 120 : kLargeur - 520;
        // The lower panels span y = 1360 to 1650, just above the patches that start at 1670.
        const int oy = coin < 2 ? 120 : kHauteur - 620;
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(255, 255, 255, 230));
        g.drawRect(ox - 20, oy - 20, 440, 290);
        // Smoothing would turn the one-pixel lines grey; it comes back on for the caption.
        g.setRenderHint(QPainter::Antialiasing, false);
        for (int k = 0; k < 4; ++k) {
            const int pas = 1 << k;
            g.setPen(QPen(Qt::black, pas));
            for (int l = 0; l < 10; ++l)
                g.drawLine(ox + k * 100 + l * 2 * pas, oy, ox + k * 100 + l * 2 * pas, oy + 120);
        }
        g.setRenderHint(QPainter::Antialiasing);
        QFont petit(QStringLiteral("DejaVu Sans"));
        petit.setPixelSize(28);
        g.setFont(petit);
        g.setPen(Qt::black);
        g.drawText(QRect(ox, oy + 140, 400, 110), Qt::AlignLeft | Qt::TextWordWrap,
                   QStringLiteral("Mire Zelvane n° %1 — 1, 2, 4, 8 px").arg(variante));
    }

    // Titles at several sizes.
    QFont titre(QStringLiteral("DejaVu Sans"));
    titre.setBold(true);
    for (int k = 0; k < 5; ++k) {
        // Halves each time: 96, 48, 24, 12, then 6 pixels.
        titre.setPixelSize(96 >> k);
        g.setFont(titre);
        g.setPen(QColor(10, 10, 60));
        g.drawText(QPointF(kLargeur / 2.0 - 900 + k * 90, 200 + k * 110),
                   QStringLiteral("Zelvane : comparer les focales"));
    }
}

} // namespace

int main(int argc, char** argv) {
    // Must precede the application object, which picks its platform plugin when constructed;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QDir dossier(QString::fromLocal8Bit(argv[1]));
    // Creates missing parents too, and succeeds if the folder already exists.
    if (!dossier.mkpath(QStringLiteral(".")))
        return 1;
    struct Variante {
        QColor ciel, sol;
    };
    const Variante variantes[] = {{QColor(110, 160, 230), QColor(70, 130, 60)},
                                  {QColor(235, 160, 90), QColor(120, 90, 60)},
                                  {QColor(60, 70, 120), QColor(40, 60, 50)}};
    int n = 1;
    for (const Variante& v : variantes) {
        QImage image(kLargeur, kHauteur, QImage::Format_RGB32);
        QPainter g(&image);
        Mire(g, v.ciel, v.sol, n);
        // The painter must let go of the image before it is saved.
        g.end();
        const QString nom = dossier.filePath(QStringLiteral("mire-%1.jpg").arg(n));
        // The first failure ends the run; charts already written stay in the folder.
        if (!image.save(nom, "JPEG", 92)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(nom));
            return 1;
        }
        ++n;
    }
    return 0;
}

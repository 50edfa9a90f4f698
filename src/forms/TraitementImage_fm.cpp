/*
 * Builds a narrow tool window of small picture buttons and passes each click on to its owner. The
 * constructor lays out the buttons through Bouton, which has IconeOutil paint the picture in code
 * and connects the click to btClick. That method runs the stored callback, with the clicked button
 * as argument, inside Garder. Separators are added last and pushed beneath the buttons, because
 * their rectangles overlap. The parent widget matters beyond ownership: its visibility decides
 * whether a close request is accepted.
 */
#include "forms/TraitementImage_fm.h"

#include "widgets/BoutonPlat.h"
#include "widgets/Plateforme.h"

#include <QCloseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygon>
#include <cmath>

namespace zelvane {

namespace {

// These values pass through Bouton as a plain int, because the header declares the parameter that
// way; Bouton casts them back for IconeOutil.
enum PictoOutil {
    MiroirH,
    MiroirV,
    MirHaut,
    MirBas,
    MirGauche,
    MirDroit,
    NoirBlanc,
    Contraste,
    Effets,
    Affecter,
    Flou,
    Net,
    Perso,
};

// A separator: one line along its top edge.
class Biseau : public QWidget {
public:
    explicit Biseau(QWidget* parent) : QWidget(parent) {}

protected:
    // The darker row 0 and the lighter row 1 together look like an engraved groove; the rest of
    // the widget's height is left unpainted.
    void paintEvent(QPaintEvent*) override {
        QPainter g(this);
        g.setPen(palette().color(QPalette::Mid));
        g.drawLine(0, 0, width() - 1, 0);
        g.setPen(palette().color(QPalette::Light));
        g.drawLine(0, 1, width() - 1, 1);
    }
};

// Tips sit at 2 and 13, inside the frame drawn at 0 and 15. The shaft runs from 4 to 11, past the
// triangle bases at 5 and 10, so no gap shows. The painter keeps the black brush afterwards.
void FlecheDouble(QPainter& g, bool horizontale) {
    g.setPen(QPen(Qt::black, 1));
    g.setBrush(Qt::black);
    if (horizontale) {
        g.drawLine(4, 8, 11, 8);
        g.drawPolygon(QPolygon({QPoint(2, 8), QPoint(5, 5), QPoint(5, 11)}));
        g.drawPolygon(QPolygon({QPoint(13, 8), QPoint(10, 5), QPoint(10, 11)}));
    } else {
        g.drawLine(8, 4, 8, 11);
        g.drawPolygon(QPolygon({QPoint(8, 2), QPoint(5, 5), QPoint(11, 5)}));
        g.drawPolygon(QPolygon({QPoint(8, 13), QPoint(5, 10), QPoint(11, 10)}));
    }
}

void Cadre(QPainter& g) {
    g.setPen(Qt::black);
    // Without this, drawRect would fill the square with the current brush and hide a tint painted
    // before it.
    g.setBrush(Qt::NoBrush);
    g.drawRect(0, 0, 15, 15);
}

// Cells are 7 by 5 pixels from (1, 1), so the last row covers y = 11 to 15 and the frame, drawn
// afterwards, takes over its bottom line. The frame relies on the painter's default empty brush:
// call this before setting one.
void GrilleCouleurs(QPainter& g) {
    const QColor cellules[3][2] = {
        {Qt::red, Qt::magenta}, {Qt::green, Qt::yellow}, {Qt::blue, Qt::cyan}};
    for (int l = 0; l < 3; ++l)
        for (int c = 0; c < 2; ++c)
            g.fillRect(1 + 7 * c, 1 + 5 * l, 7, 5, cellules[l][c]);
    g.setPen(Qt::black);
    g.drawRect(0, 0, 15, 15);
}

void Cercle(QPainter& g) {
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(Qt::black, 1));
    g.setBrush(QColor(200, 200, 200));
    // The half-pixel offset keeps the one-pixel outline within the 16-pixel picture: it spans 0 to
    // 1 on one side and 15 to 16 on the other.
    g.drawEllipse(QRectF(0.5, 0.5, 15, 15));
}

QIcon IconeOutil(PictoOutil picto) {
    QPixmap p(16, 16);
    // A new pixmap's contents are undefined until filled; transparency lets the button's
    // background show around the drawing.
    p.fill(Qt::transparent);
    QPainter g(&p);
    switch (picto) {
    case MiroirH:
        Cadre(g);
        FlecheDouble(g, true);
        break;
    case MiroirV:
        Cadre(g);
        FlecheDouble(g, false);
        break;
    case MirHaut:
        // The tinted half goes down first so that the frame and arrow stay on top. The upper half
        // is rows 1 to 7, the lower one rows 8 to 14.
        g.fillRect(1, 1, 14, 7, QColor(80, 120, 255));
        Cadre(g);
        FlecheDouble(g, false);
        break;
    case MirBas:
        g.fillRect(1, 8, 14, 7, QColor(80, 120, 255));
        Cadre(g);
        FlecheDouble(g, false);
        break;
    case MirGauche:
        g.fillRect(1, 1, 7, 14, QColor(80, 120, 255));
        Cadre(g);
        FlecheDouble(g, true);
        break;
    case MirDroit:
        g.fillRect(8, 1, 7, 14, QColor(80, 120, 255));
        Cadre(g);
        FlecheDouble(g, true);
        break;
    case NoirBlanc:
        g.fillRect(1, 1, 7, 7, Qt::black);
        g.fillRect(8, 1, 7, 7, Qt::gray);
        g.fillRect(1, 8, 7, 7, QColor(192, 192, 192));
        g.fillRect(8, 8, 7, 7, Qt::white);
        g.setPen(Qt::red);
        g.drawRect(0, 0, 15, 15);
        break;
    case Contraste: {
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(QPen(QColor(230, 190, 0), 1.5));
        // Eight rays, 45 degrees apart, around the centre (8, 8): for i = 0 the ray runs from (13,
        // 8) to (15.5, 8), outside the disc of radius 4.
        for (int i = 0; i < 8; ++i) {
            const double a = i * 3.14159265 / 4;
            g.drawLine(QPointF(8 + 5 * std::cos(a), 8 + 5 * std::sin(a)),
                       QPointF(8 + 7.5 * std::cos(a), 8 + 7.5 * std::sin(a)));
        }
        g.setPen(Qt::NoPen);
        g.setBrush(Qt::yellow);
        // Qt counts pie angles in sixteenths of a degree, counter-clockwise from three o'clock:
        // starting at 90 and spanning 180 gives the left half, starting at 270 the right half.
        g.drawPie(QRectF(4, 4, 8, 8), 90 * 16, 180 * 16);
        g.setBrush(QColor(40, 70, 220));
        g.drawPie(QRectF(4, 4, 8, 8), 270 * 16, 180 * 16);
        break;
    }
    case Effets:
        GrilleCouleurs(g);
        break;
    case Affecter: {
        GrilleCouleurs(g);
        g.setRenderHint(QPainter::Antialiasing);
        QPainterPath arc;
        arc.moveTo(3, 12);
        arc.quadTo(4, 3, 12, 4);
        g.setPen(QPen(Qt::white, 1.6));
        g.setBrush(Qt::NoBrush);
        g.drawPath(arc);
        g.setPen(Qt::NoPen);
        g.setBrush(Qt::white);
        g.drawPolygon(QPolygonF({QPointF(10, 1.5), QPointF(14.5, 4), QPointF(10, 6.5)}));
        break;
    }
    case Flou: {
        Cercle(g);
        // The gradient spans exactly the bar's width, x = 4 to 12, and ends in the disc's own
        // grey, so the bar fades out at both sides.
        QLinearGradient d(4, 0, 12, 0);
        d.setColorAt(0, QColor(200, 200, 200));
        d.setColorAt(0.5, Qt::black);
        d.setColorAt(1, QColor(200, 200, 200));
        g.fillRect(4, 3, 8, 10, d);
        break;
    }
    case Net:
        Cercle(g);
        g.fillRect(7, 3, 2, 10, Qt::black);
        break;
    case Perso:
        Cercle(g);
        g.setPen(QPen(Qt::black, 1));
        g.setBrush(Qt::white);
        g.drawPolygon(
            QPolygonF({QPointF(5, 3), QPointF(5, 13), QPointF(7.5, 10.5), QPointF(9.5, 14),
                       QPointF(11, 13), QPointF(9, 9.5), QPointF(12, 9.5)}));
        break;
    }
    return QIcon(p);
}

} // namespace

// CustomizeWindowHint drops the default title bar buttons, leaving those listed here; a close
// button is not among them, but closeEvent still handles requests arriving another way.
TfmTraitementImage::TfmTraitementImage(QWidget* parent, Operation surOperation)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint |
                          // A click on a tool leaves the keyboard where it was: on the main
                          // window's zoom bar (many window managers refuse to hand the focus
                          // back when asked afterwards).
                          Qt::WindowDoesNotAcceptFocus),
      surOperation_(std::move(surOperation)) {
    setObjectName(QStringLiteral("fmTraitementImage"));
    setFont(QFont(font().family(), 8));
    // The last button starts at 176 and is 25 high, hence 201.
    setFixedHeight(201);

    // The columns start at 0 and 24 while buttons are 25 wide, so neighbours share one pixel
    // column and the pair spans 49, the separators' width.
    btMiroirHorizontal = Bouton(0, 0, QStringLiteral("Miroir Horizontal"), MiroirH);
    btMiroirVertical = Bouton(24, 0, QStringLiteral("Miroir Vertical"), MiroirV);
    btMirageHaut = Bouton(0, 32, QStringLiteral("Mirage Haut"), MirHaut);
    btMirageBas = Bouton(24, 32, QStringLiteral("Mirage Bas"), MirBas);
    btMirageGauche = Bouton(0, 56, QStringLiteral("Mirage Gauche"), MirGauche);
    btMirageDroit = Bouton(24, 56, QStringLiteral("Mirage Droit"), MirDroit);
    btNoirEtBlanc = Bouton(0, 88, QStringLiteral("Noir et Blanc"), NoirBlanc);
    btContrasteLuminosite = Bouton(24, 88, QStringLiteral("Contraste, Luminosité..."), Contraste);
    btEffetsCouleurs = Bouton(0, 120, QStringLiteral("Effets de couleurs..."), Effets);
    btAffecterCouleurSi = Bouton(24, 120, QStringLiteral("Affecter couleur si..."), Affecter);
    btFiltreFlou = Bouton(0, 152, QStringLiteral("Filtre flou"), Flou);
    btFiltreNet = Bouton(24, 152, QStringLiteral("Filtre net"), Net);
    btFiltrePerso = Bouton(0, 176, QStringLiteral("Filtre perso..."), Perso);

    // Holds the addresses of the member pointers, so the loop assigns the members themselves.
    QWidget** biseaux[] = {&Bevel1, &Bevel2, &Bevel3, &Bevel4};
    // Each top is 2 pixels below the group above: the first row ends at 25, the separator starts
    // at 27. Being 14 high, it reaches to 41, over the next buttons at 32; lower() keeps it from
    // covering them and taking their clicks.
    const int hauts[] = {27, 83, 115, 147};
    for (int i = 0; i < 4; ++i) {
        *biseaux[i] = new Biseau(this);
        (*biseaux[i])->setGeometry(0, hauts[i], 49, 14);
        (*biseaux[i])->lower();
    }
}

// The window owns the button as its child. Position is the top left corner in window pixels, and
// `picto` must be a PictoOutil value.
QToolButton* TfmTraitementImage::Bouton(int x, int y, const QString& conseil, int picto) {
    auto* bouton = new BoutonPlat(this);
    bouton->setGeometry(x, y, 25, 25);
    bouton->setToolTip(conseil);
    bouton->setIcon(IconeOutil(static_cast<PictoOutil>(picto)));
    connect(bouton, &QToolButton::clicked, this, [this, bouton] { btClick(bouton); });
    return bouton;
}

void TfmTraitementImage::btClick(QToolButton* sender) {
    // Calling an empty std::function throws, so a window created without a callback ignores
    // clicks.
    if (surOperation_)
        Garder(parentWidget(), [this, sender] { surOperation_(sender); });
}

void TfmTraitementImage::closeEvent(QCloseEvent* evenement) {
    const QWidget* principale = parentWidget();
    // Qt counts a minimised window as visible, so the request is refused then too; without a
    // parent it is accepted.
    if (principale != nullptr && principale->isVisible())
        evenement->ignore();
    else
        evenement->accept();
}

void TfmTraitementImage::ActiverBoutons(bool actif) {
    // Searching the direct children covers whatever Bouton creates, so a new button needs no entry
    // here.
    for (QToolButton* b : findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        b->setEnabled(actif);
}

} // namespace zelvane

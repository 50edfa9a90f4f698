/*
 * Holds the common steps of a fixed-size dialog and a whole-number field. PreparerDialogue sets
 * the size first, since CreerCommandes places its bar from the dialog's height; TenirSurEcran
 * comes after the controls exist, because it moves those it finds into a scroll area and
 * recognises the bar by its object name. ChampEntier passes its text through one reading function,
 * so the value returned and the value shown after correction agree.
 */
#include "widgets/OutilsDialogue.h"

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>

#include <algorithm>

namespace zelvane {

void PreparerDialogue(QDialog& dialogue, const QString& nom, const QString& legende, int largeur,
                      int hauteur) {
    dialogue.setObjectName(nom);
    dialogue.setWindowTitle(legende);
    dialogue.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    dialogue.setFont(QFont(QApplication::font().family(), 8));
    dialogue.setFixedSize(largeur, hauteur);
    const QWidget* parent = dialogue.parentWidget();
    const QScreen* ecran = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
    if (ecran != nullptr)
        dialogue.move(ecran->availableGeometry().center() - QPoint(largeur / 2, hauteur / 2));
}

// Works on client sizes: the frame is taken off the free area first. For example, a dialog 600 x
// 800 on an area of 1024 x 768 with a frame of 8 x 28 has room for 1016 x 740. It becomes 740 high
// and is widened by the scroll bar's thickness; with a bar 41 high, the scroll area gets the upper
// 699.
bool TenirSurEcran(QDialog& dialogue, const QRect& zoneLibre, const QSize& margeCadre) {
    const QSize place = zoneLibre.size() - margeCadre;
    if (place.width() <= 0 || place.height() <= 0 ||
        (dialogue.width() <= place.width() && dialogue.height() <= place.height()))
        return false;
    // The scroll area's presence marks a dialog already converted; a second call must not wrap it
    // again.
    if (dialogue.findChild<QScrollArea*>(QStringLiteral("zoneDefilement"),
                                         Qt::FindDirectChildrenOnly) != nullptr)
        return false;
    auto* barre =
        dialogue.findChild<QFrame*>(QStringLiteral("pnCommandes"), Qt::FindDirectChildrenOnly);
    const int hauteurBarre = barre != nullptr ? barre->height() : 0;

    auto* contenu = new QWidget;
    contenu->setObjectName(QStringLiteral("contenuDefilement"));
    // Keeps the size the controls were drawn for, less the bar, which stays outside the scrolled
    // part.
    contenu->setFixedSize(dialogue.width(), dialogue.height() - hauteurBarre);
    for (QWidget* enfant : dialogue.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Child windows, such as a dialog opened from this one, are not part of its surface and
        // keep their parent.
        if (enfant == barre || enfant->isWindow())
            continue;
        // setParent() hides a widget and loses its place, so both are noted before and restored
        // after. isHidden() tells an explicitly hidden control from one whose dialog is merely not
        // shown yet.
        const bool visible = !enfant->isHidden();
        const QRect geometrie = enfant->geometry();
        enfant->setParent(contenu);
        enfant->setGeometry(geometrie);
        enfant->setVisible(visible);
    }
    auto* zone = new QScrollArea(&dialogue);
    zone->setObjectName(QStringLiteral("zoneDefilement"));
    zone->setFrameShape(QFrame::NoFrame);
    zone->setWidget(contenu);

    // Room for the scroll bar that appears along the side, when the width allows it.
    const int barreDefilement = zone->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int hauteur = std::min(dialogue.height(), place.height());
    int largeur = dialogue.width();
    if (hauteur < dialogue.height())
        largeur += barreDefilement;
    // When the room is too narrow for the extra width, the scroll area scrolls sideways as well.
    largeur = std::min(largeur, place.width());
    dialogue.setFixedSize(largeur, hauteur);
    zone->setGeometry(0, 0, largeur, hauteur - hauteurBarre);
    if (barre != nullptr) {
        barre->setGeometry(0, hauteur - hauteurBarre, largeur, hauteurBarre);
        barre->raise();
    }
    // A child added to a dialog that is already visible stays hidden until it is shown.
    zone->show();
    // A window's position is its frame's.
    dialogue.move(zoneLibre.left() + (zoneLibre.width() - largeur - margeCadre.width()) / 2,
                  zoneLibre.top() + (zoneLibre.height() - hauteur - margeCadre.height()) / 2);
    return true;
}

bool TenirSurEcran(QDialog& dialogue) {
    const QWidget* parent = dialogue.parentWidget();
    const QScreen* ecran = parent != nullptr ? parent->screen() : dialogue.screen();
    if (ecran == nullptr)
        return false;
    // Before the first show the window manager's frame is unknown: its title bar as the style
    // draws one, and a few pixels of border.
    const int titre = dialogue.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    // These margins are an estimate: with a title bar of 24, the room is 8 narrower and 32 shorter
    // than the free area.
    return TenirSurEcran(dialogue, ecran->availableGeometry(), QSize(8, titre + 8));
}

Commandes CreerCommandes(QDialog& dialogue, int gaucheOK, int gaucheAnnuler) {
    Commandes c;
    c.pnCommandes = new QFrame(&dialogue);
    c.pnCommandes->setObjectName(QStringLiteral("pnCommandes"));
    c.pnCommandes->setFrameShape(QFrame::NoFrame);
    // Reads the dialog's size as it is now, so the size must be set before. A button's 25 and 8
    // above and below make up the 41.
    c.pnCommandes->setGeometry(0, dialogue.height() - 41, dialogue.width(), 41);

    c.btOK = new QPushButton(QStringLiteral("&OK"), c.pnCommandes);
    c.btOK->setObjectName(QStringLiteral("btOK"));
    c.btOK->setGeometry(gaucheOK, 8, 75, 25);
    c.btOK->setDefault(true);
    QObject::connect(c.btOK, &QPushButton::clicked, &dialogue, &QDialog::accept);

    c.btCancel = new QPushButton(QStringLiteral("&Annuler"), c.pnCommandes);
    c.btCancel->setObjectName(QStringLiteral("btCancel"));
    c.btCancel->setGeometry(gaucheAnnuler, 8, 75, 25);
    QObject::connect(c.btCancel, &QPushButton::clicked, &dialogue, &QDialog::reject);
    return c;
}

// Needs gaucheMin <= gauche, as std::clamp does. Take gaucheMin 8, gauche 16 and a field at 100,
// 50 wide. A caption of 90 starts at 100 - 2 - 90 = 8 and the field stays at 100. One of 110 would
// start at -12, so it is held at 8 and the field moves to 8 + 110 + 2 = 120; it is then 30 wide
// with `garderDroite`, 50 without.
void PlacerLegende(QLabel* legende, int gaucheMin, int gauche, QWidget* champ, const QRect& place,
                   bool garderDroite) {
    const int texte = legende->sizeHint().width();
    const int debut = std::clamp(place.left() - 2 - texte, gaucheMin, gauche);
    const int gaucheChamp = std::max(place.left(), debut + texte + 2);
    legende->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    legende->setGeometry(debut, place.top(), gaucheChamp - 1 - debut, place.height());
    const int largeur = garderDroite ? place.right() + 1 - gaucheChamp : place.width();
    champ->setGeometry(gaucheChamp, place.top(), largeur, place.height());
}

// Goes through children at any depth and cuts their connections to the dialog itself, the OK and
// Annuler ones included; connections between controls remain.
void DetacherControles(QDialog& dialogue) {
    for (QObject* enfant : dialogue.findChildren<QObject*>())
        enfant->disconnect(&dialogue);
}

ChampEntier::ChampEntier(int minimum, int maximum, QWidget* parent) : QSpinBox(parent) {
    setRange(minimum, maximum);
    setSingleStep(1);
    // The spin box bounds this to its range, so with a minimum of 5 the field starts at 5.
    setValue(0);
    // The spin box tells of a new value, its editor of any text the user leaves (the spin box
    // changes the editor's text without a word).
    connect(this, &QSpinBox::textChanged, this, &ChampEntier::texteChange);
    // One edit can come through both connections, so a handler of texteChange must bear being
    // called twice for the same text.
    connect(lineEdit(), &QLineEdit::textChanged, this, &ChampEntier::texteChange);
}

int ChampEntier::Lire(const QString& texte) const {
    bool ok = false;
    // Read wide, so that a number beyond an int's range still becomes the nearest bound.
    const qlonglong valeur = locale().toLongLong(texte.trimmed(), &ok);
    return ok ? static_cast<int>(std::clamp<qlonglong>(valeur, minimum(), maximum())) : minimum();
}

QValidator::State ChampEntier::validate(QString& texte, int&) const {
    // Blanks, an optional sign, then digits: a whole number on its way, whatever its size.
    const QString t = texte.trimmed();
    int i = 0;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        ++i;
    const int chiffres = static_cast<int>(t.size()) - i;
    // Eighteen digits always fit in a qlonglong. Beyond that the conversion could fail, and Lire()
    // would then give the minimum for a huge number instead of the maximum.
    if (chiffres > 18)
        return QValidator::Invalid;
    for (int k = i; k < t.size(); ++k)
        if (!t[k].isDigit())
            return QValidator::Invalid;
    // A minus sign can lead to no accepted value when the range has no negative numbers.
    if (i > 0 && t[0] == u'-' && minimum() >= 0)
        return QValidator::Invalid;
    if (chiffres == 0)
        return QValidator::Intermediate;
    bool ok = false;
    const qlonglong valeur = t.toLongLong(&ok);
    // Out of range is Intermediate, not Invalid, which would block the key. With a range of 100 to
    // 6000, "6" may still grow to "600", and "60000" may be typed and is corrected later by
    // fixup().
    return ok && valeur >= minimum() && valeur <= maximum() ? QValidator::Acceptable
                                                            : QValidator::Intermediate;
}

int ChampEntier::Valeur() const {
    // Reads the text rather than value(), which keeps the last accepted number while the text is
    // only Intermediate.
    return Lire(cleanText());
}

// Called by the spin box when it interprets a text that is not acceptable: with a maximum of 6000,
// "60000" becomes "6000", and a lone "-" becomes the minimum.
void ChampEntier::fixup(QString& texte) const {
    texte = textFromValue(Lire(texte));
}

} // namespace zelvane

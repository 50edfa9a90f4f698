#include "widgets/DialogueFichier.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QScreen>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cmath>

namespace zelvane {

namespace {

// Widens the shown dialog within `zoneLibre` until its list holds every column: those after the
// name as they are, the name as wide as its longest entry (at most a third of the area) or its
// title. It never narrows, and stays centred across the area.
void Elargir(QFileDialog& dialogue, QTreeView& liste, const QRect& zoneLibre) {
    if (!dialogue.isVisible())
        return;
    const QHeaderView* entete = liste.header();
    // As an item view: QTreeView hides its content's size hint.
    const int noms = static_cast<QAbstractItemView&>(liste).sizeHintForColumn(0);
    int voulu = std::max(std::min(noms, zoneLibre.width() / 3), entete->sectionSizeHint(0));
    for (int colonne = 1; colonne < entete->count(); ++colonne)
        voulu += entete->sectionSize(colonne);
    const int manque = voulu - liste.viewport()->width();
    // The window manager's frame stays on the area too.
    const int cadre = dialogue.frameGeometry().width() - dialogue.width();
    const int largeur = std::min(dialogue.width() + std::max(manque, 0), zoneLibre.width() - cadre);
    if (largeur <= dialogue.width())
        return;
    dialogue.resize(largeur, dialogue.height());
    dialogue.move(zoneLibre.center().x() - (largeur + cadre - 1) / 2, dialogue.pos().y());
}

} // namespace

void DimensionnerDialogueFichier(QFileDialog& dialogue, const QRect& zoneLibre) {
    const auto cote = [](int actuel, int libre) {
        const int voulu = static_cast<int>(std::ceil(libre * kPartEcranDialogueFichier));
        return std::min(std::max(actuel, voulu), libre);
    };
    const QSize taille(cote(dialogue.width(), zoneLibre.width()),
                       cote(dialogue.height(), zoneLibre.height()));
    dialogue.resize(taille.expandedTo(dialogue.minimumSize()));
    dialogue.move(zoneLibre.center() - dialogue.rect().center());

    // Qt sizes the columns for short English titles and dates ("Dernière modifica"). Sizes,
    // kinds and dates follow what the folder holds as it loads; the name fills what is left,
    // the dialog widening for it where the screen has room (a preview beside the list, a
    // high-density screen).
    auto* liste = dialogue.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (liste == nullptr)
        return;
    QHeaderView* entete = liste->header();
    entete->setStretchLastSection(false);
    for (int colonne = 0; colonne < entete->count(); ++colonne)
        entete->setSectionResizeMode(colonne, colonne == 0 ? QHeaderView::Stretch
                                                           : QHeaderView::ResizeToContents);
    const auto elargir = [&dialogue, liste, zoneLibre] { Elargir(dialogue, *liste, zoneLibre); };
    QObject::connect(
        entete, &QHeaderView::sectionResized, &dialogue,
        [elargir](int colonne) {
            if (colonne > 0)
                elargir();
        },
        Qt::QueuedConnection);
    // Once shown, for the titles alone.
    QTimer::singleShot(0, &dialogue, elargir);
}

void DimensionnerDialogueFichier(QFileDialog& dialogue) {
    const QWidget* parent = dialogue.parentWidget();
    if (const QScreen* ecran = parent != nullptr ? parent->screen() : dialogue.screen())
        DimensionnerDialogueFichier(dialogue, ecran->availableGeometry());
}

} // namespace zelvane

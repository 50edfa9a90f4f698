#include "model/Clavier.h"

namespace zelvane {

namespace {

// A push to the edge: more than any margin can be.
constexpr int kBord = 65535;
// The pan step of Ctrl + arrows, in picture pixels.
constexpr int kPas = 32;

struct Touche {
    int touche;
    Commande commande;
    int dx;
    int dy;
};

// Ctrl: the offsets grow toward the top-left, so Left shows more of the left side.
constexpr Touche kControle[] = {
    {Qt::Key_PageUp, Commande::Deplacer, 0, kBord},
    {Qt::Key_PageDown, Commande::Deplacer, 0, -kBord},
    {Qt::Key_End, Commande::Deplacer, -kBord, 0},
    {Qt::Key_Home, Commande::Deplacer, kBord, 0},
    {Qt::Key_Left, Commande::Deplacer, kPas, 0},
    {Qt::Key_Up, Commande::Deplacer, 0, kPas},
    {Qt::Key_Right, Commande::Deplacer, -kPas, 0},
    {Qt::Key_Down, Commande::Deplacer, 0, -kPas},
    {Qt::Key_S, Commande::Enregistrer, 0, 0},
};

constexpr Touche kAlt[] = {
    {Qt::Key_Home, Commande::ImagePremiere, 0, 0},
    {Qt::Key_Left, Commande::ImagePrecedente, 0, 0},
    {Qt::Key_Right, Commande::ImageSuivante, 0, 0},
    {Qt::Key_End, Commande::ImageDerniere, 0, 0},
};

// The zoom bar moves toward the longer focal lengths with Down and Page Down too, back with Up
// and Page Up, whatever the style's own idea of vertical keys (Left and Right are the bar's).
constexpr Touche kZoom[] = {
    {Qt::Key_Down, Commande::ZoomSuivant, 0, 0},
    {Qt::Key_Up, Commande::ZoomPrecedent, 0, 0},
    {Qt::Key_PageDown, Commande::ZoomPageSuivante, 0, 0},
    {Qt::Key_PageUp, Commande::ZoomPagePrecedente, 0, 0},
};

template <std::size_t N> const Touche* Chercher(const Touche (&table)[N], int touche) {
    for (const Touche& t : table)
        if (t.touche == touche)
            return &t;
    return nullptr;
}

} // namespace

CommandeClavier CommandePourTouche(int touche, Qt::KeyboardModifiers modificateurs,
                                   bool zoomFocalise) {
    CommandeClavier resultat;
    resultat.annulerBande = touche == Qt::Key_Escape;
    const Touche* t = nullptr;
    // Ctrl comes first (Ctrl+Alt+Left pans), then Alt; the bare keys only on the zoom bar.
    if (modificateurs.testFlag(Qt::ControlModifier))
        t = Chercher(kControle, touche);
    else if (modificateurs.testFlag(Qt::AltModifier))
        t = Chercher(kAlt, touche);
    else if (modificateurs == Qt::NoModifier && zoomFocalise)
        t = Chercher(kZoom, touche);
    if (t != nullptr) {
        resultat.commande = t->commande;
        resultat.dx = t->dx;
        resultat.dy = t->dy;
        resultat.consommee = true;
    }
    return resultat;
}

Commande PasPourTouche(int touche, Qt::KeyboardModifiers modificateurs) {
    if (modificateurs.testFlag(Qt::ControlModifier) || !modificateurs.testFlag(Qt::AltModifier))
        return Commande::Aucune;
    const Touche* t = Chercher(kAlt, touche);
    return t != nullptr ? t->commande : Commande::Aucune;
}

} // namespace zelvane

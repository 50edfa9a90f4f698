// Frame geometry, pan and rubber-band arithmetic of the viewer, as pure functions on plain values.
// The main window gathers its state, calls these and applies the results; nothing here draws.
#pragma once

#include <span>

namespace zelvane {

// One selected focal length as the geometry sees it: its angle of view in whole degrees and the
// insets of its frame from the picture's edges, in picture pixels. Index 0 is the reference.
struct MesureFocale {
    int angle = 0;
    int margeX = 0;
    int margeY = 0;
};

// A pan offset, in picture pixels (DecalageX, DecalageY).
struct Decalage {
    int x = 0;
    int y = 0;
};

// A rectangle in view pixels, right and bottom exclusive.
struct Rectangle {
    int gauche = 0;
    int haut = 0;
    int droite = 0;
    int bas = 0;
};

// The part of the picture the zoomed view enlarges to its whole size.
struct Recadrage {
    int x0 = 0;
    int y0 = 0;
    int largeur = 0;
    int hauteur = 0;
};

// ---- Frames -----------------------------------------------------------------------------------

// Inset of a frame along one axis: Round(taille - taille * angle / angleRef) div 2, the product
// taken on 32 bits as the original program did, the rest in extended precision, halves to even,
// the halving toward zero. A zero reference angle gives no ratio at all: the result is then 0
// (the frame is the whole picture) rather than a division by zero.
int CalculerMarge(int taille, int angleRef, int angle);

// Sets the margins of every focal length for a picture of largeur x hauteur pixels; the
// reference (index 0) gets 0 and its angle is the denominator of every other.
void CalculerCadres(std::span<MesureFocale> focales, int largeur, int hauteur);

// The frame of one focal length in the overlay, shifted by the saved pan offset:
// (margeX - dx, margeY - dy) to (largeur - margeX - dx, hauteur - margeY - dy), exclusive.
Rectangle RectangleCadre(int largeur, int hauteur, int margeX, int margeY, Decalage decalageSvg);

// ---- Zoomed view ------------------------------------------------------------------------------

// Keeps one axis of the pan offset within [-marge, marge]: above marge it becomes marge, else
// below -marge it becomes -marge. With a negative marge it cannot settle and swings between the
// two bounds from one call to the next, as the original program's did.
void BornerDecalage(int& decalage, int marge);

// The crop of the zoomed view: column margeX - decalage.x, row margeY - decalage.y,
// (largeur - 2 margeX) x (hauteur - 2 margeY) pixels.
Recadrage CalculerRecadrage(int largeur, int hauteur, int margeX, int margeY, Decalage decalage);

// The offset moved by (dx, dy) from the keyboard, each sum held within int's range. The caller
// clamps it with BornerDecalage before drawing.
Decalage DeplacerDecalage(Decalage decalage, int dx, int dy);

// ---- Mouse pan --------------------------------------------------------------------------------

// Angle of the current focal length over the reference's, in extended precision: about how many
// picture pixels one view pixel stands for in the zoomed view. position must index focales.
long double RapportAngles(std::span<const MesureFocale> focales, int position);

// What a pan remembers from the press: the ratio and the anchor (OrigineX, OrigineY).
struct AncreDeplacement {
    long double rapportAngles = 1.0L;
    int origineX = 0;
    int origineY = 0;
};

// Left press at (x, y) with the current offset: origine = (x, y) - Round(decalage / rapport).
AncreDeplacement DebuterDeplacement(long double rapportAngles, int x, int y, Decalage decalage);

// Offset for the pointer at (x, y): Round((x - origineX) * rapport), the same for y. The caller
// clamps it with BornerDecalage before drawing.
Decalage DecalageDeplacement(const AncreDeplacement& ancre, int x, int y);

// ---- Rubber band ------------------------------------------------------------------------------

// The band's fixed corner (x1, y1), where the right button went down, and its moving corner.
struct Bande {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
};

// A band starting at (x, y): both corners there.
Bande DebuterBande(int x, int y);

// Pointer moved to column x: the moving corner follows the horizontal movement only,
// y2 += Round(hauteurVue / largeurVue * (x - x2)), then x2 = x. The pointer's row is not used.
void EtendreBande(Bande& bande, int x, int largeurVue, int hauteurVue);

// A band wider than one pixel selects a focal length when it ends; a narrower one does nothing.
bool BandeAssezLarge(const Bande& bande);

// Outcome of a band: either a beep and nothing else, or a new zoom position and offset (which
// the zoom bar's redraw clamps).
struct ChoixFocale {
    bool bip = false;
    int position = 0;
    Decalage decalage;
};

// Picks the focal length whose frame is as wide as the band: among the current position and the
// longer focal lengths (a band only zooms in), the one with the smallest
// |largeurVue - 2 margeX - Round(|x2 - x1| * rapport)|, the lower index winning a tie. The same
// position as now, or no candidate closer than 65535 pixels, gives a beep with the position and
// offset unchanged. Otherwise the new crop starts where the band started:
// decalage += Round((margeX - min(x1, x2)) * rapport), the same for y with margeY.
ChoixFocale SelectionnerFocale(std::span<const MesureFocale> focales, int position, int largeurVue,
                               const Bande& bande, Decalage decalage);

} // namespace zelvane

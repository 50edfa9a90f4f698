/*
 * Maps a tool window button to a retouching operation and runs it directly on the picture's bytes.
 * ExecuterOperation looks the button up in a constant table whose entries share one function
 * signature. Small adapters behind that signature unpack the picture's dimensions, row stride and
 * bytes, and where needed show a dialog first or beep afterwards. No state is kept between calls.
 */
#include "app/Retouches.h"

#include "forms/AffecterCouleurSi_fm.h"
#include "forms/ContrasteLuminosite_fm.h"
#include "forms/EffetsCouleurs_fm.h"
#include "forms/FiltrePerso_fm.h"
#include "forms/TraitementImage_fm.h"
#include "imaging/TamponImage.h"
#include "imaging/retouche/AffecterCouleurSi.h"
#include "imaging/retouche/ContrasteLuminosite.h"
#include "imaging/retouche/EffetsCouleurs.h"
#include "imaging/retouche/Filtres.h"
#include "imaging/retouche/Miroirs.h"
#include "widgets/Plateforme.h"

namespace zelvane {

namespace {

// One retouching operation on the picture store's rows, in place. The dialog operations ask for
// their parameters (and write them to the configuration file) before the first pixel changes;
// a cancelled dialog leaves the picture as it was. Those that end with a beep say so.
using TOperationImage = void (*)(QWidget* parent, FichierIni& ini, TamponImage& image);

// The operation is a template argument, not a run-time one, so each instantiation is a plain
// function that fits TOperationImage and can stand in the constant table.
template <void (*Operation)(int, int, int, std::uint8_t*)>
void Simple(QWidget*, FichierIni&, TamponImage& image) {
    Operation(image.largeur(), image.hauteur(), image.octetsParLigne(), image.octets());
}

template <void (*Operation)(int, int, int, std::uint8_t*)>
void AvecBip(QWidget*, FichierIni&, TamponImage& image) {
    Operation(image.largeur(), image.hauteur(), image.octetsParLigne(), image.octets());
    // Reached only once the operation has returned, so the beep marks the end of the work.
    plateforme().Bip();
}

void OpContrasteLuminosite(QWidget* parent, FichierIni& ini, TamponImage& image) {
    // An empty result skips the call, so the picture's bytes are not touched; the same test guards
    // the other dialog operations.
    if (const auto p = DemanderContrasteLuminosite(parent, ini))
        zelvane::ContrasteLuminosite(image.largeur(), image.hauteur(), image.octetsParLigne(),
                                     image.octets(), *p);
}

// The configuration file is left unnamed because this dialog takes only its parent; the parameter
// stays to match the table's signature.
void OpEffetsCouleurs(QWidget* parent, FichierIni&, TamponImage& image) {
    if (const auto p = DemanderEffetsCouleurs(parent))
        zelvane::EffetsCouleurs(image.largeur(), image.hauteur(), image.octetsParLigne(),
                                image.octets(), *p);
}

void OpAffecterCouleurSi(QWidget* parent, FichierIni& ini, TamponImage& image) {
    if (const auto p = DemanderAffecterCouleurSi(parent, ini))
        zelvane::AffecterCouleurSi(image.largeur(), image.hauteur(), image.octetsParLigne(),
                                   image.octets(), *p);
}

void OpFiltrePerso(QWidget* parent, FichierIni& ini, TamponImage& image) {
    if (const auto noyau = DemanderFiltrePerso(parent, ini)) {
        zelvane::FiltrePerso(image.largeur(), image.hauteur(), image.octetsParLigne(),
                             image.octets(), *noyau);
        // Inside the test, so a dialog that yields no kernel ends silently.
        plateforme().Bip();
    }
}

// The tool window's buttons and their operations.
struct Operation {
    // A pointer to member names the button without needing a window, which lets the table be
    // constant and serve whichever tool window is passed in.
    QToolButton* TfmTraitementImage::*bouton;
    TOperationImage operation;
};
// A new button needs only a line here, with Simple or AvecBip when its operation takes no
// parameters, or a function of its own when it must ask for some. An operation left out of the
// table makes ExecuterOperation return false.
constexpr Operation kOperations[] = {
    {&TfmTraitementImage::btMiroirHorizontal, &Simple<MiroirHorizontal>},
    {&TfmTraitementImage::btMiroirVertical, &Simple<MiroirVertical>},
    {&TfmTraitementImage::btMirageHaut, &Simple<MirageHaut>},
    {&TfmTraitementImage::btMirageBas, &Simple<MirageBas>},
    {&TfmTraitementImage::btMirageGauche, &Simple<MirageGauche>},
    {&TfmTraitementImage::btMirageDroit, &Simple<MirageDroit>},
    {&TfmTraitementImage::btNoirEtBlanc, &Simple<NoirEtBlanc>},
    {&TfmTraitementImage::btContrasteLuminosite, &OpContrasteLuminosite},
    {&TfmTraitementImage::btEffetsCouleurs, &OpEffetsCouleurs},
    {&TfmTraitementImage::btAffecterCouleurSi, &OpAffecterCouleurSi},
    {&TfmTraitementImage::btFiltreFlou, &AvecBip<FiltreFlou>},
    {&TfmTraitementImage::btFiltreNet, &AvecBip<FiltreNet>},
    {&TfmTraitementImage::btFiltrePerso, &OpFiltrePerso},
};

} // namespace

bool ExecuterOperation(QWidget* parent, const TfmTraitementImage& outils, const QToolButton* bouton,
                       FichierIni& ini, TamponImage& image) {
    // Buttons are compared by address, so `bouton` must belong to the same `outils` object.
    for (const Operation& e : kOperations)
        if (outils.*e.bouton == bouton) {
            e.operation(parent, ini, image);
            // True means that the button was recognised, not that pixels changed: a cancelled
            // dialog also ends here.
            return true;
        }
    return false;
}

} // namespace zelvane

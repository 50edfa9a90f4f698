// The main window's key table: each row a key as the user presses it and what the viewer does.
#include "model/Clavier.h"

#include <gtest/gtest.h>

#include <ostream>

namespace zelvane {
namespace {

struct CasTouche {
    const char* nom;
    int touche;
    Qt::KeyboardModifiers modificateurs;
    bool zoomFocalise;
    Commande commande;
    int dx;
    int dy;
    bool consommee;
};

void PrintTo(const CasTouche& c, std::ostream* os) {
    *os << c.nom;
}

class ClavierTest : public ::testing::TestWithParam<CasTouche> {};

TEST_P(ClavierTest, CommandeDeLaTouche) {
    const CasTouche& c = GetParam();
    const CommandeClavier r = CommandePourTouche(c.touche, c.modificateurs, c.zoomFocalise);
    EXPECT_EQ(r.commande, c.commande);
    EXPECT_EQ(r.dx, c.dx);
    EXPECT_EQ(r.dy, c.dy);
    EXPECT_EQ(r.consommee, c.consommee);
    EXPECT_FALSE(r.annulerBande);
}

constexpr Qt::KeyboardModifiers kRien = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kAlt = Qt::AltModifier;
constexpr Qt::KeyboardModifiers kCtrlAlt = Qt::ControlModifier | Qt::AltModifier;
constexpr Qt::KeyboardModifiers kMaj = Qt::ShiftModifier;

INSTANTIATE_TEST_SUITE_P(
    Touches, ClavierTest,
    ::testing::Values(
        // Ctrl pans by 32 pixels, or to an edge; the offsets grow toward the top-left.
        CasTouche{"CtrlGauche", Qt::Key_Left, kCtrl, true, Commande::Deplacer, 32, 0, true},
        CasTouche{"CtrlDroite", Qt::Key_Right, kCtrl, true, Commande::Deplacer, -32, 0, true},
        CasTouche{"CtrlHaut", Qt::Key_Up, kCtrl, false, Commande::Deplacer, 0, 32, true},
        CasTouche{"CtrlBas", Qt::Key_Down, kCtrl, false, Commande::Deplacer, 0, -32, true},
        CasTouche{"CtrlPageHaut", Qt::Key_PageUp, kCtrl, true, Commande::Deplacer, 0, 65535, true},
        CasTouche{"CtrlPageBas", Qt::Key_PageDown, kCtrl, true, Commande::Deplacer, 0, -65535,
                  true},
        CasTouche{"CtrlDebut", Qt::Key_Home, kCtrl, true, Commande::Deplacer, 65535, 0, true},
        CasTouche{"CtrlFin", Qt::Key_End, kCtrl, true, Commande::Deplacer, -65535, 0, true},
        // Ctrl wins over Alt.
        CasTouche{"CtrlAltGauchePanoramique", Qt::Key_Left, kCtrlAlt, true, Commande::Deplacer, 32,
                  0, true},
        CasTouche{"CtrlS", Qt::Key_S, kCtrl, false, Commande::Enregistrer, 0, 0, true},
        CasTouche{"CtrlAltS", Qt::Key_S, kCtrlAlt, false, Commande::Enregistrer, 0, 0, true},
        // Other Ctrl keys go on to the control (Ctrl+C, Ctrl+Tab...).
        CasTouche{"CtrlAutre", Qt::Key_C, kCtrl, true, Commande::Aucune, 0, 0, false},
        // Alt steps through the folder, whatever has the focus.
        CasTouche{"AltDebut", Qt::Key_Home, kAlt, false, Commande::ImagePremiere, 0, 0, true},
        CasTouche{"AltGauche", Qt::Key_Left, kAlt, false, Commande::ImagePrecedente, 0, 0, true},
        CasTouche{"AltDroite", Qt::Key_Right, kAlt, true, Commande::ImageSuivante, 0, 0, true},
        CasTouche{"AltFin", Qt::Key_End, kAlt, true, Commande::ImageDerniere, 0, 0, true},
        CasTouche{"AltHautLibre", Qt::Key_Up, kAlt, true, Commande::Aucune, 0, 0, false},
        // An access key (Alt + letter) is the control's.
        CasTouche{"AltLettre", Qt::Key_A, kAlt, true, Commande::Aucune, 0, 0, false},
        // Bare vertical keys move the focused zoom bar toward the longer focal lengths.
        CasTouche{"Bas", Qt::Key_Down, kRien, true, Commande::ZoomSuivant, 0, 0, true},
        CasTouche{"Haut", Qt::Key_Up, kRien, true, Commande::ZoomPrecedent, 0, 0, true},
        CasTouche{"PageBas", Qt::Key_PageDown, kRien, true, Commande::ZoomPageSuivante, 0, 0, true},
        CasTouche{"PageHaut", Qt::Key_PageUp, kRien, true, Commande::ZoomPagePrecedente, 0, 0,
                  true},
        // Left, Right, Home and End are the bar's own; nothing else has the vertical keys.
        CasTouche{"DroiteALaBarre", Qt::Key_Right, kRien, true, Commande::Aucune, 0, 0, false},
        CasTouche{"BasAilleurs", Qt::Key_Down, kRien, false, Commande::Aucune, 0, 0, false},
        CasTouche{"MajBas", Qt::Key_Down, kMaj, true, Commande::Aucune, 0, 0, false}),
    [](const ::testing::TestParamInfo<CasTouche>& cas) { return cas.param.nom; });

TEST(Clavier, EchapAnnuleLaBandeSansEtreConsomme) {
    for (const Qt::KeyboardModifiers m : {kRien, kCtrl, kAlt}) {
        const CommandeClavier r = CommandePourTouche(Qt::Key_Escape, m, true);
        EXPECT_TRUE(r.annulerBande);
        EXPECT_FALSE(r.consommee);
        EXPECT_EQ(r.commande, Commande::Aucune);
    }
}

TEST(Clavier, PasRemplacantSeulementAvecAltSansCtrl) {
    EXPECT_EQ(PasPourTouche(Qt::Key_Right, kAlt), Commande::ImageSuivante);
    EXPECT_EQ(PasPourTouche(Qt::Key_Home, kAlt | Qt::ShiftModifier), Commande::ImagePremiere);
    EXPECT_EQ(PasPourTouche(Qt::Key_Right, kCtrlAlt), Commande::Aucune);
    EXPECT_EQ(PasPourTouche(Qt::Key_Right, kRien), Commande::Aucune);
    EXPECT_EQ(PasPourTouche(Qt::Key_Up, kAlt), Commande::Aucune);
}

} // namespace
} // namespace zelvane

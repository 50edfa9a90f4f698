/*
 * Builds a dialog of three independent groups of toggle buttons and turns the buttons that are
 * down into a set of optional choices. Each button carries its enumeration value as its tag from
 * construction on, and Choix casts the tag of the down button back to that enumeration.
 * DemanderEffetsCouleurs runs the whole path: build, execute, then read the buttons while the
 * dialog still exists.
 */
#include "forms/EffetsCouleurs_fm.h"

#include "forms/EffetsCouleursBoutons.h"
#include "widgets/OutilsDialogue.h"
#include "widgets/Plateforme.h"

#include <QGroupBox>
#include <QPushButton>

namespace zelvane {

namespace {

// The boxes differ only in their top: at 0, 128 and 256, with a height of 121, they leave 7 pixels
// between one another.
QGroupBox* Groupe(QWidget* parent, const char* nom, const QString& legende, int haut) {
    auto* g = new QGroupBox(legende, parent);
    g->setObjectName(QString::fromLatin1(nom));
    g->setGeometry(8, haut, 201, 121);
    return g;
}

// The group box owns the button and the exclusion group merely lists it. Joining the group here,
// before the button is returned, puts the group's handler ahead of whatever a caller connects
// later.
BoutonBascule* Bouton(GroupeBascules* groupe, QGroupBox* parent, const char* nom,
                      const QString& legende, int tag, const QRect& place) {
    auto* b = new BoutonBascule(legende, tag, parent);
    b->setObjectName(QString::fromLatin1(nom));
    b->setGeometry(place);
    groupe->Ajouter(b);
    return b;
}

BoutonBascule* Dominante(GroupeBascules* groupe, QGroupBox* parent, const char* nom,
                         const QString& legende, Couleur couleur, const QColor& nuance,
                         const QPoint& place) {
    auto* b = Bouton(groupe, parent, nom, legende, static_cast<int>(couleur),
                     QRect(place, QSize(89, 25)));
    b->setIcon(IconeNuance(nuance));
    return b;
}

// T must be the enumeration whose values were given as tags to this group, since the cast checks
// nothing. The optional is needed because 0 is a real choice in two of the enumerations and could
// not also mean that no button is down.
template <typename T> std::optional<T> Enfonce(const GroupeBascules* groupe) {
    if (const BoutonBascule* b = groupe->Enfonce())
        return static_cast<T>(b->Tag());
    return std::nullopt;
}

} // namespace

TfmEffetsCouleurs::TfmEffetsCouleurs(QWidget* parent) : QDialog(parent) {
    PreparerDialogue(*this, QStringLiteral("fmEffetsCouleurs"),
                     QStringLiteral("Effets de couleurs"), 218, 425);
    // With true, pressing the down button raises it again, so the user can return a group to no
    // choice.
    Dominantes = new GroupeBascules(true, this);
    Affectations = new GroupeBascules(true, this);
    Inversions = new GroupeBascules(true, this);

    gbDominantes = Groupe(this, "gbDominantes", QStringLiteral("Dominantes"), 0);
    btDomRouge = Dominante(Dominantes, gbDominantes, "btDomRouge", QStringLiteral("Rouge"),
                           Couleur::Rouge, QColor(255, 0, 0), {8, 24});
    btDomVerte = Dominante(Dominantes, gbDominantes, "btDomVerte", QStringLiteral("Verte"),
                           Couleur::Verte, QColor(0, 255, 0), {8, 56});
    btDomBleue = Dominante(Dominantes, gbDominantes, "btDomBleue", QStringLiteral("Bleue"),
                           Couleur::Bleue, QColor(0, 0, 255), {8, 88});
    btDomViolette = Dominante(Dominantes, gbDominantes, "btDomViolette", QStringLiteral("Violette"),
                              Couleur::Violette, QColor(255, 0, 255), {104, 24});
    btDomJaune = Dominante(Dominantes, gbDominantes, "btDomJaune", QStringLiteral("Jaune"),
                           Couleur::Jaune, QColor(255, 255, 0), {104, 56});
    btDomCyan = Dominante(Dominantes, gbDominantes, "btDomCyan", QStringLiteral("Cyan"),
                          Couleur::Cyan, QColor(0, 255, 255), {104, 88});

    gbAffectations = Groupe(this, "gbAffectations", QStringLiteral("Affectations"), 128);
    // The lambda reads Affectations and gbAffectations through this when it is called, so both
    // must exist before the first button is made.
    const auto affectation = [this](const char* nom, const QString& legende, Affectation a,
                                    int gauche, int haut) {
        return Bouton(Affectations, gbAffectations, nom, legende, static_cast<int>(a),
                      QRect(gauche, haut, 89, 25));
    };
    btAffRougeVert = affectation("btAffRougeVert", QStringLiteral("Rouge <- Vert"),
                                 Affectation::RougeVert, 8, 24);
    btAffRougeBleu = affectation("btAffRougeBleu", QStringLiteral("Rouge <- Bleu"),
                                 Affectation::RougeBleu, 104, 24);
    btAffVertRouge = affectation("btAffVertRouge", QStringLiteral("Vert <- Rouge"),
                                 Affectation::VertRouge, 8, 56);
    btAffVertBleu = affectation("btAffVertBleu", QStringLiteral("Vert <- Bleu"),
                                Affectation::VertBleu, 104, 56);
    btAffBleuRouge = affectation("btAffBleuRouge", QStringLiteral("Bleu <- Rouge"),
                                 Affectation::BleuRouge, 8, 88);
    btAffBleuVert = affectation("btAffBleuVert", QStringLiteral("Bleu <- Vert"),
                                Affectation::BleuVert, 104, 88);

    gbInversions = Groupe(this, "gbInversions", QStringLiteral("Inversions"), 256);
    const auto inversion = [this](const char* nom, const QString& legende, Inversion i, int haut) {
        // One column here: 8 + 185 = 193 is also where the right column of the other boxes ends,
        // 104 + 89.
        return Bouton(Inversions, gbInversions, nom, legende, static_cast<int>(i),
                      QRect(8, haut, 185, 25));
    };
    btInvRougeVert =
        inversion("btInvRougeVert", QStringLiteral("Rouge <-> Vert"), Inversion::RougeVert, 24);
    btInvRougeBleu =
        inversion("btInvRougeBleu", QStringLiteral("Rouge <-> Bleu"), Inversion::RougeBleu, 56);
    btInvVertBleu =
        inversion("btInvVertBleu", QStringLiteral("Vert <-> Bleu"), Inversion::VertBleu, 88);

    const Commandes commandes = CreerCommandes(*this, 56, 136);
    pnCommandes = commandes.pnCommandes;
    btOK = commandes.btOK;
    btCancel = commandes.btCancel;
    // The toggle buttons refuse the keyboard focus, so it is put on OK from the start.
    btOK->setFocus();
}

TfmEffetsCouleurs::~TfmEffetsCouleurs() {
    DetacherControles(*this);
}

ParametresEffetsCouleurs TfmEffetsCouleurs::Choix() const {
    // The entries are given by position: colour, assignment, exchange. The groups do not affect
    // each other, so from none to three entries can be filled.
    return {Enfonce<Couleur>(Dominantes), Enfonce<Affectation>(Affectations),
            Enfonce<Inversion>(Inversions)};
}

std::optional<ParametresEffetsCouleurs> DemanderEffetsCouleurs(QWidget* parent) {
    TfmEffetsCouleurs dialogue(parent);
    // Closing in a way other than OK gives nullopt. That differs from an accepted dialog with all
    // buttons up, which returns a structure of three empty entries.
    if (plateforme().ExecuterDialogue(&dialogue) != QDialog::Accepted)
        return std::nullopt;
    return dialogue.Choix();
}

} // namespace zelvane

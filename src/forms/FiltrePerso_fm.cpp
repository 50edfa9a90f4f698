/*
 * Edits the nine coefficients of a kernel and keeps them in the settings file between uses. A
 * change in a field, whether typed, loaded or taken from an example, leads to edChange, which sets
 * the state of OK from the sum; done then relies on that state. One order of the nine values, line
 * by line from NO to SE, runs through the keys, the fields and the conversions, and must be
 * changed everywhere together.
 */
#include "forms/FiltrePerso_fm.h"

#include "core/FichierIni.h"
#include "widgets/OutilsDialogue.h"
#include "widgets/Plateforme.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace zelvane {

namespace {

const QString kSection = QStringLiteral("FILTREPERSO");

// The keys, in the order they are read and written: the order of Noyau3x3 and of the fields.
const std::array<QString, 9> kCles = {
    QStringLiteral("nFPCoeffNO"), QStringLiteral("nFPCoeffNN"), QStringLiteral("nFPCoeffNE"),
    QStringLiteral("nFPCoeffOO"), QStringLiteral("nFPCoeffCt"), QStringLiteral("nFPCoeffEE"),
    QStringLiteral("nFPCoeffSO"), QStringLiteral("nFPCoeffSS"), QStringLiteral("nFPCoeffSE")};

// Flattens the kernel in the order of kCles, so that entry i is the value written under key i.
std::array<int, 9> Valeurs(const Noyau3x3& n) {
    return {n.NO, n.NN, n.NE, n.OO, n.Ct, n.EE, n.SO, n.SS, n.SE};
}

} // namespace

TfmFiltrePerso::TfmFiltrePerso(QWidget* parent) : QDialog(parent) {
    PreparerDialogue(*this, QStringLiteral("fmFiltrePerso"), QStringLiteral("Filtre personnel"),
                     208, 201);

    gbCoefficients = new QGroupBox(QStringLiteral("Coefficients"), this);
    gbCoefficients->setObjectName(QStringLiteral("gbCoefficients"));
    gbCoefficients->setGeometry(8, 0, 193, 153);

    // The fields as the kernel: the row above, the row itself, the row below.
    const auto champ = [this](const char* nom, int gauche, int haut) {
        auto* c = new ChampEntier(-20, 20, gbCoefficients);
        c->setObjectName(QString::fromLatin1(nom));
        c->setGeometry(gauche, haut, 49, 22);
        connect(c, &ChampEntier::texteChange, this,
                [this] { Garder(this, [this] { edChange(); }); });
        return c;
    };
    edNO = champ("edNO", 16, 24);
    edNN = champ("edNN", 72, 24);
    edNE = champ("edNE", 128, 24);
    edOO = champ("edOO", 16, 56);
    edCt = champ("edCt", 72, 56);
    edEE = champ("edEE", 128, 56);
    edSO = champ("edSO", 16, 88);
    edSS = champ("edSS", 72, 88);
    edSE = champ("edSE", 128, 88);
    QFont gras = edCt->font();
    gras.setBold(true);
    edCt->setFont(gras);

    stExemple = new QLabel(QStringLiteral("&Exemple :"), gbCoefficients);
    stExemple->setObjectName(QStringLiteral("stExemple"));
    cbExemple = new QComboBox(gbCoefficients);
    cbExemple->setObjectName(QStringLiteral("cbExemple"));
    PlacerLegende(stExemple, 8, 8, cbExemple, QRect(56, 120, 129, 21), true);
    cbExemple->addItems({QStringLiteral("Flou"), QStringLiteral("Net")});
    // No example is shown at first, since the opening values come from the settings and not from
    // one of the two kernels.
    cbExemple->setCurrentIndex(-1);
    stExemple->setBuddy(cbExemple);
    // Choosing an example again after editing the fields puts it back.
    connect(cbExemple, &QComboBox::activated, this,
            [this] { Garder(this, [this] { cbExempleChange(); }); });

    const Commandes commandes = CreerCommandes(*this, 48, 128);
    pnCommandes = commandes.pnCommandes;
    btOK = commandes.btOK;
    btCancel = commandes.btCancel;
    // Enabled by the first change that leaves a sum other than 0.
    btOK->setEnabled(false);
}

TfmFiltrePerso::~TfmFiltrePerso() {
    DetacherControles(*this);
}

std::array<ChampEntier*, 9> TfmFiltrePerso::Champs() const {
    return {edNO, edNN, edNE, edOO, edCt, edEE, edSO, edSS, edSE};
}

// The fields are set one after the other, so OK can change state on the way. From all zeros,
// setting NO to 1 enables it, and setting NE to -1 then brings the sum back to 0 and disables it.
// The state after the last field is the one that counts.
void TfmFiltrePerso::AffecterCoefficients(int NO, int NN, int NE, int OO, int Ct, int EE, int SO,
                                          int SS, int SE) {
    edNO->setValue(NO);
    edNN->setValue(NN);
    edNE->setValue(NE);
    edOO->setValue(OO);
    edCt->setValue(Ct);
    edEE->setValue(EE);
    edSO->setValue(SO);
    edSS->setValue(SS);
    edSE->setValue(SE);
}

void TfmFiltrePerso::AffecterCoefficients(const Noyau3x3& n) {
    AffecterCoefficients(n.NO, n.NN, n.NE, n.OO, n.Ct, n.EE, n.SO, n.SS, n.SE);
}

Noyau3x3 TfmFiltrePerso::Coefficients() const {
    return {edNO->Valeur(), edNN->Valeur(), edNE->Valeur(), edOO->Valeur(), edCt->Valeur(),
            edEE->Valeur(), edSO->Valeur(), edSS->Valeur(), edSE->Valeur()};
}

void TfmFiltrePerso::edChange() {
    // The sum serves as the divisor, so 0 is refused: eight coefficients of 1 around a centre of
    // -8 disable OK.
    btOK->setEnabled(SommeCoefficients(Coefficients()) != 0);
}

void TfmFiltrePerso::cbExempleChange() {
    // The cases follow the order in which addItems received the examples, Flou then Net. An index
    // of -1 leaves the fields alone.
    switch (cbExemple->currentIndex()) {
    case 0:
        AffecterCoefficients(NoyauFlou);
        break;
    case 1:
        AffecterCoefficients(NoyauNet);
        break;
    default:
        break;
    }
}

void TfmFiltrePerso::done(int resultat) {
    // This must come before the test of OK: interpreting a text can change a value, and through
    // edChange the state of the button.
    for (ChampEntier* c : Champs())
        c->interpretText();
    // Returning without calling the base keeps the dialog open. Cancelling does not depend on the
    // sum and goes through.
    if (resultat == QDialog::Accepted && !btOK->isEnabled())
        return;
    QDialog::done(resultat);
}

std::optional<Noyau3x3> DemanderFiltrePerso(QWidget* parent, FichierIni& ini) {
    TfmFiltrePerso dialogue(parent);
    std::array<int, 9> lu{};
    // A missing key reads as 0. With none of them present the kernel is all zeros, its sum is 0
    // and OK stays disabled.
    for (std::size_t i = 0; i < kCles.size(); ++i)
        lu[i] = ini.ReadInteger(kSection, kCles[i], 0);
    // Through the fields' change events: OK opens enabled exactly when the bounded values do not
    // sum to 0.
    dialogue.AffecterCoefficients(lu[0], lu[1], lu[2], lu[3], lu[4], lu[5], lu[6], lu[7], lu[8]);

    if (plateforme().ExecuterDialogue(&dialogue) != QDialog::Accepted)
        return std::nullopt;

    const Noyau3x3 noyau = dialogue.Coefficients();
    // The nine writes are gathered in the batch and go out together at Enregistrer. If that
    // throws, the return below is not reached and the caller gets no kernel.
    FichierIni::Lot lot(ini);
    const std::array<int, 9> ecrites = Valeurs(noyau);
    for (std::size_t i = 0; i < kCles.size(); ++i)
        lot.WriteInteger(kSection, kCles[i], ecrites[i]);
    lot.Enregistrer();
    return noyau;
}

} // namespace zelvane

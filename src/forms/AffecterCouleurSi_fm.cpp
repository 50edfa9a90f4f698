/*
 * Asks the user which pixels to recolour and how, and keeps the answers in the ini file between
 * openings. DemanderAffecterCouleurSi loads the precision and the twelve coefficients into the
 * fields, runs the dialog, then reads the fields back once it is accepted. While it is open, the
 * colour buttons and the radio buttons all lead to VerifierChoix, which notes the two chosen Tags
 * and decides whether OK is enabled. On closing, done() settles the typed text and FormClose turns
 * the choices into the two codes the caller reads. The twelve coefficients travel by position
 * through several lists, so the order RR, RV, RB, RK, VR ... BK must be the same in all of them.
 */
#include "forms/AffecterCouleurSi_fm.h"

#include "core/FichierIni.h"
#include "forms/EffetsCouleursBoutons.h"
#include "widgets/OutilsDialogue.h"
#include "widgets/Plateforme.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace zelvane {

namespace {

const QString kSection = QStringLiteral("AFFECTERCOULEURSI");
const QString kPrecision = QStringLiteral("nACSPrecision");
// In the order of CoefficientsCouleur and of the fields.
const std::array<QString, 12> kClesCoefficients = {
    QStringLiteral("nACSCoeffRR"), QStringLiteral("nACSCoeffRV"), QStringLiteral("nACSCoeffRB"),
    QStringLiteral("nACSCoeffRK"), QStringLiteral("nACSCoeffVR"), QStringLiteral("nACSCoeffVV"),
    QStringLiteral("nACSCoeffVB"), QStringLiteral("nACSCoeffVK"), QStringLiteral("nACSCoeffBR"),
    QStringLiteral("nACSCoeffBV"), QStringLiteral("nACSCoeffBB"), QStringLiteral("nACSCoeffBK")};

// Index i here must name the same coefficient as kClesCoefficients[i]: saving pairs the two lists
// by position alone, so a swap would store a value under another's key.
std::array<int, 12> Valeurs(const CoefficientsCouleur& c) {
    return {c.RR, c.RV, c.RB, c.RK, c.VR, c.VV, c.VB, c.VK, c.BR, c.BV, c.BB, c.BK};
}

// The colours of the buttons' swatches, by Tag.
const std::array<QColor, 7> kNuances = {
    QColor(255, 0, 0),   QColor(0, 255, 0),   QColor(0, 0, 255),    QColor(255, 0, 255),
    QColor(255, 255, 0), QColor(0, 255, 255), QColor(128, 128, 128)};

// The tag is the 1-based colour code and must lie in 1..7, since it also picks the swatch: a tag
// of 0 would index far outside kNuances.
BoutonBascule* BoutonCouleur(GroupeBascules* groupe, QWidget* parent, const char* nom,
                             const QString& legende, int tag, const QRect& place) {
    auto* b = new BoutonBascule(legende, tag, parent);
    b->setObjectName(QString::fromLatin1(nom));
    b->setGeometry(place);
    // Tag 1 takes kNuances[0], red; tag 7 takes kNuances[6], the grey of "Noir et Blanc".
    b->setIcon(IconeNuance(kNuances[static_cast<std::size_t>(tag - 1)]));
    groupe->Ajouter(b);
    return b;
}

// A panel with the raised bevel of a plain panel.
QFrame* Panneau(QWidget* parent, const char* nom, const QRect& place) {
    auto* p = new QFrame(parent);
    p->setObjectName(QString::fromLatin1(nom));
    p->setFrameStyle(QFrame::Panel | QFrame::Raised);
    p->setLineWidth(1);
    p->setGeometry(place);
    return p;
}

// A radio button at least as wide as its caption needs in the font in use.
QRadioButton* Radio(QWidget* parent, const char* nom, const QString& legende, int gauche, int haut,
                    int largeur) {
    auto* r = new QRadioButton(legende, parent);
    r->setObjectName(QString::fromLatin1(nom));
    r->setGeometry(gauche, haut, std::max(largeur, r->sizeHint().width()), 17);
    return r;
}

// The three formula rows (tops 32, 56, 80), each its captions and fields in reading order.
// The columns go where they were drawn while every caption fits its place there; a wider font
// puts them one after the other, each as wide as its widest caption, with the room left shared
// out between them.
void PlacerFormules(const std::array<std::array<QWidget*, 9>, 3>& lignes, int largeurPanneau) {
    // Left edges of the nine columns: captions in columns 0, 1, 3, 5 and 7, fields in 2, 4, 6 and
    // 8. The 0 test in estChamp is needed because column 0 is even but holds the channel's name.
    constexpr std::array<int, 9> kDessinees = {8, 56, 64, 120, 144, 200, 224, 280, 336};
    constexpr int kChamp = 49;
    const auto estChamp = [](std::size_t j) { return j % 2 == 0 && j > 0; };
    std::array<int, 9> largeurs{};
    // A caption column takes the widest size hint of its three rows, so the rows stay aligned
    // under each other; a field column has a fixed width.
    for (std::size_t j = 0; j < largeurs.size(); ++j)
        for (const auto& ligne : lignes)
            largeurs[j] =
                estChamp(j) ? kChamp : std::max(largeurs[j], ligne[j]->sizeHint().width());
    bool tiennent = true;
    // The strict comparison leaves at least one free pixel before the next column. Column 0 starts
    // at 8 and the next at 56, so its captions may take up to 47 pixels. The last column has no
    // neighbour and is not tested.
    for (std::size_t j = 0; j + 1 < largeurs.size(); ++j)
        tiennent = tiennent && kDessinees[j] + largeurs[j] < kDessinees[j + 1];

    std::array<int, 9> gauches = kDessinees;
    if (tiennent) {
        // Captions are stretched to one pixel short of the next column, so column 0 becomes 56 - 8
        // - 1 = 47 wide; fields keep their 49.
        for (std::size_t j = 0; j + 1 < largeurs.size(); ++j)
            if (!estChamp(j))
                largeurs[j] = kDessinees[j + 1] - kDessinees[j] - 1;
    } else {
        int total = 0;
        for (int l : largeurs)
            total += l;
        // 16 is the two side margins of 8, and nine columns have eight gaps. In a panel 393 wide
        // with columns totalling 341, the gap is (393 - 16 - 341) / 8 = 4. The lower bound of 0
        // keeps columns from overlapping when there is no room left.
        const int espace = std::clamp((largeurPanneau - 16 - total) / 8, 0, 8);
        int x = 8;
        for (std::size_t j = 0; j < largeurs.size(); ++j) {
            gauches[j] = x;
            x += largeurs[j] + espace;
        }
    }
    constexpr std::array<int, 3> kHauts = {32, 56, 80};
    for (std::size_t i = 0; i < lignes.size(); ++i)
        for (std::size_t j = 0; j < largeurs.size(); ++j)
            lignes[i][j]->setGeometry(gauches[j], kHauts[i], largeurs[j], 22);
}

} // namespace

// The position in this table is also the index in cbExemples, so the entries can be reordered only
// because the list is filled from it. Each row of four gives one resulting channel: "Négatif"
// computes -100 * R / 100 + 255, which turns 0 into 255 and 255 into 0. "Noir et Blanc" gives the
// three channels the same weights, so they come out equal, and as these add up to 100, white stays
// white.
const std::array<TfmAffecterCouleurSi::Exemple, 17> TfmAffecterCouleurSi::Exemples = {{
    {"Noir et Blanc", {30, 60, 10, 0, 30, 60, 10, 0, 30, 60, 10, 0}},
    {"Négatif", {-100, 0, 0, 255, 0, -100, 0, 255, 0, 0, -100, 255}},
    {"Dominante Rouge", {100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"Dominante Verte", {0, 0, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0}},
    {"Dominante Bleue", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 0}},
    {"Dominante Violette", {100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 0}},
    {"Dominante Jaune", {100, 0, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0}},
    {"Dominante Cyan", {0, 0, 0, 0, 0, 100, 0, 0, 0, 0, 100, 0}},
    {"Rouge <- Vert", {0, 100, 0, 0, 0, 100, 0, 0, 0, 0, 100, 0}},
    {"Rouge <- Bleu", {0, 0, 100, 0, 0, 100, 0, 0, 0, 0, 100, 0}},
    {"Vert <- Rouge", {100, 0, 0, 0, 100, 0, 0, 0, 0, 0, 100, 0}},
    {"Vert <- Bleu", {100, 0, 0, 0, 0, 0, 100, 0, 0, 0, 100, 0}},
    {"Bleu <- Rouge", {100, 0, 0, 0, 0, 100, 0, 0, 100, 0, 0, 0}},
    {"Bleu <- Vert", {100, 0, 0, 0, 0, 100, 0, 0, 0, 100, 0, 0}},
    {"Rouge <-> Vert", {0, 100, 0, 0, 100, 0, 0, 0, 0, 0, 100, 0}},
    {"Rouge <-> Bleu", {0, 0, 100, 0, 0, 100, 0, 0, 100, 0, 0, 0}},
    {"Vert <-> Bleu", {100, 0, 0, 0, 0, 0, 100, 0, 0, 100, 0, 0}},
}};

// Builds the controls, then fills boutons_, then connects the signals, and calls FormCreate last.
// That order matters: checking a button there already runs VerifierChoix, which goes through
// boutons_ and uses btOK and rbCouleurComposee.
TfmAffecterCouleurSi::TfmAffecterCouleurSi(QWidget* parent) : QDialog(parent) {
    PreparerDialogue(*this, QStringLiteral("fmAffecterCouleurSi"),
                     QStringLiteral("Affecter couleur si..."), 440, 409);
    // Pressing the down button of a group leaves it down: each group always has one down.
    Dominantes = new GroupeBascules(false, this);
    Cibles = new GroupeBascules(false, this);

    // The condition.
    gbSiDominante = new QGroupBox(QStringLiteral("si Dominante"), this);
    gbSiDominante->setObjectName(QStringLiteral("gbSiDominante"));
    gbSiDominante->setGeometry(8, 0, 425, 89);
    const auto dominante = [this](const char* nom, const QString& legende, int tag, int gauche,
                                  int haut) {
        return BoutonCouleur(Dominantes, gbSiDominante, nom, legende, tag,
                             QRect(gauche, haut, 89, 25));
    };
    btDomRouge = dominante("btDomRouge", QStringLiteral("Rouge"), 1, 8, 24);
    btDomVerte = dominante("btDomVerte", QStringLiteral("Verte"), 2, 104, 24);
    btDomBleue = dominante("btDomBleue", QStringLiteral("Bleue"), 3, 200, 24);
    btDomViolette = dominante("btDomViolette", QStringLiteral("Violette"), 4, 8, 56);
    btDomJaune = dominante("btDomJaune", QStringLiteral("Jaune"), 5, 104, 56);
    btDomCyan = dominante("btDomCyan", QStringLiteral("Cyan"), 6, 200, 56);
    stPrecision = new QLabel(QStringLiteral("&Précision :"), gbSiDominante);
    stPrecision->setObjectName(QStringLiteral("stPrecision"));
    edPrecision = new ChampEntier(0, 64, gbSiDominante);
    edPrecision->setObjectName(QStringLiteral("edPrecision"));
    // The caption may use the room after the buttons (which end at 289).
    PlacerLegende(stPrecision, 296, 304, edPrecision, QRect(360, 56, 49, 22), false);
    stPrecision->setBuddy(edPrecision);

    // What becomes of the pixels that meet it.
    gbAffecter = new QGroupBox(QStringLiteral("Affecter"), this);
    gbAffecter->setObjectName(QStringLiteral("gbAffecter"));
    gbAffecter->setGeometry(8, 96, 425, 265);

    rbTransformerEn =
        Radio(gbAffecter, "rbTransformerEn", QStringLiteral("&Transformer en"), 8, 16, 89);
    rbTransformerEn->setChecked(true);
    pnTransformerEn = Panneau(gbAffecter, "pnTransformerEn", QRect(24, 40, 393, 73));
    const auto cible = [this](const char* nom, const QString& legende, int tag, int gauche,
                              int haut) {
        return BoutonCouleur(Cibles, pnTransformerEn, nom, legende, tag,
                             QRect(gauche, haut, 89, 25));
    };
    btAffRouge = cible("btAffRouge", QStringLiteral("Rouge"), 1, 8, 8);
    btAffVerte = cible("btAffVerte", QStringLiteral("Verte"), 2, 104, 8);
    btAffBleue = cible("btAffBleue", QStringLiteral("Bleue"), 3, 200, 8);
    btAffViolette = cible("btAffViolette", QStringLiteral("Violette"), 4, 8, 40);
    btAffJaune = cible("btAffJaune", QStringLiteral("Jaune"), 5, 104, 40);
    btAffCyan = cible("btAffCyan", QStringLiteral("Cyan"), 6, 200, 40);
    btAffNoirEtBlanc = BoutonCouleur(Cibles, pnTransformerEn, "btAffNoirEtBlanc",
                                     QStringLiteral("Noir et Blanc"), 7, QRect(296, 8, 89, 57));
    btAffNoirEtBlanc->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);

    rbCouleurComposee =
        Radio(gbAffecter, "rbCouleurComposee", QStringLiteral("Couleur &composée"), 8, 120, 113);
    pnCouleurComposee = Panneau(gbAffecter, "pnCouleurComposee", QRect(24, 144, 393, 113));
    stExemple = new QLabel(QStringLiteral("&Exemple :"), pnCouleurComposee);
    stExemple->setObjectName(QStringLiteral("stExemple"));
    cbExemples = new QComboBox(pnCouleurComposee);
    cbExemples->setObjectName(QStringLiteral("cbExemples"));
    PlacerLegende(stExemple, 8, 8, cbExemples, QRect(56, 8, 145, 22), false);
    // Items are added in table order, which lets cbExemplesChange use the current index directly
    // on Exemples.
    for (const Exemple& e : Exemples)
        cbExemples->addItem(QString::fromUtf8(e.legende));
    cbExemples->setMaxVisibleItems(17);
    // No example is shown as chosen at first, because the fields are filled from the ini file and
    // need not match one.
    cbExemples->setCurrentIndex(-1);
    stExemple->setBuddy(cbExemples);

    // Each row reads as its formula: Rouge = ( RR R + RV V + RB B ) / 100 + RK.
    const auto ligne = [this](const QString& canal, const QString& c,
                              std::array<ChampEntier**, 4> champs) {
        const auto etiquette = [this](const QString& nom, const QString& texte) {
            auto* e = new QLabel(texte, pnCouleurComposee);
            e->setObjectName(nom);
            e->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            return e;
        };
        // The bound is symmetric: weights run from -100 to 100 and the constant K from -255 to
        // 255, enough to shift a channel over its whole range. The object name joins the channel
        // and the weight, as in "edRV".
        const auto champ = [this, &c](const QString& poids, int borne) {
            auto* f = new ChampEntier(-borne, borne, pnCouleurComposee);
            f->setObjectName(QStringLiteral("ed") + c + poids);
            return f;
        };
        *champs[0] = champ(QStringLiteral("R"), 100);
        *champs[1] = champ(QStringLiteral("V"), 100);
        *champs[2] = champ(QStringLiteral("B"), 100);
        *champs[3] = champ(QStringLiteral("K"), 255);
        // The four fields must exist before this list is built, since it stores the pointers just
        // written through champs. Its nine places match the columns of PlacerFormules, with fields
        // at 2, 4, 6 and 8.
        return std::array<QWidget*, 9>{
            etiquette(QStringLiteral("st") + c, canal),
            etiquette(QStringLiteral("stPO") + c, QStringLiteral("(")),
            *champs[0],
            etiquette(QStringLiteral("st") + c + QLatin1Char('R'), QStringLiteral("R +")),
            *champs[1],
            etiquette(QStringLiteral("st") + c + QLatin1Char('V'), QStringLiteral("V +")),
            *champs[2],
            etiquette(QStringLiteral("st") + c + QLatin1Char('B'), QStringLiteral("B ) / 100 +")),
            *champs[3]};
    };
    // A braced list is evaluated from left to right, so the fields are created row by row, which
    // is also the order Qt gives them for the Tab key by default.
    PlacerFormules(
        {ligne(QStringLiteral("Rouge ="), QStringLiteral("R"), {&edRR, &edRV, &edRB, &edRK}),
         ligne(QStringLiteral("Vert ="), QStringLiteral("V"), {&edVR, &edVV, &edVB, &edVK}),
         ligne(QStringLiteral("Bleu ="), QStringLiteral("B"), {&edBR, &edBV, &edBB, &edBK})},
        pnCouleurComposee->width());

    const Commandes commandes = CreerCommandes(*this, 280, 360);
    pnCommandes = commandes.pnCommandes;
    btOK = commandes.btOK;
    btCancel = commandes.btCancel;

    // The six dominance buttons must come before the seven targets: VerifierChoix puts the first
    // button found down in TagsChoisis[0] and the second in TagsChoisis[1].
    boutons_ = {btDomRouge, btDomVerte, btDomBleue,      btDomViolette, btDomJaune,
                btDomCyan,  btAffRouge, btAffVerte,      btAffBleue,    btAffViolette,
                btAffJaune, btAffCyan,  btAffNoirEtBlanc};
    // After the groups' own handlers: a button's group has raised the others when btClick runs.
    for (BoutonBascule* b : boutons_)
        connect(b, &QAbstractButton::toggled, this,
                [this] { Garder(this, [this] { btClick(); }); });
    // A change of mode makes both radio buttons emit toggled, one going off and one coming on.
    // Only the one coming on acts, so rbClick runs once per change.
    for (QRadioButton* r : {rbTransformerEn, rbCouleurComposee})
        connect(r, &QAbstractButton::toggled, this, [this](bool coche) {
            if (coche)
                Garder(this, [this] { rbClick(); });
        });
    // activated comes only from the user's choice and also when the same entry is picked again, so
    // picking an example a second time restores its coefficients after they were edited by hand.
    connect(cbExemples, &QComboBox::activated, this,
            [this] { Garder(this, [this] { cbExemplesChange(); }); });

    edPrecision->setFocus();
    FormCreate();
}

// The controls still exist at this point: QWidget's destructor deletes the children only after
// this body has run.
TfmAffecterCouleurSi::~TfmAffecterCouleurSi() {
    DetacherControles(*this);
}

// Sets the opening choice, Rouge to Verte in the "Transformer en" mode. The Tags 1 and 2 differ,
// so OK starts enabled.
void TfmAffecterCouleurSi::FormCreate() {
    btDomRouge->setChecked(true);
    btAffVerte->setChecked(true);
    rbTransformerEn->setChecked(true);
    // Called directly because rbTransformerEn was already checked in the constructor: checking it
    // again emits no toggled, and the panels would both stay enabled.
    rbClick();
    VerifierChoix();
}

void TfmAffecterCouleurSi::btClick() {
    VerifierChoix();
}

// The mode takes part in the test for OK, so it is checked again here. With Rouge chosen on both
// sides, OK comes on when the composed colour is selected and goes off on the way back.
void TfmAffecterCouleurSi::rbClick() {
    VerifierChoix();
    ActiverPanneaux();
}

// Relies on each group having one button down. While FormCreate is still setting the first choice
// only one is down, and the second slot then keeps its initial 0. The bound on n keeps a moment
// with more than two buttons down from writing past the array.
void TfmAffecterCouleurSi::VerifierChoix() {
    std::size_t n = 0;
    for (const BoutonBascule* b : boutons_)
        if (b->isChecked() && n < TagsChoisis.size())
            TagsChoisis[n++] = b->Tag();
    // Rouge to Rouge gives {1, 1} and refuses OK; Rouge to "Noir et Blanc" gives {1, 7} and allows
    // it. A composed colour does not use the target, so equal Tags do not matter there.
    btOK->setEnabled(rbCouleurComposee->isChecked() || TagsChoisis[0] != TagsChoisis[1]);
}

// Disabling a panel disables the controls inside it too, but their values remain: the coefficients
// are still read and saved in the "Transformer en" mode.
void TfmAffecterCouleurSi::ActiverPanneaux() {
    pnTransformerEn->setEnabled(rbTransformerEn->isChecked());
    pnCouleurComposee->setEnabled(rbCouleurComposee->isChecked());
}

// Same order as kClesCoefficients. AffecterCoefficients pairs these fields with its values by
// index.
std::array<ChampEntier*, 12> TfmAffecterCouleurSi::ChampsCoefficients() const {
    return {edRR, edRV, edRB, edRK, edVR, edVV, edVB, edVK, edBR, edBV, edBB, edBK};
}

// All twelve parameters are plain ints, so the compiler will not notice two exchanged arguments;
// the call must keep the order of the fields.
void TfmAffecterCouleurSi::AffecterCoefficients(int RR, int RV, int RB, int RK, int VR, int VV,
                                                int VB, int VK, int BR, int BV, int BB, int BK) {
    const std::array<int, 12> valeurs = {RR, RV, RB, RK, VR, VV, VB, VK, BR, BV, BB, BK};
    const std::array<ChampEntier*, 12> champs = ChampsCoefficients();
    for (std::size_t i = 0; i < champs.size(); ++i)
        champs[i]->setValue(valeurs[i]);
}

void TfmAffecterCouleurSi::AffecterCoefficients(const CoefficientsCouleur& c) {
    AffecterCoefficients(c.RR, c.RV, c.RB, c.RK, c.VR, c.VV, c.VB, c.VK, c.BR, c.BV, c.BB, c.BK);
}

CoefficientsCouleur TfmAffecterCouleurSi::Coefficients() const {
    return {edRR->Valeur(), edRV->Valeur(), edRB->Valeur(), edRK->Valeur(),
            edVR->Valeur(), edVV->Valeur(), edVB->Valeur(), edVK->Valeur(),
            edBR->Valeur(), edBV->Valeur(), edBB->Valeur(), edBK->Valeur()};
}

void TfmAffecterCouleurSi::cbExemplesChange() {
    const int i = cbExemples->currentIndex();
    // The index is -1 while no example is selected, and the fields are then left alone.
    if (i >= 0 && i < static_cast<int>(Exemples.size()))
        AffecterCoefficients(Exemples[static_cast<std::size_t>(i)].coefficients);
}

// Text still being typed is turned into values first, so that the caller reads what the user sees
// even if the field never lost the focus.
void TfmAffecterCouleurSi::done(int resultat) {
    edPrecision->interpretText();
    for (ChampEntier* c : ChampsCoefficients())
        c->interpretText();
    // Returning without QDialog::done keeps the dialog open and leaves Dominante and
    // Transformation as they were. Annuler is not held back by this test.
    if (resultat == QDialog::Accepted && !btOK->isEnabled())
        return;
    // Comes before QDialog::done, which ends the modal run, so that both codes are ready when the
    // caller goes on.
    FormClose();
    QDialog::done(resultat);
}

// Rouge to Cyan gives 1 and 6; Rouge with a composed colour gives 1 and 8. The 8 cannot be
// mistaken for a target, whose Tags stop at 7.
void TfmAffecterCouleurSi::FormClose() {
    Dominante = TagsChoisis[0];
    Transformation = rbTransformerEn->isChecked() ? TagsChoisis[1] : 8;
}

std::optional<ParametresAffecterCouleurSi> DemanderAffecterCouleurSi(QWidget* parent,
                                                                     FichierIni& ini) {
    TfmAffecterCouleurSi dialogue(parent);
    dialogue.edPrecision->setValue(ini.ReadInteger(kSection, kPrecision, 10));
    std::array<int, 12> lu{};
    // A missing key gives 0. With no keys stored at all, every field of the composed colour thus
    // opens at 0.
    for (std::size_t i = 0; i < kClesCoefficients.size(); ++i)
        lu[i] = ini.ReadInteger(kSection, kClesCoefficients[i], 0);
    dialogue.AffecterCoefficients(lu[0], lu[1], lu[2], lu[3], lu[4], lu[5], lu[6], lu[7], lu[8],
                                  lu[9], lu[10], lu[11]);

    // Leaves before the batch is created, so a cancelled dialog does not touch the file.
    if (plateforme().ExecuterDialogue(&dialogue) != QDialog::Accepted)
        return std::nullopt;

    ParametresAffecterCouleurSi p;
    // The codes are cast as they are, so the values of both enumerations must agree with the
    // buttons' Tags, and with 8 for the composed colour.
    p.dominante = static_cast<Couleur>(dialogue.Dominante);
    p.transformation = static_cast<Transformation>(dialogue.Transformation);
    p.precision = dialogue.edPrecision->Valeur();
    p.coefficients = dialogue.Coefficients();

    FichierIni::Lot lot(ini);
    lot.WriteInteger(kSection, kPrecision, p.precision);
    // The values saved are those taken from the fields after their bounds applied, not the ones
    // first read from the file.
    const std::array<int, 12> ecrites = Valeurs(p.coefficients);
    for (std::size_t i = 0; i < kClesCoefficients.size(); ++i)
        lot.WriteInteger(kSection, kClesCoefficients[i], ecrites[i]);
    // The save comes before the return: if it throws, the caller receives no parameters.
    lot.Enregistrer();
    return p;
}

} // namespace zelvane

/*
 * Holds the viewer's state and turns each user action into a new state. Settings and picture feed
 * CalculerCadres, which builds ListeFocSel and its margins; Position indexes that list, and
 * AfficherVue turns position, margins and offsets into the crop kept in Vue. CalculerCadres must
 * run again after a change of list, optics or picture, before the view is drawn. Panning redraws
 * by itself, while SelectionnerFocale and ArreterAnimation leave the redraw to their caller. Two
 * smaller state machines step the animated zoom and track the pictures waited for.
 */
#include "model/Visionneuse.h"

#include "core/CheminFs.h"
#include "core/FichierIni.h"
#include "core/Optique.h"

#include <algorithm>
#include <utility>

namespace zelvane {

// ---------------------------------------------------------------------------------------------
// The animation

void AnimationZoom::Demarrer(int position, int decalageX, int decalageY) {
    depart_ = {position, decalageX, decalageY};
    enCours_ = true;
    echap_ = false;
    toucheVue_ = false;
    etape_ = 0;
    position_ = 0;
}

std::optional<int> AnimationZoom::Avancer(int maximum) {
    // Escape only makes this return nullopt: enCours_ stays true until Arreter is called, which
    // also hands back the starting view.
    if (echap_)
        return std::nullopt;
    // Each end is shown once per sweep.
    const int periode = std::max(2 * maximum, 1);
    // A sweep up and down takes 2 * maximum steps. With maximum 3 the period is 6: etape_ runs 1 2
    // 3 4 5 0 and position_ runs 1 2 3 2 1 0. With a single position maximum is 0, and the floor
    // of 1 keeps the modulo from dividing by zero.
    etape_ = (etape_ + 1) % periode;
    position_ = etape_ <= maximum ? etape_ : periode - etape_;
    return position_;
}

AnimationZoom::Retour AnimationZoom::Arreter() {
    enCours_ = false;
    return depart_;
}

AnimationZoom::Touche AnimationZoom::ToucheEnfoncee(int touche) {
    if (!toucheVue_) {
        // Stays set until EtapeMontree clears it, so at most one key other than Escape is used up
        // per step.
        toucheVue_ = true;
        if (touche == Qt::Key_Escape)
            echap_ = true;
        return Touche::Consommee;
    }
    return touche == Qt::Key_Escape ? Touche::Consommee : Touche::Normale;
}

// ---------------------------------------------------------------------------------------------
// The pictures waited for

void Attentes::DemanderDemarrage(const QString& chemin, bool argument, const QString& enregistree) {
    demarrage_ = chemin;
    demarrageArgument_ = argument;
    if (argument)
        ficImageEnregistree_ = enregistree;
}

Attentes::Pose Attentes::PoserDemarrage() {
    // std::exchange empties both fields while reading them, so from here on an approximation that
    // arrives late is refused. DemarrageArgument and ImageEnregistree keep their values.
    Pose pose{std::exchange(demarrage_, QString()), std::exchange(approximationMontree_, false)};
    return pose;
}

bool Attentes::AccepterApproximation(const std::string& chemin) {
    // Late (the final pixels are in) or of another file: dropped.
    if (demarrage_.isEmpty() || approximationMontree_ ||
        VersCheminFs(demarrage_).toStdString() != chemin)
        return false;
    approximationMontree_ = true;
    return true;
}

void Attentes::AttendrePas(const QString& chemin, const QString& titre) {
    if (pas_.isEmpty())
        titreAffiche_ = titre;
    // After steps onto A, B and C in a row only C is waited for, while titreAffiche_ still holds
    // the caption seen before A, the only time pas_ was empty.
    pas_ = chemin;
}

QString Attentes::FinirPas() {
    return std::exchange(pas_, QString());
}

bool Attentes::DemanderVoisins() {
    // A step waiting for its picture has the worker to itself.
    if (!voisins_ || !pas_.isEmpty())
        return false;
    // Lowered once granted, so each AttendreVoisins leads to one request. A refusal caused by a
    // waiting step leaves the flag up for a later call.
    voisins_ = false;
    return true;
}

void Attentes::ToutAbandonner() {
    demarrage_.clear();
    approximationMontree_ = false;
    pas_.clear();
    voisins_ = false;
}

// ---------------------------------------------------------------------------------------------
// The viewer

ModeCadres Visionneuse::ModeCadresCourant() const {
    // A photo whose own focal length is the reference forces the optical mode, whatever the
    // settings say. Zero means there is no such reference.
    return FocaleExif > 0 ? ModeCadres::Optique : Optique.Mode();
}

std::vector<MesureFocale> Visionneuse::Mesures() const {
    // The entries follow the order of ListeFocSel, which CalculerCadres relies on to copy margins
    // back by index. The photo's entry is recognised by its address and uses FocaleExif itself
    // rather than the number in its text; a record whose text gives no number counts as 0.
    std::vector<MesureFocale> mesures;
    mesures.reserve(ListeFocSel.size());
    for (const TFoc* r : ListeFocSel)
        mesures.push_back({r->Angle, r->MargeX, r->MargeY,
                           r == &FocalePhoto ? FocaleExif : LireFocale(r->Focale).value_or(0)});
    return mesures;
}

namespace {

const QString kGeneral = QStringLiteral("GENERAL");

} // namespace

void Visionneuse::LireReglages(const FichierIni& ini) {
    FicImage = LireFicImage(ini); // the path's own bytes, whatever their encoding
    CoulCourCadre = ini.ReadInteger(kGeneral, QStringLiteral("nCoulCourCadre"), 255);
    CoulAutrCadre = ini.ReadInteger(kGeneral, QStringLiteral("nCoulAutrCadre"), 16777215);
    DelaiAnim = ini.ReadInteger(kGeneral, QStringLiteral("nDelaiAnim"), 50);
    // The fitted view: 0 (or no key) keeps one picture pixel per device pixel. The key is
    // written back when the file had it (two different defaults give the same value).
    AjusterAEcrire = ini.ReadString(kGeneral, QStringLiteral("nAjuster"), QString()) ==
                     ini.ReadString(kGeneral, QStringLiteral("nAjuster"), QStringLiteral("-"));
    Ajuster = ini.ReadInteger(kGeneral, QStringLiteral("nAjuster"), 0) != 0;
    Optique = LireOptionsOptique(ini);
    Formats = LireOptionEntiere(ini, QStringLiteral("nFormats"));
    std::vector<std::unique_ptr<TFoc>> liste;
    for (TFoc& lu : LireFocales(ini))
        liste.push_back(std::make_unique<TFoc>(std::move(lu)));
    // This fills ListeFocSel but computes no margins: CalculerCadres does that from the picture's
    // size.
    DefinirFocales(std::move(liste));
}

bool Visionneuse::EnregistrerReglages(FichierIni& ini) const {
    // Selected or not, the records of ListeFoc are all saved, through borrowed pointers that it
    // keeps valid during the call. FocalePhoto is not in that list, so the photo's own entry stays
    // out of the file.
    std::vector<const TFoc*> enregistrements;
    enregistrements.reserve(ListeFoc.size());
    for (const auto& r : ListeFoc)
        enregistrements.push_back(r.get());
    std::vector<std::pair<QString, QString>> supplementaires = ClesOptique(Optique);
    if (AjusterAEcrire)
        supplementaires.emplace_back(QStringLiteral("nAjuster"), QString::number(Ajuster ? 1 : 0));
    if (Formats.aEcrire)
        supplementaires.emplace_back(QStringLiteral("nFormats"), QString::number(Formats.valeur));
    return EnregistrerConfiguration(ini, FicImage, CoulCourCadre, CoulAutrCadre, DelaiAnim,
                                    enregistrements, supplementaires);
}

void Visionneuse::DefinirFocales(std::vector<std::unique_ptr<TFoc>> liste) {
    // The raw pointers go first, because the assignment below destroys the records they point to.
    // FocaleExif is not updated here, so CalculerCadres must follow when a photo gave the
    // reference.
    ListeFocSel.clear();
    ListeFoc = std::move(liste);
    for (const auto& r : ListeFoc)
        if (r->Selection == 1)
            ListeFocSel.push_back(r.get());
}

void Visionneuse::CalculerCadres() {
    // The positions: the selected entries of the list, or, when the photo's Exif gives its focal
    // length, the photo itself followed by the longer entries.
    std::vector<TFoc*> selection;
    for (const auto& r : ListeFoc)
        if (r->Selection == 1)
            selection.push_back(r.get());
    const double facteur = Optique.Facteur();
    const std::optional<double> f0 =
        Optique.ReferenceExif()
            ? FocaleReferenceExif(InfosPhoto.focale, InfosPhoto.focale35, InfosPhoto.facteurCapteur,
                                  facteur, Optique.capteur.valeur != 0)
            : std::nullopt;
    // Must be set before Mesures() and ModeCadresCourant() are called below, since both read it.
    FocaleExif = f0.value_or(0);
    if (f0) {
        FocalePhoto = TFoc{1, TexteFocale(*f0), AngleDeChamp(*f0, facteur).value_or(0)};
        // FocalesPlusLongues returns indexes into selection, not focal lengths. For a 50 mm photo
        // and selected entries 35, 85 and 200, indexes 1 and 2 give the positions 50, 85, 200.
        ListeFocSel = {&FocalePhoto};
        for (std::size_t i : FocalesPlusLongues(*f0, selection))
            ListeFocSel.push_back(selection[i]);
    } else {
        ListeFocSel = std::move(selection);
    }
    std::vector<MesureFocale> mesures = Mesures();
    // The zelvane:: prefix reaches the free function, which this method's name hides. It works on
    // copies, so the loop below writes the margins back to the records.
    zelvane::CalculerCadres(mesures, Largeur(), Hauteur(), ModeCadresCourant());
    for (std::size_t i = 0; i < ListeFocSel.size(); ++i) {
        ListeFocSel[i]->MargeX = mesures[i].margeX;
        ListeFocSel[i]->MargeY = mesures[i].margeY;
    }
}

void Visionneuse::AdopterImage(TamponImage& store, const InfosImage& infos) {
    // After the swap Largeur() and Hauteur() give the new size, but the margins still belong to
    // the former picture until CalculerCadres runs.
    imSrc.echanger(store);
    InfosPhoto = infos;
    Vue = EtatVue{};
    Vue.largeurCrop = imSrc.largeur();
    Vue.hauteurCrop = imSrc.hauteur();
}

void Visionneuse::AfficherVue() {
    // at() throws std::out_of_range when Position is outside the list, so at least one zoom
    // position is needed to draw.
    const TFoc* r = ListeFocSel.at(static_cast<std::size_t>(Position));
    // The clamped values stay in the members, so the next keyboard pan or drag starts from the
    // offsets really shown.
    BornerDecalage(DecalageX, r->MargeX);
    BornerDecalage(DecalageY, r->MargeY);
    const Recadrage crop =
        CalculerRecadrage(Largeur(), Hauteur(), r->MargeX, r->MargeY, {DecalageX, DecalageY});
    // Starting from a fresh EtatVue also drops the frames and the band of the previous view.
    Vue = EtatVue{};
    Vue.x0 = crop.x0;
    Vue.y0 = crop.y0;
    Vue.largeurCrop = crop.largeur;
    Vue.hauteurCrop = crop.hauteur;
}

void Visionneuse::DessinerCadres(int courante) {
    // The overlay is drawn over the whole picture, which the toggle has just shown.
    Vue.cadres = true;
    Vue.cadresVue.clear();
    for (std::size_t i = 0; i < ListeFocSel.size(); ++i) {
        const TFoc* r = ListeFocSel[i];
        // The saved offsets are used because BasculerCadres has let AfficherVue clamp the live
        // ones to position 0.
        const Rectangle rect = RectangleCadre(Largeur(), Hauteur(), r->MargeX, r->MargeY,
                                              {DecalageSvgX, DecalageSvgY});
        CadreVue cadre;
        cadre.gauche = rect.gauche;
        cadre.haut = rect.haut;
        cadre.droite = rect.droite;
        cadre.bas = rect.bas;
        cadre.couleur = static_cast<int>(i) == courante ? static_cast<std::uint32_t>(CoulCourCadre)
                                                        : static_cast<std::uint32_t>(CoulAutrCadre);
        Vue.cadresVue.push_back(cadre);
    }
}

void Visionneuse::Redessiner() {
    if (CadresVisibles)
        DessinerCadres(Position);
    else
        AfficherVue();
}

void Visionneuse::Recentrer() {
    DecalageX = 0;
    DecalageY = 0;
    AfficherVue();
}

void Visionneuse::BasculerCadres(bool enfonce) {
    if (enfonce) {
        // The zoomed view at position 0 first (the whole picture, offsets clamped), then the
        // overlay at the position the user was at.
        const int svgP = Position;
        // Saved before the first Redessiner, whose clamping for position 0 would otherwise lose
        // the place the user was at. CadresVisibles is raised only after that call, so that it
        // goes to AfficherVue and prepares the crop the overlay is drawn on.
        DecalageSvgX = DecalageX;
        DecalageSvgY = DecalageY;
        Position = 0;
        Redessiner();
        CadresVisibles = true;
        Position = svgP;
        Redessiner();
    } else {
        CadresVisibles = false;
        // The offsets return as saved, then AfficherVue clamps them for the current position,
        // which may have changed meanwhile.
        DecalageX = DecalageSvgX;
        DecalageY = DecalageSvgY;
        Redessiner();
    }
}

void Visionneuse::AppliquerReglages(std::vector<std::unique_ptr<TFoc>> liste,
                                    const OptionsOptique& optique, int coulCour, int coulAutr,
                                    int delai) {
    Modifie = true;
    DefinirFocales(std::move(liste));
    Optique = optique;
    CalculerCadres();
    // The new list may be shorter than the old position, so the index goes back to 0 before
    // anything is drawn.
    Position = 0;
    Redessiner();
    // The overlay goes off next (BasculerCadres): the new colours show the next time the
    // frames are drawn.
    CoulCourCadre = coulCour;
    CoulAutrCadre = coulAutr;
    DelaiAnim = delai;
}

void Visionneuse::NouvelleImage() {
    DecalageX = 0;
    DecalageY = 0;
    CalculerCadres();
}

Curseur Visionneuse::SourisEnfoncee(Qt::MouseButton bouton, int x, int y) {
    if (CadresVisibles)
        return Curseur::Inchange;
    // Each button checks that the other gesture is not under way, so a pan and a band do not start
    // on top of each other.
    if (bouton == Qt::LeftButton && !SelectionEnCours) {
        if (Position <= 0)
            return Curseur::Inchange;
        DeplacementEnCours = true;
        // The ratio and the anchor are fixed once, at the press, and serve for the whole drag.
        RapportAngles = zelvane::RapportAngles(Mesures(), Position, ModeCadresCourant());
        const AncreDeplacement ancre =
            DebuterDeplacement(RapportAngles, x, y, Decalage{DecalageX, DecalageY});
        OrigineX = ancre.origineX;
        OrigineY = ancre.origineY;
        return Curseur::Main;
    }
    if (bouton == Qt::RightButton && !DeplacementEnCours) {
        SelectionEnCours = true;
        const Bande bande = DebuterBande(x, y);
        SelX1 = bande.x1;
        SelY1 = bande.y1;
        SelX2 = bande.x2;
        SelY2 = bande.y2;
        return Curseur::Croix;
    }
    return Curseur::Inchange;
}

void Visionneuse::SourisDeplacee(int x, int y) {
    if (DeplacementEnCours) {
        AncreDeplacement ancre;
        ancre.rapportAngles = RapportAngles;
        ancre.origineX = OrigineX;
        ancre.origineY = OrigineY;
        // The offsets come from the anchor each time instead of being added up. A drag past the
        // edge is clamped by AfficherVue, and bringing the pointer back to an earlier point gives
        // the earlier view again.
        const Decalage d = DecalageDeplacement(ancre, x, y);
        DecalageX = d.x;
        DecalageY = d.y;
        AfficherVue();
    } else if (SelectionEnCours) {
        Bande bande{SelX1, SelY1, SelX2, SelY2};
        // Only x is passed, so the pointer's y has no effect on the band. The starting corner
        // stays put and only the far corner is copied back.
        EtendreBande(bande, x, Largeur(), Hauteur());
        SelX2 = bande.x2;
        SelY2 = bande.y2;
        Vue.bande = true;
        Vue.bx1 = SelX1;
        Vue.by1 = SelY1;
        Vue.bx2 = SelX2;
        Vue.by2 = SelY2;
    }
}

Visionneuse::Relachement Visionneuse::SourisRelachee(Qt::MouseButton bouton) {
    // The released button is not compared with the one that began the gesture: any release ends
    // it. The band's corners are kept, because SelectionnerFocale reads them afterwards.
    if (DeplacementEnCours) {
        DeplacementEnCours = false;
        return {Curseur::Defaut, false};
    }
    if (SelectionEnCours) {
        SelectionEnCours = false;
        Vue.bande = false;
        Vue.bx1 = SelX1;
        Vue.by1 = SelY1;
        Vue.bx2 = SelX2;
        Vue.by2 = SelY2;
        // The middle button stands for Escape: the band is cancelled.
        return {Curseur::Defaut,
                BandeAssezLarge(Bande{SelX1, SelY1, SelX2, SelY2}) && bouton != Qt::MiddleButton};
    }
    return {};
}

bool Visionneuse::SelectionnerFocale() {
    const ChoixFocale choix = zelvane::SelectionnerFocale(
        Mesures(), Position, Largeur(), Bande{SelX1, SelY1, SelX2, SelY2},
        Decalage{DecalageX, DecalageY}, ModeCadresCourant());
    // A refusal leaves position and offsets as they were.
    if (choix.bip)
        return false;
    DecalageX = choix.decalage.x;
    DecalageY = choix.decalage.y;
    Position = choix.position;
    return true;
}

void Visionneuse::DeplacerAuClavier(int dx, int dy) {
    if (CadresVisibles || Position <= 0)
        return;
    // The sum is not bounded by the frame here; AfficherVue clamps it, so a large step stops at
    // the picture's edge.
    const Decalage d = DeplacerDecalage({DecalageX, DecalageY}, dx, dy);
    DecalageX = d.x;
    DecalageY = d.y;
    AfficherVue();
}

QString Visionneuse::TexteFocaleA(int index) const {
    return QStringLiteral("%1mm").arg(ListeFocSel.at(static_cast<std::size_t>(index))->Focale);
}

QString Visionneuse::TexteAngleA(int index) const {
    const TFoc* r = ListeFocSel.at(static_cast<std::size_t>(index));
    // Frames as a lens frames them on a chosen format: every position's angle is that format's,
    // whatever a former calculation left in the list.
    if (ModeCadresCourant() == ModeCadres::Optique && Optique.capteur.valeur != 0) {
        // A focal length that yields no angle falls through to the angle stored in the record.
        const double focale = r == &FocalePhoto ? FocaleExif : LireFocale(r->Focale).value_or(0);
        if (const std::optional<int> angle = AngleDeChamp(focale, Optique.Facteur()))
            return QStringLiteral("%1°").arg(*angle);
    }
    return QStringLiteral("%1°").arg(r->Angle);
}

std::optional<double> Visionneuse::FocaleReference() const {
    if (FocaleExif > 0)
        return FocaleExif;
    if (ListeFocSel.empty())
        return std::nullopt;
    return LireFocale(ListeFocSel.front()->Focale);
}

QString Visionneuse::TexteReferenceA(int index) const {
    const int w = Largeur();
    const int h = Hauteur();
    if (w <= 0 || h <= 0)
        return QString();
    // A frame wider than the photo (a reference longer than the record) still has only the
    // photo's pixels.
    const TFoc* r = ListeFocSel.at(static_cast<std::size_t>(index));
    // Doubling in 64 bits avoids int overflow. For a size of 6000, a margin of 1500 leaves 3000, a
    // margin of -200 gives 6400 and is held to 6000, and one of 3500 gives -1000 and is held to 0.
    // std::clamp needs a size of at least 0, which the early return ensures.
    const auto reste = [](int taille, int marge) {
        return static_cast<int>(std::clamp(taille - 2LL * marge, 0LL, 1LL * taille));
    };
    // The photo's focal length that could not be the reference is said, when it was asked for.
    const double sansEquivalent =
        FocaleExif == 0 && Optique.ReferenceExif() ? InfosPhoto.focale : 0;
    return TexteReference(FocaleExif > 0, ListeFocSel.at(0)->Focale, reste(w, r->MargeX),
                          reste(h, r->MargeY), sansEquivalent);
}

bool Visionneuse::ArreterAnimation() {
    if (!Animation.enCours())
        return false;
    // When an animation was running, its current position is discarded for the one saved by
    // Demarrer.
    const AnimationZoom::Retour retour = Animation.Arreter();
    DecalageX = retour.decalageX;
    DecalageY = retour.decalageY;
    Position = retour.position;
    return true;
}

} // namespace zelvane

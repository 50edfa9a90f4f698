// The viewer's model: its transitions as a user drives them, without any window.
#include "model/Visionneuse.h"

#include "core/CheminFs.h"
#include "core/FichierIni.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zelvane {
namespace {

// A 640 x 480 picture with 50 mm (46°), 100 mm (24°), an unselected 135 mm and 200 mm (12°):
// three positions, in the ratio of angles unless a test changes the optics.
Visionneuse Modele(int largeur = 640, int hauteur = 480) {
    Visionneuse m;
    std::vector<std::unique_ptr<TFoc>> liste;
    liste.push_back(std::make_unique<TFoc>(TFoc{1, QStringLiteral("50"), 46}));
    liste.push_back(std::make_unique<TFoc>(TFoc{1, QStringLiteral("100"), 24}));
    liste.push_back(std::make_unique<TFoc>(TFoc{0, QStringLiteral("135"), 18}));
    liste.push_back(std::make_unique<TFoc>(TFoc{1, QStringLiteral("200"), 12}));
    m.DefinirFocales(std::move(liste));
    m.CoulCourCadre = 0x0000FF;
    m.CoulAutrCadre = 0xFFFFFF;
    TamponImage image;
    image.dimensionner(largeur, hauteur);
    m.AdopterImage(image, InfosImage{});
    m.CalculerCadres();
    return m;
}

int MargeX(const Visionneuse& m, int position) {
    return m.ListeFocSel.at(static_cast<std::size_t>(position))->MargeX;
}

int MargeY(const Visionneuse& m, int position) {
    return m.ListeFocSel.at(static_cast<std::size_t>(position))->MargeY;
}

TEST(Visionneuse, PositionsSelonLaSelectionEtLaReferenceExif) {
    Visionneuse m = Modele();
    ASSERT_EQ(m.ListeFocSel.size(), 3u);
    EXPECT_EQ(m.ListeFocSel[2]->Focale, QStringLiteral("200"));
    EXPECT_EQ(MargeX(m, 0), 0);
    EXPECT_LT(MargeX(m, 0), MargeX(m, 1));
    EXPECT_LT(MargeX(m, 1), MargeX(m, 2));
    EXPECT_LT(MargeX(m, 2), 320);
    EXPECT_EQ(m.TexteFocaleA(2), QStringLiteral("200mm"));
    EXPECT_EQ(m.TexteAngleA(1), QStringLiteral("24°"));

    // A photo taken at 70 mm on 24 x 36, its Exif focal length the reference: position 0 is the
    // photo itself, then only the longer entries, and the frames are the lens's.
    m.Optique.focaleExif.valeur = 1;
    m.InfosPhoto.focale = 70;
    m.InfosPhoto.focale35 = 70;
    m.CalculerCadres();
    ASSERT_EQ(m.ListeFocSel.size(), 3u);
    EXPECT_EQ(m.ListeFocSel[0], &m.FocalePhoto);
    EXPECT_EQ(m.ListeFocSel[1]->Focale, QStringLiteral("100"));
    EXPECT_EQ(m.ModeCadresCourant(), ModeCadres::Optique);
    // 70 / 100 of the width: a margin of 15 % on each side.
    EXPECT_EQ(MargeX(m, 1), 96);

    // No picture yet: no reference line.
    Visionneuse vide;
    EXPECT_TRUE(vide.TexteReferenceA(0).isEmpty());
}

// The angle shown for each position, and the reference line, as the optics settings and the
// photo's tags have them.
TEST(Visionneuse, AnglesEtReferenceSelonLeFormatEtLesBalises) {
    const struct {
        const char* cas;
        int cadresExacts, focaleExif, capteur;
        double focale, focale35, facteurPhoto;
        std::vector<const char*> angles;
        const char* debutReference;
    } cas[] = {
        // The list's angles stand while the frames are not the lens's or no format is chosen.
        {"liste", 0, 0, 2, 0, 0, 0, {"46°", "24°", "12°"}, "Référence : 50 mm (liste) ·"},
        {"optique_sans_format",
         1,
         0,
         0,
         0,
         0,
         0,
         {"46°", "24°", "12°"},
         "Référence : 50 mm (liste)"},
        // Lens frames on APS-C (x1,5): that format's angles, whatever the list holds.
        {"optique_aps_c", 1, 0, 2, 0, 0, 0, {"32°", "16°", "8°"}, "Référence : 50 mm (liste)"},
        // A 1-inch compact (8.8 mm, 24 mm in 35 mm terms) on "1 pouce": 24 / 2.7 = 8.9 mm.
        {"compact_un_pouce",
         0,
         1,
         5,
         8.8,
         24,
         0,
         {"84°", "18°", "9°", "5°"},
         "Photo : 8,9 mm (Exif)"},
        // No 35 mm tag, a x1,6 sensor from the focal plane tags: 30 mm is a 48 mm.
        {"plan_focal", 0, 1, 0, 30, 0, 1.6, {"49°", "46°", "24°", "12°"}, "Photo : 48 mm (Exif)"},
        // A bare FocalLength, no format chosen: the list's reference, and why.
        {"focale_seule",
         0,
         1,
         0,
         4.2,
         0,
         0,
         {"46°", "24°", "12°"},
         "Référence : 50 mm (liste ; Exif 4,2 mm sans équivalent 35 mm) ·"},
        {"focale_seule_non_demandee",
         0,
         0,
         0,
         4.2,
         0,
         0,
         {"46°", "24°", "12°"},
         "Référence : 50 mm (liste) ·"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cas);
        Visionneuse m = Modele();
        m.Optique.cadresExacts.valeur = c.cadresExacts;
        m.Optique.focaleExif.valeur = c.focaleExif;
        m.Optique.capteur.valeur = c.capteur;
        m.InfosPhoto.focale = c.focale;
        m.InfosPhoto.focale35 = c.focale35;
        m.InfosPhoto.facteurCapteur = c.facteurPhoto;
        m.CalculerCadres();
        ASSERT_EQ(m.ListeFocSel.size(), c.angles.size());
        for (std::size_t i = 0; i < c.angles.size(); ++i)
            EXPECT_EQ(m.TexteAngleA(static_cast<int>(i)), QString::fromUtf8(c.angles[i])) << i;
        EXPECT_TRUE(m.TexteReferenceA(0).startsWith(QString::fromUtf8(c.debutReference)))
            << m.TexteReferenceA(0).toStdString();
    }
}

struct CasVue {
    int position;
    int decalageX;
    int decalageY;
    // The offsets once clamped, in units of the position's margins (-1, 0 or 1) or as given.
    int attenduX;
    int attenduY;
};

TEST(Visionneuse, LaVueBorneLesDecalagesAuCadre) {
    Visionneuse m = Modele();
    const int mx = MargeX(m, 2);
    const int my = MargeY(m, 2);
    const CasVue cas[] = {
        {0, 50, -50, 0, 0},              // the whole picture: nothing to pan
        {2, 10, -20, 10, -20},           // inside the frame's play
        {2, 100000, 100000, mx, my},     // pushed past the top-left edge
        {2, -100000, -100000, -mx, -my}, // past the bottom-right
    };
    for (const CasVue& c : cas) {
        m.Position = c.position;
        m.DecalageX = c.decalageX;
        m.DecalageY = c.decalageY;
        m.AfficherVue();
        EXPECT_EQ(m.DecalageX, c.attenduX) << c.position << " " << c.decalageX;
        EXPECT_EQ(m.DecalageY, c.attenduY);
        const int margeX = MargeX(m, c.position);
        const int margeY = MargeY(m, c.position);
        EXPECT_EQ(m.Vue.x0, margeX - m.DecalageX);
        EXPECT_EQ(m.Vue.y0, margeY - m.DecalageY);
        EXPECT_EQ(m.Vue.largeurCrop, 640 - 2 * margeX);
        EXPECT_EQ(m.Vue.hauteurCrop, 480 - 2 * margeY);
        EXPECT_FALSE(m.Vue.cadres);
    }
}

TEST(Visionneuse, LesCadresGardentLeDecalageEtLeRendent) {
    Visionneuse m = Modele();
    m.Position = 2;
    m.DecalageX = 30;
    m.DecalageY = -10;
    m.AfficherVue();

    m.BasculerCadres(true);
    EXPECT_TRUE(m.CadresVisibles);
    EXPECT_EQ(m.Position, 2);
    EXPECT_EQ(m.DecalageSvgX, 30);
    EXPECT_EQ(m.DecalageSvgY, -10);
    ASSERT_TRUE(m.Vue.cadres);
    ASSERT_EQ(m.Vue.cadresVue.size(), 3u);
    EXPECT_EQ(m.Vue.cadresVue[2].couleur, 0x0000FFu);
    EXPECT_EQ(m.Vue.cadresVue[0].couleur, 0xFFFFFFu);
    // The current frame drawn where the pan had put it.
    EXPECT_EQ(m.Vue.cadresVue[2].gauche, MargeX(m, 2) - 30);

    // The zoom bar moves in the overlay: the red frame follows.
    m.Position = 1;
    m.Redessiner();
    EXPECT_EQ(m.Vue.cadresVue[1].couleur, 0x0000FFu);
    EXPECT_EQ(m.Vue.cadresVue[2].couleur, 0xFFFFFFu);

    // Up again: the pan the user had comes back, clamped to the position now shown.
    m.Position = 2;
    m.BasculerCadres(false);
    EXPECT_FALSE(m.CadresVisibles);
    EXPECT_FALSE(m.Vue.cadres);
    EXPECT_EQ(m.DecalageX, 30);
    EXPECT_EQ(m.DecalageY, -10);
    EXPECT_EQ(m.Vue.x0, MargeX(m, 2) - 30);
}

TEST(Visionneuse, SourisPanoramiqueEtBande) {
    // Each row: where the view stands, the press, and what follows from it.
    struct Cas {
        const char* nom;
        bool cadres;
        int position;
        Qt::MouseButton bouton;
        Curseur curseur;
        bool deplacement;
        bool selection;
    };
    const Cas cas[] = {
        {"GaucheAuZoom", false, 1, Qt::LeftButton, Curseur::Main, true, false},
        {"GaucheSurLaPhotoEntiere", false, 0, Qt::LeftButton, Curseur::Inchange, false, false},
        {"DroitTraceUneBande", false, 0, Qt::RightButton, Curseur::Croix, false, true},
        {"RienDansLesCadres", true, 1, Qt::LeftButton, Curseur::Inchange, false, false},
        {"NiBandeDansLesCadres", true, 1, Qt::RightButton, Curseur::Inchange, false, false},
        {"MilieuSansEffet", false, 1, Qt::MiddleButton, Curseur::Inchange, false, false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        Visionneuse m = Modele();
        m.Position = c.position;
        m.CadresVisibles = c.cadres;
        EXPECT_EQ(m.SourisEnfoncee(c.bouton, 100, 100), c.curseur);
        EXPECT_EQ(m.DeplacementEnCours, c.deplacement);
        EXPECT_EQ(m.SelectionEnCours, c.selection);
    }
}

TEST(Visionneuse, LePanoramiqueSuitLaSourisEtSeBorne) {
    Visionneuse m = Modele();
    m.Position = 2;
    m.AfficherVue();
    ASSERT_EQ(m.SourisEnfoncee(Qt::LeftButton, 300, 200), Curseur::Main);
    // A band cannot start while the pan runs.
    EXPECT_EQ(m.SourisEnfoncee(Qt::RightButton, 300, 200), Curseur::Inchange);
    EXPECT_FALSE(m.SelectionEnCours);
    m.SourisDeplacee(310, 195);
    // One view pixel stands for the frame's share of the picture: the pan is larger than 10.
    EXPECT_GT(m.DecalageX, 0);
    EXPECT_LT(m.DecalageY, 0);
    EXPECT_EQ(m.Vue.x0, MargeX(m, 2) - m.DecalageX);
    m.SourisDeplacee(100000, 200);
    EXPECT_EQ(m.DecalageX, MargeX(m, 2));
    const Visionneuse::Relachement r = m.SourisRelachee(Qt::LeftButton);
    EXPECT_EQ(r.curseur, Curseur::Defaut);
    EXPECT_FALSE(r.choisir);
    EXPECT_FALSE(m.DeplacementEnCours);
}

TEST(Visionneuse, LaBandeChoisitLaFocaleDeSaLargeur) {
    Visionneuse m = Modele();
    const int largeur200 = 640 - 2 * MargeX(m, 2);
    ASSERT_EQ(m.SourisEnfoncee(Qt::RightButton, 10, 20), Curseur::Croix);
    m.SourisDeplacee(10 + largeur200, 400);
    EXPECT_TRUE(m.Vue.bande);
    EXPECT_EQ(m.Vue.bx2, 10 + largeur200);
    // The band keeps the picture's shape: its height follows its width, not the pointer's row.
    EXPECT_EQ(m.Vue.by2, 20 + std::lrint(0.75L * largeur200));
    const Visionneuse::Relachement r = m.SourisRelachee(Qt::RightButton);
    EXPECT_EQ(r.curseur, Curseur::Defaut);
    EXPECT_FALSE(m.Vue.bande);
    ASSERT_TRUE(r.choisir);
    ASSERT_TRUE(m.SelectionnerFocale());
    EXPECT_EQ(m.Position, 2);
    // The crop starts where the band started.
    EXPECT_EQ(m.DecalageX, MargeX(m, 2) - 10);

    // The band at the position already shown: a beep, nothing moves.
    m.DecalageX = 0;
    m.SourisEnfoncee(Qt::RightButton, 10, 20);
    m.SourisDeplacee(10 + largeur200, 20);
    ASSERT_TRUE(m.SourisRelachee(Qt::RightButton).choisir);
    EXPECT_FALSE(m.SelectionnerFocale());
    EXPECT_EQ(m.Position, 2);
    EXPECT_EQ(m.DecalageX, 0);
}

TEST(Visionneuse, BandeAnnuleeOuTropEtroite) {
    for (const auto& [bouton, largeur] :
         {std::pair{Qt::MiddleButton, 200}, std::pair{Qt::RightButton, 1}}) {
        Visionneuse m = Modele();
        m.SourisEnfoncee(Qt::RightButton, 10, 20);
        m.SourisDeplacee(10 + largeur, 20);
        const Visionneuse::Relachement r = m.SourisRelachee(bouton);
        EXPECT_EQ(r.curseur, Curseur::Defaut);
        EXPECT_FALSE(r.choisir);
        EXPECT_FALSE(m.SelectionEnCours);
        EXPECT_FALSE(m.Vue.bande);
    }
}

TEST(Visionneuse, DeplacementAuClavier) {
    Visionneuse m = Modele();
    // The whole picture has nothing to pan.
    m.DeplacerAuClavier(32, 0);
    EXPECT_EQ(m.DecalageX, 0);
    m.Position = 1;
    m.AfficherVue();
    m.DeplacerAuClavier(32, -32);
    EXPECT_EQ(m.DecalageX, std::min(32, MargeX(m, 1)));
    EXPECT_EQ(m.DecalageY, -std::min(32, MargeY(m, 1)));
    m.DeplacerAuClavier(65535, 0);
    EXPECT_EQ(m.DecalageX, MargeX(m, 1));
    // The overlay takes no pan.
    m.BasculerCadres(true);
    const int avant = m.DecalageX;
    m.DeplacerAuClavier(-32, 0);
    EXPECT_EQ(m.DecalageX, avant);
}

TEST(Visionneuse, NouveauxReglages) {
    Visionneuse m = Modele();
    m.Position = 2;
    std::vector<std::unique_ptr<TFoc>> liste;
    liste.push_back(std::make_unique<TFoc>(TFoc{1, QStringLiteral("24"), 84}));
    liste.push_back(std::make_unique<TFoc>(TFoc{1, QStringLiteral("35"), 63}));
    m.AppliquerReglages(std::move(liste), OptionsOptique{}, 0x00FF00, 0x000000, 200);
    EXPECT_TRUE(m.Modifie);
    EXPECT_EQ(m.Position, 0);
    EXPECT_EQ(m.Maximum(), 1);
    EXPECT_EQ(m.ListeFocSel[1]->Focale, QStringLiteral("35"));
    EXPECT_GT(MargeX(m, 1), 0);
    EXPECT_EQ(m.CoulCourCadre, 0x00FF00);
    EXPECT_EQ(m.DelaiAnim, 200);
}

TEST(Visionneuse, UneImageAdopteeSeMontreEntiere) {
    Visionneuse m = Modele();
    m.Position = 2;
    m.AfficherVue();
    TamponImage autre;
    autre.dimensionner(300, 200);
    InfosImage infos;
    infos.focale = 35;
    m.AdopterImage(autre, infos);
    // The store left behind holds the picture replaced.
    EXPECT_EQ(autre.largeur(), 640);
    EXPECT_EQ(m.Largeur(), 300);
    EXPECT_EQ(m.InfosPhoto.focale, 35);
    EXPECT_EQ(m.Vue.x0, 0);
    EXPECT_EQ(m.Vue.largeurCrop, 300);
    EXPECT_EQ(m.Vue.hauteurCrop, 200);
}

// ---------------------------------------------------------------------------------------------
// The settings, read and saved

QByteArray LireTout(const QString& chemin) {
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(Visionneuse, ReglagesLusPuisEnregistresSansCleNouvelle) {
    // Each row: the file's [GENERAL] beyond the original keys, what the user changes, and
    // whether nAjuster is written back (only when the file had it or the user changed it).
    struct Cas {
        const char* nom;
        const char* general;
        bool basculerAjuster;
        const char* ajusterEcrit; // null: no nAjuster line
    };
    const Cas cas[] = {
        {"SansCle", "", false, nullptr},
        {"SansCleChangee", "", true, "nAjuster=1"},
        {"AvecCle", "nAjuster=1\r\n", false, "nAjuster=1"},
        {"AvecCleChangee", "nAjuster=1\r\n", true, "nAjuster=0"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        QTemporaryDir dossier;
        const QString chemin = dossier.filePath(QStringLiteral("Zelvane.INI"));
        {
            QFile f(chemin);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("[GENERAL]\r\ncFicImage=/photos/a.jpg\r\nnCoulCourCadre=255\r\n"
                               "nCoulAutrCadre=16777215\r\nnDelaiAnim=70\r\nnNbFoc=3\r\n") +
                    c.general +
                    "[SPECIFICATIONS]\r\nnSelect1=1\r\ncFoc1=24\r\nnAngle1=84\r\n"
                    "nSelect2=0\r\ncFoc2=35\r\nnAngle2=63\r\n"
                    "nSelect3=1\r\ncFoc3=50\r\nnAngle3=46\r\n");
        }
        FichierIni ini(chemin);
        Visionneuse m;
        m.LireReglages(ini);
        EXPECT_EQ(m.FicImage, QStringLiteral("/photos/a.jpg"));
        EXPECT_EQ(m.DelaiAnim, 70);
        ASSERT_EQ(m.ListeFoc.size(), 3u);
        ASSERT_EQ(m.ListeFocSel.size(), 2u);
        EXPECT_EQ(m.ListeFocSel[1]->Focale, QStringLiteral("50"));
        if (c.basculerAjuster) {
            m.Ajuster = !m.Ajuster;
            m.AjusterAEcrire = true;
        }
        const QByteArray avant = LireTout(chemin);
        m.EnregistrerReglages(ini);
        const QByteArray apres = LireTout(chemin);
        if (c.ajusterEcrit == nullptr) {
            // Nothing changed, no key added: the file is saved byte for byte as it was.
            EXPECT_EQ(apres, avant);
        } else {
            EXPECT_TRUE(apres.contains(c.ajusterEcrit)) << apres.constData();
            EXPECT_EQ(apres.count("nAjuster="), 1);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The animation

TEST(AnimationZoom, AllerEtRetourJusquAEchap) {
    struct Cas {
        int maximum;
        std::vector<int> positions; // after the start at 0
    };
    const Cas cas[] = {
        {3, {1, 2, 3, 2, 1, 0, 1, 2}},
        {1, {1, 0, 1, 0}},
        {0, {0, 0, 0}}, // one focal length: it stays
    };
    for (const Cas& c : cas) {
        AnimationZoom a;
        a.Demarrer(2, 5, -5);
        EXPECT_TRUE(a.enCours());
        EXPECT_EQ(a.position(), 0);
        for (const int attendue : c.positions)
            EXPECT_EQ(a.Avancer(c.maximum), attendue) << c.maximum;
    }
}

TEST(AnimationZoom, LaPremiereToucheEstCelleDeLAnimation) {
    AnimationZoom a;
    a.Demarrer(2, 5, -5);
    // A key other than Escape between two steps is used up, and the next ones act as usual...
    EXPECT_EQ(a.ToucheEnfoncee(Qt::Key_A), AnimationZoom::Touche::Consommee);
    EXPECT_EQ(a.ToucheEnfoncee(Qt::Key_Right), AnimationZoom::Touche::Normale);
    // ...but Escape, which never reaches the controls while it runs.
    EXPECT_EQ(a.ToucheEnfoncee(Qt::Key_Escape), AnimationZoom::Touche::Consommee);
    EXPECT_EQ(a.Avancer(3), 1);
    a.EtapeMontree();
    // Escape as the first key after a step: the animation ends at the next step.
    EXPECT_EQ(a.ToucheEnfoncee(Qt::Key_Escape), AnimationZoom::Touche::Consommee);
    EXPECT_EQ(a.Avancer(3), std::nullopt);
    const AnimationZoom::Retour r = a.Arreter();
    EXPECT_FALSE(a.enCours());
    EXPECT_EQ(r.position, 2);
    EXPECT_EQ(r.decalageX, 5);
    EXPECT_EQ(r.decalageY, -5);
}

TEST(Visionneuse, ArreterLAnimationRendLaVueDeDepart) {
    Visionneuse m = Modele();
    EXPECT_FALSE(m.ArreterAnimation());
    m.Position = 2;
    m.DecalageX = 12;
    m.DemarrerAnimation();
    m.Position = *m.EtapeAnimation();
    m.DecalageX = 0;
    EXPECT_TRUE(m.ArreterAnimation());
    EXPECT_EQ(m.Position, 2);
    EXPECT_EQ(m.DecalageX, 12);
    EXPECT_FALSE(m.Animation.enCours());
}

// ---------------------------------------------------------------------------------------------
// The pictures waited for

TEST(Attentes, ImageDeDemarrageEtSonApproximation) {
    Attentes a;
    const QString nommee = QStringLiteral("/photos/été.jpg");
    a.DemanderDemarrage(nommee, true, QStringLiteral("/photos/avant.jpg"));
    EXPECT_TRUE(a.DemarrageEnAttente());
    EXPECT_EQ(a.ImageEnregistree(), QStringLiteral("/photos/avant.jpg"));
    // Of another file, or a second one: dropped.
    EXPECT_FALSE(a.AccepterApproximation("/photos/autre.jpg"));
    EXPECT_TRUE(a.AccepterApproximation(VersCheminFs(nommee).toStdString()));
    EXPECT_FALSE(a.AccepterApproximation(VersCheminFs(nommee).toStdString()));
    const Attentes::Pose pose = a.PoserDemarrage();
    EXPECT_EQ(pose.chemin, nommee);
    EXPECT_TRUE(pose.approximationMontree);
    EXPECT_FALSE(a.DemarrageEnAttente());
    // Late: the final pixels are in.
    EXPECT_FALSE(a.AccepterApproximation(VersCheminFs(nommee).toStdString()));

    // The saved picture asked for in its place: no approximation was shown of it yet.
    a.DemanderDemarrage(QStringLiteral("/photos/avant.jpg"), false, QString());
    EXPECT_FALSE(a.PoserDemarrage().approximationMontree);
}

TEST(Attentes, PasEnAttenteEtVoisins) {
    Attentes a;
    a.AttendreVoisins();
    a.AttendrePas(QStringLiteral("/p/2.jpg"), QStringLiteral("titre 1"));
    // A step waiting has the worker to itself: no neighbours meanwhile.
    EXPECT_FALSE(a.DemanderVoisins());
    EXPECT_TRUE(a.VoisinsEnAttente());
    // A further step replaces it; the caption to restore stays the first one.
    a.AttendrePas(QStringLiteral("/p/3.jpg"), QStringLiteral("titre 2"));
    EXPECT_EQ(a.Pas(), QStringLiteral("/p/3.jpg"));
    EXPECT_EQ(a.TitreAffiche(), QStringLiteral("titre 1"));
    EXPECT_EQ(a.FinirPas(), QStringLiteral("/p/3.jpg"));
    EXPECT_FALSE(a.PasEnAttente());
    EXPECT_TRUE(a.DemanderVoisins());
    EXPECT_FALSE(a.DemanderVoisins()); // asked once
}

TEST(Attentes, QuitterAbandonneTout) {
    Attentes a;
    a.DemanderDemarrage(QStringLiteral("/p/1.jpg"), false, QString());
    a.AttendrePas(QStringLiteral("/p/2.jpg"), QString());
    a.AttendreVoisins();
    a.ToutAbandonner();
    EXPECT_FALSE(a.DemarrageEnAttente());
    EXPECT_FALSE(a.PasEnAttente());
    EXPECT_FALSE(a.VoisinsEnAttente());
}

} // namespace
} // namespace zelvane

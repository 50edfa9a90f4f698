// The operations whose rows are shared among the cores give, piece by piece, exactly the bytes
// of the pass on one thread: for heights that do not divide into the bands, fewer rows than
// bands, odd widths with padding, the middle row of an odd height, and sizes either side of the
// threshold.
#include "imaging/Bandes.h"
#include "imaging/SimdCibles.h"
#include "imaging/retouche/AffecterCouleurSi.h"
#include "imaging/retouche/ContrasteLuminosite.h"
#include "imaging/retouche/EffetsCouleurs.h"
#include "imaging/retouche/Miroirs.h"
#include "test_op_commun.h"

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace zelvane {
namespace {

using essai::Image;
using essai::ImageAleatoire;
using essai::MemesOctets;

struct CasOperation {
    const char* nom;
    std::function<void(Image&)> operation;
};

template <void (*F)(int, int, int, std::uint8_t*)> std::function<void(Image&)> Simple() {
    return [](Image& i) { F(i.largeur, i.hauteur, i.octetsParLigne, i.octets.data()); };
}

const std::vector<CasOperation> Operations = {
    {"MiroirHorizontal", Simple<MiroirHorizontal>()},
    {"MiroirVertical", Simple<MiroirVertical>()},
    {"MirageHaut", Simple<MirageHaut>()},
    {"MirageBas", Simple<MirageBas>()},
    {"MirageGauche", Simple<MirageGauche>()},
    {"MirageDroit", Simple<MirageDroit>()},
    {"NoirEtBlanc", Simple<NoirEtBlanc>()},
    {"ContrasteLuminosite",
     [](Image& i) {
         ContrasteLuminosite(i.largeur, i.hauteur, i.octetsParLigne, i.octets.data(),
                             {30, 20, -10, 5});
     }},
    {"EffetsCouleurs",
     [](Image& i) {
         EffetsCouleurs(i.largeur, i.hauteur, i.octetsParLigne, i.octets.data(),
                        {Couleur::Violette, Affectation::BleuRouge, Inversion::RougeVert});
     }},
    {"AffecterCouleurSi (grey)",
     [](Image& i) {
         AffecterCouleurSi(i.largeur, i.hauteur, i.octetsParLigne, i.octets.data(),
                           {Couleur::Verte, Transformation::NoirEtBlanc, 3, {}});
     }},
    {"AffecterCouleurSi (composed)",
     [](Image& i) {
         AffecterCouleurSi(i.largeur, i.hauteur, i.octetsParLigne, i.octets.data(),
                           {Couleur::Rouge, Transformation::CouleurComposee, 0,
                            CoefficientsCouleur{100, -30, 0, 7, 40, 50, 0, -20, 40, 0, 50, 255}});
     }},
};

// The same picture through the operation on one thread, and split.
void Comparer(const CasOperation& cas, int largeur, int hauteur, int supplement, int coeurs,
              std::size_t seuil) {
    const Image avant =
        ImageAleatoire(largeur, hauteur, 77u + static_cast<unsigned>(hauteur), supplement);
    Image seule = avant, partagee = avant;
    {
        const bandes::CoeursTemporaires un(1);
        cas.operation(seule);
    }
    {
        const bandes::CoeursTemporaires plusieurs(coeurs);
        const bandes::SeuilTemporaire s(seuil);
        cas.operation(partagee);
    }
    EXPECT_TRUE(MemesOctets(partagee, seule)) << cas.nom << ", " << largeur << " x " << hauteur
                                              << " (+" << supplement << "), " << coeurs << " bands";
}

TEST(OpBandes, EveryOperationSplitGivesTheBytesOfOneThread) {
    struct Cas {
        int largeur, hauteur, supplement;
    };
    // Heights of 1 to 3 rows (fewer than the threads), 7 and 11 (no division into 2, 3 or 4),
    // odd widths with padding, widths below and above a vector block, a long row.
    const std::vector<Cas> tailles = {{5, 1, 0},   {5, 2, 1},   {7, 3, 3},   {33, 7, 0},
                                      {33, 11, 5}, {97, 16, 2}, {1, 9, 0},   {2, 10, 1},
                                      {65, 13, 1}, {129, 5, 0}, {4001, 3, 1}};
    for (int n = 0; n < simd::NombreDeJeuxDisponibles(); ++n) {
        const simd::Jeu jeu = simd::JeuxCroissants[n];
        const simd::PlafondTemporaire plafond(jeu);
        SCOPED_TRACE(simd::NomJeu(jeu));
        for (const CasOperation& cas : Operations) {
            for (const Cas& t : tailles) {
                for (const int coeurs : {2, 3, 4}) {
                    Comparer(cas, t.largeur, t.hauteur, t.supplement, coeurs, 0);
                }
            }
        }
    }
}

// Either side of the threshold, with as many bands as the processor has cores (at least 2).
TEST(OpBandes, PicturesAroundTheThresholdGiveTheSameBytes) {
    const int coeurs = std::max(2, static_cast<int>(std::thread::hardware_concurrency()));
    for (const CasOperation& cas : Operations) {
        for (const int hauteur : {63, 64, 65}) {
            // 64 rows of 200 pixels with 2 bytes of padding: exactly the threshold.
            Comparer(cas, 200, hauteur, 2, coeurs, 64 * 602);
        }
    }
}

TEST(OpBandes, NumberOfBands) {
    const bandes::SeuilTemporaire seuil(1000);
    const bandes::CoeursTemporaires coeurs(4);
    struct Cas {
        int elements;
        std::size_t octets;
        int bandes;
    };
    const std::vector<Cas> cas = {
        {100, 999, 1},                                    // below the threshold
        {100, 1000, 4}, {100, 1u << 30, 4}, {3, 5000, 3}, // never more bands than rows
        {1, 5000, 1},   {0, 5000, 1},
    };
    for (const Cas& c : cas) {
        EXPECT_EQ(bandes::NombreDeBandes(c.elements, c.octets), c.bandes)
            << c.elements << " elements, " << c.octets << " bytes";
    }
}

// Every element in exactly one piece, whichever of the threads took it, and never more threads
// than asked for, also once the threads kept between calls outnumber the cores asked for.
TEST(OpBandes, PiecesCoverEveryElementOnce) {
    const bandes::SeuilTemporaire seuil(0);
    for (const int coeurs : {5, 2, 3}) {
        for (const int elements : {2, 5, 6, 7, 1000}) {
            const bandes::CoeursTemporaires c(coeurs);
            std::vector<int> vus(static_cast<std::size_t>(elements), 0);
            std::mutex verrou;
            std::set<std::thread::id> fils;
            bandes::ParBandes(elements, 1, [&](int debut, int fin) {
                const std::lock_guard<std::mutex> garde(verrou);
                EXPECT_LT(debut, fin);
                for (int i = debut; i < fin; ++i) {
                    ++vus[static_cast<std::size_t>(i)];
                }
                fils.insert(std::this_thread::get_id());
            });
            EXPECT_EQ(vus, std::vector<int>(static_cast<std::size_t>(elements), 1))
                << elements << " elements, " << coeurs << " cores";
            EXPECT_LE(static_cast<int>(fils.size()), coeurs);
        }
    }
}

} // namespace
} // namespace zelvane

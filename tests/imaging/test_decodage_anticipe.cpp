// The queue of pictures decoded ahead, with a decoder of its own: each file holds "width height
// seed" and decodes to a store whose bytes follow from the seed. Built also under
// ThreadSanitizer on its own (tests/tsan), where the handover between threads is checked.
#include "imaging/lecture/DecodageAnticipe.h"
#include "imaging/lecture/Orientation.h"
#include "imaging/lecture/SourceOctets.h"
#include "test_copies_reduites.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <unistd.h>

using namespace zelvane;
namespace fs = std::filesystem;

namespace {

// A gate the fake decoder may wait at, so that a test holds a decode "running".
class Barriere {
public:
    void Ouvrir() {
        {
            const std::lock_guard v(m_);
            ouverte_ = true;
        }
        cv_.notify_all();
    }
    // False after 10 s: a test never hangs on a gate nobody opens.
    bool Attendre() {
        std::unique_lock v(m_);
        return cv_.wait_for(v, std::chrono::seconds(10), [&] { return ouverte_; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool ouverte_ = false;
};

class DecodageAnticipeTest : public ::testing::Test {
protected:
    void SetUp() override {
        dossier_ = fs::temp_directory_path() /
                   ("zelvane-anticipe-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dossier_);
        fs::create_directories(dossier_);
    }
    void TearDown() override { fs::remove_all(dossier_); }

    std::string Ecrire(const std::string& nom, int largeur, int hauteur, int graine) {
        const std::string chemin = (dossier_ / nom).string();
        std::ofstream(chemin, std::ios::trunc) << largeur << ' ' << hauteur << ' ' << graine;
        return chemin;
    }

    // Decodes "w h seed" (orientation seed % 8 + 1, the pixels left as stored); a seed below 0 is
    // a broken file. Waits at `barriere` for the file
    // named `bloque`, if any; for the file named `interruptible`, decodes "rows" until it is
    // given up, as the readers do. Counts the decodes of each file.
    DecodageAnticipe::Decodeur Decodeur() {
        return [this](const std::string& chemin, TamponImage& image, InfosImage* infos,
                      const std::atomic<bool>& annulation, Pyramide* pyramide) {
            if (chemin == bloque_ && !barriere_.Attendre())
                throw std::runtime_error("gate never opened");
            if (chemin == interruptible_) {
                image.dimensionner(64, 64);
                for (int i = 0; i < 10'000; ++i) {
                    if (annulation.load())
                        throw DecodageInterrompu();
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                throw std::runtime_error("never given up");
            }
            {
                const std::lock_guard v(mDecodes_);
                decodes_.insert(chemin);
            }
            std::ifstream f(chemin);
            int l = 0, h = 0, g = 0;
            if (!(f >> l >> h >> g) || g < 0)
                throw std::runtime_error("broken");
            image.dimensionner(l, h);
            // The reduced copies as LireImage makes them: rows reduced on another thread, in
            // batches, while the next ones are written; the levels made again when the picture
            // is to be turned upright.
            std::optional<PyramideParallele> copies;
            if (pyramide != nullptr)
                copies.emplace(*pyramide, image, 0);
            for (int y = 0; y < h; y += 8) {
                Remplir(image, g, y, std::min(y + 8, h));
                if (copies)
                    copies->Avancer(std::min(y + 8, h));
            }
            if (copies)
                copies->Attendre();
            if (infos)
                infos->orientation = g % 8 + 1;
            if (pyramide != nullptr)
                pyramide->Finir(image, ChangeLImage(g % 8 + 1));
        };
    }

    static void Remplir(TamponImage& image, int graine, int debut, int fin) {
        for (int y = debut; y < fin; ++y)
            for (int x = 0; x < image.octetsParLigne(); ++x)
                image.ligne(y)[x] = static_cast<std::uint8_t>(x * 7 + y * 13 + graine);
    }
    static bool Motif(const TamponImage& image, int graine) {
        TamponImage attendu;
        attendu.dimensionner(image.largeur(), image.hauteur());
        Remplir(attendu, graine, 0, attendu.hauteur());
        return std::equal(image.octets(), image.octets() + image.taille(), attendu.octets());
    }

    fs::path dossier_;
    std::string bloque_;
    std::string interruptible_;
    Barriere barriere_;
    std::mutex mDecodes_;
    std::multiset<std::string> decodes_;
};

// Until the worker has started a decode (at most 10 s).
void AttendreUnDecodage(const DecodageAnticipe& file) {
    for (int i = 0; i < 2000 && file.DecodagesLances() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

constexpr std::size_t kGrand = std::size_t{1} << 40;

} // namespace

TEST_F(DecodageAnticipeTest, RemetLaPhotoDecodeeAvecSesInfosEtSaPyramideUneSeuleFois) {
    const std::string a = Ecrire("a.jpg", 40, 30, 5);
    const std::string b = Ecrire("b.jpg", 20, 10, 9);
    DecodageAnticipe file(Decodeur(), kGrand);
    file.Anticiper({{a, true}, {b, false}}, 0);
    file.AttendreRepos();
    EXPECT_EQ(file.ImagesTenues(), 2);

    std::unique_ptr<ImageAnticipee> pa = file.Prendre(a, true);
    ASSERT_NE(pa, nullptr);
    EXPECT_EQ(pa->chemin, a);
    EXPECT_EQ(pa->image.largeur(), 40);
    EXPECT_EQ(pa->image.hauteur(), 30);
    EXPECT_TRUE(Motif(pa->image, 5));
    EXPECT_EQ(pa->infos.orientation, 6);
    // The fitted view's reduced copies come with it, made from its store.
    EXPECT_TRUE(pa->pyramide.PreparePour(pa->image));
    EXPECT_GT(pa->pyramide.niveaux(), 0);
    // Taken: it left the queue; the other one stays, without reduced copies.
    EXPECT_EQ(file.Prendre(a, true), nullptr);
    EXPECT_EQ(file.ImagesTenues(), 1);
    std::unique_ptr<ImageAnticipee> pb = file.Prendre(b, false);
    ASSERT_NE(pb, nullptr);
    EXPECT_EQ(pb->pyramide.niveaux(), 0);
    EXPECT_EQ(file.DecodagesLances(), 2);
    // Never asked for: nothing.
    EXPECT_EQ(file.Prendre(Ecrire("c.jpg", 1, 1, 1), true), nullptr);
}

// The reduced copies made from the rows as the decoder tells them (an upright picture), or
// made again once it is whole (a picture the decoder says it turned): Preparer's either way.
TEST_F(DecodageAnticipeTest, LesCopiesReduitesSontCellesDuStockFini) {
    const std::string droite = Ecrire("droite.jpg", 37, 29, 8);   // orientation 1
    const std::string tournee = Ecrire("tournee.jpg", 37, 29, 5); // orientation 6
    DecodageAnticipe file(Decodeur(), kGrand);
    file.Anticiper({{droite, true}, {tournee, true}}, 0);
    file.AttendreRepos();
    for (const std::string& chemin : {droite, tournee}) {
        SCOPED_TRACE(chemin);
        std::unique_ptr<ImageAnticipee> p = file.Prendre(chemin, true);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(test::CopiesDePreparer(p->pyramide, p->image));
    }
}

TEST_F(DecodageAnticipeTest, UnFichierChangeDepuisLeDecodageNEstPasRemis) {
    struct Cas {
        const char* quoi;
        void (*changer)(const std::string& chemin);
    };
    const Cas cas[] = {
        {"rewritten, same size, later time",
         [](const std::string& c) {
             std::ofstream(c, std::ios::trunc) << "20 10 7";
             fs::last_write_time(c, fs::last_write_time(c) + std::chrono::nanoseconds(1));
         }},
        {"other size, time put back",
         [](const std::string& c) {
             const auto t = fs::last_write_time(c);
             std::ofstream(c, std::ios::trunc) << "200 10 7";
             fs::last_write_time(c, t);
         }},
        {"replaced by a new file (rename)",
         [](const std::string& c) {
             const auto t = fs::last_write_time(c);
             std::ofstream(c + ".tmp") << "20 10 7";
             fs::last_write_time(c + ".tmp", t);
             fs::rename(c + ".tmp", c);
         }},
        {"rewritten in place, same size and time",
         [](const std::string& c) {
             const auto t = fs::last_write_time(c);
             std::ofstream(c, std::ios::in | std::ios::out) << "20 10 8";
             fs::last_write_time(c, t);
         }},
        {"made unreadable", [](const std::string& c) { fs::permissions(c, fs::perms::none); }},
        {"removed", [](const std::string& c) { fs::remove(c); }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        // Whoever may read anything reads it still.
        if (::geteuid() == 0 && std::string(c.quoi) == "made unreadable")
            continue;
        const std::string a = Ecrire("a.jpg", 20, 10, 3);
        DecodageAnticipe file(Decodeur(), kGrand);
        file.Anticiper({{a, false}}, 0);
        file.AttendreRepos();
        ASSERT_EQ(file.ImagesTenues(), 1);
        c.changer(a);
        EXPECT_EQ(file.Prendre(a, true), nullptr);
        EXPECT_EQ(file.ImagesTenues(), 0);
    }
    // Untouched, it is handed over.
    const std::string a = Ecrire("a.jpg", 20, 10, 3);
    DecodageAnticipe file(Decodeur(), kGrand);
    file.Anticiper({{a, false}}, 0);
    file.AttendreRepos();
    EXPECT_NE(file.Prendre(a, true), nullptr);
}

TEST_F(DecodageAnticipeTest, UnDecodageRateNeDonneRienEtNeSeRefaitPas) {
    const std::string casse = Ecrire("casse.jpg", 10, 10, -1);
    const std::string absent = (dossier_ / "absent.jpg").string();
    DecodageAnticipe file(Decodeur(), kGrand);
    file.Anticiper({{casse, false}, {absent, false}}, 0);
    file.AttendreRepos();
    EXPECT_EQ(file.ImagesTenues(), 0);
    // The same neighbours asked again (the user stepped elsewhere and back): not retried.
    file.Anticiper({{casse, false}, {absent, false}}, 0);
    file.AttendreRepos();
    EXPECT_EQ(decodes_.count(casse), 1u);
    EXPECT_EQ(file.Prendre(casse, true), nullptr);
    EXPECT_EQ(file.Prendre(absent, true), nullptr);
}

TEST_F(DecodageAnticipeTest, LaMemoireBorneLesImagesEnAvance) {
    // Stores of 100 x 100 take 30 000 bytes.
    const std::size_t store = 30'000;
    struct Cas {
        const char* quoi;
        std::size_t budget;
        std::size_t estime;
        bool pyramide;
        int max;
        int tenues;
    };
    const Cas cas[] = {
        {"room for both", 10 * store, store, false, 2, 2},
        {"room for the next only", store + store / 2, store, false, 2, 1},
        {"no room", store - 1, store, false, 2, 0},
        {"the estimate too high stops the first", 10 * store, 11 * store, false, 2, 0},
        {"an estimate too low is caught after the decode", store + store / 2, 1, false, 2, 1},
        {"the reduced copies count", 2 * store + store / 2, store, true, 2, 1},
        {"never more than the most asked", 100 * store, store, false, 1, 1},
        {"at most two of three asked", 100 * store, store, false, 2, 2},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        DecodageAnticipe file(Decodeur(), c.budget, c.max);
        file.Anticiper({{Ecrire("s.jpg", 100, 100, 1), c.pyramide},
                        {Ecrire("p.jpg", 100, 100, 2), c.pyramide},
                        {Ecrire("t.jpg", 100, 100, 3), c.pyramide}},
                       c.estime);
        file.AttendreRepos();
        EXPECT_EQ(file.ImagesTenues(), c.tenues);
        EXPECT_LE(file.OctetsTenus(), c.budget);
        // The first asked is the one held when only one fits.
        if (c.tenues >= 1) {
            EXPECT_NE(file.Prendre((dossier_ / "s.jpg").string(), false), nullptr);
        }
    }
}

TEST_F(DecodageAnticipeTest, UnDecodageQuiNEstPlusVouluEstAbandonne) {
    const std::string a = Ecrire("a.jpg", 20, 10, 1);
    const std::string b = Ecrire("b.jpg", 20, 10, 2);
    bloque_ = a;
    DecodageAnticipe file(Decodeur(), kGrand, 1);
    file.Anticiper({{a, false}}, 0);
    // The decode of a runs (its store counts) when the user steps elsewhere.
    AttendreUnDecodage(file);
    ASSERT_EQ(file.DecodagesLances(), 1);
    EXPECT_EQ(file.ImagesTenues(), 1);
    file.Anticiper({{b, false}}, 0);
    EXPECT_EQ(file.ImagesTenues(), 1); // b waits: one at a time
    barriere_.Ouvrir();
    file.AttendreRepos();
    EXPECT_EQ(file.Prendre(a, true), nullptr);
    std::unique_ptr<ImageAnticipee> pb = file.Prendre(b, true);
    ASSERT_NE(pb, nullptr);
    EXPECT_TRUE(Motif(pb->image, 2));
}

TEST_F(DecodageAnticipeTest, UnDecodageRemplaceSInterromptAuMilieuSansErreur) {
    const std::string a = Ecrire("a.jpg", 20, 10, 1);
    const std::string b = Ecrire("b.jpg", 20, 10, 2);
    interruptible_ = a;
    DecodageAnticipe file(Decodeur(), kGrand, 1);
    file.Anticiper({{a, false}}, 0);
    AttendreUnDecodage(file);
    // The user steps past a: its decode stops in the middle, b follows at once.
    file.Anticiper({{b, false}}, 0);
    file.AttendreRepos();
    EXPECT_EQ(file.DecodagesLances(), 2);
    EXPECT_EQ(file.DecodagesInterrompus(), 1);
    EXPECT_EQ(file.ImagesTenues(), 1); // b only
    std::unique_ptr<ImageAnticipee> pb = file.Prendre(b, false);
    ASSERT_NE(pb, nullptr);
    EXPECT_TRUE(Motif(pb->image, 2));
    // Asked again, a is decoded afresh: nothing of the half-filled store was kept.
    interruptible_.clear();
    file.Anticiper({{a, false}}, 0);
    file.AttendreRepos();
    std::unique_ptr<ImageAnticipee> pa = file.Prendre(a, false);
    ASSERT_NE(pa, nullptr);
    EXPECT_TRUE(Motif(pa->image, 1));
    // Taken while it ran, a decode is given up too (the caller reads the file itself).
    interruptible_ = b;
    file.Anticiper({{b, false}}, 0);
    AttendreUnDecodage(file);
    for (int i = 0; i < 2000 && file.DecodagesLances() < 4; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(file.Prendre(b, false), nullptr);
    file.AttendreRepos();
    EXPECT_EQ(file.DecodagesInterrompus(), 2);
}

TEST_F(DecodageAnticipeTest, PrendreAttendLeDecodageEnCours) {
    const std::string a = Ecrire("a.jpg", 64, 48, 4);
    bloque_ = a;
    DecodageAnticipe file(Decodeur(), kGrand);
    file.Anticiper({{a, true}}, 0);
    AttendreUnDecodage(file);
    std::thread ouvreur([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        barriere_.Ouvrir();
    });
    std::unique_ptr<ImageAnticipee> pa = file.Prendre(a, true);
    ouvreur.join();
    ASSERT_NE(pa, nullptr);
    EXPECT_TRUE(Motif(pa->image, 4));
    EXPECT_EQ(file.DecodagesLances(), 1);
}

TEST_F(DecodageAnticipeTest, LAvisSuitChaqueDecodageEtTermineLeConfirme) {
    const std::string a = Ecrire("a.jpg", 64, 48, 4);
    const std::string b = Ecrire("b.jpg", 64, 48, -1);
    bloque_ = a;
    std::atomic<int> avis = 0;
    DecodageAnticipe file(Decodeur(), kGrand, 2, [&] { ++avis; });
    file.Anticiper({{a, false}, {b, false}}, 0);
    AttendreUnDecodage(file);
    EXPECT_FALSE(file.Termine(a));
    EXPECT_FALSE(file.Termine(b));                       // waiting its turn
    EXPECT_TRUE(file.Termine(Ecrire("c.jpg", 1, 1, 1))); // not asked for
    barriere_.Ouvrir();
    file.AttendreRepos();
    for (int i = 0; i < 2000 && avis < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(avis.load(), 2); // the failure too
    EXPECT_TRUE(file.Termine(a));
    EXPECT_TRUE(file.Termine(b));
}

TEST_F(DecodageAnticipeTest, SansAttendreUnDecodageEnCoursEstLaissePourLAppelant) {
    const std::string a = Ecrire("a.jpg", 8, 8, 4);
    bloque_ = a;
    DecodageAnticipe file(Decodeur(), kGrand);
    file.Anticiper({{a, false}}, 0);
    AttendreUnDecodage(file);
    EXPECT_EQ(file.Prendre(a, false), nullptr);
    barriere_.Ouvrir();
    file.AttendreRepos();
    EXPECT_EQ(file.ImagesTenues(), 0);
}

TEST_F(DecodageAnticipeTest, PasRapidesDansUnDossier) {
    // Steps as fast as the keyboard repeats: each asks for the neighbours of the picture it
    // lands on and takes the one it steps onto. Whatever is handed over is the right picture,
    // and the stores held never exceed two.
    std::vector<std::string> dossier;
    for (int i = 0; i < 20; ++i)
        dossier.push_back(Ecrire("p" + std::to_string(i) + ".jpg", 30 + i, 20, i));
    DecodageAnticipe file(Decodeur(), kGrand);
    std::atomic<bool> fini = false;
    std::atomic<int> maximum = 0;
    std::thread guetteur([&] {
        while (!fini) {
            maximum = std::max(maximum.load(), file.ImagesTenues());
            std::this_thread::yield();
        }
    });
    int remises = 0;
    for (int tour = 0; tour < 3; ++tour)
        for (int i = 0; i < 20; ++i) {
            std::unique_ptr<ImageAnticipee> p = file.Prendre(dossier[i], tour == 2);
            if (p) {
                ++remises;
                EXPECT_EQ(p->image.largeur(), 30 + i);
                EXPECT_TRUE(Motif(p->image, i));
            }
            std::vector<DecodageAnticipe::Demande> voisins;
            if (i + 1 < 20)
                voisins.push_back({dossier[i + 1], i % 2 == 0});
            if (i > 0)
                voisins.push_back({dossier[i - 1], false});
            file.Anticiper(std::move(voisins), 3000);
            if (tour == 2)
                file.AttendreRepos();
        }
    fini = true;
    guetteur.join();
    EXPECT_LE(maximum.load(), 2);
    EXPECT_GE(remises, 19); // the last round waits for every step
    file.Vider();
    file.AttendreRepos();
    EXPECT_EQ(file.ImagesTenues(), 0);
}

TEST_F(DecodageAnticipeTest, LaFileSeDetruitPendantUnDecodage) {
    const std::string a = Ecrire("a.jpg", 8, 8, 4);
    bloque_ = a;
    std::thread ouvreur;
    {
        DecodageAnticipe file(Decodeur(), kGrand);
        file.Anticiper({{a, false}}, 0);
        ouvreur = std::thread([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            barriere_.Ouvrir();
        });
    }
    ouvreur.join();
}

TEST(IdentiteFichier, BudgetEtIdentite) {
    EXPECT_GT(BudgetAnticipation(), std::size_t{0});
    EXPECT_FALSE(LireIdentite("/nonexistent/zelvane/none.jpg").has_value());
    const auto soi = LireIdentite("/proc/self/exe");
    ASSERT_TRUE(soi.has_value());
    EXPECT_GT(soi->taille, 0);
}

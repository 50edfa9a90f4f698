/*
 * Keeps a short ordered queue of files and decodes them one at a time on a single worker.
 * Anticiper replaces the queue, Suivante picks the entry the worker may start, Travailler decodes
 * it with the lock released, and Prendre takes the result out. The queue and its counters are
 * shared under verrou_, and signal_ serves both directions: it wakes the worker when work or room
 * appears, and callers when a decode ends. A running decode can lose its entry at any moment, so
 * the worker keeps its own copy of the request and looks at abandonne_ before touching the entry
 * again.
 */
#include "imaging/lecture/DecodageAnticipe.h"

#include "imaging/lecture/SourceOctets.h"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvane {

// stat needs no read permission on the file itself, which is why Prendre also asks access before
// handing a picture over.
std::optional<IdentiteFichier> LireIdentite(const std::string& chemin) {
    struct stat etat {};
    if (::stat(chemin.c_str(), &etat) != 0)
        return std::nullopt;
    IdentiteFichier id;
    id.peripherique = static_cast<std::uint64_t>(etat.st_dev);
    id.inode = static_cast<std::uint64_t>(etat.st_ino);
    id.taille = static_cast<std::int64_t>(etat.st_size);
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2'000'000'005. The cast comes
    // first so that the product is computed in 64 bits.
    id.modificationNs = static_cast<std::int64_t>(etat.st_mtim.tv_sec) * 1'000'000'000 +
                        static_cast<std::int64_t>(etat.st_mtim.tv_nsec);
    id.changementNs = static_cast<std::int64_t>(etat.st_ctim.tv_sec) * 1'000'000'000 +
                      static_cast<std::int64_t>(etat.st_ctim.tv_nsec);
    return id;
}

std::size_t BudgetAnticipation() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long taillePage = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || taillePage <= 0)
        return 0; // unknown: nothing is decoded ahead
    // Dividing before multiplying keeps the product small and loses at most three pages: 4'000'003
    // pages of 4096 bytes give 1'000'000 * 4096 = 4'096'000'000.
    return static_cast<std::size_t>(pages) / 4 * static_cast<std::size_t>(taillePage);
}

namespace {

// The reduced copies take about a third of the store; counted before they exist.
std::size_t AvecPyramide(std::size_t octets, bool pyramide) {
    return pyramide ? octets + octets / 3 : octets;
}

} // namespace

DecodageAnticipe::DecodageAnticipe(Decodeur decodeur, std::size_t budget, int maxImages,
                                   std::function<void()> avis)
    : decodeur_(std::move(decodeur)), avis_(std::move(avis)), budget_(budget),
      maxImages_(maxImages),
      travailleur_([this](std::stop_token arret) { Travailler(std::move(arret)); }) {}

// The queue must be emptied before the stop is requested: the worker's wait still returns its
// predicate's value after a stop, so an entry ready to start would be decoded first. Emptying it
// also sets annulation_, which lets a running decoder end early and shortens the join.
DecodageAnticipe::~DecodageAnticipe() {
    Vider();
    travailleur_.request_stop();
    if (travailleur_.joinable())
        travailleur_.join();
}

// The caller holds verrou_. Finished pictures count at their real size, the running decode at its
// estimate, even once abandoned, since its store still exists.
std::size_t DecodageAnticipe::OctetsTenusVerrouille() const {
    std::size_t total = octetsEnCours_;
    for (const auto& e : entrees_)
        if (e->image)
            total += e->image->image.capacite() + e->image->pyramide.octets();
    return total;
}

// The caller holds verrou_, and the pointer is good only while it does. An abandoned decode still
// blocks the next one until it ends. Failed entries hold no image and so take no place in the
// count.
DecodageAnticipe::Entree* DecodageAnticipe::Suivante() {
    if (enCours_ != nullptr)
        return nullptr;
    int tenues = 0;
    for (const auto& e : entrees_)
        if (e->image)
            ++tenues;
    if (tenues >= maxImages_)
        return nullptr;
    for (const auto& e : entrees_)
        if (e->etat == Etat::EnAttente) {
            const std::size_t prevu = AvecPyramide(octetsEstimes_, e->demande.pyramide);
            // With a budget of 1000 and 600 held, an estimate of 300 with reduced copies becomes
            // 400 and just fits; 301 becomes 401 and must wait.
            if (OctetsTenusVerrouille() + prevu > budget_)
                return nullptr; // the first waiting one has priority: none after it jumps in
            return e.get();
        }
    return nullptr;
}

void DecodageAnticipe::Travailler(std::stop_token arret) {
    std::unique_lock verrou(verrou_);
    for (;;) {
        Entree* entree = nullptr;
        if (!signal_.wait(verrou, arret, [&] { return (entree = Suivante()) != nullptr; }))
            return; // stop requested
        entree->etat = Etat::EnCours;
        enCours_ = entree;
        abandonne_ = false;
        // Cleared under the lock, before anyone can abandon this decode; left set by an earlier
        // abandonment, it would stop the new one at once.
        annulation_.store(false);
        ++decodagesLances_;
        octetsEnCours_ = AvecPyramide(octetsEstimes_, entree->demande.pyramide);
        // A copy, because Anticiper or Prendre may remove and destroy the entry while the lock is
        // released.
        const Demande demande = entree->demande;
        verrou.unlock();

        // The store is this thread's alone until it is handed over under the lock.
        auto image = std::make_unique<ImageAnticipee>();
        image->chemin = demande.chemin;
        bool reussi = false;
        bool interrompu = false;
        if (const std::optional<IdentiteFichier> avant = LireIdentite(demande.chemin)) {
            image->identite = *avant;
            try {
                decodeur_(demande.chemin, image->image, &image->infos, annulation_,
                          demande.pyramide ? &image->pyramide : nullptr);
                // A file rewritten while it was read may hold a mix of both versions.
                reussi = LireIdentite(demande.chemin) == avant;
            } catch (const DecodageInterrompu&) {
                interrompu = true; // abandoned: its half-filled store goes below
            } catch (...) {
                reussi = false;
            }
        }

        verrou.lock();
        if (interrompu)
            ++decodagesInterrompus_;
        // The estimate is swapped for the real size, so this must run before octetsEnCours_ is
        // cleared. With a budget of 1000, 500 held by others and an estimate of 400, a real size
        // of 450 gives 900 - 400 + 450 = 950 and is kept; 550 gives 1050 and is refused.
        const bool garder = !abandonne_ && reussi &&
                            OctetsTenusVerrouille() - octetsEnCours_ + image->image.capacite() +
                                    image->pyramide.octets() <=
                                budget_;
        enCours_ = nullptr;
        octetsEnCours_ = 0;
        // Once abandoned, the entry may already be destroyed, so `entree` is not dereferenced.
        if (!abandonne_) {
            // Ready, even when refused: the step onto it reads the file and says why.
            entree->etat = Etat::Pret;
            if (garder)
                entree->image = std::move(image);
        }
        signal_.notify_all();
        // An unused store is given back, and the owner told, outside the lock.
        verrou.unlock();
        image.reset();
        if (avis_)
            avis_();
        verrou.lock();
    }
}

void DecodageAnticipe::Anticiper(std::vector<Demande> demandes, std::size_t octetsEstimes) {
    std::vector<std::unique_ptr<Entree>> rebut;
    {
        const std::lock_guard verrou(verrou_);
        std::vector<std::unique_ptr<Entree>> nouvelles;
        for (Demande& d : demandes) {
            const bool doublon =
                std::any_of(nouvelles.begin(), nouvelles.end(),
                            [&](const auto& n) { return n->demande.chemin == d.chemin; });
            // With maxImages_ at 2, the list A, A, B, C keeps A and B.
            if (doublon || static_cast<int>(nouvelles.size()) >= maxImages_)
                continue;
            // An entry already queued moves over with its state, so a finished or running decode
            // is not started again. Moved entries leave nulls in entrees_, hence the test on `e`.
            auto existante = std::find_if(entrees_.begin(), entrees_.end(), [&](const auto& e) {
                return e && e->demande.chemin == d.chemin;
            });
            if (existante != entrees_.end()) {
                nouvelles.push_back(std::move(*existante));
            } else {
                auto e = std::make_unique<Entree>();
                e->demande = std::move(d);
                nouvelles.push_back(std::move(e));
            }
        }
        for (auto& e : entrees_)
            if (e) {
                if (e.get() == enCours_) {
                    abandonne_ = true;
                    annulation_.store(true);
                }
                rebut.push_back(std::move(e));
            }
        entrees_ = std::move(nouvelles);
        octetsEstimes_ = octetsEstimes;
    }
    signal_.notify_all();
    // `rebut` goes here, outside the lock.
}

std::unique_ptr<ImageAnticipee> DecodageAnticipe::Prendre(const std::string& chemin,
                                                          bool attendre) {
    std::unique_ptr<Entree> prise;
    {
        std::unique_lock verrou(verrou_);
        const auto trouver = [&] {
            return std::find_if(entrees_.begin(), entrees_.end(),
                                [&](const auto& e) { return e->demande.chemin == chemin; });
        };
        // Only a running decode is waited for; an entry still waiting its turn is removed and
        // gives null. The search is redone at each wake because Anticiper may have replaced the
        // queue meanwhile.
        if (attendre)
            signal_.wait(verrou, [&] {
                const auto e = trouver();
                return e == entrees_.end() || (*e)->etat != Etat::EnCours;
            });
        const auto e = trouver();
        if (e == entrees_.end())
            return nullptr;
        if ((*e)->etat == Etat::EnCours) {
            abandonne_ = true; // the caller reads the file itself
            annulation_.store(true);
        }
        prise = std::move(*e);
        entrees_.erase(e);
    }
    // Removing the entry may have freed a place or bytes, so the worker looks again.
    signal_.notify_all();
    if (!prise->image)
        return nullptr;
    // Changed on disk since, or no longer readable by the user: the caller reads the file and
    // says what is wrong, as for any file.
    if (LireIdentite(chemin) != prise->image->identite || ::access(chemin.c_str(), R_OK) != 0)
        return nullptr;
    {
        // The lock is taken again just for the counter: the file checks above run without it, so a
        // slow disk does not hold up the worker.
        const std::lock_guard verrou(verrou_);
        ++imagesRemises_;
    }
    return std::move(prise->image);
}

const DecodageAnticipe::Entree*
DecodageAnticipe::TrouverVerrouille(const std::string& chemin) const {
    for (const auto& e : entrees_)
        if (e->demande.chemin == chemin)
            return e.get();
    return nullptr;
}

// For a path not in the queue this gives true, where Pret gives false.
bool DecodageAnticipe::Termine(const std::string& chemin) const {
    const std::lock_guard verrou(verrou_);
    const Entree* e = TrouverVerrouille(chemin);
    return e == nullptr || e->etat == Etat::Pret;
}

bool DecodageAnticipe::Pret(const std::string& chemin) const {
    const std::lock_guard verrou(verrou_);
    const Entree* e = TrouverVerrouille(chemin);
    return e != nullptr && e->etat == Etat::Pret;
}

void DecodageAnticipe::Vider() {
    Anticiper({}, 0);
}

// Reads only constant members, so it needs no lock, and ignores what is held at present.
bool DecodageAnticipe::Tiendrait(std::size_t octets, bool pyramide) const {
    return maxImages_ > 0 && AvecPyramide(octets, pyramide) <= budget_;
}

int DecodageAnticipe::ImagesTenues() const {
    const std::lock_guard verrou(verrou_);
    // A running decode's store counts, abandoned or not, until the decode ends.
    int n = enCours_ != nullptr ? 1 : 0;
    for (const auto& e : entrees_)
        if (e->image)
            ++n;
    return n;
}

std::size_t DecodageAnticipe::OctetsTenus() const {
    const std::lock_guard verrou(verrou_);
    return OctetsTenusVerrouille();
}

int DecodageAnticipe::DecodagesLances() const {
    const std::lock_guard verrou(verrou_);
    return decodagesLances_;
}

int DecodageAnticipe::DecodagesInterrompus() const {
    const std::lock_guard verrou(verrou_);
    return decodagesInterrompus_;
}

int DecodageAnticipe::ImagesRemises() const {
    const std::lock_guard verrou(verrou_);
    return imagesRemises_;
}

void DecodageAnticipe::AttendreRepos() {
    std::unique_lock verrou(verrou_);
    // Suivante also gives null during a decode, hence the separate test on enCours_. Entries that
    // the count or budget holds back do not prolong the wait. It may return before avis_ has been
    // called for the last decode.
    signal_.wait(verrou, [&] { return enCours_ == nullptr && Suivante() == nullptr; });
}

} // namespace zelvane

// Pictures decoded ahead on a worker thread: the folder's neighbours of the picture shown, each
// into a store of its own, handed over whole when the user steps onto one of them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "imaging/TamponImage.h"
#include "imaging/lecture/InfosImage.h"
#include "imaging/rendu/Pyramide.h"

namespace zelvane {

// What tells a file apart from the one decoded earlier under the same name: a replaced or
// rewritten file changes at least one of these. The change time is the one nobody can set back:
// a file rewritten in place to the same length, its modification time restored, or whose
// permissions changed, has a new one.
struct IdentiteFichier {
    std::uint64_t peripherique = 0;
    std::uint64_t inode = 0;
    std::int64_t taille = 0;
    std::int64_t modificationNs = 0;
    std::int64_t changementNs = 0;
    bool operator==(const IdentiteFichier&) const = default;
};

// The identity of the file as it is now; nothing when it cannot be read (missing, no access).
std::optional<IdentiteFichier> LireIdentite(const std::string& chemin);

// A quarter of the machine's physical memory: the most the pictures ahead may hold together.
std::size_t BudgetAnticipation();

// A picture decoded ahead, as handed over. `pyramide`, when prepared, was made from `image` at
// this address: whoever moves the pixels to another store re-attaches it (Pyramide::Rattacher).
struct ImageAnticipee {
    std::string chemin;
    IdentiteFichier identite;
    TamponImage image;
    InfosImage infos;
    Pyramide pyramide;
};

class DecodageAnticipe {
public:
    // Decodes the file into the store, filling the infos; throws on any failure. `annulation`
    // is set when the decode is no longer wanted: the decoder may then stop early by throwing
    // DecodageInterrompu (imaging/SourceOctets.h), which is no failure of the file. `pyramide`,
    // given when the reduced copies are wanted, is where the decoder leaves them, made from the
    // picture it gives (as LireImage does with OptionsLecture::pyramide).
    using Decodeur =
        std::function<void(const std::string& chemin, TamponImage& image, InfosImage* infos,
                           const std::atomic<bool>& annulation, Pyramide* pyramide)>;

    // A picture wanted ahead. `pyramide`: the reduced copies are made too (the fitted view).
    struct Demande {
        std::string chemin;
        bool pyramide = false;
    };

    // At most `maxImages` pictures ahead, together within `budget` bytes (stores and their
    // reduced copies). The worker starts at once and waits for work. `avis`, when given, is
    // called on the worker's thread after each decode ends (outside the queue's lock): a
    // window posts itself a note there and looks with Termine.
    DecodageAnticipe(Decodeur decodeur, std::size_t budget = BudgetAnticipation(),
                     int maxImages = 2, std::function<void()> avis = {});
    // Abandons what is wanted and joins the worker (after the decode it may be running).
    ~DecodageAnticipe();
    DecodageAnticipe(const DecodageAnticipe&) = delete;
    DecodageAnticipe& operator=(const DecodageAnticipe&) = delete;

    // The pictures wanted now, first first; `octetsEstimes` is what one of them is expected
    // to take (the current picture's store): the worker starts no decode that the budget
    // could not hold at that size. Whatever is not in the list is dropped, a running decode
    // of it abandoned (its result is thrown away when it ends).
    void Anticiper(std::vector<Demande> demandes, std::size_t octetsEstimes);

    // The picture decoded ahead for `chemin`, when there is one, its file has not changed since
    // (IdentiteFichier) and can still be read; it leaves the queue. A decode of it still running
    // is waited for when `attendre` is set. A failed decode gives nothing: the caller reads the
    // file itself and reports the failure as usual.
    std::unique_ptr<ImageAnticipee> Prendre(const std::string& chemin, bool attendre);

    // Whether Prendre(chemin, true) would return at once: the decode of `chemin` ended, or it
    // is not asked for.
    bool Termine(const std::string& chemin) const;
    // Whether the decode of `chemin` was asked for and has ended (Prendre takes it at once).
    bool Pret(const std::string& chemin) const;

    // Drops everything (a running decode is abandoned).
    void Vider();

    // Whether the worker would ever start a picture of `octets` bytes (with its reduced copies
    // when `pyramide`): false when one alone goes beyond the budget or nothing is held ahead.
    bool Tiendrait(std::size_t octets, bool pyramide) const;

    // Stores held for pictures ahead, ready or being decoded (for tests and the memory rule).
    int ImagesTenues() const;
    // Bytes those stores and their reduced copies hold.
    std::size_t OctetsTenus() const;
    // Decodes started since the queue was made (for tests: a picture taken was not decoded
    // twice).
    int DecodagesLances() const;
    // Of those, the decodes given up in the middle (the decoder stopped on `annulation`).
    int DecodagesInterrompus() const;
    // Pictures Prendre handed over (for tests: a step was shown from the store decoded ahead).
    int ImagesRemises() const;
    // Blocks until the worker has nothing left to do (for tests and benchmarks).
    void AttendreRepos();

private:
    enum class Etat { EnAttente, EnCours, Pret };
    struct Entree {
        Demande demande;
        Etat etat = Etat::EnAttente;
        std::unique_ptr<ImageAnticipee> image; // with Pret; null after a failed decode
    };

    void Travailler(std::stop_token arret);
    // The first waiting entry the count and the budget allow; null when none.
    Entree* Suivante();
    std::size_t OctetsTenusVerrouille() const;
    const Entree* TrouverVerrouille(const std::string& chemin) const;

    Decodeur decodeur_;
    std::function<void()> avis_;
    const std::size_t budget_;
    const int maxImages_;
    mutable std::mutex verrou_;
    std::condition_variable_any signal_;
    std::vector<std::unique_ptr<Entree>> entrees_; // in the order of the last request
    std::size_t octetsEstimes_ = 0;
    const Entree* enCours_ = nullptr; // the entry the worker decodes, wanted or abandoned
    bool abandonne_ = false;          // the running decode is no longer wanted
    // The same, as the decoder sees it while it runs (set with abandonne_, outside no lock).
    std::atomic<bool> annulation_{false};
    std::size_t octetsEnCours_ = 0;
    int decodagesLances_ = 0;
    int decodagesInterrompus_ = 0;
    int imagesRemises_ = 0;
    std::jthread travailleur_; // last: started once everything above exists
};

} // namespace zelvane

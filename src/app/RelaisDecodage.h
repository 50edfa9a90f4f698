// Between the decode-ahead worker and the main window. The worker may start before the window
// exists, so that the start-up picture decodes while Qt starts: what it reports meanwhile is
// kept here and handed to the window when the window attaches.
#pragma once

#include "imaging/lecture/DecodageAnticipe.h"
#include "imaging/lecture/LecteurImage.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace zelvane {

class RelaisDecodage {
public:
    // A decode ended (called on the worker's thread, outside the queue's lock).
    using Avis = std::function<void()>;
    // A progressive picture's first approximation, with its reduced copies when asked for
    // (called on the worker's thread).
    using AvisApproximationPrete = std::function<void(const std::shared_ptr<ImageAnticipee>&)>;

    // Destroyed, it joins the worker before anything the worker reports to goes (see file_).
    RelaisDecodage();
    RelaisDecodage(const RelaisDecodage&) = delete;
    RelaisDecodage& operator=(const RelaisDecodage&) = delete;

    DecodageAnticipe& File() { return *file_; }

    // nFormats as the worker's decodes read it.
    std::atomic<bool> formats{false};

    // The start-up picture asked for before the window exists, with the reduced copies of the
    // fitted view when `pyramide`, read with `formatsLus`.
    void Lancer(const std::string& chemin, bool pyramide, bool formatsLus);

    // The window's start-up picture: its first approximation is reported. A decode started
    // before the window for another file, another view or other formats is dropped.
    void Viser(const std::string& chemin, bool pyramide);
    // No start-up picture after all: a decode started before the window is dropped.
    void Abandonner();

    // The window's own reports, called from now on; what came before is reported at once, in
    // the order it came, on the calling thread.
    void Rattacher(Avis avis, AvisApproximationPrete approximation);

private:
    // The approximation's hand-over for a decode of `chemin`; empty when none is wanted.
    AvisApproximation AvisPour(const std::string& chemin);
    void Transmettre(const std::shared_ptr<ImageAnticipee>& approximation);
    void DecodageFini();

    std::mutex verrou_;
    std::string approximationPour_;
    bool approximationPyramide_ = false;
    Avis avis_;
    AvisApproximationPrete avisApproximation_;
    bool decodageFiniEnAttente_ = false;
    std::shared_ptr<ImageAnticipee> approximationEnAttente_;
    // What was asked for before the window, until the window asks for its own.
    struct Premiere {
        std::string chemin;
        bool pyramide = false;
        bool formats = false;
    };
    std::optional<Premiere> premiere_;
    std::unique_ptr<DecodageAnticipe> file_; // last: its worker reports to everything above
};

} // namespace zelvane

/*
 * Passes what the decode worker reports to two callbacks that may be attached after the work has
 * begun. Lancer or Viser sets the path whose approximation is wanted; the worker's read then goes
 * through AvisPour and Transmettre, and its end through DecodageFini. Each report either calls its
 * callback or is parked until Rattacher collects it. The parked state, the callbacks and the
 * wanted path are shared between threads under verrou_, which is released before a callback or the
 * queue is called.
 */
#include "app/RelaisDecodage.h"

#include "app/Chrono.h"
#include "imaging/lecture/LecteurImage.h"

#include <new>
#include <utility>

namespace zelvane {

RelaisDecodage::RelaisDecodage() {
    file_ = std::make_unique<DecodageAnticipe>(
        [this](const std::string& chemin, TamponImage& image, InfosImage* infos,
               const std::atomic<bool>& annulation, Pyramide* pyramide) {
            // Every read of a picture file on the worker goes through here.
            LireImage(chemin, image, infos, {formats.load(), &annulation, pyramide},
                      AvisPour(chemin));
            NoterChrono("decodee");
        },
        BudgetAnticipation(), 2, [this] { DecodageFini(); });
}

void RelaisDecodage::Lancer(const std::string& chemin, bool pyramide, bool formatsLus) {
    // Stored before the request is queued, because the worker loads this flag when its read
    // begins.
    formats.store(formatsLus);
    {
        const std::lock_guard verrou(verrou_);
        premiere_ = Premiere{chemin, pyramide, formatsLus};
        approximationPour_ = chemin;
        approximationPyramide_ = pyramide;
    }
    file_->Anticiper({{chemin, pyramide}}, 0);
}

void RelaisDecodage::Viser(const std::string& chemin, bool pyramide) {
    bool autre = false;
    {
        const std::lock_guard verrou(verrou_);
        // Without an earlier Lancer nothing is dropped. After Lancer("a.jpg", true, false),
        // Viser("a.jpg", true) keeps the decode while `formats` is still false; Viser("a.jpg",
        // false) empties the queue and discards the parked approximation.
        autre = premiere_ && (premiere_->chemin != chemin || premiere_->pyramide != pyramide ||
                              premiere_->formats != formats.load());
        premiere_.reset();
        approximationPour_ = chemin;
        approximationPyramide_ = pyramide;
        if (autre)
            approximationEnAttente_.reset();
    }
    if (autre)
        file_->Vider();
}

void RelaisDecodage::Abandonner() {
    bool premiere = false;
    {
        const std::lock_guard verrou(verrou_);
        premiere = premiere_.has_value();
        premiere_.reset();
        approximationPour_.clear();
        approximationEnAttente_.reset();
    }
    if (premiere)
        file_->Vider();
}

void RelaisDecodage::Rattacher(Avis avis, AvisApproximationPrete approximation) {
    std::shared_ptr<ImageAnticipee> enAttente;
    bool fini = false;
    {
        const std::lock_guard verrou(verrou_);
        avis_ = std::move(avis);
        avisApproximation_ = std::move(approximation);
        // Taken out under the same lock that installs the callbacks: a report is either parked
        // before this point and collected here, or finds its callback afterwards, so none falls
        // between the two.
        enAttente = std::exchange(approximationEnAttente_, nullptr);
        fini = std::exchange(decodageFiniEnAttente_, false);
    }
    // The final pixels in already make the approximation pointless.
    if (enAttente && !fini && avisApproximation_)
        avisApproximation_(enAttente);
    if (fini && avis_)
        avis_();
}

AvisApproximation RelaisDecodage::AvisPour(const std::string& chemin) {
    bool pyramide = false;
    {
        const std::lock_guard verrou(verrou_);
        // An empty function tells the reader that no approximation is wanted for this file.
        if (chemin != approximationPour_)
            return {};
        pyramide = approximationPyramide_;
    }
    // On the worker's thread: the full-size picture and, for the fitted view, its reduced
    // copies, all repeated from the first scan's pixels; the window's from here.
    return [this, chemin, pyramide](Approximation&& premiere, const InfosImage& infos) {
        NoterChrono("premiere_passe");
        auto approximation = std::make_shared<ImageAnticipee>();
        approximation->chemin = chemin;
        approximation->infos = infos;
        try {
            // Enlarged first, as the reduced picture is moved into the pyramid just after.
            Agrandir(premiere.reduite, premiere.niveau, premiere.largeur, premiere.hauteur,
                     premiere.sens, 0, approximation->image);
            if (pyramide)
                approximation->pyramide.PreparerDepuis(approximation->image,
                                                       std::move(premiere.reduite), premiere.niveau,
                                                       premiere.sens);
        } catch (const std::bad_alloc&) {
            return; // no memory for it: the final picture only, as for any other file
        }
        NoterChrono("approximation_preparee");
        Transmettre(approximation);
    };
}

void RelaisDecodage::Transmettre(const std::shared_ptr<ImageAnticipee>& approximation) {
    AvisApproximationPrete avis;
    {
        const std::lock_guard verrou(verrou_);
        // Checked again, since Viser or Abandonner may have changed the wanted path while the
        // approximation was being prepared.
        if (approximation->chemin != approximationPour_)
            return;
        if (!avisApproximation_) {
            approximationEnAttente_ = approximation;
            return;
        }
        // Copied so that the call happens outside the lock: a callback that came back into this
        // class would otherwise block on verrou_, which is not recursive.
        avis = avisApproximation_;
    }
    avis(approximation);
}

void RelaisDecodage::DecodageFini() {
    Avis avis;
    {
        const std::lock_guard verrou(verrou_);
        if (!avis_) {
            // A flag and not a count: several ends before the window attaches give one call.
            decodageFiniEnAttente_ = true;
            return;
        }
        avis = avis_;
    }
    avis();
}

} // namespace zelvane

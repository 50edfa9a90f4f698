// The listing of the picture's folder, kept from step to step: listing and sorting a folder of
// 20,000 pictures takes tens of milliseconds, far more than a step onto a picture decoded ahead.
#pragma once

#include "core/ListeImages.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace zelvane {

// What ListerImages gives, listed again only when it may differ: the folder is watched (inotify),
// and listed afresh once an entry was added, removed or renamed in it, when the path names
// another folder than the one watched, when the folder, the locale or the extensions asked for
// change, and every time when the folder cannot be watched or lies on a file system whose
// changes a watch may miss (network shares, FUSE). The watch is read when the listing is asked
// for, not from the event loop: a change made just before a step is never missed.
class ListeDossier {
public:
    // `surveiller` false: no watch, every call lists (as a folder that cannot be watched).
    explicit ListeDossier(bool surveiller = true);
    ~ListeDossier();
    ListeDossier(const ListeDossier&) = delete;
    ListeDossier& operator=(const ListeDossier&) = delete;

    // ListerImages(dossier, locale, extensions) as it would be now.
    const QStringList& Images(const QString& dossier, const QLocale& locale,
                              const QStringList& extensions);
    // NaviguerDossier, from this listing.
    Deplacement Naviguer(const QString& courant, SensNavigation sens, const QLocale& locale,
                         const QStringList& extensions);

    // How many times the folder was listed (tests and benchmarks).
    int Listages() const { return listages_; }

private:
    // Whether the listing kept still holds for these arguments.
    bool Valable(const QString& dossier, const QLocale& locale, const QStringList& extensions);
    // Watches `dossier` (the watch of another folder dropped); false when it cannot be watched.
    bool Surveiller(const QString& dossier);
    // Reads the watch's pending events; true when one says the listing may have changed.
    bool Change();

    bool surveiller_;
    int inotify_ = -1;
    int veille_ = -1; // the folder's watch
    std::uint64_t peripherique_ = 0, inode_ = 0;
    bool valable_ = false;
    QString dossier_;
    QLocale locale_;
    QStringList extensions_;
    QStringList images_;
    int listages_ = 0;
};

} // namespace zelvane

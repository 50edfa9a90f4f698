#include "core/ListeDossier.h"

#include "core/CheminFs.h"

#include <cerrno>
#include <cstddef>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace zelvane {

namespace {

QByteArray CheminSysteme(const QString& dossier) {
    return dossier.isEmpty() ? QByteArrayLiteral(".") : VersCheminFs(dossier);
}

// File systems where another machine changes the folder without a word to this one's watch.
bool Distant(const QByteArray& dossier) {
    struct statfs fs {};
    if (::statfs(dossier.constData(), &fs) != 0)
        return true;
    switch (static_cast<std::uint32_t>(fs.f_type)) {
    case 0x6969:     // NFS
    case 0x517B:     // SMB
    case 0xFF534D42: // CIFS
    case 0xFE534D42: // SMB2
    case 0x65735546: // FUSE (sshfs, gvfs, and many others)
    case 0x00C36400: // Ceph
    case 0x73757245: // Coda
    case 0x5346414F: // AFS
    case 0x01021997: // 9P
    case 0x01161970: // GFS2
    case 0x7461636F: // OCFS2
        return true;
    default:
        return false;
    }
}

} // namespace

ListeDossier::ListeDossier(bool surveiller) : surveiller_(surveiller) {}

ListeDossier::~ListeDossier() {
    if (inotify_ >= 0)
        ::close(inotify_);
}

bool ListeDossier::Change() {
    // Any event of the watch counts (the mask asks only for what changes the names), and so
    // does an overflow of the queue or the end of the watch.
    alignas(inotify_event) char tampon[16 * 1024];
    bool change = false;
    for (;;) {
        const ssize_t lus = ::read(inotify_, tampon, sizeof tampon);
        if (lus < 0 && errno == EINTR)
            continue;
        if (lus <= 0)
            return change; // EAGAIN: nothing more
        for (std::size_t i = 0; i < static_cast<std::size_t>(lus);) {
            const auto* evenement = reinterpret_cast<const inotify_event*>(tampon + i);
            if ((evenement->mask & IN_IGNORED) != 0 && evenement->wd == veille_)
                veille_ = -1;
            change = true;
            i += sizeof(inotify_event) + evenement->len;
        }
    }
}

bool ListeDossier::Surveiller(const QString& dossier) {
    if (!surveiller_)
        return false;
    if (inotify_ < 0)
        inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ < 0)
        return false;
    if (veille_ >= 0)
        ::inotify_rm_watch(inotify_, veille_);
    const QByteArray chemin = CheminSysteme(dossier);
    veille_ = ::inotify_add_watch(inotify_, chemin.constData(),
                                  IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                      IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    // What was pending is older than the listing about to be made.
    Change();
    struct stat etat {};
    if (veille_ < 0 || ::stat(chemin.constData(), &etat) != 0 || Distant(chemin))
        return false;
    peripherique_ = static_cast<std::uint64_t>(etat.st_dev);
    inode_ = static_cast<std::uint64_t>(etat.st_ino);
    return true;
}

bool ListeDossier::Valable(const QString& dossier, const QLocale& locale,
                           const QStringList& extensions) {
    if (!valable_ || dossier != dossier_ || locale != locale_ || extensions != extensions_)
        return false;
    if (Change() || veille_ < 0)
        return false;
    // The path may name another folder now (one of its parents renamed, another put there):
    // the watch follows the folder, not the path.
    struct stat etat {};
    return ::stat(CheminSysteme(dossier).constData(), &etat) == 0 &&
           static_cast<std::uint64_t>(etat.st_dev) == peripherique_ &&
           static_cast<std::uint64_t>(etat.st_ino) == inode_;
}

const QStringList& ListeDossier::Images(const QString& dossier, const QLocale& locale,
                                        const QStringList& extensions) {
    if (Valable(dossier, locale, extensions))
        return images_;
    // Watched before it is listed: a change made while it is listed is seen next time.
    valable_ = Surveiller(dossier);
    dossier_ = dossier;
    locale_ = locale;
    extensions_ = extensions;
    images_ = ListerImages(dossier, locale, extensions);
    ++listages_;
    return images_;
}

Deplacement ListeDossier::Naviguer(const QString& courant, SensNavigation sens,
                                   const QLocale& locale, const QStringList& extensions) {
    if (courant.isEmpty())
        return {};
    return ChoisirImage(Images(DossierDe(courant), locale, extensions), courant, sens);
}

} // namespace zelvane

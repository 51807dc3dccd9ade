#include "platform/RunFolders.h"

#include "platform/DriveTable.h"
#include "platform/WinError.h"

#include <QFile>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace RunFolders {

Anchor::~Anchor()
{
    if (fd >= 0)
        ::close(fd);
}

namespace {

using AnchorList = std::vector<std::shared_ptr<const Anchor>>;

std::atomic<bool> g_active{false};
std::mutex g_mutex;
std::shared_ptr<const AnchorList> g_anchors;

std::atomic<bool> g_noOpenat2{false};

bool covers(const QByteArray& root, const QByteArray& path)
{
    if (root.size() == 1)
        return true; // "/"
    return path.startsWith(root) && (path.size() == root.size() || path.at(root.size()) == '/');
}

// Opens the existing folder `host`, or its deepest existing ancestor; `held` receives the
// path opened. -1 when not even the root could be opened.
int openDeepestFolder(QByteArray host, QByteArray& held)
{
    for (;;) {
        const int fd = ::open(host.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            held = host;
            return fd;
        }
        if ((errno != ENOENT && errno != ENOTDIR) || host == "/")
            return -1;
        const qsizetype slash = host.lastIndexOf('/');
        host.truncate(slash <= 0 ? 1 : slash);
    }
}

} // namespace

bool add(const QString& winFolder)
{
    QString hostText;
    if (DriveTable::instance().toHost(winFolder, hostText) != WinError::Success)
        return false;
    QByteArray host = QFile::encodeName(hostText);
    struct stat st;
    if (::stat(host.constData(), &st) != 0) {
        // Matched as Windows would, without regard to case, when it is not there as written.
        QString matched = hostText;
        if (DriveTable::instance().matchCase(matched, false))
            host = QFile::encodeName(matched);
    }
    QByteArray held;
    const int fd = openDeepestFolder(host, held);
    if (fd < 0)
        return false;
    auto anchor = std::make_shared<Anchor>();
    anchor->root = held;
    anchor->fd = fd;
    std::lock_guard lock(g_mutex);
    auto list = std::make_shared<AnchorList>(g_anchors ? *g_anchors : AnchorList());
    list->push_back(std::move(anchor));
    g_anchors = std::move(list);
    g_active.store(true, std::memory_order_release);
    return true;
}

void clear()
{
    std::lock_guard lock(g_mutex);
    g_anchors.reset();
    g_active.store(false, std::memory_order_release);
}

bool active()
{
    return g_active.load(std::memory_order_acquire);
}

namespace detail {

std::shared_ptr<const Anchor> anchorFor(const QByteArray& hostPath)
{
    if (!g_active.load(std::memory_order_acquire))
        return nullptr;
    std::shared_ptr<const AnchorList> list;
    {
        std::lock_guard lock(g_mutex);
        list = g_anchors;
    }
    if (!list)
        return nullptr;
    std::shared_ptr<const Anchor> best;
    for (const auto& a : *list) {
        if (covers(a->root, hostPath) && (!best || a->root.size() > best->root.size()))
            best = a;
    }
    return best;
}

int openBeneath(int folderFd, const char* relative, int flags)
{
    if (!g_noOpenat2.load(std::memory_order_relaxed)) {
        open_how how;
        std::memset(&how, 0, sizeof how);
        // RESOLVE_NO_SYMLINKS covers the last name too (ELOOP); O_NOFOLLOW would turn a link
        // there into ENOTDIR for a folder.
        how.flags = static_cast<quint64>(flags | O_CLOEXEC);
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        const long fd = ::syscall(SYS_openat2, folderFd, relative, &how, sizeof how);
        if (fd >= 0)
            return static_cast<int>(fd);
        // ENOSYS: a kernel before 5.6; EPERM: a sandbox that filters the call.
        if (errno != ENOSYS && errno != EPERM)
            return -1;
        g_noOpenat2.store(true, std::memory_order_relaxed);
    }
    // One component at a time, none of them followed if it is a link.
    int current = folderFd;
    const char* p = relative;
    for (;;) {
        const char* slash = std::strchr(p, '/');
        const bool last = slash == nullptr;
        const std::string component = last ? std::string(p) : std::string(p, static_cast<size_t>(slash - p));
        const int next =
            ::openat(current, component.c_str(),
                     last ? (flags | O_NOFOLLOW | O_CLOEXEC) : (O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        int err = errno;
        struct stat linkStat;
        if (next < 0 && (err == ENOTDIR || err == ELOOP) &&
            ::fstatat(current, component.c_str(), &linkStat, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(linkStat.st_mode))
            err = ELOOP; // a link where a folder was asked for: say so, not "not a folder"
        if (current != folderFd)
            ::close(current);
        if (next < 0) {
            errno = err;
            return -1;
        }
        if (!last) {
            struct stat st;
            st.st_mode = 0;
            if (::fstat(next, &st) != 0 || !S_ISDIR(st.st_mode)) {
                ::close(next);
                errno = S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR;
                return -1;
            }
        } else if (flags & O_PATH) {
            // O_PATH with O_NOFOLLOW opens a link itself instead of failing.
            struct stat st;
            if (::fstat(next, &st) == 0 && S_ISLNK(st.st_mode)) {
                ::close(next);
                errno = ELOOP;
                return -1;
            }
        }
        if (last)
            return next;
        current = next;
        p = slash + 1;
    }
}

} // namespace detail

} // namespace RunFolders

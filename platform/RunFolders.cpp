#include "platform/RunFolders.h"

#include "platform/DriveTable.h"
#include "platform/Faults.h"
#include "platform/NameClaim.h"
#include "platform/OpenFileLimit.h"
#include "platform/WinError.h"
#include "platform/WinPath.h"

#include <QFile>
#include <QHash>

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

FolderHandle::~FolderHandle()
{
    if (fd >= 0)
        ::close(fd);
}

namespace {

// A held folder (its host path as the run names it, and that path case-folded) and the root
// it is reached from.
struct Held
{
    QByteArray folder;
    QString folded;
    std::shared_ptr<const Anchor> anchor;
};
using HeldList = std::vector<Held>;

std::atomic<bool> g_active{false};
std::mutex g_mutex;
std::shared_ptr<const HeldList> g_held;

std::atomic<bool> g_noOpenat2{false};

// The folder handles of the run, by host path; a few dozen at most, as the run works through
// its folders one after the other, and a small share of the open-file limit, so that the
// files the run opens always find a descriptor.
constexpr int FolderCacheSize = 64;
std::atomic<int> g_folderCacheSize{FolderCacheSize};
QHash<QByteArray, std::shared_ptr<const FolderHandle>> g_folders;

template <class Text>
bool covers(const Text& root, const Text& path)
{
    if (root.size() == 1)
        return true; // "/"
    return path.startsWith(root) && (path.size() == root.size() || path.at(root.size()) == '/');
}

} // namespace

quint32 add(const QString& winFolder)
{
    const qsizetype driveLength = WinPath::driveLength(winFolder);
    if (driveLength == 0)
        return WinError::InvalidDrive;
    QString rootText;
    QString folderText;
    if (const quint32 code = DriveTable::instance().toHost(winFolder.left(driveLength) + QLatin1Char('\\'), rootText))
        return code;
    if (const quint32 code = DriveTable::instance().toHost(winFolder, folderText))
        return code;
    const QByteArray root = QFile::encodeName(rootText);
    const QByteArray folder = QFile::encodeName(folderText);
    if (!covers(root, folder))
        return WinError::InvalidName;

    std::lock_guard lock(g_mutex);
    auto list = std::make_shared<HeldList>(g_held ? *g_held : HeldList());
    std::shared_ptr<const Anchor> anchor;
    for (const Held& h : *list) {
        if (h.anchor->root == root)
            anchor = h.anchor;
    }
    if (!anchor) {
        const int err = Faults::check(Faults::Op::Open);
        const int fd = err ? -1 : ::open(root.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return WinError::fromErrno(err ? err : errno, WinError::Missing::Path);
        auto made = std::make_shared<Anchor>();
        made->root = root;
        made->fd = fd;
        anchor = std::move(made);
    }
    list->push_back(Held{folder, folderText.toCaseFolded(), anchor});
    g_held = std::move(list);
    g_folderCacheSize.store(OpenFileLimit::share(FolderCacheSize), std::memory_order_relaxed);
    g_active.store(true, std::memory_order_release);
    return WinError::Success;
}

void clear()
{
    {
        std::lock_guard lock(g_mutex);
        g_held.reset();
        g_folders.clear();
        g_active.store(false, std::memory_order_release);
    }
    // The notes that served the run's renames through a claim go with it.
    NameClaim::releaseNotes();
}

bool active()
{
    return g_active.load(std::memory_order_acquire);
}

namespace detail {

std::shared_ptr<const FolderHandle> folderHandle(const std::shared_ptr<const Anchor>& anchor,
                                                 const QByteArray& hostFolder, qsizetype relativeStart)
{
    {
        std::lock_guard lock(g_mutex);
        const auto it = g_folders.constFind(hostFolder);
        if (it != g_folders.cend())
            return it.value();
    }
    // A copy of its own, ended by a zero as the host call needs it.
    const QByteArray folder(hostFolder.constData(), hostFolder.size());
    const int fd = openBeneath(anchor->fd, folder.constData() + relativeStart, O_PATH | O_DIRECTORY);
    if (fd < 0)
        return nullptr;
    auto handle = std::make_shared<FolderHandle>();
    handle->fd = fd;
    std::lock_guard lock(g_mutex);
    if (!g_active.load(std::memory_order_relaxed))
        return handle; // the run has ended meanwhile: nothing to keep it for
    if (g_folders.size() >= g_folderCacheSize.load(std::memory_order_relaxed))
        g_folders.clear();
    const auto it = g_folders.constFind(hostFolder);
    if (it != g_folders.cend())
        return it.value(); // opened by another call meanwhile
    g_folders.insert(folder, handle);
    return handle;
}

void forgetFolder(const QByteArray& hostFolder)
{
    std::lock_guard lock(g_mutex);
    for (auto it = g_folders.begin(); it != g_folders.end();) {
        if (covers(hostFolder, it.key()))
            it = g_folders.erase(it);
        else
            ++it;
    }
}

std::shared_ptr<const Anchor> anchorFor(const QByteArray& hostPath)
{
    if (!g_active.load(std::memory_order_acquire))
        return nullptr;
    std::shared_ptr<const HeldList> list;
    {
        std::lock_guard lock(g_mutex);
        list = g_held;
    }
    if (!list)
        return nullptr;
    for (const Held& h : *list) {
        if (covers(h.folder, hostPath))
            return h.anchor;
    }
    // A path the host layer matched without regard to case names the same folder in the
    // Windows view: it is held too, or a twin that differs only in case (a link made after
    // the scan) would be reached by its whole path.
    const QString folded = QFile::decodeName(hostPath).toCaseFolded();
    for (const Held& h : *list) {
        if (covers(h.folded, folded) && covers(h.anchor->root, hostPath))
            return h.anchor;
    }
    return nullptr;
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

#include "platform/FolderWatch.h"

#include "platform/NotifyKernel.h"

#include <QList>

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace {

constexpr quint32 NameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
// The watched folder itself goes: removed, moved away, or its file system unmounted.
constexpr quint32 RootGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;
// A folder above the watched one: a name on the watched folder's path that goes, or that another
// folder or link takes, may leave its path naming another folder with no event on the folder.
constexpr quint32 AboveEvents = IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

qint64 nanosecondsOf(const timespec& t)
{
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The folder a host path names now (following links); unknown when there is none.
FileIdentity identityAt(const QByteArray& path)
{
    struct stat st;
    if (::stat(path.constData(), &st) != 0)
        return {};
    return FileIdentity{quint64(st.st_dev), quint64(st.st_ino)};
}

} // namespace

quint32 InotifyMaskOf(const FolderWatchFilter& filter, bool subTree)
{
    quint32 mask = IN_EXCL_UNLINK | IN_DELETE_SELF | IN_MOVE_SELF;
    // Folder events are always needed below a sub-tree, to follow folders made and removed.
    if (filter.fileNames || filter.folderNames || subTree)
        mask |= NameEvents;
    if (filter.lastWrite)
        mask |= IN_MODIFY | IN_ATTRIB;
    if (filter.attributes)
        mask |= IN_ATTRIB;
    return mask;
}

FolderEvent ClassifyFolderEvent(quint32 mask, const QByteArray& name, WatchRole role, const QByteArray& nameOnPath,
                                const FolderWatchFilter& filter, bool subTree)
{
    FolderEvent e;
    if (mask & IN_Q_OVERFLOW) {
        e.kind = FolderEvent::Overflow;
        return e;
    }
    switch (role) {
    case WatchRole::None:
        return e;
    case WatchRole::Above:
        if ((mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) || (!name.isEmpty() && name == nameOnPath))
            e.kind = FolderEvent::PathChanged;
        return e;
    case WatchRole::Root:
        if (mask & RootGone) {
            e.kind = FolderEvent::RootGone;
            return e;
        }
        break;
    case WatchRole::Tree:
        break;
    }
    if (mask & IN_IGNORED) {
        e.kind = FolderEvent::WatchGone;
        return e;
    }
    // Events of a watched folder itself come once more from its parent's watch, with a name;
    // the watched folder's own changes are not changes of its contents.
    if (name.isEmpty())
        return e;
    e.kind = FolderEvent::Entry;
    const bool isDir = (mask & IN_ISDIR) != 0;
    if (!isDir && filter.tracksTimes()) {
        e.forgetTime = (mask & (IN_DELETE | IN_MOVED_FROM)) != 0;
        e.learnTime = (mask & (IN_CREATE | IN_MOVED_TO | IN_MODIFY)) != 0;
    }
    if (mask & NameEvents)
        e.change = isDir ? filter.folderNames : filter.fileNames;
    else if (mask & IN_MODIFY)
        e.change = filter.lastWrite;
    else if (mask & IN_ATTRIB) {
        e.change = filter.attributes;
        e.changeIfMoved = !filter.attributes && filter.lastWrite;
    }
    if (subTree && isDir) {
        e.folderWent = (mask & IN_MOVED_FROM) != 0;
        e.folderCame = (mask & (IN_CREATE | IN_MOVED_TO)) != 0;
    }
    return e;
}

bool FolderWatch::Folder::stillAtPath() const
{
    const FileIdentity now = identityAt(path);
    return now.known() && now == identity;
}

FolderWatch::FolderWatch(const FolderWatchFilter& filter, bool subTree)
    : m_kernel(NotifyKernel::instance()), m_filter(filter), m_subTree(subTree), m_mask(InotifyMaskOf(filter, subTree))
{
}

FolderWatch::~FolderWatch()
{
    if (m_fd >= 0)
        m_kernel.close(m_fd);
}

int FolderWatch::open()
{
    if (m_fd >= 0)
        return 0;
    const int fd = m_kernel.init();
    if (fd < 0)
        return -fd;
    m_fd = fd;
    return 0;
}

int FolderWatch::watch(const QByteArray& path)
{
    if (m_fd < 0)
        return EBADF;
    // While the system's limit leaves no watch even for the folder itself, one call tells so:
    // the tree was counted at the first attempt.
    if (path == m_rootBeyondLimit) {
        const int wd = m_kernel.addWatch(m_fd, path, m_mask | IN_ONLYDIR);
        if (wd == -ENOSPC)
            return ENOSPC;
    }
    clear();
    m_unwatched.clear();
    m_rootBeyondLimit.clear();
    const int err = add(path, true);
    if (err != 0) {
        // What was watched below a folder that is not is of no use; the count of the folders
        // left out stays, to be said.
        clear();
        if (err == ENOSPC)
            m_rootBeyondLimit = path;
        return err;
    }
    watchAbove(path);
    return 0;
}

void FolderWatch::clear()
{
    for (const auto& [wd, folder] : m_folders)
        m_kernel.removeWatch(m_fd, wd);
    m_folders.clear();
    clearAbove();
    m_root = -1;
}

// After the kernel's queue overflowed, the events lost may have made, moved or removed folders
// below the watched one or names on its path: the tree is walked again. A folder without a watch
// gets one, the watches of folders that are gone are dropped, the others are kept as they are.
// Dropping every watch instead would queue an event for each, and with more folders than the
// queue holds overflow it again, for ever. False when the path no longer names the folder.
bool FolderWatch::walkAgain()
{
    Folder* root = folderOf(m_root);
    if (!root || !root->stillAtPath())
        return false;
    const QByteArray path = root->path;
    std::unordered_set<int> seen;
    m_seen = &seen;
    m_unwatched.clear();
    const int err = add(path, true);
    m_seen = nullptr;
    // A walk cut short has not met every folder: its watches stay as they are.
    if (stopping())
        return true;
    for (auto it = m_folders.begin(); it != m_folders.end();) {
        if (seen.count(it->first) == 0) {
            m_kernel.removeWatch(m_fd, it->first);
            it = m_folders.erase(it);
        } else {
            ++it;
        }
    }
    if (err != 0 || folderOf(m_root) == nullptr)
        return false;
    watchAbove(path);
    return true;
}

FolderWatch::Outcome FolderWatch::retryUnwatched()
{
    Outcome outcome;
    if (m_unwatched.isEmpty() || m_root < 0)
        return outcome;
    // One call first: while the limit holds, a tick costs no walk of the tree.
    const int tried = m_kernel.addWatch(m_fd, m_unwatched.first(), m_mask | IN_ONLYDIR | IN_DONT_FOLLOW);
    if (tried == -ENOSPC)
        return outcome;
    const qsizetype before = m_unwatched.size();
    const bool stillThere = walkAgain();
    // The folder tried may have left the tree meanwhile.
    if (tried >= 0 && m_folders.count(tried) == 0 && m_above.count(tried) == 0)
        m_kernel.removeWatch(m_fd, tried);
    if (!stillThere) {
        outcome.lost = true;
        return outcome;
    }
    // The changes in the folders watched now were missed.
    outcome.changed = m_unwatched.size() < before;
    return outcome;
}

// Whether the watched folder's path still names the watched folder. The folders above it are
// watched again when it does (one of them may be another folder now).
bool FolderWatch::pathStillNamesRoot()
{
    const Folder* root = folderOf(m_root);
    if (!root || !root->stillAtPath())
        return false;
    watchAbove(QByteArray(root->path));
    return true;
}

// Drops the watches of `path` and of every folder below it (a folder moved away).
void FolderWatch::removeTree(const QByteArray& path)
{
    const QByteArray below = path + '/';
    for (auto it = m_folders.begin(); it != m_folders.end();) {
        if (it->second.path == path || it->second.path.startsWith(below)) {
            m_kernel.removeWatch(m_fd, it->first);
            it = m_folders.erase(it);
        } else {
            ++it;
        }
    }
    forgetUnwatched(path);
}

void FolderWatch::forgetUnwatched(const QByteArray& path)
{
    const QByteArray below = path + '/';
    m_unwatched.removeIf([&](const QByteArray& p) { return p == path || p.startsWith(below); });
}

FolderWatch::Outcome FolderWatch::mountsChanged()
{
    Outcome outcome;
    if (m_folders.empty())
        return outcome;
    QList<QByteArray> moved;
    for (const auto& [wd, folder] : m_folders) {
        if (folder.stillAtPath())
            continue;
        if (wd == m_root) {
            outcome.lost = true;
            return outcome;
        }
        moved.append(folder.path);
    }
    for (const QByteArray& path : std::as_const(moved)) {
        removeTree(path);
        addTree(path);
    }
    outcome.changed = !moved.isEmpty();
    return outcome;
}

FolderWatch::Folder* FolderWatch::folderOf(int wd)
{
    const auto it = m_folders.find(wd);
    return it == m_folders.end() ? nullptr : &it->second;
}

WatchRole FolderWatch::roleOf(int wd) const
{
    if (m_above.count(wd) != 0)
        return WatchRole::Above;
    if (wd == m_root)
        return WatchRole::Root;
    return m_folders.count(wd) != 0 ? WatchRole::Tree : WatchRole::None;
}

// Whether a change of the file's attributes moved its last-write time; the time is kept.
bool FolderWatch::lastWriteMoved(Folder& folder, const QByteArray& name, bool isDir)
{
    struct stat st;
    if (::lstat((folder.path + '/' + name).constData(), &st) != 0)
        return false;
    const qint64 lastWrite = nanosecondsOf(st.st_mtim);
    if (m_filter.tracksTimes() && !isDir) {
        const auto it = folder.lastWrites.find(name);
        if (it != folder.lastWrites.end()) {
            const bool moved = *it != lastWrite;
            *it = lastWrite;
            return moved;
        }
        folder.lastWrites.insert(name, lastWrite);
    }
    // A folder, or a file not seen before: a `touch` moves the last-write time to now together
    // with the change time, a change of permissions or owner only the change time.
    return std::llabs(qint64(st.st_mtim.tv_sec) - qint64(st.st_ctim.tv_sec)) <= 1;
}

void FolderWatch::learnTime(Folder& folder, const QByteArray& name)
{
    struct stat st;
    if (::lstat((folder.path + '/' + name).constData(), &st) == 0)
        folder.lastWrites.insert(name, nanosecondsOf(st.st_mtim));
}

// Watches each folder above `path` for the next name on the path (links on the path are
// followed, as the path is). Without such a watch the path still works, it is only not
// followed: a failure is left unsaid.
void FolderWatch::watchAbove(const QByteArray& path)
{
    // A folder watched above already keeps its watch (the kernel gives its descriptor again), so
    // that watching the path again queues no event for the watches it keeps.
    std::unordered_map<int, QByteArray> above;
    QByteArray below = path;
    while (below.size() > 1 && below.endsWith('/'))
        below.chop(1);
    for (qsizetype slash = below.lastIndexOf('/'); slash >= 0 && slash + 1 < below.size();
         slash = slash > 0 ? below.lastIndexOf('/', slash - 1) : -1) {
        const QByteArray folder = slash == 0 ? QByteArrayLiteral("/") : below.left(slash);
        const qsizetype end = below.indexOf('/', slash + 1);
        const QByteArray name = below.mid(slash + 1, end < 0 ? -1 : end - slash - 1);
        // Added to any watch the folder has already (a link that leads back above itself).
        const int wd = m_kernel.addWatch(m_fd, folder, AboveEvents | IN_MASK_ADD);
        if (wd >= 0 && m_folders.count(wd) == 0)
            above[wd] = name;
    }
    for (const auto& [wd, name] : m_above) {
        if (above.count(wd) == 0)
            m_kernel.removeWatch(m_fd, wd);
    }
    m_above = std::move(above);
}

void FolderWatch::clearAbove()
{
    for (const auto& [wd, name] : m_above)
        m_kernel.removeWatch(m_fd, wd);
    m_above.clear();
}

int FolderWatch::add(const QByteArray& path, bool isRoot)
{
    if (stopping())
        return ECANCELED;
    const quint32 follow = isRoot ? 0 : IN_DONT_FOLLOW;
    const int wd = m_kernel.addWatch(m_fd, path, m_mask | IN_ONLYDIR | follow);
    // Beyond the system's limit of watches the folder is left out, and its tree is still walked
    // to count the folders left out.
    if (wd < 0 && wd != -ENOSPC)
        return -wd;
    Folder* folder = nullptr;
    if (wd >= 0) {
        // A folder watched already (walked again) keeps its descriptor.
        folder = &m_folders[wd];
        folder->path = path;
        folder->identity = identityAt(path);
        folder->lastWrites.clear();
        if (isRoot)
            m_root = wd;
        if (m_seen)
            m_seen->insert(wd);
    } else {
        m_unwatched.append(path);
    }
    const int result = wd < 0 ? ENOSPC : 0;
    const bool trackTimes = folder && m_filter.tracksTimes();
    if (!m_subTree && !trackTimes)
        return result;
    const int dirFd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (isRoot ? 0 : O_NOFOLLOW));
    DIR* dir = dirFd < 0 ? nullptr : ::fdopendir(dirFd);
    if (!dir) {
        if (dirFd >= 0)
            ::close(dirFd);
        return result;
    }
    // The sub-folders are watched after the listing is closed: one open folder at a time,
    // however deep the tree.
    QList<QByteArray> children;
    while (const dirent* e = ::readdir(dir)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        bool isDir = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN || (trackTimes && !isDir)) {
            struct stat child;
            if (::fstatat(dirFd, n, &child, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            isDir = S_ISDIR(child.st_mode);
            if (trackTimes && !isDir)
                folder->lastWrites.insert(QByteArray(n), nanosecondsOf(child.st_mtim));
        }
        if (isDir && m_subTree)
            children.append(path + '/' + n);
    }
    ::closedir(dir);
    for (const QByteArray& child : std::as_const(children))
        addTree(child);
    return stopping() ? ECANCELED : result;
}

FolderWatch::Outcome FolderWatch::readEvents(const IgnoreName& ignore)
{
    alignas(inotify_event) char buffer[16 * 1024];
    Outcome outcome;
    if (m_fd < 0)
        return outcome;
    const ssize_t n = m_kernel.read(m_fd, buffer, sizeof buffer);
    if (n == 0 || n == -EAGAIN || n == -EINTR)
        return outcome;
    if (n < 0) {
        // The events the kernel held for this read may be lost, as in an overflow.
        outcome.readError = int(-n);
        outcome.changed = true;
        outcome.lost = !walkAgain();
        return outcome;
    }
    bool overflowed = false;
    bool pathChanged = false;
    bool gone = false;
    bool watchFreed = false;
    for (ssize_t off = 0; off < n && !gone;) {
        const auto* raw = reinterpret_cast<const inotify_event*>(buffer + off);
        off += ssize_t(sizeof(inotify_event) + raw->len);
        const QByteArray name = raw->len > 0 ? QByteArray(raw->name) : QByteArray();
        const WatchRole role = roleOf(raw->wd);
        const auto above = m_above.find(raw->wd);
        const FolderEvent e = ClassifyFolderEvent(
            raw->mask, name, role, above == m_above.end() ? QByteArray() : above->second, m_filter, m_subTree);
        switch (e.kind) {
        case FolderEvent::Ignore:
            continue;
        case FolderEvent::Overflow:
            overflowed = outcome.changed = true;
            continue;
        case FolderEvent::RootGone:
            gone = true;
            continue;
        case FolderEvent::PathChanged:
            pathChanged = true;
            continue;
        case FolderEvent::WatchGone:
            watchFreed = m_folders.erase(raw->wd) != 0 || watchFreed;
            continue;
        case FolderEvent::Entry:
            break;
        }
        Folder* folder = folderOf(raw->wd);
        // The copy pipeline's temporary files come and go during every copy; only the rename
        // onto the real name is a change. The program's own files never are.
        if (!folder || (ignore && ignore(folder->identity, name)))
            continue;
        if (e.forgetTime)
            folder->lastWrites.remove(name);
        if (e.learnTime)
            learnTime(*folder, name);
        if (e.change || (e.changeIfMoved && lastWriteMoved(*folder, name, (raw->mask & IN_ISDIR) != 0)))
            outcome.changed = true;
        // A sub-folder removed takes its watch with it; one that the limit left out is no
        // longer to be watched (a try of it would only walk the tree again).
        if (m_subTree && (raw->mask & (IN_DELETE | IN_ISDIR)) == (IN_DELETE | IN_ISDIR) && !m_unwatched.isEmpty())
            forgetUnwatched(folder->path + '/' + name);
        if (e.folderWent || e.folderCame) {
            const QByteArray path = folder->path + '/' + name;
            if (e.folderWent) {
                removeTree(path);
                watchFreed = true;
            }
            if (e.folderCame)
                addTree(path);
        }
    }
    // Events were lost, of folders made or of names on the path among them: the folder the path
    // names now is watched again with its whole tree.
    if (!gone && overflowed)
        gone = !walkAgain();
    else if (!gone && pathChanged)
        gone = !pathStillNamesRoot();
    // The watches of folders removed or moved away are free for the folders the limit left
    // out. Taken now, they join the change of this batch in one run; at the next tick they
    // would start another after the run this batch starts.
    if (!gone && !overflowed && watchFreed && !m_unwatched.isEmpty()) {
        const Outcome retried = retryUnwatched();
        gone = retried.lost;
        outcome.changed = outcome.changed || retried.changed;
    }
    outcome.lost = gone;
    return outcome;
}

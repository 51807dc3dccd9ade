#include "mainwindow/NotifyThread.h"

#include "foundation/PathServices.h"
#include "foundation/Problems.h"
#include "mainwindow/AutomationRules.h"
#include "platform/DriveTable.h"
#include "platform/FileSystem.h"
#include "platform/HostFile.h"
#include "platform/TextFile.h"
#include "platform/WinError.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

std::atomic<bool> NotifyHit{false};
QMutex NotifyCS;
std::vector<std::unique_ptr<TNotifyThread>> NotifyList;

namespace {

constexpr quint32 NameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
// The watched folder itself goes: removed, moved away, or its file system unmounted.
constexpr quint32 RootGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;
// A folder above the watched one: a name on the watched folder's path that goes, or that another
// folder or link takes, may leave its path naming another folder with no event on the folder.
constexpr quint32 AboveEvents = IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// The kernel's limit on watches is reported once per program, not once per folder.
std::atomic<bool> watchLimitReported{false};

void setHit()
{
    QMutexLocker lock(&NotifyCS);
    NotifyHit = true;
}

qint64 nanosecondsOf(const timespec& t)
{
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// How long the look for a folder that went waits for its drive to answer: the look is made on
// the user-interface thread.
constexpr int ProbeMs = 1000;

// The host folder of a watched Windows folder, looked up on the user-interface thread. A volume
// that is not mounted leaves its bare mount point behind: that folder is not the drive.
quint32 resolveFolder(const QString& directory, QByteArray& host)
{
    const QString drive = ExtractFileDrive(directory);
    const DriveTable& table = DriveTable::instance();
    if (table.find(drive) && !table.isReady(drive, ProbeMs))
        return WinError::NotReady;
    QString hostPath;
    const quint32 code = FileSystem::toHostPath(directory, hostPath, false);
    if (code == 0)
        host = QFile::encodeName(hostPath);
    return code;
}

// The folder a host path names now (following links); unknown when there is none.
FileIdentity identityAt(const QByteArray& path)
{
    struct stat st;
    if (::stat(path.constData(), &st) != 0)
        return {};
    return FileIdentity{quint64(st.st_dev), quint64(st.st_ino)};
}

struct Folder
{
    QByteArray path;
    FileIdentity identity;
    // The last-write times of the files in it, by name, when the monitor tells a new last-write
    // time from a change of permissions or owner.
    QHash<QByteArray, qint64> lastWrites;

    // Whether its path still names it.
    bool stillAtPath() const
    {
        const FileIdentity now = identityAt(path);
        return now.known() && now == identity;
    }
};

// One watcher's inotify instance: the watched folders by watch descriptor.
class Watches
{
public:
    Watches(int fd, quint32 mask, bool subTree, bool trackTimes)
        : m_fd(fd), m_mask(mask), m_subTree(subTree), m_trackTimes(trackTimes)
    {
    }

    // Watches the folder `path` (a link in its place is followed, the folder named is what
    // counts) and, for a sub-tree, every folder below it (links below it are never followed, as
    // the scan never descends them). 0, or the errno when even `path` could not be watched.
    int addRoot(const QByteArray& path)
    {
        clear();
        const int err = add(path, true);
        if (err == 0)
            watchAbove(path);
        return err;
    }

    // Watches the watched folder's path again with its whole tree: after the kernel's queue
    // overflowed, folders made meanwhile are not known. 0, or the errno as addRoot gives it.
    int rewatch()
    {
        const Folder* root = folderOf(m_root);
        return root ? addRoot(QByteArray(root->path)) : ENOENT;
    }

    // Drops every watch.
    void clear()
    {
        for (const auto& [wd, folder] : m_folders)
            ::inotify_rm_watch(m_fd, wd);
        m_folders.clear();
        clearAbove();
        m_root = -1;
        m_full = false;
    }

    // Whether the event of a folder above the watched one may have changed what the watched
    // folder's path names: a name on the path went or was replaced, or the folder above went.
    bool touchesPath(const inotify_event& e) const
    {
        const auto it = m_above.find(e.wd);
        if (it == m_above.end())
            return false;
        if (e.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED))
            return true;
        return e.len > 0 && it->second == e.name;
    }
    bool isAbove(int wd) const { return m_above.count(wd) != 0; }

    // Whether the watched folder's path still names the watched folder. The folders above it are
    // watched again when it does (one of them may be another folder now).
    bool pathStillNamesRoot()
    {
        const Folder* root = folderOf(m_root);
        if (!root || !root->stillAtPath())
            return false;
        watchAbove(QByteArray(root->path));
        return true;
    }

    // Drops the watches of `path` and of every folder below it (a folder moved away).
    void removeTree(const QByteArray& path)
    {
        const QByteArray below = path + '/';
        for (auto it = m_folders.begin(); it != m_folders.end();) {
            if (it->second.path == path || it->second.path.startsWith(below)) {
                ::inotify_rm_watch(m_fd, it->first);
                it = m_folders.erase(it);
            } else {
                ++it;
            }
        }
    }

    void addTree(const QByteArray& path) { (void)add(path, false); }

    // After the mount table changed: false when the watched folder is no longer the folder at
    // its path (another file system was mounted on it, or taken from it). A folder below it
    // that changed so is watched again; `changed` says whether one did.
    bool stillThere(bool& changed)
    {
        QList<QByteArray> moved;
        for (const auto& [wd, folder] : m_folders) {
            if (folder.stillAtPath())
                continue;
            if (wd == m_root)
                return false;
            moved.append(folder.path);
        }
        for (const QByteArray& path : std::as_const(moved)) {
            removeTree(path);
            addTree(path);
        }
        changed = !moved.isEmpty();
        return true;
    }

    void forget(int wd) { m_folders.erase(wd); }
    bool isRoot(int wd) const { return wd == m_root; }
    bool empty() const { return m_folders.empty(); }
    int count() const { return int(m_folders.size()); }
    Folder* folderOf(int wd)
    {
        const auto it = m_folders.find(wd);
        return it == m_folders.end() ? nullptr : &it->second;
    }

    // Whether a change of the file's attributes moved its last-write time; the time is kept.
    bool lastWriteMoved(Folder& folder, const QByteArray& name, bool isDir)
    {
        struct stat st;
        if (::lstat((folder.path + '/' + name).constData(), &st) != 0)
            return false;
        const qint64 lastWrite = nanosecondsOf(st.st_mtim);
        if (m_trackTimes && !isDir) {
            const auto it = folder.lastWrites.find(name);
            if (it != folder.lastWrites.end()) {
                const bool moved = *it != lastWrite;
                *it = lastWrite;
                return moved;
            }
            folder.lastWrites.insert(name, lastWrite);
        }
        // A folder, or a file not seen before: a `touch` moves the last-write time to now
        // together with the change time, a change of permissions or owner only the change time.
        return std::llabs(qint64(st.st_mtim.tv_sec) - qint64(st.st_ctim.tv_sec)) <= 1;
    }

    // Keeps the last-write time of a file written (a new last-write time set alone comes as a
    // write too) or moved in, and forgets that of a file that went.
    void noteFile(Folder& folder, const QByteArray& name, quint32 mask)
    {
        if (!m_trackTimes)
            return;
        if (mask & (IN_DELETE | IN_MOVED_FROM)) {
            folder.lastWrites.remove(name);
        } else if (mask & (IN_MOVED_TO | IN_MODIFY)) {
            struct stat st;
            if (::lstat((folder.path + '/' + name).constData(), &st) == 0)
                folder.lastWrites.insert(name, nanosecondsOf(st.st_mtim));
        }
    }

private:
    // Watches each folder above `path` for the next name on the path (links on the path are
    // followed, as the path is). Without such a watch the path still works, it is only not
    // followed: a failure is left unsaid.
    void watchAbove(const QByteArray& path)
    {
        clearAbove();
        QByteArray below = path;
        while (below.size() > 1 && below.endsWith('/'))
            below.chop(1);
        for (qsizetype slash = below.lastIndexOf('/'); slash >= 0 && slash + 1 < below.size();
             slash = slash > 0 ? below.lastIndexOf('/', slash - 1) : -1) {
            const QByteArray above = slash == 0 ? QByteArrayLiteral("/") : below.left(slash);
            const qsizetype end = below.indexOf('/', slash + 1);
            const QByteArray name = below.mid(slash + 1, end < 0 ? -1 : end - slash - 1);
            // Added to any watch the folder has already (a link that leads back above itself).
            const int wd = ::inotify_add_watch(m_fd, above.constData(), AboveEvents | IN_MASK_ADD);
            if (wd >= 0 && m_folders.count(wd) == 0)
                m_above[wd] = name;
        }
    }

    void clearAbove()
    {
        for (const auto& [wd, name] : m_above)
            ::inotify_rm_watch(m_fd, wd);
        m_above.clear();
    }

    int add(const QByteArray& path, bool isRoot)
    {
        const quint32 follow = isRoot ? 0 : IN_DONT_FOLLOW;
        const int wd = ::inotify_add_watch(m_fd, path.constData(), m_mask | IN_ONLYDIR | follow);
        if (wd < 0) {
            const int err = errno;
            if (err == ENOSPC && !watchLimitReported.exchange(true))
                qWarning("Change monitor: the system's limit of watched folders is reached; "
                         "folders from %s on are not watched.",
                         path.constData());
            m_full = m_full || err == ENOSPC;
            return err;
        }
        Folder& folder = m_folders[wd];
        folder.path = path;
        folder.identity = identityAt(path);
        folder.lastWrites.clear();
        if (isRoot)
            m_root = wd;
        if ((!m_subTree && !m_trackTimes) || m_full)
            return 0;
        const int dirFd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* dir = dirFd < 0 ? nullptr : ::fdopendir(dirFd);
        if (!dir) {
            if (dirFd >= 0)
                ::close(dirFd);
            return 0;
        }
        // The sub-folders are watched after the listing is closed: one open folder at a time,
        // however deep the tree.
        QList<QByteArray> children;
        while (const dirent* e = ::readdir(dir)) {
            const char* n = e->d_name;
            if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
                continue;
            bool isDir = e->d_type == DT_DIR;
            if (e->d_type == DT_UNKNOWN || (m_trackTimes && !isDir)) {
                struct stat child;
                if (::fstatat(dirFd, n, &child, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                isDir = S_ISDIR(child.st_mode);
                if (m_trackTimes && !isDir)
                    folder.lastWrites.insert(QByteArray(n), nanosecondsOf(child.st_mtim));
            }
            if (isDir && m_subTree)
                children.append(path + '/' + n);
        }
        ::closedir(dir);
        for (const QByteArray& child : std::as_const(children)) {
            if (m_full)
                break;
            addTree(child);
        }
        return 0;
    }

    int m_fd;
    quint32 m_mask;
    bool m_subTree;
    bool m_trackTimes;
    bool m_full = false;
    int m_root = -1;
    std::unordered_map<int, Folder> m_folders;
    // The folders above the watched one, with the next name on its path.
    std::unordered_map<int, QByteArray> m_above;
};

bool isOwn(const std::vector<cOwnFile>& own, const Folder& folder, const QByteArray& name)
{
    for (const cOwnFile& f : own) {
        if (f.folder == folder.identity && f.name == name)
            return true;
    }
    // The temporary file through which the program rewrites one of its files.
    return TextFile::isOwnTemporary(name);
}

} // namespace

quint32 InotifyMaskOf(quint32 notifyFilter)
{
    quint32 mask = 0;
    if (notifyFilter & (NotifyFilter::FileName | NotifyFilter::DirName))
        mask |= NameEvents;
    if (notifyFilter & NotifyFilter::LastWrite)
        mask |= IN_MODIFY | IN_ATTRIB;
    if (notifyFilter & (NotifyFilter::Attributes | NotifyFilter::Security))
        mask |= IN_ATTRIB;
    return mask;
}

std::vector<cOwnFile> OwnFilesOf(const QStringList& winPaths)
{
    std::vector<cOwnFile> files;
    for (const QString& winPath : winPaths) {
        QString host;
        if (winPath.isEmpty() || FileSystem::toHostPath(winPath, host, true) != 0)
            continue;
        const qsizetype slash = host.lastIndexOf(u'/');
        const QByteArray folder = QFile::encodeName(slash <= 0 ? QStringLiteral("/") : host.left(slash));
        const FileIdentity identity = identityAt(folder);
        if (!identity.known())
            continue;
        files.push_back({identity, QFile::encodeName(host.mid(slash + 1))});
    }
    return files;
}

TNotifyThread::TNotifyThread(const QString& ADirectory, bool ASubTree, quint32 ANotifyFilter)
    : m_directory(ADirectory), m_subTree(ASubTree), m_filter(ANotifyFilter)
{
    m_killEvent = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Resolved here, on the caller's thread: the drive table and its name cache belong to the
    // user-interface thread. A folder that cannot be found now is looked for again by keepArmed.
    (void)resolveFolder(m_directory, m_pending);
    m_foundAtStart = !m_pending.isEmpty();
    start(QThread::LowestPriority);
}

TNotifyThread::~TNotifyThread()
{
    {
        QMutexLocker lock(&m_lock);
        m_stopping = true;
    }
    wake();
    wait();
    if (m_killEvent >= 0)
        ::close(m_killEvent);
}

void TNotifyThread::wake()
{
    if (m_killEvent >= 0) {
        const quint64 one = 1;
        (void)!::write(m_killEvent, &one, sizeof one);
    }
}

void TNotifyThread::armed(int err)
{
    QMutexLocker lock(&m_lock);
    m_trying = false;
    m_watching = err == 0;
    m_failure = err;
    if (err == 0)
        m_reported = false;
    m_triedCondition.wakeAll();
}

void TNotifyThread::lost()
{
    QMutexLocker lock(&m_lock);
    m_watching = false;
    m_failure = 0;
    m_reported = false;
}

bool TNotifyThread::waitUntilWatching()
{
    QMutexLocker lock(&m_lock);
    while ((m_trying || !m_pending.isEmpty()) && !isFinished())
        m_triedCondition.wait(&m_lock, 100);
    return m_watching;
}

QString TNotifyThread::keepArmed()
{
    QMutexLocker lock(&m_lock);
    if (m_watching || m_trying || !m_pending.isEmpty())
        return QString();
    // A drive that was slow to answer is asked less often, so that a dead network mount does
    // not hold the windows up at every tick.
    if (m_ticksToSkip > 0) {
        --m_ticksToSkip;
        return QString();
    }
    lock.unlock();
    QElapsedTimer looking;
    looking.start();
    QByteArray host;
    quint32 code = resolveFolder(m_directory, host);
    const qint64 elapsed = looking.elapsed();
    lock.relock();
    m_ticksToSkip = int(qMin<qint64>(elapsed / 100, 30));
    if (code == 0 && !isFinished()) {
        m_pending = host;
        wake();
    }
    // A folder that is there but could not be watched (no access, no watches left): the thread
    // tries again, and its last failure is what is said.
    if (code == 0 && (m_failure != 0 || isFinished()))
        code = WinError::fromErrno(m_failure != 0 ? m_failure : EBADF, WinError::Missing::Path);
    if (code == 0 || m_reported)
        return QString();
    m_reported = true;
    return QStringLiteral("The change monitor cannot watch \"%1\" and waits for it: %2")
        .arg(m_directory, GetErrorMessage(code));
}

void TNotifyThread::setOwnFiles(const std::vector<cOwnFile>& files)
{
    QMutexLocker lock(&m_lock);
    if (files == m_ownFiles)
        return;
    m_ownFiles = files;
    ++m_ownGeneration;
}

void TNotifyThread::run()
{
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    const int initError = errno;
    if (fd < 0 || m_killEvent < 0) {
        {
            QMutexLocker lock(&m_lock);
            m_pending.clear();
        }
        armed(fd < 0 ? initError : EBADF);
        if (fd >= 0)
            ::close(fd);
        return;
    }
    // A change of the mount table marks this descriptor: a file system mounted on the watched
    // folder, or taken from under it, makes it another folder.
    const int mounts = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    // Folder events are always needed below a sub-tree, to follow folders made and removed.
    quint32 mask = InotifyMaskOf(m_filter) | IN_EXCL_UNLINK | IN_DELETE_SELF | IN_MOVE_SELF;
    if (m_subTree)
        mask |= NameEvents;
    // With the attributes in the filter every attribute change counts; without them only a new
    // last-write time does, told by the time each file had before.
    const bool trackTimes = (m_filter & NotifyFilter::LastWrite) != 0 &&
                            (m_filter & (NotifyFilter::Attributes | NotifyFilter::Security)) == 0;
    Watches watches(fd, mask, m_subTree, trackTimes);
    // The folder found when the watcher was made; any later one is a folder that came back.
    bool firstAttempt = m_foundAtStart;
    std::vector<cOwnFile> own;
    quint64 ownGeneration = 0;

    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        QByteArray folderToWatch;
        {
            QMutexLocker lock(&m_lock);
            if (m_stopping)
                break;
            folderToWatch = std::exchange(m_pending, QByteArray());
            m_trying = !folderToWatch.isEmpty();
        }
        if (!folderToWatch.isEmpty()) {
            const int err = watches.addRoot(folderToWatch);
            // A folder that comes back (or comes at last) has other contents than before.
            if (err == 0 && !firstAttempt)
                setHit();
            firstAttempt = false;
            m_watchCount = watches.count();
            armed(err);
        }
        pollfd fds[3] = {{fd, POLLIN, 0}, {m_killEvent, POLLIN, 0}, {mounts, POLLPRI, 0}};
        if (::poll(fds, mounts >= 0 ? 3 : 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents != 0) {
            quint64 count = 0;
            (void)!::read(m_killEvent, &count, sizeof count);
            continue;
        }
        if ((fds[2].revents & (POLLPRI | POLLERR)) != 0 && !watches.empty()) {
            bool changed = false;
            if (!watches.stillThere(changed)) {
                watches.clear();
                lost();
            } else if (changed) {
                setHit();
            }
            m_watchCount = watches.count();
        }
        if ((fds[0].revents & POLLIN) == 0)
            continue;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            continue;
        {
            QMutexLocker lock(&m_lock);
            if (ownGeneration != m_ownGeneration) {
                own = m_ownFiles;
                ownGeneration = m_ownGeneration;
            }
        }
        bool hit = false;
        bool gone = false;
        bool overflowed = false;
        bool pathTouched = false;
        for (ssize_t off = 0; off < n && !gone;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + off);
            off += ssize_t(sizeof(inotify_event) + e->len);
            if (e->mask & IN_Q_OVERFLOW) {
                hit = overflowed = true;
                continue;
            }
            if (watches.isRoot(e->wd) && (e->mask & RootGone)) {
                gone = true;
                continue;
            }
            if (watches.isAbove(e->wd)) {
                pathTouched = pathTouched || watches.touchesPath(*e);
                continue;
            }
            if (e->mask & IN_IGNORED) {
                watches.forget(e->wd);
                continue;
            }
            Folder* folder = watches.folderOf(e->wd);
            if (!folder)
                continue;
            // Events of a watched folder itself come once more from its parent's watch, with a
            // name; the watched folder's own changes are not changes of its contents.
            if (e->len == 0 || e->name[0] == 0)
                continue;
            const QByteArray name(e->name);
            // The copy pipeline's temporary files come and go during every copy; only the
            // rename onto the real name is a change. The program's own files never are.
            if (HostFile::isTemporaryName(QFile::decodeName(name)) || isOwn(own, *folder, name))
                continue;
            const bool isDir = (e->mask & IN_ISDIR) != 0;
            if (!isDir)
                watches.noteFile(*folder, name, e->mask);
            if (e->mask & NameEvents) {
                hit = hit || (m_filter & (isDir ? NotifyFilter::DirName : NotifyFilter::FileName)) != 0;
            } else if (e->mask & IN_MODIFY) {
                hit = hit || (m_filter & NotifyFilter::LastWrite) != 0;
            } else if (e->mask & IN_ATTRIB) {
                if (m_filter & (NotifyFilter::Attributes | NotifyFilter::Security))
                    hit = true;
                else if ((m_filter & NotifyFilter::LastWrite) && watches.lastWriteMoved(*folder, name, isDir))
                    hit = true;
            }
            if (m_subTree && isDir) {
                const QByteArray path = folder->path + '/' + name;
                if (e->mask & IN_MOVED_FROM)
                    watches.removeTree(path);
                if (e->mask & (IN_CREATE | IN_MOVED_TO))
                    watches.addTree(path);
            }
        }
        // Events were lost, of folders made or of names on the path among them: the folder the
        // path names now is watched again with its whole tree.
        if (!gone && overflowed)
            gone = watches.rewatch() != 0;
        else if (!gone && pathTouched)
            gone = !watches.pathStillNamesRoot();
        if (gone) {
            watches.clear();
            lost();
        }
        if (hit)
            setHit();
        m_watchCount = watches.count();
        // Counted after the hit is set: whoever sees the count sees the hit of those events.
        m_readCount.fetch_add(1);
    }
    if (mounts >= 0)
        ::close(mounts);
    ::close(fd);
}

#include "mainwindow/NotifyThread.h"

#include "mainwindow/AutomationRules.h"
#include "platform/FileSystem.h"
#include "platform/HostFile.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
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

// The kernel's limit on watches is reported once per program, not once per folder.
std::atomic<bool> watchLimitReported{false};

void setHit()
{
    QMutexLocker lock(&NotifyCS);
    NotifyHit = true;
}

// A `touch` moves the last-write time to now together with the change time; a change of
// permissions or owner moves only the change time.
bool lastWriteMoved(const QByteArray& path)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return false;
    return std::llabs(qint64(st.st_mtim.tv_sec) - qint64(st.st_ctim.tv_sec)) <= 1;
}

// One watcher's inotify instance: the watched folders by watch descriptor.
class Watches
{
public:
    Watches(int fd, quint32 mask, bool subTree) : m_fd(fd), m_mask(mask), m_subTree(subTree) {}

    // Watches `path` and, for a sub-tree, every folder below it (links below it are never
    // followed, as the scan never descends them). False when even `path` could not be watched.
    bool addTree(const QByteArray& path, bool isRoot = false)
    {
        const quint32 follow = isRoot ? 0 : IN_DONT_FOLLOW;
        const int wd = ::inotify_add_watch(m_fd, path.constData(), m_mask | IN_ONLYDIR | follow);
        if (wd < 0) {
            if (errno == ENOSPC && !watchLimitReported.exchange(true))
                qWarning("Change monitor: the system's limit of watched folders is reached; "
                         "folders from %s on are not watched.",
                         path.constData());
            m_full = m_full || errno == ENOSPC;
            return false;
        }
        m_paths[wd] = path;
        if (!m_subTree || m_full)
            return true;
        DIR* dir = ::opendir(path.constData());
        if (!dir)
            return true;
        while (const dirent* e = ::readdir(dir)) {
            const char* n = e->d_name;
            if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
                continue;
            const QByteArray child = path + '/' + n;
            bool isDir = e->d_type == DT_DIR;
            if (e->d_type == DT_UNKNOWN) {
                struct stat st;
                isDir = ::lstat(child.constData(), &st) == 0 && S_ISDIR(st.st_mode);
            }
            if (isDir)
                addTree(child);
            if (m_full)
                break;
        }
        ::closedir(dir);
        return true;
    }

    // Drops the watches of `path` and of every folder below it (a folder moved away).
    void removeTree(const QByteArray& path)
    {
        const QByteArray below = path + '/';
        for (auto it = m_paths.begin(); it != m_paths.end();) {
            if (it->second == path || it->second.startsWith(below)) {
                ::inotify_rm_watch(m_fd, it->first);
                it = m_paths.erase(it);
            } else {
                ++it;
            }
        }
    }

    void forget(int wd) { m_paths.erase(wd); }
    bool empty() const { return m_paths.empty(); }
    int count() const { return int(m_paths.size()); }
    const QByteArray* pathOf(int wd) const
    {
        const auto it = m_paths.find(wd);
        return it == m_paths.end() ? nullptr : &it->second;
    }

private:
    int m_fd;
    quint32 m_mask;
    bool m_subTree;
    bool m_full = false;
    std::unordered_map<int, QByteArray> m_paths;
};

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

TNotifyThread::TNotifyThread(const QString& ADirectory, bool ASubTree, quint32 ANotifyFilter)
    : m_directory(ADirectory), m_subTree(ASubTree), m_filter(ANotifyFilter)
{
    m_killEvent = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Resolved here, on the caller's thread: the drive table and its name cache belong to the
    // user-interface thread. A folder that cannot be found leaves the path empty.
    if (FileSystem::toHostPath(m_directory, m_hostPath, false) != 0)
        m_hostPath.clear();
    start(QThread::LowestPriority);
}

TNotifyThread::~TNotifyThread()
{
    if (m_killEvent >= 0) {
        const quint64 one = 1;
        (void)!::write(m_killEvent, &one, sizeof one);
    }
    wait();
    if (m_killEvent >= 0)
        ::close(m_killEvent);
}

void TNotifyThread::announce(bool watching)
{
    QMutexLocker lock(&m_startLock);
    m_started = true;
    m_watching = watching;
    m_startedCondition.wakeAll();
}

bool TNotifyThread::waitUntilWatching()
{
    QMutexLocker lock(&m_startLock);
    while (!m_started)
        m_startedCondition.wait(&m_startLock);
    return m_watching;
}

void TNotifyThread::run()
{
    const int fd = m_hostPath.isEmpty() ? -1 : ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0 || m_killEvent < 0) {
        if (fd >= 0)
            ::close(fd);
        announce(false);
        return;
    }
    // Folder events are always needed below a sub-tree, to follow folders made and removed.
    quint32 mask = InotifyMaskOf(m_filter);
    if (m_subTree)
        mask |= NameEvents;
    Watches watches(fd, mask | IN_EXCL_UNLINK, m_subTree);
    if (!watches.addTree(QFile::encodeName(m_hostPath), true)) {
        // A folder that cannot be watched (missing, no access) ends its watcher silently.
        ::close(fd);
        announce(false);
        return;
    }
    m_watchCount = watches.count();
    announce(true);

    alignas(inotify_event) char buffer[16 * 1024];
    pollfd fds[2] = {{fd, POLLIN, 0}, {m_killEvent, POLLIN, 0}};
    while (!watches.empty()) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents != 0)
            break;
        if ((fds[0].revents & POLLIN) == 0)
            continue;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            continue;
        bool hit = false;
        for (ssize_t off = 0; off < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + off);
            off += ssize_t(sizeof(inotify_event) + e->len);
            if (e->mask & IN_Q_OVERFLOW) {
                hit = true;
                continue;
            }
            if (e->mask & IN_IGNORED) {
                watches.forget(e->wd);
                continue;
            }
            const QByteArray* folder = watches.pathOf(e->wd);
            if (!folder)
                continue;
            // Events of a watched folder itself come once more from its parent's watch, with a
            // name; the watched folder's own changes are not changes of its contents.
            if (e->len == 0 || e->name[0] == 0)
                continue;
            const QByteArray name(e->name);
            // The copy pipeline's temporary files come and go during every copy; only the
            // rename onto the real name is a change.
            if (HostFile::isTemporaryName(QFile::decodeName(name)))
                continue;
            const bool isDir = (e->mask & IN_ISDIR) != 0;
            const QByteArray path = *folder + '/' + name;
            if (m_subTree && isDir) {
                if (e->mask & IN_MOVED_FROM)
                    watches.removeTree(path);
                if (e->mask & (IN_CREATE | IN_MOVED_TO))
                    watches.addTree(path);
            }
            if (e->mask & NameEvents) {
                hit = hit || (m_filter & (isDir ? NotifyFilter::DirName : NotifyFilter::FileName)) != 0;
            } else if (e->mask & IN_MODIFY) {
                hit = hit || (m_filter & NotifyFilter::LastWrite) != 0;
            } else if (e->mask & IN_ATTRIB) {
                if (m_filter & (NotifyFilter::Attributes | NotifyFilter::Security))
                    hit = true;
                else if ((m_filter & NotifyFilter::LastWrite) && lastWriteMoved(path))
                    hit = true;
            }
        }
        if (hit)
            setHit();
        m_watchCount = watches.count();
        // Counted after the hit is set: whoever sees the count sees the hit of those events.
        m_readCount.fetch_add(1);
    }
    ::close(fd);
}

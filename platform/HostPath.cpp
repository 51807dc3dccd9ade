#include "platform/HostPath.h"

#include "platform/RunFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace HostPath {

namespace {

// A name that the conversion of a whole path would only append to its folder: no separator,
// no control character, not "." or "..", no trailing dot (which it drops).
bool plainName(QStringView name)
{
    if (name.isEmpty() || name.back() == u'.')
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c == u'/')
            return false;
    }
    return true;
}

// A folder this thread converted, while the drive table stays as it was then.
struct ConvertedFolder
{
    quint64 generation = 0;
    bool valid = false;
    QString winFolder; // with its trailing backslash
    QByteArray hostFolder;
};

} // namespace

quint32 encode(const QString& winPath, QByteArray& hostPath)
{
    const DriveTable& table = DriveTable::instance();
    // The paths of a run come folder by folder, a copy's source and target in turn: the host
    // forms of the last two folders converted on this thread are used again for the folder
    // itself (the path ends in a backslash) and for a plain name in it.
    thread_local ConvertedFolder recent[2];
    thread_local int older = 0;
    const qsizetype slash = winPath.lastIndexOf(u'\\');
    const QStringView name = QStringView(winPath).sliced(slash + 1);
    if (slash > 0 && (name.isEmpty() || plainName(name))) {
        const QStringView folder = QStringView(winPath).first(slash + 1);
        const quint64 generation = table.generation();
        ConvertedFolder* found = nullptr;
        for (ConvertedFolder& f : recent) {
            if (f.valid && f.generation == generation && folder == f.winFolder)
                found = &f;
        }
        if (!found) {
            QString winFolder = folder.toString();
            QString host;
            if (table.toHost(winFolder, host) == WinError::Success) {
                found = &recent[older];
                older = 1 - older;
                *found = {generation, true, std::move(winFolder), host.toUtf8()};
            }
        }
        if (found && name.isEmpty()) {
            hostPath = found->hostFolder;
            return WinError::Success;
        }
        if (found) {
            const QByteArray tail = name.toUtf8();
            hostPath.clear();
            hostPath.reserve(found->hostFolder.size() + 1 + tail.size());
            hostPath.append(found->hostFolder);
            if (found->hostFolder != "/")
                hostPath.append('/');
            hostPath.append(tail);
            return WinError::Success;
        }
    }
    QString host;
    if (const quint32 rc = table.toHost(winPath, host))
        return rc;
    hostPath = host.toUtf8();
    return WinError::Success;
}

quint32 missingCode(const QByteArray& hostPath)
{
    QByteArray folder = hostPath;
    while (folder.size() > 1 && folder.endsWith('/'))
        folder.chop(1);
    const qsizetype slash = folder.lastIndexOf('/');
    if (slash < 0)
        return WinError::FileNotFound;
    folder.truncate(slash == 0 ? 1 : slash);
    struct stat st;
    if (::stat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return WinError::FileNotFound;
    return WinError::PathNotFound;
}

quint32 codeOf(int err, const QByteArray& hostPath, bool creating)
{
    if (err == ENOENT)
        return creating ? WinError::PathNotFound : missingCode(hostPath);
    return WinError::fromErrno(err);
}

bool rematch(QByteArray& hostPath, bool keepLast)
{
    QString path = QString::fromUtf8(hostPath);
    const QString before = path;
    if (!DriveTable::instance().matchCase(path, keepLast) || path == before)
        return false;
    hostPath = path.toUtf8();
    return true;
}

At::At() = default;

At::~At()
{
    if (m_objectFd >= 0)
        ::close(m_objectFd);
    if (m_ownsDir)
        ::close(m_dirFd);
}

int At::open(const QByteArray& hostPath)
{
    m_folderPath.clear(); // a view into the path held before
    m_folder.reset();
    m_host = hostPath;
    m_anchor = RunFolders::detail::anchorFor(m_host);
    if (!m_anchor) {
        m_dirFd = AT_FDCWD;
        m_name = m_host.constData();
        return 0;
    }
    const QByteArray& root = m_anchor->root;
    if (m_host.size() == root.size()) {
        m_dirFd = m_anchor->fd;
        m_name = ".";
        return 0;
    }
    // The path below the held folder: "a/b/name" (the root "/" has no separator of its own).
    const qsizetype start = root.size() == 1 ? 1 : root.size() + 1;
    const qsizetype slash = m_host.lastIndexOf('/');
    m_name = m_host.constData() + slash + 1;
    if (slash < start) {
        m_dirFd = m_anchor->fd;
        return 0;
    }
    // A view into the path, which this object holds unchanged: no copy for the cache's lookup.
    m_folderPath = QByteArray::fromRawData(m_host.constData(), slash);
    m_folder = RunFolders::detail::folderHandle(m_anchor, m_folderPath, start);
    if (!m_folder)
        return errno;
    m_dirFd = m_folder->fd;
    return 0;
}

bool At::forgetFolder()
{
    if (!m_folder)
        return false;
    RunFolders::detail::forgetFolder(m_folderPath);
    return true;
}

void forgetFolder(const QByteArray& hostFolder)
{
    RunFolders::detail::forgetFolder(hostFolder);
}

int At::objectPath(bool follow, const char*& path)
{
    if (!m_anchor) {
        path = m_host.constData();
        return 0;
    }
    if (m_objectFd < 0) {
        m_objectFd = ::openat(m_dirFd, m_name, O_PATH | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
        if (m_objectFd < 0)
            return errno;
        if (!follow) {
            struct stat st;
            if (::fstat(m_objectFd, &st) == 0 && S_ISLNK(st.st_mode))
                return ELOOP;
        }
        m_procPath = "/proc/self/fd/" + std::to_string(m_objectFd);
    }
    path = m_procPath.c_str();
    return 0;
}

int openFolder(const QByteArray& hostPath, int flags)
{
    const std::shared_ptr<const RunFolders::Anchor> anchor = RunFolders::detail::anchorFor(hostPath);
    if (!anchor)
        return ::open(hostPath.constData(), flags | O_CLOEXEC);
    const QByteArray& root = anchor->root;
    if (hostPath.size() == root.size())
        return ::openat(anchor->fd, ".", flags | O_CLOEXEC);
    const qsizetype start = root.size() == 1 ? 1 : root.size() + 1;
    return RunFolders::detail::openBeneath(anchor->fd, hostPath.constData() + start, flags);
}

} // namespace HostPath

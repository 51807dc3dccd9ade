#include "platform/HostFile.h"

#include "platform/DosAttrib.h"
#include "platform/Faults.h"
#include "platform/FileSystem.h"
#include "platform/FileTime.h"
#include "platform/HostPath.h"
#include "platform/NameClaim.h"
#include "platform/TemporaryMark.h"
#include "platform/WinError.h"

#include <QFile>
#include <QSet>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

HostFile::~HostFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

HostFile::HostFile(HostFile&& other) noexcept
{
    *this = std::move(other);
}

HostFile& HostFile::operator=(HostFile&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        m_mode = other.m_mode;
        m_size = other.m_size;
        m_mtime = other.m_mtime;
        m_ctime = other.m_ctime;
        m_lastAtime = other.m_lastAtime;
        m_lastMtime = other.m_lastMtime;
        m_created = other.m_created;
        m_unnamed = other.m_unnamed;
        m_marked = other.m_marked;
        m_holes = other.m_holes;
        m_knownTag = other.m_knownTag;
        m_hostPath = std::move(other.m_hostPath);
        other.m_fd = -1;
        other.m_unnamed = false;
    }
    return *this;
}

namespace {

bool sameTimes(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The process's umask, read once without changing it (the program never changes it).
mode_t processUmask()
{
    static const mode_t mask = [] {
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly)) {
            while (!status.atEnd()) {
                const QByteArray line = status.readLine();
                if (line.startsWith("Umask:")) {
                    bool ok = false;
                    const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
                    if (ok)
                        return static_cast<mode_t>(value & 0777);
                }
            }
        }
        // Without /proc: read it by setting it, at once set back.
        const mode_t old = ::umask(022);
        ::umask(old);
        return old;
    }();
    return mask;
}

// Whether a regular file holds fewer blocks than its size asks for: it may have holes.
bool hasFewerBlocks(const struct stat& st)
{
    return S_ISREG(st.st_mode) && st.st_size >= HostFile::HoleLookSize &&
           static_cast<qint64>(st.st_blocks) * 512 < static_cast<qint64>(st.st_size);
}

// Host folders in which a file without a name could not be made: not tried again.
std::mutex g_noUnnamedMutex;
QSet<QByteArray> g_noUnnamed;

bool unnamedRefused(const QByteArray& folder)
{
    std::lock_guard lock(g_noUnnamedMutex);
    return !g_noUnnamed.isEmpty() && g_noUnnamed.contains(folder);
}

void refuseUnnamed(const QByteArray& folder)
{
    std::lock_guard lock(g_noUnnamedMutex);
    g_noUnnamed.insert(folder);
}

// Older kernels link a descriptor (linkat with AT_EMPTY_PATH) only for a process with
// CAP_DAC_READ_SEARCH; set once such a kernel refused.
std::atomic<bool> g_noEmptyPathLink{false};

// A file without a name gets one through its entry in /proc/self/fd, which needs no
// privilege, where the kernel does not link it by its descriptor.
bool procFdAvailable()
{
    static const bool available = ::access("/proc/self/fd", X_OK) == 0;
    return available;
}

} // namespace

quint32 HostFile::open(const QString& winPath, int flags, bool creating, mode_t createMode)
{
    if (m_fd >= 0)
        return WinError::InvalidHandle;
    QByteArray host;
    int fd = -1;
    quint32 mode = 0;
    qint64 size = 0;
    timespec mtime{}, ctime{}, atime{};
    bool holes = false;
    const bool writing = (flags & (O_WRONLY | O_RDWR)) != 0;
    const quint32 rc = HostPath::runAt(
        winPath, creating,
        [&](HostPath::At& at) {
            if (const int err = Faults::check(Faults::Op::Open))
                return err;
            // Within a run's folders nothing is written through a link.
            const int noFollow = writing && at.beneath() ? O_NOFOLLOW : 0;
            // Without waiting: a FIFO put in a file's place would hold the open until its other
            // end opened. What is not a file is refused below. (O_NONBLOCK does nothing to the
            // reads and writes of a file.)
            fd = ::openat(at.dirFd(), at.name(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | noFollow, createMode);
            if (fd < 0)
                return errno;
            // A temporary file is locked before anything else: removeStaleTemporary leaves a
            // locked one alone. One that it removed in the instant before the lock has no name
            // any more (no links): a name clash, so another name is tried.
            if (flags & O_EXCL) {
                while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
                }
            }
            // Windows opens no folder as a file.
            struct stat st;
            if (::fstat(fd, &st) != 0) {
                st.st_mode = 0;
                st.st_nlink = 1;
            }
            if (S_ISDIR(st.st_mode) || ((flags & O_EXCL) && st.st_nlink == 0)) {
                ::close(fd);
                fd = -1;
                return S_ISDIR(st.st_mode) ? EISDIR : EEXIST;
            }
            // A FIFO, socket or device (reached through a link, or swapped in since the file
            // was listed) is no file: reading it could wait or never end.
            if (st.st_mode != 0 && !S_ISREG(st.st_mode)) {
                ::close(fd);
                fd = -1;
                return ENOTSUP;
            }
            mode = st.st_mode;
            size = st.st_size;
            holes = hasFewerBlocks(st);
            mtime = st.st_mtim;
            ctime = st.st_ctim;
            atime = st.st_atim;
            return 0;
        },
        &host);
    if (rc != WinError::Success)
        return rc;
    m_fd = fd;
    m_mode = mode;
    m_size = size;
    m_mtime = m_lastMtime = mtime;
    m_ctime = ctime;
    m_lastAtime = atime;
    m_created = (flags & O_EXCL) != 0;
    m_holes = holes;
    m_knownTag = 0;
    m_hostPath = host;
    return WinError::Success;
}

quint32 HostFile::openRead(const QString& winPath)
{
    return open(winPath, O_RDONLY, false);
}

quint32 HostFile::openReadKnown(const QString& winPath, qint64 size, quint32 changeTag)
{
    if (changeTag == 0)
        return openRead(winPath);
    if (m_fd >= 0)
        return WinError::InvalidHandle;
    QByteArray host;
    int fd = -1;
    const quint32 rc = HostPath::run(
        winPath, false,
        [&](int dir, const char* name) {
            if (const int err = Faults::check(Faults::Op::Open))
                return err;
            // A FIFO swapped in since the listing ends as a file that changed (see open).
            fd = ::openat(dir, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
            return fd < 0 ? errno : 0;
        },
        &host);
    if (rc != WinError::Success)
        return rc;
    m_fd = fd;
    m_mode = 0; // known after changedSinceOpen
    m_size = size;
    m_mtime = m_ctime = m_lastAtime = m_lastMtime = timespec{};
    m_created = false;
    m_knownTag = changeTag;
    // The one call the opening adds, and only for a file large enough for holes to matter.
    struct stat st;
    m_holes = size >= HoleLookSize && ::fstat(fd, &st) == 0 && hasFewerBlocks(st);
    m_hostPath = host;
    return WinError::Success;
}

quint32 HostFile::changeTag(const timespec& ctime, quint64 device, quint64 inode)
{
    const quint64 ns = static_cast<quint64>(ctime.tv_sec) * 1000000000u + static_cast<quint64>(ctime.tv_nsec);
    // The identity is mixed in whole (the multiplier and shift of a 64-bit hash), then laid over
    // the time with an exclusive or: for one file the tag changes exactly when the time does.
    quint64 identity = (inode ^ (device * 0x9E3779B97F4A7C15ULL)) * 0xBF58476D1CE4E5B9ULL;
    identity ^= identity >> 31;
    const auto tag = static_cast<quint32>(ns ^ identity ^ (identity >> 32));
    return tag == 0 ? 1 : tag;
}

quint32 HostFile::openReadWrite(const QString& winPath)
{
    return open(winPath, O_RDWR, false);
}

quint32 HostFile::create(const QString& winPath)
{
    return open(winPath, O_WRONLY | O_CREAT | O_TRUNC, true);
}

quint32 HostFile::createTemporary(const QString& folderWinPath, QString& winPath)
{
    QString folder = folderWinPath;
    if (!folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('\\');
    quint32 rc = WinError::FileExists;
    // O_EXCL makes the name ours; a clash only costs another try.
    for (int attempt = 0; attempt < 100 && rc == WinError::FileExists; ++attempt) {
        const QString name = TemporaryMark::taggedName(TemporaryPrefix);
        // Private while it is written, and after a kill: the final mode comes at the end.
        rc = open(folder + name, O_WRONLY | O_CREAT | O_EXCL, true, 0600);
        if (rc == WinError::Success) {
            winPath = folder + name;
            // Marked as ours, so that only this file is taken for a leftover after a kill.
            m_marked = TemporaryMark::mark(m_fd, name.toLatin1()) == 0;
        }
    }
    return rc;
}

quint32 HostFile::createUnnamed(const QString& folderWinPath)
{
    if (m_fd >= 0)
        return WinError::InvalidHandle;
#ifdef O_TMPFILE
    if (!procFdAvailable())
        return WinError::NotSupported;
    QByteArray host;
    int fd = -1;
    int openErr = 0;
    bool refused = false;
    bool injected = false;
    const quint32 rc = HostPath::runAt(
        folderWinPath, false,
        [&](HostPath::At& at) {
            if (unnamedRefused(at.hostPath())) {
                refused = true;
                return 0;
            }
            // An injected refusal stands for a file system without such files (not remembered).
            if (const int err = Faults::check(Faults::Op::Unnamed)) {
                injected = true;
                return openErr = err;
            }
            if (const int err = Faults::check(Faults::Op::Open))
                return err;
            // The folder itself is no link either within a run's folders.
            const int noFollow = at.beneath() ? O_NOFOLLOW : 0;
            fd = ::openat(at.dirFd(), at.name(), O_TMPFILE | O_WRONLY | O_CLOEXEC | noFollow, 0600);
            openErr = fd < 0 ? errno : 0;
            struct stat st;
            if (openErr == ENOTDIR && noFollow && ::fstatat(at.dirFd(), at.name(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(st.st_mode))
                openErr = ELOOP; // the folder itself is a link now
            return openErr;
        },
        &host);
    if (refused)
        return WinError::NotSupported;
    if (rc != WinError::Success) {
        // A file system without such files says EOPNOTSUPP; a kernel without O_TMPFILE takes
        // the flag for O_DIRECTORY and says EISDIR.
        if (openErr == EOPNOTSUPP || openErr == EISDIR || openErr == EINVAL) {
            if (!injected)
                refuseUnnamed(host);
            return WinError::NotSupported;
        }
        return rc;
    }
    m_fd = fd;
    // No stat needed: the file is new, regular and empty, made with 0600 less the umask.
    m_mode = S_IFREG | (0600 & ~processUmask());
    m_size = 0;
    m_mtime = m_ctime = m_lastAtime = m_lastMtime = timespec{};
    m_created = true;
    m_unnamed = true;
    m_hostPath = host;
    return WinError::Success;
#else
    Q_UNUSED(folderWinPath);
    return WinError::NotSupported;
#endif
}

quint32 HostFile::linkTo(const QString& winPath)
{
    if (m_fd < 0 || !m_unnamed)
        return WinError::InvalidHandle;
    char self[32] = "/proc/self/fd/";
    const size_t prefix = std::strlen(self);
    *std::to_chars(self + prefix, self + sizeof self - 1, m_fd).ptr = '\0';
    QByteArray host;
    const quint32 rc = HostPath::run(
        winPath, true,
        [&](int dir, const char* name) {
            if (const int err = Faults::check(Faults::Op::Rename))
                return err;
            // By the descriptor itself where the kernel allows it without privilege: no walk
            // through /proc. A kernel that refuses says ENOENT (EPERM, EINVAL); when the way through
            // /proc then works, that is the way from then on.
            if (!g_noEmptyPathLink.load(std::memory_order_relaxed)) {
                if (::linkat(m_fd, "", dir, name, AT_EMPTY_PATH) == 0)
                    return 0;
                if (errno != ENOENT && errno != EPERM && errno != EINVAL)
                    return errno;
                if (::linkat(AT_FDCWD, self, dir, name, AT_SYMLINK_FOLLOW) != 0)
                    return errno;
                g_noEmptyPathLink.store(true, std::memory_order_relaxed);
                return 0;
            }
            return ::linkat(AT_FDCWD, self, dir, name, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
        },
        &host);
    if (rc == WinError::Success) {
        m_unnamed = false;
        m_hostPath = host;
    }
    return rc == WinError::AlreadyExists ? WinError::FileExists : rc;
}

quint32 HostFile::read(char* buffer, qint64 maxBytes, qint64& bytesRead)
{
    bytesRead = 0;
    if (m_fd < 0)
        return WinError::InvalidHandle;
    if (const int err = Faults::check(Faults::Op::Read))
        return WinError::fromErrno(err);
    while (bytesRead < maxBytes) {
        const ssize_t n = ::read(m_fd, buffer + bytesRead, static_cast<size_t>(maxBytes - bytesRead));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return WinError::fromErrno(errno);
        }
        if (n == 0)
            break;
        bytesRead += n;
    }
    return WinError::Success;
}

quint32 HostFile::write(const char* buffer, qint64 bytes)
{
    if (m_fd < 0)
        return WinError::InvalidHandle;
    if (const int err = Faults::check(Faults::Op::Write))
        return WinError::fromErrno(err);
    qint64 done = 0;
    while (done < bytes) {
        const ssize_t n = ::write(m_fd, buffer + done, static_cast<size_t>(bytes - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return WinError::fromErrno(errno);
        }
        if (n == 0) // no progress and no error: treat as a full disk rather than loop
            return WinError::DiskFull;
        done += n;
    }
    return WinError::Success;
}

quint32 HostFile::copyFrom(HostFile& source, qint64 maxBytes, qint64& copied)
{
    copied = 0;
    if (m_fd < 0 || source.m_fd < 0)
        return WinError::InvalidHandle;
    if (const int err = Faults::check(Faults::Op::Read))
        return WinError::fromErrno(err);
    if (const int err = Faults::check(Faults::Op::Write))
        return WinError::fromErrno(err);
    for (;;) {
        const ssize_t n = ::copy_file_range(source.m_fd, nullptr, m_fd, nullptr, static_cast<size_t>(maxBytes), 0);
        if (n >= 0) {
            copied = n;
            return WinError::Success;
        }
        if (errno == EINTR)
            continue;
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF)
            return WinError::NotSupported;
        return WinError::fromErrno(errno);
    }
}

quint32 HostFile::skipHole(HostFile& target, qint64& skipped, qint64& dataLength)
{
    skipped = dataLength = 0;
    if (m_fd < 0 || target.m_fd < 0)
        return WinError::InvalidHandle;
    const off_t position = ::lseek(m_fd, 0, SEEK_CUR);
    if (position < 0)
        return WinError::fromErrno(errno);
    off_t data = ::lseek(m_fd, position, SEEK_DATA);
    off_t hole = data;
    if (data < 0) {
        if (errno == EINVAL || errno == EOPNOTSUPP || errno == ENOSYS)
            return WinError::NotSupported;
        if (errno != ENXIO)
            return WinError::fromErrno(errno);
        // No data from here on: a hole up to the end.
        data = hole = ::lseek(m_fd, 0, SEEK_END);
        if (data < 0)
            return WinError::fromErrno(errno);
        if (data < position) // cut short meanwhile: the end is here
            data = hole = ::lseek(m_fd, position, SEEK_SET);
    } else if ((hole = ::lseek(m_fd, data, SEEK_HOLE)) < 0 || ::lseek(m_fd, data, SEEK_SET) < 0) {
        return WinError::fromErrno(errno);
    }
    if (data > position && ::lseek(target.m_fd, data - position, SEEK_CUR) < 0)
        return WinError::fromErrno(errno);
    skipped = data - position;
    dataLength = hole - data;
    return WinError::Success;
}

quint32 HostFile::setSize(qint64 bytes)
{
    if (m_fd < 0)
        return WinError::InvalidHandle;
    if (const int err = Faults::check(Faults::Op::Write))
        return WinError::fromErrno(err);
    return ::ftruncate(m_fd, static_cast<off_t>(bytes)) == 0 ? WinError::Success : WinError::fromErrno(errno);
}

void HostFile::adviseSequential()
{
    if (m_fd >= 0)
        (void)::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL); // advice only: nothing to report
}

quint32 HostFile::flush()
{
    if (m_fd < 0)
        return WinError::InvalidHandle;
    if (const int err = Faults::check(Faults::Op::Flush))
        return WinError::fromErrno(err);
    return ::fsync(m_fd) == 0 ? WinError::Success : WinError::fromErrno(errno);
}

quint32 HostFile::changedSinceOpen(bool& changed)
{
    changed = false;
    if (m_fd < 0)
        return WinError::InvalidHandle;
    struct stat st;
    if (::fstat(m_fd, &st) != 0)
        return WinError::fromErrno(errno);
    if (m_knownTag != 0) {
        // A folder can stand there since the listing: Windows opens none as a file.
        changed =
            st.st_size != m_size || changeTag(st.st_ctim, st.st_dev, st.st_ino) != m_knownTag || S_ISDIR(st.st_mode);
        m_mode = st.st_mode;
    } else {
        changed = st.st_size != m_size || !sameTimes(st.st_mtim, m_mtime) || !sameTimes(st.st_ctim, m_ctime);
    }
    m_lastAtime = st.st_atim;
    m_lastMtime = st.st_mtim;
    return WinError::Success;
}

quint32 HostFile::dosBits() const
{
    quint32 attributes = 0;
    char value[256];
    const ssize_t n = m_fd < 0 ? -1 : ::fgetxattr(m_fd, DosAttrib::XattrName, value, sizeof value);
    if (n < 0 || !DosAttrib::parse(value, static_cast<size_t>(n), attributes))
        return FileAttribute::Archive;
    return attributes & (FileAttribute::Archive | FileAttribute::System);
}

quint64 HostFile::lastWriteTime() const
{
    return FileTime::fromTimespec(m_lastMtime);
}

quint64 HostFile::lastAccessTime() const
{
    return FileTime::fromTimespec(m_lastAtime);
}

quint32 HostFile::copyTimesFrom(const HostFile& source)
{
    if (m_fd < 0 || source.m_fd < 0)
        return WinError::InvalidHandle;
    if (const int err = Faults::check(Faults::Op::SetTimes))
        return WinError::fromErrno(err);
    const timespec times[2] = {source.m_lastAtime, source.m_lastMtime};
    return ::futimens(m_fd, times) == 0 ? WinError::Success : WinError::fromErrno(errno);
}

quint32 HostFile::setNewFileMode(quint32 permissions, bool setAttributes, quint32 attributes, bool dotName)
{
    if (m_fd < 0 || !m_created || m_mode == 0)
        return WinError::InvalidHandle;
    m_created = false; // once: what the file holds now is no longer known here
    const quint32 wanted = permissions & 0777 & ~static_cast<quint32>(processUmask());
    // A mode without the owner's write bit would keep the owner from taking the mark off later.
    if (!(wanted & S_IWUSR))
        unmarkTemporary();
    return FileSystem::setNewFileMode(m_fd, m_mode, wanted, setAttributes, dotName, attributes);
}

void HostFile::unmarkTemporary()
{
    if (m_fd >= 0 && std::exchange(m_marked, false))
        TemporaryMark::unmark(m_fd);
}

quint32 HostFile::seek(qint64 position)
{
    if (m_fd < 0)
        return WinError::InvalidHandle;
    return ::lseek(m_fd, static_cast<off_t>(position), SEEK_SET) < 0 ? WinError::fromErrno(errno) : WinError::Success;
}

quint32 HostFile::currentFacts(qint64& bytes, quint64& lastWrite) const
{
    if (m_fd < 0)
        return WinError::InvalidHandle;
    struct stat st;
    if (::fstat(m_fd, &st) != 0)
        return WinError::fromErrno(errno);
    bytes = st.st_size;
    lastWrite = FileTime::fromTimespec(st.st_mtim);
    return WinError::Success;
}

quint32 HostFile::size(qint64& bytes) const
{
    quint64 lastWrite = 0;
    return currentFacts(bytes, lastWrite);
}

quint32 HostFile::close()
{
    if (m_fd < 0)
        return WinError::Success;
    const int fd = m_fd;
    m_fd = -1;
    const int injected = Faults::check(Faults::Op::Close);
    // The descriptor is released in every case; retrying a close after EINTR could close a
    // descriptor another thread has been given meanwhile.
    const int rc = ::close(fd);
    if (injected)
        return WinError::fromErrno(injected);
    return rc == 0 || errno == EINTR ? WinError::Success : WinError::fromErrno(errno);
}

bool HostFile::isTemporaryName(QStringView name)
{
    return TemporaryMark::isTaggedName(name, TemporaryPrefix);
}

namespace {

quint32 leftoverCode(int err)
{
    switch (err) {
    case 0:
        return WinError::Success;
    case EBUSY:
        return WinError::SharingViolation;
    case EPERM:
        return WinError::AccessDenied;
    default:
        return WinError::fromErrno(err);
    }
}

} // namespace

quint32 HostFile::removeStaleTemporary(const QString& hostFolder, const QString& name, QString* claim,
                                       quint32* claimCode)
{
    if (claimCode)
        *claimCode = WinError::Success;
    const bool note = NameClaim::isNoteName(name);
    if (!note && !isTemporaryName(name))
        return WinError::InvalidName;
    const int dirFd = HostPath::openFolder(QFile::encodeName(hostFolder), O_RDONLY | O_DIRECTORY);
    if (dirFd < 0)
        return WinError::fromErrno(errno, WinError::Missing::Path);
    const QByteArray hostName = QFile::encodeName(name);
    QByteArray claimed;
    int claimErr = 0;
    const int err = note ? NameClaim::removeLeftover(dirFd, hostName.constData(), &claimed, &claimErr)
                         : TemporaryMark::removeLeftover(dirFd, hostName.constData());
    ::close(dirFd);
    if (claim)
        *claim = QFile::decodeName(claimed);
    if (claimCode && claimErr != 0)
        *claimCode = leftoverCode(claimErr);
    return leftoverCode(err);
}

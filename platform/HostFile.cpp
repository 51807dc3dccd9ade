#include "platform/HostFile.h"

#include "platform/Faults.h"
#include "platform/FileSystem.h"
#include "platform/HostPath.h"
#include "platform/WinError.h"

#include <QRandomGenerator>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

HostFile::~HostFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

HostFile::HostFile(HostFile&& other) noexcept
    : m_fd(other.m_fd), m_mode(other.m_mode), m_created(other.m_created), m_hostPath(std::move(other.m_hostPath))
{
    other.m_fd = -1;
}

HostFile& HostFile::operator=(HostFile&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        m_mode = other.m_mode;
        m_created = other.m_created;
        m_hostPath = std::move(other.m_hostPath);
        other.m_fd = -1;
    }
    return *this;
}

quint32 HostFile::open(const QString& winPath, int flags, bool creating)
{
    if (m_fd >= 0)
        return WinError::InvalidHandle;
    QByteArray host;
    int fd = -1;
    quint32 mode = 0;
    const quint32 rc = HostPath::run(
        winPath, creating,
        [&](const char* p) {
            if (const int err = Faults::check(Faults::Op::Open))
                return err;
            fd = ::open(p, flags | O_CLOEXEC, 0666);
            if (fd < 0)
                return errno;
            // Windows opens no folder as a file.
            struct stat st;
            if (::fstat(fd, &st) != 0)
                st.st_mode = 0;
            if (S_ISDIR(st.st_mode)) {
                ::close(fd);
                fd = -1;
                return EISDIR;
            }
            mode = st.st_mode;
            return 0;
        },
        &host);
    if (rc != WinError::Success)
        return rc;
    m_fd = fd;
    m_mode = mode;
    m_created = (flags & O_EXCL) != 0;
    m_hostPath = QString::fromUtf8(host);
    return WinError::Success;
}

quint32 HostFile::openRead(const QString& winPath)
{
    return open(winPath, O_RDONLY, false);
}

quint32 HostFile::openReadWrite(const QString& winPath)
{
    return open(winPath, O_RDWR, false);
}

quint32 HostFile::create(const QString& winPath)
{
    return open(winPath, O_WRONLY | O_CREAT | O_TRUNC, true);
}

quint32 HostFile::createTemporary(const QString& folderWinPath, const QString& prefix, QString& winPath)
{
    QString folder = folderWinPath;
    if (!folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('\\');
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    quint32 rc = WinError::FileExists;
    // O_EXCL makes the name ours; a clash only costs another try.
    for (int attempt = 0; attempt < 100 && rc == WinError::FileExists; ++attempt) {
        QString name = QLatin1String(TemporaryPrefix) + prefix;
        for (int i = 0; i < 8; ++i)
            name += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(36)]);
        name += QLatin1String(".tmp");
        rc = open(folder + name, O_WRONLY | O_CREAT | O_EXCL, true);
        if (rc == WinError::Success)
            winPath = folder + name;
    }
    return rc;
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

quint32 HostFile::copyTimesFrom(const HostFile& source)
{
    if (m_fd < 0 || source.m_fd < 0)
        return WinError::InvalidHandle;
    struct stat st;
    if (::fstat(source.m_fd, &st) != 0)
        return WinError::fromErrno(errno);
    if (const int err = Faults::check(Faults::Op::SetTimes))
        return WinError::fromErrno(err);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    return ::futimens(m_fd, times) == 0 ? WinError::Success : WinError::fromErrno(errno);
}

quint32 HostFile::setNewFileAttributes(quint32 attributes, bool dotName)
{
    if (m_fd < 0 || !m_created || m_mode == 0)
        return WinError::InvalidHandle;
    m_created = false; // once: what the file holds now is no longer known here
    return FileSystem::setNewFileAttributes(m_fd, m_mode, dotName, attributes);
}

quint32 HostFile::seek(qint64 position)
{
    if (m_fd < 0)
        return WinError::InvalidHandle;
    return ::lseek(m_fd, static_cast<off_t>(position), SEEK_SET) < 0 ? WinError::fromErrno(errno) : WinError::Success;
}

quint32 HostFile::size(qint64& bytes) const
{
    if (m_fd < 0)
        return WinError::InvalidHandle;
    struct stat st;
    if (::fstat(m_fd, &st) != 0)
        return WinError::fromErrno(errno);
    bytes = st.st_size;
    return WinError::Success;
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
    return name.startsWith(QLatin1String(TemporaryPrefix));
}

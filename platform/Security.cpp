#include "platform/Security.h"

#include "platform/Faults.h"
#include "platform/HostPath.h"
#include "platform/WinError.h"

#include <QFile>

#include <cerrno>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace Security {

namespace {
constexpr const char* AccessAclName = "system.posix_acl_access";
constexpr const char* DefaultAclName = "system.posix_acl_default";

// 0 or errno; an absent ACL or a file system without ACLs leaves `value` empty.
int readXattr(const char* path, const char* name, QByteArray& value)
{
    value.clear();
    for (;;) {
        const ssize_t size = ::getxattr(path, name, nullptr, 0);
        if (size < 0)
            return (errno == ENODATA || errno == ENOTSUP) ? 0 : errno;
        value.resize(size);
        const ssize_t n = ::getxattr(path, name, value.data(), static_cast<size_t>(value.size()));
        if (n >= 0) {
            value.resize(n);
            return 0;
        }
        if (errno != ERANGE) // ERANGE: the ACL grew in between; ask again
            return (errno == ENODATA || errno == ENOTSUP) ? (value.clear(), 0) : errno;
    }
}

// Writes or removes one ACL. Removing one that is not there, or that the file system cannot
// have, is no error.
int writeXattr(const char* path, const char* name, const QByteArray& value)
{
    if (value.isEmpty()) {
        if (::removexattr(path, name) == 0 || errno == ENODATA || errno == ENOTSUP)
            return 0;
        return errno;
    }
    return ::setxattr(path, name, value.constData(), static_cast<size_t>(value.size()), 0) == 0 ? 0 : errno;
}
} // namespace

quint32 read(const QString& winPath, SecurityDescriptor& descriptor)
{
    return HostPath::runAt(winPath, false, [&](HostPath::At& at) {
        const char* p = nullptr;
        if (const int err = at.objectPath(true, p))
            return err;
        struct stat st;
        if (::stat(p, &st) != 0)
            return errno;
        descriptor.owner = st.st_uid;
        descriptor.group = st.st_gid;
        descriptor.mode = st.st_mode & 07777;
        descriptor.isDirectory = S_ISDIR(st.st_mode);
        if (const int err = readXattr(p, AccessAclName, descriptor.accessAcl))
            return err;
        descriptor.defaultAcl.clear();
        return descriptor.isDirectory ? readXattr(p, DefaultAclName, descriptor.defaultAcl) : 0;
    });
}

quint32 write(const QString& winPath, const SecurityDescriptor& descriptor)
{
    return HostPath::runAt(winPath, false, [&](HostPath::At& at) {
        // Within a run's folders nothing is written through a link.
        const char* p = nullptr;
        if (const int err = at.objectPath(false, p))
            return err;
        struct stat st;
        if (::stat(p, &st) != 0)
            return errno;
        if (const int err = Faults::check(Faults::Op::SetAttributes))
            return err;
        // Owner first: a change of owner clears the set-id bits, which the mode then restores.
        if ((st.st_uid != descriptor.owner || st.st_gid != descriptor.group) &&
            ::chown(p, descriptor.owner, descriptor.group) != 0)
            return errno;
        if (::chmod(p, static_cast<mode_t>(descriptor.mode)) != 0)
            return errno;
        // The access ACL after the mode: setting it also sets the group bits to its mask.
        if (const int err = writeXattr(p, AccessAclName, descriptor.accessAcl))
            return err;
        if (S_ISDIR(st.st_mode))
            return writeXattr(p, DefaultAclName, descriptor.defaultAcl);
        return 0;
    });
}

quint32 compare(const QString& winPathA, const QString& winPathB, bool& same)
{
    SecurityDescriptor a;
    SecurityDescriptor b;
    if (const quint32 rc = read(winPathA, a))
        return rc;
    if (const quint32 rc = read(winPathB, b))
        return rc;
    // A file and a folder can carry the same permissions; only folders have a default ACL.
    a.isDirectory = b.isDirectory;
    same = a == b;
    return WinError::Success;
}

quint32 transfer(const QString& fromWinPath, const QString& toWinPath)
{
    SecurityDescriptor d;
    if (const quint32 rc = read(fromWinPath, d))
        return rc;
    return write(toWinPath, d);
}

bool hasPrivileges()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    // /proc files report no size, so atEnd() cannot be trusted: read the whole text.
    const QByteArray text = status.readAll();
    for (const QByteArray& line : text.split('\n')) {
        if (!line.startsWith("CapEff:"))
            continue;
        bool ok = false;
        const quint64 caps = line.mid(7).trimmed().toULongLong(&ok, 16);
        constexpr quint64 capChown = 1ULL << 0;
        constexpr quint64 capFowner = 1ULL << 3;
        return ok && (caps & capChown) && (caps & capFowner);
    }
    return false;
}

} // namespace Security

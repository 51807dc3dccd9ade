#include "platform/TemporaryMark.h"

#include <cstring>

#include "platform/Faults.h"

#include <QRandomGenerator>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace TemporaryMark {

namespace {

constexpr char Alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr int RandomChars = 4;

bool isNameChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

// The check of four random characters: FNV-1a over a fixed prefix and them, in base 36.
QString checkOf(QStringView random)
{
    quint32 hash = 2166136261u;
    const auto add = [&hash](char c) {
        hash ^= static_cast<quint8>(c);
        hash *= 16777619u;
    };
    for (const char c : QByteArrayView("dorvan7 temporary "))
        add(c);
    for (const QChar c : random)
        add(static_cast<char>(c.unicode()));
    QString check(RandomChars, u'0');
    hash %= 36u * 36u * 36u * 36u;
    for (int i = RandomChars - 1; i >= 0; --i) {
        check[i] = QLatin1Char(Alphabet[hash % 36u]);
        hash /= 36u;
    }
    return check;
}

bool unsupported(int err)
{
    return err == ENOTSUP || err == EOPNOTSUPP || err == ENOSYS;
}

// The mark of the open file `fd` named `name`: "name/inode/b<birth time>", or, where the file
// system keeps no birth time, "name/inode/d<device>" ('/' is in no name). Empty with errno set
// when the file cannot be looked at. No tool that copies a file can give the copy the inode
// and the birth time of the original. The birth time rather than the device: a disk's device
// number may change from one mount to the next, and a copy restored to the same disk once
// the original is gone may be given its inode again.
QByteArray markOf(int fd, QByteArrayView name)
{
    struct statx stx;
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &stx) != 0)
        return {};
    QByteArray value = name.toByteArray() + '/' + QByteArray::number(quint64(stx.stx_ino)) + '/';
    if (stx.stx_mask & STATX_BTIME)
        return value + 'b' + QByteArray::number(qint64(stx.stx_btime.tv_sec)) + '.' +
               QByteArray::number(stx.stx_btime.tv_nsec);
    return value + 'd' + QByteArray::number(stx.stx_dev_major) + ':' + QByteArray::number(stx.stx_dev_minor);
}

} // namespace

QString taggedRandom()
{
    QString random;
    for (int i = 0; i < RandomChars; ++i)
        random += QLatin1Char(Alphabet[QRandomGenerator::global()->bounded(36)]);
    return random + checkOf(random);
}

bool isTagged(QStringView chars)
{
    if (chars.size() != TaggedLength)
        return false;
    for (const QChar c : chars) {
        if (!isNameChar(c))
            return false;
    }
    return checkOf(chars.first(RandomChars)) == chars.sliced(RandomChars);
}

QString taggedName(const char* prefix)
{
    return QLatin1String(prefix) + taggedRandom() + QLatin1String(".tmp");
}

bool isTaggedName(QStringView name, const char* prefix)
{
    // Asked of every entry a run lists: nearly every name fails the first test.
    static constexpr QLatin1String suffix(".tmp");
    if (!name.endsWith(suffix))
        return false;
    const qsizetype length = qsizetype(std::strlen(prefix));
    return name.size() == length + TaggedLength + suffix.size() && name.startsWith(QLatin1String(prefix)) &&
           isTagged(name.sliced(length, TaggedLength));
}

int mark(int fd, QByteArrayView name)
{
    if (const int err = Faults::check(Faults::Op::Mark))
        return err;
    const QByteArray value = markOf(fd, name);
    if (value.isEmpty())
        return errno;
    return ::fsetxattr(fd, MarkName, value.constData(), static_cast<size_t>(value.size()), 0) == 0 ? 0 : errno;
}

void unmark(int fd)
{
    (void)::fremovexattr(fd, MarkName);
}

void unmark(const QByteArray& hostPath)
{
    (void)::lremovexattr(hostPath.constData(), MarkName);
}

Owner ownerOf(int fd, QByteArrayView name)
{
    if (const int err = Faults::check(Faults::Op::Mark))
        return unsupported(err) ? Owner::Unknown : Owner::NotOurs;
    char value[512];
    const ssize_t n = ::fgetxattr(fd, MarkName, value, sizeof value);
    if (n < 0)
        return unsupported(errno) ? Owner::Unknown : Owner::NotOurs;
    const QByteArray expected = markOf(fd, name);
    return !expected.isEmpty() && QByteArrayView(value, n) == expected ? Owner::Ours : Owner::NotOurs;
}

namespace {

// Opens `name` for a look at it, never through a link, never blocking on a FIFO.
int openLeftover(int dirFd, const char* name)
{
    return ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

bool ours(int fd, const char* name, struct stat& st)
{
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ownerOf(fd, QByteArrayView(name)) != Owner::NotOurs;
}

} // namespace

bool isOwnLeftover(int dirFd, const char* name)
{
    const int fd = openLeftover(dirFd, name);
    if (fd < 0)
        return false;
    struct stat st;
    const bool result = ours(fd, name, st);
    ::close(fd);
    return result;
}

int removeLeftover(int dirFd, const char* name)
{
    const int fd = openLeftover(dirFd, name);
    if (fd < 0)
        return errno;
    int err = 0;
    struct stat held, named;
    if (!ours(fd, name, held)) {
        err = EPERM;
    } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        err = errno == EWOULDBLOCK ? EBUSY : errno;
    } else if (::fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_ino != held.st_ino ||
               named.st_dev != held.st_dev) {
        err = ENOENT; // renamed or replaced since it was opened: not this one
    } else if (const int injected = Faults::check(Faults::Op::Remove)) {
        err = injected;
    } else if (::unlinkat(dirFd, name, 0) != 0) {
        err = errno;
    }
    ::close(fd);
    return err;
}

} // namespace TemporaryMark

#include "platform/TextFile.h"

#include "platform/DriveTable.h"
#include "platform/Faults.h"
#include "platform/TemporaryMark.h"
#include "platform/TextFileHost.h"
#include "platform/WinError.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isValidUtf8(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra = 0;
        char32_t cp = 0;
        char32_t min = 0;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
            min = 0x10000;
        } else {
            return false;
        }
        if (end - p <= extra)
            return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // Overlong forms, UTF-16 surrogates and code points past U+10FFFF are not UTF-8.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        p += extra + 1;
    }
    return true;
}

QString decodeUtf16(const char* data, qsizetype size, bool littleEndian)
{
    const qsizetype units = size / 2;
    QString text(units, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i < units; ++i)
        out[i] = littleEndian ? qFromLittleEndian<quint16>(data + 2 * i) : qFromBigEndian<quint16>(data + 2 * i);
    return text;
}

QByteArray encodeUtf16(const QString& text, bool littleEndian)
{
    QByteArray bytes(2 + 2 * text.size(), Qt::Uninitialized);
    char* out = bytes.data();
    const quint16 bom = 0xFEFF;
    littleEndian ? qToLittleEndian(bom, out) : qToBigEndian(bom, out);
    const char16_t* in = reinterpret_cast<const char16_t*>(text.constData());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const quint16 unit = in[i];
        littleEndian ? qToLittleEndian(unit, out + 2 + 2 * i) : qToBigEndian(unit, out + 2 + 2 * i);
    }
    return bytes;
}

QString parentOf(const QString& hostPath)
{
    const qsizetype slash = hostPath.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0)
        return QStringLiteral("/");
    return hostPath.left(slash);
}

// Reads from `fd` into `out` until `size` bytes are in or the file ends; `done` counts them.
// The Read fault is checked before each read.
quint32 readInto(int fd, char* out, qint64 size, qint64& done)
{
    done = 0;
    while (done < size) {
        int e = Faults::check(Faults::Op::Read);
        ssize_t got = -1;
        if (e == 0) {
            got = ::read(fd, out + done, static_cast<size_t>(size - done));
            e = got < 0 ? errno : 0;
        }
        if (e == EINTR)
            continue;
        if (e)
            return WinError::fromErrno(e);
        if (got == 0)
            break;
        done += got;
    }
    return WinError::Success;
}

// ENOENT names the file itself only when its folder is there.
quint32 missingCode(int err, const QString& hostPath)
{
    if (err != ENOENT)
        return WinError::fromErrno(err);
    struct stat st;
    const bool folderThere = ::stat(QFile::encodeName(parentOf(hostPath)).constData(), &st) == 0 && S_ISDIR(st.st_mode);
    return WinError::fromErrno(err, folderThere ? WinError::Missing::File : WinError::Missing::Path);
}

TextFile::Host::FileStamp stampOf(const struct stat& st)
{
    TextFile::Host::FileStamp s;
    s.exists = true;
    s.device = static_cast<quint64>(st.st_dev);
    s.inode = static_cast<quint64>(st.st_ino);
    s.size = static_cast<qint64>(st.st_size);
    s.mtimeNs = static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

// Creates a new temporary file beside `target` with O_EXCL and a name nobody else uses:
// ".<name>.<process id>-<counter>-<random and check>.tmp", all in lower-case hexadecimal but the
// last part (TemporaryMark::taggedRandom). It stays locked while it is open and is marked as
// the program's own, so that removeStaleTemporaries can tell a writer's leftover after a kill.
int createTemporary(const QByteArray& target, mode_t mode, QByteArray& tempPath, int& err)
{
    static std::atomic<quint32> counter{0};
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = target.left(slash + 1);
    // Keep the temporary name within NAME_MAX whatever the target's length.
    const QByteArray base = target.mid(slash + 1).left(100);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = '.' + base + '.' + QByteArray::number(::getpid(), 16) + '-' +
                                QByteArray::number(counter.fetch_add(1), 16) + '-' +
                                TemporaryMark::taggedRandom().toLatin1() + ".tmp";
        tempPath = folder + name;
        if (const int e = Faults::check(Faults::Op::Open)) {
            err = e;
            return -1;
        }
        const int fd = ::open(tempPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
            }
            (void)TemporaryMark::mark(fd, name); // without marks the name's check tells
            return fd;
        }
        if (errno != EEXIST) {
            err = errno;
            return -1;
        }
    }
    err = EEXIST;
    return -1;
}

bool isHex(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// The process id in a name of createTemporary's form, else 0.
pid_t writerOf(QByteArrayView name)
{
    if (name.size() < 2 || name.front() != '.' || !name.endsWith(".tmp"))
        return 0;
    const QByteArrayView rest = name.first(name.size() - 4);
    const qsizetype dot = rest.lastIndexOf('.');
    if (dot <= 1)
        return 0;
    const QList<QByteArray> parts = rest.sliced(dot + 1).toByteArray().split('-');
    if (parts.size() != 3 || !isHex(parts[0]) || !isHex(parts[1]) ||
        !TemporaryMark::isTagged(QString::fromLatin1(parts[2])))
        return 0;
    bool ok = false;
    const pid_t pid = static_cast<pid_t>(parts[0].toLongLong(&ok, 16));
    return ok && pid > 0 ? pid : 0;
}

void removeTemporary(const QByteArray& tempPath)
{
    if (Faults::check(Faults::Op::Remove) == 0)
        ::unlink(tempPath.constData());
}

// After the rename, flush the folder so that the new name itself survives a crash. Returns 0 or
// the Windows code of the failure.
quint32 syncFolder(const QByteArray& target)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash <= 0 ? QByteArray("/") : target.left(slash);
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return WinError::fromErrno(errno);
    int e = Faults::check(Faults::Op::Flush);
    if (e == 0 && ::fsync(fd) != 0)
        e = errno;
    ::close(fd);
    // A folder that cannot be flushed at all (some file systems refuse it) loses nothing.
    return e == 0 || e == EINVAL || e == EROFS ? WinError::Success : WinError::fromErrno(e);
}

} // namespace

namespace TextFile {

QString decode(const QByteArray& bytes, TextEncoding* detected)
{
    TextEncoding enc;
    QString text;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        enc = TextEncoding::Utf16LE;
        text = decodeUtf16(bytes.constData() + 2, n - 2, true);
    } else if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        enc = TextEncoding::Utf16BE;
        text = decodeUtf16(bytes.constData() + 2, n - 2, false);
    } else if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        enc = TextEncoding::Utf8Bom;
        text = QString::fromUtf8(bytes.constData() + 3, n - 3);
    } else if (isValidUtf8(bytes)) {
        enc = TextEncoding::Utf8;
        text = QString::fromUtf8(bytes);
    } else {
        enc = TextEncoding::Windows1252;
        text = Cp1252::toUnicode(bytes);
    }
    if (detected)
        *detected = enc;
    return text;
}

QByteArray encode(const QString& text, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf16LE:
        return encodeUtf16(text, true);
    case TextEncoding::Utf16BE:
        return encodeUtf16(text, false);
    case TextEncoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case TextEncoding::Utf8:
        return text.toUtf8();
    case TextEncoding::Windows1252:
        return Cp1252::fromUnicode(text);
    }
    return {};
}

std::vector<QStringView> splitLineViews(QStringView text)
{
    std::vector<QStringView> lines;
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // Most characters lie above both line breaks: one comparison passes them.
        if (c.unicode() > u'\r' || (c != QLatin1Char('\r') && c != QLatin1Char('\n')))
            continue;
        lines.push_back(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.push_back(text.mid(start));
    return lines;
}

QStringList splitLines(const QString& text)
{
    const std::vector<QStringView> views = splitLineViews(text);
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(views.size()));
    for (const QStringView line : views)
        lines.append(line.toString());
    return lines;
}

namespace {

// Runs `read` on the host path of `winPath`. Windows names ignore case: only when the exact name
// is missing, it runs again on the name's one match.
template <class Read>
quint32 throughWindowsPath(const QString& winPath, const Read& read)
{
    QString hostPath;
    if (const quint32 rc = DriveTable::instance().toHost(winPath, hostPath))
        return rc;
    const quint32 rc = read(hostPath);
    if ((rc == WinError::FileNotFound || rc == WinError::PathNotFound) &&
        DriveTable::instance().matchCase(hostPath, false))
        return read(hostPath);
    return rc;
}

quint32 readThroughWindowsPath(const QString& winPath, QByteArray& bytes, qint64 maxBytes, qint64 limit)
{
    return throughWindowsPath(
        winPath, [&](const QString& hostPath) { return Host::readBytes(hostPath, bytes, nullptr, maxBytes, limit); });
}

// The text of `hostPath` as readText reads it.
quint32 readHostText(const QString& hostPath, QString& text)
{
    struct stat st;
    quint32 rc = 0;
    const int fd = Host::openRegular(hostPath, st, rc);
    if (fd < 0)
        return rc;
    const qint64 size = static_cast<qint64>(st.st_size);
    QByteArray bytes(static_cast<qsizetype>(std::min<qint64>(size, 2)), Qt::Uninitialized);
    qint64 done = 0;
    rc = readInto(fd, bytes.data(), bytes.size(), done);
    bytes.truncate(static_cast<qsizetype>(done));
    const auto* mark = reinterpret_cast<const unsigned char*>(bytes.constData());
    if (rc == WinError::Success && QSysInfo::ByteOrder == QSysInfo::LittleEndian && done == 2 && mark[0] == 0xFF &&
        mark[1] == 0xFE) {
        QString read((size - 2) / 2, Qt::Uninitialized);
        rc = readInto(fd, reinterpret_cast<char*>(read.data()), read.size() * 2, done);
        ::close(fd);
        if (rc != WinError::Success)
            return rc;
        read.truncate(static_cast<qsizetype>(done / 2));
        text = std::move(read);
        return WinError::Success;
    }
    if (rc == WinError::Success && done == 2) {
        bytes.resize(static_cast<qsizetype>(size));
        rc = readInto(fd, bytes.data() + 2, size - 2, done);
        bytes.truncate(static_cast<qsizetype>(2 + done));
    }
    ::close(fd);
    if (rc != WinError::Success)
        return rc;
    text = decode(bytes);
    return WinError::Success;
}

} // namespace

quint32 readHead(const QString& winPath, qint64 maxBytes, QByteArray& bytes)
{
    return readThroughWindowsPath(winPath, bytes, maxBytes, Limit::None);
}

quint32 readBytes(const QString& winPath, QByteArray& bytes, qint64 limit)
{
    return readThroughWindowsPath(winPath, bytes, -1, limit);
}

quint32 read(const QString& winPath, QString& text, TextEncoding* detected, qint64 limit)
{
    QByteArray bytes;
    if (const quint32 rc = readBytes(winPath, bytes, limit))
        return rc;
    text = decode(bytes, detected);
    return WinError::Success;
}

quint32 readText(const QString& winPath, QString& text)
{
    return throughWindowsPath(winPath, [&](const QString& hostPath) { return readHostText(hostPath, text); });
}

quint32 readLines(const QString& winPath, QStringList& lines, TextEncoding* detected, qint64 limit)
{
    QString text;
    if (const quint32 rc = read(winPath, text, detected, limit))
        return rc;
    lines = splitLines(text);
    return WinError::Success;
}

quint32 writeAtomically(const QString& winPath, const QByteArray& bytes, Target target, quint32* folderFlushCode)
{
    QString hostPath;
    if (const quint32 rc = DriveTable::instance().toHost(winPath, hostPath))
        return rc;
    // Replace the file that Windows would find, whatever the case of its name; a new file
    // keeps the name as given, in the folder that matches.
    struct stat st;
    if (::lstat(QFile::encodeName(hostPath).constData(), &st) != 0 && errno == ENOENT) {
        QString matched = hostPath;
        if (DriveTable::instance().matchCase(matched, false) || DriveTable::instance().matchCase(matched, true))
            hostPath = matched;
    }
    return Host::writeAtomically(hostPath, bytes, target, nullptr, folderFlushCode);
}

quint32 writeUtf16Lines(const QString& winPath, const QStringList& lines, bool ownerOnly)
{
    qsizetype length = 0;
    for (const QString& line : lines)
        length += line.size() + 2;
    QString text;
    text.reserve(length);
    for (const QString& line : lines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    return writeAtomically(winPath, encode(text, TextEncoding::Utf16LE),
                           ownerOnly ? Target::OwnerOnly : Target::FollowLink);
}

namespace Host {

FileStamp stamp(const QString& hostPath)
{
    struct stat st;
    if (::stat(QFile::encodeName(hostPath).constData(), &st) != 0)
        return {};
    return stampOf(st);
}

int openRegular(const QString& hostPath, struct stat& st, quint32& rc)
{
    if (const int e = Faults::check(Faults::Op::Open)) {
        rc = missingCode(e, hostPath);
        return -1;
    }
    const int fd = ::open(QFile::encodeName(hostPath).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        rc = missingCode(errno, hostPath);
        return -1;
    }
    if (::fstat(fd, &st) != 0) {
        rc = WinError::fromErrno(errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        // Windows refuses to open a folder as a file with "access denied".
        rc = S_ISDIR(st.st_mode) ? WinError::AccessDenied : WinError::NotAFile;
        ::close(fd);
        return -1;
    }
    rc = WinError::Success;
    return fd;
}

quint32 readBytes(const QString& hostPath, QByteArray& bytes, FileStamp* readStamp, qint64 maxBytes, qint64 limit)
{
    bytes.clear();
    struct stat st;
    quint32 rc = 0;
    const int fd = openRegular(hostPath, st, rc);
    if (fd < 0)
        return rc;
    if (limit >= 0 && st.st_size > limit) {
        ::close(fd);
        return WinError::FileTooLarge;
    }
    const qint64 wanted = maxBytes < 0 ? static_cast<qint64>(st.st_size) : std::min<qint64>(maxBytes, st.st_size);
    QByteArray data;
    data.reserve(static_cast<qsizetype>(wanted));
    constexpr qint64 Piece = 65536;
    for (;;) {
        const qint64 left = maxBytes < 0 ? Piece : maxBytes - data.size();
        if (left <= 0)
            break;
        // A file that grows while it is read is held to the limit all the same.
        if (limit >= 0 && data.size() > limit) {
            ::close(fd);
            return WinError::FileTooLarge;
        }
        // Up to the size the file had first, then on in pieces until it ends.
        const qsizetype at = data.size();
        const qint64 asked = std::min(wanted > at ? wanted - at : Piece, std::min(left, Piece));
        data.resize(at + static_cast<qsizetype>(asked));
        qint64 got = 0;
        const quint32 code = readInto(fd, data.data() + at, asked, got);
        data.truncate(at + static_cast<qsizetype>(got));
        if (code != WinError::Success) {
            ::close(fd);
            return code;
        }
        if (got < asked)
            break;
    }
    if (readStamp) {
        // The size read, not the size stat'ed before: the stamp must describe these bytes.
        *readStamp = stampOf(st);
        readStamp->size = data.size();
    }
    // Closing a file that was only read cannot lose data; its result does not matter.
    ::close(fd);
    bytes = data;
    return WinError::Success;
}

quint32 writeAtomically(const QString& hostPath, const QByteArray& bytes, Target mode, FileStamp* writtenStamp,
                        quint32* folderFlushCode)
{
    if (folderFlushCode)
        *folderFlushCode = WinError::Success;
    const bool ownerOnly = mode == Target::OwnerOnly;
    const bool ownFile = mode == Target::OwnFile;
    QByteArray target = QFile::encodeName(hostPath);
    struct stat old;
    bool exists = false;
    if (::lstat(target.constData(), &old) == 0) {
        if (S_ISLNK(old.st_mode) && ownFile) {
            // The name is the program's own: a link that has taken it is replaced by the new
            // file, and the file it points to is left as it is.
        } else if (S_ISLNK(old.st_mode)) {
            // Replace the file a link names, not the link itself.
            if (char* real = ::realpath(target.constData(), nullptr)) {
                target = real;
                std::free(real);
                exists = ::stat(target.constData(), &old) == 0;
            }
        } else {
            exists = true;
        }
    } else if (errno != ENOENT) {
        return WinError::fromErrno(errno, WinError::Missing::Path);
    }
    // Only a regular file is replaced: never a folder, a device or a FIFO.
    if (exists && !S_ISREG(old.st_mode))
        return S_ISDIR(old.st_mode) ? WinError::AccessDenied : WinError::NotAFile;
    // A file without its owner write bit is read-only, and Windows refuses to write it; the
    // program's own file is replaced all the same, by a writable one.
    if (exists && !(old.st_mode & S_IWUSR)) {
        if (!ownFile)
            return WinError::AccessDenied;
        old.st_mode |= S_IWUSR;
    }

    const mode_t createMode = ownerOnly || exists ? 0600 : 0644;
    QByteArray tempPath;
    int err = 0;
    int fd = createTemporary(target, createMode, tempPath, err);
    if (fd < 0)
        return WinError::fromErrno(err, WinError::Missing::Path);

    auto fail = [&](int e) {
        if (fd >= 0)
            ::close(fd);
        removeTemporary(tempPath);
        return WinError::fromErrno(e);
    };

    if (exists && !ownerOnly) {
        if (::fchmod(fd, old.st_mode & 07777) != 0)
            return fail(errno);
    }
    if (exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
        // Keep the owner when allowed to (running as root); a plain user cannot and need not.
        [[maybe_unused]] const int ignored = ::fchown(fd, old.st_uid, old.st_gid);
    }

    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        int e = Faults::check(Faults::Op::Write);
        ssize_t put = -1;
        if (e == 0) {
            put = ::write(fd, p, static_cast<size_t>(left));
            e = put < 0 ? errno : 0;
        }
        if (e == EINTR)
            continue;
        if (e)
            return fail(e);
        p += put;
        left -= put;
    }

    if (int e = Faults::check(Faults::Op::Flush))
        return fail(e);
    if (::fsync(fd) != 0)
        return fail(errno);

    struct stat written;
    if (::fstat(fd, &written) != 0)
        return fail(errno);

    // A close error is a write error (NFS, quota): the data may not be there.
    if (int e = Faults::check(Faults::Op::Close))
        return fail(e);
    const int closeRc = ::close(fd);
    fd = -1; // gone after close(2) even when it fails: never close it twice
    if (closeRc != 0)
        return fail(errno);

    if (int e = Faults::check(Faults::Op::Rename))
        return fail(e);
    if (::rename(tempPath.constData(), target.constData()) != 0)
        return fail(errno);
    // Only now: a kill before the rename must leave a leftover that is known as one.
    TemporaryMark::unmark(target);

    const quint32 flushed = syncFolder(target);
    if (folderFlushCode)
        *folderFlushCode = flushed;
    if (writtenStamp)
        *writtenStamp = stampOf(written);
    return WinError::Success;
}

} // namespace Host

bool isOwnTemporary(QByteArrayView name)
{
    return writerOf(name) == ::getpid();
}

int removeStaleTemporaries(const QString& winFolder)
{
    QString hostFolder;
    if (DriveTable::instance().toHost(winFolder, hostFolder) != 0)
        return 0;
    const int dirFd = ::open(QFile::encodeName(hostFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return 0;
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return 0;
    }
    QList<QByteArray> leftovers;
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t writer = writerOf(QByteArrayView(entry->d_name, qsizetype(std::strlen(entry->d_name))));
        // A writer that still runs may be between its close and its rename: not stale.
        if (writer != 0 && ::kill(writer, 0) != 0 && errno == ESRCH)
            leftovers.append(QByteArray(entry->d_name));
    }
    int removed = 0;
    for (const QByteArray& name : leftovers) {
        if (TemporaryMark::removeLeftover(::dirfd(dir), name.constData()) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

} // namespace TextFile

namespace Cp1252 {

namespace {
// Bytes 0x80-0x9F. The five bytes Windows leaves undefined map to the C1 controls of the same
// value, as Windows' own conversion does, so every byte survives a round trip.
constexpr char16_t high[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The byte of `c`, or -1.
int byteOf(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i)
        if (high[i] == c)
            return 0x80 + i;
    return -1;
}
} // namespace

QByteArray fromUnicode(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        const int b = byteOf(c);
        if (b >= 0) {
            bytes.append(static_cast<char>(b));
            continue;
        }
        // One "?" for a whole character, also when it takes a surrogate pair.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode()))
            ++i;
        bytes.append('?');
    }
    return bytes;
}

QString toUnicode(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out[i] = b >= 0x80 && b < 0xA0 ? high[b - 0x80] : b;
    }
    return text;
}

bool canEncode(QStringView text)
{
    for (const QChar c : text)
        if (byteOf(c.unicode()) < 0)
            return false;
    return true;
}

} // namespace Cp1252

#include "platform/FileSystem.h"

#include "platform/DirectoryReader.h"
#include "platform/Faults.h"
#include "platform/FileTime.h"
#include "platform/HostFile.h"
#include "platform/HostPath.h"
#include "platform/NameClaim.h"
#include "platform/TemporaryMark.h"
#include "platform/WinError.h"
#include "platform/WinPath.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace FileSystem {

namespace {

// What the scan needs of one host object, from statx where the kernel has it (for the birth
// time), else from fstatat.
struct Facts
{
    mode_t mode = 0;
    quint64 size = 0;
    timespec atime{};
    timespec mtime{};
    timespec ctime{};
    timespec btime{};
    bool hasBirth = false;
    quint64 device = 0;
    quint64 inode = 0;
};

std::atomic<bool> statxMissing{false};

timespec fromStatx(const struct statx_timestamp& t)
{
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(t.tv_sec);
    ts.tv_nsec = static_cast<long>(t.tv_nsec);
    return ts;
}

// 0 or errno.
int statFacts(int dirFd, const char* name, bool follow, Facts& f)
{
    if (!statxMissing.load(std::memory_order_relaxed)) {
        struct statx sx;
        const int flags = AT_NO_AUTOMOUNT | (follow ? 0 : AT_SYMLINK_NOFOLLOW);
        const unsigned mask =
            STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_ATIME | STATX_MTIME | STATX_CTIME | STATX_BTIME;
        if (::statx(dirFd, name, flags, mask, &sx) == 0) {
            f.mode = sx.stx_mode;
            f.size = sx.stx_size;
            f.atime = fromStatx(sx.stx_atime);
            f.mtime = fromStatx(sx.stx_mtime);
            f.ctime = fromStatx(sx.stx_ctime);
            f.hasBirth = (sx.stx_mask & STATX_BTIME) != 0;
            if (f.hasBirth)
                f.btime = fromStatx(sx.stx_btime);
            f.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
            f.inode = sx.stx_ino;
            return 0;
        }
        // ENOSYS: an old kernel; EPERM: a sandbox that filters statx. stat never says EPERM.
        if (errno != ENOSYS && errno != EPERM)
            return errno;
    }
    struct stat st;
    if (::fstatat(dirFd, name, &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    statxMissing.store(true, std::memory_order_relaxed);
    f.mode = st.st_mode;
    f.size = static_cast<quint64>(st.st_size);
    f.atime = st.st_atim;
    f.mtime = st.st_mtim;
    f.ctime = st.st_ctim;
    f.hasBirth = false;
    f.device = st.st_dev;
    f.inode = st.st_ino;
    return 0;
}

enum class DosRead
{
    Found,
    Absent,
    Unsupported
};

DosRead parseDosBits(ssize_t n, const char* value, quint32& bits)
{
    if (n < 0)
        return (errno == ENOTSUP || errno == ENOSYS) ? DosRead::Unsupported : DosRead::Absent;
    quint32 attributes = 0;
    if (!DosAttrib::parse(value, static_cast<size_t>(n), attributes))
        return DosRead::Absent;
    bits = attributes & (FileAttribute::Archive | FileAttribute::System);
    return DosRead::Found;
}

// Archive and system from user.DOSATTRIB of `path` (following links).
DosRead readDosBits(const char* path, quint32& bits)
{
    char value[256];
    const ssize_t n = ::getxattr(path, DosAttrib::XattrName, value, sizeof value);
    return parseDosBits(n, value, bits);
}

// The kernel's getxattrat (Linux 6.13 and later): the attribute of a name in an open folder,
// without walking the whole path again, which halves the cost of reading it during a scan.
#ifndef SYS_getxattrat
#define SYS_getxattrat 464
#endif
struct XattrArgs
{
    quint64 value;
    quint32 size;
    quint32 flags;
};
std::atomic<bool> getxattratMissing{false};

// Archive and system of `name` in the open folder `dirFd` (following links). `pathOf` gives the
// same object's full path, built only where the kernel has no getxattrat.
template <typename PathOf>
DosRead readDosBitsAt(int dirFd, const char* name, PathOf pathOf, quint32& bits)
{
    char value[256];
    if (!getxattratMissing.load(std::memory_order_relaxed)) {
        XattrArgs args{reinterpret_cast<quintptr>(value), sizeof value, 0};
        const long n = ::syscall(SYS_getxattrat, dirFd, name, 0, DosAttrib::XattrName, &args, sizeof args);
        // ENOSYS: an older kernel; EPERM: a sandbox that filters the call.
        if (n >= 0 || (errno != ENOSYS && errno != EPERM))
            return parseDosBits(static_cast<ssize_t>(n), value, bits);
        if (errno == ENOSYS)
            getxattratMissing.store(true, std::memory_order_relaxed);
    }
    return readDosBits(pathOf(), bits);
}

bool procAvailable()
{
    static const bool available = ::access("/proc/self/fd", X_OK) == 0;
    return available;
}

quint32 modeAttributes(mode_t mode, bool dotName)
{
    quint32 a = 0;
    if (S_ISDIR(mode))
        a |= FileAttribute::Directory;
    if (!(mode & S_IWUSR))
        a |= FileAttribute::ReadOnly;
    if (dotName)
        a |= FileAttribute::Hidden;
    return a;
}

quint32 finish(quint32 attributes)
{
    return attributes == 0 ? FileAttribute::Normal : attributes;
}

void fillTimes(const Facts& f, FindRecord& r)
{
    r.lastWriteTime = FileTime::fromTimespec(f.mtime);
    r.lastAccessTime = FileTime::fromTimespec(f.atime);
    r.creationTime = f.hasBirth ? FileTime::fromTimespec(f.btime) : r.lastWriteTime;
    r.changeTag = HostFile::changeTag(f.ctime, f.device, f.inode);
}

QByteArray lastComponent(const QByteArray& hostPath)
{
    QByteArray p = hostPath;
    while (p.size() > 1 && p.endsWith('/'))
        p.chop(1);
    return p.mid(p.lastIndexOf('/') + 1);
}

// Decodes a UTF-8 sequence at `s`; returns its length, or 0 when it is not valid UTF-8
// (overlong forms, surrogates and code points above U+10FFFF are not).
size_t utf8Length(const unsigned char* s, size_t left)
{
    const unsigned char c = s[0];
    if (c < 0x80)
        return 1;
    size_t len;
    char32_t cp;
    if ((c & 0xE0) == 0xC0) {
        len = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (len > left)
        return 0;
    for (size_t i = 1; i < len; ++i) {
        if ((s[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < smallest[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

} // namespace

bool isWindowsName(const char* name, size_t length)
{
    if (length == 0)
        return false;
    const auto* s = reinterpret_cast<const unsigned char*>(name);
    const unsigned char last = s[length - 1];
    if (last == '.' || last == ' ')
        return false;
    for (size_t i = 0; i < length;) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            if (c < 0x20 || c == '\\')
                return false;
            ++i;
            continue;
        }
        const size_t n = utf8Length(s + i, length - i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

bool decodeName(const char* name, size_t length, QString& text)
{
    // Most names are ASCII: checked and widened in one pass, eight bytes at a time. A name with
    // a byte beyond ASCII goes to the full UTF-8 check and decoder.
    constexpr quint64 ones = 0x0101010101010101ULL;
    constexpr quint64 highs = 0x8080808080808080ULL;
    const unsigned char* __restrict s = reinterpret_cast<const unsigned char*>(name);
    text = QString(static_cast<qsizetype>(length), Qt::Uninitialized);
    char16_t* __restrict out = reinterpret_cast<char16_t*>(text.data());
    quint64 any = 0;
    quint64 bad = 0;
    const auto word = [&](size_t i) {
        quint64 w;
        std::memcpy(&w, s + i, 8);
        any |= w;
        // A byte below 0x20, or a backslash (a zero byte after the exclusive or); exact for
        // ASCII bytes, and a word with another byte goes the full way anyway.
        const quint64 slash = w ^ (ones * '\\');
        bad |= ((w - ones * 0x20) & ~w & highs) | ((slash - ones) & ~slash & highs);
        // Widened in one step: eight bytes to eight UTF-16 units.
        using Bytes = unsigned char __attribute__((vector_size(8)));
        using Units = char16_t __attribute__((vector_size(16)));
        Bytes b;
        std::memcpy(&b, s + i, 8);
        const Units u = __builtin_convertvector(b, Units);
        std::memcpy(out + i, &u, 16);
    };
    if (length >= 8) {
        size_t i = 0;
        for (; i + 8 <= length; i += 8)
            word(i);
        if (i < length) // the last bytes, in a word that overlaps the one before
            word(length - 8);
    } else {
        for (size_t i = 0; i < length; ++i) {
            const unsigned char c = s[i];
            any |= c;
            bad |= static_cast<quint64>((c < 0x20) | (c == '\\'));
            out[i] = c;
        }
    }
    if (any & highs) {
        text = QString::fromUtf8(name, static_cast<qsizetype>(length));
        return isWindowsName(name, length);
    }
    return length > 0 && bad == 0 && s[length - 1] != '.' && s[length - 1] != ' ';
}

namespace {

// The copy pipeline's temporary files and the notes of renames through a claim.
bool isTemporaryKind(QStringView name)
{
    return HostFile::isTemporaryName(name) || NameClaim::isNoteName(name);
}

// Leaves out of `records` the claims that renames killed before their end left with the leftover
// notes `notes` of the open folder `fd`: empty files that are the program's, not the user's. With
// `claims`, each goes there with its note's name.
void leaveOutClaims(int fd, const std::vector<std::string>& notes, QList<FindRecord>& records,
                    QList<std::pair<QString, FindRecord>>* claims)
{
    for (const std::string& note : notes) {
        const QByteArray claim = NameClaim::leftoverClaim(fd, note.c_str());
        if (claim.isEmpty())
            continue;
        QString name;
        if (!decodeName(claim.constData(), static_cast<size_t>(claim.size()), name))
            continue; // never listed
        const auto it =
            std::find_if(records.begin(), records.end(), [&name](const FindRecord& r) { return r.name == name; });
        if (it == records.end())
            continue;
        if (claims) {
            QString noteName;
            (void)decodeName(note.c_str(), note.size(), noteName);
            claims->append({std::move(noteName), std::move(*it)});
        }
        records.erase(it);
    }
}

} // namespace

quint32 findEntries(const QString& winFolder, const Wildcard& mask, QList<FindRecord>& records,
                    QList<SkippedEntry>* skipped, const FindOptions& options)
{
    QByteArray folder;
    if (const quint32 rc = HostPath::encode(winFolder, folder))
        return rc;
    int fd = HostPath::openFolder(folder, O_RDONLY | O_DIRECTORY);
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR) && HostPath::rematch(folder, false))
        fd = HostPath::openFolder(folder, O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return errno == ENOENT ? WinError::PathNotFound : WinError::fromErrno(errno);
    if (options.folderIdentity) {
        struct stat st;
        if (::fstat(fd, &st) == 0) {
            FolderIdentity identity;
            identity.object = FileIdentity{static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)};
            FileSystemFacts::describe(fd, identity);
            Faults::folderIdentity(folder, identity);
            *options.folderIdentity = std::move(identity);
        }
    }
    DirectoryReader dir(fd);

    // One reusable buffer for "folder/name": the path of a skipped entry, and the one that
    // user.DOSATTRIB is read from where the kernel has no getxattrat. Both are made when first
    // needed: most folders need neither.
    std::string path;
    size_t folderLength = 0;
    bool readDos = options.dosAttributes;
    std::string xattrPath;
    size_t xattrFolderLength = 0;

    auto fullPath = [&](const char* name) {
        if (folderLength == 0) {
            path.assign(folder.constData(), static_cast<size_t>(folder.size()));
            if (path.empty() || path.back() != '/')
                path.push_back('/');
            folderLength = path.size();
        }
        path.resize(folderLength);
        path.append(name);
        return path.c_str();
    };
    auto attributePath = [&](const char* name) {
        if (xattrFolderLength == 0) {
            // Read through the open folder's own entry in /proc, never by walking the folder's
            // path again, which could lead elsewhere by now.
            if (procAvailable()) {
                xattrPath = "/proc/self/fd/" + std::to_string(fd) + "/";
            } else {
                fullPath("");
                xattrPath = path;
            }
            xattrFolderLength = xattrPath.size();
        }
        xattrPath.resize(xattrFolderLength);
        xattrPath.append(name);
        return xattrPath.c_str();
    };
    auto skip = [&](const char* name, SkippedEntry::Reason reason, quint32 code) {
        if (!skipped)
            return;
        fullPath(name);
        skipped->append(
            SkippedEntry{QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())), reason, code});
    };

    quint32 result = WinError::Success;
    std::vector<std::string> notes; // the leftover notes of renames through a claim
    for (;;) {
        const dirent64* entry = dir.next();
        if (!entry) {
            if (dir.error() != 0)
                result = WinError::fromErrno(dir.error());
            break;
        }
        const char* name = entry->d_name;
        const size_t length = std::strlen(name);
        QString qname;
        const bool valid = decodeName(name, length, qname);
        if (!mask.matches(qname))
            continue;
        if (options.passOver && options.passOver->contains(qname))
            continue;
        if (!valid) {
            skip(name, SkippedEntry::Reason::InvalidName, WinError::InvalidName);
            continue;
        }
        // Only a leftover proven to be the copy pipeline's own is left out; a user's file of
        // such a name is listed like any other.
        if (options.hideTemporary && isTemporaryKind(qname) && TemporaryMark::isOwnLeftover(fd, name)) {
            if (NameClaim::isNoteName(qname))
                notes.push_back(name);
            if (options.temporaries)
                options.temporaries->append(std::move(qname));
            continue;
        }
        const unsigned char type = entry->d_type;
        if (type == DT_FIFO || type == DT_SOCK || type == DT_CHR || type == DT_BLK) {
            skip(name, SkippedEntry::Reason::Special, WinError::NotSupported);
            continue;
        }

        if (type == DT_DIR && !options.folderFacts) {
            FindRecord r;
            r.name = std::move(qname);
            r.attributes = modeAttributes(S_IFDIR | S_IRWXU, name[0] == '.');
            records.append(std::move(r));
            continue;
        }

        Facts facts;
        // An entry the listing shows as a link is followed at once, one call instead of two;
        // only where that fails is the entry itself looked at, which tells a link that leads
        // nowhere from one gone since it was listed.
        bool link = type == DT_LNK && statFacts(fd, name, true, facts) == 0;
        if (!link) {
            if (const int err = statFacts(fd, name, false, facts)) {
                if (err != ENOENT) // gone since it was listed: nothing to report
                    skip(name, SkippedEntry::Reason::Unreadable, WinError::fromErrno(err));
                continue;
            }
            if (S_ISLNK(facts.mode)) {
                if (const int err = statFacts(fd, name, true, facts)) {
                    skip(name, SkippedEntry::Reason::BrokenLink, WinError::fromErrno(err));
                    continue;
                }
                link = true;
            }
        }
        if (link && S_ISDIR(facts.mode)) {
            skip(name, SkippedEntry::Reason::LinkToDirectory, WinError::Success);
            continue;
        }
        if (!S_ISREG(facts.mode) && !S_ISDIR(facts.mode)) {
            skip(name, SkippedEntry::Reason::Special, WinError::NotSupported);
            continue;
        }

        if (options.setAsideFiles && S_ISREG(facts.mode) &&
            std::find(options.setAsideFiles->cbegin(), options.setAsideFiles->cend(),
                      FileIdentity{facts.device, facts.inode}) != options.setAsideFiles->cend()) {
            if (options.setAside)
                options.setAside->append(std::move(qname));
            continue;
        }

        FindRecord r;
        r.name = std::move(qname);
        r.attributes = modeAttributes(facts.mode, name[0] == '.');
        quint32 dosBits = FileAttribute::Archive;
        const auto pathOf = [&] { return attributePath(name); };
        if (readDos && readDosBitsAt(fd, name, pathOf, dosBits) == DosRead::Unsupported)
            readDos = false;
        r.attributes = finish(r.attributes | dosBits);
        fillTimes(facts, r);
        r.size = S_ISDIR(facts.mode) ? 0 : facts.size;
        records.append(std::move(r));
    }
    leaveOutClaims(fd, notes, records, options.claims);
    return result;
}

namespace {

// The facts of a Windows path, following a link in its last name; `host` receives the host
// path used. With `dosBits`, archive and system are read too (archive set, system clear
// where there are none).
quint32 statPath(const QString& winPath, Facts& facts, QByteArray& host, quint32* dosBits = nullptr)
{
    return HostPath::runAt(
        winPath, false,
        [&](HostPath::At& at) {
            if (const int err = statFacts(at.dirFd(), at.name(), true, facts))
                return err;
            const char* object = nullptr;
            if (dosBits && at.objectPath(true, object) == 0)
                readDosBits(object, *dosBits);
            return 0;
        },
        &host);
}

quint32 effectiveAttributes(const Facts& facts, const QByteArray& host, quint32 dosBits)
{
    return finish(modeAttributes(facts.mode, lastComponent(host).startsWith('.')) | dosBits);
}

} // namespace

quint32 getInfo(const QString& winPath, FindRecord& record)
{
    Facts facts;
    QByteArray host;
    quint32 dosBits = FileAttribute::Archive;
    if (const quint32 rc = statPath(winPath, facts, host, &dosBits))
        return rc;
    record.name = QString::fromUtf8(lastComponent(host));
    record.attributes = effectiveAttributes(facts, host, dosBits);
    fillTimes(facts, record);
    record.size = S_ISDIR(facts.mode) ? 0 : facts.size;
    return WinError::Success;
}

quint32 getIdentity(const QString& winPath, FileIdentity& identity)
{
    Facts facts;
    QByteArray host;
    if (const quint32 rc = statPath(winPath, facts, host))
        return rc;
    identity = FileIdentity{facts.device, facts.inode};
    return WinError::Success;
}

bool fileExists(const QString& winPath)
{
    Facts facts;
    QByteArray host;
    return statPath(winPath, facts, host) == WinError::Success && S_ISREG(facts.mode);
}

bool fileExistsExactly(const QString& winPath)
{
    QByteArray exact;
    if (HostPath::encode(winPath, exact) != WinError::Success)
        return false;
    Facts facts;
    QByteArray host;
    return statPath(winPath, facts, host) == WinError::Success && S_ISREG(facts.mode) &&
           lastComponent(host) == lastComponent(exact);
}

bool directoryExists(const QString& winPath)
{
    Facts facts;
    QByteArray host;
    return statPath(winPath, facts, host) == WinError::Success && S_ISDIR(facts.mode);
}

bool directoryExistsExactly(const QString& winPath)
{
    QByteArray host;
    if (HostPath::encode(winPath, host) != WinError::Success)
        return false;
    Facts facts;
    return HostPath::attemptAt(host, [&](HostPath::At& at) { return statFacts(at.dirFd(), at.name(), true, facts); }) ==
               0 &&
           S_ISDIR(facts.mode);
}

quint32 fileSize(const QString& winPath, quint64& size)
{
    Facts facts;
    QByteArray host;
    if (const quint32 rc = statPath(winPath, facts, host))
        return rc;
    if (S_ISDIR(facts.mode))
        return WinError::AccessDenied;
    size = facts.size;
    return WinError::Success;
}

quint32 getAttributes(const QString& winPath, quint32& attributes)
{
    Facts facts;
    QByteArray host;
    quint32 dosBits = FileAttribute::Archive;
    if (const quint32 rc = statPath(winPath, facts, host, &dosBits))
        return rc;
    attributes = effectiveAttributes(facts, host, dosBits);
    return WinError::Success;
}

namespace {

// Gives a file or folder of mode `mode`, whose archive and system are `oldBits` now, the
// attributes `attributes`: the write bits through `changeMode`, archive and system through
// `storeDos` (both return 0 or errno). Nothing is called for what is already as asked.
template <typename ChangeMode, typename StoreDos>
quint32 applyAttributes(mode_t mode, quint32 oldBits, bool dotName, quint32 attributes, ChangeMode changeMode,
                        StoreDos storeDos)
{
    const mode_t oldMode = mode & 07777;
    const mode_t newMode = (attributes & FileAttribute::ReadOnly) ? (oldMode & ~mode_t(0222)) : (oldMode | S_IWUSR);
    if (newMode != oldMode) {
        if (const int err = Faults::check(Faults::Op::SetAttributes))
            return WinError::fromErrno(err);
        if (const int err = changeMode(newMode))
            return WinError::fromErrno(err);
    }
    constexpr quint32 dosMask = FileAttribute::Archive | FileAttribute::System;
    if ((attributes & dosMask) == oldBits)
        return WinError::Success;
    if (const int err = Faults::check(Faults::Op::SetAttributes))
        return WinError::fromErrno(err);
    const quint32 stored =
        modeAttributes(S_ISDIR(mode) ? S_IFDIR | newMode : newMode, dotName) | (attributes & dosMask);
    const QByteArray value = DosAttrib::format(stored);
    if (const int err = storeDos(value); err != 0 && err != ENOTSUP)
        return WinError::fromErrno(err);
    return WinError::Success;
}

} // namespace

quint32 setAttributes(const QString& winPath, quint32 attributes)
{
    quint32 result = WinError::Success;
    QByteArray host;
    // Within a run's folders nothing is written through a link; elsewhere a link in the last
    // name is followed, as Windows follows a shortcut's target.
    const quint32 rc = HostPath::runAt(
        winPath, false,
        [&](HostPath::At& at) {
            const char* object = nullptr;
            if (const int err = at.objectPath(false, object))
                return err;
            Facts facts;
            if (const int err = statFacts(AT_FDCWD, object, true, facts))
                return err;
            quint32 oldBits = FileAttribute::Archive;
            const bool dosKept = readDosBits(object, oldBits) != DosRead::Unsupported;
            quint32 wanted = attributes;
            if (!dosKept) // nowhere to keep archive and system: they stay at their defaults
                wanted = (wanted & ~(FileAttribute::Archive | FileAttribute::System)) | oldBits;
            result = applyAttributes(
                facts.mode, oldBits, lastComponent(at.hostPath()).startsWith('.'), wanted,
                [&](mode_t m) { return ::chmod(object, m) == 0 ? 0 : errno; },
                [&](const QByteArray& v) {
                    return ::setxattr(object, DosAttrib::XattrName, v.constData(), static_cast<size_t>(v.size()), 0) ==
                                   0
                               ? 0
                               : errno;
                });
            return 0;
        },
        &host);
    return rc != WinError::Success ? rc : result;
}

quint32 setNewFileMode(int fd, quint32 mode, quint32 permissions, bool setAttributes, bool dotName, quint32 attributes)
{
    const mode_t wanted = permissions & 07777;
    bool modeSet = false;
    const auto changeMode = [&](mode_t m) {
        modeSet = true;
        return ::fchmod(fd, m) == 0 ? 0 : errno;
    };
    if (setAttributes) {
        // A file just made has no user.DOSATTRIB: archive set, system clear. The attributes are
        // worked out from the mode the file is to have, not the one it was made with.
        const quint32 rc = applyAttributes(
            S_IFREG | wanted, FileAttribute::Archive, dotName, attributes, changeMode, [&](const QByteArray& v) {
                return ::fsetxattr(fd, DosAttrib::XattrName, v.constData(), static_cast<size_t>(v.size()), 0) == 0
                           ? 0
                           : errno;
            });
        if (rc != 0)
            return rc;
    }
    if (modeSet || wanted == (mode & 07777))
        return WinError::Success;
    if (const int err = changeMode(wanted))
        return WinError::fromErrno(err);
    return WinError::Success;
}

quint32 getTimes(const QString& winPath, quint64& creation, quint64& lastAccess, quint64& lastWrite)
{
    Facts facts;
    QByteArray host;
    if (const quint32 rc = statPath(winPath, facts, host))
        return rc;
    FindRecord r;
    fillTimes(facts, r);
    creation = r.creationTime;
    lastAccess = r.lastAccessTime;
    lastWrite = r.lastWriteTime;
    return WinError::Success;
}

quint32 setTimes(const QString& winPath, quint64 lastAccess, quint64 lastWrite)
{
    timespec times[2];
    times[0] = lastAccess ? FileTime::toTimespec(lastAccess) : timespec{0, UTIME_OMIT};
    times[1] = lastWrite ? FileTime::toTimespec(lastWrite) : timespec{0, UTIME_OMIT};
    return HostPath::runAt(winPath, false, [&](HostPath::At& at) {
        if (const int err = Faults::check(Faults::Op::SetTimes))
            return err;
        const char* object = nullptr;
        if (const int err = at.objectPath(false, object))
            return err;
        // A time left as it is goes to the call as it stands: some user-space file systems
        // (exfat-fuse) take an omitted time for "now" and stamp the other one with it too.
        if ((lastAccess == 0) != (lastWrite == 0)) {
            struct stat st;
            if (::stat(object, &st) != 0)
                return errno;
            (lastAccess ? times[1] : times[0]) = lastAccess ? st.st_mtim : st.st_atim;
        }
        return ::utimensat(AT_FDCWD, object, times, 0) == 0 ? 0 : errno;
    });
}

quint32 createFile(const QString& winPath)
{
    return HostPath::run(winPath, true, [](int dir, const char* name) {
        if (const int err = Faults::check(Faults::Op::Open))
            return err;
        const int fd = ::openat(dir, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0)
            return errno;
        if (const int err = Faults::check(Faults::Op::Close)) {
            ::close(fd);
            return err;
        }
        return ::close(fd) == 0 ? 0 : errno;
    });
}

quint32 deleteFile(const QString& winPath)
{
    return HostPath::run(winPath, false, [](int dir, const char* name) {
        if (const int err = Faults::check(Faults::Op::Remove))
            return err;
        // unlink removes a link itself, never what it points to.
        return ::unlinkat(dir, name, 0) == 0 ? 0 : errno;
    });
}

namespace detail {

int renameByClaim(const char* from, const char* to)
{
    return renameByClaimAt(AT_FDCWD, from, AT_FDCWD, to);
}

int renameByClaimAt(int fromDir, const char* from, int toDir, const char* to)
{
    return NameClaim::renameAt(fromDir, from, toDir, to);
}

} // namespace detail

namespace {

// Rename that refuses to replace: renameat2 where the file system has it, else a hard link
// and an unlink for files, else for files a claim of the target name (see renameByClaim). A
// folder on such a file system is renamed after a test for the target: in the moment between
// the two, rename could only take the place of an empty folder (a file or a folder with
// contents makes it fail), so nothing is lost.
int renameNoReplace(int fromDir, const char* from, int toDir, const char* to)
{
    struct stat st;
    // A file renamed where the run claims names already goes to its claim at once: the file
    // system was asked for the other two ways before, and each question costs a trip through
    // the daemon of a user-space file system.
    if (NameClaim::claimsIn(toDir, to) && ::fstatat(fromDir, from, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISDIR(st.st_mode))
        return detail::renameByClaimAt(fromDir, from, toDir, to);
    if (::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    if (::fstatat(fromDir, from, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode)) {
        if (::linkat(fromDir, from, toDir, to, 0) == 0)
            return ::unlinkat(fromDir, from, 0) == 0 ? 0 : errno;
        if (errno != EPERM && errno != ENOTSUP && errno != EMLINK)
            return errno;
        return detail::renameByClaimAt(fromDir, from, toDir, to);
    }
    if (::fstatat(toDir, to, &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(fromDir, from, toDir, to) == 0 ? 0 : errno;
}

// `op(int fromDir, const char* from, int toDir, const char* to)` on both paths, each resolved
// as HostPath::run resolves one.
template <class Op>
quint32 runTwo(const QString& fromWin, const QString& toWin, Op&& op)
{
    QByteArray from;
    QByteArray to;
    if (const quint32 rc = HostPath::encode(fromWin, from))
        return rc;
    if (const quint32 rc = HostPath::encode(toWin, to))
        return rc;
    const auto attempt = [&] {
        for (int pass = 0;; ++pass) {
            HostPath::At a;
            HostPath::At b;
            if (const int err = a.open(from))
                return err;
            if (const int err = b.open(to))
                return err;
            const int err = op(a.dirFd(), a.name(), b.dirFd(), b.name());
            // A shared folder handle can outlive its folder: once more from fresh ones.
            if (pass == 0 && (err == ENOENT || err == ENOTDIR || err == ESTALE) &&
                (a.forgetFolder() | b.forgetFolder()))
                continue;
            if (err == 0)
                HostPath::forgetFolder(from); // a folder moved away takes its handles along
            return err;
        }
    };
    int err = attempt();
    if (err == ENOENT || err == ENOTDIR) {
        const bool a = HostPath::rematch(from, false);
        const bool b = HostPath::rematch(to, true);
        if (a || b)
            err = attempt();
    }
    if (err == 0)
        return WinError::Success;
    if (err == ENOENT) {
        struct stat st;
        return ::lstat(from.constData(), &st) != 0 ? HostPath::missingCode(from) : WinError::PathNotFound;
    }
    return WinError::fromErrno(err);
}

} // namespace

quint32 moveFile(const QString& fromWinPath, const QString& toWinPath)
{
    return runTwo(fromWinPath, toWinPath, [](int fromDir, const char* from, int toDir, const char* to) {
        if (const int err = Faults::check(Faults::Op::Rename))
            return err;
        return renameNoReplace(fromDir, from, toDir, to);
    });
}

quint32 replaceFile(const QString& fromWinPath, const QString& toWinPath)
{
    return runTwo(fromWinPath, toWinPath, [](int fromDir, const char* from, int toDir, const char* to) {
        if (const int err = Faults::check(Faults::Op::Rename))
            return err;
        return ::renameat(fromDir, from, toDir, to) == 0 ? 0 : errno;
    });
}

quint32 makeDirectory(const QString& winPath, quint32 permissions)
{
    const mode_t mode = (permissions & 0777) | S_IRWXU;
    const quint32 rc = HostPath::run(winPath, true, [mode](int dir, const char* name) {
        if (const int err = Faults::check(Faults::Op::MakeDir))
            return err;
        return ::mkdirat(dir, name, mode) == 0 ? 0 : errno;
    });
    return rc == WinError::FileExists ? WinError::AlreadyExists : rc;
}

quint32 makeDirectories(const QString& winPath, const DirectoryMaking& how)
{
    // A Windows path names its folders between backslashes; a host path between slashes.
    const qsizetype driveLength = WinPath::driveLength(winPath);
    const QChar separator = driveLength == 0 && winPath.startsWith(u'/') ? u'/' : u'\\';
    const QStringList names = winPath.mid(driveLength).split(separator, Qt::SkipEmptyParts);
    const QString root = winPath.left(driveLength) + separator;
    const auto pathOf = [&](qsizetype depth) {
        QString path = root;
        for (qsizetype i = 0; i < depth; ++i)
            path += names[i] + separator;
        return path;
    };
    qsizetype existing = names.size();
    while (existing > 0 && !directoryExists(pathOf(existing)))
        --existing;

    quint32 first = WinError::Success;
    QString path = pathOf(existing);
    for (qsizetype i = existing; i < names.size(); ++i) {
        path += names[i] + separator;
        // The one below the deepest existing folder was looked for just now; each further one
        // is looked for again right before it is made.
        if (i > existing && directoryExists(path))
            continue;
        const quint32 permissions = how.permissions ? how.permissions(i + 1, names.size()) : 0777;
        const quint32 code = makeDirectory(path, permissions);
        if (code == WinError::AlreadyExists && directoryExists(path))
            continue;
        if (how.tried)
            how.tried(path, code);
        if (code != WinError::Success && first == WinError::Success)
            first = code;
    }
    return first;
}

quint32 getPermissions(const QString& winPath, quint32& permissions)
{
    Facts facts;
    QByteArray host;
    if (const quint32 rc = statPath(winPath, facts, host))
        return rc;
    permissions = facts.mode & 07777;
    return WinError::Success;
}

quint32 removeDirectory(const QString& winPath)
{
    QByteArray host;
    const quint32 rc = HostPath::run(
        winPath, false,
        [](int dir, const char* name) {
            if (const int err = Faults::check(Faults::Op::RemoveDir))
                return err;
            return ::unlinkat(dir, name, AT_REMOVEDIR) == 0 ? 0 : errno;
        },
        &host);
    if (rc == WinError::Success)
        HostPath::forgetFolder(host);
    // Some file systems say EEXIST for a folder that is not empty.
    return rc == WinError::FileExists ? WinError::DirNotEmpty : rc;
}

quint32 recycleFile(const QString& winPath)
{
    QByteArray host;
    bool trashed = false;
    const quint32 rc = HostPath::runAt(
        winPath, false,
        [&](HostPath::At& at) {
            struct stat st;
            if (::fstatat(at.dirFd(), at.name(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                return errno;
            if (S_ISDIR(st.st_mode) || Faults::check(Faults::Op::Remove))
                return 0;
            // The trash is reached by the file's path: within a run's folders, only while that
            // path still leads to the folder the handle holds (no link swapped in meanwhile).
            if (at.beneath()) {
                struct stat held, named;
                QByteArray folder = at.hostPath();
                folder.truncate(qMax<qsizetype>(1, folder.lastIndexOf('/')));
                if (::fstat(at.dirFd(), &held) != 0 || ::stat(folder.constData(), &named) != 0 ||
                    held.st_dev != named.st_dev || held.st_ino != named.st_ino)
                    return 0;
            }
            // moveToTrash renames into the trash of the file's own file system and never falls
            // back to deleting; a file that is still there afterwards was not trashed.
            if (!QFile::moveToTrash(QString::fromUtf8(at.hostPath())))
                return 0;
            trashed = ::fstatat(at.dirFd(), at.name(), &st, AT_SYMLINK_NOFOLLOW) != 0;
            return 0;
        },
        &host);
    if (rc == WinError::FileNotFound || rc == WinError::PathNotFound)
        return WinError::FileNotFound;
    return rc == WinError::Success && trashed ? WinError::Success : RecycleFailed;
}

quint32 diskSpace(const QString& winPath, quint64& freeBytes, quint64& totalBytes)
{
    struct statvfs sv;
    const quint32 rc = HostPath::runAt(winPath, false, [&](HostPath::At& at) {
        const char* object = nullptr;
        if (const int err = at.objectPath(true, object))
            return err;
        return ::statvfs(object, &sv) == 0 ? 0 : errno;
    });
    if (rc)
        return rc;
    freeBytes = static_cast<quint64>(sv.f_bavail) * sv.f_frsize;
    totalBytes = static_cast<quint64>(sv.f_blocks) * sv.f_frsize;
    return WinError::Success;
}

quint32 toHostPath(const QString& winPath, QString& hostPath, bool forCreate)
{
    QByteArray host;
    const quint32 rc = HostPath::run(
        winPath, forCreate,
        [&](int dir, const char* name) {
            struct stat st;
            if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                return 0;
            if (errno != ENOENT || !forCreate)
                return errno;
            // The object itself may be missing; its folder must be there.
            if (dir != AT_FDCWD)
                return ::fstat(dir, &st) == 0 ? (S_ISDIR(st.st_mode) ? 0 : ENOTDIR) : errno;
            QByteArray folder(name);
            while (folder.size() > 1 && folder.endsWith('/'))
                folder.chop(1);
            const qsizetype slash = folder.lastIndexOf('/');
            folder.truncate(slash <= 0 ? 1 : slash);
            return ::stat(folder.constData(), &st) == 0 ? (S_ISDIR(st.st_mode) ? 0 : ENOTDIR) : errno;
        },
        &host);
    if (rc == WinError::Success)
        hostPath = QString::fromUtf8(host);
    return rc;
}

} // namespace FileSystem

/*
 * Makes, checks and removes the program's private temporary folders on the host. ensureParent
 * creates the per-user parent and accepts it only as a directory owned by the effective user with
 * mode 0700. createUnique and ensureFolder call it before making a folder inside it. removeTree
 * opens the target's parent, then removeContents walks the tree through directory descriptors,
 * never following links or entering another device. It keeps the first Windows code met and goes
 * on past failures. Each create or removal first asks Faults::check, so a failure can be injected
 * there.
 */
#include "platform/TempFolder.h"

#include "platform/Faults.h"
#include "platform/SpecialFolders.h"
#include "platform/WinError.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TempFolder {

namespace {

// Owns one descriptor and closes it when the scope ends unless release handed it on. Copying is
// deleted so the descriptor is closed only once.
class Fd
{
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    // Used once fdopendir owns the descriptor, so that closedir alone closes it.
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// Only the permission bits are compared, so a set-group-ID bit does not matter here: 02700 masks
// to 0700 and passes.
bool isPrivateDirectory(const struct stat& st)
{
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 0777) == 0700;
}

// Callers start `first` at Success; once it holds a failure, later codes are dropped.
void noteError(quint32& first, quint32 code)
{
    if (first == WinError::Success)
        first = code;
}

// Returns 0 or an errno, either the injected one or unlinkat's. AT_REMOVEDIR picks both the rmdir
// form and the RemoveDir fault.
int removeEntry(int dirFd, const char* name, int flags)
{
    const Faults::Op op = (flags & AT_REMOVEDIR) ? Faults::Op::RemoveDir : Faults::Op::Remove;
    if (const int err = Faults::check(op))
        return err;
    return ::unlinkat(dirFd, name, flags) == 0 ? 0 : errno;
}

// Empties the directory `name` inside `parentFd`. Every name is read before any is removed, so
// the listing is not disturbed by the removals.
void removeContents(int parentFd, const char* name, dev_t device, quint32& first)
{
    // O_NOFOLLOW makes a link swapped in for the directory fail to open instead of being followed.
    Fd fd(::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        noteError(first, WinError::fromErrno(errno, WinError::Missing::Path));
        return;
    }
    DIR* dir = ::fdopendir(fd.get());
    if (!dir) {
        noteError(first, WinError::fromErrno(errno));
        return;
    }
    fd.release();
    struct Entry
    {
        QByteArray name;
        unsigned char type;
    };
    std::vector<Entry> entries;
    // readdir returns null both at the end and on error, so errno is cleared before each call and
    // only a non-zero value counts as a failure.
    errno = 0;
    while (const dirent* e = ::readdir(dir)) {
        if (qstrcmp(e->d_name, ".") != 0 && qstrcmp(e->d_name, "..") != 0)
            entries.push_back({QByteArray(e->d_name), e->d_type});
        errno = 0;
    }
    if (errno != 0)
        noteError(first, WinError::fromErrno(errno));

    const int dirFd = ::dirfd(dir);
    for (const Entry& entry : entries) {
        bool isDir = entry.type == DT_DIR;
        // DT_UNKNOWN comes from file systems that do not fill d_type, so those entries are stat'ed
        // too. A link never stats as a directory, so it is unlinked, not entered.
        if (entry.type == DT_DIR || entry.type == DT_UNKNOWN) {
            struct stat st;
            if (::fstatat(dirFd, entry.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                noteError(first, WinError::fromErrno(errno));
                continue;
            }
            isDir = S_ISDIR(st.st_mode);
            if (isDir && st.st_dev != device) {
                // Another file system mounted here: outside the folder, never entered.
                noteError(first, WinError::NotSameDevice);
                continue;
            }
        }
        // The subdirectory is emptied first so that the rmdir below finds it empty. If emptying
        // failed, the rmdir fails too, and its code is kept only when it is the first.
        if (isDir)
            removeContents(dirFd, entry.name.constData(), device, first);
        if (const int err = removeEntry(dirFd, entry.name.constData(), isDir ? AT_REMOVEDIR : 0))
            noteError(first, WinError::fromErrno(err));
    }
    ::closedir(dir);
}

} // namespace

QString parentHostPath()
{
    return SpecialFolders::hostPath(SpecialFolders::Folder::Temp) + QStringLiteral("/DorvanTemp");
}

QString parentWindowsPath()
{
    return windowsForm(parentHostPath());
}

quint32 ensureParent()
{
    const QByteArray parent = QFile::encodeName(parentHostPath());
    struct stat st;
    bool created = false;
    // lstat, so a link at the parent's name counts as present and is then refused by the
    // O_NOFOLLOW open.
    if (::lstat(parent.constData(), &st) != 0) {
        if (errno != ENOENT)
            return WinError::fromErrno(errno, WinError::Missing::Path);
        // Its result is not checked; a failure shows up as an error from the mkdir below.
        QDir().mkpath(SpecialFolders::hostPath(SpecialFolders::Folder::Temp));
        if (const int err = Faults::check(Faults::Op::MakeDir))
            return WinError::fromErrno(err, WinError::Missing::Path);
        // EEXIST means another process made it after the lstat; it is then checked like any
        // existing parent.
        if (::mkdir(parent.constData(), 0700) == 0)
            created = true;
        else if (errno != EEXIST)
            return WinError::fromErrno(errno, WinError::Missing::Path);
    }
    // Checked on the open folder itself, so a link swapped in after the lstat is refused too.
    Fd fd(::open(parent.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0)
        return errno == ELOOP || errno == ENOTDIR ? WinError::AccessDenied
                                                  : WinError::fromErrno(errno, WinError::Missing::Path);
    if (::fstat(fd.get(), &st) != 0)
        return WinError::fromErrno(errno);
    // A folder made just now may have lost bits to the umask or gained the set-group-ID bit.
    if (created && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) != 0700) {
        if (::fchmod(fd.get(), 0700) != 0 || ::fstat(fd.get(), &st) != 0)
            return WinError::fromErrno(errno);
    }
    return isPrivateDirectory(st) ? WinError::Success : WinError::AccessDenied;
}

quint32 createUnique(QString& hostPath)
{
    if (const quint32 code = ensureParent())
        return code;
    if (const int err = Faults::check(Faults::Op::MakeDir))
        return WinError::fromErrno(err, WinError::Missing::Path);
    // mkdtemp replaces the six X's and creates the folder with mode 0700 in one step, failing
    // rather than reusing a name.
    QByteArray name = QFile::encodeName(parentHostPath() + QStringLiteral("/DirXXXXXX"));
    if (!::mkdtemp(name.data()))
        return WinError::fromErrno(errno, WinError::Missing::Path);
    hostPath = QFile::decodeName(name);
    return WinError::Success;
}

quint32 ensureFolder(const QString& hostPath)
{
    // Example: ".../DorvanTemp/DirAb12Cd" passes, but ".../DorvanTemp/a/b" fails because its
    // directory part is not the parent.
    const QString path = QDir::cleanPath(hostPath);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    if (slash < 0 || path.left(slash) != QDir::cleanPath(parentHostPath()) || name.isEmpty() ||
        name == QLatin1String("..") || name == QLatin1String("."))
        return WinError::InvalidParameter;
    if (const quint32 code = ensureParent())
        return code;
    const QByteArray folder = QFile::encodeName(path);
    if (const int err = Faults::check(Faults::Op::MakeDir))
        return WinError::fromErrno(err, WinError::Missing::Path);
    if (::mkdir(folder.constData(), 0700) == 0)
        return WinError::Success;
    // An existing link of that name gives FileExists, because lstat does not follow it.
    if (errno != EEXIST)
        return WinError::fromErrno(errno, WinError::Missing::Path);
    struct stat st;
    if (::lstat(folder.constData(), &st) != 0)
        return WinError::fromErrno(errno, WinError::Missing::Path);
    return S_ISDIR(st.st_mode) ? WinError::Success : WinError::FileExists;
}

quint32 removeTree(const QString& hostPath)
{
    const QString path = QDir::cleanPath(hostPath);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    // Cleaning "/" leaves an empty name, so the root is refused along with relative paths.
    if (!path.startsWith(QLatin1Char('/')) || name.isEmpty() || name == QLatin1String(".."))
        return WinError::InvalidParameter;
    const QByteArray parentName = QFile::encodeName(slash == 0 ? QStringLiteral("/") : path.left(slash));
    const QByteArray baseName = QFile::encodeName(name);

    // Links in the parent's own path are followed; only the final name is looked at without
    // following.
    Fd parentFd(::open(parentName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parentFd.get() < 0)
        return WinError::fromErrno(errno, WinError::Missing::Path);
    struct stat st;
    if (::fstatat(parentFd.get(), baseName.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return WinError::fromErrno(errno, WinError::Missing::Path);
    if (!S_ISDIR(st.st_mode))
        return WinError::Directory;

    quint32 first = WinError::Success;
    // The device of the folder itself is the one each subdirectory must share to be entered.
    removeContents(parentFd.get(), baseName.constData(), st.st_dev, first);
    if (const int err = removeEntry(parentFd.get(), baseName.constData(), AT_REMOVEDIR))
        noteError(first, WinError::fromErrno(err));
    return first;
}

QString windowsForm(const QString& hostPath)
{
    return SpecialFolders::toWindowsFolder(hostPath);
}

} // namespace TempFolder

#include "platform/NameClaim.h"

#include "platform/Faults.h"
#include "platform/TemporaryMark.h"

#include <QString>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace NameClaim {

namespace {

// The note of one rename: made, locked and written before the claim, removed after the rename.
class Note
{
public:
    Note() = default;
    ~Note() { remove(); }
    Note(const Note&) = delete;
    Note& operator=(const Note&) = delete;

    // Writes a note of `target` in the folder `dir`: 0 or an errno.
    int write(int dir, const char* target)
    {
        int err = EEXIST;
        // O_EXCL makes the name ours; a clash only costs another try.
        for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
            const QByteArray name = TemporaryMark::taggedName(NotePrefix).toLatin1();
            m_fd = ::openat(dir, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            err = m_fd < 0 ? errno : 0;
            if (err == 0) {
                m_dir = dir;
                m_name = name;
            }
        }
        if (err != 0)
            return err;
        // Held until it goes: a run cleaning up the folder meanwhile leaves the note and the claim.
        while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        (void)TemporaryMark::mark(m_fd, m_name); // without marks the name's check tells
        const size_t length = std::strlen(target);
        const ssize_t written = ::write(m_fd, target, length);
        if (written == ssize_t(length))
            return 0;
        err = written < 0 ? errno : ENOSPC;
        remove();
        return err;
    }

    void remove()
    {
        if (m_fd < 0)
            return;
        ::unlinkat(m_dir, m_name.constData(), 0);
        ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_dir = -1;
    int m_fd = -1;
    QByteArray m_name;
};

// Opens `name` for a look at it, never through a link, never blocking on a FIFO.
int openForLook(int dirFd, const char* name)
{
    return ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

// The target a note names: a single name, else empty.
QByteArray targetOf(int noteFd)
{
    char buffer[NAME_MAX + 2];
    ssize_t length = 0;
    while ((length = ::pread(noteFd, buffer, sizeof buffer, 0)) < 0 && errno == EINTR) {
    }
    if (length <= 0 || length > NAME_MAX)
        return {};
    const QByteArray name(buffer, length);
    if (name.contains('/') || name.contains('\0') || name == "." || name == "..")
        return {};
    return name;
}

// Whether `claim`, as `st` shows it, can be the claim of a note last written at `note`: an empty
// regular file made no earlier than the note and within the span after it.
bool canBeClaim(const struct stat& st, const struct stat& note)
{
    if (!S_ISREG(st.st_mode) || st.st_size != 0)
        return false;
    const timespec& made = st.st_mtim;
    const timespec& noted = note.st_mtim;
    const bool notEarlier =
        made.tv_sec > noted.tv_sec || (made.tv_sec == noted.tv_sec && made.tv_nsec >= noted.tv_nsec);
    return notEarlier && made.tv_sec - noted.tv_sec <= ClaimSpanSeconds;
}

// The claim the open note `noteFd` (not held by a rename going on) was left with, else empty.
QByteArray claimOf(int dirFd, int noteFd, const char* noteName)
{
    struct stat note;
    if (::fstat(noteFd, &note) != 0 || !S_ISREG(note.st_mode) ||
        TemporaryMark::ownerOf(noteFd, QByteArrayView(noteName)) == TemporaryMark::Owner::NotOurs)
        return {};
    if (::flock(noteFd, LOCK_SH | LOCK_NB) != 0)
        return {}; // a rename is going on
    const QByteArray claim = targetOf(noteFd);
    struct stat st;
    if (claim.isEmpty() || ::fstatat(dirFd, claim.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !canBeClaim(st, note))
        return {};
    return claim;
}

// Removes the claim `claim` once more found to be one, never another file that took its place
// meanwhile: 0 or an errno; `failed` tells a claim that could not be removed from one that is no
// claim any more (EPERM: written to; ENOENT: gone or replaced).
int removeClaim(int dirFd, const QByteArray& claim, const struct stat& note, bool& failed)
{
    failed = false;
    const int fd = openForLook(dirFd, claim.constData());
    if (fd < 0)
        return errno;
    int err = 0;
    struct stat held, named;
    if (::fstat(fd, &held) != 0 || !canBeClaim(held, note)) {
        err = EPERM;
    } else if (::fstatat(dirFd, claim.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_ino != held.st_ino ||
               named.st_dev != held.st_dev) {
        err = ENOENT;
    } else if (const int injected = Faults::check(Faults::Op::Remove)) {
        err = injected;
        failed = true;
    } else if (::unlinkat(dirFd, claim.constData(), 0) != 0) {
        err = errno;
        failed = true;
    }
    ::close(fd);
    return err;
}

} // namespace

bool isNoteName(QStringView name)
{
    return TemporaryMark::isTaggedName(name, NotePrefix);
}

namespace {

// renameAt for a target `to` that is a name in the folder `toDir`.
int renameToName(int fromDir, const char* from, int toDir, const char* to)
{
    // An existing target is refused before anything is written.
    struct stat st;
    if (::fstatat(toDir, to, &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    if (errno != ENOENT)
        return errno;
    Note note;
    if (const int err = note.write(toDir, to))
        return err;
    const int fd = ::openat(toDir, to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    const int injected = Faults::check(Faults::Op::Close);
    ::close(fd);
    if (injected == 0 && ::renameat(fromDir, from, toDir, to) == 0)
        return 0;
    const int err = injected != 0 ? injected : errno;
    ::unlinkat(toDir, to, 0); // the claim, still ours: the note is held
    return err;
}

} // namespace

int renameAt(int fromDir, const char* from, int toDir, const char* to)
{
    const char* slash = std::strrchr(to, '/');
    if (!slash)
        return renameToName(fromDir, from, toDir, to);
    // The note goes beside the claim: in the target's own folder.
    const std::string folder = slash == to ? std::string("/") : std::string(to, slash);
    const int folderFd = ::openat(toDir, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return errno;
    const int err = renameToName(fromDir, from, folderFd, slash + 1);
    ::close(folderFd);
    return err;
}

QByteArray leftoverClaim(int dirFd, const char* noteName)
{
    const int fd = openForLook(dirFd, noteName);
    if (fd < 0)
        return {};
    const QByteArray claim = claimOf(dirFd, fd, noteName);
    ::close(fd);
    return claim;
}

int removeLeftover(int dirFd, const char* noteName, QByteArray* claim, int* claimError)
{
    if (claim)
        claim->clear();
    if (claimError)
        *claimError = 0;
    const int fd = openForLook(dirFd, noteName);
    if (fd < 0)
        return errno;
    const QByteArray found = claimOf(dirFd, fd, noteName);
    struct stat note;
    int err = ::fstat(fd, &note) == 0 ? 0 : errno;
    bool failed = false;
    if (err == 0 && !found.isEmpty())
        err = removeClaim(dirFd, found, note, failed);
    // The note's lock goes with this descriptor, before removeLeftover takes it for itself.
    ::close(fd);
    if (failed) {
        if (claim)
            *claim = found;
        if (claimError)
            *claimError = err;
    }
    if (err != 0)
        return err; // the note stays: without it, a claim would pass for a user's file
    if (claim)
        *claim = found;
    return TemporaryMark::removeLeftover(dirFd, noteName);
}

} // namespace NameClaim

#include "platform/NameClaim.h"

#include "platform/Faults.h"
#include "platform/OpenFileLimit.h"
#include "platform/RunFolders.h"
#include "platform/TemporaryMark.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace NameClaim {

namespace {

// How many folders keep a note open at once (two descriptors each, within the share of the
// process's limit that a cache may hold); the note of the folder used least recently goes when
// another one is needed.
constexpr int KeptNotes = 32;

// The note of the renames through a claim in one folder: made, locked and marked before its
// first claim, then a record of each name it claims (layout in NameClaim.h), removed once no
// rename needs it any more. Held locked from its making to its removal.
class Note
{
public:
    Note() = default;
    ~Note() { remove(); }
    Note(const Note&) = delete;
    Note& operator=(const Note&) = delete;

    // Makes a note in the folder `dir`, whose file system and inode are `device` and `inode`:
    // 0 or an errno.
    int make(int dir, dev_t device, ino_t inode)
    {
        // A handle of the folder of its own: the caller's may be closed before the note goes.
        m_dir = dir == AT_FDCWD ? ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC) : ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
        if (m_dir < 0)
            return errno;
        m_device = device;
        m_inode = inode;
        int err = EEXIST;
        // O_EXCL makes the name ours; a clash only costs another try.
        for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
            const QByteArray name = TemporaryMark::taggedName(NotePrefix).toLatin1();
            m_fd = ::openat(m_dir, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            err = m_fd < 0 ? errno : 0;
            if (err == 0)
                m_name = name;
        }
        if (err != 0)
            return err;
        // Held until it goes: a run cleaning up the folder meanwhile leaves the note and the claim.
        while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        (void)TemporaryMark::mark(m_fd, m_name); // without marks the name's check tells
        return 0;
    }

    bool isIn(dev_t device, ino_t inode) const { return m_device == device && m_inode == inode; }

    // Writes the record of the name `name`, which is claimed next, or with an empty name the
    // record that ends the claim of the last one: 0 or an errno. A record cut short leaves a
    // note that names nothing; the caller drops such a note.
    int record(const char* name)
    {
        m_buffer.clear();
        if (m_written == 0)
            m_buffer.push_back('\0');
        m_buffer.append(name);
        m_buffer.push_back('\0');
        const ssize_t written = ::write(m_fd, m_buffer.data(), m_buffer.size());
        if (written > 0)
            m_written += written;
        if (written == ssize_t(m_buffer.size()))
            return 0;
        return written < 0 ? errno : ENOSPC;
    }

    // Removes the note, the name first: until then it stays locked.
    void remove()
    {
        if (m_fd < 0)
            return;
        ::unlinkat(m_dir, m_name.constData(), 0);
        ::close(m_fd);
        m_fd = -1;
        ::close(m_dir);
        m_dir = -1;
    }

private:
    int m_dir = -1;
    int m_fd = -1;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    QByteArray m_name;
    qint64 m_written = 0;
    std::string m_buffer;
};

// The notes kept open while a run holds its folders, the one used last at the end. Never
// destroyed: a note left at the process's end is a leftover as a kill leaves it, never a
// note gone while its claim is still there.
struct Notes
{
    std::mutex mutex; // held by every rename through a claim, so that only a note's last record can be a claim
    std::vector<std::unique_ptr<Note>> kept;
};

Notes& notes()
{
    static Notes* const instance = new Notes;
    return *instance;
}

// The identity of the folder `dir`: 0 or an errno.
int identify(int dir, dev_t& device, ino_t& inode)
{
    struct statx stx;
    // A folder's identity never changes: what the kernel holds of it serves, without a call to
    // a user-space or network file system.
    if (::statx(dir, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_INO, &stx) != 0)
        return errno;
    device = makedev(stx.stx_dev_major, stx.stx_dev_minor);
    inode = stx.stx_ino;
    return 0;
}

std::vector<std::unique_ptr<Note>>::iterator keptNote(dev_t device, ino_t inode)
{
    std::vector<std::unique_ptr<Note>>& kept = notes().kept;
    return std::find_if(kept.begin(), kept.end(), [&](const auto& n) { return n->isIn(device, inode); });
}

// The note for a claim in the folder `dir`: the kept one of that folder, else a new one, kept
// while a run holds its folders and otherwise this rename's alone (`single`). 0 or an errno.
int noteFor(int dir, Note*& note, std::unique_ptr<Note>& single)
{
    dev_t device = 0;
    ino_t inode = 0;
    if (const int err = identify(dir, device, inode))
        return err;
    std::vector<std::unique_ptr<Note>>& kept = notes().kept;
    const auto it = keptNote(device, inode);
    if (it != kept.end()) {
        std::rotate(it, it + 1, kept.end());
        note = kept.back().get();
        return 0;
    }
    auto made = std::make_unique<Note>();
    if (const int err = made->make(dir, device, inode))
        return err;
    note = made.get();
    if (!RunFolders::active()) {
        single = std::move(made);
        return 0;
    }
    if (kept.size() >= size_t(std::max(1, OpenFileLimit::share(2 * KeptNotes) / 2)))
        kept.erase(kept.begin());
    kept.push_back(std::move(made));
    return 0;
}

// Drops the kept note `note`, which names a name it cannot take back: it goes, locked until its
// name is gone.
void drop(Note* note)
{
    std::vector<std::unique_ptr<Note>>& kept = notes().kept;
    kept.erase(std::remove_if(kept.begin(), kept.end(), [note](const auto& n) { return n.get() == note; }), kept.end());
}

// Opens `name` for a look at it, never through a link, never blocking on a FIFO.
int openForLook(int dirFd, const char* name)
{
    return ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

// The name a note of `size` bytes names in its last record, where that can be a claim: a
// single name, else empty.
QByteArray lastRecord(int noteFd, off_t size)
{
    // A name, its ending and the ending before it.
    char buffer[NAME_MAX + 2];
    const off_t want = std::min<off_t>(size, sizeof buffer);
    const off_t from = size - want;
    ssize_t length = 0;
    while ((length = ::pread(noteFd, buffer, size_t(want), from)) < 0 && errno == EINTR) {
    }
    if (length != want || length == 0)
        return {};
    QByteArray name;
    if (buffer[length - 1] != '\0') {
        // A note of one name without endings (the older form), or a record cut short.
        name = QByteArray(buffer, length);
        if (from != 0 || length > NAME_MAX || name.contains('\0'))
            return {};
    } else {
        const char* end = buffer + length - 1;
        const char* begin = end;
        while (begin > buffer && begin[-1] != '\0')
            --begin;
        if (begin == buffer)
            return {}; // no ending before it in reach: too long for a name
        name = QByteArray(begin, end - begin);
    }
    if (name.isEmpty() || name.contains('/') || name == "." || name == "..")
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
    const QByteArray claim = lastRecord(noteFd, note.st_size);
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
    const std::lock_guard lock(notes().mutex);
    Note* note = nullptr;
    std::unique_ptr<Note> single;
    if (const int err = noteFor(toDir, note, single))
        return err;
    // The claim is settled: renamed over or given back. A kept note says so; a note of its own
    // goes.
    const auto settle = [&] {
        if (!single && note->record("") != 0)
            drop(note);
    };
    if (const int err = note->record(to)) {
        if (!single)
            drop(note);
        return err;
    }
    int err = Faults::check(Faults::Op::Open);
    const int fd = err != 0 ? -1 : ::openat(toDir, to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        err = err != 0 ? err : errno;
        settle();
        return err;
    }
    const int injected = Faults::check(Faults::Op::Close);
    ::close(fd);
    if (injected == 0 && ::renameat(fromDir, from, toDir, to) == 0) {
        settle();
        return 0;
    }
    err = injected != 0 ? injected : errno;
    ::unlinkat(toDir, to, 0); // the claim, still ours: the note is held
    settle();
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

bool claimsIn(int toDir, const char* to)
{
    Notes& all = notes();
    const std::lock_guard lock(all.mutex);
    // Without a run, or where a rename names its target by a path, the usual way asks.
    dev_t device = 0;
    ino_t inode = 0;
    if (all.kept.empty() || std::strchr(to, '/') || identify(toDir, device, inode) != 0)
        return false;
    return keptNote(device, inode) != all.kept.end();
}

void releaseNotes()
{
    Notes& all = notes();
    const std::lock_guard lock(all.mutex);
    all.kept.clear();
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

#include "platform/NameCache.h"

#include "platform/DirectoryReader.h"

#include <QFile>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

namespace {

// Beyond this many folders, or this many names in all, the cache drops the listings used
// longest ago: it serves lookups that missed, not scans, and must not grow with the size of a
// tree (a run that creates every folder of a large destination would otherwise keep the
// listing of each). A name costs about 200 bytes here; lookups come folder by folder, so a few
// thousand names serve them. The bound on names grows to twice the largest listing held, so
// that a large folder in which a run makes folder after folder is read again only after as
// many names of other folders were read.
constexpr qsizetype maxFolders = 4096;
constexpr qsizetype maxNames = 4096;
// Watches are shared with every other program of the user (fs.inotify.max_user_watches): the
// cache holds few, on the folders looked up last.
constexpr qsizetype maxWatches = 256;
constexpr uint32_t watchedChanges =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// A listing read less than this after the folder's last change may miss a name made in the
// same time-stamp tick (coarse or remote clocks), so a miss reads it again.
constexpr qint64 racyNs = 2'000'000'000;

qint64 nanoseconds(const timespec& t)
{
    return static_cast<qint64>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// A name of ASCII bytes only, as decoding and case folding give it: its fold changes "A" to
// "Z" and nothing else. False, leaving both empty, for any other byte (another letter can fold
// to an ASCII one: the Kelvin sign to "k"), which the general path takes.
bool asciiName(const char* name, QString& decoded, QString& folded)
{
    qsizetype length = 0;
    bool upper = false;
    for (; name[length]; ++length) {
        const auto c = static_cast<unsigned char>(name[length]);
        if (c >= 0x80)
            return false;
        upper = upper || (c >= 'A' && c <= 'Z');
    }
    decoded = QString::fromLatin1(name, length);
    if (!upper) {
        folded = decoded;
        return true;
    }
    folded = QString(length, Qt::Uninitialized);
    QChar* out = folded.data();
    for (qsizetype i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        out[i] = QChar(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    return true;
}

void decodeAndFold(const char* name, QString& decoded, QString& folded)
{
    if (!asciiName(name, decoded, folded)) {
        decoded = QFile::decodeName(name);
        folded = decoded.toCaseFolded();
    }
}

bool statFolder(const QString& folder, struct stat& st)
{
    return ::stat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether every change of the file system holding the open folder `fd` passes through this
// kernel, so that its change notices name them all: local disk file systems and memory ones,
// not network or user-space ones (whose other clients change folders unseen).
bool notifiesEveryChange(int fd)
{
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0)
        return false;
    switch (static_cast<quint32>(fs.f_type)) {
    case 0xEF53:     // ext2, ext3, ext4
    case 0x58465342: // xfs
    case 0x9123683E: // btrfs
    case 0x01021994: // tmpfs
    case 0xF2F52010: // f2fs
    case 0x4d44:     // vfat
    case 0x2011BAB0: // exfat
    case 0x7366746e: // ntfs3
    case 0xca451a4e: // bcachefs
    case 0x2fc12fc1: // zfs
        return true;
    default:
        return false;
    }
}

} // namespace

NameCache::NameCache(bool followChanges) : m_noNotices(!followChanges) {}

NameCache::~NameCache()
{
    if (m_notices >= 0)
        ::close(m_notices);
}

NameCache::Pass::Pass(NameCache& cache) : m_cache(cache), m_lock(cache.m_mutex) {}

NameCache::Result NameCache::Pass::lookup(const QString& folder, const QString& name, QString& actual)
{
    // A lookup serves a call that failed: its callers still read that call's errno.
    const int callersErrno = errno;
    const auto result = find(folder, name, actual);
    errno = callersErrno;
    return result;
}

NameCache::Result NameCache::Pass::find(const QString& folder, const QString& name, QString& actual)
{
    m_cache.takeNotices();
    auto it = m_cache.m_folders.find(folder);
    const bool fresh = m_read.contains(folder);
    if (it != m_cache.m_folders.end() && !fresh) {
        struct stat st;
        if (!statFolder(folder, st)) {
            m_cache.drop(it);
            return Result::Missing;
        }
        // A followed listing holds while the path leads to the same folder; another one is
        // checked by the folder's times.
        const bool same = it->watch >= 0
                              ? st.st_dev == it->device && st.st_ino == it->inode
                              : nanoseconds(st.st_mtim) == it->modifiedNs && nanoseconds(st.st_ctim) == it->changedNs;
        if (!same) {
            m_cache.drop(it);
            it = m_cache.m_folders.end();
        }
        m_read.insert(folder);
    }
    const QString folded = name.toCaseFolded();
    const bool reread =
        it == m_cache.m_folders.end() ||
        (!fresh && it->watch < 0 && it->readNs - it->modifiedNs < racyNs && !it->byFold.contains(folded));
    if (reread) {
        if (it != m_cache.m_folders.end())
            m_cache.drop(it);
        Listing listing;
        if (!m_cache.readListing(folder, listing))
            return Result::Missing;
        m_cache.m_names += listing.names;
        m_cache.m_largest = std::max(m_cache.m_largest, listing.names);
        if (listing.watch >= 0)
            m_cache.m_watched.insert(listing.watch, folder);
        m_cache.m_folders.insert(folder, std::move(listing));
        m_read.insert(folder);
        m_cache.trim(folder);
        it = m_cache.m_folders.find(folder);
    }
    it->used = ++m_cache.m_clock;
    const auto names = it->byFold.constFind(folded);
    if (names == it->byFold.constEnd())
        return Result::Missing;
    if (names->contains(name)) {
        actual = name;
        return Result::Found;
    }
    if (names->size() != 1)
        return Result::Ambiguous;
    actual = names->constFirst();
    return Result::Found;
}

void NameCache::clear()
{
    std::lock_guard lock(m_mutex);
    for (auto it = m_watched.cbegin(); it != m_watched.cend(); ++it)
        ::inotify_rm_watch(m_notices, it.key());
    m_watched.clear();
    m_folders.clear();
    m_names = 0;
    m_largest = 0;
}

qint64 NameCache::listingsRead() const
{
    std::lock_guard lock(m_mutex);
    return m_reads;
}

bool NameCache::readListing(const QString& folder, Listing& listing)
{
    const QByteArray path = QFile::encodeName(folder);
    timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The watch goes on the folder opened, before its names are read: a name made or removed
    // during the read comes as a notice too, and is taken in the order it happened.
    if (!m_noNotices && m_watched.size() < maxWatches + 1 && notifiesEveryChange(fd)) {
        if (m_notices < 0)
            m_notices = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_notices < 0) {
            m_noNotices = true;
        } else {
            const std::string self = "/proc/self/fd/" + std::to_string(fd);
            const int watch = ::inotify_add_watch(m_notices, self.c_str(), watchedChanges);
            // A watch the cache holds already is another path to the same folder: not shared.
            if (watch >= 0 && !m_watched.contains(watch))
                listing.watch = watch;
        }
    }
    DirectoryReader dir(fd);
    struct stat st;
    // The times are taken before the names: a change during the read shows as a newer time.
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (listing.watch >= 0)
            ::inotify_rm_watch(m_notices, listing.watch);
        return false;
    }
    ++m_reads;
    while (const dirent64* entry = dir.next())
        addName(listing, entry->d_name);
    listing.modifiedNs = nanoseconds(st.st_mtim);
    listing.changedNs = nanoseconds(st.st_ctim);
    listing.readNs = nanoseconds(now);
    listing.device = st.st_dev;
    listing.inode = st.st_ino;
    return true;
}

void NameCache::addName(Listing& listing, const char* name)
{
    QString decoded, folded;
    decodeAndFold(name, decoded, folded);
    QStringList& names = listing.byFold[folded];
    if (names.contains(decoded))
        return;
    names.append(decoded);
    ++listing.names;
}

void NameCache::removeName(Listing& listing, const char* name)
{
    QString decoded, folded;
    decodeAndFold(name, decoded, folded);
    const auto it = listing.byFold.find(folded);
    if (it == listing.byFold.end() || !it->removeOne(decoded))
        return;
    if (it->isEmpty())
        listing.byFold.erase(it);
    --listing.names;
}

void NameCache::takeNotices()
{
    if (m_notices < 0)
        return;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(m_notices, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        for (qsizetype at = 0; at < got;) {
            const auto* notice = reinterpret_cast<const inotify_event*>(buffer + at);
            at += qsizetype(sizeof(inotify_event)) + notice->len;
            if (notice->mask & IN_Q_OVERFLOW) {
                // Notices were lost: no followed listing can be trusted.
                const QStringList followed = m_watched.values();
                for (const QString& folder : followed)
                    drop(m_folders.find(folder));
                continue;
            }
            const auto watched = m_watched.constFind(notice->wd);
            if (watched == m_watched.constEnd())
                continue;
            const auto it = m_folders.find(*watched);
            if (it == m_folders.end())
                continue;
            if (notice->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
                drop(it);
                continue;
            }
            if (notice->len == 0)
                continue;
            const qsizetype before = it->names;
            if (notice->mask & (IN_CREATE | IN_MOVED_TO))
                addName(*it, notice->name);
            else if (notice->mask & (IN_DELETE | IN_MOVED_FROM))
                removeName(*it, notice->name);
            m_names += it->names - before;
            m_largest = std::max(m_largest, it->names);
        }
    }
}

void NameCache::drop(QHash<QString, Listing>::iterator it)
{
    if (it->watch >= 0) {
        ::inotify_rm_watch(m_notices, it->watch);
        m_watched.remove(it->watch);
    }
    m_names -= it->names;
    m_folders.erase(it);
}

void NameCache::trim(const QString& keep)
{
    const auto within = [&] {
        return m_folders.size() <= maxFolders && m_watched.size() <= maxWatches &&
               m_names <= std::max(maxNames, 2 * m_largest);
    };
    if (within())
        return;
    m_largest = 0;
    for (const Listing& listing : std::as_const(m_folders))
        m_largest = std::max(m_largest, listing.names);
    if (within())
        return;
    // Down to half of each bound, the longest unused first: trimming is rare.
    const qsizetype nameBound = std::max(maxNames, 2 * m_largest);
    std::vector<std::pair<quint64, QString>> order;
    order.reserve(m_folders.size());
    for (auto it = m_folders.cbegin(); it != m_folders.cend(); ++it)
        order.emplace_back(it->used, it.key());
    std::sort(order.begin(), order.end());
    for (const auto& [used, folder] : order) {
        if (m_folders.size() <= maxFolders / 2 && m_watched.size() <= maxWatches / 2 && m_names <= nameBound / 2)
            break;
        if (folder != keep)
            drop(m_folders.find(folder));
    }
}

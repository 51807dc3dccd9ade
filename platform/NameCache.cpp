#include "platform/NameCache.h"

#include <QFile>

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

namespace {

// Beyond this many folders, or this many names in all, the cache starts over: it serves
// lookups that missed, not scans, and must not grow with the size of a tree (a run that creates
// every folder of a large destination would otherwise keep the listing of each). A name costs
// about 200 bytes here; lookups come folder by folder, so a few thousand names serve them.
constexpr qsizetype maxFolders = 4096;
constexpr qsizetype maxNames = 4096;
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

bool statFolder(const QString& folder, struct stat& st)
{
    return ::stat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

NameCache::Pass::Pass(NameCache& cache) : m_cache(cache), m_lock(cache.m_mutex) {}

NameCache::Result NameCache::Pass::lookup(const QString& folder, const QString& name, QString& actual)
{
    auto it = m_cache.m_folders.find(folder);
    const bool fresh = m_read.contains(folder);
    if (it != m_cache.m_folders.end() && !fresh) {
        struct stat st;
        if (!statFolder(folder, st)) {
            m_cache.m_names -= it->names;
            m_cache.m_folders.erase(it);
            return Result::Missing;
        }
        if (nanoseconds(st.st_mtim) != it->modifiedNs || nanoseconds(st.st_ctim) != it->changedNs)
            it = m_cache.m_folders.end();
        m_read.insert(folder);
    }
    const QString folded = name.toCaseFolded();
    const bool reread = it == m_cache.m_folders.end() ||
                        (!fresh && it->readNs - it->modifiedNs < racyNs && !it->byFold.contains(folded));
    if (reread) {
        if (const auto old = m_cache.m_folders.constFind(folder); old != m_cache.m_folders.constEnd())
            m_cache.m_names -= old->names;
        if (m_cache.m_folders.size() >= maxFolders || m_cache.m_names >= maxNames) {
            m_cache.m_folders.clear();
            m_cache.m_names = 0;
        }
        Listing listing;
        if (!readListing(folder, listing)) {
            m_cache.m_folders.remove(folder);
            return Result::Missing;
        }
        m_cache.m_names += listing.names;
        it = m_cache.m_folders.insert(folder, std::move(listing));
        m_read.insert(folder);
    }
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
    m_folders.clear();
    m_names = 0;
}

bool NameCache::readListing(const QString& folder, Listing& listing)
{
    const QByteArray path = QFile::encodeName(folder);
    struct stat st;
    timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    // The times are taken before the names: a change during the read shows as a newer time.
    if (::stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    DIR* dir = ::opendir(path.constData());
    if (!dir)
        return false;
    while (const dirent* entry = ::readdir(dir)) {
        const char* n = entry->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        QString decoded, folded;
        if (!asciiName(n, decoded, folded)) {
            decoded = QFile::decodeName(n);
            folded = decoded.toCaseFolded();
        }
        listing.byFold[folded].append(decoded);
        ++listing.names;
    }
    ::closedir(dir);
    listing.modifiedNs = nanoseconds(st.st_mtim);
    listing.changedNs = nanoseconds(st.st_ctim);
    listing.readNs = nanoseconds(now);
    return true;
}

#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <mutex>

// The folder listings behind the drive table's case-insensitive lookup: per host folder, its
// names grouped by their case-folded form. A listing is read once and then kept while the
// folder stays as it was; see `lookup`. Thread-safe.
//
// On local file systems a kept listing is followed by the kernel's change notices (inotify),
// which name every entry made, removed or renamed in the folder, by this process or another:
// the listing is brought up to date from them, so a folder in which a run makes many folders
// one after the other is read once, not once per folder made. Elsewhere (network file systems,
// whose other clients the notices miss, or when no watch can be had) the folder's times tell
// whether a listing still holds.
class NameCache
{
public:
    enum class Result
    {
        Found,
        Missing,
        Ambiguous
    };

    // Without `followChanges` every listing is checked by its folder's times (as on network file
    // systems).
    explicit NameCache(bool followChanges = true);
    ~NameCache();
    NameCache(const NameCache&) = delete;
    NameCache& operator=(const NameCache&) = delete;

    // One lookup pass (one matchCase call): reads each folder at most once.
    class Pass
    {
    public:
        explicit Pass(NameCache& cache);
        // The existing name in `folder` equal to `name` without regard to case: `name` itself
        // when it exists exactly, else the one name that matches. A kept listing is checked
        // with one stat of the folder. One that change notices follow is trusted while the
        // folder is the same one (device and inode); any other is read again when the folder's
        // times changed since, and when it lacks the name while it is younger than the file
        // system's time stamps can tell apart (a name made in the same tick as the read).
        Result lookup(const QString& folder, const QString& name, QString& actual);

    private:
        Result find(const QString& folder, const QString& name, QString& actual);

        NameCache& m_cache;
        std::unique_lock<std::mutex> m_lock;
        QSet<QString> m_read; // folders read or checked during this pass
    };

    void clear();
    // How many folder listings were read since the cache was made.
    qint64 listingsRead() const;

private:
    struct Listing
    {
        QHash<QString, QStringList> byFold;
        qint64 modifiedNs = 0; // st_mtim of the folder when read
        qint64 changedNs = 0;  // st_ctim
        qint64 readNs = 0;     // the clock when read
        dev_t device = 0;
        ino_t inode = 0;
        qsizetype names = 0; // names held
        int watch = -1;      // the change notices' watch, or -1 when the times are checked instead
        quint64 used = 0;    // when last looked up, on m_clock
    };
    // Reads `folder` into `listing`, with a watch on it where change notices can be trusted;
    // false when it cannot be listed.
    bool readListing(const QString& folder, Listing& listing);
    // Adds, or takes out, one name as listed (bytes as stored).
    static void addName(Listing& listing, const char* name);
    static void removeName(Listing& listing, const char* name);
    // Takes the change notices that arrived and brings the listings they concern up to date.
    void takeNotices();
    void drop(QHash<QString, Listing>::iterator it);
    // Keeps the listings within their bounds, dropping the longest unused first; `keep` stays.
    void trim(const QString& keep);

    mutable std::mutex m_mutex;
    QHash<QString, Listing> m_folders;
    QHash<int, QString> m_watched; // watch -> folder
    qsizetype m_names = 0;         // names held by all listings
    qsizetype m_largest = 0;       // at least the names of the largest listing held
    quint64 m_clock = 0;
    qint64 m_reads = 0;
    int m_notices = -1; // the inotify descriptor, opened with the first watch
    bool m_noNotices = false;
};

#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <mutex>

// The folder listings behind the drive table's case-insensitive lookup: per host folder, its
// names grouped by their case-folded form. A listing is read once and then trusted while the
// folder's modification and change times stay as they were; see `lookup`. Thread-safe.
class NameCache
{
public:
    enum class Result
    {
        Found,
        Missing,
        Ambiguous
    };

    // One lookup pass (one matchCase call): reads each folder at most once.
    class Pass
    {
    public:
        explicit Pass(NameCache& cache);
        // The existing name in `folder` equal to `name` without regard to case: `name` itself
        // when it exists exactly, else the one name that matches. A cached listing is checked
        // with one stat of the folder and read again when the folder changed since; a name
        // that it lacks also has the listing read again while the listing is younger than the
        // file system's time stamps can tell apart (a name made in the same tick as the read).
        Result lookup(const QString& folder, const QString& name, QString& actual);

    private:
        NameCache& m_cache;
        std::unique_lock<std::mutex> m_lock;
        QSet<QString> m_read; // folders read or checked during this pass
    };

    void clear();

private:
    struct Listing
    {
        QHash<QString, QStringList> byFold;
        qint64 modifiedNs = 0; // st_mtim of the folder when read
        qint64 changedNs = 0;  // st_ctim
        qint64 readNs = 0;     // the clock when read
        qsizetype names = 0;   // names held
    };
    // Reads `folder` into `listing`; false when it cannot be listed.
    static bool readListing(const QString& folder, Listing& listing);

    std::mutex m_mutex;
    QHash<QString, Listing> m_folders;
    qsizetype m_names = 0; // names held by all listings
};

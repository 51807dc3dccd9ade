#pragma once

#include "engine/WorkerThreads.h"
#include "platform/FileSystem.h"

#include <QHash>
#include <QList>
#include <QString>

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

// What the host holds in one folder, before any mask is applied.
struct FolderListing
{
    QList<FindRecord> records;
    std::vector<quint32> files; // the positions in `records` of the files (not folders), sorted by key
    QList<SkippedEntry> skipped;
    QStringList temporaries; // the names of the copy pipeline's temporary files
    // The files that leftover notes among them claim, by the note's name (FindOptions::claims):
    // the scan lists those of the notes it finds the user's (takeBackUsersFiles).
    QList<std::pair<QString, FindRecord>> claims;
    QStringList setAside;    // the names of the files left out as the run's own (SetSetAsideFiles)
    quint32 code = 0;        // 0, or why the folder could not be listed (or not to its end)
    FolderIdentity identity; // the folder listed; unknown when it could not be opened
};

// The key of a file's name: the name, with a dot added where it has none (Windows names never
// end in a dot, so the added one is known).
QString FileKey(const QString& name);
QString FileKey(QString&& name); // the name itself made the key

// Lists the folder `path` (a Windows path) into `listing`, its subfolders by name only (the
// scan needs no times or attributes of them), the copy pipeline's temporary files apart, and
// sorts its files by key as the string lists compare (the user locale, ignoring case; equal
// keys in the order listed); a folder that cannot be listed gives nothing (or what came before
// the failure) and the code of the failure.
// Host work only: no log, no counters, no run state, so it may run on any thread.
void ReadFolder(const QString& path, FolderListing& listing);
// Lists the files `records`, which the listing left out, in their places among the files of
// `listing`.
void ListAfterAll(FolderListing& listing, QList<FindRecord> records);
// Whether ReadFolder reads the archive and system bits (user.DOSATTRIB) of every entry, a call
// per entry; without them every entry has archive set and system clear. On by default; a scan
// turns it off where its run's settings never look at those bits (ScanReadsDosBits).
void SetReadDosBits(bool read);
bool ReadsDosBits();
// Whether ReadFolder takes the identity of the folder it lists (a call per folder): only runs
// that keep a snapshot compare it, between their scan and the snapshot's rescan. On by default.
void SetReadFolderIdentity(bool read);
// The files ReadFolder leaves out by identity (into `setAside`): the run's own files in use.
// Empty by default.
void SetSetAsideFiles(std::vector<FileIdentity> files);

// Where a folder comes in the scan's walk: the positions among their siblings of the folders
// on the way down to it. The scan visits folders in the order of these (a folder before what
// lies below it).
using ScanPosition = std::vector<quint32>;

// Lists folders ahead of the scan on a few worker threads, so that the scan's thread mostly
// finds its next listings made. Most of a scan is waiting for the host's calls on each entry;
// folders listed side by side take that time once for several. The scan asks for the folders
// it will visit next, with their positions in its walk; the workers list the one that comes
// first in the walk first (a request without a position comes before all, the newest first).
// A folder asked for with its subfolders has them listed ahead as well, as soon as its own
// listing shows them, at the positions the walk will give them (in name order): a scan that
// descends always needs the subfolders of the folder it is in next, and would otherwise wait
// for them. Only the scan's thread calls the pool; listings made ahead are only good for the
// scan that asked for them (it clears the pool when it ends). Bounded: once MaxReady listings
// or MaxReadyRecords entries wait to be taken, only folders that come before all of them in the
// walk are listed (the scan needs those first); the others wait in the queue.
class ListingPool
{
public:
    static constexpr int MaxReady = 64;
    static constexpr qsizetype MaxReadyRecords = 65536;

    // The scan's pool, with one worker less than the process may run on cores (1 to 7).
    static ListingPool& instance();

    explicit ListingPool(int workers);
    ~ListingPool();
    ListingPool(const ListingPool&) = delete;
    ListingPool& operator=(const ListingPool&) = delete;

    // Asks for `path` to be listed ahead: at `position` in the walk, or, without one, before
    // everything asked for earlier. With `withSubfolders` the folders below it are listed ahead
    // too, as they are found.
    void request(const QString& path, bool withSubfolders = false, const ScanPosition& position = {});
    // Asks for each of `paths` with its subfolders, at the position `parent` followed by its
    // place: the subfolders of one folder in one call.
    void request(const std::vector<QString>& paths, const std::vector<quint32>& places, const ScanPosition& parent);
    // The listing of `path`: the one made ahead (waiting for it while a worker lists it), or
    // one made here now when it was not asked for or no worker has begun it. Rethrows what
    // the listing threw.
    FolderListing take(const QString& path);
    // The listings of a folder pair, `source` first: asks for `destination` as request() does
    // (a worker lists it while this thread may list the source), then takes both as take()
    // does, holding the lock once where both were made ahead. A failure of the source's listing
    // is thrown before the destination is taken.
    void takePair(const QString& source, const QString& destination, bool withSubfolders, const ScanPosition& position,
                  FolderListing& src, FolderListing& dest);
    // Drops what was asked for `paths` and not taken.
    void forget(const std::vector<QString>& paths);
    // Drops every request and every listing made ahead.
    void clear();

    // Requests not yet taken or forgotten (for tests).
    qsizetype outstanding() const;

private:
    struct Job;
    struct Earlier
    {
        bool operator()(const std::shared_ptr<Job>& a, const std::shared_ptr<Job>& b) const;
    };
    void serve();
    // Under m_mutex: asks for `path`; the job when it was queued here (new, or moved).
    const Job* enqueue(const QString& path, bool withSubfolders, const ScanPosition& position);
    // Under m_mutex: request()'s work, a worker woken for a job queued that may begin.
    void requestLocked(const QString& path, bool withSubfolders, const ScanPosition& position);
    void runFirst(std::unique_lock<std::mutex>& lock); // lists the first queued folder; under m_mutex
    // Under m_mutex: the job of `path` once a worker has listed it (waiting for it, the lock
    // given up meanwhile), dropped from the pool; null where the caller lists it (not asked
    // for, or not begun: dropped here).
    std::shared_ptr<Job> takeMade(const QString& path, std::unique_lock<std::mutex>& lock);
    // Outside the lock: the taken job's listing (rethrowing its failure), or one made now.
    static FolderListing listingOf(const std::shared_ptr<Job>& job, const QString& path);
    void drop(std::shared_ptr<Job> job); // under m_mutex; held here while it leaves m_jobs
    bool mayBegin(const Job& job) const; // under m_mutex
    bool blocked() const;                // under m_mutex: queued folders wait at the bounds
    void wakeWorkers(size_t jobs);       // under m_mutex: as many idle workers as there are jobs
    void queuedJobs(size_t wake);        // under m_mutex: workers started for the queue, `wake` woken
    static std::vector<std::shared_ptr<Job>> subfolderJobs(const Job& job); // its subfolders', in name order
    void queueSubfolders(std::vector<std::shared_ptr<Job>> jobs);           // under m_mutex: those not asked for yet

    mutable std::mutex m_mutex;
    std::condition_variable m_workAvailable;
    std::condition_variable m_jobDone;
    QHash<QString, std::shared_ptr<Job>> m_jobs;     // by path, until taken
    std::set<std::shared_ptr<Job>, Earlier> m_queue; // not begun, the first in the walk first
    std::vector<Job*> m_ready;                       // the listings not yet taken, in no order
    mutable const Job* m_firstReady = nullptr;       // the first of them in the walk; null: not known
    qsizetype m_readyRecords = 0;
    quint64 m_order = 0;
    const Job* m_awaited = nullptr; // the job take() waits for
    size_t m_idle = 0;              // workers waiting for a job
    bool m_quit = false;
    WorkerThreads m_workers; // started as the queue grows
};

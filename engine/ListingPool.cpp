#include "engine/ListingPool.h"

#include "foundation/Collation.h"
#include "platform/TrashFolder.h"
#include "platform/Wildcard.h"

#include <QStringBuilder>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <compare>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

namespace {
std::atomic<bool> g_readDosBits{true};
std::atomic<bool> g_readFolderIdentity{true};
// Set between scans and read by every listing, on any thread: each listing takes the list as
// it is then.
std::mutex g_setAsideMutex;
std::shared_ptr<const std::vector<FileIdentity>> g_setAsideFiles;

std::shared_ptr<const std::vector<FileIdentity>> setAsideFiles()
{
    const std::lock_guard lock(g_setAsideMutex);
    return g_setAsideFiles;
}
} // namespace

void SetSetAsideFiles(std::vector<FileIdentity> files)
{
    auto list = files.empty() ? nullptr : std::make_shared<const std::vector<FileIdentity>>(std::move(files));
    const std::lock_guard lock(g_setAsideMutex);
    g_setAsideFiles = std::move(list);
}

void SetReadFolderIdentity(bool read)
{
    g_readFolderIdentity.store(read, std::memory_order_relaxed);
}

void SetReadDosBits(bool read)
{
    g_readDosBits.store(read, std::memory_order_relaxed);
}

bool ReadsDosBits()
{
    return g_readDosBits.load(std::memory_order_relaxed);
}

namespace {

// The desktop's trash folders are not part of a tree: the run's own deletions go there.
void dropTrashFolders(const QString& path, QList<FindRecord>& records)
{
    QString host;
    for (qsizetype i = records.size() - 1; i >= 0; --i) {
        const FindRecord& record = records.at(i);
        if (!record.isDirectory() || !(record.name.startsWith(u".Trash") || record.name == u"Trash"))
            continue;
        if (host.isEmpty() && FileSystem::toHostPath(path, host) != 0)
            return;
        if (TrashFolder::isTrash(host, record.name))
            records.removeAt(i);
    }
}

// Whether a name holds a dot, looked for from the end, where an extension's dot is: most names
// have one a few characters before their end.
bool hasDot(const QString& name)
{
    const QChar* p = name.constData();
    for (qsizetype i = name.size(); i-- > 0;) {
        if (p[i] == u'.')
            return true;
    }
    return false;
}

// Sorts the files of a listing by key (FileKey). Keys of printable ASCII characters are
// compared by the locale's weight table (each key's weights made once, the first 8 packed into
// an integer), which gives the collator's order exactly; other keys go to the collator. The two
// kinds are sorted apart and merged, so that the collator compares only what it must. Equal
// keys keep the order listed. Done where the folder is listed, so that the scan's thread finds
// it sorted, with one small entry per file: memory a worker frees is not what the scan's thread
// allocates next.
void sortFiles(FolderListing& listing)
{
    const QList<FindRecord>& records = listing.records;
    std::vector<quint32>& files = listing.files;
    files.clear();
    files.reserve(static_cast<size_t>(records.size()));
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (!records.at(i).isDirectory())
            files.push_back(static_cast<quint32>(i));
    }
    if (files.size() < 2)
        return;
    const CollationTable& table = CollationTable::user();
    static const QString dot(QLatin1Char('.'));
    // `item` is the file's place in `files`, which follows the listing: equal keys go by it.
    struct Entry
    {
        quint64 word; // the first 8 weights (0 after the end); fast entries only
        quint32 offset;
        quint32 length;
        quint32 item;
    };
    std::vector<Entry> fast, slow;
    fast.reserve(files.size());
    size_t total = 0;
    for (const quint32 position : files)
        total += static_cast<size_t>(records.at(position).name.size()) + 1;
    std::vector<quint8> weights(total);
    quint32 used = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        const QString& name = records.at(files[i]).name;
        Entry e{0, used, static_cast<quint32>(name.size()), static_cast<quint32>(i)};
        quint8* w = weights.data() + used;
        if (table.weights(name, w)) {
            // The key's added dot (a printable character: it has a weight).
            if (!hasDot(name) && table.weights(dot, w + e.length))
                ++e.length;
            for (quint32 k = 0; k < 8 && k < e.length; ++k)
                e.word |= quint64(w[k]) << (56 - 8 * k);
            used += e.length;
            fast.push_back(e);
        } else {
            slow.push_back(e);
        }
    }
    const auto fastLess = [&](const Entry& a, const Entry& b) {
        if (a.word != b.word)
            return a.word < b.word;
        const quint32 n = std::min(a.length, b.length);
        if (n > 8) {
            const int c = std::memcmp(weights.data() + a.offset + 8, weights.data() + b.offset + 8, n - 8);
            if (c != 0)
                return c < 0;
        }
        return a.length != b.length ? a.length < b.length : a.item < b.item;
    };
    std::sort(fast.begin(), fast.end(), fastLess);
    if (slow.empty()) {
        for (size_t k = 0; k < fast.size(); ++k)
            fast[k].item = files[fast[k].item];
        for (size_t k = 0; k < fast.size(); ++k)
            files[k] = fast[k].item;
        return;
    }
    // The keys the collator compares, made as they are first needed: the merge compares only
    // a few of the fast entries.
    std::vector<QString> keys(files.size());
    const auto keyOf = [&](const Entry& e) -> const QString& {
        QString& key = keys[e.item];
        if (key.isEmpty()) // a key is never empty: it holds at least a dot
            key = FileKey(records.at(files[e.item]).name);
        return key;
    };
    const auto slowLess = [&](const Entry& a, const Entry& b) {
        const int c = table.compare(keyOf(a), false, keyOf(b), false);
        return c != 0 ? c < 0 : a.item < b.item;
    };
    std::sort(slow.begin(), slow.end(), slowLess);
    // The merge looks for each slow entry's place among the fast ones by galloping and halving,
    // not one by one: most names beyond ASCII sort in a block (after or before all ASCII ones),
    // and each look is a call of the collator.
    std::vector<quint32> sorted;
    sorted.reserve(files.size());
    size_t i = 0;
    for (const Entry& next : slow) {
        // The first fast entry from i on that `next` comes before (fast.size() for none).
        size_t below = i, above = i;
        for (size_t step = 1; above < fast.size() && !slowLess(next, fast[above]); step *= 2) {
            below = above + 1;
            above = std::min(fast.size(), above + step);
        }
        while (below < above) {
            const size_t middle = below + (above - below) / 2;
            if (slowLess(next, fast[middle]))
                above = middle;
            else
                below = middle + 1;
        }
        for (; i < below; ++i)
            sorted.push_back(files[fast[i].item]);
        sorted.push_back(files[next.item]);
    }
    for (; i < fast.size(); ++i)
        sorted.push_back(files[fast[i].item]);
    files = std::move(sorted);
}

} // namespace

QString FileKey(const QString& name)
{
    return FileKey(QString(name));
}

QString FileKey(QString&& name)
{
    if (!hasDot(name))
        name.append(QLatin1Char('.'));
    return std::move(name);
}

void ReadFolder(const QString& path, FolderListing& listing)
{
    FindOptions options;
    options.dosAttributes = ReadsDosBits();
    options.hideTemporary = true;
    options.temporaries = &listing.temporaries;
    options.claims = &listing.claims;
    if (g_readFolderIdentity.load(std::memory_order_relaxed))
        options.folderIdentity = &listing.identity;
    const std::shared_ptr<const std::vector<FileIdentity>> setAside = setAsideFiles();
    options.setAsideFiles = setAside.get();
    options.setAside = &listing.setAside;
    options.folderFacts = false;
    listing.code = FileSystem::findEntries(path, Wildcard(), listing.records, &listing.skipped, options);
    dropTrashFolders(path, listing.records);
    sortFiles(listing);
}

void ListAfterAll(FolderListing& listing, QList<FindRecord> records)
{
    if (records.isEmpty())
        return;
    listing.records.append(std::move(records));
    sortFiles(listing);
}

struct ListingPool::Job
{
    enum class State
    {
        Queued,
        Running,
        Done
    };
    explicit Job(QString p) : path(std::move(p)) {}
    QString path;
    FolderListing listing;
    std::exception_ptr failure;
    State state = State::Queued;
    bool wanted = true;      // still in m_jobs: counts as ready once listed
    bool subfolders = false; // list the subfolders ahead once this one is listed
    ScanPosition position;   // where the walk needs it; fixed while queued or ready
    size_t readyAt = 0;      // its place in m_ready while ready
    quint64 order = 0;       // when last asked for: unique
};

namespace {

// A request without a position comes before every folder of the walk, the newest first.
ScanPosition newestFirst(quint64 order)
{
    return {0, ~static_cast<quint32>(order)};
}

} // namespace

bool ListingPool::Earlier::operator()(const std::shared_ptr<Job>& a, const std::shared_ptr<Job>& b) const
{
    // One pass over the positions: they share most of their length (the walk's way down).
    const auto c = a->position <=> b->position;
    return c != 0 ? c < 0 : a->order > b->order;
}

ListingPool& ListingPool::instance()
{
    // Listing is mostly the kernel's work on each entry, which spreads well over cores.
    static ListingPool pool(std::clamp(WorkerThreads::usableCores() - 1, 1, 7));
    return pool;
}

ListingPool::ListingPool(int workers) : m_workers(workers)
{
#ifdef PTHREAD_MUTEX_ADAPTIVE_NP
    // The lock is held for short moments only, by the scan's thread and every worker: a thread
    // that finds it taken spins a little before it sleeps (the condition variables' waits take
    // it again the same way). A sleep and the wake-up that ends it cost far more than the wait.
    pthread_mutexattr_t attributes;
    if (pthread_mutexattr_init(&attributes) == 0) {
        if (pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ADAPTIVE_NP) == 0)
            pthread_mutex_init(m_mutex.native_handle(), &attributes);
        pthread_mutexattr_destroy(&attributes);
    }
#endif
}

ListingPool::~ListingPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_workAvailable.notify_all();
    m_workers.join();
}

void ListingPool::request(const QString& path, bool withSubfolders, const ScanPosition& position)
{
    std::lock_guard lock(m_mutex);
    requestLocked(path, withSubfolders, position);
}

void ListingPool::requestLocked(const QString& path, bool withSubfolders, const ScanPosition& position)
{
    if (const Job* queued = enqueue(path, withSubfolders, position))
        queuedJobs(mayBegin(*queued) ? 1 : 0);
}

void ListingPool::request(const std::vector<QString>& paths, const std::vector<quint32>& places,
                          const ScanPosition& parent)
{
    ScanPosition at = parent;
    at.push_back(0);
    std::lock_guard lock(m_mutex);
    size_t queued = 0;
    size_t beginnable = 0;
    for (size_t i = 0; i < paths.size(); ++i) {
        at.back() = places[i];
        if (const Job* job = enqueue(paths[i], true, at)) {
            ++queued;
            beginnable += mayBegin(*job) ? 1 : 0;
        }
    }
    if (queued > 0)
        queuedJobs(beginnable);
}

const ListingPool::Job* ListingPool::enqueue(const QString& path, bool withSubfolders, const ScanPosition& position)
{
    const quint64 order = ++m_order;
    // Positions of the walk begin with 1: the requests without one come first.
    const auto placeOf = [&] {
        ScanPosition at = position.empty() ? newestFirst(order) : position;
        if (!position.empty())
            at.front() += 1;
        return at;
    };
    // Only a job that was queued here, and may begin, wakes a worker: asked again for a folder
    // already queued or listed, a woken worker would find nothing new and wait again.
    auto it = m_jobs.find(path);
    if (it != m_jobs.end()) {
        // Asked again: moved to where the walk needs it now, when no worker has begun it. Asked
        // again where it already waits (a folder queued as a subfolder, then asked for by the
        // walk at the same place), it stays: only its order among requests of the same position
        // would change, which decides nothing the scan sees.
        const std::shared_ptr<Job> job = *it;
        job->subfolders = job->subfolders || withSubfolders;
        if (job->state != Job::State::Queued)
            return nullptr;
        const ScanPosition& now = job->position;
        if (!position.empty() && now.size() == position.size() && now.front() == position.front() + 1 &&
            std::equal(position.begin() + 1, position.end(), now.begin() + 1))
            return nullptr;
        m_queue.erase(job);
        job->position = placeOf();
        job->order = order;
        m_queue.insert(job);
        return job.get();
    }
    auto job = std::make_shared<Job>(path);
    job->order = order;
    job->position = placeOf();
    job->subfolders = withSubfolders;
    m_jobs.insert(path, job);
    const Job* queued = job.get();
    m_queue.insert(std::move(job));
    return queued;
}

std::shared_ptr<ListingPool::Job> ListingPool::takeMade(const QString& path, std::unique_lock<std::mutex>& lock)
{
    const auto it = m_jobs.find(path);
    std::shared_ptr<Job> job = it == m_jobs.end() ? nullptr : *it;
    if (!job)
        return nullptr;
    if (job->state == Job::State::Queued) {
        drop(job); // not begun: listed by the caller
        return nullptr;
    }
    // While a worker lists it, this thread lists the folders queued next instead of waiting
    // idle: on few cores the workers alone are what the scan waits for.
    while (job->state != Job::State::Done && !m_queue.empty() && mayBegin(**m_queue.begin()))
        runFirst(lock);
    m_awaited = job.get();
    m_jobDone.wait(lock, [&] { return job->state == Job::State::Done; });
    m_awaited = nullptr;
    drop(job);
    return job;
}

FolderListing ListingPool::take(const QString& path)
{
    std::unique_lock lock(m_mutex);
    const std::shared_ptr<Job> job = takeMade(path, lock);
    lock.unlock();
    return listingOf(job, path);
}

void ListingPool::takePair(const QString& source, const QString& destination, bool withSubfolders,
                           const ScanPosition& position, FolderListing& src, FolderListing& dest)
{
    std::unique_lock lock(m_mutex);
    requestLocked(destination, withSubfolders, position);
    std::shared_ptr<Job> job = takeMade(source, lock);
    if (!job) {
        // Listed here while a worker lists the destination.
        lock.unlock();
        ReadFolder(source, src);
        lock.lock();
    }
    std::shared_ptr<Job> destJob = takeMade(destination, lock);
    lock.unlock();
    if (job)
        src = listingOf(job, source);
    dest = listingOf(destJob, destination);
}

FolderListing ListingPool::listingOf(const std::shared_ptr<Job>& job, const QString& path)
{
    if (job) {
        if (job->failure)
            std::rethrow_exception(job->failure);
        return std::move(job->listing);
    }
    FolderListing listing;
    ReadFolder(path, listing);
    return listing;
}

void ListingPool::forget(const std::vector<QString>& paths)
{
    std::lock_guard lock(m_mutex);
    for (const QString& path : paths) {
        const auto it = m_jobs.find(path);
        if (it != m_jobs.end())
            drop(*it);
    }
}

void ListingPool::drop(std::shared_ptr<Job> job)
{
    if (!job->wanted)
        return;
    job->wanted = false;
    if (job->state == Job::State::Queued) {
        m_queue.erase(job);
    } else if (job->state == Job::State::Done) {
        // Workers are woken only where this listing kept the first queued folder waiting at
        // the bounds: a wake-up on every taken listing would rouse every idle worker for
        // nothing, as often as the scan takes a folder.
        const bool wasBlocked = blocked();
        Job* last = m_ready.back();
        last->readyAt = job->readyAt;
        m_ready[job->readyAt] = last;
        m_ready.pop_back();
        if (m_firstReady == job.get())
            m_firstReady = nullptr;
        m_readyRecords -= job->listing.records.size();
        if (wasBlocked && !blocked())
            wakeWorkers(m_queue.size());
    }
    m_jobs.remove(job->path);
}

void ListingPool::clear()
{
    std::lock_guard lock(m_mutex);
    for (const auto& job : std::as_const(m_jobs))
        job->wanted = false;
    m_jobs.clear();
    m_queue.clear();
    m_ready.clear();
    m_firstReady = nullptr;
    m_readyRecords = 0;
    m_workAvailable.notify_all();
}

qsizetype ListingPool::outstanding() const
{
    std::lock_guard lock(m_mutex);
    return m_jobs.size();
}

bool ListingPool::blocked() const
{
    return !m_queue.empty() && !mayBegin(**m_queue.begin());
}

void ListingPool::wakeWorkers(size_t jobs)
{
    // Each idle worker takes one job; the others would only find the queue empty again.
    const size_t n = std::min(jobs, m_idle);
    if (n >= m_idle) {
        if (n > 0)
            m_workAvailable.notify_all();
        return;
    }
    for (size_t i = 0; i < n; ++i)
        m_workAvailable.notify_one();
}

bool ListingPool::mayBegin(const Job& job) const
{
    // Beyond the bounds only a folder that comes before every waiting listing may begin: the
    // scan takes it before them, so it cannot be what keeps them waiting.
    if (static_cast<int>(m_ready.size()) < MaxReady && m_readyRecords < MaxReadyRecords)
        return true;
    if (!m_firstReady) {
        m_firstReady = m_ready.front();
        for (const Job* ready : m_ready) {
            if (ready->position < m_firstReady->position)
                m_firstReady = ready;
        }
    }
    return job.position < m_firstReady->position;
}

std::vector<std::shared_ptr<ListingPool::Job>> ListingPool::subfolderJobs(const Job& job)
{
    std::vector<const QString*> names;
    names.reserve(static_cast<size_t>(job.listing.records.size()));
    for (const FindRecord& record : job.listing.records) {
        if (record.isDirectory())
            names.push_back(&record.name);
    }
    std::vector<std::shared_ptr<Job>> jobs;
    if (names.empty())
        return jobs;
    // The walk visits them in name order.
    if (names.size() > 1) {
        const CollationTable& table = CollationTable::user();
        std::sort(names.begin(), names.end(), [&](const QString* a, const QString* b) {
            return table.compare(*a, IsPrintableAscii(*a), *b, IsPrintableAscii(*b)) < 0;
        });
    }
    jobs.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        auto sub = std::make_shared<Job>(job.path % *names[i] % QLatin1Char('\\'));
        sub->subfolders = true;
        sub->position.reserve(job.position.size() + 1);
        sub->position.assign(job.position.begin(), job.position.end());
        sub->position.push_back(static_cast<quint32>(i));
        jobs.push_back(std::move(sub));
    }
    return jobs;
}

void ListingPool::queueSubfolders(std::vector<std::shared_ptr<Job>> jobs)
{
    qsizetype queued = 0;
    for (std::shared_ptr<Job>& sub : jobs) {
        if (m_jobs.contains(sub->path))
            continue;
        sub->order = ++m_order;
        m_jobs.insert(sub->path, sub);
        m_queue.insert(std::move(sub));
        ++queued;
    }
    // This worker takes one of them itself.
    if (queued > 0)
        queuedJobs(static_cast<size_t>(queued - 1));
}

void ListingPool::queuedJobs(size_t wake)
{
    m_workers.grow(m_queue.size(), [this] { serve(); });
    wakeWorkers(wake);
}

void ListingPool::serve()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        ++m_idle;
        m_workAvailable.wait(lock, [this] { return m_quit || (!m_queue.empty() && mayBegin(**m_queue.begin())); });
        --m_idle;
        if (m_quit)
            return;
        runFirst(lock);
    }
}

void ListingPool::runFirst(std::unique_lock<std::mutex>& lock)
{
    const std::shared_ptr<Job> job = *m_queue.begin();
    m_queue.erase(m_queue.begin());
    job->state = Job::State::Running;
    const bool subfolders = job->subfolders;
    lock.unlock();
    // The subfolders' jobs are made before the lock is taken again (their names sorted, their
    // paths put together): the other threads wait for nothing of that. Only a running job's
    // subfolder flag changes meanwhile, under the lock; its position stays.
    std::exception_ptr failure;
    std::vector<std::shared_ptr<Job>> subs;
    try {
        ReadFolder(job->path, job->listing);
        if (subfolders)
            subs = subfolderJobs(*job);
    } catch (...) {
        failure = std::current_exception();
    }
    lock.lock();
    job->failure = failure;
    job->state = Job::State::Done;
    if (job->wanted) {
        job->readyAt = m_ready.size();
        m_ready.push_back(job.get());
        if (m_firstReady && job->position < m_firstReady->position)
            m_firstReady = job.get();
        m_readyRecords += job->listing.records.size();
        if (job->subfolders && !failure)
            queueSubfolders(subfolders ? std::move(subs) : subfolderJobs(*job));
    }
    if (m_awaited == job.get())
        m_jobDone.notify_all();
}

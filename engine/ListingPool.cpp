#include "engine/ListingPool.h"

#include "platform/Wildcard.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace {
std::atomic<bool> g_readDosBits{true};
} // namespace

void SetReadDosBits(bool read)
{
    g_readDosBits.store(read, std::memory_order_relaxed);
}

bool ReadsDosBits()
{
    return g_readDosBits.load(std::memory_order_relaxed);
}

void ReadFolder(const QString& path, FolderListing& listing)
{
    FindOptions options;
    options.dosAttributes = ReadsDosBits();
    options.hideTemporary = true;
    options.temporaries = &listing.temporaries;
    listing.code = FileSystem::findEntries(path, Wildcard(), listing.records, &listing.skipped, options);
}

struct ListingPool::Job
{
    enum class State
    {
        Queued,
        Running,
        Done
    };
    explicit Job(const QString& p) : path(p) {}
    QString path;
    FolderListing listing;
    std::exception_ptr failure;
    State state = State::Queued;
    bool wanted = true; // still in m_jobs: counts as ready once listed
    quint64 order = 0;  // when last requested: a later request is taken sooner
};

ListingPool& ListingPool::instance()
{
    static ListingPool pool(WorkerThreads::forMachine());
    return pool;
}

ListingPool::ListingPool(int workers) : m_workers(workers) {}

ListingPool::~ListingPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_workAvailable.notify_all();
    m_workers.join();
}

void ListingPool::request(const QString& path)
{
    std::lock_guard lock(m_mutex);
    auto it = m_jobs.find(path);
    if (it != m_jobs.end()) {
        // Asked again: to the front, when no worker has begun it. The older entry in the
        // queue is passed over.
        if ((*it)->state == Job::State::Queued) {
            (*it)->order = ++m_order;
            m_queue.push_back(*it);
        }
    } else {
        auto job = std::make_shared<Job>(path);
        job->order = ++m_order;
        m_jobs.insert(path, job);
        m_queue.push_back(std::move(job));
    }
    m_workers.grow(m_queue.size(), [this] { serve(); });
    m_workAvailable.notify_one();
}

FolderListing ListingPool::take(const QString& path)
{
    std::unique_lock lock(m_mutex);
    const auto it = m_jobs.find(path);
    std::shared_ptr<Job> job = it == m_jobs.end() ? nullptr : *it;
    if (job && job->state != Job::State::Queued) {
        m_jobDone.wait(lock, [&] { return job->state == Job::State::Done; });
        drop(job);
        lock.unlock();
        if (job->failure)
            std::rethrow_exception(job->failure);
        return std::move(job->listing);
    }
    if (job)
        drop(job); // not begun: listed here, the queue's entry is passed over
    lock.unlock();
    FolderListing listing;
    ReadFolder(path, listing);
    return listing;
}

void ListingPool::forget(const QString& path)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_jobs.find(path);
    if (it != m_jobs.end())
        drop(*it);
}

void ListingPool::drop(std::shared_ptr<Job> job)
{
    if (!job->wanted)
        return;
    job->wanted = false;
    if (job->state == Job::State::Done) {
        m_ready.erase(m_ready.find(job->order));
        m_readyRecords -= job->listing.records.size();
        m_workAvailable.notify_all();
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
    m_readyRecords = 0;
    m_workAvailable.notify_all();
}

qsizetype ListingPool::outstanding() const
{
    std::lock_guard lock(m_mutex);
    return m_jobs.size();
}

bool ListingPool::mayBegin(const Job& job) const
{
    // A job passed over costs nothing. Beyond the bounds only a job asked for after every
    // waiting listing may begin: the scan takes it before them, so it cannot be what keeps
    // them waiting.
    if (!job.wanted || job.state != Job::State::Queued)
        return true;
    if (static_cast<int>(m_ready.size()) < MaxReady && m_readyRecords < MaxReadyRecords)
        return true;
    return job.order > *m_ready.rbegin();
}

void ListingPool::serve()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_workAvailable.wait(lock, [this] { return m_quit || (!m_queue.empty() && mayBegin(*m_queue.back())); });
        if (m_quit)
            return;
        const std::shared_ptr<Job> job = std::move(m_queue.back());
        m_queue.pop_back();
        if (!job->wanted || job->state != Job::State::Queued)
            continue;
        job->state = Job::State::Running;
        lock.unlock();
        std::exception_ptr failure;
        try {
            ReadFolder(job->path, job->listing);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        job->failure = failure;
        job->state = Job::State::Done;
        if (job->wanted) {
            m_ready.insert(job->order);
            m_readyRecords += job->listing.records.size();
        }
        m_jobDone.notify_all();
    }
}

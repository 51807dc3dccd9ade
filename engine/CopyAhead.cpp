#include "engine/CopyAhead.h"

#include <algorithm>
#include <atomic>

namespace {
std::atomic<bool> g_enabled{true};
} // namespace

struct CopyAhead::Job
{
    QString source, dest;
    bool copySafely = false;
    bool done = false;
    StagedCopy staged;
};

CopyAhead::CopyAhead(int workers) : m_workers(workers) {}

CopyAhead::~CopyAhead()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
        m_queue.clear();
    }
    m_workAvailable.notify_all();
    m_workers.join();
    for (const auto& job : std::as_const(m_jobs))
        if (job->done)
            DiscardCopy(job->staged);
}

int CopyAhead::defaultWorkers()
{
    if (!g_enabled.load())
        return 0;
    return WorkerThreads::forMachine();
}

void CopyAhead::setEnabled(bool enabled)
{
    g_enabled.store(enabled);
}

namespace {
// Idle workers are woken once this many copies wait for them, or when the loop has staged what
// it can for now (release) and fewer than LowStock copies are ready to be taken: one wake-up for
// many files instead of one per file while the loop has copies enough to take meanwhile.
constexpr int WakeBatch = 32;
constexpr int LowStock = 8;
} // namespace

void CopyAhead::stage(const void* key, const QString& source, const QString& dest, qint64 expectedSize, bool copySafely,
                      const CopyFinish& finish, const QString& stageFolder)
{
    if (!enabled())
        return;
    auto job = std::make_shared<Job>();
    job->source = source;
    job->dest = dest;
    job->copySafely = copySafely;
    job->staged.ExpectedSize = expectedSize;
    job->staged.Finish = finish;
    job->staged.StageFolder = stageFolder;
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_jobs.contains(key))
            return;
        m_jobs.insert(key, job);
        m_queue.push_back(job);
        m_bytes += expectedSize;
        m_workers.grow(m_queue.size(), [this] { serve(); });
        wake = ++m_unannounced >= WakeBatch && m_idle > 0;
        if (wake)
            m_unannounced = 0;
    }
    if (wake)
        m_workAvailable.notify_all();
}

void CopyAhead::release()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_unannounced == 0 || m_idle == 0 || (m_unannounced < WakeBatch && m_ready >= LowStock))
            return;
        m_unannounced = 0;
    }
    m_workAvailable.notify_all();
}

bool CopyAhead::take(const void* key, StagedCopy& staged, QString& source, QString& dest)
{
    std::unique_lock lock(m_mutex);
    const auto it = m_jobs.find(key);
    if (it == m_jobs.end())
        return false;
    const std::shared_ptr<Job> job = *it;
    m_jobs.erase(it);
    m_bytes -= job->staged.ExpectedSize;
    const auto queued = std::find(m_queue.begin(), m_queue.end(), job);
    if (queued != m_queue.end()) {
        // Not begun: copied here and now.
        m_queue.erase(queued);
        lock.unlock();
        StageCopy(job->source, job->dest, job->copySafely, job->staged);
    } else {
        // While a worker makes it, the next copies not begun go to the idle workers, or, when
        // every worker is busy, this thread makes them instead of waiting: with few cores it is
        // the thread that has time.
        if (!job->done && !m_queue.empty() && m_idle > 0) {
            m_unannounced = 0;
            m_workAvailable.notify_all();
        }
        while (!job->done && !m_queue.empty() && m_idle == 0)
            copyNext(lock);
        m_jobDone.wait(lock, [&] { return job->done; });
        --m_ready;
    }
    staged = std::move(job->staged);
    source = std::move(job->source);
    dest = std::move(job->dest);
    return true;
}

int CopyAhead::count() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_jobs.size());
}

qint64 CopyAhead::bytes() const
{
    std::lock_guard lock(m_mutex);
    return m_bytes;
}

void CopyAhead::serve()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (!m_quit && m_queue.empty()) {
            ++m_idle;
            m_workAvailable.wait(lock, [this] { return m_quit || !m_queue.empty(); });
            --m_idle;
        }
        if (m_quit)
            return;
        copyNext(lock);
        m_jobDone.notify_all();
    }
}

void CopyAhead::copyNext(std::unique_lock<std::mutex>& lock)
{
    const std::shared_ptr<Job> job = std::move(m_queue.front());
    m_queue.pop_front();
    lock.unlock();
    StageCopy(job->source, job->dest, job->copySafely, job->staged);
    lock.lock();
    job->done = true;
    ++m_ready;
}

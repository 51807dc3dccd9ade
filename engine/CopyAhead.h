#pragma once

#include "engine/CopyPipeline.h"
#include "engine/WorkerThreads.h"

#include <QHash>
#include <QString>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

// Copies small plain files ahead of the copy loop on a few worker threads, each into a
// temporary file beside its target (StageCopy). The loop takes them in its own order and only
// then puts each in its target's place (CommitCopy), logging it as it does, so the destination
// changes pair by pair as the log says; what a stop leaves untaken is removed. Most of a copy
// of a small file is the host's work on the new file, which several files share well.
// Owned by one copy loop; only the loop's thread calls it.
class CopyAhead
{
public:
    // With 0 workers nothing is staged.
    explicit CopyAhead(int workers);
    // Waits for the copies in hand and removes every temporary file not taken.
    ~CopyAhead();
    CopyAhead(const CopyAhead&) = delete;
    CopyAhead& operator=(const CopyAhead&) = delete;

    bool enabled() const { return m_workers.maximum() > 0; }
    // Copies `source` to a temporary file beside `dest` ahead; `key` names the pair; `finish`
    // says what the copy is to get and what the run knows (MyCopyFile's CopyFinish);
    // `stageFolder`, when not empty, where the new file is made while `dest`'s folder does not
    // exist yet (StagedCopy::StageFolder). The workers learn of new copies in batches
    // (release), not one by one.
    void stage(const void* key, const QString& source, const QString& dest, qint64 expectedSize, bool copySafely,
               const CopyFinish& finish, const QString& stageFolder = QString());
    // Wakes idle workers for the copies staged since the last wake-up when the copies made and
    // not yet taken run short; else they wait for a full batch.
    void release();
    // The staged copy of the pair named `key`, waiting for it; false when it was not staged.
    // `source` and `dest` receive the paths it was staged with.
    bool take(const void* key, StagedCopy& staged, QString& source, QString& dest);
    // Staged copies not yet taken, and their bytes.
    int count() const;
    qint64 bytes() const;

    // The workers of the run's copy loops: one less than the machine has cores (1 to 4), or 0
    // while staging is switched off (tests that fail host calls in a chosen order).
    static int defaultWorkers();
    static void setEnabled(bool enabled);

private:
    struct Job;
    void serve();
    // Takes the front of the queue and makes its copy, the lock released meanwhile.
    void copyNext(std::unique_lock<std::mutex>& lock);

    mutable std::mutex m_mutex;
    std::condition_variable m_workAvailable;
    std::condition_variable m_jobDone;
    QHash<const void*, std::shared_ptr<Job>> m_jobs; // until taken
    std::deque<std::shared_ptr<Job>> m_queue;        // the front is copied first
    qint64 m_bytes = 0;
    int m_unannounced = 0; // copies queued since idle workers were last woken
    int m_idle = 0;        // workers waiting for a copy
    int m_ready = 0;       // copies made and not yet taken
    bool m_quit = false;
    WorkerThreads m_workers; // started as the queue grows
};

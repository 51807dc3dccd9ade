#pragma once

#include <sched.h>

#include <algorithm>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

// The threads of a pool that starts them as its queue grows, up to a maximum. When the system
// refuses one more, the pool works with those it has (with none, its caller does the work).
// The pool calls grow() under its own lock and join() after telling its threads to end.
class WorkerThreads
{
public:
    explicit WorkerThreads(int maximum) : m_maximum(std::max(maximum, 0)) {}

    // One thread less than the process may run on cores, 1 to 4: the run's own thread keeps
    // one. The cores are those of the process's CPU affinity (taskset, cgroups' cpusets), not
    // all the machine has.
    static int forMachine() { return std::clamp(usableCores() - 1, 1, 4); }
    static int usableCores()
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0)
            return CPU_COUNT(&set);
        return static_cast<int>(std::thread::hardware_concurrency());
    }

    int maximum() const { return m_maximum; }
    // Starts one more thread running `serve` when more jobs are queued than threads run.
    template <typename Serve>
    void grow(size_t queued, Serve serve)
    {
        if (m_refused || static_cast<int>(m_threads.size()) >= m_maximum || queued <= m_threads.size())
            return;
        try {
            m_threads.emplace_back(serve);
        } catch (const std::system_error&) {
            m_refused = true;
        }
    }
    void join()
    {
        for (std::thread& t : m_threads)
            t.join();
        m_threads.clear();
    }

private:
    const int m_maximum;
    bool m_refused = false;
    std::vector<std::thread> m_threads;
};

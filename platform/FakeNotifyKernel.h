#pragma once

#include "platform/FileSystem.h"
#include "platform/NotifyKernel.h"

#include <QList>
#include <QMutex>

#include <climits>
#include <functional>
#include <map>

// A kernel of change notifications for tests, with limits and a queue of their own: it hands
// out watches of real folders (one per folder, by its identity, as the kernel does), refuses
// them beyond `watchesLeft` and instances beyond `instancesLeft`, queues an IN_IGNORED event for
// each watch removed, and overflows its queue beyond `queueLimit` events as the kernel does.
// Changes of the folders reach it only through `queue`. Put in place with
// NotifyKernel::setInstance for the life of a test; the destructor takes it out again.
class FakeNotifyKernel final : public NotifyKernel
{
public:
    FakeNotifyKernel() = default;
    ~FakeNotifyKernel() override;
    FakeNotifyKernel(const FakeNotifyKernel&) = delete;
    FakeNotifyKernel& operator=(const FakeNotifyKernel&) = delete;

    int init() override;
    void close(int fd) override;
    int addWatch(int fd, const QByteArray& path, quint32 mask) override;
    void removeWatch(int fd, int wd) override;
    ssize_t read(int fd, char* buffer, size_t size) override;
    long watchLimit() const override { return watchLimitSaid; }
    long instanceLimit() const override { return instanceLimitSaid; }

    // Queues the event `mask` with the entry `name` on every watch of the folder `path`; the
    // queue overflow (IN_Q_OVERFLOW) needs no folder.
    void queue(const QByteArray& path, quint32 mask, const QByteArray& name = QByteArray());
    void overflow();
    // Events queued between `hold` and `release` are read in one batch, as the kernel gives
    // events that come close together.
    void hold();
    void release();
    // The next read fails with the errno `error`; the descriptor is readable for it.
    void failRead(int error);

    // The limits; changed by tests at any time (under no lock: set them while no watcher reads).
    int watchesLeft = INT_MAX;
    int instancesLeft = 128;
    int queueLimit = 16384;
    long watchLimitSaid = 0;
    long instanceLimitSaid = 0;
    // Called after each watch added, with the count added so far.
    std::function<void(int added)> onWatchAdded;

    // What the watchers did: the watches in place, those ever added and removed, and the events
    // waiting.
    int watches() const;
    int watchesAdded() const;
    int watchesRemoved() const;
    int eventsWaiting() const;

private:
    struct Event
    {
        int wd;
        quint32 mask;
        QByteArray name;
    };
    struct Instance
    {
        std::map<int, FileIdentity> watches;
        QList<Event> events;
        int nextWd = 1;
    };
    void push(int fd, Instance& in, const Event& event);

    static void signal(int fd);

    mutable QMutex m_lock;
    bool m_held = false;
    int m_readError = 0;
    std::map<int, Instance> m_instances; // by the eventfd that stands for the instance's descriptor
    int m_added = 0;
    int m_removed = 0;
};

/*
 * Imitates the inotify calls for tests. Each instance is an eventfd whose counter stands for
 * "events waiting": `push` adds to it as events are queued (unless held), and `read` empties it
 * once the queue is drained, so `poll` behaves as on a real inotify descriptor. Watches are keyed
 * per instance by device and inode. The limit fields are counters taken by `init` and `addWatch`
 * and given back by `close` and `removeWatch`. All state is guarded by `m_lock`; `onWatchAdded`
 * runs after the lock is released.
 */
#include "platform/FakeNotifyKernel.h"

#include <cerrno>
#include <cstring>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// Only an installed fake uninstalls itself; eventfds of instances never closed are closed here.
FakeNotifyKernel::~FakeNotifyKernel()
{
    if (&NotifyKernel::instance() == this)
        NotifyKernel::setInstance(nullptr);
    for (const auto& [fd, instance] : m_instances)
        ::close(fd);
}

int FakeNotifyKernel::init()
{
    QMutexLocker lock(&m_lock);
    // Failures return a negative errno, as the kernel calls do.
    if (instancesLeft <= 0)
        return -EMFILE;
    // An eventfd, so that poll() sees the queue: readable while events wait.
    const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0)
        return -errno;
    --instancesLeft;
    m_instances[fd] = Instance{};
    return fd;
}

void FakeNotifyKernel::close(int fd)
{
    QMutexLocker lock(&m_lock);
    const auto it = m_instances.find(fd);
    if (it == m_instances.end())
        return;
    // Closing an instance gives its watches back without IN_IGNORED events, since its queue is
    // discarded with it.
    watchesLeft += int(it->second.watches.size());
    ++instancesLeft;
    m_instances.erase(it);
    ::close(fd);
}

int FakeNotifyKernel::addWatch(int fd, const QByteArray& path, quint32 mask)
{
    struct stat st;
    // The folder is looked at before the lock is taken. With IN_DONT_FOLLOW a symbolic link is
    // watched itself, not its target.
    const int found = (mask & IN_DONT_FOLLOW) ? ::lstat(path.constData(), &st) : ::stat(path.constData(), &st);
    if (found != 0)
        return -errno;
    if ((mask & IN_ONLYDIR) && !S_ISDIR(st.st_mode))
        return -ENOTDIR;
    const FileIdentity identity{quint64(st.st_dev), quint64(st.st_ino)};
    QMutexLocker lock(&m_lock);
    const auto it = m_instances.find(fd);
    if (it == m_instances.end())
        return -EBADF;
    Instance& in = it->second;
    // A folder already watched by this instance, even under another path, returns its existing
    // watch. No limit is taken and the hook is not called; the new mask is not stored.
    for (const auto& [wd, watched] : in.watches) {
        if (watched == identity)
            return wd;
    }
    if (watchesLeft <= 0)
        return -ENOSPC;
    --watchesLeft;
    // `m_added` counts across all instances, while watch numbers are per instance, start at 1 and
    // are never reused.
    const int added = ++m_added;
    const int wd = in.nextWd++;
    in.watches[wd] = identity;
    // The hook runs unlocked, so it may call `watches()` or other locking members without
    // deadlocking on the non-recursive mutex.
    lock.unlock();
    if (onWatchAdded)
        onWatchAdded(added);
    return wd;
}

void FakeNotifyKernel::removeWatch(int fd, int wd)
{
    QMutexLocker lock(&m_lock);
    const auto it = m_instances.find(fd);
    // An unknown instance or watch is ignored; a removed watch queues IN_IGNORED, as the kernel
    // does.
    if (it == m_instances.end() || it->second.watches.erase(wd) == 0)
        return;
    ++watchesLeft;
    ++m_removed;
    push(fd, it->second, {wd, IN_IGNORED, {}});
}

// Called with `m_lock` held. With `queueLimit` 2 and two events waiting, a third event appends
// IN_Q_OVERFLOW (watch -1) and a fourth is dropped, because the last event is already the
// overflow.
void FakeNotifyKernel::push(int fd, Instance& in, const Event& event)
{
    // As the kernel: beyond the limit one overflow event stands for all that are lost.
    if (in.events.size() >= queueLimit) {
        if (!in.events.isEmpty() && (in.events.last().mask & IN_Q_OVERFLOW))
            return;
        in.events.append({-1, IN_Q_OVERFLOW, {}});
    } else {
        in.events.append(event);
    }
    // While held, nothing is signalled; `release` signals each instance that has events waiting.
    if (!m_held)
        signal(fd);
}

void FakeNotifyKernel::signal(int fd)
{
    // Adds 1 to the eventfd counter. Several signals add up, and one read of the counter empties
    // it.
    const quint64 one = 1;
    (void)!::write(fd, &one, sizeof one);
}

void FakeNotifyKernel::hold()
{
    QMutexLocker lock(&m_lock);
    m_held = true;
}

void FakeNotifyKernel::release()
{
    QMutexLocker lock(&m_lock);
    m_held = false;
    for (const auto& [fd, in] : m_instances) {
        if (!in.events.isEmpty())
            signal(fd);
    }
}

void FakeNotifyKernel::failRead(int error)
{
    QMutexLocker lock(&m_lock);
    // The error is shared: the first read on any instance takes it and resets it. Every instance
    // is signalled so that a waiting poll wakes.
    m_readError = error;
    for (const auto& [fd, in] : m_instances)
        signal(fd);
}

void FakeNotifyKernel::queue(const QByteArray& path, quint32 mask, const QByteArray& name)
{
    struct stat st;
    if (::stat(path.constData(), &st) != 0)
        return;
    const FileIdentity identity{quint64(st.st_dev), quint64(st.st_ino)};
    QMutexLocker lock(&m_lock);
    for (auto& [fd, in] : m_instances) {
        for (const auto& [wd, watched] : in.watches) {
            if (watched == identity)
                push(fd, in, {wd, mask, name});
        }
    }
}

void FakeNotifyKernel::overflow()
{
    QMutexLocker lock(&m_lock);
    for (auto& [fd, in] : m_instances) {
        const int limit = queueLimit;
        // A limit of 0 makes `push` take the overflow branch, so each instance gets one
        // IN_Q_OVERFLOW unless its last event is already one.
        queueLimit = 0;
        push(fd, in, {});
        queueLimit = limit;
    }
}

ssize_t FakeNotifyKernel::read(int fd, char* buffer, size_t size)
{
    QMutexLocker lock(&m_lock);
    const auto it = m_instances.find(fd);
    if (it == m_instances.end())
        return -EBADF;
    QList<Event>& events = it->second.events;
    if (m_readError != 0) {
        // The counter is emptied only when no events wait, so queued events stay readable after
        // the failed read.
        if (events.isEmpty()) {
            quint64 count = 0;
            (void)!::read(fd, &count, sizeof count);
        }
        return -std::exchange(m_readError, 0);
    }
    size_t used = 0;
    while (!events.isEmpty()) {
        const Event& e = events.first();
        // Names are padded with zeros to a whole record, as the kernel pads them.
        const size_t len =
            e.name.isEmpty() ? 0 : (size_t(e.name.size()) + sizeof(inotify_event)) & ~(sizeof(inotify_event) - 1);
        // Whole records only: if even the first record does not fit, the call returns -EAGAIN and
        // the event stays queued.
        if (used + sizeof(inotify_event) + len > size)
            break;
        inotify_event header{};
        header.wd = e.wd;
        header.mask = e.mask;
        header.len = quint32(len);
        std::memcpy(buffer + used, &header, sizeof header);
        // The padding is zeroed first, then the name is copied over it.
        std::memset(buffer + used + sizeof header, 0, len);
        std::memcpy(buffer + used + sizeof header, e.name.constData(), size_t(e.name.size()));
        used += sizeof header + len;
        events.removeFirst();
    }
    // Events that did not fit keep the eventfd readable, so a polling reader comes back for them.
    if (events.isEmpty()) {
        quint64 count = 0;
        (void)!::read(fd, &count, sizeof count);
    }
    // An empty queue answers -EAGAIN, like a non-blocking inotify descriptor.
    return used == 0 ? -EAGAIN : ssize_t(used);
}

int FakeNotifyKernel::watches() const
{
    QMutexLocker lock(&m_lock);
    int n = 0;
    for (const auto& [fd, in] : m_instances)
        n += int(in.watches.size());
    return n;
}

int FakeNotifyKernel::watchesAdded() const
{
    QMutexLocker lock(&m_lock);
    return m_added;
}

int FakeNotifyKernel::watchesRemoved() const
{
    QMutexLocker lock(&m_lock);
    return m_removed;
}

int FakeNotifyKernel::eventsWaiting() const
{
    QMutexLocker lock(&m_lock);
    int n = 0;
    // Counts the events queued in all instances, overflow and IN_IGNORED events included.
    for (const auto& [fd, in] : m_instances)
        n += int(in.events.size());
    return n;
}

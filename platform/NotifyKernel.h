#pragma once

#include <QByteArray>

#include <sys/types.h>

// The kernel's change notifications (inotify) as the folder watch calls them: one object per
// program, so that tests can put a fake kernel in its place (FakeNotifyKernel) with limits and an
// event queue of their own. Results are those of the system calls, with -errno for a failure.
class NotifyKernel
{
public:
    virtual ~NotifyKernel() = default;

    // A new instance: a non-blocking descriptor that poll() reports readable while events wait,
    // or -errno (EMFILE: the user's instances are all taken).
    virtual int init() = 0;
    virtual void close(int fd) = 0;
    // The watch of the folder `path` with the inotify `mask`: its descriptor (the same one again
    // for a folder already watched), or -errno (ENOSPC: the user's watches are all taken).
    virtual int addWatch(int fd, const QByteArray& path, quint32 mask) = 0;
    // Ends a watch; the kernel queues an IN_IGNORED event for it.
    virtual void removeWatch(int fd, int wd) = 0;
    // The waiting events, as whole `inotify_event` records up to `size` bytes: their length, or
    // -errno (EAGAIN: none waits).
    virtual ssize_t read(int fd, char* buffer, size_t size) = 0;
    // The system's limits for this user: folder watches and instances; 0 when unknown.
    virtual long watchLimit() const = 0;
    virtual long instanceLimit() const = 0;

    // The kernel in use: the one given to `setInstance`, else the host's.
    static NotifyKernel& instance();
    // Puts `kernel` in place of the host's; nullptr puts the host's back.
    static void setInstance(NotifyKernel* kernel);
};

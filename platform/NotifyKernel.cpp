#include "platform/NotifyKernel.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// The smallest of the values that the readable files hold; 0 when none can be read.
long smallestOf(std::initializer_list<const char*> files)
{
    long smallest = -1;
    for (const char* name : files) {
        QFile f(QString::fromLatin1(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        bool ok = false;
        const long value = f.readAll().trimmed().toLong(&ok);
        if (ok && value >= 0 && (smallest < 0 || value < smallest))
            smallest = value;
    }
    return qMax(smallest, 0L);
}

class HostNotifyKernel final : public NotifyKernel
{
public:
    int init() override
    {
        const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        return fd < 0 ? -errno : fd;
    }
    void close(int fd) override { ::close(fd); }
    int addWatch(int fd, const QByteArray& path, quint32 mask) override
    {
        const int wd = ::inotify_add_watch(fd, path.constData(), mask);
        return wd < 0 ? -errno : wd;
    }
    void removeWatch(int fd, int wd) override { ::inotify_rm_watch(fd, wd); }
    ssize_t read(int fd, char* buffer, size_t size) override
    {
        const ssize_t n = ::read(fd, buffer, size);
        return n < 0 ? -errno : n;
    }
    // A user namespace has limits of its own, and those of the namespaces above it hold too;
    // the first file is the namespace's, the second the whole system's.
    long watchLimit() const override
    {
        return smallestOf({"/proc/sys/user/max_inotify_watches", "/proc/sys/fs/inotify/max_user_watches"});
    }
    long instanceLimit() const override
    {
        return smallestOf({"/proc/sys/user/max_inotify_instances", "/proc/sys/fs/inotify/max_user_instances"});
    }
};

HostNotifyKernel hostKernel;
std::atomic<NotifyKernel*> current{nullptr};

} // namespace

NotifyKernel& NotifyKernel::instance()
{
    NotifyKernel* kernel = current.load();
    return kernel ? *kernel : hostKernel;
}

void NotifyKernel::setInstance(NotifyKernel* kernel)
{
    current = kernel;
}

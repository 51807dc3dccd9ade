// The floor of a rerun without changes: a walk of the given trees that does only what any
// comparison of two trees must do, the folder listings (getdents64) and one statx per entry,
// relative to its folder's descriptor, with nothing done with the names. Folders are shared
// among as many threads as the process may use (or --threads N).
//
//   dorvan7_bench_walk [--threads N] DIR...
//
// One line of figures on stdout; the comparison script times the process like the others.

#include <sched.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The record layout that getdents64 writes into the buffer. d_reclen is the distance to the next
// record, and d_name is a NUL-terminated name that runs past the fixed fields.
struct LinuxDirent64
{
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

// Threads share one queue of folder paths. pending_ counts folders that are queued or still being
// listed, and the walk ends when the queue is empty and pending_ is zero.
class Walk
{
public:
    explicit Walk(const std::vector<std::string>& roots) : queue_(roots.begin(), roots.end()), pending_(roots.size())
    {
    }

    // Counts into locals and adds them to the shared totals once, at the end, so the lock is not
    // taken per entry.
    void work()
    {
        std::vector<char> buffer(64 * 1024);
        unsigned long entries = 0;
        unsigned long folders = 0;
        for (;;) {
            std::string folder;
            {
                std::unique_lock lock(mutex_);
                // An idle thread with an empty queue keeps waiting while pending_ > 0, because a
                // folder still being listed may add subfolders.
                ready_.wait(lock, [this] { return !queue_.empty() || pending_ == 0; });
                if (queue_.empty())
                    break;
                folder = std::move(queue_.front());
                queue_.pop_front();
            }
            std::vector<std::string> found;
            list(folder, buffer, entries, found);
            ++folders;
            std::lock_guard lock(mutex_);
            // Children are added before this folder's own count is removed. That keeps pending_
            // from reaching zero while work remains, which would let other threads quit early.
            pending_ += found.size();
            for (auto& f : found)
                queue_.push_back(std::move(f));
            --pending_;
            // Others are woken only when there is new work or the walk is over. A leaf folder that
            // leaves pending_ above zero wakes nobody.
            if (!found.empty() || pending_ == 0)
                ready_.notify_all();
        }
        std::lock_guard lock(mutex_);
        entries_ += entries;
        folders_ += folders;
    }

    unsigned long entries() const { return entries_; }
    unsigned long folders() const { return folders_; }
    unsigned long errors() const { return errors_; }

private:
    // Only a folder that cannot be opened counts as an error. Entries whose statx fails are
    // skipped silently, and a getdents64 failure just ends that folder's listing.
    void list(const std::string& folder, std::vector<char>& buffer, unsigned long& entries,
              std::vector<std::string>& found)
    {
        // O_NOFOLLOW makes a root given as a symlink fail to open, so it counts as an error.
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            std::lock_guard lock(mutex_);
            ++errors_;
            return;
        }
        for (;;) {
            // 0 means the end of the folder, a negative value means failure. Both stop the loop.
            const long n = ::syscall(SYS_getdents64, fd, buffer.data(), buffer.size());
            if (n <= 0)
                break;
            for (long at = 0; at < n;) {
                const auto* d = reinterpret_cast<const LinuxDirent64*>(buffer.data() + at);
                at += d->d_reclen;
                if (d->d_name[0] == '.' && (d->d_name[1] == 0 || (d->d_name[1] == '.' && d->d_name[2] == 0)))
                    continue;
                struct statx sx;
                const unsigned mask =
                    STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_ATIME | STATX_MTIME | STATX_CTIME | STATX_BTIME;
                // Symlinks are examined but not followed, so a link to a folder is counted without
                // being entered.
                if (::statx(fd, d->d_name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, mask, &sx) != 0)
                    continue;
                ++entries;
                // Folders count as entries too. Their paths are queued for another pass.
                if (S_ISDIR(sx.stx_mode))
                    found.push_back(folder + "/" + d->d_name);
            }
        }
        ::close(fd);
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::string> queue_;
    std::size_t pending_;
    unsigned long entries_ = 0;
    unsigned long folders_ = 0;
    unsigned long errors_ = 0;
};

// The number of CPUs this process may run on, or 1 if the mask cannot be read.
int usableCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return std::max(1, CPU_COUNT(&set));
}

} // namespace

int main(int argc, char** argv)
{
    int threads = usableCpus();
    std::vector<std::string> roots;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc)
            threads = std::max(1, std::atoi(argv[++i]));
        else
            roots.emplace_back(argv[i]);
    }
    if (roots.empty()) {
        std::fprintf(stderr, "usage: dorvan7_bench_walk [--threads N] DIR...\n");
        return 2;
    }
    Walk walk(roots);
    std::vector<std::thread> workers;
    // The main thread is itself a worker, so only threads - 1 more are started.
    for (int i = 1; i < threads; ++i)
        workers.emplace_back([&walk] { walk.work(); });
    walk.work();
    for (auto& w : workers)
        w.join();
    std::printf("entries=%lu folders=%lu threads=%d errors=%lu\n", walk.entries(), walk.folders(), threads,
                walk.errors());
    // Exits 1 if any folder could not be opened.
    return walk.errors() ? 1 : 0;
}

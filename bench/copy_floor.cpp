// The least a first backup of a tree costs on this host: a standalone program that copies every
// regular file of a tree with only the system calls a copy needs, so that the program's own
// figures can be compared with the kernel's part. Two ways:
//
//   plain: open the source, fstat, open the target O_CREAT|O_EXCL, copy_file_range, futimens,
//          fchmod, close both (what cp -a does, less its extra calls);
//   safe:  open the source, fstat, open a file without a name (O_TMPFILE) in the target's
//          folder, copy_file_range, futimens, fchmod, link it to its name (linkat through
//          /proc/self/fd), close both (the way the program copies to a new target).
//
//   dorvan7_bench_copyfloor --source DIR --dest DIR --mode plain|safe [--threads N]
//
// The destination must not exist. The source is listed and the target folders are made
// before the clock starts; the figures (wall time, user and system CPU, files, bytes) cover
// the copies alone and go to stdout on one line, with the time the listing and the making of
// the folders took before (walk_s). Each thread opens the handles of the folders it copies in
// as it comes to them and keeps those of one folder at a time, so that a tree of more folders
// than the open-file limit allows handles is copied too.

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct File
{
    size_t folder = 0; // in g_folders
    std::string name;
};

// A source folder and its target, by path.
struct Folder
{
    std::string source, target;
};

std::vector<File> g_files;
std::vector<Folder> g_folders;

// The O_PATH handles of the folder pair a thread copies in now.
struct FolderHandles
{
    size_t folder = SIZE_MAX;
    int sourceDir = -1;
    int targetDir = -1;

    ~FolderHandles() { drop(); }
    void drop()
    {
        if (sourceDir >= 0)
            ::close(sourceDir);
        if (targetDir >= 0)
            ::close(targetDir);
        sourceDir = targetDir = -1;
        folder = SIZE_MAX;
    }
    bool at(size_t index)
    {
        if (index == folder)
            return true;
        drop();
        sourceDir = ::open(g_folders[index].source.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        targetDir = ::open(g_folders[index].target.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (sourceDir < 0 || targetDir < 0)
            return std::perror(g_folders[index].source.c_str()), false;
        folder = index;
        return true;
    }
};

bool walk(const std::string& source, const std::string& dest)
{
    if (::mkdir(dest.c_str(), 0755) != 0) {
        std::perror(dest.c_str());
        return false;
    }
    DIR* dir = ::opendir(source.c_str());
    if (!dir) {
        std::perror(source.c_str());
        return false;
    }
    const int sourceDir = ::dirfd(dir);
    const size_t index = g_folders.size();
    g_folders.push_back({source, dest});
    std::vector<std::string> folders;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st;
        if (::fstatat(sourceDir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            folders.push_back(name);
        else if (S_ISREG(st.st_mode))
            g_files.push_back({index, name});
    }
    ::closedir(dir);
    for (const std::string& f : folders) {
        if (!walk(source + "/" + f, dest + "/" + f))
            return false;
    }
    return true;
}

// Copies one file; false after a failure (printed).
bool copyOne(const File& f, FolderHandles& folders, bool safe, long long& bytes)
{
    if (!folders.at(f.folder))
        return false;
    const int in = ::openat(folders.sourceDir, f.name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0)
        return std::perror(f.name.c_str()), false;
    struct stat st;
    if (::fstat(in, &st) != 0)
        return std::perror("fstat"), ::close(in), false;
    const int out = safe ? ::openat(folders.targetDir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600)
                         : ::openat(folders.targetDir, f.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0)
        return std::perror("create"), ::close(in), false;
    bool ok = true;
    for (;;) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 20, 0);
        if (n < 0) {
            ok = false;
            std::perror("copy_file_range");
            break;
        }
        if (n == 0)
            break;
        bytes += n;
    }
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ok = ok && ::futimens(out, times) == 0 && ::fchmod(out, st.st_mode & 07777) == 0;
    if (ok && safe) {
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", out);
        ok = ::linkat(AT_FDCWD, self, folders.targetDir, f.name.c_str(), AT_SYMLINK_FOLLOW) == 0;
        if (!ok)
            std::perror("linkat");
    }
    ::close(out);
    ::close(in);
    return ok;
}

double seconds(const timeval& t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    std::string source, dest, mode = "safe";
    int threads = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--source")
            source = argv[i + 1];
        else if (key == "--dest")
            dest = argv[i + 1];
        else if (key == "--mode")
            mode = argv[i + 1];
        else if (key == "--threads")
            threads = std::atoi(argv[i + 1]);
    }
    if (source.empty() || dest.empty() || (mode != "plain" && mode != "safe") || threads < 1) {
        std::fprintf(stderr, "usage: %s --source DIR --dest DIR --mode plain|safe [--threads N]\n", argv[0]);
        return 3;
    }
    const auto walkStart = std::chrono::steady_clock::now();
    if (!walk(source, dest))
        return 1;
    const double walked = std::chrono::duration<double>(std::chrono::steady_clock::now() - walkStart).count();
    const bool safe = mode == "safe";
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    std::atomic<size_t> next{0};
    std::atomic<long long> total{0};
    std::atomic<bool> failed{false};
    const auto work = [&] {
        long long bytes = 0;
        FolderHandles folders;
        for (size_t i; (i = next.fetch_add(1)) < g_files.size();) {
            if (!copyOne(g_files[i], folders, safe, bytes))
                failed = true;
        }
        total += bytes;
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    std::printf("mode=%s threads=%d files=%zu folders=%zu bytes=%lld wall_s=%.3f user_s=%.3f sys_s=%.3f walk_s=%.3f\n",
                mode.c_str(), threads, g_files.size(), g_folders.size(), total.load(), wall,
                seconds(after.ru_utime) - seconds(before.ru_utime), seconds(after.ru_stime) - seconds(before.ru_stime),
                walked);
    return failed ? 1 : 0;
}

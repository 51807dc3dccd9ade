#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

// The entries of an open folder, read straight from the kernel (getdents64) in blocks into a
// buffer of its own, not through a DIR stream: making one checks the descriptor again (a stat
// and two fcntl calls per folder) for what O_DIRECTORY and O_CLOEXEC already made sure of.
// Closes the folder when done.
class DirectoryReader
{
public:
    explicit DirectoryReader(int fd) : m_fd(fd) {}
    ~DirectoryReader() { ::close(m_fd); }
    DirectoryReader(const DirectoryReader&) = delete;
    DirectoryReader& operator=(const DirectoryReader&) = delete;

    // The next entry ("." and ".." passed over), or nullptr at the end or on a failure (error()).
    const dirent64* next()
    {
        for (;;) {
            if (m_offset >= m_filled) {
                if (m_done)
                    return nullptr;
                const ssize_t n = ::getdents64(m_fd, m_buffer, sizeof m_buffer);
                if (n <= 0) {
                    m_done = true;
                    // A folder removed while it is read says ENOENT: its end, as a stream of it
                    // says.
                    if (n < 0 && errno != ENOENT)
                        m_error = errno;
                    return nullptr;
                }
                m_filled = static_cast<size_t>(n);
                m_offset = 0;
            }
            const auto* entry = reinterpret_cast<const dirent64*>(m_buffer + m_offset);
            m_offset += entry->d_reclen;
            const char* n = entry->d_name;
            if (!(n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))))
                return entry;
        }
    }
    int error() const { return m_error; }

private:
    int m_fd;
    size_t m_filled = 0;
    size_t m_offset = 0;
    int m_error = 0;
    bool m_done = false;
    alignas(dirent64) char m_buffer[32768];
};

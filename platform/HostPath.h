#pragma once

#include "platform/DriveTable.h"
#include "platform/WinError.h"

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <memory>
#include <string>

#include <fcntl.h>

// Inside the host layer: runs one host call on the host form of a Windows path. The exact
// path is tried first; only when the host says a name on the way is missing is the path
// matched once more without regard to case (the drive table caches its folder listings).
//
// Every call is an *at call on a folder handle and a name in it (At). Below a folder a run
// works in (RunFolders.h) the handle is opened from that folder's own handle, which was
// opened when the run began, and no link on the way is followed: a folder swapped for a link
// in the middle of a run makes the call fail with ELOOP instead of reaching outside.
namespace RunFolders {
struct Anchor;
struct FolderHandle;
} // namespace RunFolders

namespace HostPath {

[[nodiscard]] quint32 encode(const QString& winPath, QByteArray& hostPath);
// The code for ENOENT on `hostPath`: FileNotFound when its folder exists, else PathNotFound.
quint32 missingCode(const QByteArray& hostPath);
// The code of a failed call: ENOENT is told apart as above (always PathNotFound when the
// object was being created, `creating`), everything else through the errno table.
quint32 codeOf(int err, const QByteArray& hostPath, bool creating);
// Replaces `hostPath` by its case-insensitive match. False when nothing better was found.
bool rematch(QByteArray& hostPath, bool keepLast);

// Where one host path lies for an *at call: a folder handle and the last name in it. Outside
// the run's folders the handle is AT_FDCWD and the name the whole path, as before any run.
class At
{
public:
    At();
    ~At();
    At(const At&) = delete;
    At& operator=(const At&) = delete;

    // 0 or an errno: ELOOP when a link stands on the way below a run's folder.
    [[nodiscard]] int open(const QByteArray& hostPath);
    int dirFd() const { return m_dirFd; }
    const char* name() const { return m_name; }
    // The whole host path.
    const QByteArray& hostPath() const { return m_host; }
    // Whether the path lies below (or is) a folder the run works in.
    bool beneath() const { return m_anchor != nullptr; }
    // Drops the run's shared handle of the folder this path lies in, when one was used: a call
    // that found nothing there may have met a folder removed since the handle was opened.
    bool forgetFolder();
    // A path for the calls that have no *at form (extended attributes, chmod, chown): the
    // object itself through /proc/self/fd, opened without following a link in its last name
    // unless `follow` (a link there gives ELOOP); outside the run's folders the whole path.
    // 0 or an errno; `path` is valid while this object lives.
    [[nodiscard]] int objectPath(bool follow, const char*& path);

private:
    int m_dirFd = AT_FDCWD;
    bool m_ownsDir = false;
    int m_objectFd = -1;
    const char* m_name = nullptr;
    QByteArray m_host;
    std::string m_procPath;
    std::shared_ptr<const RunFolders::Anchor> m_anchor;
    std::shared_ptr<const RunFolders::FolderHandle> m_folder;
    QByteArray m_folderPath;
};

// Drops the run's folder handles of `hostFolder` and below (removed or renamed by a call).
void forgetFolder(const QByteArray& hostFolder);

// Opens the folder `hostPath` itself with `flags` (O_RDONLY | O_DIRECTORY for a listing), as
// At resolves it: without following a link below a run's folder. A descriptor, or -1 with
// errno set.
int openFolder(const QByteArray& hostPath, int flags);

// Runs `op(At& at)` on `hostPath` exactly as written, without looking for its names in
// another case: 0 or an errno.
template <class Op>
[[nodiscard]] int attemptAt(const QByteArray& hostPath, Op&& op)
{
    for (int pass = 0;; ++pass) {
        At at;
        if (const int err = at.open(hostPath))
            return err;
        const int err = op(at);
        // A shared folder handle can outlive its folder: once more from a fresh one.
        if (pass == 0 && (err == ENOENT || err == ENOTDIR || err == ESTALE) && at.forgetFolder())
            continue;
        return err;
    }
}

// Runs `op(At& at)` on the host form of `winPath`, which returns 0 or an errno. With
// `creating` the last component is the name to be made and is not matched. `usedPath`
// receives the path of the last attempt.
template <class Op>
[[nodiscard]] quint32 runAt(const QString& winPath, bool creating, Op&& op, QByteArray* usedPath = nullptr)
{
    QByteArray host;
    if (const quint32 rc = encode(winPath, host))
        return rc;
    int err = attemptAt(host, op);
    if ((err == ENOENT || err == ENOTDIR) && rematch(host, creating))
        err = attemptAt(host, op);
    if (usedPath)
        *usedPath = host;
    return err == 0 ? WinError::Success : codeOf(err, host, creating);
}

// The same for a call on a folder handle and a name in it: `op(int dirFd, const char* name)`.
template <class Op>
[[nodiscard]] quint32 run(const QString& winPath, bool creating, Op&& op, QByteArray* usedPath = nullptr)
{
    return runAt(
        winPath, creating, [&](At& at) { return op(at.dirFd(), at.name()); }, usedPath);
}

} // namespace HostPath

#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>

// The folders a run works in: its search folders and its destination. While one is held here,
// the host layer reaches every path in it from a handle of its drive's root, opened when the
// folder was added, and follows no link on the way (HostPath::At): a folder swapped for a
// link, before the run or between the scan and an action, cannot send a write or a deletion
// elsewhere. Paths outside the held folders (the settings, the log, the profile) are reached
// as before. The run adds its folders once its drives are ready and clears them when it ends;
// a Scope does the clearing.
namespace RunFolders {

// Holds the folder of the Windows path `winFolder` (with or without its trailing backslash),
// which need not exist yet. Its drive's root is opened now (the drive table's folder, links
// on the way to it followed: that is where the user mapped the drive); one handle serves all
// folders of a drive. Paths below the folder are held whatever the case of their names, as
// Windows names them. Returns 0, or the Windows code of why nothing is held (an unmapped drive,
// a root that cannot be opened, a folder whose host path is not below its root's).
[[nodiscard]] quint32 add(const QString& winFolder);
// Lets every folder go; their handles close once no call uses them any more.
void clear();
// Whether any folder is held.
bool active();

class Scope
{
public:
    Scope() = default;
    ~Scope() { clear(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

// One held drive root: its host path and its handle (O_PATH).
struct Anchor
{
    QByteArray root;
    int fd = -1;
    ~Anchor();
};

// A folder handle (O_PATH) the run opened below a held root, shared by the calls in that
// folder: opened once, not once a call.
struct FolderHandle
{
    int fd = -1;
    ~FolderHandle();
};

namespace detail {
// The handle of the folder `hostFolder`, its path below `anchor`'s root starting at
// `relativeStart`, opened as openBeneath opens it, or taken from the run's cache where a call
// opened it before. `hostFolder` may be a view into a longer path (QByteArray::fromRawData):
// the cache keeps a copy of its own. Null with errno set when it cannot be opened.
std::shared_ptr<const FolderHandle> folderHandle(const std::shared_ptr<const Anchor>& anchor,
                                                 const QByteArray& hostFolder, qsizetype relativeStart);
// Drops the cached handles of `hostFolder` and of every folder below it (it was removed or
// renamed, or its handle led nowhere).
void forgetFolder(const QByteArray& hostFolder);
// The root of the held folder that `hostPath` lies in, or null.
std::shared_ptr<const Anchor> anchorFor(const QByteArray& hostPath);
// Opens `relative` (a clean path without "." or "..", not empty) below the folder handle
// `folderFd` with `flags`, following no link on the way nor in its last name: openat2 with
// RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS where the kernel has it, else a walk with O_NOFOLLOW
// per component. A descriptor, or -1 with errno set (ELOOP for a link).
int openBeneath(int folderFd, const char* relative, int flags);
} // namespace detail

} // namespace RunFolders

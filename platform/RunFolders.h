#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// The folders a run works in: its search folders and its destination. While one is held here,
// the host layer resolves every path below it from a handle of the folder opened when it was
// added, and follows no link on the way (HostPath::At): what is swapped between the scan and
// an action cannot send a write or a deletion outside the folder. The run adds its folders
// before the scan and clears them when it ends; a Scope does the clearing.
namespace RunFolders {

// Holds the folder of the Windows path `winFolder` (with or without its trailing backslash).
// The folder's own handle is opened now, following links on the way to it: that is where the
// user pointed the run. A folder that does not exist yet is held by its deepest existing
// ancestor, so that nothing made below it later can be a link either. Returns false when
// nothing could be held (an unmapped drive, an unreachable folder).
bool add(const QString& winFolder);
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

// One held folder: its host path as the run names it, and its handle (O_PATH).
struct Anchor
{
    QByteArray root;
    int fd = -1;
    ~Anchor();
};

namespace detail {
// The held folder that `hostPath` lies in (the deepest one), or null.
std::shared_ptr<const Anchor> anchorFor(const QByteArray& hostPath);
// Opens `relative` (a clean path without "." or "..", not empty) below the folder handle
// `folderFd` with `flags`, following no link on the way nor in its last name: openat2 with
// RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS where the kernel has it, else a walk with O_NOFOLLOW
// per component. A descriptor, or -1 with errno set (ELOOP for a link).
int openBeneath(int folderFd, const char* relative, int flags);
} // namespace detail

} // namespace RunFolders

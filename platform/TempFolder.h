#pragma once

#include <QString>

// The program's temporary folders: the per-user parent "DorvanTemp" inside the Windows temporary
// folder (SpecialFolders::Folder::Temp) and the uniquely named folders made inside it. The parent
// is used only while it is a real directory owned by this user with mode 0700, so no other user
// can plant or read files in it; a unique folder is made with mkdtemp, never by guessing a name.
// Every call returns 0 or a Windows result code.
namespace TempFolder {

// The parent, as a host path (no trailing slash) and in Windows form (trailing backslash).
QString parentHostPath();
QString parentWindowsPath();

// Creates the parent (and the temporary folder above it) when missing, then checks it. A parent
// that is not a directory owned by this user with mode 0700 (a link, another user's folder, a
// folder open to others) is refused with AccessDenied (5) and left as it is.
[[nodiscard]] quint32 ensureParent();

// Makes a new uniquely named folder "Dir??????" with mode 0700 inside the parent.
[[nodiscard]] quint32 createUnique(QString& hostPath);

// Creates a folder again that `createUnique` gave before and that has been removed since.
// `hostPath` must lie directly inside the parent; an existing directory of that name is kept.
[[nodiscard]] quint32 ensureFolder(const QString& hostPath);

// Removes the folder `hostPath` with everything inside it. Links are removed, never followed,
// and other file systems mounted inside are not entered, so nothing outside the folder is
// touched. Failures do not stop the removal of the rest; the first one is returned. A path that
// is a link or no directory is refused with Directory (267); a missing one gives PathNotFound.
[[nodiscard]] quint32 removeTree(const QString& hostPath);

// The Windows form of a folder, with a trailing backslash.
QString windowsForm(const QString& hostPath);

} // namespace TempFolder

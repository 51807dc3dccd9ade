#pragma once

#include <QString>

// The user's and the system's special folders, in place of the Windows shell's: taken from the
// XDG base directories and xdg-user-dirs. Each folder exists as a host path (no trailing slash
// except for "/") and in Windows form through the drive table (ending in a backslash, like the
// program's directory strings). Read once and kept; `reload` reads them again.
namespace SpecialFolders {

enum class Folder
{
    UserAppData,     // $XDG_CONFIG_HOME, else ~/.config
    CommonAppData,   // $XDG_DATA_HOME, else ~/.local/share (Linux has no folder writable by all users)
    CommonDocuments, // XDG_PUBLICSHARE_DIR of user-dirs.dirs, else ~/Public
    Documents,       // XDG_DOCUMENTS_DIR, else ~/Documents
    Desktop,         // XDG_DESKTOP_DIR, else ~/Desktop
    Temp,            // the Windows temporary folder: $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp
};

QString hostPath(Folder folder);
// Empty when no drive covers the folder.
QString windowsPath(Folder folder);

// The user's home folder: $HOME, else the password database's entry.
QString home();

// Forgets the folders read so far (tests that change the environment).
void reload();

// The Windows form of a host folder with a trailing backslash; empty when no drive covers it.
QString toWindowsFolder(const QString& hostPath);

} // namespace SpecialFolders

#pragma once

#include <QString>

// The program's file types and shortcuts on the desktop, in place of the registry's classes and
// shell links: a file type is a shared-mime-info package (the extension's glob and the type's
// name) plus a desktop entry that opens the type with the program, both under $XDG_DATA_HOME;
// a shortcut is a desktop entry file. Nothing here goes through a shell.

// Registers `Extension` (".dvp") as the type `FileType` ("DorvanProfile", the MIME type
// "application/x-dorvanprofile") named `FriendlyName`, opened by `Command` (a command template
// such as "\"/usr/bin/dorvan7\" \"%1\""; it is split into arguments, "%1" becoming the file).
// Writes only when the extension has no package of the program yet, or with `Always`; then asks
// update-mime-database and update-desktop-database to refresh their caches. Failures are ignored.
void RegisterLink(const QString& Extension, const QString& FileType, const QString& FriendlyName, bool Always,
                  const QString& Command);

// Reads an extension's association back: 1 when no file type claims the extension; 0 when the
// type cannot be read; 2 when no program opens the type (`Application` := empty); 3 with
// `FriendlyName` the type's name and `Application` the opening program's command, its file
// argument removed (the program in double quotes, then its other arguments). Outputs are
// untouched for 0 and 1.
int GetLink(const QString& Extension, QString& FriendlyName, QString& Application);

// The open command of the file type `FileType` ("DorvanProfile"), as GetLink gives it for an
// extension: the program of the desktop entry that opens the type, in double quotes, then its
// other arguments; empty when no entry opens it.
QString GetOpenCommand(const QString& FileType);

// The desktop's name of the type of the file `FileName` (a Windows path); empty when the file
// cannot be found.
QString GetFriendlyName(const QString& FileName);
// The host path of the program the desktop opens the file `FileName` with; empty when none.
QString GetApplication(const QString& FileName);

// Writes a shortcut: a desktop entry at `Link` (a Windows path; a final ".lnk" becomes
// ".desktop") that starts `ExeFile` (a Windows path, a host path or a program name) with the
// arguments of the command-line text `Arguments` in `WorkingDirectory`, described by
// `Description`. The icon is the program's own; `IconIndex` has no meaning on this host.
// Returns 0 or a Windows code.
[[nodiscard]] quint32 CreateShortcut(const QString& ExeFile, const QString& WorkingDirectory, const QString& Arguments,
                                     const QString& Link, const QString& Description, int IconIndex);

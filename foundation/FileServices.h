#pragma once

#include "foundation/MyStringList.h"

#include <QString>
#include <QtGlobal>

// File services on Windows paths: enumeration and deletion of trees, stamps and sizes of
// files, free space and reachability of drives, and the program's temporary folder. They go
// through the host layer (platform/FileSystem.h) and never touch the run log; the run services
// that do are in RunFileServices.h.

// Enumeration. `Base` ends with a backslash; a search that fails adds nothing.
// True when the folder holds nothing at all (or cannot be read). Entries that enumeration
// leaves out (links to folders, devices, names Windows cannot carry) count as contents.
bool IsDirectoryEmpty(const QString& Directory);
// Adds `Base` + name + "\" for every folder of `Base` + `Mask`.
void FindDirectoriesSimple(const QString& Base, const QString& Mask, TMyStringList& Directories);
// Adds every file of `Base` + `Mask`: `Base` + name with `ReturnPath`, else the name alone.
// Names in `PassOver` are passed over without a look (mount points that do not answer).
void FindFilesSimple(const QString& Base, const QString& Mask, TMyStringList& Files, bool ReturnPath,
                     const QStringList* PassOver = nullptr);
// Adds `Base` (with `AddBase`) and every folder below it, each before the folders below it.
// Links to folders are never descended.
void FindTree(const QString& Base, TMyStringList& Directories, bool AddBase);
// Deletes every file of `Dir`, and links as themselves (never what they point to); failures
// are ignored.
void DelFiles(const QString& Dir);
// Deletes the folder `Base` with everything below it, the deepest first; failures are ignored
// (a file that stays keeps its folders). Refuses, doing nothing, a drive's root and a `Base`
// that is a link, and never follows a link below it.
void DelTree(const QString& Base);

// Stamps and sizes. The stamp is the last-write time as a local file time.
// The value of `GetFileSize` for a missing file or a folder: upper 32 bits set, lower clear.
inline constexpr qint64 NoFileSize = -4294967296LL;
// 0 when the file is missing or a folder.
void GetFileStamp(const QString& FileName, quint64& Result);
qint64 GetFileSize(const QString& FileName);
// False (`Stamp` 0, `Size` NoFileSize) when the file is missing or a folder.
bool GetFileStampAndSize(const QString& FileName, quint64& Stamp, qint64& Size);
// The date-time (days since 1899-12-30) of a file time, first turned from UTC into local time
// with `MakeLocal`.
double FileTimeToDateTime(quint64 ft, bool MakeLocal);
// "on " + the locale's long date + " at " + its short time.
QString PrintDateTime(double dt);

// Drives ("C:", "\\NAS\SHARE"). A drive is reachable when it is mapped, ready (a volume drive
// only while mounted; a dead network mount gives up after a few seconds) and its root can be
// read. `ErrorCode` receives the Windows code of the last step (0 when it passed).
// Free bytes for this user; -2 when the root cannot be reached, -1 when no figure is obtained.
qint64 MyGetDiskFreeSpace(const QString& Drive, quint32& ErrorCode);
bool IsDiskAlive(const QString& Drive, quint32& ErrorCode);

// The program's temporary folder: `ThisTempParentDir` is "DorvanTemp\" in the Windows
// temporary folder, private to this user; `ThisTempDir` a uniquely named folder inside it, with
// a trailing backslash. Both are set by `MyGetTempPathInit` at start-up (empty when it failed).
extern QString ThisTempParentDir;
extern QString ThisTempDir;
[[nodiscard]] quint32 MyGetTempPathInit();
// `ThisTempDir`; with `Force` the folder (and the parent) are created again first when missing.
QString MyGetTempPath(bool Force);

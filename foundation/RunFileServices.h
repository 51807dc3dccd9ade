#pragma once

#include "foundation/MessageValues.h"
#include "foundation/Parameters.h"

#include <QString>
#include <QtGlobal>

#include <memory>

// The file services of a run: each writes its own run-log entries (MyLog) and counts itself in
// the run counters; none shows a message, but for `HandleIsDiskAlive`, which stops the run.

// Creates `Directory` (a Windows path) with every missing parent; returns 0 or the code of the
// first folder that could not be made. Each is logged ("DIRECTORYCREATED", or "DIRECTORYNOTCREATED" with the code)
// and counted (cCreateDir, cError); a failure does not stop the deeper levels from being tried.
// A path longer than 260 characters after its drive is refused whole with code 206, never cut.
// With `Model`, the folder on the other side that `Directory` copies, each folder made takes
// the permissions of its counterpart in `Model` (matched from the deepest level up) limited by
// the umask, as cp makes folders; a folder without one gets the umask's default.
[[nodiscard]] quint32 MyForceDirectories(const QString& Directory, const QString& Model = QString());

// The code of a read-only file that the profile does not allow to change.
inline constexpr quint32 FileReadOnly = 12102;
// The code of a file that was to be deleted but changed since the scan listed it.
inline constexpr quint32 FileChangedSinceListed = 12106;

// Whether the file at `Path` (a Windows path) is another file, or was written to, since the scan
// listed it with `LastWriteTime` (in the zone the pair holds it; 0: not known), `Size`, which
// counts only where `SizeCounts` (a compressed copy is listed with the size of its contents),
// and `ChangeTag` (its change time and identity, FindRecord::changeTag; 0: not known): a file of
// the same size and time that stands there since (a folder moved in) is not the one listed. A
// file that is gone, or a folder, counts as unchanged: what acts on it reports that.
bool ChangedSinceListed(const QString& Path, quint64 LastWriteTime, qint64 Size, bool SizeCounts, quint32 ChangeTag);

// Sets the log values V`first` to V`first`+3 to one side of a file pair: its path, and its size,
// date and time as the log writes them (the time printed as the pair holds it).
void SetSideLogValues(cValues& values, int first, const QString& path, qint64 size, quint64 lastWriteTime);

// One side of a file pair as `MyDeleteFile` deletes it.
struct cDeleteSide
{
    QString Path;
    quint32 Attributes = 0;
    qint64 Size = 0;
    quint64 LastWriteTime = 0; // as the pair holds it (local, or UTC with UseUTC)
    quint32 ChangeTag = 0;     // as the listing gave it (0: not known)
    // Whether the file must still be as listed; false for a copy this run has just written.
    bool AsListed = true;
};

// Deletes one side: a read-only file only when bit 0 of the profile's `Attributes` allows it
// (else 12102 and the file stays), to the recycle bin when the profile's `Recycle` is set. A
// file `AsListed` that is no longer the one of `Side` (ChangedSinceListed) is not deleted
// (12106): it changed since it was listed.
// Logs "FILEDELETED" or "FILENOTDELETED" (with size, date and time when `ShowSizeDateTime`)
// and counts cDelete or cError. Returns 0 or the result code.
[[nodiscard]] quint32 MyDeleteFile(const cDeleteSide& Side, bool ShowSizeDateTime);

namespace RunFileDetail {
// A pair's side, held by value, by pointer or by unique_ptr.
template <class T>
const T& facts(const T& info)
{
    return info;
}
template <class T>
const T& facts(const T* info)
{
    return *info;
}
template <class T>
const T& facts(const std::unique_ptr<T>& info)
{
    return *info;
}
} // namespace RunFileDetail

// The same for the source or, with `Dest`, the destination side of a file pair `pc` (the
// engine's pair: `Index`, `Filen`, `Ext`, `SrcFileInfo`, `DestFileInfo`, held by value or by
// pointer), in the run's directories of `Parameters`.
template <class Candidate>
[[nodiscard]] quint32 MyDeleteFile(const Candidate& pc, bool Dest, bool ShowSizeDateTime, bool AsListed = true)
{
    const auto& info = Dest ? RunFileDetail::facts(pc.DestFileInfo) : RunFileDetail::facts(pc.SrcFileInfo);
    cDeleteSide side;
    side.Path = Dest ? Parameters.DestDrive0 + Parameters.DestDirectories[pc.Index] + pc.Filen + pc.Ext
                     : Parameters.SrcDrive0 + Parameters.SrcDirectories[pc.Index] + pc.Filen + pc.Ext;
    side.Attributes = info.Attributes;
    side.Size = info.Size;
    side.LastWriteTime = info.LastWriteTime;
    side.ChangeTag = info.ChangeTag;
    side.AsListed = AsListed;
    return MyDeleteFile(side, ShowSizeDateTime);
}

// Moves a file to the recycle bin: 0, 2 when there is no such file, 12105 when it is still
// there afterwards. Never deletes it for good instead. No log entry.
[[nodiscard]] quint32 RecycleFile(const QString& FileName);

// Removes `Directory` when it exists and is empty; a read-only folder only when bit 0 of the
// profile's `Attributes` allows it. Logs "DIRECTORYDELETED" or "DIRECTORYNOTDELETED" and counts
// cDeleteDir or cError; an existing folder that is not empty is left without a word. True when
// it was removed.
bool MyDeleteDirectory(const QString& Directory);

// The run's check that its source and destination drives are still reachable: a dead drive is
// logged and shown as "DRIVEDEAD", counted as an error and stops the run (fStop).
void HandleIsDiskAlive();

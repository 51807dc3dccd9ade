#pragma once

#include "engine/Fingerprint.h"
#include "platform/HostFile.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

struct cParameters;

// The copy pipeline: every file a run copies goes through MyCopyFile, plainly, compressed into
// a "ZL" backup, restored from one, encrypted, decrypted, or compressed and encrypted together.
// Its companions: GetZlibSize (the size in a backup's header), CompareFilePair (the byte
// comparison of verification) and DirectoryMakeTempFile (a backup restored into the program's
// private temporary folder). Contents only: the run sets times, attributes and owner.
//
// Every copy is written to a temporary file in the target's folder and renamed over the target
// only when everything, the compressor's and the cipher's end and the close included, has
// succeeded; a failure of any stage leaves the old target as it was and removes the temporary
// file. A copy to a target the run found missing (CopyFinish::NewTarget) is made, where the
// file system allows it, in a file without a name that is linked to the target's name at the
// end: nothing is renamed, and a killed copy leaves nothing behind. Such a copy never replaces:
// when a file of that name has appeared meanwhile, the copy fails (FileExists) and leaves it
// alone (a named temporary file, where the file system has no files without a name, is then
// renamed only to a free name). A safe copy
// (`CopySafely`) flushes the file to the disk before the rename and reports its stages with 0x4000 (preparing the
// temporary file) and 0x8000 (replacing the old file).

// Result codes besides the Windows codes (WinError.h).
constexpr quint32 CopyStopped = 1235; // fStop or fInterruption was set
constexpr quint32 CopyNegativeRead = 2004;
constexpr quint32 CopyNegativeWrite = 2005;
constexpr quint32 CopyCountMismatch = 2010;
constexpr quint32 CopyTotalMismatch = 2011;
constexpr quint32 CompareSizeDiffers = 2000;
constexpr quint32 CompareContentsDiffer = 2001;
constexpr quint32 CopyTempStage = 0x4000;
constexpr quint32 CopyReplaceStage = 0x8000;
// 12201 compressor, 12202 decompressor (ZlibStreams.h), 12203 any other failure (ByteStream.h).

// The piece size of CompareFilePair.
constexpr qint64 ChunkSize = 131072;
// The piece size of a copy: one buffer, allocated once and reused by every copy. A stop takes
// effect within one piece.
constexpr qint64 CopyBlockSize = 1024 * 1024;

// The copy window's side of a copy, registered by the window (tests register a recorder).
class CopyProgress
{
public:
    virtual ~CopyProgress() = default;
    // The bytes done so far in this file and the size of the piece just done.
    virtual void ShowProgress(qint64 TotalWritten, qint64 LastWritten) = 0;
};
// Registers the receiver of ShowProgress (not owned); nullptr: none.
void SetCopyProgress(CopyProgress* progress);

// Copies `SourceFilePath` to `DestFilePath` (Windows paths). `Zip` 1 compresses into a backup,
// 2 restores one; `Crypt` 1 encrypts, 2 decrypts, with `Key` (KeySize bits); other combinations
// copy plainly. `Size` is the expected size on entry (it goes into a backup's header) and the
// bytes read on return (uncompressed bytes when restoring). With `FixSize` a backup's header
// receives the bytes actually read. `ShowProgress` reports each piece to the copy window.
// Returns 0 or the result code; the text of a compressor, decompressor or other failure is in
// DirErrorMessage. Shows nothing and logs nothing. A source whose size, last write or change
// time differ after the last read from before the first is copied once more; when it changes
// again the result is 12203 and the target stays as it was.
// With `Finish` the copy is also given what the run wants it to have, on its open descriptor
// after the last write and before it takes the target's place, so the run need not look the
// target up again: the source's last access and last write times, and, when asked, the
// attributes. Each code receives 0 or the code of that step; a failure there does not fail the
// copy, and the codes stay 1 when the copy failed before.
struct CopyFinish
{
    quint32 StampCode = 1;
    // The source's times that the copy's contents belong to (UTC file times; 0 before a copy
    // succeeded): read after its last read and the same as before its first.
    quint64 LastAccessTime = 0;
    quint64 LastWriteTime = 0;
    bool SetAttributes = false;
    quint32 Attributes = 0;
    quint32 AttributesCode = 1;
    // No file of the target's name existed when the run looked: the copy takes the name
    // without replacing anything.
    bool NewTarget = false;
    // The archive and system bits of `Attributes` are not known (the scan did not read them):
    // the new file gets those of the source, read through its open descriptor.
    bool ReadDosBits = false;
    // The source's size and change tag as the scan found them (0: not known): the copy then
    // opens it without a stat and checks these after its last read; a source changed since the
    // scan is copied once more, the usual way (HostFile::openReadKnown).
    qint64 KnownSize = 0;
    quint32 KnownChangeTag = 0;
    // The target as the scan found it (`TargetWriteTime` in the zone the pair holds it; 0: not
    // known): a target written to since is not replaced, and the copy fails.
    quint64 TargetWriteTime = 0;
    qint64 TargetSize = 0;
    quint32 TargetChangeTag = 0; // the target's change time and identity (0: not known)
    // With `WantState`, the state the copy leaves its two files in, for the snapshot's record of
    // the states at which pairs agreed: the source's size as the copy read it (its time is
    // LastWriteTime), and the new file's size and last write time (a UTC file time) as its file
    // system holds them once its times are set, one fstat through its descriptor. `CopyWriteTime`
    // stays 0 where that is not known (the times were not set through the descriptor).
    bool WantState = false;
    qint64 SourceSize = 0;
    qint64 CopySize = 0;
    quint64 CopyWriteTime = 0;
    // With `WantPrints`, the fingerprints of the bytes the copy read from the source and of those
    // it stored in the new file (the same for a plain copy), taken as they pass: a plain copy
    // then moves its bytes through the process rather than in the kernel.
    bool WantPrints = false;
    cFingerprint SourcePrint, CopyPrint;
};
[[nodiscard]] quint32 MyCopyFile(const QString& SourceFilePath, const QString& DestFilePath, qint64& Size, qint32 Zip,
                                 qint32 Crypt, const QByteArray& Key, qint32 KeySize, bool CopySafely,
                                 bool ShowProgress, bool FixSize, CopyFinish* Finish = nullptr);

// A plain copy made ahead, away from the run's thread: the file is copied into a temporary file
// beside the target, with the source's times and, when asked, its attributes (`Finish`), and
// waits there; the run's thread then puts it in the target's place (CommitCopy) or removes it
// (DiscardCopy). The destination so changes pair by pair, in the run's order.
struct StagedCopy
{
    qint64 ExpectedSize = 0;
    CopyFinish Finish;
    quint32 Code = 1; // 0 when the temporary file is complete
    qint64 Size = 0;  // the bytes copied
    QString TempPath; // the temporary file's Windows path while it exists (none without a name)
    HostFile File;    // the temporary file, held open (and locked) until it is committed
    QString Message;  // the text of the pipeline's own failures
    // For a new target whose folder does not exist yet: a folder above it, on the way to it,
    // in which the file is made without a name (never with one), to be linked into the
    // target's folder once the run has made that. Empty: the target's own folder.
    QString StageFolder;
    // Set by CommitCopy when a copy made in StageFolder could not be linked into the target's
    // folder because that lies on another file system: nothing happened, and the pair is to
    // be copied the usual way.
    bool Redo = false;
};
// MyCopyFile's work up to the closed temporary file, for a plain copy of one piece without
// progress; it touches nothing of the run, so it may run on any thread. A file longer than a
// piece ends it with CopyStopped and no temporary file: it is left to MyCopyFile; so does a
// copy to be made in StageFolder that cannot be made there as a file without a name.
void StageCopy(const QString& SourceFilePath, const QString& DestFilePath, bool CopySafely, StagedCopy& Staged);
// On the run's thread: the staged copy's failure, or the copy window's progress and the
// replacing of the target, with MyCopyFile's result codes.
[[nodiscard]] quint32 CommitCopy(StagedCopy& Staged, const QString& DestFilePath, bool CopySafely, bool ShowProgress);
// Removes a staged copy's temporary file.
void DiscardCopy(StagedCopy& Staged);

// Removes from the folder `Folder` (a Windows path) the temporary files `Names` (as a listing
// found them) that copies killed before their end left there. A file that a running copy
// holds, of this run or of another, is left alone; so is anything that is not exactly such a
// temporary file marked as the program's own. Each removal is logged.
void RemoveStaleCopies(const QString& Folder, const QStringList& Names);

// A decrypting copy over a file of the user (a restore from the encrypted destination) is
// refused while the profile stores no key check value: nothing else proves the key right, and a
// wrong key would overwrite the file with garbage. Returns 0 when the copy may go ahead, else
// 12203 with the reason in DirErrorMessage (GetErrorMessage shows it). Restores into the
// temporary folder (DirectoryMakeTempFile) need no such check: they replace nothing.
[[nodiscard]] quint32 CheckDecryptingCopy(const cParameters& p, qint32 Crypt);

// The uncompressed size stored in the backup `Path`, or -1 after a failure, which it logs and
// shows itself ("DIRNOZLIBMARKER", "DIRZLIBFAILED"), counting one error; answering No stops
// the run (fStop).
qint64 GetZlibSize(const QString& Path);

// Compares two files byte by byte: 0 identical, a Windows code, 1235 stopped, 2000 the sizes
// differ, 2001 the contents differ. `Size` receives the bytes read from `ToFile`; `Failed`, where
// given, the file whose opening or reading failed (empty otherwise).
// With `Print`, the fingerprint of the bytes of two identical files (left as it was otherwise).
[[nodiscard]] quint32 CompareFilePair(const QString& FromFile, const QString& ToFile, qint64& Size, bool ShowProgress,
                                      QString* Failed = nullptr, cFingerprint* Print = nullptr);
// The fingerprint of the file's bytes as they are stored: 0, a Windows code, 1235 stopped.
[[nodiscard]] quint32 FingerprintFile(const QString& FileName, cFingerprint& Print);

// A plain readable file with the contents of the backup `Drive` + `Path` + `Filen` + `Ext`: the
// file itself when `p` neither compresses nor encrypts, else a copy restored into the program's
// temporary folder (`ThisTempDir` + `Path`). `ec` is 1 before anything is done, then 0 or the
// copy's code; `Canceled` is set when no key could be obtained; with `ReportError` a failed
// restore shows "DIRNOTRETRIEVED". `Result` is empty unless a file results.
void DirectoryMakeTempFile(const QString& Drive, const QString& Path, const QString& Filen, const QString& Ext,
                           qint64& Size, cParameters& p, bool ReportError, bool& Canceled, quint32& ec,
                           QString& Result);

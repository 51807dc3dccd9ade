#pragma once

#include "engine/Candidates.h"
#include "engine/SnapshotLookup.h"

#include <QString>
#include <QtGlobal>

// The decisions on one file pair of the scan: whether it enters the comparison and, if so, its
// category and further flag bits. They read Parameters and the snapshot lookup and write only
// the flag word (filled from scratch), cError and the log. True: the pair is listed.

// The filters, called in this order before a decision (CheckSize only with SizeMode).
bool CheckAge(const cFileInfo& SrcFileInfo, const cFileInfo& DestFileInfo);
bool CheckSize(const cFileInfo& SrcFileInfo, const cFileInfo& DestFileInfo);
bool CheckAttributes(const cFileInfo& SrcFileInfo, const cFileInfo& DestFileInfo);

// The history of a pair from what the snapshot knows of it (`Record`): a side is compared with
// the state at which the sides last agreed exactly, at the precision it keeps. Bytes are read once at
// the most, and only where they decide: a side whose size and stamp are as recorded but whose stamp
// is not yet sure (cAgreedState::SrcUnsure), or exactly whole hours of the daylight-saving allowance
// away with the same size; one side changed while the two look equal; both changed or never agreed.
// `cft`: CompareFileTimeEx of the two sides' times.
cPairHistory PairHistory(const QString& SrcDirectory, const QString& DestDirectory, const QString& Filen,
                         const cFileInfo& Src, const cFileInfo& Dest, qint32 cft, const cPairRecord& Record);

// Whether the two sides of a pair are one version as the comparison sees them: both there, their
// times equal within the profile's tolerance (CompareFileTimeEx) and, with `CompareSizes`, their
// sizes equal (the snapshot's rescan does not read the size of the contents of compressed copies,
// so it leaves sizes out there).
bool SidesEqual(const cFileInfo& Src, const cFileInfo& Dest, bool CompareSizes = true);
// Whether the profile's copies can be compared byte by byte with their originals: not compressed
// or encrypted ones.
bool BytesComparable();
// Whether the two sides of the pair of `Filen` in these directories hold the same bytes, read
// only where their sizes are equal. Compressed or encrypted copies cannot be compared byte by
// byte: for them the comparison's word stands, `LooksEqual` (SidesEqual). A read that fails is an
// error of the run, which the caller says (ReportUnreadForComparison): Failed, with the file whose
// read failed and the code in `Unread`. With `Print`, the fingerprint of the bytes of two sides
// found the same.
struct cUnread
{
    QString File;
    quint32 Code = 0;
};
cBytes SameBytes(const QString& SrcDirectory, const QString& DestDirectory, const QString& Filen, const cFileInfo& Src,
                 const cFileInfo& Dest, bool LooksEqual, cUnread& Unread, cFingerprint* Print = nullptr);
// A read that failed while bytes were compared: an error of the run, said with the file.
void ReportUnreadForComparison(const QString& File, quint32 Code);

// The decision on a pair of the compare masks, its direction chosen once: by how its sides changed
// since they agreed where that decides (see routeOf in PairDecisions.cpp), else by the order of the
// stamps (`cft`, CompareFileTimeEx of the source's and the destination's time). A pair whose bytes
// could not be read is left out. `SrcDirectory`, `DestDirectory`: the pair's directories relative
// to their drives; `Filen` the file's key; `History` how the sides changed since they agreed.
bool CheckCompare(const QString& SrcDirectory, const QString& DestDirectory, const QString& Filen,
                  const cFileInfo& SrcFileInfo, const cFileInfo& DestFileInfo, qint32 cft, quint16& Flags,
                  bool IsSnapshot, const cPairHistory& History);
// The enforce and delete masks are not synchronised: the snapshot records no pair of theirs and
// keeps no state for one, so their double modification is judged by the last run's time.
bool CheckEnforceForward(const QString& SrcDirectory, const QString& DestDirectory, const QString& Filen,
                         const cFileInfo& SrcFileInfo, const cFileInfo& DestFileInfo, qint32 cft, quint16& Flags);
bool CheckEnforceBackward(const cFileInfo& SrcFileInfo, const cFileInfo& DestFileInfo, qint32 cft, quint16& Flags);
bool CheckDeleteForward(const cFileInfo& SrcFileInfo, const cFileInfo& DestFileInfo, qint32 cft, quint16& Flags);
bool CheckDeleteBackward(const cFileInfo& SrcFileInfo, const cFileInfo& DestFileInfo, qint32 cft, quint16& Flags);

// Whether the search folder now being scanned exists on each side (both by default). Where it
// is missing on one side (an unmounted share, a folder gone with its disk), the snapshot cannot
// tell files deleted there from a lost side: its word on that side counts for nothing, and the
// other side's files are copied, never deleted.
void SetSearchFolderPresent(bool src, bool dest);
// The folders the scan decides pairs in next, as it found them: the search folders of the entry
// it scans (set once per entry) and the directory pair it is in (set once per pair). The
// snapshot deletes nothing through folders that are not the ones it described (see
// cSnapshotLookup::FoldersAsDescribed).
void SetScannedSearchFolders(const cFolderPair& searchFolders);
void SetScannedFolders(const cFolderPair& folders);
// Whether a one-sided file was left alone since the last call, instead of being deleted by the
// orphan settings, because the other side's search folder is missing; clears the mark.
bool TakeDeletionWithheld();

// Decides, once per run before the scan, whether the stored last successful run is known to
// the decisions: it is not when it lies ahead of `localNow` (local wall-clock file time), as
// when it was stored while the clock was ahead. Files changed since would look older than that
// run and the snapshot would delete them; an unknown last run deletes nothing by the snapshot
// and changes nothing by age. Returns whether it lies ahead.
bool PrepareLastRun(quint64 localNow);

// The last successful run on the clock of the scan's time stamps. The run's time is kept as
// local wall-clock time, while the stamps are in UTC (UseUTC) or local with the offset in force
// now. Compared as they stand, a file changed in the hours after the last run would count as
// older than it east of UTC, or after the clocks went back, and a change made then would be
// overwritten or deleted unseen.
quint64 LastRunStamp();

// The time of a side as the scan found it (local, or UTC with UseUTC), in UTC: the states at
// which pairs agreed keep UTC times, so that a change of the clocks' offset changes no file.
quint64 UtcFileTime(quint64 scanTime);

// -1, 0 or +1: the two file times in whole seconds with the profile's tolerance
// (TimeDifference) and its whole-hour daylight-saving allowance (IgnoreDST). +1 against a
// second time of 0.
qint32 CompareFileTimeEx(quint64 FileTime1, quint64 FileTime2);

#pragma once

#include "engine/Fingerprint.h"
#include "platform/FileSystem.h"

#include <QString>

// Two folders of a run, a source and a destination directory (relative to their drives, with
// leading and trailing backslash), with the identities the scan found for them (unknown where a
// folder is missing). Where a side's folder is missing below one that is there, that side names
// the nearest folder above it that is there, and `SrcGone` (`DestGone`) the topmost missing
// folder on the way down; elsewhere those are empty.
struct cFolderPair
{
    QString SrcDirectory, DestDirectory;
    FolderIdentity Src, Dest;
    QString SrcGone, DestGone;
};

class cFileInfo;

// The state at which the two sides of a pair last agreed: the size and the last-write time (a
// Windows file time in UTC) of each side. A time of 0 means no state is known. A side not yet
// sure may keep the fingerprint of its bytes as the recording run streamed them (a copy's read
// or write, a comparison): the next run then reads that side alone to tell whether it changed.
struct cAgreedState
{
    // What `Marks` may hold.
    enum : quint8
    {
        // The side's stamp lay within its file system's stamp granularity of the moment the run
        // that recorded it began: a save just after that look may have left size and stamp as
        // they were, so only the two sides' bytes can tell that the side is still as recorded.
        SrcUnsure = 1,
        DestUnsure = 2,
        // Not an agreement: the two sides as the run that kept them as a conflict left them, so
        // that a later run can tell that neither changed since without reading them.
        KeptApart = 4,
        AllMarks = 7
    };

    cAgreedState() = default;
    cAgreedState(qint64 srcSize, quint64 srcTime, qint64 destSize, quint64 destTime, quint8 marks = 0)
        : SrcSize(srcSize), SrcTime(srcTime), DestSize(destSize), DestTime(destTime), Marks(marks)
    {
    }

    qint64 SrcSize = 0;
    quint64 SrcTime = 0;
    qint64 DestSize = 0;
    quint64 DestTime = 0;
    quint8 Marks = 0;
    cFingerprint SrcPrint, DestPrint;
    // Of a kept conflict's state: the sides' change tags (their change times and identities, as
    // the listing gives them; 0 unknown). Bytes written back with the same size and stamp (a copy
    // made by hand that keeps the stamp) change the tag, and the sides are read again.
    quint32 SrcTag = 0, DestTag = 0;

    bool known() const { return SrcTime != 0; }
    // The destination keeps a size or a time of its own (a copy on a disk that cuts stamps keeps
    // its own time): stored apart from the source's, which stand for the destination's elsewhere.
    bool destApart() const { return DestSize != SrcSize || DestTime != SrcTime; }
    // The two sides agreed at this state (it is no conflict's).
    bool agreed() const { return known() && !(Marks & KeptApart); }
    bool operator==(const cAgreedState&) const = default;
};

// What the snapshot of the last run knows of one pair that the scan meets (see
// cSnapshotLookup::ScanPair).
struct cPairRecord
{
    // The snapshot keeps the states at which pairs agreed, and this pair's is not lost. One
    // written before that record existed keeps none: the last run's time judges its pairs.
    bool StatesKept = false;
    // The state at which the pair's two sides last agreed, or at which the last run kept them
    // apart (KeptApart); unknown where they never agreed.
    cAgreedState State;
    // Both sides there and no state: the two never agreed since the snapshot covers their
    // folders. It lists the folder pair and the key on neither side, or the key on one side only
    // (a run in one direction left it there), or the folder pair is new on both sides.
    bool NeverAgreed = false;
    // One side there: the snapshot lists the key on the side where it is missing now, or keeps the
    // state at which both sides agreed (a run that left the pair out dropped it from its lists), so
    // it was deleted there since. Told to a run that decides by the snapshot only.
    bool ListedWhereMissing = false;
    // The last run kept the pair as a conflict (the snapshot records such pairs apart).
    bool KeptConflict = false;
    // The sides (cAgreedState::SrcUnsure, DestUnsure) of the state's marks that the run leaves
    // unread: found as recorded, they are unchanged without a read, and keep their marks and
    // fingerprints. Decided by the snapshot alone (cSnapshot::sidesLeftUnread, which says when);
    // the decision (sinceAgreed) and the next snapshot (noteScannedEqual) only take it from here.
    quint8 LeftUnread = 0;
    // The state is a kept conflict's, and the change tags of both sides tell a write since: their
    // file systems keep a change time of their own. Where one does not (FAT, exFAT, a user-space
    // file system), a copy by hand that keeps size and stamp leaves the tag as it was, so two
    // sides that look equal are read.
    bool ChangeTagsTell = false;
    // Where the snapshot found what it knows, for it to take back when it hears the pair's history
    // (cSnapshotLookup::PairJudged): the place of its state among the file's agreed states or
    // among its kept states (-1: none), and whether it counts as one of the record's conflicts.
    qsizetype StateAt = -1;
    int KeptAt = -1;
    bool InRecord = false;
};

// How the two sides of a pair changed since they last agreed.
enum class cSince
{
    Unknown, // no state to judge by: the last run's time judges, as for a snapshot without states
    Neither,
    SrcOnly,  // of a one-sided pair: the source, the side there, changed or is new
    DestOnly, // likewise the destination
    Both      // both changed, or never agreed, and their contents differ
};

// What a comparison of the two sides' bytes found, where one was needed to judge the pair.
enum class cBytes
{
    NotRead,
    Same,
    Different, // read, and other bytes
    AsKept,    // not read: a conflict whose sides are as the last run kept them, other bytes then
    Failed     // a read failed: said in the log and counted; the pair is left as it is for this run
};

// The pair's history: how each side changed since the sides last agreed, worked out once where
// the scan meets the pair (PairHistory), with whatever bytes that took; the decision, the scan and
// the snapshot's writing all take it from here. A pair the scan meets without a snapshot, or in the
// snapshot's rescan, has none: Unknown.
struct cPairHistory
{
    cSince Since = cSince::Unknown;
    // Where it is Same with Since Neither, the pair agrees at its sides as they are now, not at its
    // state: the next snapshot records the new state.
    cBytes Bytes = cBytes::NotRead;
    // The fingerprints of the sides' bytes as this run read them, where it read them whole (a side
    // not yet sure read alone, or two sides found the same).
    cFingerprint SrcPrint, DestPrint;
    // The last run kept the pair as a conflict.
    bool KeptConflict = false;
    // Of a conflict the last run kept: neither side changed since (nothing was read).
    bool ConflictUnchanged = false;
    // One side there: the snapshot lists the file on the other side, so it was deleted there.
    bool ListedWhereMissing = false;
    // One side there, sharing its case-folded name with another file of its side (twins this host
    // allows, such as "a.txt" and "A.txt"): the snapshot lists names as Windows sees them, one for
    // both twins, so its word does not decide the file, which is copied across, never deleted.
    bool OneSidedCaseTwin = false;
};

// What the scan and the pair decisions ask of the snapshot of the last run. The snapshot
// implements it; the run registers it in `SnapshotLookup` while a snapshot was read, and clears
// it after the scan. nullptr means no snapshot (a first run): one-sided files are then copied.
class cSnapshotLookup
{
public:
    virtual ~cSnapshotLookup() = default;
    // Whether at least one of the files that the snapshot lists on the destination (source)
    // side is still there. When none is (a missing disk, a removed folder, a drive that now
    // maps to an empty folder) the snapshot cannot tell deletions from a lost side, and its
    // word on that side counts for nothing. Asked only before a decision that it would change.
    virtual bool AnyDestFileRemains() const = 0;
    virtual bool AnySrcFileRemains() const = 0;
    // Whether the folders that the scan decides pairs in are the ones the snapshot described:
    // the search folders of the entry (`searchFolders`: the same folders) and the directory pair
    // (`folders`: on the same file system and device). Where they are not (a drive pointed at
    // another folder, another disk in the slot of the first, a disk mounted on a folder gone or
    // another one there) the snapshot's word
    // on their pairs counts for nothing. A missing folder would lie on the device of the folder
    // above it: one that the snapshot listed on another device was a disk's mount point, gone
    // with the disk. Otherwise a folder missing now, or one the snapshot has no identity for, is
    // no sign. Asked only before a decision that it would change.
    virtual bool FoldersAsDescribed(const cFolderPair& searchFolders, const cFolderPair& folders) const
    {
        (void)searchFolders;
        (void)folders;
        return true;
    }
    // Whether the snapshot knows the pair of `Filen` in the directory pair: lists it on either
    // side, or keeps a state or a kept conflict for it. Asked out of the scan's order, of names
    // that the listing would leave out as the program's own leftovers: the last run worked with
    // such a file, so it is the user's.
    virtual bool KnowsPair(const QString& SrcDirectory, const QString& DestDirectory, const QString& Filen) const
    {
        (void)SrcDirectory;
        (void)DestDirectory;
        (void)Filen;
        return false;
    }
    // The scan tells the pairs of the compare masks that it looks at (that passed its filters),
    // folder pair by folder pair in its order: first the folder pair, then each pair's key with
    // its sides (null where a side is missing), and hears what the snapshot knows of the pair.
    // `Index`: the directory pair's place among the scan's (ScannedFolderIdentities), which tells
    // how its folders keep stamps; folders the scan did not record count as a disk that may stamp
    // by a clock of its own.
    virtual void ScanFolderPair(const QString& SrcDirectory, const QString& DestDirectory, qsizetype Index)
    {
        (void)SrcDirectory;
        (void)DestDirectory;
        (void)Index;
    }
    virtual cPairRecord ScanPair(const QString& Filen, const cFileInfo* Src, const cFileInfo* Dest)
    {
        (void)Filen;
        (void)Src;
        (void)Dest;
        return {};
    }
    // Then hears the history worked out from that record, with the pair as the scan found it
    // (`Record` is what ScanPair answered for it): what the snapshot's writing needs of it
    // (whether the pair agrees now, which bytes were read) is taken from this answer, never worked
    // out again.
    virtual void PairJudged(const QString& Filen, const cFileInfo* Src, const cFileInfo* Dest,
                            const cPairRecord& Record, const cPairHistory& History)
    {
        (void)Filen;
        (void)Src;
        (void)Dest;
        (void)Record;
        (void)History;
    }
};

// The snapshot whose word decides a synchronisation's one-sided files (see above).
extern cSnapshotLookup* SnapshotLookup;
// The snapshot read by a run in one direction of a profile that synchronises with one: only its
// record of kept conflicts and of the states at which pairs agreed is asked, so that the run
// writes over no side that changed since the sides agreed while the other did too. Registered
// and cleared as SnapshotLookup is.
extern cSnapshotLookup* SnapshotRecord;

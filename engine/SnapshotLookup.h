#pragma once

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
// Windows file time in UTC) of each side. A time of 0 means no state is known.
struct cAgreedState
{
    qint64 SrcSize = 0;
    quint64 SrcTime = 0;
    qint64 DestSize = 0;
    quint64 DestTime = 0;

    bool known() const { return SrcTime != 0; }
    bool operator==(const cAgreedState&) const = default;
};

// What the snapshot of the last run knows of one pair that the scan meets (see
// cSnapshotLookup::ScanPair).
struct cPairRecord
{
    // The snapshot keeps the states at which pairs agreed, and this pair's is not lost. One
    // written before that record existed keeps none: the last run's time judges its pairs.
    bool StatesKept = false;
    // The state at which the pair's two sides last agreed; unknown where they never did.
    cAgreedState State;
    // Both sides there and no state: the two never agreed since the snapshot covers their
    // folders. It lists the folder pair and the key on neither side, or the key on one side only
    // (a run in one direction left it there), or the folder pair is new on both sides.
    bool NeverAgreed = false;
    // One side there: the snapshot lists the key on the side where it is missing now, so it was
    // deleted there since the last run. Told to a run that decides by the snapshot only.
    bool ListedWhereMissing = false;
    // The last run kept the pair as a conflict (the snapshot records such pairs apart).
    bool KeptConflict = false;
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
    // The scan tells the pairs of the compare masks that it looks at (that passed its filters),
    // folder pair by folder pair in its order: first the folder pair, then each pair's key with
    // its sides (null where a side is missing), and hears what the snapshot knows of the pair.
    virtual void ScanFolderPair(const QString& SrcDirectory, const QString& DestDirectory)
    {
        (void)SrcDirectory;
        (void)DestDirectory;
    }
    virtual cPairRecord ScanPair(const QString& Filen, const cFileInfo* Src, const cFileInfo* Dest)
    {
        (void)Filen;
        (void)Src;
        (void)Dest;
        return {};
    }
};

// The snapshot whose word decides a synchronisation's one-sided files (see above).
extern cSnapshotLookup* SnapshotLookup;
// The snapshot read by a run in one direction of a profile that synchronises with one: only its
// record of kept conflicts and of the states at which pairs agreed is asked, so that the run
// writes over no side that changed since the sides agreed while the other did too. Registered
// and cleared as SnapshotLookup is.
extern cSnapshotLookup* SnapshotRecord;

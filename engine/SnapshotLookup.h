#pragma once

#include <QString>

// What the pair decisions ask of the snapshot of the last run. The snapshot implements it;
// the run registers it in `SnapshotLookup` while a snapshot was read, and clears it after the
// scan. nullptr means no snapshot (a first run): one-sided files are then copied.
class cSnapshotLookup
{
public:
    virtual ~cSnapshotLookup() = default;
    // Whether the key `Filen` was present at the last run in the destination directory
    // `DestDirectory` (Fw) or the source directory `SrcDirectory` (Bw).
    virtual bool FwExistedBefore(const QString& DestDirectory, const QString& Filen) const = 0;
    virtual bool BwExistedBefore(const QString& SrcDirectory, const QString& Filen) const = 0;
    // Whether at least one of the snapshot's destination (source) directories exists now.
    // When none does (a missing disk, a removed folder) the snapshot cannot tell a deletion
    // from a lost side, and its word on that side counts for nothing.
    virtual bool AnyDestDirectoryExists() const = 0;
    virtual bool AnySrcDirectoryExists() const = 0;
    // Whether the last run left the pair of `Filen` in these two directories as two different
    // versions (the snapshot records such pairs apart). A pair the last run did not look at
    // (filtered out then) is not one.
    virtual bool LeftDifferent(const QString& SrcDirectory, const QString& DestDirectory, const QString& Filen) const
    {
        (void)SrcDirectory;
        (void)DestDirectory;
        (void)Filen;
        return false;
    }
};

extern cSnapshotLookup* SnapshotLookup;

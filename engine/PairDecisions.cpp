#include "engine/PairDecisions.h"

#include "engine/CopyPipeline.h"
#include "engine/SnapshotLookup.h"
#include "foundation/Parameters.h"
#include "foundation/RunLog.h"
#include "foundation/RunState.h"
#include "foundation/SystemIntegration.h"
#include "platform/FileTime.h"

#include <algorithm>

cSnapshotLookup* SnapshotLookup = nullptr;
cSnapshotLookup* SnapshotRecord = nullptr;

namespace {

enum class RunMode
{
    Backup,
    Synchronise,
    Restore,
    Neither
};

RunMode runMode()
{
    if (Parameters.ThisTouchSrc)
        return Parameters.ThisTouchDest ? RunMode::Synchronise : RunMode::Restore;
    return Parameters.ThisTouchDest ? RunMode::Backup : RunMode::Neither;
}

// The system's file-time comparison: unsigned 64-bit.
int compareFileTime(quint64 a, quint64 b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// F x b < a or F x a < b. The products are taken in 128 bits so that no factor can overflow
// them, and a factor below 1 (which would flag every pair) counts as 1.
bool sizesDifferSuspiciously(qint64 a, qint64 b)
{
    const __int128 factor = std::max<qint32>(1, Parameters.SizeDifferencesFactor);
    return factor * b < a || factor * a < b;
}

bool g_lastRunAhead = false;

bool hasLastRun()
{
    return (Parameters.LastRun >> 32) != 0 && !g_lastRunAhead;
}

// The side was written at or after the last successful run.
bool doubleModification(const cFileInfo& side)
{
    return hasLastRun() && compareFileTime(side.LastWriteTime, LastRunStamp()) >= 0;
}

// Whether a one-sided file may have changed since the last successful run. Without a known
// last run nobody can say it has not.
bool changedSinceLastRun(const cFileInfo& side)
{
    return !hasLastRun() || compareFileTime(side.LastWriteTime, LastRunStamp()) >= 0;
}

// Whether a pair going forward has a size difference: with equal times (cft 0) any difference;
// with a newer source only sizes apart by more than the size-difference check's factor.
bool forwardSizeDifference(const cFileInfo& src, const cFileInfo& dest, qint32 cft)
{
    if (cft == 0)
        return src.Size != dest.Size;
    return Parameters.SizeDifferencesCompare && dest.Exists() && sizesDifferSuspiciously(src.Size, dest.Size);
}

void compareProperties(const QString& SrcDirectory, const QString& DestDirectory, const QString& Filen,
                       const cFileInfo& src, const cFileInfo& dest, quint16& Flags)
{
    if (src.Attributes != dest.Attributes)
        Flags |= cfDifferentProperties;
    const QString srcPath = Parameters.SrcDrive0 + SrcDirectory + Filen;
    const QString destPath = Parameters.DestDrive0 + DestDirectory + Filen;
    bool equal = true;
    quint32 srcCode = 0;
    quint32 destCode = 0;
    if (CompareSecurity(srcPath, destPath, equal, srcCode, destCode)) {
        if (!equal)
            Flags |= cfDifferentProperties;
        return;
    }
    if (srcCode != 0)
        MyLog.Write(QStringLiteral("PROPERTIESNOTREAD"), {srcPath}, srcCode);
    if (destCode != 0)
        MyLog.Write(QStringLiteral("PROPERTIESNOTREAD"), {destPath}, destCode);
    ++cError;
}

// The category of a pair that an orphan setting skips; 0 leaves it out.
quint16 skipped()
{
    return Parameters.ListSkip ? static_cast<quint16>(cfSkip) : static_cast<quint16>(0);
}

bool g_srcSearchFolderPresent = true;
bool g_destSearchFolderPresent = true;
bool g_oneSidedCaseTwin = false;
cFolderPair g_searchFolders, g_folders;
// The answer of foldersAsDescribed for these folders and the lookup that gave it (nullptr: not
// asked yet): it is the same for every pair of a directory pair, so it is asked once per pair.
const cSnapshotLookup* g_describedBy = nullptr;
bool g_described = true;

// Whether the snapshot's word counts in the folders being scanned: they are the folders it
// described. Asked after the other checks of a lookup, so that a side that lost all its files
// is reported as such.
bool foldersAsDescribed()
{
    if (g_describedBy == SnapshotLookup)
        return g_described;
    if (Parameters.VariationMode != vmGenerations) {
        g_described = SnapshotLookup->FoldersAsDescribed(g_searchFolders, g_folders);
    } else {
        // Rotating generations put another folder under the destination's name at every run:
        // only the source's folders can be the ones described.
        cFolderPair searchFolders = g_searchFolders, folders = g_folders;
        searchFolders.Dest = folders.Dest = FolderIdentity();
        g_described = SnapshotLookup->FoldersAsDescribed(searchFolders, folders);
    }
    g_describedBy = SnapshotLookup;
    return g_described;
}

// The snapshot whose record of kept conflicts and agreed states the run asks: the one that
// decides a synchronisation, or the one a run in one direction reads.
const cSnapshotLookup* recordLookup()
{
    if (Parameters.OrphanModeB != omLookup)
        return nullptr;
    switch (runMode()) {
    case RunMode::Synchronise:
        return SnapshotLookup;
    case RunMode::Backup:
    case RunMode::Restore:
        return SnapshotRecord;
    case RunMode::Neither:
        break;
    }
    return nullptr;
}

// A pair that the last run kept as a conflict (a double modification skipped) stays one until
// its two sides are equal again or the user decides it in the preview. Neither the last run's
// time, which has passed both versions, nor a later edit of one of them decides it: the newer
// version would overwrite the other, which was never synchronised anywhere. A run in one
// direction keeps it too.
bool keptConflict(const QString& SrcDirectory, const QString& DestDirectory, const QString& Filen, bool BothSides)
{
    const cSnapshotLookup* const record = recordLookup();
    return record && record->LeftDifferent(SrcDirectory, DestDirectory, Filen, BothSides);
}

// How the two sides of a pair changed since they last agreed.
enum class Since
{
    Unknown, // no state to judge by: the last run's time judges, as for a snapshot without states
    Neither,
    SrcOnly,
    DestOnly,
    Both // both changed, or both new, and their contents differ
};

// Whether the two sides of the pair hold the same bytes: read only where their sizes are equal.
// Compressed or encrypted copies cannot be compared byte by byte: for them the comparison's word
// stands, `looksEqual` (equal size and time within the profile's tolerance).
bool sameBytes(const QString& SrcDirectory, const QString& DestDirectory, const QString& Filen, const cFileInfo& src,
               const cFileInfo& dest, bool looksEqual)
{
    const cParameters& p = Parameters;
    if (p.DirZlib || p.DirAes)
        return looksEqual;
    if (src.Size != dest.Size)
        return false;
    qint64 size = 0;
    return CompareFilePair(p.SrcDrive0 + SrcDirectory + Filen, p.DestDrive0 + DestDirectory + Filen, size, false) == 0;
}

// How one side stands against the state at which it agreed with the other side.
enum class Against
{
    Same,
    Changed,
    HoursAway // the same size, the stamp exactly whole hours of the daylight-saving allowance away
};

// A side is compared with its own state exactly, at the precision the state keeps: the state
// holds what that side's own file system held, so another size or stamp is a change however
// close (the profile's tolerances are for the stamps two file systems give one version). A
// stamp exactly whole hours away within the daylight-saving allowance may be the clock's shift
// of a disk kept in local time (FAT across a change of summer time): the bytes tell.
Against againstAgreed(const cFileInfo& side, qint64 agreedSize, quint64 agreedTime, bool compareSize)
{
    if (compareSize && side.Size != agreedSize)
        return Against::Changed;
    const quint64 time = UtcFileTime(side.LastWriteTime);
    if (time == agreedTime)
        return Against::Same;
    constexpr quint64 Hour = 3600ULL * 10000000ULL;
    const quint64 apart = time > agreedTime ? time - agreedTime : agreedTime - time;
    const bool wholeHours = apart % Hour == 0 && apart / Hour <= quint64(std::max<qint32>(0, Parameters.IgnoreDST));
    return wholeHours ? Against::HoursAway : Against::Changed;
}

// How a pair whose two sides are both there changed since they last agreed. `different`: the
// sides are different versions in the comparison's sense. Two versions that both changed since
// the sides agreed, or are both new, have their bytes compared where their sizes are equal: the
// same bytes are no conflict.
Since sinceAgreed(const QString& SrcDirectory, const QString& DestDirectory, const QString& Filen, const cFileInfo& src,
                  const cFileInfo& dest, bool different)
{
    const cSnapshotLookup* const record = recordLookup();
    if (!record || !record->KeepsAgreedStates())
        return Since::Unknown;
    const cAgreedState state = record->AgreedState(SrcDirectory, DestDirectory, Filen);
    Since since = Since::Unknown;
    if (state.known()) {
        Against srcNow = againstAgreed(src, state.SrcSize, state.SrcTime, true);
        Against destNow = againstAgreed(dest, state.DestSize, state.DestTime, !Parameters.DirZlib);
        if (srcNow == Against::HoursAway || destNow == Against::HoursAway) {
            // The same bytes on both sides: the hours are the clock's, and no change.
            const Against shifted =
                sameBytes(SrcDirectory, DestDirectory, Filen, src, dest, !different) ? Against::Same : Against::Changed;
            if (srcNow == Against::HoursAway)
                srcNow = shifted;
            if (destNow == Against::HoursAway)
                destNow = shifted;
        }
        const bool srcChanged = srcNow != Against::Same;
        const bool destChanged = destNow != Against::Same;
        since = srcChanged ? (destChanged ? Since::Both : Since::SrcOnly)
                           : (destChanged ? Since::DestOnly : Since::Neither);
    } else if (record->ListedOnNeitherSide(SrcDirectory, DestDirectory, Filen) ||
               record->FolderNewOnBothSides(SrcDirectory, DestDirectory)) {
        // Both new since the sides agreed: in a folder the snapshot lists, or in one that is new
        // on both sides (a folder made on one side and put back from a copy on the other, or one
        // that held no file then). Versions that look equal (two programs writing one file, files
        // unpacked from two archives) are read before they count as agreed.
        since = Since::Both;
    } else if (Parameters.VariationMode != vmGenerations &&
               record->BwExistedBefore(SrcDirectory, Filen) != record->FwExistedBefore(DestDirectory, Filen)) {
        // A file the snapshot lists on one side only (a run in one direction left it there) and
        // another version of its name made on the other side since: the two never agreed, and
        // neither may replace the other.
        since = Since::Both;
    }
    if (since != Since::Both || src.Size != dest.Size)
        return since;
    // The same contents on both sides are no conflict, however they came about.
    return sameBytes(SrcDirectory, DestDirectory, Filen, src, dest, !different) ? Since::Neither : since;
}

// A one-sided file that the snapshot lists for the other side was deleted there since the
// last run, and is deleted here too; unless it changed here since, or it is what is left of a
// kept conflict (then it is a double modification, skipped by default). Where the other side
// holds none of the snapshot's files any more (a lost disk, a drive that maps to an empty
// folder), the snapshot says nothing about deletions there and the file is copied.
// `otherSideHolds` and `changed` (whether the file changed here since) are asked only when their
// answers decide.
template <class OtherSideHolds, class Changed>
quint16 lookedUp(bool existedBefore, bool conflict, OtherSideHolds otherSideHolds, Changed changed, quint16 copy,
                 bool& doubleModified)
{
    if ((!existedBefore && !conflict) || !otherSideHolds())
        return copy;
    if (conflict || changed()) {
        doubleModified = true;
        return cfSkip;
    }
    return cfDelete;
}

// Whether the one side `present` of a pair (the source with `isSrc`) changed since the two sides
// last agreed, judged by the state the snapshot keeps for the pair: a file that was not on both
// sides then is new since. A snapshot without states, or a state its damaged record lost, leaves
// it to the last run's time.
bool changedSinceAgreed(const QString& SrcDirectory, const QString& DestDirectory, const QString& Filen,
                        const cFileInfo& present, bool isSrc)
{
    const cSnapshotLookup* const record = recordLookup();
    if (!record || !record->KeepsAgreedStates())
        return changedSinceLastRun(present);
    const cAgreedState state = record->AgreedState(SrcDirectory, DestDirectory, Filen);
    if (!state.known())
        return !record->AgreedStateLost(SrcDirectory, DestDirectory, Filen) || changedSinceLastRun(present);
    return isSrc ? ChangedSinceAgreed(present, state.SrcSize, state.SrcTime, true)
                 : ChangedSinceAgreed(present, state.DestSize, state.DestTime, !Parameters.DirZlib);
}

// How the pair's two sides changed since they last agreed, where that decides: both sides there,
// in the run's scan (not the snapshot's rescan), different versions and equal ones, which may be
// two new files with different bytes (a run in one direction that took them for equal would
// record them as agreed).
Since pairSince(const QString& SrcDirectory, const QString& DestDirectory, const QString& Filen, const cFileInfo& src,
                const cFileInfo& dest, qint32 cft, bool IsSnapshot)
{
    if (IsSnapshot || !src.Exists() || !dest.Exists() || !recordLookup())
        return Since::Unknown;
    const bool different = cft != 0 || src.Size != dest.Size;
    return sinceAgreed(SrcDirectory, DestDirectory, Filen, src, dest, different);
}

// The double-modification test of a side where the states at which the sides agreed do not
// decide; where they do, only both sides changed since is one.
bool doubleModification(const cFileInfo& side, Since since)
{
    return since == Since::Unknown ? doubleModification(side) : since == Since::Both;
}

// The snapshot's word on the destination. Rotating generations give the destination folder of
// the last run another name and put an older generation under that name, so a file listed
// there was not deleted since the last run: the files are copied again, never deleted.
bool destinationLookupHolds()
{
    return Parameters.VariationMode != vmGenerations && SnapshotLookup->AnyDestFileRemains() &&
           g_destSearchFolderPresent && foldersAsDescribed();
}

} // namespace

quint64 UtcFileTime(quint64 scanTime)
{
    return Parameters.UseUTC ? scanTime : FileTime::toUtc(scanTime);
}

bool ChangedSinceAgreed(const cFileInfo& side, qint64 agreedSize, quint64 agreedTime, bool compareSize)
{
    return againstAgreed(side, agreedSize, agreedTime, compareSize) != Against::Same;
}

bool PrepareLastRun(quint64 localNow)
{
    g_lastRunAhead = (Parameters.LastRun >> 32) != 0 && Parameters.LastRun > localNow;
    return g_lastRunAhead;
}

quint64 LastRunStamp()
{
    if (!hasLastRun())
        return g_lastRunAhead ? 0 : Parameters.LastRun;
    // The wall-clock time with the offset in force on its own date is the moment of the run;
    // local stamps apply the offset in force now. Worked out once per run, not once per pair.
    static quint64 lastRun = 0;
    static bool useUtc = false;
    static qint64 offsetNow = 0;
    static quint64 stamp = 0;
    const qint64 offset = FileTime::localOffsetSeconds();
    if (Parameters.LastRun != lastRun || Parameters.UseUTC != useUtc || offset != offsetNow) {
        lastRun = Parameters.LastRun;
        useUtc = Parameters.UseUTC;
        offsetNow = offset;
        const quint64 moment =
            FileTime::fromDateTime(FileTime::delphiToDateTime(FileTime::toDelphi(Parameters.LastRun)));
        stamp = moment == 0 ? Parameters.LastRun : (useUtc ? moment : FileTime::toLocal(moment));
    }
    return stamp;
}

namespace {

bool g_deletionWithheld = false;

// A one-sided file is deleted by the orphan settings only while the other side's search folder
// exists. A folder missing as a whole (an unmounted disk, a renamed source folder, the folder
// of a destination that varies by date and was not written today) tells nothing about
// deletions: the file is left alone, and the scan reports the missing folder.
quint16 orphanDeleted(bool otherSidePresent)
{
    if (otherSidePresent)
        return cfDelete;
    g_deletionWithheld = true;
    return skipped();
}

} // namespace

bool TakeDeletionWithheld()
{
    const bool withheld = g_deletionWithheld;
    g_deletionWithheld = false;
    return withheld;
}

void SetSearchFolderPresent(bool src, bool dest)
{
    g_srcSearchFolderPresent = src;
    g_destSearchFolderPresent = dest;
}

void SetOneSidedCaseTwin(bool twin)
{
    g_oneSidedCaseTwin = twin;
}

void SetScannedSearchFolders(const cFolderPair& searchFolders)
{
    g_searchFolders = searchFolders;
    g_describedBy = nullptr;
}

void SetScannedFolders(const cFolderPair& folders)
{
    g_folders = folders;
    g_describedBy = nullptr;
}

bool CheckAge(const cFileInfo& SrcFileInfo, const cFileInfo& DestFileInfo)
{
    const bool bothOlder = compareFileTime(SrcFileInfo.LastWriteTime, Parameters.ThresholdDate) < 0 &&
                           compareFileTime(DestFileInfo.LastWriteTime, Parameters.ThresholdDate) < 0;
    return Parameters.InvertAge ? bothOlder : !bothOlder;
}

bool CheckSize(const cFileInfo& SrcFileInfo, const cFileInfo& DestFileInfo)
{
    const auto within = [](const cFileInfo& side) {
        return Parameters.MinSize <= side.Size && side.Size <= Parameters.MaxSize;
    };
    if (!DestFileInfo.Exists())
        return within(SrcFileInfo);
    if (!SrcFileInfo.Exists())
        return within(DestFileInfo);
    return within(SrcFileInfo) && within(DestFileInfo);
}

bool CheckAttributes(const cFileInfo& SrcFileInfo, const cFileInfo& DestFileInfo)
{
    const auto refused = [](const cFileInfo& side) {
        return ((side.Attributes & 2) && !(Parameters.Attributes & 2)) ||
               ((side.Attributes & 4) && !(Parameters.Attributes & 4));
    };
    return !refused(SrcFileInfo) && !refused(DestFileInfo);
}

namespace {

bool compareBackward(const QString& SrcDirectory, const QString& DestDirectory, const QString& Filen,
                     const cFileInfo& SrcFileInfo, const cFileInfo& DestFileInfo, quint16& Flags, Since since);

// CheckCompareForward once the pair's changes since its sides agreed are known.
bool compareForward(const QString& SrcDirectory, const QString& DestDirectory, const QString& Filen,
                    const cFileInfo& SrcFileInfo, const cFileInfo& DestFileInfo, qint32 cft, quint16& Flags,
                    bool IsSnapshot, Since since)
{
    const cParameters& p = Parameters;
    bool doubleModified = false;
    quint16 category = cfForward;
    if (!DestFileInfo.Exists()) {
        switch (runMode()) {
        case RunMode::Backup:
            if (p.OrphanModeD1 == omSkip)
                category = skipped();
            doubleModified = keptConflict(SrcDirectory, DestDirectory, Filen, false);
            break;
        case RunMode::Synchronise:
            if (p.OrphanModeB == omSkip)
                category = skipped();
            else if (p.OrphanModeB == omDelete)
                category = orphanDeleted(g_destSearchFolderPresent);
            else if (p.OrphanModeB == omLookup && SnapshotLookup)
                category = lookedUp(
                    !g_oneSidedCaseTwin && SnapshotLookup->FwExistedBefore(DestDirectory, Filen),
                    keptConflict(SrcDirectory, DestDirectory, Filen, false), destinationLookupHolds,
                    [&] { return changedSinceAgreed(SrcDirectory, DestDirectory, Filen, SrcFileInfo, true); },
                    cfForward, doubleModified);
            break;
        case RunMode::Restore:
            if (p.OrphanModeS2 == omSkip)
                category = skipped();
            else if (p.OrphanModeS2 == omDelete)
                category = orphanDeleted(g_destSearchFolderPresent);
            break;
        case RunMode::Neither:
            break;
        }
    } else {
        // Asked of different versions only, not of every identical pair.
        const bool different = cft > 0 || SrcFileInfo.Size != DestFileInfo.Size;
        switch (runMode()) {
        case RunMode::Restore:
        case RunMode::Neither:
            return false;
        case RunMode::Backup:
            if (p.OrphanModeD1 == omOnly)
                category = skipped();
            doubleModified = different && keptConflict(SrcDirectory, DestDirectory, Filen, true);
            break;
        case RunMode::Synchronise:
            if (p.OrphanModeB == omOnly)
                category = skipped();
            doubleModified = different && keptConflict(SrcDirectory, DestDirectory, Filen, true);
            break;
        }
    }
    if (category == 0)
        return false;
    Flags = category;
    if (forwardSizeDifference(SrcFileInfo, DestFileInfo, cft))
        Flags |= cfSizeDifference;
    if (doubleModified || doubleModification(DestFileInfo, since))
        Flags |= cfDoubleModification;
    if (p.CompareProperties && DestFileInfo.Exists())
        compareProperties(SrcDirectory, DestDirectory, Filen, SrcFileInfo, DestFileInfo, Flags);
    if (cft > 0) {
        Flags |= cfContents;
        return true;
    }
    // Two versions equal in the comparison's sense that are both new since the sides agreed and
    // hold different bytes are a conflict.
    const bool newOnBoth = since == Since::Both;
    if (!(Flags & (cfSizeDifference | cfDifferentProperties)) && !IsSnapshot && !newOnBoth)
        return false;
    if ((Flags & cfSizeDifference) || IsSnapshot || newOnBoth)
        Flags |= cfContents;
    return true;
}

} // namespace

bool CheckCompareForward(const QString& SrcDirectory, const QString& DestDirectory, const QString& Filen,
                         const cFileInfo& SrcFileInfo, const cFileInfo& DestFileInfo, qint32 cft, quint16& Flags,
                         bool IsSnapshot)
{
    Flags = 0;
    if (cft < 0)
        return false;
    const Since since = pairSince(SrcDirectory, DestDirectory, Filen, SrcFileInfo, DestFileInfo, cft, IsSnapshot);
    // A synchronisation copies the side that changed since the sides agreed, whichever way its
    // stamp moved: a file put back with an older stamp is a change too. So does a restore where
    // the versions look equal (a save within the tolerance of the agreed stamp).
    if (since == Since::DestOnly &&
        (runMode() == RunMode::Synchronise || (cft == 0 && runMode() == RunMode::Restore))) {
        const bool listed =
            compareBackward(SrcDirectory, DestDirectory, Filen, SrcFileInfo, DestFileInfo, Flags, since);
        Flags |= cfChangedSide;
        return listed;
    }
    // Two versions that look equal but are both new with other bytes: a restore flags the pair
    // (a double modification) instead of passing it over as equal.
    if (cft == 0 && since == Since::Both && runMode() == RunMode::Restore)
        return compareBackward(SrcDirectory, DestDirectory, Filen, SrcFileInfo, DestFileInfo, Flags, since);
    // Versions that look equal of which the source changed since the sides agreed (a save within
    // the tolerance of the agreed stamp): the change goes across.
    if (cft == 0 && since == Since::SrcOnly)
        cft = 1;
    return compareForward(SrcDirectory, DestDirectory, Filen, SrcFileInfo, DestFileInfo, cft, Flags, IsSnapshot, since);
}

namespace {

// CheckCompareBackward once the pair's changes since its sides agreed are known.
bool compareBackward(const QString& SrcDirectory, const QString& DestDirectory, const QString& Filen,
                     const cFileInfo& SrcFileInfo, const cFileInfo& DestFileInfo, quint16& Flags, Since since)
{
    const cParameters& p = Parameters;
    bool doubleModified = false;
    quint16 category = cfBackward;
    if (!SrcFileInfo.Exists()) {
        switch (runMode()) {
        case RunMode::Backup:
            if (p.OrphanModeD2 == omSkip)
                category = skipped();
            else if (p.OrphanModeD2 == omDelete)
                category = orphanDeleted(g_srcSearchFolderPresent);
            break;
        case RunMode::Synchronise:
            if (p.OrphanModeB == omSkip)
                category = skipped();
            else if (p.OrphanModeB == omDelete)
                category = orphanDeleted(g_srcSearchFolderPresent);
            else if (p.OrphanModeB == omLookup && SnapshotLookup)
                category = lookedUp(
                    !g_oneSidedCaseTwin && SnapshotLookup->BwExistedBefore(SrcDirectory, Filen),
                    keptConflict(SrcDirectory, DestDirectory, Filen, false),
                    [] {
                        return SnapshotLookup->AnySrcFileRemains() && g_srcSearchFolderPresent && foldersAsDescribed();
                    },
                    [&] { return changedSinceAgreed(SrcDirectory, DestDirectory, Filen, DestFileInfo, false); },
                    cfBackward, doubleModified);
            break;
        case RunMode::Restore:
            if (p.OrphanModeS1 == omSkip)
                category = skipped();
            doubleModified = keptConflict(SrcDirectory, DestDirectory, Filen, false);
            break;
        case RunMode::Neither:
            break;
        }
    } else {
        switch (runMode()) {
        case RunMode::Backup:
        case RunMode::Neither:
            return false;
        case RunMode::Synchronise:
            if (p.OrphanModeB == omOnly)
                category = skipped();
            doubleModified = keptConflict(SrcDirectory, DestDirectory, Filen, true);
            break;
        case RunMode::Restore:
            if (p.OrphanModeS1 == omOnly)
                category = skipped();
            doubleModified = keptConflict(SrcDirectory, DestDirectory, Filen, true);
            break;
        }
    }
    if (category == 0)
        return false;
    Flags = category | cfContents;
    if (p.SizeDifferencesCompare && SrcFileInfo.Exists() &&
        sizesDifferSuspiciously(SrcFileInfo.Size, DestFileInfo.Size))
        Flags |= cfSizeDifference;
    if (doubleModified || doubleModification(SrcFileInfo, since))
        Flags |= cfDoubleModification;
    if (p.CompareProperties && SrcFileInfo.Exists())
        compareProperties(SrcDirectory, DestDirectory, Filen, SrcFileInfo, DestFileInfo, Flags);
    return true;
}

} // namespace

bool CheckCompareBackward(const QString& SrcDirectory, const QString& DestDirectory, const QString& Filen,
                          const cFileInfo& SrcFileInfo, const cFileInfo& DestFileInfo, qint32 cft, quint16& Flags)
{
    Flags = 0;
    if (cft >= 0)
        return false;
    const Since since = pairSince(SrcDirectory, DestDirectory, Filen, SrcFileInfo, DestFileInfo, cft, false);
    if (since == Since::SrcOnly && runMode() == RunMode::Synchronise) {
        const bool listed =
            compareForward(SrcDirectory, DestDirectory, Filen, SrcFileInfo, DestFileInfo, 1, Flags, false, since);
        Flags |= cfChangedSide;
        return listed;
    }
    return compareBackward(SrcDirectory, DestDirectory, Filen, SrcFileInfo, DestFileInfo, Flags, since);
}

bool CheckEnforceForward(const QString& SrcDirectory, const QString& DestDirectory, const QString& Filen,
                         const cFileInfo& SrcFileInfo, const cFileInfo& DestFileInfo, qint32 cft, quint16& Flags)
{
    Flags = cfForward;
    if (forwardSizeDifference(SrcFileInfo, DestFileInfo, cft))
        Flags |= cfSizeDifference;
    if (doubleModification(DestFileInfo))
        Flags |= cfDoubleModification;
    if (Parameters.CompareProperties && DestFileInfo.Exists())
        compareProperties(SrcDirectory, DestDirectory, Filen, SrcFileInfo, DestFileInfo, Flags);
    if (cft != 0) {
        Flags |= cfContents;
        return true;
    }
    if (!(Flags & (cfSizeDifference | cfDifferentProperties)))
        return false;
    if (Flags & cfSizeDifference)
        Flags |= cfContents;
    return true;
}

bool CheckEnforceBackward(const cFileInfo&, const cFileInfo&, qint32, quint16& Flags)
{
    Flags = 0;
    if (!Parameters.EnforceBackward)
        return false;
    Flags = orphanDeleted(g_srcSearchFolderPresent);
    return Flags != 0;
}

bool CheckDeleteForward(const cFileInfo& SrcFileInfo, const cFileInfo& DestFileInfo, qint32 cft, quint16& Flags)
{
    Flags = 0;
    if (cft < 0)
        return false;
    Flags = cfDelete;
    if (forwardSizeDifference(SrcFileInfo, DestFileInfo, cft))
        Flags |= cfSizeDifference;
    if (doubleModification(DestFileInfo))
        Flags |= cfDoubleModification;
    return true;
}

bool CheckDeleteBackward(const cFileInfo& SrcFileInfo, const cFileInfo& DestFileInfo, qint32 cft, quint16& Flags)
{
    Flags = 0;
    if (cft >= 0)
        return false;
    Flags = cfDelete;
    if (Parameters.SizeDifferencesCompare && SrcFileInfo.Exists() &&
        sizesDifferSuspiciously(SrcFileInfo.Size, DestFileInfo.Size))
        Flags |= cfSizeDifference;
    if (doubleModification(SrcFileInfo))
        Flags |= cfDoubleModification;
    return true;
}

qint32 CompareFileTimeEx(quint64 FileTime1, quint64 FileTime2)
{
    if (FileTime2 == 0)
        return 1;
    // Whole seconds, truncated toward zero; 128 bits so that no pair of times can overflow.
    const __int128 difference = static_cast<__int128>(FileTime1) - static_cast<__int128>(FileTime2);
    const qint64 d = static_cast<qint64>(difference / 10000000);
    // A negative tolerance would call equal times different: it counts as none.
    const qint64 t = std::max<qint32>(0, Parameters.TimeDifference);
    qint32 result = d < -t ? -1 : (d > t ? 1 : 0);
    if (result != 0 && Parameters.IgnoreDST > 0) {
        // Is there a whole hour h, 1 <= h <= IgnoreDST, with h x 3600 within |d| +- t? Worked
        // out directly, so that a huge allowance neither loops nor overflows.
        const qint64 ad = d < 0 ? -d : d;
        const qint64 low = ad - t;
        const qint64 high = ad + t;
        const qint64 firstHour = std::max<qint64>(1, low <= 0 ? 1 : (low + 3599) / 3600);
        const qint64 lastHour = std::min<qint64>(Parameters.IgnoreDST, high / 3600);
        if (firstHour <= lastHour)
            result = 0;
    }
    return result;
}

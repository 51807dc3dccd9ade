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

// How one side stands against the state at which it agreed with the other side.
enum class Against
{
    Same,
    Changed,
    // The size and stamp as recorded, but the stamp was not yet sure when it was recorded (a
    // save within the file system's stamp granularity leaves it as it was): the bytes tell.
    Unsure,
    HoursAway // the same size, the stamp exactly whole hours of the daylight-saving allowance away
};

// A side is compared with its own state exactly, at the precision the state keeps: the state
// holds what that side's own file system held, so another size or stamp is a change however
// close (the profile's tolerances are for the stamps two file systems give one version). A
// stamp exactly whole hours away within the daylight-saving allowance may be the clock's shift
// of a disk kept in local time (FAT across a change of summer time): the bytes tell.
Against againstAgreed(const cFileInfo& side, qint64 agreedSize, quint64 agreedTime, bool compareSize, bool unsure)
{
    if (compareSize && side.Size != agreedSize)
        return Against::Changed;
    const quint64 time = UtcFileTime(side.LastWriteTime);
    if (time == agreedTime)
        return unsure ? Against::Unsure : Against::Same;
    constexpr quint64 Hour = 3600ULL * 10000000ULL;
    const quint64 apart = time > agreedTime ? time - agreedTime : agreedTime - time;
    const bool wholeHours = apart % Hour == 0 && apart / Hour <= quint64(std::max<qint32>(0, Parameters.IgnoreDST));
    return wholeHours ? Against::HoursAway : Against::Changed;
}

// The sides of a pair against its state, with the reads of their bytes that settle what size and
// stamp cannot tell: a side not yet sure is read alone where its state keeps the fingerprint of its
// bytes, else the two sides' bytes are compared. Each side is read at most once, and a read that
// fails is said once.
class SidesAgainstState
{
public:
    SidesAgainstState(const QString& SrcDirectory, const QString& DestDirectory, const QString& Filen,
                      const cFileInfo& src, const cFileInfo& dest, bool looksEqual, cPairHistory& history)
        : m_srcDirectory(SrcDirectory), m_destDirectory(DestDirectory), m_filen(Filen), m_src(src), m_dest(dest),
          m_looksEqual(looksEqual), m_history(history)
    {
    }

    cBytes bytes()
    {
        if (m_history.Bytes == cBytes::NotRead) {
            cFingerprint print;
            cUnread unread;
            m_history.Bytes =
                SameBytes(m_srcDirectory, m_destDirectory, m_filen, m_src, m_dest, m_looksEqual, unread, &print);
            if (m_history.Bytes == cBytes::Failed)
                ReportUnreadForComparison(unread.File, unread.Code);
            if (m_history.Bytes == cBytes::Same && print.known())
                m_history.SrcPrint = m_history.DestPrint = print;
        }
        return m_history.Bytes;
    }

    // How both sides changed since `state`, exactly; sides that size and stamp leave open are
    // settled by the bytes: the same bytes are no change, other bytes one.
    cSince since(const cAgreedState& state)
    {
        Against srcNow = m_src.Exists() ? againstAgreed(m_src, state.SrcSize, state.SrcTime, true,
                                                        state.Marks & cAgreedState::SrcUnsure)
                                        : Against::Changed;
        Against destNow = m_dest.Exists() ? againstAgreed(m_dest, state.DestSize, state.DestTime, !Parameters.DirZlib,
                                                          state.Marks & cAgreedState::DestUnsure)
                                          : Against::Changed;
        srcNow = byPrint(srcNow, true, state.SrcPrint);
        destNow = byPrint(destNow, false, state.DestPrint);
        const auto open = [](Against a) { return a == Against::Unsure || a == Against::HoursAway; };
        if (open(srcNow) || open(destNow)) {
            // One side alone cannot tell: where the other is there, the two sides' bytes do.
            const Against settled =
                m_src.Exists() && m_dest.Exists() && bytes() == cBytes::Same ? Against::Same : Against::Changed;
            if (open(srcNow))
                srcNow = settled;
            if (open(destNow))
                destNow = settled;
        }
        const bool srcChanged = srcNow != Against::Same;
        const bool destChanged = destNow != Against::Same;
        return srcChanged ? (destChanged ? cSince::Both : cSince::SrcOnly)
                          : (destChanged ? cSince::DestOnly : cSince::Neither);
    }

private:
    // A side not yet sure whose state keeps the fingerprint of its bytes: read alone, it is
    // unchanged where its bytes still have that fingerprint, whatever the other side did since.
    Against byPrint(Against against, bool source, const cFingerprint& kept)
    {
        if (against != Against::Unsure || !kept.known() || m_history.Bytes == cBytes::Failed)
            return against;
        const cParameters& p = Parameters;
        const QString file = source ? p.SrcDrive0 + m_srcDirectory + m_filen : p.DestDrive0 + m_destDirectory + m_filen;
        cFingerprint now;
        const quint32 rc = FingerprintFile(file, now);
        if (rc == CopyStopped)
            return Against::Changed; // the run ends: nothing is decided by it
        if (rc != 0) {
            ReportUnreadForComparison(file, rc);
            m_history.Bytes = cBytes::Failed;
            return Against::Changed;
        }
        (source ? m_history.SrcPrint : m_history.DestPrint) = now;
        return now == kept ? Against::Same : Against::Changed;
    }

    const QString& m_srcDirectory;
    const QString& m_destDirectory;
    const QString& m_filen;
    const cFileInfo& m_src;
    const cFileInfo& m_dest;
    bool m_looksEqual;
    cPairHistory& m_history;
};

// How a pair whose two sides are both there changed since they last agreed. Two versions that
// both changed since the sides agreed, or never agreed, have their bytes compared where their
// sizes are equal: the same bytes are no conflict, however they came about. Where one side changed
// and the two still look equal (settled by hand, or a save within the tolerance), the bytes tell
// whether it is a change to send or a new agreement.
cSince sinceAgreed(const QString& SrcDirectory, const QString& DestDirectory, const QString& Filen,
                   const cFileInfo& src, const cFileInfo& dest, bool looksEqual, const cPairRecord& record,
                   cPairHistory& history)
{
    SidesAgainstState sides(SrcDirectory, DestDirectory, Filen, src, dest, looksEqual, history);
    // A side the snapshot leaves unread (cPairRecord::LeftUnread) is judged without its mark:
    // found as recorded, it is unchanged without a read.
    cAgreedState state = record.State;
    state.Marks &= static_cast<quint8>(~record.LeftUnread);
    cSince since = cSince::Unknown;
    if (state.agreed()) {
        since = sides.since(state);
        if ((since == cSince::SrcOnly || since == cSince::DestOnly) && looksEqual && BytesComparable() &&
            sides.bytes() == cBytes::Same)
            return cSince::Neither;
    } else if (state.known()) {
        // The two sides as the last run kept them apart: where neither changed since, they still
        // hold the other bytes that made them a conflict, and nothing need be read. A side
        // written since with the same size and stamp (a copy made by hand that keeps the stamp)
        // has another change tag where the state keeps them: its bytes tell. Where a side's file
        // system keeps no change time of its own, the tag cannot tell: two sides that look equal
        // are read where their bytes can be compared.
        const auto tagAsKept = [](quint32 kept, quint32 now) { return kept == 0 || now == 0 || kept == now; };
        const bool tagsTell = record.ChangeTagsTell || !looksEqual || !BytesComparable();
        if (record.KeptConflict && tagsTell && sides.since(state) == cSince::Neither &&
            history.Bytes == cBytes::NotRead && tagAsKept(state.SrcTag, src.ChangeTag) &&
            tagAsKept(state.DestTag, dest.ChangeTag)) {
            history.Bytes = cBytes::AsKept;
            history.ConflictUnchanged = true;
            return cSince::Both;
        }
        since = cSince::Both;
    } else if (record.NeverAgreed || record.KeptConflict) {
        // Both new since the sides agreed, or never on both sides: versions that look equal (two
        // programs writing one file, files unpacked from two archives) are read before they
        // count as agreed, and other versions are a conflict. So is a conflict the last run kept
        // without a state for it (a snapshot cut before a run's deletions): it stays one while
        // the bytes differ.
        since = cSince::Both;
    } else if (!looksEqual && src.Size == dest.Size && BytesComparable() && doubleModification(src) &&
               doubleModification(dest)) {
        // No state to judge by (it went with a snapshot cut before a run's deletions, or the
        // file is older than the states): the last run's time judges, and two sides that both
        // changed since are a conflict only where their bytes differ.
        return sides.bytes() == cBytes::Same ? cSince::Neither : cSince::Unknown;
    }
    if (since != cSince::Both)
        return since;
    return sides.bytes() == cBytes::Same ? cSince::Neither : since;
}

// A one-sided file that the snapshot lists for the other side was deleted there since the
// last run, and is deleted here too; unless it changed here since, or it is what is left of a
// kept conflict (then it is a double modification, skipped by default). Where the other side
// holds none of the snapshot's files any more (a lost disk, a drive that maps to an empty
// folder), the snapshot says nothing about deletions there and the file is copied.
// `otherSideHolds` is asked only when its answer decides.
template <class OtherSideHolds>
quint16 lookedUp(bool existedBefore, bool conflict, OtherSideHolds otherSideHolds, bool changed, quint16 copy,
                 bool& doubleModified)
{
    if ((!existedBefore && !conflict) || !otherSideHolds())
        return copy;
    if (conflict || changed) {
        doubleModified = true;
        return cfSkip;
    }
    return cfDelete;
}

// Whether the one side `present` of a one-sided pair changed since the two sides last agreed: by
// its history where the snapshot keeps states, else by the last run's time.
bool presentSideChanged(const cPairHistory& history, const cFileInfo& present)
{
    return history.Since == cSince::Unknown ? changedSinceLastRun(present) : history.Since != cSince::Neither;
}

// The double-modification test of a side where the states at which the sides agreed do not
// decide; where they do, only both sides changed since is one.
bool doubleModification(const cFileInfo& side, cSince since)
{
    return since == cSince::Unknown ? doubleModification(side) : since == cSince::Both;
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

bool SidesEqual(const cFileInfo& Src, const cFileInfo& Dest, bool CompareSizes)
{
    return Src.Exists() && Dest.Exists() && CompareFileTimeEx(Src.LastWriteTime, Dest.LastWriteTime) == 0 &&
           (!CompareSizes || Src.Size == Dest.Size);
}

bool BytesComparable()
{
    return !Parameters.DirZlib && !Parameters.DirAes;
}

void ReportUnreadForComparison(const QString& File, quint32 Code)
{
    MyLog.Write(QStringLiteral("CONTENTSNOTREAD"), {File}, Code);
    ++cError;
}

cBytes SameBytes(const QString& SrcDirectory, const QString& DestDirectory, const QString& Filen, const cFileInfo& Src,
                 const cFileInfo& Dest, bool LooksEqual, cUnread& Unread, cFingerprint* Print)
{
    const cParameters& p = Parameters;
    if (!BytesComparable())
        return LooksEqual ? cBytes::Same : cBytes::Different;
    if (Src.Size != Dest.Size)
        return cBytes::Different;
    qint64 size = 0;
    QString failed;
    const quint32 rc = CompareFilePair(p.SrcDrive0 + SrcDirectory + Filen, p.DestDrive0 + DestDirectory + Filen, size,
                                       false, &failed, Print);
    if (rc == 0)
        return cBytes::Same;
    if (rc == CompareSizeDiffers || rc == CompareContentsDiffer || rc == CopyStopped)
        return cBytes::Different;
    Unread = {failed, rc};
    return cBytes::Failed;
}

cPairHistory PairHistory(const QString& SrcDirectory, const QString& DestDirectory, const QString& Filen,
                         const cFileInfo& Src, const cFileInfo& Dest, qint32 cft, const cPairRecord& Record)
{
    cPairHistory history;
    history.KeptConflict = Record.KeptConflict;
    history.ListedWhereMissing = Record.ListedWhereMissing;
    if (!Record.StatesKept)
        return history;
    if (Src.Exists() && Dest.Exists()) {
        const bool looksEqual = cft == 0 && Src.Size == Dest.Size;
        history.Since = sinceAgreed(SrcDirectory, DestDirectory, Filen, Src, Dest, looksEqual, Record, history);
        return history;
    }
    // One side there: it changed since the sides agreed, or it is new since (no agreement). A
    // stamp not yet sure is settled by the fingerprint of its bytes where the state keeps one;
    // without, it is a change, so that the file is kept rather than deleted.
    const cAgreedState& state = Record.State;
    if (!state.agreed()) {
        history.Since = Src.Exists() ? cSince::SrcOnly : cSince::DestOnly;
        return history;
    }
    SidesAgainstState sides(SrcDirectory, DestDirectory, Filen, Src, Dest, false, history);
    const cSince since = sides.since(state);
    // The missing side counts as changed: only the present side's answer is read here.
    const bool changed = Src.Exists() ? since == cSince::Both || since == cSince::SrcOnly
                                      : since == cSince::Both || since == cSince::DestOnly;
    history.Since = !changed ? cSince::Neither : (Src.Exists() ? cSince::SrcOnly : cSince::DestOnly);
    return history;
}

quint64 UtcFileTime(quint64 scanTime)
{
    return Parameters.UseUTC ? scanTime : FileTime::toUtc(scanTime);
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

// The two directions of CheckCompare, reached only through it (its routing and its check of a
// failed read): the pair goes forward (as if the source were newer where `cft` is 0 or more) or
// backward.
static bool CheckCompareForward(const QString& SrcDirectory, const QString& DestDirectory, const QString& Filen,
                                const cFileInfo& SrcFileInfo, const cFileInfo& DestFileInfo, qint32 cft, quint16& Flags,
                                bool IsSnapshot, const cPairHistory& history)
{
    const cParameters& p = Parameters;
    Flags = 0;
    bool doubleModified = false;
    quint16 category = cfForward;
    if (!DestFileInfo.Exists()) {
        switch (runMode()) {
        case RunMode::Backup:
            if (p.OrphanModeD1 == omSkip)
                category = skipped();
            doubleModified = history.KeptConflict;
            break;
        case RunMode::Synchronise:
            if (p.OrphanModeB == omSkip)
                category = skipped();
            else if (p.OrphanModeB == omDelete)
                category = orphanDeleted(g_destSearchFolderPresent);
            else if (p.OrphanModeB == omLookup && SnapshotLookup)
                category = lookedUp(!history.OneSidedCaseTwin && history.ListedWhereMissing, history.KeptConflict,
                                    destinationLookupHolds, presentSideChanged(history, SrcFileInfo), cfForward,
                                    doubleModified);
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
        // A kept conflict whose versions differ stays one.
        const bool different = cft > 0 || SrcFileInfo.Size != DestFileInfo.Size;
        switch (runMode()) {
        case RunMode::Restore:
        case RunMode::Neither:
            return false;
        case RunMode::Backup:
            if (p.OrphanModeD1 == omOnly)
                category = skipped();
            doubleModified = different && history.KeptConflict;
            break;
        case RunMode::Synchronise:
            if (p.OrphanModeB == omOnly)
                category = skipped();
            doubleModified = different && history.KeptConflict;
            break;
        }
    }
    if (category == 0)
        return false;
    Flags = category;
    if (forwardSizeDifference(SrcFileInfo, DestFileInfo, cft))
        Flags |= cfSizeDifference;
    if (doubleModified || doubleModification(DestFileInfo, history.Since))
        Flags |= cfDoubleModification;
    if (p.CompareProperties && DestFileInfo.Exists())
        compareProperties(SrcDirectory, DestDirectory, Filen, SrcFileInfo, DestFileInfo, Flags);
    if (cft > 0) {
        Flags |= cfContents;
        return true;
    }
    // Two versions equal in the comparison's sense that are both new since the sides agreed and
    // hold different bytes are a conflict.
    const bool newOnBoth = history.Since == cSince::Both;
    if (!(Flags & (cfSizeDifference | cfDifferentProperties)) && !IsSnapshot && !newOnBoth)
        return false;
    if ((Flags & cfSizeDifference) || IsSnapshot || newOnBoth)
        Flags |= cfContents;
    return true;
}

static bool CheckCompareBackward(const QString& SrcDirectory, const QString& DestDirectory, const QString& Filen,
                                 const cFileInfo& SrcFileInfo, const cFileInfo& DestFileInfo, quint16& Flags,
                                 const cPairHistory& history)
{
    const cParameters& p = Parameters;
    Flags = 0;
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
                    !history.OneSidedCaseTwin && history.ListedWhereMissing, history.KeptConflict,
                    [] {
                        return SnapshotLookup->AnySrcFileRemains() && g_srcSearchFolderPresent && foldersAsDescribed();
                    },
                    presentSideChanged(history, DestFileInfo), cfBackward, doubleModified);
            break;
        case RunMode::Restore:
            if (p.OrphanModeS1 == omSkip)
                category = skipped();
            doubleModified = history.KeptConflict;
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
            doubleModified = history.KeptConflict;
            break;
        case RunMode::Restore:
            if (p.OrphanModeS1 == omOnly)
                category = skipped();
            doubleModified = history.KeptConflict;
            break;
        }
    }
    if (category == 0)
        return false;
    Flags = category | cfContents;
    if (p.SizeDifferencesCompare && SrcFileInfo.Exists() &&
        sizesDifferSuspiciously(SrcFileInfo.Size, DestFileInfo.Size))
        Flags |= cfSizeDifference;
    if (doubleModified || doubleModification(SrcFileInfo, history.Since))
        Flags |= cfDoubleModification;
    if (p.CompareProperties && SrcFileInfo.Exists())
        compareProperties(SrcDirectory, DestDirectory, Filen, SrcFileInfo, DestFileInfo, Flags);
    return true;
}

namespace {

// Where a pair whose two sides are both there goes when how they changed since they last agreed
// decides, rather than the order of their stamps (cft, the column "stamps": forward for cft 0 or
// more, backward below):
//
// | changed since the sides agreed | cft  | synchronise    | backup         | restore        |
// |--------------------------------|------|----------------|----------------|----------------|
// | the source only                | < 0  | forward, c.s.  | forward, c.s.  | left out       |
// | the source only                | 0    | forward        | forward        | stamps         |
// | the destination only           | > 0  | backward, c.s. | left out       | backward, c.s. |
// | the destination only           | 0    | backward, c.s. | left out       | backward, c.s. |
// | both, with other bytes         | 0    | stamps         | stamps         | backward       |
// | neither, or not known          | any  | stamps         | stamps         | stamps         |
//
// A synchronisation copies the side that changed (c.s.: flagged as the changed side), whichever
// way its stamp moved: a file put back with an older stamp is a change too. A run in one
// direction copies that side where its direction allows and otherwise leaves the pair out (a
// backup routes no pair of two sides backward, a restore none forward): it never writes the
// unchanged side over the change. A save within the tolerance of the agreed stamp goes across
// in the run's direction. Two versions that look equal but are both new with other bytes are a
// double modification (CheckCompareForward and CheckCompareBackward flag it), in a restore too.
enum class Route
{
    Stamps,
    Forward,
    Backward,
    ChangedSideForward,
    ChangedSideBackward
};

Route routeOf(cSince since, qint32 cft)
{
    const RunMode mode = runMode();
    switch (since) {
    case cSince::SrcOnly:
        if (cft < 0)
            return mode == RunMode::Neither ? Route::Stamps : Route::ChangedSideForward;
        return cft == 0 && (mode == RunMode::Synchronise || mode == RunMode::Backup) ? Route::Forward : Route::Stamps;
    case cSince::DestOnly:
        if (cft < 0)
            return Route::Stamps;
        return mode == RunMode::Neither ? Route::Stamps : Route::ChangedSideBackward;
    case cSince::Both:
        return cft == 0 && mode == RunMode::Restore ? Route::Backward : Route::Stamps;
    case cSince::Unknown:
    case cSince::Neither:
        break;
    }
    return Route::Stamps;
}

} // namespace

bool CheckCompare(const QString& SrcDirectory, const QString& DestDirectory, const QString& Filen,
                  const cFileInfo& SrcFileInfo, const cFileInfo& DestFileInfo, qint32 cft, quint16& Flags,
                  bool IsSnapshot, const cPairHistory& History)
{
    Flags = 0;
    if (History.Bytes == cBytes::Failed)
        return false;
    const bool bothSides = SrcFileInfo.Exists() && DestFileInfo.Exists();
    bool listed = false;
    switch (bothSides ? routeOf(History.Since, cft) : Route::Stamps) {
    case Route::Stamps:
        return cft >= 0 ? CheckCompareForward(SrcDirectory, DestDirectory, Filen, SrcFileInfo, DestFileInfo, cft, Flags,
                                              IsSnapshot, History)
                        : CheckCompareBackward(SrcDirectory, DestDirectory, Filen, SrcFileInfo, DestFileInfo, Flags,
                                               History);
    case Route::Forward:
        return CheckCompareForward(SrcDirectory, DestDirectory, Filen, SrcFileInfo, DestFileInfo, 1, Flags, IsSnapshot,
                                   History);
    case Route::Backward:
        return CheckCompareBackward(SrcDirectory, DestDirectory, Filen, SrcFileInfo, DestFileInfo, Flags, History);
    case Route::ChangedSideForward:
        listed = CheckCompareForward(SrcDirectory, DestDirectory, Filen, SrcFileInfo, DestFileInfo, 1, Flags,
                                     IsSnapshot, History);
        break;
    case Route::ChangedSideBackward:
        listed = CheckCompareBackward(SrcDirectory, DestDirectory, Filen, SrcFileInfo, DestFileInfo, Flags, History);
        break;
    }
    Flags |= cfChangedSide;
    return listed;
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

#pragma once

#include "engine/SnapshotFile.h"
#include "engine/SnapshotLookup.h"
#include "platform/StampGranularity.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class cCandidate;

// The snapshot of the last run: the files present on each side at the end of the last
// synchronisation, stored beside the profile as "<profile>.lst" (its format: SnapshotFile.h). A
// synchronisation that sorts one-sided files by it (OrphanModeB omLookup) reads it before its
// scan and writes a fresh one from the run driver's second scan at its end. Pairs whose two
// versions the run left different are listed on neither side; the conflicts the run kept (pairs
// it skipped as double modifications whose sides still differ, or of which one side is left) go
// into the file's record of them. The run owns the one instance `Snapshot` from its preparation
// to its end.

// A pair the scan found looking equal: its sides as the scan saw them (the scan's times), and
// whether they agree; else they only look equal (a side changed since its state and their bytes
// differ, or could not be read). Kept for every such pair, so kept small: a destination whose
// size or time differs from the source's has them in a list apart (`dest`), and the few that carry
// fingerprints or change tags have their whole state in another (`extras`).
struct cScannedEqual
{
    qint64 SrcSize = 0;
    quint64 SrcTime = 0;
    qint32 dest = -1; // the place of the destination's size and time, -1: the source's
    // The place of the state with its fingerprints and tags, plus one; 0: none.
    quint32 extras : 30 = 0;
    quint32 agreeing : 1 = 0;
    // A side on a disk that may stamp by a clock of its own was found unchanged by the fingerprint
    // its state kept, so soon after the run that took it that a save within its granule may still
    // come (see cSnapshot::soonAfterItsPrint).
    quint32 soonAfterItsPrint : 1 = 0;
};
static_assert(sizeof(cScannedEqual) == 24);

class cSnapshot final : public cSnapshotLookup, public cSnapshotFile
{
public:
    cSnapshot();
    ~cSnapshot() override;
    cSnapshot(const cSnapshot&) = delete;
    cSnapshot& operator=(const cSnapshot&) = delete;

    // Loads the file into `Src`, `Dest` and `Left` (emptied first). Returns 0, the Windows code of the
    // failed read (2 for a missing file), 2003 for an invalid name. A malformed file is no
    // error: what could be read stays. Drives the main window's progress bar per block; fStop
    // ends the reading.
    [[nodiscard]] quint32 Read(const QString& FileName);
    // Saves the rescan that Candidates, SrcDirectories and DestDirectories hold (see
    // RescanForSnapshot) to `FileName`, replacing a read-only old file too; once saved, the
    // temporary files that writes killed before their rename left in its folder go. Returns 0,
    // the Windows code of the failed save (the old file then stays as it was), 2003 for an
    // invalid name, or 1235 when fStop is set.
    [[nodiscard]] quint32 Write(const QString& FileName);
    // Frees every item of `Src`, `Dest` and `Left`; a registration in SnapshotLookup ends.
    void Clear();

    // Lookups by hash: the first item whose directory equals the given one (ASCII case
    // folded, as MySameText) is asked whether it lists `Filen` (likewise folded). The tables
    // are built at the first lookup; change the lists only through Read and Clear.
    bool FwExistedBefore(const QString& DestDirectory, const QString& Filen) const;
    bool BwExistedBefore(const QString& SrcDirectory, const QString& Filen) const;
    // Whether at least one of the files that `Dest` (on Parameters.DestDrive0) or `Src` (on
    // SrcDrive0) lists is still there, or the list holds none. The answer is kept until the
    // next Read or Clear; when it is false, the log says once that the snapshot deletes
    // nothing on the other side, and the run has an error.
    bool AnyDestFileRemains() const override;
    bool AnySrcFileRemains() const override;
    // Whether the file keeps the states at which pairs agreed.
    bool KeepsAgreedStates() const { return KeepsStates; }
    // Compares with the identities the file records (FolderIdentity): the search folders as the
    // same folder (file system, device, and the inode or, where inode numbers are not kept, the
    // place on the file system), the directory pair as on the same file system and device. A
    // folder found to be another one is said once in the log, as an error of the run.
    bool FoldersAsDescribed(const cFolderPair& searchFolders, const cFolderPair& folders) const override;
    bool KnowsPair(const QString& SrcDirectory, const QString& DestDirectory, const QString& Filen) const override;

    // Takes the conflicts that the run kept from Candidates (pairs in the category skip flagged
    // as double modifications), before the run's lists are freed; Write records those of them
    // that are still conflicts after the rescan.
    void NoteKeptConflicts();
    // A pair of Candidates that the run copied, and the state the copy left its two sides in (the
    // source as the copy read it, the copy as its file system holds it). Write records that state
    // for the pair, not what the rescan finds: a change made after the copy (a save while the run
    // goes on) stays a change at the next run. ForgetCopy drops it again (a copy that failed its
    // verification is not the version it was made from).
    void NoteCopy(const cCandidate& c, const cAgreedState& state);
    // Whether a copy of `c` whose source has the stamp `fromTime` (the scan's time), `forward` from
    // the source to the destination, is to take the fingerprints of its bytes: a side of the state
    // it leaves may be marked not yet sure, with the stamp its file system will hold.
    bool PrintsWanted(const cCandidate& c, quint64 fromTime, bool forward) const;
    void ForgetCopy(const cCandidate& c);

    // The scan tells which pairs of the compare masks it looked at, in its order (see
    // cSnapshotLookup). Kept apart from the lists, so that EndScan can say whether the file
    // still describes the folders.
    void ScanFolderPair(const QString& SrcDirectory, const QString& DestDirectory, qsizetype Index) override;
    cPairRecord ScanPair(const QString& Filen, const cFileInfo* src, const cFileInfo* dest) override;
    void PairJudged(const QString& Filen, const cFileInfo* src, const cFileInfo* dest, const cPairRecord& Record,
                    const cPairHistory& History) override;
    // Right after the scan: notes what the scan saw of the file's lists and record, keeps the
    // record, and then clears the lists as Clear does.
    void EndScan();
    // After a scan that found nothing to do: whether the file read still describes the folders
    // as a new one would, so that it need not be written again. It does when the scan looked at
    // exactly the pairs it lists, in every folder it lists, the folders are the ones whose
    // identities it records, no pair of its record was looked at (equal now) or is gone from
    // both sides, and its record of agreed states is whole.
    bool MatchesFolders() const;
    // Whether every pair the run listed is a conflict it kept, of which the file read keeps the
    // two sides as they are now (see cPairHistory::ConflictUnchanged): such a run did nothing, and
    // the file need not be written again where it MatchesFolders. Known from NoteKeptConflicts.
    bool LeftOnlyUnchangedConflicts() const;

    // Before the run's first deletion: the file is replaced by one that lists no file and keeps
    // the record of kept conflicts (those of the file read and those the run keeps, taken from
    // Candidates). A run that ends before its new snapshot is written (stopped, failed, killed)
    // then leaves no list that would take a file it deleted, should it come back, for one
    // deleted on the other side, while its conflicts stay conflicts. Once per snapshot. Returns
    // whether the file lists no file now: one that cannot be written (a full disk) stays as it
    // was, with its record, and the run deletes nothing (an error of the run, logged once).
    bool DropListedFiles(const QString& FileName);
    bool ListedFilesDropped() const { return m_listedFilesDropped; }
    // Whether the file read was written before the record of the pairs left different existed
    // (kept past EndScan): only a run that decides by it learns which pairs it left different.
    bool ReadWithoutRecord() const { return m_readWithoutRecord; }

private:
    // One side's lookup tables, built on the first lookup after the lists were filled.
    struct SideIndex;

    // The tables of a list whose items are told apart by `directoryOf(item)`.
    template <class Item, class DirectoryOf>
    const SideIndex& index(const cEraseList<Item>& items, DirectoryOf directoryOf,
                           std::unique_ptr<SideIndex>& cache) const;
    bool existedBefore(const cEraseList<cSnapItem>& side, std::unique_ptr<SideIndex>& cache, const QString& Directory,
                       const QString& Filen) const;
    bool anyFileRemains(const cEraseList<cSnapItem>& side, const QString& drive, const cEraseList<cSnapItem>& other,
                        const QString& otherDrive, std::optional<bool>& cache) const;
    bool knownOnNeitherSide(const QString& SrcDirectory, const QString& DestDirectory, const QString& Filen) const;
    // Whether the snapshot lists files but neither of the two directories: a folder new on both
    // sides since the last run.
    bool folderNewOnBothSides(const QString& SrcDirectory, const QString& DestDirectory) const;
    // Whether the two sides of a pair both there now never agreed since the snapshot covers their
    // folders (see cPairRecord::NeverAgreed).
    bool neverAgreed(const QString& Filen) const;
    // PairJudged's parts: what the scan saw of a pair that looks equal; whether the pair is the
    // next one the file lists on each side it is on (moving past it).
    void noteScannedEqual(const QString& Filen, const cFileInfo& src, const cFileInfo& dest, bool agreeing,
                          const cPairRecord& Record, const cPairHistory& History);
    bool listedInOrder(const QString& Filen, bool src, bool dest);
    // Whether a side of the pair whose state `recorded` kept its fingerprint was found with that
    // fingerprint (History) by a run that began within the largest granule after the file read
    // was recorded.
    bool soonAfterItsPrint(const cAgreedState& recorded, const cPairHistory& History) const;
    // How the folders of the directory pair `index` of the scan keep stamps: looked up once per
    // directory pair, by the scan (sidesLeftUnread, changeTagsTell) and the copies (PrintsWanted)
    // alike.
    const std::pair<FileSystemFacts::StampKeeping, FileSystemFacts::StampKeeping>& keepingOf(qsizetype index) const;
    // The sides of the agreed state `state` of a pair of the directory pair at hand that the run
    // leaves unread (cPairRecord::LeftUnread): those it marks not yet sure, with a fingerprint, on
    // a file system that stamps by this machine's clock, whose stamps' granules had not begun when
    // the scan looked at them (by a clock read after the listing that found the pair). No save can
    // have given such a side its stamp since the state was recorded, so found as recorded it is
    // unchanged; it keeps its mark and fingerprint, and the first run once its granule has begun
    // reads it. Every other marked side is read. A run's start is no such moment: the scan looks
    // at a file later, and a save may come in between. Nor does a clock set back since the file
    // read was recorded (it reads earlier than RecordedAt, at the run's start or at the look), or
    // a file that does not say when: then every marked side is read.
    quint8 sidesLeftUnread(const cAgreedState& state) const;
    // Whether the change tags of the directory pair at hand tell a write that kept size and stamp
    // (cPairRecord::ChangeTagsTell): neither folder's file system may stamp by a clock of its own
    // (StampKeeping), so both keep a change time of their own.
    bool changeTagsTell() const;
    // The block of Src and Dest that holds the directory pair, or -1.
    int blockOf(const QString& SrcDirectory, const QString& DestDirectory) const;
    // Whether the folder `Directory` of one side (its `drive`, the identities the file records
    // for that side) is the one the file describes: the same object with `whole`, else on the
    // same device. `pair` names the folders whose deletions it withholds in the log.
    bool sameFolder(const FolderIdentities& recorded, const QString& drive, const QString& Directory,
                    const FolderIdentity& now, bool whole, const cFolderPair& pair) const;
    void forgetIndexes();
    void forgetLists();

    mutable std::unique_ptr<SideIndex> m_srcIndex, m_destIndex, m_leftIndex;
    mutable std::optional<bool> m_anySrcRemains, m_anyDestRemains;
    // WithoutRecord and StatesDamaged of the file read, kept past EndScan.
    bool m_readWithoutRecord = false;
    bool m_readStatesDamaged = false;
    // The moment the file read recorded its states (RecordedAt), kept for the states it carries on.
    quint64 m_carriedRecordedAt = 0;
    // The answers of sameFolder, by side, kind and directory: each folder is judged once.
    mutable QHash<QString, bool> m_folderVerdicts;
    // The folded keys (see Snapshot.cpp) of the conflicts the run kept, and of those among them
    // whose two sides are equal but for their bytes (two new files of the same size and time).
    QSet<QString> m_keptConflicts, m_keptEqualConflicts;
    // The states NoteCopy took, by directory pair (SnapshotFile::directoryPair) and key, as the
    // run spelled them: the rescan spells a pair the same way.
    QHash<QString, QHash<QString, cAgreedState>> m_copied;
    // What the scan saw of each pair it found equal, as the scan's times: a pair the run leaves
    // alone agrees at that state, not at the one its rescan finds, so a save made while the run
    // goes on stays a change. Known by a hash of the pair's directories and key (pairKeyHash),
    // so that a run keeps no text per pair; sorted, and hashes met twice dropped, at Write.
    std::vector<std::pair<size_t, cScannedEqual>> m_scannedEqual;
    std::vector<cAgreedState> m_scannedExtras;
    std::vector<std::pair<qint64, quint64>> m_scannedDests; // cScannedEqual::dest
    // How the source and destination folders of each directory pair of the scan keep stamps, by
    // its index plus one (keepingOf; the first: folders the scan did not record); none until
    // looked up.
    mutable std::vector<std::optional<std::pair<FileSystemFacts::StampKeeping, FileSystemFacts::StampKeeping>>>
        m_keeping;
    size_t m_scannedPairHash = 0;  // the hash of the directory pair at hand
    qsizetype m_scannedIndex = -1; // its place among the scan's directory pairs; -1 none

    // The moment the run began (a Windows file time in UTC): the states this run records are
    // marked where their stamps lie within their file system's granularity of it.
    quint64 m_runStart = 0;
    // The hashes (pairKeyHash) of the conflicts the scan found kept as they are, and whether the run
    // listed nothing else (NoteKeptConflicts).
    std::vector<size_t> m_unchangedConflicts;
    bool m_onlyUnchangedConflicts = false;

    // The states at which pairs agreed that the next file keeps unless its rescan finds the
    // pair's sides equal: those of pairs the scan did not find agreeing (taken at EndScan).
    std::vector<KeptState> m_carry;
    // The scan's place in the source keys of its block, for the states.
    qsizetype m_stateAt = 0;
    // The kept states of the file read by folded pair key.
    mutable QHash<QString, int> m_keptStateOf;
    QSet<QString> m_keptStatePairs;
    // How the scan found the pairs of the states of AgreedStates, KeptStates and m_carry, from
    // their histories (the marks SeenAgreeing and SeenOnOneSide, Snapshot.cpp).
    std::vector<char> m_keptStateSeen;
    std::vector<char> m_stateSeen;
    std::vector<char> m_carrySeen;
    bool m_keptStatesHere = false;
    QString m_scannedSrcDirectory, m_scannedDestDirectory;
    int stateIndex(int block, const QString& Filen, qsizetype& at) const;
    const KeptState* keptState(const QString& SrcDirectory, const QString& DestDirectory, const QString& Filen,
                               int* position = nullptr) const;

    // One pair of the record read, kept past the scan with its own copy of the texts.
    struct RecordEntry
    {
        QString SrcDirectory, DestDirectory, FileExt;
        bool scanned = false;   // the scan looked at it
        bool unchanged = false; // and found both sides as the conflict was kept
    };
    std::vector<RecordEntry> m_record;
    bool recordEntryRemains(const RecordEntry& entry) const;

    // What the scan saw: the block of the folder pair at hand and how far its lists matched.
    QHash<QString, int> m_blockOfSrcDirectory;
    int m_block = -1;
    qsizetype m_srcAt = 0, m_destAt = 0;
    std::vector<char> m_blockScanned;
    bool m_scanMatches = true;
    bool m_scanned = false;
    int m_leftItem = -1;                  // the record's item of the folder pair at hand
    QHash<QString, bool> m_scannedRecord; // folded keys, and whether the conflict was as kept
    void endBlock();
    bool m_listedFilesDropped = false;
    bool m_listsDropFailed = false;
};

// The run's snapshot: created in the run's preparation, freed at its end.
extern std::unique_ptr<cSnapshot> Snapshot;

// The snapshot file of the open profile: Parameters.ProfileName + ".lst".
QString SnapshotFileName();
// Before a run deletes a file: the snapshot file lists no file any more (DropListedFiles),
// when the run keeps a snapshot (SnapshotKept). Returns whether the deletion may go ahead.
bool SnapshotBeforeDeletion();
// Whether the run keeps a snapshot: the profile or this run synchronises (TouchSrc and
// TouchDest, or ThisTouchSrc and ThisTouchDest), looks its one-sided files up (OrphanModeB
// omLookup) and has been saved. A run in one direction only (a command-line switch) of such a
// profile decides nothing by the snapshot, yet its time becomes the last run's: a snapshot it
// left as it was would list what it deleted, and what was deleted on both sides, and the next
// synchronisation would take such a file, put back with its old time, for one deleted since.
bool SnapshotWanted();
// Whether the run decides its one-sided files by the snapshot: it keeps one and synchronises.
bool SnapshotDecides();
// Whether the run replaces the snapshot (before its first deletion and at its end): it keeps
// one, and decides by it or read a file that records its pairs left different (an older file
// is left as it was by a run in one direction, which cannot tell those pairs).
bool SnapshotKept();

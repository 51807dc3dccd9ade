#include "engine/Snapshot.h"

#include "engine/Candidates.h"
#include "engine/CopyPipeline.h"
#include "engine/DirectoryScan.h"
#include "engine/PairDecisions.h"
#include "engine/RunProgress.h"
#include "foundation/Parameters.h"
#include "foundation/PathServices.h"
#include "foundation/Problems.h"
#include "foundation/RunFileServices.h"
#include "foundation/RunLog.h"
#include "foundation/RunState.h"
#include "foundation/UserInterface.h"
#include "platform/FileSystem.h"
#include "platform/FileTime.h"
#include "platform/FolderIdentity.h"
#include "platform/StampGranularity.h"
#include "platform/TextFile.h"
#include "platform/WinError.h"

#include <QElapsedTimer>
#include <QScopedValueRollback>

#include <algorithm>
#include <climits>
#include <limits>
#include <new>
#include <optional>
#include <vector>

std::unique_ptr<cSnapshot> Snapshot;

namespace {

char16_t asciiFolded(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

// A hash of the text with "A" to "Z" folded, as MySameText compares; no folded copy is built.
size_t foldedHash(const QString& s, size_t seed = 14695981039346656037ULL)
{
    size_t h = seed;
    for (const QChar c : s)
        h = (h ^ asciiFolded(c.unicode())) * 1099511628211ULL;
    return h;
}

// A hash of the exact text, continued from `seed`: a pair's key hashed after its directories
// (pairKeyHash) gives what the key hashed after them as one text would.
size_t exactHash(QStringView s, size_t seed)
{
    size_t h = seed;
    for (const QChar c : s)
        h = (h ^ c.unicode()) * 1099511628211ULL;
    return h;
}

// The hash that the scan's pairs found equal are known by: of the directory pair, then of the key
// in Filen and Ext.
size_t pairHash(const QString& SrcDirectory, const QString& DestDirectory)
{
    return exactHash(DestDirectory, exactHash(u"|", exactHash(SrcDirectory, 14695981039346656037ULL)));
}
size_t pairKeyHash(size_t pair, QStringView Filen, QStringView Ext = {})
{
    return exactHash(Ext, exactHash(Filen, exactHash(u"|", pair)));
}

// A table of texts hashed and compared with ASCII case folded, as MySameText compares, by open
// addressing in one block. An entry is a text told apart by `item` (the directory tables use
// -1) and carries a value; it points at its text, which must stay in place while the table
// lives.
class FoldedTable
{
public:
    void reserve(size_t entries)
    {
        size_t capacity = 16;
        while (capacity < entries + entries / 2 + 1)
            capacity *= 2;
        m_slots.assign(capacity, Slot{});
        m_mask = capacity - 1;
    }

    // Adds the entry unless an equal one is there; returns the value of the one that stays.
    int insert(int item, const QString& text, int value)
    {
        for (size_t i = start(item, text);; i = (i + 1) & m_mask) {
            Slot& slot = m_slots[i];
            if (!slot.text) {
                slot = Slot{&text, item, value};
                return value;
            }
            if (slot.item == item && MySameText(*slot.text, text))
                return slot.value;
        }
    }

    // The value of the equal entry, or -1.
    int find(int item, const QString& text) const
    {
        if (m_slots.empty())
            return -1;
        for (size_t i = start(item, text);; i = (i + 1) & m_mask) {
            const Slot& slot = m_slots[i];
            if (!slot.text)
                return -1;
            if (slot.item == item && MySameText(*slot.text, text))
                return slot.value;
        }
    }

private:
    struct Slot
    {
        const QString* text = nullptr;
        int item = 0;
        int value = 0;
    };

    size_t start(int item, const QString& text) const
    {
        return foldedHash(text, 14695981039346656037ULL ^ (static_cast<size_t>(item) * 0x9E3779B97F4A7C15ULL)) & m_mask;
    }

    std::vector<Slot> m_slots; // at most two thirds full, so a search always meets an empty slot
    size_t m_mask = 0;
};

// Ends what Read and Write show on the main window.
void hideProgress()
{
    RunProgress& progress = RunProgress::instance();
    progress.setProgressVisible(false);
    progress.setProgressPosition(0);
    UserInterface::pumpEvents(true);
}

// Whether the two sides of a pair of the rescan are different versions. The rescan does not read
// the size of the contents of compressed copies: their sizes are not compared.
bool differ(const cParameters& p, const cFileInfo& src, const cFileInfo& dest)
{
    return !SidesEqual(src, dest, !p.DirZlib);
}

// A conflict that the run kept: a double modification it skipped.
bool keptConflict(const cCandidate& c)
{
    return (c.Flags & cfSkip) && (c.Flags & cfDoubleModification);
}

// How the run's scan found the pair of a state of the file read (m_stateSeen, m_keptStateSeen,
// m_carrySeen), from the pair's history: agreeing now (the state is used up: the next file takes
// the one the run leaves the pair in), or on one side only.
constexpr char SeenAgreeing = 1;
constexpr char SeenOnOneSide = 2;

// The states at which pairs agreed that the file read kept and the scan did not find agreeing
// now, by folded directory pair and folded key: the rescan tells which of them agree now (the
// new file has their state from it) and which pairs are still there.
class CarriedStates
{
public:
    // `seen`: how the run's scan found their pairs.
    CarriedStates(const std::vector<cSnapshotFile::KeptState>& states, const std::vector<char>& seen)
        : m_states(states), m_seen(seen), m_replaced(states.size(), 0), m_present(states.size(), 0)
    {
        for (size_t i = 0; i < states.size(); ++i)
            m_byPair[pairText(states[i].SrcDirectory, states[i].DestDirectory)].insert(
                SnapshotFile::foldedText(states[i].FileExt), i);
    }

    // The states of a directory pair, or null: asked once per directory pair.
    const QHash<QString, size_t>* ofPair(const QString& SrcDirectory, const QString& DestDirectory) const
    {
        if (m_byPair.isEmpty())
            return nullptr;
        const auto it = m_byPair.constFind(pairText(SrcDirectory, DestDirectory));
        return it == m_byPair.cend() ? nullptr : &it.value();
    }
    // The rescan found the pair of `key`; with `replaced`, the next file has a newer state for it.
    void found(const QHash<QString, size_t>& pair, const QString& key, bool replaced)
    {
        const auto it = pair.constFind(SnapshotFile::foldedText(key));
        if (it == pair.cend())
            return;
        m_present[*it] = 1;
        if (replaced)
            m_replaced[*it] = 1;
    }
    // Into the file: the states of pairs that do not agree now and are still there.
    void write(SnapshotFile::Writer& file) const
    {
        const cParameters& p = Parameters;
        for (size_t i = 0; i < m_states.size(); ++i) {
            const cSnapshotFile::KeptState& kept = m_states[i];
            if (m_replaced[i])
                continue;
            // A pair the run's scan found on one side that the rescan does not list is gone. One
            // the rescan did not look at (filtered out, in an excluded folder) goes on while one of
            // its sides is there.
            if (!m_present[i] && i < m_seen.size() && m_seen[i] == SeenOnOneSide)
                continue;
            if (!m_present[i] && !FileSystem::fileExists(p.SrcDrive0 + kept.SrcDirectory + kept.FileExt) &&
                !FileSystem::fileExists(p.DestDrive0 + kept.DestDirectory + kept.FileExt))
                continue;
            file.addKeptState(kept.SrcDirectory, kept.DestDirectory, kept.FileExt, kept.State);
        }
    }

private:
    static QString pairText(const QString& SrcDirectory, const QString& DestDirectory)
    {
        return SnapshotFile::foldedText(SnapshotFile::directoryPair(SrcDirectory, DestDirectory));
    }

    const std::vector<cSnapshotFile::KeptState>& m_states;
    const std::vector<char>& m_seen;
    QHash<QString, QHash<QString, size_t>> m_byPair;
    std::vector<char> m_replaced, m_present;
};

// A state of the scan's times in UTC: `utcShift` is what turns the scan's times into UTC
// (UtcFileTime, worked out once for all pairs).
cAgreedState inUtc(cAgreedState state, qint64 utcShift)
{
    state.SrcTime = static_cast<quint64>(static_cast<qint64>(state.SrcTime) + utcShift);
    state.DestTime = static_cast<quint64>(static_cast<qint64>(state.DestTime) + utcShift);
    return state;
}

// `state` with the fingerprints the scan took of its sides (`found`, where it found the pair
// agreeing and it did not change since).
cAgreedState withPrints(cAgreedState state, const cAgreedState* found)
{
    if (found) {
        state.SrcPrint = found->SrcPrint;
        state.DestPrint = found->DestPrint;
    }
    return state;
}

// The state at which the two sides of a pair of the rescan agree, in UTC.
cAgreedState stateOf(const cCandidate& c, qint64 utcShift)
{
    cAgreedState state = inUtc(
        {c.SrcFileInfo.Size, c.SrcFileInfo.LastWriteTime, c.DestFileInfo.Size, c.DestFileInfo.LastWriteTime}, utcShift);
    state.SrcTag = c.SrcFileInfo.ChangeTag;
    state.DestTag = c.DestFileInfo.ChangeTag;
    return state;
}

using FileSystemFacts::StampKeeping;

// How near the moment the run began a stamp may lie, on each side of a directory pair, before a
// save could have left it as it was (the file systems' stamp granularity), that moment, and the
// moment the states are recorded.
struct StampSpans
{
    // The moment of recording where it is still to come (a copy asks before the run has ended):
    // later than any stamp, and far from overflowing as a span is added to it.
    static constexpr quint64 RecordingToCome = std::numeric_limits<quint64>::max() / 2;

    quint64 runStart = 0, recorded = RecordingToCome;
    StampKeeping src, dest;

    // Whether a side of stamp `time` on a file system that keeps stamps as `side` says is not yet
    // sure: a save after the run's look may still get the same stamp.
    //
    // A file system that stamps by this machine's clock: the granule of the stamp had not closed
    // by that clock when the run began. That holds of a stamp ahead of the clock too, however far
    // (put there by `touch -d`, `cp -p`, a disk whose writer's clock runs fast): a save made once
    // the clock reaches its granule gets it again.
    //
    // A file system that may stamp by a clock of its own (a network disk, a stick written by
    // another computer): its clock may be off this one's by anything, so how far ahead a stamp
    // lies tells nothing of when its granule closes. Its stamp lies within the span before the
    // run's start, or later, up to the moment the state is recorded; where the run's copy took the
    // fingerprint of the side's bytes (`printed`) and the file system keeps whole seconds or less,
    // anywhere within a day of the run, either way. The next run reads that side alone once.
    //
    // `soon`: the side was found as its fingerprint says by a run that began so soon after the
    // last one recorded it that a save by the disk's own clock within the granule of its stamp
    // may still come. Where that granule had not closed by this machine's clock either (a disk
    // whose clock runs ahead), the side stays not yet sure as after a copy.
    bool unsure(quint64 time, const StampKeeping& side, bool printed, bool soon = false) const
    {
        constexpr quint64 Day = 24 * 3600 * FileTime::TicksPerSecond;
        const quint64 span = FileSystemFacts::stampSpan(side.granularity, time);
        if (!side.ownClock)
            return time + span >= runStart;
        const bool wide = span >= FileTime::TicksPerSecond && (printed || (soon && time + span >= runStart));
        const quint64 clock = wide ? Day : 0;
        return time + span + clock >= runStart && time <= recorded + span + clock;
    }

    // `state` with its sides marked as not yet sure (unsure); the next run that finds such a side
    // as recorded reads its bytes once before it trusts the state. A fingerprint is kept only for
    // a side so marked; `printed`: the fingerprints it carries were taken by this run's copy.
    cAgreedState marked(cAgreedState state, bool printed = false, bool soon = false) const
    {
        state.Marks &= static_cast<quint8>(~(cAgreedState::SrcUnsure | cAgreedState::DestUnsure));
        if (unsure(state.SrcTime, src, printed && state.SrcPrint.known(), soon && state.SrcPrint.known()))
            state.Marks |= cAgreedState::SrcUnsure;
        else
            state.SrcPrint = {};
        if (unsure(state.DestTime, dest, printed && state.DestPrint.known(), soon && state.DestPrint.known()))
            state.Marks |= cAgreedState::DestUnsure;
        else
            state.DestPrint = {};
        return state;
    }
};

// How the two folders of the directory pair `index` of the scan keep stamps.
std::pair<StampKeeping, StampKeeping> stampKeepingOf(qsizetype index)
{
    const auto [srcFolder, destFolder] = ScannedFolderIdentities(index);
    return {FileSystemFacts::stampKeeping(srcFolder.object.device),
            FileSystemFacts::stampKeeping(destFolder.object.device)};
}

// The stamp spans of the directory pair `index` of the scan, with the moment the run began and the
// one its states are recorded.
StampSpans spansOf(qsizetype index, quint64 runStart, quint64 recorded)
{
    const auto [src, dest] = stampKeepingOf(index);
    return {runStart, recorded, src, dest};
}

// Whether the two sides of a pair of the rescan that look equal hold the same bytes.
cBytes sameBytes(const cParameters& p, qsizetype i, const cCandidate& c)
{
    cUnread unread;
    const cBytes bytes = SameBytes(p.SrcDirectories[i], p.DestDirectories[i], c.Filen + c.Ext, c.SrcFileInfo,
                                   c.DestFileInfo, true, unread);
    if (bytes == cBytes::Failed)
        ReportUnreadForComparison(unread.File, unread.Code);
    return bytes;
}

using CopiedStates = QHash<QString, QHash<QString, cAgreedState>>;

// The states the scan saw of the pairs it found equal, sorted by their hash: those whose hash two
// pairs share are left out (the rescan's state stands for them).
class ScannedStates
{
public:
    using Entry = std::pair<size_t, cScannedEqual>;
    ScannedStates(std::vector<Entry>& entries, const std::vector<cAgreedState>& extras,
                  const std::vector<std::pair<qint64, quint64>>& dests)
        : m_entries(entries), m_extras(extras), m_dests(dests)
    {
        std::sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) { return a.first < b.first; });
        size_t kept = 0;
        for (size_t i = 0; i < m_entries.size();) {
            size_t j = i + 1;
            while (j < m_entries.size() && m_entries[j].first == m_entries[i].first)
                ++j;
            if (j == i + 1)
                m_entries[kept++] = m_entries[i];
            i = j;
        }
        m_entries.resize(kept);
    }
    bool isEmpty() const { return m_entries.empty(); }
    const cScannedEqual* find(size_t key) const
    {
        const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                                         [](const Entry& e, size_t k) { return e.first < k; });
        return it != m_entries.end() && it->first == key ? &it->second : nullptr;
    }
    // The state the scan saw, with the fingerprints and change tags it took.
    cAgreedState stateOf(const cScannedEqual& scan) const
    {
        if (scan.extras > 0)
            return m_extras[scan.extras - 1];
        if (scan.dest < 0)
            return {scan.SrcSize, scan.SrcTime, scan.SrcSize, scan.SrcTime};
        const auto& [size, time] = m_dests[static_cast<size_t>(scan.dest)];
        return {scan.SrcSize, scan.SrcTime, size, time};
    }

private:
    std::vector<Entry>& m_entries;
    const std::vector<cAgreedState>& m_extras;
    const std::vector<std::pair<qint64, quint64>>& m_dests;
};

// Whether a side of a pair the scan found equal changed since the scan saw it (`seen`): the
// rescan's version is another one, or gone. A compressed copy's size on disk is not the size of
// its contents that the scan read: its time tells.
bool changedSinceScan(const cParameters& p, const cCandidate& c, const cAgreedState& seen)
{
    const cFileInfo& src = c.SrcFileInfo;
    const cFileInfo& dest = c.DestFileInfo;
    return !src.Exists() || !dest.Exists() || src.Size != seen.SrcSize || src.LastWriteTime != seen.SrcTime ||
           dest.LastWriteTime != seen.DestTime || (!p.DirZlib && dest.Size != seen.DestSize);
}

// The conflicts the run keeps, by their folded keys (SnapshotFile::conflictKey): `all`, and
// `equal` those whose two sides were equal but for their bytes.
struct KeptConflicts
{
    const QSet<QString>& all;
    const QSet<QString>& equal;
};

// The blocks of the snapshot file from the rescan in Candidates: one block per directory pair
// with at least one key, in the order of SrcDirectories, with the state at which each pair on both
// sides agrees; the kept conflicts that are still conflicts go into the record of them instead,
// each with the state its two sides are kept apart at. A pair the run copied agrees at the state
// of its copy (`copied`), whatever the rescan finds: where its sides are no longer equal (a save
// since the copy), or not both there, that state is kept for it apart, in place of the one carried
// from the file read. Likewise a pair the scan found agreeing agrees at the state the scan saw
// (`scanned`, in the scan's times) where a side changed since; a pair the scan found looking equal
// but not agreeing (a side changed since its state, other bytes, a read that failed) agrees now
// only where the run copied it. Every state made here is marked where its stamps are not yet sure
// (StampSpans). The pairs are bucketed by directory once, so the text costs one pass over them.
class BlockWriter
{
public:
    BlockWriter(SnapshotFile::Writer& file, SnapshotFile::LeftRecord& record, CarriedStates& carried,
                const KeptConflicts& kept, const CopiedStates& copied, const ScannedStates& scanned)
        : m_file(file), m_record(record), m_carried(carried), m_kept(kept), m_copied(copied), m_scanned(scanned)
    {
        const quint64 someTime = 133500000000000000ULL;
        m_utcShift = static_cast<qint64>(UtcFileTime(someTime)) - static_cast<qint64>(someTime);
    }

    void write(quint64 runStart, quint64 recorded)
    {
        const cParameters& p = Parameters;
        const qsizetype directories = std::min(p.SrcDirectories.count(), p.DestDirectories.count());
        std::vector<std::vector<const cCandidate*>> buckets(static_cast<size_t>(directories));
        for (const auto& c : Candidates)
            if (c->Index >= 0 && c->Index < directories)
                buckets[static_cast<size_t>(c->Index)].push_back(c.get());
        for (qsizetype i = 0; i < directories; ++i) {
            const auto& bucket = buckets[static_cast<size_t>(i)];
            if (bucket.empty())
                continue;
            beginFolderPair(i, runStart, recorded);
            for (const cCandidate* c : bucket)
                addPair(*c);
            if (!m_srcKeys.empty() || !m_destKeys.empty())
                m_file.addBlock(*m_srcDirectory, m_srcKeys, *m_destDirectory, m_destKeys, m_states);
        }
    }

private:
    // One pair of the folder pair at hand, with what the run knows of it.
    struct Pair
    {
        const cCandidate& c;
        QString keyText; // made once, and only where a lookup needs it
        bool src = false, dest = false;
        bool different = false;
        const cAgreedState* copy = nullptr;  // the state the run's copy left it in
        const cScannedEqual* scan = nullptr; // what the scan saw of it, where it looked equal
        cAgreedState found;                  // and that as a state
        bool changedSince = false;           // a side changed since the scan saw it
        bool apart = false;                  // the scan found it looking equal but not agreeing
        std::optional<cAgreedState> seen;    // the scan's state of a pair it found agreeing, changed since

        explicit Pair(const cCandidate& candidate) : c(candidate) {}
        const QString& key()
        {
            if (keyText.isEmpty())
                keyText = c.Filen + c.Ext;
            return keyText;
        }
    };

    void beginFolderPair(qsizetype i, quint64 runStart, quint64 recorded)
    {
        const cParameters& p = Parameters;
        m_index = i;
        m_srcDirectory = &p.SrcDirectories[i];
        m_destDirectory = &p.DestDirectories[i];
        m_srcKeys.clear();
        m_destKeys.clear();
        m_states.clear();
        m_spans = spansOf(i, runStart, recorded);
        m_carriedHere = m_carried.ofPair(*m_srcDirectory, *m_destDirectory);
        m_copiedHere = nullptr;
        if (!m_copied.isEmpty()) {
            const auto it = m_copied.constFind(SnapshotFile::directoryPair(*m_srcDirectory, *m_destDirectory));
            m_copiedHere = it == m_copied.cend() ? nullptr : &it.value();
        }
        m_pairHere = m_scanned.isEmpty() ? 0 : pairHash(*m_srcDirectory, *m_destDirectory);
    }

    void addPair(const cCandidate& c)
    {
        const cParameters& p = Parameters;
        Pair pair(c);
        pair.src = c.SrcFileInfo.Exists();
        pair.dest = c.DestFileInfo.Exists();
        pair.different = pair.src && pair.dest && differ(p, c.SrcFileInfo, c.DestFileInfo);
        if (m_copiedHere) {
            const auto it = m_copiedHere->constFind(pair.key());
            pair.copy = it == m_copiedHere->cend() ? nullptr : &it.value();
        }
        // What the scan saw of a pair it found looking equal, where the run did not copy it, and
        // whether a side changed since (a save while the run went on).
        if (!pair.copy && !m_scanned.isEmpty())
            pair.scan = m_scanned.find(pairKeyHash(m_pairHere, c.Filen, c.Ext));
        if (pair.scan)
            pair.found = m_scanned.stateOf(*pair.scan);
        pair.changedSince = pair.scan && changedSinceScan(p, c, pair.found);
        pair.apart = pair.scan && !pair.scan->agreeing;
        // A pair the scan found agreeing, one of whose sides changed since: it agrees at what the
        // scan saw, and the change stays one for the next run.
        if (pair.scan && !pair.apart && pair.changedSince)
            pair.seen = m_spans.marked(inUtc(pair.found, m_utcShift));
        // The state carried for a pair the run copied is older than the copy.
        if (m_carriedHere && pair.copy)
            m_carried.found(*m_carriedHere, pair.key(), true);
        if (stillAConflict(pair)) {
            addConflict(pair);
            return;
        }
        // Two sides that look equal but that the scan did not find agreeing, and the run did not
        // copy: they agree now only where the scan read the same bytes, so the next run judges
        // the pair again by its state.
        if (pair.apart && pair.src && pair.dest)
            pair.different = true;
        if (m_carriedHere && !pair.copy)
            m_carried.found(*m_carriedHere, pair.key(), pair.src && pair.dest && !pair.different);
        // Two other versions that the run left different (a copy that failed, a change the user
        // skipped once, a save since the copy) were never one file on both sides: listed on
        // neither, the next run decides them by the state at which they last agreed, and a
        // deletion of one version since copies the other across instead of deleting it too.
        if (pair.different) {
            keepCopy(pair, true);
            return;
        }
        cAgreedState state;
        if (pair.src && pair.dest && !agreedState(pair, state)) {
            keptApartByPrints(pair);
            return;
        }
        if (pair.src) {
            m_srcKeys.push_back({c.Filen, c.Ext});
            m_states.push_back(state);
        }
        if (pair.dest)
            m_destKeys.push_back({c.Filen, c.Ext});
        if (pair.src != pair.dest)
            keepCopy(pair, true);
    }

    // The state at which the two sides of a pair listed on both now agree, into `state`. Returns
    // false where the fingerprints its writing takes show that the two sides hold other bytes.
    bool agreedState(const Pair& pair, cAgreedState& state) const
    {
        if (pair.copy) {
            state = m_spans.marked(*pair.copy, true);
            return true;
        }
        if (pair.seen) {
            state = *pair.seen;
            return true;
        }
        state = m_spans.marked(withPrints(stateOf(pair.c, m_utcShift), pair.scan ? &pair.found : nullptr), false,
                               pair.scan && pair.scan->soonAfterItsPrint);
        return agreeByLatePrints(pair, *m_srcDirectory, *m_destDirectory, state);
    }

    // A side the state marks that the run read no fingerprint of (a first run, or two sides found
    // equal without a read, such as copies stamped ahead of the clock) has its bytes read now, as
    // the rescan found them: the next run then reads that side alone, and the other side's edit
    // or deletion goes across rather than being taken for a conflict.
    //
    // Such a fingerprint stands for the bytes both sides share only where the other side is seen
    // to hold them too: two versions of one size and stamp that the run never compared may differ,
    // and a side may be saved again within its stamp between the rescan and this read. Where
    // copies can be compared byte by byte, the other side's fingerprint is taken too, as the run's
    // reads left it, else read now even where the state does not mark that side. Returns whether
    // the two sides agree: false where their fingerprints differ.
    //
    // A read that fails is said and counted as a failed read of a comparison, and the state marks
    // both sides without a fingerprint: the next run compares the two sides. Each side is read at
    // most once, and none after a read has failed.
    static bool agreeByLatePrints(const Pair& pair, const QString& srcDirectory, const QString& destDirectory,
                                  cAgreedState& state)
    {
        const bool srcMissing = (state.Marks & cAgreedState::SrcUnsure) && !state.SrcPrint.known();
        const bool destMissing = (state.Marks & cAgreedState::DestUnsure) && !state.DestPrint.known();
        if (!srcMissing && !destMissing)
            return true;
        const cParameters& p = Parameters;
        const bool comparable = BytesComparable();
        bool failed = false;
        // The fingerprint of a side: kept by the state, else (where it is wanted) as the scan's
        // reads took it, else read now.
        const auto printOf = [&](const cFingerprint& kept, bool missing, const cFingerprint& scanned,
                                 const QString& drive, const QString& directory) {
            if (kept.known() || failed || (!missing && !comparable))
                return kept;
            if (!missing && scanned.known())
                return scanned;
            const QString file = drive + directory + pair.c.Filen + pair.c.Ext;
            cFingerprint print;
            const quint32 rc = FingerprintFile(file, print);
            if (rc != 0) {
                if (rc != CopyStopped)
                    ReportUnreadForComparison(file, rc);
                failed = true;
                return cFingerprint();
            }
            return print;
        };
        const cFingerprint srcPrint =
            printOf(state.SrcPrint, srcMissing, pair.found.SrcPrint, p.SrcDrive0, srcDirectory);
        const cFingerprint destPrint =
            printOf(state.DestPrint, destMissing, pair.found.DestPrint, p.DestDrive0, destDirectory);
        if (failed) {
            // Neither side was seen to hold the other's bytes: both are marked without a
            // fingerprint, so the next run compares the two as it compares versions that never
            // agreed, and other bytes are kept apart whichever side the state marked.
            state.SrcPrint = state.DestPrint = {};
            state.Marks |= cAgreedState::SrcUnsure | cAgreedState::DestUnsure;
            return true;
        }
        if (srcMissing)
            state.SrcPrint = srcPrint;
        if (destMissing)
            state.DestPrint = destPrint;
        return !comparable || srcPrint == destPrint;
    }

    bool keptConflict(Pair& pair, const QSet<QString>& set)
    {
        return !set.isEmpty() && set.contains(SnapshotFile::conflictKey(*m_srcDirectory, *m_destDirectory, pair.key()));
    }

    // A conflict the run kept (a double modification skipped) stays one until its two sides are
    // equal again or the user decides it: recorded apart, the next run knows it for a conflict
    // even when one version was edited or deleted since. Two versions of the same size and time
    // stay one while their bytes differ: as the scan found them, where neither changed since, else
    // as read now.
    bool stillAConflict(Pair& pair)
    {
        if ((pair.different || pair.src != pair.dest) && keptConflict(pair, m_kept.all))
            return true;
        if (!pair.src || !pair.dest || pair.different || !keptConflict(pair, m_kept.equal))
            return false;
        if (pair.apart && !pair.changedSince)
            return true;
        return sameBytes(Parameters, m_index, pair.c) != cBytes::Same;
    }

    void addConflict(Pair& pair)
    {
        m_record.add(*m_srcDirectory, *m_destDirectory, pair.key());
        if (pair.src && pair.dest && !pair.copy) {
            // The two sides as the conflict is kept, so that the next run need read neither while
            // neither changes; it takes the place of the state carried.
            cAgreedState sides =
                pair.apart && !pair.changedSince ? inUtc(pair.found, m_utcShift) : stateOf(pair.c, m_utcShift);
            sides.Marks = cAgreedState::KeptApart;
            m_file.addKeptState(*m_srcDirectory, *m_destDirectory, pair.key(), m_spans.marked(sides));
            if (m_carriedHere)
                m_carried.found(*m_carriedHere, pair.key(), true);
        } else if (m_carriedHere && !pair.copy) {
            m_carried.found(*m_carriedHere, pair.key(), false);
        }
        keepCopy(pair, false);
    }

    // Two sides of one size and stamp that the run took for one version, whose fingerprints taken
    // as the state is written differ: other versions, never agreed (or one saved again since the
    // rescan). They are kept apart as a conflict is, so that the next run lists them as one and
    // neither is written over the other, and the log says so as it says a conflict the run
    // skipped.
    void keptApartByPrints(Pair& pair)
    {
        const cParameters& p = Parameters;
        const cFileInfo& src = pair.c.SrcFileInfo;
        const cFileInfo& dest = pair.c.DestFileInfo;
        cValues values;
        SetSideLogValues(values, 1, p.SrcDrive0 + *m_srcDirectory + pair.key(), src.Size, src.LastWriteTime);
        SetSideLogValues(values, 5, p.DestDrive0 + *m_destDirectory + pair.key(), dest.Size, dest.LastWriteTime);
        MyLog.Write(QStringLiteral("FILESKIPPED"), values);
        ++cSkip;
        addConflict(pair);
    }

    // The state of the copy, where the pair is not listed on both sides as equal; with `orSeen`,
    // that of the scan for a pair it found agreeing.
    void keepCopy(Pair& pair, bool orSeen)
    {
        if (pair.copy)
            m_file.addKeptState(*m_srcDirectory, *m_destDirectory, pair.key(), m_spans.marked(*pair.copy, true));
        else if (orSeen && pair.seen)
            m_file.addKeptState(*m_srcDirectory, *m_destDirectory, pair.key(), *pair.seen);
    }

    SnapshotFile::Writer& m_file;
    SnapshotFile::LeftRecord& m_record;
    CarriedStates& m_carried;
    const KeptConflicts& m_kept;
    const CopiedStates& m_copied;
    const ScannedStates& m_scanned;
    qint64 m_utcShift = 0; // what turns the scan's times into UTC (UtcFileTime), once for all pairs

    // The folder pair at hand.
    qsizetype m_index = 0;
    const QString* m_srcDirectory = nullptr;
    const QString* m_destDirectory = nullptr;
    StampSpans m_spans;
    const QHash<QString, size_t>* m_carriedHere = nullptr;
    const QHash<QString, cAgreedState>* m_copiedHere = nullptr;
    size_t m_pairHere = 0;
    std::vector<SnapshotFile::KeyPieces> m_srcKeys, m_destKeys;
    std::vector<cAgreedState> m_states;
};

// The identity of every folder pair of the rescan, so that the next run can tell whether its
// folders are still these.
void addIdentities(SnapshotFile::Writer& file)
{
    const cParameters& p = Parameters;
    const qsizetype directories = std::min(p.SrcDirectories.count(), p.DestDirectories.count());
    file.beginIdentities(directories);
    for (qsizetype i = 0; i < directories; ++i) {
        const auto [src, dest] = ScannedFolderIdentities(i);
        if (src.known() || dest.known())
            file.addIdentities(p.SrcDirectories[i], src, p.DestDirectories[i], dest);
    }
}

// How many characters the blocks of the rescan in Candidates take, about.
qsizetype blocksRoom()
{
    qsizetype keyChars = 0;
    for (const auto& c : Candidates)
        keyChars += c->Filen.size() + c->Ext.size() + 2;
    // Each pair is written once or twice.
    return 2 * keyChars;
}

// The read's progress on the main window; fStop ends it.
class ReadProgress final : public cSnapshotReadProgress
{
public:
    void begin(qint64 blocks) override
    {
        RunProgress::instance().setProgressRange(0, static_cast<int>(std::min<qint64>(blocks, INT_MAX)));
    }
    void beforeBlock() override { UserInterface::pumpEvents(false); }
    void afterBlock(qint64 read) override
    {
        RunProgress::instance().setProgressPosition(static_cast<int>(std::min<qint64>(read, INT_MAX)));
    }
    bool stopped() const override { return fStop; }
};

} // namespace

// --- the lookup tables ----------------------------------------------------------------------

struct cSnapshot::SideIndex
{
    // The text that tells each item's directory apart, in item order.
    std::vector<QString> directoryTexts;
    // The first item of each directory.
    FoldedTable directories;
    // Every key of every item.
    FoldedTable names;
};

cSnapshot::cSnapshot()
{
    // The moment the run begins, before it looks at any file: a stamp older than it by more than
    // its file system's granularity cannot hide a save made after any look of this run.
    m_runStart = FileTime::now();
}

cSnapshot::~cSnapshot()
{
    if (SnapshotLookup == this)
        SnapshotLookup = nullptr;
    if (SnapshotRecord == this)
        SnapshotRecord = nullptr;
}

template <class Item, class DirectoryOf>
const cSnapshot::SideIndex& cSnapshot::index(const cEraseList<Item>& items, DirectoryOf directoryOf,
                                             std::unique_ptr<SideIndex>& cache) const
{
    if (cache)
        return *cache;
    cache = std::make_unique<SideIndex>();
    SideIndex& tables = *cache;
    size_t keys = 0;
    tables.directoryTexts.reserve(static_cast<size_t>(items.Count()));
    for (const auto& item : items) {
        keys += static_cast<size_t>(item->FileExt.count());
        tables.directoryTexts.push_back(directoryOf(*item));
    }
    tables.directories.reserve(tables.directoryTexts.size());
    tables.names.reserve(keys);
    for (int i = 0; i < items.Count(); ++i) {
        // Only the first item of a directory is ever asked; a later one adds nothing.
        if (tables.directories.insert(-1, tables.directoryTexts[static_cast<size_t>(i)], i) != i)
            continue;
        for (const auto& key : items[i]->FileExt.items())
            tables.names.insert(i, key.text, static_cast<int>(&key - items[i]->FileExt.items().constData()));
    }
    return tables;
}

bool cSnapshot::existedBefore(const cEraseList<cSnapItem>& side, std::unique_ptr<SideIndex>& cache,
                              const QString& Directory, const QString& Filen) const
{
    const SideIndex& tables = index(
        side, [](const cSnapItem& item) { return item.Directory; }, cache);
    const int dir = tables.directories.find(-1, Directory);
    return dir >= 0 && tables.names.find(dir, Filen) >= 0;
}

bool cSnapshot::FwExistedBefore(const QString& DestDirectory, const QString& Filen) const
{
    return existedBefore(Dest, m_destIndex, DestDirectory, Filen);
}

bool cSnapshot::BwExistedBefore(const QString& SrcDirectory, const QString& Filen) const
{
    return existedBefore(Src, m_srcIndex, SrcDirectory, Filen);
}

bool cSnapshot::knownOnNeitherSide(const QString& SrcDirectory, const QString& DestDirectory,
                                   const QString& Filen) const
{
    const auto directoryOf = [](const cSnapItem& item) { return item.Directory; };
    const SideIndex& src = index(Src, directoryOf, m_srcIndex);
    const SideIndex& dest = index(Dest, directoryOf, m_destIndex);
    const int s = src.directories.find(-1, SrcDirectory);
    const int d = dest.directories.find(-1, DestDirectory);
    return s >= 0 && d >= 0 && src.names.find(s, Filen) < 0 && dest.names.find(d, Filen) < 0;
}

bool cSnapshot::KnowsPair(const QString& SrcDirectory, const QString& DestDirectory, const QString& Filen) const
{
    if (BwExistedBefore(SrcDirectory, Filen) || FwExistedBefore(DestDirectory, Filen) ||
        keptState(SrcDirectory, DestDirectory, Filen))
        return true;
    if (Left.IsEmpty())
        return false;
    const SideIndex& tables = index(
        Left, [](const cLeftItem& item) { return SnapshotFile::directoryPair(item.SrcDirectory, item.DestDirectory); },
        m_leftIndex);
    const int item = tables.directories.find(-1, SnapshotFile::directoryPair(SrcDirectory, DestDirectory));
    return item >= 0 && tables.names.find(item, Filen) >= 0;
}

namespace {

// The drive with the topmost directory of a side's list, which names that side in the log.
QString topmostFolder(const cEraseList<cSnapItem>& side, const QString& drive)
{
    const QString* top = nullptr;
    for (const auto& item : side)
        if (!top || item->Directory.size() < top->size())
            top = &item->Directory;
    return drive + (top ? *top : QStringLiteral("\\"));
}

} // namespace

bool cSnapshot::anyFileRemains(const cEraseList<cSnapItem>& side, const QString& drive,
                               const cEraseList<cSnapItem>& other, const QString& otherDrive,
                               std::optional<bool>& cache) const
{
    if (cache)
        return *cache;
    // Mostly the first file asked is there. Only a side that lost every file costs one call
    // per listed folder and file.
    bool listed = false;
    for (const auto& item : side) {
        if (item->FileExt.count() == 0)
            continue;
        listed = true;
        const QString folder = drive + item->Directory;
        if (!FileSystem::directoryExists(folder))
            continue;
        for (const auto& key : item->FileExt.items())
            if (FileSystem::fileExists(folder + key.text)) {
                cache = true;
                return true;
            }
    }
    cache = !listed;
    if (!listed)
        return true;
    MyLog.Write(QStringLiteral("GENERALERROR"),
                {QStringLiteral("None of the files that the snapshot lists in \"%1\" is there any more (an empty or "
                                "missing drive or folder), so the snapshot deletes no file in \"%2\" in this run")
                     .arg(topmostFolder(side, drive), topmostFolder(other, otherDrive))});
    ++cError;
    return false;
}

bool cSnapshot::AnyDestFileRemains() const
{
    const cParameters& p = Parameters;
    return anyFileRemains(Dest, p.DestDrive0, Src, p.SrcDrive0, m_anyDestRemains);
}

bool cSnapshot::AnySrcFileRemains() const
{
    const cParameters& p = Parameters;
    return anyFileRemains(Src, p.SrcDrive0, Dest, p.DestDrive0, m_anySrcRemains);
}

bool cSnapshot::sameFolder(const FolderIdentities& recorded, const QString& drive, const QString& Directory,
                           const FolderIdentity& now, bool whole, const cFolderPair& pair) const
{
    if (!now.known())
        return true;
    const FolderIdentity* const recordedThen = recorded.find(Directory);
    if (!recordedThen)
        return true;
    const QString verdictKey = (&recorded == &SrcFolders ? u'S' : u'D') + QString(whole ? u'w' : u'd') + Directory;
    if (const auto known = m_folderVerdicts.constFind(verdictKey); known != m_folderVerdicts.cend())
        return known.value();
    const FolderIdentity& then = *recordedThen;
    const QString folder = drive + Directory;
    const bool same = whole ? FolderIdentity::sameFolder(then, now) : FolderIdentity::sameFileSystem(then, now);
    m_folderVerdicts.insert(verdictKey, same);
    if (same)
        return true;
    const cParameters& p = Parameters;
    const QString withheld = QStringLiteral("so the snapshot deletes no file in \"%1\" or \"%2\" in this run")
                                 .arg(p.SrcDrive0 + pair.SrcDirectory, p.DestDrive0 + pair.DestDirectory);
    MyLog.Write(QStringLiteral("GENERALERROR"),
                {whole ? QStringLiteral("\"%1\" is not the folder that the snapshot of the last run describes (the "
                                        "drive or the folder leads to another one now), %2")
                             .arg(folder, withheld)
                       : QStringLiteral("\"%1\" lies on another device than when the snapshot of the last run "
                                        "listed it (a disk mounted there is gone, or another one is), %2")
                             .arg(folder, withheld)});
    ++cError;
    return false;
}

bool cSnapshot::FoldersAsDescribed(const cFolderPair& searchFolders, const cFolderPair& folders) const
{
    if (SrcFolders.isEmpty() && DestFolders.isEmpty())
        return true;
    const cParameters& p = Parameters;
    // A folder gone is judged as lying on the device of the folder that stands for it.
    const auto goneAsDescribed = [&](bool src) {
        const QString& gone = src ? folders.SrcGone : folders.DestGone;
        if (gone.isEmpty())
            return true;
        cFolderPair pair = folders;
        (src ? pair.SrcDirectory : pair.DestDirectory) = gone;
        return src ? sameFolder(SrcFolders, p.SrcDrive0, gone, folders.Src, false, pair)
                   : sameFolder(DestFolders, p.DestDrive0, gone, folders.Dest, false, pair);
    };
    return sameFolder(SrcFolders, p.SrcDrive0, searchFolders.SrcDirectory, searchFolders.Src, true, searchFolders) &&
           sameFolder(DestFolders, p.DestDrive0, searchFolders.DestDirectory, searchFolders.Dest, true,
                      searchFolders) &&
           sameFolder(SrcFolders, p.SrcDrive0, folders.SrcDirectory, folders.Src, false, folders) &&
           sameFolder(DestFolders, p.DestDrive0, folders.DestDirectory, folders.Dest, false, folders) &&
           goneAsDescribed(true) && goneAsDescribed(false);
}

void cSnapshot::forgetIndexes()
{
    m_srcIndex.reset();
    m_destIndex.reset();
    m_leftIndex.reset();
    m_anySrcRemains.reset();
    m_anyDestRemains.reset();
    m_folderVerdicts.clear();
}

void cSnapshot::Clear()
{
    if (SnapshotLookup == this)
        SnapshotLookup = nullptr;
    if (SnapshotRecord == this)
        SnapshotRecord = nullptr;
    forgetLists();
}

void cSnapshot::forgetLists()
{
    forgetIndexes();
    // The lists go: nothing may point into them any more.
    m_blockOfSrcDirectory.clear();
    m_block = m_leftItem = -1;
    m_keptStateOf.clear();
    m_keptStatePairs.clear();
    m_keptStateSeen.clear();
    m_stateSeen.clear();
    m_keptStatesHere = false;
    ClearFile();
}

namespace {

// Calls `f(directory index, pair)` for each conflict of Candidates that the run kept.
// A snapshot written (`rc` 0) whose folder could not be flushed after the rename: the new file is
// in place, but its name may not survive a crash of the system. An error of the run.
void reportFolderNotFlushed(const QString& FileName, quint32 rc, quint32 folderFlushCode)
{
    if (rc != 0 || folderFlushCode == 0)
        return;
    MyLog.Write(QStringLiteral("GENERALERROR"),
                {QStringLiteral("The snapshot \"%1\" was written, but its folder could not be flushed to the disk (%2)")
                     .arg(FileName, GetErrorMessage(folderFlushCode))});
    ++cError;
}

template <class F>
void forEachKeptConflict(F f)
{
    const cParameters& p = Parameters;
    const qsizetype directories = std::min(p.SrcDirectories.count(), p.DestDirectories.count());
    for (const auto& c : Candidates)
        if (keptConflict(*c) && c->Index >= 0 && c->Index < directories)
            f(c->Index, *c);
}

} // namespace

void cSnapshot::NoteKeptConflicts()
{
    const cParameters& p = Parameters;
    m_keptConflicts.clear();
    m_keptEqualConflicts.clear();
    // Whether the run did nothing but keep conflicts that were kept as they are now.
    const qsizetype directories = std::min(p.SrcDirectories.count(), p.DestDirectories.count());
    std::sort(m_unchangedConflicts.begin(), m_unchangedConflicts.end());
    m_onlyUnchangedConflicts =
        !Candidates.IsEmpty() && std::all_of(Candidates.begin(), Candidates.end(), [&](const auto& c) {
            return keptConflict(*c) && c->Index >= 0 && c->Index < directories &&
                   std::binary_search(m_unchangedConflicts.begin(), m_unchangedConflicts.end(),
                                      pairKeyHash(pairHash(p.SrcDirectories[c->Index], p.DestDirectories[c->Index]),
                                                  c->Filen, c->Ext));
        });
    forEachKeptConflict([&](qint32 i, const cCandidate& c) {
        QString key = SnapshotFile::conflictKey(p.SrcDirectories[i], p.DestDirectories[i], c.Filen + c.Ext);
        if (c.SrcFileInfo.Exists() && c.DestFileInfo.Exists() && !differ(p, c.SrcFileInfo, c.DestFileInfo))
            m_keptEqualConflicts.insert(key);
        m_keptConflicts.insert(std::move(key));
    });
}

void cSnapshot::NoteCopy(const cCandidate& c, const cAgreedState& state)
{
    const cParameters& p = Parameters;
    if (c.Index < 0 || c.Index >= p.SrcDirectories.count() || c.Index >= p.DestDirectories.count())
        return;
    QHash<QString, cAgreedState>& pairs =
        m_copied[SnapshotFile::directoryPair(p.SrcDirectories[c.Index], p.DestDirectories[c.Index])];
    pairs.insert(c.Filen + c.Ext, state);
}

const std::pair<StampKeeping, StampKeeping>& cSnapshot::keepingOf(qsizetype index) const
{
    // A directory pair the scan did not record (none: -1) is as unknown folders are.
    const auto at = static_cast<size_t>(std::max<qsizetype>(index, -1) + 1);
    if (at >= m_keeping.size())
        m_keeping.resize(at + 1);
    auto& keeping = m_keeping[at];
    if (!keeping)
        keeping = stampKeepingOf(index);
    return *keeping;
}

bool cSnapshot::PrintsWanted(const cCandidate& c, quint64 fromTime, bool forward) const
{
    const cParameters& p = Parameters;
    if (c.Index < 0 || c.Index >= p.SrcDirectories.count() || c.Index >= p.DestDirectories.count())
        return false;
    const auto& [src, dest] = keepingOf(c.Index);
    // The source keeps its stamp; the new file holds it as its own file system keeps stamps, which
    // may cut it: each side is asked with every stamp it may hold, as the states will be marked by
    // them.
    // The moment the states are recorded is still to come.
    const StampSpans spans{m_runStart, StampSpans::RecordingToCome, src, dest};
    const quint64 time = UtcFileTime(fromTime);
    const StampKeeping& from = forward ? src : dest;
    const StampKeeping& to = forward ? dest : src;
    if (spans.unsure(time, from, true))
        return true;
    const auto held = to.held(time);
    return std::any_of(held.begin(), held.end(), [&](quint64 stamp) { return spans.unsure(stamp, to, true); });
}

void cSnapshot::ForgetCopy(const cCandidate& c)
{
    const cParameters& p = Parameters;
    if (c.Index < 0 || c.Index >= p.SrcDirectories.count() || c.Index >= p.DestDirectories.count())
        return;
    const auto it = m_copied.find(SnapshotFile::directoryPair(p.SrcDirectories[c.Index], p.DestDirectories[c.Index]));
    if (it != m_copied.end())
        it->remove(c.Filen + c.Ext);
}

// --- what the scan saw ----------------------------------------------------------------------

void cSnapshot::ScanFolderPair(const QString& SrcDirectory, const QString& DestDirectory, qsizetype Index)
{
    endBlock();
    if (!m_scanned) {
        m_scanned = true;
        m_keptStateSeen.assign(KeptStates.size(), 0);
        m_stateSeen.assign(AgreedStateCount(), 0);
        for (const KeptState& kept : KeptStates)
            m_keptStatePairs.insert(
                SnapshotFile::foldedText(SnapshotFile::directoryPair(kept.SrcDirectory, kept.DestDirectory)));
        m_blockScanned.assign(static_cast<size_t>(Src.Count()), 0);
        m_blockOfSrcDirectory.reserve(Src.Count());
        // The first block of a directory counts, as for the lookups.
        for (int i = Src.Count() - 1; i >= 0; --i)
            m_blockOfSrcDirectory.insert(Src[i]->Directory, i);
    }
    const auto it = m_blockOfSrcDirectory.constFind(SrcDirectory);
    m_block =
        it != m_blockOfSrcDirectory.cend() && *it < Dest.Count() && Dest[*it]->Directory == DestDirectory ? *it : -1;
    m_srcAt = m_destAt = m_stateAt = 0;
    m_leftItem = -1;
    m_scannedSrcDirectory = SrcDirectory;
    m_scannedDestDirectory = DestDirectory;
    m_scannedPairHash = pairHash(SrcDirectory, DestDirectory);
    m_scannedIndex = Index;
    m_keptStatesHere =
        !m_keptStatePairs.isEmpty() &&
        m_keptStatePairs.contains(SnapshotFile::foldedText(SnapshotFile::directoryPair(SrcDirectory, DestDirectory)));
    if (!Left.IsEmpty()) {
        const SideIndex& tables = index(
            Left,
            [](const cLeftItem& item) { return SnapshotFile::directoryPair(item.SrcDirectory, item.DestDirectory); },
            m_leftIndex);
        m_leftItem = tables.directories.find(-1, SnapshotFile::directoryPair(SrcDirectory, DestDirectory));
    }
}

int cSnapshot::stateIndex(int block, const QString& Filen, qsizetype& at) const
{
    // Mostly the next key of the block's source list: the file lists pairs in the scan's order.
    const TMyStringList& keys = Src[block]->FileExt;
    if (at < keys.count() && keys[at] == Filen)
        return static_cast<int>(at++);
    const SideIndex& tables = index(
        Src, [](const cSnapItem& item) { return item.Directory; }, m_srcIndex);
    const int k = tables.names.find(block, Filen);
    if (k >= 0)
        at = k + 1;
    return k;
}

const cSnapshotFile::KeptState* cSnapshot::keptState(const QString& SrcDirectory, const QString& DestDirectory,
                                                     const QString& Filen, int* position) const
{
    if (KeptStates.empty())
        return nullptr;
    if (m_keptStateOf.isEmpty())
        for (size_t i = 0; i < KeptStates.size(); ++i) {
            const KeptState& kept = KeptStates[i];
            m_keptStateOf.insert(SnapshotFile::conflictKey(kept.SrcDirectory, kept.DestDirectory, kept.FileExt),
                                 static_cast<int>(i));
        }
    const auto it = m_keptStateOf.constFind(SnapshotFile::conflictKey(SrcDirectory, DestDirectory, Filen));
    if (it == m_keptStateOf.cend())
        return nullptr;
    if (position)
        *position = *it;
    return &KeptStates[static_cast<size_t>(*it)];
}

cPairRecord cSnapshot::ScanPair(const QString& Filen, const cFileInfo* src, const cFileInfo* dest)
{
    const bool decides = SnapshotLookup == this;
    cPairRecord record;
    record.StatesKept = KeepsStates;
    // A file without the record of kept conflicts counts the pairs it lists in neither folder as
    // such, where both sides are there and differ; only a run that decides by the snapshot counts
    // the record's conflicts it looked at.
    if (WithoutRecord) {
        record.KeptConflict = src && dest && !SidesEqual(*src, *dest) &&
                              knownOnNeitherSide(m_scannedSrcDirectory, m_scannedDestDirectory, Filen);
    } else if (m_leftItem >= 0 && m_leftIndex->names.find(m_leftItem, Filen) >= 0) {
        record.KeptConflict = true;
        record.InRecord = decides;
    }
    // The state at which the pair agreed, or at which the last run kept it apart; looked at here
    // and used up only once the pair is judged (PairJudged).
    std::optional<cAgreedState> state;
    if (m_block >= 0 && AnyAgreedState()) {
        record.StateAt = StateAt(m_block, stateIndex(m_block, Filen, m_stateAt));
        if (record.StateAt >= 0)
            state = AgreedState(record.StateAt);
    }
    int kept = -1;
    if (!state && m_keptStatesHere && keptState(m_scannedSrcDirectory, m_scannedDestDirectory, Filen, &kept)) {
        state = KeptStates[static_cast<size_t>(kept)].State;
        record.KeptAt = kept;
    }
    if (!state && StatesDamaged && (!src || !dest) && BwExistedBefore(m_scannedSrcDirectory, Filen) &&
        FwExistedBefore(m_scannedDestDirectory, Filen)) {
        // A whole record keeps a state for every pair listed on both sides: this one's was lost
        // with the damage, and the last run's time judges the pair, as with an older file.
        record.StatesKept = false;
    }
    if (state) {
        record.State = *state;
        record.LeftUnread = sidesLeftUnread(record.State);
        if (!state->agreed())
            record.ChangeTagsTell = changeTagsTell();
    } else if (src && dest && KeepsStates)
        record.NeverAgreed = neverAgreed(Filen);
    // A side missing now whose pair the file lists on it, or whose two sides agreed at a state
    // the file keeps (a run that left the pair out dropped it from the lists), was deleted since.
    // A file cut before a run's deletions (it lists no file and describes no folder) keeps states
    // of pairs that run may have deleted on both sides: a file back from the recycle bin is no
    // deletion there.
    const bool agreed = state && state->agreed() && !(SrcFolders.isEmpty() && DestFolders.isEmpty());
    if (decides && src && !dest)
        record.ListedWhereMissing = agreed || FwExistedBefore(m_scannedDestDirectory, Filen);
    else if (decides && dest && !src)
        record.ListedWhereMissing = agreed || BwExistedBefore(m_scannedSrcDirectory, Filen);
    return record;
}

quint8 cSnapshot::sidesLeftUnread(const cAgreedState& state) const
{
    constexpr quint8 Unsure = cAgreedState::SrcUnsure | cAgreedState::DestUnsure;
    if (!state.agreed() || !(state.Marks & Unsure))
        return 0;
    // A clock that reads earlier than the moment the file read recorded its states was set back
    // since (a time server's step, a clock set by hand): a save made after the recording may have
    // been stamped by the clock before it went back, so a stamp ahead of it now tells nothing.
    // Without that moment nothing is known of the clock since.
    if (RecordedAt == 0 || m_runStart < RecordedAt)
        return 0;
    const auto& [src, dest] = keepingOf(m_scannedIndex);
    // The clock is read after the listing that found the pair: no save the listing saw was made
    // later.
    const auto leftUnread = [this](quint64 time, const cFingerprint& print, const StampKeeping& side) {
        if (!print.known() || side.ownClock)
            return false;
        const quint64 now = FileTime::now();
        return time > now && now >= RecordedAt;
    };
    quint8 sides = 0;
    if ((state.Marks & cAgreedState::SrcUnsure) && leftUnread(state.SrcTime, state.SrcPrint, src))
        sides |= cAgreedState::SrcUnsure;
    if ((state.Marks & cAgreedState::DestUnsure) && leftUnread(state.DestTime, state.DestPrint, dest))
        sides |= cAgreedState::DestUnsure;
    return sides;
}

bool cSnapshot::changeTagsTell() const
{
    const auto& [src, dest] = keepingOf(m_scannedIndex);
    return !src.ownClock && !dest.ownClock;
}

void cSnapshot::PairJudged(const QString& Filen, const cFileInfo* src, const cFileInfo* dest, const cPairRecord& Record,
                           const cPairHistory& History)
{
    // The scan has read the size of the contents of compressed copies.
    const bool equal = src && dest && SidesEqual(*src, *dest);
    // Two sides that look equal agree now unless a side changed since their state and their bytes
    // differ, or could not be read.
    const bool agreeing = equal && History.Bytes != cBytes::Failed &&
                          (History.Since == cSince::Neither || History.Since == cSince::Unknown);
    if (equal)
        noteScannedEqual(Filen, *src, *dest, agreeing, Record, History);
    // A conflict whose bytes could not be read is left as the file keeps it.
    if (Record.InRecord && History.Bytes != cBytes::Failed) {
        const cLeftItem& item = *Left[m_leftItem];
        m_scannedRecord.insert(SnapshotFile::conflictKey(item.SrcDirectory, item.DestDirectory, Filen),
                               History.ConflictUnchanged);
    }
    if (History.ConflictUnchanged) {
        // Listed on neither side, and recorded as it is: the file read still describes it.
        m_unchangedConflicts.push_back(pairKeyHash(m_scannedPairHash, Filen));
        return;
    }
    const bool hasState = Record.StateAt >= 0 || Record.KeptAt >= 0;
    if (hasState) {
        char& seen = Record.StateAt >= 0 ? m_stateSeen[static_cast<size_t>(Record.StateAt)]
                                         : m_keptStateSeen[static_cast<size_t>(Record.KeptAt)];
        if (agreeing)
            seen = SeenAgreeing;
        else if (!src || !dest)
            seen = SeenOnOneSide;
        // The next file records a new state for a pair whose sides look equal but are not as
        // recorded, or were settled by their bytes.
        if (equal &&
            (!agreeing || History.Bytes != cBytes::NotRead || History.SrcPrint.known() || History.DestPrint.known()))
            m_scanMatches = false;
    } else if (equal) {
        m_scanMatches = false;
    }
    if (m_scanMatches && !listedInOrder(Filen, src != nullptr, dest != nullptr))
        m_scanMatches = false;
}

void cSnapshot::noteScannedEqual(const QString& Filen, const cFileInfo& src, const cFileInfo& dest, bool agreeing,
                                 const cPairRecord& Record, const cPairHistory& History)
{
    cScannedEqual seen;
    seen.SrcSize = src.Size;
    seen.SrcTime = src.LastWriteTime;
    seen.agreeing = agreeing;
    // The fingerprints the scan took of the sides it read; a side it left unread (sidesLeftUnread),
    // found as its state says, keeps the one its state holds.
    cFingerprint srcPrint = History.SrcPrint, destPrint = History.DestPrint;
    if (agreeing && History.Since == cSince::Neither && History.Bytes == cBytes::NotRead) {
        if (!srcPrint.known() && (Record.LeftUnread & cAgreedState::SrcUnsure))
            srcPrint = Record.State.SrcPrint;
        if (!destPrint.known() && (Record.LeftUnread & cAgreedState::DestUnsure))
            destPrint = Record.State.DestPrint;
    }
    // What the few pairs need besides: the change tags of a pair that may be kept apart, the
    // fingerprints of its sides.
    const bool printed = agreeing && (srcPrint.known() || destPrint.known());
    cAgreedState state{src.Size, src.LastWriteTime, dest.Size, dest.LastWriteTime};
    if (!agreeing || printed) {
        state.SrcTag = src.ChangeTag;
        state.DestTag = dest.ChangeTag;
        if (printed) {
            state.SrcPrint = srcPrint;
            state.DestPrint = destPrint;
        }
        m_scannedExtras.push_back(state);
        seen.extras = static_cast<quint32>(m_scannedExtras.size());
    } else if (state.destApart()) {
        seen.dest = static_cast<qint32>(m_scannedDests.size());
        m_scannedDests.emplace_back(dest.Size, dest.LastWriteTime);
    }
    seen.soonAfterItsPrint = agreeing && soonAfterItsPrint(Record.State, History);
    m_scannedEqual.push_back({pairKeyHash(m_scannedPairHash, Filen), seen});
}

bool cSnapshot::soonAfterItsPrint(const cAgreedState& recorded, const cPairHistory& History) const
{
    // A disk's own clock may be off this one's, but both runs are timed by this one: a version the
    // last run saw was saved by then, so the granule of a stamp its disk's clock gave it closes
    // within the largest granule after that run recorded it. Whether its disk may keep a clock of
    // its own is the marks' to tell (StampSpans).
    constexpr quint64 LargestGranule = 2 * FileTime::TicksPerSecond;
    const auto confirmed = [](const cFingerprint& kept, const cFingerprint& now) {
        return kept.known() && kept == now;
    };
    return (confirmed(recorded.SrcPrint, History.SrcPrint) || confirmed(recorded.DestPrint, History.DestPrint)) &&
           (RecordedAt == 0 || m_runStart < RecordedAt + LargestGranule);
}

bool cSnapshot::listedInOrder(const QString& Filen, bool src, bool dest)
{
    // In a run that finds nothing to do, every pair looked at is one file on both sides, and the
    // file lists them in the scan's order: a plain comparison with the next key tells.
    const auto next = [&Filen](const cSnapItem& item, qsizetype& at) {
        if (at >= item.FileExt.count() || item.FileExt[at] != Filen)
            return false;
        ++at;
        return true;
    };
    return m_block >= 0 && (!src || next(*Src[m_block], m_srcAt)) && (!dest || next(*Dest[m_block], m_destAt));
}

bool cSnapshot::neverAgreed(const QString& Filen) const
{
    const QString& SrcDirectory = m_scannedSrcDirectory;
    const QString& DestDirectory = m_scannedDestDirectory;
    // Listed in neither listed folder, or in a folder pair new on both sides (a folder made on one
    // side and put back from a copy on the other, or one that held no file then).
    if (knownOnNeitherSide(SrcDirectory, DestDirectory, Filen) || folderNewOnBothSides(SrcDirectory, DestDirectory))
        return true;
    // Listed on one side only: a run in one direction left it there, and the other side's version
    // was made since. Rotating generations put another folder under the destination's name at
    // every run, so there a file listed in the source only tells nothing.
    return Parameters.VariationMode != vmGenerations &&
           BwExistedBefore(SrcDirectory, Filen) != FwExistedBefore(DestDirectory, Filen);
}

bool cSnapshot::folderNewOnBothSides(const QString& SrcDirectory, const QString& DestDirectory) const
{
    // A file that lists nothing (one cut before a deletion) describes no folder.
    if (Src.IsEmpty())
        return false;
    const auto directoryOf = [](const cSnapItem& item) { return item.Directory; };
    return index(Src, directoryOf, m_srcIndex).directories.find(-1, SrcDirectory) < 0 &&
           index(Dest, directoryOf, m_destIndex).directories.find(-1, DestDirectory) < 0;
}

int cSnapshot::blockOf(const QString& SrcDirectory, const QString& DestDirectory) const
{
    const SideIndex& tables = index(
        Src, [](const cSnapItem& item) { return item.Directory; }, m_srcIndex);
    const int block = tables.directories.find(-1, SrcDirectory);
    return block >= 0 && block < Dest.Count() && MySameText(Dest[block]->Directory, DestDirectory) ? block : -1;
}

void cSnapshot::endBlock()
{
    if (m_block < 0)
        return;
    if (m_srcAt != Src[m_block]->FileExt.count() || m_destAt != Dest[m_block]->FileExt.count())
        m_scanMatches = false;
    m_blockScanned[static_cast<size_t>(m_block)] = 1;
    m_block = -1;
}

void cSnapshot::EndScan()
{
    endBlock();
    // Every block that lists a file must have been looked at.
    for (int i = 0; i < std::max(Src.Count(), Dest.Count()) && m_scanMatches; ++i) {
        const bool listsFiles =
            (i < Src.Count() && Src[i]->FileExt.count() > 0) || (i < Dest.Count() && Dest[i]->FileExt.count() > 0);
        if (listsFiles && !(m_scanned && i < Src.Count() && m_blockScanned[static_cast<size_t>(i)]))
            m_scanMatches = false;
    }
    // In a run that found nothing to do (or only conflicts kept as they were), the folders must be
    // the ones the file describes too.
    if (m_scanMatches) {
        const cParameters& p = Parameters;
        const auto recorded = [](const FolderIdentities& side, const QString& directory, const FolderIdentity& now) {
            const FolderIdentity* then = side.find(directory);
            return !now.known() || (then && *then == now);
        };
        const qsizetype directories = std::min(p.SrcDirectories.count(), p.DestDirectories.count());
        for (qsizetype i = 0; i < directories && m_scanMatches; ++i) {
            const auto [src, dest] = ScannedFolderIdentities(i);
            // Rotating generations put another folder under the destination's name at every run.
            m_scanMatches = recorded(SrcFolders, p.SrcDirectories[i], src) &&
                            (p.VariationMode == vmGenerations || recorded(DestFolders, p.DestDirectories[i], dest));
        }
    }
    // The record outlives the lists, in texts of its own.
    m_record.clear();
    for (const auto& item : Left)
        for (const auto& key : item->FileExt.items()) {
            RecordEntry entry{item->SrcDirectory, item->DestDirectory, QString(key.text.constData(), key.text.size())};
            const auto scanned =
                m_scannedRecord.constFind(SnapshotFile::conflictKey(entry.SrcDirectory, entry.DestDirectory, key.text));
            entry.scanned = scanned != m_scannedRecord.cend();
            entry.unchanged = entry.scanned && scanned.value();
            m_record.push_back(std::move(entry));
        }
    m_scannedRecord.clear();
    m_readWithoutRecord = WithoutRecord;
    m_readStatesDamaged = StatesDamaged || PrintsDamaged;
    m_carriedRecordedAt = RecordedAt;
    // The states the scan did not find agreeing now go on, in texts of their own.
    m_carry.clear();
    m_carrySeen.clear();
    // `make` builds the state's entry only where it goes on: most pairs agree, and their keys are
    // not copied.
    const auto carry = [this](char seen, const auto& make) {
        if (seen == SeenAgreeing)
            return;
        m_carry.push_back(make());
        m_carrySeen.push_back(seen);
    };
    const auto seenOf = [](const std::vector<char>& marks, size_t at) { return at < marks.size() ? marks[at] : 0; };
    for (int i = 0; AnyAgreedState() && i < Src.Count() && i < Dest.Count(); ++i) {
        const cSnapItem& src = *Src[i];
        for (qsizetype k = 0; k < src.FileExt.count(); ++k)
            if (const qsizetype at = StateAt(i, k); at >= 0)
                carry(seenOf(m_stateSeen, static_cast<size_t>(at)), [&] {
                    return KeptState{src.Directory, Dest[i]->Directory,
                                     QString(src.FileExt[k].constData(), src.FileExt[k].size()), AgreedState(at)};
                });
    }
    for (size_t i = 0; i < KeptStates.size(); ++i)
        carry(seenOf(m_keptStateSeen, i), [&] { return KeptStates[i]; });
    Clear();
}

bool cSnapshot::recordEntryRemains(const RecordEntry& entry) const
{
    const cParameters& p = Parameters;
    FindRecord src, dest;
    const bool srcExists =
        FileSystem::getInfo(p.SrcDrive0 + entry.SrcDirectory + entry.FileExt, src) == 0 && !src.isDirectory();
    const bool destExists =
        FileSystem::getInfo(p.DestDrive0 + entry.DestDirectory + entry.FileExt, dest) == 0 && !dest.isDirectory();
    // One version left is still a conflict; none left, or two equal ones, is none.
    if (srcExists != destExists)
        return true;
    return srcExists && differ(p, cFileInfo(src), cFileInfo(dest));
}

bool cSnapshot::MatchesFolders() const
{
    if (!m_scanMatches || m_readStatesDamaged)
        return false;
    return std::none_of(m_record.begin(), m_record.end(), [this](const RecordEntry& entry) {
        return entry.scanned ? !entry.unchanged : !recordEntryRemains(entry);
    });
}

bool cSnapshot::LeftOnlyUnchangedConflicts() const
{
    return m_onlyUnchangedConflicts;
}

bool cSnapshot::DropListedFiles(const QString& FileName)
{
    if (m_listedFilesDropped)
        return !m_listsDropFailed;
    m_listedFilesDropped = true;
    const cParameters& p = Parameters;
    SnapshotFile::LeftRecord record;
    for (const RecordEntry& entry : m_record)
        record.add(entry.SrcDirectory, entry.DestDirectory, entry.FileExt);
    forEachKeptConflict(
        [&](qint32 i, const cCandidate& c) { record.add(p.SrcDirectories[i], p.DestDirectories[i], c.Filen + c.Ext); });
    quint32 rc = WinError::Success;
    try {
        // The states at which the pairs the run acts on last agreed stay too: should the run end
        // before its new snapshot, the next one still tells which side of such a pair changed
        // (a file put back with an older stamp) instead of judging by the last run's time.
        SnapshotFile::Writer file(0, 0);
        file.setRecord(record);
        // Fingerprints carried on keep the moment they were recorded at, which they go with.
        if (std::any_of(m_carry.begin(), m_carry.end(), [](const KeptState& kept) {
                return kept.State.SrcPrint.known() || kept.State.DestPrint.known();
            }))
            file.setRecordedAt(m_carriedRecordedAt);
        for (const KeptState& kept : m_carry)
            file.addKeptState(kept.SrcDirectory, kept.DestDirectory, kept.FileExt, kept.State);
        quint32 folderFlushCode = 0;
        rc = SnapshotFile::save(FileName, file.take(), &folderFlushCode);
        reportFolderNotFlushed(FileName, rc, folderFlushCode);
    } catch (const std::bad_alloc&) {
        rc = WinError::NotEnoughMemory;
    }
    if (rc == WinError::Success)
        return true;
    // Deleting the old file instead would take its record of kept conflicts along: a run that
    // then ends before its new snapshot is written (killed, or the disk still full) would leave
    // the next run to copy one version of a conflict over the other. The old file stays, and
    // its lists stay true while nothing is deleted.
    m_listsDropFailed = true;
    MyLog.Write(QStringLiteral("GENERALERROR"),
                {QStringLiteral("The snapshot \"%1\" cannot be rewritten before the first deletion (%2), so this run "
                                "deletes no file")
                     .arg(FileName, GetErrorMessage(rc))});
    ++cError;
    return false;
}

// --- reading and writing --------------------------------------------------------------------

quint32 cSnapshot::Read(const QString& FileName)
{
    forgetLists();
    m_record.clear();
    m_copied.clear();
    m_scannedEqual.clear();
    m_scannedExtras.clear();
    m_scannedDests.clear();
    m_keeping.clear();
    m_unchangedConflicts.clear();
    m_onlyUnchangedConflicts = false;
    m_carry.clear();
    m_carrySeen.clear();
    m_readWithoutRecord = m_readStatesDamaged = false;
    m_carriedRecordedAt = 0;
    m_scanned = false;
    m_scanMatches = true;
    m_scannedRecord.clear();
    RunProgress& progress = RunProgress::instance();
    progress.setProgressPosition(0);
    progress.setProgressVisible(true);
    UserInterface::pumpEvents(true);
    ReadProgress reading;
    const quint32 result = cSnapshotFile::Read(FileName, reading);
    hideProgress();
    return result;
}

quint32 cSnapshot::Write(const QString& FileName)
{
    Candidates.Pack();
    UserInterface::pumpEvents(true);

    quint32 result = WinError::RequestAborted;
    if (!fStop) {
        try {
            // A conflict of the record that the run did not look at (filtered out, in an excluded
            // folder) stays a conflict while it is one.
            QSet<QString> conflicts = m_keptConflicts;
            for (const RecordEntry& entry : m_record)
                if (!entry.scanned)
                    conflicts.insert(SnapshotFile::conflictKey(entry.SrcDirectory, entry.DestDirectory, entry.FileExt));
            SnapshotFile::Writer file(blocksRoom(), Candidates.Count());
            SnapshotFile::LeftRecord record;
            CarriedStates carried(m_carry, m_carrySeen);
            const ScannedStates scanned(m_scannedEqual, m_scannedExtras, m_scannedDests);
            const quint64 recorded = FileTime::now();
            // The states carried on from the file read were recorded at its moment: where the clock
            // has been set back since, the file says that later moment, so that the next run reads
            // their marked sides while its clock reads earlier (cSnapshot::sidesLeftUnread).
            file.setRecordedAt(std::max(recorded, m_carriedRecordedAt));
            const KeptConflicts kept{conflicts, m_keptEqualConflicts};
            BlockWriter(file, record, carried, kept, m_copied, scanned).write(m_runStart, recorded);
            carried.write(file);
            for (const RecordEntry& entry : m_record)
                if (!entry.scanned && !record.contains(entry.SrcDirectory, entry.DestDirectory, entry.FileExt) &&
                    recordEntryRemains(entry))
                    record.add(entry.SrcDirectory, entry.DestDirectory, entry.FileExt);
            file.setRecord(record);
            addIdentities(file);
            quint32 folderFlushCode = 0;
            result = SnapshotFile::mapInvalidName(SnapshotFile::saveUtf8(FileName, file.takeUtf8(), &folderFlushCode));
            reportFolderNotFlushed(FileName, result, folderFlushCode);
            // What a write killed before its rename left beside the profile would stay there.
            if (result == WinError::Success)
                (void)TextFile::removeStaleTemporaries(ExtractFilePath(FileName));
        } catch (const std::bad_alloc&) {
            result = WinError::NotEnoughMemory;
        }
    }
    hideProgress();
    return result;
}

// --- the run's use --------------------------------------------------------------------------

QString SnapshotFileName()
{
    return Parameters.ProfileName + QStringLiteral(".lst");
}

bool SnapshotBeforeDeletion()
{
    return !SnapshotKept() || Snapshot->DropListedFiles(SnapshotFileName());
}

bool SnapshotWanted()
{
    const cParameters& p = Parameters;
    return ((p.ThisTouchSrc && p.ThisTouchDest) || (p.TouchSrc && p.TouchDest)) && p.OrphanModeB == omLookup &&
           !p.IsNew;
}

bool SnapshotDecides()
{
    const cParameters& p = Parameters;
    return p.ThisTouchSrc && p.ThisTouchDest && SnapshotWanted();
}

bool SnapshotKept()
{
    return Snapshot && SnapshotWanted() && (SnapshotDecides() || !Snapshot->ReadWithoutRecord());
}

#include "engine/DirectoryScan.h"

#include "engine/Candidates.h"
#include "engine/CopyPipeline.h"
#include "engine/ListingPool.h"
#include "engine/Masks.h"
#include "engine/PairDecisions.h"
#include "engine/RunProgress.h"
#include "engine/Snapshot.h"
#include "engine/SnapshotLookup.h"
#include "foundation/DestinationVariation.h"
#include "foundation/MyStringList.h"
#include "foundation/Parameters.h"
#include "foundation/PathServices.h"
#include "foundation/Problems.h"
#include "foundation/RunFileServices.h"
#include "foundation/RunLog.h"
#include "foundation/RunPause.h"
#include "foundation/RunState.h"
#include "foundation/UserInterface.h"
#include "platform/FileSystem.h"
#include "platform/FileTime.h"
#include "platform/FreeMemory.h"
#include "platform/RunFolders.h"
#include "platform/WinError.h"
#include "platform/WinPath.h"

#include <QHash>
#include <QLocale>
#include <QSet>
#include <QStringBuilder>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace {

// --- the masks, compiled once per scan ------------------------------------------------------

// The compiled form of the profile's six lists. The lists stay as they are while a scan runs
// (an invalid stamp adds its file to the profile's own list, not to the resolved one), so a
// scan compiles them when it first needs them and keeps them to its end.
struct ScanMasks
{
    explicit ScanMasks(const cParameters& p)
        : excludeFiles(p.ExcludeFiles0), deleteFiles(p.DeleteFiles0), enforceFiles(p.EnforceFiles0),
          compareFiles(p.CompareFiles0), searchDirectories(p.SearchDirectories0),
          excludeDirectories(p.ExcludeDirectories0)
    {
    }
    cFileMasks excludeFiles, deleteFiles, enforceFiles, compareFiles;
    cDirectoryMasks searchDirectories, excludeDirectories;
};

// The masks of the scan under way, from the first folder it looks at to its end; the outermost
// scope owns them. A directory mask that fits no wildcard form raises its error where the
// scan first looks at a folder, as before.
class MasksOfTheScan
{
public:
    MasksOfTheScan() : m_outer(s_current == nullptr)
    {
        if (m_outer)
            s_current = this;
    }
    ~MasksOfTheScan()
    {
        if (m_outer)
            s_current = nullptr;
    }
    MasksOfTheScan(const MasksOfTheScan&) = delete;
    MasksOfTheScan& operator=(const MasksOfTheScan&) = delete;

    static const ScanMasks& get()
    {
        Q_ASSERT(s_current);
        if (!s_current->m_masks)
            s_current->m_masks.emplace(Parameters);
        return *s_current->m_masks;
    }

private:
    bool m_outer;
    std::optional<ScanMasks> m_masks;
    static inline MasksOfTheScan* s_current = nullptr;
};

// --- helpers --------------------------------------------------------------------------------

// A hash of the case-folded text, computed without building the folded text.
size_t foldedHash(const QString& s)
{
    size_t h = 14695981039346656037ULL;
    const QChar* p = s.constData();
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = p[i].unicode();
        if (c < 0x80) {
            // ASCII folds only A to Z.
            if (c >= u'A' && c <= u'Z')
                c += u'a' - u'A';
        } else {
            if (QChar::isHighSurrogate(c) && i + 1 < n && p[i + 1].isLowSurrogate())
                c = QChar::surrogateToUcs4(static_cast<char16_t>(c), p[++i].unicode());
            c = QChar::toCaseFolded(c);
        }
        h = (h ^ c) * 1099511628211ULL;
    }
    return h;
}

bool sameFolded(const QString& a, const QString& b)
{
    return a.size() == b.size() && (a == b || a.compare(b, Qt::CaseInsensitive) == 0);
}

// --- pairing the names of the two sides -----------------------------------------------------

// The names of a directory pair's two sides paired as Windows sees them, where names that
// differ only in case are one name. A name pairs with the same name on the other side first;
// with one spelled differently only when that spelling is the only one of its kind on both
// sides. Names that share their case-folded form with another name of their side (twins this
// host allows), have no partner of the same spelling, and meet that form on the other side
// cannot be paired safely: they are left out, never written over each other nor deleted.
struct NamePair
{
    int src;  // source position or -1
    int dest; // destination position or -1
    // A one-sided name that shares its case-folded form with another name of its side.
    bool oneSidedTwin = false;
};
struct NamePairs
{
    std::vector<NamePair> pairs;
    std::vector<int> srcTwins, destTwins; // positions left out as twins
};

// `pairs` lists the source names in their order, each with its partner, then the destination
// names left, in their order.
NamePairs pairNames(const std::vector<const QString*>& src, const std::vector<const QString*>& dest)
{
    // Two sides holding the same names in the same order (a folder that did not change): each
    // name pairs with its own spelling on the other side, and no name is left over or a twin,
    // as names are unique within a folder.
    if (src.size() == dest.size() &&
        std::equal(src.begin(), src.end(), dest.begin(), [](const QString* a, const QString* b) { return *a == *b; })) {
        NamePairs result;
        result.pairs.reserve(src.size());
        for (size_t i = 0; i < src.size(); ++i)
            result.pairs.push_back({static_cast<int>(i), static_cast<int>(i)});
        return result;
    }
    struct Fold
    {
        size_t hash = 0;
        int srcFirst = -1, destFirst = -1;
        int srcCount = 0, destCount = 0;
    };
    std::vector<Fold> folds;
    folds.reserve(src.size() + dest.size());
    // The folds by their hash, open addressing: at most half the slots are taken.
    size_t slotCount = 16;
    while (slotCount < 2 * (src.size() + dest.size()))
        slotCount *= 2;
    std::vector<int> byHash(slotCount, -1);
    const size_t slotMask = slotCount - 1;
    const auto foldOf = [&](const QString& name) {
        const size_t hash = foldedHash(name);
        for (size_t i = hash & slotMask;; i = (i + 1) & slotMask) {
            const int g = byHash[i];
            if (g < 0) {
                byHash[i] = static_cast<int>(folds.size());
                folds.push_back(Fold{hash});
                return byHash[i];
            }
            const Fold& f = folds[static_cast<size_t>(g)];
            if (f.hash != hash)
                continue;
            const QString& member =
                f.srcFirst >= 0 ? *src[static_cast<size_t>(f.srcFirst)] : *dest[static_cast<size_t>(f.destFirst)];
            if (sameFolded(member, name))
                return g;
        }
    };
    std::vector<int> destFold(dest.size()), srcFold(src.size());
    for (size_t j = 0; j < dest.size(); ++j) {
        const int g = foldOf(*dest[j]);
        Fold& f = folds[static_cast<size_t>(g)];
        if (f.destCount++ == 0)
            f.destFirst = static_cast<int>(j);
        destFold[j] = g;
    }
    for (size_t i = 0; i < src.size(); ++i) {
        const int g = foldOf(*src[i]);
        Fold& f = folds[static_cast<size_t>(g)];
        if (f.srcCount++ == 0)
            f.srcFirst = static_cast<int>(i);
        srcFold[i] = g;
    }

    // A form held by both sides, more than once on at least one: only equal spellings pair.
    const auto twins = [](const Fold& f) { return f.srcCount > 0 && f.destCount > 0 && f.srcCount + f.destCount > 2; };
    QHash<QString, int> exactDest;
    for (size_t j = 0; j < dest.size(); ++j) {
        if (twins(folds[static_cast<size_t>(destFold[j])]))
            exactDest.insert(*dest[j], static_cast<int>(j));
    }

    NamePairs result;
    result.pairs.reserve(src.size() + dest.size());
    std::vector<bool> destTaken(dest.size(), false);
    for (size_t i = 0; i < src.size(); ++i) {
        const Fold& f = folds[static_cast<size_t>(srcFold[i])];
        int partner = -1;
        if (twins(f)) {
            const auto it = exactDest.constFind(*src[i]);
            if (it == exactDest.constEnd()) {
                result.srcTwins.push_back(static_cast<int>(i));
                continue;
            }
            partner = it.value();
        } else if (f.destCount > 0) {
            partner = f.destFirst;
        }
        if (partner >= 0)
            destTaken[static_cast<size_t>(partner)] = true;
        result.pairs.push_back({static_cast<int>(i), partner, partner < 0 && f.srcCount > 1});
    }
    for (size_t j = 0; j < dest.size(); ++j) {
        if (destTaken[j])
            continue;
        const Fold& f = folds[static_cast<size_t>(destFold[j])];
        if (f.srcCount > 0) {
            result.destTwins.push_back(static_cast<int>(j));
            continue;
        }
        result.pairs.push_back({-1, static_cast<int>(j), f.destCount > 1});
    }
    return result;
}

// --- one side of a directory pair -----------------------------------------------------------

enum Group
{
    CompareGroup,
    EnforceGroup,
    DeleteGroup,
    GroupCount
};

struct ScanFile
{
    QString key;
    cFileInfo info;
};

// An entry that the listing of a side left out (a link to a folder, a FIFO, a name Windows
// cannot carry, ...). The entry of the same name on the other side is left alone in this run:
// what stands here is unknown, so the other side's one cannot count as one-sided.
struct LeftOut
{
    QString name;
    SkippedEntry entry;
    bool hides = false; // an entry of the other side was left alone for it
    bool inUse = false; // one of the run's own files (SetSetAsideFiles): no error, only a line
};

struct Side
{
    std::vector<ScanFile> files;
    std::array<std::vector<int>, GroupCount> groups;               // positions in `files`, sorted by key
    TMyStringList subdirectories{false, TMyStringList::dupAccept}; // names
    std::vector<LeftOut> leftOut;
    QHash<QString, int> leftOutByFold; // position in leftOut by windowsFold of the name
    // The folder is there but could not be listed (to its end): nothing of it is known, and
    // no entry of the other side's folder counts as one-sided.
    quint32 failure = 0;
};

// The name of a key: Windows names never end in a dot, so a final dot is the one FileKey added.
QString nameOf(const QString& key)
{
    return key.endsWith(QLatin1Char('.')) ? key.chopped(1) : key;
}

// The name as Windows names it, case folded: Windows drops the dots and spaces that end a name
// ("tdot." names "tdot"), so a left-out name that ends so stands for the valid name without them.
QString windowsFold(const QString& name)
{
    qsizetype end = name.size();
    while (end > 0 && (name.at(end - 1) == u'.' || name.at(end - 1) == u' '))
        --end;
    return QStringView(name).left(end).toString().toCaseFolded();
}

// Whether `side` left anything out, so that `hidden` can be true.
bool mayHide(const Side& side)
{
    return side.failure || !side.leftOut.empty();
}

// Whether the entry `name` of the other side is to be left alone because `side` could not
// look at its namesake; marks the entry that hides it.
bool hidden(Side& side, const QString& name)
{
    if (side.failure)
        return true;
    if (side.leftOut.empty())
        return false;
    const auto it = side.leftOutByFold.constFind(windowsFold(name));
    if (it == side.leftOutByFold.constEnd())
        return false;
    side.leftOut[static_cast<size_t>(it.value())].hides = true;
    return true;
}

// An error of the run for an entry the run leaves alone; `reason` is one or more sentences.
void reportLeftOut(const QString& path, const QString& reason)
{
    MyLog.Write(QStringLiteral("GENERALERROR"), {QStringLiteral("\"%1\" is left out: %2").arg(path, reason)});
    ++cError;
}

// Logs, as errors of the run, what the listings of a directory pair left out: a folder that
// could not be listed, and each entry skipped that the masks do not leave out anyway, where its
// folder's files are processed or where it kept an entry of the other side from being treated
// as one-sided. (An entry the user excluded is left alone quietly, with its namesake.)
void reportSides(const Side& src, const Side& dest, const QString& s, const QString& t, const QString& srcBase,
                 const QString& destBase, bool excludeDir, const ScanMasks& masks)
{
    const auto report = [&](const Side& side, const QString& folder, const QString& base) {
        if (side.failure)
            reportLeftOut(folder, GetErrorMessage(side.failure) +
                                      QStringLiteral(" What the other side holds there is left as it is."));
        for (const LeftOut& l : side.leftOut) {
            if ((excludeDir && !l.hides) || masks.excludeFiles.matches(FileKey(l.name)) ||
                masks.excludeDirectories.matches(base + l.name + QLatin1Char('\\')))
                continue;
            if (l.inUse) {
                // Said only where the file would have been a pair.
                const QString key = FileKey(l.name);
                if (l.hides || masks.compareFiles.matches(key) || masks.enforceFiles.matches(key) ||
                    masks.deleteFiles.matches(key))
                    MyLog.Write(QStringLiteral("OWNFILELEFTOUT"), {folder + l.name});
                continue;
            }
            QString reason = l.entry.reason == SkippedEntry::Reason::LinkToDirectory
                                 ? QStringLiteral("It is a link to a folder, which is not followed.")
                                 : GetErrorMessage(l.entry.code);
            if (l.hides)
                reason += QStringLiteral(" The entry of the same name on the other side is left as it is.");
            // Named like every other path of the log: the folder's Windows path and the name.
            reportLeftOut(folder + l.name, reason);
        }
    };
    report(src, s, srcBase);
    report(dest, t, destBase);
}

// The folders the scan of a run that keeps a snapshot listed, with the identity each had then,
// by their Windows paths as listed: two folders whose names differ only in case are two folders
// on this host, and neither may stand for the other. The snapshot's rescan lists them again through the run's held
// folders; a folder that is not the one scanned any more (another folder moved in, a link put in
// its place) would make the snapshot describe what the run never worked on, and decide deletions
// at the next run. Kept from a run's scan to its rescan.
class ScannedFolders
{
public:
    static void begin(bool recording)
    {
        s_folders.clear();
        s_usersFiles.clear();
        s_recording = recording;
        // The listings carry their folder's identity only while a scan's folders are kept or
        // compared with those of a snapshot.
        SetReadFolderIdentity(recording || SnapshotLookup);
    }
    static void end() { begin(false); }
    static void record(const QString& folder, const FolderListing& listing)
    {
        if (s_recording && listing.identity.known())
            s_folders.insert(folder, listing.identity);
    }
    // The files of the program's temporary names that the scan found to be the user's
    // (takeBackUsersFiles), by their Windows paths: the rescan lists them too, whatever became of
    // what told the scan so.
    static void noteUsersFile(const QString& path)
    {
        if (s_recording)
            s_usersFiles.insert(path);
    }
    static bool usersFile(const QString& path) { return s_usersFiles.contains(path); }
    static void forget(const QString& folder) { s_folders.remove(folder); }
    static bool scanned(const QString& folder) { return s_folders.contains(folder); }
    // Whether the listing of `folder` for the rescan is of the folder the scan listed: a folder
    // the scan did not list, or one gone since, cannot be told from it and counts as the same.
    static bool sameAsScanned(const QString& folder, const FolderListing& listing)
    {
        const auto it = s_folders.constFind(folder);
        if (it == s_folders.cend())
            return true;
        if (listing.identity.known())
            return listing.identity == it.value();
        return listing.code == WinError::FileNotFound || listing.code == WinError::PathNotFound;
    }

private:
    static inline QHash<QString, FolderIdentity> s_folders;
    static inline QSet<QString> s_usersFiles;
    static inline bool s_recording = false;
};

// An error of the run for a folder whose block the snapshot leaves out: nothing that the rescan
// found in it, nor below it, is listed, so the next run takes what it finds there on one side
// only for new and deletes nothing for it.
void reportLeftOutOfSnapshot(const QString& folder, const QString& reason)
{
    MyLog.Write(QStringLiteral("GENERALERROR"),
                {QStringLiteral("\"%1\" is left out of the snapshot: %2").arg(folder, reason)});
    ++cError;
}

// The rescan meets an entry where the scan listed a folder, which it leaves out now (a link to
// a folder put in its place, say): the folder the run worked on is not there any more.
void reportScannedFoldersLeftOut(const Side& side, const QString& folder)
{
    for (const LeftOut& l : side.leftOut) {
        const QString path = folder + l.name + QLatin1Char('\\');
        if (!ScannedFolders::scanned(path))
            continue;
        reportLeftOutOfSnapshot(path, l.entry.reason == SkippedEntry::Reason::LinkToDirectory
                                          ? QStringLiteral("It is a link to a folder now, which is not followed.")
                                          : GetErrorMessage(l.entry.code));
    }
}

// The rescan's listing of `folder`, when it is not of the folder the scan listed, is reported
// and set aside: the side counts as one that could not be listed, so that nothing of the
// folder's pair, nor below it, is listed in the snapshot.
void checkRescanned(const QString& folder, FolderListing& listing)
{
    if (ScannedFolders::sameAsScanned(folder, listing))
        return;
    const quint32 code = listing.identity.known() ? WinError::AccessDenied : listing.code;
    reportLeftOutOfSnapshot(folder, listing.identity.known()
                                        ? QStringLiteral("It is no longer the folder the run worked in.")
                                        : GetErrorMessage(code));
    listing = FolderListing();
    listing.code = code;
}

// The listing of the folder `folder` (a Windows path with its trailing backslash) left out the
// files of the program's temporary names that it took for the program's leftovers: proven by
// their marks or, on a file system that keeps none, by the checks in their names alone. Such a
// file is the user's after all where the other side's listing `other` holds a file of its name,
// where the snapshot of the last run knows its pair, or, in the rescan, where the run's scan
// found it the user's: a user's file of such a name copied to a disk without marks would
// otherwise be removed there as a leftover, and its namesake deleted as one-sided. It is listed
// as any other file, and is no leftover to remove; where it is named as a note of the program's
// renames, the file its text names is no claim either. One that cannot be looked at now is left
// out as an unreadable entry, which leaves its namesake alone.
void takeBackUsersFiles(const QString& folder, const QString& srcBase, const QString& destBase, bool isSnapshot,
                        FolderListing& listing, const FolderListing& other)
{
    if (listing.temporaries.isEmpty())
        return;
    const cSnapshotLookup* const snapshot = isSnapshot ? nullptr : SnapshotLookup ? SnapshotLookup : SnapshotRecord;
    const auto listedThere = [&other](const QString& name) {
        return std::any_of(other.records.cbegin(), other.records.cend(),
                           [&name](const FindRecord& r) { return !r.isDirectory() && sameFolded(r.name, name); });
    };
    QStringList leftovers;
    QList<FindRecord> taken;
    for (QString& name : listing.temporaries) {
        const QString path = folder + name;
        if (!listedThere(name) && !(snapshot && snapshot->KnowsPair(srcBase, destBase, FileKey(name))) &&
            !(isSnapshot && ScannedFolders::usersFile(path))) {
            leftovers.append(std::move(name));
            continue;
        }
        if (!isSnapshot)
            ScannedFolders::noteUsersFile(path);
        FindRecord record;
        const quint32 code = FileSystem::getInfo(path, record);
        if (code == WinError::Success && !record.isDirectory()) {
            taken.append(std::move(record));
        } else if (code != WinError::Success && code != WinError::FileNotFound && code != WinError::PathNotFound) {
            QString host;
            (void)FileSystem::toHostPath(path, host);
            listing.skipped.append(SkippedEntry{host, SkippedEntry::Reason::Unreadable, code});
        }
    }
    // A note that is the user's claims nothing: the file it names is listed as any other.
    for (auto& [note, claim] : listing.claims)
        if (!leftovers.contains(note))
            taken.append(std::move(claim));
    listing.claims.clear();
    listing.temporaries = std::move(leftovers);
    ListAfterAll(listing, std::move(taken));
}

void reportTwin(const QString& path, const QString& s, const QString& t)
{
    reportLeftOut(path, QStringLiteral("Its name differs only in upper and lower case from another name in \"%1\" or "
                                       "\"%2\", so the two cannot be paired safely.")
                            .arg(s, t));
}

// Sorts the listing of one folder into `side`: subdirectory names when `subs`, files of a
// directory that is not excluded into their mask group, and what the listing left out. The
// files' names move into their keys: the listing is done with once its side is filled.
void fillSide(FolderListing& listing, bool subs, bool excludeDir, bool isSnapshot, const ScanMasks& masks, Side& side)
{
    const cParameters& p = Parameters;
    if (listing.code != WinError::Success && listing.code != WinError::FileNotFound &&
        listing.code != WinError::PathNotFound)
        side.failure = listing.code;
    for (const SkippedEntry& entry : listing.skipped) {
        LeftOut l{entry.hostPath.mid(entry.hostPath.lastIndexOf(QLatin1Char('/')) + 1), entry};
        side.leftOutByFold.insert(windowsFold(l.name), static_cast<int>(side.leftOut.size()));
        side.leftOut.push_back(std::move(l));
    }
    // The run's own files in use are left out as a file in use is where names are Windows
    // names: copying the log half-written, deleting it as one-sided or writing another file
    // over it would lose the record, and the namesake on the other side is left alone with it.
    for (QString& name : listing.setAside) {
        side.leftOutByFold.insert(windowsFold(name), static_cast<int>(side.leftOut.size()));
        side.leftOut.push_back(LeftOut{std::move(name), SkippedEntry{}, false, true});
    }
    QList<FindRecord>& records = listing.records;
    if (subs) {
        for (const FindRecord& record : std::as_const(records)) {
            if (record.isDirectory())
                side.subdirectories.add(record.name);
        }
    }
    if (excludeDir)
        return;
    // The files come sorted by key, so each group is too.
    side.files.reserve(listing.files.size());
    // Most files fall into the compare group.
    side.groups[CompareGroup].reserve(listing.files.size());
    for (const quint32 position : listing.files) {
        FindRecord& record = records[position];
        QString key = FileKey(std::move(record.name));
        Group group;
        if (masks.excludeFiles.matchesListedKey(key))
            continue;
        if (masks.deleteFiles.matchesListedKey(key)) {
            if (!(p.ThisTouchSrc && p.ThisTouchDest))
                continue;
            group = DeleteGroup;
        } else if (masks.enforceFiles.matchesListedKey(key)) {
            if (!p.ThisTouchDest)
                continue;
            group = EnforceGroup;
        } else if (masks.compareFiles.matchesListedKey(key)) {
            group = CompareGroup;
        } else {
            continue;
        }
        if (isSnapshot && group != CompareGroup)
            continue;
        side.groups[group].push_back(static_cast<int>(side.files.size()));
        side.files.push_back(ScanFile{std::move(key), cFileInfo(record)});
    }
}

bool invalidStamp(const cFileInfo& info)
{
    const quint32 upper = static_cast<quint32>(info.LastWriteTime >> 32);
    return info.Exists() && (upper < FileTime::FirstValidUpper || upper > FileTime::LastValidUpper);
}

// One shared copy of each extension: a tree holds few distinct ones, and every pair would
// otherwise carry its own. Bounded, for trees whose names have random extensions.
const QString& sharedExtension(const QString& ext)
{
    static QSet<QString> extensions;
    auto it = extensions.constFind(ext);
    if (it == extensions.constEnd()) {
        if (extensions.size() >= 4096)
            extensions.clear();
        it = extensions.insert(ext);
    }
    return *it;
}

// Pairs and decides one mask group of a directory pair.
void pairGroup(Group group, Side& src, Side& dest, const QString& srcBase, const QString& destBase, const QString& s,
               const QString& t, qint32 index, bool isSnapshot)
{
    const cParameters& p = Parameters;
    const std::vector<int>& S = src.groups[group];
    const std::vector<int>& D = dest.groups[group];

    std::vector<const QString*> srcKeys, destKeys;
    srcKeys.reserve(S.size());
    destKeys.reserve(D.size());
    for (const int i : S)
        srcKeys.push_back(&src.files[static_cast<size_t>(i)].key);
    for (const int d : D)
        destKeys.push_back(&dest.files[static_cast<size_t>(d)].key);
    const NamePairs named = pairNames(srcKeys, destKeys);
    if (!isSnapshot) {
        for (const int i : named.srcTwins)
            reportTwin(s + nameOf(*srcKeys[static_cast<size_t>(i)]), s, t);
        for (const int j : named.destTwins)
            reportTwin(t + nameOf(*destKeys[static_cast<size_t>(j)]), s, t);
    }

    // The snapshot of the last run hears which pairs the run looked at: the one that decides, or
    // the one a run in one direction reads, whose states of pairs found equal are used up here.
    cSnapshotLookup* const snapshot =
        group == CompareGroup && !isSnapshot ? (SnapshotLookup ? SnapshotLookup : SnapshotRecord) : nullptr;
    if (snapshot)
        snapshot->ScanFolderPair(srcBase, destBase, index);
    qint32 examined = 0;
    cFileInfo missing; // never written: only an existing destination's size is
    for (const auto& [a, b, oneSidedTwin] : named.pairs) {
        ScanFile* srcFile = a < 0 ? nullptr : &src.files[static_cast<size_t>(S[static_cast<size_t>(a)])];
        ScanFile* destFile = b < 0 ? nullptr : &dest.files[static_cast<size_t>(D[static_cast<size_t>(b)])];
        // A file whose namesake on the other side could not be looked at is no one-sided file.
        if (!destFile && mayHide(dest) && hidden(dest, nameOf(srcFile->key)))
            continue;
        if (!srcFile && mayHide(src) && hidden(src, nameOf(destFile->key)))
            continue;
        ++examined;
        const cFileInfo& srcInfo = srcFile ? srcFile->info : missing;
        cFileInfo& destInfo = destFile ? destFile->info : missing;
        const QString& key = srcFile ? srcFile->key : destFile->key;

        // A compressed copy counts with the size of the contents it holds. The size filter
        // needs that size too: the size on disk would keep a file that compresses well out of
        // every later run, and its copy would never be brought up to date.
        const bool compressed = p.DirZlib && !isSnapshot && destFile;
        const bool sizeFirst = compressed && p.SizeMode;
        const auto readCompressedSize = [&] {
            const qint64 size = GetZlibSize(t + destFile->key);
            if (size != -1)
                destInfo.Size = size;
            return size != -1 && !fStop;
        };
        if (!CheckAge(srcInfo, destInfo))
            continue;
        if (sizeFirst && !readCompressedSize()) {
            if (fStop)
                break;
            continue;
        }
        if (p.SizeMode && !CheckSize(srcInfo, destInfo))
            continue;
        if (!CheckAttributes(srcInfo, destInfo))
            continue;
        if (compressed && !sizeFirst && !readCompressedSize()) {
            if (fStop)
                break;
            continue;
        }
        if (srcFile && invalidStamp(srcInfo)) {
            HandleInvalidStamp(s, srcFile->key, srcInfo.LastWriteTime);
            if (fStop)
                break;
            continue;
        }
        if (destFile && invalidStamp(destInfo)) {
            HandleInvalidStamp(t, destFile->key, destInfo.LastWriteTime);
            if (fStop)
                break;
            continue;
        }
        if (fStop)
            break;
        const qint32 cft = CompareFileTimeEx(srcInfo.LastWriteTime, destInfo.LastWriteTime);
        // How the pair's sides changed since they last agreed, from what the snapshot knows of it:
        // worked out once, here, handed to the decision with the pair and told back to the
        // snapshot, whose next file takes what it needs of the pair from this answer.
        cPairHistory history;
        if (snapshot) {
            const cPairRecord record =
                snapshot->ScanPair(key, srcFile ? &srcInfo : nullptr, destFile ? &destInfo : nullptr);
            history = PairHistory(srcBase, destBase, key, srcInfo, destInfo, cft, record);
            snapshot->PairJudged(key, srcFile ? &srcInfo : nullptr, destFile ? &destInfo : nullptr, record, history);
        }
        history.OneSidedCaseTwin = oneSidedTwin && (!srcFile || !destFile);
        quint16 flags = 0;
        bool listed = false;
        switch (group) {
        case CompareGroup:
            listed = CheckCompare(srcBase, destBase, key, srcInfo, destInfo, cft, flags, isSnapshot, history);
            break;
        case EnforceGroup:
            listed = srcFile ? CheckEnforceForward(srcBase, destBase, key, srcInfo, destInfo, cft, flags)
                             : CheckEnforceBackward(srcInfo, destInfo, cft, flags);
            break;
        default:
            listed = cft >= 0 ? CheckDeleteForward(srcInfo, destInfo, cft, flags)
                              : CheckDeleteBackward(srcInfo, destInfo, cft, flags);
            break;
        }
        if (!listed)
            continue;
        if (srcFile && destFile && srcFile->key != destFile->key)
            flags |= cfCaseFolded;
        QString filen, ext;
        SplitFileExt(key, filen, ext);
        Candidates.Emplace(index, filen, sharedExtension(ext), srcInfo, destInfo, flags);
    }
    cFilesExamined += examined;
}

// The identities of the folders of each directory pair of the last scan, by its index.
std::vector<std::pair<FolderIdentity, FolderIdentity>> g_pairIdentities;
// The folders the decisions are told of, for each folder on the walk's way down to where it is.
std::vector<cFolderPair> g_foldersOnTheWay;

// Notes the identities the listings found for the directory pair `index`; for the run's scan
// that decides by a snapshot, tells the decisions which folders they are in.
void noteIdentities(const QString& srcBase, const QString& destBase, qint32 index, const ScanPosition& position,
                    bool isSnapshot, const FolderListing& src, const FolderListing& dest)
{
    if (index >= 0) {
        if (g_pairIdentities.size() <= static_cast<size_t>(index))
            g_pairIdentities.resize(static_cast<size_t>(index) + 1);
        g_pairIdentities[static_cast<size_t>(index)] = {src.identity, dest.identity};
    }
    if (isSnapshot || !SnapshotLookup)
        return;
    cFolderPair folders{srcBase, destBase, src.identity, dest.identity, {}, {}};
    const size_t depth = position.size();
    // A side missing here stands for the nearest folder above it that is there: below a disk
    // mounted on a folder and gone since, its folders are missing, and that folder tells why;
    // where the mount point went with the disk, the topmost folder missing tells.
    if (depth > 0 && depth <= g_foldersOnTheWay.size()) {
        const cFolderPair& above = g_foldersOnTheWay[depth - 1];
        if (!folders.Src.known()) {
            folders.SrcGone = above.SrcGone.isEmpty() ? srcBase : above.SrcGone;
            folders.SrcDirectory = above.SrcDirectory;
            folders.Src = above.Src;
        }
        if (!folders.Dest.known()) {
            folders.DestGone = above.DestGone.isEmpty() ? destBase : above.DestGone;
            folders.DestDirectory = above.DestDirectory;
            folders.Dest = above.Dest;
        }
    }
    g_foldersOnTheWay.resize(depth + 1);
    g_foldersOnTheWay[depth] = folders;
    // The walk begins each search entry at its search folders.
    if (depth == 0)
        SetScannedSearchFolders(folders);
    SetScannedFolders(folders);
}

// Whether the scan has folders listed ahead of it; not where it is slowed down on purpose.
bool readsAhead()
{
    return !(Parameters.ShowExtra && Parameters.SlowDown > 0);
}

// Lists, pairs and decides the files of one directory pair; fills the subdirectory lists.
void scanDirectoryPair(const QString& s, const QString& t, const QString& srcBase, const QString& destBase, qint32 flag,
                       bool subs, bool excludeDir, bool isSnapshot, qint32 index, const ScanPosition& position,
                       Side& src, Side& dest)
{
    const ScanMasks& masks = MasksOfTheScan::get();
    const bool listSource = !fStop && (flag & 1);
    const bool listDestination = !fStop && (flag & 2);
    // The listings are host work and independent of each other: the pool's workers list the
    // destination (and, mostly, both sides, asked for by the parent) while this thread takes
    // the source. Sorting them into the sides, and all that may log or ask, stays here and
    // keeps its order: source first.
    ListingPool& pool = ListingPool::instance();
    FolderListing srcListing, destListing;
    if (listSource && listDestination)
        pool.takePair(s, t, subs && readsAhead(), position, srcListing, destListing);
    else if (listSource)
        srcListing = pool.take(s);
    else if (listDestination)
        destListing = pool.take(t);
    if (!isSnapshot) {
        ScannedFolders::record(s, srcListing);
        ScannedFolders::record(t, destListing);
    } else {
        if (listSource)
            checkRescanned(s, srcListing);
        if (listDestination)
            checkRescanned(t, destListing);
    }
    noteIdentities(srcBase, destBase, index, position, isSnapshot, srcListing, destListing);
    if (!excludeDir) {
        if (listSource)
            takeBackUsersFiles(s, srcBase, destBase, isSnapshot, srcListing, destListing);
        if (listDestination)
            takeBackUsersFiles(t, srcBase, destBase, isSnapshot, destListing, srcListing);
    }
    // What killed copies left behind goes from the folders this run may write to.
    if (!isSnapshot && !excludeDir) {
        if (listSource && Parameters.ThisTouchSrc)
            RemoveStaleCopies(s, srcListing.temporaries);
        if (listDestination && Parameters.ThisTouchDest)
            RemoveStaleCopies(t, destListing.temporaries);
    }
    if (listSource)
        fillSide(srcListing, subs, excludeDir, isSnapshot, masks, src);
    if (!fStop && listDestination)
        fillSide(destListing, subs, excludeDir, isSnapshot, masks, dest);
    if (excludeDir || index == -1)
        return;
    if (!fStop && Parameters.MonitorPulse)
        HandleIsDiskAlive();
    if (fStop)
        return;
    for (const Group group : {CompareGroup, EnforceGroup, DeleteGroup}) {
        if (fStop)
            break;
        pairGroup(group, src, dest, srcBase, destBase, s, t, index, isSnapshot);
    }
}

void reportProblem(const QString& key, const cValues& values)
{
    MyLog.Write(key, values);
    (void)UserInterface::askProblem(key, values);
    ++cError;
    fStop = true;
}

} // namespace

bool AreDrivesIdentical(const QString& sd, const QString& dd)
{
    return MySameText(sd, dd);
}

namespace {

// BuildOpposite without its report: the mapped directory, empty when it cannot be mapped;
// `d` receives the offset cut.
QString oppositeOf(const QString& Dir, const QString& DeleteOffset, const QString& InsertOffset, QString& d)
{
    d = DeleteOffset;
    QString i = InsertOffset;
    if (!d.isEmpty())
        RemoveTrailingBackslash(EnsureLeadingBackslash(d), false);
    if (!i.isEmpty())
        RemoveTrailingBackslash(EnsureLeadingBackslash(i), false);
    if (d.isEmpty())
        return i + Dir;
    // Only at a folder boundary: "\Users\an" is no part of "\Users\anna\".
    if (Dir.startsWith(d, Qt::CaseInsensitive) && (Dir.size() == d.size() || Dir.at(d.size()) == QLatin1Char('\\')))
        return i + Dir.mid(d.size());
    return QString();
}

// A subdirectory pair to visit: its source and destination directory and which sides exist.
struct Visit
{
    QString src, dest;
    qint32 flag;
};

// Asks the pool for the listings of a directory's subdirectories (and the folders below them),
// at their positions in the walk, and drops what was not taken when the visits are over (a
// stop, a mapping that failed). Without it (a scan slowed down on purpose) only the two sides
// of each pair are listed side by side.
class ReadAhead
{
public:
    ReadAhead(const QString& SrcDrive, const QString& DestDrive, const std::vector<Visit>& visits,
              const ScanPosition& position)
    {
        if (!readsAhead())
            return;
        m_paths.reserve(2 * visits.size());
        std::vector<quint32> places;
        places.reserve(2 * visits.size());
        for (size_t i = 0; i < visits.size(); ++i) {
            const Visit& visit = visits[i];
            if (visit.flag & 1) {
                m_paths.push_back(SrcDrive + visit.src);
                places.push_back(static_cast<quint32>(i));
            }
            if (visit.flag & 2) {
                m_paths.push_back(DestDrive + visit.dest);
                places.push_back(static_cast<quint32>(i));
            }
        }
        if (!m_paths.empty())
            ListingPool::instance().request(m_paths, places, position);
    }
    ~ReadAhead()
    {
        if (!m_paths.empty())
            ListingPool::instance().forget(m_paths);
    }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

private:
    std::vector<QString> m_paths;
};

// Listings made ahead belong to one scan: when the outermost FindAll ends, however it ends,
// the pool is cleared, so no later scan takes a listing of the past.
class ScanScope
{
public:
    ScanScope()
    {
        if (s_depth++ == 0)
            SetReadDosBits(ScanReadsDosBits(Parameters));
    }
    ~ScanScope()
    {
        if (--s_depth == 0) {
            ListingPool::instance().clear();
            SetReadDosBits(true);
            // The listings were made on the pool's threads: what they held stays with those
            // threads' heaps until given back, while the pairs of the run live on.
            ReturnFreeMemory();
        }
    }
    ScanScope(const ScanScope&) = delete;
    ScanScope& operator=(const ScanScope&) = delete;

private:
    static inline int s_depth = 0;
};

} // namespace

namespace {

// The identities of the files the run uses for itself (its log, its profile and its snapshot):
// a stat for each, once per run.
std::vector<FileIdentity> runOwnFiles()
{
    std::vector<FileIdentity> files;
    const FileIdentity log = MyLog.identity();
    if (log.known())
        files.push_back(log);
    for (const QString& file : {Parameters.ProfileName, SnapshotFileName()}) {
        FileIdentity identity;
        if (!file.isEmpty() && FileSystem::getIdentity(file, identity) == WinError::Success && identity.known())
            files.push_back(identity);
    }
    return files;
}

} // namespace

bool ScanReadsDosBits(const cParameters& p)
{
    // Leaving system files out, comparing or transferring properties, and the preview's rows
    // (which show and compare attributes) look at them; a copy reads its source's own bits
    // when it makes the new file (CopyFinish::ReadDosBits).
    return !(p.Attributes & FileAttribute::System) || p.CompareProperties || p.TransferPermissions || p.TransferOwner ||
           p.ShowPreview;
}

QString BuildOpposite(const QString& Dir, const QString& DeleteOffset, const QString& InsertOffset)
{
    QString d;
    const QString result = oppositeOf(Dir, DeleteOffset, InsertOffset, d);
    // The offset is named as the folder it is: the cut is made only at a folder boundary, so
    // "\Workshop\" does not start with the folder "\Work\", though it does with the text "\Work".
    if (result.isEmpty())
        reportProblem(QStringLiteral("SHORTENPATHSWRONG"), {Dir, d + QLatin1Char('\\')});
    return result;
}

void GetDeepestDirectories(const TMyStringList& AllDirs, TMyStringList& DeepestDirs)
{
    TMyStringList work(false, TMyStringList::dupAccept);
    work.assign(AllDirs);
    if (!AllDirs.sorted())
        work.sort();
    work.add(QString(QChar(0)));
    for (qsizetype i = 0; i + 1 < work.count(); ++i) {
        const QString& entry = work[i];
        if (!entry.isEmpty() && !work[i + 1].toLower().startsWith(entry.toLower()))
            DeepestDirs.add(entry);
    }
}

namespace {

// The subdirectories of a directory pair paired by name (names that differ only in case pair
// as pairNames says), in the order of the walk: those of the source in sorted order, then
// those only in the destination. A folder whose namesake on the other side could not be looked
// at is not visited: neither it nor anything below it counts as one-sided. `quiet`: twins are
// not reported (the snapshot's rescan, a pair reported before).
std::vector<Visit> subdirectoryVisits(Side& src, Side& dest, const QString& SrcBase, const QString& destBase,
                                      const QString& s, const QString& t, bool quiet)
{
    src.subdirectories.sort();
    dest.subdirectories.sort();
    std::vector<const QString*> srcNames, destNames;
    srcNames.reserve(static_cast<size_t>(src.subdirectories.count()));
    destNames.reserve(static_cast<size_t>(dest.subdirectories.count()));
    for (qsizetype i = 0; i < src.subdirectories.count(); ++i)
        srcNames.push_back(&src.subdirectories.items()[i].text);
    for (qsizetype i = 0; i < dest.subdirectories.count(); ++i)
        destNames.push_back(&dest.subdirectories.items()[i].text);
    const NamePairs named = pairNames(srcNames, destNames);
    if (!quiet) {
        for (const int i : named.srcTwins)
            reportTwin(s + *srcNames[static_cast<size_t>(i)] + QLatin1Char('\\'), s, t);
        for (const int j : named.destTwins)
            reportTwin(t + *destNames[static_cast<size_t>(j)] + QLatin1Char('\\'), s, t);
    }
    std::vector<Visit> visits;
    visits.reserve(named.pairs.size());
    const QLatin1Char backslash('\\');
    // Each path made in one piece (%): one allocation, where + makes one for every part.
    for (const auto& [a, b, oneSidedTwin] : named.pairs) {
        if (a >= 0 && b >= 0) {
            visits.push_back({SrcBase % *srcNames[static_cast<size_t>(a)] % backslash,
                              destBase % *destNames[static_cast<size_t>(b)] % backslash, 3});
        } else if (a >= 0) {
            const QString& name = *srcNames[static_cast<size_t>(a)];
            if (!hidden(dest, name))
                visits.push_back({SrcBase % name % backslash, destBase % name % backslash, 1});
        } else {
            const QString& name = *destNames[static_cast<size_t>(b)];
            if (!hidden(src, name))
                visits.push_back({SrcBase % name % backslash, destBase % name % backslash, 2});
        }
    }
    return visits;
}

// The directory pairs the scan recorded, while search entries may overlap ("\data\*" and
// "\data\sub\*"): a pair reached again is not recorded again, so that each of its files is
// paired, copied, deleted and counted once. A folder is known by its host path, so that two
// spellings of it that differ only in case are one folder; a folder not there yet (the
// destination of a first run) by the host path of its nearest existing folder and the names
// below it compared without regard to case, as the folders will be made.
class RecordedFolders
{
public:
    explicit RecordedFolders(bool overlapPossible)
    {
        if (overlapPossible)
            s_current = this;
    }
    ~RecordedFolders()
    {
        if (s_current == this)
            s_current = nullptr;
    }
    RecordedFolders(const RecordedFolders&) = delete;
    RecordedFolders& operator=(const RecordedFolders&) = delete;

    // Whether the pair of the folders `s` and `t` was recorded before; records it when not.
    static bool seenBefore(const QString& s, const QString& t)
    {
        if (!s_current)
            return false;
        const QString pair = identity(s) + QLatin1Char('\n') + identity(t);
        if (s_current->m_pairs.contains(pair))
            return true;
        s_current->m_pairs.insert(pair);
        return false;
    }

private:
    static QString identity(const QString& folder)
    {
        const auto known = s_current->m_missing.constFind(folder);
        if (known != s_current->m_missing.cend())
            return known.value();
        QString host;
        if (FileSystem::toHostPath(folder, host) == WinError::Success)
            return host;
        // "D:\x\y\" is missing: "D:\x\" and the name "y" folded.
        const qsizetype end = folder.endsWith(u'\\') ? folder.size() - 1 : folder.size();
        const qsizetype cut = folder.lastIndexOf(u'\\', end - 1);
        const qsizetype driveLength = WinPath::driveLength(folder);
        QString result = cut < driveLength ? folder.toCaseFolded()
                                           : identity(folder.left(cut + 1)) + QLatin1Char('/') +
                                                 folder.sliced(cut + 1, end - cut - 1).toCaseFolded();
        s_current->m_missing.insert(folder, result);
        return result;
    }

    QSet<QString> m_pairs;
    QHash<QString, QString> m_missing; // the identities of missing folders, by path
    static inline RecordedFolders* s_current = nullptr;
};

// FindAll with the destination directory known: given for a subdirectory (its spelling on the
// destination side), mapped from the source directory for a search entry.
void findAll(const QString& SrcDrive, const QString& SrcBase, const QString* knownDestBase, const QString& DestDrive,
             qint32 Flag, bool Subs, bool IsSpecial, bool IsSnapshot, ScanPosition& position)
{
    if (fStop || !(Flag & 3))
        return;
    const ScanScope scope;
    cParameters& p = Parameters;
    const ScanMasks& masks = MasksOfTheScan::get();
    bool excludeDir = IsSpecial && !masks.searchDirectories.matches(SrcBase);
    if (!excludeDir)
        excludeDir = masks.excludeDirectories.matches(SrcBase);
    if (excludeDir && !Subs)
        return;
    const QString destBase =
        knownDestBase ? *knownDestBase : BuildOpposite(SrcBase, p.CommonDirectory, p.ActualDestDirectory);
    if (fStop)
        return;
    const QString s = SrcDrive + SrcBase;
    const QString t = DestDrive + destBase;
    // A pair an earlier search entry recorded is passed through like an excluded one, only to
    // reach what lies below it; what it holds was paired and reported then.
    const bool recordedBefore = !excludeDir && RecordedFolders::seenBefore(s, t);
    if (recordedBefore) {
        if (!Subs)
            return;
        excludeDir = true;
    }
    if (!excludeDir && p.TransferDirProperties && p.ThisTouchDest)
        p.TransferDirs.add(SrcBase);
    qint32 index = -1;
    if (!excludeDir) {
        ++cDirsSearched;
        if (p.Log.lSearch)
            MyLog.Write(QStringLiteral("SEARCHING"), {s, t});
        UserInterface& ui = UserInterface::instance();
        if (p.ShowExtra) {
            ui.setDetailLabel(QStringLiteral("in ") + s + QStringLiteral(" and ") + t);
            UserInterface::pumpEvents(true);
            if (!ui.shiftHeld() && p.SlowDown > 0)
                RunPause(p.SlowDown);
        }
        UserInterface::pumpEvents(false);
        index = static_cast<qint32>(p.SrcDirectories.add(SrcBase));
        p.DestDirectories.add(destBase);
    }

    // The file lists live only while this pair is scanned, not during the descent.
    std::vector<Visit> visits;
    {
        Side src, dest;
        scanDirectoryPair(s, t, SrcBase, destBase, Flag, Subs, excludeDir, IsSnapshot, index, position, src, dest);
        if (fStop)
            return;
        visits = subdirectoryVisits(src, dest, SrcBase, destBase, s, t, IsSnapshot || recordedBefore);
        if (!IsSnapshot && !recordedBefore)
            reportSides(src, dest, s, t, SrcBase, destBase, excludeDir, masks);
        if (IsSnapshot) {
            reportScannedFoldersLeftOut(src, s);
            reportScannedFoldersLeftOut(dest, t);
        }
    }
    const ReadAhead readAhead(SrcDrive, DestDrive, visits, position);
    position.push_back(0);
    for (size_t i = 0; i < visits.size() && !fStop; ++i) {
        position.back() = static_cast<quint32>(i);
        findAll(SrcDrive, visits[i].src, &visits[i].dest, DestDrive, visits[i].flag, true, IsSpecial, IsSnapshot,
                position);
    }
    position.pop_back();
}

} // namespace

void FindAll(const QString& SrcDrive, const QString& SrcBase, const QString& DestDrive, qint32 Flag, bool Subs,
             bool IsSpecial, bool IsSnapshot)
{
    const MasksOfTheScan masks;
    ScanPosition position;
    findAll(SrcDrive, SrcBase, nullptr, DestDrive, Flag, Subs, IsSpecial, IsSnapshot, position);
}

void ForgetScannedFolder(const QString& Folder)
{
    ScannedFolders::forget(Folder);
}

void ForgetScannedFolders()
{
    ScannedFolders::end();
    SetSetAsideFiles({});
}

QString ExistingName(const QString& Folder, const QString& Name)
{
    QString host;
    if (FileSystem::toHostPath(Folder + Name, host) != WinError::Success)
        return Name;
    const QString found = host.mid(host.lastIndexOf(QLatin1Char('/')) + 1);
    return found.compare(Name, Qt::CaseInsensitive) == 0 ? found : Name;
}

namespace {

// Whether the search folder is missing on the side the run reads from: the source of a backup,
// the destination of a restore, both sides of a synchronisation (which copies a folder missing
// on one side back from the other). Such a run has nothing to read there, which is an error
// of the run, not an empty folder.
bool readSideMissing(const cParameters& p, bool srcPresent, bool destPresent)
{
    if (p.ThisTouchSrc && p.ThisTouchDest)
        return !srcPresent && !destPresent;
    return p.ThisTouchDest ? !srcPresent : !destPresent;
}

} // namespace

void ScanSearchDirectories(bool IsSnapshot)
{
    const cParameters& p = Parameters;
    RunProgress& progress = RunProgress::instance();
    const TMyStringList entries = p.SearchDirectories0;
    const RecordedFolders recorded(entries.count() > 1);
    const MasksOfTheScan masks;
    g_pairIdentities.clear();
    g_foldersOnTheWay.clear();
    // A disk swapped since the last scan is another file system.
    FileSystemFacts::forgetMounts();
    // The snapshot records the identity of every folder it lists. The run's own files are set
    // aside as they are now: the run replaced its snapshot, and the number the old one had can
    // belong to a file of the folders since (a copy the run made), which is no file of the run.
    if (IsSnapshot) {
        SetReadFolderIdentity(true);
        SetSetAsideFiles(runOwnFiles());
    }
    for (qsizetype i = 0; i < entries.count(); ++i) {
        const QString& e = entries[i];
        // Two calls per search entry: whether the search folder exists on each side. A side
        // missing as a whole decides no deletion on the other side.
        QString srcFolder, destFolder;
        bool srcPresent = true, destPresent = true;
        if (!IsSnapshot) {
            const QString base = e.left(e.lastIndexOf(QLatin1Char('\\')) + 1);
            QString d;
            const QString destBase = oppositeOf(base, p.CommonDirectory, p.ActualDestDirectory, d);
            srcFolder = p.SrcDrive0 + base;
            destFolder = p.DestDrive0 + destBase;
            srcPresent = FileSystem::directoryExists(srcFolder);
            destPresent = destBase.isEmpty() || FileSystem::directoryExists(destFolder);
            SetSearchFolderPresent(srcPresent, destPresent);
            (void)TakeDeletionWithheld();
        }
        if (!e.contains(QLatin1Char('*')) && !e.contains(QLatin1Char('?'))) {
            FindAll(p.SrcDrive0, e, p.DestDrive0, 3, false, false, IsSnapshot);
        } else {
            const QString base = e.left(e.lastIndexOf(QLatin1Char('\\')) + 1);
            const bool isSpecial = e.indexOf(QLatin1String("\\*")) != e.size() - 2;
            FindAll(p.SrcDrive0, base, p.DestDrive0, 3, true, isSpecial, IsSnapshot);
        }
        if (!IsSnapshot) {
            const bool withheld = TakeDeletionWithheld();
            const QString& missing = srcPresent ? destFolder : srcFolder;
            if (withheld) {
                MyLog.Write(QStringLiteral("GENERALERROR"),
                            {QStringLiteral("\"%1\" does not exist, so the files found only in \"%2\" are not deleted.")
                                 .arg(missing, srcPresent ? srcFolder : destFolder)});
                ++cError;
            } else if (readSideMissing(p, srcPresent, destPresent)) {
                MyLog.Write(QStringLiteral("GENERALERROR"),
                            {QStringLiteral("The search folder \"%1\" does not exist").arg(missing)});
                ++cError;
            }
        }
        progress.setProgressPosition(static_cast<int>(i + 1));
        UserInterface::pumpEvents(true);
        if (fStop)
            break;
    }
    SetSearchFolderPresent(true, true);
    SetScannedSearchFolders(cFolderPair());
    SetScannedFolders(cFolderPair());
}

std::pair<FolderIdentity, FolderIdentity> ScannedFolderIdentities(qsizetype index)
{
    return index >= 0 && static_cast<size_t>(index) < g_pairIdentities.size()
               ? g_pairIdentities[static_cast<size_t>(index)]
               : std::pair<FolderIdentity, FolderIdentity>();
}

void BuildCandidates()
{
    cParameters& p = Parameters;
    RunProgress& progress = RunProgress::instance();
    progress.setProgressRange(0, static_cast<int>(p.SearchDirectories0.count()));
    progress.setProgressPosition(0);
    progress.setProgressVisible(true);
    UserInterface::pumpEvents(true);
    p.SrcDirectories.clear();
    p.DestDirectories.clear();
    // Only a run's scan, which holds the run's folders until its end, records them.
    ScannedFolders::begin(SnapshotWanted() && RunFolders::active());
    SetSetAsideFiles(runOwnFiles());
    if (!fStop) {
        switch (p.ShortenPaths) {
        case 1:
            FindCommonDirectory(p, p.CommonDirectory);
            break;
        case 2:
            p.CommonDirectory = p.PathOffset;
            break;
        default:
            p.CommonDirectory.clear();
            break;
        }
    }
    if (!fStop) {
        ScanSearchDirectories(false);
        if (p.ShowExtra)
            UserInterface::instance().setDetailLabel(QString());
        UserInterface::pumpEvents(true);
    }
    Candidates.Pack();
    progress.setProgressVisible(false);
    progress.setProgressPosition(0);
    UserInterface::pumpEvents(true);
    if (!fStop && p.SrcDirectories.count() != p.DestDirectories.count())
        reportProblem(QStringLiteral("DIRECTORYCOUNTNOTMATCHED"),
                      {p.SrcDirectories.count(), p.DestDirectories.count()});
}

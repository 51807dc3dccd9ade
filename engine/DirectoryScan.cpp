#include "engine/DirectoryScan.h"

#include "engine/Candidates.h"
#include "engine/ListingPool.h"
#include "engine/Masks.h"
#include "engine/PairDecisions.h"
#include "engine/RunProgress.h"
#include "foundation/DestinationVariation.h"
#include "foundation/MyStringList.h"
#include "foundation/Parameters.h"
#include "foundation/PathServices.h"
#include "foundation/Problems.h"
#include "foundation/RunFileServices.h"
#include "foundation/RunLog.h"
#include "foundation/RunState.h"
#include "foundation/UserInterface.h"
#include "platform/FileSystem.h"
#include "platform/FileTime.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <array>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

ZlibSizeReader zlibSizeReader = nullptr;

// Valid last-write times, by the upper 32 bits of the file time: from 1970-01-01 (this host's
// files often carry the Unix epoch) to about 2101-01-01.
constexpr quint32 FirstValidStamp = static_cast<quint32>(FileTime::UnixEpoch >> 32);
constexpr quint32 LastValidStamp = 36737076;

// --- the masks, compiled once per run -------------------------------------------------------

// The compiled form of the six lists. The lists can grow during a run (an invalid stamp may
// add its file to ExcludeFiles0), so a change of any list compiles them again.
struct ScanMasks
{
    std::array<TMyStringList, 6> lists;
    cFileMasks excludeFiles, deleteFiles, enforceFiles, compareFiles;
    cDirectoryMasks searchDirectories, excludeDirectories;
    bool compiled = false;
};

ScanMasks& scanMasks()
{
    static ScanMasks masks;
    const cParameters& p = Parameters;
    const std::array<const TMyStringList*, 6> current{&p.ExcludeFiles0, &p.DeleteFiles0,       &p.EnforceFiles0,
                                                      &p.CompareFiles0, &p.SearchDirectories0, &p.ExcludeDirectories0};
    bool same = masks.compiled;
    for (size_t i = 0; same && i < current.size(); ++i)
        same = masks.lists[i] == *current[i];
    if (same)
        return masks;
    for (size_t i = 0; i < current.size(); ++i)
        masks.lists[i] = *current[i];
    masks.excludeFiles = cFileMasks(p.ExcludeFiles0);
    masks.deleteFiles = cFileMasks(p.DeleteFiles0);
    masks.enforceFiles = cFileMasks(p.EnforceFiles0);
    masks.compareFiles = cFileMasks(p.CompareFiles0);
    masks.searchDirectories = cDirectoryMasks(p.SearchDirectories0);
    masks.excludeDirectories = cDirectoryMasks(p.ExcludeDirectories0);
    masks.compiled = true;
    return masks;
}

// --- helpers --------------------------------------------------------------------------------

void pause(qint32 milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!fStop && timer.elapsed() < milliseconds) {
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(30, milliseconds - timer.elapsed())));
        UserInterface::pumpEvents(true);
    }
}

// A hash of the case-folded text, computed without building the folded text.
size_t foldedHash(const QString& s)
{
    size_t h = 14695981039346656037ULL;
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = s.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && s.at(i + 1).isLowSurrogate())
            c = QChar::surrogateToUcs4(static_cast<char16_t>(c), s.at(++i).unicode());
        h = (h ^ QChar::toCaseFolded(c)) * 1099511628211ULL;
    }
    return h;
}

bool sameFolded(const QString& a, const QString& b)
{
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// Finds texts of a list by their case-folded form; each can be taken once, the first in list
// order first (a case-sensitive host may hold names that differ only in case).
class FoldedIndex
{
public:
    explicit FoldedIndex(const std::vector<const QString*>& texts) : m_texts(texts), m_taken(texts.size(), false)
    {
        m_byHash.reserve(texts.size());
        for (size_t i = 0; i < texts.size(); ++i)
            m_byHash.emplace(foldedHash(*texts[i]), static_cast<int>(i));
    }
    // The position of an untaken text equal to `text` ignoring case, taken now; -1 for none.
    int take(const QString& text)
    {
        int best = -1;
        const auto range = m_byHash.equal_range(foldedHash(text));
        for (auto it = range.first; it != range.second; ++it) {
            const int i = it->second;
            if (!m_taken[static_cast<size_t>(i)] && (best < 0 || i < best) &&
                sameFolded(*m_texts[static_cast<size_t>(i)], text))
                best = i;
        }
        if (best >= 0)
            m_taken[static_cast<size_t>(best)] = true;
        return best;
    }
    bool taken(size_t i) const { return m_taken[i]; }

private:
    const std::vector<const QString*>& m_texts;
    std::vector<bool> m_taken;
    std::unordered_multimap<size_t, int> m_byHash;
};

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

struct Side
{
    std::vector<ScanFile> files;
    std::array<std::vector<int>, GroupCount> groups; // positions in `files`, sorted by key
    TMyStringList subdirectories{false, TMyStringList::dupAccept};
};

QString keyOf(const QString& name)
{
    return name.contains(QLatin1Char('.')) ? name : name + QLatin1Char('.');
}

void reportSkipped(const QList<SkippedEntry>& skipped, const ScanMasks& masks)
{
    for (const SkippedEntry& entry : skipped) {
        if (entry.reason == SkippedEntry::Reason::LinkToDirectory)
            continue;
        const QString name = entry.hostPath.mid(entry.hostPath.lastIndexOf(QLatin1Char('/')) + 1);
        if (masks.excludeFiles.matches(keyOf(name)))
            continue;
        MyLog.Write(QStringLiteral("GENERALERROR"),
                    {QStringLiteral("\"%1\" is left out: %2").arg(entry.hostPath, GetErrorMessage(entry.code))});
        ++cError;
    }
}

// Sorts the listing of one folder into `side`: subdirectories as `base` + name + "\" when
// `subs`, files of a directory that is not excluded into their mask group.
void fillSide(const FolderListing& listing, const QString& base, bool subs, bool excludeDir, bool isSnapshot,
              const ScanMasks& masks, Side& side)
{
    const cParameters& p = Parameters;
    const QList<FindRecord>& records = listing.records;
    side.files.reserve(static_cast<size_t>(records.size()));
    for (const FindRecord& record : records) {
        if (record.isDirectory()) {
            if (subs)
                side.subdirectories.add(base + record.name + QLatin1Char('\\'));
            continue;
        }
        if (excludeDir)
            continue;
        QString key = keyOf(record.name);
        Group group;
        if (masks.excludeFiles.matches(key))
            continue;
        if (masks.deleteFiles.matches(key)) {
            if (!(p.ThisTouchSrc && p.ThisTouchDest))
                continue;
            group = DeleteGroup;
        } else if (masks.enforceFiles.matches(key)) {
            if (!p.ThisTouchDest)
                continue;
            group = EnforceGroup;
        } else if (masks.compareFiles.matches(key)) {
            group = CompareGroup;
        } else {
            continue;
        }
        if (isSnapshot && group != CompareGroup)
            continue;
        side.groups[group].push_back(static_cast<int>(side.files.size()));
        side.files.push_back(ScanFile{std::move(key), cFileInfo(record)});
    }
    if (!excludeDir)
        reportSkipped(listing.skipped, masks);
}

// Sorts each group by the string lists' comparison (the user locale, ignoring case).
void sortGroups(Side& side)
{
    for (std::vector<int>& group : side.groups) {
        std::stable_sort(group.begin(), group.end(), [&](int a, int b) {
            return LocaleCompare(side.files[static_cast<size_t>(a)].key, side.files[static_cast<size_t>(b)].key) < 0;
        });
    }
}

bool invalidStamp(const cFileInfo& info)
{
    const quint32 upper = static_cast<quint32>(info.LastWriteTime >> 32);
    return info.Exists() && (upper < FirstValidStamp || upper > LastValidStamp);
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

    // Source names in order, each with its destination namesake; then the destination names
    // left, in order.
    std::vector<const QString*> destKeys;
    destKeys.reserve(D.size());
    for (const int d : D)
        destKeys.push_back(&dest.files[static_cast<size_t>(d)].key);
    FoldedIndex destIndex(destKeys);
    std::vector<std::pair<int, int>> pairs;
    pairs.reserve(S.size() + D.size());
    for (const int si : S) {
        const int di = destIndex.take(src.files[static_cast<size_t>(si)].key);
        pairs.emplace_back(si, di < 0 ? -1 : D[static_cast<size_t>(di)]);
    }
    for (size_t i = 0; i < D.size(); ++i) {
        if (!destIndex.taken(i))
            pairs.emplace_back(-1, D[i]);
    }

    cFileInfo missing; // never written: only an existing destination's size is
    for (const auto& [si, di] : pairs) {
        const ScanFile* srcFile = si < 0 ? nullptr : &src.files[static_cast<size_t>(si)];
        ScanFile* destFile = di < 0 ? nullptr : &dest.files[static_cast<size_t>(di)];
        const cFileInfo& srcInfo = srcFile ? srcFile->info : missing;
        cFileInfo& destInfo = destFile ? destFile->info : missing;
        const QString& key = srcFile ? srcFile->key : destFile->key;

        if (!CheckAge(srcInfo, destInfo))
            continue;
        if (p.SizeMode && !CheckSize(srcInfo, destInfo))
            continue;
        if (!CheckAttributes(srcInfo, destInfo))
            continue;
        if (p.DirZlib && !isSnapshot && destFile && zlibSizeReader) {
            const qint64 size = zlibSizeReader(t + destFile->key);
            if (fStop)
                break;
            if (size == -1)
                continue;
            destInfo.Size = size;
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
        quint16 flags = 0;
        bool listed = false;
        switch (group) {
        case CompareGroup:
            listed = cft >= 0 ? CheckCompareForward(srcBase, destBase, key, srcInfo, destInfo, cft, flags, isSnapshot)
                              : CheckCompareBackward(srcBase, destBase, key, srcInfo, destInfo, cft, flags);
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
        QString filen, ext;
        SplitFileExt(key, filen, ext);
        Candidates.Emplace(index, filen, sharedExtension(ext), srcInfo, destInfo, flags);
    }
    cFilesExamined += static_cast<qint32>(pairs.size());
}

// Lists, pairs and decides the files of one directory pair; fills the subdirectory lists.
void scanDirectoryPair(const QString& s, const QString& t, const QString& srcBase, const QString& destBase, qint32 flag,
                       bool subs, bool excludeDir, bool isSnapshot, qint32 index, Side& src, Side& dest)
{
    const ScanMasks& masks = scanMasks();
    const bool listSource = !fStop && (flag & 1);
    const bool listDestination = !fStop && (flag & 2);
    // The listings are host work and independent of each other: the pool's workers list the
    // destination (and, mostly, both sides, asked for by the parent) while this thread takes
    // the source. Sorting them into the sides, and all that may log or ask, stays here and
    // keeps its order: source first.
    ListingPool& pool = ListingPool::instance();
    if (listSource && listDestination)
        pool.request(t);
    FolderListing srcListing, destListing;
    if (listSource)
        srcListing = pool.take(s);
    if (listDestination)
        destListing = pool.take(t);
    if (listSource)
        fillSide(srcListing, srcBase, subs, excludeDir, isSnapshot, masks, src);
    if (!fStop && listDestination)
        fillSide(destListing, destBase, subs, excludeDir, isSnapshot, masks, dest);
    if (excludeDir || index == -1)
        return;
    if (!fStop && Parameters.MonitorPulse)
        HandleIsDiskAlive();
    if (fStop)
        return;
    sortGroups(src);
    sortGroups(dest);
    for (const Group group : {CompareGroup, EnforceGroup, DeleteGroup}) {
        if (fStop)
            break;
        pairGroup(group, src, dest, srcBase, destBase, s, t, index, isSnapshot);
    }
}

void reportProblem(const QString& key, const cValues& values)
{
    MyLog.Write(key, values);
    UserInterface& ui = UserInterface::instance();
    ui.setCancelHintVisible(false);
    ShowProblem(key, values);
    ui.setCancelHintVisible(true);
    ++cError;
    fStop = true;
}

} // namespace

bool AreDrivesIdentical(const QString& sd, const QString& dd)
{
    return MySameText(sd, dd);
}

void SetZlibSizeReader(ZlibSizeReader reader)
{
    zlibSizeReader = reader;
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

// Asks the pool for the listings of a directory's subdirectories, in the order FindAll visits
// them, and drops what was not taken when the visits are over (a stop, a mapping that
// failed). Without it (a scan slowed down on purpose) only the two sides of each pair are
// listed side by side.
class ReadAhead
{
public:
    ReadAhead(const QString& SrcDrive, const QString& DestDrive, const TMyStringList& subdirs)
    {
        const cParameters& p = Parameters;
        if (p.ShowExtra && p.SlowDown > 0)
            return;
        ListingPool& pool = ListingPool::instance();
        m_paths.reserve(static_cast<size_t>(2 * subdirs.count()));
        // The newest request is listed first: the last subdirectory is asked for first.
        for (qsizetype i = subdirs.count(); i-- > 0;) {
            const qint32 flag = subdirs.objects(i);
            QString d;
            const QString o =
                (flag & 2) ? oppositeOf(subdirs[i], p.CommonDirectory, p.ActualDestDirectory, d) : QString();
            if (!o.isEmpty())
                m_paths.push_back(DestDrive + o);
            if (flag & 1)
                m_paths.push_back(SrcDrive + subdirs[i]);
        }
        for (const QString& path : m_paths)
            pool.request(path);
    }
    ~ReadAhead()
    {
        ListingPool& pool = ListingPool::instance();
        for (const QString& path : m_paths)
            pool.forget(path);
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
    ScanScope() { ++s_depth; }
    ~ScanScope()
    {
        if (--s_depth == 0)
            ListingPool::instance().clear();
    }
    ScanScope(const ScanScope&) = delete;
    ScanScope& operator=(const ScanScope&) = delete;

private:
    static inline int s_depth = 0;
};

} // namespace

QString BuildOpposite(const QString& Dir, const QString& DeleteOffset, const QString& InsertOffset)
{
    QString d;
    const QString result = oppositeOf(Dir, DeleteOffset, InsertOffset, d);
    if (result.isEmpty())
        reportProblem(QStringLiteral("SHORTENPATHSWRONG"), {Dir, d});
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

void FindAll(const QString& SrcDrive, const QString& SrcBase, const QString& DestDrive, qint32 Flag, bool Subs,
             bool IsSpecial, bool IsSnapshot)
{
    if (fStop || !(Flag & 3))
        return;
    const ScanScope scope;
    cParameters& p = Parameters;
    const ScanMasks& masks = scanMasks();
    bool excludeDir = IsSpecial && !masks.searchDirectories.matches(SrcBase);
    if (!excludeDir)
        excludeDir = masks.excludeDirectories.matches(SrcBase);
    if (excludeDir && !Subs)
        return;
    if (!excludeDir && p.TransferDirProperties && p.ThisTouchDest)
        p.TransferDirs.add(SrcBase);
    const QString destBase = BuildOpposite(SrcBase, p.CommonDirectory, p.ActualDestDirectory);
    if (fStop)
        return;
    const QString s = SrcDrive + SrcBase;
    const QString t = DestDrive + destBase;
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
                pause(p.SlowDown);
        }
        UserInterface::pumpEvents(false);
        index = static_cast<qint32>(p.SrcDirectories.add(SrcBase));
        p.DestDirectories.add(destBase);
    }

    // The file lists live only while this pair is scanned, not during the descent.
    TMyStringList srcSubdirs, destSubdirs;
    {
        Side src, dest;
        scanDirectoryPair(s, t, SrcBase, destBase, Flag, Subs, excludeDir, IsSnapshot, index, src, dest);
        srcSubdirs = std::move(src.subdirectories);
        destSubdirs = std::move(dest.subdirectories);
    }
    if (fStop)
        return;

    // Subdirectories: those of the source in order, each with its destination namesake, then
    // those only in the destination, mapped back.
    srcSubdirs.sort();
    destSubdirs.sort();
    std::vector<const QString*> destTexts;
    destTexts.reserve(static_cast<size_t>(destSubdirs.count()));
    for (qsizetype i = 0; i < destSubdirs.count(); ++i)
        destTexts.push_back(&destSubdirs.items()[i].text);
    FoldedIndex destIndex(destTexts);
    const qsizetype sourceCount = srcSubdirs.count();
    for (qsizetype i = 0; i < sourceCount; ++i) {
        const QString o = BuildOpposite(srcSubdirs[i], p.CommonDirectory, p.ActualDestDirectory);
        if (fStop)
            return;
        srcSubdirs.setObject(i, destIndex.take(o) >= 0 ? 3 : 1);
    }
    for (qsizetype i = 0; i < destSubdirs.count(); ++i) {
        if (destIndex.taken(static_cast<size_t>(i)))
            continue;
        const QString back = BuildOpposite(destSubdirs[i], p.ActualDestDirectory, p.CommonDirectory);
        if (fStop)
            return;
        srcSubdirs.add(back, 2);
    }
    const ReadAhead readAhead(SrcDrive, DestDrive, srcSubdirs);
    for (qsizetype i = 0; i < srcSubdirs.count() && !fStop; ++i)
        FindAll(SrcDrive, srcSubdirs[i], DestDrive, srcSubdirs.objects(i), true, IsSpecial, IsSnapshot);
}

void ScanSearchDirectories(bool IsSnapshot)
{
    const cParameters& p = Parameters;
    RunProgress& progress = RunProgress::instance();
    const TMyStringList entries = p.SearchDirectories0;
    for (qsizetype i = 0; i < entries.count(); ++i) {
        const QString& e = entries[i];
        if (!e.contains(QLatin1Char('*')) && !e.contains(QLatin1Char('?'))) {
            FindAll(p.SrcDrive0, e, p.DestDrive0, 3, false, false, IsSnapshot);
        } else {
            const QString base = e.left(e.lastIndexOf(QLatin1Char('\\')) + 1);
            const bool isSpecial = e.indexOf(QLatin1String("\\*")) != e.size() - 2;
            FindAll(p.SrcDrive0, base, p.DestDrive0, 3, true, isSpecial, IsSnapshot);
        }
        progress.setProgressPosition(static_cast<int>(i + 1));
        UserInterface::pumpEvents(true);
        if (fStop)
            break;
    }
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

#include "engine/Snapshot.h"

#include "engine/Candidates.h"
#include "engine/DirectoryScan.h"
#include "engine/PairDecisions.h"
#include "engine/RunProgress.h"
#include "foundation/Parameters.h"
#include "foundation/PathServices.h"
#include "foundation/Problems.h"
#include "foundation/RunLog.h"
#include "foundation/RunState.h"
#include "foundation/UserInterface.h"
#include "platform/FileSystem.h"
#include "platform/TextFile.h"
#include "platform/WinError.h"

#include <QElapsedTimer>
#include <QScopedValueRollback>

#include <algorithm>
#include <climits>
#include <new>
#include <vector>

std::unique_ptr<cSnapshot> Snapshot;

namespace {

// The program's own code for an invalid name in a snapshot's file name.
constexpr quint32 InvalidSnapshotName = 2003;

quint32 mapInvalidName(quint32 code)
{
    return code == WinError::InvalidName ? InvalidSnapshotName : code;
}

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

// A key of the snapshot file: it shares the text the file was read into, without a copy.
QString sharedKey(QStringView line)
{
    return QString::fromRawData(line.data(), line.size());
}

// Parses a count line: a decimal number, else 0; negative counts count as 0.
qint64 countOf(QStringView line)
{
    bool ok = false;
    const qint64 n = line.trimmed().toLongLong(&ok);
    return ok && n > 0 ? n : 0;
}

// Reads one directory with its count and keys from `lines` at `pos`. Nothing is made when the
// file ends before the directory line. The count is only trusted as far as lines are left, so
// a corrupt count costs nothing. An empty key line is used up but not listed.
void readSide(const std::vector<QStringView>& lines, size_t& pos, cEraseList<cSnapItem>& side)
{
    if (pos >= lines.size())
        return;
    auto item = std::make_unique<cSnapItem>(lines.at(pos++).toString());
    qint64 n = 0;
    if (pos < lines.size())
        n = countOf(lines.at(pos++));
    item->FileExt.reserve(static_cast<qsizetype>(std::min<qint64>(n, static_cast<qint64>(lines.size() - pos))));
    for (qint64 k = 0; k < n && pos < lines.size() && !fStop; ++k) {
        const QStringView key = lines.at(pos++);
        if (!key.isEmpty())
            item->FileExt.add(sharedKey(key));
    }
    side.Add(std::move(item));
}

// Ends what Read and Write show on the main window.
void hideProgress()
{
    RunProgress& progress = RunProgress::instance();
    progress.setProgressVisible(false);
    progress.setProgressPosition(0);
    UserInterface::pumpEvents(true);
}

// Whether the two sides of a pair of the rescan are different versions: their times differ
// beyond the profile's tolerance, or their sizes (not comparable with compressed copies, whose
// size the rescan does not read).
bool differ(const cParameters& p, const cFileInfo& src, const cFileInfo& dest)
{
    if (CompareFileTimeEx(src.LastWriteTime, dest.LastWriteTime) != 0)
        return true;
    return !p.DirZlib && src.Size != dest.Size;
}

// A conflict that the run kept: a double modification it skipped.
bool keptConflict(const cCandidate& c)
{
    return (c.Flags & cfSkip) && (c.Flags & cfDoubleModification);
}

// The line that opens the record of the pairs left different, after the blocks.
const QString LeftDifferentHeading = QStringLiteral("Left different");

// The text that tells the directory pair of a cLeftItem apart: directory names hold no line break.
QString directoryPair(const QString& SrcDirectory, const QString& DestDirectory)
{
    return SrcDirectory + QLatin1Char('\n') + DestDirectory;
}

// The text with "A" to "Z" folded, as MySameText compares.
QString foldedText(QString text)
{
    for (QChar& c : text)
        c = QChar(asciiFolded(c.unicode()));
    return text;
}

// The text that tells a kept conflict apart, folded.
QString conflictKey(const QString& SrcDirectory, const QString& DestDirectory, const QString& key)
{
    return foldedText(directoryPair(SrcDirectory, DestDirectory) + QLatin1Char('\n') + key);
}

// The line that opens the record of the folders' identities, after the blocks. It is neither a
// directory (those begin with a backslash) nor a key (those hold a dot).
const QString FolderIdentitiesHeading = QStringLiteral("Folder identities");

QString identityText(const FileIdentity& identity)
{
    return QString::number(identity.device) + QLatin1Char(' ') + QString::number(identity.inode);
}

// "device inode"; unknown when the line is not two numbers.
FileIdentity identityOf(QStringView line)
{
    const qsizetype space = line.indexOf(QLatin1Char(' '));
    if (space < 0)
        return {};
    bool deviceOk = false, inodeOk = false;
    const FileIdentity identity{line.left(space).toULongLong(&deviceOk), line.sliced(space + 1).toULongLong(&inodeOk)};
    return deviceOk && inodeOk ? identity : FileIdentity();
}

// Reads the record of the folders' identities when it follows the blocks (`pos` is the line after
// them): per entry the source directory and its identity, then the destination's. The first
// entry of a directory counts; unknown identities are not kept.
void readIdentities(const std::vector<QStringView>& lines, size_t pos, FolderIdentities& src, FolderIdentities& dest)
{
    while (pos < lines.size() && lines.at(pos) != FolderIdentitiesHeading)
        ++pos;
    if (pos >= lines.size())
        return;
    ++pos;
    const qint64 entries = pos < lines.size() ? countOf(lines.at(pos++)) : 0;
    const auto note = [](FolderIdentities& side, QStringView directory, QStringView identity) {
        const FileIdentity id = identityOf(identity);
        if (id.known())
            side.note(directory.toString(), id);
    };
    for (qint64 e = 0; e < entries && pos + 3 < lines.size() && !fStop; ++e, pos += 4) {
        note(src, lines.at(pos), lines.at(pos + 1));
        note(dest, lines.at(pos + 2), lines.at(pos + 3));
    }
}

// Reads the record of the pairs left different at `pos`, when it is there: its heading, the
// number of blocks, then per block two directories, a count and the keys.
void readLeft(const std::vector<QStringView>& lines, size_t pos, cEraseList<cLeftItem>& left)
{
    if (pos >= lines.size() || lines.at(pos) != LeftDifferentHeading)
        return;
    ++pos;
    const qint64 blocks = pos < lines.size() ? countOf(lines.at(pos++)) : 0;
    for (qint64 b = 0; b < blocks && pos + 1 < lines.size() && !fStop; ++b) {
        auto item = std::make_unique<cLeftItem>(lines.at(pos).toString(), lines.at(pos + 1).toString());
        pos += 2;
        const qint64 n = pos < lines.size() ? countOf(lines.at(pos++)) : 0;
        for (qint64 k = 0; k < n && pos < lines.size(); ++k) {
            const QStringView key = lines.at(pos++);
            if (!key.isEmpty())
                item->FileExt.add(sharedKey(key));
        }
        left.Add(std::move(item));
    }
}

// A text written into room taken at once: each piece is copied straight in, without the checks
// of an append; the room grows when a piece would not fit.
class TextBuilder
{
public:
    explicit TextBuilder(qsizetype room)
        : m_text(std::max<qsizetype>(room, 16), Qt::Uninitialized), m_at(m_text.data()), m_end(m_at + m_text.size())
    {
    }

    TextBuilder& operator<<(QStringView piece)
    {
        if (m_end - m_at < piece.size())
            grow(piece.size());
        m_at = std::copy_n(piece.data(), piece.size(), m_at);
        return *this;
    }

    QString take()
    {
        m_text.truncate(m_at - m_text.constData());
        return std::move(m_text);
    }

private:
    void grow(qsizetype piece)
    {
        const qsizetype used = m_at - m_text.constData();
        m_text.resize(std::max(2 * m_text.size(), used + piece));
        m_at = m_text.data() + used;
        m_end = m_text.data() + m_text.size();
    }

    QString m_text;
    QChar* m_at;
    QChar* m_end;
};

const QStringView Eol(u"\r\n");

// The record of the kept conflicts as it is written: one block per directory pair, in the order
// its first conflict came, each conflict once.
class RecordText
{
public:
    bool contains(const QString& SrcDirectory, const QString& DestDirectory, const QString& key) const
    {
        return m_added.contains(conflictKey(SrcDirectory, DestDirectory, key));
    }
    void add(const QString& SrcDirectory, const QString& DestDirectory, const QString& key)
    {
        QString folded = conflictKey(SrcDirectory, DestDirectory, key);
        if (m_added.contains(folded))
            return;
        m_added.insert(std::move(folded));
        const QString pair = directoryPair(SrcDirectory, DestDirectory);
        auto it = m_blockOf.constFind(pair);
        if (it == m_blockOf.cend()) {
            it = m_blockOf.insert(pair, static_cast<int>(m_blocks.size()));
            m_blocks.push_back(Block{SrcDirectory, DestDirectory, {}});
        }
        m_blocks[static_cast<size_t>(*it)].keys.push_back(key);
    }
    // The heading, the number of blocks, then per block the two directories, the count and the keys.
    QString text() const
    {
        TextBuilder text(64);
        text << LeftDifferentHeading << Eol << QString::number(static_cast<qsizetype>(m_blocks.size())) << Eol;
        for (const Block& block : m_blocks) {
            text << block.SrcDirectory << Eol << block.DestDirectory << Eol
                 << QString::number(static_cast<qsizetype>(block.keys.size())) << Eol;
            for (const QString& key : block.keys)
                text << key << Eol;
        }
        return text.take();
    }

private:
    struct Block
    {
        QString SrcDirectory, DestDirectory;
        std::vector<QString> keys;
    };
    std::vector<Block> m_blocks;
    QHash<QString, int> m_blockOf;
    QSet<QString> m_added;
};

// The blocks of the snapshot file from the rescan in Candidates: one block per directory pair
// with at least one key, in the order of SrcDirectories, counted in `blocks`; the conflicts of
// `kept` that are still conflicts go into `record` instead. The pairs are bucketed by directory
// once, so the text costs one pass over them.
QString snapshotBlocks(const QSet<QString>& kept, RecordText& record, qint64& blocks)
{
    const cParameters& p = Parameters;
    const qsizetype directories = std::min(p.SrcDirectories.count(), p.DestDirectories.count());
    std::vector<std::vector<const cCandidate*>> buckets(static_cast<size_t>(directories));
    qsizetype keyChars = 0;
    for (const auto& c : Candidates)
        if (c->Index >= 0 && c->Index < directories) {
            buckets[static_cast<size_t>(c->Index)].push_back(c.get());
            keyChars += c->Filen.size() + c->Ext.size() + 2;
        }

    // Each pair is written once or twice; the text is made in place, without a string per key.
    TextBuilder body(2 * keyChars);
    blocks = 0;
    std::vector<const cCandidate*> srcKeys, destKeys;
    const auto appendKeys = [](TextBuilder& text, const std::vector<const cCandidate*>& keys) {
        text << QString::number(static_cast<qsizetype>(keys.size())) << Eol;
        for (const cCandidate* c : keys)
            text << c->Filen << c->Ext << Eol;
    };
    for (qsizetype i = 0; i < directories; ++i) {
        const auto& bucket = buckets[static_cast<size_t>(i)];
        if (bucket.empty())
            continue;
        srcKeys.clear();
        destKeys.clear();
        for (const cCandidate* c : bucket) {
            const bool src = c->SrcFileInfo.Exists();
            const bool dest = c->DestFileInfo.Exists();
            const bool different = src && dest && differ(p, c->SrcFileInfo, c->DestFileInfo);
            // A conflict the run kept (a double modification skipped) stays one until its two
            // sides are equal again or the user decides it: recorded apart, the next run knows
            // it for a conflict even when one version was edited or deleted since.
            if ((different || src != dest) && !kept.isEmpty() &&
                kept.contains(conflictKey(p.SrcDirectories[i], p.DestDirectories[i], c->Filen + c->Ext))) {
                record.add(p.SrcDirectories[i], p.DestDirectories[i], c->Filen + c->Ext);
                continue;
            }
            // Two other versions that the run left different (a copy that failed, a change the
            // user skipped once) were never one file on both sides: listed on neither, the next
            // run decides them by the ordinary rules, and a deletion of one version since
            // copies the other across instead of deleting it too.
            if (different)
                continue;
            if (src)
                srcKeys.push_back(c);
            if (dest)
                destKeys.push_back(c);
        }
        if (srcKeys.empty() && destKeys.empty())
            continue;
        ++blocks;
        body << p.SrcDirectories[i] << Eol;
        appendKeys(body, srcKeys);
        body << p.DestDirectories[i] << Eol;
        appendKeys(body, destKeys);
    }
    return body.take();
}

// The identity of every folder pair of the rescan, so that the next run can tell whether its
// folders are still these: the heading, the number of entries, then per entry the source
// directory and its identity, the destination directory and its identity.
QString identitiesText()
{
    const cParameters& p = Parameters;
    const qsizetype directories = std::min(p.SrcDirectories.count(), p.DestDirectories.count());
    TextBuilder identities(directories * 64);
    qsizetype identified = 0;
    for (qsizetype i = 0; i < directories; ++i) {
        const auto [src, dest] = ScannedFolderIdentities(i);
        if (!src.known() && !dest.known())
            continue;
        ++identified;
        identities << p.SrcDirectories[i] << Eol << identityText(src) << Eol << p.DestDirectories[i] << Eol
                   << identityText(dest) << Eol;
    }
    const QString entries = identities.take();
    TextBuilder text(entries.size() + 64);
    text << FolderIdentitiesHeading << Eol << QString::number(identified) << Eol << entries;
    return text.take();
}

// The whole file: the number of blocks, the blocks, the record, the identities.
QString snapshotText(qint64 blocks, const QString& body, const RecordText& record, const QString& identities)
{
    const QString recordText = record.text();
    TextBuilder text(body.size() + recordText.size() + identities.size() + 32);
    text << QString::number(blocks) << Eol << body << recordText << identities;
    return text.take();
}

// Writes the text as the file `FileName`: a new file renamed over the name, replacing a
// read-only old file too, and a link that has taken the name rather than the file it points to.
quint32 save(const QString& FileName, const QString& text)
{
    return TextFile::writeAtomically(FileName, TextFile::encode(text, TextEncoding::Utf8Bom),
                                     TextFile::Target::OwnFile);
}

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

cSnapshot::cSnapshot() = default;

cSnapshot::~cSnapshot()
{
    if (SnapshotLookup == this)
        SnapshotLookup = nullptr;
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
            tables.names.insert(i, key.text, i);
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

bool cSnapshot::LeftDifferent(const QString& SrcDirectory, const QString& DestDirectory, const QString& Filen,
                              bool BothSides) const
{
    // A file without the record was written under the rule that a pair of two known folders
    // whose key neither side lists was left different; only a pair with both sides can be told
    // so from a file new on one side, and the run decides by that rule once.
    if (m_withoutRecord)
        return BothSides && knownOnNeitherSide(SrcDirectory, DestDirectory, Filen);
    const SideIndex& tables = index(
        Left, [](const cLeftItem& item) { return directoryPair(item.SrcDirectory, item.DestDirectory); }, m_leftIndex);
    const int dir = tables.directories.find(-1, directoryPair(SrcDirectory, DestDirectory));
    return dir >= 0 && tables.names.find(dir, Filen) >= 0;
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

void FolderIdentities::note(const QString& directory, const FileIdentity& identity)
{
    if (m_exact.contains(directory))
        return;
    m_exact.insert(directory, identity);
    const QString folded = foldedText(directory);
    if (m_folded.contains(folded))
        m_folded[folded].reset();
    else
        m_folded.insert(folded, identity);
}

const FileIdentity* FolderIdentities::find(const QString& directory) const
{
    if (const auto it = m_exact.constFind(directory); it != m_exact.cend())
        return &it.value();
    const auto it = m_folded.constFind(foldedText(directory));
    return it != m_folded.cend() && it->has_value() ? &**it : nullptr;
}

bool cSnapshot::sameFolder(const FolderIdentities& recorded, const QString& drive, const QString& Directory,
                           const FileIdentity& now, bool whole, const cFolderPair& pair) const
{
    if (!now.known())
        return true;
    const FileIdentity* const recordedThen = recorded.find(Directory);
    if (!recordedThen)
        return true;
    const QString verdictKey = (&recorded == &m_srcFolders ? u'S' : u'D') + QString(whole ? u'w' : u'd') + Directory;
    if (const auto known = m_folderVerdicts.constFind(verdictKey); known != m_folderVerdicts.cend())
        return known.value();
    const FileIdentity& then = *recordedThen;
    const QString folder = drive + Directory;
    // FAT and user-space file systems number their folders anew at each mount: there the
    // device alone tells.
    const bool same =
        then.device == now.device && (!whole || then.inode == now.inode || !FileSystem::keepsInodeNumbers(folder));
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
    if (m_srcFolders.isEmpty() && m_destFolders.isEmpty())
        return true;
    const cParameters& p = Parameters;
    // A folder gone is judged as lying on the device of the folder that stands for it.
    const auto goneAsDescribed = [&](bool src) {
        const QString& gone = src ? folders.SrcGone : folders.DestGone;
        if (gone.isEmpty())
            return true;
        cFolderPair pair = folders;
        (src ? pair.SrcDirectory : pair.DestDirectory) = gone;
        return src ? sameFolder(m_srcFolders, p.SrcDrive0, gone, folders.Src, false, pair)
                   : sameFolder(m_destFolders, p.DestDrive0, gone, folders.Dest, false, pair);
    };
    return sameFolder(m_srcFolders, p.SrcDrive0, searchFolders.SrcDirectory, searchFolders.Src, true, searchFolders) &&
           sameFolder(m_destFolders, p.DestDrive0, searchFolders.DestDirectory, searchFolders.Dest, true,
                      searchFolders) &&
           sameFolder(m_srcFolders, p.SrcDrive0, folders.SrcDirectory, folders.Src, false, folders) &&
           sameFolder(m_destFolders, p.DestDrive0, folders.DestDirectory, folders.Dest, false, folders) &&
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
    forgetLists();
}

void cSnapshot::forgetLists()
{
    forgetIndexes();
    // The lists go: nothing may point into them any more.
    m_blockOfSrcDirectory.clear();
    m_block = m_leftItem = -1;
    Src.Clear();
    Dest.Clear();
    Left.Clear();
    m_srcFolders.clear();
    m_destFolders.clear();
    m_text.clear();
    m_withoutRecord = false;
}

namespace {

// Calls `f(directory index, pair)` for each conflict of Candidates that the run kept.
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
    forEachKeptConflict([&](qint32 i, const cCandidate& c) {
        m_keptConflicts.insert(conflictKey(p.SrcDirectories[i], p.DestDirectories[i], c.Filen + c.Ext));
    });
}

// --- what the scan saw ----------------------------------------------------------------------

void cSnapshot::ScanFolderPair(const QString& SrcDirectory, const QString& DestDirectory)
{
    endBlock();
    if (!m_scanned) {
        m_scanned = true;
        m_blockScanned.assign(static_cast<size_t>(Src.Count()), 0);
        m_blockOfSrcDirectory.reserve(Src.Count());
        // The first block of a directory counts, as for the lookups.
        for (int i = Src.Count() - 1; i >= 0; --i)
            m_blockOfSrcDirectory.insert(Src[i]->Directory, i);
    }
    const auto it = m_blockOfSrcDirectory.constFind(SrcDirectory);
    m_block =
        it != m_blockOfSrcDirectory.cend() && *it < Dest.Count() && Dest[*it]->Directory == DestDirectory ? *it : -1;
    m_srcAt = m_destAt = 0;
    m_leftItem = -1;
    if (!Left.IsEmpty()) {
        const SideIndex& tables = index(
            Left, [](const cLeftItem& item) { return directoryPair(item.SrcDirectory, item.DestDirectory); },
            m_leftIndex);
        m_leftItem = tables.directories.find(-1, directoryPair(SrcDirectory, DestDirectory));
    }
}

void cSnapshot::ScanPair(const QString& Filen, bool src, bool dest)
{
    if (m_leftItem >= 0 && m_leftIndex->names.find(m_leftItem, Filen) >= 0) {
        const cLeftItem& item = *Left[m_leftItem];
        m_scannedRecord.insert(conflictKey(item.SrcDirectory, item.DestDirectory, Filen));
    }
    if (!m_scanMatches)
        return;
    // In a run that finds nothing to do, every pair looked at is one file on both sides, and the
    // file lists them in the scan's order: a plain comparison with the next key tells.
    const auto next = [&Filen](const cSnapItem& item, qsizetype& at) {
        if (at >= item.FileExt.count() || item.FileExt[at] != Filen)
            return false;
        ++at;
        return true;
    };
    if (m_block < 0 || (src && !next(*Src[m_block], m_srcAt)) || (dest && !next(*Dest[m_block], m_destAt)))
        m_scanMatches = false;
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
    // In a run that found nothing to do, the folders must be the ones the file describes too.
    if (m_scanMatches && Candidates.IsEmpty()) {
        const cParameters& p = Parameters;
        const auto recorded = [](const FolderIdentities& side, const QString& directory, const FileIdentity& now) {
            const FileIdentity* then = side.find(directory);
            return !now.known() || (then && *then == now);
        };
        const qsizetype directories = std::min(p.SrcDirectories.count(), p.DestDirectories.count());
        for (qsizetype i = 0; i < directories && m_scanMatches; ++i) {
            const auto [src, dest] = ScannedFolderIdentities(i);
            // Rotating generations put another folder under the destination's name at every run.
            m_scanMatches = recorded(m_srcFolders, p.SrcDirectories[i], src) &&
                            (p.VariationMode == vmGenerations || recorded(m_destFolders, p.DestDirectories[i], dest));
        }
    }
    // The record outlives the lists, in texts of its own.
    m_record.clear();
    for (const auto& item : Left)
        for (const auto& key : item->FileExt.items()) {
            RecordEntry entry{item->SrcDirectory, item->DestDirectory, QString(key.text.constData(), key.text.size())};
            entry.scanned = m_scannedRecord.contains(conflictKey(entry.SrcDirectory, entry.DestDirectory, key.text));
            m_record.push_back(std::move(entry));
        }
    m_scannedRecord.clear();
    m_readWithoutRecord = m_withoutRecord;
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
    if (!m_scanMatches)
        return false;
    return std::none_of(m_record.begin(), m_record.end(),
                        [this](const RecordEntry& entry) { return entry.scanned || !recordEntryRemains(entry); });
}

bool cSnapshot::DropListedFiles(const QString& FileName)
{
    if (m_listedFilesDropped)
        return !m_listsDropFailed;
    m_listedFilesDropped = true;
    const cParameters& p = Parameters;
    RecordText record;
    for (const RecordEntry& entry : m_record)
        record.add(entry.SrcDirectory, entry.DestDirectory, entry.FileExt);
    forEachKeptConflict(
        [&](qint32 i, const cCandidate& c) { record.add(p.SrcDirectories[i], p.DestDirectories[i], c.Filen + c.Ext); });
    quint32 rc = WinError::Success;
    try {
        rc = save(FileName, snapshotText(0, QString(), record, QString()));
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
    m_readWithoutRecord = false;
    m_scanned = false;
    m_scanMatches = true;
    m_scannedRecord.clear();
    RunProgress& progress = RunProgress::instance();
    progress.setProgressPosition(0);
    progress.setProgressVisible(true);
    UserInterface::pumpEvents(true);

    // The keys are views into the text of the file, kept as long as the lists.
    std::vector<QStringView> lines;
    quint32 result = WinError::Success;
    try {
        result = mapInvalidName(TextFile::read(FileName, m_text));
        if (result == WinError::Success)
            lines = TextFile::splitLineViews(m_text);
    } catch (const std::bad_alloc&) {
        result = WinError::NotEnoughMemory;
    }
    if (result == WinError::Success && !lines.empty()) {
        const qint64 blocks = countOf(lines.front());
        progress.setProgressRange(0, static_cast<int>(std::min<qint64>(blocks, INT_MAX)));
        size_t pos = 1;
        // Each block uses at least one line, so the lines left bound the loop.
        qint64 b = 0;
        for (; b < blocks && pos < lines.size(); ++b) {
            UserInterface::pumpEvents(false);
            readSide(lines, pos, Src);
            readSide(lines, pos, Dest);
            if (fStop)
                break;
            progress.setProgressPosition(static_cast<int>(std::min<qint64>(b + 1, INT_MAX)));
        }
        // Only right after every block: a file cut short or a count gone wrong records nothing.
        if (b == blocks && !fStop) {
            readLeft(lines, pos, Left);
            readIdentities(lines, pos, m_srcFolders, m_destFolders);
        }
        // The heading is no directory (those begin with a backslash) and no key (those hold a
        // dot), so a file without it anywhere was written before the record existed.
        m_withoutRecord = !fStop && std::none_of(lines.begin(), lines.end(),
                                                 [](QStringView line) { return line == LeftDifferentHeading; });
    }
    hideProgress();
    return result;
}

quint32 cSnapshot::Write(const QString& FileName)
{
    cParameters& p = Parameters;
    RunProgress& progress = RunProgress::instance();
    progress.setProgressRange(0, static_cast<int>(p.SearchDirectories0.count()));
    progress.setProgressPosition(0);
    progress.setProgressVisible(true);

    Candidates.Clear();
    p.SrcDirectories.clear();
    p.DestDirectories.clear();
    if (!fStop) {
        // The rescan's counts are not the run's. It lists what is there now: every one-sided
        // file becomes a plain pair, with no lookup in the old snapshot. It lists as a
        // synchronisation does after a run in one direction too, which would leave out the
        // pairs it has nothing to do for.
        const QScopedValueRollback<qint32> dirsSearched(cDirsSearched);
        const QScopedValueRollback<qint32> filesExamined(cFilesExamined);
        const QScopedValueRollback<cSnapshotLookup*> lookup(SnapshotLookup, nullptr);
        const QScopedValueRollback<bool> touchSrc(p.ThisTouchSrc, true), touchDest(p.ThisTouchDest, true);
        ScanSearchDirectories(true);
        if (p.ShowExtra)
            UserInterface::instance().setDetailLabel(QString());
        UserInterface::pumpEvents(true);
    }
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
                    conflicts.insert(conflictKey(entry.SrcDirectory, entry.DestDirectory, entry.FileExt));
            RecordText record;
            qint64 blocks = 0;
            const QString body = snapshotBlocks(conflicts, record, blocks);
            for (const RecordEntry& entry : m_record)
                if (!entry.scanned && !record.contains(entry.SrcDirectory, entry.DestDirectory, entry.FileExt) &&
                    recordEntryRemains(entry))
                    record.add(entry.SrcDirectory, entry.DestDirectory, entry.FileExt);
            result = mapInvalidName(save(FileName, snapshotText(blocks, body, record, identitiesText())));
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

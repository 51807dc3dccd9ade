#include "engine/Candidates.h"

#include "foundation/Collation.h"
#include "foundation/MyStringList.h"
#include "foundation/Parameters.h"
#include "platform/FileSystem.h"
#include "platform/FileTime.h"

#include <QDate>
#include <QLocale>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

cEraseList<cCandidate> Candidates;
cEraseList<cFolder> Folders;

namespace {

int sign(qint64 value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

const QString& sourceDirectory(const cCandidate* c)
{
    static const QString none;
    const TMyStringList& dirs = Parameters.SrcDirectories;
    return c->Index >= 0 && c->Index < dirs.count() ? dirs[c->Index] : none;
}

// The first key of the order for the modes that compare numbers (size, stamp, category); the
// text modes compare through the collator in compareCandidates.
int compareNumbers(cSortMode mode, const cCandidate* a, const cCandidate* b)
{
    switch (mode) {
    case smSize:
        return a->Size > b->Size ? -1 : (a->Size < b->Size ? 1 : 0);
    case smStamp:
        return b->Stamp < a->Stamp ? -1 : (b->Stamp > a->Stamp ? 1 : 0);
    case smCategory:
        return (a->Flags & 15) - (b->Flags & 15);
    default:
        return 0;
    }
}

// The whole order, with the text comparisons given as functions.
template <class Texts>
int compareCandidates(const cCandidate* a, const cCandidate* b, int ia, int ib, const Texts& texts)
{
    if (a == b)
        return 0;
    const cSortMode mode = Parameters.ThisSortMode;
    int result = 0;
    switch (mode) {
    case smPath:
        result = texts.directory(a, b, ia, ib);
        break;
    case smName:
        result = texts.name(a, b, ia, ib);
        break;
    case smType:
        result = texts.extension(a, b, ia, ib);
        break;
    default:
        result = compareNumbers(mode, a, b);
        break;
    }
    if (result == 0)
        result = texts.key(a, b, ia, ib);
    if (result == 0)
        result = texts.directory(a, b, ia, ib);
    result = sign(result);
    return Parameters.ThisReverseOrder ? -result : result;
}

struct DirectTexts
{
    // Whether the texts are printable ASCII, looked at once before a sort per pair (bit 0 its
    // name, bit 1 its extension) by the index the sort passes. Without them each comparison
    // looks.
    static constexpr quint8 AsciiName = 1;
    static constexpr quint8 AsciiExt = 2;
    const std::vector<quint8>* pairs = nullptr;
    // The place of each folder's text in the collator's order, by folder index (the last slot
    // for a pair without a folder), made once before a sort: the pairs compare their folders as
    // numbers, and the collator sees each folder's text a few times rather than once per
    // comparison of two pairs of different folders.
    const std::vector<int>* folderRanks = nullptr;

    // The collator's order, through the table of its weights where the texts are printable
    // ASCII: a sort makes many comparisons.
    static int cmp(const QString& x, bool asciiX, const QString& y, bool asciiY)
    {
        return CollationTable::user().compare(x, asciiX, y, asciiY);
    }
    quint8 pairAscii(const cCandidate* c, int i) const
    {
        if (pairs)
            return (*pairs)[static_cast<size_t>(i)];
        return static_cast<quint8>((IsPrintableAscii(c->Filen) ? AsciiName : 0) |
                                   (IsPrintableAscii(c->Ext) ? AsciiExt : 0));
    }
    size_t folderSlot(qint32 index) const
    {
        const size_t count = folderRanks->size() - 1;
        return index >= 0 && static_cast<size_t>(index) < count ? static_cast<size_t>(index) : count;
    }
    int directory(const cCandidate* a, const cCandidate* b, int, int) const
    {
        // The pairs of one folder share its text: equal without asking the collator.
        if (a->Index == b->Index)
            return 0;
        if (folderRanks) {
            const int ra = (*folderRanks)[folderSlot(a->Index)], rb = (*folderRanks)[folderSlot(b->Index)];
            return ra < rb ? -1 : ra > rb ? 1 : 0;
        }
        const QString& x = sourceDirectory(a);
        const QString& y = sourceDirectory(b);
        return cmp(x, IsPrintableAscii(x), y, IsPrintableAscii(y));
    }
    int name(const cCandidate* a, const cCandidate* b, int ia, int ib) const
    {
        return cmp(a->Filen, pairAscii(a, ia) & AsciiName, b->Filen, pairAscii(b, ib) & AsciiName);
    }
    int extension(const cCandidate* a, const cCandidate* b, int ia, int ib) const
    {
        return cmp(a->Ext, pairAscii(a, ia) & AsciiExt, b->Ext, pairAscii(b, ib) & AsciiExt);
    }
    int key(const cCandidate* a, const cCandidate* b, int ia, int ib) const
    {
        constexpr quint8 Both = AsciiName | AsciiExt;
        return CollationTable::user().compareConcatenations(a->Filen, a->Ext, pairAscii(a, ia) == Both, b->Filen,
                                                            b->Ext, pairAscii(b, ib) == Both);
    }
};

QString numberText(qint64 n)
{
    return QLocale::system().toString(n);
}

QString sizeTitle(int digits)
{
    if (digits <= 0)
        return QStringLiteral("%1 Bytes").arg(numberText(0));
    if (digits >= 12)
        return QStringLiteral("%1 or more Bytes").arg(numberText(100000000000LL));
    qint64 low = 1;
    for (int i = 1; i < digits; ++i)
        low *= 10;
    return QStringLiteral("%1 ... %2 Bytes").arg(numberText(low), numberText(low * 10 - 1));
}

int sizeDigits(qint64 size)
{
    int digits = 0;
    for (; size > 0; size /= 10)
        ++digits;
    return digits;
}

quint64 dayOf(quint64 fileTime)
{
    return fileTime - fileTime % FileTime::TicksPerDay;
}

QString dayTitle(quint64 day)
{
    const QDate date = QDate(1601, 1, 1).addDays(static_cast<qint64>(day / FileTime::TicksPerDay));
    const QLocale locale = QLocale::system();
    return locale.dayName(date.dayOfWeek(), QLocale::LongFormat) + QLatin1Char(' ') +
           locale.toString(date, QLocale::ShortFormat);
}

QString categoryTitle(int category)
{
    switch (category) {
    case cfForward:
        return QStringLiteral("Forward");
    case cfSkip:
        return QStringLiteral("Skip");
    case cfDelete:
        return QStringLiteral("Delete");
    case cfBackward:
        return QStringLiteral("Backward");
    default:
        return QString();
    }
}

QString pathTitle(qint32 index)
{
    const TMyStringList& dirs = Parameters.SrcDirectories;
    QString dir = index >= 0 && index < dirs.count() ? dirs[index] : QString();
    const QString& common = Parameters.CommonDirectory;
    if (!common.isEmpty() && dir.toLower().startsWith(common.toLower()))
        dir.remove(0, common.size());
    return QStringLiteral("... ") + dir;
}

} // namespace

// The change tag lives in what was padding: a pair costs no more.
static_assert(sizeof(cFileInfo) == 24);

void cFileInfo::Fill(const FindRecord& wfd)
{
    Attributes = wfd.attributes;
    ChangeTag = wfd.changeTag;
    LastWriteTime = Parameters.UseUTC ? wfd.lastWriteTime : FileTime::toLocal(wfd.lastWriteTime);
    Size = static_cast<qint64>(wfd.size);
}

double cFileInfo::Stamp() const
{
    // The date-time of the file time taken field by field, whole milliseconds.
    return FileTime::toDelphi(LastWriteTime);
}

namespace {

// The memory of the pairs: blocks of many pairs each, handed out in order, with the pairs freed
// kept in a list for the next ones. When the last pair is freed (the run's list cleared) every
// block goes back. Never destroyed, so that pairs freed at exit still find it.
class PairBlocks
{
public:
    static PairBlocks& instance()
    {
        static PairBlocks* blocks = new PairBlocks;
        return *blocks;
    }

    void* allocate()
    {
        std::lock_guard lock(m_mutex);
        void* pair = m_free;
        if (pair) {
            m_free = *static_cast<void**>(pair);
        } else {
            if (m_used == PerBlock) {
                void* block = std::malloc(PerBlock * sizeof(cCandidate));
                if (!block)
                    throw std::bad_alloc();
                try {
                    m_blocks.push_back(block);
                } catch (...) {
                    std::free(block);
                    throw;
                }
                m_used = 0;
            }
            pair = static_cast<char*>(m_blocks.back()) + m_used++ * sizeof(cCandidate);
        }
        ++m_live;
        return pair;
    }

    void release(void* pair)
    {
        std::lock_guard lock(m_mutex);
        if (--m_live == 0) {
            for (void* block : m_blocks)
                std::free(block);
            m_blocks.clear();
            m_blocks.shrink_to_fit();
            m_free = nullptr;
            m_used = PerBlock;
            return;
        }
        *static_cast<void**>(pair) = m_free;
        m_free = pair;
    }

private:
    // About half a megabyte a block: few blocks for a large run, one for a small one.
    static constexpr size_t PerBlock = 4096;
    static_assert(sizeof(cCandidate) % alignof(cCandidate) == 0 && sizeof(cCandidate) >= sizeof(void*));

    std::mutex m_mutex;
    std::vector<void*> m_blocks;
    size_t m_used = PerBlock; // pairs handed out of the last block
    void* m_free = nullptr;   // pairs freed, linked through their first bytes
    size_t m_live = 0;
};

} // namespace

// Under the address sanitizer every pair is its own block, so that it still sees a pair used
// after it was freed.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool PairsInBlocks = false;
#else
constexpr bool PairsInBlocks = true;
#endif

void* cCandidate::operator new(size_t size)
{
    if (!PairsInBlocks || size != sizeof(cCandidate))
        return ::operator new(size);
    return PairBlocks::instance().allocate();
}

void cCandidate::operator delete(void* pair, size_t size) noexcept
{
    if (!PairsInBlocks || size != sizeof(cCandidate))
        ::operator delete(pair, size);
    else if (pair)
        PairBlocks::instance().release(pair);
}

cCandidate::cCandidate(qint32 AnIndex, const QString& AFilen, const QString& AnExt, const cFileInfo& ASrcFileInfo,
                       const cFileInfo& ADestFileInfo, quint16 AFlags)
    : cGeneric(QLatin1Char('C')), Flags(AFlags), Index(AnIndex), Filen(AFilen), Ext(AnExt), SrcFileInfo(ASrcFileInfo),
      DestFileInfo(ADestFileInfo)
{
    const cFileInfo* side = nullptr;
    if (AFlags & cfForward)
        side = &ASrcFileInfo;
    else if (AFlags & (cfSkip | cfDelete))
        side = ASrcFileInfo.Exists() ? &ASrcFileInfo : &ADestFileInfo;
    else if (AFlags & cfBackward)
        side = &ADestFileInfo;
    if (side) {
        Size = side->Size;
        Stamp = side->LastWriteTime;
    }
}

qint32 CandidatesCompare(const cCandidate* Item1, const cCandidate* Item2)
{
    return compareCandidates(Item1, Item2, 0, 0, DirectTexts());
}

void SortCandidates()
{
    // Qt's collation keys do not honour case insensitivity on every back end, so the sort
    // compares with the collator itself; the pairs are sorted through an index vector.
    const int n = Candidates.Count();
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        order[static_cast<size_t>(i)] = i;
    // Which texts the collation table can compare, looked at once for all comparisons.
    std::vector<quint8> pairs(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const cCandidate* c = Candidates[i];
        pairs[static_cast<size_t>(i)] = static_cast<quint8>((IsPrintableAscii(c->Filen) ? DirectTexts::AsciiName : 0) |
                                                            (IsPrintableAscii(c->Ext) ? DirectTexts::AsciiExt : 0));
    }
    const TMyStringList& dirs = Parameters.SrcDirectories;
    std::vector<quint8> folders(static_cast<size_t>(dirs.count()));
    for (int i = 0; i < dirs.count(); ++i)
        folders[static_cast<size_t>(i)] = IsPrintableAscii(dirs[i]) ? 1 : 0;
    DirectTexts texts;
    texts.pairs = &pairs;
    // The folders in the collator's order once; folders whose texts compare equal share a rank.
    static const QString none;
    const int folderSlots = dirs.count() + 1;
    const auto folderText = [&](int i) -> const QString& { return i < dirs.count() ? dirs[i] : none; };
    const auto folderIsAscii = [&](int i) { return i < dirs.count() ? folders[static_cast<size_t>(i)] != 0 : true; };
    const auto compareFolders = [&](int x, int y) {
        return DirectTexts::cmp(folderText(x), folderIsAscii(x), folderText(y), folderIsAscii(y));
    };
    std::vector<int> folderOrder(static_cast<size_t>(folderSlots));
    for (int i = 0; i < folderSlots; ++i)
        folderOrder[static_cast<size_t>(i)] = i;
    std::sort(folderOrder.begin(), folderOrder.end(), [&](int x, int y) { return compareFolders(x, y) < 0; });
    std::vector<int> ranks(static_cast<size_t>(folderSlots));
    for (size_t k = 1; k < folderOrder.size(); ++k)
        ranks[static_cast<size_t>(folderOrder[k])] =
            ranks[static_cast<size_t>(folderOrder[k - 1])] + (compareFolders(folderOrder[k - 1], folderOrder[k]) != 0);
    texts.folderRanks = &ranks;
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return compareCandidates(Candidates[a], Candidates[b], a, b, texts) < 0; });
    Candidates.Reorder(order);
}

void MakeFolders()
{
    Folders.Clear();
    const int n = Candidates.Count();
    const cSortMode mode = Parameters.ThisSortMode;
    const bool open = Parameters.Preview.pOpenFolders;
    if (n == 0 || mode > smCategory)
        return;
    if (mode == smName) {
        const int step = std::min(100, std::max(20, n / 50));
        for (int first = 0; first < n; first += step) {
            const int last = std::min(first + step - 1, n - 1);
            const auto title = [](const QString& name) {
                return name.isEmpty() ? QStringLiteral("<without name>") : name;
            };
            Folders.Emplace(
                QStringLiteral("%1 ... %2").arg(title(Candidates[first]->Filen), title(Candidates[last]->Filen)), first,
                open, -1);
        }
    } else {
        // Grouping keys as numbers (path, size, stamp, category) or folded text (type).
        qint64 previousNumber = 0;
        QString previousText;
        QString previousExt;
        for (int i = 0; i < n; ++i) {
            const cCandidate* c = Candidates[i];
            qint64 number = 0;
            QString text;
            switch (mode) {
            case smPath:
                number = c->Index;
                break;
            case smType:
                // Lower-cased only where the extension differs from the last pair's as it stands.
                text = i > 0 && c->Ext == previousExt ? previousText : c->Ext.toLower();
                previousExt = c->Ext;
                break;
            case smSize:
                number = sizeDigits(c->Size);
                break;
            case smStamp:
                number = static_cast<qint64>(dayOf(c->Stamp));
                break;
            default:
                number = c->Flags & 15;
                break;
            }
            if (i > 0 && number == previousNumber && text == previousText)
                continue;
            previousNumber = number;
            previousText = text;
            switch (mode) {
            case smPath:
                Folders.Emplace(pathTitle(c->Index), i, open, c->Index);
                break;
            case smType:
                Folders.Emplace(text.size() > 1 ? text : QStringLiteral("<without type>"), i, open, -1);
                break;
            case smSize:
                Folders.Emplace(sizeTitle(static_cast<int>(number)), i, open, -1);
                break;
            case smStamp:
                Folders.Emplace(dayTitle(static_cast<quint64>(number)), i, open, -1);
                break;
            default:
                Folders.Emplace(categoryTitle(static_cast<int>(number)), i, open, -1);
                break;
            }
        }
    }
    for (int f = 0; f < Folders.Count(); ++f)
        Folders[f]->Last = f + 1 < Folders.Count() ? Folders[f + 1]->First - 1 : n - 1;
}

void CalculateFolders()
{
    for (const auto& folder : Folders) {
        folder->ForwardCount = folder->SkipCount = folder->DeleteCount = folder->BackwardCount = 0;
        for (int i = folder->First; i <= folder->Last && i < Candidates.Count(); ++i) {
            const quint16 flags = Candidates[i]->Flags;
            if (flags & cfForward)
                ++folder->ForwardCount;
            else if (flags & cfSkip)
                ++folder->SkipCount;
            else if (flags & cfDelete)
                ++folder->DeleteCount;
            else if (flags & cfBackward)
                ++folder->BackwardCount;
        }
    }
}

bool HasCopiesToDo()
{
    for (const auto& c : Candidates) {
        if ((c->Flags & (cfForward | cfBackward)) && (c->Flags & cfContents))
            return true;
    }
    return false;
}

#include "preview/PreviewSort.h"

#include "engine/Candidates.h"
#include "foundation/MyStringList.h"
#include "foundation/Parameters.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <array>
#include <memory>
#include <numeric>
#include <vector>

namespace {

constexpr char16_t FirstPrintable = 0x20;
constexpr char16_t LastPrintable = 0x7E;

// The collation weight of each printable ASCII character under the user locale, ignoring case.
// The table stands for the collator only where the collator treats these characters one by one
// (no contractions, nothing ignorable, no secondary differences); that is checked against the
// collator itself on every text of one and two characters before the table is used.
struct WeightTable
{
    bool usable = false;
    std::array<quint8, 128> weight{};
};

int sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

int compareByTable(const WeightTable& t, const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const quint8 wa = t.weight[a.at(i).unicode() & 0x7F];
        const quint8 wb = t.weight[b.at(i).unicode() & 0x7F];
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

WeightTable buildTable()
{
    WeightTable t;
    QStringList singles;
    for (char16_t c = FirstPrintable; c <= LastPrintable; ++c)
        singles << QString(QChar(c));
    std::stable_sort(singles.begin(), singles.end(),
                     [](const QString& a, const QString& b) { return LocaleCompare(a, b) < 0; });
    quint8 w = 1;
    for (qsizetype i = 0; i < singles.size(); ++i) {
        if (i > 0 && LocaleCompare(singles[i - 1], singles[i]) != 0)
            ++w;
        t.weight[singles[i].at(0).unicode()] = w;
    }
    // The texts of one and two characters in the collator's order must be in the table's order
    // too, with the same ties: then both orders agree on all of them.
    QStringList texts = singles;
    for (char16_t c1 = FirstPrintable; c1 <= LastPrintable; ++c1)
        for (char16_t c2 = FirstPrintable; c2 <= LastPrintable; ++c2)
            texts << (QString(QChar(c1)) + QChar(c2));
    std::sort(texts.begin(), texts.end(), [](const QString& a, const QString& b) { return LocaleCompare(a, b) < 0; });
    for (qsizetype i = 0; i + 1 < texts.size(); ++i) {
        if (sign(LocaleCompare(texts[i], texts[i + 1])) != compareByTable(t, texts[i], texts[i + 1]))
            return t;
    }
    t.usable = true;
    return t;
}

const WeightTable& table()
{
    static const WeightTable t = buildTable();
    return t;
}

QChar charAt(const QString& s1, const QString& s2, qsizetype i)
{
    return i < s1.size() ? s1.at(i) : s2.at(i - s1.size());
}

// A text as the sort compares it: the table weights of its first 16 characters packed into two
// integers (0 after its end, so that a shorter text sorts first), which decide most comparisons
// with two integer comparisons. `ascii`: the text can go through the table (it is printable
// ASCII and the table is usable).
struct Packed
{
    quint64 w[2] = {0, 0};
    qint32 length = 0;
    bool ascii = false;
};

Packed pack(const QString& s1, const QString& s2)
{
    Packed p;
    p.length = static_cast<qint32>(s1.size() + s2.size());
    const WeightTable& t = table();
    // Without a usable table every text counts as one the table cannot compare.
    p.ascii = t.usable;
    if (!p.ascii)
        return p;
    for (qsizetype i = 0; i < p.length; ++i) {
        const char16_t c = charAt(s1, s2, i).unicode();
        if (c < FirstPrintable || c > LastPrintable) {
            p.ascii = false;
            p.w[0] = p.w[1] = 0;
            return p;
        }
        if (i < 16)
            p.w[i / 8] |= quint64(t.weight[c]) << (56 - 8 * (i % 8));
    }
    return p;
}

int comparePacked(const Packed& a, const QString& a1, const QString& a2, const Packed& b, const QString& b1,
                  const QString& b2)
{
    if (a.ascii && b.ascii) {
        for (int k = 0; k < 2; ++k) {
            if (a.w[k] != b.w[k])
                return a.w[k] < b.w[k] ? -1 : 1;
        }
        if (a.length <= 16 && b.length <= 16)
            return 0;
    }
    return CollateConcatenations(a1, a2, a.ascii, b1, b2, b.ascii);
}

// One pair as the sort sees it, everything the comparison reads held in the entry itself (no
// trip to the pair object but for a text the packed form cannot decide): the mode's criterion
// as numbers or a packed text, the packed file name with its extension, the directory's rank.
struct Entry
{
    quint64 primary; // the criterion of the other modes as a number (by type: the extension's rank)
    Packed text;     // Filen when sorting by name
    Packed key;      // Filen + Ext
    qint32 directoryRank;
    qint32 position;
    cCandidate* c;
};

// The ranks of the source directories in the locale's order (equal texts share a rank); the
// slot after the last stands for an index outside the list, which compares as an empty text.
std::vector<qint32> directoryRanks()
{
    const TMyStringList& dirs = Parameters.SrcDirectories;
    const int count = static_cast<int>(dirs.count());
    std::vector<QString> texts(static_cast<size_t>(count) + 1);
    std::vector<bool> ascii(texts.size());
    for (int i = 0; i < count; ++i)
        texts[static_cast<size_t>(i)] = dirs[i];
    for (size_t i = 0; i < texts.size(); ++i)
        ascii[i] = IsPrintableAscii(texts[i]);
    const QString none;
    const auto cmp = [&](size_t a, size_t b) {
        return CollateConcatenations(texts[a], none, ascii[a], texts[b], none, ascii[b]);
    };
    std::vector<size_t> order(texts.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return cmp(a, b) < 0; });
    std::vector<qint32> rank(texts.size());
    qint32 r = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && cmp(order[i - 1], order[i]) != 0)
            ++r;
        rank[order[i]] = r;
    }
    return rank;
}

} // namespace

bool IsPrintableAscii(const QString& s)
{
    for (const QChar c : s) {
        if (c.unicode() < FirstPrintable || c.unicode() > LastPrintable)
            return false;
    }
    return true;
}

bool CollationTableUsable()
{
    return table().usable;
}

int CollateConcatenations(const QString& a1, const QString& a2, bool asciiA, const QString& b1, const QString& b2,
                          bool asciiB)
{
    const WeightTable& t = table();
    if (!asciiA || !asciiB || !t.usable)
        return sign(LocaleCompare(a1 + a2, b1 + b2));
    const qsizetype na = a1.size() + a2.size();
    const qsizetype nb = b1.size() + b2.size();
    const qsizetype n = std::min(na, nb);
    for (qsizetype i = 0; i < n; ++i) {
        const quint8 wa = t.weight[charAt(a1, a2, i).unicode()];
        const quint8 wb = t.weight[charAt(b1, b2, i).unicode()];
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
    return na < nb ? -1 : (na > nb ? 1 : 0);
}

void SortCandidatesForPreview()
{
    const int n = Candidates.Count();
    const std::vector<qint32> dirRank = directoryRanks();
    const qint32 outside = static_cast<qint32>(dirRank.size()) - 1;
    const cSortMode mode = Parameters.ThisSortMode;
    const bool reverse = Parameters.ThisReverseOrder;
    const QString none;
    // Extensions are few: each gets its rank in the locale's order once.
    QHash<QString, qint32> extensionRank;
    if (mode == smType) {
        for (int i = 0; i < n; ++i)
            extensionRank.insert(Candidates[i]->Ext, 0);
        QStringList exts = extensionRank.keys();
        std::sort(exts.begin(), exts.end(), [](const QString& a, const QString& b) { return LocaleCompare(a, b) < 0; });
        qint32 r = 0;
        for (qsizetype i = 0; i < exts.size(); ++i) {
            if (i > 0 && LocaleCompare(exts[i - 1], exts[i]) != 0)
                ++r;
            extensionRank[exts[i]] = r;
        }
    }
    // Filled below field by field: not zeroed first, as the list may be long.
    const auto entries = std::make_unique_for_overwrite<Entry[]>(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        cCandidate* c = Candidates[i];
        Entry& e = entries[static_cast<size_t>(i)];
        e.primary = 0;
        e.text = Packed();
        e.c = c;
        e.position = i;
        e.directoryRank = dirRank[static_cast<size_t>(c->Index >= 0 && c->Index < outside ? c->Index : outside)];
        e.key = pack(c->Filen, c->Ext);
        switch (mode) {
        case smPath:
            e.primary = static_cast<quint64>(e.directoryRank);
            break;
        case smName:
            e.text = pack(c->Filen, none);
            break;
        case smType:
            e.primary = static_cast<quint64>(extensionRank.value(c->Ext));
            break;
        case smSize: // the larger first
            e.primary = ~static_cast<quint64>(std::max<qint64>(c->Size, 0));
            break;
        case smStamp: // the newer first
            e.primary = ~c->Stamp;
            break;
        default:
            e.primary = c->Flags & 15;
            break;
        }
    }
    const bool byText = mode == smName;
    // The order of CandidatesCompare: the mode's own criterion, then the file name with its
    // extension, then the directory; reversed as a whole.
    const auto compare = [&](const Entry& a, const Entry& b) {
        int result = 0;
        if (byText) {
            result = comparePacked(a.text, a.c->Filen, none, b.text, b.c->Filen, none);
        } else if (a.primary != b.primary) {
            result = a.primary < b.primary ? -1 : 1;
        }
        if (result == 0)
            result = comparePacked(a.key, a.c->Filen, a.c->Ext, b.key, b.c->Filen, b.c->Ext);
        if (result == 0)
            result = a.directoryRank - b.directoryRank;
        result = sign(result);
        return reverse ? -result : result;
    };
    std::sort(entries.get(), entries.get() + n, [&](const Entry& a, const Entry& b) { return compare(a, b) < 0; });
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        order[static_cast<size_t>(i)] = entries[static_cast<size_t>(i)].position;
    Candidates.Reorder(order);
}

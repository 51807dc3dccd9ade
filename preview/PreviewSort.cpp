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

// A text as the sort compares it: the table weights of its first `words` × 8 characters packed
// into integers (0 after its end, so that a shorter text sorts first), which decide most
// comparisons by integer comparisons. Returns the flags: `Fast` when the text can go through the
// table (printable ASCII, usable table), `Long` when it is longer than what was packed.
constexpr quint32 Fast = 1;
constexpr quint32 Long = 2;

quint32 pack(const QString& s1, const QString& s2, quint64* w, int words)
{
    for (int k = 0; k < words; ++k)
        w[k] = 0;
    const WeightTable& t = table();
    if (!t.usable)
        return 0;
    const qsizetype length = s1.size() + s2.size();
    const qsizetype packed = std::min<qsizetype>(length, 8 * words);
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t c = charAt(s1, s2, i).unicode();
        if (c < FirstPrintable || c > LastPrintable) {
            for (int k = 0; k < words; ++k)
                w[k] = 0;
            return 0;
        }
        if (i < packed)
            w[i / 8] |= quint64(t.weight[c]) << (56 - 8 * (i % 8));
    }
    return Fast | (length > packed ? Long : 0);
}

// One pair as the sort sees it in 40 bytes, so that the sort moves little memory and needs the
// pair object only for a text its packed form cannot decide: the mode's criterion as a number
// (by name: the first 16 characters of the name packed), the packed file name with its
// extension, the directory's rank with the packing flags, and the pair's position.
struct Entry
{
    quint64 primary[2]; // the second word only by name
    quint64 key[2];
    quint32 rankFlags; // directory rank << 4 | key flags | name flags << 2
    qint32 position;
};

constexpr int FlagBits = 4;
constexpr quint32 KeyShift = 0;
constexpr quint32 NameShift = 2;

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
    // Extensions are few: each distinct one gets a number as the pairs are read, and its rank
    // in the locale's order once they all are.
    QHash<QString, qint32> extensionIds;
    QStringList extensions;
    // Filled below field by field: not zeroed first, as the list may be long.
    const auto entries = std::make_unique_for_overwrite<Entry[]>(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const cCandidate* c = Candidates[i];
        Entry& e = entries[static_cast<size_t>(i)];
        e.position = i;
        const qint32 rank = dirRank[static_cast<size_t>(c->Index >= 0 && c->Index < outside ? c->Index : outside)];
        quint32 flags = pack(c->Filen, c->Ext, e.key, 2) << KeyShift;
        switch (mode) {
        case smPath:
            e.primary[0] = static_cast<quint64>(rank);
            break;
        case smName:
            flags |= pack(c->Filen, none, e.primary, 2) << NameShift;
            break;
        case smType: {
            const auto it = extensionIds.constFind(c->Ext);
            if (it != extensionIds.cend()) {
                e.primary[0] = static_cast<quint64>(*it);
            } else {
                e.primary[0] = static_cast<quint64>(extensions.size());
                extensionIds.insert(c->Ext, static_cast<qint32>(extensions.size()));
                extensions << c->Ext;
            }
            break;
        }
        case smSize: // the larger first
            e.primary[0] = ~static_cast<quint64>(std::max<qint64>(c->Size, 0));
            break;
        case smStamp: // the newer first
            e.primary[0] = ~c->Stamp;
            break;
        default:
            e.primary[0] = c->Flags & 15;
            break;
        }
        e.rankFlags = (static_cast<quint32>(rank) << FlagBits) | flags;
    }
    if (mode == smType) {
        std::vector<qint32> order(static_cast<size_t>(extensions.size()));
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(),
                  [&](qint32 a, qint32 b) { return LocaleCompare(extensions[a], extensions[b]) < 0; });
        std::vector<quint64> rank(order.size());
        quint64 r = 0;
        for (size_t i = 0; i < order.size(); ++i) {
            if (i > 0 && LocaleCompare(extensions[order[i - 1]], extensions[order[i]]) != 0)
                ++r;
            rank[static_cast<size_t>(order[i])] = r;
        }
        for (int i = 0; i < n; ++i)
            entries[static_cast<size_t>(i)].primary[0] = rank[entries[static_cast<size_t>(i)].primary[0]];
    }
    // Compares two packed texts; the pair objects only when the packed forms cannot decide.
    const auto texts = [&](quint32 fa, quint32 fb, const quint64* wa, const quint64* wb, int words, const auto& slow) {
        if (fa & fb & Fast) {
            for (int k = 0; k < words; ++k) {
                if (wa[k] != wb[k])
                    return wa[k] < wb[k] ? -1 : 1;
            }
            if (!((fa | fb) & Long))
                return 0;
        }
        return slow();
    };
    // The order of CandidatesCompare: the mode's own criterion, then the file name with its
    // extension, then the directory; reversed as a whole.
    const auto compare = [&](const Entry& a, const Entry& b) {
        const cCandidate* pa = nullptr;
        const cCandidate* pb = nullptr;
        const auto pairs = [&] {
            pa = Candidates[a.position];
            pb = Candidates[b.position];
        };
        int result = 0;
        if (mode == smName) {
            const quint32 fa = (a.rankFlags >> NameShift) & 3, fb = (b.rankFlags >> NameShift) & 3;
            result = texts(fa, fb, a.primary, b.primary, 2, [&] {
                pairs();
                return CollateConcatenations(pa->Filen, none, fa & Fast, pb->Filen, none, fb & Fast);
            });
        } else if (a.primary[0] != b.primary[0]) {
            result = a.primary[0] < b.primary[0] ? -1 : 1;
        }
        if (result == 0) {
            const quint32 fa = (a.rankFlags >> KeyShift) & 3, fb = (b.rankFlags >> KeyShift) & 3;
            result = texts(fa, fb, a.key, b.key, 2, [&] {
                pairs();
                return CollateConcatenations(pa->Filen, pa->Ext, fa & Fast, pb->Filen, pb->Ext, fb & Fast);
            });
        }
        if (result == 0 && (a.rankFlags >> FlagBits) != (b.rankFlags >> FlagBits))
            result = (a.rankFlags >> FlagBits) < (b.rankFlags >> FlagBits) ? -1 : 1;
        return reverse ? -result : result;
    };
    std::sort(entries.get(), entries.get() + n, [&](const Entry& a, const Entry& b) { return compare(a, b) < 0; });
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        order[static_cast<size_t>(i)] = entries[static_cast<size_t>(i)].position;
    Candidates.Reorder(order);
}

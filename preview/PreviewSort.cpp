#include "preview/PreviewSort.h"

#include "engine/Candidates.h"
#include "foundation/Collation.h"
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

// A text as the sort compares it: the table weights of its first `words` × 8 characters packed
// into integers, which decide most comparisons by integer comparisons (CollationTable::pack).
constexpr quint32 Fast = CollationTable::Fast;
constexpr quint32 Long = CollationTable::Long;

quint32 pack(const QString& s1, const QString& s2, quint64* w, int words)
{
    return CollationTable::user().pack(s1, s2, w, words);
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

bool CollationTableUsable()
{
    return CollationTable::user().usable();
}

int CollateConcatenations(const QString& a1, const QString& a2, bool asciiA, const QString& b1, const QString& b2,
                          bool asciiB)
{
    return CollationTable::user().compareConcatenations(a1, a2, asciiA, b1, b2, asciiB);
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

#include "preview/MatchItem.h"

#include "engine/PairDecisions.h"

#include <QHash>
#include <QList>

namespace {

// Matches every item of `from` against the items of `to` of the same size, in `to`'s order;
// `fromFirst` puts the item of `from` first in the time comparison.
void matchSide(cEraseList<cMatchItem>& from, cEraseList<cMatchItem>& to, bool fromFirst)
{
    // Only items of one size can match: bucket the other side by size instead of comparing
    // every item with every other.
    QHash<qint64, QList<int>> bySize;
    for (int j = 0; j < to.Count(); ++j)
        bySize[to[j]->Candidate->Size].append(j);
    for (int i = 0; i < from.Count(); ++i) {
        cMatchItem* a = from[i];
        const auto it = bySize.constFind(a->Candidate->Size);
        if (it == bySize.constEnd())
            continue;
        for (const int j : *it) {
            cMatchItem* b = to[j];
            const qint32 t = fromFirst ? CompareFileTimeEx(a->Candidate->Stamp, b->Candidate->Stamp)
                                       : CompareFileTimeEx(b->Candidate->Stamp, a->Candidate->Stamp);
            if (t != 0)
                continue;
            a->Match = b;
            a->Index = j;
            ++a->Count;
        }
    }
}

} // namespace

void MatchOrphans(cEraseList<cMatchItem>& Src, cEraseList<cMatchItem>& Dest)
{
    matchSide(Src, Dest, true);
    matchSide(Dest, Src, false);
}

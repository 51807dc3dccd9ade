#pragma once

#include "engine/Candidates.h"
#include "foundation/EraseList.h"

// One selected one-sided pair in the multiple renaming, with what it matches on the other
// side. The pair stays owned by `Candidates`; the items are owned by the command's two lists.
class cMatchItem
{
public:
    explicit cMatchItem(cCandidate* ACandidate) : Candidate(ACandidate) {}

    cCandidate* Candidate;
    cMatchItem* Match = nullptr; // the last item of the other side found to match
    qint32 Count = 0;            // how many items of the other side match
    qint32 Index = -1;           // position of Match in the other side's list

    // Matches exactly one item of the other side, which matches only this one.
    bool Unambiguous() const { return Count == 1 && Match && Match->Count == 1; }
};

// Matches the source orphans `Src` and the destination orphans `Dest` by size and time stamp
// (equal within the profile's tolerance); names play no part. Each item ends with the number
// of matches on the other side and the last of them in that side's order.
void MatchOrphans(cEraseList<cMatchItem>& Src, cEraseList<cMatchItem>& Dest);

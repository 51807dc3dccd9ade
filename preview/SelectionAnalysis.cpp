/*
 * Classifies the preview's current selection and derives from it which commands are enabled.
 * AnalyseSelection walks the model's rows once, counting selected folders and selected pairs by
 * which sides exist, and keeps the first two selected pairs when exactly two rows are selected; it
 * then sets SelectionState bits for the one-row, two-row and many-orphan cases. CommandRules reads
 * only that result, the run's sort mode and the program's external-tool settings. Whether a side
 * exists is judged only by the file info's Exists.
 */
#include "preview/SelectionAnalysis.h"

#include "foundation/Parameters.h"
#include "preview/PreviewModel.h"

namespace {

bool hasSource(const cCandidate* pc)
{
    return pc->SrcFileInfo.Exists();
}

bool hasDestination(const cCandidate* pc)
{
    return pc->DestFileInfo.Exists();
}

// Two selected pairs: which sides take part when only two of the four exist, and whether the
// two files that would be compared have the same size.
void analyseTwoPairs(cSelectionAnalysis& a)
{
    const cCandidate* p1 = a.SelectionPointer1;
    const cCandidate* p2 = a.SelectionPointer2;
    a.SelectionState = ssTwoPairs;
    // Example: p1 with only a source and p2 with only a destination give sides 2, first true and
    // second false, so ssSource1 | ssDestination2 is set and fXor becomes true.
    const int sides = int(hasSource(p1)) + int(hasDestination(p1)) + int(hasSource(p2)) + int(hasDestination(p2));
    if (sides == 2) {
        a.SelectionState |= ssTwoOfFourSides;
        const bool first = hasSource(p1);
        const bool second = hasSource(p2);
        const qint64 size1 = first ? p1->SrcFileInfo.Size : p1->DestFileInfo.Size;
        const qint64 size2 = second ? p2->SrcFileInfo.Size : p2->DestFileInfo.Size;
        a.SelectionState |= quint16((first ? ssSource1 : ssDestination1) | (second ? ssSource2 : ssDestination2));
        a.fSize = size1 == size2;
        a.fXor = first != second;
    }
    if (p1->Index == p2->Index)
        a.SelectionState |= ssSameDirectory;
}

} // namespace

cSelectionAnalysis AnalyseSelection(const cPreviewModel& model)
{
    cSelectionAnalysis a;
    const int S = model.SelCount();
    const bool byPath = Parameters.ThisSortMode == smPath;
    const cCandidate* firstPair = nullptr;
    bool sameIndex = true;
    // With nothing selected the loop does not run, leaving every count at zero.
    for (int row = 0; row < model.Count() && S > 0; ++row) {
        if (!model.Selected(row))
            continue;
        cCandidate* pc = model.Pair(row);
        // A row without a pair is a folder row; it counts as a folder and is never stored as a
        // selection pointer.
        if (!pc) {
            ++a.nFolder;
            continue;
        }
        const bool src = hasSource(pc);
        const bool dest = hasDestination(pc);
        // A selected pair with neither side existing is counted in none of the three totals.
        if (src && dest)
            ++a.nFilePair;
        else if (src)
            ++a.nSrcOrphan;
        else if (dest)
            ++a.nDestOrphan;
        if (!firstPair)
            firstPair = pc;
        else if (pc->Index != firstPair->Index)
            sameIndex = false;
        // Because folder rows skip this, a selection of one folder and one pair leaves
        // SelectionPointer2 null.
        if (S == 2) {
            if (!a.SelectionPointer1) {
                a.SelectionPointer1 = pc;
                a.SelectionIndex1 = row;
            } else if (!a.SelectionPointer2) {
                a.SelectionPointer2 = pc;
                a.SelectionIndex2 = row;
            }
        }
    }
    const int pairs = a.nSrcOrphan + a.nDestOrphan + a.nFilePair;
    a.anySel = S > 0;
    a.pairsOnly = a.anySel && a.nFolder == 0 && pairs > 0;
    a.anyPairs = a.anySel && pairs > 0;

    if (S == 1) {
        // With exactly one row selected, MyItemIndex returns that row, not the focus row.
        const int row = model.MyItemIndex();
        if (cCandidate* pc = model.Pair(row)) {
            a.SelectionState = ssOnePair;
            a.SelectionPointer1 = a.SelectionPointer2 = pc;
            a.SelectionIndex1 = a.SelectionIndex2 = row;
            if (hasSource(pc) && hasDestination(pc)) {
                a.SelectionState |= ssBothSides;
                a.fSize = pc->SrcFileInfo.Size == pc->DestFileInfo.Size;
            } else if (hasSource(pc)) {
                a.SelectionState |= ssSource1;
            } else if (hasDestination(pc)) {
                a.SelectionState |= ssDestination1;
            }
        } else {
            a.SelectionState = quint16(ssOneFolder | (byPath ? ssOnePathFolder : 0));
        }
    } else if (S == 2) {
        // A selection of one folder and one pair matches neither branch and keeps the default
        // state.
        if (a.SelectionPointer1 && a.SelectionPointer2)
            analyseTwoPairs(a);
        else if (a.nFolder == 2)
            a.SelectionState = quint16(ssTwoFolders | (byPath ? ssTwoPathFolders : 0));
    } else if (S > 2 && a.nFolder == 0 && a.nSrcOrphan >= 1 && a.nDestOrphan >= 1 && a.nFilePair == 0) {
        a.fXor = true;
        a.SelectionState = quint16(ssOrphans | (sameIndex ? ssSameDirectory : 0));
    }
    return a;
}

cCommandRules CommandRules(const cSelectionAnalysis& a)
{
    const cProgrammParameters& programm = Parameters.Programm;
    const bool byPath = Parameters.ThisSortMode == smPath;
    const bool byType = Parameters.ThisSortMode == smType;
    const quint16 state = a.SelectionState;
    cCommandRules r;
    r.OpenThis = a.anySel;
    r.OpenSubs = a.anySel && byPath;
    r.Category = a.anySel;
    r.OpenBtn = a.pairsOnly;
    // Open2 needs a selected pair with a source and Open3 one with a destination, so Open1 needs
    // both.
    r.Open2 = a.pairsOnly && a.nSrcOrphan + a.nFilePair > 0;
    r.Open3 = a.pairsOnly && a.nDestOrphan + a.nFilePair > 0;
    r.Open1 = r.Open2 && r.Open3;
    r.ShowDir = (a.pairsOnly || byPath) && !programm.pShowA.isEmpty();
    r.Copy1 = a.anyPairs;
    r.Copy2 = a.pairsOnly || byPath;
    r.Copy3 = a.pairsOnly;
    r.Shortcut = a.anyPairs || byPath;
    r.Identify = a.pairsOnly || byType;
    r.Directories = a.pairsOnly || byPath;
    r.Files = a.pairsOnly;
    r.FilesAsType = a.pairsOnly || byType;
    r.FilesMnu = r.Files || r.FilesAsType;
    r.ExpandReduce = r.Directories || r.FilesMnu;
    r.ShowName2 = (state & (ssOnePair | ssTwoPairs)) != 0;
    r.ShowName1 = r.ShowName2 || (state & (ssOnePathFolder | ssTwoPathFolders)) != 0;
    r.Rename1 = (state & ssOnePair) != 0;
    // Renaming between two files needs one source and one destination (fXor), from two of four
    // sides or from orphans, all in the same directory.
    r.Rename23 = a.fXor && (state & (ssTwoOfFourSides | ssOrphans)) != 0 && (state & ssSameDirectory) != 0;
    r.Compare1 = (state & (ssTwoOfFourSides | ssBothSides)) != 0 && !programm.pCompareA.isEmpty();
    // fSize is set only for one pair with both sides or two pairs with two of four sides, and
    // these states are the ones tested here.
    r.Compare2 = (state & (ssTwoOfFourSides | ssBothSides)) != 0 && a.fSize;
    return r;
}

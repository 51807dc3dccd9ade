#pragma once

#include <QtGlobal>

class cCandidate;
class cPreviewModel;

// What the preview's current selection is, and which commands it allows. Rebuilt from scratch
// after every change of the selection; never stored.

// The bits of `SelectionState`.
enum cSelectionBit : quint16
{
    ssOnePair = 0x0001,        // exactly one row selected, a pair
    ssTwoPairs = 0x0002,       // exactly two rows selected, both pairs
    ssTwoOfFourSides = 0x0004, // two pairs of which only two sides exist
    ssBothSides = 0x0008,      // one pair with both sides
    ssSource1 = 0x0010,        // the first pair's source takes part
    ssDestination1 = 0x0020,   // the first pair's destination takes part
    ssSource2 = 0x0040,        // the second pair's source takes part
    ssDestination2 = 0x0080,   // the second pair's destination takes part
    ssSameDirectory = 0x0100,  // all selected pairs share one directory
    ssOneFolder = 0x0200,      // exactly one row selected, a folder
    ssOnePathFolder = 0x0400,  // ... and the list is grouped by path
    ssTwoFolders = 0x0800,     // exactly two rows selected, both folders
    ssTwoPathFolders = 0x1000, // ... and the list is grouped by path
    ssOrphans = 0x4000,        // more than two pairs, all one-sided, of both kinds
};

struct cSelectionAnalysis
{
    quint16 SelectionState = 0;
    cCandidate* SelectionPointer1 = nullptr;
    cCandidate* SelectionPointer2 = nullptr;
    int SelectionIndex1 = -1;
    int SelectionIndex2 = -1;
    bool fSize = false; // the two files that would be compared have the same size
    bool fXor = false;  // of two one-sided pairs one has a source and the other a destination
    int nFolder = 0, nSrcOrphan = 0, nDestOrphan = 0, nFilePair = 0;
    bool anySel = false, pairsOnly = false, anyPairs = false;
};

cSelectionAnalysis AnalyseSelection(const cPreviewModel& model);

// Whether each command of the preview fits the selection; named after its controls.
struct cCommandRules
{
    bool OpenThis = false; // OpenThisItm, CloseThisItm
    bool OpenSubs = false; // OpenSubsItm, CloseSubsItm, OpenPathItm, ClosePathItm
    bool Category = false; // ForwardBtn .. BackwardBtn
    bool OpenBtn = false;
    bool Open1 = false, Open2 = false, Open3 = false;
    bool ShowDir = false; // ShowDir1Itm .. ShowDir3Itm
    bool Copy1 = false, Copy2 = false, Copy3 = false;
    bool Shortcut = false; // Shortcut1Itm .. Shortcut3Itm
    bool Identify = false;
    bool Directories = false; // ExpandDirectoriesMnu, ReduceDirectoriesMnu
    bool Files = false;       // the "Add"/"Remove" file items
    bool FilesAsType = false; // the "Add as type"/"Remove as type" file items
    bool FilesMnu = false;    // each file submenu, ExpandFilesMnu, ReduceFilesMnu
    bool ExpandReduce = false;
    bool ShowName1 = false, ShowName2 = false;
    bool Rename1 = false, Rename23 = false;
    bool Compare1 = false, Compare2 = false;
};

// The rules for a selection, the program options (file manager, compare program) and the sort
// order in Parameters.
cCommandRules CommandRules(const cSelectionAnalysis& a);

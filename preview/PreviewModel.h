#pragma once

#include "engine/Candidates.h"

#include <QString>

#include <vector>

// The texts of the count panel above the preview list and of its transfer label.
struct cCountTexts
{
    QString ForwardDetails, ForwardTotal;
    QString SkipDetails, SkipTotal;
    QString DeleteDetails, DeleteTotal;
    QString BackwardDetails, BackwardTotal;
    QString Transfer;
};

// The rows of the preview list over the run's own `Candidates` and `Folders`: every row points
// at a folder or a pair of those lists, and every change (category, folding) is made in those
// objects; the display settings it changes are the run's copies in `Parameters` (ThisSortMode,
// ThisReverseOrder, the filters), never the profile's. Rows follow `Folders`; below an open
// folder stand its pairs that pass both filter banks. Besides the rows it holds their selection
// and the focus row, as the list box does. Owned by the preview window, one per run.
class cPreviewModel
{
public:
    // Rows.
    int Count() const { return static_cast<int>(m_rows.size()); }
    cGeneric* Object(int row) const { return m_rows[static_cast<size_t>(row)]; }
    bool IsFolder(int row) const { return Object(row)->ID == QLatin1Char('F'); }
    // The row's object as a folder or a pair; nullptr when it is the other kind.
    cFolder* Folder(int row) const;
    cCandidate* Pair(int row) const;

    // Selection and focus row (`ItemIndex`, -1 for none).
    bool Selected(int row) const { return m_selected[static_cast<size_t>(row)] != 0; }
    void SetSelected(int row, bool selected);
    void SelectAll(bool selected);
    int SelCount() const { return m_selCount; }
    int ItemIndex = -1;

    // Rebuilds every row; with `Rebuild` first re-sorts `Candidates` and rebuilds `Folders` (the
    // folders' open state then starts again from the profile's preview settings). The selection
    // is cleared.
    void Fill(bool Rebuild);
    // Whether a pair passes both filter banks of Parameters.
    static bool Passes(const cCandidate* pc);

    // Sets the category `Flag` (one of cfForward .. cfBackward) of every selected row: a pair's,
    // and every pair of a selected folder, hidden ones included. Rows are not rebuilt.
    void ForwardSkipDeleteBackward(quint16 Flag);
    static void ChangeFolderFlags(cFolder* pf, quint16 Flag);
    // Sets the category `Flag`, or advances it when `Flag` is 0 (forward, skip, delete,
    // backward, forward). A pair without a source never becomes forward and one without a
    // destination never backward: such a change is refused silently.
    static void ChangeCandidateFlags(cCandidate* pc, quint16 Flag);
    // Opens or closes one folder by inserting or deleting its pair rows below its row `Index`.
    void ToggleFolder(cFolder* pf, int Index);

    // The nearest folder row at or above `Index`; -1 when there is none.
    int FindFolder(int Index) const;
    // The first folder row whose title equals `Title` (ASCII letters in either case); -1: none.
    int FindFolder(const QString& Title) const;
    int FindObject(const cGeneric* pg) const;
    // The row the commands for a single row act on: the selected row when exactly one is
    // selected, else the focus row.
    int MyItemIndex() const;
    // After a rename to `ToFile`: a pair whose source or destination path became longer than
    // 260 characters is skipped with cfPathTooLong; otherwise only cfPathTooLong is cleared.
    static void SetMaxPath(cCandidate* pc, const QString& ToFile);

    // The folding commands. Each sets the open state of the folders it concerns; only when one
    // of them changed, the rows are rebuilt and the anchor folder's row is selected and made
    // the focus row. Returns false when nothing changed; `Anchor` receives the anchor row
    // after the refill, -1 when there is none.
    enum class Folding
    {
        This, // the folders of the selected rows
        Subs, // those folders with their subdirectories (grouped by path only)
        Path, // those folders with the directories that contain them (grouped by path only)
        All   // every folder
    };
    bool OpenClose(Folding which, bool open, int& Anchor);

    // The memory the rows take (row pointers and their selection), in bytes.
    size_t MemoryBytes() const { return m_rows.capacity() * sizeof(cGeneric*) + m_selected.capacity(); }

    // Recounts the run's figures (Parameters.Calculate), sets the free-space texts SrcString,
    // DestString, SrcLacking and DestLacking, and recounts every folder.
    void Calculate();
    // The count panel's texts from the recounted figures; `abbreviate` shortens the words for a
    // narrow panel.
    static cCountTexts CountTexts(bool abbreviate);

private:
    void clearRows();
    void addFolder(cFolder* pf);
    void reselect(const cGeneric* anchor, int& Anchor);

    std::vector<cGeneric*> m_rows;
    std::vector<quint8> m_selected;
    int m_selCount = 0;
};

// The free-space text of one side and whether it is shown as a warning: empty when the drive
// gave no figure (-1); "... MB remain" or "... MB lacking" from the space after the run; "drive
// not reachable" when the drive could not be reached when its space was read (-2).
void FreeSpaceText(qint64 Free, qint64 Final, QString& Text, bool& Lacking);
// A number with the locale's thousands separators and `decimals` decimals.
QString FormatNumber(double value, int decimals = 0);

/*
 * Keeps the preview's visible rows: m_rows points at folder and pair objects held by Folders and
 * Candidates, m_selected keeps one selection byte per row, m_selCount their sum, and ItemIndex the
 * current row. Fill rebuilds the rows through the filter masks read from Parameters; ToggleFolder
 * and OpenClose open or close folders while keeping the selection bytes, their count and ItemIndex
 * in step with the rows. The flag methods set a pair's category or path mark, and Calculate and
 * CountTexts turn the run's totals into texts.
 */
#include "preview/PreviewModel.h"

#include "foundation/Parameters.h"
#include "foundation/PathServices.h"
#include "foundation/RunFigures.h"
#include "preview/PreviewSort.h"

#include <QLocale>

#include <algorithm>
#include <memory>

namespace {

quint16 problemMask()
{
    const cParameters& p = Parameters;
    // Each filter switched on adds its flag; a mask of zero means no filter of that kind.
    return quint16((p.ThisDoubleModificationsFilter ? cfDoubleModification : 0) |
                   (p.ThisSizeDifferencesFilter ? cfSizeDifference : 0) |
                   (p.ThisDifferentPropertiesFilter ? cfDifferentProperties : 0) |
                   (p.ThisPathTooLongFilter ? cfPathTooLong : 0));
}

quint16 categoryMask()
{
    const cParameters& p = Parameters;
    return quint16((p.ThisForwardFilter ? cfForward : 0) | (p.ThisSkipFilter ? cfSkip : 0) |
                   (p.ThisDeleteFilter ? cfDelete : 0) | (p.ThisBackwardFilter ? cfBackward : 0));
}

bool passes(const cCandidate* pc, quint16 problems, quint16 categories)
{
    // A pair passes when each non-zero mask shares a flag with it. Example: with only the forward
    // filter on, categories is cfForward and a skip pair fails whatever its problems.
    return (problems == 0 || (pc->Flags & problems) != 0) && (categories == 0 || (pc->Flags & categories) != 0);
}

const QString& sourceDirectory(qint32 index)
{
    // Static, because the function returns a reference that must outlive the call.
    static const QString none;
    const TMyStringList& dirs = Parameters.SrcDirectories;
    return index >= 0 && index < dirs.count() ? dirs[index] : none;
}

QString plural(qint32 count, const char* one, const char* many, const char* shortWord, bool abbreviate)
{
    if (abbreviate)
        return QString::fromLatin1(shortWord);
    return QString::fromLatin1(count == 1 ? one : many);
}

} // namespace

QString FormatNumber(double value, int decimals)
{
    QLocale locale;
    // Group separators are always written, whatever the locale's options say.
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals);
}

void FreeSpaceText(qint64 Free, qint64 Final, QString& Text, bool& Lacking)
{
    Text.clear();
    Lacking = false;
    // -1 leaves no text and no warning; -2 stands for an unreachable drive.
    if (Free == -1)
        return;
    if (Free == -2) {
        // The drive could not be reached when its space was (re)read: a warning, not a figure.
        Text = QStringLiteral("drive not reachable");
        Lacking = true;
        return;
    }
    // Example: a Final of -3145728 gives "3.000 MB lacking" (decimal sign per locale) and sets
    // Lacking.
    if (Final >= 0) {
        Text = FormatNumber(double(Final) / 1024.0 / 1024.0, 3) + QStringLiteral(" MB remain");
    } else {
        Text = FormatNumber(double(-Final) / 1024.0 / 1024.0, 3) + QStringLiteral(" MB lacking");
        Lacking = true;
    }
}

cFolder* cPreviewModel::Folder(int row) const
{
    cGeneric* g = Object(row);
    // Rows are told apart by ID: 'F' is a folder, 'C' a pair; a row of the other kind gives null.
    return g->ID == QLatin1Char('F') ? static_cast<cFolder*>(g) : nullptr;
}

cCandidate* cPreviewModel::Pair(int row) const
{
    cGeneric* g = Object(row);
    return g->ID == QLatin1Char('C') ? static_cast<cCandidate*>(g) : nullptr;
}

void cPreviewModel::SetSelected(int row, bool selected)
{
    quint8& s = m_selected[static_cast<size_t>(row)];
    // Setting a row to the state it already has changes nothing, so m_selCount stays the number of
    // selected rows.
    if ((s != 0) == selected)
        return;
    s = selected ? 1 : 0;
    m_selCount += selected ? 1 : -1;
}

void cPreviewModel::SelectAll(bool selected)
{
    std::fill(m_selected.begin(), m_selected.end(), quint8(selected ? 1 : 0));
    m_selCount = selected ? Count() : 0;
}

bool cPreviewModel::Passes(const cCandidate* pc)
{
    return passes(pc, problemMask(), categoryMask());
}

void cPreviewModel::clearRows()
{
    m_rows.clear();
    m_selected.clear();
    m_selCount = 0;
    ItemIndex = -1;
}

void cPreviewModel::Fill(bool Rebuild)
{
    clearRows();
    if (Rebuild) {
        SortCandidatesForPreview();
        MakeFolders();
    }
    // An upper bound: every folder row plus all pairs of open folders, before filtering;
    // shrink_to_fit gives back what filtering left unused.
    size_t rows = static_cast<size_t>(Folders.Count());
    for (const auto& f : Folders)
        rows += f->Open ? static_cast<size_t>(f->Last - f->First + 1) : 0;
    m_rows.reserve(rows);
    for (const auto& f : Folders)
        addFolder(f.get());
    m_rows.shrink_to_fit();
    // Every fill clears the selection, and clearRows has already reset ItemIndex to -1.
    m_selected.assign(m_rows.size(), 0);
}

void cPreviewModel::addFolder(cFolder* pf)
{
    // The folder row is listed even when it is closed or none of its pairs passes the filters.
    m_rows.push_back(pf);
    if (!pf->Open)
        return;
    const quint16 problems = problemMask();
    const quint16 categories = categoryMask();
    // Last is clamped to the candidate list so that a folder range past its end is not read.
    const int last = std::min(pf->Last, Candidates.Count() - 1);
    for (int i = pf->First; i <= last; ++i) {
        cCandidate* pc = Candidates[i];
        if (passes(pc, problems, categories))
            m_rows.push_back(pc);
    }
}

void cPreviewModel::ForwardSkipDeleteBackward(quint16 Flag)
{
    for (int row = 0; row < Count(); ++row) {
        if (!Selected(row))
            continue;
        // A selected folder row changes every pair of its range, including pairs hidden by the
        // filters or by a closed folder.
        if (cFolder* pf = Folder(row))
            ChangeFolderFlags(pf, Flag);
        else
            ChangeCandidateFlags(Pair(row), Flag);
    }
}

void cPreviewModel::ChangeFolderFlags(cFolder* pf, quint16 Flag)
{
    for (int i = std::min(pf->Last, Candidates.Count() - 1); i >= pf->First; --i)
        ChangeCandidateFlags(Candidates[i], Flag);
}

void cPreviewModel::ChangeCandidateFlags(cCandidate* pc, quint16 Flag)
{
    const quint16 OldFlags = pc->Flags;
    const bool hasSource = pc->SrcFileInfo.Exists();
    const bool hasDestination = pc->DestFileInfo.Exists();
    if (Flag != 0) {
        // The low four bits take the new category; the change is undone if it would copy forward
        // without a source or backward without a destination.
        pc->Flags = quint16((pc->Flags & 0xFFF0) | Flag);
        if ((!hasSource && (pc->Flags & cfForward)) || (!hasDestination && (pc->Flags & cfBackward)))
            pc->Flags = OldFlags;
        return;
    }
    // Flag 0 cycles forward, skip, delete, backward and back to forward, passing over a direction
    // the pair cannot take. Example: a source-only pair in delete would go to backward, which
    // becomes forward; a destination-only pair in backward would go to forward, which becomes
    // skip.
    quint16 next = cfForward;
    if (pc->Flags & cfForward)
        next = cfSkip;
    else if (pc->Flags & cfSkip)
        next = cfDelete;
    else if (pc->Flags & cfDelete)
        next = cfBackward;
    if (!hasSource && next == cfForward)
        next = cfSkip;
    if (!hasDestination && next == cfBackward)
        next = cfForward;
    pc->Flags = quint16((pc->Flags & 0xFFF0) | next);
}

void cPreviewModel::ToggleFolder(cFolder* pf, int Index)
{
    pf->Open = !pf->Open;
    // Index must be the folder's own row; its pairs go in or come out right after it.
    const auto at = m_rows.begin() + Index + 1;
    if (pf->Open) {
        const quint16 problems = problemMask();
        const quint16 categories = categoryMask();
        std::vector<cGeneric*> pairs;
        const int last = std::min(pf->Last, Candidates.Count() - 1);
        for (int i = pf->First; i <= last; ++i) {
            if (passes(Candidates[i], problems, categories))
                pairs.push_back(Candidates[i]);
        }
        m_rows.insert(at, pairs.begin(), pairs.end());
        // Inserted rows start unselected, and a current row below the folder moves down by their
        // number.
        m_selected.insert(m_selected.begin() + Index + 1, pairs.size(), quint8(0));
        if (ItemIndex > Index)
            ItemIndex += static_cast<int>(pairs.size());
        return;
    }
    int end = Index + 1;
    // The folder's rows end at the next folder row or at the end of the list.
    while (end < Count() && !IsFolder(end))
        ++end;
    const int removed = end - Index - 1;
    for (int row = Index + 1; row < end; ++row)
        m_selCount -= m_selected[static_cast<size_t>(row)];
    m_rows.erase(at, m_rows.begin() + end);
    m_selected.erase(m_selected.begin() + Index + 1, m_selected.begin() + end);
    // Example: a folder at row 3 with rows 4 to 7: a current row of 10 becomes 6, and one of 5
    // moves to the folder's row 3.
    if (ItemIndex >= end)
        ItemIndex -= removed;
    else if (ItemIndex > Index)
        ItemIndex = Index;
}

int cPreviewModel::FindFolder(int Index) const
{
    if (Index < 0)
        return -1;
    // Walks up from Index, clamped to the last row, to the folder row it belongs under.
    for (int row = std::min(Index, Count() - 1); row >= 0; --row) {
        if (IsFolder(row))
            return row;
    }
    return -1;
}

int cPreviewModel::FindFolder(const QString& Title) const
{
    for (int row = 0; row < Count(); ++row) {
        if (const cFolder* pf = Folder(row); pf && MySameText(pf->Title, Title))
            return row;
    }
    return -1;
}

int cPreviewModel::FindObject(const cGeneric* pg) const
{
    const auto it = std::find(m_rows.begin(), m_rows.end(), pg);
    return it == m_rows.end() ? -1 : static_cast<int>(it - m_rows.begin());
}

int cPreviewModel::MyItemIndex() const
{
    // With exactly one row selected, that row wins over ItemIndex.
    if (m_selCount == 1) {
        const auto it = std::find(m_selected.begin(), m_selected.end(), quint8(1));
        return static_cast<int>(it - m_selected.begin());
    }
    return ItemIndex;
}

void cPreviewModel::SetMaxPath(cCandidate* pc, const QString& ToFile)
{
    const cParameters& p = Parameters;
    const auto dir = [&](const TMyStringList& dirs) {
        return pc->Index >= 0 && pc->Index < dirs.count() ? dirs[pc->Index] : QString();
    };
    const qsizetype src = p.SrcDrive0.size() + dir(p.SrcDirectories).size() + ToFile.size();
    const qsizetype dest = p.DestDrive0.size() + dir(p.DestDirectories).size() + ToFile.size();
    // On either side, a drive, directory and name longer than 260 characters force the pair into
    // skip and mark it path-too-long; otherwise only that mark is cleared and the category stays
    // as it was.
    if (src > 260 || dest > 260)
        pc->Flags = quint16((pc->Flags & 0xFFF2) | cfSkip | cfPathTooLong);
    else
        pc->Flags = quint16(pc->Flags & ~cfPathTooLong);
}

void cPreviewModel::reselect(const cGeneric* anchor, int& Anchor)
{
    // The rows were just rebuilt with no selection, so the anchor folder is found again by pointer
    // and becomes the selected, current row.
    Anchor = anchor ? FindObject(anchor) : -1;
    if (Anchor >= 0) {
        SetSelected(Anchor, true);
        ItemIndex = Anchor;
    }
}

bool cPreviewModel::OpenClose(Folding which, bool open, int& Anchor)
{
    Anchor = -1;
    // The folders of the selected rows, top to bottom, each once; found in one walk down the
    // rows instead of a search upwards from every selected row.
    std::vector<cFolder*> selectedFolders;
    {
        cFolder* current = nullptr;
        for (int row = 0; row < Count(); ++row) {
            if (cFolder* pf = Folder(row))
                current = pf;
            // Folder rows come in order, so comparing with the last folder taken is enough to keep
            // each folder once.
            if (Selected(row) && current && (selectedFolders.empty() || selectedFolders.back() != current))
                selectedFolders.push_back(current);
        }
    }
    std::vector<cFolder*> affected;
    const cFolder* anchor = nullptr;
    switch (which) {
    case Folding::This:
        affected = selectedFolders;
        anchor = affected.empty() ? nullptr : affected.front();
        break;
    case Folding::Subs:
    case Folding::Path: {
        anchor = selectedFolders.empty() ? nullptr : selectedFolders.front();
        for (const cFolder* selected : selectedFolders) {
            // Folders without a source directory (index -1) are left out, both as selected folders
            // and as candidates.
            if (selected->DirectoryIndex == -1)
                continue;
            const QString& dir = sourceDirectory(selected->DirectoryIndex);
            for (const auto& g : Folders) {
                if (g->DirectoryIndex == -1)
                    continue;
                const QString& other = sourceDirectory(g->DirectoryIndex);
                // Subs and Path test every folder against each selected one with IsSubdirectory,
                // the two directories in opposite orders; a folder may be added more than once,
                // which only sets its Open again.
                if (which == Folding::Subs ? IsSubdirectory(other, dir, true) : IsSubdirectory(dir, other, true))
                    affected.push_back(g.get());
            }
        }
        break;
    }
    case Folding::All: {
        for (const auto& g : Folders)
            affected.push_back(g.get());
        // For All the anchor is the folder holding the current row, if there is one.
        const int row = FindFolder(MyItemIndex());
        anchor = row >= 0 ? Folder(row) : nullptr;
        break;
    }
    }
    bool changed = false;
    for (cFolder* pf : affected) {
        changed = changed || pf->Open != open;
        pf->Open = open;
    }
    // When no folder changes its state, nothing is refilled and Anchor stays -1.
    if (!changed)
        return false;
    // Fill(false) keeps the sort and the folder list and rebuilds only the rows.
    Fill(false);
    reselect(anchor, Anchor);
    return true;
}

void cPreviewModel::Calculate()
{
    cParameters& p = Parameters;
    ::Calculate(p, Candidates, [](const std::unique_ptr<cCandidate>& c) {
        // Each pair is handed over as its flags and the existence and size of each side.
        cPairFigures f;
        f.Flags = c->Flags;
        f.SrcExists = c->SrcFileInfo.Exists();
        f.SrcSize = c->SrcFileInfo.Size;
        f.DestExists = c->DestFileInfo.Exists();
        f.DestSize = c->DestFileInfo.Size;
        return f;
    });
    // The texts are made from p's free and final figures after ::Calculate has had p.
    FreeSpaceText(p.SrcFree, p.SrcFinal, p.SrcString, p.SrcLacking);
    FreeSpaceText(p.DestFree, p.DestFinal, p.DestString, p.DestLacking);
    CalculateFolders();
}

cCountTexts cPreviewModel::CountTexts(bool abbreviate)
{
    const cParameters& p = Parameters;
    const auto n = [](qint32 count) { return FormatNumber(count); };
    // Abbreviated, the words become "O", "P", "S" and "D", so a forward line reads like "3 O + 5 P
    // =".
    const auto orphans = [&](qint32 count) { return plural(count, "orphan", "orphans", "O", abbreviate); };
    const auto pairs = [&](qint32 count) { return plural(count, "pair", "pairs", "P", abbreviate); };
    const QString source = abbreviate ? QStringLiteral("S") : QStringLiteral("source");
    const QString destination = abbreviate ? QStringLiteral("D") : QStringLiteral("destination");
    cCountTexts t;
    t.ForwardDetails = QStringLiteral("%1 %2 + %3 %4 =")
                           .arg(n(p.ForwardCountOrphan), orphans(p.ForwardCountOrphan), n(p.ForwardCountPair),
                                pairs(p.ForwardCountPair));
    t.ForwardTotal = n(p.ForwardCount);
    t.SkipDetails = QStringLiteral("%1 %2 %3 + %4 %5 %6 + %7 %8 =")
                        .arg(n(p.SkipCountOrphanSrc), orphans(p.SkipCountOrphanSrc), source, n(p.SkipCountOrphanDest),
                             orphans(p.SkipCountOrphanDest), destination, n(p.SkipCountPair), pairs(p.SkipCountPair));
    t.SkipTotal = n(p.SkipCount);
    t.DeleteDetails =
        QStringLiteral("= %1 %2 %3 + %4 %5 %6 + %7 %8")
            .arg(n(p.DeleteCountOrphanSrc), orphans(p.DeleteCountOrphanSrc), source, n(p.DeleteCountOrphanDest),
                 orphans(p.DeleteCountOrphanDest), destination, n(p.DeleteCountPair), pairs(p.DeleteCountPair));
    t.DeleteTotal = n(p.DeleteCount);
    t.BackwardDetails = QStringLiteral("= %1 %2 + %3 %4")
                            .arg(n(p.BackwardCountOrphan), orphans(p.BackwardCountOrphan), n(p.BackwardCountPair),
                                 pairs(p.BackwardCountPair));
    t.BackwardTotal = n(p.BackwardCount);
    // The transfer size is shown in megabytes of 1024 * 1024 bytes, with three decimals.
    t.Transfer = FormatNumber(double(p.TransferSize) / 1024.0 / 1024.0, 3) + QStringLiteral(" MB transfer");
    return t;
}

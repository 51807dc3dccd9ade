/*
 * Adds the preview's selected rows to one of the six search lists in Parameters, or removes them,
 * and records which entries actually changed. EditSourceList maps each selected row to a pair
 * through pairOfRow, builds the entry text for the command's kind, and records per change either
 * the pair's directory index or a text. ChangeQuestion and ApplyChange then take one change `i` of
 * that record, so they need a cListChanges from EditSourceList for the same command, with `i`
 * below its count. newCategory is shared by the question text and the flag change, so the two
 * always agree.
 */
#include "preview/SourceListEdit.h"

#include "engine/PairDecisions.h"
#include "foundation/Parameters.h"
#include "foundation/PathServices.h"
#include "preview/PreviewModel.h"

#include <QSet>

namespace {

bool isDirectoryKind(cEntryKind kind)
{
    return kind == cEntryKind::Directory || kind == cEntryKind::DirectoryWithSubs;
}

// The pair a selected row stands for in this command; nullptr when it counts for nothing.
const cCandidate* pairOfRow(const cPreviewModel& model, int row, cEntryKind kind)
{
    // A pair row counts for every kind of command. A folder row counts only for directory commands
    // under path grouping or type commands under type grouping.
    if (const cCandidate* pc = model.Pair(row))
        return pc;
    const cFolder* pf = model.Folder(row);
    const bool standsForFirst = (isDirectoryKind(kind) && Parameters.ThisSortMode == smPath) ||
                                (kind == cEntryKind::Type && Parameters.ThisSortMode == smType);
    // Guards the index into Candidates: a folder whose First is negative or past the end counts
    // for nothing.
    if (!pf || !standsForFirst || pf->First < 0 || pf->First >= Candidates.Count())
        return nullptr;
    return Candidates[pf->First];
}

QString sourceDirectory(qint32 index)
{
    const TMyStringList& dirs = Parameters.SrcDirectories;
    // An index outside SrcDirectories gives an empty string instead of an out-of-range access.
    return index >= 0 && index < dirs.count() ? dirs[index] : QString();
}

// What a change does to the pairs it concerns.
enum class NewCategory
{
    ByTime,
    Skip,
    Delete,
    Enforce // the enforce list's alternative, then forward
};

// Adding to a list that takes files in (search, compare), or removing from one that keeps them out
// (exclude), lets the pairs follow their file times. The opposite change sets them to Skip.
// Removing from the enforce list goes back to following times, and removing from the delete list
// gives Skip.
NewCategory newCategory(const cListCommand& c)
{
    switch (c.List) {
    case cSourceList::SearchDirectories:
    case cSourceList::CompareFiles:
        return c.Add ? NewCategory::ByTime : NewCategory::Skip;
    case cSourceList::ExcludeDirectories:
    case cSourceList::ExcludeFiles:
        return c.Add ? NewCategory::Skip : NewCategory::ByTime;
    case cSourceList::EnforceFiles:
        return c.Add ? NewCategory::Enforce : NewCategory::ByTime;
    case cSourceList::DeleteFiles:
        return c.Add ? NewCategory::Delete : NewCategory::Skip;
    }
    // Reached only for a value outside the enum.
    return NewCategory::Skip;
}

QString enforceAlternative()
{
    // The category Enforce falls back to; ApplyChange sets the matching cfDelete or cfSkip first.
    return Parameters.EnforceBackward ? QStringLiteral("Delete") : QStringLiteral("Skip");
}

} // namespace

TMyStringList& SourceList(cSourceList list)
{
    cParameters& p = Parameters;
    switch (list) {
    case cSourceList::SearchDirectories:
        return p.SearchDirectories;
    case cSourceList::ExcludeDirectories:
        return p.ExcludeDirectories;
    case cSourceList::CompareFiles:
        return p.CompareFiles;
    case cSourceList::EnforceFiles:
        return p.EnforceFiles;
    case cSourceList::DeleteFiles:
        return p.DeleteFiles;
    case cSourceList::ExcludeFiles:
        return p.ExcludeFiles;
    }
    // Reached only for a value outside the enum.
    return p.SearchDirectories;
}

cListChanges EditSourceList(const cPreviewModel& model, const cListCommand& command)
{
    TMyStringList& list = SourceList(command.List);
    cListChanges changes;
    for (int row = 0; row < model.Count(); ++row) {
        if (!model.Selected(row))
            continue;
        const cCandidate* pc = pairOfRow(model, row, command.Kind);
        if (!pc)
            continue;
        QString entry;
        QString recorded;
        switch (command.Kind) {
        case cEntryKind::Directory:
            entry = sourceDirectory(pc->Index);
            break;
        case cEntryKind::DirectoryWithSubs:
            // The trailing "*" marks the entry as including subdirectories.
            entry = sourceDirectory(pc->Index) + QLatin1Char('*');
            break;
        case cEntryKind::Name:
            // The extension is lowered and the name is kept as it is. Entry and record are the
            // same text, so a later question shows exactly what went into the list.
            entry = recorded = pc->Filen + AsciiLower(pc->Ext);
            break;
        case cEntryKind::Type:
            // The record keeps the extension without the "*", because ApplyChange compares it with
            // pc->Ext.
            recorded = AsciiLower(pc->Ext);
            entry = QLatin1Char('*') + recorded;
            break;
        }
        bool changed = false;
        if (command.Add) {
            const qsizetype before = list.count();
            list.add(entry);
            // A change counts only when the count grows, so an add that leaves the list as it was
            // records nothing and asks no question.
            changed = list.count() > before;
        } else {
            // Only the first matching entry is removed.
            const qsizetype at = list.indexOf(entry);
            if (at >= 0) {
                list.removeAt(at);
                changed = true;
            }
        }
        if (!changed)
            continue;
        // Directory commands record the index, so ApplyChange can match pairs by index; the other
        // commands record the text.
        if (isDirectoryKind(command.Kind))
            changes.Indexes.append(pc->Index);
        else
            changes.Texts.append(recorded);
    }
    if (changes.Count() > 0) {
        Parameters.IsDirty = true;
        Parameters.SourceAltered = true;
    }
    return changes;
}

QString ChangeQuestion(const cListCommand& command, const cListChanges& changes, int i)
{
    QString text;
    switch (command.Kind) {
    case cEntryKind::Directory:
    case cEntryKind::DirectoryWithSubs:
        // "\r" serves as the line break inside the question text.
        text = QStringLiteral("Do you want to set all files in the directory\r\r  ") +
               sourceDirectory(changes.Indexes.at(i));
        break;
    case cEntryKind::Name:
        text = QStringLiteral("Do you want to set all files with the name\r\r  ") + changes.Texts.at(i);
        break;
    case cEntryKind::Type:
        text = QStringLiteral("Do you want to set all files with the extension\r\r  ") + changes.Texts.at(i);
        break;
    }
    if (command.Kind == cEntryKind::DirectoryWithSubs)
        text += QStringLiteral("\r\rand all of its subdirectories");
    else
        text += QStringLiteral("\r\r");
    // Only the subdirectory text ends in a word. For example it reads "...all of its
    // subdirectories to Skip?", while the other texts end in "\r\r", so "to Skip?" starts a new
    // line.
    const QString lead = command.Kind == cEntryKind::DirectoryWithSubs ? QStringLiteral(" ") : QString();
    switch (newCategory(command)) {
    case NewCategory::ByTime:
        return text + lead + QStringLiteral("to Forward or Backward, respectively?");
    case NewCategory::Skip:
        return text + lead + QStringLiteral("to Skip?");
    case NewCategory::Delete:
        return text + lead + QStringLiteral("to Delete?");
    case NewCategory::Enforce:
        return text + lead + QStringLiteral("to Forward or ") + enforceAlternative() +
               QStringLiteral(", respectively?");
    }
    return text;
}

std::vector<cCandidate*> ApplyChange(const cListCommand& command, const cListChanges& changes, int i)
{
    // Which pairs the change concerns.
    QSet<qint32> indexes;
    QString text;
    if (command.Kind == cEntryKind::Directory) {
        indexes.insert(changes.Indexes.at(i));
    } else if (command.Kind == cEntryKind::DirectoryWithSubs) {
        const TMyStringList& dirs = Parameters.SrcDirectories;
        const QString directory = sourceDirectory(changes.Indexes.at(i));
        for (qint32 j = 0; j < dirs.count(); ++j) {
            // Collects every source directory that IsSubdirectory accepts for this directory, so
            // pairs in nested directories are included too.
            if (IsSubdirectory(dirs[j], directory, true))
                indexes.insert(j);
        }
    } else {
        text = changes.Texts.at(i);
    }
    const auto concerned = [&](const cCandidate* pc) {
        switch (command.Kind) {
        case cEntryKind::Directory:
        case cEntryKind::DirectoryWithSubs:
            return indexes.contains(pc->Index);
        case cEntryKind::Name:
            // The match runs on the stored name and extension, while the record holds the
            // extension lowered. MySameText decides whether case counts.
            return MySameText(pc->Filen + pc->Ext, text);
        case cEntryKind::Type:
            return MySameText(pc->Ext, text);
        }
        return false;
    };

    const NewCategory category = newCategory(command);
    std::vector<cCandidate*> pairs;
    // Walks every pair of the run, not just the selected or shown rows.
    for (const auto& item : Candidates) {
        cCandidate* pc = item.get();
        if (!concerned(pc))
            continue;
        pairs.push_back(pc);
        switch (category) {
        case NewCategory::ByTime:
            cPreviewModel::ChangeCandidateFlags(
                pc, CompareFileTimeEx(pc->SrcFileInfo.LastWriteTime, pc->DestFileInfo.LastWriteTime) >= 0 ? cfForward
                                                                                                          : cfBackward);
            break;
        case NewCategory::Skip:
            cPreviewModel::ChangeCandidateFlags(pc, cfSkip);
            break;
        case NewCategory::Delete:
            cPreviewModel::ChangeCandidateFlags(pc, cfDelete);
            break;
        case NewCategory::Enforce:
            // A pair without source refuses forward and keeps the alternative.
            cPreviewModel::ChangeCandidateFlags(pc, Parameters.EnforceBackward ? cfDelete : cfSkip);
            cPreviewModel::ChangeCandidateFlags(pc, cfForward);
            break;
        }
    }
    return pairs;
}

QString ResultMessage(const cListCommand& command, int count)
{
    const char* one = nullptr;
    const char* many = nullptr;
    switch (command.Kind) {
    case cEntryKind::Directory:
    case cEntryKind::DirectoryWithSubs:
        one = command.Add ? "1 directory added." : "1 directory removed.";
        many = command.Add ? "%1 directories added." : "%1 directories removed.";
        break;
    case cEntryKind::Name:
        one = command.Add ? "1 file added." : "1 file removed.";
        many = command.Add ? "%1 files added." : "%1 files removed.";
        break;
    case cEntryKind::Type:
        one = command.Add ? "1 file type added." : "1 file type removed.";
        many = command.Add ? "%1 file types added." : "%1 file types removed.";
        break;
    }
    // Only a count of exactly 1 takes the singular. For example, 0 gives "0 files added." and 3
    // gives "3 file types removed."
    return count == 1 ? QString::fromLatin1(one) : QString::fromLatin1(many).arg(count);
}

QString CurrentListLabel(cSourceList list)
{
    switch (list) {
    case cSourceList::SearchDirectories:
        return QStringLiteral("Current list of directories to be searched:");
    case cSourceList::ExcludeDirectories:
        return QStringLiteral("Current list of directories to be excluded:");
    case cSourceList::CompareFiles:
        return QStringLiteral("Current list of files to be compared:");
    case cSourceList::EnforceFiles:
        return QStringLiteral("Current list of files to be enforced:");
    case cSourceList::DeleteFiles:
        return QStringLiteral("Current list of files to be deleted:");
    case cSourceList::ExcludeFiles:
        return QStringLiteral("Current list of files to be excluded:");
    }
    // Reached only for a value outside the enum.
    return QString();
}

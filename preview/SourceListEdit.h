#pragma once

#include "engine/Candidates.h"
#include "foundation/MyStringList.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

class cPreviewModel;

// Adding the directories, names or types of the preview's selected rows to one of the
// profile's six search lists, or removing them from it, and re-categorising the run's pairs
// that such a change concerns. The lists are the ones in Parameters; the run goes on with its
// pairs, and the changed lists take effect in the next scan.

enum class cSourceList
{
    SearchDirectories,
    ExcludeDirectories,
    CompareFiles,
    EnforceFiles,
    DeleteFiles,
    ExcludeFiles
};

enum class cEntryKind
{
    Directory,
    DirectoryWithSubs, // the directory with "*": its subdirectories are included
    Name,
    Type
};

struct cListCommand
{
    cSourceList List = cSourceList::SearchDirectories;
    cEntryKind Kind = cEntryKind::Directory;
    bool Add = true;
};

// What a command changed: for directories the pairs' directory indexes (one per added or
// removed entry), for names the name entries, for types the extensions (without "*").
struct cListChanges
{
    QList<qint32> Indexes;
    QStringList Texts;
    int Count() const { return int(Indexes.size() + Texts.size()); }
};

TMyStringList& SourceList(cSourceList list);

// Adds or removes the entries of the selected rows (top to bottom) and records each change.
// A folder row stands for its first pair in the directory commands when the list is grouped
// by path, and in the type commands when it is grouped by type; otherwise it counts for nothing.
// Sets IsDirty and SourceAltered when anything changed.
cListChanges EditSourceList(const cPreviewModel& model, const cListCommand& command);

// The question that offers to re-categorise the pairs of change `i`.
QString ChangeQuestion(const cListCommand& command, const cListChanges& changes, int i);
// Sets the category of every pair (shown or hidden) that change `i` concerns; returns them.
std::vector<cCandidate*> ApplyChange(const cListCommand& command, const cListChanges& changes, int i);

// "1 directory added.", "%d file types removed." and so on.
QString ResultMessage(const cListCommand& command, int count);
// "Current list of directories to be searched:" and the others.
QString CurrentListLabel(cSourceList list);

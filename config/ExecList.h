#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// The commands before and after a run as the options dialog edits them: an entry is a command
// text (object 0) or an empty text with a pause in seconds as its object. The moves keep the
// list's order rules: buttons wrap around at the ends, a drop puts the dragged entries beside
// the target in their old order.

// The seconds of a pause entry, and the range the list accepts.
inline constexpr qint32 ExecDelayMask = 0x3FF;
inline constexpr qint32 ExecDelayMin = 1;
inline constexpr qint32 ExecDelayMax = 999;

struct ExecListEntry
{
    QString text;
    qint32 object = 0;
    bool selected = false;
    bool operator==(const ExecListEntry&) const = default;
};

// A list box's entries, its selection and its current entry (-1 none).
struct ExecListState
{
    QList<ExecListEntry> entries;
    int current = -1;
};

// The text a list shows for an entry: the command, or "- 5 seconds delay - ".
QString ExecEntryCaption(const QString& text, qint32 object);

// Inserts `entry` one past the last selected entry (at the end when none is selected); it
// becomes the only selected entry and the current one. Returns its index.
int AddExecEntry(ExecListState& state, const QString& text, qint32 object);
// Removes every selected entry.
void RemoveSelectedExecEntries(ExecListState& state);
// Moves the selected entries one place up (down); those at the top (bottom) wrap around to the
// other end. The selection and the current entry move with them.
void MoveExecEntriesUp(ExecListState& state);
void MoveExecEntriesDown(ExecListState& state);
// Moves the selected entries to the entry at `target` (past the end: the last entry): those from
// above land after it, those from below before it.
void DropExecEntries(ExecListState& state, int target);

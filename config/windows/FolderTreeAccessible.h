#pragma once

// A folder tree (TDirectoryTree) as assistive technology reads it: a tree whose items are the
// rows it shows, from the top. In the tree with ticks (TSelectableDirectoryTree) each row is a
// check item, checked where its folder is ticked and partly checked where only folders below it
// are, which Qt's reading of a tree cannot say; an item's toggle action ticks its folder as Space
// does. A row reads focused only while the tree has the keyboard focus and the row is current.
//
// Qt's tree view numbers the rows of its own events as its reading of a tree as a table does,
// the hidden header first; the tree sends its events through the functions below instead, which
// number the rows as this reading does.

#include <QList>
#include <QPair>
#include <QPersistentModelIndex>

class QModelIndex;
class TDirectoryTree;

// Makes `tree` read so, also where it was read while it was being made (as a plain tree).
void ReadFoldersAccessibly(TDirectoryTree* tree);

// Tells that the user is now on the row of `current` (the tree has the keyboard focus).
void AnnounceCurrentRow(TDirectoryTree* tree, const QModelIndex& current);
// Tells that the row of `index` was selected (`selected`) or is no longer.
void AnnounceSelection(TDirectoryTree* tree, const QModelIndex& index, bool selected);

// The ticks of the rows shown (Qt::CheckState each), read before a tick changes them; empty
// while no assistive technology listens.
using ShownTicks = QList<QPair<QPersistentModelIndex, int>>;
ShownTicks ReadShownTicks(TDirectoryTree* tree);
// Tells which rows shown read otherwise than in `before`: the ticked row `ticked` first, then the
// folders above it, nearest first, then the others from the top.
void AnnounceTickChanges(TDirectoryTree* tree, const QModelIndex& ticked, const ShownTicks& before);

#pragma once

// The tree with ticks (TSelectableDirectoryTree) as assistive technology reads it: a tree whose
// items are the rows it shows, each a check item, checked where its folder is ticked and partly
// checked where only folders below it are. Qt reads a tree's rows as checked or not and knows no
// row partly checked. An item's toggle action ticks its folder as Space does.

class TSelectableDirectoryTree;

// Makes `tree` read so, also where it was read while it was being made (as a plain tree).
void ReadTicksAccessibly(TSelectableDirectoryTree* tree);

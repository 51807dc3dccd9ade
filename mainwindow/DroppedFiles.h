#pragma once

#include <QList>
#include <QString>

class cParameters;

// Files and folders dropped onto the main window, added to the open file: into a profile's
// search lists, or as entries of a batch file.

struct cDroppedItem
{
    QString path; // Windows form
    bool isDirectory = false;
};

// Adds the dropped items to `p` by the rules of the open file's kind; Shift and Ctrl as they are
// held at the drop. The file counts as changed after any drop, even one that added nothing;
// with no file open a drop does nothing.
void AddDroppedItems(cParameters& p, const QList<cDroppedItem>& items, bool shiftHeld, bool ctrlHeld);

// A folder's path relative to its drive, with a leading and a trailing backslash: "D:\Data\Docs"
// gives "\Data\Docs\".
QString RelativeDirectory(const QString& directory);

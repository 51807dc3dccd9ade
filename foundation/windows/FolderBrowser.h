#pragma once

#include <QString>

class QWidget;

// The folder picker: owned by `Handle`, titled `Info`, opening at `StartFrom` (a Windows-form
// folder; empty for the computer's drives, the root of "C:"). Only folders can be chosen; the
// button for a new folder is there only with `NewFolder`. Returns the chosen folder in Windows
// form with a trailing backslash, or the empty text when the user cancels or the folder lies
// on no drive.
QString BrowseForFolder(QWidget* Handle, const QString& StartFrom, const QString& Info, bool NewFolder);

#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

class QWidget;

// The folder picker: owned by `Handle`, titled `Info`, opening at `StartFrom` (a Windows-form
// folder; empty for the computer's drives, the root of "C:"). Only folders can be chosen; the
// button for a new folder is there only with `NewFolder`. Returns the chosen folder in Windows
// form with a trailing backslash, or the empty text when the user cancels or the folder lies
// on no drive.
QString BrowseForFolder(QWidget* Handle, const QString& StartFrom, const QString& Info, bool NewFolder);

// The file picker of the dialogs that ask for a file: owned by `parent`, titled `title`, opening
// in the host folder `directory` with `fileName` (when given) selected, offering `filters`, and
// kept on the screen. `accept` and `mode` say whether a file is opened or written and which
// files can be chosen; `defaultSuffix` is added to a name typed without one. Returns the chosen
// host path, or the empty text when the user cancels.
QString ChooseFileName(QWidget* parent, const QString& title, const QString& directory, const QStringList& filters,
                       const QString& fileName, QFileDialog::AcceptMode accept, QFileDialog::FileMode mode,
                       const QString& defaultSuffix = QString());

#pragma once

#include <QString>
#include <QStringList>

struct cLogParameters;

// How an external log viewer is started on this host: a program and an argument list, never a
// command line for a shell. "Notepad" and "WordPad" stand for the desktop's default application
// for plain text; "other" is the program the log settings name.
struct ViewerCommand
{
    QString program;
    QStringList arguments;
    QString friendlyName; // "Notepad", "WordPad" or "Viewer"
};

// The desktop's default application for plain text (text/plain in the mimeapps.list files of
// the XDG configuration and data folders, else the desktop files' own MIME cache): its program
// and arguments, the file to open standing as the argument "%f". False when none is found.
bool PlainTextApplication(QString& program, QStringList& arguments);

// The command that shows `hostLogFile` in the external viewer chosen by `Log.lViewer` (1, 3 or
// 4): the file is one argument, the switches follow it, split first and then each resolved, so
// that a variable's value is never split or read as a further argument. For the other program
// the program is `lOther` resolved. False for the built-in viewer, values without a viewer and
// an empty `lOther`.
bool MakeViewerCommand(const cLogParameters& Log, const QString& hostLogFile, ViewerCommand& command);

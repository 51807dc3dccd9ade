#pragma once

#include <QString>

class cParameters;

// What the main window does at its first showing: which file it opens and which of that file's
// automation it arms. Kept apart from the window so that the rules read as a table.

// The file to open at the first showing: none while Ctrl is held; else the file named on the
// command line (the first valid one, else the first named at all, so that a file that cannot be
// used is reported); else the last file when the program options ask to reopen it.
// `fromCommandLine` tells which of the two it was.
QString StartupFileName(bool ctrlHeld, const cParameters& p, bool* fromCommandLine = nullptr);

// The timers the opened file arms: minimising to the tray after 333 ms, and "Run after opening"
// after 500 ms.
struct cStartupAutomation
{
    bool minimizeToTray = false;
    bool runAfterOpening = false;
};

// For a file that was read (`readOk`): a profile by its own fields, a batch file by its batch
// fields. Minimising needs the tray option, not excepted at program start, and no mute mode;
// the run needs its option and Shift not held.
cStartupAutomation StartupAutomation(const cParameters& p, bool readOk, bool muteMode, bool shiftHeld);

// The intervals of the two start-up timers.
inline constexpr int Delay1Ms = 333;
inline constexpr int Delay2Ms = 500;

// A mute program cannot show why it could not read the file of its command line: the error goes
// to standard error, and into the log when one is open.
void ReportUnattendedReadFailure(const QString& fileName, const QString& message);

#pragma once

#include <QString>
#include <QtGlobal>

// The globals of a run: its counters and flags. They exist once for the program's life; the
// run resets the counters when it starts, writes them into the log and the summary shows them.
// All of them are used on the user-interface thread only.

// Run counters.
extern qint32 cDirsSearched;
extern qint32 cFilesExamined;
extern qint32 cForward;
extern qint32 cBackward;
extern qint32 cSkip;
extern qint32 cDelete;
extern qint32 cCreateDir;
extern qint32 cDeleteDir;
extern qint32 cVerify;
extern qint32 cPropsForward;
extern qint32 cPropsBackward;
extern qint32 cErrorNotConfirmed;
extern qint32 cAutoRetry;
extern qint32 cError;

// Run flags: the user asked to stop the run; the user interrupted the current copy; a run is
// going on; the program runs without a window. `IsConfiguring` counts the open configuration
// dialogs of the main window.
extern bool fStop;
extern bool fInterruption;
extern bool IsUpdating;
extern bool MuteMode;
// The program was asked from outside (SIGTERM, SIGINT) to end during a run: the run stops as if
// cancelled, nothing may let it go on again, and the program ends after it.
extern bool fTerminate;
extern qint32 IsConfiguring;

// The description of the last compression or encryption failure, set by the copy pipeline.
extern QString DirErrorMessage;

// Sets every run counter to 0.
void ResetRunCounters();

// In mute mode nobody sees a box: writes "Dorvan 7: " and the text as one line on standard
// error, its control characters escaped as in the log, so that whoever started the program
// learns what went wrong. Nothing outside mute mode.
void ReportInMuteMode(const QString& text);

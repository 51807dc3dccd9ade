#pragma once

#include "foundation/ParameterTypes.h"
#include "foundation/UserInterface.h"

#include <QString>
#include <QtGlobal>

#include <functional>

class TMyStringList;
class cParameters;

// The work around one run of the profile in `Parameters` that the engine does not do itself:
// the run counter, the per-run lists, the run-start and run-end messages and sounds, the
// commands before and after, the heartbeat, the summary, the time of the last successful run,
// and viewing and mailing the log. The windows it needs come in as hooks, so that the order of
// the steps runs without a display; the main window fills them in.

// The value of `cm` for a run that belongs to no batch.
inline constexpr quint8 NoBatchContinueMode = 255;

struct RunUpdateHooks
{
    // The engine's run (`CallUpdate`); without one the run is an error.
    std::function<cResultType(quint8 cm, cCallType ct, bool MustSave)> engine;
    // The heartbeat label: shown and blinking from just before the engine runs until right after.
    std::function<void()> startHeartbeat;
    std::function<void()> stopHeartbeat;
    // Gives a run-event window the focus when one was opened.
    std::function<void(UserInterface::RunEvent which)> focusRunEvent;
    // Shows the summary modally; returns whether "count this run as a success" was ticked.
    std::function<bool()> showSummary;
    // The log viewer and the log mail; nothing happens without them.
    std::function<void()> viewLog;
    std::function<void()> mailLog;
    // How a pause entry of the commands waits (seconds); default WaitUnlessStopped.
    std::function<void(double seconds)> wait;
    // The caption of boxes about commands (the main window's caption).
    QString caption;
};

// One run: RunUpdate's steps in their order. Returns the engine's result, turned into rtOK
// when the summary's success box was ticked.
cResultType RunUpdateSteps(cParameters& p, quint8 cm, cCallType ct, bool MustSave, const RunUpdateHooks& hooks);

// The commands before or after a run, in order: a pause entry (empty text, the seconds as its
// object) waits, unless the run has been stopped; any other entry is split at its first "?"
// into the program and its parameters (before its variables are resolved), the parameters split
// into arguments, then each part resolved, and started without waiting and without a shell. A
// command that cannot be started is skipped silently. `friendlyName` is "Before command" or
// "After command".
void RunExecs(const TMyStringList& execs, const QString& caption, const QString& friendlyName,
              const std::function<void(double seconds)>& wait);

// A pause of the commands before or after a run: the run's one wait (RunPause) for `seconds`,
// which ends within a fraction of a second at a stop or a request to end the program.
void WaitUnlessStopped(double seconds);

// The program and arguments of one command entry, as RunExecs starts it.
struct ExecCommand
{
    QString program;
    QStringList arguments;
};
ExecCommand SplitExecEntry(const QString& entry);

// The current local wall-clock time as a file time (the form of the last successful run).
quint64 LocalNowFileTime();

// An error of the run found after its log was closed (the time of the run not stored, the mail
// not sent): counted, written after the run's end in its log as "ERROR: " and `text`, and then
// the summary's error line with the count that now holds, since the summary above it was
// written before; in mute mode said on standard error. The run's result is the caller's.
void ReportAfterRunError(const QString& text);

// Says that the time of a successful run could not be stored in the settings file (`code`
// says why): an error of the run (ReportAfterRunError); outside mute mode also said in the
// count-down error box "Error writing" with the file and "Unable to write to" it. The caller
// makes the run's result an error.
void ReportLastRunNotStored(quint32 code);

// The end actions after a run: with `AutoShutdown` 1 shut down, 2 log off, 3 restart (the Windows
// exit flags of WinExit); nothing while Shift is held. Returns whether the system was asked.
bool CarryOutAutoShutdown(qint32 autoShutdown, bool shiftHeld);
// The Windows exit flags of an `AutoShutdown` value; -1 for none.
qint64 WinExitFlagsOf(qint32 autoShutdown);

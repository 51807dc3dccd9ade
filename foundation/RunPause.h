#pragma once

#include <QtGlobal>

// The one wait of a run: the wake-up logins' pauses, the pause before verifying, the waits
// between the tries that set a copy's times, the SlowDown of ShowExtra, the scan's pause, and
// the pause entries of the commands before and after. Events keep running meanwhile, and the
// wait ends within a fraction of a second once the run is stopped (fStop: the stop window, Esc,
// the tray's Cancel) or the program is asked to end (fTerminate); it does not begin at all
// then. No wait of a run may sleep past a stop: route every one through here.
void RunPause(qint32 Milliseconds);

// Tests register a recorder so that nothing waits; nullptr restores the default.
using RunPauseFunction = void (*)(qint32 Milliseconds);
void SetRunPause(RunPauseFunction pause);

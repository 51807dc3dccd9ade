#pragma once

#include "foundation/ParameterTypes.h"

#include <QtGlobal>

// One run of the open profile in `Parameters`, from start to end: the log and its start entry,
// the run's own copies of the settings and the direction switches of the command line, the
// variables resolved, the checks before the scan, the age and size filters, the snapshot of the
// last run, the scan and sort, the checks after the scan with their dialogs, the folders and
// the preview; then the second half (ContinueUpdate, RunExecution.h), which always runs and
// ends the log. An exception in the first half ends the run as an error with the log closed
// properly. Runs on the user-interface thread; the caller has cleared fStop and set IsUpdating.
//
// `cm`: the continue condition of the running batch entry (a cContinueMode), 255 for a single
// profile. `ct`: the start reason. `MustSave`: the program or the system ends after the run, so a
// profile changed in the preview is offered for saving at once.
cResultType CallUpdate(quint8 cm, cCallType ct, bool MustSave);

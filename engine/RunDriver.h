#pragma once

#include "foundation/ParameterTypes.h"

#include <QtGlobal>

// One run of the open profile in `Parameters`, from start to end. Its steps, in order, by the
// names the engine's comments use for them:
//   first half (CallUpdate, RunDriver.cpp)
//     opening the log       the log opened and the start entry ("INIT") written
//     run copies            the run's own copies of stored settings; the direction switches
//     variables             the variables of paths and search lists resolved
//     checks before scan    drives, labels and directories (RunChecks.h)
//     scan filters          the age and size limits of the scan
//     snapshot read         the snapshot of the last run, for a synchronisation that uses it
//     scan                  both sides scanned into `Candidates`, then sorted
//     checks after scan     long paths, double modifications, sizes, deletions, free space
//     folders and preview   `Folders` built; the preview shown when the profile asks for it
//   second half (ContinueUpdate, RunExecution.h), which always runs and ends the log
//     wake-up               the sort entry and the wake-up logins
//     deletion pass         the pairs to delete, before anything is copied
//     key                   the key of an encrypting or decrypting run
//     copy pass             every pair copied, deleted or given its properties (CopyLoop.h)
//     verify pass           the copies compared with their origins
//     empty directories     empty directories removed, the deepest first
//     directories made      the leaf directories of one side made on the other
//     directory properties  stamps, security and attributes of the source directories
//     end of the work       privileges back, snapshot written, destination ejected, summary
//     closing               the end entry, the log closed and cut, key and temporary folder gone
// An exception in the first half ends the run as an error with the log closed properly. Runs on
// the user-interface thread; the caller has cleared fStop and set IsUpdating.
//
// `cm`: the continue condition of the running batch entry (a cContinueMode), 255 for a single
// profile. `ct`: the start reason. `MustSave`: the program or the system ends after the run, so a
// profile changed in the preview is offered for saving at once.
cResultType CallUpdate(quint8 cm, cCallType ct, bool MustSave);

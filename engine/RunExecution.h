#pragma once

#include "foundation/ParameterTypes.h"
#include "foundation/RunPause.h"

#include <QString>
#include <QtGlobal>

class cParameters;

// The second half of a run: after the preview, `ContinueUpdate` wakes the drives up, deletes,
// obtains the key, copies, verifies, removes empty directories, creates directories, transfers
// directory properties, writes the snapshot, ejects the destination, writes the summary and
// the end entry, closes the log and returns the result. `CallUpdate` calls it once at the end
// of every run, whatever happened before: each step skips itself when fStop is set (or, for
// the work on pairs, when nothing was found), and the end steps always run.

// What the first half of the run hands over to the second.
struct RunStart
{
    // The continue condition of the running batch entry (a cContinueMode), 255 for a single
    // profile; written into the end entry "EXIT".
    quint8 cm = 255;
    // The start reason; written into the start entry "INIT".
    cCallType ct = ctManually;
    // The program or the system ends after this run.
    bool MustSave = false;
    // The log was opened (or the user agreed to run without it). False: the user declined to
    // run without a log; only the closing runs (no entries, no work) and the result is rtCancel.
    bool LogOpened = true;
    // The scan found no pair: the work on pairs is skipped, the directory steps still run.
    bool fNothingFound = false;
    // No snapshot was read before the scan (true until a read succeeds).
    bool fNoSnapshotRead = true;
    // An exception ended the first half (after the start entry): `ExceptionMessage` is its
    // text. The second half then reports "GENERALERROR", counts the error and only closes.
    bool Failed = false;
    QString ExceptionMessage;
};

// The second half of a run on `p` (the settings object `Parameters`), from the wake-up to the
// closing (RunDriver.h lists the steps). Returns rtOK, rtCancel (fStop set, no error) or rtError
// (cError above 0, or an exception). Never throws: an exception of its own steps is reported
// ("GENERALERROR") and the end steps still run.
cResultType ContinueUpdate(cParameters& p, const RunStart& start);

// The snapshot's rescan at a run's end: every entry of SearchDirectories0 scanned again as a
// synchronisation lists it, with equal pairs and one-sided files as pairs and no lookup in the
// old snapshot, into Candidates, SrcDirectories and DestDirectories (emptied first); the
// counts of the run (cDirsSearched, cFilesExamined) keep their values. Shows the progress per
// entry; cSnapshot::Write hides it. Nothing is scanned when fStop is set.
void RescanForSnapshot(cParameters& p);

// The run's pauses (the wake-up logins, before verifying, between tries of the stamps, the
// SlowDown of ShowExtra) go through RunPause (foundation/RunPause.h), which ends at a stop.

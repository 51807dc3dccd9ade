/*
 * Runs a batch by reading each entry's profile into the same settings object, applying the batch's
 * overrides, running the entry through `hooks.runEntry`, and letting the entry's continue mode
 * decide whether to go on. Because reading a profile replaces the batch's identity fields, they
 * are saved before the loop and restored after it. `FileType` is reset, the label and menu are
 * refreshed, and the last-run time is stored when every entry that ran succeeded. The globals
 * `fStop`, `fTerminate` and `MuteMode` steer the loop.
 */
#include "mainwindow/BatchRun.h"

#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "foundation/ProgramSettings.h"
#include "foundation/RunState.h"
#include "foundation/Variables.h"
#include "mainwindow/RunCommand.h"
#include "mainwindow/StartupRules.h"
#include "platform/FileTime.h"

#include <QDateTime>

namespace {

// Runs after each read, since reading replaces these fields with the profile's own. Each group is
// replaced only when its override flag is set.
void applyOverrides(cParameters& p)
{
    const cBatchParameters& b = p.Batch;
    if (b.bChecksOverride) {
        p.ShowPreview = b.bShowPreview;
        p.ShowSummary = b.bShowSummary;
    }
    if (b.bProblemsOverride) {
        p.Problem1Message = b.bProblem1Message;
        p.Problem1Sound = b.bProblem1Sound;
        p.Problem2Message = b.bProblem2Message;
        p.Problem2Sound = b.bProblem2Sound;
        p.Problem3Message = b.bProblem3Message;
        p.Problem3Sound = b.bProblem3Sound;
        p.Problem4Message = b.bProblem4Message;
        p.Problem4Sound = b.bProblem4Sound;
    }
}

// The worse of two results for the exit status: errors outrank a cancellation.
cResultType worse(cResultType a, cResultType b)
{
    return a > b ? a : b;
}

} // namespace

BatchRunOutcome RunBatch(cParameters& p, const BatchRunHooks& hooks)
{
    UserInterface& ui = UserInterface::instance();
    BatchRunOutcome out;
    // Taken before any entry runs, so the stored last run is the batch's start.
    const double start = FileTime::dateTimeToDelphi(QDateTime::currentDateTime());
    p.BatchRunning = true;

    // Saved because each `Read` replaces them with the profile's.
    const QString savedFileName = p.FileName;
    const bool savedIsNew = p.IsNew;
    const bool savedIsDirty = p.IsDirty;
    const bool savedOldFileFormat = p.OldFileFormat;
    const QString savedLabel = hooks.fileLabel ? hooks.fileLabel() : QString();
    // The entries are copied once: reading a profile never changes the batch's own settings,
    // and the count is taken before the loop.
    const cBatchParameters batch = p.Batch;
    const qsizetype count = batch.bProfiles.count();

    for (qsizetype i = 0; i < count; ++i) {
        // The stop is checked before each entry, so a stop during entry i is asked about before
        // entry i+1. A stop during the last entry is never asked about.
        if (fStop) {
            // A program asked to end does not ask whether to end the batch.
            ui.setCancelHintVisible(false);
            const qint32 answer = fTerminate ? mrYes : ShowProblem(QStringLiteral("BATCHCANCELED"));
            if (answer == mrYes || fTerminate) {
                out.canceled = true;
                break;
            }
            ui.setCancelHintVisible(true);
        }
        // Cleared so that a declined cancel is not asked again.
        fStop = false;
        // The continue mode is stored as the entry's object in the profile list.
        const auto mode = static_cast<quint8>(batch.bProfiles.objects(i));
        const QString path = ResolveVariables(batch.bDrives.strings(i)) +
                             ResolveVariables(batch.bDirectories.strings(i)) +
                             ResolveVariables(batch.bProfiles.strings(i));
        // A mute program has nobody to read the box: the failure goes to standard error instead.
        QString failure;
        if (!p.Read(path, MuteMode ? &failure : nullptr)) {
            if (MuteMode)
                ReportUnattendedReadFailure(path, failure);
            // The entry does not count against the batch's success.
            out.unread << i;
            out.result = rtError;
            // An unread entry ends a "continue on success" batch; under any other mode the next
            // entry is tried.
            if (mode == cmSuccess)
                break;
            continue;
        }
        if (hooks.setFileLabel)
            hooks.setFileLabel(savedLabel + QStringLiteral(" : ") + batch.bProfiles.strings(i));
        applyOverrides(p);

        out.ran << i;
        // Without a `runEntry` hook, each entry counts as an error.
        const cResultType result = hooks.runEntry ? hooks.runEntry(mode) : rtError;
        ui.processEvents();
        out.success = out.success && result == rtOK;
        out.result = worse(out.result, result);
        // "On success" goes on only while entries succeed, and "on failure" stops at the first
        // success. Any other mode runs every entry.
        if (mode == cmSuccess && result != rtOK)
            break;
        if (mode == cmFailure && result == rtOK)
            break;
    }

    p.FileName = savedFileName;
    p.IsNew = savedIsNew;
    p.IsDirty = savedIsDirty;
    p.OldFileFormat = savedOldFileFormat;
    // The last `Read` left the profile's type, so the batch's type is set again.
    p.FileType = ftBatch;
    if (hooks.setFileLabel)
        hooks.setFileLabel(savedLabel);
    if (hooks.updateMenu)
        hooks.updateMenu();
    ui.processEvents();
    p.BatchRunning = false;

    // A new batch has no file to store into. A nonzero code from `PutLastRun` is reported and
    // turns the result into an error even though every entry succeeded.
    if (out.success && !p.IsNew) {
        const quint32 rc = PutLastRun(p.FileName, start);
        out.lastRunStored = rc == 0;
        if (!out.lastRunStored) {
            ReportLastRunNotStored(rc);
            out.result = rtError;
        }
    }
    return out;
}

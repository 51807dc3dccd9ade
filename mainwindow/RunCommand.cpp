#include "mainwindow/RunCommand.h"

#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "foundation/ProgramSettings.h"
#include "foundation/RunFigures.h"
#include "foundation/RunLog.h"
#include "foundation/RunPause.h"
#include "foundation/RunState.h"
#include "foundation/SystemIntegration.h"
#include "foundation/Variables.h"
#include "platform/FileTime.h"
#include "platform/ProcessLauncher.h"

#include <QDateTime>

namespace {

using RunEvent = UserInterface::RunEvent;

void clearRunLists(cParameters& p)
{
    for (TMyStringList* list :
         {&p.SrcDirectories, &p.DestDirectories, &p.SrcDeepestDirectories, &p.DestDeepestDirectories, &p.TransferDirs})
        *list = TMyStringList(false);
}

} // namespace

void WaitUnlessStopped(double seconds)
{
    RunPause(static_cast<qint32>(qBound(0.0, seconds * 1000.0, 2147483647.0)));
}

quint64 LocalNowFileTime()
{
    return FileTime::fromDelphi(FileTime::dateTimeToDelphi(QDateTime::currentDateTime()));
}

void ReportAfterRunError(const QString& text)
{
    ++cError;
    MyLog.AppendAfterRun({QStringLiteral("ERROR: ") + text, ErrorsSummaryLine()});
    ReportInMuteMode(text);
}

void ReportLastRunNotStored(quint32 code)
{
    ReportAfterRunError(QStringLiteral("Cannot store the time of this successful run in %1: %2")
                            .arg(IniFileName, GetErrorMessage(code)));
    // A mute program has nobody to read a box, and waiting it out only delays the end.
    if (MuteMode)
        return;
    UserInterface::instance().timedError(ApplicationTitle(), {QStringLiteral("Error writing"), IniFileName,
                                                              QStringLiteral("Unable to write to ") + IniFileName});
}

ExecCommand SplitExecEntry(const QString& entry)
{
    // Split before anything is resolved: a "?" or a blank that a variable brings in stays part of
    // its value, and no value can add an argument.
    QString program;
    QString parameters;
    ProcessLauncher::splitProgramAndParameters(entry, program, parameters);
    ExecCommand c;
    c.program = ResolveVariables(program.trimmed());
    for (const QString& argument : ProcessLauncher::splitCommandTemplate(parameters))
        c.arguments << ResolveVariables(argument);
    return c;
}

void RunExecs(const TMyStringList& execs, const QString& caption, const QString& friendlyName,
              const std::function<void(double seconds)>& wait)
{
    UserInterface& ui = UserInterface::instance();
    for (qsizetype i = 0; i < execs.count(); ++i) {
        if (execs[i].isEmpty()) {
            // A stopped run waits out no pause: the commands after it start at once.
            if (fStop)
                continue;
            const double seconds = execs.objects(i);
            if (wait)
                wait(seconds);
            else
                WaitUnlessStopped(seconds);
            continue;
        }
        const ExecCommand c = SplitExecEntry(execs[i]);
        if (c.program.isEmpty())
            continue;
        // Silent: a command that cannot be started does not stop the run.
        (void)MyWinExec(caption, friendlyName, c.program, c.arguments, QStringLiteral("BeforeAfter"), true);
        ui.processEvents();
    }
}

cResultType RunUpdateSteps(cParameters& p, quint8 cm, cCallType ct, bool MustSave, const RunUpdateHooks& hooks)
{
    UserInterface& ui = UserInterface::instance();
    ui.closeRunEvent(RunEvent::Started);
    ui.processEvents();
    ui.closeRunEvent(RunEvent::Finished);
    ui.processEvents();

    ++p.Runs;
    clearRunLists(p);
    const quint64 start = LocalNowFileTime();

    HandleMessage(p.Event1Message, p.Event1Centered, p.Event1File2, std::nullopt, RunEvent::Started);
    HandleSound(p.Event1Sound, p.Event1Beep, p.Event1File1);
    if (p.Event1Message && hooks.focusRunEvent)
        hooks.focusRunEvent(RunEvent::Started);
    ui.processEvents();

    RunExecs(p.BeforeExecs, hooks.caption, QStringLiteral("Before command"), hooks.wait);

    if (hooks.startHeartbeat)
        hooks.startHeartbeat();
    ui.processEvents();

    // A stop while the commands before waited cancels the run before it begins (the engine
    // would clear the flag and go on).
    cResultType result = rtCancel;
    if (!fStop)
        result = hooks.engine ? hooks.engine(cm, ct, MustSave) : rtError;

    ui.setCancelHintVisible(false);
    ui.processEvents();
    if (hooks.stopHeartbeat)
        hooks.stopHeartbeat();
    ui.processEvents();

    const bool stoppedBeforeAfterExecs = fStop;
    RunExecs(p.AfterExecs, hooks.caption, QStringLiteral("After command"), hooks.wait);
    // A stop while the commands after waited cancels a run that had gone well.
    if (fStop && !stoppedBeforeAfterExecs && result == rtOK)
        result = rtCancel;

    HandleMessage(p.Event2Message, p.Event2Centered, p.Event2File2, RunEvent::Started, RunEvent::Finished);
    HandleSound(p.Event2Sound, p.Event2Beep, p.Event2File1);
    if (p.Event2Message && hooks.focusRunEvent)
        hooks.focusRunEvent(RunEvent::Finished);
    ui.processEvents();

    if (p.ShowSummary == 0 || (p.ShowSummary == 1 && result == rtError)) {
        ui.setStepLabel(QStringLiteral("Showing the summary"));
        ui.setTrayCancelEnabled(false);
        if (hooks.showSummary && hooks.showSummary())
            result = rtOK;
        ui.setTrayCancelEnabled(true);
        ui.setStepLabel(QString());
        ui.processEvents();
    }

    if (result == rtOK) {
        p.LastRun = start;
        if (!p.IsNew) {
            // The run counter goes to disk with the run's time, in the same write: shutdown
            // then finds it stored and has nothing left to flush.
            SettingsWriteGroup group;
            WriteRuns(p);
            quint32 rc = p.WriteLastRun(p.ProfileName);
            if (rc == 0)
                rc = group.end();
            if (rc != 0) {
                ReportLastRunNotStored(rc);
                result = rtError;
            }
        }
    }

    ui.setTrayCancelEnabled(false);
    if (p.Log.lActive) {
        const bool view = result == rtError ? p.Log.lViewer2 : p.Log.lViewer1;
        const bool mail = result == rtError ? p.Log.lEmail2 : p.Log.lEmail1;
        if (view && hooks.viewLog)
            hooks.viewLog();
        if (mail && hooks.mailLog)
            hooks.mailLog();
    }
    ui.setTrayCancelEnabled(true);

    clearRunLists(p);
    if (hooks.stopHeartbeat)
        hooks.stopHeartbeat();
    ui.setStepLabel(QStringLiteral("Idle"));
    return result;
}

qint64 WinExitFlagsOf(qint32 autoShutdown)
{
    switch (autoShutdown) {
    case 1:
        return EWX_SHUTDOWN;
    case 2:
        return EWX_LOGOFF;
    case 3:
        return EWX_SHUTDOWN | EWX_REBOOT;
    default:
        return -1;
    }
}

bool CarryOutAutoShutdown(qint32 autoShutdown, bool shiftHeld)
{
    const qint64 flags = WinExitFlagsOf(autoShutdown);
    if (shiftHeld || flags < 0)
        return false;
    // WinExit lets the program's own shutdown block go before it asks.
    (void)WinExit(static_cast<quint32>(flags));
    return true;
}

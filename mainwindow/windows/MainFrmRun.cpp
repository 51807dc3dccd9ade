// The main window's run command: Go, the run around the engine, the batch loop's window side,
// the stop window and the end actions after a run.
#include "mainwindow/windows/MainFrm.h"

#include "engine/RunDriver.h"
#include "foundation/Parameters.h"
#include "foundation/ProblemTable.h"
#include "foundation/Problems.h"
#include "foundation/RunState.h"
#include "foundation/windows/Heartbeat.h"
#include "foundation/windows/SimpleImageButton.h"
#include "foundation/windows/TextFitting.h"
#include "mainwindow/AutomationRules.h"
#include "mainwindow/BatchRun.h"
#include "mainwindow/RunCommand.h"
#include "mainwindow/ShutdownBlock.h"
#include "mainwindow/windows/RunEventWnd.h"
#include "mainwindow/windows/StopWindow.h"
#include "mainwindow/windows/SummaryWnd.h"

#include <QAction>
#include <QLabel>
#include <QSystemTrayIcon>
#include <QWindow>

#include <algorithm>

void TMainFrm::showStopWindow()
{
    releaseStopWindow();
    // Without a visible window (mute, in the tray) there is no Go button to lie over.
    if (!isVisible() || isMinimized())
        return;
    // A window of its own, not a child: the main window is disabled during the run, and the stop
    // window must still take clicks and keys.
    m_clickWnd = new TClickWnd(GoBtn->PicturePressed());
    m_clickWnd->move(GoBtn->mapToGlobal(QPoint(0, 0)));
    // Kept above the main window only, not above every window: the run's dialogs and the
    // summary open over the main window and must not lie under it.
    m_clickWnd->winId();
    if (QWindow* handle = m_clickWnd->windowHandle())
        handle->setTransientParent(window()->windowHandle());
    m_clickWnd->show();
    m_clickWnd->raise();
    m_clickWnd->activateWindow();
    m_clickWnd->setFocus();
}

void TMainFrm::releaseStopWindow()
{
    delete m_clickWnd;
    m_clickWnd = nullptr;
}

void TMainFrm::ViewLog()
{
    ViewItmClick();
}

void TMainFrm::MailLog()
{
    if (LogMailer)
        LogMailer();
}

cResultType TMainFrm::RunUpdate(quint8 cm, cCallType ct, bool MustSave)
{
    RunUpdateHooks hooks;
    if (RunDriver) {
        hooks.engine = [this](quint8 engineCm, cCallType engineCt, bool engineMustSave) {
            const cResultType result = RunDriver(engineCm, engineCt, engineMustSave);
            // A request to end the program that came while the run went on cancelled it; one
            // that comes after (the summary, the log) finds the run over, with its own result.
            m_terminatedInRun = m_terminatedInRun || fTerminate;
            return result;
        };
    }
    hooks.caption = windowTitle();
    hooks.startHeartbeat = [this] {
        HeartbeatLbl->show();
        m_heartbeat = std::make_unique<cHeartbeatThread>(HeartbeatLbl);
    };
    hooks.stopHeartbeat = [this] {
        m_heartbeat.reset();
        HeartbeatLbl->hide();
    };
    hooks.focusRunEvent = [](UserInterface::RunEvent which) { FocusRunEventWnd(which); };
    hooks.showSummary = [this] { return ShowSummaryDlg(ExecDialog); };
    hooks.viewLog = [this] { ViewLog(); };
    hooks.mailLog = [this] { MailLog(); };
    return RunUpdateSteps(Parameters, cm, ct, MustSave, hooks);
}

void TMainFrm::Go(cCallType ct)
{
    // A second run command during a run could only come from a timer or a queued event; the
    // window and the tray items are disabled for everything else.
    if (IsConfiguring > 0 || IsUpdating)
        return;
    UserInterface& ui = UserInterface::instance();
    GoBtn->setPixmap(GoBtn->PicturePressed());
    Parameters.SourceAltered = false;
    if (Parameters.FileType == ftBatch && Parameters.Batch.bProfiles.isEmpty()) {
        Info3Lbl->hide();
        // A mute program has nobody to read the box: it says it on standard error and, when the
        // file asks to exit, ends at once as after a failed run.
        const QString problem = QStringLiteral("BATCHEMPTY");
        if (MuteMode)
            ReportInMuteMode(ProblemTable::text(problem, {}, 0));
        else
            ShowProblem(problem);
        GoBtn->setPixmap(GoBtn->PictureUnpressed());
        if (MuteMode && Parameters.Batch.bAutoExit && !ui.shiftHeld())
            emit exitRequested(ExitCodeOf(rtError));
        return;
    }
    bool exitAfter = false;
    qint32 shutdown = 0;
    if (Parameters.FileType == ftProfile) {
        exitAfter = Parameters.AutoExit;
        shutdown = Parameters.AutoShutdown;
    } else if (Parameters.FileType == ftBatch) {
        exitAfter = Parameters.Batch.bAutoExit;
        shutdown = Parameters.Batch.bAutoShutdown;
    }
    if (Parameters.IsDirty && (exitAfter || shutdown != 0)) {
        if (!HandleDirty()) {
            GoBtn->setPixmap(GoBtn->PictureUnpressed());
            return;
        }
        Parameters.IsDirty = false;
    }

    App1Tmr.stop();
    App2Tmr.stop();
    Sense1Tmr.stop();
    // Only a profile re-arms its availability trigger: after a batch run `Parameters` still
    // holds the last entry's profile fields, which are not the batch file's to act on.
    if (AutomationFlagsOf(Parameters).sense && Parameters.AutoSense2)
        Sense2Tmr.start();

    fStop = false;
    m_terminatedInRun = false;
    IsUpdating = true;
    ShutdownBlock::Sync();
    if (MuteMode) {
        m_trayImage = 1;
        TrayIcn->setIcon(m_trayImages[1]);
        TrayAnimationTmr.start();
    }
    showStopWindow();
    ui.processEvents();
    setEnabled(false);
    TrayRestoreItm->setEnabled(false);
    TrayGoItm->setEnabled(false);
    TrayExitItm->setEnabled(false);
    TrayCancelItm->setEnabled(true);
    ui.processEvents();

    const bool mustSave = exitAfter || shutdown != 0;
    cResultType result = rtError;
    try {
        if (Parameters.FileType == ftProfile) {
            result = RunUpdate(NoBatchContinueMode, ct, mustSave);
            ui.processEvents();
        } else if (Parameters.FileType == ftBatch) {
            BatchRunHooks hooks;
            hooks.runEntry = [&](quint8 cm) { return RunUpdate(cm, ct, mustSave); };
            hooks.fileLabel = [this] { return FileName2Lbl->text(); };
            hooks.setFileLabel = [this](const QString& text) { SetFittedCaption(FileName2Lbl, text); };
            hooks.updateMenu = [this] { UpdateMenu(); };
            const BatchRunOutcome outcome = RunBatch(Parameters, hooks);
            // Entries left out because the program was asked to end never ran: cancelled.
            result = outcome.canceled ? std::max(outcome.result, rtCancel) : outcome.result;
        }
    } catch (const std::exception& e) {
        // The window must come back whatever went wrong; the run counts as failed.
        Parameters.BatchRunning = false;
        MakeMessage(e, QStringLiteral("GO"));
        result = rtError;
    }
    LastResult = result;

    setEnabled(true);
    TrayRestoreItm->setEnabled(true);
    TrayGoItm->setEnabled(true);
    TrayExitItm->setEnabled(true);
    TrayCancelItm->setEnabled(false);
    ui.processEvents();
    if (!RunFinishedWnd && isVisible())
        activateWindow();

    // A program asked from outside to end neither shuts the system down nor waits for a file
    // that asks to exit: it ends below.
    if (!fTerminate) {
        CarryOutAutoShutdown(shutdown, ui.shiftHeld());
        if (exitAfter && !ui.shiftHeld())
            emit exitRequested(ExitCodeOf(result));
    }

    releaseStopWindow();
    ui.processEvents();
    if (MuteMode) {
        TrayAnimationTmr.stop();
        m_trayImage = 0;
        TrayIcn->setIcon(m_trayImages[0]);
    }
    IsUpdating = false;
    ShutdownBlock::Sync();
    if (Parameters.SourceAltered) {
        UpdateMenu();
        ui.processEvents();
    }
    UpdateInfo();
    UpdateTopTwelve();
    ui.processEvents();
    GoBtn->setPixmap(GoBtn->PictureUnpressed());
    // Asked to end during the run, the program ends as cancelled, whatever else the run met;
    // asked after it, with the run's own result.
    if (fTerminate)
        emit exitRequested(ExitCodeOf(m_terminatedInRun ? rtCancel : result));
}

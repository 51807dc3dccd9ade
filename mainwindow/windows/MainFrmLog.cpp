// The main window's log commands: showing the log in the chosen viewer.
#include "mainwindow/windows/MainFrm.h"

#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "foundation/RunLog.h"
#include "foundation/SystemIntegration.h"
#include "foundation/UserInterface.h"
#include "mainwindow/LogViewerLaunch.h"
#include "mainwindow/windows/ViewLogDlg.h"
#include "platform/DriveTable.h"

void TMainFrm::ViewItmClick()
{
    // Counted as a configuration command, so Go and the slot and recent-file openers refuse to
    // start while a viewer is up; every case breaks rather than returns, so the -1 at the end
    // always balances it.
    configuringChanged(+1);
    MakeThisFileName(Parameters.Log, true);
    const cLogParameters& log = Parameters.Log;
    // Viewer 0 is the built-in dialog, 1, 3 and 4 launch an external command built from the log
    // parameters, and any other value shows nothing.
    switch (log.lViewer) {
    case 0:
        try {
            TViewLogDlg dlg(this);
            if (dlg.CanShow)
                ExecDialog(dlg);
        } catch (const std::exception& e) {
            if (Parameters.Problem3Message)
                MakeMessage(e, QStringLiteral("VIEWLOG"));
        }
        break;
    case 1:
    case 3:
    case 4: {
        // Viewer 4 takes its program from lOther, so with none set there is nothing to launch and
        // a message box with help is shown instead.
        if (log.lViewer == 4 && log.lOther.isEmpty()) {
            UserInterface::MessageRequest r;
            r.caption = windowTitle();
            r.text = QStringLiteral("No viewer specified.");
            r.kind = UserInterface::MessageKind::Error;
            r.buttons = UserInterface::Ok | UserInterface::Help;
            r.helpTopic = QStringLiteral("VIEWERNOTFOUND");
            UserInterface::instance().messageBox(r);
            break;
        }
        QString host;
        // A non-zero result means no host path was found, and the log's own path is handed to the
        // viewer unchanged.
        if (DriveTable::instance().toHost(log.lThisFileName, host) != 0)
            host = log.lThisFileName;
        ViewerCommand command;
        if (MakeViewerCommand(log, host, command))
            (void)MyWinExec(windowTitle(), command.friendlyName, command.program, command.arguments,
                            QStringLiteral("VIEWERNOTFOUND"), false);
        break;
    }
    default:
        break;
    }
    configuringChanged(-1);
}

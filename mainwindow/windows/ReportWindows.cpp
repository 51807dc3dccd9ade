#include "mainwindow/windows/ReportWindows.h"

#include "foundation/windows/WidgetUserInterface.h"
#include "mainwindow/windows/RunEventWnd.h"
#include "mainwindow/windows/TimedDlg.h"

void InstallReportWindows(WidgetUserInterface& ui)
{
    auto& h = ui.handlers();
    h.timedError = [](const QString& caption, const QStringList& lines) { ShowTimedError(caption, lines); };
    // Loading the message file never fails the showing: an unreadable file gives an empty window.
    h.showRunEvent = [](UserInterface::RunEvent which, bool centered, const QString& fileName, QString&) {
        ShowRunEventWnd(which, centered, fileName);
        return true;
    };
    h.closeRunEvent = [](UserInterface::RunEvent which) { ReleaseRunEventWnd(which); };
}

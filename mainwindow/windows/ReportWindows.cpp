/*
 * Points the user-interface seam's report handlers at the widget windows. It then registers
 * catalogue entries that open each report window through the seam, so an opening from the
 * catalogue takes the same path a run takes.
 */
#include "mainwindow/windows/ReportWindows.h"

#include "foundation/windows/WidgetUserInterface.h"
#include "foundation/windows/WindowCatalogue.h"
#include "mainwindow/windows/RunEventWnd.h"
#include "mainwindow/windows/TimedDlg.h"

void InstallReportWindows(WidgetUserInterface& ui)
{
    auto& h = ui.handlers();
    h.timedError = [](const QString& caption, const QStringList& lines) { ShowTimedError(caption, lines); };
    // Loading the message file never fails the showing: an unreadable file gives an empty window.
    h.showRunEvent = [](UserInterface::RunEvent which, bool centered, const QString& fileName, QString&) {
        ShowRunEventWnd(which, centered, fileName);
        // Always reports success and never fills the error string.
        return true;
    };
    h.closeRunEvent = [](UserInterface::RunEvent which) { ReleaseRunEventWnd(which); };

    WindowCatalogue::add(QStringLiteral("Timed Error"), [](QWidget*) {
        UserInterface::instance().timedError(QStringLiteral("Backup.dvp - Dorvan 7"),
                                             {QStringLiteral("Error reading"),
                                              QStringLiteral("/home/user/Documents/Logs/Dorvan Log.txt"),
                                              QStringLiteral("Error 5 - Access is denied.")});
    });
    // One catalogue entry per run event. `which` is captured by value in both lambdas, so each
    // entry opens and closes its own window.
    for (const auto which : {UserInterface::RunEvent::Started, UserInterface::RunEvent::Finished}) {
        WindowCatalogue::add(
            which == UserInterface::RunEvent::Started ? QStringLiteral("Run Started") : QStringLiteral("Run Finished"),
            [which](QWidget*) {
                // The handler's signature needs an error string, but nothing here reads it.
                QString error;
                UserInterface::instance().showRunEvent(which, true, QString(), error);
            },
            [which] { UserInterface::instance().closeRunEvent(which); });
    }
}

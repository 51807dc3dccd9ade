/*
 * Works out the start-up rules from the read parameters: which file to open, which automation to
 * arm once that file is read, and how a mute program reports a failed read. The functions share no
 * state, and the automation depends on the result of reading the file.
 */
#include "mainwindow/StartupRules.h"

#include "foundation/CommandLine.h"
#include "foundation/Parameters.h"
#include "foundation/RunLog.h"
#include "foundation/RunState.h"

QString StartupFileName(bool ctrlHeld, const cParameters& p, bool* fromCommandLine)
{
    if (fromCommandLine)
        *fromCommandLine = false;
    if (ctrlHeld)
        return QString();
    // HasFileNameParameter is asked first; NamedFileParameter is consulted only when it returns
    // nothing.
    QString name = HasFileNameParameter();
    // A named file that fails the path check is still the file asked for: reading it reports
    // it, and the last file is not opened in its place.
    if (name.isEmpty())
        name = NamedFileParameter();
    if (!name.isEmpty()) {
        if (fromCommandLine)
            *fromCommandLine = true;
        return name;
    }
    // Reached only when the command line names no file; with reopening switched off the name stays
    // empty, so no file is opened.
    if (p.Programm.pReopen)
        name = p.Programm.pLastFile;
    return name;
}

cStartupAutomation StartupAutomation(const cParameters& p, bool readOk, bool muteMode, bool shiftHeld)
{
    cStartupAutomation a;
    if (!readOk)
        return a;
    bool run = false, tray = false, notAtStart = false;
    if (p.FileType == ftProfile) {
        run = p.AutoRun;
        tray = p.TrayIcon1;
        notAtStart = p.TrayIcon2;
    } else if (p.FileType == ftBatch) {
        run = p.Batch.bAutoRun;
        tray = p.Batch.bTrayIcon1;
        notAtStart = p.Batch.bTrayIcon2;
    }
    // Example: a profile with TrayIcon1 set and TrayIcon2 clear is minimised unless mute mode is
    // on. Any other file type leaves both flags false.
    a.minimizeToTray = tray && !muteMode && !notAtStart;
    a.runAfterOpening = run && !shiftHeld;
    return a;
}

void ReportUnattendedReadFailure(const QString& fileName, const QString& message)
{
    const QString text = QStringLiteral("Error reading %1: %2").arg(fileName, message);
    ReportInMuteMode(text);
    if (MyLog.isOpen())
        MyLog.Write(QStringLiteral("GENERALERROR"), {text});
}

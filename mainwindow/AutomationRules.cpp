/*
 * Implements the Automation panel's rules over the settings object. Which fields count as the
 * triggers depends on `FileType`: a profile uses its own fields, and a batch file uses its `Batch`
 * fields. Clicks toggle those same fields, and the change monitor's filter and folders are derived
 * from the settings. Reachability resolves the variables in the stored drive and login texts,
 * tests the drive, and retries once after a login when the failure code shows that one is wanted.
 */
#include "mainwindow/AutomationRules.h"

#include "engine/Login.h"
#include "foundation/FileServices.h"
#include "foundation/Parameters.h"
#include "foundation/PathServices.h"
#include "foundation/Variables.h"
#include "platform/WinError.h"

#include <QMap>

cAutomationFlags AutomationFlagsOf(const cParameters& p)
{
    cAutomationFlags f;
    // Any other file type, `ftUnknown` included, returns the defaults: every trigger off, shutdown
    // 0 and no schedule list.
    if (p.FileType == ftProfile) {
        f.run = p.AutoRun;
        f.app = p.AutoApp;
        f.sense = p.AutoSense1;
        f.monitor = p.AutoMonitor;
        f.hook = p.AutoHook;
        f.exit = p.AutoExit;
        f.shutdown = p.AutoShutdown;
        f.schedule = &p.Scheduleds;
    } else if (p.FileType == ftBatch) {
        f.run = p.Batch.bAutoRun;
        f.hook = p.Batch.bAutoHook;
        f.exit = p.Batch.bAutoExit;
        f.shutdown = p.Batch.bAutoShutdown;
        f.schedule = &p.Batch.bScheduleds;
    }
    return f;
}

QString ShutdownCaption(qint32 shutdown)
{
    switch (shutdown) {
    case 1:
        return QStringLiteral("Exit Windows after run and shut down");
    case 2:
        return QStringLiteral("Exit Windows after run and log off");
    case 3:
        return QStringLiteral("Exit Windows after run and restart");
    default:
        return QStringLiteral("Exit Windows after run");
    }
}

bool AutomationRowApplies(const cParameters& p, AutomationRow row)
{
    if (p.FileType == ftProfile)
        return true;
    if (p.FileType != ftBatch)
        return false;
    // A batch file greys only the application, availability and change rows; every other row, the
    // scheduler's included, stays white.
    return row != AutomationRow::App && row != AutomationRow::Sense && row != AutomationRow::Monitor;
}

namespace {

void toggleShutdown(qint32& value)
{
    // A value below 1 becomes 1 and any other value becomes 0, so a click never selects log off or
    // restart. For example, 3 gives 0, and the next click gives 1.
    value = value < 1 ? 1 : 0;
}

} // namespace

bool ToggleAutomation(cParameters& p, AutomationRow row)
{
    if (p.FileType == ftUnknown || row == AutomationRow::Scheduleds || row == AutomationRow::Count)
        return false;
    if (p.FileType == ftProfile) {
        switch (row) {
        case AutomationRow::Run:
            p.AutoRun = !p.AutoRun;
            break;
        case AutomationRow::App:
            p.AutoApp = !p.AutoApp;
            break;
        case AutomationRow::Sense:
            p.AutoSense1 = !p.AutoSense1;
            break;
        case AutomationRow::Monitor:
            p.AutoMonitor = !p.AutoMonitor;
            break;
        case AutomationRow::Hook:
            p.AutoHook = !p.AutoHook;
            break;
        case AutomationRow::Exit:
            p.AutoExit = !p.AutoExit;
            break;
        case AutomationRow::Shutdown:
            toggleShutdown(p.AutoShutdown);
            break;
        default:
            break;
        }
        return true;
    }
    // Every file type other than `ftUnknown` and `ftProfile` reaches the batch fields here.
    switch (row) {
    case AutomationRow::Run:
        p.Batch.bAutoRun = !p.Batch.bAutoRun;
        break;
    case AutomationRow::Hook:
        p.Batch.bAutoHook = !p.Batch.bAutoHook;
        break;
    case AutomationRow::Exit:
        p.Batch.bAutoExit = !p.Batch.bAutoExit;
        break;
    case AutomationRow::Shutdown:
        toggleShutdown(p.Batch.bAutoShutdown);
        break;
    default:
        break; // the application, availability and change rows have no batch setting
    }
    // The batch rows that change nothing still return true.
    return true;
}

quint32 MonitorFilterOf(const cParameters& p)
{
    // Attribute and security changes are watched only when `CompareProperties` is set.
    quint32 filter = NotifyFilter::FileName | NotifyFilter::DirName | NotifyFilter::LastWrite;
    if (p.CompareProperties)
        filter |= NotifyFilter::Attributes | NotifyFilter::Security;
    return filter;
}

QList<cWatchedFolder> WatchedFoldersOf(const cParameters& p)
{
    // Keyed by the ASCII-folded text: "\Data\*" and "\data\*" are one folder; the first
    // spelling stays. The map also orders the folders.
    QMap<QString, QString> folders;
    // For example, "\Data\*.txt" contains '*', so it is cut before its last backslash to "\Data".
    // It then gets a trailing backslash and the marker, giving "\Data\*". "\Docs" becomes "\Docs\"
    // with no marker.
    for (qsizetype i = 0; i < p.SearchDirectories.count(); ++i) {
        QString entry = ResolveVariables(p.SearchDirectories[i]);
        bool subTree = false;
        if (entry.contains(QLatin1Char('*'))) {
            entry = entry.left(entry.lastIndexOf(QLatin1Char('\\')));
            subTree = true;
        }
        EnsureTrailingBackslash(entry);
        if (subTree)
            entry += QLatin1Char('*');
        // The key keeps the "*" marker, so "\Data\" and "\Data\*" are two folders, one watched
        // alone and one with its sub-folders.
        const QString key = AsciiLower(entry);
        if (!folders.contains(key))
            folders.insert(key, entry);
    }
    const QString drive = ResolveVariables(p.SrcDrive);
    QList<cWatchedFolder> result;
    // The values come out in key order, which may differ from the order of `SearchDirectories`.
    // The marker is moved into `subTree`, and the resolved drive is put in front, so "\Data\*" on
    // drive "D:" gives "D:\Data\" with sub-folders.
    for (QString folder : std::as_const(folders)) {
        cWatchedFolder w;
        if (folder.endsWith(QLatin1Char('*'))) {
            folder.chop(1);
            w.subTree = true;
        }
        w.directory = drive + folder;
        result.append(w);
    }
    return result;
}

bool DriveReachable(const QString& drive, const QString& userName, const QString& password, bool verifyPath,
                    const LoginFunction& login)
{
    const QString resolved = ResolveVariables(drive);
    QString root = resolved;
    // Only `VerifyPath` gets the backslash-terminated root; `IsDiskAlive` is called with the
    // resolved text as it stands.
    EnsureTrailingBackslash(root);
    if (verifyPath && !VerifyPath(root))
        return false;
    // `IsDiskAlive` sets `code` to the failure's code, and the code decides whether a login is
    // tried.
    quint32 code = 0;
    if (IsDiskAlive(resolved, code))
        return true;
    // On this host a share that wants a login is one that is not connected yet.
    const bool share = resolved.startsWith(QLatin1String("\\\\"));
    // Login failures count for any drive. An invalid drive or bad network name counts only for a
    // path starting with "\\".
    const bool wantsLogin = code == LoginInvalidPassword || code == LoginFailure ||
                            (share && (code == WinError::InvalidDrive || code == LoginBadNetName));
    // Without a login callback, a drive that wants a login is simply unreachable.
    if (!wantsLogin || !login)
        return false;
    const QString user = ResolveVariables(userName);
    const QString secret = ResolveVariables(password);
    if (user.isEmpty() || secret.isEmpty())
        return false;
    (void)login(resolved, user, secret);
    return IsDiskAlive(resolved, code);
}

bool SourceAndDestinationReachable(const cParameters& p, bool verifyPath, const LoginFunction& login)
{
    // The && short-circuits, so no login is tried for the destination when the source fails.
    return DriveReachable(p.SrcDrive, p.SrcUserName, p.SrcPassword, verifyPath, login) &&
           DriveReachable(p.DestDrive, p.DestUserName, p.DestPassword, verifyPath, login);
}

/*
 * Carries out the program's requests to the desktop and system. Documents and folders become host
 * paths and go to the process launcher; programs start from argument lists; failures end in an
 * error box unless silent. A missing program is reported once per outermost
 * MissingProgramReportScope: the scope depth and the list of programs already reported are
 * file-wide state, cleared when the last scope ends. Privileges, power, eject and security go
 * through Security, PowerControl, Ejector and DriveTable; the system version comes from os-release
 * and uname.
 */
#include "foundation/SystemIntegration.h"

#include "foundation/Parameters.h"
#include "foundation/PathServices.h"
#include "foundation/Problems.h"
#include "foundation/UserInterface.h"
#include "foundation/Variables.h"
#include "platform/DriveTable.h"
#include "platform/Ejector.h"
#include "platform/FileSystem.h"
#include "platform/PowerControl.h"
#include "platform/ProcessLauncher.h"
#include "platform/Security.h"
#include "platform/WinError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <sys/utsname.h>

namespace {

// The programs found missing within the current MissingProgramReportScope, and its depth.
int g_scopeDepth = 0;
// Filled by reportMissing; emptied only by the destructor of the outermost scope.
QStringList g_missingReported;

// Only these codes count as a missing program and are reported once per scope; every other failure
// is always shown.
bool isMissingProgram(quint32 code)
{
    return code == WinError::FileNotFound || code == WinError::PathNotFound || code == ProcessLauncher::OpenerMissing;
}

// Whether a missing `program` is to be reported now: always outside a scope, once inside one.
bool reportMissing(const QString& program)
{
    if (g_scopeDepth == 0)
        return true;
    // Names compare exactly, so one program under two spellings is reported twice.
    if (g_missingReported.contains(program))
        return false;
    g_missingReported << program;
    return true;
}

void errorBox(const QString& caption, const QString& text, const QString& helpCtx)
{
    // Every box of this file is an error with Ok and Help; callers without a topic pass an empty
    // one.
    UserInterface::MessageRequest request;
    request.caption = caption;
    request.text = text;
    request.kind = UserInterface::MessageKind::Error;
    request.buttons = UserInterface::Ok | UserInterface::Help;
    request.helpTopic = helpCtx;
    UserInterface::instance().messageBox(request);
}

// The host path of a document named in Windows form (or already as a host path).
quint32 documentHostPath(const QString& fileName, QString& hostPath)
{
    // A leading slash marks a host path, taken unchanged; anything else is mapped from Windows
    // form, and a failed mapping's code is passed on.
    if (fileName.startsWith(QLatin1Char('/'))) {
        hostPath = fileName;
        return WinError::Success;
    }
    return FileSystem::toHostPath(fileName, hostPath);
}

// An argument list as one line for an error box; arguments with blanks in double quotes.
QString displayArguments(const QStringList& arguments)
{
    QStringList shown;
    // Taken by value so that EnsureQuotes changes only the shown copy. Empty arguments are quoted
    // too, so they stay visible: {"-x", "my file"} shows as -x "my file".
    for (QString argument : arguments) {
        if (argument.isEmpty() || argument.contains(QLatin1Char(' ')) || argument.contains(QLatin1Char('\t')))
            EnsureQuotes(argument);
        shown << argument;
    }
    return shown.join(QLatin1Char(' '));
}

// Walks up from `path` to the nearest folder that exists; the result has no trailing backslash
// but for a root. Empty or a non-existing root when nothing on the way exists.
QString existingFolder(QString path, bool& exists)
{
    // Each round strips the trailing backslash and moves to the parent. The loop ends when
    // ExtractFilePath gives the same text back, so a root or a bare name cannot loop forever.
    while (!path.isEmpty() && !FileSystem::directoryExists(path)) {
        RemoveTrailingBackslash(path, true);
        const QString parent = ExtractFilePath(path);
        if (parent == path)
            break;
        path = parent;
    }
    RemoveTrailingBackslash(path, true);
    // Tested again because the loop may have stopped at a root that does not exist.
    exists = !path.isEmpty() && FileSystem::directoryExists(path);
    return path;
}

// The desktop's opener takes one folder a call; a template written for Explorer, which this host
// does not have, and an empty program mean the same: each folder opens with the desktop's file
// manager.
bool usesDesktopFileManager(const QString& program)
{
    // Quotes around the whole program are dropped and case is ignored, so "\"Explorer.EXE\"" also
    // means the desktop's file manager.
    QString p = program.trimmed();
    if (p.size() >= 2 && p.startsWith(QLatin1Char('"')) && p.endsWith(QLatin1Char('"')))
        p = p.mid(1, p.size() - 2);
    p = AsciiLower(p);
    return p.isEmpty() || p == QLatin1String("explorer.exe") || p == QLatin1String("explorer") ||
           p == QLatin1String(ProcessLauncher::OpenerProgram) || p == QLatin1String("/usr/bin/xdg-open");
}

void startFileManager(const QString& caption, const QStringList& hostFolders)
{
    // Two folders with no opener installed give one box, not two.
    const MissingProgramReportScope once;
    const QString program = ResolveVariables(Parameters.Programm.pShowA);
    if (usesDesktopFileManager(program)) {
        const QString opener = QString::fromLatin1(ProcessLauncher::OpenerProgram);
        for (const QString& folder : hostFolders) {
            // An empty entry is a folder that did not exist or could not be mapped; the other
            // folder still opens.
            if (folder.isEmpty())
                continue;
            const quint32 code = ProcessLauncher::instance().openDocument(folder);
            // Any other failure is shown for each folder; a missing opener only the first time in
            // the scope.
            if (code && (code != ProcessLauncher::OpenerMissing || reportMissing(opener)))
                errorBox(caption,
                         QStringLiteral("Cannot execute:\r\rCommand:\t") + opener + QStringLiteral("\rParameters:\t") +
                             displayArguments({folder}) + QStringLiteral("\r\r") + GetErrorMessage(code),
                         QString());
        }
        return;
    }
    // Split before filling, so a folder with blanks stays one argument. MyWinExec reports its own
    // failures, under this function's scope.
    const QStringList arguments = ProcessLauncher::fillCommandTemplate(
        ProcessLauncher::splitCommandTemplate(Parameters.Programm.pShowB), hostFolders);
    (void)MyWinExec(caption, QString(), program, arguments, QString(), false);
}

QString hostFolderOf(const QString& winFolder)
{
    QString host;
    // A folder that cannot be mapped yields an empty string, which the desktop path skips.
    if (FileSystem::toHostPath(winFolder, host) != WinError::Success)
        return QString();
    return host;
}

bool heldByCapabilities(const QString& name)
{
    return name == SE_TAKE_OWNERSHIP_NAME || name == SE_BACKUP_NAME || name == SE_RESTORE_NAME;
}

bool isPrivilegeHeld(const QString& name)
{
    // Shutdown always counts as held; the three capability-based names depend on
    // Security::hasPrivileges, and any other name is never held.
    if (name == SE_SHUTDOWN_NAME)
        return true;
    return heldByCapabilities(name) && Security::hasPrivileges();
}

} // namespace

QString CannotOpenFileText(const QString& FileName, quint32 Code)
{
    QString quoted = FileName;
    EnsureQuotes(quoted);
    return QStringLiteral("Cannot open file\r\r  %1:\r\r%2").arg(quoted, GetErrorMessage(Code));
}

void MyShellExecute(const QString& Caption, const QString& FileName, bool TryDefault, const QString& HelpCtx)
{
    QString hostPath;
    quint32 code = documentHostPath(FileName, hostPath);
    if (code == WinError::Success)
        code = ProcessLauncher::instance().openDocument(hostPath);
    if (code == WinError::Success)
        return;
    // Only a missing association or missing opener leads to the default program; other failures,
    // such as a path that cannot be mapped, go straight to the box.
    const bool noProgram = code == ProcessLauncher::NoAssociation || code == ProcessLauncher::OpenerMissing;
    if (noProgram && TryDefault && !Parameters.Programm.pOpenA.isEmpty()) {
        // Split first, then fill: the document is one argument whatever it contains.
        const QStringList arguments = ProcessLauncher::fillCommandTemplate(
            ProcessLauncher::splitCommandTemplate(Parameters.Programm.pOpenB), {hostPath});
        (void)MyWinExec(RunCaption(), QString(), ResolveVariables(Parameters.Programm.pOpenA), arguments, HelpCtx,
                        false);
        return;
    }
    // A missing opener already reported in the current scope is not shown again.
    if (code == ProcessLauncher::OpenerMissing && !reportMissing(QString::fromLatin1(ProcessLauncher::OpenerProgram)))
        return;
    errorBox(Caption, CannotOpenFileText(FileName, code), HelpCtx);
}

MissingProgramReportScope::MissingProgramReportScope()
{
    // Scopes nest; only the depth is counted.
    ++g_scopeDepth;
}

MissingProgramReportScope::~MissingProgramReportScope()
{
    // Only the outermost scope clears the list, so nested scopes share one set of reported
    // programs.
    if (--g_scopeDepth == 0)
        g_missingReported.clear();
}

int MyWinExec(const QString& Caption, const QString& FriendlyName, const QString& Command, const QStringList& Params,
              const QString& HelpCtx, bool Silent)
{
    const quint32 code = ProcessLauncher::instance().start(Command, Params);
    if (code == WinError::Success)
        return 0;
    // Silent suppresses every box. Otherwise a missing program is shown once per scope, and any
    // other failure each time.
    if (!Silent && (!isMissingProgram(code) || reportMissing(Command))) {
        // Gives, for example, "Cannot execute Editor:" with a FriendlyName, and "Cannot execute:"
        // without one.
        const QString name = FriendlyName.isEmpty() ? QString() : QLatin1Char(' ') + FriendlyName;
        // Built by concatenation, so that a "%1" in a command or argument stays as it is.
        errorBox(Caption,
                 QStringLiteral("Cannot execute") + name + QStringLiteral(":\r\rCommand:\t") + Command +
                     QStringLiteral("\rParameters:\t") + displayArguments(Params) + QStringLiteral("\r\r") +
                     GetErrorMessage(code),
                 HelpCtx);
    }
    return -1;
}

void MyWait(double Seconds)
{
    // Truncated: 0.0004 seconds gives 0 ms and returns at once, as does any negative value.
    const qint64 ms = static_cast<qint64>(Seconds * 1000.0);
    if (ms <= 0)
        return;
    // Without a Qt application there is no loop to run, so the thread just sleeps and no events
    // are handled.
    if (!QCoreApplication::instance()) {
        QThread::msleep(static_cast<unsigned long>(ms));
        return;
    }
    // An event loop that ends at the deadline: events run as they come, and the wait costs no
    // processor time in between.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void ShowDirectoryInFileManager(const QString& Caption, const QString& Path, bool Silent)
{
    if (!VerifyPath(Path)) {
        if (!Silent)
            ShowProblem(QStringLiteral("BADPATH"), {Path});
        return;
    }
    bool exists = false;
    // From C:\A\B, when only C:\A exists, C:\A is opened.
    const QString folder = existingFolder(Path, exists);
    if (exists) {
        startFileManager(Caption, {hostFolderOf(folder)});
        return;
    }
    if (!Silent)
        errorBox(Caption, QStringLiteral("The directory\r\r  ") + Path + QStringLiteral("\r\rdoes not exist."),
                 QString());
}

void ShowDirectoriesInFileManager(const QString& Caption, const QString& Path1, const QString& Path2, bool Silent)
{
    // Both paths are checked before anything opens; the first bad one shows its problem and ends
    // the call.
    for (const QString& path : {Path1, Path2}) {
        if (!VerifyPath(path)) {
            if (!Silent)
                ShowProblem(QStringLiteral("BADPATH"), {path});
            return;
        }
    }
    bool exists1 = false, exists2 = false;
    const QString folder1 = existingFolder(Path1, exists1);
    const QString folder2 = existingFolder(Path2, exists2);
    // One existing folder is enough; the other goes as an empty string, which the desktop path
    // skips.
    if (exists1 || exists2) {
        startFileManager(Caption,
                         {exists1 ? hostFolderOf(folder1) : QString(), exists2 ? hostFolderOf(folder2) : QString()});
        return;
    }
    if (!Silent)
        errorBox(Caption,
                 QStringLiteral("The directories\r\r  ") + Path1 + QStringLiteral("\r\rand\r\r  ") + Path2 +
                     QStringLiteral("\r\rdo not exist."),
                 QString());
}

bool WinExit(quint32 Flags)
{
    PowerControl::Action action = PowerControl::Action::LogOff;
    // Restart wins over shutdown: Flags 0x3 restarts, 0x9 shuts down, 0x0 logs off. EWX_FORCE is
    // not looked at.
    if (Flags & EWX_REBOOT)
        action = PowerControl::Action::Restart;
    else if (Flags & (EWX_SHUTDOWN | EWX_POWEROFF))
        action = PowerControl::Action::ShutDown;
    PowerControl& power = PowerControl::instance();
    // The program's own block would otherwise stand against its own request.
    if (power.isShutdownBlocked())
        power.unblockShutdown();
    return power.exitSession(action) == WinError::Success;
}

bool GetPrivilege(const QString& PrivilegeName, quint32& State)
{
    const bool held = isPrivilegeHeld(PrivilegeName);
    State = held ? SE_PRIVILEGE_ENABLED : 0;
    return held;
}

bool SetPrivilege(const QString& PrivilegeName, bool Enable)
{
    Q_UNUSED(Enable);
    return isPrivilegeHeld(PrivilegeName);
}

bool RestorePrivilege(const QString& PrivilegeName, quint32 State)
{
    Q_UNUSED(State);
    return isPrivilegeHeld(PrivilegeName);
}

void DoShutdownBlockReasonCreate(const QString& s)
{
    (void)PowerControl::instance().blockShutdown(s);
}

void DoShutdownBlockReasonDestroy()
{
    PowerControl::instance().unblockShutdown();
}

bool CompareSecurity(const QString& FileName1, const QString& FileName2, bool& Equal, quint32& ErrorCode1,
                     quint32& ErrorCode2)
{
    SecurityDescriptor first, second;
    // Both are read even when the first fails, so each error code is always set.
    ErrorCode1 = Security::read(FileName1, first);
    ErrorCode2 = Security::read(FileName2, second);
    if (ErrorCode1 != WinError::Success || ErrorCode2 != WinError::Success)
        return false;
    // A file and a folder may carry the same security; only folders have a default ACL.
    second.isDirectory = first.isDirectory;
    Equal = first == second;
    return true;
}

quint32 TransferSecurity(const QString& FileName1, const QString& FileName2, bool TransferPermissions,
                         bool TransferOwner, bool& SecondFile)
{
    // Stays false when the source cannot be read, so the failure is blamed on the first file.
    SecondFile = false;
    SecurityDescriptor source;
    if (const quint32 code = Security::read(FileName1, source))
        return code;
    SecondFile = true;
    // With neither flag only the source is read, and the target is left untouched.
    if (!TransferPermissions && !TransferOwner)
        return WinError::Success;
    SecurityDescriptor target;
    if (const quint32 code = Security::read(FileName2, target))
        return code;
    if (TransferPermissions) {
        target.mode = source.mode;
        target.accessAcl = source.accessAcl;
        // A file as source clears a target folder's default ACL; a file as target never gets one.
        if (target.isDirectory)
            target.defaultAcl = source.isDirectory ? source.defaultAcl : QByteArray();
    }
    if (TransferOwner) {
        target.owner = source.owner;
        target.group = source.group;
    }
    // All changes go out in one write; its code is the result.
    return Security::write(FileName2, target);
}

bool EjectRemovableDisk(const QString& Drive, quint32* ErrorCode)
{
    // Stays InvalidDrive when there is no colon or the drive table does not know the letter;
    // "E:\Backup" looks up "E:".
    quint32 code = WinError::InvalidDrive;
    if (Drive.size() >= 2 && Drive.at(1) == QLatin1Char(':')) {
        const DriveEntry* entry = DriveTable::instance().find(Drive.left(2));
        if (entry)
            code = Ejector::instance().eject(entry->hostRoot);
    }
    if (ErrorCode)
        *ErrorCode = code;
    return code == WinError::Success;
}

void GetWindowsVersion(QString& Product, QString& Version, QString& Build)
{
    Product = QStringLiteral("Linux");
    Version.clear();
    // The first file that opens is used, even when it has no NAME; the second is read only when
    // the first cannot be opened.
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        QFile file(QString::fromLatin1(path));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Product stays "Linux" without a NAME line, and Version stays empty without VERSION_ID.
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            const qsizetype equals = line.indexOf(QLatin1Char('='));
            // Skips lines without "=" and lines that begin with it.
            if (equals <= 0)
                continue;
            const QString key = line.left(equals).trimmed();
            QString value = line.mid(equals + 1).trimmed();
            // Drops the first and last character after an opening quote: NAME="Example OS" gives
            // Example OS.
            if (value.size() >= 2 && (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\''))))
                value = value.mid(1, value.size() - 2);
            if (key == QLatin1String("NAME"))
                Product = value;
            else if (key == QLatin1String("VERSION_ID"))
                Version = value;
        }
        break;
    }
    struct utsname name;
    // A failed uname leaves Build empty.
    Build = ::uname(&name) == 0 ? QString::fromUtf8(name.release) : QString();
}

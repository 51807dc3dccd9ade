#pragma once

#include <QString>
#include <QStringList>

// What the program asks of the desktop and the operating system: opening documents, starting
// programs, showing folders in the file manager, ending the session or the system, holding the
// shutdown-block reason, the privileges, the security of files and ejecting a removable disk.
// Programs are started through the process launcher with argument lists, never through a
// shell; power and eject go through PowerControl and Ejector, so tests use their fakes.
// All routines run on the user-interface thread.

// Opens the document `FileName` (a Windows path, or a host path beginning with "/") with the
// desktop's associated program. When no program takes it, `TryDefault` is set and the program
// option pOpenA names a default program, that program starts with the arguments of the template
// pOpenB, every "%1" standing for the document. Other failures show an error box.
void MyShellExecute(const QString& Caption, const QString& FileName, bool TryDefault, const QString& HelpCtx);
// The shell's text for a document that cannot be opened: its name in double quotes and the
// reason for `Code`, which names a missing desktop opener and its package.
QString CannotOpenFileText(const QString& FileName, quint32 Code);

// Starts `Command` (a program: host path, Windows path or a name on PATH) with the argument list
// `Params` and does not wait. 0 when it started, else -1 after an error box (unless `Silent`).
// Callers that hold a command template split it first (ProcessLauncher::splitCommandTemplate)
// and put their values into the arguments afterwards.
[[nodiscard]] int MyWinExec(const QString& Caption, const QString& FriendlyName, const QString& Command,
                            const QStringList& Params, const QString& HelpCtx, bool Silent);

// While one lives, a program that cannot be found (the file manager or comparison program of the
// program options, a default program, or the desktop's opener) is reported once, however many
// files or folders the command hands to it; the other failures are reported as they come.
class MissingProgramReportScope
{
public:
    MissingProgramReportScope();
    ~MissingProgramReportScope();
    MissingProgramReportScope(const MissingProgramReportScope&) = delete;
    MissingProgramReportScope& operator=(const MissingProgramReportScope&) = delete;
};

// Lets pending events run until `Seconds` seconds have passed.
void MyWait(double Seconds);

// Opens the folder `Path` (a Windows path), or its nearest existing parent, in the file manager
// of the program options (pShowA with the template pShowB, "%1" the folder, "%2" removed). The
// desktop's opener (xdg-open, also an empty program or Explorer of older settings) opens each
// folder by itself with the desktop's file manager.
void ShowDirectoryInFileManager(const QString& Caption, const QString& Path, bool Silent);
// Opens two folders in one call of the file manager ("%1" the first, "%2" the second).
void ShowDirectoriesInFileManager(const QString& Caption, const QString& Path1, const QString& Path2, bool Silent);

// The flags of `WinExit`, with the values of the Windows exit call.
inline constexpr quint32 EWX_LOGOFF = 0x0;
inline constexpr quint32 EWX_SHUTDOWN = 0x1;
inline constexpr quint32 EWX_REBOOT = 0x2;
inline constexpr quint32 EWX_FORCE = 0x4;
inline constexpr quint32 EWX_POWEROFF = 0x8;

// Ends the session (EWX_LOGOFF), shuts the system down (EWX_SHUTDOWN or EWX_POWEROFF) or
// restarts it (EWX_REBOOT), through logind; true when the request was accepted. The program's
// own shutdown block is let go first, since it must not stop the program's own request.
bool WinExit(quint32 Flags);

// The privileges the program asks for, by their Windows names.
inline const QString SE_SHUTDOWN_NAME = QStringLiteral("SeShutdownPrivilege");
inline const QString SE_TAKE_OWNERSHIP_NAME = QStringLiteral("SeTakeOwnershipPrivilege");
inline const QString SE_BACKUP_NAME = QStringLiteral("SeBackupPrivilege");
inline const QString SE_RESTORE_NAME = QStringLiteral("SeRestorePrivilege");
// The attribute flag of a held privilege that is in force.
inline constexpr quint32 SE_PRIVILEGE_ENABLED = 0x2;

// Privileges come from the process's capabilities, which are in force whenever they are held:
// taking ownership, backup and restore need CAP_CHOWN and CAP_FOWNER; shutting down is decided
// by logind when asked, so the process always counts as holding it. `GetPrivilege` is true when
// the privilege is held and gives SE_PRIVILEGE_ENABLED as its state; `SetPrivilege` and
// `RestorePrivilege` change nothing and are true when it is held.
bool GetPrivilege(const QString& PrivilegeName, quint32& State);
bool SetPrivilege(const QString& PrivilegeName, bool Enable);
bool RestorePrivilege(const QString& PrivilegeName, quint32 State);

// Holds the reason `s` for blocking the system's shutdown (a logind "block" inhibitor), or
// lets it go. Failures are ignored: a desktop without logind simply does not ask.
void DoShutdownBlockReasonCreate(const QString& s);
void DoShutdownBlockReasonDestroy();

// Whether the two files carry the same security (owner, group, mode and POSIX ACLs). True when
// both could be read (ErrorCode1 and ErrorCode2 then 0); `Equal` is set only then.
bool CompareSecurity(const QString& FileName1, const QString& FileName2, bool& Equal, quint32& ErrorCode1,
                     quint32& ErrorCode2);
// Gives `FileName2` the permissions (mode and ACLs) and/or the owner (owner and group) of
// `FileName1`. `SecondFile` is set once the first file was read, so that a failure from then on
// concerns the second. Returns 0 or the failure's code.
[[nodiscard]] quint32 TransferSecurity(const QString& FileName1, const QString& FileName2, bool TransferPermissions,
                                       bool TransferOwner, bool& SecondFile);

// Ejects the removable disk of `Drive` ("E:" or "E:\..."): its file system is unmounted and
// its drive powered off. False, doing nothing, unless the second character is ":"; otherwise
// the real outcome (the device's answer), with its code in `ErrorCode` when given.
bool EjectRemovableDisk(const QString& Drive, quint32* ErrorCode = nullptr);

// The system's name, version and build for the log's start entry: the distribution's name and
// version from os-release, and the kernel's release.
void GetWindowsVersion(QString& Product, QString& Version, QString& Build);

#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>

class cParameters;
class TMyStringList;

// The rules of the automation triggers, apart from the main window's timers: which triggers the
// open file asks for, what a click in the Automation panel changes, which folders the change
// monitor watches, and whether source and destination can be reached.

// The triggers of the open file: a profile's own fields, a batch file's batch fields (it has
// no watched application, availability or change monitor); all off without a file.
struct cAutomationFlags
{
    bool run = false;
    bool app = false;
    bool sense = false;
    bool monitor = false;
    bool hook = false;
    bool exit = false;
    qint32 shutdown = 0;                     // 0 none, 1 shut down, 2 log off, 3 restart
    const TMyStringList* schedule = nullptr; // the file's schedule list; none without a file
};
cAutomationFlags AutomationFlagsOf(const cParameters& p);

// The rows of the Automation panel, in the order they stand (left column first).
enum class AutomationRow
{
    Run,
    App,
    Sense,
    Monitor,
    Hook,
    Exit,
    Shutdown,
    Scheduleds,
    Count
};

// The text of the exit-Windows row for a value of `AutoShutdown`.
QString ShutdownCaption(qint32 shutdown);
// Whether a row's label applies to the file kind (white) or not (grey).
bool AutomationRowApplies(const cParameters& p, AutomationRow row);
// A click on a row: toggles its setting in `p` (the exit-Windows row: 1 when below 1, else 0).
// The scheduler row and rows that do not apply to the file kind change nothing. Returns whether
// the click counts as a change of the file: every row but the scheduler's, with a file open.
bool ToggleAutomation(cParameters& p, AutomationRow row);

// The change monitor's folders. The notification filter is Windows': file names 0x1, folder
// names 0x2, attributes 0x4, last write 0x10, security 0x100.
namespace NotifyFilter {
inline constexpr quint32 FileName = 0x1;
inline constexpr quint32 DirName = 0x2;
inline constexpr quint32 Attributes = 0x4;
inline constexpr quint32 LastWrite = 0x10;
inline constexpr quint32 Security = 0x100;
} // namespace NotifyFilter
// 0x13, or with `CompareProperties` 0x117.
quint32 MonitorFilterOf(const cParameters& p);

struct cWatchedFolder
{
    QString directory; // the full Windows path, with a trailing backslash
    bool subTree = false;
    bool operator==(const cWatchedFolder&) const = default;
};
// The folders of `SearchDirectories` (variables resolved) on the resolved source drive, each
// once whatever its case: an entry with "*" anywhere stands for its folder part (before its
// last backslash) with the sub-folders.
QList<cWatchedFolder> WatchedFoldersOf(const cParameters& p);

// Whether one drive of the availability test can be reached now. `drive`, `userName` and
// `password` are the stored texts (variables unresolved). The root must pass `VerifyPath` when
// `verifyPath` is set, and be ready and readable. A drive that refuses the login, or a share
// that is not connected, is logged in once with the stored login when both its resolved user
// name and password are non-empty, then tested again.
using LoginFunction = std::function<quint32(const QString& drive, const QString& userName, const QString& password)>;
bool DriveReachable(const QString& drive, const QString& userName, const QString& password, bool verifyPath,
                    const LoginFunction& login);
// Source first; the destination is tested only when the source can be reached.
bool SourceAndDestinationReachable(const cParameters& p, bool verifyPath, const LoginFunction& login);

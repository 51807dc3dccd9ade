/*
 * Implements the file services by building FindOptions and calling FileSystem::findEntries,
 * getInfo, getAttributes and diskSpace, mostly ignoring their codes where a best effort is enough.
 * Enumeration feeds deletion: FindTree collects folders recursively through FindDirectoriesSimple,
 * and DelTree sorts them and runs DelFiles and removeDirectory on each from the last entry back.
 * Links that enumeration reports as skipped are turned back into Windows paths through DriveTable
 * and deleted as links. MyGetTempPathInit sets the temporary folder state (both Windows paths and
 * the hidden host path), which MyGetTempPath later uses to create the folder again.
 */
#include "foundation/FileServices.h"

#include "foundation/PathServices.h"
#include "platform/DriveTable.h"
#include "platform/FileSystem.h"
#include "platform/FileTime.h"
#include "platform/TempFolder.h"
#include "platform/WinError.h"

#include <QFileInfo>
#include <QLocale>

#include <limits>

// Both are cleared or reset at the start of MyGetTempPathInit, so a failed start-up leaves
// ThisTempDir empty.
QString ThisTempParentDir;
QString ThisTempDir;

namespace {

// The host path of `ThisTempDir`, for creating it again after a run removed it.
QString thisTempHostPath;

// Only these skipped entries are deleted by DelFiles; devices and names Windows cannot carry are
// left.
bool isLinkEntry(SkippedEntry::Reason reason)
{
    return reason == SkippedEntry::Reason::LinkToDirectory || reason == SkippedEntry::Reason::BrokenLink;
}

// Whether `Base` names the root of a drive: textually ("C:\", "\\NAS\SHARE\") or on the host
// (a path that leads back to a mapped drive's folder).
bool isDriveRoot(const QString& Base, const QString& hostPath)
{
    // The text after the drive: "C:\" leaves "\" and "C:" leaves nothing, and both count as roots.
    const QString rest = Base.mid(ExtractFileDrive(Base).size());
    if (rest.isEmpty() || rest == QLatin1String("\\") || hostPath == QLatin1String("/"))
        return true;
    // A folder whose host path is a mapped drive's host root is that drive's root even when its
    // Windows text has a directory part.
    for (const DriveEntry& e : DriveTable::instance().entries()) {
        if (e.hostRoot == hostPath)
            return true;
    }
    return false;
}

} // namespace

bool IsDirectoryEmpty(const QString& Directory)
{
    QList<FindRecord> records;
    QList<SkippedEntry> skipped;
    FindOptions options;
    options.dosAttributes = false;
    (void)FileSystem::findEntries(Directory, Wildcard(), records, &skipped, options);
    // Skipped entries count as contents, so a folder holding only a link or a device is not empty.
    return records.isEmpty() && skipped.isEmpty();
}

void FindDirectoriesSimple(const QString& Base, const QString& Mask, TMyStringList& Directories)
{
    QList<FindRecord> records;
    FindOptions options;
    options.dosAttributes = false;
    (void)FileSystem::findEntries(Base, Wildcard(Mask), records, nullptr, options);
    for (const FindRecord& r : records) {
        // Each added folder ends with a backslash, so it can serve directly as the `Base` of the
        // next search.
        if (r.isDirectory())
            Directories.add(Base + r.name + QLatin1Char('\\'));
    }
}

void FindFilesSimple(const QString& Base, const QString& Mask, TMyStringList& Files, bool ReturnPath,
                     const QStringList* PassOver)
{
    QList<FindRecord> records;
    FindOptions options;
    options.dosAttributes = false;
    options.passOver = PassOver;
    (void)FileSystem::findEntries(Base, Wildcard(Mask), records, nullptr, options);
    for (const FindRecord& r : records) {
        if (!r.isDirectory())
            Files.add(ReturnPath ? Base + r.name : r.name);
    }
}

void FindTree(const QString& Base, TMyStringList& Directories, bool AddBase)
{
    if (AddBase)
        Directories.add(Base);
    TMyStringList below(false, TMyStringList::dupAccept);
    // Gathered into a separate unsorted list first, so the recursion below appends each folder
    // followed by its whole subtree.
    FindDirectoriesSimple(Base, QStringLiteral("*"), below);
    for (qsizetype i = 0; i < below.count(); ++i)
        FindTree(below[i], Directories, true);
}

void DelFiles(const QString& Dir)
{
    QList<FindRecord> records;
    QList<SkippedEntry> skipped;
    FindOptions options;
    options.dosAttributes = false;
    (void)FileSystem::findEntries(Dir, Wildcard(), records, &skipped, options);
    for (const FindRecord& r : records) {
        if (!r.isDirectory())
            (void)FileSystem::deleteFile(Dir + r.name);
    }
    // Links that enumeration leaves out are removed as links; what they point to stays.
    for (const SkippedEntry& s : skipped) {
        if (!isLinkEntry(s.reason))
            continue;
        // A link with no Windows form cannot be named through FileSystem and stays.
        const QString win = DriveTable::instance().toWindows(s.hostPath);
        if (!win.isEmpty())
            (void)FileSystem::deleteFile(win);
    }
}

void DelTree(const QString& Base0)
{
    if (Base0.isEmpty())
        return;
    // Without its backslash, "C:\x\tree" + name would name a sibling ("C:\x\treename\").
    QString Base = Base0;
    EnsureTrailingBackslash(Base);
    QString host;
    // A path without a host form is left untouched.
    if (FileSystem::toHostPath(Base, host) != 0)
        return;
    // Checked on the top folder only; below it FindTree never descends links.
    if (isDriveRoot(Base, host) || QFileInfo(host).isSymLink() || !QFileInfo(host).isDir())
        return;
    TMyStringList directories(false, TMyStringList::dupAccept);
    FindTree(Base, directories, true);
    // Sorted, a folder stands before everything below it: from the last entry on, every folder
    // is emptied before its parent.
    directories.sort();
    // Example: "C:\t\", "C:\t\a\", "C:\t\a\b\" are handled as b, then a, then t; a removal that
    // fails because a file stayed is passed over.
    for (qsizetype i = directories.count() - 1; i >= 0; --i) {
        DelFiles(directories[i]);
        (void)FileSystem::removeDirectory(directories[i]);
    }
}

void GetFileStamp(const QString& FileName, quint64& Result)
{
    FindRecord record;
    // A folder gets stamp 0, the same as a missing file.
    if (FileSystem::getInfo(FileName, record) != 0 || record.isDirectory())
        Result = 0;
    else
        Result = FileTime::toLocal(record.lastWriteTime);
}

qint64 GetFileSize(const QString& FileName)
{
    FindRecord record;
    if (FileSystem::getInfo(FileName, record) != 0 || record.isDirectory())
        return NoFileSize;
    return static_cast<qint64>(record.size);
}

bool GetFileStampAndSize(const QString& FileName, quint64& Stamp, qint64& Size)
{
    FindRecord record;
    if (FileSystem::getInfo(FileName, record) != 0 || record.isDirectory()) {
        Stamp = 0;
        Size = NoFileSize;
        return false;
    }
    Stamp = FileTime::toLocal(record.lastWriteTime);
    Size = static_cast<qint64>(record.size);
    return true;
}

double FileTimeToDateTime(quint64 ft, bool MakeLocal)
{
    // Turned into local time before the conversion to days, so the days count local midnights.
    return FileTime::toDelphi(MakeLocal ? FileTime::toLocal(ft) : ft);
}

QString PrintDateTime(double dt)
{
    const QDateTime t = FileTime::delphiToDateTime(dt);
    const QLocale locale;
    return QStringLiteral("on ") + locale.toString(t.date(), QLocale::LongFormat) + QStringLiteral(" at ") +
           locale.toString(t.time(), QLocale::ShortFormat);
}

bool IsDiskAlive(const QString& Drive, quint32& ErrorCode)
{
    const DriveTable& table = DriveTable::instance();
    // A mapped drive is probed with a time limit first, so that a dead network mount cannot
    // hang the run and an unmounted volume is not taken for an empty disk.
    if (table.find(Drive) && !table.isReady(Drive)) {
        ErrorCode = WinError::NotReady;
        return false;
    }
    quint32 attributes = 0;
    // Reading the root's attributes is the reachability test; its code becomes `ErrorCode`.
    ErrorCode = FileSystem::getAttributes(Drive + QLatin1Char('\\'), attributes);
    return ErrorCode == 0;
}

qint64 MyGetDiskFreeSpace(const QString& Drive, quint32& ErrorCode)
{
    if (!IsDiskAlive(Drive, ErrorCode))
        return -2;
    quint64 freeBytes = 0;
    quint64 totalBytes = 0;
    ErrorCode = FileSystem::diskSpace(Drive + QLatin1Char('\\'), freeBytes, totalBytes);
    if (ErrorCode != 0)
        return -1;
    // Clamped to the largest qint64 so a huge unsigned figure never turns negative and reads as -1
    // or -2.
    return static_cast<qint64>(qMin<quint64>(freeBytes, std::numeric_limits<qint64>::max()));
}

quint32 MyGetTempPathInit()
{
    ThisTempParentDir = TempFolder::parentWindowsPath();
    ThisTempDir.clear();
    thisTempHostPath.clear();
    // The parent must exist before the unique folder is made inside it; on failure
    // `ThisTempParentDir` is set while `ThisTempDir` stays empty.
    if (const quint32 rc = TempFolder::ensureParent())
        return rc;
    QString host;
    if (const quint32 rc = TempFolder::createUnique(host))
        return rc;
    thisTempHostPath = host;
    ThisTempDir = TempFolder::windowsForm(host);
    return 0;
}

QString MyGetTempPath(bool Force)
{
    if (Force) {
        // Start-up never produced a folder, so the whole setup is tried again.
        if (thisTempHostPath.isEmpty())
            (void)MyGetTempPathInit();
        else if (TempFolder::ensureParent() != 0)
            return QString(); // something not ours stands there now: never write through it
        else
            (void)TempFolder::ensureFolder(thisTempHostPath);
    }
    return ThisTempDir;
}

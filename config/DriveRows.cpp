/*
 * Builds the rows of a drive picker. The DriveRows functions list the drive letters and shares
 * known to the DriveTable, make one row per drive with its type and, when asked, its volume label
 * and file system, check drive strings, and read and write a drive list in an INI section.
 * TDriveRows::BuildList lays Rows out in bands: local letters below nLocal, shares below nRemote,
 * manual drives below nBrowse, then a single browse row "*". FindRow, AddDrive and
 * RemoveManualDrives keep these bounds in step with ManualDrives, whose order matches the manual
 * rows.
 */
#include "config/DriveRows.h"

#include "foundation/PathServices.h"
#include "platform/DriveKinds.h"
#include "platform/DriveTable.h"
#include "platform/IniFile.h"
#include "platform/MountInfo.h"
#include "platform/WinPath.h"

#include <algorithm>

namespace {

// How long a drive may take to answer before its volume information is left empty.
constexpr int VolumeProbeMs = 1500;

bool isLetterDrive(const QString& drive)
{
    // Exactly two characters, a colon second and an ASCII letter in either case first, e.g. "c:".
    return drive.size() == 2 && drive.at(1) == u':' && AsciiUpper(drive).at(0) >= u'A' &&
           AsciiUpper(drive).at(0) <= u'Z';
}

int typeOfKind(DriveKinds::Kind kind)
{
    switch (kind) {
    // An absent drive is shown as removable; MakeRow marks it not ready on its own.
    case DriveKinds::Kind::Absent:
    case DriveKinds::Kind::Removable:
        return dtRemovable;
    case DriveKinds::Kind::Fixed:
        return dtFixed;
    case DriveKinds::Kind::Remote:
        return dtRemote;
    case DriveKinds::Kind::CdRom:
        return dtCdRom;
    case DriveKinds::Kind::RamDisk:
        return dtRamDisk;
    }
    // Reached only by a value outside the listed kinds.
    return dtRemovable;
}

// The file system of the mount that holds `hostRoot`: the longest covering mount point, the
// later of equals.
QString fileSystemOf(const QString& hostRoot, const QList<MountPoint>& mounts)
{
    const MountPoint* holder = nullptr;
    // Among the mount points that hold the host root, the longest wins; with >=, a later mount
    // point of equal length replaces an earlier one.
    for (const MountPoint& m : mounts)
        if (WinPath::isUnder(hostRoot, m.mountPoint) && (!holder || m.mountPoint.size() >= holder->mountPoint.size()))
            holder = &m;
    return holder ? holder->fsType : QString();
}

} // namespace

namespace DriveRows {

QStringList EnumLocalDrives()
{
    QStringList letters;
    for (const DriveEntry& e : DriveTable::instance().entries())
        if (isLetterDrive(e.drive))
            letters.append(AsciiUpper(e.drive));
    // All letters are uppercased, so after sorting std::unique drops duplicates that differed only
    // in case.
    std::sort(letters.begin(), letters.end());
    letters.erase(std::unique(letters.begin(), letters.end()), letters.end());
    return letters;
}

QStringList EnumRemoteDrives(int DrillDepth)
{
    QStringList shares;
    // A depth of zero or less lists no shares; any positive depth lists every share entry alike.
    if (DrillDepth <= 0)
        return shares;
    for (const DriveEntry& e : DriveTable::instance().entries())
        if (e.drive.startsWith(QLatin1StringView("\\\\")))
            shares.append(e.drive);
    return shares;
}

DriveRow MakeRow(const QString& Drive, bool ShowVolumeInformation)
{
    DriveRow row;
    row.drive = Drive;
    row.text = Drive;
    const DriveTable& table = DriveTable::instance();
    const DriveEntry* entry = table.find(Drive);
    const bool letter = Drive.size() >= 2 && Drive.at(1) == u':';
    QList<MountPoint> mounts;
    if (entry)
        mounts = DriveKinds::currentMounts();
    if (letter) {
        // An unknown letter drive is shown as removable; any string without a colon second, such
        // as a share, as remote.
        row.type = entry ? typeOfKind(DriveKinds::kindOf(*entry, mounts)) : dtRemovable;
    } else {
        row.type = dtRemote;
    }
    // An absent volume stops here, with no readiness probe and no volume information.
    if (entry && DriveKinds::kindOf(*entry, mounts) == DriveKinds::Kind::Absent) {
        row.notReady = true;
        return row;
    }
    if (ShowVolumeInformation && entry) {
        // The time-limited probe keeps a dead drive from blocking; such a drive is marked not
        // ready and left without a label or file system.
        if (table.isReady(Drive, VolumeProbeMs)) {
            row.label = QStringLiteral("[%1]").arg(table.label(Drive));
            row.system = fileSystemOf(entry->hostRoot, mounts);
        } else {
            row.notReady = true;
        }
    }
    return row;
}

bool IsValidDrive(const QString& Drive)
{
    if (Drive.size() == 2)
        return isLetterDrive(Drive);
    // A share needs a backslash at index 3 or later, so "\\host\share" passes and "\\host" fails;
    // a two-character string is valid only as a letter drive.
    return Drive.size() > 2 && Drive.startsWith(QLatin1StringView("\\\\")) && Drive.indexOf(u'\\', 3) >= 3;
}

QStringList ReadIni(const QString& IniFileName, const QString& Section, const QString& Prefix)
{
    QStringList drives;
    if (IniFileName.isEmpty())
        return drives;
    const IniFile ini(IniFileName);
    // A count from a hand-edited file is bounded: the picker keeps a handful.
    const int count = qBound(0, ini.readInteger(Section, Prefix + QStringLiteral("Count"), 0), 100);
    // Keys are Prefix followed by 1 to count; a missing key gives an empty string, so the list
    // always has count entries.
    for (int i = 1; i <= count; ++i)
        drives.append(ini.readString(Section, Prefix + QString::number(i), QString()));
    return drives;
}

void WriteIni(const QString& IniFileName, const QString& Section, const QString& Prefix, const QStringList& Drives)
{
    if (IniFileName.isEmpty())
        return;
    IniFile ini(IniFileName);
    // The count is written first; a failed write stops there, and a failed entry stops the ones
    // after it.
    if (ini.writeInteger(Section, Prefix + QStringLiteral("Count"), static_cast<qint32>(Drives.size())) != 0)
        return;
    for (qsizetype i = 0; i < Drives.size(); ++i)
        if (ini.writeString(Section, Prefix + QString::number(i + 1), Drives.at(i)) != 0)
            return;
}

} // namespace DriveRows

void TDriveRows::BuildList()
{
    Rows.clear();
    for (const QString& d : DriveRows::EnumLocalDrives())
        Rows.append(DriveRows::MakeRow(d, ShowVolumeInformation));
    // The band counts are cumulative row bounds, each taken after its band is appended.
    nLocal = count();
    for (const QString& d : DriveRows::EnumRemoteDrives(DrillDepth))
        Rows.append(DriveRows::MakeRow(d, ShowVolumeInformation));
    nRemote = count();
    for (const QString& d : std::as_const(ManualDrives))
        Rows.append(DriveRows::MakeRow(d, ShowVolumeInformation));
    nBrowse = count();
    DriveRow browse;
    // The browse row lies at nBrowse, past the bound used by FindRow and AddDrive, so they never
    // match it.
    browse.drive = QStringLiteral("*");
    browse.type = dtRemote;
    Rows.append(browse);
}

int TDriveRows::FindRow(const QString& Drive) const
{
    // A case-insensitive match among the drive rows; without one it falls back to the "C:" row,
    // else -1.
    for (int i = 0; i < nBrowse; ++i)
        if (Rows.at(i).drive.compare(Drive, Qt::CaseInsensitive) == 0)
            return i;
    for (int i = 0; i < nBrowse; ++i)
        if (Rows.at(i).drive.compare(QLatin1StringView("C:"), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TDriveRows::AddDrive(const QString& Drive)
{
    if (!DriveRows::IsValidDrive(Drive))
        return -1;
    DriveRow row;
    int existing = -1;
    for (int i = 0; i < nBrowse && existing < 0; ++i)
        if (Rows.at(i).drive.compare(Drive, Qt::CaseInsensitive) == 0)
            existing = i;
    // An existing row is reused, so the drive is not probed again.
    row = existing >= 0 ? Rows.at(existing) : DriveRows::MakeRow(Drive, ShowVolumeInformation);
    // A drive already in the manual list is moved to the front: its old row at nRemote + j is
    // removed first.
    for (qsizetype j = 0; j < ManualDrives.size(); ++j) {
        if (ManualDrives.at(j).compare(Drive, Qt::CaseInsensitive) == 0) {
            ManualDrives.removeAt(j);
            Rows.removeAt(nRemote + j);
            break;
        }
    }
    row.drive = AsciiUpper(Drive);
    row.text = Drive;
    ManualDrives.prepend(row.drive);
    // The newest manual drive takes the first manual row, index nRemote, which is returned.
    Rows.insert(nRemote, row);
    // The list is cut to ByHandCount entries, at least one, from the oldest end; with ByHandCount
    // 3 and four entries, the row at nRemote + 3 goes.
    while (ManualDrives.size() > qMax(ByHandCount, 1)) {
        ManualDrives.removeLast();
        Rows.removeAt(nRemote + ManualDrives.size());
    }
    // nBrowse is recomputed from the list length, which moves the browse row's bound.
    nBrowse = nRemote + static_cast<int>(ManualDrives.size());
    return nRemote;
}

void TDriveRows::RemoveManualDrives()
{
    // Removing from the end down keeps the remaining indexes valid; the browse row after nBrowse
    // stays.
    for (int i = nBrowse - 1; i >= nRemote; --i)
        Rows.removeAt(i);
    ManualDrives.clear();
    nBrowse = nRemote;
}

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The rows of a drive picker, without any widget: the local drive letters, the network shares,
// the drives added by hand (remembered in the settings file's "Drive Lists" section) and the
// browse row, always the last. Both forms of the picker (TDriveList, TDriveCombo) keep one and
// show its rows; the express setup and the batch editor reach it through them.

// The picture of a row: the Windows drive type codes, stored with each row.
enum DriveTypeCode : int
{
    dtUnknown = 0,
    dtNoRootDir = 1,
    dtRemovable = 2,
    dtFixed = 3,
    dtRemote = 4,
    dtCdRom = 5,
    dtRamDisk = 6,
};

struct DriveRow
{
    QString drive; // "C:", "\\NAS\SHARE"; "*" for the browse row
    int type = dtRemote;
    QString label;  // "[name]" or empty
    QString system; // the file system's name, or empty
    // A volume that is known but not mounted now (an unplugged disk): never an empty drive.
    bool notReady = false;
    QString text; // the item text as given (AddDrive keeps the caller's spelling)
};

namespace DriveRows {

// The drive table's letters, "A:" to "Z:" in this order.
QStringList EnumLocalDrives();
// With `DrillDepth` above 0: the shares of the drive table in its order (those of Drives.ini
// and the network file systems mounted now). Nothing with depth 0.
QStringList EnumRemoteDrives(int DrillDepth);

// The row of a drive: its type code (a letter's from the file system that holds it, 2 for a
// letter without a drive, 4 for every share) and, with `ShowVolumeInformation` and only for a
// drive that answers in time, "[label]" and the file system.
DriveRow MakeRow(const QString& Drive, bool ShowVolumeInformation);

// A drive letter with colon ("c:" too), or "\\" followed by a computer and, from the fourth
// character on, a backslash: a share, or a folder inside one.
bool IsValidDrive(const QString& Drive);

// The drives added by hand under `Prefix` in `Section` of the settings file `IniFileName`
// (keys Prefix + "Count", Prefix + "1" ...). A failure reads what it got and writes as far as
// it got; keys above the count are left in the file.
QStringList ReadIni(const QString& IniFileName, const QString& Section, const QString& Prefix);
void WriteIni(const QString& IniFileName, const QString& Section, const QString& Prefix, const QStringList& Drives);

} // namespace DriveRows

// The rows and their blocks: 0 .. nLocal-1 local drives, nLocal .. nRemote-1 network shares,
// nRemote .. nBrowse-1 drives added by hand (ManualDrives, newest first), nBrowse the browse
// row, always the last.
class TDriveRows
{
public:
    QList<DriveRow> Rows;
    QStringList ManualDrives;
    int nLocal = 0;
    int nRemote = 0;
    int nBrowse = 0;
    int ByHandCount = 5;
    bool ShowVolumeInformation = false;
    int DrillDepth = 0;

    // Builds every row from the drive table and `ManualDrives`.
    void BuildList();
    // The first row of `Drive` (without regard to case), else the row of "C:", else -1.
    int FindRow(const QString& Drive) const;
    // Adds a drive by hand, newest first, keeping at most `ByHandCount`; returns the new row,
    // or -1 for a string that is no drive (nothing changes).
    int AddDrive(const QString& Drive);
    // Removes every drive added by hand.
    void RemoveManualDrives();

    bool IsBrowseRow(int Row) const { return Row == nBrowse; }
    int count() const { return static_cast<int>(Rows.size()); }
};

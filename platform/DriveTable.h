#pragma once

#include <QList>
#include <QString>

// The drive table: maps the program's Windows drive strings ("C:", "\\NAS\BACKUP") to host
// folders and back. "C:" is the host root "/" unless Drives.ini says otherwise. One instance,
// `DriveTable::instance()`, loaded at start-up from the settings folder.
struct DriveEntry
{
    QString drive;      // "D:" or "\\NAS\BACKUP", as written (matched without regard to case)
    QString hostRoot;   // absolute host folder, no trailing slash ("/" only for the root)
    QString label;      // volume label given in Drives.ini, may be empty
    bool volume = false; // ready only while hostRoot is a mount point
    bool automatic = false; // found among the mounted volumes, not written by the user
    QString uuid;       // file-system UUID of an automatic volume
};

class DriveTable
{
public:
    static DriveTable& instance();

    // Reads Drives.ini from `settingsFolder` (host path), adds the mounted volumes under
    // /media, /run/media and /mnt with their remembered or first free letters, and writes
    // newly given letters back. Without a call the table holds "C:" -> "/" alone.
    void load(const QString& settingsFolder);
    // Replaces the table (tests). "C:" -> "/" is added when `entries` has no "C:".
    void setEntries(const QList<DriveEntry>& entries);
    QList<DriveEntry> entries() const;

    // The entry of a drive string, or nullptr when it is not mapped.
    const DriveEntry* find(const QString& drive) const;

    // Translates a Windows path ("D:\a\b.txt", "\\NAS\SHARE\x") into a host path, lexically:
    // "\" separates, "." and ".." are resolved without climbing above the drive's root, one
    // trailing "." of the last component is dropped. Returns 0, InvalidDrive (15) for an
    // unmapped drive, or InvalidName (123) for a path that is no Windows path.
    [[nodiscard]] quint32 toHost(const QString& winPath, QString& hostPath) const;
    // The Windows form of an absolute host path; the longest mapped host root wins.
    // Empty when no drive covers it.
    QString toWindows(const QString& hostPath) const;

    // Where an exact lookup failed: replaces each component of `hostPath` that does not exist
    // by the unique existing name that equals it without regard to case. With `keepLast` the
    // last component is left as it is (for creating it). Returns false when some component
    // has no unique match. Directory listings are cached per folder; `forget` drops the cache.
    bool matchCase(QString& hostPath, bool keepLast) const;
    void forget();

    // Whether the drive can be used now: mapped, its folder reachable within `timeoutMs`
    // (a dead network mount must not hang the program), and for a "volume" entry mounted.
    bool isReady(const QString& drive, int timeoutMs = 5000) const;
    // The entry's label, else the file system's label, else empty.
    QString label(const QString& drive) const;

private:
    DriveTable();
    struct Private;
    Private* d;
};

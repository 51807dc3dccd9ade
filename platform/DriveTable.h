#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The drive table: maps the program's Windows drive strings ("C:", "\\NAS\BACKUP") to host
// folders and back. "C:" is the host root "/" unless Drives.ini says otherwise. One instance,
// `DriveTable::instance()`, loaded at start-up from the settings folder.
//
// Drives.ini (UTF-8, in the settings folder) holds one drive a line, fields separated by "|"
// and trimmed of surrounding blanks:
//     drive | host folder [| volume label [| flags]]
//     E: | /srv/data
//     F: | /mnt/backup | Backup | volume
//     \\NAS\MUSIC | /srv/music
//     G: | /media/ann/STICK | | volume uuid=1234-ABCD
// The drive is a letter with colon or "\\server\share". The host folder is absolute, without
// ".." components (a folder whose name has "|" or surrounding blanks cannot be written). Flags, separated
// by blanks: "volume" (ready only while the folder is a mount point) and "uuid=<file-system
// UUID>", which marks the letter given to a mounted disk: the drive maps to wherever that file
// system is mounted now under /media, /run/media or /mnt, and is absent from the table while it
// is not mounted (the line keeps the letter reserved). Blank lines, lines beginning with "#"
// and malformed lines are ignored (and kept as they are when the file is rewritten); of two
// lines for the same drive the first holds.
struct DriveEntry
{
    QString drive;          // "D:" or "\\NAS\BACKUP", as written (matched without regard to case)
    QString hostRoot;       // absolute host folder, no trailing slash ("/" only for the root)
    QString label;          // volume label given in Drives.ini, may be empty
    bool volume = false;    // ready only while hostRoot is a mount point
    bool automatic = false; // found among the mounted volumes, not written by the user
    QString uuid;           // file-system UUID of an automatic volume
};

class DriveTable
{
public:
    static DriveTable& instance();

    // Where the table learns about the system; tests point these at fakes.
    static QString defaultGvfsFolder();
    struct SystemPaths
    {
        QString mountInfo = QStringLiteral("/proc/self/mountinfo");
        QString byUuid = QStringLiteral("/dev/disk/by-uuid");
        QString byLabel = QStringLiteral("/dev/disk/by-label");
        QStringList volumeParents{QStringLiteral("/media"), QStringLiteral("/run/media"), QStringLiteral("/mnt")};
        // The desktop's virtual file system ($XDG_RUNTIME_DIR/gvfs); empty: none.
        QString gvfs = defaultGvfsFolder();
    };
    void setSystemPaths(const SystemPaths& paths);
    SystemPaths systemPaths() const;

    // Reads Drives.ini from `settingsFolder` (host path), adds the mounted volumes under
    // /media, /run/media and /mnt with their remembered or first free letters (D: to Z:; a
    // volume needs a file-system UUID to get one), and the network mounts as shares unless a
    // line maps them: CIFS "//server/share" as "\\server\share", NFS and sshfs "server:/a/b"
    // as "\\server\b", and the desktop's SMB shares under `gvfs` as "\\server\share". Newly given letters and new mount
    // folders are written back, atomically. Without a call the table holds "C:" -> "/" alone. `load` and `setEntries`
    // are for start-up: they invalidate what `find` returned.
    // The report says what was wrong with Drives.ini: a file that is there but could not be read
    // (not a regular file, too large, no permission; it is then never rewritten) and the lines
    // that are neither entries, comments nor blank.
    struct LoadReport
    {
        quint32 error = 0;    // the code of the failed read; 0 when read or missing
        QList<int> badLines;  // numbers from 1
        QStringList badTexts; // the same lines as they stand
    };
    LoadReport load(const QString& settingsFolder);
    // Replaces the table (tests). "C:" -> "/" is added when `entries` has no "C:".
    void setEntries(const QList<DriveEntry>& entries);
    QList<DriveEntry> entries() const;
    // Counts the changes of the table (load, setEntries): a conversion made by toHost stands
    // while it is the same.
    quint64 generation() const;

    // The entry of a drive string, or nullptr when it is not mapped.
    const DriveEntry* find(const QString& drive) const;

    // Translates a Windows path ("D:\a\b.txt", "\\NAS\SHARE\x") into a host path, lexically:
    // "\" separates, "." and ".." are resolved without climbing above the drive's root, one
    // trailing "." of the last component is dropped. "/" counts as a separator as it does on
    // Windows; a drive without folder ("D:") names its root. The result has no trailing "/"
    // except the root "/". Returns 0, InvalidDrive (15) for an unmapped drive, or InvalidName
    // (123) for a path that is no Windows path: no drive, a drive-relative "D:x", a name with
    // ':', '*', '?', '"', '<', '>', '|' or a control character, a last name of dots only.
    // On an error `hostPath` is cleared.
    [[nodiscard]] quint32 toHost(const QString& winPath, QString& hostPath) const;
    // The Windows form of an absolute host path; the longest mapped host root wins.
    // Empty when no drive covers it, for a relative path and for a name with a "\"
    // (which a Windows name cannot carry).
    QString toWindows(const QString& hostPath) const;

    // Where an exact lookup failed: replaces each component of `hostPath` that does not exist
    // by the unique existing name that equals it without regard to case. With `keepLast` the
    // last component is left as it is (for creating it). Returns false when some component
    // has no unique match. Only components below the drive's root are matched, and only those
    // below the deepest folder that exists as it is. Directory listings are cached per folder
    // and checked with one stat per folder and call (read again when the folder changed);
    // `forget` drops the cache.
    bool matchCase(QString& hostPath, bool keepLast) const;
    void forget();

    // Whether the drive can be used now: mapped, its folder reachable within `timeoutMs`
    // (a dead network mount must not hang the program; the probe is then abandoned), and for
    // a "volume" entry a mount point: its device differs from its parent's folder, or it is
    // the host root, or the mountinfo lists it (a bind mount). An unmounted mount point is
    // not an empty drive.
    bool isReady(const QString& drive, int timeoutMs = 5000) const;
    // Whether the host folder `hostFolder` is a folder that answers within `timeoutMs` (for a
    // folder on a network file system, before it is listed).
    static bool answers(const QString& hostFolder, int timeoutMs);
    // Tests: `hook` runs on the probe's own thread of `isReady` and `answers` just before the
    // probe looks at the host folder; a hook that waits stands for a mount that does not
    // answer. An empty hook removes it.
    static void setProbeHook(std::function<void(const QString& hostFolder)> hook);
    // The entry's label, else the file system's label, else empty.
    QString label(const QString& drive) const;

private:
    DriveTable();
    struct Private;
    Private* d;
};

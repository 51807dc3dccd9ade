/*
 * Classifies a drive table entry as a Windows drive kind. kindOf picks the deepest mount point
 * that covers the entry's host root and judges by that mount's file system type. A share name,
 * starting with two backslashes, is remote without any lookup, and a volume entry whose root is
 * not itself a mount point is Absent.
 */
#include "platform/DriveKinds.h"

namespace DriveKinds {

namespace {

bool isUnder(const QString& path, const QString& mountPoint)
{
    // "/" covers every absolute path; any other mount point must equal the path or be followed by
    // "/", so "/mnt/a" is not under "/mnt/ab".
    if (mountPoint == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path == mountPoint || (path.startsWith(mountPoint) && path.at(mountPoint.size()) == QLatin1Char('/'));
}

bool isNetworkType(const QString& fs)
{
    // Exact type names only; other FUSE types count as local.
    static const char* const types[] = {"cifs", "smb3",      "smbfs",       "nfs",         "nfs4",
                                        "afs",  "ncpfs",     "9p",          "davfs",       "fuse.sshfs",
                                        "ceph", "glusterfs", "fuse.davfs2", "fuse.rclone", "fuse.gvfsd-fuse"};
    for (const char* t : types)
        if (fs == QLatin1String(t))
            return true;
    return false;
}

} // namespace

QList<MountPoint> currentMounts()
{
    return MountInfo::read(DriveTable::instance().systemPaths().mountInfo);
}

// For the host root "/media/u/disk" with mounts "/" (ext4) and "/media/u/disk" (vfat), the longer
// one holds the entry, and vfat gives Removable or Fixed by `automatic`. With no covering mount
// the type is empty, which also ends at Removable or Fixed.
Kind kindOf(const DriveEntry& entry, const QList<MountPoint>& mounts)
{
    if (entry.drive.startsWith(QLatin1String("\\\\")))
        return Kind::Remote;
    const MountPoint* holder = nullptr;
    bool mountedHere = false;
    for (const MountPoint& m : mounts) {
        if (!isUnder(entry.hostRoot, m.mountPoint))
            continue;
        // Of equal mount points the later one covers the earlier.
        if (!holder || m.mountPoint.size() >= holder->mountPoint.size())
            holder = &m;
        if (m.mountPoint == entry.hostRoot)
            mountedHere = true;
    }
    if (entry.volume && !mountedHere)
        return Kind::Absent;
    const QString fs = holder ? holder->fsType : QString();
    if (isNetworkType(fs))
        return Kind::Remote;
    if (fs == QLatin1String("iso9660") || fs == QLatin1String("udf"))
        return Kind::CdRom;
    if (fs == QLatin1String("tmpfs") || fs == QLatin1String("ramfs"))
        return Kind::RamDisk;
    return entry.automatic ? Kind::Removable : Kind::Fixed;
}

} // namespace DriveKinds

#pragma once

#include <QHash>
#include <QList>
#include <QString>

// What the kernel says is mounted, and the udev links that name block devices, for the drive
// table. The file locations are parameters so that tests can give fakes.
struct MountPoint
{
    QString mountPoint; // host folder, octal escapes of the kernel decoded
    QString source;     // "/dev/sdb1", "//server/share", ...
    QString fsType;
    QString device; // "major:minor" of the file system
    QString root;   // the folder of that file system seen at the mount point ("/" unless a bind mount)
};

namespace MountInfo {

// The mounts listed in a mountinfo file (/proc/self/mountinfo format), in its order.
// Malformed lines are skipped; an unreadable file gives an empty list.
QList<MountPoint> read(const QString& mountInfoPath);

// The links of a folder like /dev/disk/by-uuid or /dev/disk/by-label: the canonical path of
// each link's target mapped to the link's name, udev's "\xHH" escapes decoded.
QHash<QString, QString> diskLinks(const QString& folder);

// The canonical form of an existing host path (links resolved), else empty.
QString canonical(const QString& hostPath);

// Whether the host folder `inner` is the folder `outer` or lies below it, whatever paths name
// the two: both are taken where their file systems hold them (device and path from the file
// system's own root, by the mounts of `mountInfoPath`), so a bind mount or a second mount of
// one file system counts as the folder it shows, and a file system mounted below `outer` as
// part of it. Both paths are clean and canonical (links resolved). `relative` receives inner's
// path below outer ("a/b", empty when they are one). False when the mounts cannot be read.
bool within(const QString& inner, const QString& outer, QString* relative = nullptr,
            const QString& mountInfoPath = QStringLiteral("/proc/self/mountinfo"));

} // namespace MountInfo

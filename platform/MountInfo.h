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

} // namespace MountInfo

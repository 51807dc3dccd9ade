#pragma once

#include "platform/DriveTable.h"
#include "platform/MountInfo.h"

#include <QList>

// The Windows drive type of a mapped drive, as the drive variables count them (fixed,
// removable, network, CD-ROM, RAM disk), judged from the file system that holds the drive's
// folder. Reads the mount table only: nothing here can hang on a dead network mount.
namespace DriveKinds {

enum class Kind
{
    Absent, // an unmounted volume: Windows would show no drive letter for it
    Fixed,
    Removable, // a volume mounted by the desktop (an automatic entry of the drive table)
    Remote,    // a share, or a folder on a network file system
    CdRom,     // iso9660 or udf
    RamDisk,   // tmpfs or ramfs
};

// The mounts of this process now, from the drive table's mount table; empty when it cannot be
// read.
QList<MountPoint> currentMounts();

Kind kindOf(const DriveEntry& entry, const QList<MountPoint>& mounts);

} // namespace DriveKinds

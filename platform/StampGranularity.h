#pragma once

#include <QtGlobal>

#include <array>

// How finely file systems keep last-write stamps, in 100 ns units: a save within that span of the
// stamp an earlier look saw may leave the stamp as it was.
namespace FileSystemFacts {

// How a file system keeps last-write stamps: how finely (`granularity`), and whether its saves may
// be stamped by a clock other than this machine's (`ownClock`). Such a file system is not taken to
// keep a change time of its own either (FAT and exFAT keep none; a user-space file system may give
// the last-write stamp in its place), so a write that sets an old stamp may leave no trace there.
struct StampKeeping
{
    quint64 granularity = 0;
    bool ownClock = false;

    // The stamps a file of this file system may hold once it is set to `time`: a granularity of a
    // second or more cuts the stamp to a granule, down or (some disks) up; a finer one keeps it.
    std::array<quint64, 2> held(quint64 time) const;
};

// FAT keeps 2 s; exFAT, ext2 to ext4 (small inodes keep whole seconds) and overlays 1 s; file
// systems that keep finer stamps take them from the kernel's clock tick, 10 ms at the most; any
// other type (a user-space or network file system, or one not known) counts as 2 s. FAT, exFAT (a
// stick another computer writes), user-space, network and unknown file systems may stamp by a
// clock of their own; a local file system of this kernel (ext2 to ext4, xfs, btrfs, tmpfs and the
// like, an overlay of them) stamps by this machine's clock, so a granule of its stamps closes by
// that clock.
StampKeeping stampKeepingOf(quint64 statfsType);
// The same of the file system on `device`, as FolderIdentity's describe found its type.
StampKeeping stampKeeping(quint64 device);
// The span for the stamp `time` (a Windows file time) that a file system of span `granularity`
// holds: a stamp with a part below the second was kept so by its file system (ext4 with large
// inodes, exFAT's own driver, a network share), whose saves take the kernel's clock tick, 10 ms at
// the most; a stamp of whole seconds keeps the span of the file system's type.
quint64 stampSpan(quint64 granularity, quint64 time);
// For tests: every file system is of a type that keeps stamps this finely (0: the host's answer
// again). Stamps with a part below the second still take the clock's tick, as on such a disk; a
// span of a second or more is taken for a disk that may stamp by a clock of its own.
void setStampGranularityForTests(quint64 units);
// For tests: the file system on `device` alone keeps stamps this finely, before the answer above
// (0: no device is set apart). A test gives one folder a device of its own through the fault seam
// (Faults::alterFolderIdentity), so that two sides on one disk keep stamps as two disks would.
void setDeviceStampGranularityForTests(quint64 device, quint64 units);

} // namespace FileSystemFacts

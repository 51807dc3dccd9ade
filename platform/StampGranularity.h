#pragma once

#include <QtGlobal>

// How finely file systems keep last-write stamps, in 100 ns units: a save within that span of the
// stamp an earlier look saw may leave the stamp as it was.
namespace FileSystemFacts {

// FAT keeps 2 s; exFAT, ext2 to ext4 (small inodes keep whole seconds) and overlays 1 s; file
// systems that keep finer stamps take them from the kernel's clock tick, 10 ms at the most; any
// other type (a user-space or network file system, or one not known) counts as 2 s.
quint64 stampGranularityOf(quint64 statfsType);
// The span of the file system on `device`, as FolderIdentity's describe found its type.
quint64 stampGranularity(quint64 device);
// Whether saves on the file system on `device` may be stamped by a clock other than this
// machine's: FAT and exFAT (a stick another computer writes), user-space and network file systems,
// and any type not known. A local file system of this kernel (ext2 to ext4, xfs, btrfs, tmpfs and
// the like, an overlay of them) stamps by this machine's clock, so a granule of its stamps closes
// by that clock.
bool mayStampByOwnClock(quint64 device);
// The same for a file system of type `statfsType`.
bool mayStampByOwnClockOf(quint64 statfsType);
// The span for the stamp `time` (a Windows file time) that a file system of span `granularity`
// holds: a stamp with a part below the second was kept so by its file system (ext4 with large
// inodes, exFAT's own driver, a network share), whose saves take the kernel's clock tick, 10 ms at
// the most; a stamp of whole seconds keeps the span of the file system's type.
quint64 stampSpan(quint64 granularity, quint64 time);
// For tests: every file system is of a type that keeps stamps this finely (0: the host's answer
// again). Stamps with a part below the second still take the clock's tick, as on such a disk; a
// span of a second or more is taken for a disk that may stamp by a clock of its own.
void setStampGranularityForTests(quint64 units);

} // namespace FileSystemFacts

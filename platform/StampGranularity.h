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
// The span for the stamp `time` (a Windows file time) that a file system of span `granularity`
// holds: a stamp with a part below the second was kept so by its file system (ext4 with large
// inodes, exFAT's own driver, a network share), whose saves take the kernel's clock tick, 10 ms at
// the most; a stamp of whole seconds keeps the span of the file system's type.
quint64 stampSpan(quint64 granularity, quint64 time);
// For tests: every file system is of a type that keeps stamps this finely (0: the host's answer
// again). Stamps with a part below the second still take the clock's tick, as on such a disk.
void setStampGranularityForTests(quint64 units);

} // namespace FileSystemFacts

#pragma once

#include <QString>
#include <QStringList>

class QProcess;

// Disks that the tests of the real program mount for its runs alone: an image on a loop device,
// mounted in a mount namespace of a holder process that the runs enter. Root only; every helper
// answers "no" where the machine cannot (no root, no loop devices, no driver).
namespace DiskMounts {

// A disk image attached to a loop device (losetup) while the object lives; `node` is empty
// when none could be had (no root, no loop devices, no losetup).
struct LoopDisk
{
    QString node;
    explicit LoopDisk(const QString& image);
    ~LoopDisk() { detach(); }
    LoopDisk(const LoopDisk&) = delete;
    LoopDisk& operator=(const LoopDisk&) = delete;
    void detach();
    // Puts another image on the same device node, as another disk plugged into the same slot.
    bool swap(const QString& image);
};

// Makes a disk image of `megabytes` with `mkfs` and its arguments; false where it cannot.
bool makeImage(const QString& image, int megabytes, const QString& mkfs, const QStringList& arguments);

// Starts `holder` in a mount namespace of its own, where it runs the shell command `mount`
// and then waits until its standard input closes, when it runs `unmount`. True once the
// mount is made.
bool holdMount(QProcess& holder, const QString& mount, const QString& unmount);

// Mounts the exFAT file system on the block device `node` on `mountPoint` in the namespace of
// `holder` (holdMount): through the kernel's driver, else exfat-fuse. With `clockOffset` (in
// seconds) through exfat-fuse alone, whose clock is then that far off this machine's (libfaketime):
// the disk stamps its files as a network disk with a clock set wrong does.
bool holdExfat(QProcess& holder, const QString& node, const QString& mountPoint, qint64 clockOffset = 0);

// Makes `program`, before it starts, enter the mount namespace of the process `pid`.
void enterMountsOf(QProcess& program, qint64 pid);

// A path as the process `pid` sees it, from outside its mount namespace.
QString seenBy(qint64 pid, const QString& hostPath);

} // namespace DiskMounts

#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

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

// A mount namespace of its own, held by a waiting process while the object lives: the tests
// mount disks in it for the program's runs alone, which enter it (enter). Every command runs in it
// as a program with its arguments, never through a shell. What `mount` mounted is unmounted at the
// end, the latest first.
class MountHolder
{
public:
    MountHolder();
    ~MountHolder();
    MountHolder(const MountHolder&) = delete;
    MountHolder& operator=(const MountHolder&) = delete;

    // Whether the namespace is held (root only).
    bool held() const;
    qint64 pid() const;
    // Runs `program` with `arguments` in the namespace: whether it ended with status 0. Its output
    // goes nowhere (a daemon it leaves, such as a user-space file system, holds no pipe of ours).
    bool run(const QString& program, const QStringList& arguments,
             const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) const;
    // Runs the mounting `program` with `arguments`, which mounts a file system on `mountPoint`;
    // unmounted at the end.
    bool mount(const QString& mountPoint, const QString& program, const QStringList& arguments,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    // Makes `program`, before it starts, enter the namespace.
    void enter(QProcess& program) const;
    // A path as the namespace sees it, from outside.
    QString seen(const QString& hostPath) const;

private:
    std::unique_ptr<QProcess> m_holder;
    QStringList m_mounted;
};

// Sets `environment` for a program whose clock is `clockOffset` seconds off this machine's
// (libfaketime, preloaded): its clock alone, not the stamps it reads or the timers it waits on.
// False where libfaketime is not installed.
bool offsetClock(QProcessEnvironment& environment, qint64 clockOffset);

// Mounts the exFAT file system on the block device `node` on `mountPoint` in `holder`: through
// the kernel's driver, else exfat-fuse. With `clockOffset` (in seconds) through exfat-fuse alone,
// whose clock is then that far off this machine's (libfaketime): the disk stamps its files as a
// network disk with a clock set wrong does.
bool holdExfat(MountHolder& holder, const QString& node, const QString& mountPoint, qint64 clockOffset = 0);

} // namespace DiskMounts

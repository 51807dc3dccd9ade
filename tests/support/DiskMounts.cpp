/*
 * Helpers for tests that need real disks: a loop device over an image file, an image made by a
 * mkfs program, and a holder process whose private mount namespace the mounts go into. run and
 * mount start each command inside the holder, and seen reaches its files from outside. The
 * destructor unmounts and then lets the holder end. offsetClock builds the preloaded clock that
 * holdExfat gives exfat-fuse.
 */
#include "support/DiskMounts.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// The thread-safe library of libfaketime, empty where it is not installed.
QString fakeTimeLibrary()
{
    // Each folder under /usr/lib is tried in the listing's order, and the first that holds
    // faketime/libfaketimeMT.so.1 wins.
    const QDir lib(QStringLiteral("/usr/lib"));
    for (const QString& folder : lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString library = lib.filePath(folder + QStringLiteral("/faketime/libfaketimeMT.so.1"));
        if (QFile::exists(library))
            return library;
    }
    return QString();
}

// Makes `program`, before it starts, enter the mount namespace of the process `pid`.
void enterMountsOf(QProcess& program, qint64 pid)
{
    // The path is built in the parent and captured. The lambda runs in the child between fork and
    // exec, so exit status 125 means the program never ran, rather than running among the host's
    // mounts.
    program.setChildProcessModifier([ns = QStringLiteral("/proc/%1/ns/mnt").arg(pid).toStdString()] {
        const int fd = ::open(ns.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::setns(fd, CLONE_NEWNS) != 0)
            ::_exit(125);
    });
}

} // namespace

namespace DiskMounts {

LoopDisk::LoopDisk(const QString& image)
{
    QProcess losetup;
    losetup.start(QStringLiteral("losetup"), {QStringLiteral("--find"), QStringLiteral("--show"), image});
    // The answer is waited for only as root. --show prints the node that losetup chose, such as
    // /dev/loop3; otherwise node stays empty.
    if (::geteuid() == 0 && losetup.waitForFinished() && losetup.exitStatus() == QProcess::NormalExit &&
        losetup.exitCode() == 0)
        node = QString::fromUtf8(losetup.readAllStandardOutput()).trimmed();
}

void LoopDisk::detach()
{
    if (!node.isEmpty())
        QProcess::execute(QStringLiteral("losetup"), {QStringLiteral("-d"), node});
}

bool LoopDisk::swap(const QString& image)
{
    detach();
    // Detaching leaves node set, so losetup with the node before the image attaches the new image
    // to that same device.
    return QProcess::execute(QStringLiteral("losetup"), {node, image}) == 0;
}

bool makeImage(const QString& image, int megabytes, const QString& mkfs, const QStringList& arguments)
{
    QFile file(image);
    // The size is cast before the shift so it cannot overflow int: 64 megabytes become 67108864
    // bytes.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !file.resize(qint64(megabytes) << 20))
        return false;
    file.close();
    QProcess make;
    make.setProcessChannelMode(QProcess::MergedChannels);
    make.start(mkfs, arguments + QStringList{image});
    return make.waitForFinished() && make.exitStatus() == QProcess::NormalExit && make.exitCode() == 0;
}

MountHolder::MountHolder() : m_holder(std::make_unique<QProcess>())
{
    // Without root the process never starts, so held is false and pid is 0.
    if (::geteuid() != 0)
        return;
    m_holder->setChildProcessModifier([] {
        // Recursive private propagation keeps mounts made in the new namespace out of the host's.
        // If either step fails, the child ends with 125.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(125);
    });
    // It waits for the end of its standard input.
    m_holder->start(QStringLiteral("cat"), {});
    if (!m_holder->waitForStarted())
        m_holder.reset();
}

MountHolder::~MountHolder()
{
    if (!m_holder)
        return;
    // Latest first, so a mount made on top of an earlier one comes off before it.
    for (auto it = m_mounted.crbegin(); it != m_mounted.crend(); ++it)
        (void)run(QStringLiteral("umount"), {*it});
    m_holder->closeWriteChannel();
    m_holder->waitForFinished();
}

bool MountHolder::held() const
{
    return m_holder && m_holder->state() == QProcess::Running;
}

qint64 MountHolder::pid() const
{
    return m_holder ? m_holder->processId() : 0;
}

bool MountHolder::run(const QString& program, const QStringList& arguments,
                      const QProcessEnvironment& environment) const
{
    if (!held())
        return false;
    QProcess process;
    enter(process);
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    // A command still running after a minute counts as a failure.
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool MountHolder::mount(const QString& mountPoint, const QString& program, const QStringList& arguments,
                        const QProcessEnvironment& environment)
{
    if (!run(program, arguments, environment))
        return false;
    // Only a successful mount is recorded for the destructor to unmount.
    m_mounted << mountPoint;
    return true;
}

void MountHolder::enter(QProcess& program) const
{
    enterMountsOf(program, pid());
}

QString MountHolder::seen(const QString& hostPath) const
{
    // For example, pid 4242 and /mnt/x give /proc/4242/root/mnt/x.
    return QStringLiteral("/proc/%1/root").arg(pid()) + hostPath;
}

bool holdExfat(MountHolder& holder, const QString& node, const QString& mountPoint, qint64 clockOffset)
{
    const QString fuse = QStringLiteral("mount.exfat-fuse");
    // The kernel's driver is tried first, and exfat-fuse only if that mount fails.
    if (clockOffset == 0)
        return holder.mount(mountPoint, QStringLiteral("mount"),
                            {QStringLiteral("-t"), QStringLiteral("exfat"), node, mountPoint}) ||
               holder.mount(mountPoint, fuse, {node, mountPoint});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The shifted clock lives in a user-space program's environment, so only exfat-fuse can take
    // it.
    return offsetClock(env, clockOffset) && holder.mount(mountPoint, fuse, {node, mountPoint}, env);
}

bool offsetClock(QProcessEnvironment& environment, qint64 clockOffset)
{
    const QString library = fakeTimeLibrary();
    if (library.isEmpty())
        return false;
    environment.insert(QStringLiteral("LD_PRELOAD"), library);
    // A positive offset gets a plus sign: 300 gives "+300", and -300 gives "-300".
    environment.insert(QStringLiteral("FAKETIME"),
                       (clockOffset > 0 ? QStringLiteral("+") : QString()) + QString::number(clockOffset));
    environment.insert(QStringLiteral("DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
    environment.insert(QStringLiteral("NO_FAKE_STAT"), QStringLiteral("1"));
    return true;
}

} // namespace DiskMounts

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
    const QDir lib(QStringLiteral("/usr/lib"));
    for (const QString& folder : lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString library = lib.filePath(folder + QStringLiteral("/faketime/libfaketimeMT.so.1"));
        if (QFile::exists(library))
            return library;
    }
    return QString();
}

} // namespace

namespace DiskMounts {

LoopDisk::LoopDisk(const QString& image)
{
    QProcess losetup;
    losetup.start(QStringLiteral("losetup"), {QStringLiteral("--find"), QStringLiteral("--show"), image});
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
    return QProcess::execute(QStringLiteral("losetup"), {node, image}) == 0;
}

bool makeImage(const QString& image, int megabytes, const QString& mkfs, const QStringList& arguments)
{
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !file.resize(qint64(megabytes) << 20))
        return false;
    file.close();
    QProcess make;
    make.setProcessChannelMode(QProcess::MergedChannels);
    make.start(mkfs, arguments + QStringList{image});
    return make.waitForFinished() && make.exitStatus() == QProcess::NormalExit && make.exitCode() == 0;
}

bool holdMount(QProcess& holder, const QString& mount, const QString& unmount)
{
    holder.setChildProcessModifier([] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(125);
    });
    holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    holder.start(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"), mount + QStringLiteral(" && echo ready && read line; ") + unmount});
    return holder.waitForStarted() && holder.waitForReadyRead(30000) &&
           holder.readAllStandardOutput().startsWith("ready");
}

bool holdExfat(QProcess& holder, const QString& node, const QString& mountPoint, qint64 clockOffset)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DEV"), node);
    env.insert(QStringLiteral("DIR"), mountPoint);
    QString mount = QStringLiteral("{ mount -t exfat \"$DEV\" \"$DIR\" 2>/dev/null || "
                                   "mount.exfat-fuse \"$DEV\" \"$DIR\" >/dev/null; }");
    if (clockOffset != 0) {
        const QString library = fakeTimeLibrary();
        if (library.isEmpty())
            return false;
        env.insert(QStringLiteral("FAKELIB"), library);
        env.insert(QStringLiteral("OFFSET"),
                   (clockOffset > 0 ? QStringLiteral("+") : QString()) + QString::number(clockOffset));
        mount = QStringLiteral("LD_PRELOAD=\"$FAKELIB\" FAKETIME=\"$OFFSET\" DONT_FAKE_MONOTONIC=1 "
                               "mount.exfat-fuse \"$DEV\" \"$DIR\" >/dev/null");
    }
    holder.setProcessEnvironment(env);
    return holdMount(holder, mount, QStringLiteral("umount \"$DIR\""));
}

void enterMountsOf(QProcess& program, qint64 pid)
{
    program.setChildProcessModifier([ns = QStringLiteral("/proc/%1/ns/mnt").arg(pid).toStdString()] {
        const int fd = ::open(ns.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::setns(fd, CLONE_NEWNS) != 0)
            ::_exit(125);
    });
}

QString seenBy(qint64 pid, const QString& hostPath)
{
    return QStringLiteral("/proc/%1/root").arg(pid) + hostPath;
}

} // namespace DiskMounts

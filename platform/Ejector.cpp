/*
 * Ejects disks through UDisks2 on the system bus. `eject` finds the device mounted at the folder
 * in mountinfo, resolves it to a UDisks2 block object, unmounts that file system, then reads the
 * block's drive and powers it off, or else ejects its medium. `instance` returns the ejector
 * stored in an atomic pointer, else the function-local host ejector. A `FakeEjector` records the
 * folders asked for and clears the pointer when it is destroyed while installed.
 */
#include "platform/Ejector.h"

#include "platform/MountInfo.h"
#include "platform/SystemBus.h"
#include "platform/WinError.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QVariantMap>

#include <atomic>

namespace {

const QString UDisks = QStringLiteral("org.freedesktop.UDisks2");
const QString ManagerPath = QStringLiteral("/org/freedesktop/UDisks2/Manager");

// Not owned. Atomic, so that `setInstance` and `instance` may run on different threads; the
// release store and acquire load pair up.
std::atomic<Ejector*> current{nullptr};

QDBusMessage udisksCall(const QString& path, const QString& interface, const QString& method)
{
    // The short interface name gets the UDisks2 prefix, so "Filesystem" becomes
    // "org.freedesktop.UDisks2.Filesystem".
    return QDBusMessage::createMethodCall(UDisks, path, QStringLiteral("org.freedesktop.UDisks2.") + interface, method);
}

// The UDisks2 block object of a device node such as /dev/sdb1.
quint32 resolveDevice(const QString& device, QString& objectPath)
{
    QDBusMessage message = udisksCall(ManagerPath, QStringLiteral("Manager"), QStringLiteral("ResolveDevice"));
    QVariantMap query;
    query.insert(QStringLiteral("path"), device);
    // ResolveDevice takes a device specification and an empty options map.
    message << query << QVariantMap();
    QDBusMessage reply;
    if (const quint32 code = SystemBus::call(message, reply, 25000))
        return code;
    QList<QDBusObjectPath> paths;
    // The first reply argument is read as a list of object paths. An empty reply or an empty list
    // means no block object, NotReady; otherwise the first path is used.
    if (!reply.arguments().isEmpty())
        qvariant_cast<QDBusArgument>(reply.arguments().constFirst()) >> paths;
    if (paths.isEmpty())
        return WinError::NotReady;
    objectPath = paths.constFirst().path();
    return WinError::Success;
}

class UDisksEjector final : public Ejector
{
public:
    quint32 eject(const QString& hostMountPoint) override
    {
        const QString folder = MountInfo::canonical(hostMountPoint);
        QString device;
        // The last mount at a folder is the one in effect.
        for (const MountPoint& mount : MountInfo::read(QStringLiteral("/proc/self/mountinfo"))) {
            if (!folder.isEmpty() && mount.mountPoint == folder)
                device = mount.source;
        }
        // A source that is no device node, such as a network share or tmpfs, cannot be ejected and
        // also gives NotReady.
        if (!device.startsWith(QLatin1String("/dev/")))
            return WinError::NotReady;

        QString block;
        if (const quint32 code = resolveDevice(device, block))
            return code;
        QDBusMessage unmount = udisksCall(block, QStringLiteral("Filesystem"), QStringLiteral("Unmount"));
        unmount << QVariantMap();
        QDBusMessage reply;
        // The unmount comes first; if it fails, its code is returned and the drive is left
        // powered.
        if (const quint32 code = SystemBus::call(unmount, reply))
            return code;

        QVariant value;
        if (const quint32 code = SystemBus::property(UDisks, block, QStringLiteral("org.freedesktop.UDisks2.Block"),
                                                     QStringLiteral("Drive"), value))
            return code;
        const QString drive = qvariant_cast<QDBusObjectPath>(value).path();
        // A drive path of "/" or an empty one means the block has no drive object.
        if (drive.isEmpty() || drive == QLatin1String("/"))
            return WinError::Success; // unmounted; there is no drive to power off
        const QString driveInterface = QStringLiteral("org.freedesktop.UDisks2.Drive");
        QVariant canPowerOff, ejectable;
        if (const quint32 code =
                SystemBus::property(UDisks, drive, driveInterface, QStringLiteral("CanPowerOff"), canPowerOff))
            return code;
        if (const quint32 code =
                SystemBus::property(UDisks, drive, driveInterface, QStringLiteral("Ejectable"), ejectable))
            return code;
        QString method;
        // Powering off is preferred; Eject is used only for drives that cannot be powered off.
        if (canPowerOff.toBool())
            method = QStringLiteral("PowerOff");
        else if (ejectable.toBool())
            method = QStringLiteral("Eject");
        else
            return WinError::Success; // unmounted; the drive can be neither powered off nor ejected
        QDBusMessage last = udisksCall(drive, QStringLiteral("Drive"), method);
        last << QVariantMap();
        return SystemBus::call(last, reply);
    }
};

} // namespace

Ejector& Ejector::host()
{
    // Created on first use and kept for the life of the program.
    static UDisksEjector ejector;
    return ejector;
}

Ejector& Ejector::instance()
{
    Ejector* ejector = current.load(std::memory_order_acquire);
    return ejector ? *ejector : host();
}

void Ejector::setInstance(Ejector* ejector)
{
    current.store(ejector, std::memory_order_release);
}

FakeEjector::~FakeEjector()
{
    // The global is reset only when this fake is the installed one, so destroying a fake that is
    // not installed leaves another in place.
    if (&Ejector::instance() == this)
        Ejector::setInstance(nullptr);
}

quint32 FakeEjector::eject(const QString& hostMountPoint)
{
    calls.append(hostMountPoint);
    // Scripted results are used first in, first out; once they run out, `defaultResult` answers.
    return m_script.isEmpty() ? defaultResult : m_script.takeFirst();
}

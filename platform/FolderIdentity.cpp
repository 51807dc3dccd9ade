#include "platform/FolderIdentity.h"

#include "platform/DriveTable.h"
#include "platform/MountInfo.h"

#include <QByteArray>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include <blkid/blkid.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

bool FolderIdentity::sameFolder(const FolderIdentity& then, const FolderIdentity& now)
{
    if (!sameFileSystem(then, now))
        return false;
    if (then.inodesKept && now.inodesKept)
        return then.object.inode == now.object.inode;
    // Numbered anew at each mount: the path on the file system tells where both have one.
    return then.place.isEmpty() || now.place.isEmpty() || then.place == now.place;
}

bool FolderIdentity::sameFileSystem(const FolderIdentity& then, const FolderIdentity& now)
{
    if (then.object.device != now.object.device)
        return false;
    return then.fileSystem.isEmpty() || now.fileSystem.isEmpty() ||
           then.fileSystem.compare(now.fileSystem, Qt::CaseInsensitive) == 0;
}

namespace FileSystemFacts {

namespace {

// The kernel's own UUID of a file system (FS_IOC_GETFSUUID, Linux 6.10 on); older kernels
// refuse the request.
struct KernelUuid
{
    quint8 length;
    quint8 bytes[16];
};
constexpr unsigned long GetFileSystemUuid = _IOR(0x15, 0, KernelUuid);

constexpr quint64 FuseType = 0x65735546;

// What one file system (by its device) is, and where it is mounted.
struct DeviceFacts
{
    QString fileSystem;
    bool inodesKept = true;
    quint64 type = 0; // statfs's f_type, 0 where it could not be read
    struct Mount
    {
        QString mountPoint, root;
    };
    std::vector<Mount> mounts;
};

struct Cache
{
    std::mutex mutex;
    QHash<quint64, std::shared_ptr<const DeviceFacts>> devices;
    bool tablesRead = false;
    QList<MountPoint> mounts;
    QHash<QString, QString> uuids; // udev's /dev/disk/by-uuid: device node -> UUID
};

Cache& cache()
{
    static Cache c;
    return c;
}

bool isUnder(const QString& path, const QString& folder)
{
    if (folder == QLatin1String("/"))
        return path.startsWith(u'/');
    return path.startsWith(folder) && (path.size() == folder.size() || path.at(folder.size()) == u'/');
}

// The identity that the superblock on the mount's device node `source` holds. Only a block
// device is opened, and where the mount's device number is a block device's, only that one: a
// node that names another device (a container's own /dev) tells nothing.
QString identityOnDevice(const QString& source, dev_t device)
{
    const QByteArray path = QFile::encodeName(source);
    struct stat st;
    if (::stat(path.constData(), &st) != 0 || !S_ISBLK(st.st_mode) || (major(device) != 0 && st.st_rdev != device))
        return {};
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return {};
    QString identity;
    struct stat opened;
    if (::fstat(fd, &opened) == 0 && S_ISBLK(opened.st_mode) && opened.st_rdev == st.st_rdev)
        identity = probedIdentity(fd);
    ::close(fd);
    return identity;
}

std::shared_ptr<const DeviceFacts> factsOf(int fd, quint64 device)
{
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    if (const auto it = c.devices.constFind(device); it != c.devices.cend())
        return it.value();
    if (!c.tablesRead) {
        const DriveTable::SystemPaths paths = DriveTable::instance().systemPaths();
        c.mounts = MountInfo::read(paths.mountInfo);
        c.uuids = MountInfo::diskLinks(paths.byUuid);
        c.tablesRead = true;
    }
    auto facts = std::make_shared<DeviceFacts>();
    struct statfs fs;
    const bool typed = ::fstatfs(fd, &fs) == 0;
    if (typed) {
        facts->inodesKept = keepsInodeNumbers(static_cast<quint64>(fs.f_type));
        facts->type = static_cast<quint64>(fs.f_type);
    }
    const dev_t dev = static_cast<dev_t>(device);
    const QString deviceText = QStringLiteral("%1:%2").arg(major(dev)).arg(minor(dev));
    QString source;
    for (const MountPoint& m : std::as_const(c.mounts)) {
        if (m.device != deviceText)
            continue;
        facts->mounts.push_back({m.mountPoint, m.root});
        if (source.isEmpty() && m.source.startsWith(u'/'))
            source = m.source;
    }
    // The kernel's word first; udev names the disks the kernel gives no UUID of (FAT's volume
    // serial among them) in the same form, as libblkid reads it; where udev gives no name (a
    // container, a minimal system), libblkid reads it from the device here. A user-space file
    // system has none of its own.
    if (typed && static_cast<quint64>(fs.f_type) != FuseType) {
        KernelUuid uuid{};
        uuid.length = sizeof uuid.bytes;
        if (::ioctl(fd, GetFileSystemUuid, &uuid) == 0)
            facts->fileSystem = uuidText(uuid.bytes, std::min<size_t>(uuid.length, sizeof uuid.bytes));
    }
    if (facts->fileSystem.isEmpty() && !source.isEmpty())
        facts->fileSystem = c.uuids.value(MountInfo::canonical(source));
    if (facts->fileSystem.isEmpty() && !source.isEmpty())
        facts->fileSystem = identityOnDevice(source, dev);
    c.devices.insert(device, facts);
    return facts;
}

// The folder's path on its file system, from the path the kernel gives the open folder.
QString placeOf(int fd, const DeviceFacts& facts)
{
    if (facts.mounts.empty())
        return {};
    char link[PATH_MAX];
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t n = ::readlink(self.constData(), link, sizeof link);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof link)
        return {};
    const QString path = QFile::decodeName(QByteArray(link, static_cast<qsizetype>(n)));
    // Of several mounts of the file system, the one that shows the folder.
    const DeviceFacts::Mount* shown = nullptr;
    for (const DeviceFacts::Mount& m : facts.mounts)
        if (isUnder(path, m.mountPoint) && (!shown || m.mountPoint.size() >= shown->mountPoint.size()))
            shown = &m;
    return shown ? placeOnFileSystem(path, shown->mountPoint, shown->root) : QString();
}

} // namespace

void describe(int fd, FolderIdentity& identity)
{
    if (!identity.object.known())
        return;
    const std::shared_ptr<const DeviceFacts> facts = factsOf(fd, identity.object.device);
    identity.fileSystem = facts->fileSystem;
    identity.inodesKept = facts->inodesKept;
    identity.place = facts->inodesKept ? QString() : placeOf(fd, *facts);
}

void forgetMounts()
{
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    c.devices.clear();
    c.mounts.clear();
    c.uuids.clear();
    c.tablesRead = false;
}

QString placeOnFileSystem(const QString& path, const QString& mountPoint, const QString& root)
{
    if (!isUnder(path, mountPoint))
        return {};
    const QString rest = mountPoint == QLatin1String("/") ? path.mid(1) : path.mid(mountPoint.size() + 1);
    if (rest.isEmpty())
        return root;
    return root.endsWith(u'/') ? root + rest : root + u'/' + rest;
}

QString probedIdentity(int fd)
{
    const blkid_probe probe = blkid_new_probe();
    if (!probe)
        return {};
    QString identity;
    const char* value = nullptr;
    // Ambiguous marks (an old file system's left beside the new one's) tell nothing, as for udev.
    if (blkid_probe_set_device(probe, fd, 0, 0) == 0 && blkid_probe_enable_superblocks(probe, 1) == 0 &&
        blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_UUID) == 0 && blkid_do_safeprobe(probe) == 0 &&
        blkid_probe_lookup_value(probe, "UUID", &value, nullptr) == 0 && value)
        identity = QString::fromUtf8(value);
    blkid_free_probe(probe);
    return identity;
}

QString uuidText(const unsigned char* bytes, size_t length)
{
    if (length == 0 || std::all_of(bytes, bytes + length, [](unsigned char b) { return b == 0; }))
        return {};
    const QByteArray hex = QByteArray(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(length)).toHex();
    if (length != 16)
        return QString::fromLatin1(hex);
    return QString::fromLatin1(hex.left(8) + '-' + hex.mid(8, 4) + '-' + hex.mid(12, 4) + '-' + hex.mid(16, 4) + '-' +
                               hex.mid(20));
}

bool keepsInodeNumbers(quint64 statfsType)
{
    switch (statfsType) {
    case 0x4d44:     // vfat and msdos: numbers handed out as entries are first looked at
    case 0x2011BAB0: // exfat: the same
    case FuseType:   // fuse: the daemon's numbers, or the kernel's node numbers
        return false;
    default:
        return true;
    }
}

quint64 fileSystemType(quint64 device)
{
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    const auto it = c.devices.constFind(device);
    return it == c.devices.cend() ? 0 : it.value()->type;
}

} // namespace FileSystemFacts

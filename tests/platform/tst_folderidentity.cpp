/*
 * Tests how FolderIdentity and FileSystemFacts decide whether a folder recorded earlier is the one
 * seen now. Table rows check sameFolder and sameFileSystem on hand-built identities, the place of
 * a path below a mount, UUID text and which file-system types keep inode numbers. probedIdentity
 * builds disk images with external mkfs tools and reads their identity from an open descriptor; it
 * skips a row when a tool is missing or fails. The last slot points DriveTable's system paths at a
 * made-up mountinfo and by-uuid tree, then lists a folder through FileSystem::findEntries, which
 * fills in the identity. The mount cache must be dropped with forgetMounts before and after.
 */
#include "platform/DriveTable.h"
#include "platform/FileSystem.h"
#include "platform/FolderIdentity.h"
#include "platform/Wildcard.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Builds an identity field by field. fileSystem and place default to empty, which the rows treat
// as not known, and inodesKept defaults to true.
FolderIdentity identity(quint64 device, quint64 inode, const char* fileSystem = "", const char* place = "",
                        bool inodesKept = true)
{
    FolderIdentity id;
    id.object = {device, inode};
    id.fileSystem = QString::fromUtf8(fileSystem);
    id.place = QString::fromUtf8(place);
    id.inodesKept = inodesKept;
    return id;
}

} // namespace

// Lets QTest::addColumn and QFETCH carry FolderIdentity values in the data table.
Q_DECLARE_METATYPE(FolderIdentity)

// What tells one folder from another across runs: the file system's own identity, the device,
// and the inode, or the folder's path on its file system where inode numbers are not kept.
class TestFolderIdentity : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestEnvironment::setUp(); }

    void sameFolder_data()
    {
        QTest::addColumn<FolderIdentity>("then");
        QTest::addColumn<FolderIdentity>("now");
        QTest::addColumn<bool>("sameFolder");
        QTest::addColumn<bool>("sameFileSystem");
        const FolderIdentity stick = identity(2065, 2, "0b7e1a4c-2f0d-4d35-9d46-a3e0c6e3c1f1");
        QTest::newRow("the same folder") << stick << stick << true << true;
        // Same device and inode but another file-system identity means another disk, so neither
        // check matches.
        QTest::newRow("another disk in the same slot, its root the same inode")
            << stick << identity(2065, 2, "5c1d8f02-77aa-4f8e-8e43-0f29b1d7a2c0") << false << false;
        // Identities compare without regard to letter case.
        QTest::newRow("the identity written in another case")
            << identity(2065, 2, "1234-ABCD") << identity(2065, 2, "1234-abcd") << true << true;
        // An empty identity on either side is no mismatch; device and inode decide alone.
        QTest::newRow("identity not known then (an older record)") << identity(2065, 2) << stick << true << true;
        QTest::newRow("identity not known now (no udev, an older kernel)")
            << stick << identity(2065, 2) << true << true;
        // A different device fails both checks even with the same identity, so sameFileSystem
        // needs the device to agree too.
        QTest::newRow("another device") << stick << identity(2066, 2, "0b7e1a4c-2f0d-4d35-9d46-a3e0c6e3c1f1") << false
                                        << false;
        // Same file system but another inode means another folder on the same disk.
        QTest::newRow("another folder of the same disk")
            << stick << identity(2065, 12, stick.fileSystem.toUtf8()) << false << true;
        // With inodesKept false, inode numbers may change between mounts, so the place is compared
        // instead.
        const FolderIdentity fat = identity(1792, 1041, "1234-ABCD", "/one", false);
        // The inode went from 1041 to 7 but the place /one stayed, so this is still the same
        // folder.
        QTest::newRow("a FAT folder mounted again, numbered anew")
            << fat << identity(1792, 7, "1234-ABCD", "/one", false) << true << true;
        // The inode is 1041 on both sides but the places /one and /two differ. Where inodes are
        // not kept, a matching inode counts for nothing.
        QTest::newRow("another folder of the same FAT disk")
            << fat << identity(1792, 1041, "1234-ABCD", "/two", false) << false << true;
        // With no place known now, the folder is accepted on device and identity.
        QTest::newRow("a FAT folder whose place is not known now")
            << fat << identity(1792, 9, "1234-ABCD", "", false) << true << true;
        // Inodes 1041 and 9 differ, yet the folder matches: the side seen now does not keep inode
        // numbers, and the older record has no place to compare.
        QTest::newRow("a FAT folder recorded before places were")
            << identity(1792, 1041) << identity(1792, 9, "1234-ABCD", "/two", false) << true << true;
        // The same place /one on a stick with another serial is another file system, so both
        // checks are false.
        QTest::newRow("another FAT stick in the same slot, the same folder names")
            << fat << identity(1792, 1041, "9876-FEDC", "/one", false) << false << false;
    }

    void sameFolder()
    {
        QFETCH(FolderIdentity, then);
        QFETCH(FolderIdentity, now);
        QFETCH(bool, sameFolder);
        QFETCH(bool, sameFileSystem);
        QCOMPARE(FolderIdentity::sameFolder(then, now), sameFolder);
        QCOMPARE(FolderIdentity::sameFileSystem(then, now), sameFileSystem);
    }

    void placeOnFileSystem_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("mountPoint");
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("place");
        // place is root joined with the part of path below mountPoint. root is the mounted
        // folder's path inside its own file system.
        QTest::newRow("the root of a disk") << "/media/ann/STICK"
                                            << "/media/ann/STICK"
                                            << "/"
                                            << "/";
        QTest::newRow("a folder of a disk") << "/media/ann/STICK/a/b"
                                            << "/media/ann/STICK"
                                            << "/"
                                            << "/a/b";
        // With /a/b bind-mounted at /srv/x, the path /srv/x/c lies at /a/b/c on its file system.
        QTest::newRow("a bind mount of a folder") << "/srv/x/c"
                                                  << "/srv/x"
                                                  << "/a/b"
                                                  << "/a/b/c";
        // With the mount at /, the whole path is the place.
        QTest::newRow("the host root") << "/home/ann"
                                       << "/"
                                       << "/"
                                       << "/home/ann";
        // The mount point must end at a separator of the path, so STICK2 is not below STICK; an
        // empty place means the path is not below the mount.
        QTest::newRow("a name that only begins the same") << "/media/ann/STICK2/a"
                                                          << "/media/ann/STICK"
                                                          << "/"
                                                          << "";
        QTest::newRow("not below") << "/other"
                                   << "/media/ann/STICK"
                                   << "/"
                                   << "";
    }

    void placeOnFileSystem()
    {
        QFETCH(QString, path);
        QFETCH(QString, mountPoint);
        QFETCH(QString, root);
        QFETCH(QString, place);
        QCOMPARE(FileSystemFacts::placeOnFileSystem(path, mountPoint, root), place);
    }

    void uuidText()
    {
        const unsigned char ext4[16] = {0x0b, 0x7e, 0x1a, 0x4c, 0x2f, 0x0d, 0x4d, 0x35,
                                        0x9d, 0x46, 0xa3, 0xe0, 0xc6, 0xe3, 0xc1, 0xf1};
        // Sixteen bytes become the dashed 8-4-4-4-12 form in lower case, bytes in stored order.
        QCOMPARE(FileSystemFacts::uuidText(ext4, sizeof ext4), QStringLiteral("0b7e1a4c-2f0d-4d35-9d46-a3e0c6e3c1f1"));
        const unsigned char none[16] = {};
        QVERIFY(FileSystemFacts::uuidText(none, sizeof none).isEmpty());
        // A zero length gives empty text whatever the bytes are.
        QVERIFY(FileSystemFacts::uuidText(ext4, 0).isEmpty());
        const unsigned char serial[4] = {0xcd, 0xab, 0x34, 0x12};
        // Four bytes are printed as plain hex in stored order, with no dash and no swapping: {cd,
        // ab, 34, 12} gives cdab3412.
        QCOMPARE(FileSystemFacts::uuidText(serial, sizeof serial), QStringLiteral("cdab3412"));
    }

    // Where neither the kernel nor udev names a file system, its identity is read from the
    // superblock on its device, in the form udev gives it in /dev/disk/by-uuid, so that a record
    // written under either reads the same. Images on plain files stand for the devices.
    void probedIdentity_data()
    {
        // Each command is a program and its arguments; "IMG" stands for the image's path.
        QTest::addColumn<QList<QStringList>>("commands");
        QTest::addColumn<QString>("identity");
        // Splits on single spaces, so no argument in a row may contain a space.
        const auto command = [](const char* line) { return QString::fromLatin1(line).split(u' '); };
        // FAT and exFAT serials come back as upper-case XXXX-XXXX, so 1234abcd reads as 1234-ABCD.
        QTest::newRow("FAT: the volume serial")
            << QList<QStringList>{command("mkfs.vfat -C IMG 1024 -i 1234abcd")} << QStringLiteral("1234-ABCD");
        QTest::newRow("exFAT: the volume serial")
            << QList<QStringList>{command("truncate -s 4M IMG"), command("mkfs.exfat IMG"),
                                  command("tune.exfat -I 0x89ab0f1e IMG")}
            << QStringLiteral("89AB-0F1E");
        QTest::newRow("ext4: the UUID") << QList<QStringList>{command(
                                               "mkfs.ext4 -q -F -U 0b7e1a4c-2f0d-4d35-9d46-a3e0c6e3c1f1 IMG 1M")}
                                        << QStringLiteral("0b7e1a4c-2f0d-4d35-9d46-a3e0c6e3c1f1");
        // An image with no file system on it gives no identity.
        QTest::newRow("no file system") << QList<QStringList>{command("truncate -s 1M IMG")} << QString();
        QTest::newRow("FAT without a volume serial")
            << QList<QStringList>{command("mkfs.vfat -C IMG 1024 -i 0")} << QString();
    }

    void probedIdentity()
    {
        QFETCH(QList<QStringList>, commands);
        QFETCH(QString, identity);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString image = dir.filePath(QStringLiteral("disk.img"));
        // arguments is a copy for each command, so takeFirst and the IMG replacement leave the
        // row's data as it was.
        for (QStringList arguments : std::as_const(commands)) {
            const QString name = arguments.takeFirst();
            // Looks on PATH first, then in /usr/sbin and /sbin, which a user's PATH may leave out.
            QString program = QStandardPaths::findExecutable(name);
            if (program.isEmpty())
                program = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
            if (program.isEmpty())
                QSKIP(qPrintable(name + QStringLiteral(" is not installed (scripts/setup.sh installs it)")));
            // The anchored pattern replaces only an argument that is exactly IMG, not one that
            // merely contains it.
            arguments.replaceInStrings(QRegularExpression(QStringLiteral("^IMG$")), image);
            QProcess make;
            make.setProcessChannelMode(QProcess::MergedChannels);
            make.start(program, arguments);
            // A tool that times out, crashes or exits non-zero skips the row and shows its merged
            // output, rather than failing the test.
            if (!make.waitForFinished() || make.exitStatus() != QProcess::NormalExit || make.exitCode() != 0)
                QSKIP(qPrintable(QStringLiteral("The image cannot be made here: ") + name + u'\n' +
                                 QString::fromLocal8Bit(make.readAll())));
        }
        // probedIdentity reads from a descriptor, as it would from a device. O_CLOEXEC keeps the
        // descriptor out of child processes.
        const int fd = ::open(QFile::encodeName(image).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        const QString probed = FileSystemFacts::probedIdentity(fd);
        ::close(fd);
        // The descriptor is closed before the comparison, because a failed QCOMPARE returns from
        // the slot at once.
        QCOMPARE(probed, identity);
    }

    void keepsInodeNumbers_data()
    {
        QTest::addColumn<quint64>("type");
        QTest::addColumn<bool>("kept");
        // Types are compared as numbers. The FAT family, exFAT and FUSE report false, so folders
        // on them are told apart by place.
        QTest::newRow("ext4") << quint64(0xEF53) << true;
        QTest::newRow("tmpfs") << quint64(0x01021994) << true;
        QTest::newRow("vfat") << quint64(0x4d44) << false;
        QTest::newRow("exfat") << quint64(0x2011BAB0) << false;
        QTest::newRow("fuse") << quint64(0x65735546) << false;
    }

    void keepsInodeNumbers()
    {
        QFETCH(quint64, type);
        QFETCH(bool, kept);
        QCOMPARE(FileSystemFacts::keepsInodeNumbers(type), kept);
    }

    // A listing takes its folder's identity with the file system's, which udev names by the
    // mount's device where the kernel gives none; a disk swapped since is seen after
    // forgetMounts.
    void listingTakesTheFileSystemsIdentity()
    {
        // stat gives the folder's device and inode. The device goes into the mountinfo line as
        // major:minor so the listing finds its mount there.
        QTemporaryDir dir(TestEnvironment::home() + QStringLiteral("/idXXXXXX"));
        QVERIFY(dir.isValid());
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(dir.path()).constData(), &st) == 0);
        const QString sys = dir.path() + QStringLiteral("/sys");
        QVERIFY(QDir().mkpath(sys + QStringLiteral("/by-uuid")));
        QVERIFY(QDir().mkpath(sys + QStringLiteral("/dev")));
        const QString mountInfo = sys + QStringLiteral("/mountinfo");
        // Writes one mountinfo line: mount 30 with parent 1, the folder's device, root / mounted
        // at /, type ext4, and source as the mount's device.
        const auto writeMountInfo = [&](const QString& source) {
            QFile f(mountInfo);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QStringLiteral("30 1 %1:%2 / / rw - ext4 %3 rw\n")
                        .arg(major(st.st_dev))
                        .arg(minor(st.st_dev))
                        .arg(source)
                        .toUtf8());
        };
        // The node is an ordinary file. The by-uuid link named 1234-ABCD points to it, so that
        // name becomes the identity found for the mount's source.
        const QString node = sys + QStringLiteral("/dev/sdz1");
        QVERIFY(QFile(node).open(QIODevice::WriteOnly));
        QVERIFY(QFile::link(node, sys + QStringLiteral("/by-uuid/1234-ABCD")));
        writeMountInfo(node);
        DriveTable& table = DriveTable::instance();
        // The current paths are saved so the scope guard can restore them and drop the cached
        // mounts even when a check fails and returns early.
        const DriveTable::SystemPaths saved = table.systemPaths();
        DriveTable::SystemPaths paths = saved;
        paths.mountInfo = mountInfo;
        paths.byUuid = sys + QStringLiteral("/by-uuid");
        table.setSystemPaths(paths);
        const auto restore = qScopeGuard([&] {
            table.setSystemPaths(saved);
            FileSystemFacts::forgetMounts();
        });
        // Drops mounts cached by earlier reads so the first listing reads the new mountinfo.
        FileSystemFacts::forgetMounts();

        // Lists the folder with a default Wildcard only so findEntries fills the identity through
        // options.folderIdentity; the records and the return value are discarded.
        const auto listed = [&] {
            FolderIdentity id;
            FindOptions options;
            options.folderIdentity = &id;
            QList<FindRecord> records;
            (void)FileSystem::findEntries(TestEnvironment::win(dir.path()), Wildcard(), records, nullptr, options);
            return id;
        };
        const FolderIdentity first = listed();
        // The object is the folder's own device and inode, as stat reports them.
        QCOMPARE(first.object, (FileIdentity{quint64(st.st_dev), quint64(st.st_ino)}));
        // The kernel's own UUID wins where it gives one (Linux 6.10 on, ext4 and others).
        const bool fromKernel = !first.fileSystem.isEmpty() && first.fileSystem != QStringLiteral("1234-ABCD");
        // When the kernel's UUID differs from the link's name, the kernel's wins, and the by-uuid
        // checks are skipped.
        if (!fromKernel)
            QCOMPARE(first.fileSystem, QStringLiteral("1234-ABCD"));
        // The mount's type is ext4, which keeps inode numbers, so no place is recorded.
        QVERIFY(first.inodesKept);
        QVERIFY(first.place.isEmpty());

        // Another disk in the same slot: the same device node names another file system.
        QVERIFY(QFile::remove(sys + QStringLiteral("/by-uuid/1234-ABCD")));
        QVERIFY(QFile::link(node, sys + QStringLiteral("/by-uuid/9876-FEDC")));
        QCOMPARE(listed().fileSystem, first.fileSystem); // kept until the next scan
        // After forgetMounts the next listing reads the tree again and sees the new link name.
        FileSystemFacts::forgetMounts();
        if (!fromKernel)
            QCOMPARE(listed().fileSystem, QStringLiteral("9876-FEDC"));
    }
};

QTEST_GUILESS_MAIN(TestFolderIdentity)
#include "tst_folderidentity.moc"

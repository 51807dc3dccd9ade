#include "platform/Faults.h"
#include "platform/FileSystem.h"
#include "platform/HostFile.h"
#include "platform/MountInfo.h"
#include "platform/RunFolders.h"
#include "platform/Wildcard.h"
#include "platform/WinError.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <unistd.h>

using TestEnvironment::win;

// The host layer while a run holds its folders: every call below a held folder resolves from
// that folder's handle and follows no link on the way, so a folder swapped for a link after
// the run looked at it leads nowhere; outside the held folders links are followed as before.
class TestRunFolders : public QObject
{
    Q_OBJECT

    QTemporaryDir* m_dir = nullptr;

    QString host(const QString& relative) const { return m_dir->path() + QLatin1Char('/') + relative; }
    QString winOf(const QString& relative) const { return win(host(relative)); }
    void writeFile(const QString& relative, const QByteArray& contents)
    {
        QDir().mkpath(QFileInfo(host(relative)).path());
        QFile f(host(relative));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(contents), contents.size());
    }
    QByteArray readFile(const QString& relative) const
    {
        QFile f(host(relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QStringList namesIn(const QString& relative) const
    {
        return QDir(host(relative)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }
    // dest/z becomes a link to the folder "outside", which holds a file of every name the
    // calls below use.
    void swapForLink()
    {
        QVERIFY(QDir().rename(host(QStringLiteral("dest/z")), host(QStringLiteral("z-moved"))));
        QVERIFY(::symlink(QFile::encodeName(host(QStringLiteral("outside"))).constData(),
                          QFile::encodeName(host(QStringLiteral("dest/z"))).constData()) == 0);
    }

private slots:
    void init()
    {
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
        writeFile(QStringLiteral("dest/z/orphan.txt"), "inside");
        writeFile(QStringLiteral("outside/orphan.txt"), "outside");
        writeFile(QStringLiteral("outside/changed.txt"), "outside");
        QVERIFY(QDir().mkpath(host(QStringLiteral("outside/empty"))));
        writeFile(QStringLiteral("src/new.txt"), "source");
    }
    void cleanup()
    {
        Faults::clear();
        RunFolders::clear();
        delete m_dir;
        m_dir = nullptr;
    }

    // Each kind of call on a path through the swapped folder fails with "cannot be resolved"
    // and leaves what lies outside as it was.
    void callsThroughASwappedFolderFail_data()
    {
        QTest::addColumn<QString>("call");
        for (const char* call : {"list", "delete", "create", "replace", "move", "makeFolder", "removeFolder",
                                 "setTimes", "setAttributes", "openForWriting", "openForReading", "unnamedCopy"})
            QTest::newRow(call) << QString::fromLatin1(call);
    }
    void callsThroughASwappedFolderFail()
    {
        QFETCH(QString, call);
        QCOMPARE(RunFolders::add(winOf(QStringLiteral("dest"))), 0u);
        QCOMPARE(RunFolders::add(winOf(QStringLiteral("src"))), 0u);
        swapForLink();
        const QString z = winOf(QStringLiteral("dest/z")) + QLatin1Char('\\');
        quint32 rc = WinError::Success;
        if (call == u"list") {
            QList<FindRecord> records;
            rc = FileSystem::findEntries(z, Wildcard(QStringLiteral("*")), records);
            QVERIFY(records.isEmpty());
        } else if (call == u"delete") {
            rc = FileSystem::deleteFile(z + QStringLiteral("orphan.txt"));
        } else if (call == u"create") {
            rc = FileSystem::createFile(z + QStringLiteral("new.txt"));
        } else if (call == u"replace") {
            rc = FileSystem::replaceFile(winOf(QStringLiteral("src/new.txt")), z + QStringLiteral("changed.txt"));
        } else if (call == u"move") {
            rc = FileSystem::moveFile(winOf(QStringLiteral("src/new.txt")), z + QStringLiteral("new.txt"));
        } else if (call == u"makeFolder") {
            rc = FileSystem::makeDirectory(z + QStringLiteral("made"));
        } else if (call == u"removeFolder") {
            rc = FileSystem::removeDirectory(z + QStringLiteral("empty"));
        } else if (call == u"setTimes") {
            rc = FileSystem::setTimes(z + QStringLiteral("changed.txt"), 0, 116444736000000000ULL);
        } else if (call == u"setAttributes") {
            rc = FileSystem::setAttributes(z + QStringLiteral("changed.txt"), FileAttribute::ReadOnly);
        } else if (call == u"openForWriting") {
            HostFile f;
            rc = f.create(z + QStringLiteral("changed.txt"));
        } else if (call == u"openForReading") {
            HostFile f;
            rc = f.openRead(z + QStringLiteral("changed.txt"));
        } else if (call == u"unnamedCopy") {
            HostFile f;
            rc = f.createUnnamed(z);
            if (rc == WinError::NotSupported) {
                QString made;
                rc = f.createTemporary(z, made);
            }
        }
        QCOMPARE(rc, WinError::CantResolveFilename);
        QCOMPARE(namesIn(QStringLiteral("outside")), QStringList({"changed.txt", "empty", "orphan.txt"}));
        QCOMPARE(readFile(QStringLiteral("outside/orphan.txt")), QByteArray("outside"));
        QCOMPARE(readFile(QStringLiteral("outside/changed.txt")), QByteArray("outside"));
        QFileInfo changed(host(QStringLiteral("outside/changed.txt")));
        QVERIFY(changed.isWritable());
        QVERIFY(changed.lastModified().toSecsSinceEpoch() > 0);
        QCOMPARE(readFile(QStringLiteral("src/new.txt")), QByteArray("source"));
    }

    // The held folder itself is reached from its drive's root too: swapped for a link, it
    // leads nowhere.
    void heldFolderSwappedForLinkIsRefused()
    {
        QCOMPARE(RunFolders::add(winOf(QStringLiteral("dest/z"))), 0u);
        swapForLink();
        QCOMPARE(FileSystem::deleteFile(winOf(QStringLiteral("dest/z/orphan.txt"))), WinError::CantResolveFilename);
        QCOMPARE(readFile(QStringLiteral("outside/orphan.txt")), QByteArray("outside"));
        QCOMPARE(namesIn(QStringLiteral("z-moved")), QStringList({"orphan.txt"}));
    }

    // A folder's handle is opened once and shared by the calls in it; a folder removed and
    // made again meanwhile (by the run or by someone else) is reached afresh.
    void sharedFolderHandleFollowsAFolderMadeAgain()
    {
        QCOMPARE(RunFolders::add(winOf(QStringLiteral("dest"))), 0u);
        QCOMPARE(FileSystem::createFile(winOf(QStringLiteral("dest/z/a.txt"))), WinError::Success);
        QVERIFY(QDir(host(QStringLiteral("dest/z"))).removeRecursively());
        QVERIFY(QDir().mkpath(host(QStringLiteral("dest/z"))));
        QCOMPARE(FileSystem::createFile(winOf(QStringLiteral("dest/z/b.txt"))), WinError::Success);
        QCOMPARE(namesIn(QStringLiteral("dest/z")), QStringList({"b.txt"}));
        QCOMPARE(FileSystem::deleteFile(winOf(QStringLiteral("dest/z/b.txt"))), WinError::Success);
        QCOMPARE(FileSystem::removeDirectory(winOf(QStringLiteral("dest/z"))), WinError::Success);
        QCOMPARE(FileSystem::makeDirectory(winOf(QStringLiteral("dest/z"))), WinError::Success);
        QCOMPARE(FileSystem::createFile(winOf(QStringLiteral("dest/z/c.txt"))), WinError::Success);
        QCOMPARE(namesIn(QStringLiteral("dest/z")), QStringList({"c.txt"}));
    }

    // Outside the held folders, and once they are let go, links on the way are followed as
    // before any run: the settings, the log and the profiles may live behind links.
    void linksOutsideHeldFoldersAreFollowed()
    {
        QCOMPARE(RunFolders::add(winOf(QStringLiteral("src"))), 0u);
        swapForLink();
        QCOMPARE(FileSystem::createFile(winOf(QStringLiteral("dest/z/made.txt"))), WinError::Success);
        QVERIFY(QFile::exists(host(QStringLiteral("outside/made.txt"))));
        RunFolders::clear();
        QVERIFY(!RunFolders::active());
        QCOMPARE(FileSystem::deleteFile(winOf(QStringLiteral("dest/z/made.txt"))), WinError::Success);
    }

    // A held folder that does not exist yet: a link made on the way later is refused all the
    // same.
    void missingFolderIsHeldByItsAncestor()
    {
        QCOMPARE(RunFolders::add(winOf(QStringLiteral("dest/new/deeper"))), 0u);
        QVERIFY(::symlink(QFile::encodeName(host(QStringLiteral("outside"))).constData(),
                          QFile::encodeName(host(QStringLiteral("dest/new"))).constData()) == 0);
        QCOMPARE(FileSystem::makeDirectory(winOf(QStringLiteral("dest/new/deeper"))), WinError::CantResolveFilename);
        QCOMPARE(namesIn(QStringLiteral("outside")), QStringList({"changed.txt", "empty", "orphan.txt"}));
    }

    // A link to a file found on the reading side is still read as the file it points to, and
    // a link in the last name is deleted itself, never what it points to.
    void linkToFileIsReadButNeverWrittenThrough()
    {
        QVERIFY(::symlink(QFile::encodeName(host(QStringLiteral("outside/changed.txt"))).constData(),
                          QFile::encodeName(host(QStringLiteral("dest/z/link.txt"))).constData()) == 0);
        QCOMPARE(RunFolders::add(winOf(QStringLiteral("dest"))), 0u);
        HostFile reader;
        QCOMPARE(reader.openRead(winOf(QStringLiteral("dest/z/link.txt"))), WinError::Success);
        HostFile writer;
        QCOMPARE(writer.create(winOf(QStringLiteral("dest/z/link.txt"))), WinError::CantResolveFilename);
        QCOMPARE(FileSystem::setTimes(winOf(QStringLiteral("dest/z/link.txt")), 0, 116444736000000000ULL),
                 WinError::CantResolveFilename);
        QCOMPARE(FileSystem::deleteFile(winOf(QStringLiteral("dest/z/link.txt"))), WinError::Success);
        QCOMPARE(readFile(QStringLiteral("outside/changed.txt")), QByteArray("outside"));
    }

    // A folder that cannot be held says why, and nothing is held: an unmapped drive, a root
    // that cannot be opened.
    void failureToHoldIsReported()
    {
        QVERIFY(RunFolders::add(QStringLiteral("Q:\\nowhere\\")) != 0u);
        QVERIFY(!RunFolders::active());
        Faults::failNth(Faults::Op::Open, 1, EACCES);
        QCOMPARE(RunFolders::add(winOf(QStringLiteral("dest"))), WinError::AccessDenied);
        Faults::clear();
        QVERIFY(!RunFolders::active());
        QCOMPARE(RunFolders::add(winOf(QStringLiteral("dest"))), 0u);
        QVERIFY(RunFolders::active());
    }

    // Where two paths lie by the mounts that hold them: a bind mount of a folder is that
    // folder, a file system mounted below a folder is part of its tree.
    void withinByMounts_data()
    {
        QTest::addColumn<QString>("inner");
        QTest::addColumn<QString>("outer");
        QTest::addColumn<bool>("within");
        QTest::addColumn<QString>("relative");
        QTest::newRow("plain nesting") << "/srv/data/sub"
                                       << "/srv/data" << true << "sub";
        QTest::newRow("side by side") << "/srv/other"
                                      << "/srv/data" << false << "";
        QTest::newRow("bind mount of a folder inside") << "/mnt/bind/x"
                                                       << "/srv/data" << true << "sub/x";
        QTest::newRow("bind mount is the folder") << "/mnt/bind"
                                                  << "/srv/data/sub" << true << "";
        QTest::newRow("folder inside the bind mount's source") << "/srv/data/sub/y"
                                                               << "/mnt/bind" << true << "y";
        QTest::newRow("other file system mounted below") << "/media/disk/b"
                                                         << "/srv" << true << "disk/b";
        QTest::newRow("same folder of another file system") << "/media/disk"
                                                            << "/srv/data" << false << "";
    }
    void withinByMounts()
    {
        QFETCH(QString, inner);
        QFETCH(QString, outer);
        QFETCH(bool, within);
        QFETCH(QString, relative);
        const QString mountInfo = m_dir->path() + QStringLiteral("/mountinfo");
        QFile f(mountInfo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("21 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                "30 21 8:1 /srv/data/sub /mnt/bind rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                "31 21 8:17 / /media/disk rw,relatime shared:2 - ext4 /dev/sdb1 rw\n"
                "32 21 8:17 / /srv/disk rw,relatime shared:2 - ext4 /dev/sdb1 rw\n");
        f.close();
        QString found;
        QCOMPARE(MountInfo::within(inner, outer, &found, mountInfo), within);
        if (within)
            QCOMPARE(found, relative);
    }
};

QTEST_GUILESS_MAIN(TestRunFolders)
#include "tst_runfolders.moc"

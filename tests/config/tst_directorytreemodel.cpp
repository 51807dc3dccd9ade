#include "config/DirectoryTreeModel.h"
#include "platform/DriveTable.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <latch>
#include <memory>
#include <unistd.h>

namespace {

DriveEntry entry(const QString& drive, const QString& root, bool volume = false)
{
    DriveEntry e;
    e.drive = drive;
    e.hostRoot = root;
    e.volume = volume;
    return e;
}

} // namespace

// The directory trees' logic on a real folder tree mapped as "S:": lazy levels, finding a
// path, the tick states and the selection strings.
class TestDirectoryTreeModel : public QObject
{
    Q_OBJECT

    QString m_tree;

    QModelIndex child(TDirectoryTreeModel& m, const QModelIndex& parent, const QString& name)
    {
        m.Expand(parent);
        for (int r = 0; r < m.rowCount(parent); ++r)
            if (m.index(r, 0, parent).data().toString() == name)
                return m.index(r, 0, parent);
        return {};
    }
    QModelIndex node(TDirectoryTreeModel& m, const QString& path)
    {
        QModelIndex i = m.rootIndex();
        for (const QString& name : path.split('\\', Qt::SkipEmptyParts))
            i = child(m, i, name);
        return i;
    }
    QStringList selections(TDirectoryTreeModel& m)
    {
        QStringList s;
        m.GetSelections(s);
        return s;
    }

private slots:
    void initTestCase()
    {
        m_tree = TestEnvironment::home() + QStringLiteral("/tree");
        QDir d;
        for (int i = 0; i < 300; ++i)
            QVERIFY(d.mkpath(m_tree + QStringLiteral("/Data/Sub%1").arg(i, 3, 10, QLatin1Char('0'))));
        for (const char* p : {"Data/Old/Deep/Deeper", "Data/.hidden", "Empty", "Gone", "Locked/X", "usb"})
            QVERIFY(d.mkpath(m_tree + '/' + p));
        TestEnvironment::writeFile(m_tree + "/Data/file.txt", "x");
        QVERIFY(QFile::setPermissions(m_tree + "/Locked", QFileDevice::Permissions()));
        DriveTable::instance().setEntries(
            {entry("S:", m_tree), entry("\\\\NAS\\SHARE", m_tree), entry("E:", m_tree + "/usb", true)});
    }
    void cleanupTestCase()
    {
        QFile::setPermissions(m_tree + "/Locked",
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void levelsLoadLazily()
    {
        TDirectoryTreeModel m;
        m.Read("S:");
        QVERIFY(m.DoPreview()); // a drive letter is read ahead
        const QModelIndex root = m.rootIndex();
        QCOMPARE(root.data().toString(), QStringLiteral("S:"));
        QCOMPARE(m.GetPath(root), QStringLiteral("\\"));
        QCOMPARE(m.rowCount(root), 5);
        const QModelIndex data = m.index(0, 0, root);
        QCOMPARE(data.data().toString(), QStringLiteral("Data"));
        QVERIFY(!data.data(TDirectoryTreeModel::LoadedRole).toBool());
        QCOMPARE(m.rowCount(data), 0);
        QVERIFY(m.hasChildren(data));
        QVERIFY(!m.hasChildren(child(m, root, "Empty"))); // read ahead: no button
        QVERIFY(m.canFetchMore(data));
        m.fetchMore(data);
        QCOMPARE(m.rowCount(data), 302); // hidden folders too; files never
        QCOMPARE(m.index(0, 0, data).data().toString(), QStringLiteral(".hidden"));
        QCOMPARE(m.GetPath(child(m, data, "Old")), QStringLiteral("\\Data\\Old\\"));

        // A share is not read ahead: every directory shows a button until it is opened.
        m.Read("\\\\NAS\\SHARE");
        QVERIFY(!m.DoPreview());
        const QModelIndex empty = child(m, m.rootIndex(), "Empty");
        QVERIFY(m.hasChildren(empty));
        m.fetchMore(empty);
        QVERIFY(!m.hasChildren(empty));
    }

    void unreadableAndVanishedFolders()
    {
        TDirectoryTreeModel m;
        m.Read("S:");
        QVERIFY(QDir(m_tree + "/Gone").removeRecursively());
        const QModelIndex gone = child(m, m.rootIndex(), "Gone");
        QVERIFY(gone.isValid());
        m.fetchMore(gone);
        QCOMPARE(m.rowCount(gone), 0);
        QVERIFY(QDir().mkpath(m_tree + "/Gone"));
        if (::geteuid() != 0) {
            const QModelIndex locked = child(m, m.rootIndex(), "Locked");
            m.fetchMore(locked);
            QCOMPARE(m.rowCount(locked), 0);
        }
    }

    void notReadyDriveIsNoEmptyDrive()
    {
        TDirectoryTreeModel m;
        m.Read("E:"); // a volume whose folder is no mount point
        QVERIFY(!m.DriveReady());
        QCOMPARE(m.rowCount(m.rootIndex()), 0);
        QList<int> ok, failed;
        QCOMPARE(m.SetSelections({"\\", "\\x\\"}, ok, failed), 1);
        QCOMPARE(ok, QList<int>{0});
        m.Read("Q:"); // not mapped at all
        QVERIFY(!m.DriveReady());
    }

    void findPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("found");
        QTest::addColumn<bool>("exact");
        QTest::newRow("itself") << "\\Data\\Old\\Deep\\"
                                << "\\Data\\Old\\Deep\\" << true;
        QTest::newRow("other case") << "\\dATA\\old\\"
                                    << "\\Data\\Old\\" << true;
        QTest::newRow("missing leaf") << "\\Data\\Old\\Missing\\"
                                      << "\\Data\\Old\\" << false;
        QTest::newRow("no trailing backslash") << "\\Data\\Old"
                                               << "\\Data\\" << false;
        QTest::newRow("root") << "\\"
                              << "\\" << true;
    }
    void findPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, found);
        QFETCH(bool, exact);
        TDirectoryTreeModel m;
        m.Read("S:");
        bool isExact = false;
        const QModelIndex i = m.FindPath(path, &isExact);
        QCOMPARE(m.GetPath(i), found);
        QCOMPARE(isExact, exact);
    }

    void ticksByClick()
    {
        TDirectoryTreeModel m;
        m.Read("S:");
        const QModelIndex root = m.rootIndex();
        const QModelIndex data = node(m, "\\Data\\");
        const QModelIndex old = node(m, "\\Data\\Old\\");
        const QModelIndex deep = node(m, "\\Data\\Old\\Deep\\");

        m.Tick(old, false);
        QCOMPARE(m.State(old), 5);
        QCOMPARE(m.State(deep), 5);
        QCOMPARE(m.State(data), 2);
        QCOMPARE(m.State(root), 2);
        QCOMPARE(selections(m), QStringList{"\\Data\\Old\\*"});

        // Shift toggles the directory alone: its sub-directories stand for themselves.
        m.Tick(old, true);
        QCOMPARE(m.State(old), 4);
        QCOMPARE(selections(m), QStringList{"\\Data\\Old\\Deep\\*"});
        m.Tick(old, true);
        QCOMPARE(m.State(old), 5);

        // A leaf ticked with sub-directories, then Shift: nothing is left.
        const QModelIndex empty = node(m, "\\Empty\\");
        m.Tick(empty, false);
        QCOMPARE(m.State(empty), 5);
        m.Tick(empty, true);
        QCOMPARE(m.State(empty), 0);

        // Ticking the root ticks everything; every directory then is one string.
        m.Tick(root, false);
        QCOMPARE(selections(m), QStringList{"\\*"});
        m.Tick(root, true);
        QCOMPARE(m.State(root), 4);
        QCOMPARE(selections(m).size(), 5);
        m.ClearSelections();
        QCOMPARE(selections(m), QStringList());
        QStringList none;
        QCOMPARE(m.GetSelections(none), 0);
    }

    void shiftTickWithoutReadAhead()
    {
        TDirectoryTreeModel m;
        m.PreviewMode = pmNever;
        m.Read("S:");
        const QModelIndex old = node(m, "\\Data\\Old\\");
        QVERIFY(!old.data(TDirectoryTreeModel::LoadedRole).toBool());
        m.Tick(old, true);
        QCOMPARE(m.State(old), 1);
        m.fetchMore(old);
        QCOMPARE(m.State(node(m, "\\Data\\Old\\Deep\\")), 0);

        // A directory in state 5 whose sub-directories were never read: Shift leaves them
        // ticked, and they are reported by their own strings.
        const QModelIndex deep = node(m, "\\Data\\Old\\Deep\\");
        m.Tick(deep, false);
        m.Tick(deep, true);
        QCOMPARE(m.State(deep), 4);
        QStringList s;
        m.GetSelections(s);
        QCOMPARE(s, QStringList({"\\Data\\Old\\", "\\Data\\Old\\Deep\\Deeper\\*"}));
    }

    void selectionStringsRoundTrip()
    {
        TDirectoryTreeModel m;
        m.Read("S:");
        QList<int> ok, failed;
        const QStringList in{"\\Data\\*", "\\Data\\Old\\", "\\Nope\\", "\\Data\\Old\\Deep", "\\empty\\"};
        QCOMPARE(m.SetSelections(in, ok, failed), 2);
        QCOMPARE(failed, QList<int>({2, 3}));
        QCOMPARE(ok, QList<int>({0, 1, 4}));
        QCOMPARE(m.State(node(m, "\\Data\\")), 3);
        QCOMPARE(m.State(node(m, "\\Data\\Old\\")), 1);
        QCOMPARE(m.State(node(m, "\\Data\\Old\\Deep\\")), 5);
        QStringList out;
        QCOMPARE(m.GetSelections(out), 305);
        QCOMPARE(out.at(0), QStringLiteral("\\Data\\"));
        QCOMPARE(out.at(1), QStringLiteral("\\Data\\.hidden\\*"));
        QCOMPARE(out.at(2), QStringLiteral("\\Data\\Old\\"));
        QCOMPARE(out.at(3), QStringLiteral("\\Data\\Old\\Deep\\*"));
        QCOMPARE(out.last(), QStringLiteral("\\Empty\\"));

        // What comes out goes back in unchanged.
        const QStringList canonical{"\\Data\\Old\\*", "\\Data\\Sub042\\", "\\Empty\\"};
        m.Read("S:");
        ok.clear();
        failed.clear();
        QCOMPARE(m.SetSelections(canonical, ok, failed), 0);
        out.clear();
        m.GetSelections(out);
        QCOMPARE(out, canonical);
        QVERIFY(m.IsSelectable("\\Data\\Old\\Deep\\*"));
        QVERIFY(!m.IsSelectable("\\Data\\Sub001\\Nope\\"));

        // SetSelection goes as deep as it can and ticks only what it found.
        const QModelIndex deepest = m.SetSelection("\\Data\\Sub007\\Nope\\");
        QCOMPARE(m.GetPath(deepest), QStringLiteral("\\Data\\Sub007\\"));
        QCOMPARE(m.State(deepest), 0);
    }

    // Reading a folder again shows the folders made since and drops those gone, with the rows'
    // signals a view needs; a new folder takes the tick its parent passes on, the others keep
    // theirs, and a folder that cannot be read keeps what it showed.
    void rereadFollowsTheDisk()
    {
        const QString root = TestEnvironment::home() + QStringLiteral("/fresh");
        for (const char* p : {"A/A1", "A/A3", "B"})
            QVERIFY(QDir().mkpath(root + '/' + p));
        DriveTable& table = DriveTable::instance();
        const QList<DriveEntry> oldEntries = table.entries();
        table.setEntries({entry("R:", root)});
        const auto restore = qScopeGuard([&] { table.setEntries(oldEntries); });

        TDirectoryTreeModel m;
        m.Read("R:");
        const QModelIndex a = node(m, "\\A\\");
        m.Expand(a);
        m.Tick(a, false);
        m.Tick(node(m, "\\B\\"), true);
        QCOMPARE(selections(m), (QStringList{"\\A\\*", "\\B\\"}));

        QVERIFY(QDir().mkpath(root + "/A/A2/deep"));
        QVERIFY(QDir().mkpath(root + "/C"));
        QVERIFY(QDir(root + "/B").removeRecursively());
        QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&m, &QAbstractItemModel::rowsRemoved);
        m.Reread(m.rootIndex());
        m.Reread(a);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(inserted.count(), 2);
        QStringList names;
        for (const QModelIndex& parent : {m.rootIndex(), a})
            for (int r = 0; r < m.rowCount(parent); ++r)
                names << m.index(r, 0, parent).data().toString();
        QCOMPARE(names, (QStringList{"A", "C", "A1", "A2", "A3"}));
        QCOMPARE(m.State(node(m, "\\A\\A2\\")), 5);
        QVERIFY(m.hasChildren(node(m, "\\A\\A2\\"))); // read ahead like the others
        QCOMPARE(m.State(node(m, "\\C\\")), 0);
        QCOMPARE(selections(m), QStringList{"\\A\\*"});

        // A is gone: it keeps its folders until its parent is read again.
        QVERIFY(QDir(root + "/A").removeRecursively());
        m.Reread(a);
        QCOMPARE(m.rowCount(a), 3);
        m.Reread(m.rootIndex());
        QCOMPARE(m.rowCount(m.rootIndex()), 1);
        QVERIFY(selections(m).isEmpty());
    }

    // A network mount below a local drive that does not answer (the probe seam holds its probe
    // until the end) never blocks the tree: it shows as a folder without sub-folders and is
    // asked once per read; a slow one that answers in time is listed; a dead share is not
    // ready. Once it answers again, the next read lists it.
    void deadNetworkMountNeverBlocks()
    {
        const QString net = TestEnvironment::home() + QStringLiteral("/net");
        for (const char* p : {"mnt/nfs/x", "mnt/slow/y", "mnt/local/z"})
            QVERIFY(QDir().mkpath(net + '/' + p));
        TestEnvironment::writeFile(net + "/mountinfo", ("1 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                                        "2 1 0:40 / " +
                                                        net +
                                                        "/mnt/nfs rw - nfs4 nas:/x rw\n"
                                                        "3 1 0:41 / " +
                                                        net + "/mnt/slow rw - nfs nas:/y rw\n")
                                                           .toUtf8());
        DriveTable& table = DriveTable::instance();
        const DriveTable::SystemPaths oldPaths = table.systemPaths();
        DriveTable::SystemPaths paths = oldPaths;
        paths.mountInfo = net + "/mountinfo";
        table.setSystemPaths(paths);
        const QList<DriveEntry> oldEntries = table.entries();
        table.setEntries({entry("N:", net), entry("\\\\NAS\\X", net + "/mnt/nfs")});

        // The held probes keep the latch and the counters alive through their copy of the hook.
        const QString dead = net + "/mnt/nfs";
        const QString slow = net + "/mnt/slow";
        auto answer = std::make_shared<std::latch>(1);
        auto deadProbes = std::make_shared<std::atomic<int>>(0);
        auto slowAsked = std::make_shared<std::atomic<bool>>(false);
        DriveTable::setProbeHook([=](const QString& folder) {
            if (folder == dead) {
                ++*deadProbes;
                answer->wait();
            } else if (folder == slow) {
                *slowAsked = true;
            }
        });
        bool released = false;
        const auto restore = qScopeGuard([&] {
            if (!released)
                answer->count_down();
            DriveTable::setProbeHook({});
            table.setEntries(oldEntries);
            table.setSystemPaths(oldPaths);
        });

        TDirectoryTreeModel m;
        m.ReadyTimeoutMs = 100;
        m.Read("N:");
        QCOMPARE(deadProbes->load(), 1); // asked before its parent was listed
        const QModelIndex mnt = node(m, "\\mnt\\");
        m.Expand(mnt);
        QCOMPARE(m.rowCount(mnt), 3);
        const QModelIndex nfs = node(m, "\\mnt\\nfs\\");
        QVERIFY(nfs.isValid());
        m.Expand(nfs);
        QCOMPARE(m.rowCount(nfs), 0);
        QVERIFY(node(m, "\\mnt\\slow\\y\\").isValid());
        QVERIFY(node(m, "\\mnt\\local\\z\\").isValid());
        QVERIFY(slowAsked->load());
        QCOMPARE(deadProbes->load(), 1);
        QList<int> ok, failed;
        QCOMPARE(m.SetSelections({"\\mnt\\nfs\\x\\"}, ok, failed), 1); // cannot be placed
        QCOMPARE(deadProbes->load(), 1);
        // The dialogs' file lists are told the same: the dead folder is not listed, and a
        // listing of its parent passes over its mount point.
        QStringList passOver;
        QVERIFY(!m.MayList("N:\\mnt\\nfs\\", passOver));
        QVERIFY(m.MayList("N:\\mnt\\", passOver));
        QCOMPARE(passOver, QStringList{"nfs"});
        QCOMPARE(deadProbes->load(), 1);

        m.Read("\\\\NAS\\X");
        QVERIFY(!m.DriveReady());
        QCOMPARE(m.rowCount(m.rootIndex()), 0);

        answer->count_down();
        released = true;
        m.Read("N:");
        QVERIFY(node(m, "\\mnt\\nfs\\x\\").isValid());
    }
};

DORVAN_TEST_MAIN(TestDirectoryTreeModel)
#include "tst_directorytreemodel.moc"

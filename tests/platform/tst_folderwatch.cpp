#include "platform/FakeNotifyKernel.h"
#include "platform/FolderWatch.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <atomic>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>

Q_DECLARE_METATYPE(WatchRole)

namespace {

// File names, folder names and last-write times: the monitor's filter without the properties.
FolderWatchFilter plainFilter()
{
    FolderWatchFilter f;
    f.fileNames = f.folderNames = f.lastWrite = true;
    return f;
}

} // namespace

// The folder watch of the host layer: what each event of the kernel means, and how the watch
// keeps its folders through a fake kernel with limits and a queue of its own.
class TestFolderWatch : public QObject
{
    Q_OBJECT

    QString m_root;

    QByteArray host(const QString& relative) const { return QFile::encodeName(m_root + relative); }

    // The watched folder "/tree" with `count` sub-folders, and a watch of it with its sub-tree.
    void makeTree(int count)
    {
        for (int i = 0; i < count; ++i)
            QVERIFY(QDir().mkpath(m_root + QStringLiteral("/tree/d%1").arg(i)));
    }

private slots:
    void init()
    {
        m_root = TestEnvironment::home() + QStringLiteral("/watch");
        QDir(m_root).removeRecursively();
        QVERIFY(QDir().mkpath(m_root + QStringLiteral("/tree")));
    }

    void classify_data()
    {
        QTest::addColumn<quint32>("mask");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<WatchRole>("role");
        QTest::addColumn<bool>("attributes");
        QTest::addColumn<int>("kind");
        // change, changeIfMoved, learnTime, forgetTime, folderCame, folderWent
        QTest::addColumn<QString>("flags");
        const quint32 dir = IN_ISDIR;
        const WatchRole tree = WatchRole::Tree;
        QTest::newRow("overflow") << quint32(IN_Q_OVERFLOW) << QByteArray() << WatchRole::None << false
                                  << int(FolderEvent::Overflow) << "000000";
        QTest::newRow("event of a dropped watch") << quint32(IN_CREATE) << QByteArray("a") << WatchRole::None << false
                                                  << int(FolderEvent::Ignore) << "000000";
        QTest::newRow("watched folder removed") << quint32(IN_DELETE_SELF) << QByteArray() << WatchRole::Root << false
                                                << int(FolderEvent::RootGone) << "000000";
        QTest::newRow("watched folder unmounted") << quint32(IN_UNMOUNT) << QByteArray() << WatchRole::Root << false
                                                  << int(FolderEvent::RootGone) << "000000";
        QTest::newRow("name on the path replaced")
            << quint32(IN_MOVED_TO | dir) << QByteArray("data") << WatchRole::Above << false
            << int(FolderEvent::PathChanged) << "000000";
        QTest::newRow("other name above") << quint32(IN_DELETE) << QByteArray("other") << WatchRole::Above << false
                                          << int(FolderEvent::Ignore) << "000000";
        QTest::newRow("folder above moved") << quint32(IN_MOVE_SELF) << QByteArray() << WatchRole::Above << false
                                            << int(FolderEvent::PathChanged) << "000000";
        QTest::newRow("folder below removed")
            << quint32(IN_IGNORED) << QByteArray() << tree << false << int(FolderEvent::WatchGone) << "000000";
        QTest::newRow("folder's own change")
            << quint32(IN_ATTRIB | dir) << QByteArray() << tree << false << int(FolderEvent::Ignore) << "000000";
        QTest::newRow("file made") << quint32(IN_CREATE) << QByteArray("a") << tree << false << int(FolderEvent::Entry)
                                   << "101000";
        QTest::newRow("file written") << quint32(IN_MODIFY) << QByteArray("a") << tree << false
                                      << int(FolderEvent::Entry) << "101000";
        QTest::newRow("file moved in") << quint32(IN_MOVED_TO) << QByteArray("a") << tree << false
                                       << int(FolderEvent::Entry) << "101000";
        QTest::newRow("file removed") << quint32(IN_DELETE) << QByteArray("a") << tree << false
                                      << int(FolderEvent::Entry) << "100100";
        QTest::newRow("file's attributes")
            << quint32(IN_ATTRIB) << QByteArray("a") << tree << false << int(FolderEvent::Entry) << "010000";
        QTest::newRow("file's attributes, counted")
            << quint32(IN_ATTRIB) << QByteArray("a") << tree << true << int(FolderEvent::Entry) << "100000";
        QTest::newRow("folder made") << quint32(IN_CREATE | dir) << QByteArray("d") << tree << false
                                     << int(FolderEvent::Entry) << "100010";
        QTest::newRow("folder moved away")
            << quint32(IN_MOVED_FROM | dir) << QByteArray("d") << tree << false << int(FolderEvent::Entry) << "100001";
    }
    void classify()
    {
        QFETCH(quint32, mask);
        QFETCH(QByteArray, name);
        QFETCH(WatchRole, role);
        QFETCH(bool, attributes);
        QFETCH(int, kind);
        QFETCH(QString, flags);
        FolderWatchFilter filter = plainFilter();
        filter.attributes = attributes;
        const FolderEvent e = ClassifyFolderEvent(mask, name, role, QByteArrayLiteral("data"), filter, true);
        QCOMPARE(int(e.kind), kind);
        const QString got = QString::number(e.change) + QString::number(e.changeIfMoved) +
                            QString::number(e.learnTime) + QString::number(e.forgetTime) +
                            QString::number(e.folderCame) + QString::number(e.folderWent);
        QCOMPARE(got, flags);
    }

    // Through the fake kernel: a folder made below is watched, one moved away is dropped, and
    // each is a change.
    void followsTree()
    {
        FakeNotifyKernel kernel;
        NotifyKernel::setInstance(&kernel);
        makeTree(3);
        FolderWatch watch(plainFilter(), true);
        QCOMPARE(watch.open(), 0);
        QCOMPARE(watch.watch(host(QStringLiteral("/tree"))), 0);
        QCOMPARE(watch.count(), 4);
        QVERIFY(QDir().mkdir(m_root + QStringLiteral("/tree/new")));
        kernel.queue(host(QStringLiteral("/tree")), IN_CREATE | IN_ISDIR, "new");
        FolderWatch::Outcome outcome = watch.readEvents({});
        QVERIFY(outcome.changed && !outcome.lost);
        QCOMPARE(watch.count(), 5);
        kernel.queue(host(QStringLiteral("/tree")), IN_MOVED_FROM | IN_ISDIR, "d0");
        outcome = watch.readEvents({});
        QVERIFY(outcome.changed);
        QCOMPARE(watch.count(), 4);
        // The program's own files are no changes.
        kernel.queue(host(QStringLiteral("/tree")), IN_CREATE, "own.log");
        outcome = watch.readEvents([](const FileIdentity&, const QByteArray& name) { return name == "own.log"; });
        QVERIFY(!outcome.changed);
    }

    // The queue overflows while folders are made and removed below: the watch walks its tree
    // again, watches what is new, drops what is gone, keeps the rest, and the overflow is one
    // change. Dropping every watch would queue an event for each and overflow the queue again.
    void overflowWalksTreeOnce()
    {
        FakeNotifyKernel kernel;
        NotifyKernel::setInstance(&kernel);
        kernel.queueLimit = 16;
        makeTree(40);
        FolderWatch watch(plainFilter(), true);
        QCOMPARE(watch.open(), 0);
        QCOMPARE(watch.watch(host(QStringLiteral("/tree"))), 0);
        QCOMPARE(watch.count(), 41);
        const int added = kernel.watchesAdded();
        QVERIFY(QDir().mkpath(m_root + QStringLiteral("/tree/late/deeper")));
        QVERIFY(QDir().rmdir(m_root + QStringLiteral("/tree/d0")));
        kernel.overflow();
        int changes = 0;
        for (int read = 0; read < 10; ++read) {
            const FolderWatch::Outcome outcome = watch.readEvents({});
            QVERIFY(!outcome.lost);
            changes += outcome.changed ? 1 : 0;
        }
        QCOMPARE(changes, 1);
        QCOMPARE(kernel.eventsWaiting(), 0);
        QCOMPARE(watch.count(), 42);
        QCOMPARE(kernel.watchesAdded(), added + 2);
        // The folders made meanwhile are watched.
        kernel.queue(host(QStringLiteral("/tree/late/deeper")), IN_CREATE, "file.txt");
        QVERIFY(watch.readEvents({}).changed);
    }

    // A file that comes after the watch began (made empty, or linked in) has its last-write
    // time learnt when it comes: setting that time alone later is a change.
    void newFileLearnsItsTime()
    {
        FakeNotifyKernel kernel;
        NotifyKernel::setInstance(&kernel);
        FolderWatch watch(plainFilter(), false);
        QCOMPARE(watch.open(), 0);
        QCOMPARE(watch.watch(host(QStringLiteral("/tree"))), 0);
        const QByteArray file = host(QStringLiteral("/tree/late"));
        QFile made(QFile::decodeName(file));
        QVERIFY(made.open(QIODevice::WriteOnly));
        made.close();
        kernel.queue(host(QStringLiteral("/tree")), IN_CREATE, "late");
        QVERIFY(watch.readEvents({}).changed);
        // As touch -d does it: both times, into the past; the change time moves to now.
        const timespec past{981173106, 0};
        const timespec times[2] = {past, past};
        QCOMPARE(::utimensat(AT_FDCWD, file.constData(), times, 0), 0);
        kernel.queue(host(QStringLiteral("/tree")), IN_ATTRIB, "late");
        QVERIFY(watch.readEvents({}).changed);
        // A change of permissions alone is none.
        QVERIFY(QFile::setPermissions(QFile::decodeName(file), QFile::ReadOwner));
        kernel.queue(host(QStringLiteral("/tree")), IN_ATTRIB, "late");
        QVERIFY(!watch.readEvents({}).changed);
    }

    // The owner's stop ends a walk of the tree under way at the next folder: the first watch of
    // a tree ends without watching the rest, and a walk after an overflow keeps the watches of
    // the folders it has not met.
    void stopEndsTheWalk()
    {
        FakeNotifyKernel kernel;
        NotifyKernel::setInstance(&kernel);
        makeTree(40);
        std::atomic<bool> stop{false};
        int stopAfter = 5;
        kernel.onWatchAdded = [&](int added) {
            if (added == stopAfter)
                stop = true;
        };
        {
            FolderWatch watch(plainFilter(), true);
            watch.setStop(&stop);
            QCOMPARE(watch.open(), 0);
            QCOMPARE(watch.watch(host(QStringLiteral("/tree"))), ECANCELED);
            QCOMPARE(kernel.watchesAdded(), 5);
        }

        stop = false;
        stopAfter = 0;
        FolderWatch watch(plainFilter(), true);
        watch.setStop(&stop);
        QCOMPARE(watch.open(), 0);
        QCOMPARE(watch.watch(host(QStringLiteral("/tree"))), 0);
        QCOMPARE(watch.count(), 41);
        for (int i = 0; i < 3; ++i)
            QVERIFY(QDir().mkpath(m_root + QStringLiteral("/tree/new%1").arg(i)));
        stopAfter = kernel.watchesAdded() + 1;
        const int removed = kernel.watchesRemoved();
        kernel.overflow();
        QVERIFY(!watch.readEvents({}).lost);
        QCOMPARE(watch.count(), 42);
        QCOMPARE(kernel.watchesRemoved(), removed);
    }

    // The system's limit of watches leaves folders out, the watched folder itself or some below
    // it: they are counted, each try costs one call while the limit holds, and once it allows
    // they are watched, which is a change.
    void watchLimit()
    {
        FakeNotifyKernel kernel;
        NotifyKernel::setInstance(&kernel);
        makeTree(3);
        QVERIFY(QDir().mkpath(m_root + QStringLiteral("/tree/d2/deeper")));
        FolderWatch watch(plainFilter(), true);
        QCOMPARE(watch.open(), 0);
        kernel.watchesLeft = 0;
        QCOMPARE(watch.watch(host(QStringLiteral("/tree"))), ENOSPC);
        QCOMPARE(watch.unwatched(), 5);
        QCOMPARE(watch.count(), 0);
        const int added = kernel.watchesAdded();
        QCOMPARE(watch.watch(host(QStringLiteral("/tree"))), ENOSPC);
        QCOMPARE(watch.unwatched(), 5);

        kernel.watchesLeft = 2;
        QCOMPARE(watch.watch(host(QStringLiteral("/tree"))), 0);
        QCOMPARE(watch.count(), 2);
        QCOMPARE(watch.unwatched(), 3);
        QCOMPARE(kernel.watchesAdded(), added + 2);
        QVERIFY(!watch.retryUnwatched().changed);
        QCOMPARE(kernel.watchesAdded(), added + 2);

        kernel.watchesLeft = 100;
        FolderWatch::Outcome outcome = watch.retryUnwatched();
        QVERIFY(outcome.changed && !outcome.lost);
        QCOMPARE(watch.unwatched(), 0);
        QCOMPARE(watch.count(), 5);
        QVERIFY(!watch.retryUnwatched().changed);
        // A folder made later beyond the limit is left out, and counted, too.
        kernel.watchesLeft = 0;
        QVERIFY(QDir().mkdir(m_root + QStringLiteral("/tree/d1/later")));
        kernel.queue(host(QStringLiteral("/tree/d1")), IN_CREATE | IN_ISDIR, "later");
        QVERIFY(watch.readEvents({}).changed);
        QCOMPARE(watch.unwatched(), 1);
    }
};

DORVAN_TEST_MAIN(TestFolderWatch)
#include "tst_folderwatch.moc"

#include "foundation/MyStringList.h"
#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "mainwindow/AutomationRules.h"
#include "mainwindow/ClockFace.h"
#include "mainwindow/NotifyThread.h"
#include "mainwindow/ScheduleEntry.h"
#include "mainwindow/WatchedApplication.h"
#include "platform/DriveTable.h"
#include "platform/FakeNotifyKernel.h"
#include "platform/TextFile.h"
#include "platform/WinError.h"

#include "support/SyncTree.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ScheduleEntry;

namespace {

constexpr quint32 Monday = 1u << 30;
constexpr quint32 Saturday = 1u << 25;
constexpr quint32 Sunday = 1u << 24;

TMyStringList entries(const QList<qint32>& values)
{
    TMyStringList list;
    for (qint32 v : values)
        list.add(QString(), v);
    return list;
}

QDateTime at(int year, int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

void touch(const QString& path)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write("x");
}

} // namespace

// The automation's rules without the main window: schedule entries, the fill series, the clock
// faces' geometry, the Automation panel's toggles, the change monitor's folders and watchers,
// the watched application and the availability test.
class TestAutomation : public QObject
{
    Q_OBJECT

private slots:
    void entryBits()
    {
        QCOMPARE(NewEntry, 2080374784);
        QCOMPARE(toggled(NewEntry, 0), -67108864); // switched off: bit 31
        QVERIFY(!isOn(toggled(NewEntry, 0)));
        QCOMPARE(toggled(0, 7), qint32(Sunday));
        QCOMPARE(toggled(toggled(0, 7), 7), 0);
        QCOMPARE(toggled(0, 1), qint32(Monday));
        QCOMPARE(minuteOf(withMinute(NewEntry | 5, 930)), 930);
        QCOMPARE(withMinute(NewEntry | 5, 930) & ~0xFFFF, NewEntry);
        QCOMPARE(text(930), QStringLiteral("0930"));
        QCOMPARE(text(NewEntry), QStringLiteral("0000"));
    }

    // A Monday 09:30 entry is due in every second of that minute on a Monday, and only then.
    void dueEntry_data()
    {
        QTest::addColumn<QList<qint32>>("list");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("due");
        const qint32 monday930 = qint32(Monday | 570);
        // 2026-12-14 is a Monday.
        QTest::newRow("start of the minute") << QList<qint32>{monday930} << at(2026, 12, 14, 9, 30, 0) << 0;
        QTest::newRow("end of the minute") << QList<qint32>{monday930} << at(2026, 12, 14, 9, 30, 59) << 0;
        QTest::newRow("next minute") << QList<qint32>{monday930} << at(2026, 12, 14, 9, 31, 0) << -1;
        QTest::newRow("Tuesday") << QList<qint32>{monday930} << at(2026, 12, 15, 9, 30) << -1;
        QTest::newRow("switched off") << QList<qint32>{qint32(OffBit | Monday | 570)} << at(2026, 12, 14, 9, 30) << -1;
        QTest::newRow("no weekday") << QList<qint32>{570} << at(2026, 12, 14, 9, 30) << -1;
        QTest::newRow("Sunday 23:59") << QList<qint32>{qint32(Sunday | 1439)} << at(2026, 12, 20, 23, 59) << 0;
        QTest::newRow("first of two") << QList<qint32>{qint32(Monday | 100), monday930, monday930}
                                      << at(2026, 12, 14, 9, 30) << 1;
    }
    void dueEntry()
    {
        QFETCH(QList<qint32>, list);
        QFETCH(QDateTime, now);
        QFETCH(int, due);
        QCOMPARE(int(ScheduleEntry::dueEntry(entries(list), now)), due);
    }

    void activeEntries()
    {
        QVERIFY(!hasActiveEntry(entries({})));
        QVERIFY(!hasActiveEntry(entries({qint32(OffBit | Monday)})));
        QVERIFY(hasActiveEntry(entries({qint32(OffBit | Monday), 5})));
    }

    // A tick that comes twice in one minute starts one run; the next minute may start another,
    // and so may a minute that comes again more than two hours later.
    void schedulerClockOncePerMinute()
    {
        cSchedulerClock clock;
        QVERIFY(clock.take(at(2026, 12, 14, 9, 30, 1)));
        QVERIFY(!clock.take(at(2026, 12, 14, 9, 30, 58)));
        QVERIFY(clock.take(at(2026, 12, 14, 9, 31, 0)));
        QVERIFY(clock.take(at(2026, 12, 21, 9, 31, 0))); // a week later
        // The clock put back three hours: the minute comes again after the window and runs.
        QVERIFY(clock.take(at(2026, 12, 21, 12, 0, 0)));
        QVERIFY(clock.take(at(2026, 12, 21, 9, 0, 0)));
        QVERIFY(!clock.take(at(2026, 12, 21, 9, 0, 40)));
        QVERIFY(clock.take(at(2026, 12, 21, 12, 0, 0)));
    }

    void fill_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("until");
        QTest::addColumn<int>("step");
        QTest::addColumn<QList<int>>("minutes");
        QTest::newRow("08:00-09:00 every 15 minutes") << 480 << 540 << 15 << QList<int>{480, 495, 510, 525, 540};
        QList<int> twoHours;
        for (int m = 0; m < 1440; m += 120)
            twoHours << m;
        QTest::newRow("every 2 hours all day") << 0 << 1439 << 120 << twoHours;
        QTest::newRow("until before from") << 600 << 540 << 15 << QList<int>{};
        QTest::newRow("step 0") << 0 << 100 << 0 << QList<int>{};
        QTest::newRow("from equals until") << 600 << 600 << 30 << QList<int>{600};
    }
    void fill()
    {
        QFETCH(int, from);
        QFETCH(int, until);
        QFETCH(int, step);
        QFETCH(QList<int>, minutes);
        const QList<qint32> series = fillSeries(from, until, step, Saturday);
        QCOMPARE(series.size(), minutes.size());
        for (qsizetype i = 0; i < series.size(); ++i) {
            QCOMPARE(minuteOf(series[i]), minutes[i]);
            QCOMPARE(quint32(series[i]) & 0xFF000000u, Saturday); // on, Saturday only
        }
    }

    void fillInputs()
    {
        QCOMPARE(countOf(QStringLiteral("15")), 15);
        QCOMPARE(countOf(QStringLiteral("x")), 1);
        QCOMPARE(countOf(QString()), 1);
        QCOMPARE(countOf(QStringLiteral("0")), 0);
        QCOMPARE(minuteOfTime(QTime(8, 0)), 480);
        QCOMPARE(minuteOfTime(QTime(0, 0, 30)), 0); // a half to the even neighbour
        QCOMPARE(minuteOfTime(QTime(0, 1, 30)), 2);
        QCOMPARE(minuteOfTime(QTime(0, 0, 31)), 1);
    }

    // Minute 0 points up, 180 right, 360 down, 540 left; the lower face is the afternoon.
    void clockGeometry_data()
    {
        QTest::addColumn<int>("minute");
        const int minutes[] = {0, 180, 360, 540, 719, 720, 900, 1439};
        for (int m : minutes)
            QTest::newRow(qPrintable(QString::number(m))) << m;
    }
    void clockGeometry()
    {
        QFETCH(int, minute);
        cClockFace face;
        face.radius = 120;
        face.margin = 16;
        const QPoint rim = face.MinToPos(minute);
        const int back = face.PosToMin(rim.x(), rim.y());
        // The rim point is truncated to whole pixels: within a degree (two minutes).
        QVERIFY2(qAbs(back - minute) <= 2, qPrintable(QStringLiteral("%1 -> %2").arg(minute).arg(back)));
        QCOMPARE(back >= 720, minute >= 720);
        // The marker's tip lies on the rim; its wide end outside it.
        QVERIFY(face.markerContains(minute, rim));
        const QPoint c = face.centreOfMinute(minute);
        QVERIFY(!face.markerContains(minute, c));
    }

    void clockDirections()
    {
        cClockFace face;
        face.radius = 100;
        face.margin = 16;
        const int c = 116;
        QCOMPARE(face.PosToMin(c, c - 100), 0);
        QCOMPARE(face.PosToMin(c + 100, c), 180);
        QCOMPARE(face.PosToMin(c, c + 100), 360);
        QCOMPARE(face.PosToMin(c - 100, c), 540);
        QCOMPARE(face.PosToMin(c + 100, c + face.itemHeight()), 900);
        QCOMPARE(face.MinToPos(0), QPoint(c, c - 100));
        QCOMPARE(face.MinToPos(720), QPoint(c, c - 100 + face.itemHeight()));
    }

    void toggles()
    {
        cParameters p;
        QVERIFY(!ToggleAutomation(p, AutomationRow::Run)); // no file
        p.InitProfile();
        p.AutoShutdown = 3;
        QVERIFY(ToggleAutomation(p, AutomationRow::Shutdown));
        QCOMPARE(p.AutoShutdown, 0);
        QVERIFY(ToggleAutomation(p, AutomationRow::Shutdown));
        QCOMPARE(p.AutoShutdown, 1);
        QVERIFY(ToggleAutomation(p, AutomationRow::Monitor));
        QVERIFY(p.AutoMonitor);
        QVERIFY(!ToggleAutomation(p, AutomationRow::Scheduleds));
        QCOMPARE(ShutdownCaption(1), QStringLiteral("Exit Windows after run and shut down"));
        QCOMPARE(ShutdownCaption(0), QStringLiteral("Exit Windows after run"));

        p.InitBatch();
        const bool sense = p.AutoSense1;
        QVERIFY(ToggleAutomation(p, AutomationRow::Sense)); // counts as a click, changes nothing
        QCOMPARE(p.AutoSense1, sense);
        QVERIFY(!AutomationRowApplies(p, AutomationRow::Sense));
        QVERIFY(AutomationRowApplies(p, AutomationRow::Exit));
        p.Batch.bAutoShutdown = 2;
        QVERIFY(ToggleAutomation(p, AutomationRow::Shutdown));
        QCOMPARE(p.Batch.bAutoShutdown, 0);
        QVERIFY(ToggleAutomation(p, AutomationRow::Run));
        QVERIFY(p.Batch.bAutoRun);
        const cAutomationFlags f = AutomationFlagsOf(p);
        QVERIFY(f.run && !f.app && !f.sense && !f.monitor);
        QCOMPARE(f.schedule, &p.Batch.bScheduleds);
    }

    void watchedFolders()
    {
        cParameters p;
        p.InitProfile();
        p.SrcDrive = QStringLiteral("S:");
        p.SearchDirectories.clear();
        for (const char* d : {"\\Data\\*", "\\data\\*", "\\Docs\\", "\\Docs\\*", "\\"})
            p.SearchDirectories.add(QString::fromLatin1(d));
        const QList<cWatchedFolder> folders = WatchedFoldersOf(p);
        QCOMPARE(folders.size(), 4);
        int data = 0;
        for (const cWatchedFolder& f : folders) {
            if (f.directory.compare(QStringLiteral("S:\\Data\\"), Qt::CaseInsensitive) == 0) {
                ++data;
                QVERIFY(f.subTree);
            }
        }
        QCOMPARE(data, 1);
        QVERIFY(folders.contains(cWatchedFolder{QStringLiteral("S:\\Docs\\"), false}));
        QVERIFY(folders.contains(cWatchedFolder{QStringLiteral("S:\\Docs\\"), true}));
        QVERIFY(folders.contains(cWatchedFolder{QStringLiteral("S:\\"), false}));

        QCOMPARE(MonitorFilterOf(p), 0x13u);
        p.CompareProperties = true;
        QCOMPARE(MonitorFilterOf(p), 0x117u);
    }

    // A sub-tree watcher follows folders made after it began and leaves the program's own
    // temporary copies alone; a missing folder ends its watcher.
    void watcherFollowsTree()
    {
        SyncTree tree;
        QDir().mkpath(tree.src() + QStringLiteral("/Data"));
        {
            TNotifyThread missing(QStringLiteral("S:\\Nothing\\"), true, 0x13);
            QVERIFY(!missing.waitUntilWatching());
        }
        TNotifyThread watcher(QStringLiteral("S:\\data\\"), true, 0x13);
        QVERIFY(watcher.waitUntilWatching());
        QCOMPARE(watcher.watchedFolders(), 1);
        NotifyHit = false;

        // One folder at a time, so that no event of the first is still on its way below.
        QVERIFY(QDir().mkdir(tree.src() + QStringLiteral("/Data/new")));
        QTRY_COMPARE(watcher.watchedFolders(), 2);
        QTRY_VERIFY(NotifyHit.load());
        QVERIFY(QDir().mkdir(tree.src() + QStringLiteral("/Data/new/deeper")));
        QTRY_COMPARE(watcher.watchedFolders(), 3);
        QTRY_VERIFY(NotifyHit.load());
        NotifyHit = false;
        const int reads = watcher.readCount();
        touch(tree.src() + QStringLiteral("/Data/new/deeper/~dvtmpCpya1b2c0bp.tmp"));
        QTRY_VERIFY(watcher.readCount() > reads);
        QVERIFY(!NotifyHit.load());

        touch(tree.src() + QStringLiteral("/Data/new/deeper/file.txt"));
        QTRY_VERIFY(NotifyHit.load());
        NotifyHit = false;
        QVERIFY(QDir(tree.src() + QStringLiteral("/Data/new")).removeRecursively());
        QTRY_COMPARE(watcher.watchedFolders(), 1);
        QTRY_VERIFY(NotifyHit.load());
    }

    // Without the attributes in the filter, a change of permissions is no change; a new
    // last-write time is, whether it moves to now, into the past or the future, however it was
    // set. With the attributes, a change of permissions is a change.
    void watcherFilter()
    {
        SyncTree tree;
        const QString file = tree.src() + QStringLiteral("/a.txt");
        SyncTree::makeFile(file, at(2020, 1, 1, 12, 0));
        TNotifyThread watcher(QStringLiteral("S:\\"), false, 0x13);
        QVERIFY(watcher.waitUntilWatching());
        NotifyHit = false;
        const auto permissionsAlone = [&](QFile::Permissions permissions) {
            const int reads = watcher.readCount();
            QVERIFY(QFile::setPermissions(file, permissions));
            QTRY_VERIFY(watcher.readCount() > reads);
            QVERIFY(!NotifyHit.load());
        };
        permissionsAlone(QFile::ReadOwner);
        // Both times set at once, as rsync -t, cp -p and restores set them.
        for (const QDateTime& time : {at(2001, 2, 3, 4, 5), at(2031, 2, 3, 4, 5), QDateTime::currentDateTime()}) {
            const timespec t{time_t(time.toSecsSinceEpoch()), 0};
            const timespec times[2] = {t, t};
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
            QTRY_VERIFY(NotifyHit.load());
            NotifyHit = false;
            permissionsAlone(QFile::ReadOwner | QFile::WriteOwner);
            permissionsAlone(QFile::ReadOwner);
            if (QTest::currentTestFailed())
                return;
        }

        TNotifyThread properties(QStringLiteral("S:\\"), false, 0x117);
        QVERIFY(properties.waitUntilWatching());
        NotifyHit = false;
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
        QTRY_VERIFY(NotifyHit.load());
    }

    // A watched folder renamed away is no longer watched: its old place is left alone, and the
    // new folder of that name is watched once it is there, its coming counting as a change. A
    // folder missing from the start is said once and watched when it comes.
    void watcherFollowsItsFolder()
    {
        SyncTree tree;
        const QString folder = tree.src() + QStringLiteral("/data");
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub")));
        TNotifyThread watcher(QStringLiteral("S:\\data\\"), true, 0x13);
        QVERIFY(watcher.waitUntilWatching());
        QCOMPARE(watcher.watchedFolders(), 2);
        QVERIFY(watcher.keepArmed().isEmpty());

        QVERIFY(QDir().rename(folder, tree.src() + QStringLiteral("/old")));
        QTRY_COMPARE(watcher.watchedFolders(), 0);
        const QString said = watcher.keepArmed();
        QVERIFY2(said.startsWith(QStringLiteral("The change monitor cannot watch \"S:\\data\\\"")), qPrintable(said));
        QVERIFY(watcher.keepArmed().isEmpty()); // once
        NotifyHit = false;
        touch(tree.src() + QStringLiteral("/old/sub/late.txt"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(watcher.keepArmed().isEmpty());
        QVERIFY(watcher.waitUntilWatching());
        QCOMPARE(watcher.watchedFolders(), 1);
        QVERIFY(NotifyHit.load());
        NotifyHit = false;
        const int reads = watcher.readCount();
        touch(tree.src() + QStringLiteral("/old/sub/later.txt"));
        touch(folder + QStringLiteral("/new.txt"));
        QTRY_VERIFY(watcher.readCount() > reads);
        QVERIFY(NotifyHit.load());
    }

    // The folder's path comes to name another folder with no event on the folder itself: a link
    // pointed at another folder, or a folder above it renamed away (and the path made again).
    // The watcher leaves the folder it watched and watches the one the path names now.
    void watcherFollowsItsPath_data()
    {
        QTest::addColumn<bool>("relink");
        QTest::newRow("link pointed elsewhere") << true;
        QTest::newRow("parent renamed away") << false;
    }
    void watcherFollowsItsPath()
    {
        QFETCH(bool, relink);
        SyncTree tree;
        const QString folder = tree.src() + QStringLiteral("/p/data");
        const QString first = tree.src() + QStringLiteral("/first");
        QVERIFY(QDir().mkpath(first));
        QVERIFY(QDir().mkpath(tree.src() + QStringLiteral("/p")));
        if (relink)
            QVERIFY(QFile::link(first, folder));
        else
            QVERIFY(QDir().mkpath(folder));
        TNotifyThread watcher(QStringLiteral("S:\\p\\data\\"), true, 0x13);
        QVERIFY(watcher.waitUntilWatching());
        QString old = relink ? first : tree.src() + QStringLiteral("/q/data");
        if (relink) {
            // Pointed elsewhere as `ln -sfn` does it: a new link renamed over the old one.
            QVERIFY(QDir().mkpath(tree.src() + QStringLiteral("/second")));
            QVERIFY(QFile::link(tree.src() + QStringLiteral("/second"), folder + QStringLiteral(".new")));
            QCOMPARE(::rename(QFile::encodeName(folder + QStringLiteral(".new")).constData(),
                              QFile::encodeName(folder).constData()),
                     0);
        } else {
            QVERIFY(QDir().rename(tree.src() + QStringLiteral("/p"), tree.src() + QStringLiteral("/q")));
        }
        QTRY_COMPARE(watcher.watchedFolders(), 0);
        NotifyHit = false;
        if (!relink) {
            QVERIFY(watcher.keepArmed().startsWith(QStringLiteral("The change monitor cannot watch")));
            QVERIFY(QDir().mkpath(folder));
        }
        QVERIFY(watcher.keepArmed().isEmpty());
        QVERIFY(watcher.waitUntilWatching());
        QVERIFY(NotifyHit.load());
        NotifyHit = false;
        const int reads = watcher.readCount();
        touch(old + QStringLiteral("/stale.txt"));
        touch(folder + QStringLiteral("/new.txt"));
        QTRY_VERIFY(watcher.readCount() > reads);
        QVERIFY(NotifyHit.load());
        // The rest of new.txt's events (its writing and closing) can come in later reads, each a
        // change: let them all be read before looking for a change that must not come.
        for (int settled = -1; settled != watcher.readCount();) {
            settled = watcher.readCount();
            QTest::qWait(100);
        }
        NotifyHit = false;
        touch(old + QStringLiteral("/stale2.txt"));
        QTest::qWait(200);
        QVERIFY(!NotifyHit.load());
    }

    // The kernel's queue of events overflows while the watcher is held up: the folders made
    // meanwhile are watched all the same, and a later change in one of them is a change.
    void watcherFollowsTreeAfterOverflow()
    {
        QFile limit(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
        QVERIFY(limit.open(QIODevice::ReadOnly));
        const int queued = limit.readAll().trimmed().toInt();
        if (queued <= 0 || queued > 200000)
            QSKIP("the kernel's queue of events is too long to fill here");
        SyncTree tree;
        const QString folder = tree.src() + QStringLiteral("/data");
        QVERIFY(QDir().mkpath(folder));
        TNotifyThread watcher(QStringLiteral("S:\\data\\"), true, 0x13);
        QVERIFY(watcher.waitUntilWatching());
        {
            // The watcher waits for this lock at its first change; meanwhile the queue fills.
            QMutexLocker hold(&NotifyCS);
            for (int i = 0; i <= queued + 1000; ++i) {
                const int fd = ::open(QFile::encodeName(folder + QStringLiteral("/f%1").arg(i)).constData(),
                                      O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
                QVERIFY(fd >= 0);
                ::close(fd);
            }
            QVERIFY(QDir().mkpath(folder + QStringLiteral("/late/deeper")));
        }
        QTRY_COMPARE(watcher.watchedFolders(), 3);
        NotifyHit = false;
        touch(folder + QStringLiteral("/late/deeper/file.txt"));
        QTRY_VERIFY(NotifyHit.load());
    }

    // A file system mounted on a watched folder makes it another folder: the watcher leaves the
    // one beneath and watches the mounted one, whose coming is a change; the same when it is
    // taken away again.
    void watcherFollowsMounts()
    {
        SyncTree tree;
        const QString folder = tree.src() + QStringLiteral("/disk");
        QVERIFY(QDir().mkpath(folder));
        TNotifyThread watcher(QStringLiteral("S:\\disk\\"), true, 0x13);
        QVERIFY(watcher.waitUntilWatching());
        if (::mount("dorvan-test", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=1m") != 0)
            QSKIP("this user cannot mount a file system");
        const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH); });
        for (bool mounted : {true, false}) {
            QTRY_COMPARE(watcher.watchedFolders(), 0);
            NotifyHit = false;
            QTRY_VERIFY(watcher.keepArmed().isEmpty() && watcher.waitUntilWatching());
            QVERIFY(NotifyHit.load());
            NotifyHit = false;
            touch(folder + QStringLiteral("/on-disk.txt"));
            QTRY_VERIFY(NotifyHit.load());
            if (mounted)
                QCOMPARE(::umount2(QFile::encodeName(folder).constData(), 0), 0);
        }
    }

    // The program's own files in the watched folder (its log, snapshot, profile and settings,
    // and the temporary files it rewrites them through) are no changes.
    void watcherLeavesOwnFilesAlone()
    {
        SyncTree tree;
        TNotifyThread watcher(QStringLiteral("S:\\"), true, 0x13);
        QVERIFY(watcher.waitUntilWatching());
        watcher.setOwnFiles(OwnFilesOf(
            {QStringLiteral("S:\\run.log"), QStringLiteral("S:\\job.dvp.lst"), QStringLiteral("S:\\nowhere\\x.ini")}));
        NotifyHit = false;
        const int reads = watcher.readCount();
        touch(tree.src() + QStringLiteral("/run.log"));
        QCOMPARE(TextFile::writeAtomically(QStringLiteral("S:\\job.dvp.lst"), "1\r\n"), 0u);
        QTRY_VERIFY(watcher.readCount() > reads);
        QVERIFY(!NotifyHit.load());
        touch(tree.src() + QStringLiteral("/other.log"));
        QTRY_VERIFY(NotifyHit.load());
    }

    // No instance of the kernel's notifications is left for the user: the watcher says so
    // plainly and waits, and watches its folder at the first look after one is free, which is a
    // change.
    void watcherWaitsForAnInstance()
    {
        SyncTree tree;
        QVERIFY(QDir().mkpath(tree.src() + QStringLiteral("/data")));
        FakeNotifyKernel kernel;
        kernel.instancesLeft = 0;
        kernel.instanceLimitSaid = 128;
        NotifyKernel::setInstance(&kernel);
        TNotifyThread watcher(QStringLiteral("S:\\data\\"), true, 0x13);
        QVERIFY(!watcher.waitUntilWatching());
        const QString said = watcher.keepArmed();
        QVERIFY2(said == QStringLiteral("The change monitor cannot watch \"S:\\data\\\" and waits for it: the system "
                                        "allows 128 change monitors for each user and all are in use; the setting "
                                        "fs.inotify.max_user_instances raises that limit"),
                 qPrintable(said));
        QVERIFY(!watcher.waitUntilWatching());
        QVERIFY(watcher.keepArmed().isEmpty()); // said once
        QVERIFY(!watcher.waitUntilWatching());
        NotifyHit = false;
        kernel.instancesLeft = 1;
        QVERIFY(watcher.keepArmed().isEmpty());
        QVERIFY(watcher.waitUntilWatching());
        QVERIFY(NotifyHit.load());
    }

    // The system's limit of watches leaves the folder out, then some folders below it: each is
    // said plainly, once, and the folders are watched at the first tick once the limit allows,
    // each time a change.
    void watcherWaitsForWatches()
    {
        SyncTree tree;
        for (const char* folder : {"/data/a", "/data/b", "/data/c/d"})
            QVERIFY(QDir().mkpath(tree.src() + QLatin1String(folder)));
        FakeNotifyKernel kernel;
        kernel.watchesLeft = 0;
        kernel.watchLimitSaid = 2;
        NotifyKernel::setInstance(&kernel);
        TNotifyThread watcher(QStringLiteral("S:\\data\\"), true, 0x13);
        QVERIFY(!watcher.waitUntilWatching());
        QString said = watcher.keepArmed();
        QVERIFY2(said == QStringLiteral("The change monitor cannot watch \"S:\\data\\\" and waits for it: the system "
                                        "allows 2 folder watches; 5 folders are not watched and their changes are "
                                        "missed; the setting fs.inotify.max_user_watches raises that limit"),
                 qPrintable(said));
        QVERIFY(watcher.keepArmed().isEmpty());
        QVERIFY(!watcher.waitUntilWatching());
        NotifyHit = false;
        kernel.watchesLeft = 2;
        QVERIFY(watcher.keepArmed().isEmpty());
        QVERIFY(watcher.waitUntilWatching());
        QVERIFY(NotifyHit.load());
        QCOMPARE(watcher.watchedFolders(), 2);
        said = watcher.keepArmed();
        QVERIFY2(said.startsWith(QStringLiteral("The change monitor cannot watch every folder of \"S:\\data\\\": the "
                                                "system allows 2 folder watches; 3 folders are not watched")),
                 qPrintable(said));
        QVERIFY(watcher.keepArmed().isEmpty());
        NotifyHit = false;
        kernel.watchesLeft = 100;
        QVERIFY(watcher.keepArmed().isEmpty());
        QTRY_COMPARE(watcher.watchedFolders(), 5);
        QTRY_VERIFY(NotifyHit.load());
        QVERIFY(watcher.keepArmed().isEmpty());
    }

    // The watched folder is deleted with its file, and the kernel gives the file's deletion and
    // the folder's in one batch, as it does for `rm -r`: that is a change, and the folder is
    // looked for; its return is another.
    void watcherTakesFolderDeletedWithItsFiles()
    {
        SyncTree tree;
        const QString folder = tree.src() + QStringLiteral("/data");
        QVERIFY(QDir().mkpath(folder));
        touch(folder + QStringLiteral("/old.txt"));
        FakeNotifyKernel kernel;
        NotifyKernel::setInstance(&kernel);
        TNotifyThread watcher(QStringLiteral("S:\\data\\"), true, 0x13);
        QVERIFY(watcher.waitUntilWatching());
        QCOMPARE(watcher.watchedFolders(), 1);
        NotifyHit = false;
        const QByteArray host = QFile::encodeName(folder);
        kernel.hold();
        kernel.queue(host, IN_DELETE, "old.txt");
        kernel.queue(host, IN_DELETE_SELF);
        kernel.queue(host, IN_IGNORED);
        QVERIFY(QDir(folder).removeRecursively());
        kernel.queue(QFile::encodeName(tree.src()), IN_DELETE | IN_ISDIR, "data");
        kernel.release();
        QTRY_COMPARE(watcher.watchedFolders(), 0);
        QVERIFY(NotifyHit.load());
        QVERIFY(watcher.keepArmed().startsWith(QStringLiteral("The change monitor cannot watch \"S:\\data\\\"")));
        NotifyHit = false;
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(watcher.keepArmed().isEmpty());
        QVERIFY(watcher.waitUntilWatching());
        QVERIFY(NotifyHit.load());
    }

    // A read of the kernel's events fails: the events it held are lost, so the watcher walks
    // its tree again as after an overflow (a folder made meanwhile is watched), counts a change
    // and says the failure once.
    void watcherSaysFailedRead()
    {
        SyncTree tree;
        const QString folder = tree.src() + QStringLiteral("/data");
        QVERIFY(QDir().mkpath(folder));
        FakeNotifyKernel kernel;
        NotifyKernel::setInstance(&kernel);
        TNotifyThread watcher(QStringLiteral("S:\\data\\"), true, 0x13);
        QVERIFY(watcher.waitUntilWatching());
        QCOMPARE(watcher.watchedFolders(), 1);
        QVERIFY(watcher.readFailure().isEmpty());
        NotifyHit = false;
        // No event for it: only a walk finds it.
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/late")));
        kernel.failRead(EIO);
        QTRY_COMPARE(watcher.watchedFolders(), 2);
        QVERIFY(NotifyHit.load());
        const QString said = watcher.readFailure();
        QCOMPARE(said, QStringLiteral("The change monitor could not read the changes in \"S:\\data\\\" and looks at "
                                      "the whole folder again: ") +
                           GetErrorMessage(WinError::fromErrno(EIO)));
        QVERIFY(watcher.readFailure().isEmpty());
        NotifyHit = false;
        kernel.queue(QFile::encodeName(folder + QStringLiteral("/late")), IN_CREATE, "file.txt");
        QTRY_VERIFY(NotifyHit.load());
        QVERIFY(watcher.readFailure().isEmpty());
    }

    void applicationMatch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("found");
        QTest::newRow("case of the title") << "My EDITOR - file.txt"
                                           << "Editor" << true;
        QTest::newRow("not there") << "Calculator"
                                   << "Editor" << false;
        QTest::newRow("empty search") << "Editor"
                                      << "" << false;
        QTest::newRow("only ASCII folded") << QStringLiteral("\u00C4rger") << QStringLiteral("\u00E4rger") << false;
        QTest::newRow("beyond 255 characters") << QString(255, QLatin1Char('x')) + "Editor"
                                               << "Editor" << false;
    }
    void applicationMatch()
    {
        QFETCH(QString, text);
        QFETCH(QString, search);
        QFETCH(bool, found);
        QCOMPARE(WatchedApplication::contains(text, search), found);
    }

    // Each process by its short name and by the file name of argv[0]; no kernel threads.
    void processNames()
    {
        const QString root = TestEnvironment::home() + QStringLiteral("/proc");
        TestEnvironment::writeFile(root + QStringLiteral("/42/comm"), "shortname\n");
        TestEnvironment::writeFile(root + QStringLiteral("/42/cmdline"),
                                   QByteArray("/opt/app/LongProgramName\0-x\0", 28));
        TestEnvironment::writeFile(root + QStringLiteral("/7/comm"), "kthreadd\n");
        TestEnvironment::writeFile(root + QStringLiteral("/7/cmdline"), QByteArray());
        TestEnvironment::writeFile(root + QStringLiteral("/self/comm"), "ignored\n");
        const QStringList names = WatchedApplication::processNames(root);
        QCOMPARE(names.size(), 2);
        QVERIFY(names.contains(QStringLiteral("shortname")));
        QVERIFY(names.contains(QStringLiteral("LongProgramName")));
    }

    // A drive becomes reachable once its folder is there; a share that is not connected is
    // logged in with the stored login, and not without one.
    void availability()
    {
        const QList<DriveEntry> saved = DriveTable::instance().entries();
        const QString base = TestEnvironment::home() + QStringLiteral("/avail");
        QDir(base).removeRecursively();
        DriveEntry r;
        r.drive = QStringLiteral("R:");
        r.hostRoot = base + QStringLiteral("/later");
        DriveTable::instance().setEntries({r});
        QStringList logins;
        const LoginFunction login = [&](const QString& drive, const QString& user, const QString& password) {
            logins << drive + QLatin1Char(' ') + user + QLatin1Char(' ') + password;
            DriveEntry share;
            share.drive = QStringLiteral("\\\\NAS\\Backup");
            share.hostRoot = base;
            DriveTable::instance().setEntries({r, share});
            return quint32(0);
        };
        QVERIFY(!DriveReachable(QStringLiteral("R:"), QString(), QString(), true, login));
        QVERIFY(QDir().mkpath(r.hostRoot));
        QVERIFY(DriveReachable(QStringLiteral("R:"), QString(), QString(), true, login));
        QVERIFY(logins.isEmpty());

        QVERIFY(!DriveReachable(QStringLiteral("\\\\NAS\\Backup"), QStringLiteral("ann"), QString(), true, login));
        QVERIFY(logins.isEmpty());
        QVERIFY(DriveReachable(QStringLiteral("\\\\NAS\\Backup"), QStringLiteral("ann"), QStringLiteral("pw"), true,
                               login));
        QCOMPARE(logins, QStringList{QStringLiteral("\\\\NAS\\Backup ann pw")});
        DriveTable::instance().setEntries(saved);
    }
};

DORVAN_TEST_MAIN(TestAutomation)
#include "tst_automation.moc"

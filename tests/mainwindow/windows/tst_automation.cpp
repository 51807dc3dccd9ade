/*
 * Tests the main window's automation triggers (scheduler, watched application, drive availability,
 * change monitor) and its Automation panel. Most tests write a profile through the fixture, read
 * it into the global `Parameters`, and open a hidden window whose `RunDriver` only records the
 * call type. The timer handlers are then called directly, with `Clock` replaced where time
 * matters, instead of waiting for real timers. The global run-state flags (`IsConfiguring`,
 * `IsUpdating`, `MuteMode`, `NotifyHit`, `fStop`) are shared by every test, so `init` resets them
 * each time and `cleanup` stops the change watchers.
 */
#include "foundation/Parameters.h"
#include "foundation/ProgramSettings.h"
#include "foundation/RunState.h"
#include "foundation/windows/SimpleImageButton.h"
#include "mainwindow/NotifyThread.h"
#include "mainwindow/ShutdownBlock.h"
#include "mainwindow/WatchedApplication.h"
#include "mainwindow/windows/MainFrm.h"
#include "platform/DriveTable.h"
#include "platform/FakeNotifyKernel.h"
#include "platform/PowerControl.h"

#include "MainFrmFixture.h"
#include "support/GuiTestMain.h"
#include "support/ScriptedUi.h"
#include "support/SyncTree.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QTimeZone>

#include <cerrno>
#include <memory>

namespace {

// Day bit of a schedule entry; the minute of the day sits in the low bits, so `MondayBit | 570` is
// Monday 09:30 (9 * 60 + 30).
constexpr qint32 MondayBit = 1 << 30;

// 2026-12-14 is a Monday.
QDateTime monday(int hour, int minute, int second = 0)
{
    // The time is local and carries no zone; the scheduler tests only feed it back through the
    // injected clock.
    return QDateTime(QDate(2026, 12, 14), QTime(hour, minute, second));
}

} // namespace

// The automation in the main window: each trigger's timer handler driven directly with an
// injected clock and a recording run, the common guard, and the Automation panel.
class TestAutomationFrm : public QObject, private MainFrmFixture
{
    Q_OBJECT

    FakePowerControl m_power;
    // Made in `init` and dropped in `cleanup`, so each test's scripted answers and recorded
    // requests start empty.
    std::unique_ptr<ScriptedUi> m_ui;
    // Call types that `RunDriver` was asked to run, in order; a test compares this list instead of
    // running a real sync.
    QList<cCallType> m_runs;

    // Opens a profile written with `edit` and a window whose runs are recorded.
    std::unique_ptr<TMainFrm> openProfile(const std::function<void(cParameters&)>& edit)
    {
        // `ShowSummary = 2` is set before `edit`, so a test's own edit can still override it.
        const QString path = MainFrmFixture::writeProfile(QStringLiteral("auto.dvp"), [&](cParameters& p) {
            p.ShowSummary = 2;
            edit(p);
        });
        // The profile must become the global `Parameters` before the window exists, because the
        // window arms its timers from the globals.
        if (!Parameters.Read(path))
            return nullptr;
        // Hidden window: the timer handlers are called by hand, so nothing needs to be exposed.
        auto frm = makeWindow(false);
        // Replaces the real run: it records the trigger and reports `rtOK`, which lets the
        // handlers go on as after a good run.
        frm->RunDriver = [this](quint8, cCallType ct, bool) {
            m_runs << ct;
            return rtOK;
        };
        // Arms the automation timers and watchers from the profile just read; without this call no
        // trigger would be active.
        frm->RefreshAfterChange();
        return frm;
    }

private slots:
    // `initTestCase` runs once, so the fake power control and the settings file are shared by all
    // tests.
    void initTestCase()
    {
        // The fake stands in for the power control, so the exit-Windows row cannot shut the
        // machine down.
        PowerControl::setInstance(&m_power);
        makeFolder();
        // The settings file lies under the test home in Windows form and is opened once for the
        // whole class.
        IniFileName = TestEnvironment::win(TestEnvironment::home() + QStringLiteral("/Dorvan7.ini"));
        OpenIniFile();
    }
    // Closes the settings file before the power instance is removed, the reverse of the order in
    // `initTestCase`.
    void cleanupTestCase()
    {
        CloseIniFile();
        PowerControl::setInstance(nullptr);
    }

    // These globals gate every trigger (a set `IsConfiguring` or `IsUpdating` blocks runs), so a
    // value left by the previous test would change this one.
    void init()
    {
        m_ui = std::make_unique<ScriptedUi>();
        ShutdownBlock::Hold(QString());
        MuteMode = false;
        IsUpdating = false;
        IsConfiguring = 0;
        fStop = false;
        NotifyHit = false;
        m_runs.clear();
        MainFrmFixture::newParameters();
        // A run count of 20 keeps the warning for new users out of the way.
        Parameters.Runs = 20;
    }
    // The watchers go before the scripted UI, and the window-title source is reset so later tests
    // see the real windows again.
    void cleanup()
    {
        NotifyList.clear();
        WatchedApplication::setWindowTitleSource({});
        m_ui.reset();
    }

    // A Monday 09:30 entry starts one run in its minute, none while a dialog is open or a run
    // goes on; two entries for one minute start one run.
    void scheduler()
    {
        // Two entries share 09:30; 09:31 and 09:32 follow to test the blocked ticks below.
        auto frm = openProfile([](cParameters& p) {
            p.Scheduleds.add(QString(), MondayBit | 570);
            p.Scheduleds.add(QString(), MondayBit | 570);
            p.Scheduleds.add(QString(), MondayBit | 571);
            p.Scheduleds.add(QString(), MondayBit | 572);
        });
        // `openProfile` returns null when the profile cannot be read.
        QVERIFY(frm);
        // With at least one active entry the timer runs once a minute (60000 ms) and the panel
        // shows the row as on.
        QVERIFY(frm->SchedulerTmr.isActive());
        QCOMPARE(frm->SchedulerTmr.interval(), 60000);
        QVERIFY(!frm->automationRow(AutomationRow::Scheduleds).OnImg->isHidden());
        QDateTime now = monday(9, 29, 30);
        // The lambda captures `now` by reference, so each assignment below moves the clock for the
        // next tick.
        frm->Clock = [&now] { return now; };

        // 09:29:30 is before every entry, so no run is started.
        frm->SchedulerTmrTimer();
        QVERIFY(m_runs.isEmpty());
        // 09:30:01 is inside the 09:30 minute: one run, although two entries match.
        now = monday(9, 30, 1);
        frm->SchedulerTmrTimer();
        QCOMPARE(m_runs, QList<cCallType>{ctScheduler});
        now = monday(9, 30, 59); // a second tick in the same minute
        frm->SchedulerTmrTimer();
        QCOMPARE(m_runs.size(), 1);
        QVERIFY(frm->SchedulerTmr.isActive()); // a run does not stop the scheduler

        // At 09:31:05 the dialog flag blocks the 09:31 entry, and at 09:32:05 the update flag
        // blocks the tick; the run count stays 1.
        now = monday(9, 31, 5);
        IsConfiguring = 1;
        frm->SchedulerTmrTimer();
        IsConfiguring = 0;
        now = monday(9, 32, 5);
        IsUpdating = true;
        frm->SchedulerTmrTimer();
        IsUpdating = false;
        QCOMPARE(m_runs.size(), 1);
        // Same minute as the blocked tick, with no flag set: the 09:32 entry runs now.
        now = monday(9, 32, 40);
        frm->SchedulerTmrTimer();
        QCOMPARE(m_runs.size(), 2);

        // Only switched-off entries: the timer does not run.
        for (qsizetype i = 0; i < Parameters.Scheduleds.count(); ++i)
            Parameters.Scheduleds.setObject(i, Parameters.Scheduleds.objects(i) | qint32(0x80000000u));
        // `UpdateAutomation` re-arms from `Parameters` without reading the file again, so the off
        // bits set above take effect at once.
        frm->UpdateAutomation();
        QVERIFY(!frm->SchedulerTmr.isActive());
        QVERIFY(!frm->automationRow(AutomationRow::Scheduleds).OffImg->isHidden());
    }

    // The night summer time ends in Berlin (25 October 2026, 03:00 CEST becomes 02:00 CET):
    // ticks every minute from 01:50 to 03:10 pass 02:15 and 02:30 twice, and each entry starts
    // one run.
    void schedulerOnceInTheRepeatedHour()
    {
        // Needs the system's zone data; without it the DST transition cannot be built, so the test
        // is skipped.
        const QTimeZone berlin("Europe/Berlin");
        if (!berlin.isValid())
            QSKIP("no time zone data for Europe/Berlin");
        // Sunday's bit; 135 is 2 * 60 + 15 and 150 is 2 * 60 + 30.
        constexpr qint32 SundayBit = 1 << 24;
        auto frm = openProfile([](cParameters& p) {
            p.Scheduleds.add(QString(), SundayBit | 135); // 02:15
            p.Scheduleds.add(QString(), SundayBit | 150); // 02:30
        });
        QVERIFY(frm);
        // Tick positions: 01:50:20 CEST plus 140 real minutes is 70 minutes to 03:00 CEST, which
        // becomes 02:00 CET, and 70 more minutes to 03:10:20 CET; the walk passes 02:15 and 02:30
        // once in each offset.
        QDateTime now = QDateTime(QDate(2026, 10, 25), QTime(1, 50, 20), berlin);
        frm->Clock = [&now] { return now; };
        QList<QTime> runAt;
        for (int tick = 0; tick < 140; ++tick) {
            const qsizetype before = m_runs.size();
            frm->SchedulerTmrTimer();
            // Records the wall time of each tick that started a run; the expected list has one
            // time per entry, not two.
            if (m_runs.size() > before)
                runAt << now.time();
            // `addSecs` moves in real time, so the clock crosses the repeated hour like a real
            // minute timer would.
            now = now.addSecs(60);
        }
        QCOMPARE(now.time(), QTime(3, 10, 20));
        QCOMPARE(runAt, (QList<QTime>{QTime(2, 15, 20), QTime(2, 30, 20)}));
    }

    // The watched application appears, then goes: one run. A process without a window counts
    // by its name; a window by its title.
    void watchedApplication()
    {
        // The copied `sleep` gives a process whose name the watcher can match; the pid in the name
        // keeps runs of this test in parallel apart.
        const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
        QVERIFY(!sleep.isEmpty());
        const QString probe =
            TestEnvironment::home() + QStringLiteral("/dvprobe-%1").arg(QCoreApplication::applicationPid());
        QFile::remove(probe);
        QVERIFY(QFile::copy(sleep, probe));
        // The lower-case file name must match the upper-case `AppName`, which tests
        // case-insensitive matching.
        auto frm = openProfile([](cParameters& p) {
            p.AutoApp = true;
            p.AppName = QStringLiteral("DVPROBE");
        });
        QVERIFY(frm);
        // `App1Tmr` waits for the application to appear and `App2Tmr` for it to go; only one of
        // them is active at a time.
        QVERIFY(frm->App1Tmr.isActive());
        QVERIFY(!frm->App2Tmr.isActive());

        frm->AppTmrTimer(&frm->App1Tmr); // not there yet
        QVERIFY(frm->App1Tmr.isActive());
        QProcess process;
        process.start(probe, {QStringLiteral("60")});
        QVERIFY(process.waitForStarted());
        frm->AppTmrTimer(&frm->App1Tmr);
        // Once the process is seen, the first timer stops and the second takes over.
        QVERIFY(!frm->App1Tmr.isActive());
        QVERIFY(frm->App2Tmr.isActive());
        frm->AppTmrTimer(&frm->App2Tmr); // still running
        QVERIFY(m_runs.isEmpty());
        IsConfiguring = 1;
        process.kill();
        QVERIFY(process.waitForFinished());
        // The process has gone, but `IsConfiguring` blocks the run; the next tick with the flag
        // cleared must still start it.
        frm->AppTmrTimer(&frm->App2Tmr); // gone, but a dialog is open
        QVERIFY(m_runs.isEmpty());
        IsConfiguring = 0;
        frm->AppTmrTimer(&frm->App2Tmr);
        QCOMPARE(m_runs, QList<cCallType>{ctApp});
        // After the run both timers stand still until the automation is re-armed.
        QVERIFY(!frm->App1Tmr.isActive());
        QVERIFY(!frm->App2Tmr.isActive());

        // A name with no process behind it: the window titles are searched, and "Editor" matches
        // "My EDITOR - file.txt" regardless of case.
        Parameters.AppName = QStringLiteral("Editor");
        frm->UpdateAutomation();
        QStringList titles{QStringLiteral("My EDITOR - file.txt")};
        // `titles` is captured by reference, so clearing it below makes the window go away for the
        // next tick.
        WatchedApplication::setWindowTitleSource([&titles](bool) { return titles; });
        frm->AppTmrTimer(&frm->App1Tmr);
        QVERIFY(frm->App2Tmr.isActive());
        titles.clear();
        frm->AppTmrTimer(&frm->App2Tmr);
        QCOMPARE(m_runs.size(), 2);
        QFile::remove(probe);
    }

    // The run starts once the source drive is ready; with "arm again" the availability test
    // re-arms when one side goes away.
    void availability()
    {
        // `DriveTable` maps the drive letters to host folders; the source root does not exist yet,
        // so the source drive counts as not ready.
        SyncTree tree;
        const QString later = tree.path() + QStringLiteral("/later");
        DriveEntry s;
        s.drive = QStringLiteral("S:");
        s.hostRoot = later;
        DriveEntry d;
        d.drive = QStringLiteral("D:");
        d.hostRoot = tree.dest();
        DriveTable::instance().setEntries({s, d});
        auto frm = openProfile([](cParameters& p) {
            p.SrcDrive = QStringLiteral("S:");
            p.DestDrive = QStringLiteral("D:");
            p.AutoSense1 = true;
            p.AutoSense2 = true;
        });
        QVERIFY(frm);
        QVERIFY(frm->Sense1Tmr.isActive());
        // The source root is missing, so no run.
        frm->Sense1TmrTimer();
        QVERIFY(m_runs.isEmpty());
        QVERIFY(QDir().mkpath(later));
        // Once the source root exists, both sides are there and the run starts.
        frm->Sense1TmrTimer();
        QCOMPARE(m_runs, QList<cCallType>{ctSense});
        // With `AutoSense2` the handler hands over to `Sense2Tmr`, which watches for one side to
        // go away.
        QVERIFY(!frm->Sense1Tmr.isActive());
        QVERIFY(frm->Sense2Tmr.isActive());
        frm->Sense2TmrTimer(); // both still there
        QVERIFY(frm->Sense2Tmr.isActive());
        QVERIFY(QDir(later).removeRecursively());
        // The source has gone: the first timer is armed again, ready for the drive's return,
        // without a second run.
        frm->Sense2TmrTimer();
        QVERIFY(frm->Sense1Tmr.isActive());
        QVERIFY(!frm->Sense2Tmr.isActive());
        QCOMPARE(m_runs.size(), 1);
    }

    // A batch file has no availability trigger: the profile fields its last entry left in the
    // settings arm nothing after its run.
    void batchArmsNoAvailability()
    {
        // A profile that asks for both availability timers becomes the only entry of a batch file.
        const QString entry = MainFrmFixture::writeProfile(QStringLiteral("sensing.dvp"), [](cParameters& p) {
            p.ShowSummary = 2;
            p.AutoSense1 = true;
            p.AutoSense2 = true;
        });
        QVERIFY(!entry.isEmpty());
        Parameters.InitBatch();
        // The entry is split into drive, folder and name: for "X:\a\b\sensing.dvp" the slash is at
        // 6, giving "X:", "\a\b\" (with its trailing backslash) and "sensing.dvp".
        const qsizetype slash = entry.lastIndexOf(u'\\');
        Parameters.Batch.bDrives.add(entry.left(2));
        Parameters.Batch.bDirectories.add(entry.mid(2, slash - 1));
        Parameters.Batch.bProfiles.add(entry.mid(slash + 1), cmAlways);
        // The batch is written but never read back; the window works from the global `Parameters`,
        // which now hold the batch.
        QVERIFY(Parameters.Write(win(QStringLiteral("sensing.dvb"))));
        auto frm = makeWindow(false);
        frm->RunDriver = [this](quint8, cCallType ct, bool) {
            m_runs << ct;
            return rtOK;
        };
        frm->RefreshAfterChange();
        // Two runs: even after the first entry has left its availability fields in `Parameters`,
        // neither run arms the sense timers.
        for (int run = 1; run <= 2; ++run) {
            frm->Go(ctManually);
            QCOMPARE(m_runs.size(), run);
            QCOMPARE(Parameters.FileType, ftBatch);
            // The entry's fields are still set, which shows the timers stay off because of the
            // batch file type, not because the fields are false.
            QVERIFY(Parameters.AutoSense1 && Parameters.AutoSense2);
            QVERIFY(!frm->Sense1Tmr.isActive());
            QVERIFY(!frm->Sense2Tmr.isActive());
        }
    }

    // "\Data\*" and "\data\*" give one watcher; a file in a sub-folder made after the watch
    // began starts a run, and a run that changes the source starts one more after it.
    void changeMonitor()
    {
        // A source folder with only "Data" in it; the profile names it twice with different case.
        SyncTree tree;
        QVERIFY(QDir().mkpath(tree.src() + QStringLiteral("/Data")));
        auto frm = openProfile([](cParameters& p) {
            p.SrcDrive = QStringLiteral("S:");
            p.DestDrive = QStringLiteral("D:");
            p.AutoMonitor = true;
            p.SearchDirectories.clear();
            p.SearchDirectories.add(QStringLiteral("\\Data\\*"));
            p.SearchDirectories.add(QStringLiteral("\\data\\*"));
        });
        QVERIFY(frm);
        // The two spellings name one folder, so they give one watcher.
        QCOMPARE(int(NotifyList.size()), 1);
        TNotifyThread& watcher = *NotifyList.front();
        // A trailing "\*" watches the whole subtree.
        QVERIFY(watcher.SubTree());
        QCOMPARE(watcher.NotifyFilter(), 0x13u);
        // Waits until the watcher thread is set up, so changes below are not made before it
        // listens.
        QVERIFY(watcher.waitUntilWatching());
        QVERIFY(frm->MonitorTmr.isActive());
        QCOMPARE(frm->MonitorTmr.interval(), 2000);

        frm->MonitorTmrTimer(); // nothing changed
        QVERIFY(m_runs.isEmpty());
        // Making a sub-folder after the watch began: the watcher must take it up (two folders) and
        // report the change itself.
        QVERIFY(QDir().mkdir(tree.src() + QStringLiteral("/Data/later")));
        QTRY_COMPARE(watcher.watchedFolders(), 2);
        QTRY_VERIFY(NotifyHit.load());
        // Cleared so the next hit can only come from the file in the new sub-folder.
        NotifyHit = false;
        TestEnvironment::writeFile(tree.src() + QStringLiteral("/Data/later/new.txt"), "new");
        QTRY_VERIFY(NotifyHit.load());
        IsConfiguring = 1;
        frm->MonitorTmrTimer();
        // While a dialog is open the tick neither runs nor clears `NotifyHit`, so the change is
        // still handled afterwards.
        QVERIFY(NotifyHit.load()); // kept for the first tick after the dialog
        IsConfiguring = 0;
        // This run writes into the source, as a restore into it would.
        frm->RunDriver = [&](quint8, cCallType ct, bool) {
            m_runs << ct;
            TestEnvironment::writeFile(tree.src() + QStringLiteral("/Data/later/restored.txt"), "back");
            return rtOK;
        };
        frm->MonitorTmrTimer();
        QCOMPARE(m_runs, QList<cCallType>{ctMonitor});
        // The write during the run sets `NotifyHit` again, so the next tick starts a second run.
        QTRY_VERIFY(NotifyHit.load());
        frm->RunDriver = [&](quint8, cCallType ct, bool) {
            m_runs << ct;
            return rtOK;
        };
        frm->MonitorTmrTimer();
        QCOMPARE(m_runs, (QList<cCallType>{ctMonitor, ctMonitor}));

        // Re-arming without the monitor stops every watcher.
        Parameters.AutoMonitor = false;
        frm->UpdateAutomation();
        QVERIFY(NotifyList.empty());
        QVERIFY(!frm->MonitorTmr.isActive());
    }

    // A read of the kernel's events fails: the next tick says so on standard error in mute mode
    // and starts one run; the tick after says nothing and starts none.
    void changeMonitorSaysFailedRead()
    {
        // The source folder is named in lower case here, as in the expected message.
        SyncTree tree;
        QVERIFY(QDir().mkpath(tree.src() + QStringLiteral("/data")));
        FakeNotifyKernel kernel;
        // The watchers read from this fake kernel, so a failing read can be set up on demand.
        NotifyKernel::setInstance(&kernel);
        // The watchers read the fake kernel: they end before it does.
        const auto stopWatchers = qScopeGuard([] { NotifyList.clear(); });
        // The guard is declared after `kernel`, so its destructor runs first and the watchers stop
        // before the fake they read is destroyed.
        auto frm = openProfile([](cParameters& p) {
            p.SrcDrive = QStringLiteral("S:");
            p.DestDrive = QStringLiteral("D:");
            p.AutoMonitor = true;
            p.SearchDirectories.clear();
            p.SearchDirectories.add(QStringLiteral("\\data\\*"));
        });
        QVERIFY(frm);
        QCOMPARE(int(NotifyList.size()), 1);
        QVERIFY(NotifyList.front()->waitUntilWatching());
        // In mute mode the message goes to standard error instead of a dialog.
        MuteMode = true;
        kernel.failRead(EIO);
        // The failed read is reported as a change, so the monitor looks at the whole folder again.
        QTRY_VERIFY(NotifyHit.load());
        QString said = TestEnvironment::capturedStandardError([&] { frm->MonitorTmrTimer(); });
        QVERIFY2(said.startsWith(QStringLiteral("Dorvan 7: The change monitor could not read the changes in "
                                                "\"S:\\data\\\" and looks at the whole folder again: ")),
                 qPrintable(said));
        QCOMPARE(m_runs, QList<cCallType>{ctMonitor});
        // The error was said once and the hit was used up, so this tick prints nothing and starts
        // no run.
        said = TestEnvironment::capturedStandardError([&] { frm->MonitorTmrTimer(); });
        QVERIFY2(said.isEmpty(), qPrintable(said));
        QCOMPARE(m_runs, QList<cCallType>{ctMonitor});
    }

    // Each click on a row toggles its field, marks the file changed and re-arms; the
    // exit-Windows row goes 3 -> 0 -> 1.
    void panelClicks_data()
    {
        // `row` is an `AutomationRow` value; `part` says whether the label or the off image is
        // clicked.
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("part");
        QTest::newRow("run, label") << int(AutomationRow::Run) << "Lbl";
        QTest::newRow("application, off image") << int(AutomationRow::App) << "OffImg";
        QTest::newRow("availability, label") << int(AutomationRow::Sense) << "Lbl";
        QTest::newRow("change, off image") << int(AutomationRow::Monitor) << "OffImg";
        QTest::newRow("hook, label") << int(AutomationRow::Hook) << "Lbl";
        QTest::newRow("exit, label") << int(AutomationRow::Exit) << "Lbl";
    }
    // Both the label and the off image of a row switch it on.
    void panelClicks()
    {
        QFETCH(int, row);
        QFETCH(QString, part);
        auto frm = openProfile([](cParameters&) {});
        QVERIFY(frm);
        frm->show();
        frm->OpenPanel(TMainFrm::AutomationPanel);
        // A freshly read profile is not changed, so the click below must be what marks it dirty.
        QVERIFY(!Parameters.IsDirty);
        const auto r = AutomationRow(row);
        const TMainFrm::AutomationRowControls& c = frm->automationRow(r);
        QWidget* target = part == QLatin1String("Lbl") ? static_cast<QWidget*>(c.Lbl) : static_cast<QWidget*>(c.OffImg);
        QVERIFY(target->isVisible());
        QTest::mouseClick(target, Qt::LeftButton);
        QVERIFY(Parameters.IsDirty);
        QVERIFY(frm->SaveItm->isEnabled());
        QVERIFY(c.OnImg->isVisible());
        QVERIFY(!c.OffImg->isVisible());
        const cAutomationFlags f = AutomationFlagsOf(Parameters);
        // Indexed by `row`, so this order must follow `AutomationRow` from `Run` to `Exit` as
        // values 0 to 5.
        const bool fields[] = {f.run, f.app, f.sense, f.monitor, f.hook, f.exit};
        QVERIFY(fields[row]);
        if (r == AutomationRow::App)
            QVERIFY(frm->App1Tmr.isActive());
        if (r == AutomationRow::Sense)
            QVERIFY(frm->Sense1Tmr.isActive());
        if (r == AutomationRow::Monitor)
            QVERIFY(frm->MonitorTmr.isActive());
        // A click on the on image switches the row back off.
        QTest::mouseClick(c.OnImg, Qt::LeftButton);
        QVERIFY(c.OffImg->isVisible());
    }

    // The exit-Windows row cycles its value and its label: 3 (restart), then 0 (plain), then 1
    // (shut down).
    void shutdownRow()
    {
        auto frm = openProfile([](cParameters& p) { p.AutoShutdown = 3; });
        QVERIFY(frm);
        const TMainFrm::AutomationRowControls& c = frm->automationRow(AutomationRow::Shutdown);
        QCOMPARE(c.Lbl->text(), QStringLiteral("Exit Windows after run and restart"));
        // `AutomationClick` takes the clicked widget directly, so no window has to be shown.
        frm->AutomationClick(c.Lbl);
        QCOMPARE(Parameters.AutoShutdown, 0);
        QCOMPARE(c.Lbl->text(), QStringLiteral("Exit Windows after run"));
        QVERIFY(!c.OffImg->isHidden());
        frm->AutomationClick(c.OnImg);
        QCOMPARE(Parameters.AutoShutdown, 1);
        QCOMPARE(c.Lbl->text(), QStringLiteral("Exit Windows after run and shut down"));
    }

    // A batch file: the rows it has no setting for are grey and change nothing; the scheduler
    // row opens the scheduler and changes nothing itself.
    void batchRowsAndScheduler()
    {
        // No profile has been read: `Parameters` holds the new-program state from `init`.
        auto frm = makeWindow(false);
        QList<QString> opened;
        // Records which dialog would open and rejects it, so nothing is stored.
        frm->ExecDialog = [&](QDialog& d) {
            opened << d.objectName();
            return int(QDialog::Rejected);
        };
        // A click before any file is loaded is ignored.
        frm->AutomationClick(frm->automationRow(AutomationRow::Run).Lbl); // no file: nothing
        Parameters.InitBatch();
        Parameters.IsNew = false;
        frm->RefreshAfterChange();
        // The batch file has no application setting, so its row is drawn in a different colour
        // from the run row, which is white.
        const QColor grey = frm->automationRow(AutomationRow::App).Lbl->palette().color(QPalette::WindowText);
        const QColor white = frm->automationRow(AutomationRow::Run).Lbl->palette().color(QPalette::WindowText);
        QCOMPARE(white, QColor(255, 255, 255));
        QVERIFY(grey != white);
        // The monitor row is grey for a batch: the click starts no watcher and no timer.
        frm->AutomationClick(frm->automationRow(AutomationRow::Monitor).Lbl);
        QVERIFY(NotifyList.empty());
        QVERIFY(!frm->MonitorTmr.isActive());
        // The run row is the batch's own setting and switches `bAutoRun`.
        frm->AutomationClick(frm->automationRow(AutomationRow::Run).Lbl);
        QVERIFY(Parameters.Batch.bAutoRun);

        Parameters.IsDirty = false;
        QVERIFY(frm->SchedulerItm->isEnabled());
        // The scheduler row only opens the scheduler; the rejected dialog leaves the file
        // unchanged and `IsConfiguring` back at 0.
        frm->AutomationClick(frm->automationRow(AutomationRow::Scheduleds).Lbl);
        QCOMPARE(opened, QList<QString>{QStringLiteral("SchedulerDlg")});
        QVERIFY(!Parameters.IsDirty);
        QCOMPARE(IsConfiguring, 0);
    }
};

DORVAN_GUI_TEST_MAIN(TestAutomationFrm)
#include "tst_automation.moc"

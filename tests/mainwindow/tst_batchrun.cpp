#include "foundation/Parameters.h"
#include "foundation/ProgramSettings.h"
#include "foundation/RunState.h"
#include "mainwindow/BatchRun.h"
#include "mainwindow/RunCommand.h"
#include "platform/FakeProcessLauncher.h"
#include "platform/IniFile.h"

#include "support/ScriptedUi.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <memory>

// The batch loop and the work around one run, against a fake run: which entries run under each
// continue mode and result, the batch's last successful run, and the batch restored afterwards;
// the order of a run's steps, its commands and its outcome.
class TestBatchRun : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedUi> m_ui;
    QString m_dir;

    QString win(const QString& name) const { return TestEnvironment::win(m_dir + QLatin1Char('/') + name); }

    void writeProfile(const QString& name)
    {
        cParameters p;
        p.InitProfile();
        p.FillDefaultProfile();
        p.ShowSummary = 0;
        p.Problem3Message = true; // "BATCHCANCELED" asks
        QVERIFY(p.Write(win(name)));
    }

    // A batch file of `names` with their modes, written and opened in `Parameters`.
    void openBatch(const QStringList& names, const QList<int>& modes, bool isNew = false)
    {
        Parameters.InitBatch();
        QString folder = TestEnvironment::win(m_dir);
        if (!folder.endsWith(u'\\'))
            folder += u'\\';
        for (int i = 0; i < names.size(); ++i) {
            Parameters.Batch.bDrives.add(folder.left(2));
            Parameters.Batch.bDirectories.add(folder.mid(2));
            Parameters.Batch.bProfiles.add(names[i], modes[i]);
        }
        Parameters.Batch.bChecksOverride = true;
        Parameters.Batch.bShowSummary = 2;
        if (!isNew)
            QVERIFY(Parameters.Write(win(QStringLiteral("batch.dvb"))));
    }

private slots:
    void initTestCase()
    {
        m_dir = TestEnvironment::home() + QStringLiteral("/files");
        QDir().mkpath(m_dir);
        IniFileName = TestEnvironment::win(TestEnvironment::home() + QStringLiteral("/Dorvan7.ini"));
        OpenIniFile();
        for (const char* name : {"a.dvp", "b.dvp", "c.dvp"})
            writeProfile(QString::fromLatin1(name));
    }
    void cleanupTestCase() { CloseIniFile(); }

    void init()
    {
        m_ui = std::make_unique<ScriptedUi>();
        Parameters = cParameters();
        fStop = false;
        (void)PutLastRunFileTime(win(QStringLiteral("batch.dvb")), 0);
    }
    void cleanup() { m_ui.reset(); }

    // Rows: the entries' modes and what their runs give ("ok", "error", "stop": stopped by the
    // user, "missing": the profile file does not exist, "batch": the entry is a batch file), the
    // answer to "BATCHCANCELED", the
    // entries that ran, and whether the batch's last successful run was stored.
    void continueModes_data()
    {
        QTest::addColumn<QList<int>>("modes");
        QTest::addColumn<QStringList>("outcomes");
        QTest::addColumn<int>("cancelAnswer");
        QTest::addColumn<QList<qsizetype>>("ran");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<int>("result");
        const int A = cmAlways, S = cmSuccess, F = cmFailure;
        const int yes = UserInterface::Yes, no = UserInterface::No;
        using L = QList<qsizetype>;
        QTest::newRow("all succeed") << QList<int>{A, A, A} << QStringList{"ok", "ok", "ok"} << no << L{0, 1, 2} << true
                                     << int(rtOK);
        QTest::newRow("always goes on after an error")
            << QList<int>{A, A, A} << QStringList{"ok", "error", "ok"} << no << L{0, 1, 2} << false << int(rtError);
        QTest::newRow("on success ends after an error")
            << QList<int>{A, S, A} << QStringList{"ok", "error", "ok"} << no << L{0, 1} << false << int(rtError);
        QTest::newRow("on success goes on after success")
            << QList<int>{S, S, A} << QStringList{"ok", "ok", "ok"} << no << L{0, 1, 2} << true << int(rtOK);
        QTest::newRow("on failure ends after success")
            << QList<int>{F, A, A} << QStringList{"ok", "ok", "ok"} << no << L{0} << true << int(rtOK);
        QTest::newRow("on failure goes on after an error")
            << QList<int>{F, A, A} << QStringList{"error", "ok", "ok"} << no << L{0, 1, 2} << false << int(rtError);
        QTest::newRow("missing profile, always")
            << QList<int>{A, A, A} << QStringList{"ok", "missing", "ok"} << no << L{0, 2} << true << int(rtError);
        QTest::newRow("missing profile on success ends")
            << QList<int>{A, S, A} << QStringList{"ok", "missing", "ok"} << no << L{0} << true << int(rtError);
        // A batch file as an entry (here the running batch itself) is an error of that entry.
        QTest::newRow("batch file as entry, always")
            << QList<int>{A, A, A} << QStringList{"ok", "batch", "ok"} << no << L{0, 2} << true << int(rtError);
        QTest::newRow("batch file as entry on success ends")
            << QList<int>{A, S, A} << QStringList{"ok", "batch", "ok"} << no << L{0} << true << int(rtError);
        QTest::newRow("stopped, Yes ends the batch")
            << QList<int>{A, A, A} << QStringList{"stop", "ok", "ok"} << yes << L{0} << false << int(rtCancel);
        QTest::newRow("stopped, No goes on")
            << QList<int>{A, A, A} << QStringList{"stop", "ok", "ok"} << no << L{0, 1, 2} << false << int(rtCancel);
    }
    void continueModes()
    {
        QFETCH(QList<int>, modes);
        QFETCH(QStringList, outcomes);
        QFETCH(int, cancelAnswer);
        QFETCH(QList<qsizetype>, ran);
        QFETCH(bool, stored);
        QFETCH(int, result);
        const QStringList files{"a.dvp", "b.dvp", "c.dvp"};
        QStringList names;
        for (int i = 0; i < outcomes.size(); ++i)
            names << (outcomes[i] == QLatin1String("missing") ? QStringLiteral("absent.dvp")
                      : outcomes[i] == QLatin1String("batch") ? QStringLiteral("batch.dvb")
                                                              : files[i]);
        openBatch(names, modes);
        const QString batchFile = Parameters.FileName;
        Parameters.IsDirty = true; // changed before the run: stays so
        m_ui->answer(UserInterface::Button(cancelAnswer));

        QString label = QStringLiteral("batch.dvb");
        QStringList seen;
        BatchRunHooks hooks;
        hooks.fileLabel = [&] { return label; };
        hooks.setFileLabel = [&](const QString& text) { label = text; };
        int menuUpdates = 0;
        hooks.updateMenu = [&] { ++menuUpdates; };
        hooks.runEntry = [&](quint8 cm) {
            const QString name = Parameters.ProfileName.mid(Parameters.ProfileName.lastIndexOf(u'\\') + 1);
            const qsizetype i = names.indexOf(name);
            seen << QStringLiteral("%1 %2 %3 %4 %5")
                        .arg(name)
                        .arg(cm)
                        .arg(label)
                        .arg(Parameters.ShowSummary)
                        .arg(Parameters.FileName == batchFile);
            const QString& o = outcomes[i];
            if (o == QLatin1String("stop")) {
                fStop = true;
                return rtCancel;
            }
            return o == QLatin1String("error") ? rtError : rtOK;
        };
        const BatchRunOutcome out = RunBatch(Parameters, hooks);

        QCOMPARE(out.ran, ran);
        QCOMPARE(out.lastRunStored, stored);
        QCOMPARE(GetLastRun(batchFile) != 0, stored);
        QCOMPARE(int(out.result), result);
        QCOMPARE(seen.size(), ran.size());
        for (int k = 0; k < ran.size(); ++k) {
            const qsizetype i = ran[k];
            // The entry's own mode; the label names batch and entry; the override applies; the
            // batch stays the open file.
            QCOMPARE(seen[k], QStringLiteral("%1 %2 batch.dvb : %1 2 1").arg(names[i]).arg(modes[i]));
        }
        const bool asked = outcomes.first() == QLatin1String("stop");
        const bool unread = outcomes.contains(QStringLiteral("missing")) || outcomes.contains(QStringLiteral("batch"));
        QCOMPARE(m_ui->requests().size() - (unread ? 1 : 0), asked ? 1 : 0);
        // The batch is restored.
        QCOMPARE(Parameters.FileName, batchFile);
        QCOMPARE(Parameters.FileType, ftBatch);
        QVERIFY(Parameters.IsDirty);
        QVERIFY(!Parameters.IsNew);
        QVERIFY(!Parameters.BatchRunning);
        QCOMPARE(label, QStringLiteral("batch.dvb"));
        QCOMPARE(menuUpdates, 1);
        QCOMPARE(Parameters.Batch.bProfiles.count(), names.size());
    }

    void newBatchStoresNoLastRun()
    {
        openBatch({QStringLiteral("a.dvp")}, {cmAlways}, true);
        BatchRunHooks hooks;
        hooks.runEntry = [](quint8) { return rtOK; };
        const BatchRunOutcome out = RunBatch(Parameters, hooks);
        QCOMPARE(out.ran, QList<qsizetype>{0});
        QVERIFY(!out.lastRunStored);
        QVERIFY(Parameters.IsNew);
        QCOMPARE(Parameters.FileName, UntitledBatch);
    }

    // A settings file that cannot be written: the last successful run of a profile and of a
    // batch is not stored, each says so in the count-down error box, and each counts as an
    // error of the run.
    void lastRunNotStoredIsReported()
    {
        const QString goodIni = IniFileName;
        const QString badIni =
            TestEnvironment::win(TestEnvironment::home() + QStringLiteral("/no such folder/Dorvan7.ini"));
        const QStringList report{QStringLiteral("Error writing"), badIni,
                                 QStringLiteral("Unable to write to ") + badIni};
        CloseIniFile();
        IniFileName = badIni;
        OpenIniFile();

        QVERIFY(Parameters.Read(win(QStringLiteral("a.dvp"))));
        Parameters.ShowSummary = 2;
        RunUpdateHooks hooks;
        hooks.engine = [](quint8, cCallType, bool) { return rtOK; };
        const cResultType result = RunUpdateSteps(Parameters, NoBatchContinueMode, ctManually, false, hooks);
        const QList<ScriptedUi::Request> afterProfile = m_ui->requests();

        m_ui->clear();
        openBatch({QStringLiteral("a.dvp")}, {cmAlways});
        BatchRunHooks batchHooks;
        batchHooks.runEntry = [](quint8) { return rtOK; };
        const BatchRunOutcome out = RunBatch(Parameters, batchHooks);
        const QList<ScriptedUi::Request> afterBatch = m_ui->requests();

        CloseIniFile();
        IniFileName = goodIni;
        OpenIniFile();
        QCOMPARE(result, rtError);
        QCOMPARE(afterProfile.size(), 1);
        QCOMPARE(afterProfile.first().kind, QStringLiteral("timed"));
        QCOMPARE(afterProfile.first().text.split(u'\n'), report);
        QCOMPARE(out.result, rtError);
        QVERIFY(!out.lastRunStored);
        QCOMPARE(afterBatch.size(), 1);
        QCOMPARE(afterBatch.first().text.split(u'\n'), report);
    }

    // Commands: split at the first "?" before variables are resolved, the parameters split
    // into arguments before too, so no value can add a "?" or an argument.
    void execEntries_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no parameters") << "/usr/bin/tool"
                                       << "/usr/bin/tool" << QStringList{};
        QTest::newRow("two question marks") << "tool?a ?b"
                                            << "tool" << QStringList{"a", "?b"};
        QTest::newRow("quoted argument") << "tool?\"x y\" z"
                                         << "tool" << QStringList{"x y", "z"};
        QTest::newRow("variable with ? and blank") << "tool?%DORVAN_T% q"
                                                   << "tool" << QStringList{"v?w x", "q"};
        QTest::newRow("variable in the program") << "%DORVAN_T%?q"
                                                 << "v?w x" << QStringList{"q"};
    }
    void execEntries()
    {
        QFETCH(QString, entry);
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        qputenv("DORVAN_T", "v?w x");
        const ExecCommand c = SplitExecEntry(entry);
        QCOMPARE(c.program, program);
        QCOMPARE(c.arguments, arguments);
    }

    // A pause entry waits in an event loop: events run meanwhile, and the next command starts
    // only after it. A command that cannot start is skipped without a box.
    void execsPauseInEventLoop()
    {
        FakeProcessLauncher launcher;
        ProcessLauncher::setInstance(&launcher);
        launcher.script(2); // the first command cannot start
        TMyStringList execs(false);
        execs.add(QStringLiteral("first?1"));
        execs.add(QString(), 1);
        execs.add(QStringLiteral("second"));
        int startedWhenTimerRan = -1;
        QTimer::singleShot(200, [&] { startedWhenTimerRan = int(launcher.calls.size()); });
        QElapsedTimer clock;
        clock.start();
        RunExecs(execs, QStringLiteral("cap"), QStringLiteral("Before command"), {});
        QVERIFY(clock.elapsed() >= 950);
        QCOMPARE(startedWhenTimerRan, 1);
        QCOMPARE(launcher.calls.size(), 2);
        QCOMPARE(launcher.calls[0].program, QStringLiteral("first"));
        QCOMPARE(launcher.calls[0].arguments, QStringList{"1"});
        QCOMPARE(launcher.calls[1].program, QStringLiteral("second"));
        QVERIFY(m_ui->requests().isEmpty());
        ProcessLauncher::setInstance(nullptr);
    }

    // A stop ends a pause within a fraction of a second (an hour's pause must not hold a stopped
    // run); the commands after it still start, and a later pause of the same list waits nothing.
    void pauseEndsAtStop()
    {
        FakeProcessLauncher launcher;
        ProcessLauncher::setInstance(&launcher);
        TMyStringList execs(false);
        execs.add(QString(), 3600);
        execs.add(QStringLiteral("next"));
        execs.add(QString(), 3600);
        QTimer::singleShot(200, [] { fStop = true; });
        QElapsedTimer clock;
        clock.start();
        RunExecs(execs, QStringLiteral("cap"), QStringLiteral("After command"), {});
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(launcher.calls.size(), 1);
        QCOMPARE(launcher.calls[0].program, QStringLiteral("next"));
        fStop = false;
        ProcessLauncher::setInstance(nullptr);
    }

    // A stop during a pause of the commands before cancels the run before the engine starts;
    // one during a pause of the commands after turns a successful run into a cancelled one
    // (errors stay errors). A cancelled run stores no time of a successful run.
    void stopDuringPause_data()
    {
        QTest::addColumn<bool>("before");
        QTest::addColumn<int>("engineResult");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("engineRan");
        QTest::newRow("before") << true << int(rtOK) << int(rtCancel) << false;
        QTest::newRow("after a good run") << false << int(rtOK) << int(rtCancel) << true;
        QTest::newRow("after a failed run") << false << int(rtError) << int(rtError) << true;
    }
    void stopDuringPause()
    {
        QFETCH(bool, before);
        QFETCH(int, engineResult);
        QFETCH(int, result);
        QFETCH(bool, engineRan);
        QVERIFY(Parameters.Read(win(QStringLiteral("a.dvp"))));
        (void)PutLastRunFileTime(Parameters.ProfileName, 0);
        Parameters.LastRun = 0;
        Parameters.ShowSummary = 2;
        (before ? Parameters.BeforeExecs : Parameters.AfterExecs).add(QString(), 40);
        fStop = false;
        bool ran = false;
        RunUpdateHooks hooks;
        hooks.engine = [&](quint8, cCallType, bool) {
            ran = true;
            return cResultType(engineResult);
        };
        hooks.wait = [](double) { fStop = true; };
        QCOMPARE(int(RunUpdateSteps(Parameters, NoBatchContinueMode, ctScheduler, false, hooks)), result);
        QCOMPARE(ran, engineRan);
        QCOMPARE(Parameters.LastRun, quint64(0));
        QCOMPARE(GetLastRun(Parameters.ProfileName), quint64(0));
        fStop = false;
    }

    // One run: the steps around the engine in their order, the run counter, the summary (its
    // success box makes an error a success), the last successful run, and the log viewer and
    // mail chosen by the result.
    void runSteps_data()
    {
        QTest::addColumn<int>("engineResult");
        QTest::addColumn<int>("showSummary");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("summaryShown");
        QTest::addColumn<QString>("logActions");
        QTest::newRow("ok, summary always") << int(rtOK) << 0 << false << int(rtOK) << true << "view1 mail1";
        QTest::newRow("ok, summary after errors") << int(rtOK) << 1 << false << int(rtOK) << false << "view1 mail1";
        QTest::newRow("error, summary never") << int(rtError) << 2 << false << int(rtError) << false << "view2";
        QTest::newRow("error, ticked success") << int(rtError) << 1 << true << int(rtOK) << true << "view1 mail1";
        QTest::newRow("cancel") << int(rtCancel) << 2 << false << int(rtCancel) << false << "view1 mail1";
    }
    void runSteps()
    {
        QFETCH(int, engineResult);
        QFETCH(int, showSummary);
        QFETCH(bool, tick);
        QFETCH(int, result);
        QFETCH(bool, summaryShown);
        QFETCH(QString, logActions);
        FakeProcessLauncher launcher;
        ProcessLauncher::setInstance(&launcher);
        QVERIFY(Parameters.Read(win(QStringLiteral("a.dvp"))));
        (void)PutLastRunFileTime(Parameters.ProfileName, 0);
        Parameters.LastRun = 0;
        Parameters.Runs = 7;
        WriteRuns(Parameters);
        Parameters.ShowSummary = showSummary;
        Parameters.Event1Message = Parameters.Event2Message = true;
        Parameters.BeforeExecs.add(QStringLiteral("before"));
        Parameters.AfterExecs.add(QStringLiteral("after"));
        Parameters.SrcDirectories.add(QStringLiteral("left over"));
        Parameters.Log.lActive = true;
        Parameters.Log.lViewer1 = Parameters.Log.lEmail1 = Parameters.Log.lViewer2 = true;
        Parameters.Log.lEmail2 = false;

        QStringList steps;
        RunUpdateHooks hooks;
        hooks.startHeartbeat = [&] { steps << QStringLiteral("heartbeat on"); };
        hooks.stopHeartbeat = [&] { steps << QStringLiteral("heartbeat off"); };
        hooks.focusRunEvent = [&](UserInterface::RunEvent which) {
            steps << (which == UserInterface::RunEvent::Started ? QStringLiteral("focus started")
                                                                : QStringLiteral("focus finished"));
        };
        hooks.engine = [&](quint8 cm, cCallType ct, bool mustSave) {
            steps << QStringLiteral("engine %1 %2 %3 commands %4 runs %5 lists %6")
                         .arg(cm)
                         .arg(ct)
                         .arg(mustSave)
                         .arg(launcher.calls.size())
                         .arg(Parameters.Runs)
                         .arg(Parameters.SrcDirectories.count());
            return cResultType(engineResult);
        };
        hooks.showSummary = [&] {
            steps << QStringLiteral("summary commands %1").arg(launcher.calls.size());
            return tick;
        };
        QStringList log;
        hooks.viewLog = [&] {
            log << (engineResult == rtError && !tick ? QStringLiteral("view2") : QStringLiteral("view1"));
        };
        hooks.mailLog = [&] { log << QStringLiteral("mail1"); };

        const cResultType r = RunUpdateSteps(Parameters, cmSuccess, ctScheduler, true, hooks);
        QCOMPARE(int(r), result);
        QCOMPARE(Parameters.Runs, 8);
        QStringList expected{QStringLiteral("focus started"), QStringLiteral("heartbeat on"),
                             QStringLiteral("engine 1 6 1 commands 1 runs 8 lists 0"), QStringLiteral("heartbeat off"),
                             QStringLiteral("focus finished")};
        if (summaryShown)
            expected << QStringLiteral("summary commands 2");
        expected << QStringLiteral("heartbeat off");
        QCOMPARE(steps, expected);
        QCOMPARE(log.join(u' '), logActions);
        QCOMPARE(launcher.calls.size(), 2);
        QCOMPARE(launcher.calls[1].program, QStringLiteral("after"));
        // The run-started window closed as the run-finished one opens.
        QVERIFY(m_ui->events().contains(QStringLiteral("close Started")));
        QCOMPARE(GetLastRun(Parameters.ProfileName) != 0, result == rtOK);
        QCOMPARE(Parameters.LastRun != 0, result == rtOK);
        // A successful run stores the counter with its time, before any shutdown.
        QCOMPARE(IniFile(IniFileName).readInteger(QStringLiteral("Use"), QStringLiteral("Runs"), 0) == 8,
                 result == rtOK);
        ProcessLauncher::setInstance(nullptr);
    }
};

DORVAN_TEST_MAIN(TestBatchRun)
#include "tst_batchrun.moc"

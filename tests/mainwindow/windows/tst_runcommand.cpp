#include "foundation/Parameters.h"
#include "foundation/ProgramSettings.h"
#include "foundation/RunState.h"
#include "mainwindow/RunCommand.h"
#include "mainwindow/ShutdownBlock.h"
#include "mainwindow/windows/MainFrm.h"
#include "mainwindow/windows/StopWindow.h"
#include "mainwindow/windows/TopTwelveDlg.h"
#include "platform/PowerControl.h"

#include "MainFrmFixture.h"
#include "support/GuiTestMain.h"
#include "support/ScriptedUi.h"
#include "support/SyncTree.h"

#include "foundation/windows/SimpleImageButton.h"

#include <QClipboard>
#include <QDir>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <memory>

// The run command in the main window: the end actions against the recording power control, the
// stop window, the batch through Go, the quick slots and recent files with their key and click
// rules, the Top 12 panel's colours and the quick-slot editor with its swap tool.
class TestRunCommand : public QObject, private MainFrmFixture
{
    Q_OBJECT

    FakePowerControl m_power;
    std::unique_ptr<ScriptedUi> m_ui;

    // A profile that shows no summary after its run.
    QString writeProfile(const QString& name, const std::function<void(cParameters&)>& edit = {}) const
    {
        return MainFrmFixture::writeProfile(name, [&](cParameters& p) {
            p.ShowSummary = 2;
            if (edit)
                edit(p);
        });
    }

private slots:
    void initTestCase()
    {
        PowerControl::setInstance(&m_power);
        makeFolder();
        IniFileName = TestEnvironment::win(TestEnvironment::home() + QStringLiteral("/Dorvan7.ini"));
        OpenIniFile();
    }
    void cleanupTestCase()
    {
        CloseIniFile();
        PowerControl::setInstance(nullptr);
    }

    void init()
    {
        m_ui = std::make_unique<ScriptedUi>();
        ShutdownBlock::Hold(QString());
        m_power.calls.clear();
        MuteMode = false;
        IsUpdating = false;
        IsConfiguring = 0;
        fStop = false;
        MainFrmFixture::newParameters();
        Parameters.Runs = 20;
    }
    void cleanup()
    {
        m_ui.reset();
        fTerminate = false;
    }

    // After the run: shut down, log off or restart as the file says, never while Shift is held,
    // the program's own shutdown block let go first; the program exits when asked.
    void endActions_data()
    {
        QTest::addColumn<int>("autoShutdown");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<int>("action"); // -1 none, else FakePowerControl::Action
        using A = PowerControl::Action;
        QTest::newRow("nothing") << 0 << false << -1;
        QTest::newRow("shut down") << 1 << false << int(A::ShutDown);
        QTest::newRow("log off") << 2 << false << int(A::LogOff);
        QTest::newRow("restart") << 3 << false << int(A::Restart);
        QTest::newRow("shut down, Shift held") << 1 << true << -1;
        QTest::newRow("restart, Shift held") << 3 << true << -1;
    }
    void endActions()
    {
        QFETCH(int, autoShutdown);
        QFETCH(bool, shift);
        QFETCH(int, action);
        const QString path = writeProfile(QStringLiteral("end.dvp"), [&](cParameters& p) {
            p.AutoShutdown = autoShutdown;
            p.AutoExit = true;
        });
        QVERIFY(Parameters.Read(path));
        auto frm = makeWindow();
        QSignalSpy exit(frm.get(), &TMainFrm::exitRequested);
        bool blockedDuringRun = false;
        frm->RunDriver = [&](quint8, cCallType, bool) {
            blockedDuringRun = m_power.isShutdownBlocked();
            return rtOK;
        };
        m_ui->setShiftHeld(shift);
        m_power.calls.clear();
        frm->Go(ctManually);
        QVERIFY(blockedDuringRun);
        QList<FakePowerControl::Call> exits;
        qsizetype exitAt = -1;
        for (qsizetype i = 0; i < m_power.calls.size(); ++i) {
            if (m_power.calls[i].kind == FakePowerControl::Kind::Exit) {
                exits << m_power.calls[i];
                exitAt = i;
            }
        }
        if (action < 0) {
            QVERIFY(exits.isEmpty());
        } else {
            QCOMPARE(exits.size(), 1);
            QCOMPARE(int(exits.first().action), action);
            QVERIFY(exitAt > 0);
            QCOMPARE(m_power.calls[exitAt - 1].kind, FakePowerControl::Kind::Unblock);
        }
        QCOMPARE(exit.count(), shift ? 0 : 1);
        QVERIFY(!m_power.isShutdownBlocked());
    }

    // During the run the stop window lies over the Go button and the window is disabled; a click
    // or Esc on it stops the run; afterwards it is gone and the labels are back to idle.
    void stopWindow()
    {
        QVERIFY(Parameters.Read(writeProfile(QStringLiteral("stop.dvp"))));
        auto frm = makeWindow();
        QStringList seen;
        frm->RunDriver = [&](quint8, cCallType, bool) {
            TClickWnd* w = frm->ClickWnd();
            if (!w)
                return rtError;
            seen << QStringLiteral("at Go %1").arg(w->pos() == frm->GoBtn->mapToGlobal(QPoint(0, 0)));
            seen << QStringLiteral("enabled %1 %2").arg(frm->isEnabled()).arg(w->isEnabled());
            seen << QStringLiteral("heartbeat %1").arg(!frm->HeartbeatLbl->isHidden());
            // The rounded button's shape alone: its corner is not part of the window.
            seen << QStringLiteral("shaped %1")
                        .arg(w->mask().contains(w->rect().center()) && !w->mask().contains(QPoint(0, 0)));
            QTest::mouseClick(w, Qt::LeftButton);
            seen << QStringLiteral("click %1").arg(fStop);
            fStop = false;
            QTest::keyClick(w, Qt::Key_Escape);
            seen << QStringLiteral("esc %1").arg(fStop);
            return rtCancel;
        };
        frm->Go(ctManually);
        QCOMPARE(seen, (QStringList{"at Go 1", "enabled 0 1", "heartbeat 1", "shaped 1", "click 1", "esc 1"}));
        QVERIFY(!frm->ClickWnd());
        QVERIFY(frm->isEnabled());
        QVERIFY(frm->HeartbeatLbl->isHidden());
        QCOMPARE(frm->LastResult, rtCancel);
        QCOMPARE(Parameters.Runs, 21);
    }

    // A request to end the program during a run command ends it as cancelled when it comes
    // while a run goes on, whatever that run met, and with the run's own result when it comes
    // after (the summary open); in a batch, entries that never ran make it cancelled.
    void terminationStatus_data()
    {
        QTest::addColumn<bool>("batch");
        QTest::addColumn<QString>("when"); // "run" or "summary", and the entry of a batch
        QTest::addColumn<int>("result");   // every run's result
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("runs");
        QTest::newRow("during the run") << false << "run 1" << int(rtError) << 1 << 1;
        QTest::newRow("summary of a successful run") << false << "summary 1" << int(rtOK) << 0 << 1;
        QTest::newRow("summary of a run with errors") << false << "summary 1" << int(rtError) << 2 << 1;
        QTest::newRow("batch, first summary") << true << "summary 1" << int(rtOK) << 1 << 1;
        QTest::newRow("batch, last summary") << true << "summary 2" << int(rtOK) << 0 << 2;
    }
    void terminationStatus()
    {
        QFETCH(bool, batch);
        QFETCH(QString, when);
        QFETCH(int, result);
        QFETCH(int, status);
        QFETCH(int, runs);
        const auto always = [](cParameters& p) { p.ShowSummary = 0; };
        const QString a = writeProfile(QStringLiteral("ta.dvp"), always);
        if (batch) {
            const QString b = writeProfile(QStringLiteral("tb.dvp"), always);
            Parameters.InitBatch();
            for (const QString& path : {a, b}) {
                const qsizetype slash = path.lastIndexOf(u'\\');
                Parameters.Batch.bDrives.add(path.left(2));
                Parameters.Batch.bDirectories.add(path.mid(2, slash - 1));
                Parameters.Batch.bProfiles.add(path.mid(slash + 1), cmAlways);
            }
            QVERIFY(Parameters.Write(win(QStringLiteral("terminate.dvb"))));
        } else {
            QVERIFY(Parameters.Read(a));
        }
        auto frm = makeWindow();
        QSignalSpy exit(frm.get(), &TMainFrm::exitRequested);
        int ran = 0;
        frm->RunDriver = [&](quint8, cCallType, bool) {
            if (when == QStringLiteral("run %1").arg(++ran))
                frm->TerminationRequested();
            return cResultType(result);
        };
        frm->ExecDialog = [&](QDialog& dialog) {
            if (dialog.objectName() == QLatin1String("SummaryDlg") && when == QStringLiteral("summary %1").arg(ran))
                frm->TerminationRequested();
            return int(QDialog::Rejected);
        };
        frm->Go(ctManually);
        QCOMPARE(ran, runs);
        QCOMPARE(exit.count(), 1);
        QCOMPARE(exit.first().first().toInt(), status);
        fTerminate = false;
    }

    // A batch through Go: the info panel names the entry while it runs and the batch afterwards;
    // the program's exit status is the worst entry's. A batch without entries shows its problem
    // and runs nothing.
    void batchThroughGo()
    {
        const QString a = writeProfile(QStringLiteral("ba.dvp"));
        const QString b = writeProfile(QStringLiteral("bb.dvp"));
        Parameters.InitBatch();
        for (const QString& path : {a, b}) {
            const qsizetype slash = path.lastIndexOf(u'\\');
            Parameters.Batch.bDrives.add(path.left(2));
            Parameters.Batch.bDirectories.add(path.mid(2, slash - 1));
            Parameters.Batch.bProfiles.add(path.mid(slash + 1), cmAlways);
        }
        Parameters.Batch.bAutoExit = true;
        QVERIFY(Parameters.Write(win(QStringLiteral("go.dvb"))));
        auto frm = makeWindow();
        frm->RefreshAfterChange();
        QSignalSpy exit(frm.get(), &TMainFrm::exitRequested);
        QStringList labels;
        frm->RunDriver = [&](quint8, cCallType, bool) {
            labels << frm->FileName2Lbl->text();
            return labels.size() == 1 ? rtError : rtOK;
        };
        frm->Go(ctManually);
        QCOMPARE(labels, (QStringList{"go.dvb : ba.dvp", "go.dvb : bb.dvp"}));
        QCOMPARE(frm->FileName2Lbl->text(), QStringLiteral("go.dvb"));
        QCOMPARE(frm->windowTitle(), QStringLiteral("go.dvb - Dorvan 7"));
        QCOMPARE(exit.count(), 1);
        QCOMPARE(exit.first().first().toInt(), 2);
        // An empty batch runs nothing.
        Parameters.Batch.bProfiles.clear();
        labels.clear();
        frm->Go(ctManually);
        QVERIFY(labels.isEmpty());
        QCOMPARE(m_ui->requests().last().text, QStringLiteral("This batch file contains no profiles."));
        QCOMPARE(exit.count(), 1);
        // Without a window nobody reads the box: a batch file that asks to exit ends the program
        // as a failed run, unless Shift is held.
        MuteMode = true;
        const qsizetype boxes = m_ui->requests().size();
        m_ui->setShiftHeld(true);
        frm->Go(ctManually);
        QCOMPARE(exit.count(), 1);
        m_ui->setShiftHeld(false);
        frm->Go(ctManually);
        QCOMPARE(exit.count(), 2);
        QCOMPARE(exit.last().first().toInt(), 2);
        QCOMPARE(m_ui->requests().size(), boxes);
        QVERIFY(labels.isEmpty());
    }

    // A batch run through the real engine. The entry whose preview changed its profile offers to
    // save it: Yes writes the entry's profile as a profile, and the batch is the open file again
    // afterwards. An entry that could not be read before it leaves nothing that stops the save; an
    // entry that is itself a batch file is an error of its own and neither runs nor replaces the
    // running batch's entries.
    void batchEntrySavesItsProfile()
    {
        SyncTree tree;
        QVERIFY(tree.isValid());
        SyncTree::makeFile(tree.src() + QStringLiteral("/a.txt"), QDateTime::currentDateTime().addDays(-1), "alpha");
        tree.setUpBackupProfile();
        Parameters.ShowPreview = true;
        Parameters.ShowSummary = 2;
        const QString job = Parameters.ProfileName;
        QVERIFY(Parameters.Write(job));

        const auto addEntry = [](const QString& path, int mode) {
            const qsizetype slash = path.lastIndexOf(u'\\');
            Parameters.Batch.bDrives.add(path.left(2));
            Parameters.Batch.bDirectories.add(path.mid(2, slash - 1));
            Parameters.Batch.bProfiles.add(path.mid(slash + 1), mode);
        };
        Parameters.InitBatch();
        addEntry(job, cmAlways);
        const QString inner = win(QStringLiteral("inner.dvb"));
        QVERIFY(Parameters.Write(inner));

        Parameters.InitBatch();
        addEntry(win(QStringLiteral("absent.dvp")), cmAlways);
        addEntry(inner, cmAlways);
        addEntry(job, cmAlways);
        const QString outer = win(QStringLiteral("outer.dvb"));
        QVERIFY(Parameters.Write(outer));
        const QStringList entries = Parameters.Batch.bProfiles.texts();
        const QByteArray outerBytes = TestEnvironment::readFile(m_dir + QStringLiteral("/outer.dvb"));

        auto frm = makeWindow();
        frm->RefreshAfterChange();
        m_ui->setDirtyHandler([&frm] { return frm->HandleDirty(); });
        m_ui->answerPreview(true, [] {
            Parameters.ExcludeFiles.add(QStringLiteral("*.tmp"));
            Parameters.IsDirty = true;
            Parameters.SourceAltered = true;
        });
        m_ui->answer(UserInterface::Yes);
        frm->Go(ctManually);

        // One run: the entry's profile, once; its file copied.
        QCOMPARE(m_ui->events().count(QStringLiteral("preview")), 1);
        QCOMPARE(SyncTree::contents(tree.dest() + QStringLiteral("/a.txt")), QByteArray("alpha"));
        QStringList asked;
        for (const ScriptedUi::Request& r : m_ui->requests())
            asked << r.text.section(u'\n', 0, 0);
        QCOMPARE(asked, (QStringList{"Error reading", "Error reading", "Save changes to " + job + "?"}));

        // The profile was saved as a profile, with the preview's change.
        cParameters saved;
        QVERIFY(saved.Read(job));
        QCOMPARE(saved.FileType, ftProfile);
        QVERIFY(saved.ExcludeFiles.texts().contains(QStringLiteral("*.tmp")));
        QCOMPARE(TestEnvironment::readFile(m_dir + QStringLiteral("/outer.dvb")), outerBytes);

        // The batch is the open file again, with its own entries.
        QCOMPARE(Parameters.FileType, ftBatch);
        QCOMPARE(Parameters.FileName, outer);
        QCOMPARE(Parameters.BatchName, outer);
        QCOMPARE(Parameters.Programm.pLastFile, outer);
        QCOMPARE(Parameters.Batch.bProfiles.texts(), entries);
        QVERIFY(!Parameters.IsDirty);
        QCOMPARE(frm->windowTitle(), QStringLiteral("outer.dvb - Dorvan 7"));
    }

    // Quick slots (F1 to F12, a click on a slot's labels) and recent files (1 to 9, a click on
    // their labels): which opens the file and which also runs it.
    void quickSlotRules_data()
    {
        QTest::addColumn<QString>("how"); // "key", "top", "recent"
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("shiftHeld");
        QTest::addColumn<bool>("configuring");
        QTest::addColumn<QString>("opened"); // "", "slot", "recent"
        QTest::addColumn<bool>("ran");
        const int none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
        QTest::newRow("F3") << "key" << int(Qt::Key_F3) << none << false << false << "slot" << true;
        QTest::newRow("Ctrl+F3") << "key" << int(Qt::Key_F3) << ctrl << false << false << "slot" << false;
        QTest::newRow("Shift+F3") << "key" << int(Qt::Key_F3) << shift << false << false << "slot" << false;
        QTest::newRow("F3 while a dialog is open") << "key" << int(Qt::Key_F3) << none << false << true << "" << false;
        QTest::newRow("F4, an empty slot") << "key" << int(Qt::Key_F4) << none << false << false << "" << false;
        QTest::newRow("4") << "key" << int(Qt::Key_4) << none << false << false << "recent" << false;
        QTest::newRow("Shift+4") << "key" << int(Qt::Key_4) << shift << false << false << "recent" << true;
        QTest::newRow("Ctrl+Shift+4") << "key" << int(Qt::Key_4) << (shift | ctrl) << false << false << "recent"
                                      << false;
        QTest::newRow("Shift+4 on the keypad")
            << "key" << int(Qt::Key_4) << (shift | int(Qt::KeypadModifier)) << false << false << "" << false;
        QTest::newRow("Shift+5, an empty entry") << "key" << int(Qt::Key_5) << shift << false << false << "" << false;
        QTest::newRow("click on a slot") << "top" << 0 << none << false << false << "slot" << true;
        QTest::newRow("click on a slot, Shift") << "top" << 0 << none << true << false << "slot" << false;
        QTest::newRow("click on a slot, dialog open") << "top" << 0 << none << false << true << "" << false;
        QTest::newRow("click on a recent file") << "recent" << 0 << none << false << false << "recent" << false;
        QTest::newRow("click on a recent file, Shift") << "recent" << 0 << none << true << false << "recent" << true;
    }
    void quickSlotRules()
    {
        QFETCH(QString, how);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, shiftHeld);
        QFETCH(bool, configuring);
        QFETCH(QString, opened);
        QFETCH(bool, ran);
        const QString slot = writeProfile(QStringLiteral("slot.dvp"));
        const QString recent = writeProfile(QStringLiteral("recent.dvp"));
        // The slot's path holds a variable; it opens by its resolved path.
        const QString folder = slot.left(slot.lastIndexOf(u'\\') + 1);
        qputenv("DORVAN_SLOTS", folder.toUtf8());
        Parameters.TopFile[3] = QStringLiteral("%DORVAN_SLOTS%slot.dvp");
        Parameters.TopDescription[3] = QStringLiteral("Slot three");
        Parameters.OldFile[4] = recent;
        auto frm = makeWindow();
        frm->OpenPanel(TMainFrm::Top12Panel);
        frm->OpenPanel(TMainFrm::RecentsPanel);
        frm->UpdateTopTwelve();
        frm->UpdateOldFiles();
        QCOMPARE(frm->TopbLbls[3]->text(), QStringLiteral("Slot three"));
        QVERIFY(frm->RecentsbLbls[4]->text().endsWith(QStringLiteral("recent.dvp")));
        // A changed file: the save question comes first whenever something opens.
        Parameters.IsDirty = true;
        m_ui->answer(UserInterface::No);
        QStringList runs;
        frm->RunDriver = [&](quint8, cCallType ct, bool) {
            runs << QStringLiteral("%1 %2").arg(Parameters.FileName).arg(ct);
            return rtOK;
        };
        IsConfiguring = configuring ? 1 : 0;
        m_ui->setShiftHeld(shiftHeld);
        if (how == QLatin1String("key"))
            QTest::keyClick(frm.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        else if (how == QLatin1String("top"))
            QTest::mouseClick(frm->TopcLbls[3], Qt::LeftButton);
        else
            QTest::mouseClick(frm->RecentsbLbls[4], Qt::LeftButton);
        IsConfiguring = 0;

        const QString expected = opened == QLatin1String("slot")     ? slot
                                 : opened == QLatin1String("recent") ? recent
                                                                     : UntitledProfile;
        QCOMPARE(Parameters.FileName, expected);
        QCOMPARE(m_ui->requests().size(), opened.isEmpty() ? 0 : 1);
        QCOMPARE(runs, ran ? QStringList{QStringLiteral("%1 0").arg(expected)} : QStringList{});
        // Opening this way leaves the recent files alone.
        QCOMPARE(Parameters.OldFile[1], QString());
    }

    // The last-run label's colour by the age of the last successful run, looked up under the
    // slot's path as stored.
    void topTwelveColours()
    {
        const quint64 day = 864000000000ULL;
        const quint64 now = LocalNowFileTime();
        const struct
        {
            int n;
            quint64 ft;
            QColor colour;
        } rows[] = {{1, now - 2 * day, QColor(0, 255, 0)},
                    {2, now - 3 * day, QColor(255, 255, 0)},
                    {3, now - 20 * day, QColor(255, 255, 0)},
                    {4, now - 21 * day, QColor(255, 0, 0)},
                    {5, 0, QColor(255, 0, 0)}};
        for (const auto& r : rows) {
            Parameters.TopFile[r.n] = QStringLiteral("%MYDOCS_DRIVE%%MYDOCS_DIRECTORY%slot%1.dvp").arg(r.n);
            Parameters.TopDescription[r.n] = QStringLiteral("d%1").arg(r.n);
            QCOMPARE(PutLastRunFileTime(Parameters.TopFile[r.n], r.ft), 0u);
        }
        auto frm = makeWindow();
        frm->UpdateTopTwelve();
        for (const auto& r : rows) {
            QCOMPARE(frm->TopcLbls[r.n]->palette().color(QPalette::WindowText), r.colour);
            QCOMPARE(frm->TopcLbls[r.n]->text(), PrintLastRun(r.ft, false));
        }
        QCOMPARE(frm->TopbLbls[6]->text(), QString());
        QCOMPARE(frm->TopcLbls[6]->palette().color(QPalette::WindowText), QColor(Qt::black));
    }

    // A slot path pasted longer than the field takes is refused with a beep and a tool tip that
    // gives the limit, where it used to leave the field empty without a word.
    void topTwelvePasteOverTheLimit()
    {
        Parameters.TopFile[1].clear();
        TTopTwelveDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QLineEdit* edit = dlg.FileEdts[1];
        edit->setFocus();
        QGuiApplication::clipboard()->setText(QStringLiteral("C:\\") + QString(300, QLatin1Char('p')) +
                                              QStringLiteral(".dvp"));
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->text(), QString());
        QTRY_COMPARE(m_ui->events().count(QStringLiteral("beep")), 1);
        QVERIFY(QToolTip::isVisible());
        QVERIFY2(QToolTip::text().contains(QStringLiteral(" 260 ")), qPrintable(QToolTip::text()));
        QToolTip::hideText();
        dlg.reject();
    }

    // The editor's buttons are Tab stops with access keys of their own, and act on the slot whose
    // edit had the focus last however the focus reached them: Tab, the access key, or Enter on
    // the button itself (which presses it, not OK).
    void topTwelveByKeyboard()
    {
        for (int n = 1; n <= 12; ++n) {
            Parameters.TopFile[n] = QStringLiteral("f%1").arg(n);
            Parameters.TopDescription[n] = QStringLiteral("d%1").arg(n);
        }
        Parameters.IsNew = false;
        Parameters.FileName = win(QStringLiteral("open.dvp"));
        TTopTwelveDlg dlg;
        dlg.ChooseFile = [this](const QString&, const QString&) { return m_dir + QStringLiteral("/picked.dvp"); };
        dlg.ExecTool = [](QDialog& tool) {
            QTest::keyClick(&tool, Qt::Key_F12);
            QTest::keyClick(&tool, Qt::Key_F1);
        };
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QStringList keys;
        for (QPushButton* b : {dlg.BrowseBtn, dlg.CurrentBtn, dlg.TestBtn, dlg.SwapBtn})
            keys << QKeySequence::mnemonic(b->text()).toString();
        QCOMPARE(keys, (QStringList{QStringLiteral("Alt+B"), QStringLiteral("Alt+C"), QStringLiteral("Alt+T"),
                                    QStringLiteral("Alt+S")}));

        dlg.FileEdts[12]->setFocus();
        QStringList chain;
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(dlg.focusWidget(), Qt::Key_Tab);
            chain << dlg.focusWidget()->objectName();
        }
        QCOMPARE(chain, (QStringList{QStringLiteral("BrowseBtn"), QStringLiteral("CurrentBtn"),
                                     QStringLiteral("TestBtn"), QStringLiteral("SwapBtn")}));
        QCOMPARE(dlg.LastIndex, 12);
        QTest::keyClick(dlg.SwapBtn, Qt::Key_Return);
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.FileEdts[1]->text(), QStringLiteral("f12"));
        QCOMPARE(dlg.FileEdts[12]->text(), QStringLiteral("f1"));

        dlg.FileEdts[3]->setFocus();
        QTest::keyClick(&dlg, Qt::Key_B, Qt::AltModifier);
        QTRY_COMPARE(dlg.FileEdts[3]->text(), win(QStringLiteral("picked.dvp")));
        QCOMPARE(dlg.focusWidget(), dlg.FileEdts[3]);
        dlg.FileEdts[5]->setFocus();
        QTest::keyClick(&dlg, Qt::Key_C, Qt::AltModifier);
        QTRY_COMPARE(dlg.FileEdts[5]->text(), win(QStringLiteral("open.dvp")));
        dlg.reject();
    }

    // The editor writes the slots only on OK; the swap tool swaps two slots' edits, leaves a
    // slot swapped with itself alone, and takes the highlight away when closed half-way. A slot
    // path longer than the typing limit comes back whole.
    void topTwelveEditor()
    {
        for (int n = 1; n <= 12; ++n) {
            Parameters.TopFile[n] = QStringLiteral("f%1").arg(n);
            Parameters.TopDescription[n] = QStringLiteral("d%1").arg(n);
        }
        const QString longPath = QStringLiteral("C:\\") + QString(300, QLatin1Char('p')) + QStringLiteral(".dvp");
        Parameters.TopFile[11] = longPath;
        {
            TTopTwelveDlg dlg;
            QCOMPARE(dlg.FileEdts[7]->text(), QStringLiteral("f7"));
            QVERIFY(!dlg.TestBtn->isEnabled());
            dlg.FileEnter(7);
            QVERIFY(dlg.BrowseBtn->isEnabled());
            QVERIFY(dlg.TestBtn->isEnabled());
            dlg.FileEdts[7]->clear();
            QVERIFY(!dlg.TestBtn->isEnabled());
            dlg.reject();
        }
        QCOMPARE(Parameters.TopFile[7], QStringLiteral("f7"));

        TTopTwelveDlg dlg;
        TTopTwelveSwapDlg tool(&dlg);
        const QColor normal = dlg.FileEdts[2]->palette().color(QPalette::Base);
        QTest::keyClick(&tool, Qt::Key_F2);
        QCOMPARE(dlg.FileEdts[2]->palette().color(QPalette::Base), tool.Highlight);
        QTest::keyClick(&tool, Qt::Key_F5);
        QCOMPARE(dlg.FileEdts[2]->text(), QStringLiteral("f5"));
        QCOMPARE(dlg.DescriptionEdts[5]->text(), QStringLiteral("d2"));
        QCOMPARE(dlg.FileEdts[5]->palette().color(QPalette::Base), normal);
        QTest::keyClick(&tool, Qt::Key_F3);
        QTest::keyClick(&tool, Qt::Key_F3);
        QCOMPARE(dlg.FileEdts[3]->text(), QStringLiteral("f3"));
        QCOMPARE(dlg.FileEdts[3]->palette().color(QPalette::Base), normal);
        QTest::keyClick(&tool, Qt::Key_F6, Qt::ShiftModifier); // not a swap key
        QVERIFY(!tool.Started);
        QTest::keyClick(&tool, Qt::Key_F9);
        QTest::keyClick(&tool, Qt::Key_Escape);
        QCOMPARE(dlg.FileEdts[9]->palette().color(QPalette::Base), normal);
        dlg.accept();
        QCOMPARE(Parameters.TopFile[2], QStringLiteral("f5"));
        QCOMPARE(Parameters.TopFile[5], QStringLiteral("f2"));
        QCOMPARE(Parameters.TopDescription[2], QStringLiteral("d5"));
        QCOMPARE(Parameters.TopFile[11], longPath);
    }
};

DORVAN_GUI_TEST_MAIN(TestRunCommand)
#include "tst_runcommand.moc"

/*
 * Drives the scheduler and its fill dialog, the shortcut dialog and the applications dialog
 * offscreen against the global `Parameters`. A schedule entry packs a day bit per weekday (Monday
 * at bit 30 down to Sunday at 24), an off bit and the minute of the day, and the dialogs are
 * checked through the packed integers. The scheduler is driven by real mouse and key events where
 * the layout matters, and by calling its handlers where only the logic does. Message boxes go to
 * the scripted UI, so each test can check the texts asked and set the answer.
 */
#include "foundation/Parameters.h"
#include "foundation/RunState.h"
#include "mainwindow/OptionsPage.h"
#include "mainwindow/ScheduleEntry.h"
#include "mainwindow/WatchedApplication.h"
#include "mainwindow/windows/AppsDlg.h"
#include "mainwindow/windows/FillDlg.h"
#include "mainwindow/windows/MainFrm.h"
#include "mainwindow/windows/SchedulerDlg.h"
#include "mainwindow/windows/ShortcutDlg.h"
#include "platform/DesktopEntry.h"
#include "platform/FakeProcessLauncher.h"
#include "platform/ProgramInfo.h"
#include "platform/SpecialFolders.h"

#include "MainFrmFixture.h"
#include "support/GuiTestMain.h"
#include "support/ScriptedUi.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

#include <memory>

using namespace ScheduleEntry;

namespace {

// The same day bits the stored entries use; Saturday and Sunday follow Monday downwards as bits 25
// and 24.
constexpr qint32 Monday = 1 << 30;
constexpr qint32 Saturday = 1 << 25;
constexpr qint32 Sunday = 1 << 24;

// The packed entries of a list in stored order, for comparing with whole lists.
QList<qint32> storedEntries(const TMyStringList& list)
{
    QList<qint32> values;
    for (qsizetype i = 0; i < list.count(); ++i)
        values << list.objects(i);
    return values;
}

// The same for the dialog's working list, which is kept sorted by time.
QList<qint32> dialogEntries(const TSchedulerDlg& dlg)
{
    QList<qint32> values;
    for (qsizetype i = 0; i < dlg.count(); ++i)
        values << dlg.entry(i);
    return values;
}

// A point inside the marker of `minute`, just outside the rim.
QPoint onMarker(const cClockFace& face, int minute)
{
    // `rim` lies on the marker's circle and `c` is the centre of the face for that minute.
    const QPoint rim = face.MinToPos(minute);
    const QPoint c = face.centreOfMinute(minute);
    // When the rim point lies one radius from the centre this is a unit vector, so the result lies
    // five pixels outside the rim, along the hand.
    const QPointF out = QPointF(rim - c) / face.radius;
    return rim + (out * 5).toPoint();
}

} // namespace

// The scheduler with its fill dialog, the shortcut dialog and the applications dialog, driven
// offscreen.
class TestAutomationDialogs : public QObject, private MainFrmFixture
{
    Q_OBJECT

    std::unique_ptr<ScriptedUi> m_ui;

    // Writes "Daily.dvp" with these entries and makes it the global `Parameters`, which the
    // dialogs read on construction.
    void openProfile(const QList<qint32>& schedule)
    {
        const QString path = MainFrmFixture::writeProfile(QStringLiteral("Daily.dvp"), [&](cParameters& p) {
            for (qint32 e : schedule)
                p.Scheduleds.add(QString(), e);
        });
        QVERIFY(Parameters.Read(path));
    }

private slots:
    // Only the folder is needed here; these tests open no settings file.
    void initTestCase() { makeFolder(); }

    // Each test starts from the new-program state with no dialog flagged.
    void init()
    {
        m_ui = std::make_unique<ScriptedUi>();
        IsConfiguring = 0;
        IsUpdating = false;
        MainFrmFixture::newParameters();
    }
    // Dropping the scripted UI also drops its queued answers and recorded requests.
    void cleanup() { m_ui.reset(); }

    // The entries are listed by time; Plus adds 00:00 Monday to Friday, on, selected; clicks on
    // a row's cells switch the entry and its days.
    void schedulerEditsEntries()
    {
        // Stored in the order Monday 930, Sunday 15; the dialog must list Sunday 15 first.
        openProfile({qint32(Monday | 930), qint32(Sunday | 15)});
        TSchedulerDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(dialogEntries(dlg), (QList<qint32>{qint32(Sunday | 15), qint32(Monday | 930)}));
        QCOMPARE(dlg.ListBox->item(1)->text(), QStringLiteral("0930"));
        // Nothing selected at first, so Minus is off.
        QCOMPARE(dlg.ItemIndex(), -1);
        QVERIFY(!dlg.MinusBtn->isEnabled());

        QTest::mouseClick(dlg.PlusBtn, Qt::LeftButton);
        QCOMPARE(dlg.count(), 3);
        // The new entry has minute 0 and sorts ahead of 15, so it lands at row 0 and is selected.
        QCOMPARE(dlg.entry(0), NewEntry); // 0000 sorts first
        QCOMPARE(dlg.ItemIndex(), 0);
        QVERIFY(dlg.MinusBtn->isEnabled());

        // Real clicks on the row of the new entry: Sunday on, then off; the tick switches it off.
        const QRect row = dlg.ListBox->visualItemRect(dlg.ListBox->item(0));
        // Clicks the middle of a cell using the dialog's column offsets `xl` and widths `xw`:
        // column 0 is the on tick, 1 to 7 the days from Monday, 8 the time.
        const auto clickColumn = [&](int column) {
            QTest::mouseClick(dlg.ListBox->viewport(), Qt::LeftButton, {},
                              QPoint(row.left() + dlg.xl[column] + dlg.xw[column] / 2, row.center().y()));
        };
        clickColumn(7);
        QCOMPARE(dlg.entry(0), NewEntry | Sunday);
        clickColumn(7);
        QCOMPARE(dlg.entry(0), NewEntry);
        clickColumn(0);
        QVERIFY(!isOn(dlg.entry(0)));
        clickColumn(8); // the time column toggles nothing
        QVERIFY(!isOn(dlg.entry(0)));

        // Delete the last entry: the new last is selected; deleting everything disables Minus.
        dlg.setItemIndex(2);
        dlg.ListBoxClick();
        QTest::keyClick(&dlg, Qt::Key_Delete);
        QCOMPARE(dlg.count(), 2);
        QCOMPARE(dlg.ItemIndex(), 1);
        // Two more deletes empty the list; a delete with nothing selected must not fail.
        QTest::keyClick(&dlg, Qt::Key_Delete);
        QTest::keyClick(&dlg, Qt::Key_Delete);
        QCOMPARE(dlg.count(), 0);
        QVERIFY(!dlg.MinusBtn->isEnabled());
        // Insert adds an entry like Plus does.
        QTest::keyClick(&dlg, Qt::Key_Insert);
        QCOMPARE(dlg.count(), 1);
    }

    // Without a mouse: Tab reaches the list and the clock, Space and the digits switch the
    // current row's cells, the arrows and Page keys move its time (round midnight), and
    // assistive technology reads each row as it is drawn.
    void schedulerWorksByKeyboard()
    {
        openProfile({qint32(Monday | 930), qint32(Sunday | 15)});
        TSchedulerDlg dlg;
        dlg.show();
        dlg.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        // Switches accessibility on, so the list and clock have interfaces to query.
        QAccessible::setActive(true);
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(dlg.ListBox);
        QCOMPARE(list->childCount(), 2);
        // The first row is Sunday 15; its name says it is on and names Sunday by its short locale
        // name (`dayName(7)`).
        const QString firstRow = list->child(0)->text(QAccessible::Name);
        QVERIFY2(firstRow.contains(QStringLiteral("on")), qPrintable(firstRow));
        QVERIFY2(firstRow.contains(QLocale().dayName(7, QLocale::ShortFormat)), qPrintable(firstRow));

        // Tabs at most ten times, so a focus chain that never reaches the list fails the check
        // instead of looping.
        for (int i = 0; i < 10 && !dlg.ListBox->hasFocus(); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(dlg.ListBox->hasFocus());
        QTest::keyClick(dlg.ListBox, Qt::Key_End);
        QCOMPARE(dlg.ItemIndex(), 1);
        QTest::keyClick(dlg.ListBox, Qt::Key_Up);
        QCOMPARE(dlg.ItemIndex(), 0);
        QTest::keyClick(dlg.ListBox, Qt::Key_Down);
        QCOMPARE(dlg.ItemIndex(), 1);
        // Space switches the current row's on tick; the digit keys 1 to 7 switch Monday to Sunday.
        QTest::keyClick(dlg.ListBox, Qt::Key_Space);
        QVERIFY(!isOn(dlg.entry(1)));
        QTest::keyClick(dlg.ListBox, Qt::Key_1); // Monday off
        QTest::keyClick(dlg.ListBox, Qt::Key_6); // Saturday on
        QCOMPARE(dlg.entry(1), qint32(OffBit | Saturday | 930));
        QVERIFY(list->child(1)->text(QAccessible::Name).contains(QStringLiteral("off")));

        QTest::keyClick(dlg.ListBox, Qt::Key_Tab);
        QVERIFY(dlg.ClockLst->hasFocus());
        QAccessibleInterface* clock = QAccessible::queryAccessibleInterface(dlg.ClockLst);
        QCOMPARE(clock->role(), QAccessible::Slider);
        // The clock takes the arrows as one minute and Page keys as 60: 930 + 1 = 931, then 931 -
        // 60 = 871.
        QTest::keyClick(dlg.ClockLst, Qt::Key_Up);
        QCOMPARE(minuteOf(dlg.entry(dlg.ItemIndex())), 931);
        QTest::keyClick(dlg.ClockLst, Qt::Key_PageDown);
        QCOMPARE(minuteOf(dlg.entry(dlg.ItemIndex())), 871);
        // Back past midnight the entry sorts behind 00:15.
        dlg.setItemIndex(0);
        // 15 - 60 wraps round midnight to 1440 - 45 = 1395 (23:15), so the entry sorts behind 871
        // and the selection follows it to row 1.
        QTest::keyClick(dlg.ClockLst, Qt::Key_PageDown);
        QCOMPARE(dialogEntries(dlg), (QList<qint32>{qint32(OffBit | Saturday | 871), qint32(Sunday | 1395)}));
        QCOMPARE(dlg.ItemIndex(), 1);
        // The clock's accessible value is the first ", " part of the row's description.
        QCOMPARE(clock->text(QAccessible::Value), dlg.RowDescription(1).section(QStringLiteral(", "), 0, 0));
    }

    // Dragging a marker a quarter turn sets 03:00, on the lower face 15:00; the entry then
    // moves to its sorted place and stays selected.
    void schedulerDragsMarkers()
    {
        // Minutes 0, 120 and 800, all from the morning face except 800.
        openProfile({NewEntry, qint32(Monday | 120), qint32(Monday | 800)});
        TSchedulerDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const cClockFace& face = dlg.Face;
        // The face must be big enough for the five-pixel offset of `onMarker` to stay on the
        // marker.
        QVERIFY(face.radius > 50);

        // A press on the marker of minute 0 grabs the new entry and selects it.
        QTest::mousePress(dlg.ClockLst, Qt::LeftButton, {}, onMarker(face, 0));
        QVERIFY(dlg.Pressed);
        QCOMPARE(dlg.ItemIndex(), 0);
        // Two moves along the rim, through 90 to 180, reach a quarter turn of the 12-hour face,
        // which is 03:00.
        dlg.ClockMouseMove(face.MinToPos(90));
        dlg.ClockMouseMove(face.MinToPos(180));
        QCOMPARE(minuteOf(dlg.entry(0)), 180);
        QTest::mouseRelease(dlg.ClockLst, Qt::LeftButton, {}, face.MinToPos(180));
        QVERIFY(!dlg.Pressed);
        // On release the entry is sorted between 02:00 and 800, at row 1, and stays selected.
        QCOMPARE(dialogEntries(dlg),
                 (QList<qint32>{qint32(Monday | 120), withMinute(NewEntry, 180), qint32(Monday | 800)}));
        QCOMPARE(dlg.ItemIndex(), 1);
        QCOMPARE(dlg.ListBox->item(1)->text(), QStringLiteral("0180"));

        // Onto the afternoon face: 15:00.
        dlg.ClockMouseDown(onMarker(face, 180));
        QVERIFY(dlg.Pressed);
        // Minute 900 lies on the lower face, so moving there sets 15:00 and not 03:00.
        const QPoint afternoon = face.MinToPos(900);
        dlg.ClockMouseMove(afternoon);
        dlg.ClockMouseUp();
        // 900 sorts behind 800, so the entry moves to row 2.
        QCOMPARE(minuteOf(dlg.entry(2)), 900);
        QCOMPARE(dlg.ItemIndex(), 2);

        // A press beside every marker does nothing.
        dlg.ClockMouseDown(face.centreOfMinute(0));
        QVERIFY(!dlg.Pressed);
    }

    // Fill adds a series; a count that is not a number counts as 1, 0 adds nothing.
    void schedulerFills_data()
    {
        // `unit` is the combo index: 0 minutes, 1 hours. `added` counts from and until inclusive:
        // 08:00 to 09:00 every 15 gives 08:00, 08:15, 08:30, 08:45, 09:00, which is 5.
        QTest::addColumn<QTime>("from");
        QTest::addColumn<QTime>("until");
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("added");
        QTest::newRow("08:00-09:00 every 15 minutes") << QTime(8, 0) << QTime(9, 0) << "15" << 0 << 5;
        // 00:00 to 23:59 every 2 hours gives 0, 2, ..., 22, which is 12 entries.
        QTest::newRow("every 2 hours") << QTime(0, 0) << QTime(23, 59) << "2" << 1 << 12;
        // "x" counts as 1, so 08:00 to 08:04 gives five entries.
        QTest::newRow("not a number") << QTime(8, 0) << QTime(8, 4) << "x" << 0 << 5;
        QTest::newRow("zero") << QTime(8, 0) << QTime(9, 0) << "0" << 0 << 0;
        QTest::newRow("until before from") << QTime(9, 0) << QTime(8, 0) << "1" << 0 << 0;
    }
    void schedulerFills()
    {
        QFETCH(QTime, from);
        QFETCH(QTime, until);
        QFETCH(QString, count);
        QFETCH(int, unit);
        QFETCH(int, added);
        openProfile({qint32(Monday | 600)});
        TSchedulerDlg dlg;
        // The fill dialog is scripted: the fields are set and it is accepted without being shown.
        dlg.ExecFill = [&](TFillDlg& fill) {
            fill.FromDtp->setTime(from);
            fill.ToDtp->setTime(until);
            fill.EveryCbo->setCurrentIndex(unit);
            fill.EveryEdt->setText(count);
            // `DayChks` starts at Monday, so index 5 is Saturday.
            fill.DayChks[5]->setChecked(true); // Saturday
            return int(QDialog::Accepted);
        };
        dlg.FillBtnClick();
        QCOMPARE(dlg.count(), 1 + added);
        // Filled entries are merged into the sorted list, not appended.
        for (qsizetype i = 1; i < dlg.count(); ++i)
            QVERIFY(minuteOf(dlg.entry(i - 1)) <= minuteOf(dlg.entry(i)));
        int saturdays = 0;
        for (qsizetype i = 0; i < dlg.count(); ++i)
            saturdays += dlg.entry(i) == (Saturday | minuteOf(dlg.entry(i))) ? 1 : 0;
        QCOMPARE(saturdays, added);
    }

    // The unit's names follow the count; hours allow at most 23.
    void fillUnits()
    {
        TFillDlg fill;
        QCOMPARE(fill.EveryCbo->itemText(0), QStringLiteral("minute"));
        // The count starts at "1" with the cursor at its end, so typing "0" makes "10".
        QTest::keyClicks(fill.EveryEdt, QStringLiteral("0")); // "10"
        QCOMPARE(fill.EveryCbo->itemText(0), QStringLiteral("minutes"));
        QCOMPARE(fill.EveryCbo->itemText(1), QStringLiteral("hours"));
        fill.EveryEdt->setText(QStringLiteral("30"));
        // Switching to hours cuts 30 down to 23, and the up button stops there.
        fill.EveryCbo->setCurrentIndex(1);
        QCOMPARE(fill.EveryEdt->text(), QStringLiteral("23"));
        fill.EveryUpBtn->click();
        QCOMPARE(fill.EveryEdt->text(), QStringLiteral("23"));
        fill.EveryEdt->setText(QStringLiteral("1"));
        QCOMPARE(fill.EveryCbo->itemText(1), QStringLiteral("hour"));
        QCOMPARE(fill.EveryCbo->currentIndex(), 1);
        // The down button stops at 1.
        fill.EveryDownBtn->click();
        QCOMPARE(fill.EveryEdt->text(), QStringLiteral("1"));
        // The button next to the days ticks all seven.
        QTest::mouseClick(fill.EveryBtn, Qt::LeftButton);
        for (QCheckBox* day : fill.DayChks)
            QVERIFY(day->isChecked());
    }

    // OK stores the list in time order and marks the file changed (also without a change);
    // the profile keeps it. Cancel leaves everything as it was.
    void schedulerStores()
    {
        // Each block below builds a new dialog from the stored list, so each one sees the result
        // of the one before.
        openProfile({qint32(Monday | 930)});
        {
            TSchedulerDlg dlg;
            dlg.PlusBtnClick();
            // Reject drops the added entry and leaves the dirty flag unset.
            dlg.reject();
        }
        QCOMPARE(storedEntries(Parameters.Scheduleds), QList<qint32>{qint32(Monday | 930)});
        QVERIFY(!Parameters.IsDirty);
        {
            TSchedulerDlg dlg;
            // Accept marks the file changed even with the list as it was.
            dlg.accept();
        }
        QVERIFY(Parameters.IsDirty);
        {
            TSchedulerDlg dlg;
            dlg.PlusBtnClick();
            // A click just inside column 0 of row 0 switches the new entry's on tick.
            dlg.RowClick(0, dlg.xl[0] + 1);
            QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
        }
        const QList<qint32> expected{toggled(NewEntry, 0), qint32(Monday | 930)};
        QCOMPARE(storedEntries(Parameters.Scheduleds), expected);
        // Written to the profile and read into a fresh object, so the stored form gives back the
        // same entries.
        QVERIFY(Parameters.Write(Parameters.FileName));
        cParameters back;
        QVERIFY(back.Read(Parameters.FileName));
        QCOMPARE(storedEntries(back.Scheduleds), expected);
        // Pins the exact integer the entry is stored as, so a change in its bit layout fails here.
        QCOMPARE(expected[0], -67108864);
    }

    // Through the main window: the menu item opens it under the dialog protocol, OK re-arms.
    void schedulerFromMenu()
    {
        openProfile({});
        auto frm = makeWindow(false);
        QVERIFY(frm->SchedulerItm->isEnabled());
        QVERIFY(frm->ShortcutItm->isEnabled());
        // An empty schedule leaves the scheduler timer off.
        QVERIFY(!frm->SchedulerTmr.isActive());
        int seen = -1;
        // Runs inside the menu's dialog call: `IsConfiguring` is 1 while the dialog is up and 0
        // after it.
        frm->ExecDialog = [&](QDialog& d) {
            seen = IsConfiguring;
            auto& dlg = dynamic_cast<TSchedulerDlg&>(d);
            dlg.PlusBtnClick();
            dlg.accept();
            return int(QDialog::Accepted);
        };
        frm->SchedulerItm->trigger();
        QCOMPARE(seen, 1);
        QCOMPARE(IsConfiguring, 0);
        QCOMPARE(Parameters.Scheduleds.count(), 1);
        // The accepted entry is active, so the window re-arms the scheduler timer.
        QVERIFY(frm->SchedulerTmr.isActive());
    }

    // The written entry validates, and its Exec line gives back exactly the program, the file
    // and the switches in their order.
    void shortcutWritesDesktopEntry_data()
    {
        // `ini` is the combo index, 0 for none and N for "/iniN". `override` is the override
        // index, -1 to leave it unticked and -2 to tick it and untick it again.
        QTest::addColumn<int>("ini");
        QTest::addColumn<int>("override"); // -1 unticked
        QTest::addColumn<bool>("mute");
        QTest::addColumn<QStringList>("switches");
        QTest::newRow("ini2 backup mute")
            << 2 << 1 << true
            << QStringList{QStringLiteral("/ini2"), QStringLiteral("/backup"), QStringLiteral("/mute")};
        QTest::newRow("nothing") << 0 << -1 << false << QStringList{};
        QTest::newRow("override unticked") << 3 << -2 << false << QStringList{QStringLiteral("/ini3")};
    }
    void shortcutWritesDesktopEntry()
    {
        QFETCH(int, ini);
        QFETCH(int, override);
        QFETCH(bool, mute);
        QFETCH(QStringList, switches);
        openProfile({});
        // Blanks in the folder test the quoting of the Exec line.
        const QString folder = TestEnvironment::home() + QStringLiteral("/links with blanks");
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        TShortcutDlg dlg;
        QCOMPARE(dlg.InfoLbl->text(), QStringLiteral("Have a shortcut created to start Dorvan with this profile."));
        QVERIFY(dlg.DesktopRdo->isChecked());
        // The override list is off until its box is ticked.
        QVERIFY(!dlg.OverrideCbo->isEnabled());
        dlg.OtherRdo->setChecked(true);
        dlg.LocationEdt->setText(folder);
        dlg.IniCbo->setCurrentIndex(ini);
        if (override != -1) {
            QTest::mouseClick(dlg.OverrideChk, Qt::LeftButton);
            QVERIFY(dlg.OverrideCbo->isEnabled());
            // `qMax` turns -2 into index 0 before the box is unticked.
            dlg.OverrideCbo->setCurrentIndex(qMax(override, 0));
            if (override == -2) { // unticked again: the list is disabled and left out
                QTest::mouseClick(dlg.OverrideChk, Qt::LeftButton);
                QVERIFY(!dlg.OverrideCbo->isEnabled());
            }
        }
        dlg.MuteChk->setChecked(mute);
        // No to the question after creating it, so nothing is started.
        m_ui->answer(UserInterface::No);
        QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(m_ui->requests().size(), 1);
        QCOMPARE(m_ui->requests().first().text,
                 QStringLiteral("The shortcut has been created.\r\rDo you want to test it now?"));

        // The file is named after the profile with ".desktop" added.
        const QString link = folder + QStringLiteral("/Daily.dvp.desktop");
        QList<QPair<QString, QString>> entries;
        QVERIFY(DesktopEntry::read(link, entries));
        // The Exec line is split back into arguments: program, profile host path, then the
        // switches in ini, override, mute order.
        const QStringList exec = DesktopEntry::argumentsFromExec(DesktopEntry::value(entries, QStringLiteral("Exec")));
        QStringList expected{ProgramInfo::executablePath(), m_dir + QStringLiteral("/Daily.dvp")};
        expected += switches;
        QCOMPARE(exec, expected);
        QCOMPARE(DesktopEntry::value(entries, QStringLiteral("Path")), ProgramInfo::folderHostPath());

        // The validator is optional; without it the test stops after the checks above.
        const QString validate = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        if (validate.isEmpty())
            QSKIP("desktop-file-validate is not installed (package desktop-file-utils)");
        QProcess p;
        p.start(validate, {link});
        QVERIFY(p.waitForFinished());
        QVERIFY2(p.exitCode() == 0, p.readAllStandardOutput().constData());
    }

    // The desktop, the autostart folder; Yes starts what the entry starts.
    void shortcutPlaces()
    {
        openProfile({});
        // The fake records the launch instead of starting the program.
        FakeProcessLauncher launcher;
        ProcessLauncher::setInstance(&launcher);
        {
            TShortcutDlg dlg;
            dlg.StartupRdo->setChecked(true);
            // Yes starts what the entry starts: the program with the profile path and no switches.
            m_ui->answer(UserInterface::Yes);
            dlg.OKBtnClick();
            const QString autostart =
                SpecialFolders::hostPath(SpecialFolders::Folder::UserAppData) + QStringLiteral("/autostart");
            QVERIFY(QFile::exists(autostart + QStringLiteral("/Daily.dvp.desktop")));
            QCOMPARE(dlg.Location, autostart);
            QCOMPARE(launcher.calls.size(), 1);
            QCOMPARE(launcher.calls[0].program, ProgramInfo::executablePath());
            QCOMPARE(launcher.calls[0].arguments, QStringList{m_dir + QStringLiteral("/Daily.dvp")});
        }
        {
            // The desktop folder is made first, so this block checks only the default place.
            QVERIFY(QDir().mkpath(SpecialFolders::hostPath(SpecialFolders::Folder::Desktop)));
            TShortcutDlg dlg;
            m_ui->answer(UserInterface::No);
            dlg.OKBtnClick();
            QVERIFY(QFile::exists(SpecialFolders::hostPath(SpecialFolders::Folder::Desktop) +
                                  QStringLiteral("/Daily.dvp.desktop")));
        }
        ProcessLauncher::setInstance(nullptr);
    }

    // A desktop folder not yet made, where the user's settings name it (or ~/Desktop without
    // them): OK makes it and the shortcut in it, as for the autostart folder.
    void shortcutMakesTheDesktop_data()
    {
        // `userDirs` is the content of user-dirs.dirs, with no file written when it is empty.
        // `desktop` is the expected desktop folder below the home.
        QTest::addColumn<QString>("userDirs"); // user-dirs.dirs; none where empty
        QTest::addColumn<QString>("desktop");  // below the home
        QTest::newRow("no ~/Desktop") << QString() << QStringLiteral("Desktop");
        QTest::newRow("XDG_DESKTOP_DIR not yet made")
            << QStringLiteral("XDG_DESKTOP_DIR=\"$HOME/Schreibtisch/Arbeitsfl\u00e4che\"\n")
            << QStringLiteral("Schreibtisch/Arbeitsfl\u00e4che");
    }
    void shortcutMakesTheDesktop()
    {
        QFETCH(QString, userDirs);
        QFETCH(QString, desktop);
        const QString dirs = TestEnvironment::home() + QStringLiteral("/config/user-dirs.dirs");
        // The guard removes the file and reloads the folders even when a check fails, so later
        // tests see the default desktop again.
        const auto restore = qScopeGuard([dirs] {
            QFile::remove(dirs);
            SpecialFolders::reload();
        });
        if (!userDirs.isEmpty())
            TestEnvironment::writeFile(dirs, userDirs.toUtf8());
        // Reload after writing, so the desktop path follows the file just written.
        SpecialFolders::reload();
        const QString folder = TestEnvironment::home() + QLatin1Char('/') + desktop;
        // Removes the desktop's top folder, so OK has to make the whole path.
        QDir(TestEnvironment::home() + QLatin1Char('/') + desktop.section(QLatin1Char('/'), 0, 0)).removeRecursively();
        QCOMPARE(SpecialFolders::hostPath(SpecialFolders::Folder::Desktop), folder);
        openProfile({});
        TShortcutDlg dlg;
        QVERIFY(dlg.DesktopRdo->isChecked());
        m_ui->answer(UserInterface::No);
        QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
        QCOMPARE(m_ui->requests().size(), 1);
        QCOMPARE(m_ui->requests().first().text,
                 QStringLiteral("The shortcut has been created.\r\rDo you want to test it now?"));
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.Location, folder);
        QVERIFY(QFile::exists(folder + QStringLiteral("/Daily.dvp.desktop")));
    }

    // A folder that does not exist: an error, no success message, the dialog stays open.
    void shortcutFailureIsReported()
    {
        openProfile({});
        TShortcutDlg dlg;
        // The folder is chosen through the injected picker, which gives a Windows path that does
        // not exist.
        dlg.ChooseFolder = [] { return QStringLiteral("C:\\no\\such\\folder\\"); };
        // Browsing switches the place to "other".
        dlg.BrowseBtnClick();
        QVERIFY(dlg.OtherRdo->isChecked());
        dlg.OKBtnClick();
        // The dialog was not accepted: one error message and no success question.
        QCOMPARE(dlg.result(), 0);
        QCOMPARE(m_ui->requests().size(), 1);
        QVERIFY(m_ui->requests().first().text.startsWith(QStringLiteral("Cannot create the shortcut")));
    }

    void shortcutTexts()
    {
        // Built from the new-program state of `init`.
        TShortcutDlg profile; // a new, never saved profile
        QCOMPARE(profile.InfoLbl->text(),
                 QStringLiteral("Have a shortcut created to start Dorvan with command line parameters."));
        Parameters.InitBatch();
        Parameters.IsNew = false;
        TShortcutDlg batch;
        QCOMPARE(batch.InfoLbl->text(),
                 QStringLiteral("Have a shortcut created to start Dorvan with this batch file."));
        // Four ini choices: none and three numbered ones.
        QCOMPARE(batch.IniCbo->count(), 4);
        QCOMPARE(batch.OverrideCbo->itemText(2), QStringLiteral("/restore"));
    }

    // The Automation button asks the options dialog for its automation page.
    void shortcutAutomationButton()
    {
        openProfile({});
        Parameters.Runs = 20; // no novice warning first
        auto frm = makeWindow(false);
        // The dialog reaches the main window through the global `MainFrm`, so it is set here and
        // cleared before `frm` is destroyed.
        MainFrm = frm.get();
        bool requested = false;
        qint32 page = 0;
        // The factory records the page request as it stands when the dialog is made; the
        // automation page is number 8.
        frm->setDialogFactory(TMainFrm::ConfigDialog::Options, [&](QWidget*) {
            requested = OverrideOptionsPage;
            page = ThisOptionsPage;
            return std::make_unique<QDialog>();
        });
        TShortcutDlg dlg;
        QTest::mouseClick(dlg.AutomationBtn, Qt::LeftButton);
        QVERIFY(requested);
        QCOMPARE(page, 8);
        // The override is cleared once the dialog is done, so a later opening of the options shows
        // the usual page.
        QVERIFY(!OverrideOptionsPage);
        MainFrm = nullptr;
    }

    // Windows first, then processes; a click takes the title; Verify shows the resolved text.
    void appsDialog()
    {
        // Titles are given only for listable windows; the processes come from the real system.
        WatchedApplication::setWindowTitleSource([](bool listable) {
            return listable ? QStringList{QStringLiteral("Zed - notes"), QStringLiteral("Alpha")} : QStringList{};
        });
        TAppsDlg dlg{QString()};
        // Verify stays off while there is no text.
        QVERIFY(!dlg.VerifyBtn->isEnabled());
        // The titles are listed sorted, so "Alpha" comes before "Zed - notes".
        QCOMPARE(dlg.AvailableLst->item(0)->text(), QStringLiteral("Alpha"));
        QCOMPARE(dlg.AvailableLst->item(1)->text(), QStringLiteral("Zed - notes"));
        QVERIFY(dlg.AvailableLst->count() > 2); // the processes follow
        dlg.AvailableLst->setCurrentRow(1);
        // Taking a row needs the click handler; setting the current row alone does not fill the
        // text.
        dlg.AvailableLstClick();
        QCOMPARE(dlg.AppText(), QStringLiteral("Zed - notes"));
        QVERIFY(dlg.VerifyBtn->isEnabled());
        QTest::mouseClick(dlg.VerifyBtn, Qt::LeftButton);
        QCOMPARE(m_ui->requests().size(), 1);
        QCOMPARE(m_ui->requests().first().text, QStringLiteral("The text to be searched for is:\r\rZed - notes"));
        // Reset here, so later tests use the real window titles again.
        WatchedApplication::setWindowTitleSource({});
    }
};

DORVAN_GUI_TEST_MAIN(TestAutomationDialogs)
#include "tst_automationdialogs.moc"

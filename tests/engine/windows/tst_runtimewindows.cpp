/*
 * Qt tests for the windows shown while a run is going on: the copy progress window, the
 * interruption dialog, the login prompt and the check dialog. The tests share global state:
 * Parameters is reset in init() with a profile name whose file part appears in every window title,
 * fInterruption records an interrupt request, and fakeNow feeds TCopyWnd::Clock so elapsed times
 * and rates are exact. The interruption dialog's arm delay is set to an hour, so its buttons stay
 * disabled until a test calls TimerTimer() itself, standing in for the one-second wait. Faked
 * process launching and scripted message boxes let buttons that open folders or ask questions run
 * without real programs or user answers.
 */
#include "engine/windows/CheckDialog.h"
#include "engine/windows/CopyWindow.h"
#include "engine/windows/InterruptionDialog.h"
#include "engine/windows/KeyDlg.h"
#include "engine/windows/PasswordDialog.h"
#include "engine/windows/RunWindows.h"

#include "engine/Candidates.h"
#include "engine/Interruption.h"
#include "foundation/Parameters.h"
#include "foundation/RunState.h"
#include "foundation/windows/TextFitting.h"
#include "foundation/windows/WidgetUserInterface.h"
#include "platform/DriveTable.h"
#include "platform/FakeProcessLauncher.h"

#include "support/GuiTestMain.h"
#include "support/ScriptedUi.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Milliseconds returned by the copy window's clock. Tests advance it by hand, for example by 4000
// for four seconds.
qint64 fakeNow = 0;

// Key clicks such as Esc reach a widget only once it is the active window, so the tests wait for
// that.
bool showActive(QWidget* w)
{
    w->show();
    QApplication::setActiveWindow(w);
    return QTest::qWaitForWindowActive(w);
}

// All eight buttons of the interruption dialog, so the tests can check the armed and unarmed
// states in one loop.
QList<QPushButton*> interruptionButtons(TInterruptionDlg& d)
{
    return {d.RetryBtn,  d.NextFileBtn,      d.NextFolderBtn, d.EndBtn,
            d.DeleteBtn, d.ShowDirectoryBtn, d.QuitBtn,       d.HelpBtn};
}

} // namespace

class TestRunTimeWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Installed once for the whole test case. Every TCopyWnd then reads time only from
        // fakeNow.
        TCopyWnd::Clock = [] { return fakeNow; };
        // The buttons of the interruption dialog wait for the test's own tick.
        TInterruptionDlg::ArmDelayMs = 3600 * 1000;
    }

    void init()
    {
        // A fresh parameter set per test. The .dvp file name becomes the title prefix checked
        // throughout.
        Parameters = cParameters();
        Parameters.ProfileName = QStringLiteral("C:\\Profiles\\Photos.dvp");
        fInterruption = false;
        // A non-zero start time, so an unset start cannot be mistaken for time zero.
        fakeNow = 1000000;
    }

    void copyWindowBar_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QRgb>("left");
        QTest::addColumn<QString>("copying");
        QTest::addColumn<QString>("rate");
        QTest::newRow("copy: amber to white") << int(wmCopy) << qRgb(255, 206, 0) << "Copying"
                                              << "Write rate:";
        QTest::newRow("verify: green to white") << int(wmVerify) << qRgb(0, 255, 0) << "Comparing"
                                                << "Read rate:";
    }
    void copyWindowBar()
    {
        QFETCH(int, mode);
        QFETCH(QRgb, left);
        QFETCH(QString, copying);
        QFETCH(QString, rate);
        TCopyWnd wnd;
        wnd.WorkMode = static_cast<cWorkMode>(mode);
        wnd.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wnd));
        QCOMPARE(wnd.CopyingLbl->text(), copying);
        QCOMPARE(wnd.Rate1Lbl->text(), rate);
        QCOMPARE(wnd.windowTitle(), QStringLiteral("Photos.dvp - Dorvan 7"));
        // The alpha byte is masked off, so only the colour at the left end of the gradient is
        // compared.
        QCOMPARE(wnd.Bitmap.pixel(0, 0) & 0xFFFFFF, left & 0xFFFFFF);
        const QColor right = wnd.Bitmap.pixelColor(wnd.w - 1, wnd.h - 1);
        QVERIFY(right.red() >= 254 && right.green() >= 254 && right.blue() >= 254);
        // Nothing is done yet, so the uncovered part of the bar has no width.
        QCOMPARE(wnd.Image->width(), 0);

        // The bar uncovers what is done of the run: earlier files plus this one.
        Parameters.TransferSize = 1000;
        Parameters.DoneSize = 250;
        // (250 done before + 250 of this file) / 1000 = half, so the image is w/2 wide. The second
        // argument is what Timing.RunWritten adds up.
        wnd.ShowProgress(250, 250);
        QCOMPARE(wnd.Image->width(), wnd.w / 2);
        QCOMPARE(wnd.Timing.RunWritten, qint64(250));
        // 250 + 750 = 1000 of 1000, so the whole bar is uncovered.
        wnd.ShowProgress(750, 500);
        QCOMPARE(wnd.Image->width(), wnd.w);
    }

    void copyWindowInterrupts_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("button") << 0;
        QTest::newRow("Esc") << 1;
        QTest::newRow("close box") << 2;
    }
    // Each of the three ways to interrupt must set fInterruption and disable the button, while
    // leaving the window open for the run to finish its pair.
    void copyWindowInterrupts()
    {
        QFETCH(int, how);
        TCopyWnd wnd;
        QVERIFY(showActive(&wnd));
        if (how == 0)
            QTest::mouseClick(wnd.InterruptBtn, Qt::LeftButton);
        else if (how == 1)
            QTest::keyClick(&wnd, Qt::Key_Escape);
        else
            wnd.close();
        QVERIFY(fInterruption);
        QVERIFY(!wnd.InterruptBtn->isEnabled());
        QVERIFY(wnd.isVisible());
        // The run, at its next pair.
        wnd.EnableInterruption();
        QVERIFY(wnd.InterruptBtn->isEnabled());
        // Focus is given back asynchronously, so the check is retried until it holds.
        QTRY_VERIFY(wnd.InterruptBtn->hasFocus());
    }

    void copyWindowTimer()
    {
        TCopyWnd wnd;
        // 20480 bytes copied, which is 20 kB.
        wnd.Timing.addProgress(20480, 20480);
        fakeNow += 4000;
        wnd.CopyTmrTimer();
        QCOMPARE(wnd.Elapsed2Lbl->text(), QStringLiteral("00:00:04"));
        // At four seconds no rate or remaining time is shown yet.
        QVERIFY(wnd.Rate2Lbl->text().isEmpty());
        QVERIFY(wnd.Left2Lbl->text().isEmpty());
        // A problem box open for a minute.
        wnd.TimerBlocked = true;
        fakeNow += 60000;
        wnd.CopyTmrTimer();
        QCOMPARE(wnd.Elapsed2Lbl->text(), QStringLiteral("00:00:04"));
        wnd.TimerBlocked = false;
        fakeNow += 6000;
        wnd.CopyTmrTimer();
        // 4 s before the block + 6 s after = 10 s. 20480 bytes over 10 s gives 2048 B/s, shown as
        // 2.0 kB/sec.
        QCOMPARE(wnd.Elapsed2Lbl->text(), QStringLiteral("00:00:10"));
        QCOMPARE(wnd.Rate2Lbl->text(), QLocale().toString(2.0, 'f', 1) + QStringLiteral(" kB/sec"));
    }

    // A copy window that is not shown (mute mode) measures no text for the pairs that pass;
    // when it is shown, the last pair is fitted to the labels.
    void hiddenCopyWindowFitsOnlyWhenShown()
    {
        TCopyWnd wnd;
        const QString deep = QStringLiteral("C:\\") + QString(QStringLiteral("a long folder name\\")).repeated(12);
        const QString name = QString(QStringLiteral("long file name ")).repeated(8);
        // A running count of caption fittings, so the test can prove that none happen while the
        // window is hidden.
        const qint64 before = FittedCaptionCount();
        for (int i = 0; i < 100; ++i)
            wnd.SetPair({deep, name + QString::number(i) + QStringLiteral(".txt"), {}, {}, {}, deep, {}, {}, {}, {}});
        QCOMPARE(FittedCaptionCount(), before);
        QVERIFY(wnd.FromFileLbl->text().isEmpty());
        // Not laid out either: its height comes from measuring the labels' font.
        QCOMPARE(wnd.minimumHeight(), 0);

        wnd.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wnd));
        QVERIFY(FittedCaptionCount() > before);
        // Each long path or name must be shortened with " ... " so it fits its label's width.
        for (QLabel* label : {wnd.FromDirLbl, wnd.ToDirLbl, wnd.FromFileLbl}) {
            QVERIFY2(label->text().contains(QStringLiteral(" ... ")), qPrintable(label->text()));
            QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
        }
        // Only the last pair passed is fitted, and the shortening keeps the end of the name.
        QVERIFY(wnd.FromFileLbl->text().endsWith(QStringLiteral("99.txt")));
        QCOMPARE(wnd.ToFileLbl->text(), wnd.FromFileLbl->text());

        // Shown, each pair is fitted as it comes.
        wnd.SetPair(
            {QStringLiteral("C:\\a\\"), QStringLiteral("x.txt"), {}, {}, {}, QStringLiteral("D:\\"), {}, {}, {}, {}});
        QCOMPARE(wnd.FromDirLbl->text(), QStringLiteral("C:\\a\\"));
        QCOMPARE(wnd.ToFileLbl->text(), QStringLiteral("x.txt"));
    }

    // With a larger font the figures of a pair take more of the window: it widens so that the
    // name keeps the room of 28 average characters, and the bar spans the wider window.
    void copyWindowKeepsRoomForTheName()
    {
        const QFont platform = QApplication::font();
        QFont larger = platform;
        // One and a half times the platform size, but at least 12 points. A 9 pt platform font
        // becomes 13 pt, and an 8 pt font becomes 12 pt.
        larger.setPointSize(qMax(12, platform.pointSize() * 3 / 2));
        QApplication::setFont(larger);
        {
            TCopyWnd wnd;
            wnd.show();
            QVERIFY(QTest::qWaitForWindowExposed(&wnd));
            Parameters.TransferSize = 1000;
            Parameters.DoneSize = 500;
            // DoneSize 500 of 1000 sets the bar to half of the window's width before it widens.
            wnd.ShowProgress(0, 0);
            const int half = wnd.Image->width();
            wnd.SetPair({QStringLiteral("/home/user/Projects/Reports/"),
                         QStringLiteral("Quarterly figures.xlsx"),
                         QStringLiteral("1,234,567,890"),
                         QStringLiteral("12/14/2026"),
                         QStringLiteral("11:58:03 PM"),
                         QStringLiteral("/media/backup/Projects/Reports/"),
                         {},
                         QStringLiteral("987,654,321"),
                         QStringLiteral("12/13/2026"),
                         QStringLiteral("10:02:41 AM")});
            wnd.layout()->activate();
            // The name label must hold 28 average characters of its own font, whatever the figures
            // beside it take.
            const int least = 28 * wnd.FromFileLbl->fontMetrics().averageCharWidth();
            QVERIFY2(wnd.FromFileLbl->width() >= least,
                     qPrintable(QStringLiteral("%1 of %2").arg(wnd.FromFileLbl->width()).arg(least)));
            for (QLabel* figure : {wnd.FromSizeLbl, wnd.FromDateLbl, wnd.FromTimeLbl})
                QVERIFY(figure->width() >= figure->sizeHint().width());
            // The bar bitmap is rebuilt to the widened gray panel, two pixels narrower than it.
            QCOMPARE(wnd.w, wnd.GrayPnl->width() - 2);
            QCOMPARE(wnd.Bitmap.width(), wnd.w);
            // Still half done, but of a wider window, so the uncovered width grows past its
            // earlier value.
            QVERIFY(qAbs(wnd.Image->width() - wnd.w / 2) <= 1 && wnd.Image->width() > half);
        }
        // Restored after the window's scope has ended, so the larger font is gone before the next
        // test.
        QApplication::setFont(platform);
    }

    void copyWindowThroughTheSeam()
    {
        WidgetUserInterface ui;
        // Routes the interface's copy-window calls to the real TCopyWnd, kept in the global
        // CopyWnd while it exists. The second argument is passed as nullptr.
        InstallRunWindows(ui, nullptr);
        ui.openCopyWindow(wmVerify, false);
        QVERIFY(CopyWnd);
        // The false passed to openCopyWindow leaves the window hidden.
        QVERIFY(!CopyWnd->isVisible());
        QCOMPARE(CopyWnd->WorkMode, wmVerify);
        ui.setCopyTimerBlocked(true);
        QVERIFY(CopyWnd->TimerBlocked);
        UserInterface::PairTexts pair;
        pair.fromDir = QStringLiteral("C:\\a\\");
        pair.fromFile = QStringLiteral("x.txt");
        // A target name given here is not shown: the label below shows the source name.
        pair.toFile = QStringLiteral("ignored.txt");
        ui.setCopyWindowPair(pair);
        CopyWnd->show(); // a hidden window shows the pair once it is shown
        QCOMPARE(CopyWnd->ToFileLbl->text(), QStringLiteral("x.txt"));
        ui.setCopyWindowNote(QStringLiteral("Verifying error"));
        QCOMPARE(CopyWnd->RedLbl->text(), QStringLiteral("Verifying error"));
        CopyWnd->Rate2Lbl->setText(QStringLiteral("1.0 kB/sec"));
        QCOMPARE(ui.copyWindowRate(), QStringLiteral("1.0 kB/sec"));
        // The copy pipeline's progress reaches the window while it lives.
        Parameters.TransferSize = 100;
        qint64 size = 0;
        QTemporaryDir dir;
        QFile src(dir.filePath(QStringLiteral("a")));
        QVERIFY(src.open(QIODevice::WriteOnly));
        src.write(QByteArray(100, 'x'));
        src.close();
        const QString from = DriveTable::instance().toWindows(src.fileName());
        const QString to = DriveTable::instance().toWindows(dir.filePath(QStringLiteral("b")));
        // A plain copy of a 100-byte file. Its progress must reach the open window's timing, which
        // RunWritten proves.
        QCOMPARE(MyCopyFile(from, to, size, 0, 0, QByteArray(), 0, false, true, false), 0u);
        QCOMPARE(CopyWnd->Timing.RunWritten, qint64(100));
        ui.closeCopyWindow();
        // Closing destroys the window and clears CopyWnd. The rate query then returns an empty
        // string instead of touching a dead window.
        QVERIFY(!CopyWnd);
        QCOMPARE(ui.copyWindowRate(), QString());
    }

    void interruptionWaitsOneSecond_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::newRow("Enter retries") << int(Qt::Key_Return) << int(iaRetry);
        QTest::newRow("Esc quits") << int(Qt::Key_Escape) << int(iaQuit);
    }
    void interruptionWaitsOneSecond()
    {
        QFETCH(int, key);
        QFETCH(int, result);
        TInterruptionDlg dlg;
        UserInterface::PairTexts pair;
        pair.fromDir = QStringLiteral("C:\\src\\");
        pair.fromFile = QStringLiteral("a.txt");
        pair.toDir = QStringLiteral("D:\\dest\\");
        dlg.Setup(pair, wmCopy, QStringLiteral("Access is denied."));
        QSignalSpy finished(&dlg, &QDialog::finished);
        dlg.open();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QCOMPARE(dlg.EndBtn->text(), QStringLiteral("End of copying"));
        QCOMPARE(dlg.ToFileLbl->text(), QStringLiteral("a.txt"));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Interruption - Photos.dvp - Dorvan 7"));
        // In front, with the focus, its frame centred on the screen.
        QCOMPARE(QApplication::activeWindow(), &dlg);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QTRY_VERIFY(qAbs(dlg.frameGeometry().center().x() - area.center().x()) <= 1 &&
                    qAbs(dlg.frameGeometry().center().y() - area.center().y()) <= 1);
        for (QPushButton* b : interruptionButtons(dlg))
            QVERIFY(!b->isEnabled());
        // Before arming, Enter and Esc must neither choose an action nor close the dialog.
        QTest::keyClick(&dlg, Qt::Key_Return);
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(dlg.isVisible());
        QCOMPARE(finished.count(), 0);

        // Arms the buttons by hand, as the one-second timer would.
        dlg.TimerTimer();
        for (QPushButton* b : interruptionButtons(dlg))
            QVERIFY(b->isEnabled());
        QTRY_VERIFY(dlg.RetryBtn->hasFocus());
        // Sent to whatever widget has the focus, so Enter presses Retry and Esc rejects, which the
        // dialog maps to iaQuit.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(dlg.result(), result);
    }

    // A request to end the program declines every open dialog: the interruption dialog takes
    // that as its Quit even in its first second, where the declining is otherwise ignored (it
    // would leave the dialog waiting for ever).
    void interruptionQuitsWhenTheProgramIsAskedToEnd()
    {
        TInterruptionDlg dlg;
        dlg.Setup(UserInterface::PairTexts{}, wmCopy, QStringLiteral("User request."));
        QSignalSpy finished(&dlg, &QDialog::finished);
        dlg.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // In the first second, a decline is ignored.
        dlg.reject();
        QVERIFY(dlg.isVisible());
        fTerminate = true;
        // The guard clears fTerminate even if a check below fails and returns early.
        const auto reset = qScopeGuard([] { fTerminate = false; });
        dlg.reject();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(dlg.result(), int(iaQuit));
    }

    void interruptionDelete_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("question");
        // The question joins its lines with \r. In copy mode it names the source and target files,
        // and in verify mode only the source.
        QTest::newRow("copy, No") << int(wmCopy) << int(UserInterface::No)
                                  << "Delete this file pair?\r\rC:\\src\\a.txt\rD:\\dest\\b.txt";
        QTest::newRow("verify, Yes") << int(wmVerify) << int(UserInterface::Yes)
                                     << "Delete this file?\r\rC:\\src\\a.txt";
    }
    void interruptionDelete()
    {
        QFETCH(int, mode);
        QFETCH(int, answer);
        QFETCH(QString, question);
        ScriptedUi ui;
        ui.answer(UserInterface::Button(answer));
        TInterruptionDlg dlg;
        UserInterface::PairTexts pair{QStringLiteral("C:\\src\\"),  QStringLiteral("a.txt"), {}, {}, {},
                                      QStringLiteral("D:\\dest\\"), QStringLiteral("b.txt"), {}, {}, {}};
        dlg.Setup(pair, cWorkMode(mode), QString());
        QSignalSpy finished(&dlg, &QDialog::finished);
        dlg.open();
        dlg.TimerTimer();
        QCOMPARE(dlg.EndBtn->text(),
                 mode == wmVerify ? QStringLiteral("End of comparing") : QStringLiteral("End of copying"));
        QTest::mouseClick(dlg.DeleteBtn, Qt::LeftButton);
        QCOMPARE(ui.requests().size(), 1);
        QCOMPARE(ui.requests().at(0).text, question);
        QCOMPARE(ui.requests().at(0).caption, QStringLiteral("Photos.dvp - Dorvan 7"));
        QCOMPARE(ui.requests().at(0).helpTopic, QStringLiteral("Interruption"));
        // No keeps the dialog open and armed. Yes finishes it with iaDelete.
        if (answer == UserInterface::No) {
            QVERIFY(dlg.isVisible());
            QCOMPARE(finished.count(), 0);
            for (QPushButton* b : interruptionButtons(dlg))
                QVERIFY(b->isEnabled());
        } else {
            QCOMPARE(finished.count(), 1);
            QCOMPARE(dlg.result(), int(iaDelete));
        }
    }

    void interruptionDirectories_data()
    {
        QTest::addColumn<bool>("showTwo");
        QTest::newRow("together") << false;
        QTest::newRow("one after the other, To first") << true;
    }
    void interruptionDirectories()
    {
        QFETCH(bool, showTwo);
        // With pShowTwo set, the two folders are opened one after the other, target first.
        // Otherwise both are opened together, source first.
        Parameters.Programm.pShowTwo = showTwo;
        QTemporaryDir from, to;
        FakeProcessLauncher launcher;
        ProcessLauncher::setInstance(&launcher);
        ScriptedUi ui;
        TInterruptionDlg dlg;
        UserInterface::PairTexts pair;
        pair.fromDir = DriveTable::instance().toWindows(from.path()) + QLatin1Char('\\');
        pair.toDir = DriveTable::instance().toWindows(to.path()) + QLatin1Char('\\');
        dlg.Setup(pair, wmCopy, QString());
        dlg.open();
        dlg.TimerTimer();
        // Opens both folders through the fake launcher. The dialog stays open and no message is
        // asked.
        QTest::mouseClick(dlg.ShowDirectoryBtn, Qt::LeftButton);
        QVERIFY(dlg.isVisible());
        QVERIFY(ui.requests().isEmpty());
        QCOMPARE(launcher.calls.size(), 2);
        const QString first = showTwo ? to.path() : from.path();
        // Canonical paths are compared because the launched path and the temporary path may name
        // the same folder in different forms.
        QCOMPARE(QDir(launcher.calls.at(0).program).canonicalPath(), QDir(first).canonicalPath());
    }

    void passwordPrompt()
    {
        // The login prompt uses TKeyDlg's probe as well, so a true probe shows its caps-lock note
        // on opening.
        TKeyDlg::CapsLockProbe = [] { return true; };
        TPasswordDlg dlg;
        dlg.RemoteLbl->setText(QStringLiteral("\\\\NAS\\BACKUP"));
        dlg.UserNameEdt->setText(QStringLiteral("ann"));
        dlg.open();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Login - Photos.dvp - Dorvan 7"));
        QTRY_VERIFY(dlg.PasswordEdt->hasFocus());
        QVERIFY(dlg.CapsLockLbl->isVisible());
        // OK needs a non-empty password as well as a user name.
        QVERIFY(!dlg.OKBtn->isEnabled());
        TKeyDlg::CapsLockProbe = [] { return false; };
        QTest::keyClicks(dlg.PasswordEdt, QStringLiteral("%DORVAN_PW%"));
        QVERIFY(!dlg.CapsLockLbl->isVisible());
        QVERIFY(dlg.OKBtn->isEnabled());
        QVERIFY(dlg.PasswordBtn->isEnabled());
        QVERIFY(!dlg.UserNameBtn->isEnabled());
        dlg.UserNameEdt->clear();
        QVERIFY(!dlg.OKBtn->isEnabled());
        // Nothing in this file's init() resets the probe, so it is cleared here.
        TKeyDlg::CapsLockProbe = nullptr;
    }

    void passwordPromptRefusesEmpty_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("userFocused");
        QTest::newRow("user name") << "%DORVAN_EMPTY%"
                                   << "pw"
                                   << "The user name must not be empty." << true;
        QTest::newRow("password") << "ann"
                                  << "%DORVAN_EMPTY%"
                                  << "The password must not be empty." << false;
    }
    void passwordPromptRefusesEmpty()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, text);
        QFETCH(bool, userFocused);
        // The variable is removed, so the %DORVAN_EMPTY% reference typed into a field has nothing
        // to expand to, and the prompt treats that field as empty.
        qunsetenv("DORVAN_EMPTY");
        ScriptedUi ui;
        TPasswordDlg dlg;
        dlg.UserNameEdt->setText(user);
        dlg.PasswordEdt->setText(password);
        QSignalSpy finished(&dlg, &QDialog::finished);
        dlg.open();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        // OK is refused with a message under the Variables help topic. It is disabled and focus
        // moves to the field at fault.
        QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
        QCOMPARE(finished.count(), 0);
        QCOMPARE(ui.requests().size(), 1);
        QCOMPARE(ui.requests().at(0).text, text);
        QCOMPARE(ui.requests().at(0).helpTopic, QStringLiteral("Variables"));
        QVERIFY(!dlg.OKBtn->isEnabled());
        QTRY_VERIFY((userFocused ? dlg.UserNameEdt : dlg.PasswordEdt)->hasFocus());
        // Typing makes OK available again, and a good value closes the prompt.
        (userFocused ? dlg.UserNameEdt : dlg.PasswordEdt)->setText(QStringLiteral("x"));
        QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }

    void checkDialog_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::newRow("path too long") << int(UserInterface::CheckKind::PathTooLong)
                                       << "Path Too Long - Photos.dvp - Dorvan 7";
        QTest::newRow("size differences")
            << int(UserInterface::CheckKind::SizeDifferences) << "Size Differences - Photos.dvp - Dorvan 7";
    }
    void checkDialog()
    {
        QFETCH(int, kind);
        QFETCH(QString, title);
        UserInterface::CheckRequest request;
        request.kind = static_cast<UserInterface::CheckKind>(kind);
        request.info = QStringLiteral("Info");
        request.files = {QStringLiteral("one"), QStringLiteral("two")};
        request.showPreview = false;
        request.filter = true;
        // A negative default action means the dialog has no default combo box. Action 3 is shown
        // as "Backward".
        request.defaultAction = request.kind == UserInterface::CheckKind::PathTooLong ? -1 : 3;
        TCheckDlg dlg(request);
        QCOMPARE(dlg.windowTitle(), title);
        QCOMPARE(dlg.FilesLst->count(), 2);
        QCOMPARE(dlg.DefaultCbo != nullptr, request.defaultAction >= 0);
        if (dlg.DefaultCbo)
            QCOMPARE(dlg.DefaultCbo->currentText(), QStringLiteral("Backward"));
        // Preview off: the filter box keeps its tick but cannot be changed.
        QVERIFY(dlg.FilterChk->isChecked());
        QVERIFY(!dlg.FilterChk->isEnabled());
        QVERIFY(!dlg.PreviewDImg->isVisibleTo(&dlg));
        QSignalSpy finished(&dlg, &QDialog::finished);
        dlg.open();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));

        // Clicking at x = 6 hits the box itself, not the label text.
        QTest::mouseClick(dlg.PreviewChk, Qt::LeftButton, {}, QPoint(6, dlg.PreviewChk->height() / 2));
        // Preview on makes the filter box changeable and keeps its tick.
        QVERIFY(dlg.FilterChk->isEnabled());
        QVERIFY(dlg.FilterChk->isChecked());
        // Turning preview off again disables the filter box and also clears its tick.
        QTest::mouseClick(dlg.PreviewChk, Qt::LeftButton, {}, QPoint(6, dlg.PreviewChk->height() / 2));
        QVERIFY(!dlg.FilterChk->isEnabled());
        QVERIFY(!dlg.FilterChk->isChecked());

        QTest::keyClick(&dlg, Qt::Key_Escape);
        QCOMPARE(finished.count(), 1);
        // Esc ends the dialog with result 2.
        QCOMPARE(dlg.result(), 2);
    }

    void checkDialogOk()
    {
        UserInterface::CheckRequest request;
        request.kind = UserInterface::CheckKind::DoubleModifications;
        request.showPreview = true;
        request.defaultAction = 0;
        TCheckDlg dlg(request);
        QSignalSpy finished(&dlg, &QDialog::finished);
        dlg.open();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        // The click ticks the filter box, which was not set in the request.
        QTest::mouseClick(dlg.FilterChk, Qt::LeftButton, {}, QPoint(6, dlg.FilterChk->height() / 2));
        dlg.DefaultCbo->setCurrentIndex(4);
        QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
        QCOMPARE(dlg.result(), 1);
        // ReadInto copies the preview, filter and default action choices back into the request.
        dlg.ReadInto(request);
        QVERIFY(request.showPreview);
        QVERIFY(request.filter);
        QCOMPARE(request.defaultAction, 4);
    }
};

// Supplies main() for these GUI tests.
DORVAN_GUI_TEST_MAIN(TestRunTimeWindows)
#include "tst_runtimewindows.moc"

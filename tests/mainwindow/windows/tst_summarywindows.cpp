/*
 * Tests the run summary dialog, the 30-second count-down box and the windows shown for run events,
 * all through global state. Before each test, init resets the global Parameters and sets a profile
 * name, which gives the window titles their first part. setCounters fills the global run counters
 * that the summary dialog reads when it is built. Tests that go through the user-interface seam
 * create a WidgetUserInterface and call InstallReportWindows before showing anything. They then
 * check the global window pointers (SummaryDlg, TimedDlg, RunStartedWnd, RunFinishedWnd) to see
 * when each window is created and released. The palette tests replace the application palette and
 * put back the saved one at the end.
 */
#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "foundation/RunState.h"
#include "foundation/windows/ReadableColour.h"
#include "foundation/windows/WidgetUserInterface.h"
#include "mainwindow/windows/MainFrm.h"
#include "mainwindow/windows/ReportWindows.h"
#include "mainwindow/windows/RunEventWnd.h"
#include "mainwindow/windows/SummaryWnd.h"
#include "mainwindow/windows/TimedDlg.h"

#include "support/GuiTestMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

#include <memory>

using RunEvent = UserInterface::RunEvent;

class TestSummaryWindows : public QObject
{
    Q_OBJECT

    QString m_dir;

    // Writes a fixture file under m_dir and returns its path passed through TestEnvironment::win;
    // it returns an empty string when the file cannot be opened or is written short, so callers
    // check isEmpty.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString host = m_dir + QLatin1Char('/') + name;
        QFile f(host);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return QString();
        return TestEnvironment::win(host);
    }

    // Each counter gets its own value, so a row showing the wrong counter would fail. 1234567 is
    // large enough to need group separators in summaryLook.
    static void setCounters(qint32 errors)
    {
        ResetRunCounters();
        cDirsSearched = 3;
        cFilesExamined = 1234567;
        cForward = 5;
        cCreateDir = 7;
        cDeleteDir = 8;
        cVerify = 9;
        cPropsForward = 10;
        cPropsBackward = 11;
        cErrorNotConfirmed = 12;
        cAutoRetry = 13;
        cError = errors;
    }

private slots:
    void initTestCase()
    {
        // Created once for the whole class; writeFile and the profile path both rely on this
        // directory.
        m_dir = TestEnvironment::home() + QStringLiteral("/events");
        QVERIFY(QDir().mkpath(m_dir));
    }

    void init()
    {
        // Runs before every test function, so no Parameters change carries over from one test to
        // the next.
        Parameters.InitProfile();
        Parameters.ProfileName = TestEnvironment::win(m_dir + QStringLiteral("/Daily backup.dvp"));
    }

    // Rows the profile makes moot are left out and everything below moves up; the flags are
    // create dirs, delete empty dirs, verify, transfer properties, confirm errors, retries.
    void summaryRows_data()
    {
        QTest::addColumn<QString>("settings"); // letters: c d v p e r
        QTest::addColumn<int>("errors");
        QTest::addColumn<QStringList>("visible");
        QTest::addColumn<QList<int>>("tops");
        QTest::addColumn<int>("okTop");
        QTest::addColumn<int>("height");
        const QStringList six = {"DirsSearched", "FilesExamined", "Forward", "Backward", "Skip", "Delete"};
        // The six always-shown rows are 16 px apart, except for a 32 px gap after FilesExamined.
        // The optional rows follow the same pattern: 16 px within a group and 32 px between
        // groups.
        const QList<int> sixTops = {16, 32, 64, 80, 96, 112};
        QTest::newRow("everything, with errors")
            << "cdvper" << 2 << six + QStringList{"CreateDir",     "DeleteDir",         "Verify",    "PropsForward",
                                                  "PropsBackward", "ErrorNotConfirmed", "AutoRetry", "Error"}
            << sixTops + QList<int>{144, 160, 192, 224, 240, 272, 288, 320} << 384 << 424;
        // Worked layout: Error sits at 144 and SuccessChk at okTop - 32 = 176, so OK is at 208 and
        // the height is 208 + 40 = 248. With no errors the check box is gone and OK moves up to
        // 176, as in the next row.
        QTest::newRow("nothing, with errors")
            << "" << 1 << six + QStringList{"Error"} << sixTops + QList<int>{144} << 208 << 248;
        QTest::newRow("nothing, no errors")
            << "" << 0 << six + QStringList{"Error"} << sixTops + QList<int>{144} << 176 << 216;
        QTest::newRow("create dirs and verify") << "cv" << 1 << six + QStringList{"CreateDir", "Verify", "Error"}
                                                << sixTops + QList<int>{144, 176, 208} << 272 << 312;
        QTest::newRow("delete dirs and properties")
            << "dp" << 1 << six + QStringList{"DeleteDir", "PropsForward", "PropsBackward", "Error"}
            << sixTops + QList<int>{144, 176, 192, 224} << 288 << 328;
        QTest::newRow("retries only, no errors")
            << "r" << 0 << six + QStringList{"AutoRetry", "Error"} << sixTops + QList<int>{144, 176} << 208 << 248;
        QTest::newRow("confirm errors only") << "e" << 3 << six + QStringList{"ErrorNotConfirmed", "Error"}
                                             << sixTops + QList<int>{144, 176} << 240 << 280;
    }
    void summaryRows()
    {
        QFETCH(QString, settings);
        QFETCH(int, errors);
        QFETCH(QStringList, visible);
        QFETCH(QList<int>, tops);
        QFETCH(int, okTop);
        QFETCH(int, height);
        // The sibling options are forced false so that exactly one option per letter decides each
        // row, whatever InitProfile left set.
        Parameters.CreateSrcDirs = Parameters.CreateDestDirs = Parameters.CreateAllSrcDirs = false;
        Parameters.CreateAllDestDirs = settings.contains(u'c');
        Parameters.DeleteEmptyDestDirs = false;
        Parameters.DeleteEmptySrcDirs = settings.contains(u'd');
        Parameters.Verify = settings.contains(u'v');
        Parameters.TransferPermissions = Parameters.TransferDirProperties = false;
        Parameters.TransferOwner = settings.contains(u'p');
        Parameters.VerifyErrors = settings.contains(u'e');
        Parameters.Retry = settings.contains(u'r') ? 2 : 0;
        // Counters are set before construction because the dialog lays out its rows from them when
        // it is built.
        setCounters(errors);

        TSummaryDlg dlg;
        dlg.show();
        QCOMPARE(dlg.height(), height);
        QCOMPARE(dlg.width(), TSummaryDlg::ClientWidth);
        QStringList shown;
        QList<int> shownTops;
        // Every row must have its caption and value both shown or both hidden, on the same y. A
        // hidden row must also leave its value blank.
        for (const auto& row : dlg.Rows) {
            QCOMPARE(row.Caption->isVisible(), row.Value->isVisible());
            if (row.Value->isVisible()) {
                QCOMPARE(row.Caption->y(), row.Value->y());
                // The last four characters of the value's object name are dropped, so the name can
                // be compared with the data list.
                shown << row.Value->objectName().chopped(4);
                shownTops << row.Value->y();
            } else {
                QVERIFY2(row.Value->text().isEmpty(), qPrintable(row.Value->objectName()));
            }
        }
        QCOMPARE(shown, visible);
        QCOMPARE(shownTops, tops);
        QCOMPARE(dlg.OKBtn->y(), okTop);
        QCOMPARE(dlg.LogBtn->y(), okTop);
        QCOMPARE(dlg.HelpBtn->y(), okTop);
        QCOMPARE(dlg.SuccessChk->isVisible(), errors != 0);
        if (errors != 0)
            QCOMPARE(dlg.SuccessChk->y(), okTop - 32);
        // The error row is shown in every case, even with zero errors, and it shows the plain
        // count.
        QCOMPARE(dlg.Rows[TSummaryDlg::ErrorRow].Value->text(), QString::number(errors));
    }

    void summaryLook()
    {
        Parameters.Verify = true;
        setCounters(0);
        // Four errors after the reset make the error box red and show the success check box.
        cError = 4;
        // With the log marked unavailable, View log must be disabled.
        Parameters.Log.lAvailable = false;
        {
            TSummaryDlg dlg;
            QCOMPARE(dlg.windowTitle(), QStringLiteral("Summary - Daily backup.dvp - Dorvan 7"));
            QCOMPARE(dlg.MyHelpContext, QStringLiteral("Checks"));
            QCOMPARE(dlg.SuccessChk->text(), QStringLiteral("Count this run as a success"));
            QCOMPARE(dlg.LogBtn->text(), QStringLiteral("View &log"));
            QVERIFY(!dlg.LogBtn->isEnabled());
            QCOMPARE(dlg.Rows[TSummaryDlg::VerifyRow].Caption->text(),
                     QStringLiteral("File pairs compared successfully:"));
            QCOMPARE(dlg.Rows[TSummaryDlg::VerifyRow].Value->text(), QStringLiteral("9"));
            // Locale's thousands separators, no decimals.
            QLocale grouped;
            // The default locale may omit group separators, so the flag is cleared to build the
            // expected text.
            grouped.setNumberOptions(grouped.numberOptions() & ~QLocale::OmitGroupSeparator);
            const QString big = dlg.Rows[TSummaryDlg::FilesExaminedRow].Value->text();
            QCOMPARE(big, grouped.toString(1234567));
            QVERIFY(big.contains(grouped.groupSeparator()));
            QVERIFY(dlg.Rows[TSummaryDlg::ForwardRow].Value->font().bold());
            // A hue of 120 means the forward count is drawn in green.
            QCOMPARE(dlg.Rows[TSummaryDlg::ForwardRow].Value->palette().color(QPalette::WindowText).hslHue(), 120);
            QLabel* errors = dlg.Rows[TSummaryDlg::ErrorRow].Value;
            QVERIFY(errors->autoFillBackground());
            QCOMPARE(errors->palette().color(QPalette::Window), QColor(Qt::red));
        }
        cError = 0;
        Parameters.Log.lAvailable = true;
        TSummaryDlg dlg;
        QVERIFY(dlg.LogBtn->isEnabled());
        // With zero errors, the box turns green.
        QCOMPARE(dlg.Rows[TSummaryDlg::ErrorRow].Value->palette().color(QPalette::Window), QColor(Qt::green));
    }

    // In a light and a dark desktop theme every text stays readable: the category counts keep
    // their hue with the contrast the preview's rows keep (darker on a light window, lighter on
    // a dark one), and the run-event window keeps dark text on its white box.
    void categoryCountsRead_data()
    {
        QTest::addColumn<QColor>("window");
        QTest::addColumn<QColor>("text");
        QTest::newRow("light") << QColor(0xEF, 0xEF, 0xEF) << QColor(Qt::black);
        QTest::newRow("dark") << QColor(0x22, 0x20, 0x20) << QColor(230, 230, 230);
    }
    void categoryCountsRead()
    {
        QFETCH(QColor, window);
        QFETCH(QColor, text);
        const QPalette saved = QApplication::palette();
        QPalette scheme = saved;
        scheme.setColor(QPalette::Window, window);
        scheme.setColor(QPalette::WindowText, text);
        // Base and Text are set as well because the run-event message box draws with those roles,
        // not Window and WindowText.
        scheme.setColor(QPalette::Base, window);
        scheme.setColor(QPalette::Text, text);
        QApplication::setPalette(scheme);
        setCounters(0);
        {
            TSummaryDlg dlg;
            // Each category row paired with the HSL hue its count must keep.
            const std::pair<int, int> rows[] = {{TSummaryDlg::ForwardRow, 120},
                                                {TSummaryDlg::BackwardRow, 240},
                                                {TSummaryDlg::SkipRow, 60},
                                                {TSummaryDlg::DeleteRow, 0}};
            for (const auto& [row, hue] : rows) {
                const QPalette pal = dlg.Rows[row].Value->palette();
                const QColor colour = pal.color(QPalette::WindowText);
                const QString name = dlg.Rows[row].Caption->text();
                // 4.5 is the contrast ratio the test requires against the row's own window colour.
                QVERIFY2(ContrastRatio(colour, pal.color(QPalette::Window)) >= 4.5, qPrintable(name));
                // A grey text colour has no meaningful hue, so zero saturation is accepted
                // instead.
                QVERIFY2(colour.hslHue() == hue || colour.hslSaturation() == 0, qPrintable(name));
            }
            TRunEventWnd wnd;
            const QPalette pal = wnd.MessageMmo->palette();
            // The message box must stay black on white in both the active and the disabled groups,
            // even under the dark scheme.
            for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Disabled}) {
                QCOMPARE(pal.color(group, QPalette::Base), QColor(Qt::white));
                QCOMPARE(pal.color(group, QPalette::Text), QColor(Qt::black));
            }
        }
        QApplication::setPalette(saved);
    }

    // The count of errors reads on its red or lime box in a light and a dark scheme alike,
    // with the contrast the preview's rows keep.
    void errorsBoxReads_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("errors");
        QTest::addColumn<QColor>("box");
        QTest::newRow("light, errors") << false << 3 << QColor(Qt::red);
        QTest::newRow("light, none") << false << 0 << QColor(Qt::green);
        QTest::newRow("dark, errors") << true << 3 << QColor(Qt::red);
        QTest::newRow("dark, none") << true << 0 << QColor(Qt::green);
    }
    void errorsBoxReads()
    {
        QFETCH(bool, dark);
        QFETCH(int, errors);
        QFETCH(QColor, box);
        const QPalette saved = QApplication::palette();
        // The light rows keep the saved palette as it is.
        if (dark) {
            QPalette pal = saved;
            pal.setColor(QPalette::Window, QColor(40, 40, 40));
            pal.setColor(QPalette::WindowText, QColor(230, 230, 230));
            QApplication::setPalette(pal);
        }
        setCounters(errors);
        {
            TSummaryDlg dlg;
            const QPalette pal = dlg.Rows[TSummaryDlg::ErrorRow].Value->palette();
            // The box colour and its readable text must hold whether or not the dialog has focus.
            for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
                QCOMPARE(pal.color(group, QPalette::Window), box);
                QVERIFY(ContrastRatio(pal.color(group, QPalette::WindowText), box) >= 4.5);
            }
        }
        // Puts the error counter back to zero so that no errors carry into later tests.
        cError = 0;
        QApplication::setPalette(saved);
    }

    // The run counts as a success only when the box was ticked; OK and Esc alike.
    void summaryResult_data()
    {
        QTest::addColumn<bool>("tick");
        QTest::addColumn<bool>("escape");
        QTest::newRow("ticked, OK") << true << false;
        QTest::newRow("ticked, Esc") << true << true;
        QTest::newRow("not ticked, OK") << false << false;
        QTest::newRow("not ticked, Esc") << false << true;
    }
    void summaryResult()
    {
        QFETCH(bool, tick);
        QFETCH(bool, escape);
        // One error makes SuccessChk visible, so it can be clicked.
        setCounters(1);
        // ShowSummaryDlg hands the dialog to this callback instead of running it modally, and it
        // turns the returned result into the success flag.
        const bool success = ShowSummaryDlg([&](QDialog& dialog) {
            dialog.show();
            auto* dlg = qobject_cast<TSummaryDlg*>(&dialog);
            // -1 is returned if the dialog is of the wrong type or is not the one the global
            // SummaryDlg points to while it is open.
            if (!dlg || SummaryDlg != dlg)
                return -1;
            if (tick)
                QTest::mouseClick(dlg->SuccessChk, Qt::LeftButton, {}, QPoint(5, dlg->SuccessChk->height() / 2));
            if (escape)
                QTest::keyClick(dlg, Qt::Key_Escape);
            else
                QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
            // A dialog that is still visible has not been answered, so -1 is returned.
            return dialog.isVisible() ? -1 : dialog.result();
        });
        // OK and Esc both give a success exactly when the box was ticked.
        QCOMPARE(success, tick);
        // The global pointer is cleared once the dialog is gone.
        QVERIFY(!SummaryDlg);
    }

    // 30, 29, ... 0, then the box closes by itself; the main window gets back the state it had.
    void countDown_data()
    {
        QTest::addColumn<bool>("mainEnabled");
        QTest::newRow("main window enabled") << true;
        QTest::newRow("main window disabled") << false;
    }
    void countDown()
    {
        QFETCH(bool, mainEnabled);
        auto frm = std::make_unique<TMainFrm>();
        // The count-down dialog reaches the main window through the global MainFrm, so MainFrm
        // must be set before the dialog is built.
        MainFrm = frm.get();
        frm->setEnabled(mainEnabled);
        {
            TTimedDlg dlg;
            QCOMPARE(dlg.windowTitle(), QStringLiteral("Dorvan 7"));
            QCOMPARE(dlg.CountLbl->text(), QStringLiteral("30"));
            QVERIFY(dlg.Timer.isActive());
            QCOMPARE(dlg.Timer.interval(), 1000);
            // mfe records whether the main window was enabled when the dialog was created.
            QCOMPARE(dlg.mfe, mainEnabled);
            // The main window is disabled while the box exists, whatever its earlier state.
            QVERIFY(!frm->isEnabled());
            dlg.show();
            // The loop makes 29 ticks, from 29 down to 1, and the tick after it is the 30th, which
            // shows 0.
            for (int left = 29; left >= 1; --left) {
                dlg.TimerTimer();
                QCOMPARE(dlg.CountLbl->text(), QString::number(left));
                QVERIFY(dlg.isVisible());
            }
            dlg.TimerTimer();
            QCOMPARE(dlg.CountLbl->text(), QStringLiteral("0"));
            QVERIFY(!dlg.isVisible());
            QVERIFY(!dlg.Timer.isActive());
            QVERIFY(!frm->isEnabled());
        }
        QCOMPARE(frm->isEnabled(), mainEnabled);
        frm.reset();
    }

    // The seam's count-down box is this box: the caption, three plain lines, closed by its ticks
    // or by Cancel.
    void timedErrorThroughSeam_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("counted down") << false;
        QTest::newRow("Cancel") << true;
    }
    void timedErrorThroughSeam()
    {
        QFETCH(bool, cancel);
        WidgetUserInterface ui;
        InstallReportWindows(ui);
        QStringList seen;
        int ticks = 0;
        // A zero-delay timer fires once events are processed; timedError must process them while
        // its box is open, or seen stays empty.
        QTimer::singleShot(0, [&] {
            TTimedDlg* dlg = TimedDlg;
            if (!dlg)
                return;
            seen << dlg->windowTitle() << dlg->Line1Lbl->text() << dlg->Line2Lbl->text() << dlg->Line3Lbl->text();
            // Only the second line is bold; any other font mix is recorded, so the comparison
            // fails.
            if (!dlg->Line2Lbl->font().bold() || dlg->Line1Lbl->font().bold())
                seen << QStringLiteral("wrong fonts");
            if (cancel) {
                QTest::mouseClick(dlg->CancelBtn, Qt::LeftButton);
                return;
            }
            // The cap of 40 ends the loop if the box never closes; a normal count-down takes 30
            // ticks, from 30 to 0.
            while (TimedDlg && TimedDlg->isVisible() && ticks < 40) {
                TimedDlg->TimerTimer();
                ++ticks;
            }
        });
        UserInterface::instance().timedError(
            QStringLiteral("Daily backup.dvp - Dorvan 7"),
            {QStringLiteral("Error writing"), QStringLiteral("C:\\A & B\\x.dvp"), QStringLiteral("Access is denied.")});
        QCOMPARE(seen, (QStringList{"Daily backup.dvp - Dorvan 7", "Error writing", "C:\\A & B\\x.dvp",
                                    "Access is denied."}));
        QCOMPARE(ticks, cancel ? 0 : 30);
        // The global pointer is cleared after either way of closing.
        QVERIFY(!TimedDlg);
    }

    // The run-event windows through HandleMessage: a finished event releases the started
    // window; the stored position is used, or only its size when centred.
    void runEventWindows()
    {
        WidgetUserInterface ui;
        InstallReportWindows(ui);
        const QString started = writeFile(QStringLiteral("started.txt"), "Backup \xc3\xa4 starts & runs\n");
        const QString finished = writeFile(QStringLiteral("finished.txt"), "Done.");
        QVERIFY(!started.isEmpty() && !finished.isEmpty());
        Parameters.RunStartedPos = {40, 50, 340, 250, false};
        Parameters.RunFinishedPos = {10, 20, 210, 170, false};

        // The first flag false means no window is shown.
        HandleMessage(false, false, started, std::nullopt, RunEvent::Started);
        QVERIFY(!RunStartedWnd);

        HandleMessage(true, false, started, std::nullopt, RunEvent::Started);
        QVERIFY(RunStartedWnd);
        TRunEventWnd* first = RunStartedWnd;
        QVERIFY(first->isVisible());
        QCOMPARE(first->windowTitle(), QStringLiteral("Daily backup.dvp - Dorvan 7"));
        QCOMPARE(first->MyHelpContext, QStringLiteral("Events"));
        QCOMPARE(first->MessageMmo->toPlainText(), QStringLiteral("Backup \u00e4 starts & runs\n"));
        // QTRY waits for the window manager to apply the frame; the stored 300 by 200 is the size
        // including the frame.
        QTRY_COMPARE(first->frameGeometry().size(), QSize(300, 200)); // the stored size is the outer one

        // A second started event replaces the window.
        QPointer<TRunEventWnd> guard(first);
        // Showing a second started event deletes the first window, which the QPointer detects by
        // becoming null.
        HandleMessage(true, false, started, std::nullopt, RunEvent::Started);
        QVERIFY(!guard);
        QVERIFY(RunStartedWnd);

        const cWindowPos before = Parameters.RunFinishedPos;
        // A finished event releases the started window, and the second flag centres the finished
        // one.
        HandleMessage(true, true, finished, RunEvent::Started, RunEvent::Finished);
        QVERIFY(!RunStartedWnd);
        QVERIFY(RunFinishedWnd);
        TRunEventWnd* wnd = RunFinishedWnd;
        QVERIFY(wnd->Centered);
        QCOMPARE(wnd->MessageMmo->toPlainText(), QStringLiteral("Done."));
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        // Only the stored size is used: 210 - 10 by 170 - 20 gives 200 by 150, placed at the
        // middle of the primary screen.
        QCOMPARE(wnd->geometry(), QRect((screen.width() - 200) / 2, (screen.height() - 150) / 2, 200, 150));

        // Esc only hides; a centred window stores nothing.
        wnd->move(wnd->x() + 7, wnd->y() + 9);
        QTest::keyClick(wnd, Qt::Key_Escape);
        QVERIFY(RunFinishedWnd);
        QVERIFY(!wnd->isVisible());
        QCOMPARE(Parameters.RunFinishedPos, before);

        // closeRunEvent releases the window, not just hides it, so the global becomes null.
        ui.closeRunEvent(RunEvent::Finished);
        QVERIFY(!RunFinishedWnd);
    }

    // A centred window whose stored size is larger than the screen (stored at a smaller scale)
    // takes the screen's room and lies on it whole.
    void centredRunEventFitsTheScreen()
    {
        WidgetUserInterface ui;
        InstallReportWindows(ui);
        // 3000 by 2500 is larger than the test screen, so the window must shrink to fit.
        Parameters.RunFinishedPos = {0, 0, 3000, 2500, false};
        QString error;
        QVERIFY(ui.showRunEvent(RunEvent::Finished, true, QString(), error));
        QVERIFY(RunFinishedWnd);
        const QRect area = RunFinishedWnd->screen()->availableGeometry();
        // The frame is applied by the window manager, so the check waits, and on failure it prints
        // the frame's size and position.
        QTRY_VERIFY2(area.contains(RunFinishedWnd->frameGeometry()),
                     qPrintable(QStringLiteral("%1x%2 at %3,%4")
                                    .arg(RunFinishedWnd->frameGeometry().width())
                                    .arg(RunFinishedWnd->frameGeometry().height())
                                    .arg(RunFinishedWnd->frameGeometry().x())
                                    .arg(RunFinishedWnd->frameGeometry().y())));
        ui.closeRunEvent(RunEvent::Finished);
        QVERIFY(!RunFinishedWnd);
    }

    // A window that is not centred stores where it was when it is hidden or released.
    void runEventStoresPosition()
    {
        WidgetUserInterface ui;
        InstallReportWindows(ui);
        Parameters.RunStartedPos = {40, 50, 340, 250, false};
        QString error;
        QVERIFY(ui.showRunEvent(RunEvent::Started, false, QString(), error));
        QVERIFY(RunStartedWnd);
        // This sets the client area; the stored rectangle below includes the frame, so it can only
        // be as large or larger.
        RunStartedWnd->setGeometry(60, 70, 250, 180);
        const QRect outer = RunStartedWnd->frameGeometry(); // stored with the frame
        ui.closeRunEvent(RunEvent::Started);
        QVERIFY(!RunStartedWnd);
        // The right and bottom values are stored as left + width and top + height, each narrowed
        // to qint16.
        QCOMPARE(Parameters.RunStartedPos,
                 (cWindowPos{qint16(outer.left()), qint16(outer.top()), qint16(outer.left() + outer.width()),
                             qint16(outer.top() + outer.height()), false}));
        QVERIFY(outer.width() >= 250 && outer.height() >= 180);
    }

    // A missing message file gives an empty, titled window and no message.
    void missingMessageFile()
    {
        WidgetUserInterface ui;
        InstallReportWindows(ui);
        // The file does not exist, but the window is still shown with the profile title and an
        // empty message.
        HandleMessage(true, false, TestEnvironment::win(m_dir + QStringLiteral("/nothing.rtf")), std::nullopt,
                      RunEvent::Finished);
        QVERIFY(RunFinishedWnd);
        QVERIFY(RunFinishedWnd->isVisible());
        QVERIFY(RunFinishedWnd->MessageMmo->toPlainText().isEmpty());
        QCOMPARE(RunFinishedWnd->windowTitle(), QStringLiteral("Daily backup.dvp - Dorvan 7"));
        ui.closeRunEvent(RunEvent::Finished);
    }

    // Rich text is shown formatted: destinations left out, escapes decoded, bold and colour kept.
    void richTextMessage()
    {
        WidgetUserInterface ui;
        InstallReportWindows(ui);
        const QString file =
            writeFile(QStringLiteral("started.rtf"),
                      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
                      "{\\*\\generator Writer 1.0;}\\pard\\qc\\b Backup\\b0  w\\'f6rld \\{x\\}\\par\r\n"
                      "\\pard\\cf1 Red \\u8364?\\tab end\\line next\\par\r\n}");
        HandleMessage(true, false, file, std::nullopt, RunEvent::Started);
        QVERIFY(RunStartedWnd);
        QTextDocument* doc = RunStartedWnd->MessageMmo->document();
        const QTextBlock firstBlock = doc->firstBlock();
        QCOMPARE(firstBlock.text(), QStringLiteral("Backup w\u00f6rld {x}"));
        QCOMPARE(firstBlock.next().text(), QStringLiteral("Red \u20ac\tend\u2028next"));
        // Two \par ends make two blocks, and the empty block after the last one makes the third.
        QCOMPARE(doc->blockCount(), 3);
        QCOMPARE(firstBlock.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QTextCursor c(doc);
        // A cursor reports the format of the character before it: position 1 looks at B of Backup,
        // and position 9 looks inside the word after \b0.
        c.setPosition(1);
        QVERIFY(c.charFormat().fontWeight() == QFont::Bold);
        c.setPosition(9);
        QVERIFY(c.charFormat().fontWeight() != QFont::Bold);
        const QTextBlock second = firstBlock.next();
        QCOMPARE(second.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
        // The first character after the second \pard takes colour 1 from the colour table, which
        // is 255, 0, 0.
        c.setPosition(second.position() + 1);
        QCOMPARE(c.charFormat().foreground().color(), QColor(255, 0, 0));
        ui.closeRunEvent(RunEvent::Started);
    }

    // The event windows go with the main window.
    void runEventWindowsGoWithMainWindow()
    {
        WidgetUserInterface ui;
        // The main window is built on the same UI object and set as MainFrm before the report
        // windows are installed.
        auto frm = std::make_unique<TMainFrm>(&ui);
        MainFrm = frm.get();
        InstallReportWindows(ui);
        QString error;
        QVERIFY(ui.showRunEvent(RunEvent::Started, false, QString(), error));
        QVERIFY(ui.showRunEvent(RunEvent::Finished, false, QString(), error));
        QVERIFY(RunStartedWnd && RunFinishedWnd);
        // Destroying the main window must release both event windows and null both globals.
        frm.reset();
        QVERIFY(!RunStartedWnd);
        QVERIFY(!RunFinishedWnd);
    }
};

// Supplies main() for this GUI test class.
DORVAN_GUI_TEST_MAIN(TestSummaryWindows)
#include "tst_summarywindows.moc"

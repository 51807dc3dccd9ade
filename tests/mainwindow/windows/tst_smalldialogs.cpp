/*
 * Drives three small dialogs through QTest and checks their answers: a three-way new-file choice,
 * a warning about few runs, and a ten-minute count-down. The data-driven slots give each row
 * either a button name or a key, and the test turns that into a mouse click or a key press. It
 * then waits until the dialog hides before reading result(). The warning test shares the global
 * Parameters.Runs with its dialog. The count-down test calls TimerTimer directly, so it never
 * waits on a real timer.
 */
#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "mainwindow/windows/NewDlg.h"
#include "mainwindow/windows/NoviceDlg.h"
#include "mainwindow/windows/Timed2Dlg.h"

#include "support/GuiTestMain.h"
#include "support/ScriptedUi.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

class TestSmallDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Answered by mouse and by keyboard: the underlined letters, Enter on the first choice,
    // where the focus starts, and Esc.
    void newDialogAnswers_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        // A non-empty button name selects the mouse path; the key column is then ignored and left
        // at 0.
        QTest::newRow("Profile") << "ProfileBtn" << 0 << int(mrYes);
        QTest::newRow("Batch file") << "BatchFileBtn" << 0 << int(mrNo);
        QTest::newRow("Cancel") << "CancelBtn" << 0 << int(mrCancel);
        // An empty button name selects the keyboard path: letters are sent with Alt, and Enter and
        // Esc are sent without a modifier.
        QTest::newRow("Alt+P") << "" << int(Qt::Key_P) << int(mrYes);
        QTest::newRow("Alt+B") << "" << int(Qt::Key_B) << int(mrNo);
        QTest::newRow("Alt+C") << "" << int(Qt::Key_C) << int(mrCancel);
        QTest::newRow("Enter") << "" << int(Qt::Key_Return) << int(mrYes);
        QTest::newRow("Esc") << "" << int(Qt::Key_Escape) << int(mrCancel);
    }
    void newDialogAnswers()
    {
        QFETCH(QString, button);
        QFETCH(int, key);
        QFETCH(int, result);
        TNewDlg dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("New File"));
        QCOMPARE(dlg.ProfileBtn->text(), QStringLiteral("  &Profile"));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QCOMPARE(QApplication::focusWidget(), dlg.ProfileBtn);
        // Enter and Esc go to the focused widget so they act as a user's keystroke would; letters
        // go to the dialog, which routes the Alt mnemonic to its button.
        if (!button.isEmpty())
            QTest::mouseClick(dlg.findChild<QPushButton*>(button), Qt::LeftButton);
        else if (key == Qt::Key_Return || key == Qt::Key_Escape)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        else
            QTest::keyClick(&dlg, Qt::Key(key), Qt::AltModifier);
        // A letter clicks its button with an animation that ends a moment later.
        QTRY_VERIFY(!dlg.isVisible());
        // The data column holds the result as int, so the enum values are cast when the rows are
        // built.
        QCOMPARE(dlg.result(), result);
    }

    // Ticking the box silences the warning for good, whatever the answer. Answered from the
    // keyboard by the underlined letters.
    void noviceWarning_data()
    {
        QTest::addColumn<bool>("tick");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<int>("runsAfter");
        QTest::newRow("No") << false << false << 3;
        QTest::newRow("No, ticked") << true << false << 10;
        QTest::newRow("Yes, ticked") << true << true << 10;
    }
    void noviceWarning()
    {
        QFETCH(bool, tick);
        QFETCH(bool, yes);
        QFETCH(int, runsAfter);
        SetApplicationTitle(QStringLiteral("x.dvp - Dorvan 7"));
        Parameters.Runs = 3;
        TNoviceDlg dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Novice? - x.dvp - Dorvan 7"));
        QCOMPARE(dlg.IntroLbl->text(), QStringLiteral("You have run Dorvan less than 10 times so far."));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        // A button answers its letter with an animated click, which ends a moment later.
        if (tick)
            QTest::keyClick(&dlg, Qt::Key_D, Qt::AltModifier);
        // For an unticked row this passes at once; for a ticked row it waits for the animated
        // click to toggle the box.
        QTRY_COMPARE(dlg.ShutUpChk->isChecked(), tick);
        QTest::keyClick(&dlg, yes ? Qt::Key_Y : Qt::Key_N, Qt::AltModifier);
        QTRY_VERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), yes ? int(mrYes) : int(mrNo));
        QCOMPARE(Parameters.Runs, runsAfter);
    }

    void countDownClosesAfterTenMinutes()
    {
        TTimed2Dlg dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Dorvan 7"));
        QCOMPARE(dlg.CountLbl->text(), QStringLiteral("10:00"));
        dlg.show();
        // One tick takes 10:00 to 09:59, so each tick counts one second.
        dlg.TimerTimer();
        QCOMPARE(dlg.CountLbl->text(), QStringLiteral("09:59"));
        // These 598 ticks, plus the one above, make 599 in all, leaving 600 - 599 = 1 second,
        // shown as 00:01.
        for (int i = 1; i < 599; ++i)
            dlg.TimerTimer();
        QCOMPARE(dlg.CountLbl->text(), QStringLiteral("00:01"));
        QVERIFY(dlg.isVisible());
        // The 600th tick reaches zero, which hides the dialog and stops its Timer.
        dlg.TimerTimer();
        QVERIFY(!dlg.isVisible());
        QVERIFY(!dlg.Timer.isActive());
    }
};

// Supplies main() for this GUI test class.
DORVAN_GUI_TEST_MAIN(TestSmallDialogs)
#include "tst_smalldialogs.moc"

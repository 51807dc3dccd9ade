#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "mainwindow/windows/NewDlg.h"
#include "mainwindow/windows/NoviceDlg.h"
#include "mainwindow/windows/Timed2Dlg.h"

#include "support/GuiTestMain.h"
#include "support/ScriptedUi.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

class TestSmallDialogs : public QObject
{
    Q_OBJECT

private slots:
    void newDialogAnswers_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("Profile") << "ProfileBtn" << int(mrYes);
        QTest::newRow("Batch file") << "BatchFileBtn" << int(mrNo);
        QTest::newRow("Cancel") << "CancelBtn" << int(mrCancel);
        QTest::newRow("Esc") << "" << int(mrCancel);
    }
    void newDialogAnswers()
    {
        QFETCH(QString, button);
        QFETCH(int, result);
        TNewDlg dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("New File"));
        QCOMPARE(dlg.ProfileBtn->text(), QStringLiteral("  Profile"));
        dlg.show();
        if (button.isEmpty())
            QTest::keyClick(&dlg, Qt::Key_Escape);
        else
            QTest::mouseClick(dlg.findChild<QPushButton*>(button), Qt::LeftButton);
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
        dlg.TimerTimer();
        QCOMPARE(dlg.CountLbl->text(), QStringLiteral("09:59"));
        for (int i = 1; i < 599; ++i)
            dlg.TimerTimer();
        QCOMPARE(dlg.CountLbl->text(), QStringLiteral("00:01"));
        QVERIFY(dlg.isVisible());
        dlg.TimerTimer();
        QVERIFY(!dlg.isVisible());
        QVERIFY(!dlg.Timer.isActive());
    }
};

DORVAN_GUI_TEST_MAIN(TestSmallDialogs)
#include "tst_smalldialogs.moc"

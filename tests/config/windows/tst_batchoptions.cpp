/*
 * Tests the batch options dialog against the global Parameters.Batch. Each test starts from
 * batchWithOverrides, which resets the batch to one entry and sets the override fields to a mix of
 * values. Tests then drive the dialog's controls, accept or cancel, and compare the override
 * fields through overrides() or compare the written file byte for byte. The last test reaches the
 * dialog through the main window's Options item, with ExecDialog replaced by lambdas that act as
 * the user and return the dialog's result.
 */
#include "config/windows/BatchOptionsDlg.h"
#include "config/windows/ConfigInstall.h"
#include "foundation/Parameters.h"
#include "foundation/windows/SimpleImageButton.h"
#include "foundation/windows/WidgetUserInterface.h"
#include "mainwindow/AutomationRules.h"
#include "mainwindow/OptionsPage.h"
#include "mainwindow/windows/MainFrm.h"
#include "mainwindow/windows/ShortcutDlg.h"

#include "mainwindow/windows/MainFrmFixture.h"
#include "support/GuiTestMain.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace {

// The fields the dialog edits, by name.
QMap<QString, QVariant> overrides(const cBatchParameters& b)
{
    // Keyed by field name so a failed QCOMPARE of two maps points at the field that differs; bool
    // and int fields compare by value inside the QVariants.
    return {{"bChecksOverride", b.bChecksOverride},
            {"bShowPreview", b.bShowPreview},
            {"bShowSummary", b.bShowSummary},
            {"bProblemsOverride", b.bProblemsOverride},
            {"bProblem1Message", b.bProblem1Message},
            {"bProblem1Sound", b.bProblem1Sound},
            {"bProblem2Message", b.bProblem2Message},
            {"bProblem2Sound", b.bProblem2Sound},
            {"bProblem3Message", b.bProblem3Message},
            {"bProblem3Sound", b.bProblem3Sound},
            {"bProblem4Message", b.bProblem4Message},
            {"bProblem4Sound", b.bProblem4Sound},
            {"bAutoRun", b.bAutoRun},
            {"bAutoHook", b.bAutoHook},
            {"bAutoExit", b.bAutoExit},
            {"bAutoShutdown", b.bAutoShutdown},
            {"bTrayIcon1", b.bTrayIcon1},
            {"bTrayIcon2", b.bTrayIcon2},
            {"bOptionsPage", b.bOptionsPage}};
}

} // namespace

// The batch options dialog: OK writes exactly the overrides the user changed, Cancel nothing;
// the override boxes govern their controls; the page shown; the main window's Options item
// for a batch file opens it and re-arms the automation after OK.
class TestBatchOptions : public QObject
{
    Q_OBJECT

    QString m_host, m_file;

    // A batch with one entry and overrides set to a mix of values, the file unchanged.
    static void batchWithOverrides()
    {
        // InitBatch is followed by a default-constructed batch, so no value from an earlier test
        // reaches this one.
        Parameters.InitBatch();
        Parameters.Batch = cBatchParameters();
        Parameters.FileType = ftBatch;
        cBatchParameters& b = Parameters.Batch;
        b.bDrives.add("P:");
        b.bDirectories.add("\\Jobs\\");
        // The second value 1 is checked after OK, which shows the dialog leaves entries alone.
        b.bProfiles.add("Daily.dvp", 1);
        b.bChecksOverride = true;
        b.bShowPreview = false;
        // Summary 2 and shutdown 3 are chosen so that picking combo indices 1 and 0 in the data
        // rows makes a visible change.
        b.bShowSummary = 2;
        b.bProblemsOverride = true;
        b.bProblem1Message = true;
        b.bProblem2Sound = true;
        b.bProblem3Message = true;
        b.bProblem4Sound = true;
        b.bAutoHook = true;
        b.bAutoShutdown = 3;
        b.bTrayIcon2 = true;
        // The page the dialog must open on, as checked in okWritesExactlyTheOverrides.
        b.bOptionsPage = 1;
        // Cleared so each test can see whether the dialog marks the batch changed.
        Parameters.IsDirty = false;
    }

private slots:
    void initTestCase()
    {
        // m_host is the host path read back by readFile; m_file is the same file in the program's
        // own form, which Parameters.Write takes.
        m_host = TestEnvironment::home() + QStringLiteral("/Batch.dvb");
        m_file = TestEnvironment::win(m_host);
    }

    void okWritesExactlyTheOverrides_data()
    {
        // Format examples: "RunChk" is clicked; "ShowSummaryCbo=1" picks index 1 of a combo;
        // "PageControl=3" makes page 3 of the tab widget of that name current; empty presses OK
        // alone.
        QTest::addColumn<QString>("control"); // a check box to click or "Combo=index"
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        // Each row changes one control away from batchWithOverrides' value, e.g. the checks
        // override box starts true, so one click must store false.
        QTest::newRow("checks override") << "ChecksOverrideChk"
                                         << "bChecksOverride" << QVariant(false);
        QTest::newRow("preview") << "ShowPreviewChk"
                                 << "bShowPreview" << QVariant(true);
        QTest::newRow("summary") << "ShowSummaryCbo=1"
                                 << "bShowSummary" << QVariant(1);
        QTest::newRow("problems override") << "ProblemsOverrideChk"
                                           << "bProblemsOverride" << QVariant(false);
        QTest::newRow("report 1") << "MessageA1Chk"
                                  << "bProblem1Message" << QVariant(false);
        QTest::newRow("sound 1") << "SoundA1Chk"
                                 << "bProblem1Sound" << QVariant(true);
        QTest::newRow("report 2") << "MessageA2Chk"
                                  << "bProblem2Message" << QVariant(true);
        QTest::newRow("sound 2") << "SoundA2Chk"
                                 << "bProblem2Sound" << QVariant(false);
        QTest::newRow("report 3") << "MessageA3Chk"
                                  << "bProblem3Message" << QVariant(false);
        QTest::newRow("sound 3") << "SoundA3Chk"
                                 << "bProblem3Sound" << QVariant(true);
        QTest::newRow("report 4") << "MessageA4Chk"
                                  << "bProblem4Message" << QVariant(true);
        QTest::newRow("sound 4") << "SoundA4Chk"
                                 << "bProblem4Sound" << QVariant(false);
        QTest::newRow("run") << "RunChk"
                             << "bAutoRun" << QVariant(true);
        QTest::newRow("hook") << "HookChk"
                              << "bAutoHook" << QVariant(false);
        QTest::newRow("exit") << "ExitChk"
                              << "bAutoExit" << QVariant(true);
        QTest::newRow("shutdown") << "ShutdownCbo=0"
                                  << "bAutoShutdown" << QVariant(0);
        QTest::newRow("tray") << "TrayIcon1Chk"
                              << "bTrayIcon1" << QVariant(true);
        QTest::newRow("not at start") << "TrayIcon2Chk"
                                      << "bTrayIcon2" << QVariant(false);
        QTest::newRow("page") << "PageControl=3"
                              << "bOptionsPage" << QVariant(3);
        // OK with nothing touched must leave every override as it was.
        QTest::newRow("nothing") << QString() << QString() << QVariant();
    }
    void okWritesExactlyTheOverrides()
    {
        QFETCH(QString, control);
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        batchWithOverrides();
        // Expected values are taken before the dialog opens; only the row's field is changed in
        // them afterwards.
        QMap<QString, QVariant> want = overrides(Parameters.Batch);
        {
            // The dialog lives in its own block, so it is gone before Parameters is compared.
            TBatchOptionsDlg dlg;
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            QCOMPARE(dlg.PageControl->currentIndex(), 1);
            // A combo is tried first and the tab widget second, so "PageControl=3" reaches the tab
            // widget branch.
            if (control.contains('=')) {
                const QString name = control.section('=', 0, 0);
                const int index = control.section('=', 1).toInt();
                if (auto* combo = dlg.findChild<QComboBox*>(name))
                    combo->setCurrentIndex(index);
                else
                    dlg.findChild<QTabWidget*>(name)->setCurrentIndex(index);
            } else if (!control.isEmpty()) {
                auto* box = dlg.findChild<QCheckBox*>(control);
                QVERIFY(box);
                // The box's page is made current so the box is visible and can take the mouse;
                // this assumes the box's parent is the page.
                dlg.PageControl->setCurrentWidget(box->parentWidget());
                QVERIFY(box->isEnabled());
                // Clicked 8 pixels from its left edge at mid height, on the indicator, as a user
                // would.
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
                dlg.PageControl->setCurrentIndex(1); // the page stays the stored one
            }
            QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
        }
        if (!field.isEmpty())
            want[field] = value;
        QCOMPARE(overrides(Parameters.Batch), want);
        QVERIFY(Parameters.IsDirty); // even OK without a change
        // The entry set up in batchWithOverrides is still there with its value of 1.
        QCOMPARE(Parameters.Batch.bProfiles.count(), 1);
        QCOMPARE(Parameters.Batch.bProfiles.objects(0), 1);
    }

    // Cancel after changing every control leaves the batch file byte for byte as it was.
    void cancelWritesNothing()
    {
        batchWithOverrides();
        // The file is written once to record its bytes; the second write after Cancel must produce
        // the same bytes.
        QVERIFY(Parameters.Write(m_file));
        const QByteArray before = TestEnvironment::readFile(m_host);
        Parameters.IsDirty = false;
        {
            TBatchOptionsDlg dlg;
            // Every check box is flipped, including both override boxes, and both combos and the
            // page are changed too, so any write on Cancel would show up.
            for (QCheckBox* box : dlg.findChildren<QCheckBox*>())
                box->toggle();
            dlg.ShowSummaryCbo->setCurrentIndex(0);
            dlg.ShutdownCbo->setCurrentIndex(1);
            dlg.PageControl->setCurrentIndex(2);
            dlg.show();
            // Esc ends the dialog as Cancel would.
            QTest::keyClick(&dlg, Qt::Key_Escape);
            QCOMPARE(dlg.result(), int(QDialog::Rejected));
        }
        QVERIFY(!Parameters.IsDirty);
        QVERIFY(Parameters.Write(m_file));
        QCOMPARE(TestEnvironment::readFile(m_host), before);
    }

    // Turning an override off disables what it governs but keeps and writes its values.
    void overridesGovernTheirControls()
    {
        batchWithOverrides();
        TBatchOptionsDlg dlg;
        QVERIFY(dlg.ShowPreviewChk->isEnabled() && dlg.ShowSummaryCbo->isEnabled());
        // Both overrides start true, so one click each turns them off.
        dlg.ChecksOverrideChk->click();
        dlg.ProblemsOverrideChk->click();
        QVERIFY(!dlg.ShowPreviewChk->isEnabled());
        QVERIFY(!dlg.ShowSummaryCbo->isEnabled());
        // The label stays enabled while its combo is disabled.
        QVERIFY(dlg.ShowSummaryLbl->isEnabled());
        for (int i = 0; i < 4; ++i)
            QVERIFY(!dlg.MessageAChk[i]->isEnabled() && !dlg.SoundAChk[i]->isEnabled());
        // The disabled controls' values are still written: the summary stays 2 and the problem
        // boxes keep their values.
        dlg.accept();
        cBatchParameters b;
        dlg.Setdown(b);
        QVERIFY(!b.bChecksOverride && !b.bProblemsOverride);
        QCOMPARE(b.bShowSummary, 2);
        QVERIFY(b.bProblem1Message && b.bProblem4Sound);
    }

    // The stored page, once the page another dialog asks for, a damaged page number, and a
    // damaged combo value that no item shows (kept as it was).
    void pageShown()
    {
        batchWithOverrides();
        // A one-time page request: the first dialog opens on the Automation page and clears the
        // flag, so the second dialog opens on the stored page 1 again.
        OverrideOptionsPage = true;
        ThisOptionsPage = TBatchOptionsDlg::AutomationPage;
        {
            TBatchOptionsDlg dlg;
            QCOMPARE(dlg.PageControl->currentIndex(), int(TBatchOptionsDlg::AutomationPage));
            QVERIFY(!OverrideOptionsPage);
        }
        {
            TBatchOptionsDlg dlg;
            QCOMPARE(dlg.PageControl->currentIndex(), 1);
        }
        // Out-of-range values: page 9 opens page 0, and shutdown 7 leaves the combo with no item
        // (index -1).
        Parameters.Batch.bOptionsPage = 9;
        Parameters.Batch.bAutoShutdown = 7;
        {
            TBatchOptionsDlg dlg;
            QCOMPARE(dlg.PageControl->currentIndex(), 0);
            QCOMPARE(dlg.ShutdownCbo->currentIndex(), -1);
            dlg.accept();
        }
        // After OK the page shown (0) is stored, while shutdown keeps 7 because no combo item was
        // picked to replace it.
        QCOMPARE(Parameters.Batch.bOptionsPage, 0);
        QCOMPARE(Parameters.Batch.bAutoShutdown, 7);
    }

    // For a batch file the main window's Options item opens this dialog; after OK the menu
    // and the automation panel follow the new values.
    void mainWindowOpensItAndReArms()
    {
        WidgetUserInterface ui;
        auto frm = MainFrmFixture::makeWindow(false);
        // The global main window pointer is set to this window for code that reaches it that way.
        MainFrm = frm.get();
        batchWithOverrides();
        Parameters.IsNew = false;
        Parameters.Runs = 10; // no beginner's warning
        // Before InstallConfigDialogs the Options item stays disabled for a batch; installing
        // enables it.
        frm->UpdateFileType();
        QVERIFY(!frm->OptionsItm->isEnabled());
        InstallConfigDialogs(*frm, ui);
        QVERIFY(frm->OptionsItm->isEnabled());
        // bAutoExit is false in batchWithOverrides, so the Exit row shows its off image.
        frm->UpdateAutomation();
        QVERIFY(!frm->automationRow(AutomationRow::Exit).OffImg->isHidden());
        // The caption is refreshed with the file set, so the dialog's title below contains
        // "Batch.dvb".
        Parameters.FileName = m_file;
        frm->UpdateCaption();
        QString shown, caption;
        // ExecDialog is replaced, so no modal loop runs: the lambda records the dialog, checks
        // Exit, picks shutdown index 1 and accepts, as a user would.
        frm->ExecDialog = [&shown, &caption](QDialog& d) {
            shown = d.objectName();
            caption = d.windowTitle();
            auto& dlg = static_cast<TBatchOptionsDlg&>(d);
            dlg.ExitChk->setChecked(true);
            dlg.ShutdownCbo->setCurrentIndex(1);
            dlg.accept();
            return int(QDialog::Accepted);
        };
        frm->OptionsItm->trigger();
        QCOMPARE(shown, QStringLiteral("BatchOptionsDlg"));
        // The options title is followed by the file name and then the program's caption.
        QCOMPARE(caption, QStringLiteral("Options - Batch.dvb - Dorvan 7"));
        QVERIFY(Parameters.Batch.bAutoExit);
        QVERIFY(frm->SaveItm->isEnabled()); // the file is changed: the menu offers Save
        QVERIFY(!frm->automationRow(AutomationRow::Exit).OnImg->isHidden());
        // The shutdown row's label shows the caption for the newly picked index 1.
        QCOMPARE(frm->automationRow(AutomationRow::Shutdown).Lbl->text(), ShutdownCaption(1));

        // The scheduler and the shortcut dialog open from the Automation page; the shortcut
        // dialog's way back into this dialog is closed.
        QStringList opened;
        bool automationOff = false;
        bool buttonsOn = false;
        // Called for each dialog the main window runs. For the options dialog it records whether
        // both buttons are enabled and clicks both; for the shortcut dialog it records whether its
        // way back to automation is disabled. Every dialog is rejected, so nothing changes.
        frm->ExecDialog = [&](QDialog& d) {
            opened << d.objectName();
            if (auto* dlg = qobject_cast<TBatchOptionsDlg*>(&d)) {
                buttonsOn = dlg->SchedulerBtn->isEnabled() && dlg->ShortcutBtn->isEnabled();
                dlg->SchedulerBtn->click();
                dlg->ShortcutBtn->click();
            } else if (auto* shortcut = qobject_cast<TShortcutDlg*>(&d)) {
                automationOff = !shortcut->AutomationBtn->isEnabled() && !shortcut->AutomationLbl->isEnabled();
            }
            return int(QDialog::Rejected);
        };
        frm->OptionsItm->trigger();
        // The button clicks run inside the options dialog's call, so the scheduler and the
        // shortcut dialog are recorded after it, in click order.
        QCOMPARE(opened, QStringList({"BatchOptionsDlg", "SchedulerDlg", "ShortcutDlg"}));
        QVERIFY(buttonsOn);
        QVERIFY(automationOff);
    }
};

DORVAN_GUI_TEST_MAIN(TestBatchOptions)
#include "tst_batchoptions.moc"

/*
 * Qt Test suite for the log dialog, its viewer and mail sub-dialogs, and the tooltips of these and
 * the Top 12 dialog. The log, viewer and mail dialogs fill their controls from the global
 * Parameters.Log when built and write back on accept, so each test checks the stored fields and
 * IsDirty afterwards. Before every test, init rebuilds Parameters around the fixed sample
 * configuration and makes a fresh ScriptedUi, which records the prompts the dialogs raise. Program
 * starts go to a fake launcher, so the viewer's Test button can be checked without running
 * anything.
 */
#include "foundation/Parameters.h"
#include "foundation/RunLog.h"
#include "foundation/windows/VariableMenu.h"
#include "mainwindow/windows/LogDlg.h"
#include "mainwindow/windows/TopTwelveDlg.h"
#include "platform/FakeProcessLauncher.h"

#include "support/GuiTestMain.h"
#include "support/ScriptedUi.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolTip>

// Holds one ScriptedUi per test; nothing else is kept between test functions, since all dialog
// state lives in the global Parameters.
class TestLogDialogs : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedUi> m_ui;

    // Builds the known log configuration that init installs, and that tests rebuild to compare
    // against what the dialogs wrote back, covering the file, viewer and mail groups.
    static cLogParameters sample()
    {
        cLogParameters l;
        l.lActive = true;
        l.lFileName = QStringLiteral("C:\\logs\\%PROFILE%.log");
        l.lDaily = false;
        l.lAppend = true;
        l.lLimit = true;
        l.lLimitValue = 5;
        l.lLimitUnit = 2;
        l.lStamp = true;
        l.lAbridge = 80;
        l.lViewer1 = true;
        l.lEmail2 = true;
        l.lViewer = 4;
        l.lOther = QStringLiteral("/usr/bin/less");
        l.lSwitches = QStringLiteral("-N");
        l.lSenderName = QStringLiteral("Backup");
        l.lSenderAddress = QStringLiteral("backup@example.org");
        l.lRecipient1Address = QStringLiteral("ann@example.org");
        l.lSubject = QStringLiteral("Log");
        l.lServer = QStringLiteral("smtp.example.org");
        l.lPort = 587;
        l.lTls = 2;
        l.lUserName = QStringLiteral("ann");
        l.lPassword = QStringLiteral("secret");
        l.lAuth = 1;
        // A leftover current-file name, so the log dialog test can check that building the dialog
        // clears it.
        l.lThisFileName = QStringLiteral("C:\\old.log");
        return l;
    }

private slots:
    // Qt Test calls this before each test function, so every test starts with the sample log, a
    // clean dirty flag and an empty request list.
    void init()
    {
        m_ui = std::make_unique<ScriptedUi>();
        Parameters = cParameters();
        Parameters.InitProfile();
        Parameters.Log = sample();
        // Cleared after the assignments above so that a later true value can only come from a
        // dialog writing back.
        Parameters.IsDirty = false;
    }

    void logDialogShowsAndWritesBack()
    {
        TLogDlg dlg;
        // Only the part before the first " - " is compared, so any suffix after the dialog name
        // does not matter.
        QCOMPARE(dlg.windowTitle().section(QStringLiteral(" - "), 0, 0), QStringLiteral("Log"));
        QVERIFY(Parameters.Log.lThisFileName.isEmpty());
        QVERIFY(dlg.ActiveChk->isChecked());
        QCOMPARE(dlg.NameEdt->text(), sample().lFileName);
        QCOMPARE(dlg.LimitEdt->text(), QStringLiteral("5"));
        // Unit 2 with a limit of 5 is expected to show the plural word.
        QCOMPARE(dlg.LimitCbo->currentText(), QStringLiteral("days"));
        QCOMPARE(dlg.AbridgeEdt->text(), QStringLiteral("80"));
        dlg.show();
        dlg.ActiveChk->setChecked(false);
        dlg.DailyChk->setChecked(true);
        dlg.NormalChk->setChecked(true);
        dlg.Email1Chk->setChecked(true);
        // Steps the abridge spinner from 80 to 85, which the stored value is checked against
        // below.
        dlg.AbridgeUpd->step(5);
        QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        const cLogParameters& l = Parameters.Log;
        QVERIFY(!l.lActive);
        QVERIFY(l.lDaily);
        QVERIFY(l.lNormal);
        QVERIFY(l.lEmail1);
        QCOMPARE(l.lAbridge, 85);
        // The limit was not touched, so OK must store the shown value unchanged.
        QCOMPARE(l.lLimitValue, 5);
        QCOMPARE(l.lLimitUnit, 2);
        QVERIFY(Parameters.IsDirty);
        // The viewer and mail fields are not the log dialog's.
        QCOMPARE(l.lOther, sample().lOther);
        QCOMPARE(l.lPassword, sample().lPassword);
    }

    void cancelWritesNothing()
    {
        TLogDlg dlg;
        dlg.show();
        dlg.NameEdt->setText(QStringLiteral("C:\\elsewhere.log"));
        dlg.StampChk->setChecked(false);
        // Cancel must leave both the edited name and the cleared stamp box unwritten, and must not
        // set the dirty flag.
        QTest::mouseClick(dlg.CancelBtn, Qt::LeftButton);
        QCOMPARE(Parameters.Log.lFileName, sample().lFileName);
        QVERIFY(Parameters.Log.lStamp);
        QVERIFY(!Parameters.IsDirty);
    }

    void limitIsStoredAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        QTest::newRow("number") << "12" << 12;
        // Empty text is stored as 1, while a typed 0 is kept, so the fallback applies only to text
        // that is not a number.
        QTest::newRow("not a number") << "" << 1;
        QTest::newRow("zero typed by hand") << "0" << 0;
    }
    void limitIsStoredAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(int, stored);
        TLogDlg dlg;
        dlg.LimitEdt->setText(typed);
        // accept is called without showing the dialog; write-back does not depend on the dialog
        // being visible.
        dlg.accept();
        QCOMPARE(Parameters.Log.lLimitValue, stored);
    }

    void limitWordsAndEnabling()
    {
        TLogDlg dlg;
        // The unit words follow the number: at 1 the current item and item 0 are singular, at 2
        // both turn plural, while MB stays the same.
        dlg.LimitEdt->setText(QStringLiteral("1"));
        QCOMPARE(dlg.LimitCbo->itemText(0), QStringLiteral("run"));
        QCOMPARE(dlg.LimitCbo->itemText(1), QStringLiteral("MB"));
        QCOMPARE(dlg.LimitCbo->currentText(), QStringLiteral("day"));
        dlg.LimitEdt->setText(QStringLiteral("2"));
        QCOMPARE(dlg.LimitCbo->currentText(), QStringLiteral("days"));
        QCOMPARE(dlg.LimitCbo->itemText(0), QStringLiteral("runs"));

        // The limit controls are enabled only while Append is checked.
        dlg.AppendChk->setChecked(false);
        QVERIFY(!dlg.LimitChk->isEnabled());
        QVERIFY(!dlg.LimitEdt->isEnabled());
        QVERIFY(!dlg.LimitCbo->isEnabled());
        dlg.AppendChk->setChecked(true);
        QVERIFY(dlg.LimitChk->isEnabled());
        QVERIFY(dlg.LimitCbo->isEnabled());
        // With no file name there is nothing to test, so the Test button turns off.
        dlg.NameEdt->clear();
        QVERIFY(!dlg.TestBtn->isEnabled());
    }

    // The log cannot name itself: %LOGFILE% goes at once, the caret where it began.
    void logFileVariableIsRemoved()
    {
        TLogDlg dlg;
        dlg.show();
        dlg.NameEdt->setText(QStringLiteral("C:\\a.log"));
        // The variable is inserted at position 3; the expected text and caret are exactly as
        // before the insertion.
        dlg.NameEdt->setCursorPosition(3);
        dlg.NameEdt->insert(QStringLiteral("%LOGFILE%"));
        QCOMPARE(dlg.NameEdt->text(), QStringLiteral("C:\\a.log"));
        QCOMPARE(dlg.NameEdt->cursorPosition(), 3);
    }

    // The viewer dialog writes back on its own OK, even when the log dialog is cancelled.
    void viewerDialogWritesBackOnItsOwn()
    {
        TLogDlg log;
        // Replaces the modal run of the viewer dialog with a scripted one that checks its start
        // state, picks Notepad, sets switches and accepts.
        log.ExecDialog = [](QDialog& d) {
            auto& viewer = dynamic_cast<TLogViewerDlg&>(d);
            // The QVERIFY checks sit in an inner void lambda because a failing QVERIFY returns
            // with no value, which the int-returning hook could not do.
            [&] {
                QVERIFY(viewer.OtherRdo->isChecked());
                QVERIFY(viewer.SwitchesEdt->isEnabled());
            }();
            viewer.NotepadRdo->click();
            viewer.SwitchesEdt->setText(QStringLiteral("/p"));
            viewer.accept();
            return viewer.result();
        };
        log.ViewerBtnClick();
        // The log dialog is rejected, yet the viewer values must already be stored and marked
        // dirty.
        log.reject();
        QCOMPARE(Parameters.Log.lViewer, 1);
        QCOMPARE(Parameters.Log.lSwitches, QStringLiteral("/p"));
        QVERIFY(Parameters.IsDirty);

        // Viewer value 2 is expected to select the built-in radio with the switches disabled, and
        // accepting it stores 0.
        Parameters.Log.lViewer = 2;
        TLogViewerDlg viewer;
        QVERIFY(viewer.BuiltInRdo->isChecked());
        QVERIFY(!viewer.SwitchesEdt->isEnabled());
        viewer.accept();
        QCOMPARE(Parameters.Log.lViewer, 0);
    }

    // Test starts the chosen program with the log named in the log dialog, as arguments.
    void viewerTestStartsTheProgram()
    {
        FakeProcessLauncher launcher;
        // Routes program starts to the fake so the click below is only recorded; the instance is
        // reset to null at the end.
        ProcessLauncher::setInstance(&launcher);
        TLogViewerDlg viewer;
        viewer.CurrentName = QStringLiteral("C:\\logs\\my log.log");
        viewer.OtherEdt->clear();
        // With no program named, Test is disabled.
        QVERIFY(!viewer.TestBtn->isEnabled());
        viewer.OtherEdt->setText(QStringLiteral("/usr/bin/less"));
        viewer.SwitchesEdt->setText(QStringLiteral("-N +G"));
        QVERIFY(viewer.TestBtn->isEnabled());
        QTest::mouseClick(viewer.TestBtn, Qt::LeftButton);
        QCOMPARE(launcher.calls.size(), 1);
        QCOMPARE(launcher.calls[0].program, QStringLiteral("/usr/bin/less"));
        // The expected log argument has the drive prefix dropped and backslashes turned to
        // slashes, and stays one argument despite its space; the switches are split at spaces into
        // separate arguments.
        QCOMPARE(launcher.calls[0].arguments, (QStringList{"/logs/my log.log", "-N", "+G"}));
        ProcessLauncher::setInstance(nullptr);
    }

    void mailDialogRoundTrip()
    {
        TLogEmailDlg dlg;
        // The password field hides its text but still holds the stored value.
        QCOMPARE(dlg.PasswordEdt->echoMode(), QLineEdit::Password);
        QCOMPARE(dlg.PasswordEdt->text(), QStringLiteral("secret"));
        QCOMPARE(dlg.PortCbo->currentText(), QStringLiteral("587"));
        QCOMPARE(dlg.TlsCbo->currentText(), QStringLiteral("Explicit (STARTTLS)"));
        QCOMPARE(dlg.AuthCbo->currentText(), QStringLiteral("Plain"));
        // Index 1 shows as Plain for the sample's auth value 1; index 7 is chosen below and must
        // be stored as 7.
        QCOMPARE(dlg.AuthCbo->count(), 9);
        // Text that is not a port is expected to be stored as 465, not as the previous 587.
        dlg.PortCbo->setEditText(QStringLiteral("not a port"));
        dlg.AuthCbo->setCurrentIndex(7);
        dlg.IdEdt->setText(QStringLiteral("client"));
        dlg.Recipient2AddressEdt->setText(QStringLiteral("bob@example.org"));
        dlg.accept();
        const cLogParameters& l = Parameters.Log;
        QCOMPARE(l.lPort, 465);
        QCOMPARE(l.lAuth, 7);
        QCOMPARE(l.lId, QStringLiteral("client"));
        QCOMPARE(l.lRecipient2Address, QStringLiteral("bob@example.org"));
        QCOMPARE(l.lPassword, QStringLiteral("secret"));
        QCOMPARE(l.lTls, 2);
        QVERIFY(Parameters.IsDirty);
        // Plain ASCII mail fields raise no prompt on accept.
        QVERIFY(m_ui->requests().isEmpty());
    }

    void evaluateButtons()
    {
        TLogEmailDlg dlg;
        // Button 0 is off for the sample subject, which holds no variable, and turns on once the
        // subject names one.
        QVERIFY(!dlg.EvaluateBtns[0]->isEnabled());
        dlg.SubjectEdt->setText(QStringLiteral("Log of %PROFILE%"));
        QVERIFY(dlg.EvaluateBtns[0]->isEnabled());
        QTest::mouseClick(dlg.EvaluateBtns[0], Qt::LeftButton);
        QCOMPARE(m_ui->requests().size(), 1);
        // The click raises one message, whose text quotes the original subject before the
        // evaluated result.
        QVERIFY(m_ui->requests()[0].text.startsWith(QStringLiteral("\"Log of %PROFILE%\" evaluates to:")));
        // Buttons carry their index in the tag property, and the edit array pairs the same index
        // with its field, here 8 with the user name.
        QCOMPARE(dlg.EvaluateBtns[8]->property("tag").toInt(), 8);
        QCOMPARE(dlg.EvaluateEdts[8], dlg.UserNameEdt);
    }

    void unicodeMailIsWarnedAndStored()
    {
        TLogEmailDlg dlg;
        dlg.Recipient1NameEdt->setText(QStringLiteral("Anna Łukasz"));
        dlg.accept();
        // A non-ASCII name raises one prompt under the UNICODEMAIL key, yet the dialog still
        // accepts and stores the name unchanged.
        QCOMPARE(m_ui->requests().size(), 1);
        QCOMPARE(m_ui->requests()[0].key, QStringLiteral("UNICODEMAIL"));
        QCOMPARE(Parameters.Log.lRecipient1Name, QStringLiteral("Anna Łukasz"));
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // The main window's cancel hint, hidden between runs, stays hidden.
        QVERIFY(!m_ui->cancelHintVisible());
    }

    // Every text of the mail dialog takes variables from its right-click menu, the secrets too;
    // an inserted variable is stored as typed.
    void secretsHaveTheVariableMenu()
    {
        TLogEmailDlg dlg;
        for (QLineEdit* e : {dlg.PasswordEdt, dlg.IdEdt, dlg.SecretEdt}) {
            // Only a direct child counts, so the menu must be attached to the edit itself.
            auto* menu = e->findChild<VariableMenu*>(QString(), Qt::FindDirectChildrenOnly);
            QVERIFY2(menu, qPrintable(e->objectName()));
            e->clear();
            menu->insert(121); // YEAR
            QCOMPARE(e->text(), QStringLiteral("%YEAR%"));
        }
        // Inserting variables does not change the password field's echo mode.
        QCOMPARE(dlg.PasswordEdt->echoMode(), QLineEdit::Password);
        dlg.accept();
        QCOMPARE(Parameters.Log.lPassword, QStringLiteral("%YEAR%"));
        QCOMPARE(Parameters.Log.lSecret, QStringLiteral("%YEAR%"));
    }

    // The hints of the quick-slot and log dialogs show only while the program option asks for
    // them.
    void hintsFollowTheProgramOption_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("tips");
        // Each control is checked once with tooltips on and once off, giving ten rows.
        for (const bool tips : {true, false}) {
            const char* on = tips ? "on" : "off";
            QTest::addRow("log, Browse, %s", on) << "log"
                                                 << "BrowseBtn" << tips;
            QTest::addRow("log, name, %s", on) << "log"
                                               << "NameEdt" << tips;
            QTest::addRow("viewer, Test, %s", on) << "viewer"
                                                  << "TestBtn" << tips;
            QTest::addRow("mail, server, %s", on) << "mail"
                                                  << "ServerEdt" << tips;
            QTest::addRow("Top 12, file, %s", on) << "top"
                                                  << "File3Edt" << tips;
        }
    }
    void hintsFollowTheProgramOption()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, control);
        QFETCH(bool, tips);
        // Set before the dialog is built, so the dialog sees the option when it is constructed.
        Parameters.Programm.pTooltips = tips;
        std::unique_ptr<QDialog> dlg;
        if (dialog == u"log")
            dlg = std::make_unique<TLogDlg>();
        else if (dialog == u"viewer")
            dlg = std::make_unique<TLogViewerDlg>();
        else if (dialog == u"mail")
            dlg = std::make_unique<TLogEmailDlg>();
        else
            dlg = std::make_unique<TTopTwelveDlg>();
        dlg->show();
        // A tooltip only shows for an exposed window, so the test waits before sending the help
        // event.
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        auto* w = dlg->findChild<QWidget*>(control);
        QVERIFY(w);
        // The control must carry a tooltip text in both cases; the option decides only whether it
        // is shown.
        QVERIFY(!w->toolTip().isEmpty());
        // Clears any tooltip left over from an earlier row, so the check below sees only this
        // event's result.
        QToolTip::hideText();
        const QPoint at = w->rect().center();
        // A synthetic tooltip request at the control's centre, in both local and global
        // coordinates, stands in for hovering the mouse.
        QHelpEvent help(QEvent::ToolTip, at, w->mapToGlobal(at));
        QApplication::sendEvent(w, &help);
        QCOMPARE(QToolTip::isVisible() && QToolTip::text() == w->toolTip(), tips);
        QToolTip::hideText();
    }
};

DORVAN_GUI_TEST_MAIN(TestLogDialogs)
#include "tst_logdialogs.moc"

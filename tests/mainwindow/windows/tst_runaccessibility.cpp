#include "engine/Interruption.h"
#include "engine/Key.h"
#include "engine/KeyAcquisition.h"
#include "engine/RunDriver.h"
#include "engine/windows/CheckDialog.h"
#include "engine/windows/CopyWindow.h"
#include "engine/windows/InterruptionDialog.h"
#include "engine/windows/KeyDlg.h"
#include "engine/windows/PasswordDialog.h"
#include "engine/windows/RunWindows.h"
#include "foundation/Parameters.h"
#include "foundation/RunState.h"
#include "foundation/windows/MessageForm.h"
#include "foundation/windows/WidgetUserInterface.h"
#include "mainwindow/windows/MailCommWnd.h"
#include "mainwindow/windows/MainFrm.h"
#include "mainwindow/windows/ReportWindows.h"
#include "mainwindow/windows/RunEventWnd.h"
#include "mainwindow/windows/StopWindow.h"
#include "mainwindow/windows/SummaryWnd.h"
#include "mainwindow/windows/Timed2Dlg.h"
#include "mainwindow/windows/TimedDlg.h"
#include "mainwindow/windows/ViewLogDlg.h"

#include "support/AccessibilityWalk.h"
#include "support/GuiTestMain.h"
#include "support/ScriptedUi.h"
#include "support/SyncTree.h"
#include "support/TabWalk.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

#include <functional>
#include <memory>

// The windows a run opens, as assistive technology and the keyboard meet them: a real run of the
// main window shows them one after the other, each is walked when it appears and answered by
// keyboard alone. Windows a run cannot show here (a login needs a network share, a mail window a
// server) are opened directly.

namespace {

const QString Key32 = QStringLiteral("abcdefghijklmnopqrstuvwxyz012345");
const QDateTime Old = QDateTime(QDate(2024, 3, 1), QTime(10, 0));

using TabWalk::keyTarget;

// The run-time windows built for real where the run asks for them, without waiting: each is
// shown, walked, and answered by keys; everything else is scripted.
class RunWindowsUi : public ScriptedUi
{
public:
    using Inspect = std::function<void(QWidget* window, const QString& focus, const QStringList& values)>;

    RunWindowsUi(WidgetUserInterface& widgets, Inspect inspect) : m_widgets(widgets), m_inspect(std::move(inspect)) {}

    Button messageBox(const MessageRequest& request) override
    {
        const Button answer = ScriptedUi::messageBox(request);
        std::unique_ptr<TMessageForm> form(MyCreateMessageDialog(request.caption, request.text, typeOf(request.kind),
                                                                 static_cast<TMsgDlgButtons>(request.buttons)));
        QSignalSpy finished(form.get(), &QDialog::finished);
        form->show();
        m_inspect(form.get(), QString(), {});
        QTest::keyClick(keyTarget(form.get()), Qt::Key_Escape);
        if (finished.isEmpty() && (request.buttons & (Cancel | No | Ok)))
            notes << QStringLiteral("message box: Esc did not answer");
        return answer;
    }

    bool checkDialog(CheckRequest& request) override
    {
        TCheckDlg dlg(request);
        dlg.show();
        m_inspect(&dlg, QStringLiteral("FilesLst"), {});
        // The pictures beside the check boxes only illustrate them: nothing to focus or press.
        for (QLabel* picture : {dlg.PreviewEImg, dlg.PreviewDImg, dlg.FilterEImg, dlg.FilterDImg}) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(picture);
            if (picture->focusPolicy() != Qt::NoFocus || AccessibilityWalk::isInteractive(iface->role()) ||
                (iface->actionInterface() && !iface->actionInterface()->actionNames().isEmpty()))
                notes << QStringLiteral("check dialog: picture %1 reads as a control").arg(picture->objectName());
        }
        QTest::keyClick(keyTarget(&dlg), Qt::Key_Return);
        if (dlg.isVisible() || dlg.result() != 1)
            notes << QStringLiteral("check dialog: Enter is not OK");
        dlg.ReadInto(request);
        ScriptedUi::checkDialog(request);
        return dlg.result() == 1;
    }

    // Walked, then answered by keys: Delete (asked and refused), then Next file.
    qint32 interruption(const PairTexts& pair, cWorkMode mode, const QString& hint) override
    {
        TInterruptionDlg dlg;
        dlg.Setup(pair, mode, hint);
        dlg.show();
        dlg.TimerTimer();
        m_inspect(&dlg, QStringLiteral("RetryBtn"), {QStringLiteral("FromDirLbl"), QStringLiteral("ToDirLbl")});
        answer(No);
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(keyTarget(&dlg), Qt::Key_Tab);
        if (QApplication::focusWidget() != dlg.DeleteBtn)
            notes << QStringLiteral("interruption: Tab does not reach Delete");
        QTest::keyClick(keyTarget(&dlg), Qt::Key_Space);
        // The box has gone; the dialog is in front again, the focus where it was.
        QApplication::setActiveWindow(&dlg);
        if (QApplication::focusWidget() != dlg.DeleteBtn)
            notes << QStringLiteral("interruption: the focus does not come back to Delete");
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(keyTarget(&dlg), Qt::Key_Backtab);
        if (QApplication::focusWidget() != dlg.NextFileBtn)
            notes << QStringLiteral("interruption: Shift+Tab does not reach Next file");
        QTest::keyClick(keyTarget(&dlg), Qt::Key_Space);
        if (dlg.isVisible())
            notes << QStringLiteral("interruption: Space does not press Next file");
        ScriptedUi::interruption(pair, mode, hint);
        return dlg.result();
    }

    void openCopyWindow(cWorkMode mode, bool visible) override
    {
        m_widgets.openCopyWindow(mode, visible);
        m_copyWalked = false;
    }
    // At the first pair the window is walked and interrupted by Space on its button.
    void setCopyWindowPair(const PairTexts& pair) override
    {
        m_widgets.setCopyWindowPair(pair);
        if (m_copyWalked || !CopyWnd || !CopyWnd->isVisible())
            return;
        m_copyWalked = true;
        m_inspect(CopyWnd, QStringLiteral("InterruptBtn"),
                  {QStringLiteral("FromDirLbl"), QStringLiteral("FromFileLbl"), QStringLiteral("ToDirLbl"),
                   QStringLiteral("Elapsed2Lbl"), QStringLiteral("Left2Lbl"), QStringLiteral("Rate2Lbl")});
        // The drawn bar reads as a progress bar with its share.
        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(CopyWnd->GrayPnl);
        if (bar->role() != QAccessible::ProgressBar || !bar->valueInterface() ||
            bar->valueInterface()->maximumValue().toInt() != 100)
            notes << QStringLiteral("copy window: the bar is no progress bar");
        QTest::keyClick(CopyWnd->InterruptBtn, Qt::Key_Space);
        if (!fInterruption)
            notes << QStringLiteral("copy window: Space does not interrupt");
    }
    void enableCopyInterruption() override { m_widgets.enableCopyInterruption(); }
    void setCopyWindowNote(const QString& text) override { m_widgets.setCopyWindowNote(text); }
    QString copyWindowRate() const override { return m_widgets.copyWindowRate(); }
    void closeCopyWindow() override { m_widgets.closeCopyWindow(); }
    void setCopyTimerBlocked(bool blocked) override { m_widgets.setCopyTimerBlocked(blocked); }

    bool showRunEvent(RunEvent which, bool centered, const QString& fileName, QString& error) override
    {
        ScriptedUi::showRunEvent(which, centered, fileName, error);
        const bool shown = m_widgets.showRunEvent(which, centered, fileName, error);
        if (TRunEventWnd* wnd = RunEventWnd(which)) {
            m_inspect(wnd, QStringLiteral("RunEventWnd"), {});
            // A long message is read by scrolling with the keys.
            QTest::keyClick(wnd, Qt::Key_PageDown);
            if (wnd->MessageMmo->verticalScrollBar()->value() == 0)
                notes << QStringLiteral("run event window: Page Down does not scroll");
            QTest::keyClick(wnd, Qt::Key_Escape);
            if (wnd->isVisible())
                notes << QStringLiteral("run event window: Esc does not close it");
        }
        return shown;
    }
    void closeRunEvent(RunEvent which) override { m_widgets.closeRunEvent(which); }

    QStringList notes;

private:
    static TMsgDlgType typeOf(MessageKind kind)
    {
        switch (kind) {
        case MessageKind::Warning:
            return mtWarning;
        case MessageKind::Error:
            return mtError;
        case MessageKind::Information:
            return mtInformation;
        case MessageKind::Confirmation:
            return mtConfirmation;
        default:
            return mtCustom;
        }
    }

    WidgetUserInterface& m_widgets;
    Inspect m_inspect;
    bool m_copyWalked = false;
};

// The key dialog of the run: walked, the key typed into the field that has the focus, Enter.
class RunKeyPrompt final : public KeyPrompt
{
public:
    explicit RunKeyPrompt(RunWindowsUi::Inspect inspect) : m_inspect(std::move(inspect)) { SetKeyPrompt(this); }
    ~RunKeyPrompt() override { SetKeyPrompt(nullptr); }
    bool askKey(cParameters& p, qint32 keySize, QString& keyText) override
    {
        TKeyDlg dlg;
        dlg.TheseParameters = &p;
        dlg.KeySize = keySize;
        dlg.KeyEdt->setText(keyText);
        dlg.show();
        m_inspect(&dlg, QStringLiteral("KeyEdt"), {QStringLiteral("BitsPnl")});
        QTest::keyClicks(keyTarget(&dlg), Key32);
        QTest::keyClick(keyTarget(&dlg), Qt::Key_Return);
        if (dlg.isVisible() || dlg.result() != QDialog::Accepted)
            return false;
        keyText = dlg.KeyEdt->text();
        return true;
    }

private:
    RunWindowsUi::Inspect m_inspect;
};

} // namespace

class TestRunAccessibility : public QObject
{
    Q_OBJECT

    QStringList m_faults;
    QStringList m_walked;

    // Shows `window` in front and notes what fails: controls a screen reader cannot announce or work,
    // value labels without a name or hiding their value behind it, the focus not on `focus`
    // (an object name; empty: anywhere), a control Tab does not reach, or Tab jumping against
    // the reading order.
    void inspect(QWidget* window, const QString& focus, const QStringList& values)
    {
        const QString title = window->objectName().isEmpty() ? QString::fromLatin1(window->metaObject()->className())
                                                             : window->objectName();
        m_walked << title;
        window->show();
        window->raise();
        QApplication::setActiveWindow(window);
        if (!QTest::qWaitForWindowActive(window)) {
            m_faults << title + QStringLiteral(": not active");
            return;
        }
        m_faults << AccessibilityFaults(window, title);

        for (const QString& name : values) {
            auto* label = window->findChild<QLabel*>(name);
            QAccessibleInterface* iface = label ? QAccessible::queryAccessibleInterface(label) : nullptr;
            if (!iface)
                m_faults << QStringLiteral("%1: no label %2").arg(title, name);
            else if (label->accessibleName().isEmpty())
                m_faults << QStringLiteral("%1: value label %2 has no name").arg(title, name);
            else if (iface->text(QAccessible::Value) != label->text())
                m_faults << QStringLiteral("%1: value label %2 hides its value").arg(title, name);
        }

        QWidget* focused = QApplication::focusWidget();
        if (!focus.isEmpty() && (!focused || focused->objectName() != focus))
            m_faults << QStringLiteral("%1: focus on %2, not %3")
                            .arg(title, focused ? focused->objectName() : "nothing", focus);

        // Every control that takes the focus by Tab, each once, in reading order.
        m_faults << TabFaults(window, title);
        // Back where the window began.
        if (focused)
            focused->setFocus(Qt::OtherFocusReason);
    }

    RunWindowsUi::Inspect inspector()
    {
        return [this](QWidget* w, const QString& focus, const QStringList& values) { inspect(w, focus, values); };
    }

private slots:
    void initTestCase()
    {
        QAccessible::setActive(true);
        TKeyDlg::CapsLockProbe = [] { return false; };
        TCopyWnd::Clock = [] { return qint64(1000000); };
        // The interruption dialog's buttons wait for the test, not for a second to pass.
        TInterruptionDlg::ArmDelayMs = 3600 * 1000;
        TestEnvironment::openEmptySettings();
    }
    void init()
    {
        m_faults.clear();
        m_walked.clear();
        fStop = false;
        fInterruption = false;
    }

    // One run that shows every run-time window: the run-started message, the stop window, the
    // key dialog, a check dialog, the copy window (interrupted by keyboard), the interruption
    // dialog with its question, the summary and, from it, the log viewer.
    void aRunsWindows()
    {
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/a.txt"), Old, "longer text");
        SyncTree::makeFile(tree.dest() + QStringLiteral("/a.txt"), Old, "short");
        SyncTree::makeFile(tree.src() + QStringLiteral("/b.txt"), Old.addDays(1), QByteArray(4096, 'b'));
        const QString message = tree.path() + QStringLiteral("/started.txt");
        SyncTree::makeFile(message, Old, QByteArray("The backup starts now.\n").repeated(200));
        tree.setUpBackupProfile();
        cParameters& p = Parameters;
        p.SizeDifferencesWarn = true;
        p.DirAes = true;
        p.DirAesStorage = 0;
        p.DirAesKey.clear();
        p.DirAesHash = KeyCheckValue(Key32);
        p.Event1Message = true;
        p.Event1File2 = TestEnvironment::win(message);
        p.ShowSummary = 0;
        p.Log.lAvailable = true;
        p.Log.lViewer = 0;

        WidgetUserInterface widgets;
        auto frm = std::make_unique<TMainFrm>(&widgets);
        MainFrm = frm.get(); // the summary's log button reaches the main window through it
        InstallRunWindows(widgets, frm.get());
        InstallReportWindows(widgets);
        RunWindowsUi ui(widgets, inspector());
        RunKeyPrompt keys(inspector());
        frm->show();
        QVERIFY(QTest::qWaitForWindowExposed(frm.get()));

        frm->RunDriver = [&](quint8 cm, cCallType ct, bool mustSave) {
            if (TClickWnd* stop = frm->ClickWnd()) {
                inspect(stop, QStringLiteral("ClickWnd"), {});
                QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(stop);
                if (iface && iface->actionInterface())
                    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
                if (!fStop)
                    m_faults << QStringLiteral("ClickWnd: its press action does not stop the run");
                fStop = false;
            }
            return CallUpdate(cm, ct, mustSave);
        };
        // The summary: the log opened by Tab and Space, closed by Esc; the summary by Esc too.
        frm->ExecDialog = [&](QDialog& dialog) {
            QSignalSpy finished(&dialog, &QDialog::finished);
            if (qobject_cast<TViewLogDlg*>(&dialog)) {
                inspect(&dialog, QStringLiteral("Memo"), {QStringLiteral("Total2Lbl"), QStringLiteral("Current2Lbl")});
                QTest::keyClick(keyTarget(&dialog), Qt::Key_Escape);
            } else if (auto* summary = qobject_cast<TSummaryDlg*>(&dialog)) {
                QStringList values;
                for (const auto& row : summary->Rows) {
                    if (row.Value->isVisibleTo(summary))
                        values << row.Value->objectName();
                }
                inspect(&dialog, QStringLiteral("OKBtn"), values);
                QTest::keyClick(keyTarget(&dialog), Qt::Key_Tab);
                QTest::keyClick(keyTarget(&dialog), Qt::Key_Space);
                QApplication::setActiveWindow(&dialog);
                QTest::keyClick(keyTarget(&dialog), Qt::Key_Escape);
            }
            if (finished.isEmpty())
                m_faults << dialog.objectName() + QStringLiteral(": the keys did not close it");
            return dialog.result();
        };
        frm->Go(ctManually);

        m_faults << ui.notes;
        QVERIFY2(m_faults.isEmpty(), qPrintable(m_faults.join(QLatin1Char('\n'))));
        // Every window once; the order is the run's business.
        m_walked.sort();
        QCOMPARE(m_walked.join(QStringLiteral(", ")),
                 QStringLiteral("CheckDlg, ClickWnd, CopyWnd, InterruptionDlg, KeyDlg, RunEventWnd, SummaryDlg, "
                                "TMessageForm, ViewLogDlg"));
        QCOMPARE(cError, 1);
        // The interrupted pair was passed over by Next file; the run went on with the next one.
        QCOMPARE(SyncTree::contents(tree.dest() + QStringLiteral("/a.txt")), QByteArray("short"));
        QVERIFY(SyncTree::contents(tree.dest() + QStringLiteral("/b.txt")) != QByteArray("<missing>"));
    }

    // The windows a run cannot show here: opened directly, walked, closed by keys.
    void windowsOpenedDirectly_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<int>("key");
        QTest::newRow("login") << "login"
                               << "PasswordEdt" << QStringList{"RemoteLbl"} << int(Qt::Key_Escape);
        QTest::newRow("count-down box") << "timed"
                                        << "CancelBtn" << QStringList{"Line2Lbl", "CountLbl"} << int(Qt::Key_Escape);
        QTest::newRow("program block error") << "timed2"
                                             << "CancelBtn" << QStringList{"CountLbl"} << int(Qt::Key_Escape);
        QTest::newRow("mail conversation") << "mail"
                                           << "" << QStringList{"CountLbl"} << int(Qt::Key_Escape);
    }
    void windowsOpenedDirectly()
    {
        QFETCH(QString, which);
        QFETCH(QString, focus);
        QFETCH(QStringList, values);
        QFETCH(int, key);
        Parameters.ProfileName = QStringLiteral("C:\\Profiles\\Photos.dvp");
        std::unique_ptr<QWidget> window;
        if (which == QLatin1String("login")) {
            auto* dlg = new TPasswordDlg;
            dlg->RemoteLbl->setText(QStringLiteral("\\\\NAS\\BACKUP"));
            dlg->UserNameEdt->setText(QStringLiteral("ann"));
            window.reset(dlg);
        } else if (which == QLatin1String("timed")) {
            auto* dlg = new TTimedDlg;
            dlg->Line1Lbl->setText(QStringLiteral("Error writing"));
            dlg->Line2Lbl->setText(QStringLiteral("C:\\x.dvp"));
            dlg->Line3Lbl->setText(QStringLiteral("Access is denied."));
            window.reset(dlg);
        } else if (which == QLatin1String("timed2")) {
            window.reset(new TTimed2Dlg);
        } else {
            auto* wnd = new TMailCommWnd;
            wnd->Log(QStringLiteral("220 mail.example.org ESMTP"));
            window.reset(wnd);
        }
        inspect(window.get(), focus, values);
        QTest::keyClick(keyTarget(window.get()), Qt::Key(key));
        QTRY_VERIFY2(!window->isVisible(), qPrintable(which + QStringLiteral(" stays open after the key")));
        QVERIFY2(m_faults.isEmpty(), qPrintable(m_faults.join(QLatin1Char('\n'))));
    }
};

DORVAN_GUI_TEST_MAIN(TestRunAccessibility)
#include "tst_runaccessibility.moc"

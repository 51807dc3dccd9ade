/*
 * Drives the message box that MyCreateMessageDialog builds and that MyMessageDlg and ShowProblem
 * show: which button is default, what Esc, Enter and Ctrl+C do, how long texts and the buttons are
 * laid out, and how ShowHelp opens the manual. A modal box is driven from a zero-delay timer that
 * fires once the box's event loop runs. A help callback records its topics in a list that init
 * empties before each test. The help test swaps in a fake process launcher and a scripted user
 * interface, so it can read what would have been opened or shown.
 */
#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "foundation/windows/Help.h"
#include "foundation/windows/MessageForm.h"
#include "foundation/windows/WidgetUserInterface.h"
#include "platform/FakeProcessLauncher.h"
#include "platform/ProgramInfo.h"

#include "support/GuiTestMain.h"
#include "support/ScriptedUi.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {
// Holds the topics passed to recordHelp, in call order; it is shared by all tests, so init clears
// it.
QStringList helpCalls;
void recordHelp(const QString& topic)
{
    helpCalls.append(topic);
}

// Folds button kinds into one set by OR-ing each kind's MsgDlgButton bit; an empty list gives 0,
// and a repeated kind adds nothing.
constexpr TMsgDlgButtons buttons(std::initializer_list<TMsgDlgBtn> kinds)
{
    TMsgDlgButtons set = 0;
    for (TMsgDlgBtn b : kinds)
        set |= MsgDlgButton(b);
    return set;
}

// Finds a button by object name, which these tests expect to be the kind's name, such as "OK" or
// "NoToAll"; gives null when none matches.
QPushButton* button(QWidget* form, const char* name)
{
    return form->findChild<QPushButton*>(QString::fromLatin1(name));
}
} // namespace

class TestMessageForm : public QObject
{
    Q_OBJECT

private slots:
    void init() { helpCalls.clear(); }

    void keysAndDefaults_data()
    {
        QTest::addColumn<int>("set");
        QTest::addColumn<QString>("defaultName"); // empty: no default button
        QTest::addColumn<int>("escResult");       // -1: Esc does nothing
        // Esc gives 1 here, the same result that clicking OK gives in helpKeepsTheBoxOpen, so Esc
        // answers as OK.
        QTest::newRow("OK and Help") << int(buttons({mbOK, mbHelp})) << "OK" << 1;
        // 7 is the result that Enter gives for No in enterPressesTheDefault, so Esc answers No
        // here while Yes stays the default.
        QTest::newRow("Yes, No and Help") << int(buttons({mbYes, mbNo, mbHelp})) << "Yes" << 7;
        QTest::newRow("Cancel and Help") << int(buttons({mbCancel, mbHelp})) << "" << 2;
        QTest::newRow("Yes, No, Cancel") << int(buttons({mbYes, mbNo, mbCancel})) << "Yes" << 2;
        // Neither Abort nor Retry answers to Esc, so the box stays open.
        QTest::newRow("Retry and Abort") << int(buttons({mbAbort, mbRetry})) << "Retry" << -1;
    }

    void keysAndDefaults()
    {
        QFETCH(int, set);
        QFETCH(QString, defaultName);
        QFETCH(int, escResult);
        // The test owns the form, which is deleted after each row; it is shown with show, not run
        // modally, so keys can be sent to it directly.
        std::unique_ptr<TMessageForm> form(MyCreateMessageDialog(QStringLiteral("Caption"), QStringLiteral("Text"),
                                                                 mtConfirmation, TMsgDlgButtons(set)));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QString actualDefault;
        // If several buttons were default, the last one found would win; the comparison checks the
        // single default by object name, or that there is none.
        for (QPushButton* b : form->findChildren<QPushButton*>()) {
            if (b->isDefault())
                actualDefault = b->objectName();
        }
        QCOMPARE(actualDefault, defaultName);
        QTest::keyClick(form.get(), Qt::Key_Escape);
        if (escResult < 0) {
            QVERIFY(form->isVisible());
        } else {
            QVERIFY(!form->isVisible());
            QCOMPARE(form->result(), escResult);
        }
    }

    void enterPressesTheDefault()
    {
        std::unique_ptr<TMessageForm> form(MyCreateMessageDialog(QStringLiteral("C"), QStringLiteral("T"), mtWarning,
                                                                 buttons({mbYes, mbNo, mbHelp}), mbNo));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTest::keyClick(form.get(), Qt::Key_Return);
        QCOMPARE(form->result(), 7);
    }

    // A keyboard user who moves to another button with Tab and presses Enter gets that button's
    // answer, as a click on it would give, not the default's.
    void enterPressesTheFocusedButton()
    {
        std::unique_ptr<TMessageForm> form(MyCreateMessageDialog(QStringLiteral("C"), QStringLiteral("T"),
                                                                 mtConfirmation, buttons({mbYes, mbNo}), mbYes));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        auto* no = form->findChild<QPushButton*>(GetButtonName(mbNo));
        QVERIFY(no);
        // TabFocusReason imitates reaching the button with Tab; QTRY_VERIFY then waits until the
        // focus has really moved.
        no->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(no->hasFocus());
        // The key goes to the focused widget rather than to the form, as a real keypress would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(form->result(), 7);
    }

    void helpKeepsTheBoxOpen()
    {
        // MyMessageDlg runs the box modally and returns only when it closes, so the clicks are
        // queued on a zero-delay timer that fires inside that loop; a failing QVERIFY here returns
        // from the lambda only.
        QTimer::singleShot(0, this, [] {
            auto* form = qobject_cast<TMessageForm*>(QApplication::activeModalWidget());
            QVERIFY(form);
            QTest::mouseClick(button(form, "Help"), Qt::LeftButton);
            QVERIFY(form->isVisible());
            QTest::mouseClick(button(form, "OK"), Qt::LeftButton);
        });
        // "Terms" is the help topic, and recordHelp is the callback that the Help button calls
        // with it.
        const int result = MyMessageDlg(QStringLiteral("Caption"), QStringLiteral("Text"), mtError,
                                        buttons({mbOK, mbHelp}), QStringLiteral("Terms"), recordHelp);
        // 1 is OK's result; because Help was clicked first, the help call must not have closed the
        // box.
        QCOMPARE(result, 1);
        QCOMPARE(helpCalls, QStringList{"Terms"});
    }

    void ctrlCCopiesTheBox()
    {
        std::unique_ptr<TMessageForm> form(MyCreateMessageDialog(QStringLiteral("Daily.dvp - Dorvan 7"),
                                                                 QStringLiteral("Salt & pepper?"), mtConfirmation,
                                                                 buttons({mbYes, mbNo, mbHelp})));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTest::keyClick(form.get(), Qt::Key_C, Qt::ControlModifier);
        const QString d = QString(27, u'-') + QStringLiteral("\r\n");
        // The copy is a separator, the caption, a separator, the text, a separator, each button
        // caption followed by three spaces, and a last separator, every line ending in CR LF.
        const QString expected = d + QStringLiteral("Daily.dvp - Dorvan 7\r\n") + d +
                                 QStringLiteral("Salt & pepper?\r\n") + d + QStringLiteral("Yes   No   Help   \r\n") +
                                 d;
        QCOMPARE(form->GetFormText(), expected);
        QCOMPARE(QGuiApplication::clipboard()->text(), expected);
        QVERIFY(form->isVisible());
        // The ampersand shows as itself.
        QCOMPARE(form->Message->text(), QStringLiteral("Salt & pepper?"));
        // FixAmpersand doubles an ampersand, the form in which a button caption shows it as a
        // character rather than as a shortcut mark.
        QCOMPARE(FixAmpersand(QStringLiteral("a&b")), QStringLiteral("a&&b"));
    }

    void layout()
    {
        std::unique_ptr<TMessageForm> custom(
            MyCreateMessageDialog(QStringLiteral("C"), QStringLiteral("Short"), mtCustom, MsgDlgButton(mbOK)));
        // mtCustom has no icon, so there is no label named Image; mtInformation has one, and the
        // message then starts further right.
        QVERIFY(!custom->findChild<QLabel*>(QStringLiteral("Image")));
        std::unique_ptr<TMessageForm> icon(
            MyCreateMessageDialog(QStringLiteral("C"), QStringLiteral("Short"), mtInformation, MsgDlgButton(mbOK)));
        QVERIFY(icon->findChild<QLabel*>(QStringLiteral("Image")));
        QVERIFY(custom->Message->x() < icon->Message->x());
        // A long text wraps at half the screen width: the box grows in height, not beyond the screen.
        std::unique_ptr<TMessageForm> wrapped(MyCreateMessageDialog(
            QStringLiteral("C"), (QStringLiteral("word ")).repeated(200), mtCustom, MsgDlgButton(mbOK)));
        // half is the limit for wrapping; the +1 leaves room for rounding.
        const int half = QGuiApplication::primaryScreen()->size().width() / 2;
        QVERIFY(wrapped->Message->width() <= half + 1);
        // Two hundred words at no more than half the screen take several lines, so this box is
        // more than twice as tall as the one-line box.
        QVERIFY(wrapped->height() > custom->height() * 2);
        // So does a name longer than that, which has no space to break at, and the label shows
        // it whole in the lines measured; the box keeps the text as it was for Ctrl+C.
        const QString path =
            QStringLiteral("\"D:\\") + QString(100, u'w') + QStringLiteral("\\\" is a valid directory name.");
        std::unique_ptr<TMessageForm> name(
            MyCreateMessageDialog(QStringLiteral("C"), path, mtCustom, MsgDlgButton(mbOK)));
        QVERIFY(name->Message->width() <= half + 1);
        // The box may be wider than half the screen only by its margins, for which 100 pixels are
        // allowed here.
        QVERIFY(name->width() <= half + 100);
        const QFontMetrics fm(name->Message->font());
        QVERIFY(name->Message->height() >= 2 * fm.lineSpacing());
        // heightForWidth at the label's own width fits within its height, so no line is cut off.
        QVERIFY(name->Message->heightForWidth(name->Message->width()) <= name->Message->height());
        // The label may hold zero-width spaces (U+200B) as break points; with them removed, its
        // text is the path unchanged.
        QCOMPARE(name->Message->text().remove(QChar(0x200B)), path);
        QVERIFY(name->GetFormText().contains(path));
        // A path of thousands of bytes keeps the box compact: its middle gives way to an
        // ellipsis, so that it takes a few lines; Ctrl+C still copies it whole.
        const QString huge = QStringLiteral("\\%1").repeated(18).arg(QString(249, u'y')) + u'\\';
        std::unique_ptr<TMessageForm> compact(MyCreateMessageDialog(
            QStringLiteral("C"),
            QStringLiteral("\"D:") + huge + QStringLiteral("\" is not a valid directory name.\r\rIt is too long."),
            mtError, MsgDlgButton(mbOK)));
        QVERIFY(compact->Message->height() <= 8 * fm.lineSpacing());
        QVERIFY(compact->Message->text().contains(QChar(0x2026)));
        QVERIFY(compact->Message->text().endsWith(QStringLiteral("\n\nIt is too long.")));
        QVERIFY(compact->GetFormText().contains(huge));
        // The buttons stand in kind order, left to right, with their captions.
        std::unique_ptr<TMessageForm> all(MyCreateMessageDialog(QStringLiteral("C"), QStringLiteral("T"), mtCustom,
                                                                buttons({mbHelp, mbNoToAll, mbYes, mbCancel})));
        QVERIFY(button(all.get(), "Yes")->x() < button(all.get(), "Cancel")->x());
        QVERIFY(button(all.get(), "Cancel")->x() < button(all.get(), "NoToAll")->x());
        QVERIFY(button(all.get(), "NoToAll")->x() < button(all.get(), "Help")->x());
        QCOMPARE(button(all.get(), "NoToAll")->text(), QStringLiteral("N&o to All"));
        // No caption is available for mbClose, so asking for one throws std::logic_error.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, GetButtonCaption(mbClose));
    }

    void seamShowsTheBox()
    {
        // While a WidgetUserInterface exists, ShowProblem shows a real modal box, which the timer
        // inspects and answers.
        WidgetUserInterface widgets;
        QTimer::singleShot(0, this, [] {
            QWidget* form = QApplication::activeModalWidget();
            QVERIFY(form);
            // The ProfileName C:\p\Daily.dvp gives this title: the profile's file name, then the
            // program's name.
            QCOMPARE(form->windowTitle(), QStringLiteral("Daily.dvp - Dorvan 7"));
            QVERIFY(button(form, "No")->isDefault());
            QTest::mouseClick(button(form, "Yes"), Qt::LeftButton);
        });
        Parameters.ProfileName = QStringLiteral("C:\\p\\Daily.dvp");
        Parameters.Problem3Message = true;
        Parameters.Problem3Sound = false;
        // 6 is the result of the Yes click, even though No was the default.
        QCOMPARE(ShowProblem(QStringLiteral("PERCENTAGE"), {60, 10}), 6);
    }

    void help()
    {
        ScriptedUi ui;
        FakeProcessLauncher launcher;
        ProcessLauncher::setInstance(&launcher);
        const QString folder = TestEnvironment::home() + QStringLiteral("/program");
        QDir().mkpath(folder);
        // This makes folder the program folder, so the manual is looked for there; the override is
        // cleared at the end so that later tests see the real path.
        ProgramInfo::setExecutablePathOverride(folder + QStringLiteral("/dorvan7"));
        // This is the path as the messages show it: the program folder in Windows form, then the
        // manual's name.
        const QString shown = ProgramInfo::folderWindowsPath() + QStringLiteral("Dorvan7.html");

        // Manual missing: where it belongs and that it is to be copied there, nothing opened.
        ShowHelp(QStringLiteral("Terms"));
        QCOMPARE(ui.requests().size(), 1);
        QCOMPARE(ui.requests().at(0).text, QStringLiteral("Cannot find the manual...\r\r  %1\r\r... in the program "
                                                          "directory. Please copy the manual there.")
                                               .arg(shown));
        QCOMPARE(ui.requests().at(0).buttons, unsigned(UserInterface::Ok));
        QVERIFY(launcher.calls.isEmpty());

        // The manual opens through the desktop's opener at the topic; the topic is only the
        // URL's fragment.
        QFile manual(folder + QStringLiteral("/Dorvan7.html"));
        QVERIFY(manual.open(QIODevice::WriteOnly));
        manual.close();
        // A topic with quotes, a semicolon and $(...) must come through unchanged as the URL's
        // fragment.
        ShowHelp(QStringLiteral("Log \"x\"; $(rm)"));
        ShowHelp(QString());
        QCOMPARE(launcher.calls.size(), 2);
        QCOMPARE(launcher.calls.at(0).kind, FakeProcessLauncher::Kind::Open);
        const QUrl url(launcher.calls.at(0).program);
        QCOMPARE(url.toLocalFile(), folder + QStringLiteral("/Dorvan7.html"));
        QCOMPARE(url.fragment(), QStringLiteral("Log \"x\"; $(rm)"));
        QVERIFY(!QUrl(launcher.calls.at(1).program).hasFragment());
        QCOMPARE(ui.requests().size(), 1);

        // No program for it on this desktop, or no opener at all: the shell's box with the
        // reason, and a missing opener by name and package, as for any other document.
        launcher.script(ProcessLauncher::NoAssociation);
        ShowHelp(QStringLiteral("Express"));
        QCOMPARE(ui.requests().size(), 2);
        QCOMPARE(ui.requests().at(1).text,
                 QStringLiteral("Cannot open file\r\r  \"%1\":\r\rError 1155 - No application is associated with "
                                "the specified file for this operation.")
                     .arg(shown));
        launcher.script(ProcessLauncher::OpenerMissing);
        ShowHelp(QStringLiteral("Contents"));
        QCOMPARE(ui.requests().size(), 3);
        QCOMPARE(ui.requests().at(2).text, QStringLiteral("Cannot open file\r\r  \"%1\":\r\r").arg(shown) +
                                               GetErrorMessage(ProcessLauncher::OpenerMissing));
        QVERIFY(ui.requests().at(2).text.contains(QLatin1String("xdg-open")));
        QVERIFY(ui.requests().at(2).text.contains(QLatin1String("package xdg-utils")));
        QCOMPARE(ui.requests().at(2).buttons, unsigned(UserInterface::Ok));

        ProgramInfo::setExecutablePathOverride(QString());
    }
};

DORVAN_GUI_TEST_MAIN(TestMessageForm)
#include "tst_messageform.moc"

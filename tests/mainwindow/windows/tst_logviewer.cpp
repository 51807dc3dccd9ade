#include "foundation/Parameters.h"
#include "foundation/RunState.h"
#include "mainwindow/windows/LogMemo.h"
#include "mainwindow/windows/MainFrm.h"
#include "mainwindow/windows/ViewLogDlg.h"
#include "platform/FakeProcessLauncher.h"
#include "platform/TextFile.h"

#include "MainFrmFixture.h"
#include "support/GuiTestMain.h"
#include "support/ScriptedUi.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

namespace {

const QStringList ThreeRuns = {"--- BEGIN --- 1", "File copied forward a",  "ERROR 5 first", "--- END ---",
                               "--- BEGIN --- 2", "File skipped b",         "--- END ---",   "--- BEGIN --- 3",
                               "ERROR 2 second",  "an error in lower case", "--- END ---"};

} // namespace

class TestLogViewer : public QObject, private MainFrmFixture
{
    Q_OBJECT

    std::unique_ptr<ScriptedUi> m_ui;
    QString m_log;

    const ScriptedUi::Request& lastRequest() const { return m_ui->requests().last(); }

private slots:
    void initTestCase()
    {
        makeFolder();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        m_log = win(QStringLiteral("run.log"));
        QCOMPARE(TextFile::writeUtf16Lines(m_log, ThreeRuns), 0u);
    }

    void init()
    {
        m_ui = std::make_unique<ScriptedUi>();
        IsConfiguring = 0;
        Parameters = cParameters();
        Parameters.InitProfile();
        Parameters.FillDefaultProfile();
        Parameters.Log.lThisFileName = m_log;
    }

    // The caret stands on the empty line after the log's final line break, and the total
    // counts that line too; so does it in an empty memo, where the caret is on line 1.
    void opensAtTheEndWithCounters()
    {
        TViewLogDlg dlg;
        QVERIFY(dlg.CanShow);
        QCOMPARE(dlg.Total2Lbl->text(), QStringLiteral("12"));
        QCOMPARE(dlg.Current2Lbl->text(), QStringLiteral("12"));
        QCOMPARE(dlg.Memo->caret(), dlg.Memo->text().buffer().size());
        QVERIFY(dlg.windowTitle().startsWith(QStringLiteral("View Log -   File: ") + m_log + "   Size: 0 kB"));
        QCOMPARE(dlg.findChild<QPushButton*>("RunUpBtn")->text(), QStringLiteral("Run"));
        QCOMPARE(dlg.SearchCbo->count(), 15);
        QCOMPARE(dlg.SearchCbo->itemText(14), QStringLiteral("kB/sec"));
        dlg.Memo->setText(QString());
        QCOMPARE(dlg.Total2Lbl->text(), QStringLiteral("1"));
        QCOMPARE(dlg.Current2Lbl->text(), QStringLiteral("1"));
    }

    // The memo scrolls across only for a line wider than its view, measured as it is drawn, as
    // far as the caret after its last character; at the end of such a line the caret is in sight.
    void scrollsAcrossOnlyForAWideLine()
    {
        TViewLogDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QScrollBar* bar = dlg.Memo->horizontalScrollBar();
        const QFontMetrics fm = dlg.Memo->fontMetrics();
        const int room = dlg.Memo->viewport()->width();
        const auto lineOf = [&](QChar c, int width) { // as long as fits `width`
            QString line;
            while (fm.horizontalAdvance(line + c) <= width)
                line += c;
            return line;
        };
        dlg.Memo->setText(lineOf(QLatin1Char('x'), room - 8) + QStringLiteral("\nshort\n"));
        QTRY_VERIFY(!bar->isVisible());
        QCOMPARE(bar->maximum(), 0);

        const QString wide = lineOf(QLatin1Char('W'), 2 * room);
        dlg.Memo->setText(QStringLiteral("short\n") + wide);
        QTRY_VERIFY(bar->isVisible());
        QVERIFY(bar->maximum() >= fm.horizontalAdvance(wide) - dlg.Memo->viewport()->width());
        QVERIFY(bar->maximum() <= fm.horizontalAdvance(wide) + 10 - dlg.Memo->viewport()->width());
        dlg.Memo->setFocus();
        QTest::keyClick(dlg.Memo, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(bar->value(), bar->maximum());
    }

    // Assistive technology reads the memo as a list of its lines: one row per line with the
    // line's text, the caret's line current as the arrows move it, a selected line selected.
    void linesAsAssistiveTechnologySeesThem()
    {
        TViewLogDlg dlg;
        dlg.show();
        dlg.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        dlg.Memo->setFocus();
        QAccessible::setActive(true);
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(dlg.Memo);
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Log"));
        // The eleven lines and the empty one after the final break, where the caret stands.
        QCOMPARE(list->childCount(), ThreeRuns.size() + 1);
        for (int i = 0; i < ThreeRuns.size(); ++i)
            QCOMPARE(list->child(i)->text(QAccessible::Name), ThreeRuns[i]);
        const auto currentRow = [&] { return list->indexOfChild(list->focusChild()); };
        QCOMPARE(currentRow(), 11);
        QTest::keyClick(dlg.Memo, Qt::Key_Up);
        QCOMPARE(currentRow(), 10);
        QTest::keyClick(dlg.Memo, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(currentRow(), 0);
        QTest::keyClick(dlg.Memo, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(currentRow(), 1);
        QVERIFY(list->child(0)->state().selected);
        QVERIFY(!list->child(2)->state().selected);
        QVERIFY(list->child(1)->state().focused);
        // Typing changes the rows read.
        dlg.Memo->insertText(QStringLiteral("new\n"));
        QCOMPARE(list->child(0)->text(QAccessible::Name), QStringLiteral("new"));
    }

    // From the last line nothing lies below; Yes wraps to the first error, above the caret.
    void errorDownWraps()
    {
        TViewLogDlg dlg;
        dlg.show();
        m_ui->answer(UserInterface::Yes);
        QTest::mouseClick(dlg.ErrorDownBtn, Qt::LeftButton);
        QCOMPARE(lastRequest().text, dlg.t2);
        QCOMPARE(lastRequest().text,
                 QStringLiteral("End of file reached.\r\rDo you want to continue searching from the beginning?"));
        QCOMPARE(dlg.Memo->selectedText(), QStringLiteral("ERROR 5 first"));
        QCOMPARE(dlg.Memo->caretLine(), 2);
        QCOMPARE(dlg.Current2Lbl->text(), QStringLiteral("3"));
        QCOMPARE(dlg.focusWidget(), dlg.Memo);
        // The next search goes on from that line.
        QTest::mouseClick(dlg.ErrorDownBtn, Qt::LeftButton);
        QCOMPARE(dlg.Memo->caretLine(), 8);
        QTest::mouseClick(dlg.ErrorUpBtn, Qt::LeftButton);
        QCOMPARE(dlg.Memo->caretLine(), 2);
    }

    void runDownStepsAndOffersToWrap()
    {
        TViewLogDlg dlg;
        dlg.show();
        dlg.Memo->setCaret(0);
        QTest::mouseClick(dlg.RunDownBtn, Qt::LeftButton);
        QCOMPARE(dlg.Memo->caretLine(), 4);
        QTest::mouseClick(dlg.RunDownBtn, Qt::LeftButton);
        QCOMPARE(dlg.Memo->caretLine(), 7);
        QVERIFY(m_ui->requests().isEmpty());
        m_ui->answer(UserInterface::No);
        QTest::mouseClick(dlg.RunDownBtn, Qt::LeftButton);
        QCOMPARE(m_ui->requests().size(), 1);
        QCOMPARE(dlg.Memo->caretLine(), 7);
        QCOMPARE(dlg.Memo->selectedText(), QStringLiteral("--- BEGIN --- 3"));
        // Upwards past the first run: the other question, and "No run found." is never needed.
        dlg.Memo->setCaret(0);
        m_ui->answer(UserInterface::Yes);
        QTest::mouseClick(dlg.RunUpBtn, Qt::LeftButton);
        QCOMPARE(lastRequest().text, dlg.t1);
        QCOMPARE(dlg.Memo->caretLine(), 7);
    }

    void searchIsCaseSensitiveAndReportsNotFound()
    {
        TViewLogDlg dlg;
        dlg.show();
        dlg.Memo->setCaret(0);
        dlg.SearchCbo->setEditText(QStringLiteral("error"));
        QTest::mouseClick(dlg.SearchDownBtn, Qt::LeftButton);
        QCOMPARE(dlg.Memo->caretLine(), 9);
        dlg.SearchCbo->setEditText(QStringLiteral("nowhere"));
        m_ui->answer(UserInterface::Yes);
        QTest::mouseClick(dlg.SearchUpBtn, Qt::LeftButton);
        QCOMPARE(m_ui->requests().size(), 2);
        QCOMPARE(lastRequest().text, QStringLiteral("\"nowhere\" not found."));
        QCOMPARE(lastRequest().helpTopic, QStringLiteral("ViewLog"));
        // An empty search box disables the two search buttons only.
        dlg.SearchCbo->setEditText(QString());
        QVERIFY(!dlg.SearchUpBtn->isEnabled());
        QVERIFY(!dlg.SearchDownBtn->isEnabled());
        QVERIFY(dlg.RunUpBtn->isEnabled());
        QVERIFY(dlg.ErrorDownBtn->isEnabled());
    }

    // Typing into the search box keeps the letters typed: a preset completes them only in their
    // own case, and what was typed is what is searched. Its edit part is named as the box is.
    void completionKeepsWhatWasTyped()
    {
        TViewLogDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QLineEdit* edit = dlg.SearchCbo->lineEdit();
        QCOMPARE(edit->accessibleName(), QStringLiteral("Search for"));
        edit->clear();
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("error"));
        QCOMPARE(dlg.SearchCbo->currentText(), QStringLiteral("error"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(dlg.SearchCbo->currentText(), QStringLiteral("error"));
        dlg.Memo->setCaret(0);
        QTest::mouseClick(dlg.SearchDownBtn, Qt::LeftButton);
        QCOMPARE(dlg.Memo->caretLine(), 9);
        // A preset whose beginning was typed is offered; the box keeps the typed text meanwhile.
        edit->clear();
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("Error n"));
        QCOMPARE(dlg.SearchCbo->currentText(), QStringLiteral("Error n"));
        QCOMPARE(dlg.SearchCbo->completer()->currentCompletion(), QStringLiteral("Error not confirmed"));
        QTRY_VERIFY(dlg.SearchCbo->completer()->popup()->isVisible());
    }

    // The caption counts kilobytes with the locale's separators.
    void captionShowsTheSize()
    {
        const QString big = win(QStringLiteral("big.log"));
        QCOMPARE(TextFile::writeAtomically(big, QByteArray(1536000, 'x')), 0u);
        Parameters.Log.lThisFileName = big;
        TViewLogDlg dlg;
        QVERIFY(dlg.windowTitle().contains(QStringLiteral("   Size: 1,500 kB   Last Modified: ")));
        Parameters.Log.lThisFileName = win(QStringLiteral("missing.log"));
        TViewLogDlg missing;
        QVERIFY(!missing.CanShow);
        QVERIFY(missing.windowTitle().startsWith(QStringLiteral("View Log -   File ") + win("missing.log") +
                                                 QStringLiteral(" not found - ")));
        QCOMPARE(lastRequest().kind, QStringLiteral("timed"));
        QVERIFY(lastRequest().text.startsWith(QStringLiteral("Error reading\n") + win("missing.log")));
    }

    // A failed Read keeps the text but names the chosen file; Write keeps every character.
    void readAndWrite()
    {
        TViewLogDlg dlg;
        dlg.ChooseFile = [this](bool, const QString&, const QString&) {
            return m_dir + QStringLiteral("/nothing.txt");
        };
        dlg.ReadBtnClick();
        QCOMPARE(dlg.FileName, win("nothing.txt"));
        QVERIFY(dlg.windowTitle().contains(win("nothing.txt")));
        QCOMPARE(dlg.Total2Lbl->text(), QStringLiteral("12"));
        QCOMPARE(lastRequest().kind, QStringLiteral("timed"));

        dlg.Memo->setCaret(0);
        dlg.Memo->insertText(QStringLiteral("Ünïcode ✓\n"));
        QString chosen;
        dlg.ChooseFile = [&](bool save, const QString& directory, const QString& name) {
            chosen = directory + QLatin1Char('|') + name;
            return save ? m_dir + QStringLiteral("/written.txt") : QString();
        };
        dlg.WriteBtnClick();
        QCOMPARE(chosen, m_dir + QStringLiteral("|nothing.txt"));
        QString back;
        TextEncoding enc;
        QCOMPARE(TextFile::read(win("written.txt"), back, &enc), 0u);
        QCOMPARE(enc, TextEncoding::Utf8Bom);
        QCOMPARE(back, QStringLiteral("Ünïcode ✓\r\n") + ThreeRuns.join(QStringLiteral("\r\n")) + "\r\n");
    }

    void fontAndSearchAreKept()
    {
        Parameters.ViewLogLastSearch = QStringLiteral("File skipped");
        Parameters.ViewLogFntSize = 9;
        {
            TViewLogDlg dlg;
            QCOMPARE(dlg.SearchCbo->currentText(), QStringLiteral("File skipped"));
            dlg.ChooseFont = [](QFont& f) {
                f.setPointSize(14);
                f.setBold(true);
                return true;
            };
            dlg.FontBtnClick();
            QCOMPARE(dlg.Memo->font().pointSize(), 14);
            dlg.SearchCbo->setEditText(QStringLiteral("kB/sec"));
        }
        QCOMPARE(Parameters.ViewLogFntSize, 14);
        QCOMPARE(Parameters.ViewLogFntStyle, quint8(fsBold));
        QCOMPARE(Parameters.ViewLogLastSearch, QStringLiteral("kB/sec"));
    }

    // The View Log command: the item, the L key and the viewers.
    void viewCommand()
    {
        FakeProcessLauncher launcher;
        ProcessLauncher::setInstance(&launcher);
        qputenv("XDG_DATA_DIRS", "/nonexistent");
        qputenv("XDG_CONFIG_DIRS", "/nonexistent");
        auto frm = makeWindow();
        Parameters.Log.lFileName.clear();
        frm->UpdateMenu();
        QVERIFY(frm->ViewItm->isVisible());
        QVERIFY(!frm->ViewItm->isEnabled());
        Parameters.Log.lFileName = m_log;
        frm->UpdateMenu();
        QVERIFY(frm->ViewItm->isEnabled());

        int shown = 0;
        int configuring = -1;
        frm->ExecDialog = [&](QDialog& d) {
            auto* viewer = qobject_cast<TViewLogDlg*>(&d);
            if (viewer && viewer->Memo->text().lineCount() == 11)
                ++shown;
            configuring = IsConfiguring;
            return int(QDialog::Rejected);
        };
        QTest::keyClick(frm.get(), Qt::Key_L);
        QCOMPARE(shown, 1);
        QCOMPARE(configuring, 1);
        QCOMPARE(IsConfiguring, 0);

        Parameters.Log.lViewer = 1;
        Parameters.Log.lSwitches = QStringLiteral("/p");
        frm->ViewItm->trigger();
        QCOMPARE(launcher.calls.size(), 1);
        QCOMPARE(launcher.calls[0].program, QStringLiteral("xdg-open"));
        QCOMPARE(launcher.calls[0].arguments, QStringList{m_dir + QStringLiteral("/run.log")});

        Parameters.Log.lViewer = 4;
        Parameters.Log.lOther = QStringLiteral("/opt/viewer");
        frm->ViewItmClick();
        QCOMPARE(launcher.calls[1].program, QStringLiteral("/opt/viewer"));
        QCOMPARE(launcher.calls[1].arguments, (QStringList{m_dir + QStringLiteral("/run.log"), "/p"}));

        Parameters.Log.lOther.clear();
        frm->ViewItmClick();
        QCOMPARE(launcher.calls.size(), 2);
        QCOMPARE(lastRequest().text, QStringLiteral("No viewer specified."));
        QCOMPARE(lastRequest().helpTopic, QStringLiteral("VIEWERNOTFOUND"));

        // A log that cannot be read shows no viewer.
        Parameters.Log.lViewer = 0;
        Parameters.Log.lFileName = win("gone.log");
        frm->ViewItmClick();
        QCOMPARE(shown, 1);
        QCOMPARE(lastRequest().kind, QStringLiteral("timed"));
        ProcessLauncher::setInstance(nullptr);
    }
};

DORVAN_GUI_TEST_MAIN(TestLogViewer)
#include "tst_logviewer.moc"

/*
 * Checks that every window the program can open can be named and operated through assistive
 * technology and reached with Tab. The first test builds the main window once for a profile and
 * once for a batch file, installs the preview and configuration dialogs, and opens every panel. It
 * then walks each dialog the main window's factories can open, and each page of its tab widgets
 * and its stand-alone tab bars. The second test walks a fixed table of windows built under a
 * throwaway owner, then presses Enter and Esc and checks the result each window ends with. Faults
 * are collected as strings and each test fails only if the list is non-empty; both tests first
 * reset the global Parameters.
 */
#include "config/windows/ConfigInstall.h"
#include "config/windows/DiskDlg.h"
#include "config/windows/EmptyDirectoriesDlg.h"
#include "config/windows/EmptyFilesDlg.h"
#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "foundation/windows/WidgetUserInterface.h"
#include "mainwindow/windows/AppsDlg.h"
#include "mainwindow/windows/FillDlg.h"
#include "mainwindow/windows/LogDlg.h"
#include "mainwindow/windows/MainFrm.h"
#include "mainwindow/windows/NewDlg.h"
#include "mainwindow/windows/NoviceDlg.h"
#include "mainwindow/windows/TopTwelveDlg.h"
#include "preview/PreviewModel.h"
#include "preview/windows/CompareNamesDlg.h"
#include "preview/windows/CurrentListDlg.h"
#include "preview/windows/FileNameInputDlg.h"
#include "preview/windows/HardcopyDlg.h"
#include "preview/windows/InfoWnd.h"
#include "preview/windows/ListRemoveDlg.h"
#include "preview/windows/MultiRenameDlg.h"
#include "preview/windows/PreviewInstall.h"
#include "preview/windows/ShowLinkDlg.h"

#include "mainwindow/windows/MainFrmFixture.h"
#include "support/AccessibilityWalk.h"
#include "support/GuiTestMain.h"
#include "support/TabWalk.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <functional>

namespace {

// A window the main window's factories do not make: how the program sets it up before showing
// it (made as a child of `owner`, which the test deletes afterwards), and what Esc and Enter do
// there. `enter`: the result Enter ends the window with (NoEnter: Enter is not checked).
struct OtherWindow
{
    // Used both as the test row's tag and as the title in every fault reported for the window.
    const char* name;
    std::function<QDialog*(QWidget* owner)> make;
    // False skips the Esc check; in the table below, only the printing window sets it.
    bool escapeCloses;
    int enter;
};
// Marker for `enter`; it is compared before Enter is sent, so a row holding it never presses
// Enter.
constexpr int NoEnter = -1;

// A function-local static, so the print dialog gets a model that outlives the dialog. It is built
// on the first call and nothing here fills it.
const cPreviewModel& emptyPreview()
{
    static cPreviewModel model;
    return model;
}

// One printer for every call. Its format and file are set again on each call, so whatever the
// print dialog changed is reset the next time the row is built, and output goes to a PDF in the
// temp folder.
QPrinter* pdfPrinter()
{
    static QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QDir::temp().filePath(QStringLiteral("accessibility.pdf")));
    return &printer;
}

// The preview's compare commands, which the rename questions offer as buttons.
QAction* compareAction(QWidget* owner, const char* text)
{
    // The action is parented to `owner`, so it is deleted together with the owner when the test
    // function returns.
    return new QAction(QString::fromLatin1(text), owner);
}

// Built once. The data function and the test both index into it by position, so a row's number in
// the data function must match its place here.
const QList<OtherWindow>& otherWindows()
{
    static const QList<OtherWindow> windows = {
        {"new profile", [](QWidget* o) { return new TNewDlg(o); }, true, mrYes},
        {"novice warning", [](QWidget* o) { return new TNoviceDlg(o); }, true, mrNo},
        {"quick slot swap", [](QWidget* o) { return new TTopTwelveSwapDlg(new TTopTwelveDlg(o)); }, true, NoEnter},
        {"scheduler fill", [](QWidget* o) { return new TFillDlg(o); }, true, QDialog::Accepted},
        {"applications", [](QWidget* o) { return new TAppsDlg(QString(), o); }, true, QDialog::Accepted},
        {"log viewer settings", [](QWidget* o) { return new TLogViewerDlg(o); }, true, QDialog::Accepted},
        {"log mail settings", [](QWidget* o) { return new TLogEmailDlg(o); }, true, QDialog::Accepted},
        {"disk", [](QWidget* o) { return new TDiskDlg(QStringLiteral("S:"), o); }, true, QDialog::Accepted},
        {"empty folders", [](QWidget* o) { return new TEmptyDirectoriesDlg(o); }, true, mrAll},
        {"empty files", [](QWidget* o) { return new TEmptyFilesDlg(o); }, true, mrYes},
        {"rename",
         [](QWidget* o) {
             // Filled with lengths and a name, so that the window is walked with text in its
             // fields rather than blank.
             auto* dlg = new TFileNameInputDlg(o);
             dlg->SrcLength = 10;
             dlg->DestLength = 10;
             dlg->SetName(QStringLiteral("report.txt"));
             return dlg;
         },
         true, QDialog::Accepted},
        {"rename several",
         [](QWidget* o) {
             // One match and one mismatch are added and then both labels are set, so both lists
             // and their labels have content to name.
             auto* dlg = new TMultiRenameDlg(o);
             dlg->SetRenameSource(true);
             dlg->AddMatch(nullptr, QStringLiteral("a.txt"), QStringLiteral("b.txt"));
             dlg->AddMismatch(nullptr, QStringLiteral("c.txt"), QString());
             dlg->SetMatchLbl();
             dlg->SetMismatchLbl();
             return dlg;
         },
         true, QDialog::Accepted},
        {"remove from list",
         [](QWidget* o) {
             // Both compare buttons get actions with text, so the buttons built from them have
             // names to read.
             return new TListRemoveDlg(compareAction(o, "Compare externally"), compareAction(o, "Compare internally"),
                                       o);
         },
         true, mrYes},
        {"do not copy",
         [](QWidget* o) {
             return new TListUncopyDlg(compareAction(o, "Compare externally"), compareAction(o, "Compare internally"),
                                       o);
         },
         true, mrYes},
        {"current list",
         [](QWidget* o) {
             // Labels and entries are filled so that the list and its labels are walked with text.
             auto* dlg = new TCurrentListDlg(o);
             dlg->CountLbl->setText(QStringLiteral("2 files added."));
             dlg->NameLbl->setText(QStringLiteral("Current list of files to be excluded:"));
             dlg->SetEntries({QStringLiteral("*.tmp"), QStringLiteral("a.bak")});
             return dlg;
         },
         true, QDialog::Accepted},
        {"compare names",
         [](QWidget* o) {
             auto* dlg = new TCompareNamesDlg(o);
             dlg->Type1Lbl->setText(QStringLiteral("Source:"));
             dlg->Name1Lbl->setText(QStringLiteral("S:\\a\\Report.txt"));
             dlg->Type2Lbl->setText(QStringLiteral("Destination:"));
             dlg->Name2Lbl->setText(QStringLiteral("D:\\a\\report.txt"));
             return dlg;
         },
         true, QDialog::Accepted},
        {"file type question", [](QWidget* o) { return new TShowLinkDlg(o); }, true, mrNo},
        {"file type",
         [](QWidget* o) {
             // Same class as the question row above; with InfoOnly set, the table expects Enter to
             // end it with mrOk instead of mrNo.
             auto* dlg = new TShowLinkDlg(o);
             dlg->InfoOnly = true;
             return dlg;
         },
         true, mrOk},
        {"print", [](QWidget* o) { return new THardcopyDlg(emptyPreview(), o, pdfPrinter()); }, true, NoEnter},
        {"printing", [](QWidget* o) { return new TInfoWnd(o); }, false, NoEnter},
    };
    return windows;
}

} // namespace

// Every window the program can open, as assistive technology sees it: each control that can be
// pressed or toggled has a name and answers its action. The dialogs are found through the main
// window's factories, so a dialog added there is walked too.
class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    // Turned on once for the whole run, so accessible interfaces and events are live before any
    // window is walked.
    void initTestCase() { QAccessible::setActive(true); }

    // Two rows, because CanOpen is asked per row: a dialog the main window allows for only one
    // file type is walked in that row only.
    void everyWindowNamesItsControls_data()
    {
        QTest::addColumn<int>("fileType");
        QTest::newRow("profile") << int(ftProfile);
        QTest::newRow("batch file") << int(ftBatch);
    }
    void everyWindowNamesItsControls()
    {
        QFETCH(int, fileType);
        // Parameters is global, so each row sets it up from scratch before the window is built.
        if (fileType == ftBatch)
            Parameters.InitBatch();
        else {
            Parameters.InitProfile();
            Parameters.FillDefaultProfile();
        }
        // Handed to both install calls and kept alive until the function returns.
        WidgetUserInterface ui;
        auto frm = MainFrmFixture::makeWindow(false);
        InstallPreviewWindow(*frm, ui);
        InstallConfigDialogs(*frm, ui);
        // The cast assumes the panels are numbered 0 to PanelCount - 1; each opened panel's
        // controls become part of the main window's walk.
        for (int p = 0; p < TMainFrm::PanelCount; ++p)
            frm->OpenPanel(static_cast<TMainFrm::Panel>(p));
        frm->show();
        QVERIFY(QTest::qWaitForWindowExposed(frm.get()));
        // The accessibility walk needs only an exposed window. The Tab walk also needs the window
        // to be active, so if activation fails the Tab checks are skipped rather than failed.
        QStringList faults = AccessibilityFaults(frm.get(), QStringLiteral("main window"));
        QApplication::setActiveWindow(frm.get());
        if (QTest::qWaitForWindowActive(frm.get()))
            faults << TabFaults(frm.get(), QStringLiteral("main window"));
        int walked = 0;
        // Every ConfigDialog value from 0 to Count - 1 is tried by number, so a dialog installed
        // later is walked without changes here.
        for (int d = 0; d < int(TMainFrm::ConfigDialog::Count); ++d) {
            const auto which = static_cast<TMainFrm::ConfigDialog>(d);
            const TMainFrm::DialogFactory factory = frm->dialogFactory(which);
            // A dialog with no factory, or one CanOpen refuses for this file type, is skipped and
            // not counted in `walked`.
            if (!factory || !frm->CanOpen(which))
                continue;
            // The unique_ptr deletes the dialog at the end of each pass.
            std::unique_ptr<QDialog> dialog = factory(frm.get());
            QVERIFY(dialog);
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
            // A dialog without an object name is reported by its number, e.g. "7".
            const QString title = dialog->objectName().isEmpty() ? QString::number(d) : dialog->objectName();
            faults << AccessibilityFaults(dialog.get(), title);
            QApplication::setActiveWindow(dialog.get());
            if (QTest::qWaitForWindowActive(dialog.get())) {
                faults << TabFaults(dialog.get(), title);
                // Each page of a tab widget is made current and Tab-walked. A tab widget that
                // stays hidden, for example one on a page of another tab widget that is not
                // current, is skipped.
                for (QTabWidget* pages : dialog->findChildren<QTabWidget*>()) {
                    for (int i = 0; i < pages->count(); ++i) {
                        pages->setCurrentIndex(i);
                        if (pages->isVisible())
                            faults << TabFaults(dialog.get(), title + QStringLiteral(" page ") + pages->tabText(i));
                    }
                }
            }

            // A tab bar of its own (not a tab widget's) shows its pages by hand: each is walked.
            for (QTabBar* tabs : dialog->findChildren<QTabBar*>()) {
                // Tab bars that belong to a tab widget were handled above, and hidden ones cannot
                // be clicked by the user.
                if (qobject_cast<QTabWidget*>(tabs->parentWidget()) || !tabs->isVisible())
                    continue;
                for (int i = 0; i < tabs->count(); ++i) {
                    tabs->setCurrentIndex(i);
                    // The accessibility walk is repeated for each page, since a hand-switched page
                    // can show other controls. It keeps the bare title, so a fault already found
                    // merges in removeDuplicates.
                    faults << AccessibilityFaults(dialog.get(), title);
                    faults << TabFaults(dialog.get(), title + QStringLiteral(" page ") + tabs->tabText(i));
                }
            }
            dialog->hide();
            ++walked;
        }
        // Guards against the loop skipping every dialog, for example when no factories were
        // installed.
        QVERIFY(walked > 0);
        // The same controls are walked once per page, so the same fault can appear several times.
        faults.removeDuplicates();
        // The failure message is cut short; the whole list goes to the log.
        for (const QString& fault : std::as_const(faults))
            qWarning("%s", qPrintable(fault));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // The windows opened from within other windows (the preview, the scheduler, the log settings,
    // the destination and source dialogs): each names its controls, Tab reaches every control in
    // reading order, Esc closes it and Enter presses its default button.
    void everyOtherWindowNamesItsControls_data()
    {
        // The row's value is its index into otherWindows(), and its tag is the window's name.
        QTest::addColumn<int>("row");
        for (qsizetype i = 0; i < otherWindows().size(); ++i)
            QTest::newRow(otherWindows()[i].name) << int(i);
    }
    void everyOtherWindowNamesItsControls()
    {
        QFETCH(int, row);
        // A reference into the static table, so it stays valid for the whole test.
        const OtherWindow& which = otherWindows()[row];
        Parameters.InitProfile();
        Parameters.FillDefaultProfile();
        // On the stack: the dialog and any compare actions built as its children go with it when
        // the test returns.
        QWidget owner;
        QDialog* dlg = which.make(&owner);
        // Counts each finished() emission, so that Enter and Esc can each be shown to end the
        // dialog exactly once.
        QSignalSpy finished(dlg, &QDialog::finished);
        dlg->show();
        QApplication::setActiveWindow(dlg);
        // Unlike the main window test, activation is required here, because the keys below need an
        // active window.
        QVERIFY(QTest::qWaitForWindowActive(dlg));
        QStringList faults = AccessibilityFaults(dlg, QString::fromLatin1(which.name));
        // Taken right after activation, before TabFaults moves the focus, so Enter and Esc are
        // later pressed from where the window puts it on opening.
        QWidget* first = QApplication::focusWidget();
        faults << TabFaults(dlg, QString::fromLatin1(which.name));
        // Fails before the key checks, so a window with naming or Tab faults does not also report
        // key results.
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));

        // Enter and Esc from where the window puts the focus when it opens.
        if (first)
            first->setFocus(Qt::OtherFocusReason);
        // Enter must finish the dialog once with the row's result. The dialog is then shown and
        // activated again, so Esc has an open window to close.
        if (which.enter != NoEnter) {
            QTest::keyClick(TabWalk::keyTarget(dlg), Qt::Key_Return);
            QCOMPARE(finished.size(), 1);
            QCOMPARE(dlg->result(), which.enter);
            dlg->show();
            QApplication::setActiveWindow(dlg);
            QVERIFY(QTest::qWaitForWindowActive(dlg));
        }
        if (which.escapeCloses) {
            // Drops Enter's emission, so Esc must add exactly one.
            finished.clear();
            QTest::keyClick(TabWalk::keyTarget(dlg), Qt::Key_Escape);
            QCOMPARE(finished.size(), 1);
            // Any result but Accepted counts as closing, e.g. Rejected or a "No" result.
            QVERIFY(dlg->result() != QDialog::Accepted);
        }
    }
};

DORVAN_GUI_TEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"

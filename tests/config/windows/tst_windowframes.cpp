/*
 * Checks, under Qt Test, how the program's windows meet the window manager and the screen, using
 * two data-driven tests. Each data row supplies a Maker that builds one window with no owner, and
 * the test function owns it through a unique_ptr. fixedWindows checks that there is no maximise
 * button, that the least and greatest sizes are equal, that the frame fits the available screen
 * area, and that every visible button and line edit can be reached. sizeableWindows writes four
 * stored positions in the global Parameters before building each window, then waits for the frame
 * to fit on the screen. initTestCase must run first, so that every window is built from freshly
 * reset settings and parameters.
 */
#include "config/windows/BatchOptionsDlg.h"
#include "config/windows/BatchProfilesDlg.h"
#include "config/windows/DestinationDlg.h"
#include "config/windows/DiskDlg.h"
#include "config/windows/EmptyDirectoriesDlg.h"
#include "config/windows/EmptyFilesDlg.h"
#include "config/windows/ExpressSetupDlg.h"
#include "config/windows/ProgrammDlg.h"
#include "config/windows/SourceDlg.h"
#include "engine/windows/CheckDialog.h"
#include "engine/windows/CopyWindow.h"
#include "engine/windows/InterruptionDialog.h"
#include "engine/windows/KeyDlg.h"
#include "engine/windows/PasswordDialog.h"
#include "foundation/Parameters.h"
#include "foundation/windows/MessageForm.h"
#include "mainwindow/windows/AppsDlg.h"
#include "mainwindow/windows/FillDlg.h"
#include "mainwindow/windows/LogDlg.h"
#include "mainwindow/windows/MailCommWnd.h"
#include "mainwindow/windows/MainFrm.h"
#include "mainwindow/windows/MainFrmFixture.h"
#include "mainwindow/windows/NewDlg.h"
#include "mainwindow/windows/NoviceDlg.h"
#include "mainwindow/windows/ShortcutDlg.h"
#include "mainwindow/windows/SummaryWnd.h"
#include "mainwindow/windows/Timed2Dlg.h"
#include "mainwindow/windows/TimedDlg.h"
#include "mainwindow/windows/TopTwelveDlg.h"
#include "mainwindow/windows/ViewLogDlg.h"
#include "preview/windows/CurrentListDlg.h"
#include "preview/windows/FileNameInputDlg.h"
#include "preview/windows/InfoWnd.h"
#include "preview/windows/ListRemoveDlg.h"
#include "preview/windows/MultiRenameDlg.h"
#include "preview/windows/PreviewDlg.h"
#include "preview/windows/ShowLinkDlg.h"

#include "support/GuiTestMain.h"

#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QWindow>

#include <functional>
#include <memory>

// The windows of fixed size, as the window manager and the user meet them: none offers a
// maximise button or can be resized, each lies on its screen, and on a screen too small for it
// (run again at scale 2) every control can still be scrolled to and reached.
class TestWindowFrames : public QObject
{
    Q_OBJECT

    using Maker = std::function<QWidget*(QWidget* owner)>;

    // These actions are handed by address to the list-remove dialog. As members they outlive every
    // window built in a row, which is why that row's lambda captures this.
    QAction m_compareExternally{QStringLiteral("Compare externally")};
    QAction m_compareInternally{QStringLiteral("Compare internally")};

private slots:
    void initTestCase()
    {
        // Settings start empty and parameters are renewed once, before any row builds a window, so
        // no stored user state changes what the windows show.
        TestEnvironment::openEmptySettings();
        MainFrmFixture::newParameters();
        Parameters.Runs = 20;
    }

    void fixedWindows_data()
    {
        // The column holds a function rather than a window, so each window is only built inside
        // the test function, one fresh window per row.
        QTest::addColumn<Maker>("make");
        auto row = [](const char* name, Maker make) { QTest::newRow(name) << make; };
        row("main window", [](QWidget*) { return new TMainFrm; });
        row("message box", [](QWidget*) {
            // The message box comes from a factory call rather than a constructor, and it ignores
            // the owner argument.
            return MyCreateMessageDialog(QStringLiteral("Dorvan 7"), QStringLiteral("Save changes?"), mtConfirmation,
                                         MsgDlgButton(mbYes) | MsgDlgButton(mbNo) | MsgDlgButton(mbCancel));
        });
        row("new file", [](QWidget* o) { return new TNewDlg(o); });
        row("novice", [](QWidget* o) { return new TNoviceDlg(o); });
        row("timed", [](QWidget* o) { return new TTimedDlg(o); });
        row("timed 2", [](QWidget* o) { return new TTimed2Dlg(o); });
        row("summary", [](QWidget* o) { return new TSummaryDlg(o); });
        row("log", [](QWidget* o) { return new TLogDlg(o); });
        row("log viewer settings", [](QWidget* o) { return new TLogViewerDlg(o); });
        row("log mail", [](QWidget* o) { return new TLogEmailDlg(o); });
        row("fill", [](QWidget* o) { return new TFillDlg(o); });
        row("top 12", [](QWidget* o) { return new TTopTwelveDlg(o); });
        row("shortcut", [](QWidget* o) { return new TShortcutDlg(o); });
        row("applications", [](QWidget* o) { return new TAppsDlg(QString(), o); });
        row("source", [](QWidget* o) { return new TSourceDlg(o); });
        row("destination", [](QWidget* o) { return new TDestinationDlg(o); });
        row("disk", [](QWidget* o) { return new TDiskDlg(QStringLiteral("C:"), o); });
        row("program options", [](QWidget* o) { return new TProgrammDlg(o); });
        row("batch profiles", [](QWidget* o) { return new TBatchProfilesDlg(o); });
        row("batch options", [](QWidget* o) { return new TBatchOptionsDlg(o); });
        row("empty directories", [](QWidget* o) { return new TEmptyDirectoriesDlg(o); });
        row("empty files", [](QWidget* o) { return new TEmptyFilesDlg(o); });
        row("preview settings", [](QWidget* o) { return new TPreviewDlg(o); });
        row("file name input", [](QWidget* o) { return new TFileNameInputDlg(o); });
        row("show link", [](QWidget* o) { return new TShowLinkDlg(o); });
        row("current list", [](QWidget* o) { return new TCurrentListDlg(o); });
        // Only this row captures this, since the dialog needs the two member actions.
        row("list remove",
            [this](QWidget* o) { return new TListRemoveDlg(&m_compareExternally, &m_compareInternally, o); });
        row("print progress", [](QWidget* o) { return new TInfoWnd(o); });
        row("key", [](QWidget* o) { return new TKeyDlg(o); });
        row("login", [](QWidget* o) { return new TPasswordDlg(o); });
        row("interruption", [](QWidget* o) { return new TInterruptionDlg(o); });
        row("copy", [](QWidget* o) { return new TCopyWnd(o); });
        row("check", [](QWidget* o) {
            // The check dialog needs a filled request: a double-modification case that lists two
            // files, with default action 0.
            UserInterface::CheckRequest request;
            request.kind = UserInterface::CheckKind::DoubleModifications;
            request.info = QStringLiteral("Files were changed on both sides.");
            request.files = QStringList{QStringLiteral("C:\\a.txt"), QStringLiteral("C:\\b.txt")};
            request.defaultAction = 0;
            return new TCheckDlg(request, o);
        });
    }
    void fixedWindows()
    {
        QFETCH(Maker, make);
        // Building with no owner makes the window top-level, so w->window() is w itself, as the
        // control filter below expects.
        std::unique_ptr<QWidget> w(make(nullptr));
        // If a window kept delete-on-close and closed itself, Qt would delete it and then the
        // unique_ptr would delete it a second time.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));

        // The widget flags and the flags of the native QWindow are checked separately, because
        // either could still offer maximise.
        QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(w->windowHandle()->flags() & Qt::WindowMaximizeButtonHint));
        // A fixed size shows up as equal bounds. For example, setFixedSize(400, 300) makes both
        // the least and the greatest size 400x300.
        QCOMPARE(w->minimumSize(), w->maximumSize());
        QCOMPARE(w->windowHandle()->minimumSize(), w->windowHandle()->maximumSize());

        // The available geometry leaves out areas such as taskbars. frameGeometry includes the
        // window frame, so the decoration must fit too.
        const QRect area = w->screen()->availableGeometry();
        QVERIFY2(area.contains(w->frameGeometry()), qPrintable(QStringLiteral("%1x%2 on %3x%4")
                                                                   .arg(w->frameGeometry().width())
                                                                   .arg(w->frameGeometry().height())
                                                                   .arg(area.width())
                                                                   .arg(area.height())));

        // Every control lies inside the contents that the window scrolls, or inside the window
        // itself (the buttons that answer it, below the scrolled contents).
        auto* scroll = w->findChild<QScrollArea*>(QStringLiteral("FitScrollArea"));
        // findChildren searches recursively, so controls nested in layouts and in the scrolled
        // contents are all found.
        const QList<QWidget*> controls = w->findChildren<QWidget*>();
        for (QWidget* c : controls) {
            // Hidden controls, controls belonging to another top-level window, and anything that
            // is not a button or line edit are skipped.
            if (!c->isVisibleTo(w.get()) || c->window() != w.get() ||
                !(qobject_cast<QAbstractButton*>(c) || qobject_cast<QLineEdit*>(c)))
                continue;
            // A control inside the scroll area is measured against the scrolled contents widget,
            // which may be taller than its viewport. Any other control is measured against the
            // window.
            QWidget* within = scroll && scroll->widget()->isAncestorOf(c) ? scroll->widget() : w.get();
            // The control's whole rectangle must fit. For example, a control at y 500 with height
            // 25 reaches y 524, so it fails inside a window 520 pixels tall, whose last row is
            // 519.
            QVERIFY2(within->rect().contains(QRect(c->mapTo(within, QPoint(0, 0)), c->size())),
                     qPrintable(c->objectName() + QLatin1Char(' ') + c->metaObject()->className()));
        }
    }

    // The windows whose size is stored: shown at their stored size, which is larger than this
    // screen, or at their least size, they still lie wholly on it.
    void sizeableWindows_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<int>("stored"); // the stored outer width and height
        auto row = [](const char* name, Maker make, int stored) { QTest::newRow(name) << make << stored; };
        // Each window gets two rows, 0 and 4000, which makes eight rows in all.
        for (int stored : {0, 4000}) {
            const char* suffix = stored ? " stored larger than the screen" : " at its least size";
            row(
                qPrintable(QStringLiteral("express setup") + QLatin1String(suffix)),
                [](QWidget* o) { return new TExpressSetupDlg(o); }, stored);
            row(
                qPrintable(QStringLiteral("view log") + QLatin1String(suffix)),
                [](QWidget* o) { return new TViewLogDlg(o); }, stored);
            row(
                qPrintable(QStringLiteral("multi rename") + QLatin1String(suffix)),
                [](QWidget* o) { return new TMultiRenameDlg(o); }, stored);
            row(
                qPrintable(QStringLiteral("mail conversation") + QLatin1String(suffix)),
                [](QWidget* o) { return new TMailCommWnd(o); }, stored);
        }
    }
    void sizeableWindows()
    {
        QFETCH(Maker, make);
        QFETCH(int, stored);
        // All four positions are reset on every row, not just the one the window uses, so no row
        // depends on what an earlier row left behind.
        for (cWindowPos* pos : {&Parameters.ExpressSetupPos, &Parameters.ViewLogPos, &Parameters.MultiRenamePos,
                                &Parameters.MailCommPos}) {
            *pos = cWindowPos();
            // Right and Bottom carry the stored extent. A value of 4000 fits in qint16, whose
            // limit is 32767.
            pos->Right = pos->Bottom = qint16(stored);
        }
        // The window is built only after the positions are written, so whatever it reads from them
        // belongs to this row.
        std::unique_ptr<QWidget> w(make(nullptr));
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        const QRect area = w->screen()->availableGeometry();
        // QTRY_VERIFY2 polls until it times out, which gives a window time to settle if it moves
        // or resizes itself after being exposed.
        QTRY_VERIFY2(area.contains(w->frameGeometry()), qPrintable(QStringLiteral("%1x%2 on %3x%4")
                                                                       .arg(w->frameGeometry().width())
                                                                       .arg(w->frameGeometry().height())
                                                                       .arg(area.width())
                                                                       .arg(area.height())));
    }
};

DORVAN_GUI_TEST_MAIN(TestWindowFrames)
#include "tst_windowframes.moc"

#include "config/windows/BatchOptionsDlg.h"
#include "config/windows/BatchProfilesDlg.h"
#include "config/windows/DestinationDlg.h"
#include "config/windows/DiskDlg.h"
#include "config/windows/EmptyDirectoriesDlg.h"
#include "config/windows/EmptyFilesDlg.h"
#include "config/windows/ExpressSetupDlg.h"
#include "config/windows/OptionsDlg.h"
#include "config/windows/ProgrammDlg.h"
#include "config/windows/SourceDlg.h"
#include "engine/CheckDialogs.h"
#include "engine/windows/CheckDialog.h"
#include "engine/windows/CopyWindow.h"
#include "foundation/Parameters.h"
#include "foundation/windows/MessageForm.h"
#include "foundation/windows/TextFitting.h"
#include "foundation/windows/WindowPlacement.h"
#include "mainwindow/windows/LogDlg.h"
#include "mainwindow/windows/MainFrm.h"
#include "mainwindow/windows/MainFrmFixture.h"
#include "mainwindow/windows/NewDlg.h"
#include "mainwindow/windows/RunEventWnd.h"
#include "mainwindow/windows/SchedulerDlg.h"
#include "mainwindow/windows/ShortcutDlg.h"
#include "mainwindow/windows/SummaryWnd.h"
#include "mainwindow/windows/Timed2Dlg.h"
#include "mainwindow/windows/TimedDlg.h"
#include "mainwindow/windows/TopTwelveDlg.h"
#include "mainwindow/windows/ViewLogDlg.h"
#include "preview/windows/CompareNamesDlg.h"
#include "preview/windows/InfoWnd.h"
#include "preview/windows/PreviewDlg.h"
#include "preview/windows/ShowLinkDlg.h"

#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>

// The windows on a screen of 1280 x 1024 pixels, run at scale 1 and at scale 2 (640 x 512
// device-independent pixels): each opens within the screen's work area, can be made no larger
// than it fits there, and shows every control whole and within reach: nothing cut, nothing
// covering another, nothing that needs sideways scrolling. Each test runs with the platform's
// font and with a 12 point one, which a desktop theme (qt6ct's default) may give.
class TestSmallScreen : public QObject
{
    Q_OBJECT

    using Maker = std::function<QWidget*(QWidget* owner)>;

    std::unique_ptr<TMainFrm> m_main;
    QFont m_platformFont;

    static QString describe(const QWidget* w)
    {
        return QStringLiteral("%1 (%2) at %3,%4 %5x%6")
            .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()))
            .arg(w->x())
            .arg(w->y())
            .arg(w->width())
            .arg(w->height());
    }

    static bool isControl(const QWidget* w)
    {
        if (const auto* label = qobject_cast<const QLabel*>(w))
            return !label->text().isEmpty();
        return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
               qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
    }

    // The window's frame and least size against the work area, and each control of the window.
    // Contents that do not fit scroll up and down only, unless `sideways` allows scrolling both ways.
    static void checkWindow(QWidget* w, bool sideways = false)
    {
        const QRect area = w->screen()->availableGeometry();
        QTRY_VERIFY2(area.contains(w->frameGeometry()), qPrintable(QStringLiteral("frame %1,%2 %3x%4 on %5x%6")
                                                                       .arg(w->frameGeometry().x())
                                                                       .arg(w->frameGeometry().y())
                                                                       .arg(w->frameGeometry().width())
                                                                       .arg(w->frameGeometry().height())
                                                                       .arg(area.width())
                                                                       .arg(area.height())));
        const QMargins frame = WindowFrameMargins(w);
        const QSize least = w->minimumSize().grownBy(frame);
        QVERIFY2(least.width() <= area.width() && least.height() <= area.height(),
                 qPrintable(QStringLiteral("least size %1x%2").arg(least.width()).arg(least.height())));

        for (const QScrollArea* scroll : w->findChildren<QScrollArea*>()) {
            if (!sideways && scroll->isVisibleTo(w))
                QVERIFY2(scroll->horizontalScrollBar()->maximum() == 0,
                         qPrintable(scroll->objectName() + QStringLiteral(" scrolls sideways")));
        }

        const QList<QWidget*> all = w->findChildren<QWidget*>();
        QList<QWidget*> controls;
        for (QWidget* c : all) {
            if (c->window() != w || !c->isVisibleTo(w) || !isControl(c))
                continue;
            // Controls that are parts of another (a combo box's edit, a tab bar's scroll buttons).
            if (c->parentWidget() &&
                (qobject_cast<QComboBox*>(c->parentWidget()) || qobject_cast<QAbstractSpinBox*>(c->parentWidget()) ||
                 qobject_cast<QTabBar*>(c->parentWidget())))
                continue;
            controls << c;
        }
        for (QWidget* c : std::as_const(controls)) {
            // Within the window, or within the contents of a scroll area in it.
            QWidget* within = w;
            for (QWidget* p = c->parentWidget(); p && p != w; p = p->parentWidget()) {
                if (auto* scroll =
                        qobject_cast<QScrollArea*>(p->parentWidget() ? p->parentWidget()->parentWidget() : nullptr);
                    scroll && scroll->widget() == p) {
                    within = p;
                    break;
                }
            }
            QVERIFY2(within->rect().contains(QRect(c->mapTo(within, QPoint(0, 0)), c->size())),
                     qPrintable(describe(c) + QStringLiteral(" lies outside")));
            // Whole: a text that needs more room than it has is cut.
            int needs = 0;
            if (const auto* label = qobject_cast<const QLabel*>(c); label && !label->wordWrap())
                needs = label->minimumSizeHint().width();
            if (const auto* button = qobject_cast<const QAbstractButton*>(c); button && !button->text().isEmpty())
                needs = button->fontMetrics().horizontalAdvance(QString(button->text()).remove(QLatin1Char('&'))) +
                        (button->icon().isNull() ? 0 : button->iconSize().width());
            QVERIFY2(c->width() >= needs, qPrintable(describe(c) + QStringLiteral(" needs %1").arg(needs)));
            // A text that wraps has the height its lines need at its width.
            if (const auto* label = qobject_cast<const QLabel*>(c); label && label->wordWrap()) {
                const int high = label->heightForWidth(c->width());
                QVERIFY2(c->height() >= high, qPrintable(describe(c) + QStringLiteral(" needs %1 high").arg(high)));
            }
        }
        // Nothing covers another control beside it.
        for (int i = 0; i < controls.size(); ++i) {
            for (int j = i + 1; j < controls.size(); ++j) {
                QWidget* a = controls[i];
                QWidget* b = controls[j];
                // A label that lets the mouse through is drawn over another on purpose (a part of
                // a text in another colour).
                if (a->parentWidget() != b->parentWidget() || a->testAttribute(Qt::WA_TransparentForMouseEvents) ||
                    b->testAttribute(Qt::WA_TransparentForMouseEvents))
                    continue;
                QVERIFY2(!a->geometry().intersects(b->geometry()),
                         qPrintable(describe(a) + QStringLiteral(" covers ") + describe(b)));
            }
        }
    }

private slots:
    void initTestCase_data()
    {
        QTest::addColumn<int>("points"); // the application font's size; 0 for the platform's
        QTest::newRow("platform font") << 0;
        QTest::newRow("12 pt font") << 12;
    }
    void initTestCase()
    {
        m_platformFont = QApplication::font();
        TestEnvironment::openEmptySettings();
        MainFrmFixture::newParameters();
        m_main = std::make_unique<TMainFrm>();
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    }

    void init()
    {
        QFETCH_GLOBAL(int, points);
        QFont font = m_platformFont;
        if (points)
            font.setPointSize(points);
        QApplication::setFont(font);
    }

    void dialogs_data()
    {
        QTest::addColumn<Maker>("make");
        auto row = [](const char* name, Maker make) { QTest::newRow(name) << make; };
        row("scheduler", [](QWidget* o) { return new TSchedulerDlg(o); });
        row("view log", [](QWidget* o) { return new TViewLogDlg(o); });
        row("express setup", [](QWidget* o) { return new TExpressSetupDlg(o); });
        row("preview settings", [](QWidget* o) { return new TPreviewDlg(o); });
        row("log settings", [](QWidget* o) { return new TLogDlg(o); });
        row("top 12", [](QWidget* o) { return new TTopTwelveDlg(o); });
        row("program options", [](QWidget* o) { return new TProgrammDlg(o); });
        row("create shortcut", [](QWidget* o) { return new TShortcutDlg(o); });
        row("log viewer settings", [](QWidget* o) { return new TLogViewerDlg(o); });
        row("log mail", [](QWidget* o) { return new TLogEmailDlg(o); });
        row("new file", [](QWidget* o) { return new TNewDlg(o); });
        row("summary", [](QWidget* o) { return new TSummaryDlg(o); });
        row("source", [](QWidget* o) { return new TSourceDlg(o); });
        row("destination", [](QWidget* o) { return new TDestinationDlg(o); });
        row("batch profiles", [](QWidget* o) { return new TBatchProfilesDlg(o); });
        // The questions of a run after its scan, with a list of files as long as they may be.
        auto check = [](UserInterface::CheckKind kind, const QString& info) {
            return [kind, info](QWidget* o) {
                UserInterface::CheckRequest request;
                request.kind = kind;
                request.info = info;
                for (int i = 0; i < 40; ++i)
                    request.files << QStringLiteral("\\Projects\\Reports %1\\Quarterly figures.xlsx").arg(i);
                request.showPreview = true;
                request.defaultAction = kind == UserInterface::CheckKind::PathTooLong ? -1 : 0;
                return new TCheckDlg(request, o);
            };
        };
        row("size differences", check(UserInterface::CheckKind::SizeDifferences, SizeDifferencesInfo(Parameters)));
        row("double modifications",
            check(UserInterface::CheckKind::DoubleModifications, DoubleModificationsInfo(Parameters)));
        row("path too long", check(UserInterface::CheckKind::PathTooLong, PathTooLongInfo()));
        row("timed box", [](QWidget*) {
            auto* dlg = new TTimedDlg;
            dlg->Line1Lbl->setText(QStringLiteral("Error sending log to ..."));
            SetFittedCaption(dlg->Line2Lbl, QStringLiteral("backup-reports@example.org; operations-team@example.org; "
                                                           "night-shift@example.org"));
            dlg->Line3Lbl->setText(QStringLiteral(
                "The mail server refused the recipient: 550 5.1.1 the mailbox is unavailable, or the address "
                "is not one that this server accepts mail for from unauthenticated senders."));
            return dlg;
        });
        row("timed box of the program block", [](QWidget*) {
            auto* dlg = new TTimed2Dlg;
            dlg->Line1Lbl->setText(QStringLiteral("Error in main block:"));
            dlg->Line2Lbl->setText(QStringLiteral(
                "The settings file /home/user/.config/Dorvan 7/Dorvan 7.ini cannot be read: Permission denied. "
                "Check its owner and rights, then start the program again."));
            return dlg;
        });
        row("message box", [](QWidget*) {
            return MyCreateMessageDialog(
                QStringLiteral("Daily backup.dvp - Dorvan 7"),
                QStringLiteral("The destination directory does not exist:\r\n\r\n/media/backup/Daily backup/"
                               "Projects/Reports/Quarterly figures\r\n\r\nShall it be created, together with "
                               "every directory above it that is missing as well?"),
                mtConfirmation,
                MsgDlgButton(mbYes) | MsgDlgButton(mbNo) | MsgDlgButton(mbYesToAll) | MsgDlgButton(mbNoToAll) |
                    MsgDlgButton(mbCancel) | MsgDlgButton(mbHelp));
        });
        row("run event window", [](QWidget*) { return new TRunEventWnd; });
        row("copy window", [](QWidget* o) {
            auto* wnd = new TCopyWnd(o);
            UserInterface::PairTexts pair{QStringLiteral("/home/user/Projects/Reports/Quarterly figures/"),
                                          QStringLiteral("Quarterly figures of the northern region.xlsx"),
                                          QStringLiteral("1,234,567,890"),
                                          QStringLiteral("12/14/2026"),
                                          QStringLiteral("11:58:03 PM"),
                                          QStringLiteral("/media/backup/Daily backup/Projects/Reports/"),
                                          QString(),
                                          QStringLiteral("987,654,321"),
                                          QStringLiteral("12/13/2026"),
                                          QStringLiteral("10:02:41 AM")};
            wnd->SetPair(pair);
            wnd->RedLbl->setText(QStringLiteral("Verifying error"));
            return wnd;
        });
        row("disk", [](QWidget* o) { return new TDiskDlg(QStringLiteral("S:"), o); });
        row("empty directories", [](QWidget* o) {
            auto* dlg = new TEmptyDirectoriesDlg(o);
            dlg->DirectoryLbl->setText(QStringLiteral("\\Data\\"));
            return dlg;
        });
        row("empty files", [](QWidget* o) { return new TEmptyFilesDlg(o); });
        row("file type question", [](QWidget* o) { return new TShowLinkDlg(o); });
        row("file type", [](QWidget* o) {
            auto* dlg = new TShowLinkDlg(o);
            dlg->InfoOnly = true;
            return dlg;
        });
        row("compare names", [](QWidget* o) {
            auto* dlg = new TCompareNamesDlg(o);
            dlg->Type1Lbl->setText(QStringLiteral("Source directory:"));
            dlg->Name1Lbl->setText(QStringLiteral("\\Projects\\2023\\Report\\"));
            dlg->Type2Lbl->setText(QStringLiteral("Destination directory:"));
            dlg->Name2Lbl->setText(QStringLiteral("\\Projects\\2024\\Report\\"));
            dlg->ShowDiff = false;
            dlg->n3 = 1234;
            dlg->n4 = 1234;
            return dlg;
        });
        row("print progress", [](QWidget* o) {
            Parameters.ShowExtra = true;
            auto* dlg = new TInfoWnd(o);
            dlg->TextLbl->setText(QStringLiteral("Printing preview on Laser printer of the second floor"));
            dlg->ExtraLbl->setText(QStringLiteral("Page 1"));
            return dlg;
        });
    }
    void dialogs()
    {
        QFETCH(Maker, make);
        std::unique_ptr<QWidget> w(make(m_main.get()));
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        checkWindow(w.get());
    }

    // The file type dialog for information only: without the question it is lower, with OK and
    // Open on one row.
    void fileTypeWithoutTheQuestion()
    {
        TShowLinkDlg question(m_main.get());
        question.show();
        QVERIFY(QTest::qWaitForWindowExposed(&question));
        TShowLinkDlg info(m_main.get());
        info.InfoOnly = true;
        info.show();
        QVERIFY(QTest::qWaitForWindowExposed(&info));
        QVERIFY(!info.QuestionLbl->isVisible() && !info.NoBtn->isVisible());
        QCOMPARE(info.OKBtn->y(), info.OpenBtn->y());
        QCOMPARE(info.width(), question.width());
        QVERIFY2(info.height() <= question.height() - info.QuestionLbl->height(),
                 qPrintable(QStringLiteral("%1 against %2").arg(info.height()).arg(question.height())));
        checkWindow(&info);
    }

    // Options, on each of its pages and tabs: the window lies on the screen with its buttons, and
    // a page wider or higher than the room left scrolls (the widest tabs sideways at scale 2).
    void options()
    {
        TOptionsDlg dlg(m_main.get());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        for (int page = 0; page < dlg.SelectLst->count(); ++page) {
            dlg.SelectLst->setCurrentRow(page);
            const int tabs = page == 0 ? dlg.PageControl->count() : 1;
            for (int tab = 0; tab < tabs; ++tab) {
                if (page == 0)
                    dlg.PageControl->setCurrentIndex(tab);
                QTest::qWait(0);
                checkWindow(&dlg, true);
                if (QTest::currentTestFailed())
                    qWarning("on page %d, tab %d", page, tab);
            }
        }
    }

    // The batch file's options, on each of their tabs.
    void batchOptionsTabs()
    {
        TBatchOptionsDlg dlg(m_main.get());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        for (int tab = 0; tab < dlg.PageControl->count(); ++tab) {
            dlg.PageControl->setCurrentIndex(tab);
            QTest::qWait(0);
            checkWindow(&dlg);
            if (QTest::currentTestFailed())
                qWarning("on tab %d", tab);
        }
    }

    // The source dialog's second page, its file lists.
    void sourceFilesPage()
    {
        TSourceDlg dlg(m_main.get());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.Notebook->setCurrentIndex(1);
        QTest::qWait(0);
        QVERIFY(dlg.CompareFilesLst->isVisibleTo(&dlg));
        checkWindow(&dlg);
        // Lists side by side line up, however their captions wrap.
        const QListWidget* lists[] = {dlg.CompareFilesLst, dlg.EnforceFilesLst, dlg.DeleteFilesLst,
                                      dlg.ExcludeFilesLst};
        for (const QListWidget* a : lists) {
            for (const QListWidget* b : lists) {
                const int ya = a->mapTo(&dlg, QPoint(0, 0)).y();
                const int yb = b->mapTo(&dlg, QPoint(0, 0)).y();
                if (qAbs(ya - yb) < a->height() / 2)
                    QCOMPARE(ya, yb);
            }
        }
    }

    // The main window's Open command: its file dialog, as the user meets it.
    void openFileDialog()
    {
        bool seen = false;
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            seen = true;
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            checkWindow(dialog);
            dialog->reject();
        });
        QTimer::singleShot(5000, this, [] {
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
        m_main->OpenItmClick();
        QVERIFY(seen);
    }

    // The main window with its tallest panel open, at a stored place below and right of the
    // screen's edge: it is brought back onto the screen, and its content scrolls where the
    // screen is too low for it.
    void mainWindowAtAStoredPlace()
    {
        Parameters.Programm.pShowTop12 = true;
        Parameters.Programm.pShowInfo = true;
        const QRect area = m_main->screen()->availableGeometry();
        cWindowPos stored;
        stored.Left = qint16(area.right() - 40);
        stored.Top = qint16(area.bottom() - 30);
        stored.Placed = true;
        TMainFrm frm;
        PlaceWindow(&frm, stored, false);
        frm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        checkWindow(&frm);
        Parameters.Programm.pShowTop12 = false;
        Parameters.Programm.pShowInfo = false;
    }
};

// The screen is 1280 x 1024 pixels; QT_SCALE_FACTOR, where set, divides it.
int main(int argc, char** argv)
{
    TestEnvironment::setUp();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" DORVAN_TEST_DATA "/screen-1280x1024.json");
    QApplication app(argc, argv);
    TestSmallScreen tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_smallscreen.moc"

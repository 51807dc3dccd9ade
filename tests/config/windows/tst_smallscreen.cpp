#include "config/windows/BatchOptionsDlg.h"
#include "config/windows/DestinationDlg.h"
#include "config/windows/OptionsDlg.h"
#include "config/windows/SourceDlg.h"
#include "foundation/Parameters.h"
#include "foundation/windows/MessageForm.h"
#include "foundation/windows/TextFitting.h"
#include "foundation/windows/WindowPlacement.h"
#include "mainwindow/windows/MainFrm.h"
#include "mainwindow/windows/MainFrmFixture.h"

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

    // A message box with the most buttons a box offers and a long text: its rows of buttons
    // and its text fit the screen. (Every window and box the program lists is walked by the
    // test of every window.)
    void messageBoxWithEveryButton()
    {
        std::unique_ptr<QWidget> w(MyCreateMessageDialog(
            QStringLiteral("Daily backup.dvp - Dorvan 7"),
            QStringLiteral("The destination directory does not exist:\r\n\r\n/media/backup/Daily backup/"
                           "Projects/Reports/Quarterly figures\r\n\r\nShall it be created, together with "
                           "every directory above it that is missing as well?"),
            mtConfirmation,
            MsgDlgButton(mbYes) | MsgDlgButton(mbNo) | MsgDlgButton(mbYesToAll) | MsgDlgButton(mbNoToAll) |
                MsgDlgButton(mbCancel) | MsgDlgButton(mbHelp)));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        checkWindow(w.get());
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

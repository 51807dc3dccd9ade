#include "engine/Candidates.h"
#include "foundation/Parameters.h"
#include "foundation/windows/ReadableColour.h"
#include "preview/windows/ListDlg.h"
#include "preview/windows/PreviewListBox.h"

#include "support/AccessibilityWalk.h"
#include "support/GuiTestMain.h"
#include "support/PreviewRun.h"
#include "support/ScriptedUi.h"
#include "support/TextsFit.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

// The preview window driven offscreen: keys and pointer select rows and change categories, the
// commands follow the selection analysis, the buttons sort, filter and fold, and the window
// closes with the results the run reads.

namespace {

using PreviewRun::side;

cCandidate* add(int dir, const QString& key, qint64 src, qint64 dest, quint16 flags)
{
    const qsizetype dot = key.lastIndexOf(QLatin1Char('.'));
    return Candidates.Emplace(dir, key.left(dot), key.mid(dot), side(src), side(dest), flags);
}

// A run's lists as the preview gets them. Rows (grouped by path, all open):
// 0 [\a\], 1 x1 (source only), 2 x2 (both), 3 [\a\sub\], 4 y1 (destination only), 5 y2 (both),
// 6 [\b\], 7 z1 (destination only), 8 z2 (source only).
void setUpRun()
{
    cParameters& p = PreviewRun::reset();
    p.SrcFree = 50 * 1048576LL;
    p.DestFree = 1048576;
    p.ThisOneLineFiles = false;
    PreviewRun::addDirectories({"\\a\\", "\\a\\sub\\", "\\b\\"});
    Candidates.Clear();
    Folders.Clear();
    add(0, QStringLiteral("x1.txt"), 10, -1, cfForward | cfContents);
    add(0, QStringLiteral("x2.txt"), 20, 20, cfSkip | cfSizeDifference);
    add(1, QStringLiteral("y1.txt"), -1, 30, cfDelete | cfDoubleModification);
    add(1, QStringLiteral("y2.txt"), 40, 5, cfForward | cfContents | cfPathTooLong);
    add(2, QStringLiteral("z1.txt"), -1, 50, cfBackward | cfContents | cfDifferentProperties);
    add(2, QStringLiteral("z2.txt"), 60, -1, cfSkip);
    SortCandidates();
    MakeFolders();
    CalculateFolders();
}

// A point on a row of the list: `x` from the left, or the middle of the name column.
QPoint at(TListDlg& dlg, int row, int x = 60)
{
    const QRect r = dlg.List->ItemRect(row);
    return QPoint(x, r.center().y());
}

// The highest contrast any pixel of `image` inside `area` has with `background`: text drawn there
// reaches its own colour in the cores of its strokes.
double strongestContrast(const QImage& image, const QRect& area, const QColor& background)
{
    double best = 1.0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            best = std::max(best, ContrastRatio(image.pixelColor(x, y), background));
    return best;
}

QPalette darkPalette()
{
    QPalette dark(Qt::white, QColor(53, 53, 53), QColor(80, 80, 80), Qt::black, QColor(40, 40, 40), Qt::white,
                  QColor(25, 25, 25));
    dark.setColor(QPalette::AlternateBase, QColor(45, 45, 45));
    dark.setColor(QPalette::Button, QColor(53, 53, 53));
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(127, 127, 127));
    return dark;
}

quint16 category(int pair)
{
    return Candidates[pair]->Flags & cfCategory;
}

} // namespace

class TestListDlg : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedUi> m_ui;

    std::unique_ptr<TListDlg> shown()
    {
        auto dlg = std::make_unique<TListDlg>();
        dlg->show();
        dlg->activateWindow();
        if (!QTest::qWaitForWindowActive(dlg.get()))
            qWarning("window not active");
        dlg->List->setFocus();
        return dlg;
    }

private slots:
    void init()
    {
        m_ui = std::make_unique<ScriptedUi>();
        setUpRun();
    }
    void cleanup()
    {
        m_ui.reset();
        Folders.Clear();
        Candidates.Clear();
    }

    // The window is made from the run's fields: caption, tool bar states, rows and counts; the
    // commands that need a selection start disabled.
    void creation()
    {
        Parameters.ThisForwardFilter = true;
        Parameters.ThisReverseOrder = true;
        TListDlg dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Preview - Job.dvp - Dorvan 7"));
        QVERIFY(dlg.Sort1Btn->isChecked());
        QVERIFY(dlg.Lines2Btn->isChecked());
        QVERIFY(dlg.ReverseBtn->isChecked());
        QVERIFY(dlg.FiltersB1Btn->isChecked());
        QVERIFY(!dlg.FiltersB2Btn->isChecked());
        QCOMPARE(dlg.Model.Count(), 5); // three folders, the two forward pairs
        for (QToolButton* b : {dlg.ForwardBtn, dlg.SkipBtn, dlg.DeleteBtn, dlg.BackwardBtn, dlg.OpenBtn})
            QVERIFY(!b->isEnabled());
        QVERIFY(dlg.OkBtn->isEnabled());
        QCOMPARE(dlg.ForwardTotalLbl->text(), QStringLiteral("2"));
        QCOMPARE(dlg.OkBtn->text(), QStringLiteral("&OK"));
        QCOMPARE(dlg.PrintBtn->text(), QStringLiteral("&Print ..."));
        QVERIFY(dlg.minimumWidth() >= 1024);
        QCOMPARE(Parameters.DestString, FormatNumber(1.0 - 35.0 / 1048576.0, 3) + QStringLiteral(" MB remain"));
        // Tool tips only when the program options ask for them.
        QVERIFY(dlg.List->toolTip().isEmpty());
        Parameters.Programm.pTooltips = true;
        TListDlg withHints;
        QCOMPARE(withHints.List->toolTip(), QStringLiteral("Right-click for commands"));
        QCOMPARE(withHints.Sort5Btn->toolTip(), QStringLiteral("Sort by date/time"));
    }

    // Clicks, Ctrl-clicks and the arrow keys select rows; every change is analysed and the
    // commands follow; Ctrl+A and Ctrl+Shift+A select and deselect everything.
    void keysAndMouseSelect()
    {
        auto dlg = shown();
        QTest::mouseClick(dlg->List->viewport(), Qt::LeftButton, {}, at(*dlg, 1));
        QCOMPARE(dlg->Model.SelCount(), 1);
        QVERIFY(dlg->Model.Selected(1));
        QCOMPARE(int(dlg->Selection.SelectionState), 0x0011);
        QVERIFY(dlg->ForwardBtn->isEnabled());
        QVERIFY(dlg->OpenThisItm->isEnabled());
        QVERIFY(dlg->OpenSubsItm->isEnabled());
        QVERIFY(dlg->findChild<QAction*>(QStringLiteral("Rename1Itm"))->isEnabled());
        QVERIFY(!dlg->findChild<QAction*>(QStringLiteral("Rename2Itm"))->isEnabled());
        QVERIFY(dlg->OpenBtn->isEnabled());

        QTest::mouseClick(dlg->List->viewport(), Qt::LeftButton, Qt::ControlModifier, at(*dlg, 4));
        QCOMPARE(dlg->Model.SelCount(), 2);
        QCOMPARE(int(dlg->Selection.SelectionState), 0x0096);

        QTest::keyClick(dlg->List, Qt::Key_Down);
        QCOMPARE(dlg->Model.SelCount(), 1);
        QVERIFY(dlg->Model.Selected(5));
        QCOMPARE(int(dlg->Selection.SelectionState), 0x0009);
        QTest::keyClick(dlg->List, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(dlg->Model.SelCount(), 2);
        QVERIFY(dlg->Model.Selected(6));
        QCOMPARE(int(dlg->Selection.SelectionState), 0);

        QTest::keyClick(dlg->List, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(dlg->Model.SelCount(), dlg->Model.Count());
        QVERIFY(dlg->ForwardBtn->isEnabled());
        QTest::keyClick(dlg->List, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(dlg->Model.SelCount(), 0);
        QVERIFY(!dlg->ForwardBtn->isEnabled());
        QVERIFY(!dlg->OpenThisItm->isEnabled());
        QVERIFY(dlg->OpenAllItm->isEnabled());
    }

    // Ins, Del and their Shift forms set the category of the selected rows (the menu items'
    // shortcuts), with the refusals for a missing side; the counts follow.
    void categoryKeys_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<int>("pair");
        QTest::addColumn<int>("expected");
        QTest::newRow("Ins: skip") << 5 << int(Qt::Key_Insert) << false << 3 << int(cfSkip);
        QTest::newRow("Del: delete") << 5 << int(Qt::Key_Delete) << false << 3 << int(cfDelete);
        QTest::newRow("Shift+Del: backward") << 5 << int(Qt::Key_Delete) << true << 3 << int(cfBackward);
        QTest::newRow("Shift+Ins on a destination-only pair: refused")
            << 4 << int(Qt::Key_Insert) << true << 2 << int(cfDelete);
        QTest::newRow("Shift+Del on a source-only pair: refused")
            << 1 << int(Qt::Key_Delete) << true << 0 << int(cfForward);
    }
    void categoryKeys()
    {
        QFETCH(int, row);
        QFETCH(int, key);
        QFETCH(bool, shift);
        QFETCH(int, pair);
        QFETCH(int, expected);
        auto dlg = shown();
        QTest::mouseClick(dlg->List->viewport(), Qt::LeftButton, {}, at(*dlg, row));
        QTest::keyClick(dlg->List, Qt::Key(key), shift ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(int(category(pair)), expected);
        QCOMPARE(dlg->ForwardTotalLbl->text(), QString::number(Parameters.ForwardCount));
    }

    // The buttons act on every selected row: a selected folder changes all its pairs.
    void categoryButtonOnAFolder()
    {
        auto dlg = shown();
        QTest::mouseClick(dlg->List->viewport(), Qt::LeftButton, {}, at(*dlg, 6));
        QTest::mouseClick(dlg->SkipBtn, Qt::LeftButton);
        QCOMPARE(int(category(4)), int(cfSkip));
        QCOMPARE(int(category(5)), int(cfSkip));
        QCOMPARE(Folders[2]->SkipCount, 2);
    }

    // A click on the folder strip opens or closes a folder, on a pair's strip or arrow it
    // advances the category; elsewhere it only selects; a double click advances too.
    void pointerCommands()
    {
        auto dlg = shown();
        QCOMPARE(dlg->Model.Count(), 9);
        QTest::mouseClick(dlg->List->viewport(), Qt::LeftButton, {}, at(*dlg, 3, 5));
        QCOMPARE(dlg->Model.Count(), 7);
        QVERIFY(!Folders[1]->Open);
        QTest::mouseClick(dlg->List->viewport(), Qt::LeftButton, {}, at(*dlg, 3, 5));
        QCOMPARE(dlg->Model.Count(), 9);

        QTest::mouseClick(dlg->List->viewport(), Qt::LeftButton, {}, at(*dlg, 5, 5));
        QCOMPARE(int(category(3)), int(cfSkip));
        const int arrow = dlg->Drawing.ArrowColumn(dlg->List->viewport()->width());
        QTest::mouseClick(dlg->List->viewport(), Qt::LeftButton, {}, at(*dlg, 5, arrow + 10));
        QCOMPARE(int(category(3)), int(cfDelete));
        QTest::mouseClick(dlg->List->viewport(), Qt::LeftButton, {}, at(*dlg, 5, arrow - 3));
        QCOMPARE(int(category(3)), int(cfDelete));
        QVERIFY(dlg->Model.Selected(5));
        QCOMPARE(Parameters.DeleteCount, 2);
        // A double click on a destination-only pair advances it from backward to skip.
        QTest::mouseClick(dlg->List->viewport(), Qt::LeftButton, {}, at(*dlg, 7));
        QCOMPARE(int(category(4)), int(cfBackward));
        QTest::mouseDClick(dlg->List->viewport(), Qt::LeftButton, {}, at(*dlg, 7));
        QCOMPARE(int(category(4)), int(cfSkip));
    }

    // Right-click: an unselected row is selected alone, a selected one keeps the selection, and
    // below the last row everything is deselected and the second menu pops up.
    void rightClick()
    {
        auto dlg = shown();
        QTest::mouseClick(dlg->List->viewport(), Qt::LeftButton, {}, at(*dlg, 1));
        QTest::mouseClick(dlg->List->viewport(), Qt::LeftButton, Qt::ControlModifier, at(*dlg, 2));
        QTest::mouseClick(dlg->List->viewport(), Qt::RightButton, {}, at(*dlg, 2));
        QCOMPARE(dlg->Model.SelCount(), 2);
        QTRY_VERIFY(dlg->List1Pop->isVisible());
        dlg->List1Pop->close();
        QTest::mouseClick(dlg->List->viewport(), Qt::RightButton, {}, at(*dlg, 5));
        QCOMPARE(dlg->Model.SelCount(), 1);
        QVERIFY(dlg->Model.Selected(5));
        QCOMPARE(int(dlg->Selection.SelectionState), 0x0009);
        QTRY_VERIFY(dlg->List1Pop->isVisible());
        dlg->List1Pop->close();
        const QRect last = dlg->List->ItemRect(8);
        QTest::mouseClick(dlg->List->viewport(), Qt::RightButton, {}, QPoint(60, last.bottom() + 20));
        QCOMPARE(dlg->Model.SelCount(), 0);
        QTRY_VERIFY(dlg->List2Pop->isVisible());
        dlg->List2Pop->close();
    }

    // Assistive technology sees the drawn rows as a list: one item per row reading what the row
    // shows, the selection, and the current row following the keys (with a focus event for a
    // screen reader to speak). The context-menu key and Shift+F10 open the row menu, and nothing
    // in the window lacks a name. (Offscreen no assistive technology listens, so the focus
    // events themselves cannot be seen here; the list's focus child is what they announce.)
    void rowsAsAssistiveTechnologySeesThem()
    {
        auto dlg = shown();
        QAccessible::setActive(true);
        const QStringList faults = AccessibilityFaults(dlg.get(), QStringLiteral("preview"));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));

        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(dlg->List);
        QCOMPARE(list->role(), QAccessible::List);
        QVERIFY(list->state().multiSelectable);
        QCOMPARE(list->childCount(), dlg->Model.Count());
        const QString folder = list->child(0)->text(QAccessible::Name);
        QVERIFY2(folder.startsWith(Folders[0]->Title) && folder.contains(QStringLiteral("Forward 1")),
                 qPrintable(folder));
        // x1 exists on the source side only; y2 on both, forward, with its path too long.
        const QString x1 = list->child(1)->text(QAccessible::Name);
        QVERIFY2(x1.contains(QStringLiteral("x1.txt, ") + FormatNumber(10.0)) &&
                     x1.contains(QStringLiteral("; Forward")),
                 qPrintable(x1));
        const QString y2 = list->child(5)->text(QAccessible::Name);
        QVERIFY2(y2.count(QStringLiteral("y2.txt")) == 2 && y2.contains(QStringLiteral("; Forward; ")) &&
                     y2.endsWith(QStringLiteral("path too long")),
                 qPrintable(y2));
        QCOMPARE(list->child(0)->role(), QAccessible::ListItem);
        QVERIFY(list->child(8)->rect().isValid());

        const auto currentRow = [&] { return list->indexOfChild(list->focusChild()); };
        QTest::keyClick(dlg->List, Qt::Key_Down);
        QCOMPARE(currentRow(), 0);
        QTest::keyClick(dlg->List, Qt::Key_Down);
        QCOMPARE(currentRow(), 1);
        QTest::keyClick(dlg->List, Qt::Key_End);
        QCOMPARE(currentRow(), 8);
        QTest::keyClick(dlg->List, Qt::Key_PageUp);
        QCOMPARE(currentRow(), std::max(0, 8 - std::max(1, dlg->List->VisibleRows() - 1)));
        QTest::keyClick(dlg->List, Qt::Key_End);
        QTest::keyClick(dlg->List, Qt::Key_Up, Qt::ShiftModifier);
        QCOMPARE(list->indexOfChild(list->focusChild()), 7);
        QVERIFY(list->child(7)->state().focused);
        QVERIFY(list->child(7)->state().selected && list->child(8)->state().selected);
        QVERIFY(!list->child(1)->state().selected);

        for (const QKeyCombination key : {QKeyCombination(Qt::Key_Menu), Qt::ShiftModifier | Qt::Key_F10}) {
            QTest::keyClick(dlg->List, key.key(), key.keyboardModifiers());
            QTRY_VERIFY(dlg->List1Pop->isVisible());
            dlg->List1Pop->close();
        }

        // Folding rows away: the list reads the new rows.
        dlg->CloseAllItm->trigger();
        QCOMPARE(list->childCount(), dlg->Model.Count());
        QCOMPARE(list->child(0)->text(QAccessible::Name), cRowDrawing::FolderText(dlg->Model.Folder(0)));
    }

    // Sorting, reversing and filtering change only the run's copies of the settings.
    void sortAndFilterButtons()
    {
        auto dlg = shown();
        dlg->Sort2Btn->trigger();
        QCOMPARE(Parameters.ThisSortMode, smName);
        QCOMPARE(Folders.Count(), 1);
        QVERIFY(!dlg->OpenSubsItm->isEnabled() || dlg->Model.SelCount() == 0);
        QTest::mouseClick(dlg->List->viewport(), Qt::LeftButton, {}, at(*dlg, 0));
        QVERIFY(dlg->OpenThisItm->isEnabled());
        QVERIFY(!dlg->OpenSubsItm->isEnabled());
        QVERIFY(!dlg->OpenPathItm->isEnabled());
        // The button that is down already changes nothing: the selection stays.
        dlg->Sort2Btn->trigger();
        QCOMPARE(dlg->Model.SelCount(), 1);
        dlg->ReverseBtn->trigger();
        QVERIFY(Parameters.ThisReverseOrder);
        QCOMPARE(dlg->Model.SelCount(), 0);
        QCOMPARE(Candidates[0]->Filen, QStringLiteral("z2"));
        dlg->FiltersB3Btn->trigger();
        QVERIFY(Parameters.ThisDeleteFilter);
        QCOMPARE(dlg->Model.Count(), 2);
        dlg->Lines1Btn->trigger();
        QVERIFY(Parameters.ThisOneLineFiles);
        QCOMPARE(dlg->List->RowHeight(1), dlg->Drawing.szLittleItem);
        QVERIFY(!Parameters.ReverseOrder);
        QVERIFY(!Parameters.Preview.pDeleteFilter);
        QVERIFY(!Parameters.IsDirty);
    }

    // The folding items act on the selected rows' folders and select the anchor folder.
    void foldingItems()
    {
        auto dlg = shown();
        QTest::mouseClick(dlg->List->viewport(), Qt::LeftButton, {}, at(*dlg, 4));
        QTest::keyClick(dlg->List, Qt::Key_F12, Qt::ShiftModifier);
        QCOMPARE(dlg->Model.Count(), 7);
        QVERIFY(dlg->Model.Selected(3));
        QTest::keyClick(dlg->List, Qt::Key_F12, Qt::AltModifier);
        QCOMPARE(dlg->Model.Count(), 3);
        QVERIFY(dlg->Model.Selected(1));
        QCOMPARE(dlg->Model.ItemIndex, 1);
        QTest::keyClick(dlg->List, Qt::Key_F11, Qt::ControlModifier);
        QCOMPARE(dlg->Model.Count(), 7); // the folder and the one above it open again
        QVERIFY(dlg->Model.Selected(3));
    }

    // OK returns OK; Cancel, Esc and the close box return Cancel; Enter closes nothing.
    void closing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::newRow("OK") << "ok" << int(QDialog::Accepted);
        QTest::newRow("Cancel") << "cancel" << int(QDialog::Rejected);
        QTest::newRow("Esc") << "esc" << int(QDialog::Rejected);
        QTest::newRow("close box") << "close" << int(QDialog::Rejected);
        QTest::newRow("Enter, then Esc") << "enter" << int(QDialog::Rejected);
    }
    void closing()
    {
        QFETCH(QString, how);
        QFETCH(int, result);
        TListDlg dlg;
        bool stillOpenAfterEnter = false;
        QTimer::singleShot(0, &dlg, [&] {
            auto* open = qobject_cast<TListDlg*>(QApplication::activeModalWidget());
            QVERIFY(open);
            if (how == QLatin1String("ok")) {
                QTest::mouseClick(open->OkBtn, Qt::LeftButton);
            } else if (how == QLatin1String("cancel")) {
                QTest::mouseClick(open->CancelBtn, Qt::LeftButton);
            } else if (how == QLatin1String("esc")) {
                QTest::keyClick(open->List, Qt::Key_Escape);
            } else if (how == QLatin1String("close")) {
                open->close();
            } else {
                QTest::keyClick(open->List, Qt::Key_Return);
                QTest::keyClick(open->List, Qt::Key_Enter);
                stillOpenAfterEnter = open->isVisible();
                QTest::keyClick(open->List, Qt::Key_Escape);
            }
        });
        QCOMPARE(dlg.exec(), result);
        if (how == QLatin1String("enter"))
            QVERIFY(stillOpenAfterEnter);
    }

    // Without a printer the print button says so; the window keeps its position for the next run.
    void printAndPosition()
    {
        auto dlg = shown();
        dlg->HasPrinter = [] { return false; };
        QTest::mouseClick(dlg->PrintBtn, Qt::LeftButton);
        QCOMPARE(m_ui->requests().size(), 1);
        QCOMPARE(m_ui->requests().first().text, QStringLiteral("No printer installed."));
        QCOMPARE(m_ui->requests().first().caption, QStringLiteral("Job.dvp - Dorvan 7"));
        dlg->resize(1100, 650);
        const QSize outer = dlg->frameGeometry().size(); // stored with the frame
        dlg->hide();
        QCOMPARE(Parameters.ListPos.Right - Parameters.ListPos.Left, outer.width());
        QCOMPARE(Parameters.ListPos.Bottom - Parameters.ListPos.Top, outer.height());
    }

    // In a larger font the buttons' captions and the counts fit: the window grows as wide as
    // they need. On a screen narrower than that (the test's first run) the counts go below the
    // tool bar; on a wide one (its second run) every text fits.
    void textsFitTheFont()
    {
        const bool wide = QGuiApplication::primaryScreen()->availableGeometry().width() >= 1400;
        Candidates[0]->Flags = cfForward;
        for (qreal factor : {1.0, 1.5}) {
            TextsFit::LargerFont font(factor);
            auto dlg = shown();
            if (wide) {
                QTRY_COMPARE(TextsFit::clipped(dlg.get()), QStringList());
            } else {
                QVERIFY(dlg->TopRightPnl->y() >= dlg->ToolBar->geometry().bottom());
                QTRY_COMPARE(TextsFit::clipped(dlg->TopRightPnl), QStringList());
            }
        }
    }

    // On a screen narrower than the buttons need in a larger font (run again at scale 2 on a
    // 1280 x 1024 screen) the dialog's buttons stand below the pair buttons: none is squeezed or
    // cut, and the window stays within the screen.
    void buttonsFitANarrowScreen()
    {
        Candidates[0]->Flags = cfForward;
        for (qreal factor : {1.0, 1.5}) {
            TextsFit::LargerFont font(factor);
            auto dlg = shown();
            QTRY_COMPARE(TextsFit::clipped(dlg->ButtonPnl), QStringList());
            QVERIFY(dlg->minimumWidth() <= dlg->screen()->availableGeometry().width());
        }
    }

    // The count panel abbreviates its words when its detail labels are narrow, and never grows
    // beyond 1000 pixels. Run on a screen wider than the window.
    void countPanelFollowsTheWidth()
    {
        if (QGuiApplication::primaryScreen()->availableGeometry().width() < 1400)
            QSKIP("the counts stand below the tool bar on a screen narrower than the window (second run)");
        Candidates[0]->Flags = cfForward;
        auto dlg = shown();
        dlg->resize(1024, 600);
        QVERIFY(dlg->ForwardDetailsLbl->width() < 280);
        QCOMPARE(dlg->ForwardDetailsLbl->text(), QStringLiteral("1 O + 1 P ="));
        dlg->resize(2400, 600);
        QCOMPARE(dlg->TopRightPnl->width(), 1000);
        QVERIFY(dlg->ForwardDetailsLbl->width() >= 280);
        QCOMPARE(dlg->ForwardDetailsLbl->text(), QStringLiteral("1 orphan + 1 pair ="));
    }

    // The texts of folder and pair rows read on either band, in light and dark palettes, on the
    // profile's own light bands and on the palette's: a dark palette's white text turns dark on
    // a light band the user chose. A dark palette draws its own bands where the profile keeps a
    // new profile's white and lavender. The tool bar's pictures stand out from dark buttons.
    void rowsReadOnTheirBands_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("paletteBands");
        QTest::addColumn<bool>("ownColours"); // bands other than a new profile's
        QTest::addColumn<bool>("drawsPalette");
        QTest::newRow("light, profile bands") << false << false << false << false;
        QTest::newRow("light, own bands") << false << false << true << false;
        QTest::newRow("light, palette bands") << false << true << false << true;
        QTest::newRow("dark, a new profile's bands") << true << false << false << true;
        QTest::newRow("dark, own bands") << true << false << true << false;
        QTest::newRow("dark, palette bands") << true << true << false << true;
    }
    void rowsReadOnTheirBands()
    {
        QFETCH(bool, dark);
        QFETCH(bool, paletteBands);
        QFETCH(bool, ownColours);
        QFETCH(bool, drawsPalette);
        const QPalette saved = QApplication::palette();
        QPalette light = saved;
        light.setColor(QPalette::Text, Qt::black);
        light.setColor(QPalette::Base, Qt::white);
        light.setColor(QPalette::AlternateBase, QColor(233, 231, 227));
        const QPalette scheme = dark ? darkPalette() : light;
        QApplication::setPalette(scheme);
        Parameters.Preview.pBlock1Default = paletteBands;
        Parameters.Preview.pBlock2Default = paletteBands;
        Parameters.Preview.pBlock1Color = ownColours ? 0xE0FFFF : 0xFFFFFF;
        Parameters.Preview.pBlock2Color = ownColours ? 0xFFE0E0 : 0xE8D4D4;
        {
            TListDlg dlg;
            cListDrawing& d = dlg.Drawing;
            QCOMPARE(d.Block1Clr,
                     drawsPalette ? scheme.color(QPalette::Base) : ColorOf(Parameters.Preview.pBlock1Color));
            QCOMPARE(d.Block2Clr,
                     drawsPalette ? scheme.color(QPalette::AlternateBase) : ColorOf(Parameters.Preview.pBlock2Color));
            const int width = 900;
            // Rows 0 (folder \a\), 1 (pair x1) and 3 (folder \a\sub\) on the first band, and
            // the same rows drawn at odd places on the second.
            for (const int row : {0, 1})
                for (const int place : {0, 1}) {
                    const QColor band = place % 2 ? d.Block2Clr : d.Block1Clr;
                    const bool folder = dlg.Model.IsFolder(row);
                    const int height = folder ? d.FolderHeight() : d.PairHeight(false);
                    QImage image(width, height, QImage::Format_RGB32);
                    QPainter p(&image);
                    if (folder)
                        d.DrawFolderRow(p, image.rect(), place, dlg.Model.Folder(row), false);
                    else
                        d.DrawPairRow(p, image.rect(), place, dlg.Model.Pair(row), false, false);
                    p.end();
                    const QString what = QStringLiteral("row %1 on band %2").arg(row).arg(place + 1);
                    // The title or the source's name, and for a folder its counters.
                    const QRect text(d.szMargin + d.szIndent, 0, folder ? 40 : 120, height);
                    QVERIFY2(strongestContrast(image, text, band) >= 4.5, qPrintable(what));
                    if (folder) {
                        const QRect counters(width - 4 * (d.szCounter + d.szGap), 0, 4 * (d.szCounter + d.szGap),
                                             height);
                        QVERIFY2(strongestContrast(image, counters, band) >= 4.5, qPrintable(what + " counters"));
                    }
                }
            const QColor button = dlg.ToolBar->palette().color(QPalette::Button);
            const QImage lines = dlg.Lines1Btn->icon().pixmap(QSize(21, 23)).toImage();
            QImage flat(lines.size(), QImage::Format_RGB32);
            flat.fill(button);
            QPainter(&flat).drawImage(0, 0, lines);
            QVERIFY(strongestContrast(flat, flat.rect(), button) >= 4.5);
        }
        QApplication::setPalette(saved);
        Parameters.Preview.pBlock1Color = 0xFFFFFF;
        Parameters.Preview.pBlock2Color = 0xE8D4D4;
    }

    // A picture of the window with a few hundred pairs for review, in both layouts, written
    // beside the tests (not compared: the fonts differ between hosts).
    void windowPicture()
    {
        Parameters.SrcDirectories.add(QStringLiteral("\\Documents\\Projects\\A rather long folder name\\"));
        Parameters.DestDirectories.add(QStringLiteral("\\Documents\\Projects\\A rather long folder name\\"));
        for (int i = 0; i < 300; ++i) {
            const quint16 flags =
                quint16((i % 7 == 0   ? cfBackward
                         : i % 5 == 0 ? cfDelete
                         : i % 3      ? cfForward
                                      : cfSkip) |
                        (i % 11 == 0 ? cfSizeDifference : 0) | (i % 13 == 0 ? cfDoubleModification : 0));
            const QString name = i % 17 == 0
                                     ? QStringLiteral("a very long file name that will not fit its column %1.jpeg")
                                     : QStringLiteral("photo_%1.jpg");
            add(3, name.arg(i, 4, 10, QLatin1Char('0')), i % 7 == 0 ? -1 : 1000 * i, i % 3 ? 999 * i : -1, flags);
        }
        SortCandidates();
        MakeFolders();
        CalculateFolders();
        Parameters.DestFree = 1000;
        for (const bool oneLine : {false, true}) {
            Parameters.ThisOneLineFiles = oneLine;
            auto dlg = shown();
            dlg->resize(1200, 700);
            QTest::mouseClick(dlg->List->viewport(), Qt::LeftButton, {}, at(*dlg, 5));
            QTest::mouseClick(dlg->List->viewport(), Qt::LeftButton, Qt::ControlModifier, at(*dlg, 7));
            const QImage image = dlg->Snapshot();
            QVERIFY(!image.isNull());
            const QString file =
                QStringLiteral(QT_TESTCASE_BUILDDIR "/preview-%1.png").arg(oneLine ? "one-line" : "two-line");
            QVERIFY(image.save(file));
        }
    }
};

DORVAN_GUI_TEST_MAIN(TestListDlg)
#include "tst_listdlg.moc"

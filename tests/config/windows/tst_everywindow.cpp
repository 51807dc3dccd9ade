#include "config/windows/ConfigInstall.h"
#include "config/windows/DirectoryTree.h"
#include "foundation/Parameters.h"
#include "foundation/windows/WidgetUserInterface.h"
#include "foundation/windows/WindowCatalogue.h"
#include "foundation/windows/WindowPlacement.h"
#include "mainwindow/windows/MainFrm.h"
#include "mainwindow/windows/MainFrmFixture.h"
#include "mainwindow/windows/ProgramBlock.h"
#include "platform/DriveTable.h"
#include "platform/ProgramInfo.h"
#include "platform/TextFile.h"
#include "preview/windows/PreviewInstall.h"

#include "support/AccessibilityWalk.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>

#include <functional>
#include <memory>
#include <utility>

// The windows on a screen of 1280 x 1024 pixels, run at scale 1 and at scale 2 (640 x 512
// device-independent pixels): each opens within the screen's work area, can be made no larger
// than it fits there, and shows every control whole, named and within reach: nothing cut,
// nothing covering another, nothing that needs sideways scrolling. Each test runs with the
// platform's font and with a 12 point one, which a desktop theme (qt6ct's default) may give.
// The windows are those of the program's own list (WindowCatalogue), filled as the program fills
// it at start-up: a window added to the program is walked without being named here.
class TestEveryWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<WidgetUserInterface> m_ui;
    std::unique_ptr<TMainFrm> m_main;
    QFont m_platformFont;
    // The classes of the windows the walk has seen, with their base classes.
    QSet<QString> m_seenClasses;
    // The entries of the list that have been walked.
    QSet<QString> m_walked;
    // How many folder trees the walk found with a row wider than the tree, with rows that all
    // fit, and with ticks.
    int m_widerTrees = 0;
    int m_fittingTrees = 0;
    int m_tickTrees = 0;
    int m_partlyTickedRows = 0; // rows of trees with ticks whose folders are ticked only below

    static QString describe(const QWidget* w)
    {
        QString text;
        if (const auto* label = qobject_cast<const QLabel*>(w))
            text = label->text();
        else if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            text = button->text();
        if (text.size() > 40)
            text = text.left(37) + QStringLiteral("...");
        return QStringLiteral("%1 (%2) \"%3\" at %4,%5 %6x%7")
            .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()), text)
            .arg(w->x())
            .arg(w->y())
            .arg(w->width())
            .arg(w->height());
    }

    static bool isControl(const QWidget* w)
    {
        if (const auto* label = qobject_cast<const QLabel*>(w))
            return !label->text().isEmpty() || !label->pixmap().isNull();
        return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
               qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
    }

    // A control that is part of another (a combo box's edit, a tab bar's scroll buttons).
    static bool isPart(const QWidget* c)
    {
        const QWidget* p = c->parentWidget();
        return p && (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p) ||
                     qobject_cast<const QTabBar*>(p));
    }

    // Shown, or on a page of a stack (a tab, a page of a dialog's page list) that the user can
    // turn to; not hidden on its own.
    static bool reachable(const QWidget* c, const QWidget* w)
    {
        for (const QWidget* p = c; p && p != w; p = p->parentWidget()) {
            if (p->isHidden() && !qobject_cast<const QStackedWidget*>(p->parentWidget()))
                return false;
        }
        return true;
    }

    // The name assistive technology reads for `w`, a buddy label's text counting.
    static QString accessibleName(QWidget* w)
    {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        return iface ? AccessibilityWalk::nameOf(iface) : QString();
    }

    // What a list or a text view `view` would show a scroll bar across for that it need not: a
    // bar with nothing to scroll, or one beside items whose texts (with their pictures) and
    // columns all fit the view's width. Empty when the bar is hidden or has something to show.
    static QString needlessBarAcross(const QAbstractScrollArea* view, const QWidget* w)
    {
        const QScrollBar* bar = view->horizontalScrollBar();
        if (!bar->isVisibleTo(w))
            return {};
        const int room = view->viewport()->width();
        if (bar->maximum() == 0)
            return QStringLiteral("%1 shows a scroll bar across with nothing to scroll").arg(view->objectName());
        int needs = 0;
        if (const auto* tree = qobject_cast<const QTreeView*>(view); tree && !tree->isHeaderHidden()) {
            needs = tree->header()->length();
        } else if (const auto* list = qobject_cast<const QListView*>(view)) {
            const QAbstractItemModel* model = list->model();
            const QFontMetrics fm = list->fontMetrics();
            const int margin = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
            for (int row = 0; model && row < model->rowCount(); ++row) {
                const QModelIndex index = model->index(row, list->modelColumn());
                const int icon = index.data(Qt::DecorationRole).isNull() ? 0 : list->iconSize().width() + margin;
                needs = qMax(needs, fm.horizontalAdvance(index.data().toString()) + icon + margin);
            }
        } else {
            return {};
        }
        if (needs > room)
            return {};
        return QStringLiteral("%1 scrolls sideways (%2 px) though its contents need %3 of %4 px")
            .arg(view->objectName())
            .arg(bar->maximum())
            .arg(needs)
            .arg(room);
    }

    // The scroll areas of window `w` that scroll sideways (a scroll bar across, or contents wider
    // than the view), and its lists and text views that show a scroll bar across they need not,
    // on every page of its tabs and page stacks: each page is turned to in turn, as the user
    // would, and the pages shown before are shown again.
    static QStringList sidewaysScrolling(QWidget* w)
    {
        QStringList faults;
        const auto look = [&](const QString& where) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            for (const QAbstractScrollArea* view : w->findChildren<QAbstractScrollArea*>()) {
                if (view->isVisibleTo(w) && !qobject_cast<const QScrollArea*>(view)) {
                    if (const QString f = needlessBarAcross(view, w); !f.isEmpty())
                        faults << where + f;
                }
            }
            for (const QScrollArea* scroll : w->findChildren<QScrollArea*>()) {
                if (!scroll->isVisibleTo(w))
                    continue;
                const QWidget* contents = scroll->widget();
                const int wider = contents ? contents->width() - scroll->viewport()->width() : 0;
                if (scroll->horizontalScrollBar()->isVisibleTo(w) || scroll->horizontalScrollBar()->maximum() > 0 ||
                    wider > 0)
                    faults << QStringLiteral("%1%2 scrolls sideways (%3 px)")
                                  .arg(where, scroll->objectName())
                                  .arg(qMax(wider, scroll->horizontalScrollBar()->maximum()));
            }
        };
        look(QString());
        // A page is shown by turning to it in each stack that holds it, outermost first.
        const auto turnTo = [](QWidget* page) {
            QList<QWidget*> chain;
            for (QWidget* p = page; p && p->parentWidget(); p = p->parentWidget()) {
                if (qobject_cast<QStackedWidget*>(p->parentWidget()))
                    chain.prepend(p);
            }
            for (QWidget* p : std::as_const(chain)) {
                auto* stack = static_cast<QStackedWidget*>(p->parentWidget());
                if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
                    tabs->setCurrentWidget(p);
                else
                    stack->setCurrentWidget(p);
            }
        };
        const QList<QStackedWidget*> stacks = w->findChildren<QStackedWidget*>();
        QList<QWidget*> shown;
        for (QStackedWidget* stack : stacks)
            shown << stack->currentWidget();
        for (QStackedWidget* stack : stacks) {
            if (stack->window() != w)
                continue;
            for (int i = 0; i < stack->count(); ++i) {
                QWidget* page = stack->widget(i);
                turnTo(page);
                const auto* tabs = qobject_cast<const QTabWidget*>(stack->parentWidget());
                look(QStringLiteral("page %1: ").arg(tabs ? tabs->tabText(tabs->indexOf(page)) : page->objectName()));
            }
            for (qsizetype k = stacks.size() - 1; k >= 0; --k) {
                if (shown[k])
                    turnTo(shown[k]);
            }
        }
        return faults;
    }

    // What is wrong with window `w`: its frame and least size against the work area, and each
    // control in it. Contents that do not fit scroll up and down only.
    static QStringList windowFaults(QWidget* w, const QString& title)
    {
        QStringList faults;
        const auto fault = [&](const QString& text) { faults << title + QStringLiteral(": ") + text; };
        const QRect area = w->screen()->availableGeometry();
        if (!QTest::qWaitFor([&] { return area.contains(w->frameGeometry()); }, 2000)) {
            const QRect f = w->frameGeometry();
            fault(QStringLiteral("frame %1,%2 %3x%4 on %5x%6")
                      .arg(f.x())
                      .arg(f.y())
                      .arg(f.width())
                      .arg(f.height())
                      .arg(area.width())
                      .arg(area.height()));
        }
        const QSize least = w->minimumSize().grownBy(WindowFrameMargins(w));
        if (least.width() > area.width() || least.height() > area.height())
            fault(QStringLiteral("least size %1x%2").arg(least.width()).arg(least.height()));

        for (const QString& f : sidewaysScrolling(w))
            fault(f);

        QList<QWidget*> controls;
        for (QWidget* c : w->findChildren<QWidget*>()) {
            if (c->window() == w && c->isVisibleTo(w) && isControl(c) && !isPart(c))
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
            if (!within->rect().contains(QRect(c->mapTo(within, QPoint(0, 0)), c->size())))
                fault(describe(c) + QStringLiteral(" lies outside"));
            // Whole: a text that needs more room than it has is cut.
            if (const auto* label = qobject_cast<const QLabel*>(c); label && label->pixmap().isNull()) {
                const int needs =
                    label->wordWrap() ? label->heightForWidth(label->width()) : label->minimumSizeHint().height();
                if (!label->wordWrap() && label->minimumSizeHint().width() > label->width())
                    fault(describe(c) + QStringLiteral(" needs width %1").arg(label->minimumSizeHint().width()));
                if (needs > label->height())
                    fault(describe(c) + QStringLiteral(" needs height %1").arg(needs));
            }
            // Worked by keyboard: a button with a caption is a Tab stop.
            if (qobject_cast<const QPushButton*>(c) && !static_cast<const QPushButton*>(c)->text().isEmpty() &&
                (c->focusPolicy() & Qt::TabFocus) != Qt::TabFocus)
                fault(describe(c) + QStringLiteral(" takes no keyboard focus"));
            // Read from its start: a text wider than a field the user cannot type in shows its
            // first characters.
            if (const auto* edit = qobject_cast<const QLineEdit*>(c); edit && edit->isReadOnly()) {
                const int frame = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
                const QMargins margins = edit->textMargins();
                const int room = edit->width() - 2 * frame - 4 - margins.left() - margins.right();
                if (edit->cursorPosition() > 0 && edit->fontMetrics().horizontalAdvance(edit->displayText()) > room)
                    fault(describe(c) + QStringLiteral(" shows the end of \"%1\"").arg(edit->displayText()));
            }
            if (const auto* button = qobject_cast<const QAbstractButton*>(c); button && !button->text().isEmpty()) {
                const QFontMetrics fm = button->fontMetrics();
                const int text = fm.horizontalAdvance(QString(button->text()).remove(QLatin1Char('&')));
                const int icon = button->icon().isNull() ? 0 : button->iconSize().width();
                int needs = text + icon;
                if (const auto* tool = qobject_cast<const QToolButton*>(button)) {
                    const Qt::ToolButtonStyle style = tool->toolButtonStyle();
                    needs = style == Qt::ToolButtonTextUnderIcon ? std::max(text, icon)
                            : style == Qt::ToolButtonIconOnly    ? icon
                            : style == Qt::ToolButtonTextOnly    ? text
                                                                 : text + icon;
                }
                if (button->width() < needs || button->height() < fm.height())
                    fault(describe(c) + QStringLiteral(" needs %1x%2").arg(needs).arg(fm.height()));
            }
        }
        // Named: every control that is worked, and every picture, has a name to be read, on the
        // page shown and on those the user turns to.
        for (QWidget* c : w->findChildren<QWidget*>()) {
            if (c->window() != w || !reachable(c, w) || !isControl(c) || isPart(c))
                continue;
            const bool picture = qobject_cast<QLabel*>(c) && !static_cast<QLabel*>(c)->pixmap().isNull();
            if ((picture || !qobject_cast<QLabel*>(c)) && accessibleName(c).trimmed().isEmpty())
                fault(describe(c) + QStringLiteral(" has no accessible name"));
            if (auto* combo = qobject_cast<QComboBox*>(c);
                combo && combo->lineEdit() && accessibleName(combo->lineEdit()).trimmed().isEmpty())
                fault(describe(c) + QStringLiteral("'s edit part has no accessible name"));
        }
        // Nothing covers another control beside it.
        for (qsizetype i = 0; i < controls.size(); ++i) {
            for (qsizetype j = i + 1; j < controls.size(); ++j) {
                QWidget* a = controls[i];
                QWidget* b = controls[j];
                // A label that lets the mouse through is drawn over another on purpose (a part of
                // a text in another colour).
                if (a->parentWidget() != b->parentWidget() || a->testAttribute(Qt::WA_TransparentForMouseEvents) ||
                    b->testAttribute(Qt::WA_TransparentForMouseEvents))
                    continue;
                if (a->geometry().intersects(b->geometry()))
                    fault(describe(a) + QStringLiteral(" covers ") + describe(b));
            }
        }
        // What assistive technology cannot announce or work.
        for (const QString& f : AccessibilityFaults(w, title))
            faults << f;
        return faults;
    }

    // How drop-down `combo` reads, or an empty string where it reads well: what it shows is its
    // value and reaches the accessibility bus. The program's own drop-downs read their own names
    // (a screen reader tells two drive boxes apart though both show "C:") and carry what they
    // show as their text; those of Qt's dialogs read as Qt reads them, the shown text as the name.
    static QString dropDownFault(QComboBox* combo, bool own)
    {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(combo);
        const QString name = iface->text(QAccessible::Name);
        const QString value = iface->text(QAccessible::Value);
        const QString shown = combo->isEditable() ? combo->lineEdit()->text() : combo->currentText();
        QAccessibleTextInterface* text = iface->textInterface();
        const QString carried = !own ? name : text ? text->text(0, text->characterCount()) : QString();
        const bool named = !own                                ? !name.isEmpty()
                           : combo->accessibleName().isEmpty() ? !name.isEmpty() && name != shown
                                                               : name == combo->accessibleName();
        if (named && value == shown && carried == shown)
            return QString();
        return QStringLiteral("%1 reads as \"%2\" with the value \"%3\" and the text \"%4\" while it shows \"%5\"")
            .arg(describe(combo), name, value, carried, shown);
    }

    // The drop-downs of window `w` read their own names and what they show.
    static QStringList dropDownFaults(QWidget* w, const QString& title)
    {
        QStringList faults;
        for (QComboBox* combo : w->findChildren<QComboBox*>()) {
            if (combo->window() != w || !reachable(combo, w))
                continue;
            if (const QString f = dropDownFault(combo, true); !f.isEmpty())
                faults << title + QStringLiteral(": ") + f;
        }
        return faults;
    }

    // The rows a tree shows now (those below open folders), from the top.
    static QList<QModelIndex> rowsOf(const QTreeView* tree)
    {
        QList<QModelIndex> rows;
        for (QModelIndex i = tree->model()->index(0, 0); i.isValid() && rows.size() < 2000; i = tree->indexBelow(i))
            rows << i;
        return rows;
    }

    // The folder trees of window `w`. One with a row wider than itself scrolls sideways, and the
    // row's tool tip shows its name whole; one whose rows all fit shows no bar across. Each row
    // reads its name; in a tree with ticks it reads whether it is ticked, also once Space has
    // ticked it.
    QStringList folderTreeFaults(QWidget* w, const QString& title)
    {
        QStringList faults;
        const auto fault = [&](const QTreeView* tree, const QString& text) {
            faults << QStringLiteral("%1: %2 %3").arg(title, tree->objectName(), text);
        };
        for (TDirectoryTree* tree : w->findChildren<TDirectoryTree*>()) {
            if (tree->window() != w || !tree->isVisibleTo(w))
                continue;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const QList<QModelIndex> rows = rowsOf(tree);
            // The width a row needs from the tree's left edge: its place, picture and name.
            const QFontMetrics fm = tree->fontMetrics();
            const int margin = 2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1);
            QModelIndex widest;
            int needs = 0;
            for (const QModelIndex& i : rows) {
                const int row = tree->visualRect(i).left() + tree->horizontalScrollBar()->value() +
                                tree->iconSize().width() + 2 * margin + fm.horizontalAdvance(i.data().toString());
                if (row > needs) {
                    needs = row;
                    widest = i;
                }
            }
            const int room = tree->viewport()->width();
            const QScrollBar* bar = tree->horizontalScrollBar();
            if (needs <= room) {
                ++m_fittingTrees;
                if (bar->isVisibleTo(w))
                    fault(tree, QStringLiteral("scrolls sideways (%1 px) though its rows need %2 of %3 px")
                                    .arg(bar->maximum())
                                    .arg(needs)
                                    .arg(room));
            } else {
                ++m_widerTrees;
                // Opened at its rows' beginnings: their ticks and the start of their names.
                if (bar->value() != 0)
                    fault(tree, QStringLiteral("opens scrolled %1 px across, its rows' beginnings out of sight")
                                    .arg(bar->value()));
                if (!bar->isVisibleTo(w) || bar->maximum() < needs - room - margin)
                    fault(tree, QStringLiteral("cannot scroll across \"%1\" (%2 of %3 px; bar %4 px)")
                                    .arg(widest.data().toString())
                                    .arg(needs)
                                    .arg(room)
                                    .arg(bar->isVisibleTo(w) ? bar->maximum() : 0));
                tree->scrollTo(widest);
                tree->horizontalScrollBar()->setValue(0);
                const QRect r = tree->visualRect(widest);
                const QPoint at(std::clamp(r.left() + 4 * margin, 0, room - 1), r.center().y());
                QHelpEvent help(QEvent::ToolTip, at, tree->viewport()->mapToGlobal(at));
                QApplication::sendEvent(tree->viewport(), &help);
                if (QToolTip::text() != widest.data().toString())
                    fault(tree, QStringLiteral("shows \"%1\" as the tool tip of its cut row \"%2\"")
                                    .arg(QToolTip::text(), widest.data().toString()));
                QToolTip::hideText();
                // Scrolled across (as Right scrolls it), it shows a row selected from its start,
                // and Home brings it back to the rows' beginnings.
                QScrollBar* across = tree->horizontalScrollBar();
                tree->setFocus();
                tree->setCurrentIndex(widest);
                across->setValue(across->maximum());
                tree->setCurrentIndex(rows.first());
                if (tree->visualRect(rows.first()).left() < 0)
                    fault(tree, QStringLiteral("selects \"%1\" with its start out of sight")
                                    .arg(rows.first().data().toString()));
                across->setValue(across->maximum());
                QTest::keyClick(tree, Qt::Key_Home);
                if (across->value() != 0)
                    fault(tree, QStringLiteral("stays %1 px across after Home").arg(across->value()));
            }
            // Read by a screen reader: the rows by their visual order.
            const bool ticks = qobject_cast<TSelectableDirectoryTree*>(tree);
            m_tickTrees += ticks ? 1 : 0;
            // A folder tree is read as the rows it shows, not as Qt's table of rows.
            QAccessibleInterface* treeItems = QAccessible::queryAccessibleInterface(tree);
            if (treeItems->tableInterface())
                fault(tree, QStringLiteral("is read as a table"));
            // " (checked)", " (partly checked)" or " (not checked)" for a check item, nothing for
            // another.
            const auto tick = [](bool checkable, bool checked, bool partly) {
                return !checkable ? QString()
                       : checked  ? QStringLiteral(" (checked)")
                       : partly   ? QStringLiteral(" (partly checked)")
                                  : QStringLiteral(" (not checked)");
            };
            const auto readFault = [&](int row, const QModelIndex& i) {
                QAccessibleInterface* item = treeItems->child(row);
                if (!item)
                    return QStringLiteral("has no item for row %1").arg(row);
                // Ticked itself, or only below.
                const int state = i.data(TDirectoryTreeModel::StateRole).toInt();
                const bool ticked = ticks && (state & 1);
                const bool partly = ticks && !ticked && (state & 6);
                m_partlyTickedRows += partly ? 1 : 0;
                const QAccessible::State read = item->state();
                const QString name = item->text(QAccessible::Name);
                if (name != i.data().toString() || bool(read.checkable) != ticks || bool(read.checked) != ticked ||
                    bool(read.checkStateMixed) != partly)
                    return QStringLiteral("reads row %1 as \"%2\"%3, not \"%4\"%5")
                        .arg(row)
                        .arg(name, tick(read.checkable, read.checked, read.checkStateMixed), i.data().toString(),
                             tick(ticks, ticked, partly));
                return QString();
            };
            for (int row = 0; row < std::min<int>(rows.size(), 200); ++row) {
                if (const QString f = readFault(row, rows[row]); !f.isEmpty()) {
                    fault(tree, f);
                    break;
                }
            }
            if (ticks && !rows.isEmpty()) {
                const QModelIndex last = rows.last();
                const int before = last.data(TDirectoryTreeModel::StateRole).toInt();
                tree->setFocus();
                tree->setCurrentIndex(last);
                QTest::keyClick(tree, Qt::Key_Space);
                if (last.data(TDirectoryTreeModel::StateRole).toInt() == before)
                    fault(tree, QStringLiteral("does not tick \"%1\" on Space").arg(last.data().toString()));
                else if (const QString f = readFault(int(rows.size()) - 1, last); !f.isEmpty())
                    fault(tree, QStringLiteral("after Space ") + f);
            }
        }
        return faults;
    }

    // The buttons of each group of radio buttons in window `w`: those of one exclusive button
    // group, or the auto-exclusive ones of one parent.
    static QList<QList<QAbstractButton*>> radioGroups(QWidget* w)
    {
        QHash<const QObject*, QList<QAbstractButton*>> groups;
        QList<const QObject*> order;
        for (QRadioButton* r : w->findChildren<QRadioButton*>()) {
            if (r->window() != w)
                continue;
            const QObject* key = r->group()           ? static_cast<const QObject*>(r->group())
                                 : r->autoExclusive() ? static_cast<const QObject*>(r->parentWidget())
                                                      : nullptr;
            if (!key || (r->group() && !r->group()->exclusive()))
                continue;
            if (!groups.contains(key))
                order << key;
            groups[key] << r;
        }
        QList<QList<QAbstractButton*>> result;
        for (const QObject* key : std::as_const(order))
            result << groups.value(key);
        return result;
    }

    // Tab and Backtab into each group of radio buttons that has a checked button, from the
    // nearest control before and after it in the focus chain: the focus lands on the checked
    // button, so that Space or an arrow key there never changes the choice unasked. A group on
    // a page of a stack is looked at on its page.
    static QStringList radioTabFaults(QWidget* w, const QString& title)
    {
        QStringList faults;
        const auto isStop = [w](QWidget* c) {
            return c->window() == w && (c->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !c->focusProxy() &&
                   c->isEnabled() && c->isVisibleTo(w);
        };
        for (const QList<QAbstractButton*>& group : radioGroups(w)) {
            QAbstractButton* checked = nullptr;
            for (QAbstractButton* b : group) {
                if (b->isChecked())
                    checked = b;
            }
            if (!checked || !checked->isEnabled())
                continue;
            for (QWidget* p = checked; p && p != w; p = p->parentWidget()) {
                if (auto* stack = qobject_cast<QStackedWidget*>(p->parentWidget()))
                    stack->setCurrentWidget(p);
            }
            if (!checked->isVisibleTo(w))
                continue;
            // The group's members in the order of the focus chain.
            QList<QWidget*> chain;
            for (QWidget* c = w->nextInFocusChain(); c != w && !chain.contains(c); c = c->nextInFocusChain())
                chain << c;
            qsizetype first = chain.size(), last = -1;
            for (QAbstractButton* b : group) {
                first = std::min(first, chain.indexOf(b));
                last = std::max(last, chain.indexOf(b));
            }
            if (last < 0)
                continue;
            for (const bool forward : {true, false}) {
                // The nearest Tab stop outside the group, before its first member or after its last.
                QWidget* from = nullptr;
                for (qsizetype i = 1; i < chain.size() && !from; ++i) {
                    QWidget* c = chain[((forward ? first - i : last + i) % chain.size() + chain.size()) % chain.size()];
                    if (isStop(c) && !group.contains(qobject_cast<QAbstractButton*>(c)))
                        from = c;
                }
                if (!from)
                    continue;
                from->setFocus(Qt::OtherFocusReason);
                QWidget* landed = nullptr;
                for (qsizetype i = 0; i < chain.size() && !landed; ++i) {
                    QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, forward ? Qt::Key_Tab : Qt::Key_Backtab);
                    if (group.contains(qobject_cast<QAbstractButton*>(w->focusWidget())))
                        landed = w->focusWidget();
                }
                if (landed != checked)
                    faults << QStringLiteral("%1: %2 from %3 lands on %4, not on the checked %5")
                                  .arg(title, forward ? QStringLiteral("Tab") : QStringLiteral("Backtab"),
                                       from->objectName(), landed ? landed->objectName() : QStringLiteral("nothing"),
                                       checked->objectName());
            }
        }
        return faults;
    }

    // Windows whose first step is plain start with the focus on it.
    static QStringList focusStartFaults(QWidget* w, const QString& title)
    {
        static const QHash<QString, QString> starts = {
            {QStringLiteral("ExpressSetupDlg"), QStringLiteral("SrcDriveCbo")},
            {QStringLiteral("NewDlg"), QStringLiteral("ProfileBtn")},
        };
        const QString start = starts.value(w->objectName());
        const QWidget* focus = w->focusWidget();
        if (start.isEmpty() || (focus && focus->objectName() == start))
            return {};
        return {QStringLiteral("%1: starts on %2, not on %3")
                    .arg(title, focus ? focus->objectName() : QStringLiteral("nothing"), start)};
    }

    // The layout among `layouts` that holds `w` itself.
    static QLayout* rowOf(const QWidget* w, const QList<QLayout*>& layouts)
    {
        for (QLayout* l : layouts) {
            if (l->indexOf(w) >= 0)
                return l;
        }
        return nullptr;
    }

    // The buttons that answer window `w` (the row of its default button: OK, Cancel, Help) are
    // in sight as it opens: within the window, and within the part of any scroll area that shows.
    static QStringList buttonRowFaults(QWidget* w, const QString& title)
    {
        QStringList faults;
        QPushButton* byDefault = nullptr;
        for (QPushButton* b : w->findChildren<QPushButton*>()) {
            if (b->window() == w && b->isVisibleTo(w) && b->isDefault())
                byDefault = b;
        }
        if (!byDefault)
            return faults;
        QList<QWidget*> row{byDefault};
        if (const QLayout* l = rowOf(byDefault, w->findChildren<QLayout*>())) {
            for (int i = 0; i < l->count(); ++i) {
                if (auto* b = qobject_cast<QPushButton*>(l->itemAt(i)->widget());
                    b && b != byDefault && b->isVisibleTo(w))
                    row << b;
            }
        }
        for (QWidget* b : std::as_const(row)) {
            const QRect in(b->mapTo(w, QPoint(0, 0)), b->size());
            if (!w->rect().contains(in))
                faults << title + QStringLiteral(": ") + describe(b) + QStringLiteral(" is out of the window's sight");
            for (QWidget* p = b->parentWidget(); p && p != w; p = p->parentWidget()) {
                const auto* scroll = qobject_cast<const QAbstractScrollArea*>(p->parentWidget());
                if (scroll && scroll->viewport() == p &&
                    !p->rect().contains(QRect(b->mapTo(p, QPoint(0, 0)), b->size())))
                    faults << title + QStringLiteral(": ") + describe(b) + QStringLiteral(" is scrolled out of sight");
            }
        }
        return faults;
    }

    // A window of fixed size whose contents scroll up and down while, as wide as the screen's
    // work area leaves it, its wrapped texts would need so few lines that it would fit whole: it
    // takes the width it has before it scrolls.
    static QStringList narrowScrollFaults(QWidget* w, const QString& title)
    {
        const auto* area = w->findChild<QScrollArea*>(QStringLiteral("FitScrollArea"), Qt::FindDirectChildrenOnly);
        if (!area || !area->verticalScrollBar()->isVisibleTo(w) || area->verticalScrollBar()->maximum() == 0)
            return {};
        const QLayout* l = area->widget()->layout();
        const QSize room = WindowRoom(w);
        if (!l || !l->hasHeightForWidth() || w->width() >= room.width())
            return {};
        const int below = w->height() - area->height(); // the button row kept out of the scrolled part
        const int needs = qMax(l->totalMinimumSize().height(), l->minimumHeightForWidth(room.width())) + below;
        if (needs > room.height())
            return {};
        return {title + QStringLiteral(": scrolls up and down (%1 px) at width %2, though at width %3 it needs "
                                       "height %4 of %5")
                            .arg(area->verticalScrollBar()->maximum())
                            .arg(w->width())
                            .arg(room.width())
                            .arg(needs)
                            .arg(room.height())};
    }

    // The folders of the source and the destination, each a drive of its own so that the trees
    // show them alone: the source holds two folders whose long names begin alike, the
    // destination folder none.
    static void makeDrives()
    {
        const QString source = TestEnvironment::home() + QStringLiteral("/source");
        const QString destination = TestEnvironment::home() + QStringLiteral("/destination");
        for (const char* name : {"twelve-point-font-light-theme-first-try", "twelve-point-font-dark-theme-second-try"})
            QDir().mkpath(source + QStringLiteral("/case-cat-1280x1024-scale-2-") + QLatin1String(name));
        QDir().mkpath(destination);
        QList<DriveEntry> drives = DriveTable::instance().entries();
        for (const auto& [drive, root] :
             {std::pair(QStringLiteral("S:"), source), std::pair(QStringLiteral("D:"), destination)}) {
            DriveEntry e;
            e.drive = drive;
            e.hostRoot = root;
            drives << e;
        }
        DriveTable::instance().setEntries(drives);
    }
    // The source ticks its first folder; the destination is its drive's root.
    static void useDrives()
    {
        Parameters.SrcDrive = QStringLiteral("S:");
        Parameters.SearchDirectories.add(
            QStringLiteral("\\case-cat-1280x1024-scale-2-twelve-point-font-light-theme-first-try\\*"));
        Parameters.DestDrive = QStringLiteral("D:");
        Parameters.DestDirectory = QStringLiteral("\\");
    }

    static bool isWindowShown(const QWidget* w)
    {
        const Qt::WindowType type = w->windowType();
        return w->isVisible() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen &&
               !qobject_cast<const QFileDialog*>(w);
    }

    void noteClass(const QWidget* w)
    {
        for (const QMetaObject* m = w->metaObject(); m; m = m->superClass())
            m_seenClasses << QString::fromLatin1(m->className());
    }

    // Opens the entry and checks every window it shows: a modal one from within its own loop,
    // then closed; one left open when the entry returns, then closed by the entry. Gives back
    // the faults, and how many windows were seen.
    QStringList walk(const WindowCatalogue::Entry& entry, int& windows)
    {
        QStringList faults;
        const QList<QWidget*> before = QApplication::topLevelWidgets();
        QSet<QWidget*> done;
        windows = 0;
        m_walked << entry.name;
        const auto checkNew = [&](bool modalOnly) {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (before.contains(w) || done.contains(w) || !isWindowShown(w))
                    continue;
                if (modalOnly && w != QApplication::activeModalWidget())
                    continue;
                done << w;
                ++windows;
                if (!QTest::qWaitForWindowExposed(w))
                    faults << entry.name + QStringLiteral(": not exposed");
                QTest::qWait(0);
                noteClass(w);
                faults << focusStartFaults(w, entry.name);
                faults << windowFaults(w, entry.name);
                faults << radioTabFaults(w, entry.name);
                faults << buttonRowFaults(w, entry.name);
                faults << narrowScrollFaults(w, entry.name);
                faults << dropDownFaults(w, entry.name);
                faults << folderTreeFaults(w, entry.name);
                // Closed as it is, whatever its buttons allow at the moment.
                if (modalOnly) {
                    if (auto* dialog = qobject_cast<QDialog*>(w))
                        dialog->done(QDialog::Rejected);
                    if (w->isVisible())
                        w->hide();
                }
            }
        };
        bool busy = false;
        QTimer modal;
        modal.setInterval(10);
        connect(&modal, &QTimer::timeout, this, [&] {
            if (busy || !QApplication::activeModalWidget())
                return;
            busy = true;
            checkNew(true);
            busy = false;
        });
        modal.start();
        entry.open(m_main.get());
        modal.stop();
        checkNew(false);
        if (entry.close)
            entry.close();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (done.contains(w) && w->isVisible())
                w->close();
        }
        QTest::qWait(0);
        return faults;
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
        QAccessible::setActive(true);
        // The test's own arguments (the test functions to run) name no file for the program to open.
        ProgramInfo::setParametersOverride({});
        m_platformFont = QApplication::font();
        makeDrives();
        TestEnvironment::openEmptySettings();
        MainFrmFixture::newParameters();
        // A log of a few runs, for the log viewer to show.
        const QString log = TestEnvironment::win(TestEnvironment::home() + QStringLiteral("/run.log"));
        QCOMPARE(TextFile::writeUtf16Lines(log, {QStringLiteral("--- BEGIN --- 1"), QStringLiteral("--- END ---")}),
                 0u);
        Parameters.Log.lThisFileName = log;
        m_ui = std::make_unique<WidgetUserInterface>();
        m_main = std::make_unique<TMainFrm>(m_ui.get());
        InstallProgramWindows(*m_main, *m_ui, {InstallPreviewWindow, InstallConfigDialogs});
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    }
    void cleanupTestCase()
    {
        m_main.reset();
        m_ui.reset();
    }

    void init()
    {
        QFETCH_GLOBAL(int, points);
        QFont font = m_platformFont;
        if (points)
            font.setPointSize(points);
        QApplication::setFont(font);
    }

    // Every window and box of the program's list.
    void everyWindow_data()
    {
        QTest::addColumn<QString>("name");
        for (const WindowCatalogue::Entry& e : WindowCatalogue::entries())
            QTest::newRow(qPrintable(e.name)) << e.name;
    }
    void everyWindow()
    {
        QFETCH(QString, name);
        const QList<WindowCatalogue::Entry> entries = WindowCatalogue::entries();
        const auto it = std::find_if(entries.begin(), entries.end(),
                                     [&name](const WindowCatalogue::Entry& e) { return e.name == name; });
        QVERIFY(it != entries.end());
        MainFrmFixture::newParameters();
        Parameters.Log.lThisFileName = TestEnvironment::win(TestEnvironment::home() + QStringLiteral("/run.log"));
        useDrives();
        int windows = 0;
        QStringList faults = walk(*it, windows);
        QVERIFY2(windows > 0, "no window was shown");
        faults.removeDuplicates();
        for (const QString& f : std::as_const(faults))
            qWarning("%s", qPrintable(f));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // Qt's own file dialog, as Save as opens it: its two drop-downs ("Look in", "Files of type")
    // read as Qt reads them, with what they show.
    void fileDialogDropDowns()
    {
        MainFrmFixture::newParameters();
        QStringList faults;
        int boxes = 0;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !QTest::qWaitForWindowExposed(dialog))
                return;
            poll.stop();
            for (QComboBox* combo : dialog->findChildren<QComboBox*>()) {
                if (!combo->isVisibleTo(dialog))
                    continue;
                ++boxes;
                if (const QString f = dropDownFault(combo, false); !f.isEmpty())
                    faults << f;
            }
            dialog->reject();
        });
        poll.start();
        m_main->SaveAsItm->trigger();
        QCOMPARE(boxes, 2);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // The walk met folder trees with a row wider than themselves, trees whose rows all fit, and
    // trees with ticks, with a folder ticked only below: what it checks of them was checked.
    void foldersWereWalked()
    {
        QVERIFY(m_widerTrees > 0);
        QVERIFY(m_fittingTrees > 0);
        QVERIFY(m_tickTrees > 0);
        QVERIFY(m_partlyTickedRows > 0);
    }

    // Every window class of the program's sources is among those the walk has seen: a window
    // that the program's list lacks fails here until it is added where the program installs it.
    // The window classes are those derived from QDialog, or made as top-level widgets, and every
    // class derived from one of them; the entries no other test function has walked are walked
    // here first.
    void everyWindowClassIsListed()
    {
        for (const WindowCatalogue::Entry& entry : WindowCatalogue::entries()) {
            if (m_walked.contains(entry.name))
                continue;
            MainFrmFixture::newParameters();
            Parameters.Log.lThisFileName = TestEnvironment::win(TestEnvironment::home() + QStringLiteral("/run.log"));
            int windows = 0;
            (void)walk(entry, windows);
        }
        const QString root = QStringLiteral(DORVAN_TEST_DATA "/../..");
        // Each class with its public bases, and the classes made as top-level widgets.
        const QRegularExpression declaration(QStringLiteral(R"(class\s+(\w+)\s*(?:final\s*)?:([^{;]*)\{)"));
        const QRegularExpression base(QStringLiteral(R"(public\s+(\w+))"));
        const QRegularExpression topLevel(
            QStringLiteral(R"((T\w+)::\1\([^)]*\)\s*:\s*QWidget\([^)]*(?:Qt::Window|Qt::Tool)\b)"));
        QHash<QString, QStringList> bases;
        QSet<QString> windows{QStringLiteral("QDialog")};
        for (const char* folder : {"foundation", "engine", "mainwindow", "preview", "config"}) {
            QDirIterator it(root + QLatin1Char('/') + QLatin1String(folder) + QStringLiteral("/windows"),
                            {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files);
            while (it.hasNext()) {
                QFile f(it.next());
                QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
                const QString text = QTextStream(&f).readAll();
                for (auto m = declaration.globalMatch(text); m.hasNext();) {
                    const QRegularExpressionMatch d = m.next();
                    for (auto b = base.globalMatch(d.captured(2)); b.hasNext();)
                        bases[d.captured(1)] << b.next().captured(1);
                }
                for (auto m = topLevel.globalMatch(text); m.hasNext();)
                    windows << m.next().captured(1);
            }
        }
        // Derived from a window class, at any depth.
        for (bool grown = true; grown;) {
            grown = false;
            for (auto it = bases.cbegin(); it != bases.cend(); ++it) {
                if (windows.contains(it.key()))
                    continue;
                for (const QString& b : it.value()) {
                    if (windows.contains(b)) {
                        windows << it.key();
                        grown = true;
                        break;
                    }
                }
            }
        }
        QStringList missing;
        for (const QString& cls : std::as_const(windows)) {
            if (cls != QStringLiteral("QDialog") && cls != QStringLiteral("TMainFrm") && !m_seenClasses.contains(cls))
                missing << cls;
        }
        missing.sort();
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not in the program's list of windows: ") +
                                               missing.join(QStringLiteral(", "))));
    }
};

// The screen is 1280 x 1024 pixels; QT_SCALE_FACTOR, where set, divides it.
int main(int argc, char** argv)
{
    TestEnvironment::setUp();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" DORVAN_TEST_DATA "/screen-1280x1024.json");
    QApplication app(argc, argv);
    TestEveryWindow tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_everywindow.moc"

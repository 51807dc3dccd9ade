/*
 * Keeps a list of rows of varying height scrolled by whole rows: the vertical scroll bar's value
 * is the index of the top row. Every geometry query (VisibleRows, MakeVisible, ItemAtPos,
 * ItemRect) walks down from TopIndex, adding RowHeight until it passes the viewport's height, so
 * only rows in view are measured. updateRowRange sets the bar's range from lastTop and must run
 * again whenever the rows, their heights or the viewport size change; resizeEvent does this for
 * size changes. The accessibility notifications return at once while QAccessible is inactive.
 */
#include "foundation/windows/RowScrollArea.h"

#include "foundation/windows/RowListAccessible.h"

#include <QAccessible>
#include <QScrollBar>

#include <algorithm>

TRowScrollArea::TRowScrollArea(QWidget* parent) : QAbstractScrollArea(parent)
{
    InstallRowListAccessible();
    setFocusPolicy(Qt::StrongFocus);
    // Always shown, so the viewport's width stays the same whether or not the range is empty.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

int TRowScrollArea::TopIndex() const
{
    return verticalScrollBar()->value();
}

void TRowScrollArea::SetTopIndex(int row)
{
    verticalScrollBar()->setValue(row);
    viewport()->update();
}

// The smallest top row from which the last rows fill the view. It subtracts heights walking up
// from the end while they fit. With a height of 100 and four rows of 30, it stops at row 1 with 10
// pixels left. No rows gives 0, and a last row taller than the view gives count - 1.
int TRowScrollArea::lastTop() const
{
    const int count = RowCount();
    int height = viewport()->height();
    int row = count;
    while (row > 0) {
        const int h = RowHeight(row - 1);
        if (h > height)
            break;
        height -= h;
        --row;
    }
    return std::min(row, std::max(0, count - 1));
}

void TRowScrollArea::updateRowRange()
{
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, std::max(0, lastTop()));
    bar->setPageStep(std::max(1, VisibleRows()));
    bar->setSingleStep(1);
}

// Counts only rows whose bottom edge is inside the viewport, so a partly shown last row is not
// counted. A top row taller than the view gives 0, which is why updateRowRange keeps the page step
// at least 1.
int TRowScrollArea::VisibleRows() const
{
    int y = 0, rows = 0;
    for (int row = TopIndex(); row < RowCount(); ++row) {
        y += RowHeight(row);
        if (y > viewport()->height())
            break;
        ++rows;
    }
    return rows;
}

void TRowScrollArea::MakeVisible(int row)
{
    if (row < 0 || row >= RowCount())
        return;
    if (row < TopIndex()) {
        SetTopIndex(row);
        return;
    }
    // The lowest top that still shows the row whole; walked up from the row, so a jump far down
    // measures only the rows that will be in view.
    int top = row;
    int height = RowHeight(row);
    while (top > TopIndex() && height + RowHeight(top - 1) <= viewport()->height())
        height += RowHeight(--top);
    // When the walk reached TopIndex, everything from the top down to the row already fits, and
    // nothing scrolls.
    if (top > TopIndex())
        SetTopIndex(top);
}

int TRowScrollArea::ItemAtPos(const QPoint& pos) const
{
    if (pos.y() < 0 || pos.x() < 0 || pos.x() >= viewport()->width())
        return -1;
    int y = 0;
    // Stops once a row ends below the viewport. A point below the last shown row, or below the
    // last row of all, gives -1.
    for (int row = TopIndex(); row < RowCount() && y <= viewport()->height(); ++row) {
        y += RowHeight(row);
        if (pos.y() < y)
            return row;
    }
    return -1;
}

QRect TRowScrollArea::ItemRect(int row) const
{
    if (row < TopIndex() || row >= RowCount())
        return {};
    int y = 0;
    for (int r = TopIndex(); r < row; ++r) {
        y += RowHeight(r);
        if (y > viewport()->height())
            return {};
    }
    // Only rows above this one are checked against the view, so a partly shown row gets its full
    // height and reaches past the viewport's bottom.
    return QRect(0, y, viewport()->width(), RowHeight(row));
}

void TRowScrollArea::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateRowRange();
}

QString TRowScrollArea::RowText(int) const
{
    return {};
}

bool TRowScrollArea::RowSelected(int) const
{
    return false;
}

int TRowScrollArea::CurrentRow() const
{
    return -1;
}

void TRowScrollArea::NotifyCurrentRow()
{
    if (!QAccessible::isActive())
        return;
    NotifyRowListSelection(this);
    const int row = CurrentRow();
    // A focus event is sent only while the area has the focus and the current row is in range; the
    // row index is given as the child.
    if (hasFocus() && row >= 0 && row < RowCount()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(row);
        QAccessible::updateAccessibility(&event);
    }
}

void TRowScrollArea::NotifyRowsChanged()
{
    if (QAccessible::isActive())
        ResetRowList(this);
}

void TRowScrollArea::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    NotifyCurrentRow();
}

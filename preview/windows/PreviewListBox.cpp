/*
 * Shows a cPreviewModel's rows and turns mouse and key input into changes of the model's selection
 * and of its current row, ItemIndex. The model holds the selection. The list keeps only the
 * anchor, which is the fixed end of Shift ranges, and the drag state. Every handler that changes
 * the selection ends in selectionMoved, which signals listeners and tells assistive technology.
 * Painting asks the DrawRow callback for each visible row from TopIndex down. Most handlers do
 * nothing until a model is set, and RowHeight needs one.
 */
#include "preview/windows/PreviewListBox.h"

#include "preview/PreviewModel.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

TPreviewListBox::TPreviewListBox(QWidget* parent) : TRowScrollArea(parent)
{
    // Rows always take the viewport's full width, so there is nothing to scroll across.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    // paintEvent covers every pixel of the viewport itself, both the rows and the space below
    // them, so Qt need not clear it first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPreviewListBox::setRowHeights(int folder, int pair)
{
    // Heights below 1 become 1, so every row takes at least one pixel.
    m_folderHeight = std::max(1, folder);
    m_pairHeight = std::max(1, pair);
}

int TPreviewListBox::RowHeight(int row) const
{
    return m_model->IsFolder(row) ? m_folderHeight : m_pairHeight;
}

int TPreviewListBox::RowCount() const
{
    return m_model ? m_model->Count() : 0;
}

void TPreviewListBox::RowsChanged()
{
    // An anchor past the new end is dropped. selectRange then treats the next Shift range as
    // having no anchor and starts it at the row clicked or reached.
    if (m_anchor >= RowCount())
        m_anchor = -1;
    updateRowRange();
    viewport()->update();
    NotifyRowsChanged();
}

QString TPreviewListBox::RowText(int row) const
{
    return m_rowText && row >= 0 && row < RowCount() ? m_rowText(row) : QString();
}

bool TPreviewListBox::RowSelected(int row) const
{
    return m_model && row >= 0 && row < RowCount() && m_model->Selected(row);
}

int TPreviewListBox::CurrentRow() const
{
    return m_model ? m_model->ItemIndex : -1;
}

void TPreviewListBox::selectionMoved()
{
    emit selectionChanged();
    NotifyCurrentRow();
}

void TPreviewListBox::paintEvent(QPaintEvent* /*event*/)
{
    QPainter p(viewport());
    const int width = viewport()->width();
    const int height = viewport()->height();
    int y = 0;
    if (m_model && m_draw) {
        // Stops at the model's last row or once a row would start below the viewport. The last row
        // drawn may be cut off at the bottom.
        for (int row = TopIndex(); row < m_model->Count() && y < height; ++row) {
            const QRect r(0, y, width, RowHeight(row));
            m_draw(p, r, row, m_model->Selected(row));
            if (row == m_model->ItemIndex && hasFocus()) {
                // The current row's frame: dotted and inverting what lies below it, so that it
                // shows on the selection and on the bands of any colours, in a light palette and
                // a dark one alike.
                p.save();
                p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
                p.setPen(QPen(Qt::white, 1, Qt::DotLine));
                p.setBrush(Qt::NoBrush);
                p.drawRect(r.adjusted(0, 0, -1, -1));
                p.restore();
            }
            y += r.height();
        }
    }
    // This is the space below the last row, or the whole viewport when there is no model or no
    // callback.
    if (y < height)
        p.fillRect(QRect(0, y, width, height - y), palette().color(QPalette::Base));
}

void TPreviewListBox::selectRange(int from, int to, bool keepOthers)
{
    if (!keepOthers)
        m_model->SelectAll(false);
    // Without an anchor the range is just the row `to`. Either order works: anchor 5 and row 2
    // select rows 2 to 5.
    if (from < 0)
        from = to;
    for (int row = std::min(from, to); row <= std::max(from, to); ++row)
        m_model->SetSelected(row, true);
}

void TPreviewListBox::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (m_model && event->button() == Qt::LeftButton) {
        const int row = ItemAtPos(pos);
        if (row >= 0) {
            // Shift selects from the anchor to the row and keeps the other selected rows only when
            // Ctrl is also held. Ctrl alone toggles the row, and a plain click selects it alone.
            // Only the latter two move the anchor.
            if (mods & Qt::ShiftModifier) {
                selectRange(m_anchor, row, mods & Qt::ControlModifier);
            } else if (mods & Qt::ControlModifier) {
                m_model->SetSelected(row, !m_model->Selected(row));
                m_anchor = row;
            } else {
                m_model->SelectAll(false);
                m_model->SetSelected(row, true);
                m_anchor = row;
            }
            m_model->ItemIndex = row;
            m_dragging = true;
            // A drag started with Ctrl adds its range to the selection; without Ctrl the range
            // replaces the selection.
            m_dragKeeps = mods & Qt::ControlModifier;
            viewport()->update();
            // Listeners hear of the press after the selection is updated. A press off every row,
            // or with another button, only emits the signal.
            emit mousePressed(event->button(), mods, pos);
            selectionMoved();
            return;
        }
    }
    emit mousePressed(event->button(), mods, pos);
}

void TPreviewListBox::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging || !m_model || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint pos = event->position().toPoint();
    // Above or below the viewport, the list scrolls one row for each move event, so it keeps
    // scrolling while the mouse moves outside.
    if (pos.y() < 0 && TopIndex() > 0)
        SetTopIndex(TopIndex() - 1);
    else if (pos.y() >= viewport()->height())
        SetTopIndex(std::min(TopIndex() + 1, verticalScrollBar()->maximum()));
    // x is clamped into the viewport so that a drag off either side still meets a row, and a y
    // above the top counts as the top row.
    int row = ItemAtPos(QPoint(std::clamp(pos.x(), 0, viewport()->width() - 1), std::max(0, pos.y())));
    if (row < 0)
        row = std::min(TopIndex() + VisibleRows(), m_model->Count() - 1);
    // Reaching the same row again changes nothing, so there is no repaint and no signal.
    if (row < 0 || row == m_model->ItemIndex)
        return;
    selectRange(m_anchor, row, m_dragKeeps);
    m_model->ItemIndex = row;
    viewport()->update();
    selectionMoved();
}

void TPreviewListBox::mouseReleaseEvent(QMouseEvent* /*event*/)
{
    m_dragging = false;
}

void TPreviewListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked(event->position().toPoint());
}

void TPreviewListBox::moveCaret(int row, Qt::KeyboardModifiers modifiers)
{
    const int count = m_model->Count();
    if (count == 0)
        return;
    // Targets out of range stop at the first or last row, so PageDown near the end lands on the
    // last row.
    row = std::clamp(row, 0, count - 1);
    m_model->ItemIndex = row;
    // Shift replaces the selection with the range from the anchor, which stays put. Ctrl moves
    // only the caret and leaves the selection. No modifier selects the new row alone and makes it
    // the anchor.
    if (modifiers & Qt::ShiftModifier) {
        selectRange(m_anchor, row, false);
    } else if (!(modifiers & Qt::ControlModifier)) {
        m_model->SelectAll(false);
        m_model->SetSelected(row, true);
        m_anchor = row;
    }
    MakeVisible(row);
    viewport()->update();
    selectionMoved();
}

void TPreviewListBox::keyPressEvent(QKeyEvent* event)
{
    // The context-menu key and Shift+F10 open the row menu at the current row.
    if ((event->key() == Qt::Key_Menu && event->modifiers() == Qt::NoModifier) ||
        (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
        emit keyboardContextMenu();
        event->accept();
        return;
    }
    if (!m_model) {
        TRowScrollArea::keyPressEvent(event);
        return;
    }
    const int caret = m_model->ItemIndex;
    // Only Shift and Ctrl count, so other modifiers, such as the keypad one, do not change what
    // the keys do.
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    // A page is one row fewer than the visible rows, and at least one: with 20 visible rows,
    // PageDown moves 19.
    const int page = std::max(1, VisibleRows() - 1);
    switch (event->key()) {
    case Qt::Key_Up:
        // With no current row (-1), Up and Down both go to the first row.
        moveCaret(caret < 0 ? 0 : caret - 1, mods);
        break;
    case Qt::Key_Down:
        moveCaret(caret + 1, mods);
        break;
    case Qt::Key_PageUp:
        moveCaret(std::max(0, caret) - page, mods);
        break;
    case Qt::Key_PageDown:
        moveCaret(std::max(0, caret) + page, mods);
        break;
    case Qt::Key_Home:
        moveCaret(0, mods);
        break;
    case Qt::Key_End:
        moveCaret(m_model->Count() - 1, mods);
        break;
    case Qt::Key_Space:
        if (caret < 0)
            break;
        if (mods & Qt::ControlModifier) {
            m_model->SetSelected(caret, !m_model->Selected(caret));
            m_anchor = caret;
            viewport()->update();
            selectionMoved();
        } else {
            // Space without Ctrl selects the current row again, either alone or, with Shift, as a
            // range from the anchor.
            moveCaret(caret, mods);
        }
        break;
    default:
        // Other keys go to the base class and are not accepted here.
        TRowScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TPreviewListBox::contextMenuEvent(QContextMenuEvent* event)
{
    // A right click has its own handling on the press; only the keyboard asks here.
    if (event->reason() == QContextMenuEvent::Keyboard)
        emit keyboardContextMenu();
    // Accepted in every case, so a mouse-triggered menu event does not reach the parent widgets.
    event->accept();
}

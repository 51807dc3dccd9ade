#include "preview/windows/PreviewListBox.h"

#include "preview/PreviewModel.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>

TPreviewListBox::TPreviewListBox(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPreviewListBox::setRowHeights(int folder, int pair)
{
    m_folderHeight = std::max(1, folder);
    m_pairHeight = std::max(1, pair);
}

int TPreviewListBox::RowHeight(int row) const
{
    return m_model->IsFolder(row) ? m_folderHeight : m_pairHeight;
}

int TPreviewListBox::TopIndex() const
{
    return verticalScrollBar()->value();
}

void TPreviewListBox::SetTopIndex(int row)
{
    verticalScrollBar()->setValue(row);
    viewport()->update();
}

int TPreviewListBox::lastTop() const
{
    const int count = m_model ? m_model->Count() : 0;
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

void TPreviewListBox::updateScrollRange()
{
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, std::max(0, lastTop()));
    bar->setPageStep(std::max(1, VisibleRows()));
    bar->setSingleStep(1);
}

void TPreviewListBox::RowsChanged()
{
    if (m_anchor >= (m_model ? m_model->Count() : 0))
        m_anchor = -1;
    updateScrollRange();
    viewport()->update();
}

int TPreviewListBox::VisibleRows() const
{
    if (!m_model)
        return 0;
    int y = 0, rows = 0;
    for (int row = TopIndex(); row < m_model->Count(); ++row) {
        y += RowHeight(row);
        if (y > viewport()->height())
            break;
        ++rows;
    }
    return rows;
}

void TPreviewListBox::MakeVisible(int row)
{
    if (!m_model || row < 0 || row >= m_model->Count())
        return;
    if (row < TopIndex()) {
        SetTopIndex(row);
        return;
    }
    // Move the top down until the row's bottom fits.
    int top = TopIndex();
    int height = 0;
    for (int r = top; r <= row; ++r)
        height += RowHeight(r);
    while (height > viewport()->height() && top < row) {
        height -= RowHeight(top);
        ++top;
    }
    if (top != TopIndex())
        SetTopIndex(top);
}

int TPreviewListBox::ItemAtPos(const QPoint& pos) const
{
    if (!m_model || pos.y() < 0 || pos.x() < 0 || pos.x() >= viewport()->width())
        return -1;
    int y = 0;
    for (int row = TopIndex(); row < m_model->Count() && y <= viewport()->height(); ++row) {
        y += RowHeight(row);
        if (pos.y() < y)
            return row;
    }
    return -1;
}

QRect TPreviewListBox::ItemRect(int row) const
{
    if (!m_model || row < TopIndex() || row >= m_model->Count())
        return {};
    int y = 0;
    for (int r = TopIndex(); r < row; ++r) {
        y += RowHeight(r);
        if (y > viewport()->height())
            return {};
    }
    return QRect(0, y, viewport()->width(), RowHeight(row));
}

void TPreviewListBox::paintEvent(QPaintEvent* /*event*/)
{
    QPainter p(viewport());
    const int width = viewport()->width();
    const int height = viewport()->height();
    int y = 0;
    if (m_model && m_draw) {
        for (int row = TopIndex(); row < m_model->Count() && y < height; ++row) {
            const QRect r(0, y, width, RowHeight(row));
            m_draw(p, r, row, m_model->Selected(row));
            if (row == m_model->ItemIndex && hasFocus()) {
                QStyleOptionFocusRect option;
                option.initFrom(this);
                option.rect = r;
                option.backgroundColor = palette().color(QPalette::Highlight);
                style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
            }
            y += r.height();
        }
    }
    if (y < height)
        p.fillRect(QRect(0, y, width, height - y), palette().color(QPalette::Base));
}

void TPreviewListBox::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

void TPreviewListBox::scrollContentsBy(int /*dx*/, int /*dy*/)
{
    viewport()->update();
}

void TPreviewListBox::selectRange(int from, int to, bool keepOthers)
{
    if (!keepOthers)
        m_model->SelectAll(false);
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
            m_dragKeeps = mods & Qt::ControlModifier;
            viewport()->update();
            emit mousePressed(event->button(), mods, pos);
            emit selectionChanged();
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
    if (pos.y() < 0 && TopIndex() > 0)
        SetTopIndex(TopIndex() - 1);
    else if (pos.y() >= viewport()->height())
        SetTopIndex(std::min(TopIndex() + 1, verticalScrollBar()->maximum()));
    int row = ItemAtPos(QPoint(std::clamp(pos.x(), 0, viewport()->width() - 1), std::max(0, pos.y())));
    if (row < 0)
        row = std::min(TopIndex() + VisibleRows(), m_model->Count() - 1);
    if (row < 0 || row == m_model->ItemIndex)
        return;
    selectRange(m_anchor, row, m_dragKeeps);
    m_model->ItemIndex = row;
    viewport()->update();
    emit selectionChanged();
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
    row = std::clamp(row, 0, count - 1);
    m_model->ItemIndex = row;
    if (modifiers & Qt::ShiftModifier) {
        selectRange(m_anchor, row, false);
    } else if (!(modifiers & Qt::ControlModifier)) {
        m_model->SelectAll(false);
        m_model->SetSelected(row, true);
        m_anchor = row;
    }
    MakeVisible(row);
    viewport()->update();
    emit selectionChanged();
}

void TPreviewListBox::keyPressEvent(QKeyEvent* event)
{
    if (!m_model) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const int caret = m_model->ItemIndex;
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    const int page = std::max(1, VisibleRows() - 1);
    switch (event->key()) {
    case Qt::Key_Up:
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
            emit selectionChanged();
        } else {
            moveCaret(caret, mods);
        }
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TPreviewListBox::contextMenuEvent(QContextMenuEvent* event)
{
    // A right click has its own handling on the press; only the keyboard asks here.
    if (event->reason() == QContextMenuEvent::Keyboard)
        emit keyboardContextMenu();
    event->accept();
}

/*
 * Implements the memo. The caret and the anchor are positions in the LogText buffer, and painting
 * covers only the lines from TopIndex down to the viewport's bottom. The horizontal range comes
 * from the widest line. It is measured in full on setText, loadFile and font changes, while
 * insertText only lets it grow. Each change of text or caret emits textChanged or caretMoved,
 * which the constructor forwards to the row-scroll base for assistive technology.
 */
#include "mainwindow/windows/LogMemo.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <limits>

namespace {

// The width in pixels of the widest line of `text` in `fm`. A line too short to be wider than
// the widest found so far, were all its characters the widest of the font, is not measured.
int widestLine(const LogText& text, const QFontMetrics& fm)
{
    // The floor of 1 keeps the skip test meaningful if a font reports no maximum width. For
    // example, with a widest character of 10 px and a widest line of 300 px so far, a 30-character
    // line is skipped and a 31-character line is measured.
    const qsizetype widestChar = std::max(1, fm.maxWidth());
    int widest = 0;
    for (qsizetype i = 0; i < text.caretLines(); ++i) {
        if (text.lineLength(i) * widestChar > widest)
            widest = std::max(widest, fm.horizontalAdvance(text.line(i).toString()));
    }
    return widest;
}

} // namespace

TLogMemo::TLogMemo(QWidget* parent) : TRowScrollArea(parent)
{
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    setAttribute(Qt::WA_InputMethodEnabled);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Row count and current row for assistive technology follow the text and the caret through
    // these two signals.
    connect(this, &TLogMemo::textChanged, this, [this] { NotifyRowsChanged(); });
    connect(this, &TLogMemo::caretMoved, this, [this] { NotifyCurrentRow(); });
}

QString TLogMemo::RowText(int row) const
{
    // A row outside the text reads as an empty string.
    return row >= 0 && row < RowCount() ? m_text.line(row).toString() : QString();
}

bool TLogMemo::RowSelected(int row) const
{
    if (!hasSelection() || row < 0 || row >= RowCount())
        return false;
    const qsizetype start = m_text.lineStart(row);
    const qsizetype end = start + m_text.lineLength(row);
    // A line is touched when the selection starts at or before its end (its line break included)
    // and ends after its start. For example, with a line from 10 of length 5, a selection 15..17
    // touches it and a selection 5..10 does not.
    return selectionStart() <= end && selectionStart() + std::abs(m_caret - m_anchor) > start;
}

void TLogMemo::setText(const QString& text)
{
    m_text.setText(text);
    textReplaced();
}

quint32 TLogMemo::loadFile(const QString& winPath)
{
    const quint32 rc = m_text.loadFile(winPath);
    // On failure nothing is reset, so the old text, caret and view stay.
    if (rc == 0)
        textReplaced();
    return rc;
}

void TLogMemo::textReplaced()
{
    // After a full replacement, the width is measured anew, the caret goes to the start and both
    // signals fire.
    m_widestLine = widestLine(m_text, fontMetrics());
    m_caret = m_anchor = 0;
    updateScrollBars();
    viewport()->update();
    emit textChanged();
    emit caretMoved();
}

QString TLogMemo::selectedText() const
{
    // The selection runs from its start for the distance between caret and anchor, whichever way
    // it was made.
    return m_text.buffer().mid(selectionStart(), std::abs(m_caret - m_anchor));
}

int TLogMemo::lineHeight() const
{
    // The floor of 1 keeps the division in positionAt from dividing by zero.
    return std::max(1, fontMetrics().lineSpacing());
}

int TLogMemo::RowCount() const
{
    // The scroll bar counts lines, so even millions of them fit its range.
    return static_cast<int>(std::min<qsizetype>(m_text.caretLines(), std::numeric_limits<int>::max()));
}

void TLogMemo::updateScrollBars()
{
    updateRowRange();
    // The caret after the widest line's last character stays in sight.
    horizontalScrollBar()->setRange(0, std::max(0, m_widestLine + CaretRoom - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    // A horizontal arrow step moves by the width of one 'W'.
    horizontalScrollBar()->setSingleStep(fontMetrics().horizontalAdvance(QLatin1Char('W')));
}

int TLogMemo::xOfColumn(qsizetype line, qsizetype column) const
{
    // The x of a column is the advance of the line's text left of it, with the horizontal scroll
    // not applied.
    return fontMetrics().horizontalAdvance(m_text.line(line).left(column).toString());
}

qsizetype TLogMemo::positionAt(const QPoint& p) const
{
    const qsizetype line =
        std::clamp<qsizetype>(TopIndex() + p.y() / lineHeight(), 0, std::max<qsizetype>(0, m_text.caretLines() - 1));
    const QStringView s = m_text.line(line);
    const int x = p.x() + horizontalScrollBar()->value();
    const QFontMetrics fm = fontMetrics();
    int left = 0;
    qsizetype column = 0;
    // Picks the nearest character boundary: a click past a character's middle goes after it. For
    // example, with 8 px characters, x = 3 gives column 0 and x = 4 gives column 1. A click beyond
    // the line's end gives its length.
    for (; column < s.size(); ++column) {
        const int w = fm.horizontalAdvance(s[column]);
        if (x < left + w / 2)
            break;
        left += w;
    }
    return m_text.lineStart(line) + column;
}

void TLogMemo::setCaret(qsizetype pos, bool keepAnchor)
{
    // The clamp makes Left at 0 and Right at the end stay put.
    m_caret = std::clamp<qsizetype>(pos, 0, m_text.buffer().size());
    if (!keepAnchor)
        m_anchor = m_caret;
    ensureCaretVisible();
    viewport()->update();
    emit caretMoved();
}

void TLogMemo::selectLine(qsizetype line)
{
    // The anchor goes at the line's end and the caret at its start, so the view scrolls to the
    // start. The line break is not selected.
    m_anchor = m_text.lineStart(line) + m_text.lineLength(line);
    m_caret = m_text.lineStart(line);
    ensureCaretVisible();
    viewport()->update();
    emit caretMoved();
}

void TLogMemo::ensureCaretVisible()
{
    const qsizetype line = caretLine();
    MakeVisible(static_cast<int>(line));
    const int x = xOfColumn(line, m_caret - m_text.lineStart(line));
    QScrollBar* h = horizontalScrollBar();
    // Scrolls only when the caret leaves the view: left to the caret, or right so that CaretRoom
    // pixels stay beside it.
    if (x < h->value())
        h->setValue(x);
    else if (x > h->value() + viewport()->width() - CaretRoom)
        h->setValue(x - viewport()->width() + CaretRoom);
}

void TLogMemo::insertText(const QString& s)
{
    const qsizetype start = selectionStart();
    // The selection is replaced, and the caret and anchor land at start plus the count replace
    // returns, that is, after the inserted text.
    m_caret = m_anchor = start + m_text.replace(start, std::abs(m_caret - m_anchor), s);
    // Only the caret's line is measured and the width never shrinks here. After a multi-line
    // paste, only the last inserted line counts until the next full remeasure.
    m_widestLine = std::max(m_widestLine, xOfColumn(caretLine(), m_text.lineLength(caretLine())));
    updateScrollBars();
    ensureCaretVisible();
    viewport()->update();
    emit textChanged();
    emit caretMoved();
}

void TLogMemo::moveVertically(qsizetype lines, bool keepAnchor)
{
    const qsizetype line = caretLine();
    const qsizetype column = m_caret - m_text.lineStart(line);
    // The column is kept but cut to the target line's length. For example, column 12 moving onto a
    // 5-character line lands at 5.
    const qsizetype target = std::clamp<qsizetype>(line + lines, 0, m_text.caretLines() - 1);
    setCaret(m_text.lineStart(target) + std::min(column, m_text.lineLength(target)), keepAnchor);
}

void TLogMemo::keyPressEvent(QKeyEvent* event)
{
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const qsizetype line = caretLine();
    if (event->matches(QKeySequence::SelectAll)) {
        m_anchor = 0;
        setCaret(m_text.buffer().size(), true);
        return;
    }
    // Without a selection, Copy and Cut do nothing. Cut deletes by replacing the selection with an
    // empty string.
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut)) {
        if (hasSelection()) {
            QApplication::clipboard()->setText(selectedText());
            if (event->matches(QKeySequence::Cut))
                insertText(QString());
        }
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        insertText(QApplication::clipboard()->text());
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
        // Without Shift, a selection collapses to its start rather than moving one character.
        // Right collapses to its end.
        setCaret(!shift && hasSelection() ? selectionStart() : m_caret - 1, shift);
        return;
    case Qt::Key_Right:
        setCaret(!shift && hasSelection() ? std::max(m_caret, m_anchor) : m_caret + 1, shift);
        return;
    case Qt::Key_Up:
        moveVertically(-1, shift);
        return;
    case Qt::Key_Down:
        moveVertically(1, shift);
        return;
    case Qt::Key_PageUp:
        // A page is the visible row count, at least one line.
        moveVertically(-std::max(1, VisibleRows()), shift);
        return;
    case Qt::Key_PageDown:
        moveVertically(std::max(1, VisibleRows()), shift);
        return;
    case Qt::Key_Home:
        setCaret(ctrl ? 0 : m_text.lineStart(line), shift);
        return;
    case Qt::Key_End:
        setCaret(ctrl ? m_text.buffer().size() : m_text.lineStart(line) + m_text.lineLength(line), shift);
        return;
    case Qt::Key_Backspace:
        // Without a selection, the character before the caret is selected so that insertText
        // removes it. At position 0 nothing is removed.
        if (!hasSelection() && m_caret > 0)
            m_anchor = m_caret - 1;
        insertText(QString());
        return;
    case Qt::Key_Delete:
        if (!hasSelection() && m_caret < m_text.buffer().size())
            m_anchor = m_caret + 1;
        insertText(QString());
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        insertText(QStringLiteral("\n"));
        return;
    default:
        break;
    }
    const QString typed = event->text();
    // Only printable text typed without Ctrl is inserted, so control characters fall through.
    if (!typed.isEmpty() && !ctrl && typed.at(0).isPrint()) {
        insertText(typed);
        return;
    }
    // Esc and the dialog's other keys go on to the window.
    event->ignore();
}

void TLogMemo::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Shift+click extends the selection from the existing anchor.
    setCaret(positionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void TLogMemo::mouseMoveEvent(QMouseEvent* event)
{
    // Dragging with the left button keeps the anchor where the press set it.
    if (event->buttons() & Qt::LeftButton)
        setCaret(positionAt(event->position().toPoint()), true);
}

void TLogMemo::resizeEvent(QResizeEvent* event)
{
    TRowScrollArea::resizeEvent(event);
    // The viewport width sets the horizontal range and page, so both are recomputed.
    updateScrollBars();
}

void TLogMemo::changeEvent(QEvent* event)
{
    TRowScrollArea::changeEvent(event);
    // A new font changes every width and the line height, so the widest line is measured again.
    if (event->type() == QEvent::FontChange) {
        m_widestLine = widestLine(m_text, fontMetrics());
        updateScrollBars();
        viewport()->update();
    }
}

void TLogMemo::focusInEvent(QFocusEvent* event)
{
    TRowScrollArea::focusInEvent(event);
    // The caret is painted only while focused, so gaining or losing focus needs a repaint.
    viewport()->update();
}

void TLogMemo::focusOutEvent(QFocusEvent* event)
{
    TRowScrollArea::focusOutEvent(event);
    viewport()->update();
}

void TLogMemo::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const QPalette pal = palette();
    painter.fillRect(viewport()->rect(), pal.base());
    painter.setFont(font());
    const int h = lineHeight();
    const int ascent = fontMetrics().ascent();
    const int dx = horizontalScrollBar()->value();
    const qsizetype first = TopIndex();
    const qsizetype selStart = selectionStart();
    const qsizetype selEnd = std::max(m_caret, m_anchor);
    for (qsizetype i = first; i < m_text.caretLines(); ++i) {
        const int y = static_cast<int>(i - first) * h;
        if (y > viewport()->height())
            break;
        const qsizetype start = m_text.lineStart(i);
        const qsizetype length = m_text.lineLength(i);
        const QString s = m_text.line(i).toString();
        // Highlights the selected part of this line when the selection is non-empty and overlaps
        // it.
        if (selEnd > start && selStart <= start + length && selStart != selEnd) {
            const qsizetype a = std::max(selStart, start) - start;
            const qsizetype b = std::min(selEnd, start + length) - start;
            const int x1 = xOfColumn(i, a) - dx;
            // A selected line break shows as a little space after the text.
            const int x2 = xOfColumn(i, b) - dx + (selEnd > start + length ? fontMetrics().averageCharWidth() : 0);
            painter.fillRect(QRect(x1, y, x2 - x1, h), pal.highlight());
        }
        painter.setPen(pal.text().color());
        // The whole line is drawn in the text colour first; its selected part is then drawn again
        // over the highlight.
        painter.drawText(-dx, y + ascent, s);
        if (selStart != selEnd) {
            // Selected text in the highlight's colour, over the highlight.
            const qsizetype a = std::max(selStart, start) - start;
            const qsizetype b = std::min(selEnd, start + length) - start;
            if (b > a) {
                painter.setPen(pal.highlightedText().color());
                painter.drawText(xOfColumn(i, a) - dx, y + ascent, s.mid(a, b - a));
            }
        }
    }
    if (hasFocus()) {
        const qsizetype line = caretLine();
        const int x = xOfColumn(line, m_caret - m_text.lineStart(line)) - dx;
        const int y = static_cast<int>(line - first) * h;
        // The caret is a 1-pixel bar as tall as a line.
        painter.fillRect(QRect(x, y, 1, h), pal.text());
    }
}

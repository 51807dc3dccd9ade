#pragma once

#include "mainwindow/LogText.h"

#include "foundation/windows/RowScrollArea.h"

// The log viewer's memo: an editable plain-text view without word wrap that paints only the
// lines in view, so that a log of a hundred megabytes shows at once. The text lives in a
// LogText; the caret and the selection are positions in it (the selection runs from `anchor`
// to the caret).
class TLogMemo : public TRowScrollArea
{
    Q_OBJECT
public:
    explicit TLogMemo(QWidget* parent = nullptr);

    void setText(const QString& text);
    // Loads a file (Windows path); 0 or a Windows result code, the text unchanged on failure.
    [[nodiscard]] quint32 loadFile(const QString& winPath);
    const LogText& text() const { return m_text; }

    qsizetype caret() const { return m_caret; }
    qsizetype anchor() const { return m_anchor; }
    bool hasSelection() const { return m_caret != m_anchor; }
    qsizetype selectionStart() const { return std::min(m_caret, m_anchor); }
    QString selectedText() const;
    // Puts the caret at `pos`; with `keepAnchor` the selection grows from the anchor.
    void setCaret(qsizetype pos, bool keepAnchor = false);
    // Selects line `line` whole with the caret at its start.
    void selectLine(qsizetype line);
    // The caret's line from 0.
    qsizetype caretLine() const { return m_text.lineOfPosition(m_caret); }
    // Replaces the selection by `s`, as typing does.
    void insertText(const QString& s);
    void ensureCaretVisible();

    int RowCount() const override;
    int RowHeight(int) const override { return lineHeight(); }
    // Assistive technology reads the lines as rows; the caret's line is the current row and a
    // line the selection touches is selected.
    QString RowText(int row) const override;
    bool RowSelected(int row) const override;
    int CurrentRow() const override { return static_cast<int>(caretLine()); }

signals:
    void textChanged();
    void caretMoved();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void textReplaced();
    void updateScrollBars();
    qsizetype positionAt(const QPoint& p) const;
    int xOfColumn(qsizetype line, qsizetype column) const;
    int lineHeight() const;
    void moveVertically(qsizetype lines, bool keepAnchor);

    LogText m_text;
    qsizetype m_caret = 0;
    qsizetype m_anchor = 0;
    int m_widestLine = 0; // in pixels
    // The room kept right of the caret when the view scrolls to it.
    static constexpr int CaretRoom = 4;
};

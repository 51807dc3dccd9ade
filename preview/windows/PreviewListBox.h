#pragma once

#include "foundation/windows/RowScrollArea.h"

#include <functional>

class cPreviewModel;

// The preview's list box: rows of two heights over a `cPreviewModel`, several selectable, drawn
// by a callback for the visible rows only. It scrolls by whole rows, so a list of hundreds of
// thousands of rows costs nothing to show.
class TPreviewListBox : public TRowScrollArea
{
    Q_OBJECT

public:
    explicit TPreviewListBox(QWidget* parent = nullptr);

    void setModel(cPreviewModel* model) { m_model = model; }
    cPreviewModel* model() const { return m_model; }
    // Folder rows are `folder` high, pair rows `pair`.
    void setRowHeights(int folder, int pair);
    using DrawRow = std::function<void(QPainter& p, const QRect& rect, int row, bool selected)>;
    void setDrawRow(DrawRow draw) { m_draw = std::move(draw); }
    // A row's text as assistive technology reads it.
    void setRowText(std::function<QString(int row)> text) { m_rowText = std::move(text); }

    // After the rows changed: the scroll range is set again and the visible rows repainted.
    void RowsChanged();
    int RowCount() const override;
    int RowHeight(int row) const override;
    QString RowText(int row) const override;
    bool RowSelected(int row) const override;
    int CurrentRow() const override;
    bool MultiSelection() const override { return true; }

signals:
    // The user changed the selection (keys, mouse).
    void selectionChanged();
    // A mouse button went down on the viewport, after the list's own selection handling.
    void mousePressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& pos);
    void doubleClicked(const QPoint& pos);
    // The context-menu key or Shift+F10.
    void keyboardContextMenu();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void selectRange(int from, int to, bool keepOthers);
    void moveCaret(int row, Qt::KeyboardModifiers modifiers);
    // The user changed the selection or the current row: listeners and assistive technology hear.
    void selectionMoved();

    cPreviewModel* m_model = nullptr;
    DrawRow m_draw;
    std::function<QString(int row)> m_rowText;
    int m_folderHeight = 16;
    int m_pairHeight = 16;
    int m_anchor = -1;
    bool m_dragging = false;
    bool m_dragKeeps = false;
};

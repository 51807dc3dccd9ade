#pragma once

#include <QAbstractScrollArea>

// A scroll area that scrolls by whole rows, as a list box with rows of varying height does: the
// vertical scroll bar's value is the top row, so nothing is laid out per row and only the rows
// in view are ever measured, and a list or text of millions of rows costs nothing to show.
// Subclasses say how many rows there are and how high each is, call `updateRowRange` when that
// changes, and paint from `TopIndex` down.
//
// Assistive technology sees the area as a list whose rows are list items: each row's text as it
// is drawn, its selection, and the current row, which takes the focus while the area has it.
// Subclasses say what a row reads and call `NotifyCurrentRow` and `NotifyRowsChanged` when the
// current row, the selection or the rows change.
class TRowScrollArea : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit TRowScrollArea(QWidget* parent = nullptr);

    virtual int RowCount() const = 0;
    virtual int RowHeight(int row) const = 0;

    int TopIndex() const;
    void SetTopIndex(int row);
    // Scrolls as little as needed to show `row` (its top when it is higher than the view).
    void MakeVisible(int row);
    // The row at a point of the viewport; -1 outside every row.
    int ItemAtPos(const QPoint& pos) const;
    // A visible row's rectangle in the viewport; empty when it is not visible.
    QRect ItemRect(int row) const;
    // Rows fully visible from the top row.
    int VisibleRows() const;

    // What assistive technology reads: a row's text, whether it is selected, the current row
    // (-1 for none), and whether more than one row can be selected.
    virtual QString RowText(int row) const;
    virtual bool RowSelected(int row) const;
    virtual int CurrentRow() const;
    virtual bool MultiSelection() const { return false; }

protected:
    // Sets the scroll range again after the rows, their heights or the view's size changed.
    void updateRowRange();
    // Tell assistive technology that the current row or the selection moved, or that the rows
    // themselves changed. They cost nothing while no assistive technology listens.
    void NotifyCurrentRow();
    void NotifyRowsChanged();
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int lastTop() const;
};

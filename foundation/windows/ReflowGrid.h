#pragma once

#include <QLayout>
#include <QList>
#include <QMap>

// A grid of captioned rows that gives way to lines where its width is too small for its columns,
// so that what holds it never needs to scroll sideways. Where the width allows it is laid out as
// a grid: the columns line up, no narrower than their cells need, spare width going to the
// columns that stretch. Narrower, every row is laid out on its own: the cell of its first column
// (its caption) on a line of its own, the row's other cells on the lines below, indented, as many
// side by side as fit, at the width they ask for (those that grow share what is left). A row of
// halves (set no indent) so stacks its halves, each as wide as the grid; a row of one cell takes
// the whole width, and a text in it that wraps is as high as it needs at that width.
//
// Cells are widgets or layouts, placed as in a QGridLayout (rows and columns from 0, a cell may
// span columns, not rows); the grid owns its layouts, and its widgets are children of its parent widget.
class ReflowGrid : public QLayout
{
public:
    explicit ReflowGrid(QWidget* parent = nullptr);
    ~ReflowGrid() override;

    // As in a QGridLayout; a cell spans one row.
    void addWidget(QWidget* widget, int row, int column, Qt::Alignment alignment = {});
    void addWidget(QWidget* widget, int row, int column, int rowSpan, int columnSpan, Qt::Alignment alignment = {});
    void addLayout(QLayout* layout, int row, int column);
    void addLayout(QLayout* layout, int row, int column, int rowSpan, int columnSpan);
    // Spare width goes to the columns that stretch, spare height to the rows that do.
    void setColumnStretch(int column, int stretch);
    void setRowStretch(int row, int stretch);
    // How far the cells after a row's caption are indented when the row gives way to lines.
    void setIndent(int pixels);
    // Without captions, a row that gives way runs its cells on as many lines as they need, the
    // first at the left and the lines after it indented.
    void setCaptions(bool captions);
    // Whether the rows are laid out as lines at the grid's present width.
    bool isReflowed() const;

    void addItem(QLayoutItem* item) override; // a row of its own below the others
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    void invalidate() override;

private:
    struct Cell
    {
        QLayoutItem* item;
        int row;
        int column;
        int span;
    };
    struct Placed
    {
        QLayoutItem* item;
        int x;
        int width;
    };
    struct Line
    {
        int row;
        QList<Placed> items;
        int height = 0;
    };

    void place(QLayoutItem* item, int row, int column, int span);
    QList<QList<const Cell*>> rows() const;
    // The least and the wanted widths of the columns laid out as a grid.
    void columnWidths(QList<int>& least, QList<int>& wanted) const;
    int gridLeast() const;
    int horizontalGap() const;
    int verticalGap() const;
    // Lays the cells out within `area` (margins taken off) as lines; gives back their height.
    QList<Line> lines(int width) const;
    int linesHeight(const QList<Line>& laid) const;

    QList<Cell> m_cells;
    QMap<int, int> m_columnStretch, m_rowStretch;
    int m_indent = 20;
    bool m_captions = true;
    bool m_reflowed = false;
    mutable int m_hfwWidth = -1, m_hfwHeight = -1;
};

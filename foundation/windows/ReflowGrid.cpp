/*
 * Lays out cells, each with a row, a column and a column span, in one of two ways chosen by the
 * width it gets. At or above the sum of the columns' least widths, the cells line up in grid
 * columns; below it, each row breaks into indented lines. `lines` computes where every item goes
 * for a width, and `sizeHint`, `heightForWidth` and `setGeometry` are all built on it.
 * `heightForWidth` caches its last answer, and `invalidate`, which every change calls, clears that
 * cache.
 */
#include "foundation/windows/ReflowGrid.h"

#include "foundation/windows/DpiScaled.h"

#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <numeric>

namespace {

// What a cell offers across: the least, the wanted and the most width. A cell aligned to a side
// wants no more than its own width.
struct Across
{
    int least;
    int wanted;
    int most;
};

// For example, least 50, an unbounded maximum, hint 120 and a horizontal alignment give most 120
// and wanted 120.
Across across(const QLayoutItem* item)
{
    const int least = item->minimumSize().width();
    int most = std::max(least, item->maximumSize().width());
    if (item->alignment() & Qt::AlignHorizontal_Mask)
        most = std::max(least, std::min(most, item->sizeHint().width()));
    const int wanted = std::clamp(item->sizeHint().width(), least, most);
    return {least, wanted, most};
}

int heightAt(const QLayoutItem* item, int width)
{
    // The maximum is raised to the minimum where it is smaller, so the clamp always has a valid
    // range.
    const int h = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    return std::clamp(h, item->minimumSize().height(),
                      std::max(item->minimumSize().height(), item->maximumSize().height()));
}

// Shares `spare` among `widths` up to the `limits`: in proportion to what each still lacks.
void share(QList<int>& widths, const QList<int>& limits, int& spare)
{
    // For example, widths {10, 20}, limits {30, 20} and spare 15 lack 20 in all, so the first
    // width gets 20 * 15 / 20 = 15 and spare ends at 0. With spare 30, both widths reach their
    // limits and 10 is left over. The remainder that integer division leaves stays in `spare`, and
    // the 64-bit product keeps a large spare from overflowing.
    int lacking = 0;
    for (qsizetype i = 0; i < widths.size(); ++i)
        lacking += std::max(0, limits[i] - widths[i]);
    if (lacking <= 0 || spare <= 0)
        return;
    if (spare >= lacking) {
        // A width already past its limit keeps its width.
        for (qsizetype i = 0; i < widths.size(); ++i)
            widths[i] = std::max(widths[i], limits[i]);
        spare -= lacking;
        return;
    }
    int given = 0;
    for (qsizetype i = 0; i < widths.size(); ++i) {
        const int part = static_cast<int>(static_cast<qint64>(std::max(0, limits[i] - widths[i])) * spare / lacking);
        widths[i] += part;
        given += part;
    }
    spare -= given;
}

} // namespace

ReflowGrid::ReflowGrid(QWidget* parent) : QLayout(parent) {}

ReflowGrid::~ReflowGrid()
{
    // Taking each item first unparents its layouts, so deleting the item is the only deletion.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void ReflowGrid::place(QLayoutItem* item, int row, int column, int span)
{
    // A span below 1 counts as one column.
    m_cells.append({item, row, column, std::max(1, span)});
    invalidate();
}

void ReflowGrid::addWidget(QWidget* widget, int row, int column, Qt::Alignment alignment)
{
    addWidget(widget, row, column, 1, 1, alignment);
}

void ReflowGrid::addWidget(QWidget* widget, int row, int column, int rowSpan, int columnSpan, Qt::Alignment alignment)
{
    // Spanning rows is checked only in debug builds; in other builds the row span is ignored.
    Q_ASSERT(rowSpan == 1);
    // Reparents the widget to the layout's parent widget, as Qt layouts do.
    addChildWidget(widget);
    auto* item = new QWidgetItem(widget);
    item->setAlignment(alignment);
    place(item, row, column, columnSpan);
}

void ReflowGrid::addLayout(QLayout* layout, int row, int column)
{
    addLayout(layout, row, column, 1, 1);
}

void ReflowGrid::addLayout(QLayout* layout, int row, int column, int rowSpan, int columnSpan)
{
    Q_ASSERT(rowSpan == 1);
    // The layout becomes a child of this grid, which then owns it.
    addChildLayout(layout);
    place(layout, row, column, columnSpan);
}

void ReflowGrid::addItem(QLayoutItem* item)
{
    // For example, cells in rows 0 and 2 put the new item in row 3, column 0.
    int row = 0;
    for (const Cell& c : std::as_const(m_cells))
        row = std::max(row, c.row + 1);
    place(item, row, 0, 1);
}

void ReflowGrid::setColumnStretch(int column, int stretch)
{
    // A stretch for a column that holds no visible cell has no effect.
    m_columnStretch[column] = stretch;
    invalidate();
}

void ReflowGrid::setRowStretch(int row, int stretch)
{
    m_rowStretch[row] = stretch;
    invalidate();
}

void ReflowGrid::setCaptions(bool captions)
{
    m_captions = captions;
    invalidate();
}

void ReflowGrid::setIndent(int pixels)
{
    m_indent = pixels;
    invalidate();
}

bool ReflowGrid::isReflowed() const
{
    return m_reflowed;
}

int ReflowGrid::count() const
{
    return static_cast<int>(m_cells.size());
}

QLayoutItem* ReflowGrid::itemAt(int index) const
{
    // Out of range gives null, which Qt's walks over a layout's items rely on to stop.
    return index >= 0 && index < m_cells.size() ? m_cells[index].item : nullptr;
}

QLayoutItem* ReflowGrid::takeAt(int index)
{
    if (index < 0 || index >= m_cells.size())
        return nullptr;
    QLayoutItem* item = m_cells.takeAt(index).item;
    // The taken layout loses this grid as its parent, so the caller now owns it.
    if (QLayout* l = item->layout())
        l->setParent(nullptr);
    invalidate();
    return item;
}

void ReflowGrid::invalidate()
{
    // -1 is never a real width, so the next `heightForWidth` computes again.
    m_hfwWidth = -1;
    QLayout::invalidate();
}

int ReflowGrid::horizontalGap() const
{
    // A spacing set on the layout serves both directions; otherwise the style's metric is used,
    // with a negative metric taken as 0 and a default of 6 where there is no parent widget.
    if (spacing() >= 0)
        return spacing();
    const QWidget* w = parentWidget();
    return w ? std::max(0, w->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, w)) : 6;
}

int ReflowGrid::verticalGap() const
{
    if (spacing() >= 0)
        return spacing();
    const QWidget* w = parentWidget();
    return w ? std::max(0, w->style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing, nullptr, w)) : 6;
}

QList<QList<const ReflowGrid::Cell*>> ReflowGrid::rows() const
{
    // The map orders rows by number. Empty items are left out, so a row with no visible cell
    // vanishes, and every row that is returned holds at least one cell. Cells with the same column
    // keep the order they were added in.
    QMap<int, QList<const Cell*>> byRow;
    for (const Cell& c : m_cells) {
        if (!c.item->isEmpty())
            byRow[c.row].append(&c);
    }
    QList<QList<const Cell*>> result;
    for (auto& cells : byRow) {
        std::stable_sort(cells.begin(), cells.end(),
                         [](const Cell* a, const Cell* b) { return a->column < b->column; });
        result.append(cells);
    }
    return result;
}

void ReflowGrid::columnWidths(QList<int>& least, QList<int>& wanted) const
{
    // Only visible cells count, and the column count is the end of the furthest cell, including
    // its span.
    int columns = 0;
    for (const Cell& c : m_cells) {
        if (!c.item->isEmpty())
            columns = std::max(columns, c.column + c.span);
    }
    least = QList<int>(columns, 0);
    wanted = QList<int>(columns, 0);
    // Single-column cells are measured first, so that spanning cells are weighed against them.
    for (const Cell& c : m_cells) {
        if (c.item->isEmpty() || c.span != 1)
            continue;
        const Across a = across(c.item);
        least[c.column] = std::max(least[c.column], a.least);
        wanted[c.column] = std::max(wanted[c.column], a.wanted);
    }
    // A cell over several columns widens the last of them where they are too narrow for it.
    const int gap = horizontalGap();
    for (const Cell& c : m_cells) {
        if (c.item->isEmpty() || c.span == 1)
            continue;
        const Across a = across(c.item);
        // For example, a cell with least 300 over two columns of least 100 and 120, with gap 6,
        // finds 6 + 220 = 226, so the last column grows by 74 to 194.
        int haveLeast = gap * (c.span - 1), haveWanted = gap * (c.span - 1);
        for (int i = c.column; i < c.column + c.span; ++i) {
            haveLeast += least[i];
            haveWanted += wanted[i];
        }
        const int last = c.column + c.span - 1;
        least[last] += std::max(0, a.least - haveLeast);
        wanted[last] += std::max(0, a.wanted - haveWanted);
    }
    // Spanning cells may push a least width past the wanted one.
    for (int i = 0; i < columns; ++i)
        wanted[i] = std::max(wanted[i], least[i]);
}

int ReflowGrid::gridLeast() const
{
    QList<int> least, wanted;
    columnWidths(least, wanted);
    // Columns of zero width get no gap, as in `lines`; for example, least {100, 0, 80} with gap 6
    // gives 180 + 6 = 186.
    int total = 0, used = 0;
    for (int w : std::as_const(least)) {
        total += w;
        used += w > 0;
    }
    return total + horizontalGap() * std::max(0, used - 1);
}

QList<ReflowGrid::Line> ReflowGrid::lines(int width) const
{
    QList<Line> laid;
    const int gap = horizontalGap();
    const QList<QList<const Cell*>> all = rows();
    // In grid form every column starts at its least width, and the spare width first lifts the
    // columns toward what they want.
    if (width >= gridLeast()) {
        QList<int> least, wanted;
        columnWidths(least, wanted);
        QList<int> widths = least;
        int spare = width - gridLeast();
        share(widths, wanted, spare);
        // What is left goes to the columns that stretch, else to those with a cell that grows.
        QList<int> weights(widths.size(), 0);
        for (auto it = m_columnStretch.cbegin(); it != m_columnStretch.cend(); ++it) {
            if (it.key() >= 0 && it.key() < weights.size())
                weights[it.key()] = it.value();
        }
        // Explicit stretches take precedence; only when none applies does each column with a
        // horizontally growing single-column cell get weight 1.
        if (std::all_of(weights.cbegin(), weights.cend(), [](int w) { return w == 0; })) {
            for (const Cell& c : m_cells) {
                if (!c.item->isEmpty() && c.span == 1 && (c.item->expandingDirections() & Qt::Horizontal))
                    weights[c.column] = 1;
            }
        }
        const int weightSum = std::accumulate(weights.cbegin(), weights.cend(), 0);
        if (weightSum > 0 && spare > 0) {
            int given = 0, lastWeighted = 0;
            for (qsizetype i = 0; i < widths.size(); ++i) {
                // For example, spare 10 with weights {1, 0, 2} gives 3 and 6; the 1 left by
                // rounding goes to the last weighted column.
                const int part = spare * weights[i] / weightSum;
                widths[i] += part;
                given += part;
                if (weights[i] > 0)
                    lastWeighted = static_cast<int>(i);
            }
            widths[lastWeighted] += spare - given;
        }
        QList<int> starts(widths.size(), 0);
        for (qsizetype i = 1; i < widths.size(); ++i)
            starts[i] = starts[i - 1] + widths[i - 1] + (widths[i - 1] > 0 ? gap : 0);
        for (const QList<const Cell*>& cells : all) {
            Line line{cells.first()->row, {}, 0};
            for (const Cell* c : cells) {
                const int last = std::min(c->column + c->span, static_cast<int>(widths.size())) - 1;
                const int cellWidth = starts[last] + widths[last] - starts[c->column];
                // A cell is no wider than its most width, so an aligned cell keeps its hint width
                // at the column's start.
                line.items.append({c->item, starts[c->column], std::min(cellWidth, across(c->item).most)});
            }
            laid.append(line);
        }
    } else {
        // In reflow form the indent is scaled by `DpiScaled` for the parent widget.
        const int indent = DpiScaled(m_indent, parentWidget());
        for (const QList<const Cell*>& cells : all) {
            const int row = cells.first()->row;
            qsizetype next = 0;
            // With captions, a single cell in a column other than 0 sits at the indent on its own
            // line.
            if (m_captions && (cells.size() == 1 || cells.first()->column == 0)) {
                // The caption, or a row of one cell, takes a line of its own.
                const Cell* c = cells.first();
                const int x = c->column == 0 ? 0 : indent;
                laid.append({row, {{c->item, x, std::min(width - x, across(c->item).most)}}, 0});
                next = 1;
            }
            // The other cells side by side, as many as fit on a line, then on the next.
            const bool half = m_indent == 0 && cells.size() - next == 1;
            // Without captions the first line starts at the left edge; with captions every line
            // after the caption is indented.
            bool first = !m_captions;
            while (next < cells.size()) {
                const int start = first ? 0 : indent;
                const int room = std::max(0, width - start);
                first = false;
                QList<const Cell*> on;
                int used = 0;
                while (next < cells.size()) {
                    const int least = across(cells[next]->item).least;
                    // At least one cell goes on each line, even one wider than the room, so the
                    // loop always moves on. For example, room 200, gap 6 and least widths 90, 90
                    // and 40 put 90 and 90 (186) on one line, because adding the third would need
                    // 232.
                    if (!on.isEmpty() && used + gap + least > room)
                        break;
                    used += (on.isEmpty() ? 0 : gap) + least;
                    on.append(cells[next++]);
                }
                QList<int> widths, wanted, most;
                for (const Cell* c : on) {
                    const Across a = across(c->item);
                    widths.append(a.least);
                    wanted.append(a.wanted);
                    most.append(a.most);
                }
                // Spare is negative where a lone cell is wider than the room; `share` then changes
                // nothing.
                int spare = room - used;
                share(widths, wanted, spare);
                // A half below the other takes the line; otherwise the cells that grow share
                // what is left.
                QList<int> growing = widths;
                // A cell that does not grow has its present width as its limit, so the second
                // share gives it nothing.
                for (qsizetype i = 0; i < on.size(); ++i) {
                    if (half || (on[i]->item->expandingDirections() & Qt::Horizontal))
                        growing[i] = most[i];
                }
                share(widths, growing, spare);
                Line line{row, {}, 0};
                int x = start;
                for (qsizetype i = 0; i < on.size(); ++i) {
                    line.items.append({on[i]->item, x, widths[i]});
                    x += widths[i] + gap;
                }
                laid.append(line);
            }
        }
    }
    for (Line& line : laid) {
        for (const Placed& p : std::as_const(line.items))
            line.height = std::max(line.height, heightAt(p.item, p.width));
    }
    return laid;
}

int ReflowGrid::linesHeight(const QList<Line>& laid) const
{
    int height = 0;
    for (qsizetype i = 0; i < laid.size(); ++i)
        height += laid[i].height + (i > 0 ? verticalGap() : 0);
    return height;
}

QSize ReflowGrid::minimumSize() const
{
    // As narrow as the widest cell on a line of its own, an indented one with its indent.
    const int indent = DpiScaled(m_indent, parentWidget());
    int width = 0;
    QMap<int, int> heights;
    for (const QList<const Cell*>& cells : rows()) {
        for (const Cell* c : cells) {
            // The indent counts for cells past column 0 with captions, and for every cell but a
            // row's first without them.
            const bool indented = m_captions ? c->column > 0 : c != cells.first();
            width = std::max(width, across(c->item).least + (indented ? indent : 0));
            // Height counts the tallest minimum of each row, not of each line.
            heights[c->row] = std::max(heights[c->row], c->item->minimumSize().height());
        }
    }
    int height = 0;
    for (int h : std::as_const(heights))
        height += h;
    height += verticalGap() * std::max(0, static_cast<int>(heights.size()) - 1);
    const QMargins m = contentsMargins();
    return QSize(width, height).grownBy(m);
}

QSize ReflowGrid::sizeHint() const
{
    // As wide as the columns need side by side, and as high as the grid is at that width.
    const int width = gridLeast();
    const QMargins m = contentsMargins();
    // The result is never smaller than `minimumSize`.
    return QSize(width, linesHeight(lines(width))).grownBy(m).expandedTo(minimumSize());
}

Qt::Orientations ReflowGrid::expandingDirections() const
{
    Qt::Orientations result;
    for (const Cell& c : m_cells)
        result |= c.item->expandingDirections();
    // Any positive row stretch makes the grid grow vertically.
    for (int stretch : m_rowStretch) {
        if (stretch > 0)
            result |= Qt::Vertical;
    }
    return result;
}

bool ReflowGrid::hasHeightForWidth() const
{
    // Always true, because reflowing and wrapping make the height depend on the width.
    return true;
}

int ReflowGrid::heightForWidth(int width) const
{
    // The cache is keyed on the outer width; the margins come off before the lines are laid out.
    if (width != m_hfwWidth) {
        const QMargins m = contentsMargins();
        m_hfwHeight = linesHeight(lines(width - m.left() - m.right())) + m.top() + m.bottom();
        m_hfwWidth = width;
    }
    return m_hfwHeight;
}

void ReflowGrid::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QRect area = contentsRect();
    QList<Line> laid = lines(area.width());
    // This matches the branch `lines` took for the same width.
    m_reflowed = area.width() < gridLeast();
    // Spare height goes to the rows that stretch, each to its last line.
    int spare = area.height() - linesHeight(laid);
    int weightSum = 0;
    QMap<int, qsizetype> lastLine;
    // A row's later lines overwrite its earlier ones, so the extra height goes to the row's last
    // line.
    for (qsizetype i = 0; i < laid.size(); ++i) {
        if (m_rowStretch.value(laid[i].row) > 0)
            lastLine[laid[i].row] = i;
    }
    for (auto it = lastLine.cbegin(); it != lastLine.cend(); ++it)
        weightSum += m_rowStretch.value(it.key());
    if (spare > 0 && weightSum > 0) {
        // For example, spare 30 with row 1 at stretch 1 and row 3 at stretch 2 adds 10 and 20; any
        // remainder left by rounding stays unused.
        for (auto it = lastLine.cbegin(); it != lastLine.cend(); ++it)
            laid[it.value()].height += spare * m_rowStretch.value(it.key()) / weightSum;
    }
    const QWidget* owner = parentWidget();
    const Qt::LayoutDirection direction = owner ? owner->layoutDirection() : Qt::LeftToRight;
    int y = area.top();
    for (const Line& line : std::as_const(laid)) {
        for (const Placed& p : line.items) {
            const QRect r(area.left() + p.x, y, p.width, line.height);
            // Mirrors each rectangle within the area for right-to-left layout.
            p.item->setGeometry(QStyle::visualRect(direction, area, r));
        }
        y += line.height + verticalGap();
    }
}

/*
 * Converts the printer's page geometry and the user's margins between printer pixels and margin
 * units, then lays out rows vertically. cPrinterPage::From derives the border widths, MarginRanges
 * and ClampMargins keep the margins within the page, UsableArea turns them into pixel edges, and
 * cPageLayout places the header lines and rows and breaks the printed rows into pages.
 */
#include "preview/PageLayout.h"

#include <cmath>

namespace {

// Nearest integer, halves to the even neighbour (the default rounding mode).
qint32 rounded(double v)
{
    return static_cast<qint32>(std::lrint(v));
}

double perInch(bool metric)
{
    // Margin units per inch: 25.4 millimetres or 100 hundredths of an inch.
    return metric ? 25.4 : 100.0;
}

} // namespace

cPrinterPage cPrinterPage::From(qint32 sizeX, qint32 sizeY, qint32 offsetX, qint32 offsetY, qint32 printableX,
                                qint32 printableY, qint32 resolutionX, qint32 resolutionY)
{
    cPrinterPage p;
    p.SizeX = sizeX;
    p.SizeY = sizeY;
    // A resolution that is not positive falls back to 96, so the conversions never divide by zero.
    p.ResolutionX = resolutionX > 0 ? resolutionX : 96;
    p.ResolutionY = resolutionY > 0 ? resolutionY : 96;
    // Example: width 5100, offset 100, printable 4900 gives a right border of 100 and a printable
    // right edge of 5000.
    p.MarginsRel = {offsetX, offsetY, sizeX - printableX - offsetX, sizeY - printableY - offsetY};
    p.MarginsAbs = {offsetX, offsetY, offsetX + printableX, offsetY + printableY};
    return p;
}

qint32 PixelsToUnit(qint32 pixels, qint32 resolution, bool metric)
{
    // Example: 118 pixels at 600 per inch, metric, is 118 * 25.4 / 600 = 4.995, rounded to 5 mm.
    return rounded(double(pixels) * perInch(metric) / resolution);
}

qint32 UnitToPixels(qint32 units, qint32 resolution, bool metric)
{
    // The 64-bit product keeps large values from overflowing; 5 mm at 600 per inch is 118.1,
    // rounded to 118.
    return rounded(double(qint64(units) * resolution) / perInch(metric));
}

cMarginRanges MarginRanges(const cPrinterPage& page, bool metric)
{
    const cEdges& b = page.MarginsRel;
    const auto v = [&](qint32 p) { return PixelsToUnit(p, page.ResolutionY, metric); };
    const auto h = [&](qint32 p) { return PixelsToUnit(p, page.ResolutionX, metric); };
    cMarginRanges r;
    r.Top = {v(b.Top), v(page.SizeY - b.Top - b.Bottom)};
    r.Bottom = {v(b.Bottom), v(page.SizeY - b.Top - b.Bottom)};
    r.Left = {h(b.Left), h(page.SizeX - b.Left - b.Right)};
    r.Right = {h(b.Right), h(page.SizeX - b.Left - b.Right)};
    r.Spacing = {0, metric ? 50 : 200};
    return r;
}

cUserMargins ClampMargins(const cUserMargins& m, const cMarginRanges& r)
{
    cUserMargins c = m;
    c.Top = r.Top.Clamp(m.Top);
    c.Left = r.Left.Clamp(m.Left);
    c.Right = r.Right.Clamp(m.Right);
    c.Bottom = r.Bottom.Clamp(m.Bottom);
    return c;
}

cEdges UsableArea(const cPrinterPage& page, const cUserMargins& m, bool metric, bool Simulation, qint32& Spacing)
{
    const double unit = perInch(metric);
    const auto px = [&](qint32 pos, qint32 res) { return double(qint64(pos) * res) / unit; };
    cEdges e;
    e.Top = rounded(px(m.Top, page.ResolutionY));
    e.Left = rounded(px(m.Left, page.ResolutionX));
    // The right and bottom margins are measured in from the paper's right and bottom edges.
    e.Right = rounded(page.SizeX - px(m.Right, page.ResolutionX));
    e.Bottom = rounded(page.SizeY - px(m.Bottom, page.ResolutionY));
    Spacing = rounded(px(m.Spacing, page.ResolutionY));
    // Both edges of an axis shift by the same border, the top or the left one, because only the
    // origin moves.
    if (!Simulation) {
        e.Top -= page.MarginsRel.Top;
        e.Bottom -= page.MarginsRel.Top;
        e.Left -= page.MarginsRel.Left;
        e.Right -= page.MarginsRel.Left;
    }
    return e;
}

qint32 cPageLayout::GetDriveInfoPos(qint32 Page) const
{
    // Example: Real.Top 100, lhHeader 50, Spacing 10, page 1 with a remark: 100 + 5 * 50 + 10 =
    // 360.
    const qint32 k = Page == 1 ? (HasRemark ? 5 : 4) : 2;
    return GetPageHeaderPos() + k * lhHeader + Spacing;
}

std::vector<qint32> cPageLayout::BreakPages(qint32 rowCount, const std::function<bool(qint32)>& printed,
                                            const std::function<qint32(qint32)>& height) const
{
    std::vector<qint32> breaks{0};
    qint32 top = GetFirstDataPos(1);
    for (qint32 i = 0; i < rowCount; ++i) {
        if (!printed(i))
            continue;
        qint32 bottom = top + height(i);
        if (GetPageEndPos() <= bottom) {
            breaks.push_back(i);
            // The row moves to the next page: its own height (bottom - top) is placed below that
            // page's first data position, and breaks.size() is now that page's number.
            bottom = bottom - top + GetFirstDataPos(qint32(breaks.size()));
        }
        top = bottom + Spacing;
    }
    return breaks;
}

#pragma once

#include <QtGlobal>

#include <functional>
#include <vector>

// Left, top, right and bottom edges (or border widths) in printer pixels.
struct cEdges
{
    qint32 Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const cEdges&) const = default;
};

// The current printer's page: all in printer pixels, page coordinates with the origin at the
// paper's top-left corner.
struct cPrinterPage
{
    qint32 SizeX = 0, SizeY = 0;               // physical paper width and height
    qint32 ResolutionX = 96, ResolutionY = 96; // pixels per inch
    cEdges MarginsRel;                         // widths of the unprintable borders
    cEdges MarginsAbs;                         // the printable area

    // From the paper size, the printable area's offset and size, and the resolution.
    static cPrinterPage From(qint32 sizeX, qint32 sizeY, qint32 offsetX, qint32 offsetY, qint32 printableX,
                             qint32 printableY, qint32 resolutionX, qint32 resolutionY);

    // n/96 inch in printer pixels, horizontally and vertically (truncating).
    qint32 dx(qint32 n) const { return ResolutionX * n / 96; }
    qint32 dy(qint32 n) const { return ResolutionY * n / 96; }
};

// The margins and the spacing as the user sets them, in whole millimetres (metric) or in
// hundredths of an inch.
struct cUserMargins
{
    qint32 Top = 0, Left = 0, Right = 0, Bottom = 0, Spacing = 0;
};

// Converts between printer pixels and the margin unit; rounding is to the nearest integer,
// halves to the even neighbour.
qint32 PixelsToUnit(qint32 pixels, qint32 resolution, bool metric);
qint32 UnitToPixels(qint32 units, qint32 resolution, bool metric);

struct cRange
{
    qint32 Min = 0, Max = 0;
    qint32 Clamp(qint32 v) const
    {
        v = v > Max ? Max : v;
        return v < Min ? Min : v;
    }
};

// The ranges of the four margins (from the printer's unprintable borders to the paper less
// both borders) and of the spacing.
struct cMarginRanges
{
    cRange Top, Left, Right, Bottom, Spacing;
};
cMarginRanges MarginRanges(const cPrinterPage& page, bool metric);
// Each margin clamped into its range (to the maximum first, then to the minimum); the spacing
// stays.
cUserMargins ClampMargins(const cUserMargins& m, const cMarginRanges& r);

// The usable area and the spacing in printer pixels (`GetMargins`): page coordinates when
// `Simulation`, else moved into the printer's own coordinates (origin at the printable area).
cEdges UsableArea(const cPrinterPage& page, const cUserMargins& m, bool metric, bool Simulation, qint32& Spacing);

// The vertical layout of a page and the page breaking over the rows that are printed.
struct cPageLayout
{
    cEdges Real;         // the usable area
    qint32 Spacing = 0;  // between rows
    qint32 lhHeader = 0; // header line height
    qint32 lhData = 0;   // data line height
    bool HasRemark = false;

    qint32 GetPageHeaderPos() const { return Real.Top; }
    // One header line stays empty above the drive line: page 1 has three header lines and
    // the remark, the other pages one line.
    qint32 GetDriveInfoPos(qint32 Page) const;
    qint32 GetFirstDataPos(qint32 Page) const { return GetDriveInfoPos(Page) + lhData + Spacing; }
    // A row fits when its bottom is above this.
    qint32 GetPageEndPos() const { return Real.Bottom - Spacing / 2; }
    // A folder row and every one-line row take one data line, a two-line pair row two.
    qint32 RowHeight(bool folder, bool oneLine) const { return folder || oneLine ? lhData : 2 * lhData; }

    // For page n (from 1) the list index of the first row that may stand on it; element 0 is
    // always 0. Rows that are not printed take no space; a row too high for any page still
    // stands alone on its page.
    std::vector<qint32> BreakPages(qint32 rowCount, const std::function<bool(qint32)>& printed,
                                   const std::function<qint32(qint32)>& height) const;
};

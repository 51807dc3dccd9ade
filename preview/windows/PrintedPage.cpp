/*
 * Lays out and paints the printed list's pages, both for the printer and scaled down onto the
 * on-screen sheet, in the same page units. map chooses between the two: with Simulation, the
 * painter's mapping shrinks the page size to scrSize; otherwise a page unit is a printer pixel.
 * GetDisplaySizes turns the fonts and the screen sprites' sizes into page units and line heights,
 * which the header, drive and row painters then read, so it must run before them. Each row painter
 * fills its band, then draws the pictures in page units and hands the texts to the shared
 * list-drawing routines. InColor chooses between the list's colours and the monochrome ones.
 */
#include "preview/windows/PrintedPage.h"

#include "engine/Candidates.h"
#include "foundation/Parameters.h"
#include "foundation/TimeServices.h"
#include "preview/PreviewModel.h"
#include "preview/windows/ListDrawing.h"

#include <QDate>
#include <QDateTime>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QPalette>
#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace {

constexpr int AlignLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr int AlignRight = Qt::AlignRight | Qt::AlignVCenter;

// The platform's named colours as the printed page uses them.
const QColor clGreen(0, 128, 0), clOlive(128, 128, 0), clMaroon(128, 0, 0), clNavy(0, 0, 128);
const QColor clRed(255, 0, 0), clYellow(255, 255, 0), clBlue(0, 0, 255), clFuchsia(255, 0, 255);
const QColor clSilver(192, 192, 192), clGray(128, 128, 128);
// The part of the on-screen sheet that the printer cannot reach.
const QColor UnprintableClr(255, 255, 224);

// How many pixels of the painter's device one unit of its current mapping spans, across and
// down: 1 on the printer, a small fraction on the on-screen page.
QPointF devicePixelsPerUnit(const QPainter& p)
{
    // The scale of each axis is the length of its column of the transform, so rotation and shear
    // do not change it. Multiplied by the device-pixel ratio, it is in device pixels.
    const QTransform& t = p.worldTransform();
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    return {std::hypot(t.m11(), t.m12()) * ratio, std::hypot(t.m21(), t.m22()) * ratio};
}

// A pen `width` printer pixels wide, and at least one pixel of the device wide: on the on-screen
// page a printer pixel is a small fraction of a screen pixel, and a line or outline that the paper
// shows must show there too. On the printer the pen is the width asked for.
QPen outline(const QPainter& p, qint32 width = 1, const QColor& color = Qt::black)
{
    const QPointF scale = devicePixelsPerUnit(p);
    // This is the least width that still covers one device pixel: at 0.2 device pixels per unit it
    // is 5 units. The max guards against a zero scale.
    const qreal least = 1.0 / std::max<qreal>(1e-6, std::min(scale.x(), scale.y()));
    QPen pen(color, std::max<qreal>(width, least));
    // Non-cosmetic, so the width is in page units and scales with the page.
    pen.setCosmetic(false);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

} // namespace

void cPrintedPage::SetListColors(const QPalette& palette)
{
    // Takes the on-screen list's band and category colours, so a colour print matches the list.
    cListDrawing list;
    list.Setup(palette, 96);
    Block1Clr = list.Block1Clr;
    Block2Clr = list.Block2Clr;
    ForwardClr = list.ForwardClr;
    SkipClr = list.SkipClr;
    DeleteClr = list.DeleteClr;
    BackwardClr = list.BackwardClr;
    WindowText = list.WindowText;
}

QFont cPrintedPage::pixelFont(const QFont& f) const
{
    QFont px = f;
    // A font set in pixels has no point size and counts as 10 points. Points become page pixels at
    // the page's vertical resolution: 10 points at 600 per inch give 83.
    const double points = f.pointSizeF() > 0 ? f.pointSizeF() : 10.0;
    px.setPixelSize(std::max(1, int(std::lrint(points * Page.ResolutionY / 72.0))));
    // The same advances on every device: the printer's and the scaled screen page's layout
    // must not differ by hinting.
    px.setHintingPreference(QFont::PreferNoHinting);
    return px;
}

QFont cPrintedPage::HeaderPixelFont() const
{
    return pixelFont(HeaderFont);
}

QFont cPrintedPage::DataPixelFont(bool bold) const
{
    QFont f = pixelFont(DataFont);
    f.setBold(bold);
    f.setItalic(false);
    return f;
}

void cPrintedPage::GetDisplaySizes()
{
    const QFontMetrics header(HeaderPixelFont());
    const QFontMetrics data(pixelFont(DataFont));
    // These are the line heights by which the header and row painters step.
    Layout.lhHeader = header.height();
    Layout.lhData = data.height();

    // The screen sprites' pixel sizes (folder 15 x 12, disc 7 x 7, arrow 21 x 16), converted to
    // page units.
    szFolderX = Page.dx(15);
    szFolderY = Page.dy(12);
    szWarningX = Page.dx(7);
    szWarningY = Page.dy(7);
    szArrowX = Page.dx(21);
    szArrowY = Page.dy(16);
    szMargin = Page.dx(2);
    // The indent leaves room for the folder picture plus a small gap.
    szIndent = Page.dx(4) + szFolderX;
    szGap = Page.dx(5);
    szLittleItem = Layout.lhData;
    szBigItem = 2 * Layout.lhData;

    // The counter column is as wide as five bold digits.
    szCounter = QFontMetrics(DataPixelFont(true)).horizontalAdvance(QStringLiteral("99999"));
    MeasureColumns(DataPixelFont(false));
}

void cPrintedPage::map(QPainter& p, bool Simulation) const
{
    // Without a page size the scale would divide by zero, so the identity mapping is used instead.
    if (Simulation && Page.SizeX > 0 && Page.SizeY > 0)
        p.setWorldTransform(
            QTransform::fromScale(double(scrSize.width()) / Page.SizeX, double(scrSize.height()) / Page.SizeY));
    else
        p.setWorldTransform(QTransform());
}

void cPrintedPage::PaintSheet(QPainter& p) const
{
    map(p, true);
    // Fills the whole sheet with the unprintable colour, then white inside the absolute margins,
    // so only the margin strips keep that colour.
    p.fillRect(QRect(0, 0, Page.SizeX, Page.SizeY), UnprintableClr);
    const cEdges& a = Page.MarginsAbs;
    p.fillRect(QRect(a.Left, a.Top, a.Right - a.Left, a.Bottom - a.Top), Qt::white);
}

void cPrintedPage::headerLine1(QPainter& p, qint32 PageNo, qint32 Top) const
{
    const cEdges& r = Layout.Real;
    const QRect line(r.Left, Top, r.Right - r.Left, Layout.lhHeader);
    text(p, line, AlignLeft, Parameters.ProfileName);
    // The profile name on the left and the page count on the right share one line's rectangle.
    text(p, line, AlignRight, QStringLiteral("Page %1 of %2").arg(PageNo).arg(PagesTotal));
}

void cPrintedPage::PrintLongHeader(QPainter& p, qint32 PageNo, qint32 Top, bool RemarkOnly, bool Simulation) const
{
    map(p, Simulation);
    p.setFont(HeaderPixelFont());
    // In colour the header text is black; otherwise it uses HeaderColor.
    p.setPen(InColor ? QColor(Qt::black) : HeaderColor);
    const cEdges& r = Layout.Real;
    const qint32 lh = Layout.lhHeader;
    // RemarkOnly skips the first three lines and repaints only the remark line, the fourth below
    // Top.
    if (!RemarkOnly) {
        headerLine1(p, PageNo, Top);
        const QLocale locale;
        const QDateTime now = QDateTime::currentDateTime();
        text(p, QRect(r.Left, Top + lh, r.Right - r.Left, lh), AlignLeft,
             locale.dayName(now.date().dayOfWeek(), QLocale::LongFormat) + QLatin1Char(' ') +
                 locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                 locale.toString(now.time(), LongTimeFormat(locale)));
        const cParameters& pm = Parameters;
        // The totals line reports TransferSize divided by 1024 twice, labelled MB.
        text(p, QRect(r.Left, Top + 2 * lh, r.Right - r.Left, lh), AlignLeft,
             QStringLiteral("Forward %1, Skip %2, Delete %3, Backward %4; %5")
                 .arg(pm.ForwardCount)
                 .arg(pm.SkipCount)
                 .arg(pm.DeleteCount)
                 .arg(pm.BackwardCount)
                 .arg(FormatNumber(double(pm.TransferSize) / 1024.0 / 1024.0, 3) + QStringLiteral(" MB Transfer")));
    }
    if (!Remark.isEmpty()) {
        const QRect line(r.Left, Top + 3 * lh, r.Right - r.Left, lh);
        // Filled white first, so the new remark replaces whatever stood on that line instead of
        // being drawn over it.
        if (RemarkOnly)
            p.fillRect(line, Qt::white);
        text(p, line, AlignLeft, Remark);
    }
}

void cPrintedPage::PrintShortHeader(QPainter& p, qint32 PageNo, qint32 Top, bool Simulation) const
{
    map(p, Simulation);
    p.setFont(HeaderPixelFont());
    p.setPen(InColor ? QColor(Qt::black) : HeaderColor);
    headerLine1(p, PageNo, Top);
}

void cPrintedPage::PrintDriveInfo(QPainter& p, qint32 Top, bool Simulation) const
{
    map(p, Simulation);
    const cParameters& pm = Parameters;
    const cEdges& r = Layout.Real;
    const qint32 lh = Layout.lhData;
    // Each drive cell is half of the width that the indent and arrow leave, less a gap. A width of
    // 4000 with indent 100, arrow 200 and gap 50 gives 1850 - 50 + 1 = 1801.
    const qint32 szInfo = (r.Right - r.Left - szIndent - szArrowX) / 2 - szGap + 1;
    const auto cell = [&](qint32 x, const QString& drive, const QString& space, bool lacking) {
        const QRect box(x, Top, szInfo, lh);
        p.setFont(DataPixelFont(true));
        p.setPen(InColor ? QColor(Qt::black) : DataColor);
        text(p, box, AlignLeft, drive);
        p.setFont(DataPixelFont(false));
        // In colour, a side that lacks space shows its figure in red.
        p.setPen(InColor ? (lacking ? clRed : QColor(Qt::black)) : DataColor);
        text(p, box, AlignRight, space);
    };
    const qint32 srcX = r.Left + szIndent;
    cell(srcX, pm.SrcDrive0, pm.SrcString, pm.SrcLacking);
    // The destination cell starts after the source cell, a gap, the arrow's width and another gap.
    cell(srcX + szInfo + szGap + szArrowX + szGap, pm.DestDrive0, pm.DestString, pm.DestLacking);
    if (DividingLine)
        dividingLine(p, Top + lh + Layout.Spacing / 2);
}

void cPrintedPage::PrintCandidate(QPainter& p, const cGeneric* pg, bool Odd, qint32 Top, qint32 Bottom,
                                  bool Simulation) const
{
    map(p, Simulation);
    const cEdges& r = Layout.Real;
    const qint32 half = Layout.Spacing / 2;
    // Odd and even rows alternate two band colours: the list's colours in colour, and the two
    // shades otherwise.
    const QColor band = InColor ? (Odd ? Block2Clr : Block1Clr) : (Odd ? Shade2 : Shade1);
    // The band reaches half a spacing above Top and below Bottom, so neighbouring bands meet with
    // no gap. With Top 100, Bottom 160 and spacing 10, it fills from 95 to 165.
    p.fillRect(QRect(r.Left, Top - half, r.Right - r.Left, Bottom + half - (Top - half)), band);
    const qint32 L = r.Left + szMargin, R = r.Right - szMargin;
    // A generic whose ID is 'F' is taken as a folder; every other one is taken as a candidate
    // pair.
    if (pg->ID == QLatin1Char('F'))
        folderRow(p, static_cast<const cFolder*>(pg), L, R, Top, Bottom);
    else
        pairRow(p, static_cast<const cCandidate*>(pg), L, R, Top, Bottom);
    if (DividingLine)
        dividingLine(p, Bottom + half);
}

void cPrintedPage::dividingLine(QPainter& p, qint32 y) const
{
    const cEdges& r = Layout.Real;
    const qreal down = devicePixelsPerUnit(p).y();
    // At one device pixel per unit or more, as on the printer, the line is drawn at its true
    // width.
    if (down >= 1.0) {
        p.setPen(outline(p, PenWidth));
        p.drawLine(r.Left, y, r.Right, y);
        return;
    }
    // Drawn smaller than the paper, the line covers whole rows of device pixels, at least one:
    // the paper shows a line under every row, and at its true width it would only tint a row of
    // the on-screen page. The rows are those just above the line's middle, where the paper keeps
    // the line's upper half visible: the next row's band starts at the middle and covers the rest.
    const int rows = std::max(1, int(std::lrint(PenWidth * down)));
    const QTransform& t = p.worldTransform();
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // The device y is floored to a pixel edge and moved up by half the rows, so a pen `rows`
    // pixels wide ends at that edge. Mapped back, this gives the line's page y.
    const qreal middle = std::floor(t.map(QPointF(r.Left, y)).y() * ratio) - rows / 2.0;
    const qreal at = t.inverted().map(QPointF(r.Left, middle / ratio)).y();
    QPen pen = outline(p, PenWidth);
    pen.setWidthF(rows / down);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.drawLine(QPointF(r.Left, at), QPointF(r.Right, at));
}

void cPrintedPage::folderRow(QPainter& p, const cFolder* pf, qint32 L, qint32 R, qint32 T, qint32 B) const
{
    QFont font = pixelFont(DataFont);
    p.setFont(font);
    // The folder is centred vertically in the row.
    DrawFolder(p, L, T + (B - T - szFolderY) / 2, pf->Open);
    p.setBrush(Qt::NoBrush);
    p.setPen(InColor ? WindowText : DataColor);
    DrawFolderTexts(p, pf, L, R, T, B, font, InColor ? QColor() : DataColor);
}

void cPrintedPage::pairRow(QPainter& p, const cCandidate* pc, qint32 L, qint32 R, qint32 T, qint32 B) const
{
    QColor color = DataColor;
    if (InColor) {
        // Forward wins over skip, and skip over delete. A pair with none of the three is drawn in
        // the backward colour.
        if (pc->Flags & cfForward)
            color = ForwardClr;
        else if (pc->Flags & cfSkip)
            color = SkipClr;
        else if (pc->Flags & cfDelete)
            color = DeleteClr;
        else
            color = BackwardClr;
    }

    // mid is the middle of a one- or two-line item, as OneLine chooses. The discs stack just above
    // and just below it.
    const qint32 mid = T + (OneLine ? szLittleItem : szBigItem) / 2;
    // Two columns of discs, 7 sprite pixels apart: different properties above path too long, and
    // double modification above size difference.
    const struct
    {
        quint16 bit;
        qint32 x, y;
    } markers[] = {{cfDifferentProperties, L, mid - szWarningY},
                   {cfPathTooLong, L, mid + 1},
                   {cfDoubleModification, L + Page.dx(7), mid - szWarningY},
                   {cfSizeDifference, L + Page.dx(7), mid + 1}};
    for (const auto& m : markers) {
        if (pc->Flags & m.bit)
            DrawWarning(p, m.x, m.y, m.bit);
    }
    p.setBrush(Qt::NoBrush);

    const cPairColumns cols = PairColumns(L, R, OneLine);
    const QFont regular = DataPixelFont(false), bold = DataPixelFont(true);
    p.setPen(color);
    DrawSide(p, pc, true, cols, T, B, OneLine, ForcePaths, regular, bold);
    p.setPen(color);
    DrawSide(p, pc, false, cols, T, B, OneLine, ForcePaths, regular, bold);
    // The arrow is centred vertically, and DrawArrow picks its shape from the flags.
    DrawArrow(p, cols.arrowX, T + (B - T - szArrowY) / 2, pc->Flags);
    p.setBrush(Qt::NoBrush);
}

void cPrintedPage::DrawFolder(QPainter& p, qint32 x, qint32 y, bool Open) const
{
    // Points are given on the sprite's 15 x 12 pixel grid and scaled to page units on each axis.
    const auto poly = [&](std::initializer_list<std::pair<int, int>> points) {
        QPolygon polygon;
        for (const auto& [a, b] : points)
            polygon << QPoint(x + Page.dx(a), y + Page.dy(b));
        p.drawPolygon(polygon);
    };
    p.setPen(outline(p));
    // Yellow in colour, silver in monochrome.
    p.setBrush(InColor ? clYellow : clSilver);
    if (Open) {
        poly({{0, 11}, {0, 2}, {2, 0}, {5, 0}, {7, 2}, {11, 2}, {12, 3}, {12, 5}});
        poly({{0, 11}, {4, 5}, {15, 5}, {11, 11}});
    } else {
        poly({{0, 2}, {2, 0}, {5, 0}, {7, 2}});
        poly({{0, 2}, {13, 2}, {14, 3}, {14, 11}, {1, 11}, {0, 10}});
    }
}

void cPrintedPage::DrawWarning(QPainter& p, qint32 x, qint32 y, quint16 Flag) const
{
    QColor fill;
    // The first set bit in this order decides the colour, and a flag with none of the first three
    // is drawn fuchsia. In monochrome, size differences show lighter than the other three.
    if (Flag & cfDoubleModification)
        fill = InColor ? clRed : clGray;
    else if (Flag & cfSizeDifference)
        fill = InColor ? clYellow : clSilver;
    else if (Flag & cfDifferentProperties)
        fill = InColor ? clBlue : clGray;
    else
        fill = InColor ? clFuchsia : clGray;
    p.setPen(outline(p));
    p.setBrush(fill);
    p.drawEllipse(QRect(x, y, Page.dx(7), Page.dy(7)));
}

void cPrintedPage::DrawArrow(QPainter& p, qint32 x, qint32 y, quint16 Flags) const
{
    const auto pt = [&](int a, int b) { return QPoint(x + Page.dx(a), y + Page.dy(b)); };
    p.setPen(outline(p));
    p.setBrush(Qt::black);
    // Only the first of forward, skip, delete and backward, in this order, is drawn. Flags with
    // none of them draw nothing.
    if (Flags & cfForward) {
        if (InColor) {
            p.setPen(outline(p, 1, clGreen));
            p.setBrush(clGreen);
        }
        p.drawPolygon(QPolygon{pt(0, 5), pt(12, 5), pt(12, 0), pt(19, 7), pt(12, 14), pt(12, 9), pt(0, 9)});
    } else if (Flags & cfSkip) {
        const QColor fill = InColor ? clOlive : QColor(Qt::black);
        // A QRect built from two points includes both corners, so shrinking it by one makes each
        // dash exactly the span between them.
        p.fillRect(QRect(pt(0, 5), pt(7, 10)).adjusted(0, 0, -1, -1), fill);
        p.fillRect(QRect(pt(13, 5), pt(20, 10)).adjusted(0, 0, -1, -1), fill);
    } else if (Flags & cfDelete) {
        // The cross's pen is 4 sprite pixels wide, converted to page units.
        p.setPen(outline(p, Page.dx(4), InColor ? clMaroon : QColor(Qt::black)));
        p.drawLine(pt(4, 2), pt(15, 12));
        p.drawLine(pt(4, 12), pt(15, 2));
    } else if (Flags & cfBackward) {
        if (InColor) {
            p.setPen(outline(p, 1, clNavy));
            p.setBrush(clNavy);
        }
        p.drawPolygon(QPolygon{pt(19, 5), pt(7, 5), pt(7, 0), pt(0, 7), pt(7, 14), pt(7, 9), pt(19, 9)});
    }
}

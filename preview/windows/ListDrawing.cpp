/*
 * Paints the preview list's rows and the free-space strip above them. Setup first turns
 * Parameters.Preview and the palette into colours, a pixel-sized font and row heights; the
 * constructor only gives picture and spacing defaults. DrawFolderRow and DrawPairRow then fill
 * each row with its band or highlight. They pick a category colour readable on that band, draw
 * warning and folder or arrow pictures, and leave the texts to the base class. PaintStrip lays its
 * drive boxes out with the same column arithmetic as the pair rows and ArrowColumn, so the strip
 * lines up with the rows below.
 */
#include "preview/windows/ListDrawing.h"

#include "engine/Candidates.h"
#include "foundation/Parameters.h"
#include "foundation/windows/ReadableColour.h"
#include "preview/PreviewModel.h"
#include "preview/windows/PreviewPictures.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace {

// Gives the category index used both for the colour table and the arrow picture. Forward wins over
// Skip, and Skip over Delete, so cfSkip|cfDelete gives 1; no flag gives 3, the backward colour.
int categoryCell(quint16 flags)
{
    if (flags & cfForward)
        return 0;
    if (flags & cfSkip)
        return 1;
    if (flags & cfDelete)
        return 2;
    return 3;
}

} // namespace

// Pixel defaults; Setup later recomputes szIndent, szLittleItem and szBigItem from the font.
cListDrawing::cListDrawing()
{
    szFolderX = 15;
    szFolderY = 12;
    szArrowX = 21;
    szArrowY = 16;
    szMargin = 2;
    szIndent = 19;
    szGap = 5;
    szLittleItem = 16;
    szBigItem = 30;
}

QColor ColorOf(qint32 colorRef)
{
    const quint32 c = static_cast<quint32>(colorRef);
    // The low byte is red: 0x00336699 gives red 0x99, green 0x66, blue 0x33, and the top byte is
    // ignored.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

QColor BandColor(int band, bool systemColor, const QColor& color, const QPalette& palette)
{
    // Band 1 takes the palette's Base and band 2 its AlternateBase.
    const QColor own = palette.color(QPalette::Active, band == 1 ? QPalette::Base : QPalette::AlternateBase);
    if (systemColor)
        return own;
    // A new profile's bands, as they are stored (0x00BBGGRR).
    const QColor stock = ColorOf(band == 1 ? 0xFFFFFF : 0xE8D4D4);
    // The palette counts as dark when its Base is less light than its Text; only an exact match
    // with the stock colour is replaced.
    const bool dark = palette.color(QPalette::Active, QPalette::Base).lightness() <
                      palette.color(QPalette::Active, QPalette::Text).lightness();
    return dark && color == stock ? own : color;
}

void cListDrawing::Setup(const QPalette& palette, int logicalDpiY)
{
    const cPreviewParameters& pv = Parameters.Preview;
    WindowText = palette.color(QPalette::Active, QPalette::Text);
    GrayText = palette.color(QPalette::Disabled, QPalette::Text);
    Highlight = palette.color(QPalette::Active, QPalette::Highlight);
    HighlightText = palette.color(QPalette::Active, QPalette::HighlightedText);
    Block1Clr = BandColor(1, pv.pBlock1Default, ColorOf(pv.pBlock1Color), palette);
    Block2Clr = BandColor(2, pv.pBlock2Default, ColorOf(pv.pBlock2Color), palette);
    // Forward and backward default to the text colour, skip and delete to the disabled text
    // colour.
    ForwardClr = pv.pForwardDefault ? WindowText : ColorOf(pv.pForwardColor);
    SkipClr = pv.pSkipDefault ? GrayText : ColorOf(pv.pSkipColor);
    DeleteClr = pv.pDeleteDefault ? GrayText : ColorOf(pv.pDeleteColor);
    BackwardClr = pv.pBackwardDefault ? WindowText : ColorOf(pv.pBackwardColor);

    // The character height in pixels of the point size, rounded as the platform's font does it
    // (8 points at 96 pixels per inch are 11 pixels); the font is set to exactly that height.
    const int points = pv.pFontSize > 0 ? pv.pFontSize : 8;
    CharHeight = std::max(1, int(std::lround(double(points) * logicalDpiY / 72.0)));
    // A size of zero or less falls back to 8 points, and an empty name to "Sans Serif".
    Font = QFont(pv.pFontName.isEmpty() ? QStringLiteral("Sans Serif") : pv.pFontName);
    Font.setPixelSize(CharHeight);
    BoldFont = Font;
    BoldFont.setBold(true);

    // The counter column is as wide as 99999 formatted in bold, so counts of up to five digits
    // fit.
    szCounter = QFontMetrics(BoldFont).horizontalAdvance(FormatNumber(99999));
    szIndent = szFolderX + 4;
    MeasureColumns(Font);
    // With CharHeight 11, one-line rows are max(15, 12, 16) = 16 pixels and two-line rows max(30,
    // 16) = 30.
    szLittleItem = std::max({CharHeight + 4, szFolderY, szArrowY});
    szBigItem = std::max(2 * CharHeight + 8, szArrowY);
    // Back to -1, as before the first row is drawn.
    oldba = -1;
}

void cListDrawing::DrawFolderRow(QPainter& p, const QRect& Rect, int Index, const cFolder* pf, bool selected)
{
    // a and b are the inner edges inside the margins; QRect's right and bottom are inclusive,
    // hence the +1 for the exclusive b and d.
    const int a = Rect.left() + szMargin, b = Rect.right() + 1 - szMargin, c = Rect.top(), d = Rect.bottom() + 1;
    // The bands may be the profile's own colours, light in a dark palette or dark in a light
    // one: the texts take a colour that reads on the band they stand on.
    const QColor band = Index % 2 ? Block2Clr : Block1Clr;
    p.fillRect(Rect, selected ? Highlight : band);
    p.setFont(BoldFont);
    p.setPen(selected ? HighlightText : ReadableOn(WindowText, band));
    // Centred vertically: a 16-pixel row and a 12-pixel folder put the picture 2 pixels below the
    // top.
    PreviewPictures::DrawFolder(p, a, c + ((d - c) - szFolderY) / 2, pf->Open);

    DrawFolderTexts(p, pf, a, b, c, d, BoldFont, selected ? HighlightText : QColor(), band);
}

int cListDrawing::ArrowColumn(int rowWidth) const
{
    const int a = szMargin, b = rowWidth - szMargin;
    // For a row 400 wide with szIndent 19: a = 2, b = 398, so 2 + 19 + (398 - 2 - 19 - 21) / 2 =
    // 199.
    return a + szIndent + (b - a - szIndent - szArrowX) / 2;
}

void cListDrawing::DrawPairRow(QPainter& p, const QRect& Rect, int Index, const cCandidate* pc, bool selected,
                               bool oneLine)
{
    const int a = Rect.left() + szMargin, b = Rect.right() + 1 - szMargin, c = Rect.top(), d = Rect.bottom() + 1;
    // The order matches categoryCell's indices.
    const QColor category[4] = {ForwardClr, SkipClr, DeleteClr, BackwardClr};
    const QColor band = Index % 2 ? Block2Clr : Block1Clr;
    p.fillRect(Rect, selected ? Highlight : band);
    p.setPen(selected ? HighlightText : ReadableOn(category[categoryCell(pc->Flags)], band));

    const int H = oneLine ? szLittleItem : szBigItem;
    // Up to four warnings sit around the middle of the first H pixels, in two columns (a and a +
    // 8) and two rows (mid - 7 and mid + 1).
    const int mid = c + H / 2;
    if (pc->Flags & cfDoubleModification)
        PreviewPictures::DrawWarning(p, a + 8, mid - 7, 0);
    if (pc->Flags & cfSizeDifference)
        PreviewPictures::DrawWarning(p, a + 8, mid + 1, 1);
    if (pc->Flags & cfDifferentProperties)
        PreviewPictures::DrawWarning(p, a, mid - 7, 2);
    if (pc->Flags & cfPathTooLong)
        PreviewPictures::DrawWarning(p, a, mid + 1, 3);

    const cPairColumns cols = PairColumns(a, b, oneLine);
    // Kept in the member, so colArrow always holds the arrow column of the last pair row drawn.
    colArrow = cols.arrowX;
    const bool forcePaths = Parameters.Preview.pForcePaths;
    // The left side (true) is drawn, then the arrow in the category's picture, then the right
    // side.
    DrawSide(p, pc, true, cols, c, d, oneLine, forcePaths, Font, BoldFont);
    PreviewPictures::DrawArrow(p, colArrow, c + ((d - c) - szArrowY) / 2, categoryCell(pc->Flags));
    DrawSide(p, pc, false, cols, c, d, oneLine, forcePaths, Font, BoldFont);
}

int cListDrawing::PaintStrip(QPainter& p, int left, int clientWidth, int height, int buttonWidth) const
{
    const cParameters& params = Parameters;
    const int a = left + szMargin;
    const int b = left + clientWidth - szMargin;
    // The same split as ArrowColumn. With left 0 and clientWidth 400: W = 178 - 5 = 173, srcX =
    // 21, arrowX = 199 (matching ArrowColumn(400)), destX = 225.
    const int W = (b - a - szIndent - szArrowX) / 2 - szGap;
    const int srcX = a + szIndent;
    const int arrowX = srcX + W + szGap;
    const int destX = arrowX + szArrowX + szGap;
    const auto box = [&](int x, const QString& drive, const QString& space, bool lacking, bool unreachable) {
        const QRect r(x, 0, W, height);
        // Clipped to the box, so long texts cannot run into the arrow column; clipping is switched
        // off again afterwards.
        p.setClipRect(r);
        p.setFont(BoldFont);
        p.setPen(WindowText);
        p.drawText(r, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, drive);
        if (!space.isEmpty()) {
            p.setFont(Font);
            // The drive is drawn left and bold, the space text right and in red when the side is
            // lacking or unreachable. Both sit on the box's bottom, and an empty space text leaves
            // only the drive.
            p.setPen(lacking || unreachable ? QColor(255, 0, 0) : WindowText);
            p.drawText(r, Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine, QStringLiteral("  ") + space);
        }
        p.setClipping(false);
    };
    box(srcX, params.SrcDrive0, params.SrcString, params.SrcLacking, params.SrcFree == -2);
    box(destX, params.DestDrive0, params.DestString, params.DestLacking, params.DestFree == -2);
    // The button is centred on the arrow column: a 17-wide button with arrowX 199 starts at 201.
    return arrowX + (szArrowX - buttonWidth) / 2;
}

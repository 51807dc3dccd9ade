#include "preview/windows/ListDrawing.h"

#include "engine/Candidates.h"
#include "foundation/Parameters.h"
#include "foundation/TimeServices.h"
#include "platform/FileTime.h"
#include "preview/PreviewModel.h"
#include "preview/windows/PreviewPictures.h"

#include <QDate>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace {

constexpr int AlignLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr int AlignCentre = Qt::AlignHCenter | Qt::AlignVCenter;
constexpr int AlignRight = Qt::AlignRight | Qt::AlignVCenter;

const QString Ellipsis = QStringLiteral(" ... ");

const QString& directoryOf(const TMyStringList& dirs, qint32 index)
{
    static const QString none;
    return index >= 0 && index < dirs.count() ? dirs[index] : none;
}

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

QColor ColorOf(qint32 colorRef)
{
    const quint32 c = static_cast<quint32>(colorRef);
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

void cListDrawing::Setup(const QPalette& palette, int logicalDpiY)
{
    const cPreviewParameters& pv = Parameters.Preview;
    WindowText = palette.color(QPalette::Active, QPalette::Text);
    GrayText = palette.color(QPalette::Disabled, QPalette::Text);
    Highlight = palette.color(QPalette::Active, QPalette::Highlight);
    HighlightText = palette.color(QPalette::Active, QPalette::HighlightedText);
    Block1Clr = pv.pBlock1Default ? palette.color(QPalette::Active, QPalette::Base) : ColorOf(pv.pBlock1Color);
    Block2Clr = pv.pBlock2Default ? palette.color(QPalette::Active, QPalette::AlternateBase) : ColorOf(pv.pBlock2Color);
    ForwardClr = pv.pForwardDefault ? WindowText : ColorOf(pv.pForwardColor);
    SkipClr = pv.pSkipDefault ? GrayText : ColorOf(pv.pSkipColor);
    DeleteClr = pv.pDeleteDefault ? GrayText : ColorOf(pv.pDeleteColor);
    BackwardClr = pv.pBackwardDefault ? WindowText : ColorOf(pv.pBackwardColor);

    // The character height in pixels of the point size, rounded as the platform's font does it
    // (8 points at 96 pixels per inch are 11 pixels); the font is set to exactly that height.
    const int points = pv.pFontSize > 0 ? pv.pFontSize : 8;
    CharHeight = std::max(1, int(std::lround(double(points) * logicalDpiY / 72.0)));
    Font = QFont(pv.pFontName.isEmpty() ? QStringLiteral("Sans Serif") : pv.pFontName);
    Font.setPixelSize(CharHeight);
    BoldFont = Font;
    BoldFont.setBold(true);

    const QFontMetrics regular(Font);
    const QFontMetrics bold(BoldFont);
    const QLocale locale;
    szCounter = bold.horizontalAdvance(FormatNumber(99999));
    szIndent = szFolderX + 4;
    szSize = regular.horizontalAdvance(FormatNumber(214748364700.0));
    szDate = 0;
    for (const int year : {1999, 2000}) {
        for (int day = 25; day <= 31; ++day)
            szDate = std::max(szDate,
                              regular.horizontalAdvance(locale.toString(QDate(year, 12, day), QLocale::ShortFormat)));
    }
    szTime = regular.horizontalAdvance(locale.toString(QTime(23, 59, 59), LongTimeFormat(locale)));
    szEllipsis = regular.horizontalAdvance(Ellipsis);
    szLittleItem = std::max({CharHeight + 4, szFolderY, szArrowY});
    szBigItem = std::max(2 * CharHeight + 8, szArrowY);
    oldba = -1;
}

void cListDrawing::text(QPainter& p, const QRect& r, int align, const QString& s) const
{
    if (r.width() <= 0 || s.isEmpty())
        return;
    p.setClipRect(r);
    p.drawText(r, align | Qt::TextSingleLine, s);
    p.setClipping(false);
}

void cListDrawing::DrawMiddleEllipsis(QPainter& p, const QString& T, int x, int y, int W, int H) const
{
    const int head = W / 2 - szEllipsis / 2;
    text(p, QRect(x, y, head, H), AlignLeft, T);
    text(p, QRect(x + head, y, szEllipsis, H), AlignCentre, Ellipsis);
    text(p, QRect(x + head + szEllipsis, y, W - head - szEllipsis, H), AlignRight, T);
}

void cListDrawing::DrawFolderRow(QPainter& p, const QRect& Rect, int Index, const cFolder* pf, bool selected)
{
    const int a = Rect.left() + szMargin, b = Rect.right() + 1 - szMargin, c = Rect.top(), d = Rect.bottom() + 1;
    p.fillRect(Rect, selected ? Highlight : (Index % 2 ? Block2Clr : Block1Clr));
    p.setFont(BoldFont);
    p.setPen(selected ? HighlightText : WindowText);
    PreviewPictures::DrawFolder(p, a, c + ((d - c) - szFolderY) / 2, pf->Open);

    const int x = a + szIndent;
    const int W = b - 4 * (szCounter + szGap) - szGap - x;
    if (QFontMetrics(BoldFont).horizontalAdvance(pf->Title) <= W)
        text(p, QRect(x, c, W, d - c), AlignLeft, pf->Title);
    else
        DrawMiddleEllipsis(p, pf->Title, x, c, W, d - c);

    const struct
    {
        qint32 count;
        QColor color;
    } counts[] = {{pf->ForwardCount, QColor(0, 128, 0)},
                  {pf->SkipCount, QColor(128, 128, 0)},
                  {pf->DeleteCount, QColor(128, 0, 0)},
                  {pf->BackwardCount, QColor(0, 0, 128)}};
    for (int k = 4; k >= 1; --k) {
        p.setPen(selected ? HighlightText : counts[4 - k].color);
        text(p, QRect(b - k * (szCounter + szGap), c + 2, szCounter, d - c - 4), AlignRight,
             QString::number(counts[4 - k].count));
    }
}

void cListDrawing::drawSide(QPainter& p, const cCandidate* pc, bool source, int x, int N, int c, int lineHeight,
                            int numbersY, int numbersH, int numbersRight, bool oneLine) const
{
    const cParameters& params = Parameters;
    const cFileInfo& info = source ? pc->SrcFileInfo : pc->DestFileInfo;
    const QString& D = directoryOf(source ? params.SrcDirectories : params.DestDirectories, pc->Index);
    const QFontMetrics regular(Font);
    const int l1 = regular.horizontalAdvance(D);
    if (!info.Exists()) {
        if (params.Preview.pForcePaths) {
            p.setFont(Font);
            if (l1 <= N)
                text(p, QRect(x, c, N, lineHeight), AlignLeft, D);
            else
                DrawMiddleEllipsis(p, D, x, c, N, lineHeight);
        }
        return;
    }
    const QString F = pc->Filen + pc->Ext;
    const int l2 = QFontMetrics(BoldFont).horizontalAdvance(F);
    if (l2 > N) {
        p.setFont(BoldFont);
        DrawMiddleEllipsis(p, F, x, c, N, lineHeight);
    } else if (N - l2 < l1) {
        const int R = N - l2;
        p.setFont(Font);
        if (R < szEllipsis)
            text(p, QRect(x, c, R, lineHeight), AlignCentre, Ellipsis);
        else
            DrawMiddleEllipsis(p, D, x, c, R, lineHeight);
        p.setFont(BoldFont);
        text(p, QRect(x + R, c, N - R, lineHeight), AlignLeft, F);
    } else {
        p.setFont(Font);
        text(p, QRect(x, c, l1, lineHeight), AlignLeft, D);
        p.setFont(BoldFont);
        text(p, QRect(x + l1, c, N - l1, lineHeight), AlignLeft, F);
    }

    // Size, date and time, right-aligned in their columns: after the name in the one-line
    // layout, ending at the block's right edge on the second line in the two-line layout.
    p.setFont(Font);
    const QLocale locale;
    const QDateTime t = FileTime::toDateTime(info.LastWriteTime);
    const QString texts[3] = {FormatNumber(double(info.Size)), locale.toString(t.date(), QLocale::ShortFormat),
                              locale.toString(t.time(), LongTimeFormat(locale))};
    const int widths[3] = {szSize, szDate, szTime};
    if (oneLine) {
        int col = x + N + szGap;
        for (int i = 0; i < 3; ++i) {
            text(p, QRect(col, numbersY, widths[i], numbersH), AlignRight, texts[i]);
            col += widths[i] + szGap;
        }
    } else {
        int right = numbersRight;
        for (int i = 2; i >= 0; --i) {
            text(p, QRect(right - widths[i], numbersY, widths[i], numbersH), AlignRight, texts[i]);
            right -= widths[i] + szGap;
        }
    }
}

int cListDrawing::ArrowColumn(int rowWidth) const
{
    const int a = szMargin, b = rowWidth - szMargin;
    return a + szIndent + (b - a - szIndent - szArrowX) / 2;
}

void cListDrawing::DrawPairRow(QPainter& p, const QRect& Rect, int Index, const cCandidate* pc, bool selected,
                               bool oneLine)
{
    const int a = Rect.left() + szMargin, b = Rect.right() + 1 - szMargin, c = Rect.top(), d = Rect.bottom() + 1;
    const QColor category[4] = {ForwardClr, SkipClr, DeleteClr, BackwardClr};
    p.fillRect(Rect, selected ? Highlight : (Index % 2 ? Block2Clr : Block1Clr));
    p.setPen(selected ? HighlightText : category[categoryCell(pc->Flags)]);

    const int H = oneLine ? szLittleItem : szBigItem;
    const int mid = c + H / 2;
    if (pc->Flags & cfDoubleModification)
        PreviewPictures::DrawWarning(p, a + 8, mid - 7, 0);
    if (pc->Flags & cfSizeDifference)
        PreviewPictures::DrawWarning(p, a + 8, mid + 1, 1);
    if (pc->Flags & cfDifferentProperties)
        PreviewPictures::DrawWarning(p, a, mid - 7, 2);
    if (pc->Flags & cfPathTooLong)
        PreviewPictures::DrawWarning(p, a, mid + 1, 3);

    const int x0 = a + szIndent;
    const int half = (b - a - szIndent - szArrowX) / 2;
    if (oneLine) {
        const int N = half - 4 * szGap - szSize - szDate - szTime;
        colArrow = x0 + N + 4 * szGap + szSize + szDate + szTime;
        drawSide(p, pc, true, x0, N, c, d - c, c, d - c, 0, true);
        PreviewPictures::DrawArrow(p, colArrow, c + ((d - c) - szArrowY) / 2, categoryCell(pc->Flags));
        drawSide(p, pc, false, colArrow + szArrowX + szGap, N, c, d - c, c, d - c, 0, true);
    } else {
        const int N = half - szGap;
        colArrow = x0 + N + szGap;
        const int destX = colArrow + szArrowX + szGap;
        drawSide(p, pc, true, x0, N, c, szLittleItem, d - szLittleItem, szLittleItem, x0 + N, false);
        PreviewPictures::DrawArrow(p, colArrow, c + ((d - c) - szArrowY) / 2, categoryCell(pc->Flags));
        drawSide(p, pc, false, destX, N, c, szLittleItem, d - szLittleItem, szLittleItem, destX + N, false);
    }
}

int cListDrawing::PaintStrip(QPainter& p, int left, int clientWidth, int height, int buttonWidth) const
{
    const cParameters& params = Parameters;
    const int a = left + szMargin;
    const int b = left + clientWidth - szMargin;
    const int W = (b - a - szIndent - szArrowX) / 2 - szGap;
    const int srcX = a + szIndent;
    const int arrowX = srcX + W + szGap;
    const int destX = arrowX + szArrowX + szGap;
    const auto box = [&](int x, const QString& drive, const QString& space, bool lacking, bool unreachable) {
        const QRect r(x, 0, W, height);
        p.setClipRect(r);
        p.setFont(BoldFont);
        p.setPen(WindowText);
        p.drawText(r, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, drive);
        if (!space.isEmpty()) {
            p.setFont(Font);
            p.setPen(lacking || unreachable ? QColor(255, 0, 0) : WindowText);
            p.drawText(r, Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine, QStringLiteral("  ") + space);
        }
        p.setClipping(false);
    };
    box(srcX, params.SrcDrive0, params.SrcString, params.SrcLacking, params.SrcFree == -2);
    box(destX, params.DestDrive0, params.DestString, params.DestLacking, params.DestFree == -2);
    return arrowX + (szArrowX - buttonWidth) / 2;
}

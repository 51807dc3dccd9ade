/*
 * Implements the row drawing shared by the on-screen preview list and its printed page.
 * MeasureColumns sets the size, date, time and ellipsis widths that PairColumns,
 * DrawMiddleEllipsis and DrawSide lay out against, so it has to run for the current font before
 * them. DrawSide and the spoken texts find a pair's directory in the global Parameters lists
 * through its Index; an index outside the list gives an empty directory. Every text goes through
 * `text`, which clips to its cell and then switches clipping off, so a clip the caller set does
 * not survive a text call.
 */
#include "preview/windows/RowDrawing.h"

#include "engine/Candidates.h"
#include "foundation/Parameters.h"
#include "foundation/TimeServices.h"
#include "foundation/windows/ReadableColour.h"
#include "platform/FileTime.h"
#include "preview/PreviewModel.h"

#include <QDate>
#include <QDateTime>
#include <QFont>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int AlignLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr int AlignCentre = Qt::AlignHCenter | Qt::AlignVCenter;
constexpr int AlignRight = Qt::AlignRight | Qt::AlignVCenter;

// The spaces on both sides are part of the ellipsis, so szEllipsis includes them.
const QString Ellipsis = QStringLiteral(" ... ");

// Returns a reference to a static empty string for an index out of range, so the result stays
// valid after the call.
const QString& directoryOf(const TMyStringList& dirs, qint32 index)
{
    static const QString none;
    return index >= 0 && index < dirs.count() ? dirs[index] : none;
}

// The size, date and time one side shows.
struct SideValues
{
    QString size, date, time;
};

// Uses the same formats MeasureColumns measures (FormatNumber, short date, LongTimeFormat), so the
// values fit the measured column widths.
SideValues sideValues(const cFileInfo& info)
{
    const QLocale locale;
    const QDateTime t = FileTime::toDateTime(info.LastWriteTime);
    return {FormatNumber(double(info.Size)), locale.toString(t.date(), QLocale::ShortFormat),
            locale.toString(t.time(), LongTimeFormat(locale))};
}

// A missing file gives only its directory, and that only with `forcePaths`; otherwise it gives an
// empty string, which PairText leaves out.
QString sideText(const cCandidate* pc, bool source, bool forcePaths)
{
    const cParameters& params = Parameters;
    const cFileInfo& info = source ? pc->SrcFileInfo : pc->DestFileInfo;
    const QString& D = directoryOf(source ? params.SrcDirectories : params.DestDirectories, pc->Index);
    if (!info.Exists())
        return forcePaths ? D : QString();
    const SideValues v = sideValues(info);
    return D + pc->Filen + pc->Ext + QStringLiteral(", ") + v.size + QStringLiteral(", ") + v.date + QLatin1Char(' ') +
           v.time;
}

} // namespace

// The category word is always present. Its flags are tested in the order Forward, Skip, Delete; a
// pair with none of them reads "Backward". For example, an existing source with a missing
// destination, without forcePaths, reads "dir + name + ext, size, date time; Forward".
QString cRowDrawing::PairText(const cCandidate* pc, bool forcePaths)
{
    QStringList parts;
    const QString src = sideText(pc, true, forcePaths);
    if (!src.isEmpty())
        parts << src;
    if (pc->Flags & cfForward)
        parts << QStringLiteral("Forward");
    else if (pc->Flags & cfSkip)
        parts << QStringLiteral("Skip");
    else if (pc->Flags & cfDelete)
        parts << QStringLiteral("Delete");
    else
        parts << QStringLiteral("Backward");
    const QString dest = sideText(pc, false, forcePaths);
    if (!dest.isEmpty())
        parts << dest;
    // The warnings follow in this fixed order, one word for each flag that is set.
    const std::pair<quint16, const char*> warnings[] = {{cfDoubleModification, "double modification"},
                                                        {cfSizeDifference, "size difference"},
                                                        {cfDifferentProperties, "different properties"},
                                                        {cfPathTooLong, "path too long"}};
    for (const auto& [flag, word] : warnings) {
        if (pc->Flags & flag)
            parts << QString::fromLatin1(word);
    }
    return parts.join(QStringLiteral("; "));
}

QString cRowDrawing::FolderText(const cFolder* pf)
{
    return QStringLiteral("%1; Forward %2, Skip %3, Delete %4, Backward %5")
        .arg(pf->Title)
        .arg(pf->ForwardCount)
        .arg(pf->SkipCount)
        .arg(pf->DeleteCount)
        .arg(pf->BackwardCount);
}

// The size column is the width of that one formatted number. The date column is the widest of
// fourteen dates (25 to 31 December of two years), and the time column is the width of 23:59:59.
void cRowDrawing::MeasureColumns(const QFont& regular)
{
    const QFontMetrics m(regular);
    const QLocale locale;
    szSize = m.horizontalAdvance(FormatNumber(214748364700.0));
    szDate = 0;
    for (const int year : {1999, 2000}) {
        for (int day = 25; day <= 31; ++day)
            szDate = std::max(szDate, m.horizontalAdvance(locale.toString(QDate(year, 12, day), QLocale::ShortFormat)));
    }
    szTime = m.horizontalAdvance(locale.toString(QTime(23, 59, 59), LongTimeFormat(locale)));
    szEllipsis = m.horizontalAdvance(Ellipsis);
}

// A cell with no width or height, or an empty string, draws nothing and leaves clipping as it was.
void cRowDrawing::text(QPainter& p, const QRect& r, int align, const QString& s)
{
    if (r.width() <= 0 || r.height() <= 0 || s.isEmpty())
        return;
    p.setClipRect(r);
    p.drawText(r, align | Qt::TextSingleLine, s);
    p.setClipping(false);
}

void cRowDrawing::ellipsisOnly(QPainter& p, const QRect& r) const
{
    text(p, r, AlignCentre, Ellipsis);
}

// The head shows the start of `T` left-aligned and the tail shows its end right-aligned, both
// clipped. With W = 100 and szEllipsis = 20, head = 40, the ellipsis covers 40..60 and the tail
// 60..100. Without the cut flag, W = 10 gives head = -5: the head and tail are skipped, and the
// ellipsis spans x - 5 .. x + 15, centred over the area.
void cRowDrawing::DrawMiddleEllipsis(QPainter& p, const QString& T, int x, int y, int W, int H) const
{
    if (m_cutNarrowEllipsis && W < szEllipsis) {
        ellipsisOnly(p, QRect(x, y, W, H));
        return;
    }
    const int head = W / 2 - szEllipsis / 2;
    text(p, QRect(x, y, head, H), AlignLeft, T);
    text(p, QRect(x + head, y, szEllipsis, H), AlignCentre, Ellipsis);
    text(p, QRect(x + head + szEllipsis, y, W - head - szEllipsis, H), AlignRight, T);
}

// Both sides share `half`, the width left after the indent and the arrow. With L = 0, R = 1000,
// indent 20, arrow 40, gap 10, size 100, date 80 and time 60, half = 470. On one line, nameWidth =
// 190, the columns start at 220, 330 and 420, arrowX = 490 and destX = 540. On two lines,
// nameWidth = 460, and the time column ends at the end of the name.
cRowDrawing::cPairColumns cRowDrawing::PairColumns(int L, int R, bool oneLine) const
{
    cPairColumns c;
    c.srcX = L + szIndent;
    const int half = (R - L - szIndent - szArrowX) / 2;
    if (oneLine) {
        c.nameWidth = half - 4 * szGap - szSize - szDate - szTime;
        c.srcCols[0] = c.srcX + c.nameWidth + szGap;
        c.srcCols[1] = c.srcCols[0] + szSize + szGap;
        c.srcCols[2] = c.srcCols[1] + szDate + szGap;
        c.arrowX = c.srcCols[2] + szTime + szGap;
    } else {
        c.nameWidth = half - szGap;
        c.srcCols[2] = c.srcX + c.nameWidth - szTime;
        c.srcCols[1] = c.srcCols[2] - szGap - szDate;
        c.srcCols[0] = c.srcCols[1] - szGap - szSize;
        c.arrowX = c.srcX + c.nameWidth + szGap;
    }
    c.destX = c.arrowX + szArrowX + szGap;
    // The destination columns are the source columns shifted by destX - srcX.
    for (int i = 0; i < 3; ++i)
        c.destCols[i] = c.srcCols[i] - c.srcX + c.destX;
    return c;
}

// Three cases. A name wider than N is drawn alone in bold with the middle ellipsis. A name that
// fits while the directory does not gives the directory only the room left in front of it.
// Otherwise both are drawn in full. With N = 200, a 150-pixel name and a 120-pixel directory, the
// directory is shortened into 50 and the name starts at x + 50.
void cRowDrawing::DrawSide(QPainter& p, const cCandidate* pc, bool source, const cPairColumns& cols, int T, int B,
                           bool oneLine, bool forcePaths, const QFont& regular, const QFont& bold) const
{
    const cParameters& params = Parameters;
    const cFileInfo& info = source ? pc->SrcFileInfo : pc->DestFileInfo;
    const QString& D = directoryOf(source ? params.SrcDirectories : params.DestDirectories, pc->Index);
    const int x = source ? cols.srcX : cols.destX;
    const int N = cols.nameWidth;
    // On two lines the name takes the first line from T, and the values take the last line, ending
    // at B.
    const int lineHeight = oneLine ? B - T : szLittleItem;
    const int l1 = QFontMetrics(regular).horizontalAdvance(D);
    if (!info.Exists()) {
        if (forcePaths) {
            p.setFont(regular);
            if (l1 <= N)
                text(p, QRect(x, T, N, lineHeight), AlignLeft, D);
            else
                DrawMiddleEllipsis(p, D, x, T, N, lineHeight);
        }
        return;
    }
    const QString F = pc->Filen + pc->Ext;
    const int l2 = QFontMetrics(bold).horizontalAdvance(F);
    if (l2 > N) {
        p.setFont(bold);
        DrawMiddleEllipsis(p, F, x, T, N, lineHeight);
    } else if (N - l2 < l1) {
        const int room = N - l2;
        p.setFont(regular);
        if (room < szEllipsis)
            ellipsisOnly(p, QRect(x, T, room, lineHeight));
        else
            DrawMiddleEllipsis(p, D, x, T, room, lineHeight);
        p.setFont(bold);
        text(p, QRect(x + room, T, l2, lineHeight), AlignLeft, F);
    } else {
        p.setFont(regular);
        text(p, QRect(x, T, l1, lineHeight), AlignLeft, D);
        p.setFont(bold);
        text(p, QRect(x + l1, T, N - l1, lineHeight), AlignLeft, F);
    }

    // The painter is left with the regular font.
    p.setFont(regular);
    const SideValues v = sideValues(info);
    const int* col = source ? cols.srcCols : cols.destCols;
    const int top = oneLine ? T : B - szLittleItem;
    text(p, QRect(col[0], top, szSize, lineHeight), AlignRight, v.size);
    text(p, QRect(col[1], top, szDate, lineHeight), AlignRight, v.date);
    text(p, QRect(col[2], top, szTime, lineHeight), AlignRight, v.time);
}

void cRowDrawing::DrawFolderTexts(QPainter& p, const cFolder* pf, int L, int R, int T, int B, const QFont& font,
                                  const QColor& plain, const QColor& band) const
{
    const int x = L + szIndent;
    // Space is kept for four counters, each szCounter plus a gap, and for one more gap.
    const int W = R - L - szIndent - 4 * (szCounter + szGap) - szGap;
    if (QFontMetrics(font).horizontalAdvance(pf->Title) <= W)
        text(p, QRect(x, T, W, B - T), AlignLeft, pf->Title);
    else
        DrawMiddleEllipsis(p, pf->Title, x, T, W, B - T);

    const struct
    {
        qint32 count;
        QColor color;
    } counts[] = {{pf->ForwardCount, QColor(0, 128, 0)},
                  {pf->SkipCount, QColor(128, 128, 0)},
                  {pf->DeleteCount, QColor(128, 0, 0)},
                  {pf->BackwardCount, QColor(0, 0, 128)}};
    // The counter for k stands at R - k * (szCounter + szGap), so Forward is leftmost and Backward
    // ends a gap before R.
    for (int k = 4; k >= 1; --k) {
        const QColor& color = counts[4 - k].color;
        // A valid `plain` takes precedence; otherwise the category colour is made readable on a
        // valid band, or else used as it is.
        p.setPen(plain.isValid() ? plain : band.isValid() ? ReadableOn(color, band) : color);
        text(p, QRect(R - k * (szCounter + szGap), T + 2, szCounter, B - T - 4), AlignRight,
             QString::number(counts[4 - k].count));
    }
}

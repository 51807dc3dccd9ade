#pragma once

#include "preview/windows/RowDrawing.h"

#include <QColor>
#include <QFont>
#include <QString>

class QPainter;
class QPalette;
class QRect;
class cFolder;
class cCandidate;

// The drawing of the preview's rows and of the free-space strip: the measures taken once when
// the window is made (from the list font of the profile's preview settings), the colours, and
// the column geometry of folder rows and of one-line and two-line pair rows.
class cListDrawing : public cRowDrawing
{
public:
    cListDrawing();

    // Takes the colours and the font from Parameters.Preview and measures every column.
    // `logicalDpiY` turns the font's point size into pixels, as the platform's font does.
    void Setup(const QPalette& palette, int logicalDpiY);

    // Row heights: folder rows and one-line pair rows szLittleItem, two-line pairs szBigItem.
    int FolderHeight() const { return szLittleItem; }
    int PairHeight(bool oneLine) const { return oneLine ? szLittleItem : szBigItem; }

    // Draws row `Index` (a folder or a pair) into `Rect`.
    void DrawFolderRow(QPainter& p, const QRect& Rect, int Index, const cFolder* pf, bool selected);
    void DrawPairRow(QPainter& p, const QRect& Rect, int Index, const cCandidate* pc, bool selected, bool oneLine);
    // The free-space strip: the drives and their free-space texts standing over the two side
    // blocks of the rows, whose client area starts at `left` in the strip and is `clientWidth`
    // wide. Returns the left edge of the reread button, centred over the arrow column.
    int PaintStrip(QPainter& p, int left, int clientWidth, int height, int buttonWidth) const;

    // The left edge of the arrow column in a row `rowWidth` wide (the same in both layouts).
    int ArrowColumn(int rowWidth) const;

    QFont Font, BoldFont;
    QColor Block1Clr, Block2Clr, ForwardClr, SkipClr, DeleteClr, BackwardClr;
    QColor WindowText, GrayText, Highlight, HighlightText;
    int szProblemX = 7, szProblemY = 7;
    int CharHeight = 11;
    // Inner width of the last row drawn (-1 before the first) and the left edge of the arrow
    // column of the last pair row drawn.
    int oldba = -1;
    int colArrow = 0;
};

// 0x00BBGGRR as a colour.
QColor ColorOf(qint32 colorRef);

// The background of the list's even (`band` 1) or odd (`band` 2) rows: the palette's where the
// profile asks for the system colour, and in a dark palette also where the profile keeps a new
// profile's white or lavender, which would run bright stripes through a dark list; otherwise the
// profile's own colour.
QColor BandColor(int band, bool systemColor, const QColor& color, const QPalette& palette);

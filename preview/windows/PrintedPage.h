#pragma once

#include "preview/PageLayout.h"
#include "preview/windows/RowDrawing.h"

#include <QColor>
#include <QFont>
#include <QSize>
#include <QString>

class QPainter;
class QPalette;
class QRect;
class cGeneric;
class cCandidate;
class cFolder;

// The drawing of a printed page of the preview list: the headers, the drive line and the rows,
// in printer pixels, onto any painter. The printer gets them unscaled; the print dialog's
// on-screen page gets the very same calls through a scaling transform (`Simulation`), so it
// shows what the printer will get. Texts are clipped to their rectangles; the folder, problem
// and category glyphs are vector shapes sized in 1/96 inch. Owned by the print dialog, which
// sets the page geometry, fonts and options before drawing.
class cPrintedPage : public cRowDrawing
{
public:
    cPrintedPage() { m_cutNarrowEllipsis = true; }

    // The printer's page, the on-screen page's size, and the vertical layout (its `Real` is
    // the usable area, in page or printer coordinates as the caller computed it).
    cPrinterPage Page;
    QSize scrSize;
    cPageLayout Layout;
    qint32 PenWidth = 3;

    // The two fonts with their point sizes; the colour each draws in black and white.
    QFont HeaderFont, DataFont;
    QColor HeaderColor = Qt::black, DataColor = Qt::black;
    bool InColor = true;
    bool DividingLine = true;
    bool OneLine = false;
    bool ForcePaths = false;
    QString Remark;
    qint32 PagesTotal = 1;
    // Row bands: the preview list's block colours in colour, the two grey shades in black and
    // white. Pair texts in colour: by category.
    QColor Block1Clr = Qt::white, Block2Clr = Qt::white, Shade1 = Qt::white, Shade2 = Qt::white;
    QColor ForwardClr = Qt::black, SkipClr = Qt::black, DeleteClr = Qt::black, BackwardClr = Qt::black;
    // The window text colour of the folder titles in colour.
    QColor WindowText = Qt::black;

    // Takes the preview list's colours from the profile's preview settings; the list's default
    // colours are read from `palette`.
    void SetListColors(const QPalette& palette);

    // Measures the line heights and the columns for the current fonts and printer.
    void GetDisplaySizes();
    qint32 szWarningX = 0, szWarningY = 0;

    // The header of page 1 from `Top` down (with `RemarkOnly` only its remark line, after
    // blanking that line), and the one-line header of the following pages.
    void PrintLongHeader(QPainter& p, qint32 PageNo, qint32 Top, bool RemarkOnly, bool Simulation) const;
    void PrintShortHeader(QPainter& p, qint32 PageNo, qint32 Top, bool Simulation) const;
    // The drive line with the free-space texts, and its dividing line.
    void PrintDriveInfo(QPainter& p, qint32 Top, bool Simulation) const;
    // One row (a folder or a pair) between `Top` and `Bottom` with its band and dividing line.
    void PrintCandidate(QPainter& p, const cGeneric* pg, bool Odd, qint32 Top, qint32 Bottom, bool Simulation) const;
    // The on-screen page's background: light yellow where the printer cannot reach, white in
    // the printable area.
    void PaintSheet(QPainter& p) const;

    void DrawFolder(QPainter& p, qint32 x, qint32 y, bool Open) const;
    void DrawWarning(QPainter& p, qint32 x, qint32 y, quint16 Flag) const;
    void DrawArrow(QPainter& p, qint32 x, qint32 y, quint16 Flags) const;

    // The fonts at the printer's resolution.
    QFont HeaderPixelFont() const;
    QFont DataPixelFont(bool bold) const;

private:
    void map(QPainter& p, bool Simulation) const;
    // The dividing line at `y` across the usable width, `PenWidth` wide.
    void dividingLine(QPainter& p, qint32 y) const;
    void headerLine1(QPainter& p, qint32 PageNo, qint32 Top) const;
    void folderRow(QPainter& p, const cFolder* pf, qint32 L, qint32 R, qint32 T, qint32 B) const;
    void pairRow(QPainter& p, const cCandidate* pc, qint32 L, qint32 R, qint32 T, qint32 B) const;
    QFont pixelFont(const QFont& f) const;
};

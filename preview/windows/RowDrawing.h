#pragma once

#include <QColor>
#include <QString>

class QFont;
class QPainter;
class QRect;
class cCandidate;
class cFolder;

// What the preview list on screen and its printed page draw alike: the column measures, texts
// clipped to their cells with the middle ellipsis, the columns of a pair row, one side's
// directory, name, size, date and time, and a folder row's title and counters. Both measure in
// their device's own pixels (the screen's, or the printer's with glyphs sized in 1/96 inch);
// colours, bands, glyphs and fonts stay with them, as the page prints on paper in its own
// light palette while the list follows the window's.
class cRowDrawing
{
public:
    int szCounter = 0;
    int szFolderX = 0, szFolderY = 0;
    int szArrowX = 0, szArrowY = 0;
    int szMargin = 0, szIndent = 0, szGap = 0;
    int szSize = 0, szDate = 0, szTime = 0, szEllipsis = 0;
    int szLittleItem = 0, szBigItem = 0;

    // The widest size, date and time texts and the ellipsis in `regular`.
    void MeasureColumns(const QFont& regular);

    // The text `T` fitted into x .. x + W with the middle ellipsis (head, " ... ", tail).
    // Where not even the ellipsis has room, it stands whole over the middle of the area, or
    // with `m_cutNarrowEllipsis` is cut to the area.
    void DrawMiddleEllipsis(QPainter& p, const QString& T, int x, int y, int W, int H) const;

    // The columns of a pair row between the inner edges `L` and `R`: the width of each side's
    // name, the left edges of the two sides and of the arrow, and the size, date and time
    // columns of each side (after the name on one line, or ending under it on the second).
    struct cPairColumns
    {
        int nameWidth = 0;
        int srcX = 0, arrowX = 0, destX = 0;
        int srcCols[3] = {}, destCols[3] = {};
    };
    cPairColumns PairColumns(int L, int R, bool oneLine) const;

    // One side of a pair in the row from `T` to `B`: the directory in `regular` and the name
    // in `bold`, shortened in the middle where they do not fit, then size, date and time. A
    // missing file shows only its directory, and that only with `forcePaths`.
    void DrawSide(QPainter& p, const cCandidate* pc, bool source, const cPairColumns& cols, int T, int B, bool oneLine,
                  bool forcePaths, const QFont& regular, const QFont& bold) const;

    // A folder row's title (in the painter's pen and `font`) from `L` plus the indent, and its
    // four category counters ending at `R`: in their own colours, or all in `plain` where
    // that is valid (a selected row, a black and white page). With a valid `band` (the row's
    // background on screen) each counter colour is made readable on it; the printed page leaves
    // it out and keeps its colours.
    void DrawFolderTexts(QPainter& p, const cFolder* pf, int L, int R, int T, int B, const QFont& font,
                         const QColor& plain, const QColor& band = QColor()) const;

    // A row in words, as assistive technology reads it: what the row draws, with the category
    // arrow and the warning pictures said as words. A pair reads its source side (directory and
    // name, size, date, time), its category and its destination side; a folder its title and
    // its four counters.
    static QString PairText(const cCandidate* pc, bool forcePaths);
    static QString FolderText(const cFolder* pf);

protected:
    // The printed page cuts a narrow ellipsis to its area: nothing spills into the
    // neighbouring columns on paper.
    bool m_cutNarrowEllipsis = false;

    // `s` aligned in `r` and clipped to it; an empty cell draws nothing.
    static void text(QPainter& p, const QRect& r, int align, const QString& s);
    // The ellipsis alone, centred in `r`, where nothing else has room.
    void ellipsisOnly(QPainter& p, const QRect& r) const;
};

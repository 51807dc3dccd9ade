#pragma once

#include <QIcon>
#include <QPixmap>

class QPainter;

// The preview's pictures, drawn with QPainter at run time (no image files): the three sprite
// strips of the rows, drawn straight onto the row so that they are sharp at any device-pixel
// ratio and stand on the row's own background; the tool bar's and the buttons' pictures.
namespace PreviewPictures {

// The folder sprite, 15 x 12: cell 0 a closed folder, cell 1 an open one.
void DrawFolder(QPainter& p, int x, int y, bool open);
// The problem glyphs, 7 x 7 discs: 0 double modification (red), 1 size difference (yellow),
// 2 different properties (blue), 3 path too long (magenta).
void DrawWarning(QPainter& p, int x, int y, int cell);
// The category arrows, 21 x 16: 0 forward, 1 skip, 2 delete, 3 backward.
void DrawArrow(QPainter& p, int x, int y, int cell);

// The tool bar's pictures, 21 x 23.
enum class Tool
{
    Lines1,
    Lines2,
    SortPath,
    SortName,
    SortType,
    SortSize,
    SortDate,
    SortCategory,
    Reverse,
    DoubleModifications,
    SizeDifferences,
    DifferentProperties,
    PathTooLong,
    Forward,
    Skip,
    Delete,
    Backward,
    Reread
};
// The lines, letters, clock and circular arrow are drawn in `ink`: the tool bar passes its
// buttons' text colour, so that they stay visible on dark buttons.
QIcon ToolIcon(Tool tool, const QColor& ink = QColor(40, 40, 40));

// The pictures of the buttons below the list, 24 x 24.
enum class Button
{
    Forward,
    Skip,
    Delete,
    Backward,
    Open,
    Ok,
    Cancel,
    Help,
    Print
};
QIcon ButtonIcon(Button button);

// The picture between the two columns of totals, 23 x 25.
QIcon CountIcon(const QColor& ink = QColor(60, 60, 60));

} // namespace PreviewPictures

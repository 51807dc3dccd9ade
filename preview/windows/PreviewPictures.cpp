/*
 * Draws every preview picture with QPainter shapes: folders, problem discs, category marks, and
 * the tool bar's and buttons' pictures. Three shape helpers carry the shared geometry, each scaled
 * to the rectangle it is given: categoryShape for the forward, skip, delete and backward marks,
 * warningShape for the coloured discs and folderShape for the folder. The row sprites are drawn
 * straight onto the caller's painter at fixed sizes, while ToolIcon, ButtonIcon and CountIcon
 * render through iconOf into icons. The tool and button enums give the helpers their cell as an
 * offset, so the order of their values must keep matching the cell numbers.
 */
#include "preview/windows/PreviewPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <functional>

namespace PreviewPictures {

namespace {

const QColor Green(0, 150, 0);
const QColor Olive(128, 128, 0);
const QColor Red(210, 0, 0);
const QColor Blue(0, 60, 200);

// Renders a picture of `size` at the device-pixel ratios 1 and 2, so that it stays sharp.
QIcon iconOf(QSize size, const std::function<void(QPainter&)>& draw)
{
    QIcon icon;
    for (const qreal dpr : {1.0, 2.0}) {
        // The pixmap has size times dpr device pixels, but with its ratio set the painter works in
        // the logical size. Draw callbacks therefore use the same coordinates at both ratios: a
        // size of 24 x 24 gives pixmaps of 24 x 24 and 48 x 48.
        QPixmap pm(size * dpr);
        pm.setDevicePixelRatio(dpr);
        // Transparent, so the picture stands on the button's own background.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p);
        p.end();
        // Both pixmaps join the one icon, which then holds a version for each ratio.
        icon.addPixmap(pm);
    }
    return icon;
}

void arrowShape(QPainter& p, const QRectF& r, bool right, const QColor& color)
{
    // A thick shaft and a wide head, pointing right or left.
    const double mid = r.center().y();
    const double h = r.height();
    // The shaft is 32% of the height thick, and the head is 84% of the height tall and 42% of the
    // width long. In the 21 x 15 tool cell this gives a shaft about 4.8 high and a head 12.6 high
    // and 8.8 long.
    const double head = r.width() * 0.42;
    QPolygonF poly;
    if (right) {
        poly << QPointF(r.left(), mid - h * 0.16) << QPointF(r.right() - head, mid - h * 0.16)
             << QPointF(r.right() - head, mid - h * 0.42) << QPointF(r.right(), mid)
             << QPointF(r.right() - head, mid + h * 0.42) << QPointF(r.right() - head, mid + h * 0.16)
             << QPointF(r.left(), mid + h * 0.16);
    } else {
        poly << QPointF(r.right(), mid - h * 0.16) << QPointF(r.left() + head, mid - h * 0.16)
             << QPointF(r.left() + head, mid - h * 0.42) << QPointF(r.left(), mid)
             << QPointF(r.left() + head, mid + h * 0.42) << QPointF(r.left() + head, mid + h * 0.16)
             << QPointF(r.right(), mid + h * 0.16);
    }
    // The outline is a darker tone of the fill, so the shape keeps an edge on a background of a
    // similar colour.
    p.setPen(QPen(color.darker(140), 1.0));
    p.setBrush(color);
    p.drawPolygon(poly);
}

// One category picture in the rectangle `r` (the sprite's cell or a larger button picture).
void categoryShape(QPainter& p, const QRectF& r, int cell)
{
    // Saved and restored, so the pen, brush and hints set here do not carry into the caller's
    // later drawing.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Cells: 0 is forward (green, pointing right), 1 is skip, 2 is delete (a red cross), and any
    // other value is backward (blue, pointing left).
    switch (cell) {
    case 0:
        arrowShape(p, r, true, Green);
        break;
    case 1: {
        // Two dashes: nothing happens to the pair.
        const double w = r.width() * 0.32;
        // At least 2 high, so the dashes stay visible in small cells.
        const double h = std::max(2.0, r.height() * 0.18);
        p.setPen(Qt::NoPen);
        p.setBrush(Olive);
        p.drawRect(QRectF(r.left() + r.width() * 0.12, r.center().y() - h / 2, w, h));
        p.drawRect(QRectF(r.right() - r.width() * 0.12 - w, r.center().y() - h / 2, w, h));
        break;
    }
    case 2: {
        // The cross's arms reach s from the centre along each axis, where s is 36% of the shorter
        // side. The pen is about half of s, and at least 2.
        const double s = std::min(r.width(), r.height()) * 0.36;
        const QPointF c = r.center();
        p.setPen(QPen(Red, std::max(2.0, s * 0.45), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c + QPointF(-s, -s), c + QPointF(s, s));
        p.drawLine(c + QPointF(-s, s), c + QPointF(s, -s));
        break;
    }
    default:
        arrowShape(p, r, false, Blue);
        break;
    }
    p.restore();
}

QColor warningColor(int cell)
{
    // The disc colours by cell; 3 and any other value take the default.
    switch (cell) {
    case 0:
        return QColor(230, 0, 0);
    case 1:
        return QColor(255, 220, 0);
    case 2:
        return QColor(0, 90, 255);
    default:
        return QColor(230, 0, 230);
    }
}

void warningShape(QPainter& p, const QRectF& r, int cell)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The pen is a seventh of the width and the inset a fourteenth, which is half the pen, so the
    // stroke stays inside r. A width of 7 gives a pen 1 wide and an inset of 0.5.
    p.setPen(QPen(Qt::black, std::max(1.0, r.width() / 7.0)));
    p.setBrush(warningColor(cell));
    const double inset = std::max(0.5, r.width() / 14.0);
    p.drawEllipse(r.adjusted(inset, inset, -inset, -inset));
    p.restore();
}

void folderShape(QPainter& p, const QRectF& r, bool open)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QColor outline(150, 110, 0);
    const QColor back(240, 190, 40);
    const QColor front(255, 220, 90);
    const double w = r.width(), h = r.height();
    // The half-pixel offset puts the 1-wide outline on pixel centres, so it is crisp at ratio 1.
    const double x = r.left() + 0.5, y = r.top() + 0.5;
    p.setPen(QPen(outline, 1.0));
    // The back with its tab.
    QPainterPath body;
    // The back is a rectangle from 20% of the height down, with the tab rising to the top between
    // 35% and 80% of the width.
    body.moveTo(x, y + h * 0.2);
    body.lineTo(x + w * 0.35, y + h * 0.2);
    body.lineTo(x + w * 0.45, y);
    body.lineTo(x + w * 0.72, y);
    body.lineTo(x + w * 0.8, y + h * 0.2);
    body.lineTo(x + w - 1, y + h * 0.2);
    body.lineTo(x + w - 1, y + h - 1);
    body.lineTo(x, y + h - 1);
    body.closeSubpath();
    p.setBrush(back);
    p.drawPath(body);
    QPolygonF flap;
    // Open, the front is a flap that starts at 45% of the height and slants. Closed, it is a
    // rectangle from 38% down, so the back's top and tab still show above it.
    if (open)
        flap << QPointF(x + w * 0.22, y + h * 0.45) << QPointF(x + w - 0.5, y + h * 0.45)
             << QPointF(x + w * 0.8, y + h - 1) << QPointF(x, y + h - 1);
    else
        flap << QPointF(x, y + h * 0.38) << QPointF(x + w - 1, y + h * 0.38) << QPointF(x + w - 1, y + h - 1)
             << QPointF(x, y + h - 1);
    p.setBrush(front);
    p.drawPolygon(flap);
    p.restore();
}

void drawTool(QPainter& p, Tool tool, const QColor& ink)
{
    // All tool coordinates below are in this 21 x 23 logical cell, the size iconOf is given.
    const QRectF r(0, 0, 21, 23);
    switch (tool) {
    case Tool::Lines1:
    case Tool::Lines2: {
        // Rows of text: single lines, or lines in pairs.
        p.setPen(QPen(ink, 1.6));
        const bool two = tool == Tool::Lines2;
        const double ys1[] = {5, 9.5, 14, 18.5};
        const double ys2[] = {4, 7.5, 13, 16.5};
        for (int i = 0; i < 4; ++i) {
            const double y = two ? ys2[i] : ys1[i];
            // In the paired layout every second line is shorter, ending at 14 instead of 19.
            p.drawLine(QPointF(2, y), QPointF(two && i % 2 ? 14 : 19, y));
        }
        break;
    }
    case Tool::SortPath:
        // A closed folder at the upper left, behind an open one at the lower right.
        folderShape(p, QRectF(1, 3, 13, 10), false);
        folderShape(p, QRectF(7, 11, 13, 10), true);
        break;
    case Tool::SortName:
    case Tool::SortType:
    case Tool::SortSize: {
        QFont f = p.font();
        // The type labels are longer, so they get the smaller size to fit the 21-wide cell.
        f.setPixelSize(tool == Tool::SortType ? 9 : 10);
        f.setBold(true);
        p.setFont(f);
        p.setPen(ink);
        const QString top = tool == Tool::SortName   ? QStringLiteral("A")
                            : tool == Tool::SortType ? QStringLiteral(".txt")
                                                     : QStringLiteral("kB");
        const QString bottom = tool == Tool::SortName   ? QStringLiteral("Z")
                               : tool == Tool::SortType ? QStringLiteral(".doc")
                                                        : QStringLiteral("MB");
        p.drawText(QRectF(0, 0, 21, 11.5), Qt::AlignCenter, top);
        p.drawText(QRectF(0, 11.5, 21, 11.5), Qt::AlignCenter, bottom);
        break;
    }
    case Tool::SortDate: {
        p.setPen(QPen(ink, 1.4));
        // A white face under dark hands; light hands stand on the button itself.
        p.setBrush(ink.lightness() < 128 ? QBrush(Qt::white) : QBrush(Qt::NoBrush));
        p.drawEllipse(QRectF(2, 3, 17, 17));
        p.drawLine(QPointF(10.5, 11.5), QPointF(10.5, 6));
        p.drawLine(QPointF(10.5, 11.5), QPointF(15, 13));
        break;
    }
    case Tool::SortCategory:
        // The four category marks in a 2 x 2 grid, in cell order.
        categoryShape(p, QRectF(0, 1, 10, 9), 0);
        categoryShape(p, QRectF(11, 1, 10, 9), 1);
        categoryShape(p, QRectF(0, 13, 10, 9), 2);
        categoryShape(p, QRectF(11, 13, 10, 9), 3);
        break;
    case Tool::Reverse:
        p.setPen(QPen(ink, 1.6));
        p.drawLine(QPointF(6, 4), QPointF(6, 19));
        p.drawLine(QPointF(6, 4), QPointF(2.5, 8));
        p.drawLine(QPointF(6, 4), QPointF(9.5, 8));
        p.drawLine(QPointF(15, 19), QPointF(15, 4));
        p.drawLine(QPointF(15, 19), QPointF(11.5, 15));
        p.drawLine(QPointF(15, 19), QPointF(18.5, 15));
        break;
    case Tool::DoubleModifications:
    case Tool::SizeDifferences:
    case Tool::DifferentProperties:
    case Tool::PathTooLong:
        // The offset from DoubleModifications gives cells 0 to 3 in enum order, matching
        // warningColor's cells.
        warningShape(p, QRectF(3, 4.5, 14, 14), int(tool) - int(Tool::DoubleModifications));
        break;
    case Tool::Forward:
    case Tool::Skip:
    case Tool::Delete:
    case Tool::Backward:
        // The same offset scheme: Forward to Backward give category cells 0 to 3.
        categoryShape(p, QRectF(0, 4, 21, 15), int(tool) - int(Tool::Forward));
        break;
    case Tool::Reread: {
        // A circular arrow.
        p.setPen(QPen(ink, 1.6));
        // Qt takes arc angles in sixteenths of a degree. The arc starts at 60 degrees and runs
        // 280, leaving a gap at the upper right where the head sits.
        p.drawArc(QRectF(4, 5, 13, 13), 60 * 16, 280 * 16);
        QPolygonF head;
        head << QPointF(14, 2.5) << QPointF(17.5, 7.5) << QPointF(12, 8.5);
        p.setBrush(ink);
        p.drawPolygon(head);
        break;
    }
    }
}

void drawButton(QPainter& p, Button button)
{
    const QRectF r(0, 0, 24, 24);
    switch (button) {
    case Button::Forward:
    case Button::Skip:
    case Button::Delete:
    case Button::Backward:
        // The category marks use the full width and the middle 18 of the 24 rows.
        categoryShape(p, r.adjusted(0, 3, 0, -3), int(button) - int(Button::Forward));
        break;
    case Button::Open:
        folderShape(p, r.adjusted(1, 4, -1, -3), true);
        break;
    case Button::Ok:
        p.setPen(QPen(Green, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(4, 13), QPointF(10, 19), QPointF(20, 5)}));
        break;
    case Button::Cancel:
        // Cancel reuses the delete cross, inset by 2 on every side.
        categoryShape(p, r.adjusted(2, 2, -2, -2), 2);
        break;
    case Button::Help: {
        QFont f = p.font();
        f.setPixelSize(20);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Blue);
        p.drawText(r, Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    case Button::Print:
        p.setPen(QPen(QColor(60, 60, 60), 1.2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7, 2.5, 10, 8));
        p.setBrush(QColor(150, 150, 150));
        p.drawRoundedRect(QRectF(2.5, 9.5, 19, 9), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7, 15.5, 10, 6));
        break;
    }
}

} // namespace

void DrawFolder(QPainter& p, int x, int y, bool open)
{
    // The folder fills the sprite's 15 x 12 cell from (x, y).
    folderShape(p, QRectF(x, y, 15, 12), open);
}

void DrawWarning(QPainter& p, int x, int y, int cell)
{
    warningShape(p, QRectF(x, y, 7, 7), cell);
}

void DrawArrow(QPainter& p, int x, int y, int cell)
{
    // Inset by 1 across and 2 down, the 19 x 12 mark sits centred in the 21 x 16 cell: 21 minus 19
    // leaves 1 on each side, and 16 minus 12 leaves 2 above and below.
    categoryShape(p, QRectF(x + 1, y + 2, 19, 12), cell);
}

QIcon ToolIcon(Tool tool, const QColor& ink)
{
    // The ink colours only the pictures drawn in ink; category marks, discs and folders keep their
    // own colours.
    return iconOf(QSize(21, 23), [tool, ink](QPainter& p) { drawTool(p, tool, ink); });
}

QIcon ButtonIcon(Button button)
{
    return iconOf(QSize(24, 24), [button](QPainter& p) { drawButton(p, button); });
}

QIcon CountIcon(const QColor& ink)
{
    return iconOf(QSize(23, 25), [ink](QPainter& p) {
        QFont f = p.font();
        f.setPixelSize(22);
        f.setBold(true);
        p.setFont(f);
        p.setPen(ink);
        // One bold 22-pixel character, centred in the 23 x 25 cell.
        p.drawText(QRectF(0, 0, 23, 25), Qt::AlignCenter, QString(QChar(0x03A3)));
    });
}

} // namespace PreviewPictures

/*
 * Paints the main window's pictures with QPainter onto transparent pixmaps at run time. Button()
 * draws a rounded face in the colour buttonColor picks, with a vertical gradient that darkens and
 * shifts one pixel down and right when pressed. drawGlyph then paints the white symbol for the
 * kind on that face. drawMark paints the circular two-arrow mark, scaled from the rectangle it is
 * given, and is shared by TrayIcon and ApplicationIcon; the other functions each paint one small
 * fixed picture.
 */
#include "mainwindow/windows/Pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

namespace Pictures {

namespace {

// Every button pixmap is this many pixels square. drawGlyph uses fixed pixel offsets from the
// centre, so its symbols are sized for a face near this size.
constexpr int ButtonSize = 105;

// Two arrows chasing each other round a circle: the program's mark.
void drawMark(QPainter& p, const QRectF& r, const QColor& color)
{
    const QPointF c = r.center();
    // Everything scales with the rectangle's width: for a 32-pixel icon the radius is 10.24, the
    // stroke 2.88 and the arrowhead size s 4.16.
    const double radius = r.width() * 0.32;
    QPen pen(color, r.width() * 0.09, Qt::SolidLine, Qt::FlatCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QRectF arc(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
    for (int half = 0; half < 2; ++half) {
        const double start = half * 180.0 + 20.0;
        // Angles are in sixteenths of a degree, counter-clockwise from three o'clock. The arcs run
        // from 20 to 150 and from 200 to 330 degrees, leaving two 50-degree gaps.
        p.drawArc(arc, static_cast<int>(start * 16), static_cast<int>(130 * 16));
        // The head at the arc's end, pointing along it.
        const double end = (start + 130.0) * std::numbers::pi / 180.0;
        // The y term is subtracted because screen y grows downwards while the angle turns
        // counter-clockwise.
        const QPointF tip(c.x() + radius * std::cos(end), c.y() - radius * std::sin(end));
        const QPointF along(-std::sin(end), -std::cos(end)); // direction of travel (counter-clockwise)
        const QPointF out(std::cos(end), -std::sin(end));
        const double s = r.width() * 0.13;
        QPolygonF head;
        // The head is a triangle: its point lies s ahead of the arc's end along the direction of
        // travel, and its base reaches 0.8 s to each side across the ring.
        head << tip + along * s << tip + out * s * 0.8 << tip - out * s * 0.8;
        // The pen is cleared while filling so the flat-capped stroke does not outline the head;
        // pen and brush are restored for the next arc.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPolygon(head);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
    }
}

void drawGlyph(QPainter& p, ButtonKind kind, const QRectF& r)
{
    const QColor ink(255, 255, 255);
    // One white 4-pixel pen with round caps and joins draws every outline symbol; only Go fills,
    // by setting the brush to the same white.
    p.setPen(QPen(ink, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QPointF c = r.center();
    switch (kind) {
    case ButtonKind::File: {
        // A sheet with a folded corner and three lines of text.
        const QRectF sheet(c.x() - 18, c.y() - 24, 36, 48);
        QPainterPath path;
        path.moveTo(sheet.topLeft());
        path.lineTo(sheet.right() - 12, sheet.top());
        path.lineTo(sheet.right(), sheet.top() + 12);
        path.lineTo(sheet.bottomRight());
        path.lineTo(sheet.bottomLeft());
        path.closeSubpath();
        p.drawPath(path);
        p.drawLine(QPointF(sheet.right() - 12, sheet.top()), QPointF(sheet.right() - 12, sheet.top() + 12));
        p.drawLine(QPointF(sheet.right() - 12, sheet.top() + 12), QPointF(sheet.right(), sheet.top() + 12));
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(sheet.left() + 8, sheet.top() + 22 + i * 8),
                       QPointF(sheet.right() - 8, sheet.top() + 22 + i * 8));
        break;
    }
    case ButtonKind::Configure: {
        // A cog: a ring with eight teeth.
        for (int i = 0; i < 8; ++i) {
            // A tooth every 45 degrees, from radius 16 (the ring) out to 25.
            const double a = i * std::numbers::pi / 4;
            p.drawLine(QPointF(c.x() + 16 * std::cos(a), c.y() + 16 * std::sin(a)),
                       QPointF(c.x() + 25 * std::cos(a), c.y() + 25 * std::sin(a)));
        }
        p.drawEllipse(c, 16, 16);
        p.drawEllipse(c, 6, 6);
        break;
    }
    case ButtonKind::Go: {
        QPolygonF play;
        play << QPointF(c.x() - 14, c.y() - 22) << QPointF(c.x() + 20, c.y()) << QPointF(c.x() - 14, c.y() + 22);
        p.setBrush(ink);
        p.drawPolygon(play);
        break;
    }
    case ButtonKind::Help: {
        QFont f = p.font();
        f.setPixelSize(52);
        f.setBold(true);
        p.setFont(f);
        p.drawText(r, Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    case ButtonKind::Exit: {
        // The power sign: an open ring and a bar.
        const QRectF ring(c.x() - 20, c.y() - 18, 40, 40);
        // The arc starts at 120 degrees and sweeps 300, leaving a 60-degree gap centred straight
        // up, where the bar goes.
        p.drawArc(ring, 120 * 16, 300 * 16);
        p.drawLine(QPointF(c.x(), c.y() - 26), QPointF(c.x(), c.y()));
        break;
    }
    }
}

QColor buttonColor(ButtonKind kind)
{
    switch (kind) {
    case ButtonKind::Go:
        return QColor(40, 150, 70);
    case ButtonKind::Exit:
        return QColor(170, 50, 50);
    // File, Configure and Help share this blue.
    default:
        return QColor(40, 90, 160);
    }
}

} // namespace

QPixmap Button(ButtonKind kind, bool pressed)
{
    QPixmap pm(ButtonSize, ButtonSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The face is inset 4 pixels on each side (97 x 97), so the 2-pixel border and the one-pixel
    // pressed shift stay inside the pixmap.
    const QRectF face(4, 4, ButtonSize - 8, ButtonSize - 8);
    const QColor base = buttonColor(kind);
    QLinearGradient g(face.topLeft(), face.bottomLeft());
    // Unpressed shading runs light to dark downwards, so the button looks raised. Pressed shading
    // is darker at both ends and reversed, so it looks sunk.
    g.setColorAt(0, pressed ? base.darker(140) : base.lighter(135));
    g.setColorAt(1, pressed ? base.darker(110) : base.darker(115));
    p.setPen(QPen(QColor(255, 255, 255, pressed ? 90 : 160), 2));
    p.setBrush(g);
    p.drawRoundedRect(face.translated(pressed ? 1 : 0, pressed ? 1 : 0), 14, 14);
    // The symbol is drawn on the same shifted rectangle, so it moves with the face when pressed.
    drawGlyph(p, kind, face.translated(pressed ? 1 : 0, pressed ? 1 : 0));
    return pm;
}

QPixmap Arrow(bool down)
{
    QPixmap pm(12, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255));
    QPolygonF t;
    // Pointing down puts the tip at the bottom centre; the other triangle points right.
    if (down)
        t << QPointF(1, 3) << QPointF(11, 3) << QPointF(6, 10);
    else
        t << QPointF(3, 1) << QPointF(10, 6) << QPointF(3, 11);
    p.drawPolygon(t);
    return pm;
}

QPixmap Background(QSize size)
{
    // The pixmap is not cleared first, because fillRect covers every pixel with the gradient.
    QPixmap pm(size);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(28, 44, 78));
    g.setColorAt(1, QColor(10, 16, 32));
    p.fillRect(pm.rect(), g);
    return pm;
}

QIcon TrayIcon(bool positive)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The two pictures swap colours: a blue disc with a white mark, or a light grey disc with a
    // blue mark.
    p.setBrush(positive ? QColor(40, 90, 160) : QColor(230, 230, 230));
    p.drawEllipse(QRectF(1, 1, 30, 30));
    drawMark(p, QRectF(0, 0, 32, 32), positive ? QColor(255, 255, 255) : QColor(40, 90, 160));
    return QIcon(pm);
}

QIcon ApplicationIcon()
{
    QIcon icon;
    // One pixmap per size, so QIcon can pick the nearest for each use; the start-up report checks
    // for the 256 size.
    for (int s : {16, 32, 48, 256}) {
        QPixmap pm(s, s);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // The gradient's centre is up and left of the disc's, so the disc looks lit from the upper
        // left.
        QRadialGradient g(QPointF(s * 0.4, s * 0.35), s * 0.7);
        g.setColorAt(0, QColor(70, 130, 210));
        g.setColorAt(1, QColor(25, 60, 120));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(QRectF(s * 0.03, s * 0.03, s * 0.94, s * 0.94));
        drawMark(p, QRectF(0, 0, s, s), QColor(255, 255, 255));
        // The painter is ended before addPixmap, so the icon takes the finished pixmap.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

QPixmap Switch(bool on)
{
    QPixmap pm(14, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(1, 1, 12, 12);
    if (on) {
        // The focal point (4.5, 4.5), up and left of the centre (7, 7), puts the highlight there.
        QRadialGradient g(r.center(), 7, QPointF(4.5, 4.5));
        g.setColorAt(0, QColor(170, 255, 170));
        g.setColorAt(1, QColor(0, 150, 0));
        p.setPen(QPen(QColor(0, 90, 0), 1));
        p.setBrush(g);
        p.drawEllipse(r);
        p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // A white tick across the lit lamp.
        p.drawPolyline(QPolygonF({QPointF(4, 7), QPointF(6, 9.5), QPointF(10, 4.5)}));
    } else {
        p.setPen(QPen(QColor(110, 110, 110), 1.2));
        p.setBrush(QColor(40, 40, 40));
        p.drawEllipse(r);
    }
    return pm;
}

} // namespace Pictures

/*
 * Maps minutes of the day to points on two clock faces stacked one above the other, and maps
 * points back to minutes. Minutes below 720 belong to the upper face; the rest belong to the face
 * one item height lower. MinToDeg turns a minute into a screen angle, and polar turns that angle
 * into a rim point. CalculateMarker and markerContains build their triangle from the same angle,
 * so the hit test matches the drawn marker.
 */
#include "mainwindow/ClockFace.h"

#include <cmath>
#include <numbers>

namespace {

constexpr int HalfDay = 720;

QPoint polar(QPoint centre, double distance, double degrees)
{
    const double a = cClockFace::DegToRad(degrees);
    // Truncates toward zero rather than rounding: distance 100 at 45 degrees gives 70.71, so each
    // axis moves 70.
    return QPoint(centre.x() + int(std::trunc(distance * std::cos(a))),
                  centre.y() + int(std::trunc(distance * std::sin(a))));
}

qint64 cross(QPoint a, QPoint b, QPoint p)
{
    return qint64(b.x() - a.x()) * (p.y() - a.y()) - qint64(b.y() - a.y()) * (p.x() - a.x());
}

} // namespace

double cClockFace::DegToRad(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

QPoint cClockFace::centreOfMinute(int minute) const
{
    const int c = margin + radius;
    return QPoint(c, c + (minute >= HalfDay ? itemHeight() : 0));
}

QPoint cClockFace::centreAt(int y) const
{
    // A y exactly at the item's bottom still counts as the upper face, the same boundary PosToMin
    // uses.
    return centreOfMinute(y <= itemHeight() ? 0 : HalfDay);
}

QPoint cClockFace::MinToPos(int minute) const
{
    return polar(centreOfMinute(minute), radius, MinToDeg(minute));
}

int cClockFace::PosToMin(int x, int y) const
{
    int base = 0;
    if (y > itemHeight()) {
        base = HalfDay;
        y -= itemHeight();
    }
    const int dx = x - (radius + margin);
    const int dy = (radius + margin) - y;
    // dy is flipped so that up is positive. A point straight above the centre gives atan2 90, so
    // the angle is 0 and the minute 0. A point to the right gives 90, so minute 180. A point to
    // the left gives -90, raised to 270, so minute 540.
    double angle = -std::atan2(double(dy), double(dx)) * 180.0 / std::numbers::pi + 90.0;
    if (angle < 0)
        angle += 360.0;
    // atan2 gives at most 180 degrees, so the angle stays below 360 and the minute below 720.
    return int(std::trunc(angle * 2)) + base;
}

std::array<QPoint, 3> cClockFace::CalculateMarker(int minute) const
{
    const QPoint c = centreOfMinute(minute);
    const int d = MinToDeg(minute);
    // The tip is on the rim and the base lies `marker` outside it, 3 degrees to either side.
    return {polar(c, radius + marker, d - 3), polar(c, radius, d), polar(c, radius + marker, d + 3)};
}

bool cClockFace::markerContains(int minute, QPoint p) const
{
    const std::array<QPoint, 3> t = CalculateMarker(minute);
    const qint64 a = cross(t[0], t[1], p);
    const qint64 b = cross(t[1], t[2], p);
    const qint64 c = cross(t[2], t[0], p);
    // The point is inside when all three cross products share a sign, whichever way the triangle
    // winds; a zero lies on an edge. qint64 keeps the products from overflowing.
    return (a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0);
}

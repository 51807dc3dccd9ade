#pragma once

#include <QPoint>
#include <array>

// The geometry of the scheduler's two clock faces, in the clock list's client coordinates:
// face 0 shows 00:00 to 11:59, face 1 below it 12:00 to 23:59. Each face is a circle of radius
// `radius` centred at (margin + radius, margin + radius) of its item, which is
// 2 (radius + margin) high. Angles are in degrees, 0 pointing right and growing clockwise on
// the screen; a face covers 12 hours, two minutes per degree, minute 0 pointing up.
struct cClockFace
{
    int radius = 100;
    int margin = 16;
    int marker = 15; // how far a marker reaches beyond the rim

    int itemHeight() const { return 2 * (radius + margin); }
    // The centre of the face that holds minute `minute`, or of the face under the point `y`.
    QPoint centreOfMinute(int minute) const;
    QPoint centreAt(int y) const;

    static int MinToDeg(int minute) { return minute / 2 - 90; }
    static double DegToRad(double degrees);
    // The rim point of a minute, on its face.
    QPoint MinToPos(int minute) const;
    // The minute a point shows: the upper face for y up to the first item's bottom, else the
    // lower one; one-minute resolution, no snapping.
    int PosToMin(int x, int y) const;
    // The marker of a minute: a triangle pointing inwards with its tip on the rim.
    std::array<QPoint, 3> CalculateMarker(int minute) const;
    // Whether `p` lies inside the marker of `minute` (edges included).
    bool markerContains(int minute, QPoint p) const;
};

#pragma once

#include "foundation/MyStringList.h" // imin
#include "foundation/ParameterTypes.h"

#include <QRect>
#include <QString>

// Small helpers that windows and the run share and that need no display: shortening texts for
// the log's columns, the texts of the batch continue modes, the arithmetic of placing windows,
// and integer and floating-point minimum and maximum.

// Shortens `s` to `Count` characters with "..." in the middle when it is longer: the first
// Count div 2 - 2 characters, "...", and as many of the last characters as fit. Counts below 4
// cannot hold the dots and leave `s` unchanged.
void Abridge(int Count, QString& s);
// The same with the log setting lAbridge of `Parameters`.
void Abridge(QString& s);

// "Always continue", "Continue on success", "Continue on failure"; empty for other values.
QString GetContinueText(int cm);

// The larger of two 32-bit integers (the first when they are equal).
constexpr qint32 imax(qint32 Value1, qint32 Value2)
{
    return Value1 > Value2 ? Value1 : Value2;
}
// The larger of two doubles; the second when they are equal.
constexpr double dmax(double a, double b)
{
    return a > b ? a : b;
}

// A window rectangle moved (never resized, unless it is larger than the area) so that it lies
// fully inside `area`, the work area of a monitor.
QRect FitRectIntoArea(const QRect& window, const QRect& area);

// A screen coordinate as the 16-bit fields of cWindowPos keep it: clamped to -32768..32767.
qint16 ClampToWindowPos(int coordinate);

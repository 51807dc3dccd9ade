/*
 * Display-free helpers for windows and the run. Abridge cuts an over-long text to a fixed width
 * with "..." in the middle and keeps surrogate pairs whole. GetContinueText names the batch
 * continue modes. FitRectIntoArea and ClampToWindowPos bound window geometry to a monitor's area
 * or to 16-bit fields.
 */
#include "foundation/InterfaceHelpers.h"

#include "foundation/Parameters.h"

#include <algorithm>
#include <limits>

void Abridge(int Count, QString& s)
{
    if (s.size() <= Count)
        return;
    // Position k (from 1) keeps k - 1 leading characters; Count - 3 - (k - 1) trailing ones.
    const int k = Count / 2 - 1;
    if (k < 1)
        return;
    qsizetype head = k - 1;
    // Removing s.size() - Count + 3 characters and adding three dots gives exactly Count. For
    // Count 10 and a text of 20 characters, k is 4, head 3 and tail 16, so 3 leading and 4
    // trailing characters stay around "...".
    qsizetype tail = head + s.size() - Count + 3; // the first trailing character kept
    // Cut at whole characters: the half of a surrogate pair at either edge goes with the cut.
    if (head > 0 && s.at(head - 1).isHighSurrogate())
        --head;
    if (tail < s.size() && s.at(tail).isLowSurrogate())
        ++tail;
    s.replace(head, tail - head, QStringLiteral("..."));
}

void Abridge(QString& s)
{
    Abridge(Parameters.Log.lAbridge, s);
}

QString GetContinueText(int cm)
{
    switch (cm) {
    case cmAlways:
        return QStringLiteral("Always continue");
    case cmSuccess:
        return QStringLiteral("Continue on success");
    case cmFailure:
        return QStringLiteral("Continue on failure");
    default:
        return QString();
    }
}

QRect FitRectIntoArea(const QRect& window, const QRect& area)
{
    QRect r = window;
    // The window is shrunk before it is moved, so the moves below always end inside the area. A
    // 200-wide window at x 100 in a 150-wide area at 0 becomes 150 wide, its right edge moves to
    // 149, and its left edge then sits at 0.
    if (r.width() > area.width())
        r.setWidth(area.width());
    if (r.height() > area.height())
        r.setHeight(area.height());
    if (r.right() > area.right())
        r.moveRight(area.right());
    if (r.bottom() > area.bottom())
        r.moveBottom(area.bottom());
    if (r.left() < area.left())
        r.moveLeft(area.left());
    if (r.top() < area.top())
        r.moveTop(area.top());
    return r;
}

qint16 ClampToWindowPos(int coordinate)
{
    return static_cast<qint16>(std::clamp(coordinate, static_cast<int>(std::numeric_limits<qint16>::min()),
                                          static_cast<int>(std::numeric_limits<qint16>::max())));
}

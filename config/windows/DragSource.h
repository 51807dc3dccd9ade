#pragma once

#include <functional>

class QDropEvent;
class QObject;
class QPoint;
class QWidget;

// The object a drag within the program comes from (the event's own source). Tests replace it:
// the offscreen platform ends every drag at once, so a test delivers the drag's events to the
// windows itself and names their source here.
extern std::function<QObject*(const QDropEvent* event)> DragSourceOf;

// Whether `pos` (in `form`'s coordinates) lies on the form's free background: on the form or
// on a bare panel, not on a control. A drag that a control refuses reaches the form as well,
// and must not count as dropped on the background.
bool OnFreeBackground(const QWidget* form, const QPoint& pos);

#pragma once

#include <functional>

class QDropEvent;
class QObject;

// The object a drag within the program comes from (the event's own source). Tests replace it:
// the offscreen platform ends every drag at once, so a test delivers the drag's events to the
// windows itself and names their source here.
extern std::function<QObject*(const QDropEvent* event)> DragSourceOf;

#include "config/windows/DragSource.h"

#include <QDropEvent>

std::function<QObject*(const QDropEvent* event)> DragSourceOf = [](const QDropEvent* event) { return event->source(); };

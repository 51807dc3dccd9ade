#include "config/windows/DragSource.h"

#include <QDropEvent>
#include <QWidget>

std::function<QObject*(const QDropEvent* event)> DragSourceOf = [](const QDropEvent* event) { return event->source(); };

bool OnFreeBackground(const QWidget* form, const QPoint& pos)
{
    // Panels are plain widgets; a control (a list, its viewport's owner, a label, a button) is
    // of a class of its own.
    for (const QWidget* w = form->childAt(pos); w && w != form; w = w->parentWidget()) {
        if (w->metaObject() != &QWidget::staticMetaObject)
            return false;
    }
    return true;
}

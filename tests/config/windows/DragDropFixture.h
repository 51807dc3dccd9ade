#pragma once

#include "config/windows/DragSource.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QMimeData>

#include <memory>

// A drag and drop as the platform delivers it to the windows: what `from` has selected, as its
// model puts it into a drag, enters `target` at `pos` (in `target`'s coordinates), moves there
// and is dropped, with `modifiers` held. The offscreen platform ends a real drag at once, so the
// events are sent here and `from` is named as their source. Returns whether the drop was taken.
inline bool DragAndDrop(QAbstractItemView* from, QWidget* target, const QPoint& pos,
                        Qt::KeyboardModifiers modifiers = {})
{
    std::unique_ptr<QMimeData> data(from->model()->mimeData(from->selectionModel()->selectedIndexes()));
    if (!data)
        data = std::make_unique<QMimeData>();
    const auto before = DragSourceOf;
    DragSourceOf = [from](const QDropEvent*) { return from; };
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(pos, actions, data.get(), Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &enter);
    bool taken = enter.isAccepted();
    if (taken) {
        // A move after an accepted enter is accepted unless the widget says otherwise.
        QDragMoveEvent move(pos, actions, data.get(), Qt::LeftButton, modifiers);
        move.setAccepted(true);
        QApplication::sendEvent(target, &move);
        taken = move.isAccepted();
    }
    if (taken) {
        QDropEvent drop(pos, actions, data.get(), Qt::NoButton, modifiers);
        QApplication::sendEvent(target, &drop);
        taken = drop.isAccepted();
    }
    if (!taken) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(target, &leave);
    }
    DragSourceOf = before;
    return taken;
}

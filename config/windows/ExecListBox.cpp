/*
 * A list widget whose items carry an entry's raw text and object in two user roles, while the
 * visible text is the caption built from both. Dragging is accepted only from this list itself. A
 * drop is carried out by reading the whole state, letting `DropExecEntries` rearrange it,
 * rebuilding the items with `setState` and emitting `entriesDropped`.
 */
#include "config/windows/ExecListBox.h"
#include "config/windows/DragSource.h"

#include <QDropEvent>

namespace {
// The raw text and object live in their own roles because the displayed text is a derived caption
// and cannot be read back.
constexpr int TextRole = Qt::UserRole;
constexpr int ObjectRole = Qt::UserRole + 1;
} // namespace

TExecListBox::TExecListBox(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setDropIndicatorShown(true);
    setUniformItemSizes(true);
}

ExecListState TExecListBox::state() const
{
    ExecListState s;
    // One entry per row, in row order, each with its selection flag.
    for (int i = 0; i < count(); ++i)
        s.entries.append(ExecListEntry{entryText(i), entryObject(i), item(i)->isSelected()});
    s.current = currentRow();
    return s;
}

void TExecListBox::setState(const ExecListState& s)
{
    // Blocks signals so that clearing and refilling the list does not report a series of passing
    // changes of the current row or selection.
    const QSignalBlocker block(this);
    clear();
    for (const ExecListEntry& e : s.entries)
        append(e.text, e.object);
    // A current row that is out of range, such as -1, leaves the list with no current row.
    // NoUpdate keeps setting the current row from altering the selection, which the next loop
    // restores.
    if (s.current >= 0 && s.current < count())
        setCurrentRow(s.current, QItemSelectionModel::NoUpdate);
    for (int i = 0; i < s.entries.size(); ++i)
        item(i)->setSelected(s.entries[i].selected);
}

void TExecListBox::append(const QString& text, qint32 object)
{
    // The item is added to this list by its constructor, and its caption comes from the text and
    // the object together.
    auto* it = new QListWidgetItem(ExecEntryCaption(text, object), this);
    it->setData(TextRole, text);
    it->setData(ObjectRole, object);
    it->setFlags(it->flags() | Qt::ItemIsDragEnabled);
}

QString TExecListBox::entryText(int row) const
{
    return item(row)->data(TextRole).toString();
}

qint32 TExecListBox::entryObject(int row) const
{
    return item(row)->data(ObjectRole).toInt();
}

void TExecListBox::dropSelectionAt(const QPoint& pos)
{
    // An empty list has nothing to move.
    if (count() == 0)
        return;
    const QListWidgetItem* target = itemAt(pos);
    ExecListState s = state();
    // A drop below the last item, where no item lies, targets the last row.
    DropExecEntries(s, target ? row(target) : count() - 1);
    setState(s);
    emit entriesDropped();
}

// A drag from anywhere else is refused, so no drop indicator shows for it.
void TExecListBox::dragEnterEvent(QDragEnterEvent* event)
{
    if (DragSourceOf(event) == this)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TExecListBox::dragMoveEvent(QDragMoveEvent* event)
{
    if (DragSourceOf(event) == this)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TExecListBox::dropEvent(QDropEvent* event)
{
    // Only a drag from this list is taken; the list moves its entries itself, so the view's own
    // move of items must not run.
    if (DragSourceOf(event) != this) {
        event->ignore();
        return;
    }
    dropSelectionAt(event->position().toPoint());
    // The view removes the dragged rows when a drop reports MoveAction; CopyAction leaves the rows
    // just rebuilt by `setState` as they are.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

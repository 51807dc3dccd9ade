#pragma once

#include "config/ExecList.h"

#include <QListWidget>

// The list box of the commands before or after a run: an entry's text and its object (0, or
// the seconds of a pause) ride on the item; several entries can be selected and dragged within
// the list, where they land beside the entry they are dropped on (DropExecEntries).
class TExecListBox : public QListWidget
{
    Q_OBJECT

public:
    explicit TExecListBox(QWidget* parent = nullptr);

    // The entries with their selection and current entry, and back.
    ExecListState state() const;
    void setState(const ExecListState& state);
    void append(const QString& text, qint32 object);
    QString entryText(int row) const;
    qint32 entryObject(int row) const;

    // Drops the selection onto the entry at `pos` (viewport coordinates).
    void dropSelectionAt(const QPoint& pos);

signals:
    // The selection moved by a drop.
    void entriesDropped();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

/*
 * Gives a TRowScrollArea an accessible list face through a factory that Qt's accessibility calls.
 * The list creates an item interface per row only when asked, registers it with Qt and keeps its
 * id by row index in `m_rows`. The items refer to rows only by index, so when the rows change
 * `ResetRowList` drops them and announces a reorder. Selection changes are announced with
 * `NotifyRowListSelection`.
 */
#include "foundation/windows/RowListAccessible.h"

#include "foundation/windows/ItemAccessible.h"
#include "foundation/windows/RowScrollArea.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QScrollBar>

namespace {

class RowListAccessible;

// One drawn row as a list item. It knows its list and its index; it is valid while the row
// exists.
class RowItemAccessible : public ItemAccessible
{
public:
    RowItemAccessible(TRowScrollArea* area, int row) : ItemAccessible(area), m_area(area), m_row(row) {}

    // The item is invalid once the area is destroyed or the index passes the row count.
    bool isValid() const override { return m_area && m_row < m_area->RowCount(); }

    QString text(QAccessible::Text t) const override
    {
        // Only the name is given; every other text is empty.
        return t == QAccessible::Name && isValid() ? m_area->RowText(m_row) : QString();
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }

protected:
    QRect viewRect() const override { return m_area->ItemRect(m_row); }
    void addState(QAccessible::State& s) const override
    {
        s.selected = m_area->RowSelected(m_row);
        // Focused needs the area to have the focus, while active marks the current row either way.
        s.focused = m_area->hasFocus() && m_area->CurrentRow() == m_row;
        s.active = m_area->CurrentRow() == m_row;
    }

private:
    QPointer<TRowScrollArea> m_area;
    int m_row;
};

// The area as a list whose children are its rows.
class RowListAccessible : public QAccessibleWidget
{
public:
    explicit RowListAccessible(TRowScrollArea* area) : QAccessibleWidget(area, QAccessible::List) {}
    // Deletes the row interfaces it registered.
    ~RowListAccessible() override { reset(); }

    TRowScrollArea* area() const { return static_cast<TRowScrollArea*>(widget()); }

    int childCount() const override { return area()->RowCount(); }
    QAccessibleInterface* child(int index) const override
    {
        // Items are created lazily and cached by index; once registered, the interface is found
        // again by its id.
        if (index < 0 || index >= area()->RowCount())
            return nullptr;
        const auto found = m_rows.constFind(index);
        if (found != m_rows.constEnd())
            return QAccessible::accessibleInterface(*found);
        auto* item = new RowItemAccessible(area(), index);
        m_rows.insert(index, QAccessible::registerAccessibleInterface(item));
        return item;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // A linear search by id; an interface this list never handed out gives -1.
        const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child));
        for (auto it = m_rows.constBegin(); it != m_rows.constEnd(); ++it) {
            if (it.value() == id)
                return it.key();
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // Global coordinates are mapped into the viewport, where the rows are drawn.
        const int row = area()->ItemAtPos(area()->viewport()->mapFromGlobal(QPoint(x, y)));
        return row >= 0 ? child(row) : nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        const int row = area()->CurrentRow();
        return area()->hasFocus() && row >= 0 ? child(row) : nullptr;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (area()->MultiSelection())
            s.multiSelectable = true;
        return s;
    }

    void reset()
    {
        // Deleting by id unregisters each interface, and the cleared map makes `child` create
        // fresh ones.
        for (const QAccessible::Id id : std::as_const(m_rows))
            QAccessible::deleteAccessibleInterface(id);
        m_rows.clear();
    }

private:
    mutable QHash<int, QAccessible::Id> m_rows;
};

QAccessibleInterface* rowListFactory(const QString& className, QObject* object)
{
    // Any other class or object gives null, so the remaining factories are asked.
    if (className == QLatin1String("TRowScrollArea") && object && object->isWidgetType())
        return new RowListAccessible(static_cast<TRowScrollArea*>(object));
    return nullptr;
}

} // namespace

void InstallRowListAccessible()
{
    // A static local is initialised once, so the factory is installed a single time.
    static const bool installed = [] {
        QAccessible::installFactory(rowListFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void NotifyRowListSelection(TRowScrollArea* area)
{
    QAccessibleEvent event(area, QAccessible::SelectionWithin);
    QAccessible::updateAccessibility(&event);
}

void ResetRowList(TRowScrollArea* area)
{
    // The cast skips an interface that this factory did not make; the reorder event is sent either
    // way.
    if (auto* list = dynamic_cast<RowListAccessible*>(QAccessible::queryAccessibleInterface(area)))
        list->reset();
    QAccessibleEvent event(area, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
}

#include "foundation/windows/RowListAccessible.h"

#include "foundation/windows/RowScrollArea.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QScrollBar>

namespace {

class RowListAccessible;

// One drawn row as a list item. It knows its list and its index; it is valid while the row
// exists.
class RowItemAccessible : public QAccessibleInterface
{
public:
    RowItemAccessible(TRowScrollArea* area, int row) : m_area(area), m_row(row) {}

    bool isValid() const override { return m_area && m_row < m_area->RowCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_area && m_area->window() ? m_area->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_area.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && isValid() ? m_area->RowText(m_row) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = m_area->ItemRect(m_row);
        if (r.isEmpty())
            return {};
        return QRect(m_area->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.focusable = true;
        s.selected = m_area->RowSelected(m_row);
        s.focused = m_area->hasFocus() && m_area->CurrentRow() == m_row;
        s.active = m_area->CurrentRow() == m_row;
        if (m_area->ItemRect(m_row).isEmpty())
            s.offscreen = true;
        if (!m_area->isVisible())
            s.invisible = true;
        return s;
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
    ~RowListAccessible() override { reset(); }

    TRowScrollArea* area() const { return static_cast<TRowScrollArea*>(widget()); }

    int childCount() const override { return area()->RowCount(); }
    QAccessibleInterface* child(int index) const override
    {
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
        const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child));
        for (auto it = m_rows.constBegin(); it != m_rows.constEnd(); ++it) {
            if (it.value() == id)
                return it.key();
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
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
        for (const QAccessible::Id id : std::as_const(m_rows))
            QAccessible::deleteAccessibleInterface(id);
        m_rows.clear();
    }

private:
    mutable QHash<int, QAccessible::Id> m_rows;
};

QAccessibleInterface* rowListFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("TRowScrollArea") && object && object->isWidgetType())
        return new RowListAccessible(static_cast<TRowScrollArea*>(object));
    return nullptr;
}

} // namespace

void InstallRowListAccessible()
{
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
    if (auto* list = dynamic_cast<RowListAccessible*>(QAccessible::queryAccessibleInterface(area)))
        list->reset();
    QAccessibleEvent event(area, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
}

/*
 * Gives assistive technology a view of the ticked directory tree in which each visible row is a
 * checkable tree item with a toggle action and a focus action. A factory, installed once, makes
 * the tree's interface. That interface lists the rows below open folders from the top and caches
 * the list until an expand, a collapse or a model change marks it stale. Row interfaces are
 * registered with Qt and kept in a hash keyed by the model index's internal pointer, so the same
 * row yields the same interface on each query, and the tree's interface deletes them when it goes.
 */
#include "config/windows/TickTreeAccessible.h"

#include "config/windows/DirectoryTree.h"
#include "foundation/windows/ItemAccessible.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

namespace {

// One row of the tree. It knows its tree and its folder; it is valid while the folder is in
// the tree's model.
class TickRowAccessible : public ItemAccessible, public QAccessibleActionInterface
{
public:
    TickRowAccessible(TSelectableDirectoryTree* tree, const QModelIndex& index)
        : ItemAccessible(tree), m_tree(tree), m_index(index)
    {
    }

    QModelIndex index() const { return m_index; }

    // The tree is held through a QPointer and the folder as a persistent index, so a destroyed
    // tree or a removed folder makes the row invalid instead of dangling.
    bool isValid() const override { return m_tree && m_index.isValid(); }

    QString text(QAccessible::Text t) const override
    {
        // Only the name is given, taken from the model's display data; every other text is empty.
        return t == QAccessible::Name && isValid() ? m_index.data().toString() : QString();
    }
    QAccessible::Role role() const override { return QAccessible::TreeItem; }
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {toggleAction(), setFocusAction()}; }
    void doAction(const QString& actionName) override
    {
        if (!isValid())
            return;
        // The toggle is handed to the tree's TickRow, and the focus action only moves the current
        // index.
        if (actionName == toggleAction())
            m_tree->TickRow(m_index, false);
        else if (actionName == setFocusAction())
            m_tree->setCurrentIndex(m_index);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

protected:
    QRect viewRect() const override { return m_tree->visualRect(m_index); }
    void addState(QAccessible::State& s) const override
    {
        s.checkable = true;
        // The check state role is read as an int: Checked sets checked, PartiallyChecked sets the
        // mixed state, and Unchecked sets neither.
        const int tick = m_index.data(Qt::CheckStateRole).toInt();
        s.checked = tick == Qt::Checked;
        s.checkStateMixed = tick == Qt::PartiallyChecked;
        s.selected = m_tree->selectionModel()->isSelected(m_index);
        s.focused = m_tree->currentIndex() == m_index;
        // Only rows that have children report expandable and whether they are open.
        if (m_tree->model()->hasChildren(m_index)) {
            s.expandable = true;
            s.expanded = m_tree->isExpanded(m_index);
        }
    }

private:
    QPointer<TSelectableDirectoryTree> m_tree;
    QPersistentModelIndex m_index;
};

// The tree, whose children are the rows it shows, from the top.
class TickTreeAccessible : public QAccessibleWidget
{
public:
    explicit TickTreeAccessible(TSelectableDirectoryTree* tree) : QAccessibleWidget(tree, QAccessible::Tree)
    {
        // The rows shown change where folders open or close and where the model changes.
        const auto stale = [this] { m_stale = true; };
        const QAbstractItemModel* model = tree->model();
        m_connections = {QObject::connect(tree, &QTreeView::expanded, stale),
                         QObject::connect(tree, &QTreeView::collapsed, stale),
                         QObject::connect(model, &QAbstractItemModel::rowsInserted, stale),
                         QObject::connect(model, &QAbstractItemModel::rowsRemoved, stale),
                         QObject::connect(model, &QAbstractItemModel::rowsMoved, stale),
                         QObject::connect(model, &QAbstractItemModel::modelReset, stale),
                         QObject::connect(model, &QAbstractItemModel::layoutChanged, stale)};
    }
    ~TickTreeAccessible() override
    {
        // The lambdas capture this, so they are cut before it goes, and the registered row
        // interfaces are deleted with it.
        for (const QMetaObject::Connection& c : std::as_const(m_connections))
            QObject::disconnect(c);
        for (const QAccessible::Id id : std::as_const(m_items))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return int(rows().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const QList<QPersistentModelIndex>& shown = rows();
        return index >= 0 && index < shown.size() ? item(shown.at(index)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto* row = dynamic_cast<const TickRowAccessible*>(child);
        // Returns -1 for an interface that is not a valid row, and for a row that is not among the
        // shown rows, such as one under a closed folder.
        return row && row->isValid() ? int(rows().indexOf(row->index())) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // Qt passes screen coordinates, so they are mapped to the viewport before the hit test.
        const QModelIndex at = tree()->indexAt(tree()->viewport()->mapFromGlobal(QPoint(x, y)));
        return at.isValid() ? item(at) : nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        const QModelIndex current = tree()->currentIndex();
        // There is no focused child unless the tree itself has the keyboard focus.
        return tree()->hasFocus() && current.isValid() ? item(current) : nullptr;
    }

private:
    TSelectableDirectoryTree* tree() const { return static_cast<TSelectableDirectoryTree*>(widget()); }

    // The rows shown, from the top: those below open folders.
    const QList<QPersistentModelIndex>& rows() const
    {
        if (m_stale) {
            m_rows.clear();
            const QAbstractItemModel* model = tree()->model();
            // indexBelow walks the rows in display order and skips the children of closed folders,
            // so this visits exactly the shown rows of column 0.
            for (QModelIndex i = model->index(0, 0, tree()->rootIndex()); i.isValid(); i = tree()->indexBelow(i))
                m_rows.append(i);
            m_stale = false;
        }
        return m_rows;
    }
    // The item of a folder, the same one each time it is asked for.
    QAccessibleInterface* item(const QModelIndex& index) const
    {
        // A hit is reused only while its persistent index still equals the index asked for.
        const auto found = m_items.constFind(index.internalPointer());
        if (found != m_items.constEnd()) {
            auto* known = static_cast<TickRowAccessible*>(QAccessible::accessibleInterface(*found));
            if (known && known->index() == index)
                return known;
            // A folder read again in place of one gone.
            QAccessible::deleteAccessibleInterface(*found);
        }
        auto* made = new TickRowAccessible(tree(), index);
        // The registered interface belongs to Qt; its Id is kept so the same row is found again
        // and is deleted along with the tree's interface.
        m_items.insert(index.internalPointer(), QAccessible::registerAccessibleInterface(made));
        return made;
    }

    QList<QMetaObject::Connection> m_connections;
    mutable QList<QPersistentModelIndex> m_rows;
    mutable bool m_stale = true;
    mutable QHash<const void*, QAccessible::Id> m_items;
};

QAccessibleInterface* tickTreeFactory(const QString& className, QObject* object)
{
    // Only a widget of that class gets the ticked-tree interface; nullptr lets Qt fall back to
    // other factories and its defaults.
    if (className == QLatin1String("TSelectableDirectoryTree") && object && object->isWidgetType())
        return new TickTreeAccessible(static_cast<TSelectableDirectoryTree*>(object));
    return nullptr;
}

} // namespace

void ReadTicksAccessibly(TSelectableDirectoryTree* tree)
{
    // The function-local static installs the factory exactly once, however many trees call this.
    static const bool installed = [] {
        QAccessible::installFactory(tickTreeFactory);
        return true;
    }();
    Q_UNUSED(installed);
    // A reading made while the tree was being made is of a plain tree: the next is made anew.
    if (QAccessible::isActive())
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(tree)));
}

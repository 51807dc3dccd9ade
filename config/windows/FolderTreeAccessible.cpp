#include "config/windows/FolderTreeAccessible.h"

#include "config/windows/DirectoryTree.h"
#include "foundation/windows/ItemAccessible.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

namespace {

// One row of the tree. It knows its tree and its folder; it is valid while the folder is in
// the tree's model.
class FolderRowAccessible : public ItemAccessible, public QAccessibleActionInterface
{
public:
    FolderRowAccessible(TDirectoryTree* tree, const QModelIndex& index)
        : ItemAccessible(tree), m_tree(tree), m_index(index)
    {
    }

    QModelIndex index() const { return m_index; }

    bool isValid() const override { return m_tree && m_index.isValid(); }

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && isValid() ? m_index.data().toString() : QString();
    }
    QAccessible::Role role() const override { return QAccessible::TreeItem; }
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        return ticks() ? QStringList{toggleAction(), setFocusAction()} : QStringList{setFocusAction()};
    }
    void doAction(const QString& actionName) override
    {
        if (!isValid())
            return;
        if (actionName == toggleAction() && ticks())
            static_cast<TSelectableDirectoryTree*>(m_tree.data())->TickRow(m_index, false);
        else if (actionName == setFocusAction())
            m_tree->setCurrentIndex(m_index);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

protected:
    QRect viewRect() const override { return m_tree->visualRect(m_index); }
    void addState(QAccessible::State& s) const override
    {
        if (ticks()) {
            s.checkable = true;
            const int tick = m_index.data(Qt::CheckStateRole).toInt();
            s.checked = tick == Qt::Checked;
            s.checkStateMixed = tick == Qt::PartiallyChecked;
        }
        s.selected = m_tree->selectionModel()->isSelected(m_index);
        // The current row is where the keyboard is only while the tree has it.
        s.focused = m_tree->hasFocus() && m_tree->currentIndex() == m_index;
        if (m_tree->model()->hasChildren(m_index)) {
            s.expandable = true;
            s.expanded = m_tree->isExpanded(m_index);
        }
    }

private:
    bool ticks() const { return m_tree->Model()->ShowsTicks; }

    QPointer<TDirectoryTree> m_tree;
    QPersistentModelIndex m_index;
};

// The tree, whose children are the rows it shows, from the top.
class FolderTreeAccessible : public QAccessibleWidget
{
public:
    explicit FolderTreeAccessible(TDirectoryTree* tree) : QAccessibleWidget(tree, QAccessible::Tree)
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
    ~FolderTreeAccessible() override
    {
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
        const auto* row = dynamic_cast<const FolderRowAccessible*>(child);
        return row && row->isValid() ? rowOf(row->index()) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QModelIndex at = tree()->indexAt(tree()->viewport()->mapFromGlobal(QPoint(x, y)));
        return at.isValid() ? item(at) : nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        const QModelIndex current = tree()->currentIndex();
        return tree()->hasFocus() && current.isValid() ? item(current) : nullptr;
    }

    // The place of `index` among the rows shown; -1 where it is not shown.
    int rowOf(const QModelIndex& index) const { return index.isValid() ? int(rows().indexOf(index)) : -1; }
    // The rows shown, from the top: those below open folders.
    const QList<QPersistentModelIndex>& rows() const
    {
        if (m_stale) {
            m_rows.clear();
            const QAbstractItemModel* model = tree()->model();
            for (QModelIndex i = model->index(0, 0, tree()->rootIndex()); i.isValid(); i = tree()->indexBelow(i))
                m_rows.append(i);
            m_stale = false;
        }
        return m_rows;
    }

private:
    TDirectoryTree* tree() const { return static_cast<TDirectoryTree*>(widget()); }

    // The item of a folder, the same one each time it is asked for.
    QAccessibleInterface* item(const QModelIndex& index) const
    {
        const auto found = m_items.constFind(index.internalPointer());
        if (found != m_items.constEnd()) {
            auto* known = static_cast<FolderRowAccessible*>(QAccessible::accessibleInterface(*found));
            if (known && known->index() == index)
                return known;
            // A folder read again in place of one gone.
            QAccessible::deleteAccessibleInterface(*found);
        }
        auto* made = new FolderRowAccessible(tree(), index);
        m_items.insert(index.internalPointer(), QAccessible::registerAccessibleInterface(made));
        return made;
    }

    QList<QMetaObject::Connection> m_connections;
    mutable QList<QPersistentModelIndex> m_rows;
    mutable bool m_stale = true;
    mutable QHash<const void*, QAccessible::Id> m_items;
};

QAccessibleInterface* folderTreeFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("TDirectoryTree") && object && object->isWidgetType())
        return new FolderTreeAccessible(static_cast<TDirectoryTree*>(object));
    return nullptr;
}

// The tree's reading, where assistive technology listens.
FolderTreeAccessible* readingOf(TDirectoryTree* tree)
{
    return QAccessible::isActive() ? dynamic_cast<FolderTreeAccessible*>(QAccessible::queryAccessibleInterface(tree))
                                   : nullptr;
}

// Sends an event of `type` for the row of `index`, where it is shown.
void announceRow(TDirectoryTree* tree, const QModelIndex& index, QAccessible::Event type)
{
    const FolderTreeAccessible* reading = readingOf(tree);
    const int row = reading ? reading->rowOf(index) : -1;
    if (row < 0)
        return;
    QAccessibleEvent event(tree, type);
    event.setChild(row);
    QAccessible::updateAccessibility(&event);
}

} // namespace

void ReadFoldersAccessibly(TDirectoryTree* tree)
{
    static const bool installed = [] {
        QAccessible::installFactory(folderTreeFactory);
        return true;
    }();
    Q_UNUSED(installed);
    // A reading made while the tree was being made is of a plain tree: the next is made anew.
    if (QAccessible::isActive())
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(tree)));
}

void AnnounceCurrentRow(TDirectoryTree* tree, const QModelIndex& current)
{
    announceRow(tree, current, QAccessible::Focus);
}

void AnnounceSelection(TDirectoryTree* tree, const QModelIndex& index, bool selected)
{
    announceRow(tree, index, selected ? QAccessible::SelectionAdd : QAccessible::SelectionRemove);
}

ShownTicks ReadShownTicks(TDirectoryTree* tree)
{
    ShownTicks ticks;
    if (const FolderTreeAccessible* reading = readingOf(tree)) {
        for (const QPersistentModelIndex& i : reading->rows())
            ticks.append({i, i.data(Qt::CheckStateRole).toInt()});
    }
    return ticks;
}

void AnnounceTickChanges(TDirectoryTree* tree, const QModelIndex& ticked, const ShownTicks& before)
{
    const FolderTreeAccessible* reading = readingOf(tree);
    if (!reading)
        return;
    // The rows whose reading changed, with the states that did. The accessibility bus carries a
    // change of the checked state alone, not one of partly checked: a row now partly ticked or
    // no longer tells of a change of its tick as one of the checked state too, so that a screen
    // reader reads its states anew.
    QHash<QPersistentModelIndex, QAccessible::State> changed;
    for (const auto& [index, was] : before) {
        const int now = index.data(Qt::CheckStateRole).toInt();
        if (!index.isValid() || now == was)
            continue;
        QAccessible::State states;
        states.checked = true;
        states.checkStateMixed = (was == Qt::PartiallyChecked) != (now == Qt::PartiallyChecked);
        changed.insert(index, states);
    }
    const auto announce = [&](const QModelIndex& index) {
        const int row = reading->rowOf(index);
        if (row < 0)
            return;
        QAccessibleStateChangeEvent event(tree, changed.take(index));
        event.setChild(row);
        QAccessible::updateAccessibility(&event);
    };
    for (QModelIndex i = ticked; i.isValid(); i = i.parent()) {
        if (changed.contains(i))
            announce(i);
    }
    for (const auto& [index, was] : before) {
        Q_UNUSED(was);
        if (changed.contains(index))
            announce(index);
    }
}

/*
 * Holds one drive's directories as a tree of Node objects owned through unique_ptr from m_root,
 * and shows them to Qt views through the QAbstractItemModel overrides, where each index carries
 * its Node pointer. Read rebuilds the tree. List fills a node's children once through ListNames,
 * which first asks network folders and mounts through Listable, with a time limit. Load then shows
 * those children to the view with row-insertion signals. Tick states flow down through SetSubTree
 * and up through SetParentNode, both going through SetState, and Walk maps path strings to nodes
 * for FindPath and the selection-string methods.
 */
#include "config/DirectoryTreeModel.h"

#include "foundation/MyStringList.h"
#include "foundation/PathServices.h"
#include "platform/DriveKinds.h"
#include "platform/DriveTable.h"
#include "platform/FileSystem.h"

#include <algorithm>

namespace {

// The state the children of a node take when they are listed.
int inheritedState(int parentState)
{
    // Any parent state with bit 4 set (4 through 7) passes on 5, the directory ticked with its
    // sub-directories; every other state, such as 1 or 2, passes on 0.
    return (parentState & 4) ? 5 : 0;
}

} // namespace

TDirectoryTreeModel::TDirectoryTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

TDirectoryTreeModel::~TDirectoryTreeModel() = default;

void TDirectoryTreeModel::Read(const QString& Drv)
{
    // The reset brackets the whole rebuild, so views drop every index into the old nodes before
    // they are freed when m_root is replaced below.
    beginResetModel();
    m_drive = Drv;
    switch (PreviewMode) {
    case pmNever:
        m_doPreview = false;
        break;
    case pmAlways:
        m_doPreview = true;
        break;
    case pmAutomatic:
        // Reads ahead for drive letters such as "C:", where the second character is a colon, but
        // not for shares.
        m_doPreview = Drv.size() >= 2 && Drv.at(1) == u':';
        break;
    }
    const DriveTable& table = DriveTable::instance();
    const DriveEntry* entry = table.find(Drv);
    // An unknown drive counts as not ready; ListNames then returns at once and the root stays
    // without children.
    m_ready = entry && table.isReady(Drv, ReadyTimeoutMs);
    // The mount table and the silent set are taken afresh on each read, so a folder that did not
    // answer before is asked again after the next Read.
    m_mounts = DriveKinds::currentMounts();
    m_silent.clear();
    m_remote = entry && DriveKinds::kindOf(*entry, m_mounts) == DriveKinds::Kind::Remote;
    m_root = std::make_unique<Node>();
    m_root->name = Drv;
    // The root's first level is listed inside the reset and the root is marked loaded directly, so
    // views see it at once without insert signals.
    List(m_root.get());
    if (m_doPreview)
        for (auto& child : m_root->children)
            List(child.get());
    m_root->loaded = true;
    endResetModel();
}

QModelIndex TDirectoryTreeModel::rootIndex() const
{
    // The root is always row 0 under the invisible top level.
    return m_root ? createIndex(0, 0, m_root.get()) : QModelIndex();
}

TDirectoryTreeModel::Node* TDirectoryTreeModel::nodeOf(const QModelIndex& index) const
{
    // Every valid index of this model carries its Node in the internal pointer, set by createIndex
    // in rootIndex, indexOf and index.
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : nullptr;
}

QModelIndex TDirectoryTreeModel::indexOf(const Node* node) const
{
    if (!node)
        return {};
    if (!node->parent)
        return rootIndex();
    const auto& siblings = node->parent->children;
    const auto it = std::find_if(siblings.begin(), siblings.end(), [node](const auto& n) { return n.get() == node; });
    // The row is the node's position in its parent's children, found by a linear search; the node
    // must be one of those children.
    return createIndex(static_cast<int>(it - siblings.begin()), 0, const_cast<Node*>(node));
}

QString TDirectoryTreeModel::pathOf(const Node* node) const
{
    QString path = QStringLiteral("\\");
    QStringList names;
    // The loop stops at the node without a parent, so the root's name (the drive) is left out: for
    // Sub under Data the names are [Data, Sub], giving "\Data\Sub\"; the root or a null node gives
    // "\".
    for (const Node* n = node; n && n->parent; n = n->parent)
        names.prepend(n->name);
    for (const QString& name : std::as_const(names))
        path += name + u'\\';
    return path;
}

QString TDirectoryTreeModel::GetPath(const QModelIndex& index) const
{
    return pathOf(nodeOf(index));
}

bool TDirectoryTreeModel::OnNetwork(const QString& hostFolder) const
{
    // An entry with only the host root set lets DriveKinds classify any host folder by the mount
    // table of the last Read.
    DriveEntry place;
    place.hostRoot = hostFolder;
    return DriveKinds::kindOf(place, m_mounts) == DriveKinds::Kind::Remote;
}

bool TDirectoryTreeModel::Answers(const QString& hostFolder)
{
    // A folder that failed once is not probed again until Read clears m_silent, so later listings
    // do not each wait out the time limit.
    if (m_silent.contains(hostFolder))
        return false;
    if (DriveTable::answers(hostFolder, ReadyTimeoutMs))
        return true;
    m_silent.insert(hostFolder);
    return false;
}

bool TDirectoryTreeModel::Listable(const QString& host, bool askFolder, QStringList& silent)
{
    // A folder on a network file system (a share, or a network mount below a local drive) is
    // asked first, with a time limit: a dead mount must not hang the window.
    if (askFolder && OnNetwork(host) && !Answers(host))
        return false;
    // Listing looks at every entry, and a look at the mount point of a dead network mount
    // hangs as well: the network mounts right below are asked first, and one that does not
    // answer is passed over without a look.
    for (const MountPoint& m : std::as_const(m_mounts)) {
        // Only mount points directly below host count: the text before the last slash must equal
        // host. For host "/mnt" and mount "/mnt/share", cut is 4, "/mnt" matches, and "share" is
        // passed over if it does not answer. For host "/", qMax keeps the one-character prefix
        // "/", and the mount "/" itself is skipped by the size check.
        const qsizetype cut = m.mountPoint.lastIndexOf(u'/');
        if (cut < 0 || m.mountPoint.size() <= 1 || m.mountPoint.left(qMax<qsizetype>(cut, 1)) != host)
            continue;
        if (OnNetwork(m.mountPoint) && !Answers(m.mountPoint))
            silent.append(m.mountPoint.mid(cut + 1));
    }
    return true;
}

bool TDirectoryTreeModel::MayList(const QString& Folder, QStringList& PassOver)
{
    QString host;
    // A non-zero result means the folder has no host path.
    if (DriveTable::instance().toHost(Folder, host) != 0)
        return true; // the listing itself fails at once
    return Listable(host, true, PassOver);
}

bool TDirectoryTreeModel::ListNames(Node* node, QStringList& names)
{
    if (!m_ready)
        return false;
    // The drive string and the node's path make the folder, e.g. "C:" and "\Data\" give
    // "C:\Data\".
    const QString folder = m_drive + pathOf(node);
    QString host;
    if (DriveTable::instance().toHost(folder, host) != 0)
        return false;
    // The root of a network drive was asked when the drive was read.
    QStringList silent;
    // askFolder is false only for the root of a remote drive, which Read already asked; the mounts
    // right below it are still checked.
    if (!Listable(host, node != m_root.get() || !m_remote, silent))
        return false;
    FindOptions options;
    options.dosAttributes = false;
    options.passOver = &silent;
    QList<FindRecord> records;
    // The names in silent are added to the result unlooked-at, so a dead mount keeps its node.
    // Duplicates with found entries are dropped, and the sort by LocaleCompare gives the order
    // that Reread's insertion search relies on.
    const bool listed = FileSystem::findEntries(folder, Wildcard(), records, nullptr, options) == 0;
    names = silent;
    for (const FindRecord& r : std::as_const(records))
        if (r.isDirectory())
            names.append(r.name);
    names.removeDuplicates();
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return LocaleCompare(a, b) < 0; });
    // Reports whether the search succeeded; the names gathered are returned either way.
    return listed;
}

std::unique_ptr<TDirectoryTreeModel::Node> TDirectoryTreeModel::NewChild(Node* parent, const QString& name) const
{
    auto child = std::make_unique<Node>();
    child->name = name;
    child->parent = parent;
    // The child's tick comes from inheritedState, so a new directory under a parent whose
    // sub-directories are all ticked is ticked as well.
    child->state = inheritedState(parent->state);
    return child;
}

void TDirectoryTreeModel::List(Node* node)
{
    // A node is listed once; only Reread refreshes its children afterwards.
    if (node->listed)
        return;
    // The flag is set before reading, so a failed read is not retried by List; the node then has
    // no children and hasChildren drops its expand button.
    node->listed = true;
    QStringList names;
    (void)ListNames(node, names);
    // The children are not shown before the node is loaded, so the view needs no word here.
    for (const QString& name : std::as_const(names))
        node->children.push_back(NewChild(node, name));
}

void TDirectoryTreeModel::Reread(const QModelIndex& index)
{
    Node* node = nodeOf(index);
    if (!node || !node->listed)
        return;
    QStringList names;
    // A folder that cannot be read now keeps what it showed: a passing failure must not drop
    // folders, and their ticks, from the tree.
    if (!ListNames(node, names))
        return;
    // Row signals are sent only when the node is loaded; otherwise the view has no rows under it
    // yet.
    const bool shown = node->loaded;
    const QModelIndex i = indexOf(node);
    const bool hadChildren = !node->children.empty();
    auto& children = node->children;
    // Removal runs from the last row down, so an erase does not shift rows still to be checked.
    // Each removed child takes its whole subtree with it through unique_ptr.
    for (int row = static_cast<int>(children.size()) - 1; row >= 0; --row) {
        if (names.contains(children[static_cast<size_t>(row)]->name))
            continue;
        if (shown)
            beginRemoveRows(i, row, row);
        children.erase(children.begin() + row);
        if (shown)
            endRemoveRows();
    }
    for (const QString& name : std::as_const(names)) {
        // The insertion point is the first child not sorted before the name, which keeps the
        // children in LocaleCompare order. A child already there with the same name keeps its
        // subtree and ticks.
        const auto at = std::find_if(children.begin(), children.end(),
                                     [&name](const auto& c) { return LocaleCompare(c->name, name) >= 0; });
        if (at != children.end() && (*at)->name == name)
            continue;
        const int row = static_cast<int>(at - children.begin());
        auto child = NewChild(node, name);
        // A new child is read ahead before it is inserted, so its expand button is right as soon
        // as it shows.
        if (m_doPreview)
            List(child.get());
        if (shown)
            beginInsertRows(i, row, row);
        children.insert(children.begin() + row, std::move(child));
        if (shown)
            endInsertRows();
    }
    // The ticks of the folders above follow the folders now there.
    if (!children.empty())
        SetParentNode(children.front().get());
    // Only a change between empty and non-empty is signalled, and only when the node has a row in
    // the view, so that its expand button is redrawn.
    if (hadChildren != !children.empty() && (node == m_root.get() || node->parent->loaded))
        emit dataChanged(i, i);
}

void TDirectoryTreeModel::Load(Node* node)
{
    if (node->loaded)
        return;
    List(node);
    if (m_doPreview)
        for (auto& child : node->children)
            List(child.get());
    // A node under an unloaded parent has no row in the view: it is marked loaded silently, and
    // its children show when the parent is loaded.
    const bool visible = node == m_root.get() || node->parent->loaded;
    if (!visible) {
        node->loaded = true;
        return;
    }
    const QModelIndex i = indexOf(node);
    // With no children there are no rows to insert; dataChanged lets the view drop the expand
    // button it showed while the node was unlisted.
    if (node->children.empty()) {
        node->loaded = true;
        emit dataChanged(i, i);
        return;
    }
    // loaded is set between begin and end because rowCount counts children only for loaded nodes:
    // it must report 0 before beginInsertRows and the full count after endInsertRows.
    beginInsertRows(i, 0, static_cast<int>(node->children.size()) - 1);
    node->loaded = true;
    endInsertRows();
}

void TDirectoryTreeModel::Expand(const QModelIndex& index)
{
    if (Node* node = nodeOf(index))
        Load(node);
}

TDirectoryTreeModel::Node* TDirectoryTreeModel::Walk(const QString& sought, bool load, bool& exact)
{
    exact = false;
    if (!m_root)
        return nullptr;
    // Both sides are lowercased, so letter case is ignored; each node's text ends with a
    // backslash, so sought needs a trailing backslash to match exactly.
    const QString s = sought.toLower();
    QString prefix;
    Node* found = nullptr;
    Node* n = m_root.get();
    while (n) {
        // t is the node's full text from the root. For sought "C:\Data\Sub\", the root gives
        // "c:\", a prefix, so the walk goes down to the root's first child. It then steps through
        // siblings until Data gives "c:\data\", and descends again until "c:\data\sub\" matches.
        const QString t = (prefix + n->name + u'\\').toLower();
        if (t == s) {
            exact = true;
            return n;
        }
        if (s.startsWith(t)) {
            found = n;
            prefix += n->name + u'\\';
            // With load, each node on the way is loaded so that its children exist for the next
            // step, and walkedInto lets the view open it.
            if (load) {
                Load(n);
                emit walkedInto(indexOf(n));
            }
            n = n->children.empty() ? nullptr : n->children.front().get();
            continue;
        }
        // The next sibling.
        Node* parentNode = n->parent;
        // The root has no siblings, so a root that does not match ends the walk.
        if (!parentNode)
            break;
        auto& siblings = parentNode->children;
        auto it = std::find_if(siblings.begin(), siblings.end(), [n](const auto& c) { return c.get() == n; });
        ++it;
        // Running out of siblings ends the loop, and the deepest prefix node found so far is
        // returned.
        n = it == siblings.end() ? nullptr : it->get();
    }
    return found;
}

QModelIndex TDirectoryTreeModel::FindPath(const QString& Sel, bool* exact)
{
    bool isExact = false;
    // Sel is relative to the drive; when even the root does not match, Walk returns null and
    // indexOf gives an invalid index.
    Node* n = Walk(m_drive + Sel, true, isExact);
    if (exact)
        *exact = isExact;
    return indexOf(n);
}

int TDirectoryTreeModel::State(const QModelIndex& index) const
{
    const Node* n = nodeOf(index);
    return n ? n->state : 0;
}

void TDirectoryTreeModel::SetState(Node* node, int state)
{
    // An unchanged state sends no signal, which keeps SetSubTree and SetParentNode quiet for nodes
    // already right.
    if (node->state == state)
        return;
    node->state = state;
    // Only nodes with a row in the view, the root or a child of a loaded node, are signalled.
    if (node == m_root.get() || node->parent->loaded) {
        const QModelIndex i = indexOf(node);
        emit dataChanged(i, i, {StateRole, Qt::CheckStateRole});
    }
}

// Reaches only children already listed; unlisted levels get their state later through
// inheritedState.
void TDirectoryTreeModel::SetSubTree(Node* node, int state)
{
    for (auto& child : node->children) {
        SetState(child.get(), state);
        SetSubTree(child.get(), state);
    }
}

void TDirectoryTreeModel::SetParentNode(Node* node)
{
    // Every ancestor up to the root keeps its bit 1, and bits 2 and 4 are recomputed: 4 when every
    // child is 5, 2 when any child is nonzero, else 0. A parent in state 1 with children 5 and 0
    // becomes 3.
    for (Node* p = node->parent; p; p = p->parent) {
        const bool all =
            std::all_of(p->children.begin(), p->children.end(), [](const auto& c) { return c->state == 5; });
        const bool some =
            std::any_of(p->children.begin(), p->children.end(), [](const auto& c) { return c->state != 0; });
        SetState(p, (p->state & ~6) | (all ? 4 : some ? 2 : 0));
    }
}

void TDirectoryTreeModel::Tick(const QModelIndex& index, bool Shift)
{
    Node* n = nodeOf(index);
    if (!n)
        return;
    int k = n->state;
    if (Shift) {
        // Whether it has sub-directories must be known: a directory in state 4 stands for them.
        List(n);
        // Only bit 1 flips: 5 becomes 4 and 0 becomes 1. A childless node left at 4 is reset to 0,
        // since 4 stands for sub-directories.
        k ^= 1;
        if (n->children.empty() && k == 4)
            k = 0;
    } else {
        // Any state with bit 1 goes to 0 and any other state to 5, and the listed subtree takes
        // the same state.
        k = (k & 1) ? 0 : 5;
        SetSubTree(n, k);
    }
    SetState(n, k);
    SetParentNode(n);
}

bool TDirectoryTreeModel::SetPath(const QString& Directory)
{
    QString dir = Directory;
    // A trailing "*" asks for the directory with its sub-directories; what is left must end in a
    // backslash, e.g. "\Data\*" becomes "\Data\".
    const bool subs = dir.endsWith(u'*');
    if (subs)
        dir.chop(1);
    if (!m_root || !dir.endsWith(u'\\'))
        return false;
    bool exact = false;
    Node* n = Walk(m_drive + dir, true, exact);
    // Only an exact node is ticked, though the walk has already loaded the levels on the way.
    if (!exact)
        return false;
    if (subs) {
        SetState(n, 5);
        SetSubTree(n, 5);
    } else {
        SetState(n, 1);
    }
    SetParentNode(n);
    return true;
}

int TDirectoryTreeModel::SetSelections(const QStringList& Selections, QList<int>& Successes, QList<int>& Failures)
{
    for (qsizetype i = 0; i < Selections.size(); ++i)
        (SetPath(Selections.at(i)) ? Successes : Failures).append(static_cast<int>(i));
    // The indices refer to positions in Selections; the return value equals the number of entries
    // appended to Failures here.
    return static_cast<int>(Failures.size());
}

QModelIndex TDirectoryTreeModel::SetSelection(const QString& Directory)
{
    // On success the node is found again without loading, since SetPath's walk already loaded the
    // path; on failure a loading walk gives the deepest node on the way.
    if (SetPath(Directory)) {
        QString dir = Directory;
        if (dir.endsWith(u'*'))
            dir.chop(1);
        bool exact = false;
        return indexOf(Walk(m_drive + dir, false, exact));
    }
    QString dir = Directory;
    if (dir.endsWith(u'*'))
        dir.chop(1);
    bool exact = false;
    return indexOf(Walk(m_drive + dir, true, exact));
}

void TDirectoryTreeModel::GetSubTree(Node* node, QStringList& Selections)
{
    // State 0 adds nothing and its subtree is skipped, since SetParentNode gives every ancestor of
    // a ticked node bit 2 or 4. State 5 is one "\path\*" string for the whole subtree.
    const int state = node->state;
    if (state == 0)
        return;
    if (state == 5) {
        Selections.append(pathOf(node) + u'*');
        return;
    }
    if (state & 1)
        Selections.append(pathOf(node));
    // A directory whose sub-directories are all ticked is told by their strings.
    if ((state & 4) && !node->listed) {
        // Listing here gives each child state 5 through inheritedState, so each child yields its
        // own "*" string; a childless node in state 4 adds nothing.
        List(node);
        if (node->children.empty() && !(state & 1))
            return;
    }
    for (auto& child : node->children)
        GetSubTree(child.get(), Selections);
}

int TDirectoryTreeModel::GetSelections(QStringList& Selections)
{
    // Counts only the strings appended here; entries already in Selections stay.
    const qsizetype before = Selections.size();
    if (m_root)
        GetSubTree(m_root.get(), Selections);
    return static_cast<int>(Selections.size() - before);
}

void TDirectoryTreeModel::ClearSelections()
{
    if (!m_root)
        return;
    // Every node is cleared, so no ancestor update is needed.
    SetState(m_root.get(), 0);
    SetSubTree(m_root.get(), 0);
}

bool TDirectoryTreeModel::IsSelectable(const QString& Directory) const
{
    QString dir = Directory;
    if (dir.endsWith(u'*'))
        dir.chop(1);
    bool exact = false;
    // A walk without load only reads the nodes; the const_cast lets this const method call it.
    const_cast<TDirectoryTreeModel*>(this)->Walk(m_drive + dir, false, exact);
    return exact;
}

QModelIndex TDirectoryTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    // The invisible top level has exactly one row, the root, and there is only column 0.
    if (column != 0 || row < 0 || !m_root)
        return {};
    if (!parent.isValid())
        return row == 0 ? rootIndex() : QModelIndex();
    const Node* p = nodeOf(parent);
    // Children of an unloaded node stay hidden even when listed, matching rowCount.
    if (!p->loaded || row >= static_cast<int>(p->children.size()))
        return {};
    return createIndex(row, 0, p->children.at(static_cast<size_t>(row)).get());
}

QModelIndex TDirectoryTreeModel::parent(const QModelIndex& child) const
{
    const Node* n = nodeOf(child);
    // indexOf of a null parent is invalid, so the root's parent is the top level.
    return n ? indexOf(n->parent) : QModelIndex();
}

int TDirectoryTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return m_root ? 1 : 0;
    const Node* p = nodeOf(parent);
    return p->loaded ? static_cast<int>(p->children.size()) : 0;
}

int TDirectoryTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool TDirectoryTreeModel::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return static_cast<bool>(m_root);
    const Node* p = nodeOf(parent);
    // An unlisted node claims children while the drive is ready, so it shows an expand button
    // until a listing shows otherwise.
    return p->listed ? !p->children.empty() : m_ready;
}

bool TDirectoryTreeModel::canFetchMore(const QModelIndex& parent) const
{
    const Node* p = nodeOf(parent);
    // The view's fetch runs Load, the same step as Expand.
    return p && !p->loaded;
}

void TDirectoryTreeModel::fetchMore(const QModelIndex& parent)
{
    if (Node* p = nodeOf(parent))
        Load(p);
}

QVariant TDirectoryTreeModel::data(const QModelIndex& index, int role) const
{
    const Node* n = nodeOf(index);
    if (!n)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return n->name;
    case StateRole:
        return n->state;
    case Qt::CheckStateRole:
        if (!ShowsTicks)
            return {};
        // Bit 1 gives Checked; bits 2 or 4 without bit 1, as in states 2 or 4, give
        // PartiallyChecked.
        return (n->state & 1) ? Qt::Checked : (n->state & 6) ? Qt::PartiallyChecked : Qt::Unchecked;
    case LoadedRole:
        return n->loaded;
    case ListedRole:
        return n->listed;
    default:
        return {};
    }
}

Qt::ItemFlags TDirectoryTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    // Checkboxes are offered only while ShowsTicks is set.
    return ShowsTicks ? flags | Qt::ItemIsUserCheckable : flags;
}

#pragma once

#include "platform/MountInfo.h"

#include <QAbstractItemModel>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Whether a tree reads each level one level ahead (so that an expand button shows only where
// there are sub-directories): never, always, or for drive letters but not for shares.
enum TPreviewMode
{
    pmNever = 0,
    pmAlways = 1,
    pmAutomatic = 2
};

// The directories of one drive as a lazily loaded tree, and the ticks of the selectable tree
// with their conversion to and from directory selection strings ("\Data\" the directory alone,
// "\Data\*" with its sub-directories). The root's text is the drive string; every other node
// is one directory, siblings sorted by name without regard to case. A level is listed only
// when it is needed, and only while the drive answered the host layer's time-limited readiness
// test, so a dead mount never blocks the window.
//
// A node not listed yet stands for the placeholder of a directory whose sub-directories have
// not been read: it shows an expand button. Its children take their tick state when they are
// listed: unticked under a node ticked alone (1) or unticked (0), ticked with sub-directories
// (5) under a node whose sub-directories are all ticked (4, 5).
class TDirectoryTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    // The tick state of a node: bit 1 the directory itself, bit 2 some sub-directories, bit 4
    // all sub-directories with theirs.
    static constexpr int StateRole = Qt::UserRole + 1;
    // Whether the node's expansion step has run (the tree's "loaded" flag).
    static constexpr int LoadedRole = Qt::UserRole + 2;
    // Whether the node's sub-directories have been read (when it was loaded or read ahead).
    static constexpr int ListedRole = Qt::UserRole + 3;

    explicit TDirectoryTreeModel(QObject* parent = nullptr);
    ~TDirectoryTreeModel() override;

    TPreviewMode PreviewMode = pmAutomatic;
    // Whether a view shows the ticks: each node is then a check item (Qt::CheckStateRole),
    // checked when the directory itself is ticked and partly checked when only sub-directories
    // are, so that assistive technology reads the ticks the squares show.
    bool ShowsTicks = false;
    // How long a drive may take to answer before it counts as not ready.
    int ReadyTimeoutMs = 3000;

    // Replaces every node by the root of `Drv` and its first level (and the second when read
    // ahead). Ticks are gone.
    void Read(const QString& Drv);
    const QString& Drive() const { return m_drive; }
    bool DoPreview() const { return m_doPreview; }
    // False when the drive did not answer in time or is a volume that is not mounted: the tree
    // then holds the root alone, which stands for no listing at all, not for an empty drive.
    bool DriveReady() const { return m_ready; }

    QModelIndex rootIndex() const;
    // "\" for the root, "\Data\Sub\" for Sub below Data; "\" for an invalid index.
    QString GetPath(const QModelIndex& index) const;
    // Runs the expansion step of a node (also what the view's expansion does).
    void Expand(const QModelIndex& index);
    // Reads a node's folder again, so that the tree shows folders made or removed since it
    // was read: new sub-directories come with the tick their parent passes on, those gone
    // leave with their sub-trees, the others keep theirs. A folder not read yet, or that
    // cannot be read now, stays as it is.
    void Reread(const QModelIndex& index);
    // The node of `Sel` (a path relative to the drive) or its deepest existing ancestor,
    // loading the levels on the way; invalid when even the root does not match. `exact`
    // tells whether the node itself was found. Letter case is ignored.
    QModelIndex FindPath(const QString& Sel, bool* exact = nullptr);

    // Ticks.
    int State(const QModelIndex& index) const;
    // A click on a node's square: with `Shift` the directory alone is toggled, without it the
    // directory with every loaded sub-directory; the ancestors follow.
    void Tick(const QModelIndex& index, bool Shift);
    // Ticks the directory of one selection string; false when it cannot be placed.
    bool SetPath(const QString& Directory);
    // Ticks every string; the index of each goes to `Successes` or `Failures`. Returns the
    // number of failures. Ticks present before stay.
    int SetSelections(const QStringList& Selections, QList<int>& Successes, QList<int>& Failures);
    // Like SetPath; returns the node found, else the deepest node on the way, else invalid.
    QModelIndex SetSelection(const QString& Directory);
    // Appends the ticked directories as selection strings; returns how many were appended.
    int GetSelections(QStringList& Selections);
    void ClearSelections();
    // Whether the folder `Folder` (a Windows path) may be listed now, by the mount table of the
    // last read: not when it lies on a network file system that does not answer in time.
    // `PassOver` gets the names of the network mounts right below it that do not answer, which
    // a listing must pass over without a look. A folder that did not answer is not asked again
    // until the next read.
    bool MayList(const QString& Folder, QStringList& PassOver);
    // Whether the directory of a selection string has a node among those loaded so far.
    bool IsSelectable(const QString& Directory) const;

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // A path walk opened a node on its way; the view shows it open.
    void walkedInto(const QModelIndex& index);

private:
    struct Node
    {
        QString name;
        Node* parent = nullptr;
        std::vector<std::unique_ptr<Node>> children;
        bool listed = false; // the children are read
        bool loaded = false; // the expansion step has run
        int state = 0;
    };

    Node* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(const Node* node) const;
    QString pathOf(const Node* node) const;
    void List(Node* node);
    // The names of the sub-directories of a node's folder, sorted; false when the folder could
    // not be read (the names found until then are given).
    bool ListNames(Node* node, QStringList& names);
    std::unique_ptr<Node> NewChild(Node* parent, const QString& name) const;
    // The checks of MayList on a host folder; `askFolder` false takes the folder as answering.
    bool Listable(const QString& host, bool askFolder, QStringList& silent);
    // Whether a host folder lies on a network file system, by the mount table of the read.
    bool OnNetwork(const QString& hostFolder) const;
    // Whether a host folder answers within the time limit; one that did not is not asked again
    // until the drive is read again.
    bool Answers(const QString& hostFolder);
    void Load(Node* node);
    // The walk of a path: the deepest node whose path begins `sought`; `exact` when it is the
    // node of `sought`. With `load` the levels on the way are loaded.
    Node* Walk(const QString& sought, bool load, bool& exact);
    void SetState(Node* node, int state);
    void SetSubTree(Node* node, int state);
    void SetParentNode(Node* node);
    void GetSubTree(Node* node, QStringList& Selections);

    std::unique_ptr<Node> m_root;
    QString m_drive;
    bool m_doPreview = false;
    bool m_ready = false;
    bool m_remote = false;      // the drive itself lies on a network file system
    QList<MountPoint> m_mounts; // the mount table when the drive was read
    QSet<QString> m_silent;     // host folders that did not answer in time since then
};

#pragma once

#include "config/DirectoryTreeModel.h"

#include <QPersistentModelIndex>
#include <QSet>
#include <QStringList>
#include <QTreeView>

enum TTreeLanguage
{
    tlGerman = 0,
    tlEnglish = 1
};

// The read-only tree of a drive's directories beside a drive picker: the owner calls Read with
// the picker's drive whenever it changes, SetSelection with the profile's directory, and reads
// GetSelection back. Levels are read as they are opened (TDirectoryTreeModel); a drive that
// does not answer in time shows its root alone, greyed. Right click selects the node under the
// pointer; the selection stays visible without the focus.
class TDirectoryTree : public QTreeView
{
    Q_OBJECT

public:
    explicit TDirectoryTree(QWidget* parent = nullptr);

    TDirectoryTreeModel* Model() const { return m_model; }
    TPreviewMode PreviewMode() const { return m_model->PreviewMode; }
    void SetPreviewMode(TPreviewMode mode) { m_model->PreviewMode = mode; }
    // Kept for the owners' settings; a listing never shows a system error box here.
    bool SuppressError = true;

    QString Drive() const { return m_model->Drive(); }
    void Read(const QString& Drv);
    // The path of the selected node, "\" when none is.
    QString GetSelection() const;
    // Selects the node of `Sel` (or its deepest existing ancestor) and scrolls it into view,
    // without raising Change.
    void SetSelection(const QString& Sel);
    // `Drv` := the root's text, `Dir` := the node's path; returns the path.
    QString GetPath(const QModelIndex& Node, QString& Drv, QString& Dir) const;
    // Reads the root, every open folder and the selected folder again (F5); a folder is also
    // read again when it is opened after it was closed or after an F5 found it closed, so that
    // folders made meanwhile show.
    void Reread();
    // Showing a row moves the tree up and down: where a long name makes it scroll sideways, it
    // stays where the user left it (at first the rows' beginnings: their ticks and the start of
    // their names), however wide the shown row's column is, unless the row's own start is out of
    // sight; then it scrolls across to show that start.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

signals:
    // The selected node changed, by the user or from code other than SetSelection.
    void Change();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The column is as wide as the widest open row, or as the view where every row fits: a row
    // wider than the view scrolls it sideways, and a bar across shows only then.
    void updateGeometries() override;
    // A row cut at the view's edge shows its whole name as its tool tip.
    bool viewportEvent(QEvent* event) override;
    // Assistive technology hears of the current row and of the selection by the rows as the tree
    // is read (FolderTreeAccessible); the current row only while the tree has the keyboard focus.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

    TDirectoryTreeModel* m_model;
    bool m_quiet = false;

private:
    // Whether part of the row of `index` lies beyond the view's edges.
    bool RowCut(const QModelIndex& index) const;
    // Reads `node` and its open sub-folders again; the closed ones but `current` are read when
    // they are opened.
    void RereadOpen(const QModelIndex& node, const QModelIndex& current);
    // Whether the node is the root or open with every folder above it.
    bool ShownOpen(const QModelIndex& node) const;

    QSet<QPersistentModelIndex> m_closed; // folders to read again when they are opened
    bool m_fitting = false;               // the column is being fitted to the rows
};

// The tree with a square before every directory: a click ticks the directory with all its
// sub-directories, Shift+click the directory alone, and Space and Shift+Space do the same for the
// current directory; the ticks convert to and from directory selection strings. The express
// setup places one for the source directories.
class TSelectableDirectoryTree : public TDirectoryTree
{
    Q_OBJECT

public:
    explicit TSelectableDirectoryTree(QWidget* parent = nullptr);

    TTreeLanguage Language() const { return m_language; }
    void SetLanguage(TTreeLanguage lang);

    // Ticks the directories of `Selections`; each index goes to `Successes` or `Failures`.
    // Returns the number of failures.
    int SetSelections(const QStringList& Selections, QList<int>& Successes, QList<int>& Failures);
    // Appends the ticked directories as selection strings; returns how many.
    int GetSelections(QStringList& Selections);
    // Ticks the directory of one selection string and selects its node (or the deepest node
    // on its way, unticked); returns the selected node. Selecting without ticking stays
    // available as TDirectoryTree::SetSelection.
    QModelIndex SetSelection(const QString& Directory);
    void ClearSelections();
    bool IsSelectable(const QString& Directory) const;
    // Scrolls the ticked directories into sight, the first of them in the middle of the view
    // (placing the ticks has opened the folders above them); the selection stays as it is.
    void ShowTicks();

    // The square of a node in the view's coordinates.
    QRect SquareRect(const QModelIndex& index) const;
    // Ticks `node` with all its sub-directories, or the directory alone, as a click on its square
    // does, and shows the square.
    void TickRow(const QModelIndex& node, bool alone);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TTreeLanguage m_language = tlGerman;
    bool m_hand = false;
};

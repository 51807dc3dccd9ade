#include "config/windows/DirectoryTree.h"

#include "config/windows/FolderTreeAccessible.h"

#include "foundation/windows/HintDisplay.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>

namespace {

// `from` moved towards `to` by `part` 255ths.
QColor blend(const QColor& from, const QColor& to, int part)
{
    const auto mix = [part](int a, int b) { return a + ((b - a) * part + (b > a ? 127 : -127)) / 255; };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()));
}

// The square of a tick state in the colours of a check box: the left part the directory itself
// (the field's colour, or the text's colour when ticked), the right part its sub-directories
// (field none, a quarter of the way to the text some, text all), in a frame half way between.
// With black text on white this is white, silver (192) and black in a grey (128) frame; in a dark
// scheme the ticks are light on the dark field, as the check boxes' marks are.
QPixmap squarePicture(int state, const QPalette& palette)
{
    const QColor field = palette.color(QPalette::Base);
    const QColor mark = palette.color(QPalette::Text);
    QPixmap pm(16, 13);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.fillRect(0, 0, 16, 13, blend(field, mark, 127));
    p.fillRect(1, 1, 10, 11, (state & 1) ? mark : field);
    p.fillRect(11, 1, 4, 11, (state & 4) ? mark : (state & 2) ? blend(field, mark, 63) : field);
    return pm;
}

// Folder pictures for the plain tree, squares for the selectable one.
class TreeDelegate : public QStyledItemDelegate
{
public:
    TreeDelegate(TDirectoryTree* tree, bool squares) : QStyledItemDelegate(tree), m_tree(tree), m_squares(squares) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->features |= QStyleOptionViewItem::HasDecoration;
        if (m_squares) {
            // The tick is drawn as the square, not as a check box beside it.
            option->features &= ~QStyleOptionViewItem::HasCheckIndicator;
            option->icon = QIcon(squarePicture(index.data(TDirectoryTreeModel::StateRole).toInt(), option->palette));
            option->decorationSize = QSize(16, 13);
            return;
        }
        const QStyle* style = m_tree->style();
        if (!index.parent().isValid())
            option->icon = style->standardIcon(QStyle::SP_DriveHDIcon);
        else if (m_tree->isExpanded(index))
            option->icon = QIcon::fromTheme(QStringLiteral("folder-open"), style->standardIcon(QStyle::SP_DirOpenIcon));
        else
            option->icon = QIcon::fromTheme(QStringLiteral("folder"), style->standardIcon(QStyle::SP_DirClosedIcon));
        // A drive that did not answer shows its root greyed: no listing, not an empty drive.
        if (!index.parent().isValid() && !m_tree->Model()->DriveReady())
            option->state &= ~QStyle::State_Enabled;
    }

    // The tree ticks its squares itself (TSelectableDirectoryTree).
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        return !m_squares && QStyledItemDelegate::editorEvent(event, model, option, index);
    }

private:
    TDirectoryTree* m_tree;
    bool m_squares;
};

} // namespace

TDirectoryTree::TDirectoryTree(QWidget* parent) : QTreeView(parent), m_model(new TDirectoryTreeModel(this))
{
    setObjectName(QStringLiteral("DirectoryTvw"));
    setModel(m_model);
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIndentation(21);
    setItemDelegate(new TreeDelegate(this, false));
    header()->setStretchLastSection(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    KeepContentTips(viewport());
    // The selection stays visible while another control has the focus.
    QPalette pal = palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(pal);
    connect(m_model, &TDirectoryTreeModel::walkedInto, this, [this](const QModelIndex& i) { expand(i); });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& i) { m_closed.insert(i); });
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& i) {
        if (m_closed.remove(i))
            m_model->Reread(i);
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { m_closed.clear(); });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (!m_quiet)
            emit Change();
    });
    ReadFoldersAccessibly(this);
}

void TDirectoryTree::Read(const QString& Drv)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_model->Read(Drv);
    const QModelIndex root = m_model->rootIndex();
    expand(root);
    QApplication::restoreOverrideCursor();
}

QString TDirectoryTree::GetSelection() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? m_model->GetPath(current) : QStringLiteral("\\");
}

void TDirectoryTree::SetSelection(const QString& Sel)
{
    m_quiet = true;
    const QModelIndex found = m_model->FindPath(Sel);
    if (found.isValid()) {
        setCurrentIndex(found);
        scrollTo(found);
    }
    m_quiet = false;
}

QString TDirectoryTree::GetPath(const QModelIndex& Node, QString& Drv, QString& Dir) const
{
    Drv = m_model->Drive();
    Dir = m_model->GetPath(Node);
    return Dir;
}

void TDirectoryTree::Reread()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QModelIndex current = currentIndex();
    RereadOpen(m_model->rootIndex(), current);
    // The selected folder is read again also while it is closed (a read ahead listed it): opened
    // next, it shows what is there now.
    if (current.isValid() && !ShownOpen(current))
        m_model->Reread(current);
    QApplication::restoreOverrideCursor();
}

bool TDirectoryTree::ShownOpen(const QModelIndex& node) const
{
    for (QModelIndex n = node; n.isValid(); n = n.parent())
        if (n.parent().isValid() && !isExpanded(n))
            return false;
    return node.isValid();
}

void TDirectoryTree::RereadOpen(const QModelIndex& node, const QModelIndex& current)
{
    if (!node.isValid())
        return;
    m_model->Reread(node);
    for (int row = 0; row < m_model->rowCount(node); ++row) {
        const QModelIndex child = m_model->index(row, 0, node);
        if (isExpanded(child))
            RereadOpen(child, current);
        else if (child != current && child.data(TDirectoryTreeModel::ListedRole).toBool())
            m_closed.insert(child); // read again when it is opened
    }
}

void TDirectoryTree::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier) {
        Reread();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
    // Home goes to the first row and back to the rows' beginnings, also where it is the current
    // row already and the tree was scrolled sideways.
    if (event->key() == Qt::Key_Home)
        horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
}

void TDirectoryTree::updateGeometries()
{
    if (!m_fitting) {
        m_fitting = true;
        const int width = std::max(sizeHintForColumn(0), viewport()->width());
        if (header()->sectionSize(0) != width)
            header()->resizeSection(0, width);
        m_fitting = false;
    }
    QTreeView::updateGeometries();
}

void TDirectoryTree::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    QScrollBar* across = horizontalScrollBar();
    const int kept = across->value();
    QTreeView::scrollTo(index, hint);
    across->setValue(kept);
    // The row's start: its branch, then its picture or square (as wide as an indentation at
    // most) and the beginning of its name.
    const QRect row = visualRect(index);
    const int start = row.left() - indentation();
    if (!row.isEmpty() && (start < 0 || row.left() + indentation() > viewport()->width()))
        across->setValue(kept + start);
}

bool TDirectoryTree::RowCut(const QModelIndex& index) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QRect row = visualRect(index);
    const int right = row.left() + itemDelegateForIndex(index)->sizeHint(option, index).width();
    return row.left() < 0 || right > viewport()->width();
}

bool TDirectoryTree::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex at = indexAt(help->pos());
        if (at.isValid() && RowCut(at)) {
            QToolTip::showText(help->globalPos(), at.data().toString(), viewport(), visualRect(at));
            return true;
        }
    }
    return QTreeView::viewportEvent(event);
}

void TDirectoryTree::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // QTreeView's own tells of the row by its place in a reading as a table, the hidden header
    // first (one row too far here), also while the tree has no focus; besides it only repaints
    // rows for allColumnsShowFocus, which this tree does not set.
    QAbstractItemView::currentChanged(current, previous);
    if (hasFocus())
        AnnounceCurrentRow(this, current);
}

void TDirectoryTree::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    // As in currentChanged; QTreeView's own, too, tells of the first row of each only.
    QAbstractItemView::selectionChanged(selected, deselected);
    AnnounceSelection(this, selected.indexes().value(0), true);
    AnnounceSelection(this, deselected.indexes().value(0), false);
}

void TDirectoryTree::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        const QModelIndex at = indexAt(event->position().toPoint());
        if (at.isValid())
            setCurrentIndex(at);
        else
            selectionModel()->clearCurrentIndex();
    }
    QTreeView::mousePressEvent(event);
}

TSelectableDirectoryTree::TSelectableDirectoryTree(QWidget* parent) : TDirectoryTree(parent)
{
    setItemDelegate(new TreeDelegate(this, true));
    m_model->ShowsTicks = true;
    setIconSize(QSize(16, 13));
    setMouseTracking(true);
    SetLanguage(tlGerman);
}

void TSelectableDirectoryTree::SetLanguage(TTreeLanguage lang)
{
    m_language = lang;
    setToolTip(lang == tlEnglish ? QStringLiteral("Press Shift to not propagate to subdirectories")
                                 : QStringLiteral("Umschalt drücken, um nicht auf Unterverzeichnisse auszubreiten"));
}

int TSelectableDirectoryTree::SetSelections(const QStringList& Selections, QList<int>& Successes, QList<int>& Failures)
{
    const int failures = m_model->SetSelections(Selections, Successes, Failures);
    viewport()->update();
    return failures;
}

int TSelectableDirectoryTree::GetSelections(QStringList& Selections)
{
    return m_model->GetSelections(Selections);
}

QModelIndex TSelectableDirectoryTree::SetSelection(const QString& Directory)
{
    const QModelIndex node = m_model->SetSelection(Directory);
    m_quiet = true;
    if (node.isValid()) {
        setCurrentIndex(node);
        scrollTo(node);
    } else {
        selectionModel()->clearCurrentIndex();
    }
    m_quiet = false;
    return node;
}

void TSelectableDirectoryTree::ClearSelections()
{
    m_model->ClearSelections();
    viewport()->update();
}

bool TSelectableDirectoryTree::IsSelectable(const QString& Directory) const
{
    return m_model->IsSelectable(Directory);
}

void TSelectableDirectoryTree::ShowTicks()
{
    QStringList ticked;
    if (m_model->GetSelections(ticked) == 0)
        return;
    QString first = ticked.first();
    if (first.endsWith(u'*'))
        first.chop(1);
    const QModelIndex node = m_model->FindPath(first);
    if (node.isValid())
        scrollTo(node, QAbstractItemView::PositionAtCenter);
}

QRect TSelectableDirectoryTree::SquareRect(const QModelIndex& index) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    option.features |= QStyleOptionViewItem::HasDecoration;
    option.decorationSize = QSize(16, 13);
    return style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, this);
}

void TSelectableDirectoryTree::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex at = indexAt(pos);
    const bool hand = at.isValid() && SquareRect(at).contains(pos);
    if (hand != m_hand) {
        m_hand = hand;
        if (hand)
            viewport()->setCursor(Qt::PointingHandCursor);
        else
            viewport()->unsetCursor();
    }
    TDirectoryTree::mouseMoveEvent(event);
}

void TSelectableDirectoryTree::mousePressEvent(QMouseEvent* event)
{
    TDirectoryTree::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    const QModelIndex at = indexAt(pos);
    if (!at.isValid() || !SquareRect(at).contains(pos))
        return;
    TickRow(at, event->modifiers() & Qt::ShiftModifier);
}

void TSelectableDirectoryTree::TickRow(const QModelIndex& node, bool alone)
{
    const ShownTicks before = ReadShownTicks(this);
    m_model->Tick(node, alone);
    viewport()->update();
    // The square just ticked is in sight.
    scrollTo(node);
    AnnounceTickChanges(this, node, before);
}

void TSelectableDirectoryTree::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const QModelIndex current = currentIndex();
    if (event->key() == Qt::Key_Space && (mods == Qt::NoModifier || mods == Qt::ShiftModifier) && current.isValid()) {
        TickRow(current, mods == Qt::ShiftModifier);
        event->accept();
        return;
    }
    TDirectoryTree::keyPressEvent(event);
}

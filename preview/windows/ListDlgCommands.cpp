// The preview window's menus, the enabling of its commands by the selection, and the handlers of
// its buttons, keys and pointer.

#include "engine/Candidates.h"
#include "foundation/FileServices.h"
#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "foundation/windows/Help.h"
#include "preview/windows/HardcopyDlg.h"
#include "preview/windows/ListDlg.h"
#include "preview/windows/PreviewListBox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QWidget>

namespace {

// Shows the wait cursor while it lives, when `busy`.
class WaitCursor
{
public:
    // The override cursor is pushed only when `busy` and popped in the destructor under the same
    // test, so each push is matched by exactly one pop on Qt's stack of override cursors.
    explicit WaitCursor(bool busy) : m_busy(busy)
    {
        if (m_busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (m_busy)
            QApplication::restoreOverrideCursor();
    }
    // Copying is deleted because a copy would run the destructor a second time and pop the cursor
    // twice.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool m_busy;
};

// `RuleProperty` holds the rule name that `enableCommands` looks up in its table. `WiredProperty`
// says whether the action has a command connected, and `enableCommands` reads it before that
// lookup.
const char* const RuleProperty = "rule";
const char* const WiredProperty = "wired";

} // namespace

// Needs `List` and `List2Pop` to exist before the first call. Under `Qt::WidgetShortcut` a key
// acts only through a widget the action has been added to, so adding the action to `List` is what
// makes its key work in the list. `List2Pop` items are left out because their Alt+F11/F12 keys
// repeat those of `OpenAllItm` and `CloseAllItm`. Two actions on one widget with the same key
// would make Qt treat that key as ambiguous.
QAction* TListDlg::menuItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& key)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) {
        action->setShortcut(key);
        // A shortcut acts while the list has the keyboard focus and the item is enabled.
        action->setShortcutContext(Qt::WidgetShortcut);
        if (menu != List2Pop)
            List->addAction(action);
    }
    return action;
}

void TListDlg::createMenus()
{
    // Both menus are created before any item, so the test against `List2Pop` in `menuItem` already
    // sees the right pointer.
    List1Pop = new QMenu(this);
    List1Pop->setObjectName(QStringLiteral("List1Pop"));
    List2Pop = new QMenu(this);
    List2Pop->setObjectName(QStringLiteral("List2Pop"));
    // Items enabled by a rule of the selection analysis; `wired` items have their command here,
    // the others belong to commands still to come and stay disabled.
    const auto ruled = [this](QAction* action, const char* rule, bool wired) {
        action->setProperty(RuleProperty, QString::fromLatin1(rule));
        action->setProperty(WiredProperty, wired);
        // `m_ruled` collects every action that `enableCommands` switches on or off. Actions that
        // never pass through `ruled` keep whatever enabled state they have.
        m_ruled << action;
        return action;
    };
    // The submenu and its menu action carry the same object name. With a rule, the menu action
    // itself is ruled and wired, so the whole submenu greys out. With a null rule, the submenu
    // stays enabled and only its items are switched.
    const auto submenu = [this, &ruled](QMenu* parent, const char* name, const QString& caption, const char* rule) {
        QMenu* menu = parent->addMenu(caption);
        menu->setObjectName(QString::fromLatin1(name));
        menu->menuAction()->setObjectName(QString::fromLatin1(name));
        if (rule)
            ruled(menu->menuAction(), rule, true);
        return menu;
    };
    // A default `QKeyCombination` has key `Qt::Key_unknown`, so the empty key slots in the tables
    // below give an empty sequence, and `menuItem` then sets no shortcut.
    const auto key = [](QKeyCombination k) { return k.key() == Qt::Key_unknown ? QKeySequence() : QKeySequence(k); };

    // These four items are not ruled, so `enableCommands` never touches them, although it does
    // switch the four matching buttons by `r.Category`.
    ForwardItm = menuItem(List1Pop, "ForwardItm", QStringLiteral("&Forward"), key(Qt::SHIFT | Qt::Key_Insert));
    SkipItm = menuItem(List1Pop, "SkipItm", QStringLiteral("&Skip"), key(Qt::Key_Insert));
    DeleteItm = menuItem(List1Pop, "DeleteItm", QStringLiteral("&Delete"), key(Qt::Key_Delete));
    BackwardItm = menuItem(List1Pop, "BackwardItm", QStringLiteral("&Backward"), key(Qt::SHIFT | Qt::Key_Delete));
    connect(ForwardItm, &QAction::triggered, this, [this] { ForwardSkipDeleteBackward(cfForward); });
    connect(SkipItm, &QAction::triggered, this, [this] { ForwardSkipDeleteBackward(cfSkip); });
    connect(DeleteItm, &QAction::triggered, this, [this] { ForwardSkipDeleteBackward(cfDelete); });
    connect(BackwardItm, &QAction::triggered, this, [this] { ForwardSkipDeleteBackward(cfBackward); });
    List1Pop->addSeparator()->setObjectName(QStringLiteral("N2"));

    // Each entry describes one submenu with up to three items. The item name, caption, key and
    // rule for item i sit at index i of the four arrays, and a null name ends the entry early.
    struct Three
    {
        const char* menu;
        const char* caption;
        const char* names[3];
        const char* captions[3];
        QKeyCombination keys[3];
        const char* rules[3];
    };
    // Several items can share a rule. For example, Rename2Itm and Rename3Itm both use "Rename23",
    // and all three ShowDir items use "ShowDir", so they are enabled or disabled together.
    const Three threes[] = {
        {"OpenMnu",
         "Open",
         {"Open1Itm", "Open2Itm", "Open3Itm"},
         {"Source and destination", "Source only", "Destination only"},
         {Qt::Key_F2, Qt::SHIFT | Qt::Key_F2, Qt::CTRL | Qt::Key_F2},
         {"Open1", "Open2", "Open3"}},
        {"ShowDirMnu",
         "Show directories in file manager",
         {"ShowDir1Itm", "ShowDir2Itm", "ShowDir3Itm"},
         {"Source and destination", "Source only", "Destination only"},
         {Qt::Key_F3, Qt::SHIFT | Qt::Key_F3, Qt::CTRL | Qt::Key_F3},
         {"ShowDir", "ShowDir", "ShowDir"}},
        {"ShowNameMnu",
         "Show/compare names",
         {"ShowName1Itm", "ShowName2Itm", nullptr},
         {"Show/compare directory names", "Show/compare file names", nullptr},
         {Qt::Key_F4, Qt::SHIFT | Qt::Key_F4, QKeyCombination()},
         {"ShowName1", "ShowName2", nullptr}},
        {"CopyMnu",
         "Copy names",
         {"Copy1Itm", "Copy2Itm", "Copy3Itm"},
         {"Copy paths and file names", "Copy paths only", "Copy file names only"},
         {Qt::Key_F5, Qt::SHIFT | Qt::Key_F5, Qt::CTRL | Qt::Key_F5},
         {"Copy1", "Copy2", "Copy3"}},
        {"RenameMnu",
         "Rename",
         {"Rename1Itm", "Rename2Itm", "Rename3Itm"},
         {"Rename source and destination", "Rename source like destination", "Rename destination like source"},
         {Qt::Key_F6, Qt::SHIFT | Qt::Key_F6, Qt::CTRL | Qt::Key_F6},
         {"Rename1", "Rename23", "Rename23"}},
        {"ShortcutMnu",
         "Create shortcuts on the Desktop",
         {"Shortcut1Itm", "Shortcut2Itm", "Shortcut3Itm"},
         {"Source and destination", "Source only", "Destination only"},
         {Qt::Key_F7, Qt::SHIFT | Qt::Key_F7, Qt::CTRL | Qt::Key_F7},
         {"Shortcut", "Shortcut", "Shortcut"}},
        {"CompareMnu",
         "Compare",
         {"Compare1Itm", "Compare2Itm", nullptr},
         {"Compare externally", "Compare internally", nullptr},
         {Qt::Key_F8, Qt::SHIFT | Qt::Key_F8, QKeyCombination()},
         {"Compare1", "Compare2", nullptr}},
    };
    // Each submenu gets a null rule, so it stays open to browse. Its items are registered with
    // wired false, so `enableCommands` enables one only once its `wired` property has been set
    // true.
    for (const Three& t : threes) {
        QMenu* menu = submenu(List1Pop, t.menu, QString::fromLatin1(t.caption), nullptr);
        // The bound of 3 and the null test together stop ShowName and Compare after their second
        // item.
        for (int i = 0; i < 3 && t.names[i]; ++i)
            ruled(menuItem(menu, t.names[i], QString::fromLatin1(t.captions[i]), key(t.keys[i])), t.rules[i], false);
    }
    ruled(menuItem(List1Pop, "IdentifyItm", QStringLiteral("Identify file type"), key(Qt::Key_F9)), "Identify", false);
    List1Pop->addSeparator()->setObjectName(QStringLiteral("N5"));

    using F = cPreviewModel::Folding;
    // A folding item with a rule is ruled and wired. A null rule leaves the item out of `m_ruled`,
    // so it is never disabled. Every folding item calls `OpenClose` with its own scope and
    // direction.
    const auto folding = [&](const char* name, const char* caption, QKeyCombination k, const char* rule, F which,
                             bool open) {
        QAction* a = menuItem(List1Pop, name, QString::fromLatin1(caption), key(k));
        if (rule)
            ruled(a, rule, true);
        connect(a, &QAction::triggered, this, [this, which, open] { OpenClose(which, open); });
        return a;
    };
    // Open and Close for one scope share a rule, and the Subs and Path pairs both use "OpenSubs".
    // For example, when `r.OpenSubs` is false, all four of those items grey out together.
    OpenThisItm = folding("OpenThisItm", "Open folder", Qt::Key_F11, "OpenThis", F::This, true);
    CloseThisItm = folding("CloseThisItm", "Close folder", Qt::Key_F12, "OpenThis", F::This, false);
    OpenSubsItm =
        folding("OpenSubsItm", "Open with subdirectories", Qt::SHIFT | Qt::Key_F11, "OpenSubs", F::Subs, true);
    CloseSubsItm =
        folding("CloseSubsItm", "Close with subdirectories", Qt::SHIFT | Qt::Key_F12, "OpenSubs", F::Subs, false);
    OpenPathItm = folding("OpenPathItm", "Open path", Qt::CTRL | Qt::Key_F11, "OpenSubs", F::Path, true);
    ClosePathItm = folding("ClosePathItm", "Close path", Qt::CTRL | Qt::Key_F12, "OpenSubs", F::Path, false);
    // Open all and Close all have no rule, so they act whatever the selection.
    OpenAllItm = folding("OpenAllItm", "Open all folders", Qt::ALT | Qt::Key_F11, nullptr, F::All, true);
    CloseAllItm = folding("CloseAllItm", "Close all folders", Qt::ALT | Qt::Key_F12, nullptr, F::All, false);
    List1Pop->addSeparator()->setObjectName(QStringLiteral("N3"));

    // The trees that add to or remove from the profile's search lists.
    for (const bool expand : {true, false}) {
        // Object names are built from the prefix. For example, with `expand` true and list
        // "Search", the two items become "ExpandSearchDirectoriesItm" and
        // "ExpandSearchDirectoriesSubsItm".
        const QString prefix = expand ? QStringLiteral("Expand") : QStringLiteral("Reduce");
        const QString verb = expand ? QStringLiteral("Add") : QStringLiteral("Remove");
        // `n` returns a temporary `QByteArray`. Its `constData()` is used within the same full
        // expression, and `menuItem` and `submenu` copy the name into a `QString` there, so the
        // pointer never outlives the bytes.
        const auto n = [&](const QString& rest) { return (prefix + rest).toLatin1(); };
        QMenu* top =
            submenu(List1Pop, n(QStringLiteral("Mnu")).constData(),
                    expand ? QStringLiteral("Ex&pand source") : QStringLiteral("Redu&ce source"), "ExpandReduce");
        QMenu* dirs = submenu(top, n(QStringLiteral("DirectoriesMnu")).constData(), QStringLiteral("&Directories"),
                              "Directories");
        for (const QString& list : {QStringLiteral("Search"), QStringLiteral("Exclude")}) {
            QMenu* m = submenu(dirs, n(list + QStringLiteral("DirectoriesMnu")).constData(),
                               list == QLatin1String("Search") ? QStringLiteral("&Search") : QStringLiteral("&Exclude"),
                               nullptr);
            // Only the Expand tree's Exclude entry gets Ctrl+Delete. This keeps the key on a
            // single action added to `List`.
            const bool withKey = expand && list == QLatin1String("Exclude");
            // The rule "always" maps to true in `enableCommands`, so this item's state rests on
            // its `wired` property alone.
            ruled(menuItem(m, n(list + QStringLiteral("DirectoriesItm")).constData(), QStringLiteral("&") + verb),
                  "always", false);
            ruled(menuItem(m, n(list + QStringLiteral("DirectoriesSubsItm")).constData(),
                           verb + QStringLiteral(" with &subdirectories"),
                           withKey ? key(Qt::CTRL | Qt::Key_Delete) : QKeySequence()),
                  "always", false);
        }
        QMenu* files = submenu(top, n(QStringLiteral("FilesMnu")).constData(), QStringLiteral("&Files"), "FilesMnu");
        const std::pair<const char*, const char*> lists[] = {
            {"Compare", "&Compare"}, {"Enforce", "&Enforce"}, {"Delete", "&Delete"}, {"Exclude", "E&xclude"}};
        for (const auto& [list, caption] : lists) {
            const QString l = QString::fromLatin1(list);
            QMenu* m =
                submenu(files, n(l + QStringLiteral("FilesMnu")).constData(), QString::fromLatin1(caption), "FilesMnu");
            ruled(menuItem(m, n(l + QStringLiteral("FilesItm")).constData(), QStringLiteral("&") + verb), "Files",
                  false);
            // As with directories, only the Expand/Exclude "as type" item gets a key, Alt+Delete,
            // so no key appears twice on `List`.
            const bool withKey = expand && l == QLatin1String("Exclude");
            ruled(menuItem(m, n(l + QStringLiteral("FilesTypeItm")).constData(), verb + QStringLiteral(" as &type"),
                           withKey ? key(Qt::ALT | Qt::Key_Delete) : QKeySequence()),
                  "FilesAsType", false);
        }
    }

    // `PopUp` shows `List2Pop` when no row is selected. These items give the same Open all and
    // Close all folding as the ones in `List1Pop`.
    OpenAll2Itm = menuItem(List2Pop, "OpenAll2Itm", QStringLiteral("Open &all folders"), key(Qt::ALT | Qt::Key_F11));
    CloseAll2Itm = menuItem(List2Pop, "CloseAll2Itm", QStringLiteral("Close a&ll folders"), key(Qt::ALT | Qt::Key_F12));
    connect(OpenAll2Itm, &QAction::triggered, this, [this] { OpenClose(F::All, true); });
    connect(CloseAll2Itm, &QAction::triggered, this, [this] { OpenClose(F::All, false); });
}

// The rule table is rebuilt from the current `Selection` on each call. A rule name missing from it
// gives `value()` false, which disables the action. For example, `Rename2Itm` is enabled only when
// it is wired and `r.Rename23` is true.
void TListDlg::enableCommands()
{
    const cCommandRules r = CommandRules(Selection);
    const QHash<QString, bool> rules = {{QStringLiteral("always"), true},
                                        {QStringLiteral("OpenThis"), r.OpenThis},
                                        {QStringLiteral("OpenSubs"), r.OpenSubs},
                                        {QStringLiteral("Category"), r.Category},
                                        {QStringLiteral("OpenBtn"), r.OpenBtn},
                                        {QStringLiteral("Open1"), r.Open1},
                                        {QStringLiteral("Open2"), r.Open2},
                                        {QStringLiteral("Open3"), r.Open3},
                                        {QStringLiteral("ShowDir"), r.ShowDir},
                                        {QStringLiteral("Copy1"), r.Copy1},
                                        {QStringLiteral("Copy2"), r.Copy2},
                                        {QStringLiteral("Copy3"), r.Copy3},
                                        {QStringLiteral("Shortcut"), r.Shortcut},
                                        {QStringLiteral("Identify"), r.Identify},
                                        {QStringLiteral("Directories"), r.Directories},
                                        {QStringLiteral("Files"), r.Files},
                                        {QStringLiteral("FilesAsType"), r.FilesAsType},
                                        {QStringLiteral("FilesMnu"), r.FilesMnu},
                                        {QStringLiteral("ExpandReduce"), r.ExpandReduce},
                                        {QStringLiteral("ShowName1"), r.ShowName1},
                                        {QStringLiteral("ShowName2"), r.ShowName2},
                                        {QStringLiteral("Rename1"), r.Rename1},
                                        {QStringLiteral("Rename23"), r.Rename23},
                                        {QStringLiteral("Compare1"), r.Compare1},
                                        {QStringLiteral("Compare2"), r.Compare2}};
    for (QAction* a : m_ruled) {
        const bool wired = a->property(WiredProperty).toBool();
        a->setEnabled(wired && rules.value(a->property(RuleProperty).toString()));
    }
    for (QToolButton* b : {ForwardBtn, SkipBtn, DeleteBtn, BackwardBtn})
        b->setEnabled(r.Category);
    OpenBtn->setEnabled(r.OpenBtn);
}

// `Selection` is a snapshot of the model's selection. It must be taken again after anything
// changes rows or selected state, or the commands would be enabled by the old one.
void TListDlg::ListClick()
{
    Selection = AnalyseSelection(Model);
    enableCommands();
}

void TListDlg::RepaintList()
{
    List->viewport()->update();
}

// The order matters. Row heights depend on `ThisOneLineFiles` and must be set before
// `RowsChanged`. The figures in `Calculate` come before `ListClick`, which enables the commands.
// The wait cursor shows only above 500 candidates.
void TListDlg::Fill(bool Rebuild)
{
    const WaitCursor wait(Candidates.Count() > 500);
    Model.Fill(Rebuild);
    List->setRowHeights(Drawing.FolderHeight(), Drawing.PairHeight(Parameters.ThisOneLineFiles));
    List->RowsChanged();
    List->SetTopIndex(0);
    Calculate();
    ListClick();
}

// Short forms are chosen at once when the label is narrower than 280 pixels. Otherwise the full
// texts are kept unless any of the four detail texts, measured against `ForwardDetailsLbl`'s
// width, is too wide. For example, at width 300 a detail text measuring 320 switches all eight
// texts to short forms.
void TListDlg::Calculate()
{
    Model.Calculate();
    cCountTexts t = cPreviewModel::CountTexts(ForwardDetailsLbl->width() < 280);
    // The words in full only where they fit the font in use; the short forms set the least width.
    const QFontMetrics fm(ForwardDetailsLbl->font());
    for (const QString& text : {t.ForwardDetails, t.SkipDetails, t.DeleteDetails, t.BackwardDetails}) {
        if (fm.horizontalAdvance(text) > ForwardDetailsLbl->width()) {
            t = cPreviewModel::CountTexts(true);
            break;
        }
    }
    ForwardDetailsLbl->setText(t.ForwardDetails);
    ForwardTotalLbl->setText(t.ForwardTotal);
    SkipDetailsLbl->setText(t.SkipDetails);
    SkipTotalLbl->setText(t.SkipTotal);
    DeleteDetailsLbl->setText(t.DeleteDetails);
    DeleteTotalLbl->setText(t.DeleteTotal);
    BackwardDetailsLbl->setText(t.BackwardDetails);
    BackwardTotalLbl->setText(t.BackwardTotal);
    TransferLbl->setText(t.Transfer);
    // Repainting the box and then calling `fitLeastWidth` keeps the window's least width in step
    // with the texts just set.
    PaintBox->update();
    fitLeastWidth();
}

// The number of rows does not change here, so a repaint is enough and `RowsChanged` is not needed.
// The wait cursor shows above 50 selected rows.
void TListDlg::ForwardSkipDeleteBackward(quint16 Flag)
{
    const WaitCursor wait(Model.SelCount() > 50);
    Model.ForwardSkipDeleteBackward(Flag);
    Calculate();
    RepaintList();
}

void TListDlg::LinesBtnClick(bool oneLine)
{
    // A click on the mode already in force is ignored, which spares a refill.
    if (Parameters.ThisOneLineFiles == oneLine)
        return;
    Parameters.ThisOneLineFiles = oneLine;
    // Only the row height changes, so the pairs are not sorted again.
    Fill(false);
}

void TListDlg::SortBtnClick(cSortMode mode)
{
    if (Parameters.ThisSortMode == mode)
        return;
    Parameters.ThisSortMode = mode;
    // A new sort order needs the pairs sorted and the folders made again, hence `Fill(true)`.
    Fill(true);
}

void TListDlg::ReverseBtnClick()
{
    Parameters.ThisReverseOrder = !Parameters.ThisReverseOrder;
    // The button's check mark is set from the toggled parameter, so the two cannot drift apart.
    ReverseBtn->setChecked(Parameters.ThisReverseOrder);
    Fill(true);
}

void TListDlg::FilterBtnClick()
{
    cParameters& p = Parameters;
    // All eight filters are read back from their buttons on each click, whichever one changed. No
    // rebuild is needed, since the sort order stays the same.
    p.ThisDoubleModificationsFilter = FiltersA1Btn->isChecked();
    p.ThisSizeDifferencesFilter = FiltersA2Btn->isChecked();
    p.ThisDifferentPropertiesFilter = FiltersA3Btn->isChecked();
    p.ThisPathTooLongFilter = FiltersA4Btn->isChecked();
    p.ThisForwardFilter = FiltersB1Btn->isChecked();
    p.ThisSkipFilter = FiltersB2Btn->isChecked();
    p.ThisDeleteFilter = FiltersB3Btn->isChecked();
    p.ThisBackwardFilter = FiltersB4Btn->isChecked();
    Fill(false);
}

void TListDlg::OpenClose(cPreviewModel::Folding which, bool open)
{
    int anchor = -1;
    // The model returns false when nothing changed, and then the list keeps its rows and scroll
    // position. An `anchor` left at -1 scrolls to the top.
    if (!Model.OpenClose(which, open, anchor))
        return;
    List->RowsChanged();
    List->SetTopIndex(anchor >= 0 ? anchor : 0);
    Calculate();
    ListClick();
}

void TListDlg::RereadBtnClick()
{
    // The error code is written by each call and not read here, so the same variable is reused for
    // both drives.
    quint32 code = 0;
    Parameters.SrcFree = MyGetDiskFreeSpace(Parameters.SrcDrive0, code);
    Parameters.DestFree = MyGetDiskFreeSpace(Parameters.DestDrive0, code);
    Calculate();
}

void TListDlg::PrintBtnClick()
{
    // `HasPrinter` must be set before this runs, because calling an empty `std::function` throws.
    if (!HasPrinter()) {
        NoPrinter(RunCaption());
        return;
    }
    {
        THardcopyDlg HardcopyDlg(Model, this);
        HardcopyDlg.exec();
    }
    QCoreApplication::processEvents();
}

void TListDlg::HelpBtnClick()
{
    ShowHelp(MyHelpContext);
}

void TListDlg::SelectAllRows(bool select)
{
    // The scroll position and focus row are saved before selecting and put back afterwards.
    // Selecting or clearing all therefore leaves the view and the focus where they were.
    const int top = List->TopIndex();
    const int focus = Model.ItemIndex;
    Model.SelectAll(select);
    ListClick();
    Model.ItemIndex = focus;
    List->SetTopIndex(top);
    RepaintList();
    List->setFocus();
}

// Only the pair's flags change, not the rows, so the figures are recalculated and the list
// repainted without `RowsChanged`.
void TListDlg::AdvancePair(int row)
{
    cPreviewModel::ChangeCandidateFlags(Model.Pair(row), 0);
    Calculate();
    RepaintList();
}

bool TListDlg::onArrow(int X) const
{
    // For example, with the arrow column at 400 and `szArrowX` of 10, any X from 398 to 412 counts
    // as on the arrow.
    const int colArrow = Drawing.ArrowColumn(List->viewport()->width());
    return X >= colArrow - 2 && X <= colArrow + Drawing.szArrowX + 2;
}

void TListDlg::ListMouseDown(Qt::MouseButton button, const QPoint& pos)
{
    const int row = List->ItemAtPos(pos);
    if (button == Qt::LeftButton) {
        if (row < 0)
            return;
        const int X = pos.x();
        // The folder strip covers the first `szFolderX` + 2 pixels. There a folder row opens or
        // closes, and a pair row advances its flags. Past the strip, only a click on a pair's
        // arrow acts.
        if (X < Drawing.szFolderX + 2) {
            if (cFolder* pf = Model.Folder(row)) {
                Model.ToggleFolder(pf, row);
                List->RowsChanged();
            } else {
                AdvancePair(row);
            }
        } else if (Model.Pair(row) && onArrow(X)) {
            AdvancePair(row);
        }
        return;
    }
    if (button != Qt::RightButton)
        return;
    // A right click outside the rows clears the selection, so `PopUp` shows `List2Pop`. On an
    // unselected row, that row becomes the only selection and the focus row. On a selected row, a
    // selection of several rows is kept.
    if (row < 0) {
        Model.SelectAll(false);
    } else if (!Model.Selected(row)) {
        Model.SelectAll(false);
        Model.SetSelected(row, true);
        Model.ItemIndex = row;
    }
    RepaintList();
    // The selection is analysed again before the menu opens, so its items are already enabled by
    // the new selection.
    ListClick();
    PopUp(List->viewport()->mapToGlobal(pos));
}

void TListDlg::ListDblClick(const QPoint& pos)
{
    // On the folder strip and the arrow a click acts at once; a double click there is a second
    // click. Elsewhere it acts on the row the commands for one row act on.
    const int X = pos.x();
    // The test repeats the zones of `ListMouseDown`, so a double click there acts like a second
    // single click and does not also act on the focus row.
    const int row = List->ItemAtPos(pos);
    if (row >= 0 && (X < Drawing.szFolderX + 2 || (Model.Pair(row) && onArrow(X)))) {
        ListMouseDown(Qt::LeftButton, pos);
        return;
    }
    // A result below zero means no row for the one-row commands, and then nothing happens.
    const int item = Model.MyItemIndex();
    if (item < 0)
        return;
    if (cFolder* pf = Model.Folder(item)) {
        Model.ToggleFolder(pf, item);
        List->RowsChanged();
        ListClick();
    } else {
        AdvancePair(item);
    }
}

void TListDlg::PopUp(const QPoint& globalPos)
{
    (Model.SelCount() > 0 ? List1Pop : List2Pop)->popup(globalPos);
}

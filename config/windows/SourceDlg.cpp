/*
 * Builds and runs a profile's source dialog: a drive picker, a directory tree and a file view at
 * the top, and below them either the two directory lists or the four file-mask lists, switched by
 * a tab bar. The constructor fills the widgets from Parameters, accept lets CheckSpecs correct or
 * complete the input, and the destructor writes the lists back only when the dialog was accepted.
 * TDriveTreeCoupling links the drive, the tree and the directory edit. The list the buttons act on
 * is the one whose arrow shows, and entries move by button, key or drag through DropList.
 */
#include "config/windows/SourceDlg.h"
#include "config/windows/DragSource.h"

#include "config/windows/DirectoryTree.h"
#include "config/windows/DriveList.h"
#include "config/windows/EmptyDirectoriesDlg.h"
#include "config/windows/EmptyFilesDlg.h"
#include "config/windows/FormPlacement.h"
#include "config/windows/PickerSetup.h"
#include "engine/Candidates.h"
#include "foundation/FileServices.h"
#include "foundation/Parameters.h"
#include "foundation/PathServices.h"
#include "foundation/Problems.h"
#include "foundation/ProgramSettings.h"
#include "foundation/SystemIntegration.h"
#include "foundation/UserInterface.h"
#include "foundation/Variables.h"
#include "foundation/windows/Help.h"
#include "foundation/windows/HintDisplay.h"
#include "foundation/windows/LabelFor.h"
#include "foundation/windows/TextFitting.h"
#include "foundation/windows/VariableMenu.h"
#include "foundation/windows/WindowPlacement.h"
#include "preview/windows/ShowLinkDlg.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedLayout>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <map>

namespace {

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

// Starts disabled; EditChange and the list handlers enable it once there is text to add or a
// selection to act on.
QPushButton* listButton(QWidget* parent, const char* name, const QString& caption, QStyle::StandardPixmap icon)
{
    auto* b = new QPushButton(parent->style()->standardIcon(icon), caption, parent);
    b->setObjectName(QLatin1String(name));
    // At least as wide as its caption needs (a large font).
    b->setMinimumSize(qMax(180, b->sizeHint().width()), 39);
    b->setFlat(true);
    b->setEnabled(false);
    b->setAutoDefault(false);
    // A click leaves the focus where it is: Add takes the selection of the list view when that
    // is the active control. Tab still reaches the button.
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

// Starts hidden; each page's builder shows its first arrow, so that every page begins with a
// target list.
QLabel* arrowImage(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setFixedSize(27, 28);
    l->setPixmap(parent->style()->standardIcon(QStyle::SP_ArrowDown).pixmap(24, 24));
    // The add and remove buttons act on the list whose arrow shows.
    l->setAccessibleName(QStringLiteral("Target list"));
    // Hidden, it keeps its room: the captions beside the arrows wrap alike whichever shows.
    QSizePolicy keep = l->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    l->setSizePolicy(keep);
    l->hide();
    return l;
}

QLabel* boldLabel(QWidget* parent, const char* name, const QString& text)
{
    QLabel* l = makeLabel(parent, name, text);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// A list of the dialog under its captions: the bold title and the description on the left,
// the arrow that marks the list the commands act on to their right.
QGridLayout* captionedList(QLabel* title, QLabel* description, QLabel* arrow, QListWidget* list)
{
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    grid->addWidget(title, 0, 0);
    grid->addWidget(description, 1, 0, Qt::AlignLeft | Qt::AlignTop);
    // The arrow spans the title and description rows in the right column, and the list spans both
    // columns below them; only row 2 and column 0 take extra room.
    grid->addWidget(arrow, 0, 1, 2, 1, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(list, 2, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(2, 1);
    return grid;
}

// The first entry equal to `s` without regard to case, -1 when none.
int indexOfText(const QListWidget* list, const QString& s)
{
    for (int i = 0; i < list->count(); ++i)
        if (LocaleCompare(list->item(i)->text(), s) == 0)
            return i;
    return -1;
}

// Adds `s` at its sorted place; returns the new item.
QListWidgetItem* addSorted(QListWidget* list, const QString& s)
{
    int row = 0;
    while (row < list->count() && LocaleCompare(list->item(row)->text(), s) <= 0)
        ++row;
    list->insertItem(row, s);
    return list->item(row);
}

int selectedCount(const QListWidget* list)
{
    return static_cast<int>(list->selectedItems().size());
}

// The directory of a selection string without its final "*" when it ends with "\*".
QString withoutSubs(const QString& s)
{
    return s.endsWith(QLatin1StringView("\\*")) ? s.chopped(1) : s;
}

// Lets pending events run through UserInterface; it is called after a visible change, such as a
// page switch or a moved arrow, before the next step.
void processMessages()
{
    UserInterface::instance().processEvents();
}

// A list box of the dialog: drops go to the dialog's handlers.
class DropList : public QListWidget
{
public:
    // MoveAction is only the default the drag proposes; the dialog's handlers decide what really
    // happens, and dropEvent reports the drop as a copy.
    DropList(TSourceDlg* dlg, QWidget* parent) : QListWidget(parent), m_dlg(dlg)
    {
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setDragEnabled(true);
        setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DragDrop);
        setDefaultDropAction(Qt::MoveAction);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override { judge(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { judge(event); }
    // Checks the source again at the drop, as judge did while the drag moved; the kind of this
    // list then picks the dialog's handler.
    void dropEvent(QDropEvent* event) override
    {
        QWidget* source = sourceOf(event);
        if (!source || !m_dlg->AcceptsDrag(this, source)) {
            event->ignore();
            return;
        }
        // Shift held at the drop: the folder alone.
        const bool shift = event->modifiers() & Qt::ShiftModifier;
        // Reported as a copy, so that the item view the drag started from does not remove the
        // dragged rows itself, as it would on a completed move; MoveDirectories and MoveFiles
        // delete them themselves.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        if (m_dlg->SearchDirectoriesLst == this || m_dlg->ExcludeDirectoriesLst == this)
            m_dlg->DirectoriesLstDragDrop(this, source, shift);
        else
            m_dlg->FilesLstDragDrop(this, source, shift);
    }

private:
    static QWidget* sourceOf(QDropEvent* event)
    {
        QObject* s = DragSourceOf(event);
        // A drag from a view starts in its viewport's owner.
        return qobject_cast<QWidget*>(s);
    }
    // While an accepted drag hovers over a list, that list's arrow shows at once and marks it as
    // the target; a refused drag leaves the arrows as they are.
    void judge(QDragMoveEvent* event)
    {
        QWidget* source = sourceOf(event);
        if (source && m_dlg->AcceptsDrag(this, source)) {
            m_dlg->SetImage(this);
            event->acceptProposedAction();
        } else {
            event->ignore();
        }
    }

    TSourceDlg* m_dlg;
};

// One row of the file list view while it is sorted.
struct cSortItem
{
    QString Filen;
    QString Ext;
};

} // namespace

// Unlike the program options dialog, the flags name no close button. ExecDialog runs the modal
// questions and the file type dialogs; it is a member, so it can be swapped for something other
// than plain exec.
TSourceDlg::TSourceDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), FileList(false)
{
    ExecDialog = [](QDialog& d) { return d.exec(); };
    FormCreate();
}

// The order matters: BuildPages creates the edits, the coupling and m_pickerRow, and the two list
// builders create the list panels and fill m_narrowRows and m_narrowPairs, all of which the layout
// and StackRowsToFit below use.
void TSourceDlg::FormCreate()
{
    setObjectName(QStringLiteral("SourceDlg"));
    MyHelpContext = QStringLiteral("Source");
    setWindowTitle(QStringLiteral("Source - ") + ApplicationTitle());
    setAcceptDrops(true);
    BuildPages();
    BuildDirectoryLists();
    BuildFileLists();

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setAutoDefault(false);
    HelpBtn = new QPushButton(QStringLiteral("Help"), this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    HelpBtn->setAutoDefault(false);
    QHBoxLayout* buttons = centredButtons({OKBtn, CancelBtn, HelpBtn}, 92);
    // The pickers, the directory lists or the file lists (one page at a time, the window sized
    // for the larger), and the buttons, top to bottom. On a narrow screen the halves of a row
    // stand one above the other, so that the window scrolls up and down at most.
    m_lists = new QStackedLayout;
    m_lists->addWidget(DirectoriesPnl);
    m_lists->addWidget(FilesPnl);
    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(16, 8, 16, 13);
    form->setSpacing(6);
    form->addWidget(Notebook);
    form->addLayout(m_pickerRow, 1);
    form->addLayout(m_lists, 1);
    form->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &TSourceDlg::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &TSourceDlg::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { ShowHelp(MyHelpContext); });

    // The drive picker: its settings first, then Init.
    SetUpDrivePicker(DriveLst, QStringLiteral("Src"));
    // Picker changes reach DriveLstChange only while the coupling has not set DriveChangeOff, so
    // the coupling can move the picker itself without setting off this handler.
    connect(DriveLst, &TDriveList::Change, this, [this] {
        if (!m_drive->DriveChangeOff)
            DriveLstChange();
    });

    // FormShow sets these texts again after the picker and the tree have changed them; here they
    // give EditChange and the first layout something to work with.
    DriveEdt->setText(Parameters.SrcDrive);
    // The first search directory without its trailing *, or the root when the profile has none;
    // for example, \Projects\* shows as \Projects\.
    DirectoryEdt->setText(Parameters.SearchDirectories.count() > 0 ? withoutSubs(Parameters.SearchDirectories[0])
                                                                   : QStringLiteral("\\"));
    FileEdt->setText(Parameters.CompareFiles.count() > 0 ? Parameters.CompareFiles[0] : QStringLiteral("*.*"));
    // Each list box gets its parameter list in stored order; the destructor copies them back
    // through the same pairs.
    const std::pair<QListWidget*, const TMyStringList*> lists[] = {
        {SearchDirectoriesLst, &Parameters.SearchDirectories},
        {ExcludeDirectoriesLst, &Parameters.ExcludeDirectories},
        {CompareFilesLst, &Parameters.CompareFiles},
        {EnforceFilesLst, &Parameters.EnforceFiles},
        {DeleteFilesLst, &Parameters.DeleteFiles},
        {ExcludeFilesLst, &Parameters.ExcludeFiles}};
    for (const auto& [box, list] : lists)
        box->addItems(list->texts());
    FitLists();
    EditChange();
    SetHintDisplay(this, Parameters.Programm.pTooltips);
    // Every row that may stack on a narrow screen: the button and list rows, the pairs inside
    // them, and the picker row.
    StackRowsToFit(this, m_narrowRows + m_narrowPairs + QList<QBoxLayout*>{m_pickerRow});
    // At least 792 by 600, larger when the contents' minimum asks for more; after this the user
    // cannot resize the window.
    setFixedSize(minimumSizeHint().expandedTo(QSize(792, 600)));
    FixWindowSize(this, buttons);
}

void TSourceDlg::BuildPages()
{
    // A plain tab bar rather than a tab widget: the pages are made by the panel visibility and the
    // stacked layout that NotebookChange switches.
    Notebook = new QTabBar(this);
    Notebook->setObjectName(QStringLiteral("Notebook"));
    Notebook->addTab(QStringLiteral("Directories"));
    Notebook->addTab(QStringLiteral("Files"));
    QFont bold = Notebook->font();
    bold.setBold(true);
    Notebook->setFont(bold);
    connect(Notebook, &QTabBar::currentChanged, this, &TSourceDlg::NotebookChange);

    // The drive panel.
    DrivePnl = new QWidget(this);
    DrivePnl->setObjectName(QStringLiteral("DrivePnl"));
    SelectedDriveLbl = makeLabel(DrivePnl, "SelectedDriveLbl", QStringLiteral("Selected drive:"));
    DriveEdt = new QLineEdit(DrivePnl);
    DriveEdt->setObjectName(QStringLiteral("DriveEdt"));
    ReadDriveBtn =
        glyphButton(DrivePnl, "ReadDriveBtn", QStyle::SP_BrowserReload, QStringLiteral("Read directories from drive"));
    VerifyDriveBtn =
        glyphButton(DrivePnl, "VerifyDriveBtn", QStyle::SP_DialogApplyButton, QStringLiteral("Verify drive name"));
    AvailableDrivesLbl = makeLabel(DrivePnl, "AvailableDrivesLbl", QStringLiteral("Available drives:"));
    DriveLst = new TDriveList(DrivePnl);
    InstallVariableMenu(DriveEdt, VariableField::Drive);

    // The directory panel.
    DirectoryPnl = new QWidget(this);
    DirectoryPnl->setObjectName(QStringLiteral("DirectoryPnl"));
    SelectedDirectoryLbl = makeLabel(DirectoryPnl, "SelectedDirectoryLbl", QStringLiteral("Selected directory:"));
    DirectoryEdt = new QLineEdit(DirectoryPnl);
    DirectoryEdt->setObjectName(QStringLiteral("DirectoryEdt"));
    ShowDirectoryBtn = glyphButton(DirectoryPnl, "ShowDirectoryBtn", QStyle::SP_FileDialogContentsView,
                                   QStringLiteral("Show directory in tree"));
    VerifyDirectoryBtn = glyphButton(DirectoryPnl, "VerifyDirectoryBtn", QStyle::SP_DialogApplyButton,
                                     QStringLiteral("Verify directory name"));
    AvailableDirectoriesLbl =
        makeLabel(DirectoryPnl, "AvailableDirectoriesLbl", QStringLiteral("Available directories:"));
    DirectoryTvw = new TDirectoryTree(DirectoryPnl);
    // The coupling takes the five widgets as soon as the tree exists; the dialog's drive and
    // directory slots only forward to it.
    m_drive = std::make_unique<TDriveTreeCoupling>(DriveEdt, DriveLst, ReadDriveBtn, DirectoryEdt, DirectoryTvw);
    SetLabelFor(SelectedDriveLbl, DriveEdt);
    SetLabelFor(AvailableDrivesLbl, DriveLst);
    SetLabelFor(SelectedDirectoryLbl, DirectoryEdt);
    SetLabelFor(AvailableDirectoriesLbl, DirectoryTvw);
    // Once the coupling has shown a typed directory, the file view is read again from disk for it.
    m_drive->DirectoryShown = [this] { FillListView(true); };
    DirectoryTvw->setToolTip(QStringLiteral("Right-click for commands"));
    DirectoryTvw->setDragEnabled(true);
    DirectoryTvw->setDragDropMode(QAbstractItemView::DragOnly);
    // The coupling builds the tree's menus; the dialog keeps the pointers under its own member
    // names and names the show item Show1Itm.
    const TDriveTreeCoupling::DirectoryMenus menus = m_drive->InstallDirectoryMenus(this, QStringLiteral("Show1Itm"));
    RootItm = menus.RootItm;
    DirectoriesPop = menus.DirectoriesPop;
    Show1Itm = menus.ShowItm;

    // The file panel, in the directory panel's place on the second page.
    FilePnl = new QWidget(this);
    FilePnl->setObjectName(QStringLiteral("FilePnl"));
    // Stays hidden until the Files page, where NotebookChange shows it in place of the drive
    // panel.
    FilePnl->hide();
    SelectedFileLbl = makeLabel(FilePnl, "SelectedFileLbl", QStringLiteral("Selected file:"));
    FileEdt = new QLineEdit(FilePnl);
    FileEdt->setObjectName(QStringLiteral("FileEdt"));
    FileEdt->setToolTip(QStringLiteral("Right-click for commands"));
    ShowFileBtn =
        glyphButton(FilePnl, "ShowFileBtn", QStyle::SP_FileDialogContentsView, QStringLiteral("Show file in list"));
    VerifyFileBtn =
        glyphButton(FilePnl, "VerifyFileBtn", QStyle::SP_DialogApplyButton, QStringLiteral("Verify file name"));
    AvailableFilesLbl = makeLabel(FilePnl, "AvailableFilesLbl", QStringLiteral("Available files:"));
    FileLvw = new QTreeWidget(FilePnl);
    FileLvw->setObjectName(QStringLiteral("FileLvw"));
    FileLvw->setRootIsDecorated(false);
    FileLvw->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Type")});
    FileLvw->setColumnWidth(0, 300);
    FileLvw->setColumnWidth(1, 44);
    FileLvw->header()->setSectionsClickable(true);
    FileLvw->header()->setSortIndicatorShown(false);
    FileLvw->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FileLvw->setSelectionBehavior(QAbstractItemView::SelectRows);
    FileLvw->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FileLvw->setDragEnabled(true);
    SetLabelFor(SelectedFileLbl, FileEdt);
    SetLabelFor(AvailableFilesLbl, FileLvw);
    FileLvw->setDragDropMode(QAbstractItemView::DragOnly);
    FileLvw->setToolTip(QStringLiteral("Right-click for commands\rDouble-click to open a file"));
    // The inactive palette copies the active highlight, so the selected rows look the same while
    // another control has the focus.
    QPalette pal = FileLvw->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
    FileLvw->setPalette(pal);
    FilePop = new QMenu(this);
    FilePop->setObjectName(QStringLiteral("FilePop"));
    WildcardsItm = FilePop->addAction(QStringLiteral("Set to *.*"));
    WildcardsItm->setObjectName(QStringLiteral("WildcardsItm"));
    FileEdt->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FileEdt, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { FilePop->popup(FileEdt->mapToGlobal(pos)); });
    connect(WildcardsItm, &QAction::triggered, this, [this] {
        FileEdt->setText(QStringLiteral("*.*"));
        FileEdt->setCursorPosition(0);
    });
    FilesPop = new QMenu(this);
    FilesPop->setObjectName(QStringLiteral("FilesPop"));
    OpenItm = FilesPop->addAction(QStringLiteral("Open"));
    OpenItm->setObjectName(QStringLiteral("OpenItm"));
    Show2Itm = FilesPop->addAction(QStringLiteral("Show directory in file manager"));
    Show2Itm->setObjectName(QStringLiteral("Show2Itm"));
    IdentifyItm = FilesPop->addAction(QStringLiteral("Identify file type"));
    IdentifyItm->setObjectName(QStringLiteral("IdentifyItm"));
    FileLvw->setContextMenuPolicy(Qt::CustomContextMenu);
    // Open and Identify need a selected row; Show needs a program to show directories in the
    // program options, which is checked anew each time the menu pops up.
    connect(FileLvw, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const bool any = !FileLvw->selectedItems().isEmpty();
        OpenItm->setEnabled(any);
        IdentifyItm->setEnabled(any);
        Show2Itm->setEnabled(!Parameters.Programm.pShowA.isEmpty());
        FilesPop->popup(FileLvw->viewport()->mapToGlobal(pos));
    });
    connect(OpenItm, &QAction::triggered, this, &TSourceDlg::OpenItmClick);
    connect(Show2Itm, &QAction::triggered, this,
            [this] { ShowDirectoryInFileManager(windowTitle(), FileLvwPath, false); });
    connect(IdentifyItm, &QAction::triggered, this, &TSourceDlg::IdentifyItmClick);

    // The drive and directory panels side by side on the first page, the directory and file
    // panels on the second: the layout skips the hidden one.
    const QSize least(240, 120);
    DrivePnl->setLayout(
        pickerColumn(SelectedDriveLbl, DriveEdt, ReadDriveBtn, VerifyDriveBtn, AvailableDrivesLbl, DriveLst, least));
    DirectoryPnl->setLayout(pickerColumn(SelectedDirectoryLbl, DirectoryEdt, ShowDirectoryBtn, VerifyDirectoryBtn,
                                         AvailableDirectoriesLbl, DirectoryTvw, least));
    FilePnl->setLayout(
        pickerColumn(SelectedFileLbl, FileEdt, ShowFileBtn, VerifyFileBtn, AvailableFilesLbl, FileLvw, least));
    // The three panels share one row. With FilePnl hidden, the first page shows drive and
    // directory; on the second page the directory and file panels show.
    m_pickerRow = sideBySide({DrivePnl, DirectoryPnl, FilePnl}, 12);

    // Any change to one of the three edits enables or disables the buttons that need a non-empty
    // text.
    for (QLineEdit* e : {DriveEdt, DirectoryEdt, FileEdt})
        connect(e, &QLineEdit::textChanged, this, &TSourceDlg::EditChange);
    connect(ReadDriveBtn, &QToolButton::clicked, this, &TSourceDlg::ReadDriveBtnClick);
    connect(VerifyDriveBtn, &QToolButton::clicked, this, &TSourceDlg::VerifyDriveBtnClick);
    connect(ShowDirectoryBtn, &QToolButton::clicked, this, &TSourceDlg::ShowDirectoryBtnClick);
    connect(VerifyDirectoryBtn, &QToolButton::clicked, this, &TSourceDlg::VerifyDirectoryBtnClick);
    connect(ShowFileBtn, &QToolButton::clicked, this, &TSourceDlg::ShowFileBtnClick);
    connect(VerifyFileBtn, &QToolButton::clicked, this, &TSourceDlg::VerifyFileBtnClick);
    connect(DirectoryTvw, &TDirectoryTree::Change, this, [this] {
        if (!m_drive->TreeChangeOff)
            DirectoryTvwChange();
    });
    // m_lvwChangeOff is set while FillListView and ShowFileBtnClick change the view, so that only
    // the user's moves write the file edit.
    connect(FileLvw, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (!m_lvwChangeOff)
            FileLvwChange(item);
    });
    connect(FileLvw->header(), &QHeaderView::sectionClicked, this, &TSourceDlg::FileLvwColumnClick);
    connect(FileLvw, &QTreeWidget::itemDoubleClicked, this, &TSourceDlg::FileLvwDblClick);
    // The filter watches these four for the right click on the file edit and for the Insert key;
    // the list boxes install it in their own builders.
    for (QWidget* w : {static_cast<QWidget*>(DirectoryEdt), static_cast<QWidget*>(DirectoryTvw),
                       static_cast<QWidget*>(FileEdt), static_cast<QWidget*>(FileLvw)})
        w->installEventFilter(this);
}

void TSourceDlg::BuildDirectoryLists()
{
    DirectoriesPnl = new QWidget(this);
    DirectoriesPnl->setObjectName(QStringLiteral("DirectoriesPnl"));
    AddDirectoriesBtn =
        listButton(DirectoriesPnl, "AddDirectoriesBtn", QStringLiteral("&Add"), QStyle::SP_FileDialogNewFolder);
    AddDirectoriesSubsBtn = listButton(DirectoriesPnl, "AddDirectoriesSubsBtn",
                                       QStringLiteral("Add with &subdirectories"), QStyle::SP_DirIcon);
    ToggleSubdirectoriesBtn = listButton(DirectoriesPnl, "ToggleSubdirectoriesBtn",
                                         QStringLiteral("T&oggle subdirectories"), QStyle::SP_BrowserReload);
    RemoveDirectoriesBtn =
        listButton(DirectoriesPnl, "RemoveDirectoriesBtn", QStringLiteral("&Remove"), QStyle::SP_TrashIcon);
    QLabel* searchTitle = boldLabel(DirectoriesPnl, "SearchDirectories1Lbl", QStringLiteral("Search"));
    QLabel* searchLbl = makeLabel(DirectoriesPnl, "SearchDirectories2Lbl", QStringLiteral("Search these directories:"));
    QLabel* excludeTitle = boldLabel(DirectoriesPnl, "ExcludeDirectories1Lbl", QStringLiteral("Exclude"));
    QLabel* excludeLbl = makeLabel(DirectoriesPnl, "ExcludeDirectories2Lbl",
                                   QStringLiteral("Exclude these directories from the search:"));
    SearchDirectoriesImg = arrowImage(DirectoriesPnl, "SearchDirectoriesImg");
    ExcludeDirectoriesImg = arrowImage(DirectoriesPnl, "ExcludeDirectoriesImg");
    // The search list is the first target of the add and remove buttons.
    SearchDirectoriesImg->show();
    // DropList gets the dialog to ask AcceptsDrag and to pass on the drop, and the panel as its
    // parent.
    SearchDirectoriesLst = new DropList(this, DirectoriesPnl);
    SearchDirectoriesLst->setObjectName(QStringLiteral("SearchDirectoriesLst"));
    ExcludeDirectoriesLst = new DropList(this, DirectoriesPnl);
    ExcludeDirectoriesLst->setObjectName(QStringLiteral("ExcludeDirectoriesLst"));
    for (QListWidget* l : {SearchDirectoriesLst, ExcludeDirectoriesLst})
        l->setMinimumSize(240, 80);
    SetLabelFor(searchLbl, SearchDirectoriesLst);
    // The buttons in pairs and the two lists; each stands one above the other on a narrow screen.
    QBoxLayout* firstPair = sideBySide({AddDirectoriesBtn, AddDirectoriesSubsBtn}, 13);
    QBoxLayout* secondPair = sideBySide({ToggleSubdirectoriesBtn, RemoveDirectoriesBtn}, 13);
    QBoxLayout* buttons = sideBySide({firstPair, secondPair}, 13);
    QBoxLayout* lists =
        sideBySide({captionedList(searchTitle, searchLbl, SearchDirectoriesImg, SearchDirectoriesLst),
                    captionedList(excludeTitle, excludeLbl, ExcludeDirectoriesImg, ExcludeDirectoriesLst)},
                   12);
    auto* panel = new QVBoxLayout(DirectoriesPnl);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(5);
    panel->addLayout(buttons);
    panel->addLayout(lists, 1);
    m_narrowRows << buttons << lists;
    m_narrowPairs << firstPair << secondPair;
    SetLabelFor(excludeLbl, ExcludeDirectoriesLst);
    // Both add buttons share one handler, which tells them apart by the sender; only Add with
    // subdirectories appends the *.
    connect(AddDirectoriesBtn, &QPushButton::clicked, this, [this] { AddDirectoriesBtnClick(AddDirectoriesBtn); });
    connect(AddDirectoriesSubsBtn, &QPushButton::clicked, this,
            [this] { AddDirectoriesBtnClick(AddDirectoriesSubsBtn); });
    connect(ToggleSubdirectoriesBtn, &QPushButton::clicked, this, &TSourceDlg::ToggleSubdirectoriesBtnClick);
    connect(RemoveDirectoriesBtn, &QPushButton::clicked, this, &TSourceDlg::RemoveDirectoriesBtnClick);
    for (QListWidget* l : {SearchDirectoriesLst, ExcludeDirectoriesLst}) {
        // A selection change copies the current entry into the directory edit and sets Toggle and
        // Remove; the filter handles the list's focus and the Delete key.
        connect(l, &QListWidget::itemSelectionChanged, this, [this, l] { DirectoriesLstClick(l); });
        l->installEventFilter(this);
    }
}

void TSourceDlg::BuildFileLists()
{
    FilesPnl = new QWidget(this);
    FilesPnl->setObjectName(QStringLiteral("FilesPnl"));
    FilesPnl->hide();
    AddFilesBtn = listButton(FilesPnl, "AddFilesBtn", QStringLiteral("A&dd"), QStyle::SP_FileIcon);
    AddFilesTypeBtn =
        listButton(FilesPnl, "AddFilesTypeBtn", QStringLiteral("Add as &type"), QStyle::SP_FileDialogDetailedView);
    RemoveFilesBtn = listButton(FilesPnl, "RemoveFilesBtn", QStringLiteral("Remo&ve"), QStyle::SP_TrashIcon);
    // One entry per file list: the object names of its four widgets, its two texts, and where the
    // list and arrow pointers are stored.
    struct Column
    {
        const char *title, *description, *image, *list;
        QString titleText, descriptionText;
        QListWidget** box;
        QLabel** img;
    };
    const Column columns[] = {
        {"CompareFiles1Lbl", "CompareFiles2Lbl", "CompareFilesImg", "CompareFilesLst", QStringLiteral("Compare"),
         QStringLiteral("Compare the age of these files:"), &CompareFilesLst, &CompareFilesImg},
        {"EnforceFiles1Lbl", "EnforceFiles2Lbl", "EnforceFilesImg", "EnforceFilesLst", QStringLiteral("Enforce"),
         QStringLiteral("Copy these files forward, regardless of age:"), &EnforceFilesLst, &EnforceFilesImg},
        {"DeleteFiles1Lbl", "DeleteFiles2Lbl", "DeleteFilesImg", "DeleteFilesLst", QStringLiteral("Delete"),
         QStringLiteral("Delete these files:"), &DeleteFilesLst, &DeleteFilesImg},
        {"ExcludeFiles1Lbl", "ExcludeFiles2Lbl", "ExcludeFilesImg", "ExcludeFilesLst", QStringLiteral("Exclude"),
         QStringLiteral("Exclude these files from all 3 previous actions:"), &ExcludeFilesLst, &ExcludeFilesImg},
    };
    QGridLayout* lists[4] = {};
    QList<QLabel*> descriptions;
    int i = 0;
    for (const Column& c : columns) {
        QLabel* title = boldLabel(FilesPnl, c.title, c.titleText);
        QLabel* d = makeLabel(FilesPnl, c.description, c.descriptionText);
        d->setWordWrap(true);
        d->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        *c.img = arrowImage(FilesPnl, c.image);
        auto* box = new DropList(this, FilesPnl);
        box->setObjectName(QLatin1String(c.list));
        // 181 pixels is also the least width from which the descriptions' shared height is
        // measured below.
        box->setMinimumSize(181, 80);
        *c.box = box;
        SetLabelFor(d, box);
        connect(box, &QListWidget::itemSelectionChanged, this, [this, box] { FilesLstClick(box); });
        box->installEventFilter(this);
        lists[i++] = captionedList(title, d, *c.img, box);
        descriptions << d;
    }
    // The descriptions take the room that the longest needs at the lists' least width (two
    // lines at least), so that the lists' tops line up.
    int high = 0;
    for (const QLabel* d : std::as_const(descriptions))
        high = std::max(
            {high, 2 * d->fontMetrics().lineSpacing(), d->heightForWidth(CompareFilesLst->minimumWidth() - 27)});
    for (QLabel* d : std::as_const(descriptions))
        d->setMinimumHeight(high);
    // The buttons centred above the four lists, which stand two by two, then one above the
    // other, on a narrow screen.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch(1);
    for (QPushButton* b : {AddFilesBtn, AddFilesTypeBtn, RemoveFilesBtn})
        buttons->addWidget(b);
    buttons->addStretch(1);
    QBoxLayout* firstPair = sideBySide({lists[0], lists[1]}, 12);
    QBoxLayout* secondPair = sideBySide({lists[2], lists[3]}, 12);
    QBoxLayout* columnsRow = sideBySide({firstPair, secondPair}, 12);
    auto* panel = new QVBoxLayout(FilesPnl);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(5);
    panel->addLayout(buttons);
    panel->addLayout(columnsRow, 1);
    m_narrowRows << columnsRow;
    m_narrowPairs << firstPair << secondPair;
    // The compare list is the first target on the Files page.
    CompareFilesImg->show();
    connect(AddFilesBtn, &QPushButton::clicked, this, [this] { AddFilesBtnClick(AddFilesBtn); });
    connect(AddFilesTypeBtn, &QPushButton::clicked, this, [this] { AddFilesBtnClick(AddFilesTypeBtn); });
    connect(RemoveFilesBtn, &QPushButton::clicked, this, &TSourceDlg::RemoveFilesBtnClick);
}

// Writing back happens in the destructor, after exec has returned; only an accepted dialog changes
// Parameters, and by then CheckSpecs has run. Each list is cleared and refilled in its box's
// order, and IsDirty marks the profile as changed even when nothing differs.
TSourceDlg::~TSourceDlg()
{
    if (result() != QDialog::Accepted)
        return;
    Parameters.SrcDrive = DriveEdt->text();
    const std::pair<QListWidget*, TMyStringList*> lists[] = {{SearchDirectoriesLst, &Parameters.SearchDirectories},
                                                             {ExcludeDirectoriesLst, &Parameters.ExcludeDirectories},
                                                             {CompareFilesLst, &Parameters.CompareFiles},
                                                             {EnforceFilesLst, &Parameters.EnforceFiles},
                                                             {DeleteFilesLst, &Parameters.DeleteFiles},
                                                             {ExcludeFilesLst, &Parameters.ExcludeFiles}};
    for (const auto& [box, list] : lists) {
        list->clear();
        for (int i = 0; i < box->count(); ++i)
            list->add(box->item(i)->text());
    }
    Parameters.IsDirty = true;
}

// Only the first show centres the window and runs FormShow; later shows keep the state the user
// left.
void TSourceDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        CentreOnScreen(this);
        FormShow();
    }
}

void TSourceDlg::FormShow()
{
    // Selecting the resolved drive makes the coupling move the tree and write the edits, which is
    // why the texts are set again below and the tree then selects the typed directory.
    DriveLst->SetSelection(ResolveVariables(Parameters.SrcDrive));
    // The change of drive wrote the picker's drive and the tree's root: the profile's texts
    // come back, unresolved.
    DriveEdt->setText(Parameters.SrcDrive);
    DirectoryEdt->setText(Parameters.SearchDirectories.count() > 0 ? withoutSubs(Parameters.SearchDirectories[0])
                                                                   : QStringLiteral("\\"));
    FileEdt->setText(Parameters.CompareFiles.count() > 0 ? Parameters.CompareFiles[0] : QStringLiteral("*.*"));
    m_drive->SelectTypedDirectory();
}

// SetHorizontalScrollBar is called on all six lists once they are filled; the add, move and remove
// handlers do the same for the one list they change.
void TSourceDlg::FitLists()
{
    for (QListWidget* l : {SearchDirectoriesLst, ExcludeDirectoriesLst, CompareFilesLst, EnforceFilesLst,
                           DeleteFilesLst, ExcludeFilesLst})
        SetHorizontalScrollBar(l);
}

// Page 0 shows the drive and directory panels with the directory lists; page 1 swaps the drive
// panel for the file panel and the directory lists for the file lists. The directory panel shows
// on both pages.
void TSourceDlg::NotebookChange(int page)
{
    const bool files = page == 1;
    DrivePnl->setVisible(!files);
    FilePnl->setVisible(files);
    m_lists->setCurrentWidget(files ? FilesPnl : DirectoriesPnl);
}

// An empty drive disables reading and verifying it, and an empty directory disables showing,
// verifying and both directory adds. An empty file text does the same for the file buttons. The
// buttons that depend on a list's selection are left to the list handlers.
void TSourceDlg::EditChange()
{
    const bool drive = !DriveEdt->text().isEmpty();
    ReadDriveBtn->setEnabled(drive);
    VerifyDriveBtn->setEnabled(drive);
    const bool dir = !DirectoryEdt->text().isEmpty();
    for (QWidget* w : std::initializer_list<QWidget*>{ShowDirectoryBtn, VerifyDirectoryBtn, AddDirectoriesBtn,
                                                      AddDirectoriesSubsBtn})
        w->setEnabled(dir);
    const bool file = !FileEdt->text().isEmpty();
    for (QWidget* w : std::initializer_list<QWidget*>{ShowFileBtn, VerifyFileBtn, AddFilesBtn, AddFilesTypeBtn})
        w->setEnabled(file);
}

// These forwarders keep the dialog's slot names, while the coupling it shares with the destination
// and batch dialogs does the work.
void TSourceDlg::ReadDriveBtnClick()
{
    m_drive->ReadDriveBtnClick();
}

void TSourceDlg::DriveLstChange()
{
    m_drive->DriveLstChange();
}

void TSourceDlg::VerifyDriveBtnClick()
{
    m_drive->VerifyDriveBtnClick();
}

void TSourceDlg::ShowDirectoryBtnClick()
{
    m_drive->ShowDirectoryBtnClick();
}

void TSourceDlg::VerifyDirectoryBtnClick()
{
    // Both the check and the message use the resolved text, so any variable appears expanded in
    // the message.
    const QString resolved = ResolveVariables(DirectoryEdt->text());
    ShowProblem(VerifyDirectory(resolved) ? QStringLiteral("GOODDIRECTORY") : QStringLiteral("BADDIRECTORY"),
                {resolved});
}

// A tree selection made by the user writes the directory edit and reads the file view again for
// the new folder.
void TSourceDlg::DirectoryTvwChange()
{
    DirectoryEdt->setText(DirectoryTvw->GetSelection());
    FillListView(true);
}

bool TSourceDlg::IsDirectoryList(QWidget* w) const
{
    return w == SearchDirectoriesLst || w == ExcludeDirectoriesLst;
}

bool TSourceDlg::IsFileList(QWidget* w) const
{
    return w == CompareFilesLst || w == EnforceFilesLst || w == DeleteFilesLst || w == ExcludeFilesLst;
}

QListWidget* TSourceDlg::ListOf(QWidget* w) const
{
    // Casts only when the widget is one of the six list boxes; for any other widget, or null, the
    // result is null.
    return IsDirectoryList(w) || IsFileList(w) ? static_cast<QListWidget*>(w) : nullptr;
}

// Within Sender's page, only Sender's arrow stays shown, which makes Sender the page's one target.
// A Sender that is no list changes no arrow, though events still run.
void TSourceDlg::SetImage(QWidget* Sender)
{
    if (IsDirectoryList(Sender)) {
        SearchDirectoriesImg->setVisible(Sender == SearchDirectoriesLst);
        ExcludeDirectoriesImg->setVisible(Sender == ExcludeDirectoriesLst);
    } else if (IsFileList(Sender)) {
        CompareFilesImg->setVisible(Sender == CompareFilesLst);
        EnforceFilesImg->setVisible(Sender == EnforceFilesLst);
        DeleteFilesImg->setVisible(Sender == DeleteFilesLst);
        ExcludeFilesImg->setVisible(Sender == ExcludeFilesLst);
    }
    processMessages();
}

// Uses isHidden rather than isVisible, so that the target is also found while its page is not
// shown; the result is null only when neither arrow is set to show.
QListWidget* TSourceDlg::DirectoriesTarget() const
{
    if (!SearchDirectoriesImg->isHidden())
        return SearchDirectoriesLst;
    if (!ExcludeDirectoriesImg->isHidden())
        return ExcludeDirectoriesLst;
    return nullptr;
}

QListWidget* TSourceDlg::FilesTarget() const
{
    const std::pair<QLabel*, QListWidget*> pairs[] = {{CompareFilesImg, CompareFilesLst},
                                                      {EnforceFilesImg, EnforceFilesLst},
                                                      {DeleteFilesImg, DeleteFilesLst},
                                                      {ExcludeFilesImg, ExcludeFilesLst}};
    for (const auto& [img, list] : pairs)
        if (!img->isHidden())
            return list;
    return nullptr;
}

void TSourceDlg::AddDirectoriesBtnClick(QPushButton* Sender)
{
    QListWidget* target = DirectoriesTarget();
    if (!target)
        return;
    QString d = EnhanceDirectory(DirectoryEdt->text());
    if (indexOfText(target, d) < 0 && indexOfText(target, d + u'*') < 0) {
        if (Sender == AddDirectoriesSubsBtn && !d.contains(u'*') && !d.contains(u'?'))
            d += u'*';
        target->clearSelection();
        QListWidgetItem* item = addSorted(target, d);
        item->setSelected(true);
        // Made current without changing the selection that setSelected has just set.
        target->setCurrentItem(item, QItemSelectionModel::Current);
    }
    SetHorizontalScrollBar(target);
}

void TSourceDlg::ToggleSubdirectoriesBtnClick()
{
    QListWidget* target = DirectoriesTarget();
    if (!target)
        return;
    for (QListWidgetItem* item : target->selectedItems()) {
        QString s = item->text();
        if (!s.endsWith(u'*')) {
            if (!s.contains(u'*') && !s.contains(u'?'))
                s += u'*';
        } else if (s.size() >= 2 && (s.at(s.size() - 2) == u'\\' || ContainsVariable(s))) {
            s.chop(1);
        }
        item->setText(s);
    }
    target->setFocus();
    SetHorizontalScrollBar(target);
}

void TSourceDlg::RemoveDirectories(QListWidget* From)
{
    // The selection is copied first, because deleting a QListWidgetItem takes it out of its list
    // while the loop runs. With the selection gone, Toggle and Remove are disabled.
    const QList<QListWidgetItem*> selected = From->selectedItems();
    for (QListWidgetItem* item : selected)
        delete item;
    SetHorizontalScrollBar(From);
    ToggleSubdirectoriesBtn->setEnabled(false);
    RemoveDirectoriesBtn->setEnabled(false);
}

void TSourceDlg::RemoveDirectoriesBtnClick()
{
    if (QListWidget* target = DirectoriesTarget())
        RemoveDirectories(target);
}

void TSourceDlg::DirectoriesLstClick(QListWidget* list)
{
    // Only a current entry that is also selected is copied to the edit, without its trailing *, so
    // removing an entry from the selection leaves the edit alone.
    if (list->count() > 0 && list->currentItem() && list->currentItem()->isSelected())
        DirectoryEdt->setText(withoutSubs(list->currentItem()->text()));
    const bool any = selectedCount(list) > 0;
    ToggleSubdirectoriesBtn->setEnabled(any);
    RemoveDirectoriesBtn->setEnabled(any);
}

void TSourceDlg::MoveDirectories(QListWidget* From, QListWidget* Toh)
{
    for (int i = From->count() - 1; i >= 0; --i) {
        QListWidgetItem* item = From->item(i);
        if (!item->isSelected())
            continue;
        const QString s = item->text();
        const QString base = withoutSubs(s);
        if (indexOfText(Toh, base) < 0 && indexOfText(Toh, base + u'*') < 0)
            addSorted(Toh, s);
        delete item;
    }
    SetHorizontalScrollBar(From);
    ToggleSubdirectoriesBtn->setEnabled(false);
    RemoveDirectoriesBtn->setEnabled(false);
}

// Works like MoveDirectories, but compares whole masks, so *.txt and *.TXT count as present only
// as LocaleCompare decides.
void TSourceDlg::MoveFiles(QListWidget* From, QListWidget* Toh)
{
    for (int i = From->count() - 1; i >= 0; --i) {
        QListWidgetItem* item = From->item(i);
        if (!item->isSelected())
            continue;
        if (indexOfText(Toh, item->text()) < 0)
            addSorted(Toh, item->text());
        delete item;
    }
    SetHorizontalScrollBar(From);
    RemoveFilesBtn->setEnabled(false);
}

void TSourceDlg::RemoveFiles(QListWidget* From)
{
    const QList<QListWidgetItem*> selected = From->selectedItems();
    for (QListWidgetItem* item : selected)
        delete item;
    SetHorizontalScrollBar(From);
    RemoveFilesBtn->setEnabled(false);
}

void TSourceDlg::RemoveFilesBtnClick()
{
    if (QListWidget* target = FilesTarget())
        RemoveFiles(target);
}

void TSourceDlg::FilesLstClick(QListWidget* list)
{
    if (list->count() > 0 && list->currentItem() && list->currentItem()->isSelected())
        FileEdt->setText(list->currentItem()->text());
    RemoveFilesBtn->setEnabled(selectedCount(list) > 0);
}

// When the file view has the focus and a selection, each selected row is added, as its full name
// for Add or as * plus its extension for Add as type; otherwise the file edit's text is used in
// the same way. Masks the target already holds are skipped, so rows a.txt and b.txt added as type
// give a single entry.
void TSourceDlg::AddFilesBtnClick(QPushButton* Sender)
{
    QListWidget* target = FilesTarget();
    if (!target)
        return;
    const bool asType = Sender == AddFilesTypeBtn;
    QList<QListWidgetItem*> added;
    if (focusWidget() == FileLvw && !FileLvw->selectedItems().isEmpty()) {
        for (QTreeWidgetItem* row : FileLvw->selectedItems()) {
            const QString name = EnhanceFile(asType ? QStringLiteral("*") + row->text(1) : row->text(0) + row->text(1));
            if (indexOfText(target, name) < 0)
                added.append(addSorted(target, name));
        }
    } else {
        const QString text = FileEdt->text();
        const QString name = EnhanceFile(asType ? QStringLiteral("*") + ExtractFileExt(text) : text);
        if (indexOfText(target, name) < 0)
            added.append(addSorted(target, name));
    }
    // Only the new entries end up selected; when nothing was new, the previous selection stays.
    if (!added.isEmpty()) {
        target->clearSelection();
        for (QListWidgetItem* item : std::as_const(added))
            item->setSelected(true);
    }
    SetHorizontalScrollBar(target);
}

// With Read, lists the folder named by the drive and directory edits; without it, only sorts the
// FileList already held again. Each name is split into name and lower-case extension and sorted by
// the current column, and the view's change notifications are muted meanwhile.
void TSourceDlg::FillListView(bool Read)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FileLvwPath = ResolveVariables(DriveEdt->text() + DirectoryEdt->text());
    if (Read) {
        FileList.clear();
        // A dead network mount, the folder or one right below it, must not hang the window.
        QStringList passOver;
        if (DirectoryTvw->Model()->MayList(FileLvwPath, passOver))
            FindFilesSimple(FileLvwPath, QStringLiteral("*.*"), FileList, false, &passOver);
    }
    m_lvwChangeOff = true;
    std::vector<cSortItem> items;
    items.reserve(static_cast<size_t>(FileList.count()));
    for (qsizetype i = 0; i < FileList.count(); ++i) {
        const QString n = EnhanceFile(FileList[i]);
        cSortItem item;
        SplitFileExt(n, item.Filen, item.Ext);
        item.Ext = item.Ext.toLower();
        items.push_back(item);
    }
    // Ties on the sorting column are broken by the other column, and that column's direction flag
    // negates the whole result; stable_sort keeps entries that are fully equal in FileList order.
    auto compare = [this](const cSortItem& a, const cSortItem& b) {
        int r = 0;
        if (NameSort) {
            r = LocaleCompare(a.Filen, b.Filen);
            if (r == 0)
                r = LocaleCompare(a.Ext, b.Ext);
            if (NameDescending)
                r = -r;
        } else {
            r = LocaleCompare(a.Ext, b.Ext);
            if (r == 0)
                r = LocaleCompare(a.Filen, b.Filen);
            if (TypeDescending)
                r = -r;
        }
        return r < 0;
    };
    std::stable_sort(items.begin(), items.end(), compare);
    FileLvw->clear();
    // Filled from the last sorted item: the first view of a folder is in ascending order.
    QList<QTreeWidgetItem*> rows;
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        rows.append(new QTreeWidgetItem(QStringList{it->Filen, it->Ext}));
    FileLvw->addTopLevelItems(rows);
    m_lvwChangeOff = false;
    QApplication::restoreOverrideCursor();
}

// A click on the column that already sorts reverses it; a click on the other column switches to
// that column with the direction it last had. The held list is then sorted again without reading
// the disk.
void TSourceDlg::FileLvwColumnClick(int Column)
{
    if (Column == 0 && NameSort)
        NameDescending = !NameDescending;
    if (Column == 1 && !NameSort)
        TypeDescending = !TypeDescending;
    NameSort = Column == 0;
    FillListView(false);
}

void TSourceDlg::FileLvwChange(QTreeWidgetItem* item)
{
    // The edit gets the two column texts joined, the same full name that AddFilesBtnClick builds
    // for plain Add.
    if (item)
        FileEdt->setText(item->text(0) + item->text(1));
}

// Normalises the typed mask, then selects and scrolls to the first row whose name and extension
// match the resolved text under MySameText. When no row matches, the view is left with no
// selection.
void TSourceDlg::ShowFileBtnClick()
{
    const QString typed = FileEdt->text();
    const QString enhanced = EnhanceFile(typed);
    if (enhanced != typed)
        FileEdt->setText(enhanced);
    processMessages();
    const QString r = ResolveVariables(FileEdt->text());
    if (r.isEmpty())
        return;
    m_lvwChangeOff = true;
    FileLvw->clearSelection();
    QString filen;
    QString ext;
    SplitFileExt(r, filen, ext);
    for (int i = 0; i < FileLvw->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = FileLvw->topLevelItem(i);
        if (MySameText(row->text(0), filen) && MySameText(row->text(1), ext)) {
            FileLvw->setCurrentItem(row);
            row->setSelected(true);
            FileLvw->scrollToItem(row);
            const QString name = row->text(0) + row->text(1);
            // The edit takes the row's spelling only when it holds no variable and differs from
            // that spelling while MySameText counts the two the same.
            if (!ContainsVariable(FileEdt->text()) && FileEdt->text() != name && MySameText(FileEdt->text(), name))
                FileEdt->setText(name);
            break;
        }
    }
    m_lvwChangeOff = false;
}

void TSourceDlg::VerifyFileBtnClick()
{
    // As with directories, the check and the message both use the resolved text.
    const QString resolved = ResolveVariables(FileEdt->text());
    ShowProblem(VerifyFileNameWithWildcards(resolved) ? QStringLiteral("GOODFILEWITHWILDCARDS")
                                                      : QStringLiteral("BADFILEWITHWILDCARDS"),
                {resolved});
}

void TSourceDlg::FileLvwDblClick()
{
    if (QTreeWidgetItem* row = FileLvw->currentItem()) {
        // The row is opened from FileLvwPath, the folder the view was last read from, not from the
        // current edits.
        QString file = FileLvwPath + row->text(0) + row->text(1);
        // A name held with the extension "." has none on disk.
        if (file.endsWith(u'.'))
            file.chop(1);
        MyShellExecute(windowTitle(), file, true, QString());
    }
}

void TSourceDlg::OpenItmClick()
{
    const QList<QTreeWidgetItem*> rows = FileLvw->selectedItems();
    // Walks the selection from its end, opening one file per selected row.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        QString file = FileLvwPath + (*it)->text(0) + (*it)->text(1);
        if (file.endsWith(u'.'))
            file.chop(1);
        MyShellExecute(windowTitle(), file, true, QString());
    }
}

// Makes one candidate per distinct extension, from the first row met walking the selection
// backwards, and shows the file type dialog for each in extension order. Each row appends
// FileLvwPath to SrcDirectories, and a candidate takes the index of the last entry, so every index
// names this folder. The saved drive and directories are put back at the end.
void TSourceDlg::IdentifyItmClick()
{
    // The file type dialog reads the run's fields: they describe this folder for the moment.
    const QString oldDrive = Parameters.SrcDrive0;
    const TMyStringList oldDirectories = Parameters.SrcDirectories;
    Parameters.SrcDrive0.clear();
    Parameters.SrcDirectories = TMyStringList(false, TMyStringList::dupAccept);
    std::map<QString, std::unique_ptr<cCandidate>, bool (*)(const QString&, const QString&)> byExt(
        [](const QString& a, const QString& b) { return LocaleCompare(a, b) < 0; });
    const QList<QTreeWidgetItem*> rows = FileLvw->selectedItems();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        Parameters.SrcDirectories.add(FileLvwPath);
        cFileInfo src;
        src.LastWriteTime = quint64(1) << 32;
        const QString ext = (*it)->text(1);
        if (byExt.find(ext) == byExt.end())
            byExt.emplace(ext, std::make_unique<cCandidate>(static_cast<qint32>(Parameters.SrcDirectories.count() - 1),
                                                            (*it)->text(0), ext, src, cFileInfo(), 0));
    }
    for (auto& [ext, pair] : byExt) {
        try {
            TShowLinkDlg dlg(this);
            dlg.pc = pair.get();
            dlg.InfoOnly = true;
            ExecDialog(dlg);
        } catch (const std::exception& e) {
            MakeMessage(e, QStringLiteral("SHOWLINK"));
        }
        processMessages();
    }
    // Reached after every dialog, including any that threw, because the catch sits inside the
    // loop.
    Parameters.SrcDrive0 = oldDrive;
    Parameters.SrcDirectories = oldDirectories;
}

// A directory list accepts a drag from the tree, or from the other directory list when that list
// has a selection; a file list accepts one from the file view, or from another file list with a
// selection. A list never accepts its own drag, so a drop within a list does nothing.
bool TSourceDlg::AcceptsDrag(QListWidget* target, QWidget* source) const
{
    QWidget* from = source;
    // A drag from a view starts in its viewport.
    if (from && from->parentWidget() &&
        (from->parentWidget() == DirectoryTvw || from->parentWidget() == FileLvw || ListOf(from->parentWidget())))
        from = from->parentWidget();
    if (IsDirectoryList(target)) {
        if (from == DirectoryTvw)
            return true;
        if (IsDirectoryList(from) && from != target)
            return selectedCount(static_cast<QListWidget*>(from)) > 0;
        return false;
    }
    if (IsFileList(target)) {
        if (from == FileLvw)
            return true;
        if (IsFileList(from) && from != target)
            return selectedCount(static_cast<QListWidget*>(from)) > 0;
    }
    return false;
}

void TSourceDlg::DirectoriesLstDragDrop(QListWidget* target, QWidget* source, bool shift)
{
    // The target's arrow is shown first, because AddDirectoriesBtnClick adds to the list whose
    // arrow shows; a drop from the tree adds with subdirectories unless Shift is held.
    SetImage(target);
    if (source == DirectoryTvw || source->parentWidget() == DirectoryTvw)
        AddDirectoriesBtnClick(shift ? AddDirectoriesBtn : AddDirectoriesSubsBtn);
    else if (QListWidget* from = ListOf(source))
        MoveDirectories(from, target);
    target->setFocus();
    RemoveDirectoriesBtn->setEnabled(selectedCount(target) > 0);
}

void TSourceDlg::FilesLstDragDrop(QListWidget* target, QWidget* source, bool shift)
{
    SetImage(target);
    if (source == FileLvw || source->parentWidget() == FileLvw) {
        // The file view takes the focus first, because AddFilesBtnClick uses the view's selection
        // only while the view has the focus; without Shift the rows are added as types.
        FileLvw->setFocus();
        AddFilesBtnClick(shift ? AddFilesBtn : AddFilesTypeBtn);
    } else if (QListWidget* from = ListOf(source)) {
        MoveFiles(from, target);
    }
    target->setFocus();
    RemoveFilesBtn->setEnabled(selectedCount(target) > 0);
}

QListWidget* TSourceDlg::RemovedByDrop(const QDropEvent* event) const
{
    // Entries dragged out of a list onto the form's background are removed; a drag that a
    // control refused reaches the form too, and is refused here as well.
    QListWidget* from = ListOf(qobject_cast<QWidget*>(DragSourceOf(event)));
    if (from && selectedCount(from) > 0 && OnFreeBackground(this, event->position().toPoint()))
        return from;
    return nullptr;
}

void TSourceDlg::dragEnterEvent(QDragEnterEvent* event)
{
    dragMoveEvent(event);
}

void TSourceDlg::dragMoveEvent(QDragMoveEvent* event)
{
    if (RemovedByDrop(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TSourceDlg::dropEvent(QDropEvent* event)
{
    // The same test as during the drag, so a drop goes through only where dragMoveEvent accepted
    // it.
    QListWidget* from = RemovedByDrop(event);
    if (!from) {
        event->ignore();
        return;
    }
    // As in DropList, the drop is reported as a copy so that the list does not delete rows itself;
    // RemoveDirectories or RemoveFiles does that, and SetImage then marks the list the entries
    // came from.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (IsDirectoryList(from))
        RemoveDirectories(from);
    else
        RemoveFiles(from);
    SetImage(from);
}

bool TSourceDlg::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    // A right click on the file edit puts the caret at its end first, as on the other edits.
    if (event->type() == QEvent::MouseButtonPress && w == FileEdt &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        FileEdt->setFocus(Qt::MouseFocusReason);
        FileEdt->setCursorPosition(static_cast<int>(FileEdt->text().size()));
    }
    // Focusing a list makes it the target and sets its buttons from its own selection, so tabbing
    // into a list acts like clicking it.
    if (event->type() == QEvent::FocusIn) {
        if (IsDirectoryList(w)) {
            const bool any = selectedCount(static_cast<QListWidget*>(w)) > 0;
            ToggleSubdirectoriesBtn->setEnabled(any);
            RemoveDirectoriesBtn->setEnabled(any);
            SetImage(w);
        } else if (IsFileList(w)) {
            RemoveFilesBtn->setEnabled(selectedCount(static_cast<QListWidget*>(w)) > 0);
            SetImage(w);
        }
    } else if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Delete and Insert on the keypad count as plain keys.
        const bool plain = key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier;
        const bool shift = key->modifiers() == Qt::ShiftModifier;
        if (key->key() == Qt::Key_Delete && plain) {
            if (IsDirectoryList(w) && RemoveDirectoriesBtn->isEnabled()) {
                RemoveDirectories(static_cast<QListWidget*>(w));
                return true;
            }
            if (IsFileList(w) && RemoveFilesBtn->isEnabled()) {
                RemoveFiles(static_cast<QListWidget*>(w));
                return true;
            }
        }
        // Insert adds in the same way as a drag: plain Insert adds with subdirectories or as a
        // type, and Shift+Insert on the tree or the file view adds the plain way. Each case needs
        // its button enabled, so an empty edit adds nothing.
        if (key->key() == Qt::Key_Insert) {
            if ((w == DirectoryEdt || w == DirectoryTvw) && plain && AddDirectoriesSubsBtn->isEnabled()) {
                AddDirectoriesBtnClick(AddDirectoriesSubsBtn);
                return true;
            }
            if (w == DirectoryTvw && shift && AddDirectoriesBtn->isEnabled()) {
                AddDirectoriesBtnClick(AddDirectoriesBtn);
                return true;
            }
            if ((w == FileEdt || w == FileLvw) && plain && AddFilesTypeBtn->isEnabled()) {
                AddFilesBtnClick(AddFilesTypeBtn);
                return true;
            }
            if (w == FileLvw && shift && AddFilesBtn->isEnabled()) {
                AddFilesBtnClick(AddFilesBtn);
                return true;
            }
        }
    }
    // Events not handled above, including the right click and focus events, go on to QDialog.
    return QDialog::eventFilter(watched, event);
}

void TSourceDlg::keyPressEvent(QKeyEvent* event)
{
    // Unlike the program options dialog, F1 opens the help whatever modifiers are held.
    if (event->key() == Qt::Key_F1) {
        ShowHelp(MyHelpContext);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TSourceDlg::accept()
{
    // OK comes here; when CheckSpecs refuses, the dialog stays open.
    if (CheckSpecs())
        QDialog::accept();
}

// Checks and completes the input in five steps, any of which may switch the page and ask a
// question. Returning false keeps the dialog open, with the focus or the question where the
// problem is.
bool TSourceDlg::CheckSpecs()
{
    // 1. The drive.
    DriveEdt->setStyleSheet(QString());
    const QString d = EnhanceDrive(DriveEdt->text());
    if (d != DriveEdt->text())
        DriveEdt->setText(d);
    // A drive that holds a variable passes without being checked.
    if (!ContainsVariable(d) && !VerifyDrive(d)) {
        Notebook->setCurrentIndex(0);
        processMessages();
        DriveEdt->setStyleSheet(QStringLiteral("QLineEdit { background-color: #ff0000; }"));
        DriveEdt->setFocus();
        ShowProblem(QStringLiteral("MISSINGSPECS"));
        return false;
    }
    // 2. The directories to search.
    if (SearchDirectoriesLst->count() == 0) {
        Notebook->setCurrentIndex(0);
        processMessages();
        // A typed directory ending in \* only marks subdirectories and loses the *; any other
        // wildcard makes it wild, which disables Yes. For example, \Src\* becomes \Src\, while
        // \A\*\B\* is wild because its first \* is not at the end.
        QString dir = DirectoryEdt->text();
        bool wild = false;
        if (dir.contains(u'*') || dir.contains(u'?')) {
            const qsizetype firstSubs = dir.indexOf(QLatin1StringView("\\*"));
            if (firstSubs >= 0 && firstSubs == dir.size() - 2)
                dir.chop(1);
            else
                wild = true;
        }
        dir = EnhanceDirectory(dir);
        TEmptyDirectoriesDlg question(this);
        SetFittedCaption(question.DirectoryLbl, dir);
        question.YesBtn->setEnabled(!wild);
        const int answer = ExecDialog(question);
        // Yes adds the directory as typed; All adds it with subdirectories, or as it stands when
        // it is wild. Any other answer stops the check.
        if (answer == mrYes)
            addSorted(SearchDirectoriesLst, dir);
        else if (answer == mrAll)
            addSorted(SearchDirectoriesLst, wild ? dir : dir + u'*');
        processMessages();
        if (answer != mrYes && answer != mrAll)
            return false;
    }
    // 3. The first search directory is shown.
    if (SearchDirectoriesLst->count() > 0) {
        const QString first = SearchDirectoriesLst->item(0)->text();
        // The tree and the edit show the first search directory, without the dialog's reaction to
        // the tree's change.
        m_drive->TreeChangeOff = true;
        DirectoryTvw->SetSelection(ResolveVariables(first));
        m_drive->TreeChangeOff = false;
        DirectoryEdt->setText(EnhanceDirectory(first));
    }
    // 4. The masks that do something.
    if (CompareFilesLst->count() + EnforceFilesLst->count() + DeleteFilesLst->count() == 0) {
        Notebook->setCurrentIndex(1);
        processMessages();
        TEmptyFilesDlg question(this);
        const int answer = ExecDialog(question);
        // Only Yes adds *.* to the compare list and lets the check go on; any other answer keeps
        // the dialog open.
        if (answer == mrYes)
            addSorted(CompareFilesLst, QStringLiteral("*.*"));
        processMessages();
        if (answer != mrYes)
            return false;
    }
    // 5. The first compare mask is shown.
    if (CompareFilesLst->count() > 0)
        FileEdt->setText(CompareFilesLst->item(0)->text());
    return true;
}

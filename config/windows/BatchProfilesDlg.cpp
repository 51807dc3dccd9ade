/*
 * Edits the ordered profile entries of a batch file, each a drive, directory, profile and continue
 * mode, and writes them back to Parameters.Batch only after OK. Each entry is a row of the entry
 * list whose four fields sit under custom item data roles; EntryDelegate paints those roles and
 * Item reads them back. The edits and pickers at the top feed FromEdits, which Add and drops from
 * the profile list view use to build new rows, and selecting a row copies its fields back into the
 * edits. FillListView reloads the profile list view from the folder the drive and directory edits
 * name, whenever the directory tree or the drive coupling reports a new folder. Dragging rows
 * within the entry list reorders them, dragging profiles onto it inserts them, and dragging rows
 * onto the window's free surface removes them.
 */
#include "config/windows/BatchProfilesDlg.h"
#include "config/windows/DragSource.h"

#include "config/windows/DirectoryTree.h"
#include "config/windows/DriveList.h"
#include "config/windows/FormPlacement.h"
#include "config/windows/PickerSetup.h"
#include "foundation/FileServices.h"
#include "foundation/InterfaceHelpers.h"
#include "foundation/Parameters.h"
#include "foundation/PathServices.h"
#include "foundation/Problems.h"
#include "foundation/SystemIntegration.h"
#include "foundation/UserInterface.h"
#include "foundation/Variables.h"
#include "foundation/windows/Help.h"
#include "foundation/windows/HintDisplay.h"
#include "foundation/windows/LabelFor.h"
#include "foundation/windows/VariableMenu.h"
#include "foundation/windows/WindowPlacement.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>

namespace {

// Item data roles for an entry row. They start above Qt::UserRole, so they never clash with the
// roles QListWidget itself uses. Item, the delegate and nameRow all read the entry from these
// roles.
enum Role
{
    DriveRole = Qt::UserRole + 1,
    DirectoryRole,
    ProfileRole,
    ModeRole
};

// Lets pending events run before the caller reads the edits again.
void processMessages()
{
    UserInterface::instance().processEvents();
}

// Bold is set on a copy of the label's font, so the label keeps its family and size.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, bool bold)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

// Buttons start disabled; EditChange and ProfilesLstClick enable them. The width is at least w:
// with w = 130 and a caption hint of 150 the minimum width is 150.
QPushButton* flatButton(QWidget* parent, const char* name, const QString& caption, QStyle::StandardPixmap icon, int w)
{
    auto* b = new QPushButton(parent->style()->standardIcon(icon), caption, parent);
    b->setObjectName(QLatin1String(name));
    // At least as wide as its caption needs (a large font).
    b->setMinimumSize(qMax(w, b->sizeHint().width()), 39);
    b->setFlat(true);
    b->setEnabled(false);
    b->setAutoDefault(false);
    // A click leaves the focus where it is: Add takes the selection of the list view when that
    // is the active control. Tab still reaches the button.
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

// What an entry shows, for a screen reader: drive, directory and profile, then the continue
// mode.
void nameRow(QListWidgetItem* row)
{
    // Must be called again whenever a role changes, as ToggleBtnClick does, or the accessible text
    // no longer matches the painted one. The three places are joined without separators, exactly
    // as stored.
    row->setData(Qt::AccessibleTextRole, row->data(DriveRole).toString() + row->data(DirectoryRole).toString() +
                                             row->data(ProfileRole).toString() + QStringLiteral(", ") +
                                             GetContinueText(row->data(ModeRole).toInt()));
}

// Draws an entry: drive and directory, the profile in bold, and below them the continue mode
// in its colour.
class EntryDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The place is drawn top left in the regular font, and the profile in bold starts where the
    // measured width of the place ends. The mode sits on the bottom line. A selected row draws
    // everything in the highlighted text colour.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& pal = option.palette;
        painter->save();
        painter->fillRect(option.rect, selected ? pal.highlight() : pal.base());
        const QColor text = selected ? pal.highlightedText().color() : pal.text().color();
        painter->setPen(text);
        QFont regular = option.font;
        QFont bold = regular;
        bold.setBold(true);
        const QString place = index.data(DriveRole).toString() + index.data(DirectoryRole).toString();
        const QRect r = option.rect;
        painter->setFont(regular);
        painter->drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, place);
        // The bold profile is offset by the advance of the regular text, so the two parts read as
        // one line.
        const int w = QFontMetrics(regular).horizontalAdvance(place);
        painter->setFont(bold);
        painter->drawText(r.adjusted(w, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          index.data(ProfileRole).toString());
        // One colour per continue mode 0 to 2. Any other value falls back to the first, so a mode
        // of 5 is drawn olive rather than indexing past the array.
        static const QColor colours[] = {QColor(0x80, 0x80, 0x00), QColor(0x00, 0x80, 0x00), QColor(0x80, 0x00, 0x00)};
        const int mode = index.data(ModeRole).toInt();
        QColor colour = colours[mode >= 0 && mode <= 2 ? mode : 0];
        // On a dark list the dark olive, green and maroon would not read: lighter shades of them.
        if (pal.base().color().lightness() < 128)
            colour = colour.lighter(250);
        painter->setFont(regular);
        painter->setPen(selected ? text : colour);
        // The 5 pixel offset and the two leading spaces indent the mode under the place.
        painter->drawText(r.adjusted(5, 0, 0, 0), Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine,
                          QStringLiteral("  ") + GetContinueText(mode));
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // At least 27 pixels, or two text lines plus one. With a font height of 16 that gives 33.
        // Because the list uses uniform item sizes, this height holds for every row.
        s.setHeight(std::max(27, 2 * QFontMetrics(option.font).height() + 1));
        return s;
    }
};

// The entry list: drops of its own rows move them, drops of the profile list view add entries.
class EntryList : public QListWidget
{
public:
    // Drag and drop is on with Move as the default action, but dropEvent handles every drop itself
    // through the dialog.
    EntryList(TBatchProfilesDlg* dlg, QWidget* parent) : QListWidget(parent), m_dlg(dlg)
    {
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setDragEnabled(true);
        setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DragDrop);
        setDefaultDropAction(Qt::MoveAction);
        setItemDelegate(new EntryDelegate(this));
        setUniformItemSizes(true);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override { judge(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { judge(event); }
    // The base class is not called, so QListWidget never moves or inserts rows on its own.
    // DropRows or DropProfiles rearranges the rows instead.
    void dropEvent(QDropEvent* event) override
    {
        QWidget* from = source(event);
        if (!from) {
            event->ignore();
            return;
        }
        // Drops outside the viewport's rectangle, for example on a scroll bar or the frame, are
        // refused.
        const QPoint pos = event->position().toPoint();
        if (!viewport()->rect().contains(pos)) {
            event->ignore();
            return;
        }
        const QModelIndex at = indexAt(pos);
        // p is the row under the cursor, or the row count when the drop lands below the last row;
        // for three rows that is 3.
        const int p = at.isValid() ? at.row() : count();
        // Reporting Copy rather than Move stops the dragging view from deleting its dragged rows
        // once the drag ends, which Qt does for an accepted move. Without it, the rows just
        // rearranged or the profiles just copied would be removed again.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        if (from == this)
            m_dlg->DropRows(p);
        else
            m_dlg->DropProfiles(p);
    }

private:
    // Maps a drag to the list it came from. A source whose parent is one of the two lists counts
    // as that list. Anything else gives null, and the drag is refused.
    QWidget* source(QDropEvent* event) const
    {
        auto* s = qobject_cast<QWidget*>(DragSourceOf(event));
        if (s && s->parentWidget() && (s->parentWidget() == this || s->parentWidget() == m_dlg->ProfileLvw))
            s = s->parentWidget();
        return s == this || s == m_dlg->ProfileLvw ? s : nullptr;
    }
    // Called for both enter and move, so the cursor shows a refusal over the list for any foreign
    // drag.
    void judge(QDragMoveEvent* event)
    {
        if (source(event))
            event->acceptProposedAction();
        else
            event->ignore();
    }

    // Used to reach DropRows, DropProfiles and ProfileLvw; the dialog owns this list, so it
    // outlives it.
    TBatchProfilesDlg* m_dlg;
};

} // namespace

TBatchProfilesDlg::TBatchProfilesDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    // The widgets must exist before the window size is fixed.
    FormCreate();
    FixWindowSize(this);
}

void TBatchProfilesDlg::FormCreate()
{
    setObjectName(QStringLiteral("BatchProfilesDlg"));
    MyHelpContext = QStringLiteral("BatchProfiles");
    setWindowTitle(QStringLiteral("Profiles - ") + ApplicationTitle());
    setAcceptDrops(true);

    SelectedDriveLbl = makeLabel(this, "SelectedDriveLbl", QStringLiteral("Selected drive:"), true);
    SelectedDirectoryLbl = makeLabel(this, "SelectedDirectoryLbl", QStringLiteral("Selected directory:"), true);
    SelectedProfileLbl = makeLabel(this, "SelectedProfileLbl", QStringLiteral("Selected profile:"), true);
    // The three edits share one setup. The event filter gives them the right-click and Insert
    // handling in eventFilter, and textChanged keeps the button states in step with their text
    // through EditChange.
    QLineEdit** edits[] = {&DriveEdt, &DirectoryEdt, &ProfileEdt};
    const char* editNames[] = {"DriveEdt", "DirectoryEdt", "ProfileEdt"};
    for (int i = 0; i < 3; ++i) {
        *edits[i] = new QLineEdit(this);
        (*edits[i])->setObjectName(QLatin1String(editNames[i]));
        (*edits[i])->setToolTip(QStringLiteral("Right-click for commands"));
        (*edits[i])->installEventFilter(this);
        connect(*edits[i], &QLineEdit::textChanged, this, &TBatchProfilesDlg::EditChange);
    }
    InstallVariableMenu(DriveEdt, VariableField::Drive);
    InstallVariableMenu(DirectoryEdt, VariableField::Directory);
    InstallVariableMenu(ProfileEdt, VariableField::BatchProfileName);
    ReadDriveBtn =
        glyphButton(this, "ReadDriveBtn", QStyle::SP_BrowserReload, QStringLiteral("Read directories from drive"));
    VerifyDriveBtn =
        glyphButton(this, "VerifyDriveBtn", QStyle::SP_DialogApplyButton, QStringLiteral("Verify drive name"));
    ShowDirectoryBtn = glyphButton(this, "ShowDirectoryBtn", QStyle::SP_FileDialogContentsView,
                                   QStringLiteral("Show directory in tree"));
    VerifyDirectoryBtn =
        glyphButton(this, "VerifyDirectoryBtn", QStyle::SP_DialogApplyButton, QStringLiteral("Verify directory name"));
    ShowProfileBtn =
        glyphButton(this, "ShowProfileBtn", QStyle::SP_FileDialogContentsView, QStringLiteral("Show profile in list"));
    VerifyProfileBtn =
        glyphButton(this, "VerifyProfileBtn", QStyle::SP_DialogApplyButton, QStringLiteral("Verify profile name"));

    AvailableDrivesLbl = makeLabel(this, "AvailableDrivesLbl", QStringLiteral("Available drives:"), false);
    AvailableDirectoriesLbl =
        makeLabel(this, "AvailableDirectoriesLbl", QStringLiteral("Available directories:"), false);
    AvailableProfilesLbl = makeLabel(this, "AvailableProfilesLbl", QStringLiteral("Available profiles:"), false);
    DriveLst = new TDriveList(this);
    DirectoryTvw = new TDirectoryTree(this);
    // The coupling receives the drive edit and list, the read button, the directory edit and the
    // tree, and drive and directory handling is forwarded to it. Its DirectoryShown callback
    // reloads the profile list view.
    m_drive = std::make_unique<TDriveTreeCoupling>(DriveEdt, DriveLst, ReadDriveBtn, DirectoryEdt, DirectoryTvw);
    m_drive->DirectoryShown = [this] { FillListView(); };
    DirectoryTvw->setObjectName(QStringLiteral("DirectoryTvw"));
    DirectoryTvw->setIndentation(21);
    // Drag only: its selected profiles are inserted when they are dropped on the entry list, which
    // checks for this widget as the source.
    ProfileLvw = new QListWidget(this);
    ProfileLvw->setObjectName(QStringLiteral("ProfileLvw"));
    ProfileLvw->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ProfileLvw->setDragEnabled(true);
    ProfileLvw->setDragDropMode(QAbstractItemView::DragOnly);
    ProfileLvw->setToolTip(QStringLiteral("Double-click to open a profile"));
    ProfileLvw->installEventFilter(this);
    SetLabelFor(SelectedDriveLbl, DriveEdt);
    SetLabelFor(SelectedDirectoryLbl, DirectoryEdt);
    SetLabelFor(SelectedProfileLbl, ProfileEdt);
    SetLabelFor(AvailableDrivesLbl, DriveLst);
    SetLabelFor(AvailableDirectoriesLbl, DirectoryTvw);
    SetLabelFor(AvailableProfilesLbl, ProfileLvw);

    AddBtn = flatButton(this, "AddBtn", QStringLiteral("&Add"), QStyle::SP_FileDialogNewFolder, 130);
    OpenBtn = flatButton(this, "OpenBtn", QStringLiteral("&Open"), QStyle::SP_DialogOpenButton, 130);
    ToggleBtn = flatButton(this, "ToggleBtn", QStringLiteral("&Toggle condition"), QStyle::SP_BrowserReload, 170);
    RemoveBtn = flatButton(this, "RemoveBtn", QStringLiteral("&Remove"), QStyle::SP_TrashIcon, 130);
    UpBtn = flatButton(this, "UpBtn", QString(), QStyle::SP_ArrowUp, 44);
    UpBtn->setToolTip(QStringLiteral("Move up"));
    UpBtn->setAccessibleName(UpBtn->toolTip());
    DownBtn = flatButton(this, "DownBtn", QString(), QStyle::SP_ArrowDown, 44);
    DownBtn->setToolTip(QStringLiteral("Move down"));
    DownBtn->setAccessibleName(DownBtn->toolTip());
    ProfilesLbl = makeLabel(this, "ProfilesLbl", QStringLiteral("Profiles in this batch file:"), true);
    // The list gets the dialog so that its drop handling can call back and compare against
    // ProfileLvw.
    ProfilesLst = new EntryList(this, this);
    ProfilesLst->setObjectName(QStringLiteral("ProfilesLst"));
    SetLabelFor(ProfilesLbl, ProfilesLst);
    ProfilesLst->setMinimumSize(240, 80);
    ProfilesLst->setToolTip(QStringLiteral("Double-click to open a profile"));
    ProfilesLst->installEventFilter(this);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setAutoDefault(false);
    HelpBtn = new QPushButton(QStringLiteral("Help"), this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    HelpBtn->setAutoDefault(false);
    // The drive, directory and profile columns side by side, the commands, the entries and the
    // buttons below them. On a narrow screen the command groups, the columns, and then the pairs
    // of commands stand one above the other, so that the window scrolls up and down at most.
    const QSize least(180, 100);
    // Each column has an edit, two buttons, a label and a list at least 180 by 100, with 20 pixels
    // between the columns.
    QBoxLayout* columns = sideBySide(
        {pickerColumn(SelectedDriveLbl, DriveEdt, ReadDriveBtn, VerifyDriveBtn, AvailableDrivesLbl, DriveLst, least),
         pickerColumn(SelectedDirectoryLbl, DirectoryEdt, ShowDirectoryBtn, VerifyDirectoryBtn, AvailableDirectoriesLbl,
                      DirectoryTvw, least),
         pickerColumn(SelectedProfileLbl, ProfileEdt, ShowProfileBtn, VerifyProfileBtn, AvailableProfilesLbl,
                      ProfileLvw, least)},
        20);
    // Puts widgets in a row with 4 pixels of spacing. The row is returned so that StackRowsToFit
    // can turn it upright.
    const auto group = [](std::initializer_list<QWidget*> widgets) {
        auto* row = new QBoxLayout(QBoxLayout::LeftToRight);
        row->setSpacing(4);
        for (QWidget* w : widgets)
            row->addWidget(w);
        return row;
    };
    QBoxLayout* firstPair = group({AddBtn, OpenBtn});
    QBoxLayout* secondPair = group({ToggleBtn, RemoveBtn});
    auto* actions = new QBoxLayout(QBoxLayout::LeftToRight);
    actions->setSpacing(4);
    actions->addLayout(firstPair);
    actions->addLayout(secondPair);
    actions->addStretch(1);
    auto* commands = new QBoxLayout(QBoxLayout::LeftToRight);
    commands->addLayout(actions, 1);
    QBoxLayout* moves = group({UpBtn, DownBtn});
    moves->insertStretch(0, 1); // at the right, under the actions too
    commands->addLayout(moves);
    QHBoxLayout* buttons = centredButtons({OKBtn, CancelBtn, HelpBtn}, 92);
    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(16, 8, 16, 10);
    form->setSpacing(6);
    form->addLayout(columns, 1);
    form->addLayout(commands);
    form->addSpacing(4);
    form->addWidget(ProfilesLbl);
    form->addWidget(ProfilesLst, 1);
    form->addLayout(buttons);
    // The layouts are stacked in the order given, following the comment above.
    StackRowsToFit(this, {commands, actions, columns, firstPair, secondPair});
    // The window is never smaller than 792 by 573, and larger only if its contents need it.
    setFixedSize(minimumSizeHint().expandedTo(QSize(792, 573)));

    connect(OKBtn, &QPushButton::clicked, this, &TBatchProfilesDlg::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &TBatchProfilesDlg::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { ShowHelp(MyHelpContext); });

    connect(AddBtn, &QPushButton::clicked, this, &TBatchProfilesDlg::AddBtnClick);
    connect(OpenBtn, &QPushButton::clicked, this, &TBatchProfilesDlg::OpenBtnClick);
    connect(ToggleBtn, &QPushButton::clicked, this, &TBatchProfilesDlg::ToggleBtnClick);
    connect(RemoveBtn, &QPushButton::clicked, this, &TBatchProfilesDlg::RemoveBtnClick);
    connect(UpBtn, &QPushButton::clicked, this, &TBatchProfilesDlg::UpBtnClick);
    connect(DownBtn, &QPushButton::clicked, this, &TBatchProfilesDlg::DownBtnClick);
    connect(ReadDriveBtn, &QToolButton::clicked, this, &TBatchProfilesDlg::ReadDriveBtnClick);
    connect(VerifyDriveBtn, &QToolButton::clicked, this, &TBatchProfilesDlg::VerifyDriveBtnClick);
    connect(ShowDirectoryBtn, &QToolButton::clicked, this, &TBatchProfilesDlg::ShowDirectoryBtnClick);
    connect(VerifyDirectoryBtn, &QToolButton::clicked, this, &TBatchProfilesDlg::VerifyDirectoryBtnClick);
    connect(ShowProfileBtn, &QToolButton::clicked, this, &TBatchProfilesDlg::ShowProfileBtnClick);
    connect(VerifyProfileBtn, &QToolButton::clicked, this, &TBatchProfilesDlg::VerifyProfileBtnClick);
    // Tab reads the top row across, each edit followed by its buttons, then the lists below.
    QWidget* const topRow[] = {DriveEdt,           ReadDriveBtn, VerifyDriveBtn, DirectoryEdt,     ShowDirectoryBtn,
                               VerifyDirectoryBtn, ProfileEdt,   ShowProfileBtn, VerifyProfileBtn, DriveLst};
    // Each widget is chained after the previous one, starting from the second, so the order ends
    // at the drive list.
    for (size_t i = 1; i < std::size(topRow); ++i)
        setTabOrder(topRow[i - 1], topRow[i]);
    connect(ProfilesLst, &QListWidget::itemSelectionChanged, this, &TBatchProfilesDlg::ProfilesLstClick);
    connect(ProfilesLst, &QListWidget::itemDoubleClicked, this, &TBatchProfilesDlg::OpenBtnClick);
    // Tree changes made while the coupling's TreeChangeOff flag is set neither overwrite the
    // directory edit nor reload the profiles.
    connect(DirectoryTvw, &TDirectoryTree::Change, this, [this] {
        if (m_drive->TreeChangeOff)
            return;
        DirectoryEdt->setText(DirectoryTvw->GetSelection());
        FillListView();
    });
    // A new current profile goes into the profile edit, whose text change then enables Add.
    connect(ProfileLvw, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item)
            ProfileEdt->setText(item->text());
    });
    // Starts another instance of this program with the full profile path as its only argument. The
    // result is discarded.
    connect(ProfileLvw, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        (void)MyWinExec(windowTitle(), QString(), QCoreApplication::applicationFilePath(),
                        {DriveEdt->text() + DirectoryEdt->text() + item->text()}, QString(), false);
    });

    SetUpDrivePicker(DriveLst, QStringLiteral("Profiles"));
    connect(DriveLst, &TDriveList::Change, this, [this] {
        if (!m_drive->DriveChangeOff)
            DriveLstChange();
    });

    // Entries are rebuilt from the saved lists. The drive and directory lists may be shorter than
    // the profiles; a missing value becomes an empty string. The continue mode is the number
    // stored with each profile.
    const cBatchParameters& b = Parameters.Batch;
    for (qsizetype i = 0; i < b.bProfiles.count(); ++i) {
        cBatchItem item;
        item.Drive = i < b.bDrives.count() ? b.bDrives[i] : QString();
        item.Directory = i < b.bDirectories.count() ? b.bDirectories[i] : QString();
        item.Profile = b.bProfiles[i];
        item.ContinueMode = static_cast<quint8>(b.bProfiles.objects(i));
        ProfilesLst->addItem(MakeRow(item));
    }
    SetHintDisplay(this, Parameters.Programm.pTooltips);
    OKBtn->setFocus();
}

// Cancel or a closed window leaves Parameters untouched. After OK, all three lists are rebuilt
// from the rows in order, so their indexes stay aligned.
TBatchProfilesDlg::~TBatchProfilesDlg()
{
    if (result() != QDialog::Accepted)
        return;
    cBatchParameters& b = Parameters.Batch;
    b.bDrives.clear();
    b.bDirectories.clear();
    b.bProfiles.clear();
    for (const cBatchItem& item : Items()) {
        b.bDrives.add(item.Drive);
        b.bDirectories.add(item.Directory);
        b.bProfiles.add(item.Profile, item.ContinueMode);
    }
    Parameters.IsDirty = true;
}

// The row is not owned by anything until a list's addItem or insertItem takes it.
QListWidgetItem* TBatchProfilesDlg::MakeRow(const cBatchItem& item) const
{
    auto* row = new QListWidgetItem;
    row->setData(DriveRole, item.Drive);
    row->setData(DirectoryRole, item.Directory);
    row->setData(ProfileRole, item.Profile);
    row->setData(ModeRole, int(item.ContinueMode));
    nameRow(row);
    return row;
}

// row must be a valid index, because item(row) is dereferenced without a check. The mode is
// narrowed back to quint8.
cBatchItem TBatchProfilesDlg::Item(int row) const
{
    const QListWidgetItem* r = ProfilesLst->item(row);
    cBatchItem item;
    item.Drive = r->data(DriveRole).toString();
    item.Directory = r->data(DirectoryRole).toString();
    item.Profile = r->data(ProfileRole).toString();
    item.ContinueMode = static_cast<quint8>(r->data(ModeRole).toInt());
    return item;
}

QList<cBatchItem> TBatchProfilesDlg::Items() const
{
    QList<cBatchItem> out;
    for (int i = 0; i < ProfilesLst->count(); ++i)
        out << Item(i);
    return out;
}

void TBatchProfilesDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first show centres the window and fills the fields; later shows keep what the user
    // set.
    if (!m_shown) {
        m_shown = true;
        CentreOnScreen(this);
        FormShow();
    }
}

// With no saved entries, the pickers start at C: and its root with an empty profile. Otherwise
// they start at the first row. The drive list gets the resolved drive, while the edit keeps the
// text with its variables.
void TBatchProfilesDlg::FormShow()
{
    const cBatchParameters& b = Parameters.Batch;
    if (b.bProfiles.isEmpty()) {
        DriveLst->SetSelection(QStringLiteral("C:"));
        DriveEdt->setText(QStringLiteral("C:"));
        DirectoryEdt->setText(QStringLiteral("\\"));
        ProfileEdt->clear();
    } else {
        const cBatchItem first = Item(0);
        DriveLst->SetSelection(ResolveVariables(first.Drive));
        DriveEdt->setText(first.Drive);
        DirectoryEdt->setText(first.Directory);
        ProfileEdt->setText(first.Profile);
    }
    m_drive->SelectTypedDirectory();
    FillListView();
}

// Each pair of buttons follows whether its own edit holds text; Add needs only a profile name.
void TBatchProfilesDlg::EditChange()
{
    const bool drive = !DriveEdt->text().isEmpty();
    ReadDriveBtn->setEnabled(drive);
    VerifyDriveBtn->setEnabled(drive);
    const bool directory = !DirectoryEdt->text().isEmpty();
    ShowDirectoryBtn->setEnabled(directory);
    VerifyDirectoryBtn->setEnabled(directory);
    const bool profile = !ProfileEdt->text().isEmpty();
    ShowProfileBtn->setEnabled(profile);
    VerifyProfileBtn->setEnabled(profile);
    AddBtn->setEnabled(profile);
}

void TBatchProfilesDlg::DriveLstChange()
{
    m_drive->DriveLstChange();
}

void TBatchProfilesDlg::ReadDriveBtnClick()
{
    m_drive->ReadDriveBtnClick();
}

void TBatchProfilesDlg::ShowDirectoryBtnClick()
{
    m_drive->ShowDirectoryBtnClick();
}

// Rebuilds ProfileList and the profile list view from the folder the two edits name after
// variables are resolved. The wait cursor is restored on every path, as nothing returns early.
void TBatchProfilesDlg::FillListView()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ProfileList.clear();
    // A dead network mount, the folder or one right below it, must not hang the window.
    const QString folder = ResolveVariables(DriveEdt->text() + DirectoryEdt->text());
    QStringList passOver;
    // Files are searched only when MayList allows the folder. passOver is filled by MayList and
    // handed on to the search.
    if (DirectoryTvw->Model()->MayList(folder, passOver))
        FindFilesSimple(folder, QStringLiteral("*.dvp"), ProfileList, false, &passOver);
    // Blocking signals keeps currentItemChanged from overwriting the profile edit while the view
    // is cleared and refilled.
    const QSignalBlocker quiet(ProfileLvw);
    ProfileLvw->clear();
    ProfileLvw->addItems(ProfileList.texts());
    // The profile of the edit, spelled exactly so, is marked.
    for (int i = 0; i < ProfileLvw->count(); ++i)
        ProfileLvw->item(i)->setSelected(ProfileLvw->item(i)->text() == ProfileEdt->text());
    QApplication::restoreOverrideCursor();
}

// Normalises the profile name, then selects the first listed file that MySameText matches with the
// resolved name and scrolls to it. Nothing happens when the name resolves to empty.
void TBatchProfilesDlg::ShowProfileBtnClick()
{
    const QString enhanced = EnhanceProfile(ProfileEdt->text());
    if (enhanced != ProfileEdt->text())
        ProfileEdt->setText(enhanced);
    processMessages();
    QString t = ProfileEdt->text();
    const QString r = ResolveVariables(t);
    if (r.isEmpty())
        return;
    // Without the blocker, setCurrentItem would copy the item's text into the edit and replace any
    // variables typed there.
    const QSignalBlocker quiet(ProfileLvw);
    ProfileLvw->clearSelection();
    for (int i = 0; i < ProfileLvw->count(); ++i) {
        QListWidgetItem* item = ProfileLvw->item(i);
        if (MySameText(item->text(), r)) {
            ProfileLvw->setCurrentItem(item);
            item->setSelected(true);
            ProfileLvw->scrollToItem(item);
            // Only a name without variables takes on the list's spelling, and only when the two
            // differ.
            if (!ContainsVariable(t) && MySameText(t, item->text()) && t != item->text())
                t = item->text();
            break;
        }
    }
    if (ProfileEdt->text() != t)
        ProfileEdt->setText(t);
}

void TBatchProfilesDlg::VerifyDriveBtnClick()
{
    m_drive->VerifyDriveBtnClick();
}

void TBatchProfilesDlg::VerifyDirectoryBtnClick()
{
    const QString r = ResolveVariables(DirectoryEdt->text());
    // The verdict is shown with the resolved name, not the text as typed.
    ShowProblem(VerifyDirectory(r) ? QStringLiteral("GOODDIRECTORY") : QStringLiteral("BADDIRECTORY"), {r});
}

void TBatchProfilesDlg::VerifyProfileBtnClick()
{
    const QString r = ResolveVariables(ProfileEdt->text());
    ShowProblem(VerifyProfile(r) ? QStringLiteral("GOODPROFILE") : QStringLiteral("BADPROFILE"), {r});
}

// Drive and directory come from the edits, and the profile from the caller; each is passed through
// its Enhance function. ContinueMode stays 0.
cBatchItem TBatchProfilesDlg::FromEdits(const QString& profile) const
{
    cBatchItem item;
    item.Drive = EnhanceDrive(DriveEdt->text());
    item.Directory = EnhanceDirectory(DirectoryEdt->text());
    item.Profile = EnhanceProfile(profile);
    return item;
}

// New rows go after the last selected row, or at the end. With rows 0 to 4 and rows 1 and 3
// selected, p is 4.
void TBatchProfilesDlg::AddBtnClick()
{
    int p = ProfilesLst->count();
    for (int i = ProfilesLst->count() - 1; i >= 0; --i)
        if (ProfilesLst->item(i)->isSelected()) {
            p = i + 1;
            break;
        }
    const QSignalBlocker quiet(ProfilesLst);
    const QList<QListWidgetItem*> picked = ProfileLvw->selectedItems();
    QList<QListWidgetItem*> added;
    // The focus test works because the flat buttons take no focus on a click, so ProfileLvw keeps
    // it while Add is clicked.
    if (focusWidget() == ProfileLvw && !picked.isEmpty()) {
        // Inserting backwards at the same p keeps the view's order. With b and d selected, d goes
        // in first and b is inserted above it, giving b then d.
        for (int i = ProfileLvw->count() - 1; i >= 0; --i)
            if (ProfileLvw->item(i)->isSelected()) {
                QListWidgetItem* row = MakeRow(FromEdits(ProfileLvw->item(i)->text()));
                ProfilesLst->insertItem(p, row);
                added << row;
            }
    } else {
        QListWidgetItem* row = MakeRow(FromEdits(ProfileEdt->text()));
        ProfilesLst->insertItem(p, row);
        added << row;
    }
    // Only the added rows end up selected. Signals are blocked, so ProfilesLstClick is called
    // directly to copy the current row into the edits and update the buttons.
    ProfilesLst->clearSelection();
    for (QListWidgetItem* row : std::as_const(added))
        row->setSelected(true);
    ProfilesLst->setCurrentItem(added.last(), QItemSelectionModel::NoUpdate);
    ProfilesLstClick();
}

// Every selected row is launched. A double-click on the entry list lands here too, so it opens
// every selected row, not only the one clicked.
void TBatchProfilesDlg::OpenBtnClick()
{
    for (int i = 0; i < ProfilesLst->count(); ++i)
        if (ProfilesLst->item(i)->isSelected()) {
            const cBatchItem item = Item(i);
            // The new instance resolves the entry's variables itself.
            (void)MyWinExec(windowTitle(), QString(), QCoreApplication::applicationFilePath(),
                            {item.Drive + item.Directory + item.Profile}, QString(), false);
        }
}

// Cycles the mode 0, 1, 2, 0. The delegate repaints from the new role value, and nameRow refreshes
// the accessible text.
void TBatchProfilesDlg::ToggleBtnClick()
{
    for (QListWidgetItem* row : ProfilesLst->selectedItems()) {
        row->setData(ModeRole, (row->data(ModeRole).toInt() + 1) % 3);
        nameRow(row);
    }
}

// Walking backwards keeps the indexes of the rows not yet visited valid. Because signals are
// blocked and no selection is left, the selection buttons are disabled here directly.
void TBatchProfilesDlg::RemoveBtnClick()
{
    const QSignalBlocker quiet(ProfilesLst);
    for (int i = ProfilesLst->count() - 1; i >= 0; --i)
        if (ProfilesLst->item(i)->isSelected())
            delete ProfilesLst->takeItem(i);
    for (QPushButton* b : {OpenBtn, ToggleBtn, RemoveBtn, UpBtn, DownBtn})
        b->setEnabled(false);
}

// to is the final index in the list after the row has been taken out. Callers block the list's
// signals.
void TBatchProfilesDlg::MoveRow(int from, int to)
{
    QListWidgetItem* row = ProfilesLst->takeItem(from);
    ProfilesLst->insertItem(to, row);
}

// Moved rows are the same item objects, so the saved pointers stay valid. Taking a row out loses
// its selection, so the selection is reapplied. The current row is set without touching the
// selection.
void TBatchProfilesDlg::RestoreMarks(const QList<QListWidgetItem*>& selected, QListWidgetItem* current)
{
    ProfilesLst->clearSelection();
    for (QListWidgetItem* row : selected)
        row->setSelected(true);
    if (current)
        ProfilesLst->setCurrentItem(current, QItemSelectionModel::NoUpdate);
}

// Selected rows move up one place; a selected block at the top wraps to the bottom. With rows A B
// C D and A, B selected, the first loop gives C D A B and the second loop finds nothing left to
// move. With B, C selected it gives B C A D.
void TBatchProfilesDlg::UpBtnClick()
{
    const QSignalBlocker quiet(ProfilesLst);
    QListWidgetItem* current = ProfilesLst->currentItem();
    const QList<QListWidgetItem*> selected = ProfilesLst->selectedItems();
    QSet<QListWidgetItem*> moving(selected.begin(), selected.end());
    const int n = ProfilesLst->count();
    // A selected block at the top wraps to the bottom, in its order.
    for (int k = 0; k < n && moving.contains(ProfilesLst->item(0)); ++k) {
        moving.remove(ProfilesLst->item(0));
        MoveRow(0, n - 1);
    }
    for (int i = 1; i < n; ++i)
        if (moving.contains(ProfilesLst->item(i)))
            MoveRow(i, i - 1);
    RestoreMarks(selected, current);
    ProfilesLst->setFocus();
}

// The mirror of UpBtnClick: with A B C D and D selected, D wraps to the top, giving D A B C.
void TBatchProfilesDlg::DownBtnClick()
{
    const QSignalBlocker quiet(ProfilesLst);
    QListWidgetItem* current = ProfilesLst->currentItem();
    const QList<QListWidgetItem*> selected = ProfilesLst->selectedItems();
    QSet<QListWidgetItem*> moving(selected.begin(), selected.end());
    const int n = ProfilesLst->count();
    for (int k = 0; k < n && moving.contains(ProfilesLst->item(n - 1)); ++k) {
        moving.remove(ProfilesLst->item(n - 1));
        MoveRow(n - 1, 0);
    }
    for (int i = n - 2; i >= 0; --i)
        if (moving.contains(ProfilesLst->item(i)))
            MoveRow(i, i + 1);
    RestoreMarks(selected, current);
    ProfilesLst->setFocus();
}

// Dropping below the last row is treated as a drop on it, so with three rows p becomes 2. When any
// moved row came from above the drop row, the whole set lands below it. With A B C D E, A and E
// selected and a drop on C, the result is B C A E D. With only rows from below, such as D and E
// dropped on B, they go above it: A D E B C.
void TBatchProfilesDlg::DropRows(int p)
{
    const int n = ProfilesLst->count();
    if (n == 0)
        return;
    const QSignalBlocker quiet(ProfilesLst);
    if (p >= n)
        p = n - 1;
    QListWidgetItem* current = ProfilesLst->currentItem();
    const QList<QListWidgetItem*> selected = ProfilesLst->selectedItems();
    QSet<QListWidgetItem*> moving(selected.begin(), selected.end());
    // Rows above the drop row go below it, in their order.
    bool fromAbove = false;
    for (int i = 0; i < n; ++i)
        if (i < p && moving.contains(ProfilesLst->item(i))) {
            moving.remove(ProfilesLst->item(i));
            MoveRow(i, p);
            fromAbove = true;
            // Taking row i shifts the next row into index i, so i is checked again.
            --i;
        }
    // The moved rows now sit below the drop row, so later rows are inserted after them.
    if (fromAbove)
        ++p;
    // Rows below it go above it.
    for (int i = n - 1; i >= 0; --i)
        if (i > p && moving.contains(ProfilesLst->item(i))) {
            moving.remove(ProfilesLst->item(i));
            MoveRow(i, p);
            // Inserting at p shifts the row from i-1 into i, so the same index is examined again.
            ++i;
        }
    RestoreMarks(selected, current);
}

// Inserting backwards at the same p keeps the profile view's order; p may equal the row count,
// which appends. The new rows are not selected.
void TBatchProfilesDlg::DropProfiles(int p)
{
    const QSignalBlocker quiet(ProfilesLst);
    for (int i = ProfileLvw->count() - 1; i >= 0; --i)
        if (ProfileLvw->item(i)->isSelected())
            ProfilesLst->insertItem(p, MakeRow(FromEdits(ProfileLvw->item(i)->text())));
}

// Runs on every selection change of the entry list. Filling the edits also updates their buttons
// through EditChange. Up and Down need at least two rows.
void TBatchProfilesDlg::ProfilesLstClick()
{
    if (QListWidgetItem* row = ProfilesLst->currentItem()) {
        DriveEdt->setText(row->data(DriveRole).toString());
        DirectoryEdt->setText(row->data(DirectoryRole).toString());
        ProfileEdt->setText(row->data(ProfileRole).toString());
    }
    const bool any = !ProfilesLst->selectedItems().isEmpty();
    OpenBtn->setEnabled(any);
    ToggleBtn->setEnabled(any);
    RemoveBtn->setEnabled(any);
    UpBtn->setEnabled(any && ProfilesLst->count() > 1);
    DownBtn->setEnabled(any && ProfilesLst->count() > 1);
}

bool TBatchProfilesDlg::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    // A right-click on an edit without focus first focuses it and puts the cursor at the end. The
    // event still goes on to the base class, so the edit's own handling follows.
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        if (auto* edit = qobject_cast<QLineEdit*>(w); edit && !edit->hasFocus()) {
            edit->setFocus(Qt::MouseFocusReason);
            edit->setCursorPosition(static_cast<int>(edit->text().size()));
        }
    } else if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keypad Delete and Insert carry only the keypad modifier, so they count as plain keys.
        const bool plain = key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier;
        // Delete on the entry list and Insert on the profile edit or view are consumed only when
        // their button is enabled. Insert from the view adds its selected profiles, because the
        // view has the focus.
        if (plain && key->key() == Qt::Key_Delete && w == ProfilesLst && RemoveBtn->isEnabled()) {
            RemoveBtnClick();
            return true;
        }
        if (plain && key->key() == Qt::Key_Insert && (w == ProfileEdt || w == ProfileLvw) && AddBtn->isEnabled()) {
            AddBtnClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TBatchProfilesDlg::keyPressEvent(QKeyEvent* event)
{
    // F1 opens the same help as the Help button; other keys keep the dialog's handling.
    if (event->key() == Qt::Key_F1) {
        ShowHelp(MyHelpContext);
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TBatchProfilesDlg::RemovesByDrop(const QDropEvent* event) const
{
    // Entries dragged onto the window's free surface are removed; a drag that a control
    // refused reaches the window too, and is refused here as well.
    auto* s = qobject_cast<QWidget*>(DragSourceOf(event));
    // The source is the entry list or a child of it, such as its viewport, and OnFreeBackground
    // decides on the drop position.
    return s && (s == ProfilesLst || s->parentWidget() == ProfilesLst) &&
           OnFreeBackground(this, event->position().toPoint());
}

void TBatchProfilesDlg::dragEnterEvent(QDragEnterEvent* event)
{
    dragMoveEvent(event);
}

void TBatchProfilesDlg::dragMoveEvent(QDragMoveEvent* event)
{
    if (RemovesByDrop(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TBatchProfilesDlg::dropEvent(QDropEvent* event)
{
    if (!RemovesByDrop(event)) {
        event->ignore();
        return;
    }
    // Copy keeps the entry list from removing the dragged rows a second time; RemoveBtnClick
    // deletes the selected rows, which are the dragged ones.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    RemoveBtnClick();
}

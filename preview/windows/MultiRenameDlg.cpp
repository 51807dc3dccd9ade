/*
 * Lists the one-sided files of a renaming run in two tree lists: pairs that match and will be
 * renamed, and files that don't match. The caller calls SetRenameSource, then AddMatch and
 * AddMismatch per row, then the two label setters, and after OK reads Matches. Each row keeps its
 * cMatchItem pointer in column 0's user data, which itemOf reads back. CurrentLvw is set by focus,
 * clicks and double-clicks, and Open and the button states work on it. The dialog places itself
 * from Parameters.MultiRenamePos when shown and stores its place there when hidden.
 */
#include "preview/windows/MultiRenameDlg.h"

#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "foundation/SystemIntegration.h"
#include "foundation/windows/DpiScaled.h"
#include "foundation/windows/Help.h"
#include "foundation/windows/WindowPlacement.h"
#include "preview/MatchItem.h"
#include "preview/PairRename.h"
#include "preview/windows/DialogParts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Sets the Qt object name and hands the object back, so that creating, naming and storing a widget
// fit in one expression.
template <class T>
T* named(T* object, const char* name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

// Reads back the pointer that AddMatch or AddMismatch stored in the row's column 0 under
// Qt::UserRole; rows made any other way would give null here.
cMatchItem* itemOf(const QTreeWidgetItem* row)
{
    return static_cast<cMatchItem*>(row->data(0, Qt::UserRole).value<void*>());
}

} // namespace

TMultiRenameDlg::TMultiRenameDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MultiRenameDlg"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Multiple Renaming - ") + RunCaption());
    setMinimumSize(DpiScaled(800, this), DpiScaled(600, this));

    MismatchPnl = named(new QWidget(this), "MismatchPnl");
    MismatchPnl->setFixedHeight(DpiScaled(172, this));
    MismatchLbl =
        named(new QLabel(QStringLiteral("These files don't match unambiguously:"), MismatchPnl), "MismatchLbl");
    MismatchLvw = makeList(MismatchPnl, "MismatchLvw", "Double-click to open a file");
    MismatchLbl->setBuddy(MismatchLvw);
    MismatchLvw->setAccessibleName(QStringLiteral("Files that don't match"));
    MatchPnl = named(new QWidget(this), "MatchPnl");
    MatchLbl = named(new QLabel(QStringLiteral("These pairs match unambiguously:"), MatchPnl), "MatchLbl");
    MatchLvw = makeList(MatchPnl, "MatchLvw", "Double-click to open a pair");
    MatchLbl->setBuddy(MatchLvw);
    MatchLvw->setAccessibleName(QStringLiteral("Pairs that match"));
    // Both list panels get the same layout: the label on top, and the list taking all the extra
    // height (stretch 1).
    for (auto [panel, label, list] :
         {std::tuple{MismatchPnl, MismatchLbl, MismatchLvw}, std::tuple{MatchPnl, MatchLbl, MatchLvw}}) {
        auto* l = new QVBoxLayout(panel);
        l->setContentsMargins(8, 8, 8, 4);
        l->addWidget(label);
        l->addWidget(list, 1);
    }

    ButtonPnl = named(new QWidget(this), "ButtonPnl");
    // At least as high as designed, higher where the texts wrap (a narrow window, a large font).
    ButtonPnl->setMinimumHeight(DpiScaled(80, this));
    BottomLeftPnl = named(new QWidget(ButtonPnl), "BottomLeftPnl");
    BottomRightPnl = named(new QWidget(ButtonPnl), "BottomRightPnl");
    If1Lbl = named(new QLabel(QStringLiteral("If you press OK, the pairs will be renamed."), BottomLeftPnl), "If1Lbl");
    OpenBtn = named(new QPushButton(QStringLiteral("Open"), BottomLeftPnl), "OpenBtn");
    RemoveBtn = named(new QPushButton(QStringLiteral("Remove from pairs"), BottomLeftPnl), "RemoveBtn");
    OpenBtn->setEnabled(false);
    RemoveBtn->setEnabled(false);
    If2Lbl = named(new QLabel(QStringLiteral("The SOURCE will get the names from the DESTINATION."), BottomRightPnl),
                   "If2Lbl");
    If3Lbl = named(new QLabel(QStringLiteral("The DESTINATION will get the names from the SOURCE."), BottomRightPnl),
                   "If3Lbl");
    for (QLabel* l : {If2Lbl, If3Lbl}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    for (QLabel* l : {If1Lbl, If2Lbl, If3Lbl})
        l->setWordWrap(true);
    // OK, Cancel and Help come from the shared helper, placed in the right-hand panel; only Help
    // is wired here.
    const cDialogButtons buttons = MakeDialogButtons(this, BottomRightPnl, [this] { HelpBtnClick(); });
    OKBtn = buttons.OK;
    CancelBtn = buttons.Cancel;
    HelpBtn = buttons.Help;
    connect(OpenBtn, &QPushButton::clicked, this, &TMultiRenameDlg::OpenBtnClick);
    connect(RemoveBtn, &QPushButton::clicked, this, &TMultiRenameDlg::RemoveBtnClick);
    // Both selection slots read CurrentLvw rather than the list that sent the signal, so they rely
    // on the event filter having set it first.
    connect(MismatchLvw, &QTreeWidget::itemSelectionChanged, this, &TMultiRenameDlg::MismatchLvwClick);
    connect(MatchLvw, &QTreeWidget::itemSelectionChanged, this, &TMultiRenameDlg::MatchLvwClick);

    auto* left = new QVBoxLayout(BottomLeftPnl);
    left->addWidget(If1Lbl);
    auto* leftButtons = new QHBoxLayout;
    leftButtons->addWidget(OpenBtn);
    leftButtons->addWidget(RemoveBtn);
    leftButtons->addStretch(1);
    left->addLayout(leftButtons);
    auto* right = new QVBoxLayout(BottomRightPnl);
    right->addWidget(If2Lbl);
    right->addWidget(If3Lbl);
    right->addLayout(buttons.Row);
    auto* bottom = new QHBoxLayout(ButtonPnl);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addWidget(BottomLeftPnl, 1);
    bottom->addWidget(BottomRightPnl, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(MismatchPnl);
    // Only the match panel stretches; the mismatch panel has a fixed height and the button panel a
    // minimum one.
    layout->addWidget(MatchPnl, 1);
    layout->addWidget(ButtonPnl);

    setTabOrder(MismatchLvw, MatchLvw);
    setTabOrder(MatchLvw, OpenBtn);
    setTabOrder(OpenBtn, RemoveBtn);
    setTabOrder(RemoveBtn, OKBtn);
    setTabOrder(OKBtn, CancelBtn);
    setTabOrder(CancelBtn, HelpBtn);
    resize(DpiScaled(800, this), DpiScaled(600, this));
}

// Builds one of the two read-only, two-column lists with whole-row, multi-row selection. The event
// filter goes on the list for focus and key events and on its viewport, which receives the mouse
// presses.
QTreeWidget* TMultiRenameDlg::makeList(QWidget* panel, const char* name, const char* hint)
{
    auto* list = named(new QTreeWidget(panel), name);
    list->setColumnCount(2);
    list->setHeaderLabels({QStringLiteral("Source"), QStringLiteral("Destination")});
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setUniformRowHeights(true);
    list->header()->setSectionsClickable(false);
    list->header()->setSectionResizeMode(QHeaderView::Stretch);
    list->header()->setStretchLastSection(true);
    if (Parameters.Programm.pTooltips)
        list->setToolTip(QString::fromLatin1(hint));
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
    // A double-click sets CurrentLvw first because OpenBtnClick opens the selected rows of
    // CurrentLvw, which may still be the other list.
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this, list] {
        CurrentLvw = list;
        OpenBtnClick();
    });
    return list;
}

// Must be called before AddMatch, because each match row chooses its grey column when it is added.
void TMultiRenameDlg::SetRenameSource(bool renameSource)
{
    m_renameSource = renameSource;
    If2Lbl->setVisible(renameSource);
    If3Lbl->setVisible(!renameSource);
}

void TMultiRenameDlg::AddMatch(cMatchItem* item, const QString& source, const QString& destination)
{
    auto* row = new QTreeWidgetItem(MatchLvw, {source, destination});
    row->setData(0, Qt::UserRole, QVariant::fromValue<void*>(item));
    // The name that will disappear is grey.
    row->setForeground(m_renameSource ? 0 : 1, palette().brush(QPalette::Disabled, QPalette::Text));
}

void TMultiRenameDlg::AddMismatch(cMatchItem* item, const QString& source, const QString& destination)
{
    auto* row = new QTreeWidgetItem(MismatchLvw, {source, destination});
    row->setData(0, Qt::UserRole, QVariant::fromValue<void*>(item));
}

// For example, 1 row gives the singular text, 3 gives "These 3 files ...", and 0 gives "These 0
// files ...".
void TMultiRenameDlg::SetMismatchLbl()
{
    const int n = MismatchLvw->topLevelItemCount();
    MismatchLbl->setText(n == 1 ? QStringLiteral("This file doesn't match unambiguously:")
                                : QStringLiteral("These %1 files don't match unambiguously:").arg(n));
}

void TMultiRenameDlg::SetMatchLbl()
{
    const int n = MatchLvw->topLevelItemCount();
    MatchLbl->setText(n == 1 ? QStringLiteral("This pair matches unambiguously:")
                             : QStringLiteral("These %1 pairs match unambiguously:").arg(n));
}

// Rows taken out with RemoveBtnClick are no longer in the list, so their items are left out.
QList<cMatchItem*> TMultiRenameDlg::Matches() const
{
    QList<cMatchItem*> items;
    for (int i = 0; i < MatchLvw->topLevelItemCount(); ++i)
        items << itemOf(MatchLvw->topLevelItem(i));
    return items;
}

void TMultiRenameDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show and hide events come from the window system, for example on minimise and
    // restore. Only the dialog's own show restores the stored place, and only its own hide stores
    // it.
    if (!event->spontaneous())
        PlaceWindow(this, Parameters.MultiRenamePos, true);
}

void TMultiRenameDlg::hideEvent(QHideEvent* event)
{
    if (!event->spontaneous())
        UnplaceWindow(this, Parameters.MultiRenamePos, true);
    QDialog::hideEvent(event);
}

// For both lists, a focus-in or mouse press makes that list current and refreshes the Open and
// Remove buttons. On the match list, the Delete key goes to TakeDeleteKey, and when it reports the
// event as handled, the event goes no further.
bool TMultiRenameDlg::eventFilter(QObject* watched, QEvent* event)
{
    for (QTreeWidget* list : {MismatchLvw, MatchLvw}) {
        if (watched != list && watched != list->viewport())
            continue;
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress) {
            CurrentLvw = list;
            list == MatchLvw ? MatchLvwClick() : MismatchLvwClick();
        }
        if (list == MatchLvw && TakeDeleteKey(event, RemoveBtn->isEnabled(), [this] { RemoveBtnClick(); }))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TMultiRenameDlg::MismatchLvwClick()
{
    // Open needs a current list with at least one selected row; Remove is left as it is.
    OpenBtn->setEnabled(CurrentLvw && !CurrentLvw->selectedItems().isEmpty());
}

void TMultiRenameDlg::MatchLvwClick()
{
    const bool any = CurrentLvw && !CurrentLvw->selectedItems().isEmpty();
    OpenBtn->setEnabled(any);
    // Remove applies only to the match list, so a selection in the mismatch list enables Open
    // alone.
    RemoveBtn->setEnabled(any && CurrentLvw == MatchLvw);
}

// Opens the file of each selected row, from the bottom row up. A mismatch row has one side, so the
// source name is used when column 0 has text, else the destination name. A match row opens the
// destination and then the source, each prefixed with the directory that its candidate gives for
// that side.
void TMultiRenameDlg::OpenBtnClick()
{
    if (!CurrentLvw)
        return;
    const QString caption = RunCaption();
    const auto open = [&caption](const QString& path) { MyShellExecute(caption, path, true, QString()); };
    for (int i = CurrentLvw->topLevelItemCount() - 1; i >= 0; --i) {
        const QTreeWidgetItem* row = CurrentLvw->topLevelItem(i);
        if (!row->isSelected())
            continue;
        const cCandidate* pc = itemOf(row)->Candidate;
        if (CurrentLvw == MismatchLvw) {
            if (!row->text(0).isEmpty())
                open(SourceDirectory(pc) + row->text(0));
            else
                open(DestinationDirectory(pc) + row->text(1));
        } else {
            open(DestinationDirectory(pc) + row->text(1));
            open(SourceDirectory(pc) + row->text(0));
        }
    }
}

// Runs backwards because taking row i shifts every later row up by one; going down from the end
// keeps the rows still to be visited at their indices. Repainting is held off until all rows are
// gone. Only the tree rows are deleted, not the cMatchItem objects they point to.
void TMultiRenameDlg::RemoveBtnClick()
{
    MatchLvw->setUpdatesEnabled(false);
    for (int i = MatchLvw->topLevelItemCount() - 1; i >= 0; --i) {
        if (MatchLvw->topLevelItem(i)->isSelected())
            delete MatchLvw->takeTopLevelItem(i);
    }
    MatchLvw->setUpdatesEnabled(true);
    SetMatchLbl();
    // The selected rows are gone, so nothing is left to remove until a new selection.
    RemoveBtn->setEnabled(false);
}

void TMultiRenameDlg::HelpBtnClick()
{
    ShowHelp(MyHelpContext);
}

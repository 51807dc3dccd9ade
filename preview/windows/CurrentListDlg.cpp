/*
 * Builds an editable view of a list of strings. The caller fills it with SetEntries, the user
 * removes selected rows with the Remove button or the Del key, and Entries reads back what is
 * left. The Remove button's enabled state follows the selection through ListClick. The Del key
 * handler checks that same state, so Del does nothing while no row is selected. OK, Cancel, Help
 * and F1 come from MakeDialogButtons, and help opens MyHelpContext.
 */
#include "preview/windows/CurrentListDlg.h"

#include "foundation/Problems.h"
#include "foundation/windows/Help.h"
#include "foundation/windows/WindowPlacement.h"
#include "preview/windows/DialogParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TCurrentListDlg::TCurrentListDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CurrentListDlg"));
    setWindowTitle(QStringLiteral("Current List - ") + RunCaption());
    // Gives a widget its object name and returns it, so each control is created, named and stored
    // in one statement.
    const auto named = [](auto* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    CountLbl = named(new QLabel(this), "CountLbl");
    NameLbl = named(new QLabel(this), "NameLbl");
    List = named(new QListWidget(this), "List");
    // Extended selection lets several rows be picked with Shift or Ctrl, and RemoveBtnClick
    // deletes all of them at once.
    List->setSelectionMode(QAbstractItemView::ExtendedSelection);
    List->setSortingEnabled(false); // filled in the profile list's own order, which is sorted
    List->setMinimumSize(360, 220);
    NameLbl->setBuddy(List);
    // The label above says which list this is once the caller fills it; the list keeps one name.
    List->setAccessibleName(QStringLiteral("Current list"));
    QFont bold = CountLbl->font();
    bold.setBold(true);
    CountLbl->setFont(bold);

    RemoveBtn = named(new QPushButton(QStringLiteral("Remove"), this), "RemoveBtn");
    // Starts disabled because nothing is selected yet; ListClick enables it once a row is.
    RemoveBtn->setEnabled(false);
    const cDialogButtons buttons = MakeDialogButtons(this, this, [this] { HelpBtnClick(); });
    OKBtn = buttons.OK;
    CancelBtn = buttons.Cancel;
    HelpBtn = buttons.Help;
    connect(RemoveBtn, &QPushButton::clicked, this, &TCurrentListDlg::RemoveBtnClick);
    connect(List, &QListWidget::itemSelectionChanged, this, &TCurrentListDlg::ListClick);
    // Lets eventFilter see the list's keys first, so Del removes rows whatever shortcut the window
    // behind the dialog has.
    List->installEventFilter(this);

    auto* side = new QVBoxLayout;
    side->addWidget(RemoveBtn);
    side->addStretch(1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(List, 1);
    middle->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CountLbl);
    layout->addWidget(NameLbl);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons.Row);
    setTabOrder(List, RemoveBtn);
    setTabOrder(RemoveBtn, OKBtn);
    setTabOrder(OKBtn, CancelBtn);
    setTabOrder(CancelBtn, HelpBtn);
    List->setFocus();
    FixWindowSize(this);
}

void TCurrentListDlg::SetEntries(const QStringList& entries)
{
    List->clear();
    List->addItems(entries);
    // Clearing drops any selection, so this call disables Remove again after each refill.
    ListClick();
}

QStringList TCurrentListDlg::Entries() const
{
    QStringList entries;
    // Reads the rows in their shown order, which is the order given to SetEntries minus the
    // removed rows, since sorting is off.
    for (int i = 0; i < List->count(); ++i)
        entries << List->item(i)->text();
    return entries;
}

void TCurrentListDlg::ListClick()
{
    RemoveBtn->setEnabled(!List->selectedItems().isEmpty());
}

void TCurrentListDlg::RemoveBtnClick()
{
    // Updates are held off so the list repaints once after all removals rather than once per row.
    List->setUpdatesEnabled(false);
    // Walks from the last row down because takeItem shifts later rows up. For rows 0-4 with rows 1
    // and 3 selected, row 3 goes first, then row 1, and rows 0, 2 and 4 remain.
    for (int i = List->count() - 1; i >= 0; --i) {
        if (List->item(i)->isSelected())
            delete List->takeItem(i);
    }
    List->setUpdatesEnabled(true);
    // No selected row survives the loop, so Remove goes straight back to disabled.
    RemoveBtn->setEnabled(false);
}

bool TCurrentListDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Del is taken only on the list and only while Remove is enabled, which is exactly while some
    // row is selected.
    if (watched == List && TakeDeleteKey(event, RemoveBtn->isEnabled(), [this] { RemoveBtnClick(); }))
        return true;
    return QDialog::eventFilter(watched, event);
}

void TCurrentListDlg::HelpBtnClick()
{
    ShowHelp(MyHelpContext);
}

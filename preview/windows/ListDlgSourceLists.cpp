// The preview's commands that add the selected rows' directories, names or types to one of the
// profile's search lists or remove them, re-categorise the pairs concerned when the user agrees,
// and show the list as it now stands.

#include "engine/Candidates.h"
#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "preview/PairRename.h"
#include "preview/SourceListEdit.h"
#include "preview/windows/CurrentListDlg.h"
#include "preview/windows/ListDlg.h"

#include <QAction>
#include <QApplication>
#include <QLabel>

// Gives each "Expand…" and "Reduce…" action of the dialog its search-list command, and runs such a
// command. wireSourceListCommands builds each cListCommand from a table row (list, entry kind) and
// the add or remove direction, then connects it to SourceListCommand. SourceListCommand has
// EditSourceList change the model, asks before each resulting change, applies it, repaints and
// recalculates. It then opens the list through ShowCurrentList, which writes back entries the user
// edits there and marks the parameters changed. The actions must already exist as children when
// wiring runs, because each one is looked up by name.
void TListDlg::wireSourceListCommands()
{
    struct Item
    {
        const char* name;
        cSourceList list;
        cEntryKind kind;
    };
    using L = cSourceList;
    using K = cEntryKind;
    // Each row yields two actions, "Expand" plus its name to add and "Reduce" plus its name to
    // remove, so the twelve rows wire 24 actions.
    const Item items[] = {
        {"SearchDirectoriesItm", L::SearchDirectories, K::Directory},
        {"SearchDirectoriesSubsItm", L::SearchDirectories, K::DirectoryWithSubs},
        {"ExcludeDirectoriesItm", L::ExcludeDirectories, K::Directory},
        {"ExcludeDirectoriesSubsItm", L::ExcludeDirectories, K::DirectoryWithSubs},
        {"CompareFilesItm", L::CompareFiles, K::Name},
        {"CompareFilesTypeItm", L::CompareFiles, K::Type},
        {"EnforceFilesItm", L::EnforceFiles, K::Name},
        {"EnforceFilesTypeItm", L::EnforceFiles, K::Type},
        {"DeleteFilesItm", L::DeleteFiles, K::Name},
        {"DeleteFilesTypeItm", L::DeleteFiles, K::Type},
        {"ExcludeFilesItm", L::ExcludeFiles, K::Name},
        {"ExcludeFilesTypeItm", L::ExcludeFiles, K::Type},
    };
    for (const bool add : {true, false}) {
        for (const Item& item : items) {
            const QString name = QString::fromLatin1(add ? "Expand" : "Reduce") + QString::fromLatin1(item.name);
            // The result is used unchecked, so an action of every composed name must exist among
            // the dialog's children.
            QAction* action = findChild<QAction*>(name);
            action->setProperty("wired", true);
            const cListCommand command{item.list, item.kind, add};
            // The command is captured by value, so each action keeps its own list, kind and
            // direction.
            connect(action, &QAction::triggered, this, [this, command] { SourceListCommand(command); });
        }
    }
}

void TListDlg::SourceListCommand(const cListCommand& command)
{
    const bool directories = command.Kind == cEntryKind::Directory || command.Kind == cEntryKind::DirectoryWithSubs;
    // The wait cursor appears only for directory commands over more than 1000 candidates; a Type
    // command over 5000 candidates shows none.
    const bool busy = directories && Candidates.Count() > 1000;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    const cListChanges changes = EditSourceList(Model, command);
    if (busy)
        QApplication::restoreOverrideCursor();

    const int n = changes.Count();
    bool all = false;
    // Each change is asked about on its own. No skips only that change, and All applies it and
    // every later one without asking again. All is offered only when there is more than one
    // change.
    for (int i = 0; i < n; ++i) {
        if (!all) {
            const unsigned buttons = UserInterface::Yes | UserInterface::No | (n > 1 ? UserInterface::All : 0u);
            const UserInterface::Button answer =
                PreviewMessage(ChangeQuestion(command, changes, i), UserInterface::MessageKind::Confirmation, buttons);
            all = answer == UserInterface::All;
            if (answer != UserInterface::Yes && !all)
                continue;
        }
        ApplyChange(command, changes, i);
        RepaintList();
        Calculate();
    }

    // The list is shown even when the edit produced no change, with ResultMessage given the count
    // 0.
    ShowCurrentList(SourceList(command.List), ResultMessage(command, n), CurrentListLabel(command.List));
}

void TListDlg::ShowCurrentList(TMyStringList& list, const QString& message, const QString& label)
{
    try {
        TCurrentListDlg dlg(this);
        dlg.CountLbl->setText(message);
        dlg.NameLbl->setText(label);
        dlg.SetEntries(list.texts());
        if (ExecDialog(dlg) == QDialog::Accepted) {
            const QStringList entries = dlg.Entries();
            // Entries taken out here change the profile as much as the command's own.
            if (entries != list.texts()) {
                list.clear();
                for (const QString& entry : entries)
                    list.add(entry);
                Parameters.IsDirty = true;
                Parameters.SourceAltered = true;
            }
        }
    } catch (const std::exception& e) {
        // An exception from the dialog is reported under "CURRENTLIST" and not passed to the
        // caller.
        MakeMessage(e, QStringLiteral("CURRENTLIST"));
    }
    // Handles pending non-input events such as repaints; clicks and keys stay queued.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

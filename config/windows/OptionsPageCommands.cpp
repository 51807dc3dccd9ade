// The tab "Before & After" of the options dialog: the commands and pauses of a run's start and
// end, added at a place, removed, moved and tested.
#include "config/ExecList.h"
#include "config/windows/ExecListBox.h"
#include "config/windows/OptionsDlg.h"
#include "config/windows/OptionsWidgets.h"
#include "config/windows/PickerSetup.h"
#include "foundation/Parameters.h"
#include "foundation/PathServices.h"
#include "foundation/SystemIntegration.h"
#include "foundation/Variables.h"
#include "foundation/windows/VariableMenu.h"
#include "mainwindow/RunCommand.h"
#include "platform/DriveTable.h"
#include "platform/FileSystem.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QStyle>
#include <QVBoxLayout>

using namespace OptionsWidgets;

namespace {

// Calls `action` for the key `key` pressed without modifier keys in `target`.
class KeyHook : public QObject
{
public:
    // The hook is given the target as its parent, so it lives exactly as long as the widget it
    // watches; the callers below keep no pointer to it.
    KeyHook(QWidget* target, int key, std::function<void()> action)
        : QObject(target), m_key(key), m_action(std::move(action))
    {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* k = static_cast<QKeyEvent*>(event);
            // The keypad flag is masked out so that Insert or Delete on the number pad also
            // counts; with Shift, Ctrl, Alt or Meta held, the key passes on unhandled.
            if (k->key() == m_key && (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                m_action();
                // Returning true consumes the key, so the target widget never receives it.
                return true;
            }
        }
        // Every other event goes on to the base filter unchanged.
        return QObject::eventFilter(watched, event);
    }

private:
    int m_key;
    std::function<void()> m_action;
};

} // namespace

void TOptionsDlg::buildBeforeAfterTab()
{
    // The doubled ampersand shows as one "&" in the tab caption instead of marking a mnemonic.
    QWidget* sheet = addTab(QStringLiteral("Before && After"));
    auto* layout = new QVBoxLayout(sheet);
    Before.FriendlyName = QStringLiteral("Before command");
    After.FriendlyName = QStringLiteral("After command");
    ReflowGrid* groups =
        halves(buildExecGroup(Before, QStringLiteral("Before")), buildExecGroup(After, QStringLiteral("After")));
    // Row 0 takes the stretch, so the two groups fill the height the tab leaves.
    groups->setRowStretch(0, 1);
    layout->addLayout(groups);
}

// Every lambda connected here keeps a reference to `g`, so `g` must live as long as the dialog;
// Before and After are members of it.
QWidget* TOptionsDlg::buildExecGroup(ExecGroup& g, const QString& title)
{
    auto* box = new QGroupBox(QLatin1Char(' ') + title + QLatin1Char(' '));
    box->setObjectName(title + QStringLiteral("Grp"));
    // For example, title "Before" and suffix "DelayEdt" give the object name "BeforeDelayEdt". The
    // result is a temporary byte array, so its constData() is only used inside the same call.
    const auto name = [&title](const char* suffix) { return (title + QLatin1String(suffix)).toLatin1(); };
    auto* grid = new ReflowGrid(box);
    g.DelayEdt = spin(box, name("DelayEdt").constData(), ExecDelayMin, ExecDelayMax, 3);
    g.DelayEdt->setValue(3);
    g.Delay2Lbl = label(box, name("Delay2Lbl").constData(), QStringLiteral("seconds"));
    g.CommandEdt = edit(box, name("CommandEdt").constData());
    InstallVariableMenu(g.CommandEdt, VariableField::MailOrCommand);
    g.BrowseBtn = tool(box, name("BrowseBtn").constData(), style()->standardIcon(QStyle::SP_DirOpenIcon),
                       QStringLiteral("Browse for program ..."));
    g.TestBtn =
        tool(box, name("TestBtn").constData(), glyphIcon(box, QStyle::SP_MediaPlay), QStringLiteral("Test command"));
    g.AddDelayBtn = button(box, name("AddDelayBtn").constData(), QStringLiteral("Delay"));
    g.AddCommandBtn = button(box, name("AddCommandBtn").constData(), QStringLiteral("Comm."));
    g.RemoveBtn = button(box, name("RemoveBtn").constData(), QStringLiteral("Remove"));
    g.UpBtn = tool(box, name("UpBtn").constData(), glyphIcon(box, QStyle::SP_ArrowUp), QStringLiteral("Move up"));
    g.DownBtn =
        tool(box, name("DownBtn").constData(), glyphIcon(box, QStyle::SP_ArrowDown), QStringLiteral("Move down"));
    // The list's objects carry the pause length for pause entries; entries with empty text are
    // pauses, the others are commands.
    g.ExecsLst = named(new TExecListBox(box), name("ExecsLst").constData());
    g.ExecsLst->setAccessibleName(title + QStringLiteral(" commands"));

    auto* delay = new QHBoxLayout;
    delay->addWidget(g.DelayEdt);
    delay->addWidget(g.Delay2Lbl);
    delay->addStretch();
    delay->addWidget(new QLabel(QStringLiteral("or"), box));
    grid->addWidget(labelFor(new QLabel(QStringLiteral("Delay:"), box), g.DelayEdt), 0, 0);
    grid->addLayout(delay, 0, 1, 1, 3);
    grid->addWidget(labelFor(new QLabel(QStringLiteral("Command:"), box), g.CommandEdt), 1, 0);
    grid->addWidget(g.CommandEdt, 1, 1);
    grid->addWidget(g.BrowseBtn, 1, 2);
    grid->addWidget(g.TestBtn, 1, 3);
    // The buttons run on to a second line where the group is narrow; the arrows keep to the right
    // where there is room.
    auto* buttons = new ReflowGrid;
    buttons->setCaptions(false);
    buttons->setIndent(0);
    int column = 0;
    for (QWidget* w : std::initializer_list<QWidget*>{g.AddDelayBtn, g.AddCommandBtn, g.RemoveBtn})
        buttons->addWidget(w, 0, column++);
    buttons->setColumnStretch(column++, 1);
    buttons->addWidget(g.UpBtn, 0, column++);
    buttons->addWidget(g.DownBtn, 0, column);
    grid->addLayout(buttons, 2, 0, 1, 4);
    grid->addWidget(g.ExecsLst, 3, 0, 1, 4);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(1, 1);
    // Nothing is typed or selected yet, so these start disabled; ExecCommandChange and
    // ExecsLstClick turn them on later.
    for (QWidget* w : std::initializer_list<QWidget*>{g.TestBtn, g.AddCommandBtn, g.RemoveBtn, g.UpBtn, g.DownBtn})
        w->setEnabled(false);

    connect(g.DelayEdt, &TSpinEdit::textChanged, this, [this, &g] { ExecDelayChange(g); });
    connect(g.CommandEdt, &QLineEdit::textChanged, this, [this, &g] { ExecCommandChange(g); });
    connect(g.BrowseBtn, &QToolButton::clicked, this, [this, &g] { ExecBrowseBtnClick(g); });
    connect(g.TestBtn, &QToolButton::clicked, this, [this, &g] { TestBtnClick(g); });
    connect(g.AddDelayBtn, &QPushButton::clicked, this, [this, &g] { AddExecEntry(g, true); });
    connect(g.AddCommandBtn, &QPushButton::clicked, this, [this, &g] { AddExecEntry(g, false); });
    connect(g.RemoveBtn, &QPushButton::clicked, this, [this, &g] { RemoveBtnClick(g); });
    connect(g.UpBtn, &QToolButton::clicked, this, [this, &g] { MoveBtnClick(g, true); });
    connect(g.DownBtn, &QToolButton::clicked, this, [this, &g] { MoveBtnClick(g, false); });
    connect(g.ExecsLst, &QListWidget::itemSelectionChanged, this, [this, &g] { ExecsLstClick(g); });
    // A drag and drop inside the list changes order or selection without a selection signal, so
    // the fields and buttons are refreshed here too.
    connect(g.ExecsLst, &TExecListBox::entriesDropped, this, [this, &g] { ExecsLstClick(g); });
    // Double-clicking tests only a command entry; a pause has empty text and is ignored. The test
    // runs the text in CommandEdt, which ExecsLstClick has already filled from this row when it
    // was selected.
    connect(g.ExecsLst, &QListWidget::itemDoubleClicked, this, [this, &g] {
        const int row = g.ExecsLst->currentRow();
        if (row >= 0 && !g.ExecsLst->entryText(row).isEmpty())
            TestBtnClick(g);
    });
    // Insert in the delay field (the spin box's Edit) adds a pause, but only when the Delay button
    // would accept it.
    new KeyHook(g.DelayEdt->Edit, Qt::Key_Insert, [this, &g] {
        if (g.AddDelayBtn->isEnabled())
            AddExecEntry(g, true);
    });
    new KeyHook(g.CommandEdt, Qt::Key_Insert, [this, &g] {
        if (g.AddCommandBtn->isEnabled())
            AddExecEntry(g, false);
    });
    // Delete in the list removes the selected entries under the same condition as the Remove
    // button.
    new KeyHook(g.ExecsLst, Qt::Key_Delete, [this, &g] {
        if (g.RemoveBtn->isEnabled())
            RemoveBtnClick(g);
    });
    // Sets the singular or plural label and the Delay button's state for the starting value of 3.
    ExecDelayChange(g);
    return box;
}

void TOptionsDlg::ExecDelayChange(ExecGroup& g)
{
    const int n = g.DelayEdt->value();
    // For example, 1 gives "second" and 3 gives "seconds".
    g.Delay2Lbl->setText(n == 1 ? QStringLiteral("second") : QStringLiteral("seconds"));
    // Only a pause the run can carry out can be added.
    g.AddDelayBtn->setEnabled(n >= ExecDelayMin && n <= ExecDelayMax);
}

void TOptionsDlg::ExecCommandChange(ExecGroup& g)
{
    // Testing and adding a command both need some text; whether it names a runnable program is not
    // checked here.
    const bool any = !g.CommandEdt->text().isEmpty();
    g.TestBtn->setEnabled(any);
    g.AddCommandBtn->setEnabled(any);
}

void TOptionsDlg::AddExecEntry(ExecGroup& g, bool delay)
{
    const int n = g.DelayEdt->value();
    const QString command = g.CommandEdt->text();
    // The range and emptiness checks are repeated here, so the call also stays guarded when it
    // does not come from an enabled button.
    if (delay ? (n < ExecDelayMin || n > ExecDelayMax) : command.isEmpty())
        return;
    ExecListState s = g.ExecsLst->state();
    ::AddExecEntry(s, delay ? QString() : command, delay ? n : 0);
    g.ExecsLst->setState(s);
    // Refreshes the fields and buttons for the list as it now stands.
    ExecsLstClick(g);
}

void TOptionsDlg::RemoveBtnClick(ExecGroup& g)
{
    ExecListState s = g.ExecsLst->state();
    RemoveSelectedExecEntries(s);
    g.ExecsLst->setState(s);
    // Focus goes back to the list, so Delete or the arrows can be used again at once.
    g.ExecsLst->setFocus();
    ExecsLstClick(g);
}

void TOptionsDlg::MoveBtnClick(ExecGroup& g, bool up)
{
    ExecListState s = g.ExecsLst->state();
    if (up)
        MoveExecEntriesUp(s);
    else
        MoveExecEntriesDown(s);
    g.ExecsLst->setState(s);
    g.ExecsLst->setFocus();
    ExecsLstClick(g);
}

void TOptionsDlg::ExecsLstClick(ExecGroup& g)
{
    TExecListBox* list = g.ExecsLst;
    const int row = list->currentRow();
    if (list->count() > 0 && row >= 0) {
        // A pause's object is masked with ExecDelayMask to get its seconds. Setting either field
        // fires its change handler, which updates that field's buttons.
        if (list->entryText(row).isEmpty())
            g.DelayEdt->setValue(list->entryObject(row) & ExecDelayMask);
        else
            g.CommandEdt->setText(list->entryText(row));
    }
    const bool selected = !list->selectedItems().isEmpty();
    g.RemoveBtn->setEnabled(selected);
    // Moving needs a selection and at least two entries.
    g.UpBtn->setEnabled(selected && list->count() > 1);
    g.DownBtn->setEnabled(selected && list->count() > 1);
}

void TOptionsDlg::TestBtnClick(ExecGroup& g)
{
    // Split as a run splits it: program and arguments, no shell.
    const ExecCommand c = SplitExecEntry(g.CommandEdt->text());
    // A text that splits to no program does nothing.
    if (c.program.isEmpty())
        return;
    (void)MyWinExec(windowTitle(), g.FriendlyName, c.program, c.arguments, QStringLiteral("BeforeAfter"), false);
}

void TOptionsDlg::ExecBrowseBtnClick(ExecGroup& g)
{
    // Variables are resolved first, so the dialog can start at the file that the command's text
    // names.
    const QString s = ResolveVariables(g.CommandEdt->text());
    QString start;
    // If the command is not a valid path with a file name, or cannot be turned into a host path (a
    // nonzero result), the dialog starts in the programs drive and directory instead.
    if (!VerifyPathWithFileName(s) || FileSystem::toHostPath(s, start) != 0)
        (void)FileSystem::toHostPath(ResolveVariables(QStringLiteral("%PROGRAMS_DRIVE%%PROGRAMS_DIRECTORY%")), start);
    const QString chosen =
        ChooseFile ? ChooseFile(this, QStringLiteral("Program"), start, QStringLiteral("All files (*)"), QString())
                   : QString();
    // An empty result means the dialog was cancelled and the field is left as it was; a chosen
    // host path is stored in its Windows form.
    if (!chosen.isEmpty())
        g.CommandEdt->setText(DriveTable::instance().toWindows(chosen));
}

void TOptionsDlg::setupExecs(const cParameters& p)
{
    for (auto [list, g] : {std::pair{&p.BeforeExecs, &Before}, std::pair{&p.AfterExecs, &After}}) {
        for (qsizetype i = 0; i < list->count(); ++i)
            g->ExecsLst->append((*list)[i], list->objects(i));
        // Sets the fields and the Remove and arrow buttons for the loaded list.
        ExecsLstClick(*g);
    }
}

void TOptionsDlg::setdownExecs(cParameters& p)
{
    for (auto [list, g] : {std::pair{&p.BeforeExecs, &Before}, std::pair{&p.AfterExecs, &After}}) {
        // The stored list is emptied first, so it ends up exactly as the list box shows it, in the
        // same order.
        list->clear();
        for (int i = 0; i < g->ExecsLst->count(); ++i)
            list->add(g->ExecsLst->entryText(i), g->ExecsLst->entryObject(i));
    }
}

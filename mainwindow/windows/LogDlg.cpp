/*
 * Builds the log settings dialog and the viewer and e-mail dialogs it opens from its "Viewer ..."
 * and "E-mail ..." buttons. Each constructor lays out its widgets, fills them from Parameters.Log
 * and wires its handlers. Each done override copies the widgets back into Parameters.Log and sets
 * Parameters.IsDirty, but only when the dialog is accepted. The two sub-dialogs save on their own
 * OK, so their changes stand even if the log dialog is cancelled afterwards. TUpDown is a pair of
 * arrow buttons that step a number edit within a range. The helpers in the anonymous namespace
 * create buttons and the OK/Cancel/Help row, parse numbers, handle F1 and convert paths between
 * Windows-style and host form.
 */
#include "mainwindow/windows/LogDlg.h"

#include "engine/Key.h"
#include "engine/windows/KeyDlg.h"
#include "foundation/Parameters.h"
#include "foundation/PathServices.h"
#include "foundation/Problems.h"
#include "foundation/RunLog.h"
#include "foundation/SystemIntegration.h"
#include "foundation/UserInterface.h"
#include "foundation/Variables.h"
#include "foundation/windows/FolderBrowser.h"
#include "foundation/windows/Help.h"
#include "foundation/windows/HintDisplay.h"
#include "foundation/windows/LabelFor.h"
#include "foundation/windows/TypingLimit.h"
#include "foundation/windows/VariableMenu.h"
#include "foundation/windows/WindowPlacement.h"
#include "mainwindow/LogViewerLaunch.h"
#include "platform/DriveTable.h"
#include "platform/ProgramInfo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Variable that the log file name may not contain. NameChange strips it as it is typed, and
// FormFileName strips it again before resolving.
const QString LogFileVariable = QStringLiteral("%LOGFILE%");

// Gives the three dialogs one way to open a file chooser. The title, filters, start directory and
// preselected name come from the caller, and an empty result means nothing was chosen, as the
// callers check.
QString chooseWith(QWidget* parent, const QString& title, const QStringList& filters, const QString& directory,
                   const QString& fileName)
{
    return ChooseFileName(parent, title, directory, filters, fileName, QFileDialog::AcceptOpen, QFileDialog::AnyFile);
}

// Converts a Windows-style path to host form through the drive table. Any non-zero result from
// toHost empties the answer, so callers get an empty string, never a partial path, when there is
// no host form.
QString hostOf(const QString& winPath)
{
    QString host;
    if (DriveTable::instance().toHost(winPath, host) != 0)
        host.clear();
    return host;
}

// Converts back the other way, keeping the host path unchanged when the drive table gives no
// Windows form for it.
QString winOf(const QString& hostPath)
{
    const QString win = DriveTable::instance().toWindows(hostPath);
    return win.isEmpty() ? hostPath : win;
}

// Sets the object name and returns the same pointer, so a widget can be created, named and stored
// in one expression.
template <typename W>
W* named(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// Auto-default is turned off so that a focused push button does not take over Enter. Only the
// button made default explicitly, OK in okCancelHelp, reacts to Enter.
QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = named(new QPushButton(text, parent), name);
    b->setAutoDefault(false);
    return b;
}

// Line edit that gets the variable menu for the given kind of field.
QLineEdit* variableEdit(QWidget* parent, const char* name, VariableField field)
{
    auto* e = named(new QLineEdit(parent), name);
    InstallVariableMenu(e, field);
    return e;
}

// Creates OK, Cancel and Help, stores them through the reference parameters, and wires OK to
// accept and Cancel to reject. Help is left unconnected here, and each dialog connects it to its
// own help context. The stretch pushes the three buttons to the right edge.
QHBoxLayout* okCancelHelp(QDialog* dlg, QPushButton*& ok, QPushButton*& cancel, QPushButton*& help)
{
    ok = button(dlg, "OKBtn", QStringLiteral("OK"));
    ok->setDefault(true);
    cancel = button(dlg, "CancelBtn", QStringLiteral("Cancel"));
    help = button(dlg, "HelpBtn", QStringLiteral("Help"));
    QObject::connect(ok, &QPushButton::clicked, dlg, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    row->addWidget(help);
    return row;
}

// The number of a number edit, `fallback` when its text is not one.
int numberOf(const QLineEdit* edit, int fallback)
{
    // Surrounding blanks are ignored, so " 12 " gives 12, while an empty or non-numeric text gives
    // the fallback.
    bool ok = false;
    const int n = edit->text().trimmed().toInt(&ok);
    return ok ? n : fallback;
}

bool helpKey(QKeyEvent* event, const QString& topic)
{
    // Only a bare F1 opens the help topic. With a modifier held, the key falls through, and the
    // false return tells the caller to pass the event to QDialog.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        ShowHelp(topic);
        return true;
    }
    return false;
}

} // namespace

// Stacks an up and a down arrow button with no margins or spacing, so the pair sits beside its
// buddy edit like a spin box.
TUpDown::TUpDown(QLineEdit* buddy, int min, int max, QWidget* parent)
    : QWidget(parent), m_buddy(buddy), m_min(min), m_max(max)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* up = named(new QToolButton(this), "UpBtn");
    up->setArrowType(Qt::UpArrow);
    up->setAccessibleName(QStringLiteral("Up"));
    auto* down = named(new QToolButton(this), "DownBtn");
    down->setArrowType(Qt::DownArrow);
    down->setAccessibleName(QStringLiteral("Down"));
    for (QToolButton* b : {up, down}) {
        b->setFixedSize(16, 11);
        // Auto-repeat makes a held button keep firing clicked, so each repeat steps the value
        // again.
        b->setAutoRepeat(true);
        layout->addWidget(b);
    }
    connect(up, &QToolButton::clicked, this, [this] { step(1); });
    connect(down, &QToolButton::clicked, this, [this] { step(-1); });
}

void TUpDown::step(int delta)
{
    // Text that is not a number counts as the minimum before stepping. Example: with range
    // 30..300, an empty edit becomes 30 + 1 = 31 on Up. With range 1..999, "999" plus 1 gives
    // 1000, which the clamp holds at 999.
    const int n = std::clamp(numberOf(m_buddy, m_min) + delta, m_min, m_max);
    m_buddy->setText(QString::number(n));
}

// --- Log dialog -------------------------------------------------------------------------------

TLogDlg::TLogDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LogDlg"));
    MyHelpContext = QStringLiteral("Log");
    setWindowTitle(QStringLiteral("Log") + QStringLiteral(" - ") + ApplicationTitle());
    // The file chooser and the sub-dialog runner are members, so BrowseBtnClick and the
    // Viewer/E-mail buttons go through them. By default they open the file dialog with log and
    // text filters and call exec.
    ChooseFile = [this](const QString& directory, const QString& fileName) {
        return chooseWith(this, QStringLiteral("Log File"),
                          {QStringLiteral("Log files (*.log)"), QStringLiteral("Text files (*.txt)"),
                           QStringLiteral("All files (*)")},
                          directory, fileName);
    };
    ExecDialog = [](QDialog& d) { return d.exec(); };

    ActiveChk = named(new QCheckBox(QStringLiteral("Active"), this), "ActiveChk");
    auto* fileBox = new QGroupBox(QStringLiteral(" File "), this);
    NameEdt = variableEdit(fileBox, "NameEdt", VariableField::LogFileName);
    NameEdt->setMinimumWidth(320);
    BrowseBtn = button(fileBox, "BrowseBtn", QStringLiteral("..."));
    BrowseBtn->setToolTip(QStringLiteral("Browse for log file ..."));
    TestBtn = button(fileBox, "TestBtn", QStringLiteral("Test"));
    TestBtn->setToolTip(QStringLiteral("Test log file"));
    DailyChk = named(new QCheckBox(QStringLiteral("Add date to name"), fileBox), "DailyChk");
    AppendChk = named(new QCheckBox(QStringLiteral("Append to existing log"), fileBox), "AppendChk");
    LimitChk = named(new QCheckBox(QStringLiteral("Limit size to"), fileBox), "LimitChk");
    LimitEdt = named(new QLineEdit(fileBox), "LimitEdt");
    LimitEdt->setFixedWidth(40);
    // Only digits are accepted, up to three of them. An empty text is still possible, and numberOf
    // turns it into a fallback wherever it is read.
    SetTypingLimit(LimitEdt, 3, new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*"))));
    // The size limit can be stepped from 1 to 999.
    LimitUpd = named(new TUpDown(LimitEdt, 1, 999, fileBox), "LimitUpd");
    LimitCbo = named(new QComboBox(fileBox), "LimitCbo");
    LimitCbo->addItems({QStringLiteral("runs"), QStringLiteral("MB"), QStringLiteral("days")});
    // Named by what they hold: Qt would name them by their group's title.
    LimitEdt->setAccessibleName(QStringLiteral("Size limit"));
    LimitCbo->setAccessibleName(QStringLiteral("Size limit unit"));
    auto* fileGrid = new QGridLayout(fileBox);
    fileGrid->addWidget(SetLabelFor(new QLabel(QStringLiteral("Name:"), fileBox), NameEdt), 0, 0);
    fileGrid->addWidget(NameEdt, 0, 1, 1, 4);
    fileGrid->addWidget(BrowseBtn, 0, 5);
    fileGrid->addWidget(TestBtn, 0, 6);
    fileGrid->addWidget(DailyChk, 1, 1, 1, 4);
    fileGrid->addWidget(AppendChk, 2, 1, 1, 4);
    fileGrid->addWidget(LimitChk, 3, 1);
    auto* limitRow = new QHBoxLayout;
    limitRow->setSpacing(2);
    limitRow->addWidget(LimitEdt);
    limitRow->addWidget(LimitUpd);
    limitRow->addSpacing(6);
    limitRow->addWidget(LimitCbo);
    limitRow->addStretch(1);
    fileGrid->addLayout(limitRow, 3, 2, 1, 5);

    auto* detailsBox = new QGroupBox(QStringLiteral(" Details "), this);
    StampChk = named(new QCheckBox(QStringLiteral("Stamp each entry"), detailsBox), "StampChk");
    NormalChk = named(new QCheckBox(QStringLiteral("Do not log normal operation"), detailsBox), "NormalChk");
    SearchChk = named(new QCheckBox(QStringLiteral("Log search"), detailsBox), "SearchChk");
    AbridgeEdt = named(new QLineEdit(detailsBox), "AbridgeEdt");
    AbridgeEdt->setFixedWidth(40);
    SetTypingLimit(AbridgeEdt, 3, new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*"))));
    // The abridge length steps within 30..300, the same range done clamps it to.
    AbridgeUpd = named(new TUpDown(AbridgeEdt, 30, 300, detailsBox), "AbridgeUpd");
    auto* detailsLayout = new QVBoxLayout(detailsBox);
    detailsLayout->addWidget(StampChk);
    detailsLayout->addWidget(NormalChk);
    detailsLayout->addWidget(SearchChk);
    auto* abridgeRow = new QHBoxLayout;
    abridgeRow->setSpacing(2);
    abridgeRow->addWidget(AbridgeEdt);
    abridgeRow->addWidget(AbridgeUpd);
    abridgeRow->addSpacing(6);
    abridgeRow->addWidget(SetLabelFor(new QLabel(QStringLiteral("characters for file names"), detailsBox), AbridgeEdt));
    abridgeRow->addStretch(1);
    detailsLayout->addLayout(abridgeRow);

    auto* actionBox = new QGroupBox(QStringLiteral(" Action "), this);
    Viewer1Chk = named(new QCheckBox(QStringLiteral("Viewer"), actionBox), "Viewer1Chk");
    Email1Chk = named(new QCheckBox(QStringLiteral("E-mail"), actionBox), "Email1Chk");
    Viewer2Chk = named(new QCheckBox(QStringLiteral("Viewer"), actionBox), "Viewer2Chk");
    Email2Chk = named(new QCheckBox(QStringLiteral("E-mail"), actionBox), "Email2Chk");
    ViewerBtn = button(actionBox, "ViewerBtn", QStringLiteral("Viewer ..."));
    EmailBtn = button(actionBox, "EmailBtn", QStringLiteral("E-mail ..."));
    auto* actionGrid = new QGridLayout(actionBox);
    actionGrid->addWidget(new QLabel(QStringLiteral("If no error has occured, send log to:"), actionBox), 0, 0);
    actionGrid->addWidget(Viewer1Chk, 0, 1);
    actionGrid->addWidget(Email1Chk, 0, 2);
    actionGrid->addWidget(new QLabel(QStringLiteral("If an error has occured, send log to:"), actionBox), 1, 0);
    actionGrid->addWidget(Viewer2Chk, 1, 1);
    actionGrid->addWidget(Email2Chk, 1, 2);
    actionGrid->addWidget(ViewerBtn, 2, 1);
    actionGrid->addWidget(EmailBtn, 2, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ActiveChk);
    layout->addWidget(fileBox);
    layout->addWidget(detailsBox);
    layout->addWidget(actionBox);
    QHBoxLayout* buttons = okCancelHelp(this, OKBtn, CancelBtn, HelpBtn);
    layout->addLayout(buttons);
    // A fixed size constraint keeps the dialog at its layout's size, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Filled in the order of the table, the handlers computing the initial states.
    const cLogParameters& log = Parameters.Log;
    ActiveChk->setChecked(log.lActive);
    NameEdt->setText(log.lFileName);
    DailyChk->setChecked(log.lDaily);
    AppendChk->setChecked(log.lAppend);
    LimitChk->setChecked(log.lLimit);
    LimitEdt->setText(QString::number(log.lLimitValue));
    // The stored unit is clamped to the three combo items, so an out-of-range stored value shows
    // as the nearest unit rather than no selection.
    LimitCbo->setCurrentIndex(std::clamp(log.lLimitUnit, 0, 2));
    StampChk->setChecked(log.lStamp);
    NormalChk->setChecked(log.lNormal);
    SearchChk->setChecked(log.lSearch);
    AbridgeEdt->setText(QString::number(log.lAbridge));
    Viewer1Chk->setChecked(log.lViewer1);
    Email1Chk->setChecked(log.lEmail1);
    Viewer2Chk->setChecked(log.lViewer2);
    Email2Chk->setChecked(log.lEmail2);
    // Cleared both here and when the dialog is accepted.
    Parameters.Log.lThisFileName.clear();
    // The textChanged and toggled connections are made only below, so the setText and setChecked
    // calls above reach no handler. Naming, unit wording and enabling are therefore computed here
    // by direct calls.
    NameChange();
    LimitChange();
    UpdateEnabling();

    connect(ActiveChk, &QCheckBox::toggled, this, &TLogDlg::UpdateEnabling);
    connect(AppendChk, &QCheckBox::toggled, this, &TLogDlg::UpdateEnabling);
    connect(LimitChk, &QCheckBox::toggled, this, &TLogDlg::UpdateEnabling);
    connect(NameEdt, &QLineEdit::textChanged, this, &TLogDlg::NameChange);
    connect(LimitEdt, &QLineEdit::textChanged, this, &TLogDlg::LimitChange);
    connect(BrowseBtn, &QPushButton::clicked, this, &TLogDlg::BrowseBtnClick);
    connect(TestBtn, &QPushButton::clicked, this, &TLogDlg::TestBtnClick);
    connect(ViewerBtn, &QPushButton::clicked, this, &TLogDlg::ViewerBtnClick);
    connect(EmailBtn, &QPushButton::clicked, this, &TLogDlg::EmailBtnClick);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { ShowHelp(MyHelpContext); });
    SetHintDisplay(this, Parameters.Programm.pTooltips);
    FixWindowSize(this, buttons);
}

// The size limit only applies when appending to an existing log. Example: active and limited but
// not appending leaves LimitChk and all three limit widgets disabled, even with LimitChk ticked.
// Test needs an active log with a non-empty name.
void TLogDlg::UpdateEnabling()
{
    const bool active = ActiveChk->isChecked();
    TestBtn->setEnabled(active && !NameEdt->text().isEmpty());
    LimitChk->setEnabled(active && AppendChk->isChecked());
    const bool limit = active && AppendChk->isChecked() && LimitChk->isChecked();
    LimitEdt->setEnabled(limit);
    LimitUpd->setEnabled(limit);
    LimitCbo->setEnabled(limit);
}

void TLogDlg::NameChange()
{
    const QString text = NameEdt->text();
    // Compares the text with the variable removed. Text typed without the variable comes back
    // unchanged, and only the enabling is refreshed.
    const QString clean = CleanVariable(text, LogFileVariable);
    if (clean != text) {
        // The log cannot name itself; the caret goes back to where the variable began.
        const int caret = NameEdt->cursorPosition();
        // The blocker stops the setText below from firing textChanged and re-entering this
        // handler.
        QSignalBlocker block(NameEdt);
        NameEdt->setText(clean);
        // Example: typing "C:\%LOGFILE%" leaves the caret at 12. Removing the nine characters of
        // the variable puts it at 3, just after "C:\". The max keeps the caret from going below 0.
        NameEdt->setCursorPosition(std::max(0, caret - int(LogFileVariable.size())));
    }
    UpdateEnabling();
}

void TLogDlg::LimitChange()
{
    // A text that is not a number counts as 1.
    const bool one = numberOf(LimitEdt, 1) == 1;
    LimitCbo->setItemText(0, one ? QStringLiteral("run") : QStringLiteral("runs"));
    LimitCbo->setItemText(2, one ? QStringLiteral("day") : QStringLiteral("days"));
}

// Builds the name Browse and Test work with: the variable is removed, the other variables are
// resolved, and the date is added when DailyChk is ticked.
QString TLogDlg::FormFileName() const
{
    QString name = ResolveVariables(CleanVariable(NameEdt->text(), LogFileVariable));
    if (DailyChk->isChecked())
        name = AppendDailyToFileName(name);
    return name;
}

void TLogDlg::BrowseBtnClick()
{
    // By default the chooser starts in the program's folder with nothing selected. When the formed
    // name passes VerifyPathWithFileName, it starts in that file's folder in host form with the
    // file preselected.
    const QString name = FormFileName();
    QString directory = ProgramInfo::folderHostPath();
    QString file;
    if (VerifyPathWithFileName(name)) {
        directory = hostOf(ExtractFilePath(name));
        file = ExtractFileName(name);
    }
    const QString chosen = ChooseFile(directory, file);
    // The choice is stored in Windows form. Setting the text fires NameChange, which strips the
    // variable and refreshes enabling. A cancelled chooser returns empty and leaves the name as it
    // was.
    if (!chosen.isEmpty())
        NameEdt->setText(winOf(chosen));
}

void TLogDlg::TestBtnClick()
{
    // Hands the formed name, with variables resolved and the date added, to MyShellExecute.
    MyShellExecute(windowTitle(), FormFileName(), true, QString());
}

void TLogDlg::ViewerBtnClick()
{
    TLogViewerDlg dlg(this);
    // The raw text goes over, variables and all. The viewer dialog's Test resolves it itself.
    dlg.CurrentName = NameEdt->text();
    // Runs the viewer dialog modally. It writes Parameters.Log on its own OK, whatever this dialog
    // later does.
    ExecDialog(dlg);
}

void TLogDlg::EmailBtnClick()
{
    TLogEmailDlg dlg(this);
    ExecDialog(dlg);
}

// Every way of closing passes through here, so saving happens only when the result is Accepted.
// The limit value falls back to 1 when not a number. Abridge keeps its previous value when not a
// number and is clamped to 30..300 either way, so "5" is stored as 30.
void TLogDlg::done(int result)
{
    if (result == QDialog::Accepted) {
        cLogParameters& log = Parameters.Log;
        log.lActive = ActiveChk->isChecked();
        log.lFileName = NameEdt->text();
        log.lDaily = DailyChk->isChecked();
        log.lAppend = AppendChk->isChecked();
        log.lLimit = LimitChk->isChecked();
        log.lLimitValue = numberOf(LimitEdt, 1);
        log.lLimitUnit = LimitCbo->currentIndex();
        log.lStamp = StampChk->isChecked();
        log.lNormal = NormalChk->isChecked();
        log.lSearch = SearchChk->isChecked();
        // Example: an empty edit keeps the old value, and "999" is stored as 300.
        log.lAbridge = std::clamp(numberOf(AbridgeEdt, log.lAbridge), 30, 300);
        log.lViewer1 = Viewer1Chk->isChecked();
        log.lEmail1 = Email1Chk->isChecked();
        log.lViewer2 = Viewer2Chk->isChecked();
        log.lEmail2 = Email2Chk->isChecked();
        log.lThisFileName.clear();
        Parameters.IsDirty = true;
    }
    QDialog::done(result);
}

void TLogDlg::keyPressEvent(QKeyEvent* event)
{
    // Keys other than a bare F1, such as Esc and Enter, keep their QDialog behaviour.
    if (!helpKey(event, MyHelpContext))
        QDialog::keyPressEvent(event);
}

// --- Viewer dialog ----------------------------------------------------------------------------

TLogViewerDlg::TLogViewerDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LogViewerDlg"));
    MyHelpContext = QStringLiteral("Log");
    setWindowTitle(QStringLiteral("Log: Viewer") + QStringLiteral(" - ") + ApplicationTitle());
    ChooseFile = [this](const QString& directory, const QString& fileName) {
        return chooseWith(this, QStringLiteral("Other Viewer"), {QStringLiteral("All files (*)")}, directory, fileName);
    };
    // The four radios share this dialog as parent, so Qt makes them mutually exclusive.
    BuiltInRdo = named(new QRadioButton(QStringLiteral("Built-in"), this), "BuiltInRdo");
    NotepadRdo = named(new QRadioButton(QStringLiteral("Notepad"), this), "NotepadRdo");
    WordPadRdo = named(new QRadioButton(QStringLiteral("WordPad"), this), "WordPadRdo");
    OtherRdo = named(new QRadioButton(QStringLiteral("Other:"), this), "OtherRdo");
    OtherEdt = variableEdit(this, "OtherEdt", VariableField::ProgramOrSlot);
    OtherEdt->setMinimumWidth(300);
    OtherEdt->setAccessibleName(QStringLiteral("Other viewer"));
    BrowseBtn = button(this, "BrowseBtn", QStringLiteral("..."));
    BrowseBtn->setToolTip(QStringLiteral("Browse for viewer ..."));
    TestBtn = button(this, "TestBtn", QStringLiteral("Test"));
    TestBtn->setToolTip(QStringLiteral("Test viewer"));
    SwitchesEdt = named(new QLineEdit(this), "SwitchesEdt");
    auto* grid = new QGridLayout;
    grid->addWidget(BuiltInRdo, 0, 0, 1, 2);
    grid->addWidget(NotepadRdo, 1, 0, 1, 2);
    grid->addWidget(WordPadRdo, 2, 0, 1, 2);
    grid->addWidget(OtherRdo, 3, 0);
    grid->addWidget(OtherEdt, 3, 1);
    grid->addWidget(BrowseBtn, 3, 2);
    grid->addWidget(TestBtn, 3, 3);
    grid->addWidget(SetLabelFor(new QLabel(QStringLiteral("Switches:"), this), SwitchesEdt), 4, 0);
    grid->addWidget(SwitchesEdt, 4, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    QHBoxLayout* buttons = okCancelHelp(this, OKBtn, CancelBtn, HelpBtn);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    const cLogParameters& log = Parameters.Log;
    // Stored codes map to radios as 1 Notepad, 3 WordPad, 4 Other. Any other value, including 0
    // and 2, shows Built-in. done writes back only 0, 1, 3 or 4.
    switch (log.lViewer) {
    case 1:
        NotepadRdo->setChecked(true);
        break;
    case 3:
        WordPadRdo->setChecked(true);
        break;
    case 4:
        OtherRdo->setChecked(true);
        break;
    default:
        BuiltInRdo->setChecked(true);
        break;
    }
    OtherEdt->setText(log.lOther);
    SwitchesEdt->setText(log.lSwitches);
    // Called directly because the radios' clicked connection is made only below.
    RadioClick();
    // Test depends only on there being a program to try, not on which radio is selected.
    TestBtn->setEnabled(!OtherEdt->text().isEmpty());
    for (QRadioButton* r : {BuiltInRdo, NotepadRdo, WordPadRdo, OtherRdo})
        connect(r, &QRadioButton::clicked, this, &TLogViewerDlg::RadioClick);
    connect(OtherEdt, &QLineEdit::textChanged, this, [this] { TestBtn->setEnabled(!OtherEdt->text().isEmpty()); });
    connect(BrowseBtn, &QPushButton::clicked, this, &TLogViewerDlg::BrowseBtnClick);
    connect(TestBtn, &QPushButton::clicked, this, &TLogViewerDlg::TestBtnClick);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { ShowHelp(MyHelpContext); });
    SetHintDisplay(this, Parameters.Programm.pTooltips);
    FixWindowSize(this, buttons);
}

void TLogViewerDlg::RadioClick()
{
    // Switches are passed to external viewers only, so they are disabled while Built-in is
    // selected.
    SwitchesEdt->setEnabled(!BuiltInRdo->isChecked());
}

void TLogViewerDlg::BrowseBtnClick()
{
    const QString current = ResolveVariables(OtherEdt->text());
    // By default the chooser starts in the programs directory, resolved from its two variables and
    // converted to host form.
    QString directory = hostOf(ResolveVariables(QStringLiteral("%PROGRAMS_DRIVE%%PROGRAMS_DIRECTORY%")));
    QString file;
    if (VerifyPathWithFileName(current)) {
        directory = hostOf(ExtractFilePath(current));
        file = ExtractFileName(current);
    }
    const QString chosen = ChooseFile(directory, file);
    if (chosen.isEmpty())
        return;
    OtherEdt->setText(winOf(chosen));
    // Choosing a program also selects Other. RadioClick is called by hand because setChecked emits
    // no clicked.
    OtherRdo->setChecked(true);
    RadioClick();
}

void TLogViewerDlg::TestBtnClick()
{
    // Builds throwaway parameters from the current edits, forced to viewer code 4. What is tried
    // is what is typed, not what is saved, and Parameters.Log stays untouched.
    cLogParameters trial;
    trial.lViewer = 4;
    trial.lOther = OtherEdt->text();
    trial.lSwitches = SwitchesEdt->text();
    const QString name = ResolveVariables(CurrentName);
    // The log file name is resolved and converted to host form. When it has no host form, the
    // resolved name is used as it is.
    QString host = hostOf(name);
    if (host.isEmpty())
        host = name;
    ViewerCommand command;
    // Nothing is launched when MakeViewerCommand fails. The launch result is discarded, and
    // "VIEWERNOTFOUND" is the problem key handed to MyWinExec.
    if (MakeViewerCommand(trial, host, command))
        (void)MyWinExec(windowTitle(), QStringLiteral("Viewer"), command.program, command.arguments,
                        QStringLiteral("VIEWERNOTFOUND"), false);
}

void TLogViewerDlg::done(int result)
{
    if (result == QDialog::Accepted) {
        cLogParameters& log = Parameters.Log;
        // Encodes the selected radio back into the codes the constructor reads: Notepad 1, WordPad
        // 3, Other 4, Built-in 0.
        log.lViewer = NotepadRdo->isChecked() ? 1 : WordPadRdo->isChecked() ? 3 : OtherRdo->isChecked() ? 4 : 0;
        log.lOther = OtherEdt->text();
        log.lSwitches = SwitchesEdt->text();
        Parameters.IsDirty = true;
    }
    QDialog::done(result);
}

void TLogViewerDlg::keyPressEvent(QKeyEvent* event)
{
    if (!helpKey(event, MyHelpContext))
        QDialog::keyPressEvent(event);
}

// --- Mail dialog ------------------------------------------------------------------------------

TLogEmailDlg::TLogEmailDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LogEmailDlg"));
    MyHelpContext = QStringLiteral("Log");
    setWindowTitle(QStringLiteral("Log: E-Mail") + QStringLiteral(" - ") + ApplicationTitle());

    // Every text field here gets the variable menu for mail and command fields.
    const auto mailEdit = [this](const char* name) { return variableEdit(this, name, VariableField::MailOrCommand); };
    SubjectEdt = mailEdit("SubjectEdt");
    SenderNameEdt = mailEdit("SenderNameEdt");
    SenderAddressEdt = mailEdit("SenderAddressEdt");
    Recipient1NameEdt = mailEdit("Recipient1NameEdt");
    Recipient1AddressEdt = mailEdit("Recipient1AddressEdt");
    Recipient2NameEdt = mailEdit("Recipient2NameEdt");
    Recipient2AddressEdt = mailEdit("Recipient2AddressEdt");
    ServerEdt = mailEdit("ServerEdt");
    UserNameEdt = mailEdit("UserNameEdt");
    // Secrets never show: neither the password nor the client secret is echoed, and neither
    // has an "Evaluate" button that would put it in a box.
    PasswordEdt = mailEdit("PasswordEdt");
    PasswordEdt->setEchoMode(QLineEdit::Password);
    IdEdt = mailEdit("IdEdt");
    SecretEdt = mailEdit("SecretEdt");
    SecretEdt->setEchoMode(QLineEdit::Password);
    PortCbo = named(new QComboBox(this), "PortCbo");
    PortCbo->setEditable(true);
    PortCbo->addItems({QStringLiteral("587"), QStringLiteral("465"), QStringLiteral("25")});
    TlsCbo = named(new QComboBox(this), "TlsCbo");
    // Three TLS choices, matching the clamp to 0..2 when the stored value is loaded.
    TlsCbo->addItems(
        {QStringLiteral("None"), QStringLiteral("Implicit (TLS Connection)"), QStringLiteral("Explicit (STARTTLS)")});
    AuthCbo = named(new QComboBox(this), "AuthCbo");
    // Nine authentication choices, matching the clamp to 0..8 when the stored value is loaded.
    AuthCbo->addItems({QStringLiteral("None"), QStringLiteral("Plain"), QStringLiteral("Login"),
                       QStringLiteral("CramMD5"), QStringLiteral("CramSHA1"), QStringLiteral("NTLM"),
                       QStringLiteral("Auto-select"), QStringLiteral("XOAuth2"), QStringLiteral("OAuthBearer")});
    CapsLockLbl = named(new QLabel(QStringLiteral("Caps Lock is on."), this), "CapsLockLbl");
    // Hidden until UpdateCapsLock finds Caps Lock on.
    CapsLockLbl->setVisible(false);

    EvaluateEdts = {SubjectEdt,        SenderNameEdt,        SenderAddressEdt, Recipient1NameEdt, Recipient1AddressEdt,
                    Recipient2NameEdt, Recipient2AddressEdt, ServerEdt,        UserNameEdt};
    // Each of the nine editable fields gets its own Evaluate button, named Evaluate0Btn to
    // Evaluate8Btn. The same index is stored as the "tag" property on the button and on its edit.
    // The layout below picks buttons by that index, for example EvaluateBtns[7] for the server.
    for (int tag = 0; tag < int(EvaluateEdts.size()); ++tag) {
        auto* b = button(this, "EvaluateBtn", QStringLiteral("Evaluate"));
        b->setObjectName(QStringLiteral("Evaluate%1Btn").arg(tag));
        b->setProperty("tag", tag);
        EvaluateEdts[tag]->setProperty("tag", tag);
        EvaluateBtns[tag] = b;
        QLineEdit* edit = EvaluateEdts[tag];
        // A button is enabled only while its field's text contains a variable.
        connect(edit, &QLineEdit::textChanged, b, [b, edit] { b->setEnabled(ContainsVariable(edit->text())); });
        // Evaluates the field's text at click time, so later edits are included.
        connect(b, &QPushButton::clicked, this, [this, edit] { Evaluate(windowTitle(), edit->text()); });
    }

    auto* layout = new QVBoxLayout(this);
    // Puts the label in column 0 as buddy of the field, the field in column 1, and the optional
    // extra widget in column 2. The password row uses the Caps Lock label as its extra.
    const auto row = [this](QGridLayout* grid, int r, const QString& label, QWidget* field, QWidget* extra) {
        grid->addWidget(SetLabelFor(new QLabel(label, this), field), r, 0);
        grid->addWidget(field, r, 1);
        if (extra)
            grid->addWidget(extra, r, 2);
    };
    auto* subjectGrid = new QGridLayout;
    row(subjectGrid, 0, QStringLiteral("Subject:"), SubjectEdt, EvaluateBtns[0]);
    SubjectEdt->setMinimumWidth(300);
    layout->addLayout(subjectGrid);
    auto* senderBox = new QGroupBox(QStringLiteral(" Sender "), this);
    auto* senderGrid = new QGridLayout(senderBox);
    row(senderGrid, 0, QStringLiteral("Name:"), SenderNameEdt, EvaluateBtns[1]);
    row(senderGrid, 1, QStringLiteral("Address:"), SenderAddressEdt, EvaluateBtns[2]);
    layout->addWidget(senderBox);
    auto* recipientsBox = new QGroupBox(QStringLiteral(" Recipients "), this);
    auto* recipientsGrid = new QGridLayout(recipientsBox);
    row(recipientsGrid, 0, QStringLiteral("Name 1:"), Recipient1NameEdt, EvaluateBtns[3]);
    row(recipientsGrid, 1, QStringLiteral("Address 1:"), Recipient1AddressEdt, EvaluateBtns[4]);
    row(recipientsGrid, 2, QStringLiteral("Name 2:"), Recipient2NameEdt, EvaluateBtns[5]);
    row(recipientsGrid, 3, QStringLiteral("Address 2:"), Recipient2AddressEdt, EvaluateBtns[6]);
    layout->addWidget(recipientsBox);
    auto* smtpBox = new QGroupBox(QStringLiteral(" SMTP "), this);
    auto* smtpGrid = new QGridLayout(smtpBox);
    row(smtpGrid, 0, QStringLiteral("Server:"), ServerEdt, EvaluateBtns[7]);
    row(smtpGrid, 1, QStringLiteral("Port:"), PortCbo, nullptr);
    row(smtpGrid, 2, QStringLiteral("TLS:"), TlsCbo, nullptr);
    row(smtpGrid, 3, QStringLiteral("User name:"), UserNameEdt, EvaluateBtns[8]);
    row(smtpGrid, 4, QStringLiteral("Password:"), PasswordEdt, CapsLockLbl);
    row(smtpGrid, 5, QStringLiteral("Authentication:"), AuthCbo, nullptr);
    row(smtpGrid, 6, QStringLiteral("Client ID:"), IdEdt, nullptr);
    row(smtpGrid, 7, QStringLiteral("Client secret:"), SecretEdt, nullptr);
    layout->addWidget(smtpBox);
    QHBoxLayout* buttons = okCancelHelp(this, OKBtn, CancelBtn, HelpBtn);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { ShowHelp(MyHelpContext); });
    // Tab goes down the rows as they stand, each field followed by its Evaluate button.
    const QList<QWidget*> order = {SubjectEdt,
                                   EvaluateBtns[0],
                                   SenderNameEdt,
                                   EvaluateBtns[1],
                                   SenderAddressEdt,
                                   EvaluateBtns[2],
                                   Recipient1NameEdt,
                                   EvaluateBtns[3],
                                   Recipient1AddressEdt,
                                   EvaluateBtns[4],
                                   Recipient2NameEdt,
                                   EvaluateBtns[5],
                                   Recipient2AddressEdt,
                                   EvaluateBtns[6],
                                   ServerEdt,
                                   EvaluateBtns[7],
                                   PortCbo,
                                   TlsCbo,
                                   UserNameEdt,
                                   EvaluateBtns[8],
                                   PasswordEdt,
                                   AuthCbo,
                                   IdEdt,
                                   SecretEdt,
                                   OKBtn,
                                   CancelBtn,
                                   HelpBtn};
    // Each call puts the next widget right after the previous one, chaining the whole list from
    // the subject to Help.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    const cLogParameters& log = Parameters.Log;
    SubjectEdt->setText(log.lSubject);
    SenderNameEdt->setText(log.lSenderName);
    SenderAddressEdt->setText(log.lSenderAddress);
    Recipient1NameEdt->setText(log.lRecipient1Name);
    Recipient1AddressEdt->setText(log.lRecipient1Address);
    Recipient2NameEdt->setText(log.lRecipient2Name);
    Recipient2AddressEdt->setText(log.lRecipient2Address);
    ServerEdt->setText(log.lServer);
    // The port combo is editable, so a stored port that is not among the three offered still
    // shows.
    PortCbo->setEditText(QString::number(log.lPort));
    TlsCbo->setCurrentIndex(std::clamp(log.lTls, 0, 2));
    UserNameEdt->setText(log.lUserName);
    PasswordEdt->setText(log.lPassword);
    AuthCbo->setCurrentIndex(std::clamp(log.lAuth, 0, 8));
    IdEdt->setText(log.lId);
    SecretEdt->setText(log.lSecret);
    // setText emits textChanged only when the text changes. A field left empty emits nothing, and
    // its button would otherwise stay enabled, so all nine are set here.
    for (int tag = 0; tag < int(EvaluateEdts.size()); ++tag)
        EvaluateBtns[tag]->setEnabled(ContainsVariable(EvaluateEdts[tag]->text()));
    // Routes the password field's key events through eventFilter, so the Caps Lock warning updates
    // while typing there.
    PasswordEdt->installEventFilter(this);
    SetHintDisplay(this, Parameters.Programm.pTooltips);
    FixWindowSize(this, buttons);
}

void TLogEmailDlg::UpdateCapsLock()
{
    // The probe may be unset, in which case the warning stays hidden.
    CapsLockLbl->setVisible(TKeyDlg::CapsLockProbe && TKeyDlg::CapsLockProbe());
}

bool TLogEmailDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Key presses and releases both refresh the warning, so it follows Caps Lock being toggled in
    // either direction. The event is still passed on, so the password field receives its keys.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
        UpdateCapsLock();
    return QDialog::eventFilter(watched, event);
}

void TLogEmailDlg::showEvent(QShowEvent* event)
{
    // Refreshes on show, so the warning is right before any key is pressed.
    UpdateCapsLock();
    QDialog::showEvent(event);
}

void TLogEmailDlg::keyPressEvent(QKeyEvent* event)
{
    // Covers keys that reach the dialog itself rather than the password field.
    UpdateCapsLock();
    if (!helpKey(event, MyHelpContext))
        QDialog::keyPressEvent(event);
}

void TLogEmailDlg::done(int result)
{
    if (result == QDialog::Accepted) {
        // Checks the resolved text of the sender, recipient, server, user name and password
        // fields. The subject, client ID and client secret are not checked.
        for (QLineEdit* e : {SenderNameEdt, SenderAddressEdt, Recipient1NameEdt, Recipient1AddressEdt,
                             Recipient2NameEdt, Recipient2AddressEdt, ServerEdt, UserNameEdt, PasswordEdt}) {
            // At most one problem is shown, because the loop breaks at the first hit. Saving
            // continues afterwards either way.
            if (IsUnicodeString(ResolveVariables(e->text()))) {
                // The hint comes back only where it was shown before the box: between runs,
                // when this dialog opens, it is hidden.
                UserInterface& ui = UserInterface::instance();
                // The cancel hint's visibility is saved, hidden around the problem box and then
                // restored.
                const bool hintVisible = ui.cancelHintVisible();
                ui.setCancelHintVisible(false);
                ShowProblem(QStringLiteral("UNICODEMAIL"));
                ui.setCancelHintVisible(hintVisible);
                break;
            }
        }
        cLogParameters& log = Parameters.Log;
        log.lSenderName = SenderNameEdt->text();
        log.lSenderAddress = SenderAddressEdt->text();
        log.lRecipient1Name = Recipient1NameEdt->text();
        log.lRecipient1Address = Recipient1AddressEdt->text();
        log.lRecipient2Name = Recipient2NameEdt->text();
        log.lRecipient2Address = Recipient2AddressEdt->text();
        log.lSubject = SubjectEdt->text();
        log.lServer = ServerEdt->text();
        bool ok = false;
        // Example: " 2525 " is stored as 2525, while an empty or non-numeric entry is stored as
        // 465.
        const int port = PortCbo->currentText().trimmed().toInt(&ok);
        log.lPort = ok ? port : 465;
        log.lTls = TlsCbo->currentIndex();
        log.lUserName = UserNameEdt->text();
        log.lPassword = PasswordEdt->text();
        log.lAuth = AuthCbo->currentIndex();
        log.lId = IdEdt->text();
        log.lSecret = SecretEdt->text();
        Parameters.IsDirty = true;
    }
    QDialog::done(result);
}

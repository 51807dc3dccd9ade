/*
 * Builds the program options dialog from Parameters.Programm and stores it back there when the
 * dialog closes with OK. The constructor makes four groups of check boxes, program edits and small
 * buttons through local helper lambdas, lays them out in two columns, fixes the tab order, loads
 * the current values and only then connects the signals. The slot methods act on whichever edit
 * belongs to the button that was clicked: programEdit maps a Test or Browse button to its program
 * edit, and ParameterBtnClick maps an insert button to a parameter edit and a placeholder. done
 * calls writeBack only on Accepted, and writeBack writes the settings file at once.
 */
#include "config/windows/ProgrammDlg.h"

#include "config/windows/PickerSetup.h"
#include "foundation/Parameters.h"
#include "foundation/PathServices.h"
#include "foundation/Problems.h"
#include "foundation/ProgramSettings.h"
#include "foundation/SystemIntegration.h"
#include "foundation/UserInterface.h"
#include "foundation/Variables.h"
#include "foundation/windows/FolderBrowser.h"
#include "foundation/windows/Help.h"
#include "foundation/windows/HintDisplay.h"
#include "foundation/windows/VariableMenu.h"
#include "foundation/windows/WindowPlacement.h"
#include "platform/DriveTable.h"
#include "platform/ProcessLauncher.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Gives the widget its object name and hands back the same pointer, so that a widget can be
// created, named and assigned in one expression; the template parameter keeps the caller's
// concrete widget type.
template <typename W>
W* named(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// Converts a program path into the host's path through the drive table; a nonzero result from
// toHost counts as failure, and the string is then cleared so that no partial result reaches the
// caller.
QString hostOf(const QString& winPath)
{
    QString host;
    if (DriveTable::instance().toHost(winPath, host) != 0)
        host.clear();
    return host;
}

// The default for ChooseFile: asks for one existing file to open, with a single all-files filter,
// starting in `directory` with `fileName` proposed.
QString chooseWith(QWidget* parent, const QString& title, const QString& directory, const QString& fileName)
{
    return ChooseFileName(parent, title, directory, {QStringLiteral("All files (*)")}, fileName,
                          QFileDialog::AcceptOpen, QFileDialog::ExistingFile);
}

// The program templates of the program options as this desktop has them: folders open with
// the desktop's file manager, one window per folder.
const QString DesktopOpener = QString::fromLatin1(ProcessLauncher::OpenerProgram);

} // namespace

// BrowseBtnClick is the only caller in this file; an empty result leaves the program edit as it
// was.
std::function<QString(QWidget*, const QString&, const QString&, const QString&)> TProgrammDlg::ChooseFile = chooseWith;

// With CustomizeWindowHint set, Qt shows only the title bar buttons that are named, so the window
// gets a title and a close button but no minimise or maximise button.
TProgrammDlg::TProgrammDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("ProgrammDlg"));
    setWindowTitle(QStringLiteral("Program Options - ") + ApplicationTitle());
    // The constructor reads the current options through this reference once the widgets exist;
    // writeBack writes through a reference of its own.
    const cProgrammParameters& p = Parameters.Programm;

    InfoLbl = named(new QLabel(QStringLiteral("These options are independent of profiles and batch files."), this),
                    "InfoLbl");

    // Makes a group box with a bold font; the children created inside it inherit that font until
    // they are given the regular one further down.
    const auto group = [this](const char* name, const QString& title) {
        auto* g = named(new QGroupBox(title, this), name);
        QFont bold = g->font();
        bold.setBold(true);
        g->setFont(bold);
        return g;
    };
    const auto check = [](QWidget* owner, const char* name, const QString& text) {
        return named(new QCheckBox(text, owner), name);
    };
    // Each edit made here gets the dialog as its event filter, which is how eventFilter sees their
    // key presses; the accessible name gives screen readers a name for edits such as ShowCEdt that
    // have no caption.
    const auto edit = [this](QWidget* owner, const char* name, const QString& accessible) {
        auto* e = named(new QLineEdit(owner), name);
        e->setAccessibleName(accessible);
        e->installEventFilter(this);
        return e;
    };
    // A 26 by 24 tool button that shows either the style's picture or, when `text` is not empty,
    // that text; the placeholder buttons show %1 or %2, and the picture passed for them is not
    // used. The hint serves as both tool tip and accessible name.
    const auto small = [](QWidget* owner, const char* name, const QString& hint, QStyle::StandardPixmap icon,
                          const QString& text) {
        auto* b = named(new QToolButton(owner), name);
        if (text.isEmpty())
            b->setIcon(glyphIcon(owner, icon));
        else
            b->setText(text);
        b->setToolTip(hint);
        b->setAccessibleName(hint);
        b->setFixedSize(26, 24);
        return b;
    };
    const QString browseHint = QStringLiteral("Browse for program ...");
    const QString testHint = QStringLiteral("Test program");

    GeneralGrp = group("GeneralGrp", QStringLiteral(" General "));
    LinkChk = check(GeneralGrp, "LinkChk", QStringLiteral("Register file types .dvp and .dvb on program start"));
    ReopenChk = check(GeneralGrp, "ReopenChk", QStringLiteral("Reopen last used file on program start"));
    TooltipsChk = check(GeneralGrp, "TooltipsChk", QStringLiteral("Show tool tips about use"));
    auto* general = new QVBoxLayout(GeneralGrp);
    for (QCheckBox* c : {LinkChk, ReopenChk, TooltipsChk})
        general->addWidget(c);
    general->addStretch(1);

    ShowGrp = group("ShowGrp", QStringLiteral(" Show directories "));
    ShowALbl = named(new QLabel(QStringLiteral("Program:"), ShowGrp), "ShowALbl");
    ShowAEdt = edit(ShowGrp, "ShowAEdt", QStringLiteral("Program that shows directories"));
    ShowBrowseBtn = small(ShowGrp, "ShowBrowseBtn", browseHint, QStyle::SP_DirOpenIcon, {});
    ShowTestBtn = small(ShowGrp, "ShowTestBtn", testHint, QStyle::SP_MediaPlay, {});
    ShowChk = check(ShowGrp, "ShowChk", QStringLiteral("Start two separate copies"));
    ShowResetBtn = named(new QPushButton(QStringLiteral("Reset"), ShowGrp), "ShowResetBtn");
    ShowResetBtn->setAutoDefault(false);
    ShowBLbl = named(new QLabel(QStringLiteral("Command line parameters:"), ShowGrp), "ShowBLbl");
    ShowBEdt = edit(ShowGrp, "ShowBEdt", QStringLiteral("Parameters of the first copy"));
    ShowCEdt = edit(ShowGrp, "ShowCEdt", QStringLiteral("Parameters of the second copy"));
    ShowSrcBtn = small(ShowGrp, "ShowSrcBtn", QStringLiteral("Insert variable for source directory"),
                       QStyle::SP_CustomBase, QStringLiteral("%1"));
    ShowDestBtn = small(ShowGrp, "ShowDestBtn", QStringLiteral("Insert variable for destination directory"),
                        QStyle::SP_CustomBase, QStringLiteral("%2"));
    // Five columns: caption, the program edit spanning columns 1 and 2, then Browse and Test; in
    // the parameter row the two copy edits share columns 1 and 2, so that the %1 and %2 buttons
    // line up under Browse and Test.
    auto* show = new QGridLayout(ShowGrp);
    show->addWidget(ShowALbl, 0, 0);
    show->addWidget(ShowAEdt, 0, 1, 1, 2);
    show->addWidget(ShowBrowseBtn, 0, 3);
    show->addWidget(ShowTestBtn, 0, 4);
    // The check box and Reset share the row up to the group's edge, so that the row asks for no
    // more width than the edits and their buttons below it.
    auto* showTwo = new QHBoxLayout;
    showTwo->addWidget(ShowChk, 1);
    showTwo->addWidget(ShowResetBtn);
    show->addLayout(showTwo, 1, 1, 1, 4);
    show->addWidget(ShowBLbl, 2, 0);
    auto* showParams = new QHBoxLayout;
    showParams->addWidget(ShowBEdt);
    showParams->addWidget(ShowCEdt);
    show->addLayout(showParams, 2, 1, 1, 2);
    show->addWidget(ShowSrcBtn, 2, 3);
    show->addWidget(ShowDestBtn, 2, 4);
    // Only the edit column grows when the group widens; captions and buttons keep their size. The
    // other two groups follow the same pattern.
    show->setColumnStretch(1, 1);

    CompareGrp = group("CompareGrp", QStringLiteral(" Compare files "));
    CompareALbl = named(new QLabel(QStringLiteral("Program:"), CompareGrp), "CompareALbl");
    CompareAEdt = edit(CompareGrp, "CompareAEdt", QStringLiteral("Program that compares two files"));
    CompareBrowseBtn = small(CompareGrp, "CompareBrowseBtn", browseHint, QStyle::SP_DirOpenIcon, {});
    CompareTestBtn = small(CompareGrp, "CompareTestBtn", testHint, QStyle::SP_MediaPlay, {});
    CompareBLbl = named(new QLabel(QStringLiteral("Command line parameters:"), CompareGrp), "CompareBLbl");
    CompareBEdt = edit(CompareGrp, "CompareBEdt", QStringLiteral("Parameters of the comparison program"));
    CompareSrcBtn = small(CompareGrp, "CompareSrcBtn", QStringLiteral("Insert variable for source file"),
                          QStyle::SP_CustomBase, QStringLiteral("%1"));
    CompareDestBtn = small(CompareGrp, "CompareDestBtn", QStringLiteral("Insert variable for destination file"),
                           QStyle::SP_CustomBase, QStringLiteral("%2"));
    auto* compare = new QGridLayout(CompareGrp);
    compare->addWidget(CompareALbl, 0, 0);
    compare->addWidget(CompareAEdt, 0, 1);
    compare->addWidget(CompareBrowseBtn, 0, 2);
    compare->addWidget(CompareTestBtn, 0, 3);
    compare->addWidget(CompareBLbl, 1, 0);
    compare->addWidget(CompareBEdt, 1, 1);
    compare->addWidget(CompareSrcBtn, 1, 2);
    compare->addWidget(CompareDestBtn, 1, 3);
    compare->setColumnStretch(1, 1);

    OpenGrp = group("OpenGrp", QStringLiteral(" Open file "));
    OpenALbl = named(new QLabel(QStringLiteral("Default program:"), OpenGrp), "OpenALbl");
    OpenAEdt = edit(OpenGrp, "OpenAEdt", QStringLiteral("Default program to open a file"));
    OpenBrowseBtn = small(OpenGrp, "OpenBrowseBtn", browseHint, QStyle::SP_DirOpenIcon, {});
    OpenTestBtn = small(OpenGrp, "OpenTestBtn", testHint, QStyle::SP_MediaPlay, {});
    OpenBLbl = named(new QLabel(QStringLiteral("Command line parameters:"), OpenGrp), "OpenBLbl");
    OpenBEdt = edit(OpenGrp, "OpenBEdt", QStringLiteral("Parameters of the default program"));
    OpenFileBtn = small(OpenGrp, "OpenFileBtn", QStringLiteral("Insert variable for file"), QStyle::SP_CustomBase,
                        QStringLiteral("%1"));
    auto* open = new QGridLayout(OpenGrp);
    open->addWidget(OpenALbl, 0, 0);
    open->addWidget(OpenAEdt, 0, 1);
    open->addWidget(OpenBrowseBtn, 0, 2);
    open->addWidget(OpenTestBtn, 0, 3);
    open->addWidget(OpenBLbl, 1, 0);
    open->addWidget(OpenBEdt, 1, 1);
    open->addWidget(OpenFileBtn, 1, 2);
    open->setColumnStretch(1, 1);

    // Group captions are bold, their contents regular.
    QFont regular = font();
    regular.setBold(false); // set explicitly, so that it is not inherited from the group
    // Only the direct children of each group are reached; every check box, caption, edit and
    // button here was created with its group as parent, and the row layouts inside the grids are
    // not widgets.
    for (QGroupBox* g : {GeneralGrp, ShowGrp, CompareGrp, OpenGrp})
        for (QWidget* w : g->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            w->setFont(regular);
    // Pairs each caption with the edit it describes; ShowCEdt has no caption of its own and shares
    // the parameters caption with ShowBEdt.
    for (const auto& [label, buddy] :
         {std::pair{ShowALbl, ShowAEdt}, std::pair{ShowBLbl, ShowBEdt}, std::pair{CompareALbl, CompareAEdt},
          std::pair{CompareBLbl, CompareBEdt}, std::pair{OpenALbl, OpenAEdt}, std::pair{OpenBLbl, OpenBEdt}})
        label->setBuddy(buddy);
    // Only the three program edits get a variable menu of the kind ProgramOrSlot; the parameter
    // edits take their placeholders from the %1 and %2 buttons instead.
    for (QLineEdit* e : {ShowAEdt, CompareAEdt, OpenAEdt})
        InstallVariableMenu(e, VariableField::ProgramOrSlot);
    CompareAEdt->setToolTip(QStringLiteral("Right-click for commands"));

    OKBtn = named(new QPushButton(QStringLiteral("OK"), this), "OKBtn");
    CancelBtn = named(new QPushButton(QStringLiteral("Cancel"), this), "CancelBtn");
    HelpBtn = named(new QPushButton(QStringLiteral("Help"), this), "HelpBtn");
    // All three get the same fixed size. Auto-default is off so that Return does not press
    // whichever button last had the focus, and OK stays the default button.
    for (QPushButton* b : {OKBtn, CancelBtn, HelpBtn}) {
        b->setFixedSize(92, 27);
        b->setAutoDefault(false);
    }
    OKBtn->setDefault(true);

    // The general group alone fills the left column, pushed to the top by a stretch; the right
    // column has stretch factor 1 and takes all the extra width.
    auto* columns = new QHBoxLayout;
    auto* right = new QVBoxLayout;
    right->addWidget(ShowGrp);
    right->addWidget(CompareGrp);
    right->addWidget(OpenGrp);
    auto* left = new QVBoxLayout;
    left->addWidget(GeneralGrp);
    left->addStretch(1);
    columns->addLayout(left);
    columns->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(InfoLbl);
    layout->addLayout(columns);
    layout->addLayout(buttons);

    // Keyboard order: the groups from top left to bottom right, then the buttons.
    QWidget* order[] = {LinkChk,     ReopenChk,        TooltipsChk,    ShowAEdt,    ShowBrowseBtn, ShowTestBtn,
                        ShowChk,     ShowResetBtn,     ShowBEdt,       ShowCEdt,    ShowSrcBtn,    ShowDestBtn,
                        CompareAEdt, CompareBrowseBtn, CompareTestBtn, CompareBEdt, CompareSrcBtn, CompareDestBtn,
                        OpenAEdt,    OpenBrowseBtn,    OpenTestBtn,    OpenBEdt,    OpenFileBtn,   OKBtn,
                        CancelBtn,   HelpBtn};
    // setTabOrder links each widget to the one before it, so the 26 widgets of the array give 25
    // links, from LinkChk through HelpBtn.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // The widgets are filled before any of the signals below are connected, so filling them
    // triggers none of those connections.
    LinkChk->setChecked(p.pLink);
    ReopenChk->setChecked(p.pReopen);
    TooltipsChk->setChecked(p.pTooltips);
    ShowAEdt->setText(p.pShowA);
    ShowChk->setChecked(p.pShowTwo);
    ShowBEdt->setText(p.pShowB);
    ShowCEdt->setText(p.pShowC);
    CompareAEdt->setText(p.pCompareA);
    CompareBEdt->setText(p.pCompareB);
    OpenAEdt->setText(p.pOpenA);
    OpenBEdt->setText(p.pOpenB);

    // The Test buttons follow their program edits.
    for (const auto& [e, test] :
         {std::pair{ShowAEdt, ShowTestBtn}, std::pair{CompareAEdt, CompareTestBtn}, std::pair{OpenAEdt, OpenTestBtn}}) {
        // The initial state is set by hand, because the textChanged connection below did not yet
        // exist when the edit was filled.
        test->setEnabled(!e->text().isEmpty());
        // The test button is the connection's context object, so the connection ends when that
        // button is destroyed.
        connect(e, &QLineEdit::textChanged, test, [test = test](const QString& t) { test->setEnabled(!t.isEmpty()); });
        // TestBtnClick receives the button itself and finds the matching program edit through
        // programEdit.
        connect(test, &QToolButton::clicked, this, [this, test = test] { TestBtnClick(test); });
    }
    // Each Browse button passes itself; BrowseBtnClick uses it to find the edit and to pick the
    // file dialog's title.
    for (QToolButton* b : {ShowBrowseBtn, CompareBrowseBtn, OpenBrowseBtn})
        connect(b, &QToolButton::clicked, this, [this, b] { BrowseBtnClick(b); });
    for (QToolButton* b : {ShowSrcBtn, ShowDestBtn, CompareSrcBtn, CompareDestBtn, OpenFileBtn})
        connect(b, &QToolButton::clicked, this, [this, b] { ParameterBtnClick(b); });
    // toggled fires for clicks and for setChecked alike, so ShowResetBtnClick's setChecked(true)
    // also shows the second parameter edit.
    connect(ShowChk, &QCheckBox::toggled, this, &TProgrammDlg::ShowChkClick);
    connect(ShowResetBtn, &QPushButton::clicked, this, &TProgrammDlg::ShowResetBtnClick);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, &TProgrammDlg::HelpBtnClick);
    // Called once by hand, because the check box was filled before this connection existed; the
    // second parameter edit is shown or hidden here to match the stored option.
    ShowChkClick();

    // Uses the stored option; TooltipsChk has no connection, so ticking it here does not change
    // the hints of the open dialog.
    SetHintDisplay(this, Parameters.Programm.pTooltips);
    // On a narrow screen the program groups stand below the general ones, and the window scrolls
    // up and down rather than sideways.
    StackRowsToFit(this, {columns});
    // The width is at least 784 pixels and wider only when the contents ask for more; the height
    // is exactly what the layout asks for, and the user cannot resize the window.
    setFixedSize(qMax(784, sizeHint().width()), sizeHint().height());
    OKBtn->setFocus();
    FixWindowSize(this, buttons);
}

// Only the visibility depends on the check box; the hidden edit keeps its text, and writeBack
// stores that text either way.
void TProgrammDlg::ShowChkClick()
{
    ShowCEdt->setVisible(ShowChk->isChecked());
}

// Maps the clicked button to the parameter edit and placeholder it inserts: %1 for the source or
// the single file, %2 for the destination. With two copies of the file manager, the destination
// goes into the second copy's edit; with one copy both placeholders go into ShowBEdt. A sender
// that matches none of the five buttons changes nothing.
void TProgrammDlg::ParameterBtnClick(QToolButton* Sender)
{
    QLineEdit* target = nullptr;
    QString placeholder = QStringLiteral("%1");
    if (Sender == ShowSrcBtn) {
        target = ShowBEdt;
    } else if (Sender == ShowDestBtn) {
        target = ShowChk->isChecked() ? ShowCEdt : ShowBEdt;
        placeholder = QStringLiteral("%2");
    } else if (Sender == CompareSrcBtn) {
        target = CompareBEdt;
    } else if (Sender == CompareDestBtn) {
        target = CompareBEdt;
        placeholder = QStringLiteral("%2");
    } else if (Sender == OpenFileBtn) {
        target = OpenBEdt;
    }
    if (!target)
        return;
    // The focus moves first, so that the user can go on typing right after the inserted
    // placeholder.
    target->setFocus();
    target->insert(placeholder); // replaces the selection; the caret ends behind the placeholder
}

// Any button other than the Show and Compare ones counts as belonging to the Open group, so
// OpenTestBtn and OpenBrowseBtn need no test of their own.
QLineEdit* TProgrammDlg::programEdit(QToolButton* button) const
{
    if (button == ShowTestBtn || button == ShowBrowseBtn)
        return ShowAEdt;
    if (button == CompareTestBtn || button == CompareBrowseBtn)
        return CompareAEdt;
    return OpenAEdt;
}

// The program text has its variables resolved before the start, and the dialog's title is passed
// along with it; the result of the call is discarded.
void TProgrammDlg::TestBtnClick(QToolButton* Sender)
{
    // Started as it stands, without parameters and never through a shell.
    (void)MyWinExec(windowTitle(), QString(), ResolveVariables(programEdit(Sender)->text()), {}, QString(), false);
}

// Picks the file dialog's starting folder and proposed file. The default is the programs folder
// given by the variables PROGRAMS_DRIVE and PROGRAMS_DIRECTORY, converted to a host path. A
// resolved program that starts with / is already a host path and is split as it stands; otherwise
// a valid path with a file name is split and its folder converted. For example, /usr/bin/meld
// starts the dialog in /usr/bin with meld proposed.
void TProgrammDlg::BrowseBtnClick(QToolButton* Sender)
{
    QLineEdit* e = programEdit(Sender);
    const QString r = ResolveVariables(e->text());
    const QString title = Sender == ShowBrowseBtn      ? QStringLiteral("Program to Show Directories")
                          : Sender == CompareBrowseBtn ? QStringLiteral("Program to Compare Files")
                                                       : QStringLiteral("Default Program to Open a File");
    QString directory = hostOf(ResolveVariables(QStringLiteral("%PROGRAMS_DRIVE%%PROGRAMS_DIRECTORY%")));
    QString file;
    if (r.startsWith(QLatin1Char('/'))) {
        directory = QFileInfo(r).absolutePath();
        file = QFileInfo(r).fileName();
    } else if (VerifyPathWithFileName(r)) {
        directory = hostOf(ExtractFilePath(r));
        file = ExtractFileName(r);
    }
    // On success the edit gets the chosen host path as it stands, not a form with variables in it.
    const QString chosen = ChooseFile(this, title, directory, file);
    if (!chosen.isEmpty())
        e->setText(chosen);
}

// Only a Yes replaces the three show fields; any other answer leaves them alone. The result is two
// copies of the desktop opener, %1 in the first copy's parameters and %2 in the second copy's.
void TProgrammDlg::ShowResetBtnClick()
{
    UserInterface::MessageRequest request;
    request.caption = windowTitle();
    request.text = QStringLiteral("Reset to using the desktop's file manager?");
    request.kind = UserInterface::MessageKind::Confirmation;
    request.buttons = UserInterface::Yes | UserInterface::No;
    if (UserInterface::instance().messageBox(request) != UserInterface::Yes)
        return;
    ShowAEdt->setText(DesktopOpener);
    ShowChk->setChecked(true);
    ShowBEdt->setText(QStringLiteral("%1"));
    ShowCEdt->setText(QStringLiteral("%2"));
}

void TProgrammDlg::HelpBtnClick()
{
    ShowHelp(MyHelpContext);
}

// Writes into the same global structure the constructor read, so the rest of the program sees the
// new templates as soon as the dialog returns.
void TProgrammDlg::writeBack()
{
    cProgrammParameters& p = Parameters.Programm;
    p.pLink = LinkChk->isChecked();
    p.pReopen = ReopenChk->isChecked();
    p.pTooltips = TooltipsChk->isChecked();
    p.pShowA = ShowAEdt->text();
    p.pShowTwo = ShowChk->isChecked();
    p.pShowB = ShowBEdt->text();
    p.pShowC = ShowCEdt->text();
    p.pCompareA = CompareAEdt->text();
    p.pCompareB = CompareBEdt->text();
    p.pOpenA = OpenAEdt->text();
    p.pOpenB = OpenBEdt->text();
    // Stored at once: these options belong to no file, so the open file stays as it was.
    Parameters.WriteIni(imProgramm);
}

// Every way of closing ends here: OK goes through accept, while Cancel, Escape and the title bar's
// close button go through reject. Only Accepted writes anything, so every other result leaves
// Parameters.Programm untouched.
void TProgrammDlg::done(int result)
{
    if (result == QDialog::Accepted)
        writeBack();
    QDialog::done(result);
}

// Only F1 without modifiers opens the help, as the Help button does; F1 with Shift or Ctrl goes on
// to QDialog.
void TProgrammDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        HelpBtnClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TProgrammDlg::eventFilter(QObject* watched, QEvent* event)
{
    // A typed double quote is swallowed in every edit: the templates group arguments by their
    // own rules. Pasted text is taken as it is.
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit*>(watched) &&
        static_cast<QKeyEvent*>(event)->text() == QStringLiteral("\""))
        return true;
    // Every other event, and key presses on anything that is not a line edit, go on to QDialog's
    // own filtering.
    return QDialog::eventFilter(watched, event);
}

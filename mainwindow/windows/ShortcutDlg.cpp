/*
 * Builds the dialog that writes a desktop entry starting the program with the open file and chosen
 * switches. The constructor makes, names, wires and lays out the widgets. OKBtnClick then joins
 * LinkPath (through locationFolder and hostFolder) with the quoted fileArgument and Switches,
 * hands them to CreateShortcut, and either reports the failure or offers a test start from the
 * entry's own Exec line, recording the folder in Location. AutomationBtnClick opens the options
 * dialog on its automation page through the shared OverrideOptionsPage and ThisOptionsPage flags.
 */
#include "mainwindow/windows/ShortcutDlg.h"

#include "foundation/DesktopIntegration.h"
#include "foundation/Parameters.h"
#include "foundation/PathServices.h"
#include "foundation/Problems.h"
#include "foundation/SystemIntegration.h"
#include "foundation/UserInterface.h"
#include "foundation/windows/FolderBrowser.h"
#include "foundation/windows/Help.h"
#include "foundation/windows/LabelFor.h"
#include "foundation/windows/WindowPlacement.h"
#include "mainwindow/OptionsPage.h"
#include "mainwindow/windows/MainFrm.h"
#include "platform/DesktopEntry.h"
#include "platform/DriveTable.h"
#include "platform/FileSystem.h"
#include "platform/ProgramInfo.h"
#include "platform/SpecialFolders.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The options dialog's pages that hold the automation settings.
constexpr qint32 ProfileAutomationPage = 8;
constexpr qint32 BatchAutomationPage = 2;

// A folder typed or chosen: a host path as it is, a Windows path through the drive table.
QString hostFolder(const QString& folder)
{
    // Blank or whitespace-only input gives an empty result, which LinkPath passes on as an
    // unusable place.
    const QString f = folder.trimmed();
    if (f.isEmpty())
        return QString();
    // A leading slash marks a host path already; cleanPath folds doubled slashes and "..", so
    // "/home/u//x/../y" becomes "/home/u/y".
    if (f.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(f);
    QString host;
    // Anything else is taken as a Windows path and converted; a nonzero result gives an empty
    // string, so OKBtnClick reports the place as not found.
    if (FileSystem::toHostPath(EnhancePath(f), host, false) != 0)
        return QString();
    return host;
}

// The open file as the command line takes it: its host path where a drive covers it.
QString fileArgument()
{
    QString host;
    // A zero result means a drive covers the file; otherwise the stored name goes on the command
    // line unchanged.
    if (DriveTable::instance().toHost(Parameters.FileName, host) == 0)
        return host;
    return Parameters.FileName;
}

} // namespace

TShortcutDlg::TShortcutDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ShortcutDlg"));
    MyHelpContext = QStringLiteral("Shortcut");
    setWindowTitle(QStringLiteral("Create Shortcut") + QStringLiteral(" - ") + ApplicationTitle());
    ChooseFolder = [this] {
        return BrowseForFolder(this, QString(), QStringLiteral("Please select a directory:"), true);
    };

    // A new file takes precedence over the file type, and any file that is not a profile is worded
    // as a batch file.
    QString what = QStringLiteral("this batch file");
    if (Parameters.IsNew)
        what = QStringLiteral("command line parameters");
    else if (Parameters.FileType == ftProfile)
        what = QStringLiteral("this profile");
    InfoLbl =
        new QLabel(QStringLiteral("Have a shortcut created to start Dorvan with ") + what + QLatin1Char('.'), this);
    InfoLbl->setWordWrap(true);
    AutomationLbl = new QLabel(QStringLiteral("Have you set the automation options already?"), this);
    AutomationBtn = new QPushButton(QStringLiteral("Automation ..."), this);
    LocationLbl = new QLabel(QStringLiteral("Where do you want to create the shortcut?"), this);
    DesktopRdo = new QRadioButton(QStringLiteral("Desktop"), this);
    StartupRdo = new QRadioButton(QStringLiteral("Startup group"), this);
    OtherRdo = new QRadioButton(QStringLiteral("Here:"), this);
    // Desktop is the default place; the button group keeps exactly one of the three places
    // checked.
    DesktopRdo->setChecked(true);
    auto* group = new QButtonGroup(this);
    for (QRadioButton* r : {DesktopRdo, StartupRdo, OtherRdo})
        group->addButton(r);
    LocationEdt = new QLineEdit(this);
    LocationEdt->setAccessibleName(QStringLiteral("Create the shortcut here"));
    BrowseBtn = new QPushButton(QStringLiteral("Browse ..."), this);
    IniLbl = new QLabel(QStringLiteral("Dorvan7.ini in:"), this);
    IniCbo = new QComboBox(this);
    IniLbl->setBuddy(IniCbo);
    IniCbo->addItems({QStringLiteral("Common application data"), QStringLiteral("Personal application data"),
                      QStringLiteral("Program directory"), QStringLiteral("Common documents")});
    // Index 0 adds no switch; the other indexes become "/ini<n>" in Switches.
    IniCbo->setCurrentIndex(0);
    OverrideChk = new QCheckBox(QStringLiteral("Override Touch setting:"), this);
    OverrideCbo = new QComboBox(this);
    OverrideCbo->addItems({QStringLiteral("/sync"), QStringLiteral("/backup"), QStringLiteral("/restore")});
    OverrideCbo->setCurrentIndex(0);
    // The choice stays disabled until OverrideChk is ticked, through OverrideChkClick.
    OverrideCbo->setEnabled(false);
    OverrideCbo->setAccessibleName(QStringLiteral("Override Touch setting"));
    MuteChk = new QCheckBox(
        QStringLiteral("Mute mode: Dorvan remains invisible, except for an icon in the system tray"), this);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    HelpBtn = new QPushButton(QStringLiteral("Help"), this);
    OKBtn->setDefault(true);

    const std::pair<QWidget*, const char*> names[] = {{InfoLbl, "InfoLbl"},
                                                      {AutomationLbl, "AutomationLbl"},
                                                      {AutomationBtn, "AutomationBtn"},
                                                      {LocationLbl, "LocationLbl"},
                                                      {DesktopRdo, "DesktopRdo"},
                                                      {StartupRdo, "StartupRdo"},
                                                      {OtherRdo, "OtherRdo"},
                                                      {LocationEdt, "LocationEdt"},
                                                      {BrowseBtn, "BrowseBtn"},
                                                      {IniLbl, "IniLbl"},
                                                      {IniCbo, "IniCbo"},
                                                      {OverrideChk, "OverrideChk"},
                                                      {OverrideCbo, "OverrideCbo"},
                                                      {MuteChk, "MuteChk"},
                                                      {OKBtn, "OKBtn"},
                                                      {CancelBtn, "CancelBtn"},
                                                      {HelpBtn, "HelpBtn"}};
    // The object names let each widget be found by name.
    for (const auto& [w, name] : names)
        w->setObjectName(QString::fromLatin1(name));
    // Tooltips are set only when the program's tooltip setting is on.
    if (Parameters.Programm.pTooltips) {
        LocationEdt->setToolTip(QStringLiteral("The folder for the shortcut"));
        AutomationBtn->setToolTip(QStringLiteral("The automation options of this file"));
    }

    connect(OverrideChk, &QCheckBox::toggled, this, &TShortcutDlg::OverrideChkClick);
    connect(BrowseBtn, &QPushButton::clicked, this, &TShortcutDlg::BrowseBtnClick);
    connect(AutomationBtn, &QPushButton::clicked, this, &TShortcutDlg::AutomationBtnClick);
    connect(OKBtn, &QPushButton::clicked, this, &TShortcutDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { ShowHelp(MyHelpContext); });

    auto* top = new QVBoxLayout(this);
    top->addWidget(InfoLbl);
    auto* automation = new QHBoxLayout;
    automation->addWidget(AutomationLbl, 1);
    automation->addWidget(AutomationBtn);
    top->addLayout(automation);
    top->addSpacing(8);
    top->addWidget(LocationLbl);
    top->addWidget(DesktopRdo);
    top->addWidget(StartupRdo);
    auto* other = new QHBoxLayout;
    other->addWidget(OtherRdo);
    other->addWidget(LocationEdt, 1);
    other->addWidget(BrowseBtn);
    top->addLayout(other);
    top->addSpacing(8);
    auto* grid = new QGridLayout;
    grid->addWidget(IniLbl, 0, 0);
    grid->addWidget(IniCbo, 0, 1);
    grid->addWidget(OverrideChk, 1, 0);
    grid->addWidget(OverrideCbo, 1, 1);
    grid->setColumnStretch(2, 1);
    top->addLayout(grid);
    // The longest caption of the window wraps where the screen is narrow (a large font or scale).
    top->addLayout(WrapCheckBoxCaption(MuteChk));
    top->addSpacing(8);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {OKBtn, CancelBtn, HelpBtn})
        buttons->addWidget(b);
    top->addLayout(buttons);
    // The width is fixed at 520 and the height taken from the layout before FixWindowSize.
    resize(520, sizeHint().height());
    FixWindowSize(this);
}

void TShortcutDlg::OverrideChkClick()
{
    OverrideCbo->setEnabled(OverrideChk->isChecked());
}

void TShortcutDlg::BrowseBtnClick()
{
    const QString folder = ChooseFolder();
    // An empty answer means the choice was cancelled; the edit and the place buttons stay as they
    // were.
    if (folder.isEmpty())
        return;
    LocationEdt->setText(folder);
    // Choosing a folder also selects "Here:", so OK uses the folder just chosen.
    OtherRdo->setChecked(true);
}

void TShortcutDlg::AutomationBtnClick()
{
    // Without a main window there is no options dialog to open.
    if (!MainFrm)
        return;
    // The page travels through shared flags: profiles open page 8, batch files page 2.
    OverrideOptionsPage = true;
    ThisOptionsPage = Parameters.FileType == ftProfile ? ProfileAutomationPage : BatchAutomationPage;
    MainFrm->OpenConfigDialog(TMainFrm::ConfigDialog::Options);
    // No options dialog took the request (none is installed): it must not reach a later one.
    OverrideOptionsPage = false;
}

QString TShortcutDlg::Switches() const
{
    QString s;
    // The combo's index is the number in the switch: index 2 (Program directory) gives " /ini2".
    if (IniCbo->currentIndex() > 0)
        s += QStringLiteral(" /ini%1").arg(IniCbo->currentIndex());
    if (OverrideChk->isChecked())
        s += QLatin1Char(' ') + OverrideCbo->currentText();
    if (MuteChk->isChecked())
        s += QStringLiteral(" /mute");
    return s;
}

QString TShortcutDlg::locationFolder() const
{
    // The desktop folder the user's settings name, and the folder whose entries the desktop starts
    // at log-in, may not exist yet: they are made, as the desktop would make them.
    QString folder;
    // The first two places are known folders; the autostart folder sits under the user's
    // application data.
    if (DesktopRdo->isChecked())
        folder = SpecialFolders::hostPath(SpecialFolders::Folder::Desktop);
    else if (StartupRdo->isChecked())
        folder = SpecialFolders::hostPath(SpecialFolders::Folder::UserAppData) + QStringLiteral("/autostart");
    else
        return hostFolder(LocationEdt->text());
    QDir().mkpath(folder);
    return folder;
}

QString TShortcutDlg::LinkPath() const
{
    const QString folder = locationFolder();
    if (folder.isEmpty())
        return QString();
    // The root folder is dropped before the slash so that "/" gives "/<name>.desktop" rather than
    // "//<name>.desktop"; any other folder is joined as it is.
    return (folder == QLatin1String("/") ? QString() : folder) + QLatin1Char('/') +
           ExtractFileName(Parameters.FileName) + QStringLiteral(".desktop");
}

void TShortcutDlg::OKBtnClick()
{
    UserInterface& ui = UserInterface::instance();
    const QString link = LinkPath();
    // Location records the folder part of the link that was attempted.
    Location = QFileInfo(link).path();
    // The file always comes first.
    const QString arguments = QLatin1Char('"') + fileArgument() + QLatin1Char('"') + Switches();
    const QString program = ProgramInfo::executablePath();
    // An empty link skips CreateShortcut and reports code 3; otherwise the program is started from
    // its own folder with the arguments built here.
    const quint32 code = link.isEmpty()
                             ? quint32(3) // the folder cannot be found
                             : CreateShortcut(program, ProgramInfo::folderHostPath(), arguments, link, QString(), 0);
    if (code != 0) {
        // The shortcut is not there: saying that it was created would be false.
        UserInterface::MessageRequest r;
        r.caption = windowTitle();
        // The message names the typed folder when no link could be formed, else the link path,
        // followed by the error text for the code.
        r.text = QStringLiteral("Cannot create the shortcut\r\r  \"%1\":\r\r%2")
                     .arg(link.isEmpty() ? LocationEdt->text() : link, GetErrorMessage(code));
        r.kind = UserInterface::MessageKind::Error;
        r.buttons = UserInterface::Ok;
        r.helpTopic = MyHelpContext;
        ui.messageBox(r);
        // The dialog stays open after a failure, so another place can be tried.
        return;
    }
    UserInterface::MessageRequest r;
    r.caption = windowTitle();
    r.text = QStringLiteral("The shortcut has been created.\r\rDo you want to test it now?");
    r.kind = UserInterface::MessageKind::Confirmation;
    r.buttons = UserInterface::Yes | UserInterface::No;
    r.helpTopic = MyHelpContext;
    // Only Yes starts the test; No goes straight to closing the dialog.
    if (ui.messageBox(r) == UserInterface::Yes) {
        // Started as the desktop would start the entry: its own Exec line, never a shell.
        QList<QPair<QString, QString>> entries;
        QStringList exec;
        // Reading the written entry back tests what was actually stored; an unreadable entry or an
        // empty Exec line starts nothing.
        if (DesktopEntry::read(link, entries))
            exec = DesktopEntry::argumentsFromExec(DesktopEntry::value(entries, QStringLiteral("Exec")));
        if (!exec.isEmpty()) {
            // The first Exec word is the program and the rest are its arguments.
            const QString command = exec.takeFirst();
            (void)MyWinExec(windowTitle(), QString(), command, exec, QString(), false);
        }
    }
    // The dialog closes after a successful creation whatever the answer to the test question.
    accept();
}

void TShortcutDlg::keyPressEvent(QKeyEvent* event)
{
    // Only F1 without modifiers opens help; every other key, Esc and Enter included, goes to
    // QDialog.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        ShowHelp(MyHelpContext);
        return;
    }
    QDialog::keyPressEvent(event);
}

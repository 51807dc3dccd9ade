// The main window's menus, refreshers, file commands and dialog protocol.
#include "mainwindow/windows/MainFrm.h"

#include "foundation/DestinationVariation.h"
#include "foundation/FileServices.h"
#include "foundation/Parameters.h"
#include "foundation/PathServices.h"
#include "foundation/Problems.h"
#include "foundation/ProgramSettings.h"
#include "foundation/RunState.h"
#include "foundation/SystemIntegration.h"
#include "foundation/windows/FolderBrowser.h"
#include "foundation/windows/Help.h"
#include "foundation/windows/MessageForm.h"
#include "foundation/windows/SimpleImageButton.h"
#include "foundation/windows/TextFitting.h"
#include "foundation/windows/WindowCatalogue.h"
#include "foundation/windows/WindowPlacement.h"
#include "mainwindow/ShutdownBlock.h"
#include "mainwindow/windows/NewDlg.h"
#include "mainwindow/windows/NoviceDlg.h"
#include "platform/DriveTable.h"
#include "platform/SpecialFolders.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QUrl>

namespace {

// The maker's addresses. The ".example" names are placeholders that can never reach anyone
// else; the real ones are filled in when the program is published.
const QString MakerWebPage = QStringLiteral("www.talvek.example");
const QString MakerSupportAddress = QStringLiteral("support@talvek.example");

// The file dialogs' filters, in the desktop's notation.
const QStringList OpenFilters = {QStringLiteral("Profiles, batch files (*.dvp *.dvb)"),
                                 QStringLiteral("Profiles (*.dvp)"), QStringLiteral("Batch files (*.dvb)"),
                                 QStringLiteral("All files (*.*)")};
// UpdateFileType picks between these two by the open file's type and keeps the previous choice
// while no file is open.
const QStringList ProfileSaveFilters = {QStringLiteral("Profiles (*.dvp)"), QStringLiteral("All files (*.*)")};
const QStringList BatchSaveFilters = {QStringLiteral("Batch files (*.dvb)"), QStringLiteral("All files (*.*)")};

// Appends an action with the caption and gives it an object name, so the item can be found by
// name.
QAction* makeItem(QMenu* menu, const char* name, const QString& caption)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

// A nonzero result from toHost means the path could not be translated, and the function then
// returns an empty string. An empty directory lets Save As fall back to the documents folder.
QString hostOf(const QString& winPath)
{
    QString host;
    if (DriveTable::instance().toHost(winPath, host) != 0)
        host.clear();
    return host;
}

// A save request accepts any name, while an open request insists on an existing file.
QString defaultChooseFile(QWidget* parent, const TMainFrm::FileRequest& r)
{
    return ChooseFileName(parent, r.title, r.directory, r.filters, r.fileName,
                          r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen,
                          r.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile, r.defaultSuffix);
}

// Shows a confirmation box with the given buttons and returns the one pressed.
UserInterface::Button ask(const QString& caption, const QString& text, unsigned buttons)
{
    UserInterface::MessageRequest r;
    r.caption = caption;
    r.text = text;
    r.kind = UserInterface::MessageKind::Confirmation;
    r.buttons = buttons;
    return UserInterface::instance().messageBox(r);
}

} // namespace

void TMainFrm::buildMenus()
{
    // Every file command chooses its file through this member, so anything assigned to ChooseFile
    // later replaces the desktop dialog.
    ChooseFile = [this](const FileRequest& r) { return defaultChooseFile(this, r); };

    FileMnu = new QMenu(this);
    FileMnu->setObjectName(QStringLiteral("FileMnu"));
    NewItm = makeItem(FileMnu, "NewItm", QStringLiteral("New"));
    OpenItm = makeItem(FileMnu, "OpenItm", QStringLiteral("Open"));
    SaveItm = makeItem(FileMnu, "SaveItm", QStringLiteral("Save"));
    // The keys are bare S and L, with no modifier.
    SaveItm->setShortcut(QKeySequence(Qt::Key_S));
    SaveAsItm = makeItem(FileMnu, "SaveAsItm", QStringLiteral("Save as"));
    ShortcutItm = makeItem(FileMnu, "ShortcutItm", QStringLiteral("Create Shortcut"));
    ViewSepItm = FileMnu->addSeparator();
    ViewItm = makeItem(FileMnu, "ViewItm", QStringLiteral("View Log"));
    ViewItm->setShortcut(QKeySequence(Qt::Key_L));
    // The window's own key handler acts on S and L; the menu only shows them.
    SaveItm->setShortcutContext(Qt::WidgetShortcut);
    ViewItm->setShortcutContext(Qt::WidgetShortcut);

    ConfigureMnu = new QMenu(this);
    ConfigureMnu->setObjectName(QStringLiteral("ConfigureMnu"));
    ExpressSetupItm = makeItem(ConfigureMnu, "ExpressSetupItm", QStringLiteral("Express Setup"));
    SourceItm = makeItem(ConfigureMnu, "SourceItm", QStringLiteral("Source"));
    DestinationItm = makeItem(ConfigureMnu, "DestinationItm", QStringLiteral("Destination"));
    ProfilesItm = makeItem(ConfigureMnu, "ProfilesItm", QStringLiteral("Profiles"));
    OptionsItm = makeItem(ConfigureMnu, "OptionsItm", QStringLiteral("Options"));
    PreviewItm = makeItem(ConfigureMnu, "PreviewItm", QStringLiteral("Preview"));
    LogItm = makeItem(ConfigureMnu, "LogItm", QStringLiteral("Log"));
    SchedulerItm = makeItem(ConfigureMnu, "SchedulerItm", QStringLiteral("Scheduler"));
    ConfigurationSepItm = ConfigureMnu->addSeparator();
    ConfigurationSepItm->setObjectName(QStringLiteral("ConfigurationSepItm"));
    ProgramItm = makeItem(ConfigureMnu, "ProgramItm", QStringLiteral("Program Options"));
    TopTwelveItm = makeItem(ConfigureMnu, "TopTwelveItm", QStringLiteral("Top 12"));

    HelpMnu = new QMenu(this);
    HelpMnu->setObjectName(QStringLiteral("HelpMnu"));
    ContentsItm = makeItem(HelpMnu, "ContentsItm", QStringLiteral("Contents"));
    IntroductionItm = makeItem(HelpMnu, "IntroductionItm", QStringLiteral("Introduction"));
    SupportItm = makeItem(HelpMnu, "SupportItm", QStringLiteral("Support"));
    HelpMnu->addSeparator();
    WbItm = makeItem(HelpMnu, "WbItm", QStringLiteral("Dorvan on the Internet"));
    MlItm = makeItem(HelpMnu, "MlItm", QStringLiteral("E-mail to Talvek Development"));
    HelpMnu->addSeparator();
    IniItm = makeItem(HelpMnu, "IniItm", QStringLiteral("Show INI"));

    // Each menu opens below the button that shows it.
    connect(FileBtn, &TSimpleImageButton::clicked, this, [this] { popupBelow(FileMnu, FileBtn); });
    connect(ConfigureBtn, &TSimpleImageButton::clicked, this, [this] { popupBelow(ConfigureMnu, ConfigureBtn); });
    connect(HelpBtn, &TSimpleImageButton::clicked, this, [this] { popupBelow(HelpMnu, HelpBtn); });
    connect(GoBtn, &TSimpleImageButton::clicked, this, [this] { Go(ctManually); });
    connect(ExitBtn, &TSimpleImageButton::clicked, this, &QWidget::close);

    connect(NewItm, &QAction::triggered, this, &TMainFrm::NewItmClick);
    connect(OpenItm, &QAction::triggered, this, &TMainFrm::OpenItmClick);
    // The menu ignores whether the save succeeded; only HandleDirty uses that result.
    connect(SaveItm, &QAction::triggered, this, [this] { (void)SaveItmClick(); });
    connect(SaveAsItm, &QAction::triggered, this, [this] { (void)SaveAsItmClick(); });
    connect(ViewItm, &QAction::triggered, this, &TMainFrm::ViewItmClick);
    const std::pair<QAction*, ConfigDialog> dialogs[] = {
        {ShortcutItm, ConfigDialog::Shortcut},   {ExpressSetupItm, ConfigDialog::ExpressSetup},
        {SourceItm, ConfigDialog::Source},       {DestinationItm, ConfigDialog::Destination},
        {ProfilesItm, ConfigDialog::Profiles},   {OptionsItm, ConfigDialog::Options},
        {PreviewItm, ConfigDialog::Preview},     {LogItm, ConfigDialog::Log},
        {SchedulerItm, ConfigDialog::Scheduler}, {ProgramItm, ConfigDialog::Program},
        {TopTwelveItm, ConfigDialog::TopTwelve}};
    for (const auto& [item, which] : dialogs)
        connect(item, &QAction::triggered, this, [this, which = which] { OpenConfigDialog(which); });

    connect(ContentsItm, &QAction::triggered, this, [] { ShowHelp(QStringLiteral("Contents")); });
    connect(IntroductionItm, &QAction::triggered, this, [] { ShowHelp(QStringLiteral("Introduction")); });
    connect(SupportItm, &QAction::triggered, this, [] { ShowHelp(QStringLiteral("Lgertqt")); });
    connect(WbItm, &QAction::triggered, this, [] { ShowWebPage(MakerWebPage); });
    connect(MlItm, &QAction::triggered, this, [this] {
        // A failure to open the mail client is only reported in a message box; nothing else
        // changes.
        if (!QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + MakerSupportAddress)))
            MyMessageDlg(windowTitle(),
                         QStringLiteral("Unable to start mail client. Make sure it is set up properly on your system."),
                         mtError, MsgDlgButton(mbOK), QString(), ShowHelp);
    });
    connect(IniItm, &QAction::triggered, this, [this] {
        // The settings folder opens in the file manager of the program options.
        ShowDirectoryInFileManager(windowTitle(), ExtractFilePath(IniFileName), false);
    });
}

// The names must follow ConfigDialog's order; the static_assert checks only that the counts match.
// The catalogue entry looks the factory up by index each time it is used, so a factory replaced
// later takes effect there. An empty factory, or one that returns no dialog, does nothing.
void TMainFrm::setDialogFactory(ConfigDialog which, DialogFactory factory)
{
    static const char* const names[] = {"Express Setup", "Source",          "Destination", "Profiles",
                                        "Options",       "Batch Options",   "Preview",     "Log",
                                        "Scheduler",     "Program Options", "Top 12",      "Shortcut"};
    static_assert(std::size(names) == static_cast<size_t>(ConfigDialog::Count));
    const auto index = static_cast<size_t>(which);
    m_factories[index] = std::move(factory);
    WindowCatalogue::add(
        QString::fromLatin1(names[index]),
        [this, index](QWidget* owner) {
            if (const DialogFactory& make = m_factories[index]) {
                if (std::unique_ptr<QDialog> dialog = make(owner))
                    dialog->exec();
            }
        },
        {}, this);
    // The menu is rebuilt so that items whose dialog has just become available are enabled now.
    UpdateFileType();
}

bool TMainFrm::hasFactory(ConfigDialog which) const
{
    return static_cast<bool>(m_factories[static_cast<size_t>(which)]);
}

bool TMainFrm::available(ConfigDialog which) const
{
    // With a batch file open, Options maps to the batch options dialog. For example, if only
    // BatchOptions has a factory, Options is available for a batch file but not for a profile.
    if (which == ConfigDialog::Options)
        return Parameters.FileType == ftBatch ? hasFactory(ConfigDialog::BatchOptions) : hasFactory(which);
    return hasFactory(which);
}

// An item is enabled exactly when it is shown, and only once its window exists.
void TMainFrm::setItem(QAction* item, bool shown, bool isAvailable)
{
    item->setVisible(shown);
    item->setEnabled(shown && isAvailable);
}

// Save, View and Options show for any open file, and Express Setup, Source, Destination, Preview
// and Log only for a profile. Profiles shows only for a batch file, while Program Options and Top
// 12 always show.
void TMainFrm::UpdateFileType()
{
    const cFileType kind = Parameters.FileType;
    const bool anyFile = kind != ftUnknown;
    const bool profile = kind == ftProfile;
    setItem(SaveItm, anyFile, true);
    setItem(SaveAsItm, anyFile, true);
    setItem(ShortcutItm, anyFile, available(ConfigDialog::Shortcut));
    setItem(ViewItm, anyFile, true);
    setItem(ExpressSetupItm, profile, available(ConfigDialog::ExpressSetup));
    setItem(SourceItm, profile, available(ConfigDialog::Source));
    setItem(DestinationItm, profile, available(ConfigDialog::Destination));
    setItem(PreviewItm, profile, available(ConfigDialog::Preview));
    setItem(LogItm, profile, available(ConfigDialog::Log));
    setItem(ProfilesItm, kind == ftBatch, available(ConfigDialog::Profiles));
    setItem(OptionsItm, anyFile, available(ConfigDialog::Options));
    setItem(SchedulerItm, anyFile, available(ConfigDialog::Scheduler));
    ConfigurationSepItm->setVisible(anyFile);
    setItem(ProgramItm, true, available(ConfigDialog::Program));
    setItem(TopTwelveItm, true, available(ConfigDialog::TopTwelve));
    GoBtn->setEnabled(anyFile);
    colourAutomationLabels();
    if (profile)
        m_saveFilters = ProfileSaveFilters;
    else if (kind == ftBatch)
        m_saveFilters = BatchSaveFilters;
    // This runs last because UpdateMenu reads the visibility set above and narrows Save and
    // Shortcut further.
    UpdateMenu();
}

void TMainFrm::UpdateCaption()
{
    const QString caption = ExtractFileName(Parameters.FileName) + QStringLiteral(" - ") + QStringLiteral("Dorvan 7");
    setWindowTitle(caption);
    SetApplicationTitle(caption);
    // The tray tip is marked when mute mode is on.
    TrayIcn->setToolTip(MuteMode ? caption + QStringLiteral(" MUTE") : caption);
}

void TMainFrm::UpdateMenu()
{
    // Save needs a file that already has a name and has changes; a new file is saved through Save
    // As. View needs a log file name.
    SaveItm->setEnabled(SaveItm->isVisible() && !Parameters.IsNew && Parameters.IsDirty);
    ShortcutItm->setEnabled(ShortcutItm->isVisible() && !Parameters.IsNew && available(ConfigDialog::Shortcut));
    ViewItm->setEnabled(ViewItm->isVisible() && !Parameters.Log.lFileName.isEmpty());
    // A changed file that a refused close left unsaved keeps the shutdown block; once it is
    // saved or replaced, the block goes.
    ShutdownBlock::Sync();
}

void TMainFrm::UpdateInfo()
{
    // A new file has no name, date or run to show, so each field shows a dash.
    if (Parameters.IsNew) {
        for (QLabel* l : {FileName2Lbl, StorageLocation2Lbl, LastModifcation2Lbl, LastRun2Lbl})
            l->setText(QStringLiteral("-"));
        return;
    }
    const QString name = Parameters.FileName;
    SetFittedCaption(FileName2Lbl, ExtractFileName(name));
    SetFittedCaption(StorageLocation2Lbl, ExtractFilePath(name));
    // The stamp starts at 0 before GetFileStamp is asked for it.
    quint64 stamp = 0;
    GetFileStamp(name, stamp);
    SetFittedCaption(LastModifcation2Lbl, PrintDateTime(FileTimeToDateTime(stamp, false)));
    SetFittedCaption(LastRun2Lbl, PrintLastRun(GetLastRun(name), false));
}

// UpdateFileType comes first so that visibility is settled before UpdateMenu. UpdateAutomation
// then re-arms the timers for the file now open, and processEvents lets the window repaint before
// the caller goes on.
void TMainFrm::RefreshAfterChange()
{
    UpdateFileType();
    UpdateCaption();
    UpdateMenu();
    UpdateInfo();
    UpdateAutomation();
    UserInterface::instance().processEvents();
}

// The counter feeds automationPaused. A close requested while dialogs were open is queued once the
// last one closes, so it runs after the current call has returned instead of inside the dialog's
// caller. For example, a close requested during the Source dialog is carried out as the count
// falls from 1 to 0.
void TMainFrm::configuringChanged(int delta)
{
    IsConfiguring += delta;
    ShutdownBlock::Sync();
    if (IsConfiguring == 0 && m_closeRequested)
        QMetaObject::invokeMethod(this, &TMainFrm::closeOnRequest, Qt::QueuedConnection);
}

// The whole call is bracketed by the configuring count, so timers cannot start runs meanwhile.
// Profiles with fewer than NoviceRuns runs get a warning first when novice is set. A
// std::exception from the factory or the dialog becomes a message and a false result, and the
// count still falls. afterOk runs only on an accepted dialog; a null dialog counts as not
// accepted.
bool TMainFrm::Configure(const QString& title, bool novice, const DialogFactory& factory,
                         const std::function<void()>& afterOk)
{
    configuringChanged(+1);
    bool ok = false;
    bool go = true;
    if (novice && Parameters.Runs < TNoviceDlg::NoviceRuns) {
        TNoviceDlg warning(this);
        go = ExecDialog(warning) == mrYes;
    }
    if (go) {
        try {
            std::unique_ptr<QDialog> dialog = factory(this);
            ok = dialog && ExecDialog(*dialog) == QDialog::Accepted;
        } catch (const std::exception& e) {
            MakeMessage(e, title);
            ok = false;
        }
        UserInterface::instance().processEvents();
        if (ok && afterOk) {
            afterOk();
            UserInterface::instance().processEvents();
        }
    }
    configuringChanged(-1);
    return ok;
}

void TMainFrm::OpenConfigDialog(ConfigDialog which)
{
    if (!available(which))
        return;
    // Each call returns a copy of the factory stored for that dialog.
    const auto factory = [this](ConfigDialog d) { return m_factories[static_cast<size_t>(d)]; };
    switch (which) {
    case ConfigDialog::ExpressSetup: {
        // The dialog says whether to run right away; the run starts once it is gone, and only
        // after OK: Cancel leaves the profile as it was and runs nothing.
        bool runNow = false;
        const DialogFactory make = factory(which);
        const bool accepted = Configure(
            QStringLiteral("EXPRESS SETUP"), false,
            [&](QWidget* parent) {
                // runNow may be captured by reference because the dialog is finished inside
                // Configure, before runNow leaves scope.
                auto d = make(parent);
                QObject::connect(d.get(), &QDialog::finished, d.get(),
                                 [&runNow, dlg = d.get()] { runNow = dlg->property("RunNow").toBool(); });
                return d;
            },
            [this] {
                UpdateMenu();
                if (Parameters.AutoMonitor)
                    UpdateAutomation();
            });
        if (accepted && runNow)
            Go(ctManually);
        break;
    }
    case ConfigDialog::Source:
        Configure(QStringLiteral("SOURCE"), true, factory(which), [this] {
            UpdateMenu();
            if (Parameters.AutoMonitor)
                UpdateAutomation();
        });
        break;
    case ConfigDialog::Destination:
        Configure(QStringLiteral("DESTINATION"), true, factory(which), [this] { UpdateMenu(); });
        break;
    case ConfigDialog::Options:
    case ConfigDialog::BatchOptions:
        // The file type, not the item that was clicked, chooses between the two options dialogs;
        // with no file open, neither runs.
        if (Parameters.FileType == ftProfile)
            Configure(QStringLiteral("OPTIONS"), true, factory(ConfigDialog::Options), [this] {
                UpdateMenu();
                UpdateAutomation();
            });
        else if (Parameters.FileType == ftBatch)
            Configure(QStringLiteral("BATCH OPTIONS"), true, factory(ConfigDialog::BatchOptions), [this] {
                UpdateMenu();
                UpdateAutomation();
            });
        break;
    case ConfigDialog::Profiles:
        Configure(QStringLiteral("PROFILES"), false, factory(which), [this] {
            UpdateMenu();
            UpdateAutomation();
        });
        break;
    case ConfigDialog::Scheduler:
        Configure(QStringLiteral("SCHEDULER"), false, factory(which), [this] {
            UpdateMenu();
            UpdateAutomation();
        });
        break;
    case ConfigDialog::Preview:
        Configure(QStringLiteral("PREVIEW"), false, factory(which), [this] { UpdateMenu(); });
        break;
    case ConfigDialog::Log:
        Configure(QStringLiteral("LOG"), false, factory(which), [this] { UpdateMenu(); });
        break;
    case ConfigDialog::Program:
        Configure(QStringLiteral("PROGRAM"), false, factory(which), {});
        break;
    case ConfigDialog::TopTwelve:
        Configure(QStringLiteral("TOP 12"), false, factory(which), [this] { UpdateTopTwelve(); });
        break;
    case ConfigDialog::Shortcut:
        Configure(QStringLiteral("SHORTCUT"), false, factory(which), {});
        break;
    case ConfigDialog::Count:
        break;
    }
}

// Yes starts a profile filled with defaults, No starts a batch file, and anything else leaves the
// current file untouched. Unsaved changes are settled first.
void TMainFrm::NewItmClick()
{
    if (!HandleDirty())
        return;
    int answer = mrCancel;
    configuringChanged(+1);
    try {
        TNewDlg dlg(this);
        answer = ExecDialog(dlg);
    } catch (const std::exception& e) {
        MakeMessage(e, QStringLiteral("NEW"));
        answer = mrCancel;
    }
    UserInterface::instance().processEvents();
    configuringChanged(-1);
    if (answer == mrYes) {
        Parameters.InitProfile();
        Parameters.FillDefaultProfile();
    } else if (answer == mrNo) {
        Parameters.InitBatch();
    } else {
        return;
    }
    RefreshAfterChange();
}

void TMainFrm::OpenItmClick()
{
    if (!HandleDirty())
        return;
    FileRequest r;
    r.title = QStringLiteral("Open File");
    r.filters = OpenFilters;
    r.defaultSuffix = QStringLiteral("dvp");
    if (VerifyPathWithFileName(Parameters.FileName)) {
        r.directory = hostOf(ExtractFilePath(Parameters.FileName));
        r.fileName = ExtractFileName(Parameters.FileName);
    }
    configuringChanged(+1);
    // The dialog is counted as configuring, so automation stays paused while the user chooses.
    const QString chosen = ChooseFile(r);
    configuringChanged(-1);
    if (chosen.isEmpty())
        return;
    // The host path is turned back into the program's own form; if that fails, the chosen path is
    // read as it is.
    const QString win = DriveTable::instance().toWindows(chosen);
    if (Parameters.Read(win.isEmpty() ? chosen : win)) {
        ShuffleOldFiles(Parameters);
        UpdateOldFiles();
    }
    // The window is refreshed even when reading fails.
    RefreshAfterChange();
}

// Asks before a file of an older format is written in this one; false when the user declines.
static bool confirmNewFormat(const QString& caption)
{
    // Only a file read in an older format needs the question.
    if (!Parameters.OldFileFormat)
        return true;
    const QString text = QStringLiteral("%1 will be saved in Dorvan 7 format and is unreadable for older versions of "
                                        "Dorvan afterwards. Continue?")
                             .arg(Parameters.FileName);
    return ask(caption, text, UserInterface::Yes | UserInterface::No) == UserInterface::Yes;
}

bool TMainFrm::SaveItmClick()
{
    configuringChanged(+1);
    bool saved = false;
    if (confirmNewFormat(windowTitle())) {
        // The menu and the file information are refreshed only after a successful write.
        saved = Parameters.Write(Parameters.FileName);
        if (saved) {
            UpdateMenu();
            UpdateInfo();
        }
    }
    configuringChanged(-1);
    return saved;
}

bool TMainFrm::SaveAsItmClick()
{
    configuringChanged(+1);
    bool saved = false;
    if (confirmNewFormat(windowTitle())) {
        FileRequest r;
        r.save = true;
        r.title = QStringLiteral("Save File");
        r.filters = m_saveFilters;
        // A batch file keeps its own extension when the user types a bare name.
        r.defaultSuffix = Parameters.FileType == ftBatch ? QStringLiteral("dvb") : QStringLiteral("dvp");
        if (VerifyPathWithFileName(Parameters.FileName)) {
            r.directory = hostOf(ExtractFilePath(Parameters.FileName));
            r.fileName = ExtractFileName(Parameters.FileName);
        }
        // A file never saved goes, as the desktop's own save dialogs offer, to the user's
        // documents (else the home folder), not to the folder the program was started from.
        if (r.directory.isEmpty()) {
            const QString documents = SpecialFolders::hostPath(SpecialFolders::Folder::Documents);
            r.directory = QFileInfo(documents).isDir() ? documents : SpecialFolders::home();
        }
        const QString chosen = ChooseFile(r);
        const QString win = chosen.isEmpty() ? QString() : DriveTable::instance().toWindows(chosen);
        // The caption is refreshed because the file's name may have changed.
        if (!win.isEmpty() && Parameters.Write(win)) {
            saved = true;
            UpdateCaption();
            UpdateMenu();
            UpdateInfo();
            ShuffleOldFiles(Parameters);
            UpdateOldFiles();
        }
    }
    configuringChanged(-1);
    return saved;
}

// Returns true when the caller may go on. A clean file passes without a question, No passes
// without saving, and Cancel or a closed box stops the caller. A new file is saved through Save
// As, so it gets a name.
bool TMainFrm::HandleDirty()
{
    if (!Parameters.IsDirty)
        return true;
    const QString text = Parameters.IsNew ? QStringLiteral("Save changes?")
                                          : QStringLiteral("Save changes to %1?").arg(Parameters.FileName);
    const UserInterface::Button answer =
        ask(windowTitle(), text, UserInterface::Yes | UserInterface::No | UserInterface::Cancel);
    // A second request from outside to end the program, while the question or the save it led
    // to was open, ends it without saving, as No would: nobody is there to answer.
    if (answer == UserInterface::No || m_endWithoutSaving)
        return true;
    if (answer != UserInterface::Yes)
        return false;
    // Whatever was to follow (an exit, a new file, a run that ends the program) waits until the
    // changes are really saved: a failed or abandoned save must not lose them silently.
    const bool saved = Parameters.IsNew ? SaveAsItmClick() : SaveItmClick();
    return saved || m_endWithoutSaving;
}

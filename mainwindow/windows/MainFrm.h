#pragma once

#include "engine/RunProgress.h"
#include "foundation/ParameterTypes.h"
#include "mainwindow/AutomationRules.h"
#include "mainwindow/ScheduleEntry.h"

#include <QDateTime>
#include <QIcon>
#include <QMargins>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QDialog;
class QFrame;
class QLabel;
class QMenu;
class QProgressBar;
class QScrollArea;
class QSystemTrayIcon;
class TClickWnd;
class TSimpleImageButton;
class cHeartbeatThread;
class WidgetUserInterface;

// The main window (global `MainFrm`): five picture buttons with their menus, four panels that
// fold open and shut, the status labels and progress bar that a run writes, the tray icon, and
// the file commands. It keeps its display in step with `Parameters` through its refreshers.
// Lives for the whole program; the program block creates and releases it.
class TMainFrm : public QWidget, public RunProgress
{
    Q_OBJECT

public:
    // The panels, in their order from the top.
    enum Panel
    {
        InfoPanel,
        Top12Panel,
        RecentsPanel,
        AutomationPanel,
        PanelCount
    };

    // The configuration dialogs the Configure and File menus open. A dialog is offered once a
    // factory is registered for it; until then its item stays disabled.
    enum class ConfigDialog
    {
        ExpressSetup,
        Source,
        Destination,
        Profiles,
        Options,
        BatchOptions,
        Preview,
        Log,
        Scheduler,
        Program,
        TopTwelve,
        Shortcut,
        Count
    };
    using DialogFactory = std::function<std::unique_ptr<QDialog>(QWidget* parent)>;

    // What a file dialog asks: a host folder and name to start with, Qt filters.
    struct FileRequest
    {
        bool save = false;
        QString title;
        QString directory; // host path, may be empty
        QString fileName;  // name only, may be empty
        QStringList filters;
        QString defaultSuffix;
    };

    // FormCreate: builds the window, registers it as the run's progress display and with the
    // user-interface seam `ui` (may be nullptr), runs the refreshers and, in mute mode, the
    // first-show actions at once.
    explicit TMainFrm(WidgetUserInterface* ui = nullptr, QWidget* parent = nullptr);
    // FormDestroy.
    ~TMainFrm() override;

    // Seams: how a modal dialog is run (returns its result) and how a file is chosen (returns a
    // host path, empty when cancelled). Tests replace them; the defaults show the real dialogs.
    std::function<int(QDialog& dialog)> ExecDialog;
    std::function<QString(const FileRequest& request)> ChooseFile;
    // Whether the desktop has a tray; the default asks Qt. Read when the window is created.
    static std::function<bool()> TrayAvailable;

    void setDialogFactory(ConfigDialog which, DialogFactory factory);
    // The factory registered for a dialog; empty when there is none.
    DialogFactory dialogFactory(ConfigDialog which) const { return m_factories[static_cast<size_t>(which)]; }
    // Whether the dialog can be opened now (its factory is there, for the open file's kind).
    bool CanOpen(ConfigDialog which) const { return available(which); }

    // Start-up and shutdown of the window.
    void DoStartup();
    bool CanExit(bool IsShutdown);
    bool HandleDirty();
    bool FirstShow = true;
    // Whether the window must be shown although the program is mute: the desktop has no tray,
    // and a mute program without one could be neither seen nor ended.
    bool MuteWithoutTray() const { return m_muteWithoutTray; }
    // Whether the program shows its tray icon now (in mute mode, or minimised to the tray).
    bool TrayIconVisible() const { return m_trayIconVisible; }

    // Refreshers; after a change of `Parameters`, RefreshAfterChange runs the first four and
    // UpdateAutomation, then lets pending events run.
    void UpdateFileType();
    void UpdateCaption();
    void UpdateMenu();
    void UpdateInfo();
    void UpdateOldFiles();
    void UpdateTopTwelve();
    void UpdateAutomation();
    void RefreshAfterChange();

    // The file commands. Save and Save as return whether the file was written.
    void NewItmClick();
    void OpenItmClick();
    bool SaveItmClick();
    bool SaveAsItmClick();
    void ViewItmClick();

    // The dialog protocol: IsConfiguring is raised, the novice warning comes first when asked
    // for, the dialog runs, `afterOk` runs when it ended with OK, IsConfiguring is lowered.
    // Returns whether the dialog ended with OK.
    bool Configure(const QString& title, bool novice, const DialogFactory& factory,
                   const std::function<void()>& afterOk);
    void OpenConfigDialog(ConfigDialog which);

    // Panels.
    void OpenPanel(Panel panel);
    void ShutPanel(Panel panel);
    bool IsPanelOpen(Panel panel) const;

    // The run command: the guards, the window's state during the run, one run of a profile or
    // the batch loop, then the end actions (the system's exit, the program's exit).
    void Go(cCallType ct);
    // SIGTERM or SIGINT: during a run a cancel as the tray's Cancel, after which the program
    // ends with status 1; every box or dialog open or opened until then is
    // answered as its Cancel or No would be. Outside a run every open dialog is answered so,
    // and once they are gone the window closes the normal way, with the save question of a
    // changed file. During that question a second request answers it as Cancel.
    void TerminationRequested();
    // One run of the profile now in `Parameters`, with everything around the engine's run.
    cResultType RunUpdate(quint8 cm, cCallType ct, bool MustSave);
    // The engine's run; `CallUpdate` unless a test puts a fake run in its place. Without one a
    // run is an error, so no end action ever follows a run that did not happen as if it had
    // succeeded.
    std::function<cResultType(quint8 cm, cCallType ct, bool MustSave)> RunDriver;
    // The program's exit status for a run's result: 0 success, 1 cancelled, 2 errors.
    static int ExitCodeOf(cResultType result);
    // The result of the last run command (a batch: its worst entry), for the exit status.
    cResultType LastResult = rtOK;
    // After a run, as the log settings ask: the log viewer (the File menu's View Log) and the
    // log mail. The mail registers `LogMailer`; without it nothing is mailed.
    void ViewLog();
    void MailLog();
    std::function<void()> LogMailer;
    // The stop window while a run goes on; nullptr otherwise.
    TClickWnd* ClickWnd() const { return m_clickWnd; }

    // Quick slots (1 to 12) and recent files (1 to 9): opens the file and runs it when `run`.
    // Nothing happens for an empty entry, while a configuration dialog is open or during a run.
    void OpenTopFile(int n, bool run);
    void OpenOldFile(int n, bool run);
    // The click handlers of the two panels' labels; the slot is the label's tag.
    void TopLblClick(QObject* sender);
    void RecentLblClick(QObject* sender);

    // Automation (MainFrmAutomation.cpp): the timers' handlers, each doing nothing while a
    // configuration dialog is open or a run goes on, and the click on a row of the Automation
    // panel.
    void SchedulerTmrTimer();
    void AppTmrTimer(QTimer* Sender);
    void Sense1TmrTimer();
    void Sense2TmrTimer();
    void MonitorTmrTimer();
    // Keeps the change monitor's watchers on their folders and tells them the run's own files;
    // says when a folder cannot be watched.
    void keepWatching();
    void AutomationClick(QObject* Sender);
    // The local wall-clock time the scheduler compares with; tests set their own.
    std::function<QDateTime()> Clock;
    // Connects a share for the availability test; `DoLogin` unless a test puts a fake in place.
    LoginFunction Login;

    // Dropped files and folders (host paths), with Shift and Ctrl read from the seam.
    void DropFiles(const QStringList& hostPaths);

    // Tray.
    void ApplicationEvtMinimize();
    void TrayIconClick();
    void TrayExitItmClick();

    // RunProgress: the info panel's progress bar.
    void setProgressRange(int minimum, int maximum) override;
    void setProgressPosition(int position) override;
    void setProgressVisible(bool visible) override;

    // Controls, by the names the program knows them by (also their object names).
    TSimpleImageButton *FileBtn, *ConfigureBtn, *GoBtn, *HelpBtn, *ExitBtn;
    QMenu *FileMnu, *ConfigureMnu, *HelpMnu, *TrayPop;
    QAction *NewItm, *OpenItm, *SaveItm, *SaveAsItm, *ShortcutItm, *ViewSepItm, *ViewItm;
    QAction *ExpressSetupItm, *SourceItm, *DestinationItm, *ProfilesItm, *OptionsItm, *PreviewItm, *LogItm,
        *SchedulerItm, *ConfigurationSepItm, *ProgramItm, *TopTwelveItm;
    QAction *ContentsItm, *IntroductionItm, *SupportItm, *WbItm, *MlItm, *IniItm;
    QAction *TrayRestoreItm, *TrayGoItm, *TrayCancelItm, *TrayExitItm;
    QLabel *Info1Lbl, *Info2Lbl, *Info3Lbl, *HeartbeatLbl;
    QProgressBar* InfoProgressBar;
    QLabel *FileName1Lbl, *FileName2Lbl, *StorageLocation1Lbl, *StorageLocation2Lbl, *LastModifcation1Lbl,
        *LastModifcation2Lbl, *LastRun1Lbl, *LastRun2Lbl;
    QSystemTrayIcon* TrayIcn;
    QTimer Delay1Tmr, Delay2Tmr;
    // The one-shot automation triggers that a run switches off (watched application,
    // availability) and the one that re-arms availability; their work belongs to the automation.
    QTimer App1Tmr, App2Tmr, Sense1Tmr, Sense2Tmr;
    // The scheduler (once a minute) and the change monitor (takes the watchers' hit).
    QTimer SchedulerTmr, MonitorTmr;
    // Alternates the tray icon's two images during a run in mute mode.
    QTimer TrayAnimationTmr;
    // The Top 12 panel (key, description and last-run labels) and the recent-files panel
    // (digit and path labels), slot n at index n; index 0 unused.
    std::array<QLabel*, 13> TopaLbls{}, TopbLbls{}, TopcLbls{};
    std::array<QLabel*, 10> RecentsaLbls{}, RecentsbLbls{};
    QMenu* TopPop = nullptr;
    QAction* TopItm = nullptr;
    // The Automation panel's rows by `AutomationRow`: an on image, an off image and a label
    // ("RunOnImg", "RunOffImg", "RunLbl", ...), all three answering a click.
    struct AutomationRowControls
    {
        TSimpleImageButton* OnImg = nullptr;
        TSimpleImageButton* OffImg = nullptr;
        TSimpleImageButton* Lbl = nullptr;
        QString caption; // the label's text, given to it once the window's content is prepared
    };
    std::array<AutomationRowControls, static_cast<size_t>(AutomationRow::Count)> AutomationRows{};
    const AutomationRowControls& automationRow(AutomationRow row) const
    {
        return AutomationRows[static_cast<size_t>(row)];
    }

    struct PanelRow
    {
        TSimpleImageButton* RightImg = nullptr;
        TSimpleImageButton* DownImg = nullptr;
        QLabel* Lbl = nullptr;
        QFrame* Bvl = nullptr;
        QFrame* Pnl = nullptr;
        int height = 0;
    };
    const PanelRow& panelRow(Panel panel) const { return m_panels[panel]; }

    // The window's client size with every panel shut.
    static constexpr int ClientWidth = 567;
    static constexpr int ClientHeight = 231;

signals:
    // The first-show actions are done (the file of the command line opened and its automation
    // armed).
    void startedUp();
    // The window has closed (the close was accepted): the message loop may end, with this exit
    // status (1 when a request to end the program cancelled a run armed to begin, else 0).
    void closed(int exitCode);
    // The program is to end at once with this exit status, without the close query: a run
    // whose file asks to exit afterwards, or a mute start whose file cannot be read.
    void exitRequested(int exitCode);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildButtons();
    void prepareContent();
    void setAutomationCaption(AutomationRow row, const QString& caption);
    void buildMenus();
    void buildPanels();
    void buildInfoPanel(QFrame* pnl);
    void buildTopTwelvePanel(QFrame* pnl);
    void buildRecentsPanel(QFrame* pnl);
    void buildAutomationPanel(QFrame* pnl);
    void buildAutomationTimers();
    void colourAutomationLabels();
    bool automationPaused() const;
    bool quickKey(QKeyEvent* event);
    void openAndRun(const QString& fileName, bool run);
    void showStopWindow();
    void releaseStopWindow();
    void buildTray();
    void movePanelsBelow(Panel panel, int dy);
    void ensureOnScreen();
    void fitToScreen();
    void popupBelow(QMenu* menu, QWidget* button);
    void setItem(QAction* item, bool shown, bool available);
    bool available(ConfigDialog which) const;
    bool hasFactory(ConfigDialog which) const;
    void configuringChanged(int delta);
    // Closes the window for a pending termination request once no dialog holds it back.
    void closeOnRequest();
    void setTrayIconVisible(bool visible);
    void delay2Tick();

    WidgetUserInterface* m_ui = nullptr;
    QWidget* m_canvas = nullptr;
    QScrollArea* m_scroll = nullptr;
    QMargins m_fitMargins; // the frame that fitToScreen counted with
    std::array<PanelRow, PanelCount> m_panels;
    std::array<DialogFactory, static_cast<size_t>(ConfigDialog::Count)> m_factories;
    QStringList m_saveFilters;
    QIcon m_trayImages[2];
    bool m_muteWithoutTray = false;
    bool m_closeRequested = false;     // a termination request waits for the open dialogs to go
    bool m_closing = false;            // the close query is under way
    bool m_startingUp = false;         // the first-show actions are under way
    bool m_terminationPending = false; // a request came while they were, taken after them
    int m_terminationRequests = 0;     // requests to end the program from outside so far
    bool m_endWithoutSaving = false;   // a second request came during the save question
    bool m_armedRunCancelled = false;  // a request came while a run after opening was armed
    bool m_terminatedInRun = false;    // a request came before the run command's engine run ended
    bool m_contentReady = false;
    bool m_trayIconVisible = false;
    TClickWnd* m_clickWnd = nullptr;
    std::unique_ptr<cHeartbeatThread> m_heartbeat;
    int m_trayImage = 0;
    cSchedulerClock m_schedulerClock;
};

// The one main window; nullptr while there is none.
extern QPointer<TMainFrm> MainFrm;

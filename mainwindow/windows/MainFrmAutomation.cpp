// The main window's automation: the Automation panel, re-arming the triggers from the open file,
// and the timers that start runs by themselves.
#include "mainwindow/windows/MainFrm.h"

#include "engine/Login.h"
#include "engine/Snapshot.h"
#include "foundation/Parameters.h"
#include "foundation/ProgramSettings.h"
#include "foundation/RunLog.h"
#include "foundation/RunState.h"
#include "foundation/Variables.h"
#include "foundation/windows/SimpleImageButton.h"
#include "mainwindow/NotifyThread.h"
#include "mainwindow/WatchedApplication.h"
#include "mainwindow/windows/Pictures.h"
#include "mainwindow/windows/WindowList.h"

#include <QApplication>
#include <QFrame>
#include <QPalette>

namespace {

// One entry per AutomationRow, in the enum's order, because buildAutomationPanel indexes it by row
// number; the table must hold at least AutomationRow::Count entries. name prefixes the object
// names of the row's three widgets, and caption is both the label text and the stem of the
// switches' accessible names.
struct RowCaption
{
    const char* name;
    const char* caption;
};

// By `AutomationRow`; the exit-Windows row's caption is set by UpdateAutomation.
const RowCaption RowCaptions[] = {
    {"Run", "Run after opening"},
    {"App", "Run when application has finished"},
    {"Sense", "Run when source and destination are available"},
    {"Monitor", "Run after a change in the source"},
    {"Hook", "Hook into Windows's shutdown"},
    {"Exit", "Exit Dorvan after run"},
    {"Shutdown", "Exit Windows after run"},
    {"Scheduleds", "Scheduler"},
};

constexpr int RowTop = 6;
constexpr int RowStep = 21;
// The left column holds the longest caption.
constexpr int ColumnLefts[] = {8, 300};
// Each label is its column's width less the 20 pixels taken by the switch image and its gap, which
// gives 270 pixels on the left and 207 on the right.
constexpr int ColumnWidths[] = {290, 227};

} // namespace

// Each row gets an on image, an off image and a label, and all three report clicks to
// AutomationClick. Neither image is hidden here; UpdateAutomation decides which of the pair shows.
void TMainFrm::buildAutomationPanel(QFrame* pnl)
{
    pnl->setObjectName(QStringLiteral("AutomationPnl"));
    // Both pixmaps are loaded once and handed to every row.
    const QPixmap on = Pictures::Switch(true);
    const QPixmap off = Pictures::Switch(false);
    for (int i = 0; i < int(AutomationRow::Count); ++i) {
        const RowCaption& caption = RowCaptions[i];
        const int x = ColumnLefts[i % 2];
        const int y = RowTop + (i / 2) * RowStep;
        const QString name = QString::fromLatin1(caption.name);
        AutomationRowControls& row = AutomationRows[i];
        row.OnImg = new TSimpleImageButton(pnl);
        row.OnImg->setObjectName(name + QStringLiteral("OnImg"));
        row.OnImg->setPixmap(on);
        row.OffImg = new TSimpleImageButton(pnl);
        row.OffImg->setObjectName(name + QStringLiteral("OffImg"));
        row.OffImg->setPixmap(off);
        // The label takes the focus for the row; the switch images answer the mouse alone.
        row.OnImg->setAccessibleName(QString::fromLatin1(caption.caption) + QStringLiteral(": on"));
        row.OffImg->setAccessibleName(QString::fromLatin1(caption.caption) + QStringLiteral(": off"));
        for (TSimpleImageButton* img : {row.OnImg, row.OffImg}) {
            // The 14-pixel switch sits 2 pixels below the label's top, which centres it in the
            // label's 18-pixel height.
            img->setGeometry(x, y + 2, 14, 14);
            img->setFocusPolicy(Qt::NoFocus);
        }
        row.Lbl = new TSimpleImageButton(pnl);
        row.Lbl->setObjectName(name + QStringLiteral("Lbl"));
        row.Lbl->setTextFormat(Qt::PlainText);
        // Lbl must exist before this call, because setAutomationCaption sets the label's text as
        // soon as the content is ready.
        setAutomationCaption(AutomationRow(i), QString::fromLatin1(caption.caption));
        row.Lbl->setGeometry(x + 20, y, ColumnWidths[i % 2] - 20, 18);
        row.Lbl->setCursor(Qt::PointingHandCursor);
        // The sender is passed as c because AutomationClick finds the row by comparing it with the
        // stored widget pointers.
        for (TSimpleImageButton* c : {row.OnImg, row.OffImg, row.Lbl})
            connect(c, &TSimpleImageButton::clicked, this, [this, c] { AutomationClick(c); });
    }
}

// A focusable label lays its text out with the fonts as soon as it gets it: the captions wait
// for the window's content to be prepared.
void TMainFrm::setAutomationCaption(AutomationRow row, const QString& caption)
{
    // The row's value is the array index, so it must be below AutomationRow::Count.
    AutomationRowControls& controls = AutomationRows[static_cast<size_t>(row)];
    // The caption is kept even when the label cannot take it yet, so it is not lost before the
    // content is ready.
    controls.caption = caption;
    if (m_contentReady)
        controls.Lbl->setText(caption);
}

// The timers are named, given intervals and connected here, but none is started; UpdateAutomation
// starts the ones the open file asks for.
void TMainFrm::buildAutomationTimers()
{
    const std::pair<QTimer*, const char*> timers[] = {{&App1Tmr, "App1Tmr"},       {&App2Tmr, "App2Tmr"},
                                                      {&Sense1Tmr, "Sense1Tmr"},   {&Sense2Tmr, "Sense2Tmr"},
                                                      {&MonitorTmr, "MonitorTmr"}, {&SchedulerTmr, "SchedulerTmr"}};
    for (const auto& [timer, name] : timers)
        timer->setObjectName(QString::fromLatin1(name));
    SchedulerTmr.setInterval(60000);
    // A coarse timer may stray by seconds; once a minute it must not skip a minute.
    SchedulerTmr.setTimerType(Qt::PreciseTimer);
    // Application watching runs in two stages: App1Tmr looks every 5 s for the application to
    // appear, then App2Tmr looks every 5 s for it to be gone.
    App1Tmr.setInterval(5000);
    App2Tmr.setInterval(5000);
    Sense1Tmr.setInterval(10000);
    Sense2Tmr.setInterval(10000);
    MonitorTmr.setInterval(2000);
    connect(&SchedulerTmr, &QTimer::timeout, this, &TMainFrm::SchedulerTmrTimer);
    // Both application timers share one handler, which tells the stages apart by the timer pointer
    // it is given.
    connect(&App1Tmr, &QTimer::timeout, this, [this] { AppTmrTimer(&App1Tmr); });
    connect(&App2Tmr, &QTimer::timeout, this, [this] { AppTmrTimer(&App2Tmr); });
    connect(&Sense1Tmr, &QTimer::timeout, this, &TMainFrm::Sense1TmrTimer);
    connect(&Sense2Tmr, &QTimer::timeout, this, &TMainFrm::Sense2TmrTimer);
    connect(&MonitorTmr, &QTimer::timeout, this, &TMainFrm::MonitorTmrTimer);

    // The scheduler and sense handlers reach the clock and the login only through these members,
    // so whatever is assigned here is what they use.
    Clock = [] { return QDateTime::currentDateTime(); };
    Login = [](const QString& drive, const QString& userName, const QString& password) {
        return DoLogin(drive, userName, password);
    };
    WatchedApplication::setWindowTitleSource(&WindowList::titles);
}

// A row's label is white when the row applies to the current parameters and disabled grey
// otherwise. Each label's own palette is copied, so only its WindowText role changes.
void TMainFrm::colourAutomationLabels()
{
    const QColor white(255, 255, 255);
    const QColor grey = QApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
    for (int i = 0; i < int(AutomationRow::Count); ++i) {
        QLabel* lbl = AutomationRows[i].Lbl;
        QPalette pal = lbl->palette();
        pal.setColor(QPalette::WindowText, AutomationRowApplies(Parameters, AutomationRow(i)) ? white : grey);
        lbl->setPalette(pal);
    }
}

void TMainFrm::UpdateAutomation()
{
    // Every re-arming starts from nothing: the start-up timers too.
    for (QTimer* t : {&Delay1Tmr, &Delay2Tmr, &App1Tmr, &App2Tmr, &Sense1Tmr, &Sense2Tmr, &MonitorTmr, &SchedulerTmr})
        t->stop();
    // on[] covers the first seven rows in AutomationRow order. The scheduler row is set at the end
    // from the timer's state. Any nonzero shutdown value counts as on, and that value also picks
    // the row's caption.
    const cAutomationFlags f = AutomationFlagsOf(Parameters);
    const bool on[] = {f.run, f.app, f.sense, f.monitor, f.hook, f.exit, f.shutdown != 0};
    for (int i = 0; i < int(std::size(on)); ++i) {
        AutomationRows[i].OnImg->setVisible(on[i]);
        AutomationRows[i].OffImg->setVisible(!on[i]);
    }
    setAutomationCaption(AutomationRow::Shutdown, ShutdownCaption(f.shutdown));

    // Only the first stage of each pair starts here; App2Tmr is started by AppTmrTimer once the
    // application has been found.
    if (f.app)
        App1Tmr.start();
    if (f.sense)
        Sense1Tmr.start();

    // Clearing the list destroys the previous watchers, so re-arming never leaves an old folder
    // watched beside the new ones.
    NotifyList.clear();
    if (f.monitor) {
        const quint32 filter = MonitorFilterOf(Parameters);
        for (const cWatchedFolder& folder : WatchedFoldersOf(Parameters))
            NotifyList.push_back(std::make_unique<TNotifyThread>(folder.directory, folder.subTree, filter));
        // The new watchers get the run's own files, and any problem is reported at once rather
        // than after the first 2-second tick.
        keepWatching();
        MonitorTmr.start();
    }

    // The scheduler row shows whether the timer runs, not just whether a schedule exists, so a
    // schedule with no active entry shows as off.
    if (f.schedule && ScheduleEntry::hasActiveEntry(*f.schedule))
        SchedulerTmr.start();
    const AutomationRowControls& scheduler = automationRow(AutomationRow::Scheduleds);
    scheduler.OnImg->setVisible(SchedulerTmr.isActive());
    scheduler.OffImg->setVisible(!SchedulerTmr.isActive());
}

// True while any configuration dialog is open (a counter, since they can nest) or while IsUpdating
// is set. Every timer handler returns early when paused.
bool TMainFrm::automationPaused() const
{
    return IsConfiguring > 0 || IsUpdating;
}

void TMainFrm::SchedulerTmrTimer()
{
    if (automationPaused())
        return;
    // The flags are re-read on every tick, so a schedule that has been removed since arming no
    // longer starts runs.
    const cAutomationFlags f = AutomationFlagsOf(Parameters);
    if (!f.schedule)
        return;
    const QDateTime now = Clock();
    // Two entries for one minute, or a tick that comes twice within a minute, start one run.
    if (ScheduleEntry::dueEntry(*f.schedule, now) >= 0 && m_schedulerClock.take(now))
        Go(ctScheduler);
}

// Example: while the application is absent, App1Tmr keeps polling. When it appears, App1Tmr stops
// and App2Tmr starts. The first App2Tmr tick that no longer finds it calls Go(ctApp). Variables in
// AppName are resolved afresh on each tick.
void TMainFrm::AppTmrTimer(QTimer* Sender)
{
    if (automationPaused())
        return;
    const bool found = WatchedApplication::isRunning(ResolveVariables(Parameters.AppName));
    if (Sender == &App1Tmr) {
        if (found) {
            App1Tmr.stop();
            App2Tmr.start();
        }
    } else if (Sender == &App2Tmr && !found) {
        Go(ctApp);
    }
}

void TMainFrm::Sense1TmrTimer()
{
    if (automationPaused())
        return;
    // This starts a run on every 10-second tick for as long as both sides are reachable; this
    // handler does not stop Sense1Tmr.
    if (SourceAndDestinationReachable(Parameters, true, Login))
        Go(ctSense);
}

void TMainFrm::Sense2TmrTimer()
{
    if (automationPaused())
        return;
    // Once reachability is lost, watching goes back to Sense1Tmr, so the next run waits for both
    // sides to become reachable again.
    if (!SourceAndDestinationReachable(Parameters, false, Login)) {
        Sense1Tmr.start();
        Sense2Tmr.stop();
    }
}

// The files the open profile's runs write for themselves: the log (today's, when it is daily),
// the snapshot, the profile and the program's settings.
static QStringList ownFilesOfRuns()
{
    // The settings file is always listed. The log's name is worked out on a copy, so
    // MakeThisFileName leaves Parameters.Log untouched. The profile and snapshot are listed only
    // when a profile name is set.
    QStringList files{IniFileName};
    if (Parameters.Log.lActive) {
        cLogParameters log = Parameters.Log;
        MakeThisFileName(log, true);
        files << log.lThisFileName;
    }
    if (!Parameters.ProfileName.isEmpty())
        files << Parameters.ProfileName << SnapshotFileName();
    return files;
}

// The own-files list is rebuilt on each call, so a log named by the day follows the date. Each
// watcher can report two problems, a read failure and a re-arming failure; an empty string means
// none.
void TMainFrm::keepWatching()
{
    if (NotifyList.empty())
        return;
    const std::vector<cOwnFile> own = OwnFilesOf(ownFilesOfRuns());
    for (const std::unique_ptr<TNotifyThread>& watcher : NotifyList) {
        watcher->setOwnFiles(own);
        for (const QString& problem : {watcher->readFailure(), watcher->keepArmed()}) {
            if (problem.isEmpty())
                continue;
            ReportInMuteMode(problem);
            MyLog.Note(problem);
        }
    }
}

void TMainFrm::MonitorTmrTimer()
{
    // Even during a run: a folder that went is looked for, and the run's own files follow the
    // log's name of the day.
    keepWatching();
    // The flag is read without the lock and cleared under NotifyCS. A change seen while automation
    // is paused stays set and starts a run after the pause ends.
    if (automationPaused() || !NotifyHit.load())
        return;
    {
        QMutexLocker lock(&NotifyCS);
        NotifyHit = false;
    }
    Go(ctMonitor);
}

void TMainFrm::AutomationClick(QObject* Sender)
{
    // Clicks do nothing while no file is open.
    if (Parameters.FileType == ftUnknown)
        return;
    int index = -1;
    // The search stops at the first row that owns the sender; a sender from no row is ignored.
    for (int i = 0; i < int(AutomationRow::Count) && index < 0; ++i) {
        const AutomationRowControls& r = AutomationRows[i];
        if (Sender == r.OnImg || Sender == r.OffImg || Sender == r.Lbl)
            index = i;
    }
    if (index < 0)
        return;
    const auto row = AutomationRow(index);
    // The scheduler row has no switch of its own to flip: it opens the scheduler dialog, whose
    // accept re-arms the timers.
    if (row == AutomationRow::Scheduleds) {
        OpenConfigDialog(ConfigDialog::Scheduler);
        return;
    }
    // Nothing is re-armed or marked changed when the toggle is refused.
    if (!ToggleAutomation(Parameters, row))
        return;
    UpdateAutomation();
    Parameters.IsDirty = true;
    // The file has changed: the Save item must say so at once.
    UpdateMenu();
}

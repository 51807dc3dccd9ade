/*
 * Builds and drives the main window: a fixed-size widget whose content is a canvas inside a scroll
 * area, with five picture buttons, four fold-out panels, a tray icon with its menu, several timers
 * and a drop target for files. The constructor builds every control first, then prepares the
 * visible content or, in mute mode, leaves it hidden. It then wires the timers, dialog factories
 * and user-interface handlers, runs the refreshers and, in mute mode, runs the start-up actions at
 * once. Opening or shutting a panel moves the rows below it, resizes the canvas, records the
 * choice in `Parameters` and refits the window to the screen. The destructor stops the timers and
 * unregisters what the constructor registered.
 */
#include "mainwindow/windows/MainFrm.h"

#include "engine/RunDriver.h"
#include "foundation/DesktopIntegration.h"
#include "foundation/Parameters.h"
#include "foundation/RunState.h"
#include "foundation/windows/Heartbeat.h"
#include "foundation/windows/SimpleImageButton.h"
#include "foundation/windows/TextFitting.h"
#include "foundation/windows/ValueLabel.h"
#include "foundation/windows/WidgetUserInterface.h"
#include "foundation/windows/WindowPlacement.h"
#include "mainwindow/DroppedFiles.h"
#include "mainwindow/NotifyThread.h"
#include "mainwindow/windows/LogDlg.h"
#include "mainwindow/windows/LogMail.h"
#include "mainwindow/windows/MainWindowWindows.h"
#include "mainwindow/windows/Pictures.h"
#include "mainwindow/windows/SchedulerDlg.h"
#include "mainwindow/windows/ShortcutDlg.h"
#include "mainwindow/windows/StopWindow.h"
#include "mainwindow/windows/TopTwelveDlg.h"
#include "platform/DriveTable.h"
#include "platform/ProgramInfo.h"

#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QUrl>
#include <QVBoxLayout>

// A QPointer, so it reads as nullptr once the window object is destroyed.
QPointer<TMainFrm> MainFrm;

// Static and replaceable, so it can be swapped before the window is built; the constructor and
// ApplicationEvtMinimize read it.
std::function<bool()> TMainFrm::TrayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };

namespace {

constexpr int ButtonTop = 8;
// One left edge per entry of ButtonSpecs, in the same order; each step is 111 px, a 105 px button
// plus a 6 px gap.
constexpr int ButtonLefts[] = {9, 120, 231, 342, 453};
// With every panel shut, the header rows stand at 127, 151, 175 and 199.
constexpr int HeaderTop = 127;
constexpr int HeaderStep = 24;
constexpr int PanelLeft = 16;
constexpr int PanelWidth = 535;
// Absolute tops with every panel shut, just under each header row (Info: 127 + 21 = 148);
// movePanelsBelow shifts the lower ones when an upper panel opens.
constexpr int PanelTops[] = {148, 173, 196, 220};
// How much opening each panel grows the canvas and pushes the rows below it down.
constexpr int PanelHeights[] = {164, 208, 160, 92};
// Indexed by the Panel enum; the names prefix the object names and the titles are the header
// texts.
const char* const PanelNames[] = {"Info", "Top12", "Recents", "Automation"};
const char* const PanelTitles[] = {"Info", "Top 12", "Recently used", "Automation"};

QColor white()
{
    return QColor(255, 255, 255);
}

// Plain text, so a file name or path holding '<' or '&' is shown as it is and not read as markup.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, QRect geometry)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(geometry);
    l->setTextFormat(Qt::PlainText);
    return l;
}

QAction* makeItem(QMenu* menu, const char* name, const QString& caption)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

// Returns a reference so that OpenPanel and ShutPanel can write the open state straight into
// `Parameters`; the default branch serves AutomationPanel.
bool& panelOption(TMainFrm::Panel panel)
{
    switch (panel) {
    case TMainFrm::InfoPanel:
        return Parameters.Programm.pShowInfo;
    case TMainFrm::Top12Panel:
        return Parameters.Programm.pShowTop12;
    case TMainFrm::RecentsPanel:
        return Parameters.Programm.pShowRecents;
    default:
        return Parameters.Programm.pShowAutomation;
    }
}

// The window's content: the buttons, header rows and panels on the background picture. It
// scrolls inside the window when the window cannot be as tall as the content.
class MainCanvas : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // The canvas height changes whenever a panel opens or shuts, so the cached background is
    // rebuilt at the new size on the next paint.
    void paintEvent(QPaintEvent*) override
    {
        // Drawn once per size, not on every paint.
        if (m_background.size() != size())
            m_background = Pictures::Background(size());
        QPainter p(this);
        p.drawPixmap(0, 0, m_background);
    }

private:
    QPixmap m_background;
};

} // namespace

TMainFrm::TMainFrm(WidgetUserInterface* ui, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_ui(ui)
{
    setObjectName(QStringLiteral("MainFrm"));
    setWindowTitle(QStringLiteral("Dorvan 7"));
    // Created without a parent; setWidget below hands ownership to the scroll area.
    m_canvas = new MainCanvas;
    m_canvas->setObjectName(QStringLiteral("MainCanvas"));
    // The canvas starts at the all-shut size; OpenPanel and ShutPanel change only its height.
    m_canvas->setFixedSize(ClientWidth, ClientHeight);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("MainScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The width never changes; when the content scrolls, fitToScreen widens the window by the
    // scroll bar's width instead.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidget(m_canvas);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
    setFixedSize(ClientWidth, ClientHeight);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, white());
    setPalette(pal);
    // No control takes the focus: the window itself receives the keys.
    setFocusPolicy(Qt::StrongFocus);

    // The default seam runs the dialog modally and returns its result code.
    ExecDialog = [](QDialog& dialog) { return dialog.exec(); };

    // Every control must exist before prepareContent, the tray setup and the handlers below touch
    // them.
    buildButtons();
    buildMenus();
    buildPanels();
    buildTray();
    // In mute mode the content stays hidden and unprepared; changeEvent prepares it once the
    // window is shown and not minimised.
    if (MuteMode)
        m_scroll->hide();
    else
        prepareContent();

    Delay1Tmr.setObjectName(QStringLiteral("Delay1Tmr"));
    // A single delayed minimise: the handler stops the timer, so it fires once per start.
    Delay1Tmr.setInterval(333);
    connect(&Delay1Tmr, &QTimer::timeout, this, [this] {
        Delay1Tmr.stop();
        showMinimized();
    });
    Delay2Tmr.setObjectName(QStringLiteral("Delay2Tmr"));
    Delay2Tmr.setInterval(500);
    // The run starts 500 ms after opening, not whenever a coarse timer rounds it to (up to 25 ms
    // either way).
    Delay2Tmr.setTimerType(Qt::PreciseTimer);
    connect(&Delay2Tmr, &QTimer::timeout, this, &TMainFrm::delay2Tick);
    buildAutomationTimers();
    TrayAnimationTmr.setObjectName(QStringLiteral("TrayAnimationTmr"));
    TrayAnimationTmr.setInterval(500);
    connect(&TrayAnimationTmr, &QTimer::timeout, this, [this] {
        // Flips between image 0 and 1 on each 500 ms tick.
        m_trayImage = 1 - m_trayImage;
        TrayIcn->setIcon(m_trayImages[m_trayImage]);
    });

    RunDriver = CallUpdate;
    // Only these four dialogs get factories here; every other ConfigDialog keeps its menu item
    // disabled until a factory is registered.
    setDialogFactory(ConfigDialog::TopTwelve,
                     [](QWidget* owner) { return std::unique_ptr<QDialog>(new TTopTwelveDlg(owner)); });
    setDialogFactory(ConfigDialog::Scheduler,
                     [](QWidget* owner) { return std::unique_ptr<QDialog>(new TSchedulerDlg(owner)); });
    setDialogFactory(ConfigDialog::Shortcut,
                     [](QWidget* owner) { return std::unique_ptr<QDialog>(new TShortcutDlg(owner)); });
    setDialogFactory(ConfigDialog::Log, [](QWidget* owner) { return std::unique_ptr<QDialog>(new TLogDlg(owner)); });
    ListMainWindowWindows(this);
    LogMailer = [this] { MailRunLog(*this); };

    // The destructor clears this registration only if it still points at this window.
    RunProgress::setInstance(this);
    // `m_ui` may be nullptr; every handler captures `this`, so the destructor resets them all to
    // defaults.
    if (m_ui) {
        auto& h = m_ui->handlers();
        h.cancelHint = [this](bool visible) { Info3Lbl->setVisible(visible); };
        h.cancelHintVisible = [this] { return !Info3Lbl->isHidden(); };
        h.trayCancel = [this](bool enabled) { TrayCancelItm->setEnabled(enabled); };
        h.detailLabel = [this](const QString& text) { SetFittedCaption(Info2Lbl, text); };
        h.stepLabel = [this](const QString& text) { Info1Lbl->setText(text); };
        h.stepLabelText = [this] { return Info1Lbl->text(); };
        h.handleDirty = [this] { return HandleDirty(); };
    }

    // The tray: always shown in mute mode, where there is no window to restore.
    if (MuteMode) {
        TrayRestoreItm->setVisible(false);
        // Read once: with no tray, a mute program could be neither seen nor ended through the
        // tray.
        m_muteWithoutTray = !TrayAvailable();
        setTrayIconVisible(true);
    }

    if (Parameters.Programm.pLink) {
        // The two-argument arg substitutes in a single pass, so the inserted "%1" is not replaced
        // again: with the executable at C:\d\d.exe the command becomes "C:\d\d.exe" "%1", leaving
        // the placeholder for the opened file.
        const QString command =
            QStringLiteral("\"%1\" \"%2\"").arg(ProgramInfo::executablePath(), QStringLiteral("%1"));
        RegisterLink(QStringLiteral(".dvp"), QStringLiteral("DorvanProfile"), QStringLiteral("Dorvan Profile"), true,
                     command);
        RegisterLink(QStringLiteral(".dvb"), QStringLiteral("DorvanBatchFile"), QStringLiteral("Dorvan Batch File"),
                     true, command);
    }
    setAcceptDrops(true);

    // The refreshers then fill every label, menu item and panel from `Parameters`.
    Info1Lbl->setText(QStringLiteral("Idle"));
    UpdateFileType();
    UpdateCaption();
    UpdateMenu();
    UpdateInfo();
    UpdateOldFiles();
    UpdateTopTwelve();
    UpdateAutomation();

    FirstShow = true;
    IsConfiguring = 0;
    IsUpdating = false;
    if (MuteMode) {
        // The window is never shown, so no showing would run the first-show actions.
        FirstShow = false;
        DoStartup();
    }
    FixWindowSize(this, false); // the panels scroll themselves where the screen is too low
}

TMainFrm::~TMainFrm()
{
    // Stopped first, so that no timeout handler runs against a window that is being torn down.
    Delay1Tmr.stop();
    Delay2Tmr.stop();
    TrayAnimationTmr.stop();
    for (QTimer* t : {&App1Tmr, &App2Tmr, &Sense1Tmr, &Sense2Tmr, &MonitorTmr, &SchedulerTmr})
        t->stop();
    // Every watcher is stopped and waited for before the window goes.
    NotifyList.clear();
    releaseStopWindow();
    m_heartbeat.reset();
    // Another progress display may have been registered since; only this window's own registration
    // is cleared.
    if (&RunProgress::instance() == this)
        RunProgress::setInstance(nullptr);
    // Reset because every handler set in the constructor captures this window.
    if (m_ui)
        m_ui->handlers() = WidgetUserInterface::Handlers();
    setAcceptDrops(false);
}

namespace {

struct ButtonSpec
{
    // A pointer to the TMainFrm member that holds the button, so one table drives both
    // buildButtons and prepareContent.
    TSimpleImageButton* TMainFrm::*button;
    const char* name;
    Pictures::ButtonKind picture;
    const char* hint;
};
// The order matches ButtonLefts: File at x 9, through Exit at x 453.
const ButtonSpec ButtonSpecs[] = {
    {&TMainFrm::FileBtn, "FileBtn", Pictures::ButtonKind::File, "File"},
    {&TMainFrm::ConfigureBtn, "ConfigureBtn", Pictures::ButtonKind::Configure, "Configure"},
    {&TMainFrm::GoBtn, "GoBtn", Pictures::ButtonKind::Go, "Go"},
    {&TMainFrm::HelpBtn, "HelpBtn", Pictures::ButtonKind::Help, "Help"},
    {&TMainFrm::ExitBtn, "ExitBtn", Pictures::ButtonKind::Exit, "Exit"}};

} // namespace

void TMainFrm::buildButtons()
{
    int i = 0;
    for (const ButtonSpec& s : ButtonSpecs) {
        auto* b = new TSimpleImageButton(m_canvas);
        b->setObjectName(QString::fromLatin1(s.name));
        // Each button is 105 × 105; its pictures come later, from prepareContent.
        b->setGeometry(ButtonLefts[i++], ButtonTop, 105, 105);
        b->setToolTip(QString::fromLatin1(s.hint));
        b->setAccessibleName(QString::fromLatin1(s.hint));
        this->*s.button = b;
    }
}

// What only a person looking at the window needs: the buttons' pictures, the widths of the
// panel titles and the automation captions, all of which take the fonts (loading them is most of
// what a start costs). A mute program's window has none of it, and its content stays hidden,
// until someone can see it: never where the tray stands in for the window, else when its
// minimised window is restored.
void TMainFrm::prepareContent()
{
    // Guarded, so it runs once no matter how often the window is restored.
    if (m_contentReady)
        return;
    m_contentReady = true;
    for (const ButtonSpec& s : ButtonSpecs) {
        TSimpleImageButton* b = this->*s.button;
        b->SetPictureUnpressed(Pictures::Button(s.picture, false));
        b->SetPicturePressed(Pictures::Button(s.picture, true));
        // If a run is already under way when the content is prepared, Go shows its pressed
        // picture.
        b->setPixmap(b == GoBtn && IsUpdating ? b->PicturePressed() : b->PictureUnpressed());
    }
    for (PanelRow& row : m_panels) {
        row.Lbl->adjustSize();
        row.Lbl->setFixedHeight(20);
        // The bevel starts 6 px right of the title and ends at the panel's right edge, 551: a
        // title at x 34 and 40 px wide gives a bevel from 80, 471 px long.
        const int bevelLeft = row.Lbl->x() + row.Lbl->width() + 6;
        row.Bvl->setGeometry(bevelLeft, row.Bvl->y(), PanelLeft + PanelWidth - bevelLeft, 2);
    }
    for (AutomationRowControls& row : AutomationRows)
        row.Lbl->setText(row.caption);
    m_scroll->show();
}

void TMainFrm::popupBelow(QMenu* menu, QWidget* button)
{
    // The menu opens at the button's bottom-left corner, in screen coordinates.
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void TMainFrm::buildPanels()
{
    for (int i = 0; i < PanelCount; ++i) {
        PanelRow& row = m_panels[i];
        const QString name = QString::fromLatin1(PanelNames[i]);
        // Row i's header y with every panel shut: row 2 gives 127 + 2 × 24 = 175.
        const int y = HeaderTop + i * HeaderStep;
        row.RightImg = new TSimpleImageButton(m_canvas);
        row.RightImg->setObjectName(name + QStringLiteral("RightImg"));
        row.DownImg = new TSimpleImageButton(m_canvas);
        row.DownImg->setObjectName(name + QStringLiteral("DownImg"));
        for (TSimpleImageButton* img : {row.RightImg, row.DownImg}) {
            // Both arrows share one place; only one shows at a time, the right arrow while the
            // panel is shut and the down arrow while it is open.
            const QPixmap pm = Pictures::Arrow(img == row.DownImg);
            img->SetPictureUnpressed(pm);
            img->SetPicturePressed(pm);
            img->setPixmap(pm);
            img->setGeometry(PanelLeft, y + 4, 12, 12);
        }
        const QString title = QString::fromLatin1(PanelTitles[i]);
        row.RightImg->setAccessibleName(QStringLiteral("Open panel %1").arg(title));
        row.RightImg->setToolTip(row.RightImg->accessibleName());
        row.DownImg->setAccessibleName(QStringLiteral("Shut panel %1").arg(title));
        row.DownImg->setToolTip(row.DownImg->accessibleName());
        row.DownImg->hide();
        // Sized to their text by prepareContent.
        row.Lbl = makeLabel(m_canvas, "", QString::fromLatin1(PanelTitles[i]), QRect(PanelLeft + 18, y, 100, 20));
        row.Lbl->setObjectName(name + QStringLiteral("Lbl"));
        row.Bvl = new QFrame(m_canvas);
        row.Bvl->setObjectName(name + QStringLiteral("Bvl"));
        row.Bvl->setFrameShape(QFrame::HLine);
        row.Bvl->setFrameShadow(QFrame::Sunken);
        // Width 0 until prepareContent knows the title's width; y + 9 centres the 2 px line on the
        // 20 px title.
        row.Bvl->setGeometry(0, y + 9, 0, 2);
        row.Pnl = new QFrame(m_canvas);
        row.Pnl->setObjectName(name + QStringLiteral("Pnl"));
        row.Pnl->setAutoFillBackground(true);
        QPalette pal = row.Pnl->palette();
        pal.setColor(QPalette::Window, Qt::black);
        pal.setColor(QPalette::WindowText, white());
        row.Pnl->setPalette(pal);
        row.height = PanelHeights[i];
        row.Pnl->setGeometry(PanelLeft, PanelTops[i], PanelWidth, row.height);
        row.Pnl->hide();
        const auto panel = static_cast<Panel>(i);
        // The panel is captured by value, so each arrow acts on its own row.
        connect(row.RightImg, &TSimpleImageButton::clicked, this, [this, panel] { OpenPanel(panel); });
        connect(row.DownImg, &TSimpleImageButton::clicked, this, [this, panel] { ShutPanel(panel); });
    }
    // The panels' contents go in after their frames exist.
    buildInfoPanel(m_panels[InfoPanel].Pnl);
    buildTopTwelvePanel(m_panels[Top12Panel].Pnl);
    buildRecentsPanel(m_panels[RecentsPanel].Pnl);
    buildAutomationPanel(m_panels[AutomationPanel].Pnl);
}

void TMainFrm::buildInfoPanel(QFrame* pnl)
{
    Info1Lbl = makeLabel(pnl, "Info1Lbl", QString(), QRect(8, 6, 400, 16));
    QFont bold = Info1Lbl->font();
    bold.setBold(true);
    Info1Lbl->setFont(bold);
    QPalette blue = Info1Lbl->palette();
    blue.setColor(QPalette::WindowText, QColor(80, 150, 255));
    Info1Lbl->setPalette(blue);
    // Starts hidden; it occupies the top-right corner of the info panel.
    HeartbeatLbl = makeLabel(pnl, "HeartbeatLbl", QStringLiteral("\u00A9"), QRect(505, 0, 24, 24));
    QFont big = HeartbeatLbl->font();
    big.setPointSize(16);
    HeartbeatLbl->setFont(big);
    QPalette red = HeartbeatLbl->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    HeartbeatLbl->setPalette(red);
    HeartbeatLbl->hide();
    Info2Lbl = makeLabel(pnl, "Info2Lbl", QString(), QRect(8, 24, 519, 16));
    InfoProgressBar = new QProgressBar(pnl);
    InfoProgressBar->setObjectName(QStringLiteral("InfoProgressBar"));
    InfoProgressBar->setGeometry(8, 42, 519, 12);
    InfoProgressBar->setTextVisible(false);
    InfoProgressBar->hide();
    // Hidden until the cancel-hint handler set in the constructor shows it during a run.
    Info3Lbl = makeLabel(pnl, "Info3Lbl", QStringLiteral("ESC or click on Go to cancel"), QRect(8, 58, 519, 16));
    Info3Lbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Info3Lbl->hide();
    NameValueLabel(Info1Lbl, QStringLiteral("Status"));
    NameValueLabel(Info2Lbl, QStringLiteral("Run detail"));
    InfoProgressBar->setAccessibleName(QStringLiteral("Run progress"));
    HeartbeatLbl->setAccessibleName(QStringLiteral("Heartbeat"));

    // Each caption and value pointer points at the member field that receives the new label.
    struct Pair
    {
        QLabel** caption;
        const char* captionName;
        const char* text;
        QLabel** value;
        const char* valueName;
    };
    const Pair pairs[] = {
        {&FileName1Lbl, "FileName1Lbl", "File name:", &FileName2Lbl, "FileName2Lbl"},
        {&StorageLocation1Lbl, "StorageLocation1Lbl", "Storage location:", &StorageLocation2Lbl, "StorageLocation2Lbl"},
        {&LastModifcation1Lbl, "LastModifcation1Lbl", "Last modifcation:", &LastModifcation2Lbl, "LastModifcation2Lbl"},
        {&LastRun1Lbl, "LastRun1Lbl", "Last successful run:", &LastRun2Lbl, "LastRun2Lbl"},
    };
    // The rows stand at y 80, 100, 120 and 140; the last ends at 156, within the panel's 164 px.
    int y = 80;
    for (const Pair& p : pairs) {
        *p.caption = makeLabel(pnl, p.captionName, QString::fromLatin1(p.text), QRect(8, y, 124, 16));
        *p.value = makeLabel(pnl, p.valueName, QString(), QRect(136, y, 391, 16));
        // Named after the value it shows: "File name", not "File name:".
        NameValueLabel(*p.value, QString::fromLatin1(p.text).chopped(1));
        y += 20;
    }
}

void TMainFrm::buildTray()
{
    // Index 0 is the resting image; TrayAnimationTmr alternates with index 1.
    m_trayImages[0] = Pictures::TrayIcon(true);
    m_trayImages[1] = Pictures::TrayIcon(false);
    TrayPop = new QMenu(this);
    TrayPop->setObjectName(QStringLiteral("TrayPop"));
    TrayRestoreItm = makeItem(TrayPop, "TrayRestoreItm", QStringLiteral("Restore"));
    TrayGoItm = makeItem(TrayPop, "TrayGoItm", QStringLiteral("Go"));
    TrayCancelItm = makeItem(TrayPop, "TrayCancelItm", QStringLiteral("Cancel"));
    TrayExitItm = makeItem(TrayPop, "TrayExitItm", QStringLiteral("Exit"));
    // Enabled only through the trayCancel handler, while a run can be cancelled.
    TrayCancelItm->setEnabled(false);
    connect(TrayRestoreItm, &QAction::triggered, this, &TMainFrm::TrayIconClick);
    connect(TrayGoItm, &QAction::triggered, this, [this] { Go(ctManually); });
    // Only raises the global stop flag; the run itself notices it and stops.
    connect(TrayCancelItm, &QAction::triggered, this, [] { fStop = true; });
    connect(TrayExitItm, &QAction::triggered, this, &TMainFrm::TrayExitItmClick);

    TrayIcn = new QSystemTrayIcon(m_trayImages[0], this);
    TrayIcn->setObjectName(QStringLiteral("TrayIcn"));
    TrayIcn->setContextMenu(TrayPop);
    connect(TrayIcn, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Only a plain click restores; other activations are left to the context menu.
        if (reason == QSystemTrayIcon::Trigger)
            TrayIconClick();
    });
}

// Panels: each stands below its header row; opening one pushes every row and panel below it
// down and grows the window by its height; shutting it does the reverse.
void TMainFrm::movePanelsBelow(Panel panel, int dy)
{
    // Only the rows below the panel move: opening Info (dy 164) shifts the Top 12, Recents and
    // Automation rows down.
    for (int j = panel + 1; j < PanelCount; ++j) {
        PanelRow& row = m_panels[j];
        for (QWidget* w :
             {static_cast<QWidget*>(row.RightImg), static_cast<QWidget*>(row.DownImg), static_cast<QWidget*>(row.Lbl),
              static_cast<QWidget*>(row.Bvl), static_cast<QWidget*>(row.Pnl)})
            w->move(w->x(), w->y() + dy);
    }
}

void TMainFrm::OpenPanel(Panel panel)
{
    PanelRow& row = m_panels[panel];
    // Opening an open panel would shift the rows and grow the canvas twice.
    if (!row.Pnl->isHidden())
        return;
    row.RightImg->hide();
    row.DownImg->show();
    movePanelsBelow(panel, row.height);
    // Opening Info from the all-shut state takes the canvas from 231 to 395 px.
    m_canvas->setFixedHeight(m_canvas->height() + row.height);
    row.Pnl->show();
    panelOption(panel) = true;
    fitToScreen();
    // Only opening needs this; a window that grew may now reach past the screen's bottom.
    ensureOnScreen();
}

void TMainFrm::ShutPanel(Panel panel)
{
    PanelRow& row = m_panels[panel];
    // Same guard as OpenPanel, so the rows and canvas height stay in step with the panel's
    // visibility.
    if (row.Pnl->isHidden())
        return;
    row.DownImg->hide();
    row.RightImg->show();
    movePanelsBelow(panel, -row.height);
    m_canvas->setFixedHeight(m_canvas->height() - row.height);
    row.Pnl->hide();
    panelOption(panel) = false;
    fitToScreen();
}

bool TMainFrm::IsPanelOpen(Panel panel) const
{
    return !m_panels[panel].Pnl->isHidden();
}

// The window is as tall as its content where the screen allows; on a smaller screen (or at a
// large scale) it takes the screen's height and its content scrolls, so that no control is out
// of reach below the screen's edge.
void TMainFrm::fitToScreen()
{
    // Example: 700 px available with a 30 + 8 px frame gives a limit of 662; all four panels open
    // make 231 + 164 + 208 + 160 + 92 = 855 px of content, so the window is 662 tall, scrolls, and
    // widens by the scroll bar.
    const int content = m_canvas->height();
    int limit = content;
    if (const QScreen* s = screen()) {
        const QMargins m = WindowFrameMargins(this);
        // Never below the all-shut height; without a screen the limit is the content itself, so
        // nothing scrolls.
        limit = std::max(ClientHeight, s->availableGeometry().height() - m.top() - m.bottom());
    }
    m_fitMargins = WindowFrameMargins(this);
    const bool scrolls = content > limit;
    const int bar = scrolls ? m_scroll->verticalScrollBar()->sizeHint().width() : 0;
    setFixedSize(ClientWidth + bar, std::min(content, limit));
}

void TMainFrm::ensureOnScreen()
{
    // A hidden window is left where it is.
    if (isVisible())
        MoveOntoScreen(this);
}

// RunProgress
void TMainFrm::setProgressRange(int minimum, int maximum)
{
    // The three RunProgress overrides forward straight to the info panel's progress bar.
    InfoProgressBar->setRange(minimum, maximum);
}

void TMainFrm::setProgressPosition(int position)
{
    InfoProgressBar->setValue(position);
}

void TMainFrm::setProgressVisible(bool visible)
{
    InfoProgressBar->setVisible(visible);
}

// Tray
void TMainFrm::ApplicationEvtMinimize()
{
    // Each file kind has its own setting; an unknown file kind never goes to the tray.
    const bool toTray = (Parameters.FileType == ftProfile && Parameters.TrayIcon1) ||
                        (Parameters.FileType == ftBatch && Parameters.Batch.bTrayIcon1);
    // Without a tray the hidden window could not be brought back: it stays minimised as usual.
    if (!toTray || MuteMode || !isMinimized() || !TrayAvailable())
        return;
    // After hiding, the minimised flag is put back, so the state still reads as minimised while
    // only the tray icon shows; TrayIconClick clears it.
    hide();
    setWindowState(windowState() | Qt::WindowMinimized);
    setTrayIconVisible(true);
}

// Only a platform that can hold a tray icon is asked to show one: Qt's X11 tray watches for a tray
// to appear later, but on other platforms without a tray (Wayland without a status-notifier host,
// offscreen) showing the icon only connects to a signal that is not there and warns at start.
void TMainFrm::setTrayIconVisible(bool visible)
{
    // Recorded even when the icon cannot be shown, so TrayIconVisible reports what was asked for.
    m_trayIconVisible = visible;
    if (!visible || QSystemTrayIcon::isSystemTrayAvailable() ||
        QGuiApplication::platformName().compare(QLatin1String("xcb"), Qt::CaseInsensitive) == 0)
        TrayIcn->setVisible(visible);
}

void TMainFrm::TrayIconClick()
{
    // In mute mode there is no window to restore; the Restore item is hidden then as well.
    if (MuteMode)
        return;
    setTrayIconVisible(false);
    // The minimised flag is cleared before show, so the window returns at its normal size.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    activateWindow();
}

void TMainFrm::TrayExitItmClick()
{
    setTrayIconVisible(false);
    close();
}

void TMainFrm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Content held back for a mute start is prepared the first time the window is visible and not
    // minimised.
    if (event->type() == QEvent::WindowStateChange && isVisible() && !isMinimized())
        prepareContent();
    // Queued: showing minimised changes the state first and shows the window after it.
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        QMetaObject::invokeMethod(this, &TMainFrm::ApplicationEvtMinimize, Qt::QueuedConnection);
}

// Dropped files
void TMainFrm::dragEnterEvent(QDragEnterEvent* event)
{
    // Only URL drops are offered, and none at all while no file is open; DropFiles repeats the
    // file-kind check.
    if (Parameters.FileType != ftUnknown && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TMainFrm::dropEvent(QDropEvent* event)
{
    QStringList paths;
    // Only local files are kept; any other URL is dropped silently.
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    // Accepted even if no path remains; DropFiles then handles an empty list.
    event->acceptProposedAction();
    DropFiles(paths);
}

void TMainFrm::DropFiles(const QStringList& hostPaths)
{
    if (Parameters.FileType == ftUnknown)
        return;
    QList<cDroppedItem> items;
    for (const QString& host : hostPaths) {
        const QString win = DriveTable::instance().toWindows(QFileInfo(host).absoluteFilePath());
        if (win.isEmpty())
            continue; // a name Windows cannot carry
        // The Windows form of the path is kept with whether the host path is a folder.
        items.append({win, QFileInfo(host).isDir()});
    }
    const UserInterface& ui = UserInterface::instance();
    // The Shift and Ctrl states come from the user-interface seam, not from the drop event.
    AddDroppedItems(Parameters, items, ui.shiftHeld(), ui.ctrlHeld());
    // The dropped items change `Parameters`, so the menu is refreshed afterwards.
    UpdateMenu();
}

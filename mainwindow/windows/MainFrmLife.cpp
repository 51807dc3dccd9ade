// The main window's life: its first showing, the close query, keys, and the run command.
#include "mainwindow/windows/MailCommWnd.h"
#include "mainwindow/windows/MainFrm.h"

#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "foundation/RunState.h"
#include "foundation/windows/SimpleImageButton.h"
#include "mainwindow/ShutdownBlock.h"
#include "mainwindow/StartupRules.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QSystemTrayIcon>
#include <QWindow>

namespace {

// Answers a modal dialog as its Cancel (or a box's No) would: nobody is left to answer it.
void decline(QWidget* widget)
{
    if (auto* dialog = qobject_cast<QDialog*>(widget))
        QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
}

// Once the program is asked to end during a run, every modal dialog that opens is declined.
class DialogDecliner : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow() && widget->isModal())
                decline(widget);
        }
        return false;
    }
};

// Every open modal dialog goes as its Cancel would; whether there was one.
bool declineOpenDialogs()
{
    bool declined = false;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->isModal() && qobject_cast<QDialog*>(window)) {
            decline(window);
            declined = true;
        }
    }
    return declined;
}

} // namespace

void TMainFrm::TerminationRequested()
{
    ++m_terminationRequests;
    QWidget* modal = QApplication::activeModalWidget();
    if (IsUpdating) {
        if (!fTerminate)
            qApp->installEventFilter(new DialogDecliner(this));
        fTerminate = true;
        fStop = true;
        decline(modal);
        return;
    }
    if (m_startingUp) {
        // The file of the command line is being opened: the request is taken once its
        // automation is armed, so that a run about to begin counts as cancelled.
        m_terminationPending = true;
        declineOpenDialogs();
        return;
    }
    if (m_closing) {
        // The save question of a close is showing. A second request ends the program without
        // saving, as No would; the first one, when the user closes, leaves the user's question.
        if (m_terminationRequests > 1) {
            m_endWithoutSaving = true;
            decline(modal);
        }
        return;
    }
    // A run armed to begin after opening has not begun: it is cancelled.
    if (Delay2Tmr.isActive()) {
        Delay2Tmr.stop();
        m_armedRunCancelled = true;
    }
    // Every open dialog goes as its Cancel would; the dialogs a configuration command counts
    // let the window close when the last of them is gone (configuringChanged), the others
    // once their answers have been delivered.
    m_closeRequested = true;
    const bool declined = declineOpenDialogs();
    if (IsConfiguring > 0)
        return;
    if (declined)
        QMetaObject::invokeMethod(this, &TMainFrm::closeOnRequest, Qt::QueuedConnection);
    else
        closeOnRequest();
}

void TMainFrm::closeOnRequest()
{
    if (!m_closeRequested || IsUpdating || IsConfiguring > 0)
        return;
    m_closeRequested = false;
    if (close() || !m_armedRunCancelled)
        return;
    // The program goes on (the save question was answered Cancel): so does its run.
    m_armedRunCancelled = false;
    Delay2Tmr.start();
}

void TMainFrm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!isMinimized())
        prepareContent();
    if (QWindow* window = windowHandle()) {
        window->removeEventFilter(this);
        window->installEventFilter(this);
    }
    if (FirstShow) {
        FirstShow = false;
        DoStartup();
    }
}

void TMainFrm::DoStartup()
{
    const bool* options[] = {&Parameters.Programm.pShowInfo, &Parameters.Programm.pShowTop12,
                             &Parameters.Programm.pShowRecents, &Parameters.Programm.pShowAutomation};
    for (int i = 0; i < PanelCount; ++i) {
        if (*options[i])
            OpenPanel(static_cast<Panel>(i));
    }

    m_startingUp = true;
    const UserInterface& ui = UserInterface::instance();
    bool fromCommandLine = false;
    const QString name = StartupFileName(ui.ctrlHeld(), Parameters, &fromCommandLine);
    // A mute program started for a file has nobody to answer a box: a file it cannot read ends
    // it at once, with a status that says it failed and the error on standard error.
    const bool unattended = fromCommandLine && MuteMode;
    bool ok = false;
    QString failure;
    if (!name.isEmpty()) {
        ok = Parameters.Read(name, unattended ? &failure : nullptr);
        RefreshAfterChange();
    }
    // Signals go out queued: in mute mode this runs while the window is still being created,
    // before anyone could listen.
    if (!ok && unattended) {
        ReportUnattendedReadFailure(name, failure);
        QMetaObject::invokeMethod(
            this, [this] { emit exitRequested(ExitCodeOf(rtError)); }, Qt::QueuedConnection);
    }
    const cStartupAutomation armed = StartupAutomation(Parameters, ok, MuteMode, ui.shiftHeld());
    if (armed.minimizeToTray)
        Delay1Tmr.start();
    if (armed.runAfterOpening)
        Delay2Tmr.start();
    m_startingUp = false;
    if (m_terminationPending) {
        m_terminationPending = false;
        --m_terminationRequests; // counted again when it is taken
        QMetaObject::invokeMethod(this, &TMainFrm::TerminationRequested, Qt::QueuedConnection);
    }
    QMetaObject::invokeMethod(
        this, [this] { emit startedUp(); }, Qt::QueuedConnection);
}

void TMainFrm::delay2Tick()
{
    if (IsConfiguring > 0 || IsUpdating)
        return;
    Delay2Tmr.stop();
    Go(ctOpen);
}

bool TMainFrm::CanExit(bool /*IsShutdown*/)
{
    bool ok = true;
    if (IsUpdating) {
        ShutdownBlock::Hold(ShutdownBlock::RunReason);
        ok = false;
    } else if (IsConfiguring > 0) {
        ShutdownBlock::Hold(ShutdownBlock::ConfigurationReason);
        ok = false;
    } else {
        ShutdownBlock::Hold(ShutdownBlock::SaveReason);
        ok = HandleDirty();
        // A save dialog in between may have let the reason go; a refused close keeps it.
        if (!ok)
            ShutdownBlock::Hold(ShutdownBlock::SaveReason);
    }
    if (ok)
        ShutdownBlock::Hold(QString());
    return ok;
}

void TMainFrm::closeEvent(QCloseEvent* event)
{
    m_closing = true;
    const bool canExit = CanExit(false);
    m_closing = false;
    if (!canExit) {
        event->ignore();
        return;
    }
    delete MailCommWnd;
    event->accept();
    setTrayIconVisible(false);
    int exitCode = 0;
    if (m_armedRunCancelled) {
        // Asked to end before its run began: for whoever started it, the run was cancelled.
        ReportInMuteMode(QStringLiteral("The run of %1 was cancelled: the program was asked to end before it began")
                             .arg(Parameters.FileName));
        exitCode = ExitCodeOf(rtCancel);
    }
    emit closed(exitCode);
}

void TMainFrm::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (quickKey(event))
        return;
    if (key == Qt::Key_L) {
        if (ViewItm->isVisible() && ViewItm->isEnabled())
            ViewItmClick();
        return;
    }
    if (key == Qt::Key_S) {
        if (SaveItm->isVisible() && SaveItm->isEnabled())
            (void)SaveItmClick();
        return;
    }
    if (key == Qt::Key_Escape) {
        if (IsUpdating)
            fStop = true;
        return;
    }
    QWidget::keyPressEvent(event);
}

int TMainFrm::ExitCodeOf(cResultType result)
{
    switch (result) {
    case rtOK:
        return 0;
    case rtCancel:
        return 1;
    case rtError:
        return 2;
    }
    return 2;
}

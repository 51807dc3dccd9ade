#pragma once

#include "foundation/UserInterface.h"

#include <QElapsedTimer>

#include <functional>

// The user-interface seam of the real program: message boxes through MyMessageDlg with ShowHelp
// as help routine, the count-down error box, the beep, the clipboard and the event pump. The
// main window and the copy window hand in their parts (cancel hint, tray item, progress timer,
// run-event windows) as handlers when they are created. Registers itself while it lives.
class WidgetUserInterface final : public UserInterface
{
public:
    struct Handlers
    {
        std::function<void(bool visible)> cancelHint;
        std::function<bool()> cancelHintVisible;
        std::function<void(bool enabled)> trayCancel;
        std::function<void(bool blocked)> copyTimerBlocked;
        std::function<bool(RunEvent which, bool centered, const QString& fileName, QString& error)> showRunEvent;
        std::function<void(RunEvent which)> closeRunEvent;
        // The count-down error box; without a handler a plain message box that closes itself.
        std::function<void(const QString& caption, const QStringList& lines)> timedError;
        // The main window's detail label (Info2Lbl).
        std::function<void(const QString& text)> detailLabel;
        // The main window's step label (Info1Lbl).
        std::function<void(const QString& text)> stepLabel;
        std::function<QString()> stepLabelText;
        // The main window's save offer (HandleDirty); without a handler nothing is asked.
        std::function<bool()> handleDirty;
        // The preview of a run; without a handler the run goes on as if it were confirmed.
        std::function<bool()> showPreview;
        // The run-time windows of the engine (check dialogs, interruption dialog, login prompt,
        // copy window); without a handler the seam's default answers.
        std::function<bool(CheckRequest& request)> checkDialog;
        std::function<qint32(const PairTexts& pair, cWorkMode mode, const QString& hint)> interruption;
        std::function<bool(const QString& remote, QString& userName, QString& password)> loginPrompt;
        std::function<void(cWorkMode mode, bool visible)> openCopyWindow;
        std::function<void(const PairTexts& pair)> setCopyWindowPair;
        std::function<void()> enableCopyInterruption;
        std::function<void(const QString& text)> setCopyWindowNote;
        std::function<QString()> copyWindowRate;
        std::function<void()> closeCopyWindow;
    };

    WidgetUserInterface();
    ~WidgetUserInterface() override;
    WidgetUserInterface(const WidgetUserInterface&) = delete;
    WidgetUserInterface& operator=(const WidgetUserInterface&) = delete;

    Handlers& handlers() { return m_handlers; }

    Button messageBox(const MessageRequest& request) override;
    void timedError(const QString& caption, const QStringList& lines) override;
    void processEvents() override;
    QSize primaryScreenSize() const override;
    void setCancelHintVisible(bool visible) override;
    bool cancelHintVisible() const override;
    void setTrayCancelEnabled(bool enabled) override;
    void setCopyTimerBlocked(bool blocked) override;
    void beep() override;
    bool showRunEvent(RunEvent which, bool centered, const QString& fileName, QString& error) override;
    void closeRunEvent(RunEvent which) override;
    void setClipboardText(const QString& text) override;
    void setDetailLabel(const QString& text) override;
    void setStepLabel(const QString& text) override;
    QString stepLabel() const override;
    bool handleDirty() override;
    bool showPreview() override;
    bool shiftHeld() const override;
    bool ctrlHeld() const override;
    bool checkDialog(CheckRequest& request) override;
    qint32 interruption(const PairTexts& pair, cWorkMode mode, const QString& hint) override;
    bool loginPrompt(const QString& remote, QString& userName, QString& password) override;
    void openCopyWindow(cWorkMode mode, bool visible) override;
    void setCopyWindowPair(const PairTexts& pair) override;
    void enableCopyInterruption() override;
    void setCopyWindowNote(const QString& text) override;
    QString copyWindowRate() const override;
    void closeCopyWindow() override;

    // How long the count-down error box stays.
    static constexpr int TimedErrorMs = 30000;

private:
    Handlers m_handlers;
    QElapsedTimer m_sincePump;
};

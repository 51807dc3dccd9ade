#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

// The user-interface seam: everything that code without windows asks of the user goes through
// this one interface. The GUI registers its implementation at start-up; tests register a
// scripted one. Until then a default answers every question with its default button and
// writes the request to stderr.
class UserInterface
{
public:
    enum class MessageKind
    {
        Warning,
        Error,
        Information,
        Confirmation,
        Custom
    };

    // The buttons of a message box, as a set; also the answer (the one button pressed).
    enum Button : unsigned
    {
        NoButton = 0,
        Yes = 0x1,
        No = 0x2,
        Ok = 0x4,
        Cancel = 0x8,
        Abort = 0x10,
        Retry = 0x20,
        Ignore = 0x40,
        All = 0x80,
        NoToAll = 0x100,
        YesToAll = 0x200,
        Help = 0x400,
        Close = 0x800,
    };

    // The run-event windows: shown when a run starts and when it has finished.
    enum class RunEvent
    {
        Started,
        Finished
    };

    struct MessageRequest
    {
        QString caption;
        QString text; // "\r" breaks a line
        MessageKind kind = MessageKind::Information;
        unsigned buttons = Ok;           // a set of Button values
        Button defaultButton = NoButton; // NoButton: the first of Yes, Ok, Retry, ... in the set
        QString helpTopic;
        QString key; // the message key of a keyed problem, empty otherwise
    };

    virtual ~UserInterface() = default;

    // Shows a modal message box and returns the button pressed (Help never ends the box).
    virtual Button messageBox(const MessageRequest& request) = 0;
    // The error box that counts down and closes itself: a caption and its lines.
    virtual void timedError(const QString& caption, const QStringList& lines) = 0;
    // Lets pending user-interface events run.
    virtual void processEvents() {}
    // The primary screen's size in pixels (default window positions are centred on it).
    virtual QSize primaryScreenSize() const { return QSize(1024, 768); }

    // While a run shows a modal window, the main window hides its cancel hint (Info3Lbl).
    virtual void setCancelHintVisible(bool /*visible*/) {}
    // While a problem box is open, the tray's Cancel item is disabled and the copy window's
    // progress timer does nothing.
    virtual void setTrayCancelEnabled(bool /*enabled*/) {}
    virtual void setCopyTimerBlocked(bool /*blocked*/) {}
    // The desktop's simple beep.
    virtual void beep() {}
    // Shows a run-event window without waiting, replacing one of the same kind. Returns false
    // when it could not be shown; `error` then says why.
    virtual bool showRunEvent(RunEvent /*which*/, bool /*centered*/, const QString& /*fileName*/, QString& /*error*/)
    {
        return true;
    }
    // Closes the run-event window of that kind when one is open.
    virtual void closeRunEvent(RunEvent /*which*/) {}
    // Puts a text into the clipboard.
    virtual void setClipboardText(const QString& /*text*/) {}
    // The main window's detail label during a run (Info2Lbl), shortened to fit by the window;
    // an empty text clears it.
    virtual void setDetailLabel(const QString& /*text*/) {}
    // Whether Shift is held down at this moment.
    virtual bool shiftHeld() const { return false; }

    static UserInterface& instance();
    // Registers an implementation (not owned); nullptr restores the default.
    static void setInstance(UserInterface* ui);

    // The button a box answers with when nobody is asked.
    static Button defaultAnswer(const MessageRequest& request);
};

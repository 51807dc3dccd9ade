#pragma once

#include "foundation/MessageValues.h"

#include <QSize>
#include <QString>
#include <QStringList>

// The mode of the copy window and of the interruption dialog: copying or verifying.
enum cWorkMode : qint32
{
    wmCopy = 0,
    wmVerify = 1
};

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
    // Lets the current implementation's pending events run, at most every 30 ms unless
    // `force`: long loops (the scan, the copy, the snapshot) call this after every item.
    static void pumpEvents(bool force = false);
    // A run's question in a keyed problem box (ShowProblem), asked while the cancel hint is
    // hidden, as for every modal window of a run. Returns the answer.
    static qint32 askProblem(const QString& key, const cValues& values = {}, quint32 code = 0);
    // The primary screen's size in pixels (default window positions are centred on it).
    virtual QSize primaryScreenSize() const { return QSize(1024, 768); }

    // While a run shows a modal window, the main window hides its cancel hint (Info3Lbl).
    virtual void setCancelHintVisible(bool /*visible*/) {}
    // Whether the cancel hint is visible now (the login prompt restores what it found).
    virtual bool cancelHintVisible() const { return false; }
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
    // The main window's step label during a run (Info1Lbl): what the run is doing now; an
    // empty text clears it.
    virtual void setStepLabel(const QString& /*text*/) {}
    // The step label's text now (a window that covers it puts it back afterwards).
    virtual QString stepLabel() const { return {}; }
    // Whether Shift is held down at this moment.
    virtual bool shiftHeld() const { return false; }
    // Whether Ctrl is held down at this moment.
    virtual bool ctrlHeld() const { return false; }

    // The run-time windows of a run. The defaults, for a program without windows, answer as an
    // unattended run would: the check dialogs go on unchanged, an interruption moves to the next
    // file, the login prompt is cancelled, and there is no copy window.

    // The three check dialogs after the scan; one build, told apart by kind.
    enum class CheckKind
    {
        PathTooLong,
        DoubleModifications,
        SizeDifferences
    };
    struct CheckRequest
    {
        CheckKind kind = CheckKind::PathTooLong;
        QString info;      // the information text above the list
        QStringList files; // one line per affected file
        bool showPreview = false;
        bool filter = false;
        qint32 defaultAction = -1; // 0 to 4; -1 for the path-too-long dialog, which has none
    };
    // Shows a check dialog modally. True for OK, the request then holding the user's choices;
    // false for Cancel (the request is left as it was).
    virtual bool checkDialog(CheckRequest& /*request*/) { return true; }

    // The preview of a run, shown modally over `Candidates` and `Folders`, which it may edit in
    // place. True for OK (the run goes on with the pairs as they now stand), false for Cancel.
    virtual bool showPreview() { return true; }
    // After a preview that may have changed the profile, when the program or the system ends
    // after the run or a batch runs: offers to save the changed profile (the main window's
    // HandleDirty). True when it was saved or is not to be saved, false for Cancel.
    virtual bool handleDirty() { return true; }

    // The texts of a file pair in the copy window and the interruption dialog.
    struct PairTexts
    {
        QString fromDir, fromFile, fromSize, fromDate, fromTime;
        QString toDir, toFile, toSize, toDate, toTime;
    };
    // The interruption dialog after a copy or verification failed; `hint` is the error text.
    // Returns 11 retry, 12 next file, 13 next folder, 14 end, 15 delete or 16 quit.
    virtual qint32 interruption(const PairTexts& /*pair*/, cWorkMode /*mode*/, const QString& /*hint*/) { return 12; }
    // The login prompt for the share `remote`, the two edits filled with `userName` and
    // `password`. True for OK, the two texts then holding what the user typed (unresolved).
    virtual bool loginPrompt(const QString& /*remote*/, QString& /*userName*/, QString& /*password*/) { return false; }

    // The copy window of the copy and verification steps: opened (and shown when `visible`),
    // given the texts of each pair, its Interruption button enabled and focused at each pair,
    // a red note ("Verifying error", empty to clear), the rate text read at the end, closed.
    // Its progress timer is blocked with setCopyTimerBlocked.
    virtual void openCopyWindow(cWorkMode /*mode*/, bool /*visible*/) {}
    virtual void setCopyWindowPair(const PairTexts& /*pair*/) {}
    virtual void enableCopyInterruption() {}
    virtual void setCopyWindowNote(const QString& /*text*/) {}
    virtual QString copyWindowRate() const { return QString(); }
    virtual void closeCopyWindow() {}

    static UserInterface& instance();
    // Registers an implementation (not owned); nullptr restores the default.
    static void setInstance(UserInterface* ui);

    // The button a box answers with when nobody is asked.
    static Button defaultAnswer(const MessageRequest& request);
};

#pragma once

#include "foundation/UserInterface.h"

#include <QList>
#include <QQueue>

#include <functional>
#include <utility>

// The user-interface seam for tests: answers from a queue (the default button when the queue is
// empty) and records every request. Registers itself while it lives.
class ScriptedUi : public UserInterface
{
public:
    struct Request
    {
        QString kind; // "message" or "timed"
        QString caption;
        QString text; // the message text, or the timed box's lines joined by "\n"
        unsigned buttons = 0;
        QString helpTopic;
        QString key;
    };

    ScriptedUi();
    ~ScriptedUi() override;

    void answer(Button button) { m_answers.enqueue(button); }

    Button messageBox(const MessageRequest& request) override;
    void timedError(const QString& caption, const QStringList& lines) override;

    QSize primaryScreenSize() const override { return m_screen; }
    void setPrimaryScreenSize(QSize size) { m_screen = size; }

    // The seam's other calls, recorded in order as short texts: "hint 0", "hint 1", "tray 0",
    // "tray 1", "timer 1", "timer 0", "beep", "show Started centered <file>", "close Finished",
    // "clipboard <text>".
    void setCancelHintVisible(bool visible) override;
    bool cancelHintVisible() const override { return m_hintVisible; }
    void setTrayCancelEnabled(bool enabled) override;
    void setCopyTimerBlocked(bool blocked) override;
    void beep() override;
    bool showRunEvent(RunEvent which, bool centered, const QString& fileName, QString& error) override;
    void closeRunEvent(RunEvent which) override;
    void setClipboardText(const QString& text) override;
    // The step label holds its text; every text it was given is kept in order in stepLabels().
    // An action given with atStep runs when the label is given its text.
    void setStepLabel(const QString& text) override
    {
        m_stepLabel = text;
        m_stepLabels.append(text);
        for (qsizetype i = 0; i < m_stepActions.size(); ++i) {
            if (m_stepActions.at(i).first == text) {
                const std::function<void()> action = m_stepActions.takeAt(i).second;
                action();
                break;
            }
        }
    }
    // Runs `action` once, when the step label is next given the text `label`: a change of the
    // trees between two steps of a run (before the snapshot is written, say).
    void atStep(const QString& label, std::function<void()> action)
    {
        m_stepActions.append({label, std::move(action)});
    }
    QString stepLabel() const override { return m_stepLabel; }
    const QStringList& stepLabels() const { return m_stepLabels; }
    const QStringList& events() const { return m_events; }
    // The next run-event windows fail to show with this reason (empty: they show).
    void failRunEvents(const QString& reason) { m_runEventFailure = reason; }

    // The run-time windows. A check dialog answers OK (or Cancel) after the edit given with it
    // has changed the request; without a scripted answer it is OK unchanged. The interruption
    // dialog answers from its own queue (12 when empty); the login prompt from its queue
    // (Cancel when empty). Each is recorded with what it was shown: events "check <kind>",
    // "interruption <mode> <hint>", "login <remote>", and the copy window's "copy open <mode>
    // <visible>", "copy pair <from file>", "copy enable", "copy note <text>", "copy close".
    void answerCheck(bool ok, std::function<void(CheckRequest&)> edit = {})
    {
        m_checkAnswers.enqueue({ok, std::move(edit)});
    }
    void answerInterruption(qint32 result) { m_interruptionAnswers.enqueue(result); }
    void answerLogin(bool ok, const QString& userName = QString(), const QString& password = QString())
    {
        m_loginAnswers.enqueue({ok, userName, password});
    }
    void setCopyRate(const QString& rate) { m_copyRate = rate; }
    // The preview answers OK (or Cancel) after `edit` has run (it may change `Candidates`), OK
    // without a scripted answer; the save offer after it answers from its own queue (true when
    // empty). Recorded as the events "preview" and "dirty".
    void answerPreview(bool ok, std::function<void()> edit = {}) { m_previewAnswers.enqueue({ok, std::move(edit)}); }
    void answerDirty(bool ok) { m_dirtyAnswers.enqueue(ok); }
    // Hands the save offer to a real handler (the main window's HandleDirty) instead.
    void setDirtyHandler(std::function<bool()> handler) { m_dirtyHandler = std::move(handler); }

    bool checkDialog(CheckRequest& request) override;
    qint32 interruption(const PairTexts& pair, cWorkMode mode, const QString& hint) override;
    bool loginPrompt(const QString& remote, QString& userName, QString& password) override;
    bool showPreview() override;
    bool handleDirty() override;
    void openCopyWindow(cWorkMode mode, bool visible) override;
    void setCopyWindowPair(const PairTexts& pair) override;
    void enableCopyInterruption() override;
    void setCopyWindowNote(const QString& text) override;
    QString copyWindowRate() const override { return m_copyRate; }
    void closeCopyWindow() override;
    // What the check dialogs, interruption dialogs and login prompts were shown, in order.
    const QList<CheckRequest>& checkRequests() const { return m_checkRequests; }
    const QList<PairTexts>& interruptionRequests() const { return m_interruptionRequests; }
    // The texts the login prompt was opened with: remote, user name, password.
    const QList<QStringList>& loginRequests() const { return m_loginRequests; }

    // The keyboard state that shiftHeld and ctrlHeld report.
    bool shiftHeld() const override { return m_shift; }
    bool ctrlHeld() const override { return m_ctrl; }
    void setShiftHeld(bool held) { m_shift = held; }
    void setCtrlHeld(bool held) { m_ctrl = held; }

    const QList<Request>& requests() const { return m_requests; }
    void clear()
    {
        m_requests.clear();
        m_events.clear();
        m_checkRequests.clear();
        m_interruptionRequests.clear();
        m_loginRequests.clear();
    }

private:
    QQueue<Button> m_answers;
    std::function<bool()> m_dirtyHandler;
    QList<Request> m_requests;
    QStringList m_events;
    QString m_runEventFailure;
    QSize m_screen{1024, 768};
    struct CheckAnswer
    {
        bool ok;
        std::function<void(CheckRequest&)> edit;
    };
    struct LoginAnswer
    {
        bool ok;
        QString userName, password;
    };
    QQueue<CheckAnswer> m_checkAnswers;
    QQueue<qint32> m_interruptionAnswers;
    struct PreviewAnswer
    {
        bool ok;
        std::function<void()> edit;
    };
    QQueue<PreviewAnswer> m_previewAnswers;
    QQueue<bool> m_dirtyAnswers;
    QQueue<LoginAnswer> m_loginAnswers;
    QList<CheckRequest> m_checkRequests;
    QList<PairTexts> m_interruptionRequests;
    QList<QStringList> m_loginRequests;
    QString m_copyRate;
    QString m_stepLabel;
    QStringList m_stepLabels;
    QList<std::pair<QString, std::function<void()>>> m_stepActions;
    bool m_hintVisible = false;
    bool m_shift = false;
    bool m_ctrl = false;
};

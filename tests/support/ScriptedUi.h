#pragma once

#include "foundation/UserInterface.h"

#include <QList>
#include <QQueue>

// The user-interface seam for tests: answers from a queue (the default button when the queue is
// empty) and records every request. Registers itself while it lives.
class ScriptedUi final : public UserInterface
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
    void setTrayCancelEnabled(bool enabled) override;
    void setCopyTimerBlocked(bool blocked) override;
    void beep() override;
    bool showRunEvent(RunEvent which, bool centered, const QString& fileName, QString& error) override;
    void closeRunEvent(RunEvent which) override;
    void setClipboardText(const QString& text) override;
    const QStringList& events() const { return m_events; }
    // The next run-event windows fail to show with this reason (empty: they show).
    void failRunEvents(const QString& reason) { m_runEventFailure = reason; }

    const QList<Request>& requests() const { return m_requests; }
    void clear()
    {
        m_requests.clear();
        m_events.clear();
    }

private:
    QQueue<Button> m_answers;
    QList<Request> m_requests;
    QStringList m_events;
    QString m_runEventFailure;
    QSize m_screen{1024, 768};
};

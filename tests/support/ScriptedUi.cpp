#include "support/ScriptedUi.h"

ScriptedUi::ScriptedUi()
{
    UserInterface::setInstance(this);
}

ScriptedUi::~ScriptedUi()
{
    if (&UserInterface::instance() == this)
        UserInterface::setInstance(nullptr);
}

UserInterface::Button ScriptedUi::messageBox(const MessageRequest& request)
{
    m_requests.append(Request{QStringLiteral("message"), request.caption, request.text, request.buttons,
                              request.helpTopic, request.key});
    return m_answers.isEmpty() ? defaultAnswer(request) : m_answers.dequeue();
}

void ScriptedUi::timedError(const QString& caption, const QStringList& lines)
{
    m_requests.append(Request{QStringLiteral("timed"), caption, lines.join(u'\n'), Ok, {}, {}});
}

void ScriptedUi::setCancelHintVisible(bool visible)
{
    m_events.append(QStringLiteral("hint %1").arg(visible ? 1 : 0));
}

void ScriptedUi::setTrayCancelEnabled(bool enabled)
{
    m_events.append(QStringLiteral("tray %1").arg(enabled ? 1 : 0));
}

void ScriptedUi::setCopyTimerBlocked(bool blocked)
{
    m_events.append(QStringLiteral("timer %1").arg(blocked ? 1 : 0));
}

void ScriptedUi::beep()
{
    m_events.append(QStringLiteral("beep"));
}

namespace {
QString runEventName(UserInterface::RunEvent which)
{
    return which == UserInterface::RunEvent::Started ? QStringLiteral("Started") : QStringLiteral("Finished");
}
} // namespace

bool ScriptedUi::showRunEvent(RunEvent which, bool centered, const QString& fileName, QString& error)
{
    m_events.append(
        QStringLiteral("show %1 %2 %3")
            .arg(runEventName(which), centered ? QStringLiteral("centered") : QStringLiteral("placed"), fileName));
    if (m_runEventFailure.isEmpty())
        return true;
    error = m_runEventFailure;
    return false;
}

void ScriptedUi::closeRunEvent(RunEvent which)
{
    m_events.append(QStringLiteral("close %1").arg(runEventName(which)));
}

void ScriptedUi::setClipboardText(const QString& text)
{
    m_events.append(QStringLiteral("clipboard %1").arg(text));
}

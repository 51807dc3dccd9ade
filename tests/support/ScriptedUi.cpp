/*
 * Implements the user-interface seam for tests. Each call is recorded, as a short text in m_events
 * or in a typed request list, and each call that needs an answer takes it from its own queue,
 * falling back to a fixed default when that queue is empty. The constructor registers the object
 * as the global instance; the destructor unregisters it only while it is still the one registered,
 * so a ScriptedUi made later that replaced it stays in place. clear() empties the records but
 * leaves the queued answers.
 */
#include "support/ScriptedUi.h"

ScriptedUi::ScriptedUi()
{
    UserInterface::setInstance(this);
}

ScriptedUi::~ScriptedUi()
{
    // Another ScriptedUi registered since then is left alone.
    if (&UserInterface::instance() == this)
        UserInterface::setInstance(nullptr);
}

UserInterface::Button ScriptedUi::messageBox(const MessageRequest& request)
{
    m_requests.append(Request{QStringLiteral("message"), request.caption, request.text, request.buttons,
                              request.helpTopic, request.key});
    // An empty queue falls back to the base class's defaultAnswer for this request.
    return m_answers.isEmpty() ? defaultAnswer(request) : m_answers.dequeue();
}

void ScriptedUi::timedError(const QString& caption, const QStringList& lines)
{
    // A timed box answers nothing; it is recorded with Ok as its buttons and no help topic or key.
    m_requests.append(Request{QStringLiteral("timed"), caption, lines.join(u'\n'), Ok, {}, {}});
}

void ScriptedUi::setCancelHintVisible(bool visible)
{
    m_hintVisible = visible;
    // The flag is kept for cancelHintVisible() as well as recorded, e.g. "hint 1".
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
    // A reason set by failRunEvents fails every later call until it is set back to empty.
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

namespace {
QString checkName(UserInterface::CheckKind kind)
{
    switch (kind) {
    case UserInterface::CheckKind::PathTooLong:
        return QStringLiteral("PathTooLong");
    case UserInterface::CheckKind::DoubleModifications:
        return QStringLiteral("DoubleModifications");
    case UserInterface::CheckKind::SizeDifferences:
        return QStringLiteral("SizeDifferences");
    }
    // A value outside the three kinds gives an empty name, recorded as "check ".
    return QString();
}
} // namespace

bool ScriptedUi::checkDialog(CheckRequest& request)
{
    // The request is copied before any edit, so checkRequests() holds what the dialog was shown.
    m_checkRequests.append(request);
    m_events.append(QStringLiteral("check %1").arg(checkName(request.kind)));
    if (m_checkAnswers.isEmpty())
        return true;
    const CheckAnswer answer = m_checkAnswers.dequeue();
    // The edit runs only on an OK answer; a Cancel answer leaves the request as it came.
    if (answer.ok && answer.edit)
        answer.edit(request);
    return answer.ok;
}

qint32 ScriptedUi::interruption(const PairTexts& pair, cWorkMode mode, const QString& hint)
{
    m_interruptionRequests.append(pair);
    m_events.append(QStringLiteral("interruption %1 %2").arg(mode).arg(hint));
    // Without a scripted answer the result is 12.
    return m_interruptionAnswers.isEmpty() ? 12 : m_interruptionAnswers.dequeue();
}

bool ScriptedUi::loginPrompt(const QString& remote, QString& userName, QString& password)
{
    // The user name and password are recorded as they came in, before any answer replaces them.
    m_loginRequests.append({remote, userName, password});
    m_events.append(QStringLiteral("login %1").arg(remote));
    if (m_loginAnswers.isEmpty())
        return false;
    const LoginAnswer answer = m_loginAnswers.dequeue();
    // On Cancel the caller's user name and password are left untouched.
    if (answer.ok) {
        userName = answer.userName;
        password = answer.password;
    }
    return answer.ok;
}

bool ScriptedUi::showPreview()
{
    m_events.append(QStringLiteral("preview"));
    if (m_previewAnswers.isEmpty())
        return true;
    const PreviewAnswer answer = m_previewAnswers.dequeue();
    // Unlike a check dialog, the edit runs whether the answer is OK or Cancel.
    if (answer.edit)
        answer.edit();
    return answer.ok;
}

bool ScriptedUi::handleDirty()
{
    m_events.append(QStringLiteral("dirty"));
    // A handler takes precedence; queued dirty answers are not consumed while one is set.
    if (m_dirtyHandler)
        return m_dirtyHandler();
    return m_dirtyAnswers.isEmpty() ? true : m_dirtyAnswers.dequeue();
}

void ScriptedUi::openCopyWindow(cWorkMode mode, bool visible)
{
    m_events.append(QStringLiteral("copy open %1 %2").arg(mode).arg(visible ? 1 : 0));
}

void ScriptedUi::setCopyWindowPair(const PairTexts& pair)
{
    // Only the source file of the pair is recorded.
    m_events.append(QStringLiteral("copy pair %1").arg(pair.fromFile));
}

void ScriptedUi::enableCopyInterruption()
{
    m_events.append(QStringLiteral("copy enable"));
}

void ScriptedUi::setCopyWindowNote(const QString& text)
{
    m_events.append(QStringLiteral("copy note %1").arg(text));
}

void ScriptedUi::closeCopyWindow()
{
    m_events.append(QStringLiteral("copy close"));
}

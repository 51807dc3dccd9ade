/*
 * A test double for the process launcher that starts nothing: each call is appended to `calls`,
 * and its result comes from the answers queued by `script`, first queued first; once the queue is
 * empty, `defaultResult` and `defaultExitCode` answer.
 */
#include "platform/FakeProcessLauncher.h"

FakeProcessLauncher::~FakeProcessLauncher()
{
    // Clears the global instance only while it still points here, so a fake installed later is
    // never taken out.
    if (&ProcessLauncher::instance() == this)
        ProcessLauncher::setInstance(nullptr);
}

void FakeProcessLauncher::script(quint32 result, int exitCode)
{
    m_script.append({result, exitCode});
}

FakeProcessLauncher::Answer FakeProcessLauncher::next()
{
    // Example: after script(5) and script(0, 3), the first call answers 5, the second 0 with exit
    // code 3, and every later one the defaults.
    return m_script.isEmpty() ? Answer{defaultResult, defaultExitCode} : m_script.takeFirst();
}

quint32 FakeProcessLauncher::start(const QString& program, const QStringList& arguments, const QString& workingDir)
{
    calls.append({Kind::Start, program, arguments, workingDir, 0});
    return next().result;
}

quint32 FakeProcessLauncher::run(const QString& program, const QStringList& arguments, const QString& workingDir,
                                 int timeoutMs, int& exitCode)
{
    calls.append({Kind::Run, program, arguments, workingDir, timeoutMs});
    const Answer answer = next();
    // An exit code is reported only for a zero result; any other result gives -1, whatever exit
    // code was scripted.
    exitCode = answer.result == 0 ? answer.exitCode : -1;
    return answer.result;
}

quint32 FakeProcessLauncher::openDocument(const QString& pathOrUrl)
{
    calls.append({Kind::Open, pathOrUrl, {}, {}, 0});
    return next().result;
}

quint32 FakeProcessLauncher::converse(const QString& program, const QStringList& arguments, int timeoutMs,
                                      int& exitCode, const Responder& respond)
{
    Call call{Kind::Converse, program, arguments, {}, timeoutMs, {}, false};
    // The responder sees every chunk before the scripted answer is taken; a missing reply stops
    // the loop, and empty replies are not recorded.
    for (const QByteArray& chunk : std::as_const(converseOutput)) {
        const std::optional<QByteArray> reply = respond(chunk);
        if (!reply) {
            call.inputClosed = true;
            break;
        }
        if (!reply->isEmpty())
            call.input.append(*reply);
    }
    calls.append(call);
    const Answer answer = next();
    exitCode = answer.result == 0 ? answer.exitCode : -1;
    return answer.result;
}

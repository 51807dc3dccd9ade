#pragma once

#include "platform/ProcessLauncher.h"

#include <QList>

// A launcher for tests: starts nothing, records every call and answers with scripted results
// (in the order given, then `defaultResult`). Put in place with ProcessLauncher::setInstance
// for the life of a test; the destructor takes it out again if it is still in place.
class FakeProcessLauncher final : public ProcessLauncher
{
public:
    enum class Kind
    {
        Start,
        Run,
        Open,
        Converse
    };
    struct Call
    {
        Kind kind = Kind::Start;
        QString program; // the program as given, or the document for Open
        QStringList arguments;
        QString workingDir;
        int timeoutMs = 0;
        // Converse: what was written to the program's standard input, answer by answer, and
        // whether its standard input was closed.
        QList<QByteArray> input{};
        bool inputClosed = false;
    };

    FakeProcessLauncher() = default;
    ~FakeProcessLauncher() override;
    FakeProcessLauncher(const FakeProcessLauncher&) = delete;
    FakeProcessLauncher& operator=(const FakeProcessLauncher&) = delete;

    // The next call answers `result`; a `run` call also gives `exitCode`.
    void script(quint32 result, int exitCode = 0);

    quint32 start(const QString& program, const QStringList& arguments, const QString& workingDir) override;
    quint32 run(const QString& program, const QStringList& arguments, const QString& workingDir, int timeoutMs,
                int& exitCode) override;
    quint32 openDocument(const QString& pathOrUrl) override;
    // Hands the chunks of `converseOutput` to the responder one by one (stopping once it closes
    // the input), recording its answers, then answers from the script.
    quint32 converse(const QString& program, const QStringList& arguments, int timeoutMs, int& exitCode,
                     const Responder& respond) override;

    QList<Call> calls;
    quint32 defaultResult = 0;
    int defaultExitCode = 0;
    // What the next conversing program writes, chunk by chunk.
    QList<QByteArray> converseOutput;

private:
    struct Answer
    {
        quint32 result;
        int exitCode;
    };
    Answer next();
    QList<Answer> m_script;
};

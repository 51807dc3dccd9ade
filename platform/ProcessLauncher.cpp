/*
 * Turns a program given as a host path, a Windows path or a bare name into an executable host
 * path, then starts it detached, runs it and waits with a timeout, or answers its output through a
 * responder on its standard input. Documents and URLs go to xdg-open, whose exit status is turned
 * into a Windows code. `instance()` returns the launcher set through `setInstance`, or else a
 * static HostProcessLauncher. Static helpers split a command template, fill its %1 to %9
 * placeholders and separate "program?parameters" before a launch.
 */
#include "platform/ProcessLauncher.h"

#include "platform/DriveTable.h"
#include "platform/WinError.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <atomic>
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// How long an opened document's `xdg-open` is waited for. Most desktops hand the document over
// and return at once with a meaningful status; without a desktop it may run the viewer itself
// and stay, which then counts as accepted.
constexpr int OpenWaitMs = 3000;

std::atomic<ProcessLauncher*> current{nullptr};

// Tells a missing file in an existing folder from a missing folder: "/tmp/x.txt" with /tmp present
// gives FileNotFound (2), while "/none/x.txt" gives PathNotFound (3).
quint32 missingCode(const QString& path)
{
    struct stat st;
    const QByteArray parent = QFile::encodeName(QFileInfo(path).absolutePath());
    return ::stat(parent.constData(), &st) == 0 && S_ISDIR(st.st_mode) ? WinError::FileNotFound
                                                                       : WinError::PathNotFound;
}

// An empty folder passes, and the child keeps this process's current folder. Anything that is not
// an existing directory gives Directory (267).
quint32 checkWorkingDir(const QString& workingDir)
{
    if (workingDir.isEmpty())
        return WinError::Success;
    struct stat st;
    const QByteArray dir = QFile::encodeName(workingDir);
    return ::stat(dir.constData(), &st) == 0 && S_ISDIR(st.st_mode) ? WinError::Success : WinError::Directory;
}

// A process that runs `hostProgram` with an argument list (never through a shell) and reads
// nothing from the program's own standard input.
void configure(QProcess& process, const QString& hostProgram, const QStringList& arguments, const QString& workingDir)
{
    process.setProgram(hostProgram);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingDir);
    process.setStandardInputFile(QProcess::nullDevice());
}

bool isUrl(const QString& text)
{
    // A scheme of two characters or more, so that "C:\x" is never taken for one.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 2 || !text.at(0).isLetter() || text.at(0).unicode() > 127)
        return false;
    for (qsizetype i = 1; i < colon; ++i) {
        const QChar c = text.at(i);
        if (c.unicode() > 127 ||
            !(c.isLetterOrNumber() || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('.')))
            return false;
    }
    return true;
}

class HostProcessLauncher final : public ProcessLauncher
{
public:
    quint32 start(const QString& program, const QStringList& arguments, const QString& workingDir) override
    {
        QString hostProgram;
        if (const quint32 code = prepare(program, workingDir, hostProgram))
            return code;
        QProcess process;
        configure(process, hostProgram, arguments, workingDir);
        // The program has already been found and found executable by `prepare`, so a failed start
        // is reported as a bad format.
        return process.startDetached() ? WinError::Success : BadFormat;
    }

    quint32 run(const QString& program, const QStringList& arguments, const QString& workingDir, int timeoutMs,
                int& exitCode) override
    {
        // Set first, so every early return leaves -1 in `exitCode`.
        exitCode = -1;
        QString hostProgram;
        if (const quint32 code = prepare(program, workingDir, hostProgram))
            return code;
        QProcess process;
        configure(process, hostProgram, arguments, workingDir);
        // The child writes straight to this process's output and error, so nothing builds up in
        // QProcess buffers while waiting.
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start();
        if (!process.waitForStarted(-1))
            return BadFormat;
        if (!process.waitForFinished(timeoutMs)) {
            // Killed, then waited for without limit, so the child has ended before `process` is
            // destroyed.
            process.kill();
            process.waitForFinished(-1);
            return WinError::SemTimeout;
        }
        if (process.exitStatus() != QProcess::NormalExit)
            return WinError::GenFailure;
        exitCode = process.exitCode();
        return WinError::Success;
    }

    quint32 converse(const QString& program, const QStringList& arguments, int timeoutMs, int& exitCode,
                     const Responder& respond) override
    {
        exitCode = -1;
        QString hostProgram;
        // An empty folder always passes the check. `configure` is skipped so that standard input
        // stays a pipe for replies.
        if (const quint32 code = prepare(program, QString(), hostProgram))
            return code;
        QProcess process;
        process.setProgram(hostProgram);
        process.setArguments(arguments);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start();
        if (!process.waitForStarted(-1))
            return BadFormat;
        QElapsedTimer clock;
        clock.start();
        bool inputOpen = true;
        while (process.state() != QProcess::NotRunning) {
            // Output is polled in slices of up to 100 ms so the deadline is checked even while the
            // program is silent. With `timeoutMs` at 250, the slices are 100, 100 and 50, and the
            // next pass kills it.
            int slice = 100;
            if (timeoutMs >= 0) {
                const qint64 left = timeoutMs - clock.elapsed();
                if (left <= 0) {
                    process.kill();
                    process.waitForFinished(-1);
                    return WinError::SemTimeout;
                }
                slice = static_cast<int>(qMin<qint64>(left, slice));
            }
            // No output in this slice: loop back to check whether the program is still running and
            // how much time is left.
            if (!process.waitForReadyRead(slice))
                continue;
            const QByteArray output = process.readAll();
            // Once input is closed, output is still read so the child never blocks on a full pipe,
            // but `respond` is no longer asked.
            if (!inputOpen)
                continue;
            std::optional<QByteArray> reply = respond(output);
            if (!reply) {
                process.closeWriteChannel();
                inputOpen = false;
            } else if (!reply->isEmpty()) {
                process.write(*reply);
                // The reply is written out in full before its local copy is overwritten with
                // zeros, so the copy does not keep a password.
                process.waitForBytesWritten(-1);
                reply->fill('\0');
            }
        }
        // Output written just before exit gets one last call to `respond`. Its answer is dropped,
        // because the program has ended.
        const QByteArray rest = process.readAll();
        if (!rest.isEmpty() && inputOpen)
            (void)respond(rest);
        // Killed or crashed programs give GenFailure and leave `exitCode` at -1.
        if (process.exitStatus() != QProcess::NormalExit)
            return WinError::GenFailure;
        exitCode = process.exitCode();
        return WinError::Success;
    }

    quint32 openDocument(const QString& pathOrUrl) override
    {
        if (pathOrUrl.isEmpty())
            return WinError::FileNotFound;
        QString target = pathOrUrl;
        // A URL goes to the opener unchanged and is not checked on disk.
        if (!isUrl(pathOrUrl)) {
            // Absolute, so that the one argument can never be read as an option of xdg-open.
            target = QFileInfo(pathOrUrl).absoluteFilePath();
            struct stat st;
            const QByteArray name = QFile::encodeName(target);
            if (::stat(name.constData(), &st) != 0)
                return errno == ENOENT ? missingCode(target) : WinError::fromErrno(errno, WinError::Missing::Path);
        }
        // Looked up on PATH only; an empty result means the opener is not installed.
        const QString opener = findExecutable(QString::fromLatin1(OpenerProgram));
        if (opener.isEmpty())
            return OpenerMissing;
        // On the heap, because a viewer that xdg-open runs itself may outlive this call.
        auto* process = new QProcess;
        process->setProgram(opener);
        process->setArguments({target});
        process->setStandardInputFile(QProcess::nullDevice());
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start();
        if (!process->waitForStarted(-1)) {
            delete process;
            return NoAssociation;
        }
        if (!process->waitForFinished(OpenWaitMs)) {
            // Still running: it runs the viewer itself. Left to end on its own; never killed.
            QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
            return WinError::Success;
        }
        const bool normal = process->exitStatus() == QProcess::NormalExit;
        const int status = process->exitCode();
        delete process;
        // An opener that crashed or was killed counts as having found no program for the document.
        if (!normal)
            return NoAssociation;
        // xdg-open: 0 done, 1 bad arguments, 2 file missing, 3 no tool found, 4 the action failed.
        switch (status) {
        case 0:
            return WinError::Success;
        case 1:
            return WinError::InvalidParameter;
        case 2:
            return WinError::FileNotFound;
        // Status 3 (no tool) and 4 (action failed), and any other status, all mean no program took
        // the document.
        default:
            return NoAssociation;
        }
    }

private:
    // The program is resolved before the folder is checked, so a missing program is reported even
    // when the folder is missing too.
    static quint32 prepare(const QString& program, const QString& workingDir, QString& hostProgram)
    {
        if (const quint32 code = resolveProgram(program, hostProgram))
            return code;
        return checkWorkingDir(workingDir);
    }
};

// Trims blanks, then removes one surrounding pair of quotes: ` "C:\a b.exe" ` gives `C:\a b.exe`.
// A lone `"` is left as it is.
QString stripQuotes(const QString& text)
{
    const QString t = text.trimmed();
    if (t.size() >= 2 && t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"')))
        return t.mid(1, t.size() - 2);
    return t;
}

bool isWindowsPath(const QString& text)
{
    // A Windows path is an ASCII drive letter followed by a colon ("D:x"), or a UNC path that
    // begins with two backslashes.
    return (text.size() >= 2 && text.at(1) == QLatin1Char(':') && text.at(0).unicode() < 128 &&
            text.at(0).isLetter()) ||
           text.startsWith(QLatin1String("\\\\"));
}

} // namespace

// Fails for any launcher that does not override it, and leaves `exitCode` at -1 as the real one
// does on failure.
quint32 ProcessLauncher::converse(const QString& /*program*/, const QStringList& /*arguments*/, int /*timeoutMs*/,
                                  int& exitCode, const Responder& /*respond*/)
{
    exitCode = -1;
    return WinError::InvalidFunction;
}

ProcessLauncher& ProcessLauncher::host()
{
    // Built on first use and kept for the life of the process.
    static HostProcessLauncher launcher;
    return launcher;
}

ProcessLauncher& ProcessLauncher::instance()
{
    ProcessLauncher* launcher = current.load(std::memory_order_acquire);
    return launcher ? *launcher : host();
}

void ProcessLauncher::setInstance(ProcessLauncher* launcher)
{
    current.store(launcher, std::memory_order_release);
}

// `run "a b" "" c` gives run, a b and c. The quoted blank stays inside its argument, and the empty
// quotes only mark an argument that is never added.
QStringList ProcessLauncher::splitCommandTemplate(const QString& commandTemplate)
{
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    for (const QChar c : commandTemplate) {
        // A quote toggles grouping and opens an argument even when no text follows.
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            inArgument = true;
        } else if (!quoted && c.unicode() <= 32) {
            if (inArgument && !current.isEmpty())
                arguments << current;
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    // A pair of quotes with nothing between them stands for no argument, as on the command line.
    if (inArgument && !current.isEmpty())
        arguments << current;
    return arguments;
}

// Arguments -o, %1.txt and %2 with the one value "-x" give -o and ./-x.txt. %2 has no value,
// leaves an empty argument, and is dropped.
QStringList ProcessLauncher::fillCommandTemplate(const QStringList& arguments, const QStringList& values)
{
    QStringList filled;
    filled.reserve(arguments.size());
    for (const QString& argument : arguments) {
        QString out;
        for (qsizetype i = 0; i < argument.size(); ++i) {
            const QChar c = argument.at(i);
            if (c == QLatin1Char('%') && i + 1 < argument.size() && argument.at(i + 1) >= QLatin1Char('1') &&
                argument.at(i + 1) <= QLatin1Char('9')) {
                // The digit after "%" picks the value: '1' gives index 0 and '9' gives 8. "%0" and
                // "%a" are copied as they are, and "%10" reads as %1 followed by "0".
                const qsizetype index = argument.at(i + 1).unicode() - '1';
                QString value = index < values.size() ? values.at(index) : QString();
                // Only a value at the very start of an argument can be taken for an option, so
                // "x%1" is left alone.
                if (i == 0 && value.startsWith(QLatin1Char('-')))
                    value.prepend(QLatin1String("./"));
                out += value;
                // Skips the digit that was just used.
                ++i;
            } else {
                out += c;
            }
        }
        if (!out.isEmpty())
            filled << out;
    }
    return filled;
}

void ProcessLauncher::splitProgramAndParameters(const QString& text, QString& program, QString& parameters)
{
    // Only the first "?" splits, so "p?a?b" gives program "p" and parameters "a?b".
    const qsizetype mark = text.indexOf(QLatin1Char('?'));
    program = mark < 0 ? text : text.left(mark);
    parameters = mark < 0 ? QString() : text.mid(mark + 1);
}

QString ProcessLauncher::findExecutable(const QString& name)
{
    // A name with a slash is a path, not a PATH lookup, so it gives an empty result here.
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return QString();
    return QStandardPaths::findExecutable(name);
}

quint32 ProcessLauncher::resolveProgram(const QString& program, QString& hostProgram)
{
    const QString name = stripQuotes(program);
    if (name.isEmpty())
        return WinError::FileNotFound;
    QString path;
    if (isWindowsPath(name)) {
        // A drive that the table does not know is reported as a missing path.
        if (const quint32 code = DriveTable::instance().toHost(name, path))
            return code == WinError::InvalidDrive ? WinError::PathNotFound : code;
    } else if (name.contains(QLatin1Char('/'))) {
        // A relative path that contains a slash is made absolute against the current folder.
        path = QFileInfo(name).absoluteFilePath();
    } else {
        path = findExecutable(name);
        if (path.isEmpty())
            return WinError::FileNotFound;
    }
    struct stat st;
    const QByteArray file = QFile::encodeName(path);
    if (::stat(file.constData(), &st) != 0)
        return errno == ENOENT ? missingCode(path) : WinError::fromErrno(errno, WinError::Missing::Path);
    // `stat` follows links, so a link to a program is accepted. Folders and files without execute
    // permission for this user give AccessDenied.
    if (S_ISDIR(st.st_mode) || ::access(file.constData(), X_OK) != 0)
        return WinError::AccessDenied;
    hostProgram = path;
    return WinError::Success;
}

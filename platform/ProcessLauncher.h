#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Starts programs and opens documents for the program, in place of the Windows shell's "open".
// Nothing ever goes through a shell: a program gets an argument list, and a path is put into
// an argument as it is, so blanks, quotes, ";" or "$(...)" in a path stay literal text of that
// one argument. The instance in use is global; tests put a FakeProcessLauncher in place so
// that no real program starts. All calls return 0 or a Windows result code.
class ProcessLauncher
{
public:
    // The shell's answer for a document without an associated program.
    static constexpr quint32 NoAssociation = 31;
    // The answer for a file that exists and may be run but is no program the system can start.
    static constexpr quint32 BadFormat = 11;
    // The program's own answer when the desktop's opener itself (`OpenerProgram`) is missing.
    static constexpr quint32 OpenerMissing = 12301;
    // The program through which documents and folders open with the desktop's association.
    static constexpr const char* OpenerProgram = "xdg-open";

    virtual ~ProcessLauncher() = default;

    // The launcher in use: the one given to `setInstance`, else the host's.
    static ProcessLauncher& instance();
    // Not owned; nullptr puts the host's launcher back.
    static void setInstance(ProcessLauncher* launcher);
    // The real launcher, whatever `instance` is.
    static ProcessLauncher& host();

    // Starts `program` (a host path, a Windows path through the drive table, or a name looked
    // up on PATH; see `resolveProgram`) with `arguments` and does not wait for it. An empty
    // `workingDir` keeps the program's current folder; a missing one gives Directory (267).
    [[nodiscard]] virtual quint32 start(const QString& program, const QStringList& arguments,
                                        const QString& workingDir = QString()) = 0;
    // Starts like `start` and waits up to `timeoutMs` (-1: for ever) for the end; `exitCode`
    // receives the exit status. A program still running then is killed and SemTimeout (121)
    // returned; one that crashed gives GenFailure (31) with `exitCode` -1.
    [[nodiscard]] virtual quint32 run(const QString& program, const QStringList& arguments, const QString& workingDir,
                                      int timeoutMs, int& exitCode) = 0;
    // What a program that asks questions is told next: bytes for its standard input (empty:
    // nothing yet), or std::nullopt to close its standard input.
    using Responder = std::function<std::optional<QByteArray>(const QByteArray& output)>;
    // Starts `program` like `run`, its standard output and error read together, and answers it:
    // each time it has written something, `respond` gets the new bytes and returns what to write
    // to its standard input. Secrets (a password) go this way, never into the argument list.
    // Waits up to `timeoutMs` in all (-1: for ever); results as for `run`. The base class runs
    // nothing and answers InvalidFunction (1).
    [[nodiscard]] virtual quint32 converse(const QString& program, const QStringList& arguments, int timeoutMs,
                                           int& exitCode, const Responder& respond);
    // Opens a document, a folder or a URL with the desktop's associated program (`xdg-open`).
    // A path is a host path; a missing one gives FileNotFound (2) or PathNotFound (3), a
    // document that no program takes gives NoAssociation (31); without the opener itself the
    // answer is OpenerMissing.
    [[nodiscard]] virtual quint32 openDocument(const QString& pathOrUrl) = 0;

    // Splits a command template into arguments: blanks and control characters separate,
    // double quotes group and are removed, a backslash is an ordinary character. Split the
    // template before any "%1" is filled, never after.
    static QStringList splitCommandTemplate(const QString& commandTemplate);
    // Puts `values` into the arguments of a split template: "%1" stands for values[0], "%2" for
    // values[1] and so on up to "%9"; a number without a value stands for the empty text. Each
    // value goes in as it is and is never looked at again. An argument that was a placeholder
    // alone and whose value is empty is left out (like "%2" removed from a command line). A
    // value that begins an argument and begins with "-" gets "./" in front, so that a file name
    // is never read as an option.
    static QStringList fillCommandTemplate(const QStringList& arguments, const QStringList& values);
    // Splits "program?parameters" at its first "?"; without one the whole text is the program.
    // Done on the text before its variables are resolved, so a "?" that a variable brings in
    // stays part of its value.
    static void splitProgramAndParameters(const QString& text, QString& program, QString& parameters);

    // The full host path of an executable named `name` on PATH, empty when there is none.
    static QString findExecutable(const QString& name);
    // The host path of a program given as a host path, a Windows path or a bare name (one pair
    // of surrounding double quotes is removed first). FileNotFound (2) or PathNotFound (3) when
    // it does not exist, AccessDenied (5) when it is a folder or not executable.
    [[nodiscard]] static quint32 resolveProgram(const QString& program, QString& hostProgram);
};

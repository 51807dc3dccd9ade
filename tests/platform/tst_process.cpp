/*
 * Checks ProcessLauncher in two ways. First its static helpers: splitting a command template into
 * arguments, filling the %1 and %2 placeholders, and splitting program from parameters at a
 * question mark. Then the launcher itself. FakeProcessLauncher is set as the instance to record
 * calls and answer them from a script. The host launcher then starts real programs directly and
 * maps each failure to a WinError code. cleanup resets the instance so a fake set in one test
 * never serves the next.
 */
#include "platform/FakeProcessLauncher.h"
#include "platform/ProcessLauncher.h"
#include "platform/WinError.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

namespace {

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    // Fails if the file cannot be opened or if fewer bytes than given are written.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

// A path that a shell would take apart in every possible way.
QString nastyPath()
{
    // Holds quotes, a semicolon, command substitution, backticks, a pipe, an ampersand, a redirect
    // and placeholder-like %2 and %1. Any shell or second filling pass would change it, so it must
    // arrive unchanged.
    return QStringLiteral("/tmp/My Files/a\"b\" ; rm -rf ~ $(reboot) `id` | x & y > z '%2' %1");
}

} // namespace

class TestProcess : public QObject
{
    Q_OBJECT

private slots:
    // Passing nullptr goes back to the host launcher.
    void cleanup() { ProcessLauncher::setInstance(nullptr); }

    // --- command templates ---

    void splitTemplate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("blanks and tabs separate") << "a  b\tc " << QStringList{"a", "b", "c"};
        QTest::newRow("quotes group and are removed")
            << "\"/opt/My Tools/meld\" --diff" << QStringList{"/opt/My Tools/meld", "--diff"};
        // Quotes in the middle of an argument group text but do not start a new argument.
        QTest::newRow("quotes inside an argument") << "/e,\"%1\"" << QStringList{"/e,%1"};
        QTest::newRow("%1 inside quotes with blanks") << "\"left %1 right\" %2" << QStringList{"left %1 right", "%2"};
        // A pair of quotes with nothing between them yields no argument at all.
        QTest::newRow("empty quotes give no argument") << "\"\" a \"\"" << QStringList{"a"};
        QTest::newRow("unclosed quote runs to the end") << "a \"b  c" << QStringList{"a", "b  c"};
        // A backslash does not escape the quote after it, so that quote opens a group that runs to
        // the closing quote.
        QTest::newRow("backslash is an ordinary character")
            << "C:\\dir\\ a\\\"b c\"" << QStringList{"C:\\dir\\", "a\\b c"};
        QTest::newRow("empty template") << "" << QStringList{};
        QTest::newRow("blanks only") << "   " << QStringList{};
    }
    void splitTemplate()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QCOMPARE(ProcessLauncher::splitCommandTemplate(text), expected);
    }

    void fillTemplate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("path with blanks stays one argument")
            << "\"%1\"" << QStringList{"/home/ann/My Files"} << QStringList{"/home/ann/My Files"};
        QTest::newRow("path with quotes, ; and $(...) stays literal")
            << "--open %1" << QStringList{nastyPath()} << QStringList{"--open", nastyPath()};
        // Filled values are not scanned again, so the %2 inside the first value stays literal.
        QTest::newRow("a value is never filled again")
            << "%1 %2" << QStringList{"/a%2b", "/c"} << QStringList{"/a%2b", "/c"};
        // A placeholder with no value is dropped as an argument rather than passed as an empty
        // one.
        QTest::newRow("missing %2 is removed") << "/e, %1 %2" << QStringList{"/x"} << QStringList{"/e,", "/x"};
        // The same happens when the value is given but empty.
        QTest::newRow("empty %2 is removed") << "%1 \"%2\"" << QStringList{"/x", ""} << QStringList{"/x"};
        QTest::newRow("both placeholders in one argument")
            << "--pair=%1:%2" << QStringList{"/a", "/b c"} << QStringList{"--pair=/a:/b c"};
        // A value that would stand alone as an argument starting with a dash gets ./ in front so
        // the program cannot take it as an option. Inside --file= it stays as given.
        QTest::newRow("value that looks like an option")
            << "%1 --file=%1" << QStringList{"-rf"} << QStringList{"./-rf", "--file=-rf"};
        // Only %1 and %2 are placeholders; other percent text is kept.
        QTest::newRow("percent without a number stays")
            << "100% %0 %x" << QStringList{"/a"} << QStringList{"100%", "%0", "%x"};
    }
    void fillTemplate()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, values);
        QFETCH(QStringList, expected);
        // The template is split first and filled afterwards, so a value's blanks never split it
        // into more arguments.
        QCOMPARE(ProcessLauncher::fillCommandTemplate(ProcessLauncher::splitCommandTemplate(text), values), expected);
    }

    void programAndParameters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("parameters");
        // Text in percent signs is not expanded here; everything before the first question mark is
        // the program.
        QTest::newRow("program and parameters") << "%WIN_DRIVE%\\notepad.exe?%LOGFILE% /x"
                                                << "%WIN_DRIVE%\\notepad.exe"
                                                << "%LOGFILE% /x";
        QTest::newRow("no question mark") << "backup-tool --all"
                                          << "backup-tool --all"
                                          << "";
        // Only the first question mark splits; later ones stay in the parameters.
        QTest::newRow("the first question mark splits") << "a?b?c"
                                                        << "a"
                                                        << "b?c";
        QTest::newRow("parameters only") << "?x"
                                         << ""
                                         << "x";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }
    void programAndParameters()
    {
        QFETCH(QString, text);
        QFETCH(QString, program);
        QFETCH(QString, parameters);
        QString gotProgram, gotParameters;
        ProcessLauncher::splitProgramAndParameters(text, gotProgram, gotParameters);
        QCOMPARE(gotProgram, program);
        QCOMPARE(gotParameters, parameters);
    }

    // --- the launcher in use ---

    void fakeRecordsAndAnswersAsScripted()
    {
        // With no instance set, instance() returns the host launcher.
        QCOMPARE(&ProcessLauncher::instance(), &ProcessLauncher::host());
        {
            FakeProcessLauncher fake;
            ProcessLauncher::setInstance(&fake);
            QCOMPARE(&ProcessLauncher::instance(), static_cast<ProcessLauncher*>(&fake));
            // Scripted results are used in call order: the first call gets FileNotFound, the
            // second succeeds with exit code 7.
            fake.script(WinError::FileNotFound);
            fake.script(0, 7);
            // Once the script runs out, every call gets defaultResult.
            fake.defaultResult = WinError::AccessDenied;

            ProcessLauncher& launcher = ProcessLauncher::instance();
            QCOMPARE(launcher.start(QStringLiteral("meld"), {QStringLiteral("/a"), QStringLiteral("/b c")},
                                    QStringLiteral("/w")),
                     WinError::FileNotFound);
            int exitCode = 99;
            QCOMPARE(launcher.run(QStringLiteral("/bin/tool"), {}, QString(), 500, exitCode), 0u);
            QCOMPARE(exitCode, 7);
            QCOMPARE(launcher.openDocument(QStringLiteral("/home/ann/log.txt")), WinError::AccessDenied);
            // A timeout of -1 is passed through as given.
            QCOMPARE(launcher.run(QStringLiteral("x"), {}, QString(), -1, exitCode), WinError::AccessDenied);
            // A failed run sets the exit code to -1.
            QCOMPARE(exitCode, -1);

            // Every kind of call is recorded, openDocument included, in order.
            QCOMPARE(fake.calls.size(), 4);
            QCOMPARE(fake.calls[0].kind, FakeProcessLauncher::Kind::Start);
            QCOMPARE(fake.calls[0].program, QStringLiteral("meld"));
            QCOMPARE(fake.calls[0].arguments, (QStringList{QStringLiteral("/a"), QStringLiteral("/b c")}));
            QCOMPARE(fake.calls[0].workingDir, QStringLiteral("/w"));
            QCOMPARE(fake.calls[1].kind, FakeProcessLauncher::Kind::Run);
            QCOMPARE(fake.calls[1].timeoutMs, 500);
            QCOMPARE(fake.calls[2].kind, FakeProcessLauncher::Kind::Open);
            // openDocument records the document path in the program field.
            QCOMPARE(fake.calls[2].program, QStringLiteral("/home/ann/log.txt"));
        }
        // A fake that goes away takes itself out.
        QCOMPARE(&ProcessLauncher::instance(), &ProcessLauncher::host());
    }

    // --- real programs (started directly, never through a shell) ---

    void realStartAndRun()
    {
        ProcessLauncher& host = ProcessLauncher::host();
        QCOMPARE(host.start(QStringLiteral("/bin/true"), {}), 0u);
        int exitCode = -5;
        // run waits up to the timeout in milliseconds and returns the program's exit code through
        // the last argument.
        QCOMPARE(host.run(QStringLiteral("/bin/true"), {}, QString(), 30000, exitCode), 0u);
        QCOMPARE(exitCode, 0);
        // A bare name is looked up on PATH.
        QCOMPARE(host.run(QStringLiteral("false"), {}, QString(), 30000, exitCode), 0u); // found on PATH
        QCOMPARE(exitCode, 1);
        // Quotes around the program name are removed.
        QCOMPARE(host.run(QStringLiteral("\"/bin/true\""), {}, QString(), 30000, exitCode), 0u);
        // A path in the form TestEnvironment::win gives is converted back to the host path.
        QCOMPARE(host.run(TestEnvironment::win(QStringLiteral("/bin/true")), {}, QString(), 30000, exitCode), 0u);
        QCOMPARE(exitCode, 0);
    }

    void argumentsArriveLiterally()
    {
        // test(1) compares its arguments: equal only when each arrived as one literal argument.
        const QStringList args = ProcessLauncher::fillCommandTemplate(
            ProcessLauncher::splitCommandTemplate(QStringLiteral("\"%1\" = %2")), {nastyPath(), nastyPath()});
        QCOMPARE(args.size(), 3);
        int exitCode = -5;
        QCOMPARE(ProcessLauncher::host().run(QStringLiteral("test"), args, QString(), 30000, exitCode), 0u);
        // Exit code 0 means test saw two equal strings, each passed as one literal argument.
        QCOMPARE(exitCode, 0);
        // The strings differ by one trailing character, so exit code 1 shows the comparison really
        // took place.
        QCOMPARE(ProcessLauncher::host().run(QStringLiteral("test"),
                                             {nastyPath(), QStringLiteral("="), nastyPath() + QLatin1Char('x')},
                                             QString(), 30000, exitCode),
                 0u);
        QCOMPARE(exitCode, 1);
    }

    void workingFolderIsUsed()
    {
        // The blank in the folder name checks that the working folder is not split.
        const QString folder = TestEnvironment::home() + QStringLiteral("/work dir");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeFile(folder + QStringLiteral("/marker"), "m"));
        int exitCode = -5;
        // The relative path marker only resolves if the program runs inside that folder.
        QCOMPARE(ProcessLauncher::host().run(QStringLiteral("test"), {QStringLiteral("-e"), QStringLiteral("marker")},
                                             folder, 30000, exitCode),
                 0u);
        QCOMPARE(exitCode, 0);
    }

    void runThatOverstaysIsStopped()
    {
        QElapsedTimer timer;
        timer.start();
        int exitCode = 0;
        // The program is asked to sleep 30 seconds under a 200 millisecond timeout.
        QCOMPARE(ProcessLauncher::host().run(QStringLiteral("sleep"), {QStringLiteral("30")}, QString(), 200, exitCode),
                 WinError::SemTimeout);
        QCOMPARE(exitCode, -1);
        // Finishing well before 30 seconds shows the program was stopped, not waited for.
        QVERIFY(timer.elapsed() < 20000);
    }

    void startFailures_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("workingDir");
        QTest::addColumn<uint>("code");
        const QString home = TestEnvironment::home();
        QTest::newRow("unknown name") << "no-such-program-dorvan"
                                      << "" << uint(WinError::FileNotFound);
        QTest::newRow("missing file") << home + "/missing"
                                      << "" << uint(WinError::FileNotFound);
        QTest::newRow("missing folder") << home + "/no/such/tool"
                                        << "" << uint(WinError::PathNotFound);
        // A folder cannot be started and gives AccessDenied.
        QTest::newRow("a folder") << home << "" << uint(WinError::AccessDenied);
        // plain.txt begins like a script but is written without the execute bit, so it gives
        // AccessDenied.
        QTest::newRow("not executable") << home + "/plain.txt"
                                        << "" << uint(WinError::AccessDenied);
        // garbage has the execute bit but holds no valid program, so the launcher returns its own
        // BadFormat code.
        QTest::newRow("executable but no program") << home + "/garbage"
                                                   << "" << uint(ProcessLauncher::BadFormat);
        QTest::newRow("empty") << ""
                               << "" << uint(WinError::FileNotFound);
        // A working folder that does not exist gives Directory, even though the program itself
        // exists.
        QTest::newRow("missing working folder") << "/bin/true" << home + "/gone" << uint(WinError::Directory);
        QTest::newRow("unmapped drive") << "Q:\\bin\\true"
                                        << "" << uint(WinError::PathNotFound);
    }
    void startFailures()
    {
        QFETCH(QString, program);
        QFETCH(QString, workingDir);
        QFETCH(uint, code);
        const QString home = TestEnvironment::home();
        // The helper files are written for every row so the rows do not depend on each other.
        QVERIFY(writeFile(home + QStringLiteral("/plain.txt"), "#!/bin/true\n"));
        QVERIFY(writeFile(home + QStringLiteral("/garbage"), QByteArray("\x01\x02 no program", 13)));
        // Only the owner may read and execute garbage.
        QVERIFY(QFile::setPermissions(home + QStringLiteral("/garbage"), QFile::ReadOwner | QFile::ExeOwner));
        QCOMPARE(ProcessLauncher::host().start(program, {}, workingDir), code);
        int exitCode = 0;
        // start and run must report the same code, and a failed run sets the exit code to -1.
        QCOMPARE(ProcessLauncher::host().run(program, {}, workingDir, 30000, exitCode), code);
        QCOMPARE(exitCode, -1);
    }

    void missingDocumentIsReportedWithoutStartingAnything()
    {
        const QString home = TestEnvironment::home();
        // The document's existence is checked before anything is started, with a missing file and
        // a missing folder giving different codes.
        QCOMPARE(ProcessLauncher::host().openDocument(home + QStringLiteral("/missing.pdf")), WinError::FileNotFound);
        QCOMPARE(ProcessLauncher::host().openDocument(home + QStringLiteral("/no/such/x.pdf")), WinError::PathNotFound);
        // An empty path counts as a missing file.
        QCOMPARE(ProcessLauncher::host().openDocument(QString()), WinError::FileNotFound);
    }
};

DORVAN_TEST_MAIN(TestProcess)
#include "tst_process.moc"

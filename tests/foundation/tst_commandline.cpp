/*
 * Runs the command-line helpers over parameter lists installed with
 * ProgramInfo::setParametersOverride before each call. HasSwitchParameter looks for a switch.
 * HasFileNameParameter picks the first acceptable file among the parameters and gives it in
 * Windows form. NamedFileParameter gives the file asked for even when that file fails the check.
 * initTestCase sets an environment variable and a program path that some rows rely on, and
 * cleanupTestCase removes both overrides when the tests are done.
 */
#include "foundation/CommandLine.h"

#include "platform/ProgramInfo.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    // The variable holds the switch in capitals, so the "through a variable" row passes only if
    // %NAME% is expanded and the result is then matched without regard to case.
    void initTestCase()
    {
        ::setenv("DORVAN_TEST_SWITCH", "/Mute", 1);
        // Puts the program in the prog folder under the test's home, which is where the "bare name
        // from the program folder" row expects a bare file name to be placed.
        ProgramInfo::setExecutablePathOverride(TestEnvironment::home() + QStringLiteral("/prog/dorvan7"));
    }
    void cleanupTestCase()
    {
        ProgramInfo::clearParametersOverride();
        ProgramInfo::setExecutablePathOverride(QString());
    }

    void switches_data()
    {
        QTest::addColumn<QStringList>("parameters");
        QTest::addColumn<QString>("lookedFor");
        QTest::addColumn<bool>("found");
        QTest::newRow("none") << QStringList() << "/mute" << false;
        QTest::newRow("lower case") << QStringList{"/mute"} << "/mute" << true;
        QTest::newRow("capitals") << QStringList{"/MUTE"} << "/mute" << true;
        QTest::newRow("mixed case among others") << QStringList{"C:\\a.dvp", "/Backup"} << "/backup" << true;
        // A switch must match a whole parameter: "/mutex" does not count as "/mute". The trailing
        // blank in the last row stops a match too, so parameters are not trimmed.
        QTest::newRow("trailing character") << QStringList{"/mutex"} << "/mute" << false;
        QTest::newRow("through a variable") << QStringList{"%DORVAN_TEST_SWITCH%"} << "/mute" << true;
        QTest::newRow("other switch") << QStringList{"/ini1"} << "/ini2" << false;
        QTest::newRow("quoted blank kept") << QStringList{"/mute "} << "/mute" << false;
    }
    void switches()
    {
        QFETCH(QStringList, parameters);
        QFETCH(QString, lookedFor);
        QFETCH(bool, found);
        ProgramInfo::setParametersOverride(parameters);
        QCOMPARE(HasSwitchParameter(lookedFor), found);
    }

    void fileParameter_data()
    {
        const QString home = TestEnvironment::home();
        // Creates profiles/Existing as an empty file, closed when f goes out of scope, so the host
        // path without an extension names a real file.
        QDir(home).mkpath(QStringLiteral("profiles"));
        QFile f(home + QStringLiteral("/profiles/Existing"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The program folder in Windows form with a closing backslash; a bare name such as
        // Daily.dvp is appended to it.
        const QString prog = TestEnvironment::win(home + QStringLiteral("/prog")) + u'\\';

        QTest::addColumn<QStringList>("parameters");
        QTest::addColumn<QString>("file");
        QTest::newRow("none") << QStringList() << QString();
        QTest::newRow("switches only") << QStringList{"/mute", "/sync"} << QString();
        QTest::newRow("Windows path") << QStringList{"/mute", "D:\\Jobs\\Nightly Run.dvp"}
                                      << "D:\\Jobs\\Nightly Run.dvp";
        QTest::newRow("bare name from the program folder") << QStringList{"Daily.dvp"} << prog + "Daily.dvp";
        QTest::newRow("host path") << QStringList{home + "/profiles/New.dvb", "/restore"}
                                   << TestEnvironment::win(home + "/profiles/New.dvb");
        QTest::newRow("existing host file without extension")
            << QStringList{home + "/profiles/Existing"} << TestEnvironment::win(home + "/profiles/Existing");
        QTest::newRow("unknown switch is no file") << QStringList{"/nosuchswitch"} << QString();
        // A name with a character that fails the path check is passed over and the next parameter
        // is taken, while two valid names give the first.
        QTest::newRow("invalid first, valid later")
            << QStringList{"C:\\bad|name.dvp", "C:\\good.dvp"} << "C:\\good.dvp";
        QTest::newRow("first valid wins") << QStringList{"C:\\one.dvp", "C:\\two.dvp"} << "C:\\one.dvp";
        QTest::newRow("case kept") << QStringList{"c:\\MiXed.DVP"} << "c:\\MiXed.DVP";
        // Relative host paths are taken from the current folder (the test's home).
        QTest::newRow("relative host path")
            << QStringList{"/mute", "./job.dvp"} << TestEnvironment::win(home + "/job.dvp");
        QTest::newRow("relative host path in a folder")
            << QStringList{"profiles/../profiles/New.dvb"} << TestEnvironment::win(home + "/profiles/New.dvb");
        QTest::newRow("relative host path above")
            << QStringList{"../x/job.dvp"} << TestEnvironment::win(QFileInfo(home).path() + "/x/job.dvp");
    }
    // Relative host paths resolve against the current folder, so it is set to the test's home for
    // the call. It is put back before QCOMPARE, which returns on failure and would otherwise leave
    // the process in home.
    void fileParameter()
    {
        QFETCH(QStringList, parameters);
        QFETCH(QString, file);
        ProgramInfo::setParametersOverride(parameters);
        const QString saved = QDir::currentPath();
        QVERIFY(QDir::setCurrent(TestEnvironment::home()));
        const QString found = HasFileNameParameter();
        QDir::setCurrent(saved);
        QCOMPARE(found, file);
    }

    // The file asked for, even when it fails the path check, so that it is reported instead of
    // another file being opened; unknown switches name nothing.
    void namedFileParameter_data()
    {
        QTest::addColumn<QStringList>("parameters");
        QTest::addColumn<QString>("named");
        QTest::newRow("none") << QStringList{"/mute", "/nosuchswitch"} << QString();
        // HasFileNameParameter skipped this same name in the "invalid first, valid later" row;
        // here it comes back exactly as written.
        QTest::newRow("invalid name") << QStringList{"/mute", "C:\\bad|name.dvp"} << "C:\\bad|name.dvp";
        QTest::newRow("valid") << QStringList{"C:\\a.dvp"} << "C:\\a.dvp";
    }
    void namedFileParameter()
    {
        QFETCH(QStringList, parameters);
        QFETCH(QString, named);
        ProgramInfo::setParametersOverride(parameters);
        QCOMPARE(NamedFileParameter(), named);
    }
};

DORVAN_TEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"

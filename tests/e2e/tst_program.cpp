/*
 * Runs the built executable once for each data row, with and without /mute, on a default profile
 * written into the test's home. The program reports through the file named in
 * DORVAN_TEST_STATUS_FILE: its window title, then its visibility and its icon, one per line. While
 * the program is up, the test reads that file, checks that the settings file exists and counts the
 * temporary folders. It then ends the program with SIGTERM and reads back the sections and keys
 * the program saved.
 */
#include "foundation/Parameters.h"
#include "platform/IniFile.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

// The real program, started offscreen in the test's own home: it creates its settings file,
// opens the profile of its command line, shows its window, and on SIGTERM closes the normal way,
// writes its sections and removes its temporary folder.
class TestProgram : public QObject
{
    Q_OBJECT

    QString hostOf(const char* var) const { return qEnvironmentVariable(var); }

private slots:
    void startAndClose_data()
    {
        QTest::addColumn<bool>("mute");
        QTest::newRow("window") << false;
        // The offscreen desktop has no tray: a mute program shows itself minimised rather than
        // run where nobody could end it.
        QTest::newRow("mute without a tray") << true;
    }
    void startAndClose()
    {
        QFETCH(bool, mute);
        const QString home = TestEnvironment::home();
        const QString profileHost = home + QStringLiteral("/e2e.dvp");
        cParameters p;
        p.InitProfile();
        p.FillDefaultProfile();
        p.SearchDirectories.add(QStringLiteral("\\Data\\*"));
        QVERIFY(p.Write(TestEnvironment::win(profileHost)));

        // Both files are removed before the start, so the settings file found later must be the
        // program's own and a status file from an earlier row cannot satisfy the wait.
        const QString iniHost = hostOf("XDG_DATA_HOME") + QStringLiteral("/Talvek Development/Dorvan7.ini");
        const QString tempParent = hostOf("XDG_RUNTIME_DIR") + QStringLiteral("/DorvanTemp");
        const QString status = home + QStringLiteral("/status.txt");
        QFile::remove(iniHost);
        QFile::remove(status);

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("DORVAN_TEST_STATUS_FILE"), status);
        program.setProcessEnvironment(env);
        // The program's standard error goes on to the test's output, while its standard output
        // stays captured and unread.
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList args{profileHost};
        if (mute)
            args.prepend(QStringLiteral("/mute"));
        program.start(QStringLiteral(DORVAN_EXECUTABLE), args);
        QVERIFY(program.waitForStarted());

        // Polls for up to 20 seconds until the program has written something to the status file.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(status).size() > 0, 20000);
        QFile f(status);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        // The title is the profile's file name followed by the program's name.
        QCOMPARE(lines.value(0), QStringLiteral("e2e.dvp - Dorvan 7"));
        QCOMPARE(lines.value(1), QStringLiteral("visible=1"));
        QCOMPARE(lines.value(2), QStringLiteral("icon=1"));
        QVERIFY(QFile::exists(iniHost));
        const QStringList tempsWhileRunning = QDir(tempParent).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // Exactly one temporary folder exists under the parent while the program runs; after the
        // close the parent must be empty.
        QCOMPARE(tempsWhileRunning.size(), 1);

        // terminate() sends SIGTERM, and a normal exit with code 0 shows the program closed itself
        // rather than being killed by the signal.
        program.terminate();
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);

        const IniFile ini(TestEnvironment::win(iniHost));
        const QStringList sections = ini.readSections();
        for (const char* s :
             {"Program Options", "Old Files", "Top Twelve", "Use", "Main Window", "View Log Window",
              "Express Setup Window", "Preview Window", "Hardcopy Window", "Multi Rename Window", "Key Window",
              "Copy Window", "Run Started Window", "Run Finished Window", "Mail Comm Window"})
            QVERIFY2(sections.contains(QString::fromLatin1(s)), s);
        QCOMPARE(ini.readString(QStringLiteral("Program Options"), QStringLiteral("LastFile"), QString()),
                 TestEnvironment::win(profileHost));
        // The default of -1 tells a missing key apart from the expected zero.
        QCOMPARE(ini.readInteger(QStringLiteral("Use"), QStringLiteral("Runs"), -1), 0);
        QVERIFY(QDir(tempParent).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    }
};

DORVAN_TEST_MAIN(TestProgram)
#include "tst_program.moc"

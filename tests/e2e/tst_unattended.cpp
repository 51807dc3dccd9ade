#include "foundation/Parameters.h"
#include "platform/IniFile.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

// The real program run unattended: "/mute" with a profile (or a batch file) set to run after
// opening and to exit afterwards. Two temporary folders are mapped as drives "S:" and "D:" by the
// Drives.ini in the program's settings folder; the run copies the files, writes its log, counts
// the run and the program ends with the run's result as its exit status.
class TestUnattended : public QObject
{
    Q_OBJECT

    QString m_root;

    QString settingsFolder() const
    {
        return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Talvek Development");
    }
    QString src() const { return m_root + QStringLiteral("/src"); }
    QString dest() const { return m_root + QStringLiteral("/dest"); }
    QString logHost() const { return m_root + QStringLiteral("/run.log"); }

    static void makeFile(const QString& hostPath, const QByteArray& contents)
    {
        QDir().mkpath(QFileInfo(hostPath).path());
        QFile f(hostPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(contents);
    }

    // A backup profile from S:\ to D:\ that leaves nothing for a user to answer.
    void setUpProfile(cParameters& p, const QString& folder)
    {
        p.InitProfile();
        p.FillDefaultProfile();
        p.SrcDrive = QStringLiteral("S:");
        p.SearchDirectories.clear();
        p.SearchDirectories.add(QStringLiteral("\\") + folder + QStringLiteral("\\*"));
        p.DestDrive = QStringLiteral("D:");
        p.DestDirectory = QStringLiteral("\\") + folder + QStringLiteral("\\");
        p.CheckLabel.clear();
        p.ShowPreview = false;
        p.ShowSummary = 2;
        p.Percentage = false;
        p.DoubleModificationsWarn = p.SizeDifferencesWarn = false;
        p.Problem1Message = p.Problem2Message = p.Problem3Message = p.Problem4Message = false;
        p.Event1Message = p.Event2Message = false;
        p.Log.lActive = true;
        p.Log.lFileName = TestEnvironment::win(logHost());
        p.Log.lDaily = p.Log.lLimit = false;
        p.Log.lAppend = true;
    }

    QString readLog() const
    {
        QFile f(logHost());
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        QByteArray bytes = f.readAll();
        if (bytes.startsWith("\xFF\xFE"))
            bytes.remove(0, 2);
        return QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
    }

    int runProgram(const QString& fileHost)
    {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(DORVAN_EXECUTABLE), {QStringLiteral("/mute"), fileHost});
        if (!program.waitForStarted() || !program.waitForFinished(60000)) {
            program.kill();
            program.waitForFinished();
            return -1;
        }
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -2;
    }

    int runsCounted() const
    {
        const IniFile ini(TestEnvironment::win(settingsFolder() + QStringLiteral("/Dorvan7.ini")));
        return ini.readInteger(QStringLiteral("Use"), QStringLiteral("Runs"), -1);
    }

private slots:
    void init()
    {
        m_root = TestEnvironment::home() + QStringLiteral("/unattended");
        QDir(m_root).removeRecursively();
        QDir(settingsFolder()).removeRecursively();
        QVERIFY(QDir().mkpath(src()));
        QVERIFY(QDir().mkpath(dest()));
        QVERIFY(QDir().mkpath(settingsFolder()));
        QFile drives(settingsFolder() + QStringLiteral("/Drives.ini"));
        QVERIFY(drives.open(QIODevice::WriteOnly));
        drives.write(QStringLiteral("S: | %1\nD: | %2\n").arg(src(), dest()).toUtf8());
    }

    void profileRunsAndExits()
    {
        makeFile(src() + QStringLiteral("/one/a.txt"), "alpha");
        makeFile(src() + QStringLiteral("/one/sub/b.txt"), "beta");
        cParameters p;
        setUpProfile(p, QStringLiteral("one"));
        p.AutoRun = true;
        p.AutoExit = true;
        const QString profile = m_root + QStringLiteral("/backup.dvp");
        QVERIFY(p.Write(TestEnvironment::win(profile)));

        QCOMPARE(runProgram(profile), 0);
        QFile a(dest() + QStringLiteral("/one/a.txt"));
        QVERIFY(a.open(QIODevice::ReadOnly));
        QCOMPARE(a.readAll(), QByteArray("alpha"));
        QFile b(dest() + QStringLiteral("/one/sub/b.txt"));
        QVERIFY(b.open(QIODevice::ReadOnly));
        QCOMPARE(b.readAll(), QByteArray("beta"));
        const QString log = readLog();
        QCOMPARE(log.count(QStringLiteral("--- BEGIN --- ")), 1);
        QCOMPARE(log.count(QStringLiteral("--- END ")), 1);
        QVERIFY(!log.contains(QStringLiteral("ERROR")));
        QCOMPARE(runsCounted(), 1);
    }

    // A run with errors ends the program with status 2: the source folder is missing.
    void failedRunExitsWithTwo()
    {
        cParameters p;
        setUpProfile(p, QStringLiteral("one"));
        p.SrcDrive = QStringLiteral("Q:"); // not mapped
        p.AutoRun = true;
        p.AutoExit = true;
        const QString profile = m_root + QStringLiteral("/broken.dvp");
        QVERIFY(p.Write(TestEnvironment::win(profile)));
        QCOMPARE(runProgram(profile), 2);
        QCOMPARE(runsCounted(), 1);
    }

    void batchRunsBothProfiles()
    {
        makeFile(src() + QStringLiteral("/one/a.txt"), "alpha");
        makeFile(src() + QStringLiteral("/two/c.txt"), "gamma");
        const QString folder = TestEnvironment::win(m_root) + QStringLiteral("\\");
        cParameters b;
        b.InitBatch();
        for (const char* name : {"one", "two"}) {
            cParameters p;
            setUpProfile(p, QString::fromLatin1(name));
            QVERIFY(p.Write(folder + QString::fromLatin1(name) + QStringLiteral(".dvp")));
            b.Batch.bDrives.add(folder.left(2));
            b.Batch.bDirectories.add(folder.mid(2));
            b.Batch.bProfiles.add(QString::fromLatin1(name) + QStringLiteral(".dvp"), cmSuccess);
        }
        b.Batch.bAutoRun = true;
        b.Batch.bAutoExit = true;
        const QString batch = m_root + QStringLiteral("/nightly.dvb");
        QVERIFY(b.Write(TestEnvironment::win(batch)));

        QCOMPARE(runProgram(batch), 0);
        QVERIFY(QFile::exists(dest() + QStringLiteral("/one/a.txt")));
        QVERIFY(QFile::exists(dest() + QStringLiteral("/two/c.txt")));
        const QString log = readLog();
        QCOMPARE(log.count(QStringLiteral("--- BEGIN --- ")), 2);
        QCOMPARE(log.count(QStringLiteral("--- END ")), 2);
        QCOMPARE(runsCounted(), 2);
        // The batch's own last successful run is stored.
        const IniFile ini(TestEnvironment::win(settingsFolder() + QStringLiteral("/Dorvan7.ini")));
        QVERIFY(ini.readSections().contains(QStringLiteral("Last Successful Run")));
        QVERIFY(ini.readInteger(QStringLiteral("Last Successful Run"), QStringLiteral("nightly.dvb Hi"), 0) != 0);
    }
};

DORVAN_TEST_MAIN(TestUnattended)
#include "tst_unattended.moc"

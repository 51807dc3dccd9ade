#include "foundation/Parameters.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

// The real program synchronising unattended ("/mute") by the snapshot of its last run, with
// the drives of its Drives.ini changed between two runs.
class TestSyncSnapshot : public QObject
{
    Q_OBJECT

    QString m_root;

    QString settingsFolder() const
    {
        return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Talvek Development");
    }
    QString src() const { return m_root + QStringLiteral("/src"); }
    QString logHost() const { return m_root + QStringLiteral("/run.log"); }

    static void makeFile(const QString& hostPath, const QByteArray& contents)
    {
        QDir().mkpath(QFileInfo(hostPath).path());
        QFile f(hostPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(contents);
        // Written well before the first run, so that no file counts as changed since.
        QVERIFY(f.setFileTime(QDateTime(QDate(2024, 3, 1), QTime(10, 0)), QFileDevice::FileModificationTime));
    }

    static QByteArray contents(const QString& hostPath)
    {
        QFile f(hostPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // A synchronisation of S:\ with D:\ that looks one-sided files up in the snapshot, runs on
    // opening, exits afterwards and asks nobody anything.
    bool writeProfile(const QString& hostPath)
    {
        cParameters p;
        p.InitProfile();
        p.FillDefaultProfile();
        p.SrcDrive = QStringLiteral("S:");
        p.SearchDirectories.clear();
        p.SearchDirectories.add(QStringLiteral("\\*"));
        p.DestDrive = QStringLiteral("D:");
        p.DestDirectory = QStringLiteral("\\");
        p.TouchSrc = p.TouchDest = true;
        p.OrphanModeB = omLookup;
        p.CreateSrcDirs = p.CreateDestDirs = true;
        p.Recycle = false;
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
        p.AutoRun = true;
        p.AutoExit = true;
        return p.Write(TestEnvironment::win(hostPath));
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

    // Runs the program with "/mute" and the file; its exit status, -1 when it did not end
    // within a minute (it is killed then), -2 when it crashed.
    static int runProgram(const QString& file)
    {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(DORVAN_EXECUTABLE), {QStringLiteral("/mute"), file});
        if (!program.waitForStarted())
            return -1;
        if (!program.waitForFinished(60000)) {
            program.kill();
            program.waitForFinished();
            return -1;
        }
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -2;
    }

private slots:
    void init()
    {
        m_root = TestEnvironment::home() + QStringLiteral("/syncsnapshot");
        QDir(m_root).removeRecursively();
        QDir(settingsFolder()).removeRecursively();
        QVERIFY(QDir().mkpath(src()));
        QVERIFY(QDir().mkpath(settingsFolder()));
    }

    // D: names a link that is pointed at another, empty folder between two runs: the drive's
    // root is there, but holds none of the files the snapshot lists for it. The source's files
    // are copied to it again, none is deleted, and the log says why.
    void destinationDriveSuddenlyEmpty()
    {
        const QStringList names = {QStringLiteral("a.txt"),     QStringLiteral("b.txt"),
                                   QStringLiteral("c.txt"),     QStringLiteral("sub/d.txt"),
                                   QStringLiteral("sub/e.txt"), QStringLiteral("sub/deep/f.txt")};
        for (const QString& name : names)
            makeFile(src() + QLatin1Char('/') + name, name.toUtf8());
        const QString first = m_root + QStringLiteral("/disk1");
        const QString second = m_root + QStringLiteral("/disk2");
        const QString link = m_root + QStringLiteral("/drive-d");
        QVERIFY(QDir().mkpath(first));
        QVERIFY(QDir().mkpath(second));
        QVERIFY(QFile::link(first, link));
        QFile drives(settingsFolder() + QStringLiteral("/Drives.ini"));
        QVERIFY(drives.open(QIODevice::WriteOnly));
        drives.write(QStringLiteral("S: | %1\nD: | %2\n").arg(src(), link).toUtf8());
        drives.close();
        const QString profile = m_root + QStringLiteral("/sync.dvp");
        QVERIFY(writeProfile(profile));

        QCOMPARE(runProgram(profile), 0);
        for (const QString& name : names)
            QCOMPARE(contents(first + QLatin1Char('/') + name), name.toUtf8());
        QVERIFY(QFile::exists(profile + QStringLiteral(".lst")));

        QVERIFY(QFile::remove(link));
        QVERIFY(QFile::link(second, link));
        const int status = runProgram(profile);
        for (const QString& name : names) {
            QCOMPARE(contents(src() + QLatin1Char('/') + name), name.toUtf8());
            QCOMPARE(contents(second + QLatin1Char('/') + name), name.toUtf8());
        }
        QCOMPARE(status, 2);
        const QString log = readLog();
        QVERIFY2(!log.contains(QStringLiteral("File deleted:")), qPrintable(log));
        QCOMPARE(log.count(QStringLiteral("ERROR: None of the files that the snapshot lists in \"D:\\\" is there any "
                                          "more (an empty or missing drive or folder), so the snapshot deletes no "
                                          "file in \"S:\\\" in this run")),
                 1);
    }
};

DORVAN_TEST_MAIN(TestSyncSnapshot)
#include "tst_syncsnapshot.moc"

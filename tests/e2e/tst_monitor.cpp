#include "foundation/Parameters.h"

#include "support/QuietRun.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sched.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Waits until `done` holds, for up to a minute.
bool waitUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 60000)
            return false;
        QTest::qWait(20);
    }
    return true;
}

// The watches of the change monitor of the process `pid`: those of its inotify instance that
// holds the most (the program's others watch a few folders of their own), from /proc/PID/fdinfo.
QSet<QString> watchesOf(qint64 pid)
{
    QSet<QString> most;
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString& fd : QDir(fds).entryList(QDir::Files | QDir::System)) {
        char target[64] = {};
        const ssize_t n = ::readlink(QFile::encodeName(fds + u'/' + fd).constData(), target, sizeof target - 1);
        if (n <= 0 || QByteArray(target, n) != "anon_inode:inotify")
            continue;
        QFile info(QStringLiteral("/proc/%1/fdinfo/%2").arg(pid).arg(fd));
        if (!info.open(QIODevice::ReadOnly))
            continue;
        static const QRegularExpression wd(QStringLiteral("^inotify wd:([0-9a-f]+) "));
        QSet<QString> watches;
        for (const QByteArray& line : info.readAll().split('\n')) {
            const QRegularExpressionMatch m = wd.match(QString::fromLatin1(line));
            if (m.hasMatch())
                watches.insert(m.captured(1));
        }
        if (watches.size() > most.size())
            most = watches;
    }
    return most;
}

// Whether the process `pid` is stopped (by SIGSTOP).
bool isStopped(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype paren = line.lastIndexOf(')');
    return paren > 0 && line.mid(paren + 2, 1) == "T";
}

// Writes `text` to the file `path` with system calls only (after fork): whether all of it went.
bool writeAll(const char* path, const std::string& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    return ::close(fd) == 0 && written;
}

void makeEmptyFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    QVERIFY2(fd >= 0, qPrintable(path));
    ::close(fd);
}

} // namespace

// The change monitor of the real program at the system's limits: "/mute" with a profile that
// backs S:\data\* up to D:\data\, runs once on opening and then after each change, without
// ending. "S:" and "D:" are temporary folders mapped by the Drives.ini in the settings folder.
class TestMonitor : public QObject
{
    Q_OBJECT

    QString m_root;
    QString m_errors;

    QString settingsFolder() const
    {
        return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Talvek Development");
    }
    QString data() const { return m_root + QStringLiteral("/src/data"); }
    QString logHost() const { return m_root + QStringLiteral("/run.log"); }
    QString profile() const { return m_root + QStringLiteral("/monitor.dvp"); }

    QString readLog() const { return QuietRun::readLog(logHost()); }
    int endedRuns() const { return readLog().count(QStringLiteral("--- END ")); }
    bool waitForRuns(int count) const
    {
        return waitUntil([&] { return endedRuns() >= count; });
    }
    // What the program wrote on standard error so far.
    const QString& errors(QProcess& program)
    {
        m_errors += QString::fromUtf8(program.readAllStandardError());
        return m_errors;
    }

    // Makes the folders d0 ... d<count - 1> in the watched folder.
    void makeFolders(int count)
    {
        for (int i = 0; i < count; ++i)
            QVERIFY(QDir().mkpath(data() + QStringLiteral("/d%1").arg(i)));
    }

    // Starts the program on the profile, a synchronisation, or a backup when `backUp`.
    void start(QProcess& program, bool backUp = false)
    {
        cParameters p;
        p.InitProfile();
        p.FillDefaultProfile();
        if (backUp)
            p.TouchSrc = false;
        p.SrcDrive = QStringLiteral("S:");
        p.SearchDirectories.clear();
        p.SearchDirectories.add(QStringLiteral("\\data\\*"));
        p.DestDrive = QStringLiteral("D:");
        p.DestDirectory = QStringLiteral("\\data\\");
        QuietRun::setUp(p, logHost());
        p.AutoRun = p.AutoMonitor = true;
        QVERIFY(p.Write(TestEnvironment::win(profile())));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        program.start(QStringLiteral(DORVAN_EXECUTABLE), {QStringLiteral("/mute"), profile()});
        QVERIFY(program.waitForStarted());
    }

    // Makes `program` start in a user namespace of its own (its user mapped to itself) whose
    // inotify limit `limit` ("max_inotify_watches" or "max_inotify_instances") is `value`. Only
    // system calls run in the new process; any failure ends it with status 125.
    static void inOwnNamespace(QProcess& program, const char* limit, int value)
    {
        const std::string uidMap = std::to_string(::getuid()) + ' ' + std::to_string(::getuid()) + " 1\n";
        const std::string gidMap = std::to_string(::getgid()) + ' ' + std::to_string(::getgid()) + " 1\n";
        const std::string file = std::string("/proc/sys/user/") + limit;
        const std::string text = std::to_string(value) + '\n';
        program.setChildProcessModifier([uidMap, gidMap, file, text] {
            if (::unshare(CLONE_NEWUSER) != 0 || !writeAll("/proc/self/setgroups", "deny") ||
                !writeAll("/proc/self/uid_map", uidMap) || !writeAll("/proc/self/gid_map", gidMap) ||
                !writeAll(file.c_str(), text))
                ::_exit(125);
        });
    }

    // Sets the inotify limit `limit` in the user namespace of `program`.
    static bool setLimitOf(const QProcess& program, const char* limit, int value)
    {
        // tee writes the value it reads to the setting, inside the namespace: no shell.
        QProcess writer;
        writer.setStandardOutputFile(QProcess::nullDevice());
        writer.start(QStringLiteral("nsenter"),
                     {QStringLiteral("--preserve-credentials"), QStringLiteral("-U"), QStringLiteral("-t"),
                      QString::number(program.processId()), QStringLiteral("tee"),
                      QStringLiteral("/proc/sys/user/") + QLatin1String(limit)});
        if (!writer.waitForStarted())
            return false;
        writer.write(QByteArray::number(value) + '\n');
        writer.closeWriteChannel();
        return writer.waitForFinished() && writer.exitStatus() == QProcess::NormalExit && writer.exitCode() == 0;
    }

    // Whether the program took its user namespace: it runs the program's own code (or has ended
    // with some other status), rather than having ended with 125.
    static bool startedInNamespace(QProcess& program)
    {
        const QString exe = QStringLiteral("/proc/%1/exe").arg(program.processId());
        const QString executable = QFileInfo(QStringLiteral(DORVAN_EXECUTABLE)).canonicalFilePath();
        (void)waitUntil([&] {
            return program.state() == QProcess::NotRunning || QFileInfo(exe).canonicalFilePath() == executable;
        });
        return program.state() != QProcess::NotRunning || program.exitCode() != 125;
    }

    static void end(QProcess& program)
    {
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        if (!program.waitForFinished(60000)) {
            program.kill();
            program.waitForFinished();
        }
    }

private slots:
    void init()
    {
        m_root = TestEnvironment::home() + QStringLiteral("/monitor");
        m_errors.clear();
        QDir(m_root).removeRecursively();
        QDir(settingsFolder()).removeRecursively();
        QVERIFY(QDir().mkpath(data()));
        QVERIFY(QDir().mkpath(m_root + QStringLiteral("/dest")));
        QVERIFY(QDir().mkpath(settingsFolder()));
        TestEnvironment::writeFile(settingsFolder() + QStringLiteral("/Drives.ini"),
                                   QStringLiteral("S: | %1/src\nD: | %1/dest\n").arg(m_root).toUtf8());
    }

    // The kernel's queue of events overflows while the program is stalled and files appear: the
    // monitor starts one run, keeps the watches it had, and watches the folders made meanwhile.
    // With a queue of 16 events and 40 folders (the queue's length is the system's: set for the
    // program's start and put back), and with the system's queue and more folders than it holds.
    void overflowStartsOneRun_data()
    {
        QTest::addColumn<int>("queue"); // 0: the system's as it is
        QTest::addColumn<int>("folders");
        QTest::newRow("queue of 16") << 16 << 40;
        QTest::newRow("the system's queue") << 0 << 0;
    }
    void overflowStartsOneRun()
    {
        QFETCH(int, queue);
        QFETCH(int, folders);
        const QString setting = QStringLiteral("/proc/sys/fs/inotify/max_queued_events");
        const QByteArray queued = TestEnvironment::readFile(setting).trimmed();
        const auto putBack = [&] {
            QFile f(setting);
            return f.open(QIODevice::WriteOnly) && f.write(queued + '\n') > 0;
        };
        if (queue == 0) {
            queue = queued.toInt();
            if (queue <= 0 || queue > 65536)
                QSKIP("the system's queue of events is too long to fill here");
            folders = queue + queue / 4;
        }
        makeFolders(folders);
        bool setHere = false;
        const auto restore = qScopeGuard([&] {
            if (setHere)
                putBack();
        });
        if (queue != queued.toInt()) {
            QFile f(setting);
            if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray::number(queue) + '\n') <= 0)
                QSKIP("the length of the kernel's queue of events cannot be set here");
            setHere = true;
        }
        QProcess program;
        start(program);
        // The queue's length is taken when the program's watcher begins.
        QVERIFY(waitUntil([&] { return watchesOf(program.processId()).size() > folders; }));
        if (setHere) {
            QVERIFY(putBack());
            setHere = false;
        }
        QVERIFY(waitForRuns(1));
        const QSet<QString> before = watchesOf(program.processId());

        ::kill(pid_t(program.processId()), SIGSTOP);
        QVERIFY(waitUntil([&] { return isStopped(program.processId()); }));
        for (int i = 0; i < queue + 616; ++i)
            makeEmptyFile(data() + QStringLiteral("/f%1").arg(i));
        QVERIFY(QDir().mkpath(data() + QStringLiteral("/late/deeper")));
        ::kill(pid_t(program.processId()), SIGCONT);
        QVERIFY(waitForRuns(2));
        const QSet<QString> after = watchesOf(program.processId());
        QVERIFY2(after.contains(before), "the watches were not kept");
        QCOMPARE(after.size(), before.size() + 2);

        TestEnvironment::writeFile(data() + QStringLiteral("/late/deeper/file.txt"), "late");
        QVERIFY(waitForRuns(3));
        QCOMPARE(watchesOf(program.processId()), after);
        QVERIFY(QFile::exists(m_root + QStringLiteral("/dest/data/late/deeper/file.txt")));
        end(program);
        QCOMPARE(endedRuns(), 3);
    }

    // The system's limit of watches leaves the folder, or some of its folders, out: the monitor
    // says so plainly on standard error and in the next run's log, and watches them at the next
    // tick once the limit allows, which starts a run.
    void watchLimitIsSaid_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("said");
        QTest::newRow("none for the folder")
            << 0
            << "The change monitor cannot watch \"S:\\data\\\" and waits for it: the system allows 0 folder watches; "
               "41 "
               "folders are not watched and their changes are missed; the setting fs.inotify.max_user_watches "
               "raises that limit";
        QTest::newRow("some folders left out")
            << 10
            << "The change monitor cannot watch every folder of \"S:\\data\\\": the system allows 10 folder watches; "
               "31 folders are not watched and their changes are missed; the setting fs.inotify.max_user_watches "
               "raises that limit";
    }
    void watchLimitIsSaid()
    {
        QFETCH(int, limit);
        QFETCH(QString, said);
        makeFolders(40);
        QProcess program;
        inOwnNamespace(program, "max_inotify_watches", limit);
        start(program);
        if (!startedInNamespace(program))
            QSKIP("a user namespace with limits of its own cannot be had here");
        QVERIFY2(waitUntil([&] { return errors(program).contains(said); }), qPrintable(m_errors));
        QVERIFY(waitForRuns(1));
        QVERIFY(setLimitOf(program, "max_inotify_watches", 100000));
        QVERIFY(waitForRuns(2));
        // Said in the log of the run after it was found (the first or the second).
        QCOMPARE(readLog().count(said), 1);
        QVERIFY(watchesOf(program.processId()).size() >= 41);
        TestEnvironment::writeFile(data() + QStringLiteral("/d39/file.txt"), "39");
        QVERIFY(waitForRuns(3));
        end(program);
        QCOMPARE(errors(program).count(QStringLiteral("The change monitor")), 1);
    }

    // The watches of folders removed free room for folders the system's limit left out: they
    // are watched, and the removal and the folders watched now start one run together.
    void watchesFreedByRemovalStartOneRun()
    {
        makeFolders(40);
        QProcess program;
        inOwnNamespace(program, "max_inotify_watches", 70);
        start(program);
        if (!startedInNamespace(program))
            QSKIP("a user namespace with limits of its own cannot be had here");
        QVERIFY(waitForRuns(1));
        for (int i = 0; i < 40; ++i)
            QVERIFY(QDir().mkpath(data() + QStringLiteral("/late%1").arg(i)));
        QVERIFY2(waitUntil([&] { return errors(program).contains(QStringLiteral("folders are not watched")); }),
                 qPrintable(m_errors));
        QVERIFY(waitForRuns(2));
        QTest::qWait(3000);
        QCOMPARE(endedRuns(), 2);
        for (int i = 0; i < 30; ++i)
            QVERIFY(QDir(data() + QStringLiteral("/d%1").arg(i)).removeRecursively());
        QVERIFY(waitForRuns(3));
        // Two ticks and more without a change.
        QTest::qWait(5000);
        QCOMPARE(endedRuns(), 3);
        TestEnvironment::writeFile(data() + QStringLiteral("/late39/file.txt"), "late");
        QVERIFY(waitForRuns(4));
        QVERIFY(QFile::exists(m_root + QStringLiteral("/dest/data/late39/file.txt")));
        end(program);
        QCOMPARE(endedRuns(), 4);
    }

    // Folders that the system's limit left out are removed: their removal starts one run, and
    // the monitor does not look for them again as folders still to be watched.
    void unwatchedFoldersRemovedStartOneRun()
    {
        makeFolders(40);
        QProcess program;
        inOwnNamespace(program, "max_inotify_watches", 70);
        start(program);
        if (!startedInNamespace(program))
            QSKIP("a user namespace with limits of its own cannot be had here");
        QVERIFY(waitForRuns(1));
        for (int i = 0; i < 40; ++i)
            QVERIFY(QDir().mkpath(data() + QStringLiteral("/late%1").arg(i)));
        static const QRegularExpression count(QStringLiteral("; ([0-9]+) folders are not watched"));
        QRegularExpressionMatch said;
        QVERIFY2(waitUntil([&] { return (said = count.match(errors(program))).hasMatch(); }), qPrintable(m_errors));
        QVERIFY(waitForRuns(2));
        QTest::qWait(3000);
        QCOMPARE(endedRuns(), 2);
        const int unwatched = said.captured(1).toInt();
        QVERIFY(unwatched > 0 && unwatched < 40);
        // The last folders made are those left out.
        for (int i = 40 - unwatched; i < 40; ++i)
            QVERIFY(QDir(data() + QStringLiteral("/late%1").arg(i)).removeRecursively());
        QVERIFY(waitForRuns(3));
        QTest::qWait(5000);
        QCOMPARE(endedRuns(), 3);
        end(program);
    }

    // No inotify instance is left for the user: the monitor says so plainly and looks again at
    // each tick; once one is free it watches the folder, which starts a run.
    void instanceLimitIsSaid()
    {
        QProcess program;
        inOwnNamespace(program, "max_inotify_instances", 0);
        start(program);
        if (!startedInNamespace(program))
            QSKIP("a user namespace with limits of its own cannot be had here");
        const QString said = QStringLiteral(
            "The change monitor cannot watch \"S:\\data\\\" and waits for it: the system allows 0 change monitors "
            "for each user and all are in use; the setting fs.inotify.max_user_instances raises that limit");
        QVERIFY2(waitUntil([&] { return errors(program).contains(said); }), qPrintable(m_errors));
        QVERIFY(waitForRuns(1));
        QVERIFY(setLimitOf(program, "max_inotify_instances", 128));
        QVERIFY(waitForRuns(2));
        TestEnvironment::writeFile(data() + QStringLiteral("/new.txt"), "new");
        QVERIFY(waitForRuns(3));
        QCOMPARE(TestEnvironment::readFile(m_root + QStringLiteral("/dest/data/new.txt")), QByteArray("new"));
        end(program);
    }

    // The watched folder is deleted with its one file, as `rm -r` does it: the kernel reports the
    // file's deletion and the folder's in one batch. That is one run, said as a missing search
    // folder; the folder's return later is another.
    void deletedFolderStartsOneRun()
    {
        TestEnvironment::writeFile(data() + QStringLiteral("/old.txt"), "old");
        QProcess program;
        start(program, true);
        QVERIFY(waitForRuns(1));
        QCOMPARE(QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-r"), data()}), 0);
        QVERIFY(waitForRuns(2));
        QVERIFY2(readLog().contains(QStringLiteral("The search folder \"S:\\data\\\" does not exist")),
                 qPrintable(readLog()));
        // Two ticks and more without a change.
        QTest::qWait(5000);
        QCOMPARE(endedRuns(), 2);
        QVERIFY(QDir().mkpath(data()));
        QVERIFY(waitForRuns(3));
        end(program);
        QCOMPARE(endedRuns(), 3);
    }

    // A file that comes after the monitor began, made empty or linked in from elsewhere: setting
    // its last-write time alone later (as touch -d, cp -p and rsync -t do) starts a run.
    void timeOfNewFile_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::newRow("made empty") << false;
        QTest::newRow("hard-linked") << true;
    }
    void timeOfNewFile()
    {
        QFETCH(bool, linked);
        const QString outside = m_root + QStringLiteral("/outside.txt");
        TestEnvironment::writeFile(outside, "outside");
        QProcess program;
        start(program);
        QVERIFY(waitForRuns(1));
        const QString file = data() + QStringLiteral("/late.txt");
        if (linked)
            QCOMPARE(::link(QFile::encodeName(outside).constData(), QFile::encodeName(file).constData()), 0);
        else
            makeEmptyFile(file);
        QVERIFY(waitForRuns(2));
        // Both times, as touch -d sets them (the last-write time alone comes as a write).
        QCOMPARE(QProcess::execute(QStringLiteral("touch"),
                                   {QStringLiteral("-d"), QStringLiteral("2001-02-03 04:05:06"), file}),
                 0);
        QVERIFY(waitForRuns(3));
        QCOMPARE(QFileInfo(m_root + QStringLiteral("/dest/data/late.txt")).lastModified(),
                 QFileInfo(file).lastModified());
        end(program);
    }
};

DORVAN_TEST_MAIN(TestMonitor)
#include "tst_monitor.moc"

#include "foundation/Parameters.h"
#include "platform/HostFile.h"
#include "platform/IniFile.h"
#include "platform/NameClaim.h"
#include "platform/TemporaryMark.h"

#include "support/ConflictFilter.h"
#include "support/DiskMounts.h"
#include "support/FileReads.h"
#include "support/FileStandIn.h"
#include "support/OpenGate.h"
#include "support/QuietRun.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// A time well before any run.
const QDateTime Old(QDate(2024, 3, 1), QTime(10, 0));

// A change that the tests make to a profile before it is written.
using ProfileEdit = std::function<void(cParameters&)>;

using DiskMounts::LoopDisk;
using DiskMounts::makeImage;

} // namespace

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
        TestEnvironment::writeFile(hostPath, contents);
    }

    // Makes a file last written at `time`.
    static void makeFileAt(const QString& hostPath, const QByteArray& contents, const QDateTime& time)
    {
        makeFile(hostPath, contents);
        QFile f(hostPath);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(time, QFileDevice::FileModificationTime));
    }

    static QByteArray contentsOf(const QString& hostPath) { return TestEnvironment::readFile(hostPath); }

    // A synchronisation of S:\ with D:\ that looks one-sided files up in the snapshot and skips
    // double modifications, written to run on opening and to exit.
    void setUpSynchronisation(cParameters& p) { QuietRun::setUpSynchronisation(p, logHost()); }

    // The last record of the log.
    QString lastRecord() const { return QuietRun::lastRecord(logHost()); }

    // A synchronisation keeps doc.txt as a conflict: a first run finds it equal on both sides,
    // the user edits both versions (after that run, before the next: of other sizes at the same
    // second), the second run skips them.
    void keepConflict(const QString& profile, const QString& name = QStringLiteral("doc.txt"))
    {
        makeFileAt(src() + u'/' + name, "doc", Old);
        makeFileAt(dest() + u'/' + name, "doc", Old);
        QCOMPARE(runProgram(profile), 0);
        const QDateTime now = QDateTime::currentDateTime();
        makeFileAt(src() + u'/' + name, "A1", now);
        makeFileAt(dest() + u'/' + name, "B1b", now);
        QCOMPARE(runProgram(profile), 0);
        QVERIFY2(lastRecord().contains(QStringLiteral("File skipped:")), qPrintable(lastRecord()));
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
        QuietRun::setUp(p, logHost());
    }

    // Writes the profile of setUpProfile for `folder`, changed by `edit`, as the host file
    // `hostPath`.
    bool writeProfile(const QString& folder, const QString& hostPath, const ProfileEdit& edit = {})
    {
        cParameters p;
        setUpProfile(p, folder);
        if (edit)
            edit(p);
        return p.Write(TestEnvironment::win(hostPath));
    }

    // Writes the profile of setUpProfile for `folder`, set to run on opening and to exit, and
    // then changed by `edit`, as the host file `hostPath`.
    bool writeUnattended(const QString& folder, const QString& hostPath, const ProfileEdit& edit = {})
    {
        return writeProfile(folder, hostPath, [&edit](cParameters& p) {
            p.AutoRun = p.AutoExit = true;
            if (edit)
                edit(p);
        });
    }

    QString readLog(const QString& hostPath = QString()) const
    {
        return QuietRun::readLog(hostPath.isEmpty() ? logHost() : hostPath);
    }

    // Runs the program with "/mute" and the file as given, in `workingDirectory` when one is
    // given, after `qtOptions`; `errors` receives what it wrote to standard error.
    int runProgram(const QString& file, const QString& workingDirectory = QString(), QString* errors = nullptr,
                   const QStringList& qtOptions = {})
    {
        QProcess program;
        if (!startProgram(program, file, workingDirectory, errors != nullptr, qtOptions))
            return -1;
        const int status = waitForEnd(program);
        if (errors)
            *errors = QString::fromUtf8(program.readAllStandardError());
        return status;
    }

    // The program options: reopen the last file, which is `lastFileHost`.
    void reopenLastFile(const QString& lastFileHost)
    {
        IniFile ini(TestEnvironment::win(settingsFolder() + QStringLiteral("/Dorvan7.ini")));
        QCOMPARE(ini.writeBool(QStringLiteral("Program Options"), QStringLiteral("Reopen"), true), 0u);
        QCOMPARE(ini.writeString(QStringLiteral("Program Options"), QStringLiteral("LastFile"),
                                 TestEnvironment::win(lastFileHost)),
                 0u);
    }

    // Starts the program with "/mute" and the file as given, in `workingDirectory` when one is
    // given, without a display; its standard error is kept for the test with `keepErrors`.
    static bool startProgram(QProcess& program, const QString& file, const QString& workingDirectory = QString(),
                             bool keepErrors = false, const QStringList& qtOptions = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(keepErrors ? QProcess::ForwardedOutputChannel : QProcess::ForwardedChannels);
        if (!workingDirectory.isEmpty())
            program.setWorkingDirectory(workingDirectory);
        const QStringList arguments = qtOptions + QStringList{QStringLiteral("/mute"), file};
        program.start(QStringLiteral(DORVAN_EXECUTABLE), arguments);
        return program.waitForStarted();
    }

    // Starts the program with its main window (offscreen, no "/mute") and the file.
    static bool startWithWindow(QProcess& program, const QString& file)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(DORVAN_EXECUTABLE), {file});
        return program.waitForStarted();
    }

    // Waits up to a minute for the program to end: its exit status, -1 when it did not end (it
    // is killed then), -2 when it crashed.
    static int waitForEnd(QProcess& program) { return QuietRun::waitForEnd(program); }
    // Runs the program on `profile` in the mount namespace of `holder`, as waitForEnd says.
    static int runIn(const DiskMounts::MountHolder& holder, const QString& profile)
    {
        QProcess program;
        holder.enter(program);
        return startProgram(program, profile) ? waitForEnd(program) : -1;
    }

    // Ends the program with SIGTERM (or `signal`) and returns its exit status as `waitForEnd`
    // does.
    static int terminate(QProcess& program, int signal = SIGTERM)
    {
        ::kill(static_cast<pid_t>(program.processId()), signal);
        return waitForEnd(program);
    }

    // The requests to end the program: SIGTERM, and SIGHUP (the terminal that started it has
    // closed), which the program takes the same way.
    static void addTerminationRows()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    // Starts the program as startProgram does with `signal` blocked from its start, so that a
    // request sent at once waits until the program takes such requests (it unblocks them then).
    static bool startWithSignalHeld(QProcess& program, const QString& file, int signal)
    {
        program.setChildProcessModifier([signal] {
            sigset_t set;
            sigemptyset(&set);
            sigaddset(&set, signal);
            if (::sigprocmask(SIG_BLOCK, &set, nullptr) != 0)
                ::_exit(125);
        });
        return startProgram(program, file, QString(), true);
    }

    // While it lives, the program writes a line "shown=" and the window's name into `path` for
    // every modal window it opens.
    struct StatusFile
    {
        explicit StatusFile(const QString& hostPath) : path(hostPath)
        {
            QFile::remove(path);
            qputenv("DORVAN_TEST_STATUS_FILE", QFile::encodeName(path));
        }
        ~StatusFile() { qunsetenv("DORVAN_TEST_STATUS_FILE"); }
        bool shows(const QString& window) const
        {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) &&
                   QString::fromUtf8(f.readAll()).split(u'\n').contains(QStringLiteral("shown=") + window);
        }
        QString path;
    };

    // Runs the program as runProgram does, with its limit of open files set to `soft` and `hard`
    // from its start.
    static int runWithFileLimit(const QString& file, rlim_t soft, rlim_t hard)
    {
        QProcess program;
        program.setChildProcessModifier([soft, hard] {
            const rlimit limit{soft, hard};
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
                ::_exit(121);
        });
        if (!startProgram(program, file))
            return -1;
        return waitForEnd(program);
    }

    // A file that a process puts on a disk of its own before it starts its program: its host
    // path, contents and last-write time, in the forms the system calls take.
    struct DiskFile
    {
        std::string path;
        std::string contents;
        timespec time;
    };

    // Makes `program`, before it starts, take a mount namespace of its own with a tmpfs mounted
    // on `mountPoint` that holds `folders` and `files`: a disk only that process sees. Only
    // system calls run in the new process; any failure ends it with status 125.
    static void startOnOwnDisk(QProcess& program, const QString& mountPoint, const QStringList& folders = {},
                               const std::vector<DiskFile>& files = {})
    {
        std::vector<std::string> dirs;
        for (const QString& folder : folders)
            dirs.push_back(QFile::encodeName(mountPoint + QLatin1Char('/') + folder).toStdString());
        program.setChildProcessModifier([point = QFile::encodeName(mountPoint).toStdString(), dirs, files] {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("none", point.c_str(), "tmpfs", 0, nullptr) != 0)
                ::_exit(125);
            for (const std::string& dir : dirs) {
                if (::mkdir(dir.c_str(), 0755) != 0)
                    ::_exit(125);
            }
            for (const DiskFile& file : files) {
                const int fd = ::open(file.path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
                const timespec times[2] = {file.time, file.time};
                if (fd < 0 ||
                    ::write(fd, file.contents.data(), file.contents.size()) != ssize_t(file.contents.size()) ||
                    ::futimens(fd, times) != 0 || ::close(fd) != 0)
                    ::_exit(125);
            }
        });
    }

    // Makes `program`, before it starts, take a mount namespace of its own with the file system on
    // the block device `node` (of type `type`) mounted on `mountPoint` (FAT with "quiet": a copy
    // that gives its file the source's mode is not refused). Only system calls run in the new
    // process; any failure ends it with status 125.
    // An exFAT image in m_root, on a loop device (`disk`), mounted on `mountPoint` in `holder`
    // (through exfat-fuse alone with `fuseOnly`). Returns why it cannot be had here, empty where
    // it is.
    QString mountExfatStick(const QString& mountPoint, bool fuseOnly, std::unique_ptr<LoopDisk>& disk,
                            DiskMounts::MountHolder& holder) const
    {
        if (::geteuid() != 0)
            return QStringLiteral("Mounting needs root");
        const QString image = m_root + QStringLiteral("/exfat.img");
        if (!makeImage(image, 32, QStringLiteral("mkfs.exfat"), {}))
            return QStringLiteral("No exFAT image can be made here (mkfs.exfat)");
        disk = std::make_unique<LoopDisk>(image);
        if (disk->node.isEmpty())
            return QStringLiteral("No loop device can be had here");
        if (!QDir().mkpath(mountPoint))
            return QStringLiteral("No mount point can be made");
        if (fuseOnly)
            return holder.mount(mountPoint, QStringLiteral("mount.exfat-fuse"), {disk->node, mountPoint})
                       ? QString()
                       : QStringLiteral("exfat-fuse cannot mount an exFAT image here");
        return DiskMounts::holdExfat(holder, disk->node, mountPoint)
                   ? QString()
                   : QStringLiteral("No driver here mounts an exFAT image");
    }

    // An exFAT stick mounted for the runs (mountExfatStick): its loop device, the process whose
    // mount namespace holds it, and its folder as the test reaches it.
    struct Stick
    {
        std::unique_ptr<LoopDisk> disk;
        DiskMounts::MountHolder holder;
        QString folder;
    };
    // Mounts `stick` on m_root/stick, the runs' "D:" (through exfat-fuse alone with `fuseOnly`).
    // Returns why it cannot be had here, empty where it is.
    QString mountStickAsD(Stick& stick, bool fuseOnly)
    {
        const QString mountPoint = m_root + QStringLiteral("/stick");
        if (QString why = mountExfatStick(mountPoint, fuseOnly, stick.disk, stick.holder); !why.isEmpty())
            return why;
        stick.folder = stick.holder.seen(mountPoint);
        mapDestination(mountPoint);
        return QString();
    }
    // The names of the files in `folder`, hidden and system ones too, sorted.
    static QStringList filesIn(const QString& folder)
    {
        QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
        names.sort();
        return names;
    }

    static void startOnLoopDisk(QProcess& program, const QString& node, const QString& type, const QString& mountPoint)
    {
        program.setChildProcessModifier([device = QFile::encodeName(node).toStdString(), fs = type.toStdString(),
                                         point = QFile::encodeName(mountPoint).toStdString()] {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount(device.c_str(), point.c_str(), fs.c_str(), 0, fs == "vfat" ? "quiet" : nullptr) != 0)
                ::_exit(125);
        });
    }

    // Runs the program on the profile with the disk of startOnLoopDisk mounted for it alone.
    int runOnLoopDisk(const QString& profile, const QString& node, const QString& type, const QString& mountPoint)
    {
        QProcess program;
        startOnLoopDisk(program, node, type, mountPoint);
        if (!startProgram(program, profile))
            return -1;
        return waitForEnd(program);
    }

    // Makes `program`, before it starts, take a mount namespace of its own in which the host
    // folder `folder` is read-only: every write there fails. Only system calls run in the new
    // process; any failure ends it with status 125.
    static void startOnReadOnlyFolder(QProcess& program, const QString& folder)
    {
        program.setChildProcessModifier([point = QFile::encodeName(folder).toStdString()] {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount(point.c_str(), point.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                ::mount(nullptr, point.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                ::_exit(125);
        });
    }

    // The two folders a repointed drive leads to, in `root`: "one" empty, and "two" holding S:'s
    // a\a0.txt, with its stamp (what a copy that keeps stamps makes).
    void makeRepointedFolders(const QString& root) const
    {
        QVERIFY(QDir().mkpath(root + QStringLiteral("/one")));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/two/a")));
        copyKeepingStamp(src() + QStringLiteral("/a/a0.txt"), root + QStringLiteral("/two/a/a0.txt"));
    }
    static void copyKeepingStamp(const QString& from, const QString& to)
    {
        QVERIFY(QFile::copy(from, to));
        QFile copy(to);
        QVERIFY(copy.open(QIODevice::ReadWrite));
        QVERIFY(copy.setFileTime(QFileInfo(from).lastModified(), QFileDevice::FileModificationTime));
    }

    // After a run with another folder in D:'s place (status `status`): every file of S: (`names`)
    // is kept, nothing is deleted, the log says why once, and the run ends with status 2.
    void verifyNothingDeletedInAnotherFolder(const QStringList& names, int status) const
    {
        const QString log = readLog();
        for (const QString& name : names)
            QVERIFY2(QFile::exists(src() + QLatin1Char('/') + name), qPrintable(name + QLatin1Char('\n') + log));
        QVERIFY2(!log.contains(QStringLiteral("File deleted:")), qPrintable(log));
        QCOMPARE(log.count(QStringLiteral("ERROR: \"D:\\\" is not the folder that the snapshot of the last run "
                                          "describes")),
                 1);
        QCOMPARE(status, 2);
    }

    // Maps "D:" to the host folder `hostFolder` in the Drives.ini ("S:" stays the source).
    void mapDestination(const QString& hostFolder)
    {
        QFile drives(settingsFolder() + QStringLiteral("/Drives.ini"));
        QVERIFY(drives.open(QIODevice::WriteOnly | QIODevice::Truncate));
        drives.write(QStringLiteral("S: | %1\nD: | %2\n").arg(src(), hostFolder).toUtf8());
    }

    // Writes a synchronisation of S:\ with D:\ by the snapshot, run on opening and exit, changed
    // by `edit`; its host path, empty when it could not be written.
    QString writeSynchronisation(const ProfileEdit& edit = {})
    {
        cParameters p;
        setUpSynchronisation(p);
        if (edit)
            edit(p);
        const QString profile = m_root + QStringLiteral("/sync.dvp");
        return p.Write(TestEnvironment::win(profile)) ? profile : QString();
    }

    // Makes the file `name` below `folder`, holding its name, last written well before any run.
    static void makeOldFile(const QString& folder, const QString& name)
    {
        makeFileAt(folder + QLatin1Char('/') + name, name.toUtf8(), Old);
    }

    int runsCounted() const
    {
        const IniFile ini(TestEnvironment::win(settingsFolder() + QStringLiteral("/Dorvan7.ini")));
        return ini.readInteger(QStringLiteral("Use"), QStringLiteral("Runs"), -1);
    }

    // A profile that backs `folder` up, runs once after opening, and then after each change in
    // its folder, without ending.
    bool writeMonitored(const QString& folder, const QString& hostPath)
    {
        return writeProfile(folder, hostPath, [](cParameters& p) { p.AutoRun = p.AutoMonitor = true; });
    }

    // How many runs the log (the profiles' own one without `log`) holds that have ended.
    int endedRuns(const QString& log = QString()) const { return readLog(log).count(QStringLiteral("--- END ")); }

    // Waits until the log holds `count` ended runs; a run takes well under a second here, and
    // the monitor looks for changes every 2 s.
    bool waitForRuns(int count, const QString& log = QString())
    {
        QElapsedTimer timer;
        timer.start();
        while (endedRuns(log) < count) {
            if (timer.elapsed() > 30000)
                return false;
            QTest::qWait(50);
        }
        return true;
    }

    // The file's copy in D: as it is in S: (contents and last-write time), within 30 s.
    bool waitForCopy(const QString& relative)
    {
        const QFileInfo source(src() + relative);
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            const QFileInfo copy(dest() + relative);
            if (copy.exists() && copy.lastModified() == source.lastModified() &&
                TestEnvironment::readFile(copy.filePath()) == TestEnvironment::readFile(source.filePath()))
                return true;
            if (timer.elapsed() > 30000)
                return false;
            QTest::qWait(50);
        }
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
        mapDestination(dest());
    }

    // Qt's own options go to Qt, before the program looks for its file among the parameters.
    void profileRunsAndExits_data()
    {
        QTest::addColumn<QStringList>("qtOptions");
        QTest::newRow("file alone") << QStringList();
        QTest::newRow("after Qt's own options")
            << QStringList{QStringLiteral("-style"), QStringLiteral("Fusion"), QStringLiteral("-platform"),
                           QStringLiteral("offscreen")};
    }
    void profileRunsAndExits()
    {
        QFETCH(QStringList, qtOptions);
        makeFile(src() + QStringLiteral("/one/a.txt"), "alpha");
        makeFile(src() + QStringLiteral("/one/sub/b.txt"), "beta");
        const QString profile = m_root + QStringLiteral("/backup.dvp");
        QVERIFY(writeUnattended(QStringLiteral("one"), profile));

        QCOMPARE(runProgram(profile, QString(), nullptr, qtOptions), 0);
        QCOMPARE(contentsOf(dest() + QStringLiteral("/one/a.txt")), QByteArray("alpha"));
        QCOMPARE(contentsOf(dest() + QStringLiteral("/one/sub/b.txt")), QByteArray("beta"));
        const QString log = readLog();
        QCOMPARE(log.count(QStringLiteral("--- BEGIN --- ")), 1);
        QCOMPARE(log.count(QStringLiteral("--- END ")), 1);
        QVERIFY(!log.contains(QStringLiteral("ERROR")));
        QCOMPARE(runsCounted(), 1);
    }

    // A run that finds nothing to do leaves a snapshot that describes the folders: a file the
    // user deleted on both sides and then puts back on one side with its old time (from an
    // archive) is copied across, not deleted.
    void fileDeletedOnBothSidesComesBack()
    {
        makeFileAt(src() + QStringLiteral("/f.txt"), "f", Old);
        makeFileAt(src() + QStringLiteral("/g.txt"), "g", Old);
        const QString profile = writeSynchronisation();
        QVERIFY(!profile.isEmpty());
        QCOMPARE(runProgram(profile), 0);
        QCOMPARE(contentsOf(dest() + QStringLiteral("/f.txt")), QByteArray("f"));

        QVERIFY(QFile::remove(src() + QStringLiteral("/f.txt")));
        QVERIFY(QFile::remove(dest() + QStringLiteral("/f.txt")));
        QCOMPARE(runProgram(profile), 0);
        QVERIFY(lastRecord().contains(QStringLiteral("no differences found")));

        makeFileAt(src() + QStringLiteral("/f.txt"), "f, restored", Old);
        QCOMPARE(runProgram(profile), 0);
        QVERIFY2(!lastRecord().contains(QStringLiteral("File deleted:")), qPrintable(lastRecord()));
        QCOMPARE(contentsOf(src() + QStringLiteral("/f.txt")), QByteArray("f, restored"));
        QCOMPARE(contentsOf(dest() + QStringLiteral("/f.txt")), QByteArray("f, restored"));
    }

    // A run that ends after its first deletion, stopped (SIGTERM) or killed (SIGKILL), here while
    // it waits for the encryption key before copying: the next run still keeps the conflict the
    // run before it kept, instead of copying one version over the other.
    void conflictSurvivesARunEndedAfterADeletion_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGKILL") << int(SIGKILL);
    }
    void conflictSurvivesARunEndedAfterADeletion()
    {
        QFETCH(int, signal);
        for (const QString& name : {QStringLiteral("/x.txt"), QStringLiteral("/y.txt")}) {
            makeFileAt(src() + name, "x", Old);
            makeFileAt(dest() + name, "x", Old);
        }
        // Copies are encrypted, the key is asked for (the first two runs copy nothing).
        const QString profile = writeSynchronisation([](cParameters& p) { p.DirAes = p.Problem3Message = true; });
        QVERIFY(!profile.isEmpty());
        keepConflict(profile);
        if (QTest::currentTestFailed())
            return;

        QVERIFY(QFile::remove(dest() + QStringLiteral("/x.txt")));
        makeFile(src() + QStringLiteral("/new.txt"), "new");
        QProcess program;
        QVERIFY(startProgram(program, profile));
        // The run deletes x.txt in the source, then waits for the key.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(src() + QStringLiteral("/x.txt")), 60000);
        ::kill(static_cast<pid_t>(program.processId()), signal);
        const int status = waitForEnd(program);
        QCOMPARE(status, signal == SIGTERM ? 1 : -2);

        QCOMPARE(writeSynchronisation(), profile);
        QCOMPARE(runProgram(profile), 0);
        QCOMPARE(contentsOf(src() + QStringLiteral("/doc.txt")), QByteArray("A1"));
        QCOMPARE(contentsOf(dest() + QStringLiteral("/doc.txt")), QByteArray("B1b"));
        QCOMPARE(contentsOf(dest() + QStringLiteral("/new.txt")), QByteArray("new"));
        QVERIFY2(lastRecord().contains(QStringLiteral("File skipped:")), qPrintable(lastRecord()));
    }

    // A run whose filters leave a kept conflict out did not look at it: the next run without the
    // filter still keeps it apart.
    void conflictFilteredOutStaysAConflict_data() { ConflictFilter::addRows(); }
    void conflictFilteredOutStaysAConflict()
    {
        QFETCH(QString, filter);
        const QString profile = writeSynchronisation();
        QVERIFY(!profile.isEmpty());
        keepConflict(profile, QStringLiteral("sub/doc.txt"));
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(writeSynchronisation([&filter](cParameters& p) { ConflictFilter::apply(p, filter); }), profile);
        makeFile(src() + QStringLiteral("/other.txt"), QByteArray(200, 'o'));
        QCOMPARE(runProgram(profile), 0);
        QCOMPARE(contentsOf(dest() + QStringLiteral("/other.txt")), QByteArray(200, 'o'));

        QCOMPARE(writeSynchronisation(), profile);
        QCOMPARE(runProgram(profile), 0);
        QCOMPARE(contentsOf(src() + QStringLiteral("/sub/doc.txt")), QByteArray("A1"));
        QCOMPARE(contentsOf(dest() + QStringLiteral("/sub/doc.txt")), QByteArray("B1b"));
    }

    // A synchronisation of S:\ with D:\ by the snapshot, where D: names a link that is pointed
    // at another, empty folder between two runs: the drive's root is there, but holds none of the
    // files the snapshot lists for it. The source's files are copied to it again, none is
    // deleted, and the log says why.
    void synchronisationToADriveSuddenlyEmpty()
    {
        const QStringList names = {QStringLiteral("a.txt"),     QStringLiteral("b.txt"),
                                   QStringLiteral("c.txt"),     QStringLiteral("sub/d.txt"),
                                   QStringLiteral("sub/e.txt"), QStringLiteral("sub/deep/f.txt")};
        // Written well before the first run, so that no file counts as changed since.
        for (const QString& name : names)
            makeOldFile(src(), name);
        const QString first = m_root + QStringLiteral("/disk1");
        const QString second = m_root + QStringLiteral("/disk2");
        const QString link = m_root + QStringLiteral("/drive-d");
        QVERIFY(QDir().mkpath(first));
        QVERIFY(QDir().mkpath(second));
        QVERIFY(QFile::link(first, link));
        mapDestination(link);
        const QString profile = writeSynchronisation();
        QVERIFY(!profile.isEmpty());

        QCOMPARE(runProgram(profile), 0);
        for (const QString& name : names)
            QCOMPARE(contentsOf(first + QLatin1Char('/') + name), name.toUtf8());

        QVERIFY(QFile::remove(link));
        QVERIFY(QFile::link(second, link));
        const int status = runProgram(profile);
        for (const QString& name : names) {
            for (const QString& folder : {src(), second}) {
                QFile f(folder + QLatin1Char('/') + name);
                QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
                QCOMPARE(f.readAll(), name.toUtf8());
            }
        }
        QCOMPARE(status, 2);
        const QString log = readLog();
        QVERIFY2(!log.contains(QStringLiteral("File deleted:")), qPrintable(log));
        QCOMPARE(log.count(QStringLiteral("ERROR: None of the files that the snapshot lists in \"D:\\\" is there any "
                                          "more (an empty or missing drive or folder), so the snapshot deletes no "
                                          "file in \"S:\\\" in this run")),
                 1);
    }

    // Between two synchronisations by the snapshot, D: is pointed at another folder that holds
    // one of the files the snapshot lists (or only the "desktop.ini" that every profile's tree
    // holds) and many files of its own, so that neither a side without its files nor the share
    // of deletions gives the change away. The snapshot describes other folders: nothing is
    // deleted, both sides' files are copied across as in a first run, and the log says why.
    void synchronisationWithADriveRepointed_data()
    {
        QTest::addColumn<QString>("shared");
        QTest::newRow("one listed file") << QStringLiteral("a/a0.txt");
        QTest::newRow("only desktop.ini") << QStringLiteral("desktop.ini");
    }
    void synchronisationWithADriveRepointed()
    {
        QFETCH(QString, shared);
        QStringList names = {shared};
        for (int i = 1; i <= 10; ++i)
            names << QStringLiteral("%1/f%2.txt").arg(i % 2 ? QStringLiteral("a") : QStringLiteral("b/c")).arg(i);
        for (const QString& name : names)
            makeOldFile(src(), name);
        const QString first = m_root + QStringLiteral("/disk1");
        const QString other = m_root + QStringLiteral("/other");
        QVERIFY(QDir().mkpath(first));
        QStringList own = {shared};
        for (int i = 0; i < 120; ++i)
            own << QStringLiteral("own/o%1.txt").arg(i);
        for (const QString& name : own)
            makeOldFile(other, name);
        mapDestination(first);
        const QString profile = writeSynchronisation();
        QVERIFY(!profile.isEmpty());
        QCOMPARE(runProgram(profile), 0);
        QVERIFY(QFile::exists(first + QStringLiteral("/b/c/f10.txt")));

        mapDestination(other);
        const int status = runProgram(profile);
        const QString log = readLog();
        for (const QString& name : names + own) {
            for (const QString& folder : {src(), other}) {
                QFile f(folder + QLatin1Char('/') + name);
                QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName() + QLatin1Char('\n') + log));
                QCOMPARE(f.readAll(), name.toUtf8());
            }
        }
        QVERIFY2(!log.contains(QStringLiteral("File deleted:")), qPrintable(log));
        QCOMPARE(log.count(QStringLiteral("ERROR: \"D:\\\" is not the folder that the snapshot of the last run "
                                          "describes (the drive or the folder leads to another one now), so the "
                                          "snapshot deletes no file in \"S:\\\" or \"D:\\\" in this run")),
                 1);
        QCOMPARE(status, 2);

        // The snapshot written then describes the folder D: leads to now: a file deleted there
        // is deleted in S: at the next run.
        QVERIFY(QFile::remove(other + QStringLiteral("/a/f1.txt")));
        QCOMPARE(runProgram(profile), 0);
        QVERIFY(!QFile::exists(src() + QStringLiteral("/a/f1.txt")));
        QVERIFY(QFile::exists(src() + QStringLiteral("/a/f3.txt")));
    }

    // A folder of S: is a disk mounted there (a tmpfs in a mount namespace of the run's own) when
    // the first synchronisation by the snapshot runs; at the second the disk is gone and the
    // folder is empty. Its files on D: are not deleted for being gone from it: they are copied
    // back, and the log says why. Needs a mount namespace (root, unshare); skipped without one.
    void synchronisationWithADiskGoneFromAFolder()
    {
        const QString mountPoint = src() + QStringLiteral("/m");
        QVERIFY(QDir().mkpath(mountPoint));
        QProcess probe;
        startOnOwnDisk(probe, mountPoint);
        probe.start(QStringLiteral("true"), {});
        if (!probe.waitForFinished() || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
            QSKIP("No mount namespace can be made here");
        const QStringList onDisk = {QStringLiteral("one.txt"), QStringLiteral("two.txt"),
                                    QStringLiteral("deep/three.txt"), QStringLiteral("deep/four.txt")};
        std::vector<DiskFile> files;
        const timespec old{static_cast<time_t>(Old.toSecsSinceEpoch()), 0};
        for (const QString& name : onDisk)
            files.push_back({QFile::encodeName(mountPoint + QLatin1Char('/') + name).toStdString(),
                             name.toUtf8().toStdString(), old});
        makeOldFile(src(), QStringLiteral("kept.txt"));
        mapDestination(dest());
        const QString profile = writeSynchronisation();
        QVERIFY(!profile.isEmpty());
        QProcess first;
        startOnOwnDisk(first, mountPoint, {QStringLiteral("deep")}, files);
        QVERIFY(startProgram(first, profile));
        QCOMPARE(waitForEnd(first), 0);
        QVERIFY(QDir(mountPoint).isEmpty());
        for (const QString& name : onDisk)
            QVERIFY(QFile::exists(dest() + QStringLiteral("/m/") + name));

        const int status = runProgram(profile);
        const QString log = readLog();
        for (const QString& name : onDisk) {
            QFile copy(mountPoint + QLatin1Char('/') + name);
            QVERIFY2(copy.open(QIODevice::ReadOnly), qPrintable(copy.fileName() + QLatin1Char('\n') + log));
            QCOMPARE(copy.readAll(), name.toUtf8());
            QVERIFY(QFile::exists(dest() + QStringLiteral("/m/") + name));
        }
        QVERIFY2(!log.contains(QStringLiteral("File deleted:")), qPrintable(log));
        QCOMPARE(log.count(QStringLiteral("ERROR: \"S:\\m\\\" lies on another device than when the snapshot")), 1);
        QCOMPARE(status, 2);
    }

    // D: is pointed at another folder of the same file system between two synchronisations by
    // the snapshot; that folder holds one of the files the snapshot lists. FAT and user-space file
    // systems number their folders anew at each mount, so their inodes tell nothing: the folder's
    // path on the file system tells that D: leads to another folder. Nothing is deleted, the log
    // says why, and the run after is normal. FAT is a loop device mounted for each run alone;
    // the user-space file system (bindfs) is one mount that both runs see. Needs root, and
    // mkfs.vfat and loop devices or bindfs; a row is skipped without them.
    void synchronisationWithADriveRepointedOnOneFileSystem_data()
    {
        QTest::addColumn<bool>("fat");
        QTest::newRow("FAT") << true;
        QTest::newRow("user-space file system") << false;
    }
    void synchronisationWithADriveRepointedOnOneFileSystem()
    {
        QFETCH(bool, fat);
        if (::geteuid() != 0)
            QSKIP("Mounting needs root");
        const QString mountPoint = m_root + QStringLiteral("/stick");
        QVERIFY(QDir().mkpath(mountPoint));
        QStringList names = {QStringLiteral("a/a0.txt")};
        for (int i = 1; i <= 10; ++i)
            names << QStringLiteral("%1/f%2.txt").arg(i % 2 ? QStringLiteral("a") : QStringLiteral("b/c")).arg(i);
        for (const QString& name : names)
            makeOldFile(src(), name);
        std::function<int(const QString&)> run;
        const QString image = m_root + QStringLiteral("/fat.img");
        std::unique_ptr<LoopDisk> disk;
        DiskMounts::MountHolder holder;
        if (fat) {
            if (!makeImage(image, 32, QStringLiteral("mkfs.vfat"), {}))
                QSKIP("No FAT image can be made here (mkfs.vfat)");
            disk = std::make_unique<LoopDisk>(image);
            if (disk->node.isEmpty())
                QSKIP("No loop device can be had here");
            const QString vfat = QStringLiteral("vfat");
            {
                // The folders are made on the stick in a namespace of their own, unmounted before
                // the runs mount it each for itself.
                DiskMounts::MountHolder making;
                if (!making.mount(mountPoint, QStringLiteral("mount"),
                                  {QStringLiteral("-t"), vfat, QStringLiteral("-o"), QStringLiteral("quiet"),
                                   disk->node, mountPoint}))
                    QSKIP("The FAT image cannot be mounted here");
                makeRepointedFolders(making.seen(mountPoint));
                if (QTest::currentTestFailed())
                    return;
            }
            run = [&](const QString& profile) { return runOnLoopDisk(profile, disk->node, vfat, mountPoint); };
        } else {
            const QString data = m_root + QStringLiteral("/data");
            makeRepointedFolders(data);
            if (QTest::currentTestFailed())
                return;
            if (!holder.mount(mountPoint, QStringLiteral("bindfs"), {data, mountPoint}))
                QSKIP("No user-space file system can be mounted here (bindfs, /dev/fuse)");
            run = [&holder](const QString& profile) { return runIn(holder, profile); };
        }
        mapDestination(mountPoint + QStringLiteral("/one"));
        const QString profile = writeSynchronisation();
        QVERIFY(!profile.isEmpty());
        QCOMPARE(run(profile), 0);

        mapDestination(mountPoint + QStringLiteral("/two"));
        const int status = run(profile);
        verifyNothingDeletedInAnotherFolder(names, status);
        if (QTest::currentTestFailed())
            return;
        // The snapshot describes the folder D: leads to now.
        QCOMPARE(run(profile), 0);
    }

    // Another disk of the same kind is mounted where the first was, through the same device
    // node (a backup stick swapped), between two synchronisations by the snapshot; it holds one of
    // the files the snapshot lists. Its root has the same inode as the first disk's: the file
    // system's own identity tells them apart. Nothing is deleted, the log says why, and the run
    // after is normal. Needs root, loop devices and mkfs.ext4, and a kernel or udev that names
    // the file system's UUID; skipped without them.
    void synchronisationWithAnotherDiskInTheSameSlot()
    {
        const QString first = m_root + QStringLiteral("/first.img");
        const QString second = m_root + QStringLiteral("/second.img");
        const QString content = m_root + QStringLiteral("/second");
        const QString firstUuid = QStringLiteral("0b7e1a4c-2f0d-4d35-9d46-a3e0c6e3c1f1");
        QStringList names = {QStringLiteral("a/a0.txt")};
        for (int i = 1; i <= 10; ++i)
            names << QStringLiteral("%1/f%2.txt").arg(i % 2 ? QStringLiteral("a") : QStringLiteral("b/c")).arg(i);
        for (const QString& name : names)
            makeOldFile(src(), name);
        makeOldFile(content, QStringLiteral("a/a0.txt"));
        const QString mkfs = QStringLiteral("mkfs.ext4");
        if (!makeImage(first, 16, mkfs,
                       {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-U"), firstUuid}) ||
            !makeImage(second, 16, mkfs,
                       {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-U"),
                        QStringLiteral("5c1d8f02-77aa-4f8e-8e43-0f29b1d7a2c0"), QStringLiteral("-d"), content}))
            QSKIP("No ext4 image can be made here (mkfs.ext4)");
        LoopDisk disk(first);
        if (disk.node.isEmpty())
            QSKIP("No loop device can be had here");
        const QString mountPoint = m_root + QStringLiteral("/stick");
        QVERIFY(QDir().mkpath(mountPoint));
        mapDestination(mountPoint);
        const QString profile = writeSynchronisation();
        QVERIFY(!profile.isEmpty());
        const QString ext4 = QStringLiteral("ext4");
        const int firstStatus = runOnLoopDisk(profile, disk.node, ext4, mountPoint);
        if (firstStatus == 125)
            QSKIP("The ext4 image cannot be mounted here");
        QCOMPARE(firstStatus, 0);
        if (!TestEnvironment::readFile(profile + QStringLiteral(".lst")).contains(firstUuid.toUtf8()))
            QSKIP("Neither the kernel nor udev names the file system's UUID here");

        if (!disk.swap(second))
            QSKIP("The loop device was taken meanwhile");
        const int status = runOnLoopDisk(profile, disk.node, ext4, mountPoint);
        verifyNothingDeletedInAnotherFolder(names, status);
        if (QTest::currentTestFailed())
            return;
        // The snapshot describes the disk in the slot now.
        QCOMPARE(runOnLoopDisk(profile, disk.node, ext4, mountPoint), 0);
    }

    // The same with FAT and exFAT sticks where no udev runs (a container, a minimal system): their
    // drivers give no UUID and there is no /dev/disk, so the volume serial is read from the
    // device. Each run sees the stick mounted in a mount namespace of its own with an empty
    // /dev/disk; exFAT by the kernel's driver, else by the user-space one (exfat-fuse). Needs
    // root, loop devices, the tools that make the image and a driver that mounts it; a row is
    // skipped without them.
    void synchronisationWithAnotherStickInTheSameSlotWithoutUdev_data()
    {
        QTest::addColumn<bool>("exfat");
        QTest::newRow("exFAT") << true;
        QTest::newRow("FAT") << false;
    }
    void synchronisationWithAnotherStickInTheSameSlotWithoutUdev()
    {
        QFETCH(bool, exfat);
        if (::geteuid() != 0)
            QSKIP("Mounting needs root");
        QStringList names = {QStringLiteral("a/a0.txt")};
        for (int i = 1; i <= 10; ++i)
            names << QStringLiteral("%1/f%2.txt").arg(i % 2 ? QStringLiteral("a") : QStringLiteral("b/c")).arg(i);
        for (const QString& name : names)
            makeOldFile(src(), name);
        const auto makeStick = [exfat](const QString& image, const QString& serial) {
            if (!exfat)
                return makeImage(image, 32, QStringLiteral("mkfs.vfat"), {QStringLiteral("-i"), serial});
            QProcess tune;
            tune.setProcessChannelMode(QProcess::MergedChannels);
            if (!makeImage(image, 32, QStringLiteral("mkfs.exfat"), {}))
                return false;
            tune.start(QStringLiteral("tune.exfat"), {QStringLiteral("-I"), QStringLiteral("0x") + serial, image});
            return tune.waitForFinished() && tune.exitStatus() == QProcess::NormalExit && tune.exitCode() == 0;
        };
        const QString first = m_root + QStringLiteral("/first.img");
        const QString second = m_root + QStringLiteral("/second.img");
        if (!makeStick(first, QStringLiteral("1234abcd")) || !makeStick(second, QStringLiteral("5678ef01")))
            QSKIP("No image of this kind can be made here (mkfs.vfat, mkfs.exfat, tune.exfat)");
        LoopDisk disk(second);
        if (disk.node.isEmpty())
            QSKIP("No loop device can be had here");
        const QString mountPoint = m_root + QStringLiteral("/stick");
        QVERIFY(QDir().mkpath(mountPoint));
        // Mounts the stick in the holder's namespace, udev's names hidden there.
        const auto hold = [&](DiskMounts::MountHolder& holder) {
            const QString udevNames = QStringLiteral("/dev/disk");
            if (QFileInfo::exists(udevNames) &&
                !holder.mount(udevNames, QStringLiteral("mount"),
                              {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("none"), udevNames}))
                return false;
            return exfat ? DiskMounts::holdExfat(holder, disk.node, mountPoint)
                         : holder.mount(mountPoint, QStringLiteral("mount"),
                                        {QStringLiteral("-t"), QStringLiteral("vfat"), QStringLiteral("-o"),
                                         QStringLiteral("quiet"), disk.node, mountPoint});
        };
        // The second stick holds one of the files the snapshot will list for D:, as S: holds it.
        {
            DiskMounts::MountHolder holder;
            if (!hold(holder))
                QSKIP("No driver here mounts an image of this kind");
            QVERIFY(QDir().mkpath(holder.seen(mountPoint) + QStringLiteral("/a")));
            copyKeepingStamp(src() + QStringLiteral("/a/a0.txt"),
                             holder.seen(mountPoint) + QStringLiteral("/a/a0.txt"));
            if (QTest::currentTestFailed())
                return;
        }
        const auto run = [&](const QString& profile) {
            DiskMounts::MountHolder holder;
            if (!hold(holder))
                return 125;
            QProcess program;
            holder.enter(program);
            if (!startProgram(program, profile))
                return -1;
            return waitForEnd(program);
        };
        if (!disk.swap(first))
            QSKIP("The loop device was taken meanwhile");
        mapDestination(mountPoint);
        const QString profile = writeSynchronisation();
        QVERIFY(!profile.isEmpty());
        QCOMPARE(run(profile), 0);
        QVERIFY(TestEnvironment::readFile(profile + QStringLiteral(".lst")).contains("1234-ABCD"));

        if (!disk.swap(second))
            QSKIP("The loop device was taken meanwhile");
        const int status = run(profile);
        verifyNothingDeletedInAnotherFolder(names, status);
        if (QTest::currentTestFailed())
            return;
        // The snapshot describes the stick in the slot now.
        QCOMPARE(run(profile), 0);
    }

    // D: on an exFAT stick (whole-second stamps; the kernel's driver, else exfat-fuse), in a
    // synchronisation by the snapshot. A save is copied across by a run while its stamp lies
    // within the stick's stamp granule of that run (stamped at the next whole second, so surely
    // not older than the run's start); then D:'s f.txt is saved again with the same size within
    // that second (its stamp set back to the one recorded, as the stick keeps it). Expected: the
    // second save is kept: the next run copies it to S:, or, where neither side's state was sure
    // yet, keeps both versions as a conflict, which S:'s later edit does not go over. Before that,
    // a quiet rerun of the untouched tree reads no file and leaves the snapshot as it is. Needs
    // root, loop devices, mkfs.exfat and a driver that mounts the image; skipped without them.
    void saveWithinTheStampGranuleIsKept_data()
    {
        QTest::addColumn<bool>("backward"); // the first save is D:'s, copied to S:; else S:'s, copied to D:
        QTest::newRow("D:'s save copied to S:, saved again") << true;
        QTest::newRow("S:'s save copied to D:, the copy saved again") << false;
    }
    void saveWithinTheStampGranuleIsKept()
    {
        QFETCH(bool, backward);
        Stick drive;
        if (const QString why = mountStickAsD(drive, false); !why.isEmpty())
            QSKIP(qPrintable(why));
        // The stick as the holder sees it; the program's runs see it at the mount point.
        const QString& stick = drive.folder;
        DiskMounts::MountHolder& holder = drive.holder;
        const auto run = [&holder](const QString& profile) { return runIn(holder, profile); };
        const QString profile = writeSynchronisation();
        QVERIFY(!profile.isEmpty());
        const QString a = src() + QStringLiteral("/f.txt");
        const QString b = stick + QStringLiteral("/f.txt");
        makeFileAt(a, "version 0", Old);
        QCOMPARE(run(profile), 0);
        QCOMPARE(contentsOf(b), QByteArray("version 0"));

        FileReads reads({{QStringLiteral("A"), src()}, {QStringLiteral("B"), stick}});
        if (!reads.isValid())
            QSKIP("The kernel gives no notices of file access here (inotify)");
        const QString snapshot = profile + QStringLiteral(".lst");
        const QByteArray written = FileReads::writeMark(snapshot);
        QCOMPARE(run(profile), 0);
        QCOMPARE(reads.take(), QStringList());
        QCOMPARE(FileReads::writeMark(snapshot), written);

        // A save, its stamp set with both times: exfat-fuse takes a last-write time given alone
        // (the access time left as it is) for the time of the call.
        const auto save = [](const QString& hostPath, const QByteArray& contents, qint64 second) {
            makeFile(hostPath, contents);
            const timespec times[2] = {{second, 0}, {second, 0}};
            QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(hostPath).constData(), times, 0) == 0);
        };
        const QByteArray first = backward ? "B's save1" : "A's save1";
        save(backward ? b : a, first, QDateTime::currentSecsSinceEpoch() + 1);
        QCOMPARE(run(profile), 0);
        QVERIFY2(lastRecord().contains(backward ? QStringLiteral("File copied backward:")
                                                : QStringLiteral("File copied forward:")),
                 qPrintable(lastRecord()));
        QCOMPARE(contentsOf(a), first);
        QCOMPARE(contentsOf(b), first);
        const qint64 recorded = QFileInfo(b).lastModified().toSecsSinceEpoch();
        save(b, "B's save2", recorded);
        QCOMPARE(QFileInfo(b).lastModified().toSecsSinceEpoch(), recorded);
        QCOMPARE(run(profile), 0);
        const bool copied = contentsOf(a) == "B's save2";
        QVERIFY2(copied || (contentsOf(b) == "B's save2" && lastRecord().contains(QStringLiteral("File skipped:"))),
                 qPrintable(lastRecord()));
        makeFileAt(a, "A's edit, longer", QDateTime::currentDateTime().addSecs(5));
        QCOMPARE(run(profile), 0);
        if (!copied)
            QCOMPARE(contentsOf(b), QByteArray("B's save2"));
    }

    // A backup of a deep tree (a chain of 220 folders, 300 folders side by side) under a low
    // limit of open files that the program cannot raise: every file whose path a Windows path
    // can carry (260 characters with the drive) is copied, none is lost to "too many open files".
    void deepTreeUnderLowOpenFileLimit()
    {
        QStringList files;
        QString chain = QStringLiteral("/deep");
        for (int level = 0; level < 220; ++level) {
            chain += QStringLiteral("/c");
            files << chain + QStringLiteral("/f.txt");
        }
        for (int folder = 0; folder < 300; ++folder) {
            for (int file = 0; file < 3; ++file)
                files << QStringLiteral("/deep/d%1/f%2.txt").arg(folder).arg(file);
        }
        const QString profile = m_root + QStringLiteral("/deep.dvp");
        QVERIFY(writeUnattended(QStringLiteral("deep"), profile));
        // A first run makes the destination's folders, a second one replaces every file in them
        // (the copies the run makes ahead each hold a file open).
        const QDateTime first = QDateTime::currentDateTime().addSecs(-3600);
        for (const QByteArray& version : {QByteArray("first "), QByteArray("second ")}) {
            for (const QString& file : std::as_const(files))
                makeFileAt(src() + file, version + file.toUtf8(), first.addSecs(version.size() * 60));
            QCOMPARE(runWithFileLimit(profile, 64, 64), 2); // the paths too long for Windows
            QStringList missing;
            int copied = 0;
            for (const QString& file : std::as_const(files)) {
                if (QStringLiteral("D:").size() + file.size() > 260)
                    continue;
                ++copied;
                if (contentsOf(dest() + file) != version + file.toUtf8())
                    missing << file;
            }
            QVERIFY2(missing.isEmpty(),
                     qPrintable(version + QString::number(missing.size()) + u' ' + missing.value(0)));
            QVERIFY(copied > 1000);
        }
        const QString log = readLog();
        QVERIFY2(!log.contains(QStringLiteral("Error 4 ")), qPrintable(log.left(3000)));
    }

    // At start-up the program raises its soft limit of open files to the hard limit: the
    // command it starts before the run inherits it and writes it down.
    void startUpRaisesOpenFileLimit()
    {
        rlimit limit;
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &limit), 0);
        if (limit.rlim_max <= 64)
            QSKIP("the hard limit of open files leaves nothing to raise");
        const QString script = m_root + QStringLiteral("/limit.sh");
        makeFile(script, QStringLiteral("#!/bin/sh\nulimit -n > '%1/limit.txt'\n").arg(m_root).toUtf8());
        QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        makeFile(src() + QStringLiteral("/one/a.txt"), "alpha");
        const QString profile = m_root + QStringLiteral("/limit.dvp");
        QVERIFY(writeUnattended(QStringLiteral("one"), profile,
                                [&script](cParameters& p) { p.BeforeExecs.add(TestEnvironment::win(script)); }));

        QCOMPARE(runWithFileLimit(profile, 64, limit.rlim_max), 0);
        const QByteArray expected =
            limit.rlim_max == RLIM_INFINITY ? QByteArray("unlimited") : QByteArray::number(quint64(limit.rlim_max));
        QCOMPARE(contentsOf(m_root + QStringLiteral("/limit.txt")).trimmed(), expected);
    }

    // A run with errors ends the program with status 2: the source folder is missing.
    void failedRunExitsWithTwo()
    {
        const QString profile = m_root + QStringLiteral("/broken.dvp");
        QVERIFY(writeUnattended(QStringLiteral("one"), profile,
                                [](cParameters& p) { p.SrcDrive = QStringLiteral("Q:"); })); // not mapped
        QCOMPARE(runProgram(profile), 2);
        QCOMPARE(runsCounted(), 1);
    }

    // A profile that copies a big file of zeros that compresses slowly into "one", changed by
    // `edit`.
    QString slowProfile(const ProfileEdit& edit = {})
    {
        [&] {
            QVERIFY(QDir().mkpath(src() + QStringLiteral("/one")));
            QFile big(src() + QStringLiteral("/one/big.bin"));
            QVERIFY(big.open(QIODevice::WriteOnly));
            QVERIFY(big.resize(qint64(2) << 30)); // sparse: takes no room
        }();
        const QString profile = m_root + QStringLiteral("/slow.dvp");
        const bool written = writeProfile(QStringLiteral("one"), profile, [&edit](cParameters& p) {
            p.DirZlib = true;
            p.AutoRun = true;
            if (edit)
                edit(p);
        });
        return written ? profile : QString();
    }

    // The host paths of the files the program holds open. A file without a name shows in /proc
    // as "<folder>/#<inode> (deleted)".
    static QStringList openFiles(const QProcess& program)
    {
        QStringList paths;
        const QString fds = QStringLiteral("/proc/%1/fd").arg(program.processId());
        for (const QFileInfo& fd : QDir(fds).entryInfoList(QDir::System | QDir::Files))
            paths << fd.symLinkTarget();
        return paths;
    }

    // Whether the program holds a file in the host folder `folder` open: a copy is being
    // written there.
    static bool writingIn(const QProcess& program, const QString& folder)
    {
        const QStringList paths = openFiles(program);
        return std::any_of(paths.cbegin(), paths.cend(),
                           [&folder](const QString& path) { return path.startsWith(folder + u'/'); });
    }

    // SIGTERM during a run is a cancel: the run stops at its next check (here within the copy of
    // a big file), is logged as cancelled, and the program ends with status 1 within seconds
    // although the profile does not ask to exit. Nothing of the copy is left. The copy cut by the
    // stop is an error of the run; where the profile reports such errors ("interruption on
    // error"), the box that would ask about it takes its Quit without showing: nobody is there to
    // answer, in mute mode or with the main window alike. Where the box is already open for a
    // copy that failed before the request (the destination is read-only for the program, in a
    // mount namespace of its own: root only), the request answers it as Quit at once, although a
    // box in its first second takes no answer from the user.
    void terminationCancelsRun_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("report"); // Problem4Message
        QTest::addColumn<bool>("mute");
        QTest::addColumn<bool>("failedFirst"); // the request comes in the first second of a box open
        QTest::newRow("SIGTERM") << int(SIGTERM) << false << true << false;
        QTest::newRow("SIGHUP") << int(SIGHUP) << false << true << false;
        QTest::newRow("SIGTERM, interruption reported") << int(SIGTERM) << true << true << false;
        QTest::newRow("SIGHUP, interruption reported") << int(SIGHUP) << true << true << false;
        QTest::newRow("SIGTERM, interruption reported, main window") << int(SIGTERM) << true << false << false;
        QTest::newRow("SIGTERM, box open for an earlier failure, main window") << int(SIGTERM) << true << false << true;
    }
    void terminationCancelsRun()
    {
        QFETCH(int, signal);
        QFETCH(bool, report);
        QFETCH(bool, mute);
        QFETCH(bool, failedFirst);
        if (failedFirst && ::geteuid() != 0)
            QSKIP("A destination read-only for the program alone needs root");
        const QString profile = slowProfile([report](cParameters& p) { p.Problem4Message = report; });
        QVERIFY(!profile.isEmpty());
        const QString target = dest() + QStringLiteral("/one");
        const StatusFile windows(m_root + QStringLiteral("/windows.txt"));
        const QString box = QStringLiteral("InterruptionDlg");

        QProcess program;
        if (failedFirst)
            startOnReadOnlyFolder(program, dest());
        QVERIFY(mute ? startProgram(program, profile) : startWithWindow(program, profile));
        if (failedFirst)
            QTRY_VERIFY_WITH_TIMEOUT(windows.shows(box), 60000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(writingIn(program, target), 60000);
        ::kill(static_cast<pid_t>(program.processId()), signal);
        const bool ended = program.waitForFinished(15000);
        if (!ended) {
            program.kill();
            program.waitForFinished();
        }
        QVERIFY2(ended, "the program still runs 15 s after the request to end");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        QCOMPARE(windows.shows(box), failedFirst);
        QVERIFY(QDir(target).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());
        const QString log = readLog();
        QVERIFY2(log.contains(QStringLiteral("Canceled")), qPrintable(log));
        QCOMPARE(log.count(QStringLiteral("--- END ")), 1);
    }

    // A copy to a new file is written into a file without a name where the file system has
    // them: a run killed in the middle of it (SIGKILL, nothing can clean up) leaves nothing in
    // the destination.
    void killedCopyOfNewFileLeavesNothing()
    {
        const QString profile = slowProfile();
        QVERIFY(!profile.isEmpty());
        const QString target = dest() + QStringLiteral("/one");
        QVERIFY(QDir().mkpath(target));
        {
            HostFile probe;
            if (probe.createUnnamed(TestEnvironment::win(target)) != 0)
                QSKIP("the file system of the test folder makes no files without a name");
        }
        QProcess program;
        startProgram(program, profile);
        QVERIFY(program.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(writingIn(program, target), 60000);
        QVERIFY(QDir(target).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());
        program.kill();
        QVERIFY(program.waitForFinished(60000));
        QVERIFY(QDir(target).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());
    }

    // D: on an exFAT stick through exfat-fuse, which has neither a rename that refuses to replace
    // nor hard links: a copy takes its new file's name with a claim (an empty file made under it)
    // and renames the complete copy over that. A run killed between the two (held as it makes the
    // claim) leaves the claim behind; the next run does not take it for a file of the user's: it
    // copies new.bin across and leaves nothing else behind, and it never copies the empty claim
    // over S:'s file, whether or not a snapshot covers the folder. Needs root, loop devices,
    // mkfs.exfat, exfat-fuse and fanotify's permission events; skipped without them.
    void killedClaimIsNoFileOfTheUsers_data()
    {
        QTest::addColumn<bool>("snapshot");
        QTest::newRow("first synchronisation") << false;
        QTest::newRow("later synchronisation") << true;
    }
    void killedClaimIsNoFileOfTheUsers()
    {
        QFETCH(bool, snapshot);
        // exfat-fuse itself: the kernel's driver has a rename that refuses to replace.
        Stick drive;
        if (const QString why = mountStickAsD(drive, true); !why.isEmpty())
            QSKIP(qPrintable(why));
        const QString& stick = drive.folder;
        DiskMounts::MountHolder& holder = drive.holder;
        const auto start = [&holder](QProcess& program, const QString& profile) {
            holder.enter(program);
            return startProgram(program, profile);
        };
        const auto run = [&start](const QString& profile) {
            QProcess program;
            return start(program, profile) ? waitForEnd(program) : -1;
        };
        const QString profile = writeSynchronisation();
        QVERIFY(!profile.isEmpty());
        makeFileAt(src() + QStringLiteral("/a.txt"), "alpha", Old);
        if (snapshot)
            QCOMPARE(run(profile), 0);

        makeFileAt(src() + QStringLiteral("/new.bin"), "new contents", Old);
        {
            OpenGate gate(stick);
            if (!gate.armed())
                QSKIP("fanotify's permission events cannot be had here");
            QProcess program;
            QVERIFY(start(program, profile));
            const bool held = gate.waitForOpening([](const QString& name) { return name == QLatin1String("new.bin"); });
            if (held)
                ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
            gate.release();
            QVERIFY(held);
            QCOMPARE(waitForEnd(program), -2);
        }
        // What the kill left under the real name: the claim, an empty file stamped now.
        QVERIFY(QFileInfo::exists(stick + QStringLiteral("/new.bin")));
        QCOMPARE(QFileInfo(stick + QStringLiteral("/new.bin")).size(), 0);

        QCOMPARE(run(profile), 0);
        QCOMPARE(contentsOf(src() + QStringLiteral("/new.bin")), QByteArray("new contents"));
        QCOMPARE(contentsOf(stick + QStringLiteral("/new.bin")), QByteArray("new contents"));
        QCOMPARE(QDir(stick).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
                 QStringList({QStringLiteral("a.txt"), QStringLiteral("new.bin")}));
        QVERIFY2(lastRecord().contains(QStringLiteral("Leftover temporary file removed:")), qPrintable(lastRecord()));
        QCOMPARE(run(profile), 0);
        QCOMPARE(contentsOf(stick + QStringLiteral("/new.bin")), QByteArray("new contents"));
    }

    // D: on an exFAT stick through exfat-fuse, where every copy takes its name with a claim: a run
    // that copies a file into each of 40 folders keeps one note of its claims per folder, at most
    // 32 of them at once (held at its claim in the last folder, the test counts the others); the notes
    // it lets go on the way go with it, and none is left at its end. The next run finds nothing
    // to do and no leftover. Needs root, loop devices, mkfs.exfat, exfat-fuse and fanotify's
    // permission events; skipped without them.
    void claimsInMoreFoldersThanNotesKept()
    {
        Stick drive;
        if (const QString why = mountStickAsD(drive, true); !why.isEmpty())
            QSKIP(qPrintable(why));
        const QString& stick = drive.folder;
        DiskMounts::MountHolder& holder = drive.holder;
        const QString profile = writeSynchronisation();
        QVERIFY(!profile.isEmpty());
        constexpr int Folders = 40;
        const auto folder = [](int i) { return QStringLiteral("/d%1").arg(i, 2, 10, QLatin1Char('0')); };
        for (int i = 0; i < Folders; ++i) {
            makeOldFile(src() + folder(i), QStringLiteral("f.txt"));
            QVERIFY(QDir().mkpath(stick + folder(i)));
        }
        // The notes in the folders, but for the last one: the run held at its claim there keeps
        // that folder busy.
        const auto notes = [&](int folders) {
            int count = 0;
            for (int i = 0; i < folders; ++i) {
                const QStringList names = QDir(stick + folder(i)).entryList(QDir::Files | QDir::Hidden | QDir::System);
                count += int(std::count_if(names.cbegin(), names.cend(), &NameClaim::isNoteName));
            }
            return count;
        };
        {
            OpenGate gate(stick + folder(Folders - 1));
            if (!gate.armed())
                QSKIP("fanotify's permission events cannot be had here");
            QProcess program;
            holder.enter(program);
            QVERIFY(startProgram(program, profile));
            const bool held = gate.waitForOpening([](const QString& name) { return name == QLatin1String("f.txt"); });
            const int kept = notes(Folders - 1);
            gate.release();
            QVERIFY(held);
            QCOMPARE(waitForEnd(program), 0);
            QVERIFY2(kept > 0 && kept <= 32, qPrintable(QString::number(kept)));
        }
        for (int i = 0; i < Folders; ++i)
            QCOMPARE(contentsOf(stick + folder(i) + QStringLiteral("/f.txt")), QByteArray("f.txt"));
        QCOMPARE(notes(Folders), 0);
        QCOMPARE(runIn(holder, profile), 0);
        const QString log = lastRecord();
        QVERIFY2(!log.contains(QStringLiteral("File copied")) && !log.contains(QStringLiteral("Leftover")),
                 qPrintable(log));
    }

    // A user's files named exactly as the program names its temporary copies and the notes of
    // its renames (their checks and all) on S:, whose file system keeps the marks that prove a
    // temporary file the program's (these carry none), synchronised with an exFAT stick on D:,
    // which keeps no marks: there a name with a valid check stands for the mark. Their copies on
    // the stick are no leftovers all the same: their namesakes on S: are the user's, and the
    // snapshot lists them. The run copies two of them to the stick, where the user has copied the
    // third already (cp -p); all stay on both sides run after run, and a deletion on S: goes
    // across as any other. A file of such a name written straight onto the stick, with no
    // namesake and unknown to the snapshot, is still a leftover and goes. Needs root, loop
    // devices and mkfs.exfat; skipped without them.
    void userFilesNamedLikeLeftovers()
    {
        Stick drive;
        if (const QString why = mountStickAsD(drive, false); !why.isEmpty())
            QSKIP(qPrintable(why));
        const QString& stick = drive.folder;
        DiskMounts::MountHolder& holder = drive.holder;
        const auto run = [&holder](const QString& profile) { return runIn(holder, profile); };
        const QString profile = writeSynchronisation();
        QVERIFY(!profile.isEmpty());
        const QString note = TemporaryMark::taggedName(NameClaim::NotePrefix);
        const QString copy = TemporaryMark::taggedName(HostFile::TemporaryPrefix);
        const QString onBoth = TemporaryMark::taggedName(NameClaim::NotePrefix);
        QStringList users{note, copy, onBoth};
        users.sort();
        for (const QString& name : std::as_const(users))
            makeOldFile(src(), name);
        copyKeepingStamp(src() + u'/' + onBoth, stick + u'/' + onBoth);

        QCOMPARE(run(profile), 0);
        QCOMPARE(filesIn(stick), users);
        QVERIFY2(!readLog().contains(QStringLiteral("Leftover temporary file removed:")), qPrintable(readLog()));
        const QString stray = TemporaryMark::taggedName(NameClaim::NotePrefix);
        makeFile(stick + u'/' + stray, "");
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(run(profile), 0);
            const QString log = readLog();
            QVERIFY2(!log.contains(QStringLiteral("File deleted:")), qPrintable(log));
            QCOMPARE(filesIn(src()), users);
            QCOMPARE(filesIn(stick), users);
            for (const QString& name : std::as_const(users))
                QCOMPARE(contentsOf(stick + u'/' + name), name.toUtf8());
        }
        QCOMPARE(readLog().count(QStringLiteral("Leftover temporary file removed:")), 1);
        QVERIFY(readLog().contains(QStringLiteral("D:\\") + stray));

        // The user deletes two of them on S: and edits the second on the stick: the first is
        // deleted on the stick, the second is a conflict kept through the runs that follow.
        QVERIFY(QFile::remove(src() + u'/' + note));
        QVERIFY(QFile::remove(src() + u'/' + copy));
        makeFile(stick + u'/' + copy, "edited on the stick");
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(run(profile), 0);
            const QString log = lastRecord();
            QCOMPARE(log.count(QStringLiteral("File deleted:")), i == 0 ? 1 : 0);
            if (i == 0)
                QVERIFY2(log.contains(QRegularExpression(QStringLiteral("File deleted: +D:\\\\") +
                                                         QRegularExpression::escape(note))),
                         qPrintable(log));
            QVERIFY2(!log.contains(QStringLiteral("Leftover temporary file removed:")), qPrintable(log));
            QCOMPARE(filesIn(src()), QStringList{onBoth});
            QCOMPARE(filesIn(stick), (QStringList{onBoth, copy})); // in the order of their prefixes
            QCOMPARE(contentsOf(stick + u'/' + copy), QByteArray("edited on the stick"));
        }
    }

    // A user's file named as the notes of the program's renames through a claim are (their check
    // and all), holding the name of e.txt as such a note would (in either form), beside an empty
    // e.txt of the user's made after it, on S:, kept in step with an exFAT stick on D:, which keeps
    // no marks. The stick's copy of the note is the user's (S: lists its namesake), so it claims
    // nothing there: e.txt stays listed on both sides run after run, never deleted as one-sided,
    // and a backup never copies it again onto a name it cannot take. Needs root, loop devices and
    // mkfs.exfat; skipped without them.
    void usersNoteClaimsNothing_data()
    {
        QTest::addColumn<bool>("backup");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("synchronisation") << false << QByteArray("\0e.txt\0", 7);
        QTest::newRow("synchronisation, a note of the older form") << false << QByteArray("e.txt");
        QTest::newRow("backup") << true << QByteArray("\0e.txt\0", 7);
    }
    void usersNoteClaimsNothing()
    {
        QFETCH(bool, backup);
        QFETCH(QByteArray, text);
        Stick drive;
        if (const QString why = mountStickAsD(drive, false); !why.isEmpty())
            QSKIP(qPrintable(why));
        const QString& stick = drive.folder;
        DiskMounts::MountHolder& holder = drive.holder;
        const QString profile = writeSynchronisation([backup](cParameters& p) {
            if (backup)
                p.TouchSrc = false;
        });
        QVERIFY(!profile.isEmpty());
        const QString note = TemporaryMark::taggedName(NameClaim::NotePrefix);
        makeFile(src() + u'/' + note, text);
        makeFile(src() + QStringLiteral("/e.txt"), QByteArray());
        const QStringList both{QStringLiteral("e.txt"), note};
        for (int run = 0; run < 3; ++run) {
            QCOMPARE(runIn(holder, profile), 0);
            const QString log = lastRecord();
            QVERIFY2(!log.contains(QStringLiteral("File deleted:")) && !log.contains(QStringLiteral("ERROR")),
                     qPrintable(log));
            QCOMPARE(log.contains(QStringLiteral("File copied forward:")), run == 0);
            QCOMPARE(filesIn(src()), both);
            QCOMPARE(filesIn(stick), both);
        }
    }

    // SIGTERM while a pause of 40 s in the commands before or after the run waits: the pause
    // ends at once, the run counts as cancelled and the program ends with status 1 within a few
    // seconds. A command before the pause leaves a marker, so the test knows the pause has begun.
    void terminationEndsPause_data()
    {
        QTest::addColumn<bool>("before");
        QTest::addColumn<int>("signal");
        QTest::newRow("before the run") << true << int(SIGTERM);
        QTest::newRow("after the run") << false << int(SIGTERM);
        QTest::newRow("before the run, SIGHUP") << true << int(SIGHUP);
    }
    void terminationEndsPause()
    {
        QFETCH(bool, before);
        QFETCH(int, signal);
        makeFile(src() + QStringLiteral("/one/a.txt"), "alpha");
        const QString marker = m_root + QStringLiteral("/pausing");
        const QString profile = m_root + QStringLiteral("/pause.dvp");
        QVERIFY(writeUnattended(QStringLiteral("one"), profile, [&](cParameters& p) {
            TMyStringList& execs = before ? p.BeforeExecs : p.AfterExecs;
            execs.add(QStringLiteral("touch?\"%1\"").arg(marker));
            execs.add(QString(), 40);
        }));

        QProcess program;
        QVERIFY(startProgram(program, profile));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 60000);
        ::kill(static_cast<pid_t>(program.processId()), signal);
        QVERIFY2(program.waitForFinished(10000), "the program still waits after the request to end");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        // Stopped before it began, the run copied nothing.
        QCOMPARE(QFile::exists(dest() + QStringLiteral("/one/a.txt")), !before);
    }

    // A program started with the hang-up or the interrupt ignored (by nohup, or as a job that
    // a shell runs in the background) keeps ignoring it: the terminal that closes does not
    // cancel its run. The run waits 3 s in a pause of the commands before it, after a marker.
    void ignoredRequestLeavesTheRunGoing_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void ignoredRequestLeavesTheRunGoing()
    {
        QFETCH(int, signal);
        makeFile(src() + QStringLiteral("/one/a.txt"), "alpha");
        const QString marker = m_root + QStringLiteral("/pausing");
        const QString profile = m_root + QStringLiteral("/pause.dvp");
        QVERIFY(writeUnattended(QStringLiteral("one"), profile, [&](cParameters& p) {
            p.BeforeExecs.add(QStringLiteral("touch?\"%1\"").arg(marker));
            p.BeforeExecs.add(QString(), 3);
        }));

        QProcess program;
        program.setChildProcessModifier([signal] { ::signal(signal, SIG_IGN); });
        QVERIFY(startProgram(program, profile));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 60000);
        ::kill(static_cast<pid_t>(program.processId()), signal);
        QCOMPARE(waitForEnd(program), 0);
        QCOMPARE(TestEnvironment::readFile(dest() + QStringLiteral("/one/a.txt")), QByteArray("alpha"));
    }

    // A request to end the program while the run waits in a slow-down of ten minutes (the
    // profile shows each step and pauses after it; the first pause is the one before the
    // snapshot is read) ends the wait at once: the run is cancelled and the program ends with
    // status 1 within seconds. A command before the run leaves a marker, so the test knows the
    // run is about to wait.
    void terminationEndsSlowDown_data() { addTerminationRows(); }
    void terminationEndsSlowDown()
    {
        QFETCH(int, signal);
        makeFileAt(src() + QStringLiteral("/a.txt"), "alpha", Old);
        const QString marker = m_root + QStringLiteral("/starting");
        const QString profile = writeSynchronisation([&](cParameters& p) {
            p.ShowExtra = true;
            p.SlowDown = 600000;
            p.BeforeExecs.add(QStringLiteral("touch?\"%1\"").arg(marker));
        });
        QVERIFY(!profile.isEmpty());

        QProcess program;
        QVERIFY(startProgram(program, profile));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 60000);
        ::kill(static_cast<pid_t>(program.processId()), signal);
        QVERIFY2(program.waitForFinished(10000), "the program still waits after the request to end");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        QVERIFY(!QFile::exists(dest() + QStringLiteral("/a.txt")));
    }

    // A problem box open in a run without a window: SIGTERM answers it as No, the run stops,
    // and the program ends with status 1 instead of waiting for ever.
    void terminationAnswersOpenBox()
    {
        makeFile(src() + QStringLiteral("/one/a.txt"), "alpha");
        makeFile(dest() + QStringLiteral("/one/a.txt"), "not a compressed backup");
        const QString profile = m_root + QStringLiteral("/asks.dvp");
        QVERIFY(writeProfile(QStringLiteral("one"), profile, [](cParameters& p) {
            p.DirZlib = true;
            p.Problem3Message = true;
            p.AutoRun = true;
        }));

        QProcess program;
        QVERIFY(startProgram(program, profile));
        // The log is on disk before the box opens.
        QTRY_VERIFY_WITH_TIMEOUT(readLog().contains(QStringLiteral("it was not compressed by Dorvan")), 60000);
        QCOMPARE(terminate(program), 1);
        QCOMPARE(readLog().count(QStringLiteral("--- END ")), 1);
    }

    // A request to end the program that comes before the run after opening has begun (here
    // sent at once, and taken as soon as the program takes such requests, during the run's start
    // delay) cancels that run: status 1, said on standard error, nothing done and no run in the
    // log, whether or not the profile asks to exit.
    void terminationBeforeTheRunBegins_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("exitAfter");
        QTest::newRow("SIGTERM") << int(SIGTERM) << true;
        QTest::newRow("SIGTERM, no exit after the run") << int(SIGTERM) << false;
        QTest::newRow("SIGHUP") << int(SIGHUP) << true;
    }
    void terminationBeforeTheRunBegins()
    {
        QFETCH(int, signal);
        QFETCH(bool, exitAfter);
        makeFile(src() + QStringLiteral("/one/a.txt"), "alpha");
        const QString profile = m_root + QStringLiteral("/early.dvp");
        QVERIFY(writeUnattended(QStringLiteral("one"), profile, [&](cParameters& p) { p.AutoExit = exitAfter; }));

        QProcess program;
        QVERIFY(startWithSignalHeld(program, profile, signal));
        ::kill(static_cast<pid_t>(program.processId()), signal);
        QCOMPARE(waitForEnd(program), 1);
        const QString errors = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(errors.contains(QStringLiteral("was cancelled")), qPrintable(errors));
        QVERIFY(!QFile::exists(dest() + QStringLiteral("/one/a.txt")));
        QVERIFY(!readLog().contains(QStringLiteral("--- BEGIN --- ")));
        QCOMPARE(runsCounted(), 0);
    }

    // A request to end the program while the summary of a finished run is open ends it with
    // that run's own status: the run is over. The summary opens after every run here.
    void terminationWithTheSummaryOpen_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<int>("status");
        QTest::newRow("successful run") << false << 0;
        QTest::newRow("run with errors") << true << 2;
    }
    void terminationWithTheSummaryOpen()
    {
        QFETCH(bool, fails);
        QFETCH(int, status);
        makeFile(src() + QStringLiteral("/one/a.txt"), "alpha");
        const QString profile = m_root + QStringLiteral("/summary.dvp");
        QVERIFY(writeUnattended(QStringLiteral("one"), profile, [&](cParameters& p) {
            p.ShowSummary = 0;
            if (fails)
                p.SrcDrive = QStringLiteral("Q:"); // not mapped
        }));

        const StatusFile windows(m_root + QStringLiteral("/windows.txt"));
        QProcess program;
        QVERIFY(startProgram(program, profile));
        QTRY_VERIFY_WITH_TIMEOUT(windows.shows(QStringLiteral("SummaryDlg")), 60000);
        QCOMPARE(terminate(program), status);
        QCOMPARE(readLog().count(QStringLiteral("--- END ")), 1);
        QCOMPARE(QFile::exists(dest() + QStringLiteral("/one/a.txt")), !fails);
    }

    // A profile in an older format opened without a window: the upgrade notice goes into the
    // run's log instead of waiting for OK.
    void upgradeNoticeInMuteMode()
    {
        makeFile(src() + QStringLiteral("/one/a.txt"), "alpha");
        const QString profile = m_root + QStringLiteral("/old.dvp");
        QVERIFY(writeUnattended(QStringLiteral("one"), profile));
        // Cut the newest block: what is left is a file of the older format.
        QFile f(profile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll().mid(2);
        f.close();
        QString text(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
        const qsizetype cut = text.indexOf(QStringLiteral("\r\nDorvan 7.0 Extra Data"));
        QVERIFY(cut > 0);
        text.truncate(cut + 2);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("\xFF\xFE", 2);
        f.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        f.close();

        QCOMPARE(runProgram(profile), 0);
        QVERIFY(QFile::exists(dest() + QStringLiteral("/one/a.txt")));
        QVERIFY(readLog().contains(QStringLiteral("You have opened a file that is not in version 7 format.")));
    }

    // A relative host path is taken from the current folder: the profile there runs, not the
    // last file.
    void relativePathFromTheCurrentFolder()
    {
        makeFile(src() + QStringLiteral("/one/a.txt"), "alpha");
        makeFile(src() + QStringLiteral("/two/b.txt"), "beta");
        QVERIFY(QDir().mkpath(m_root + QStringLiteral("/jobs")));
        for (const QString& name : {QStringLiteral("one"), QStringLiteral("two")})
            QVERIFY(writeUnattended(name, m_root + QStringLiteral("/jobs/") + name + QStringLiteral(".dvp")));
        reopenLastFile(m_root + QStringLiteral("/jobs/two.dvp"));

        QCOMPARE(runProgram(QStringLiteral("./jobs/one.dvp"), m_root), 0);
        QVERIFY(QFile::exists(dest() + QStringLiteral("/one/a.txt")));
        QVERIFY(!QFile::exists(dest() + QStringLiteral("/two/b.txt")));
    }

    // A named file that does not exist or cannot be read ends a mute program at once with status
    // 2 and its error on standard error; the last file is not run in its place.
    void unreadableFileEndsWithTwo_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing, relative") << "./absent.dvp"
                                           << "Error 2 - File not found.";
        QTest::newRow("missing, absolute") << "%ROOT%/absent.dvp"
                                           << "Error 2 - File not found.";
        QTest::newRow("not a profile") << "%ROOT%/notes.dvp"
                                       << "Invalid file format.";
    }
    void unreadableFileEndsWithTwo()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        file.replace(QStringLiteral("%ROOT%"), m_root);
        makeFile(m_root + QStringLiteral("/notes.dvp"), "just some text\n");
        makeFile(src() + QStringLiteral("/one/a.txt"), "alpha");
        const QString last = m_root + QStringLiteral("/last.dvp");
        QVERIFY(writeUnattended(QStringLiteral("one"), last));
        reopenLastFile(last);

        QString errors;
        QCOMPARE(runProgram(file, m_root, &errors), 2);
        QVERIFY2(errors.contains(QStringLiteral("Error reading ")), qPrintable(errors));
        QVERIFY2(errors.contains(message), qPrintable(errors));
        QVERIFY(!QFile::exists(dest() + QStringLiteral("/one/a.txt")));
        QCOMPARE(runsCounted(), 0);
    }

    // A Drives.ini that cannot be read or holds lines that are no drives: the run without its
    // drives fails, and standard error says what is wrong with the file. A FIFO or a link to a
    // device is refused at once instead of hanging the program or filling the memory.
    void drivesFileProblemIsSaid_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("garbage") << "garbage"
                                 << "Drives.ini, line 2, is not a drive entry";
        QTest::newRow("FIFO") << "fifo"
                              << "Not a file but a pipe, a socket or a device.";
        QTest::newRow("link to /dev/zero") << "zero"
                                           << "Not a file but a pipe, a socket or a device.";
        QTest::newRow("folder") << "folder"
                                << "Error 5 - ";
        QTest::newRow("too large") << "large"
                                   << "The file size exceeds the limit allowed";
    }
    void drivesFileProblemIsSaid()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        makeFile(src() + QStringLiteral("/one/a.txt"), "alpha");
        const QString profile = m_root + QStringLiteral("/backup.dvp");
        QVERIFY(writeUnattended(QStringLiteral("one"), profile));
        const QString drives = settingsFolder() + QStringLiteral("/Drives.ini");
        QVERIFY(QFile::remove(drives));
        if (kind == u"garbage") {
            makeFile(drives, "# drives\n\x01\x7f\xfe binary \x1b[2J\x07junk\n");
        } else if (kind == u"fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(drives).constData(), 0644), 0);
        } else if (kind == u"zero") {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), drives));
        } else if (kind == u"folder") {
            QVERIFY(QDir().mkpath(drives));
        } else {
            QFile big(drives);
            QVERIFY(big.open(QIODevice::WriteOnly));
            QVERIFY(big.resize(qint64(2) << 20)); // sparse
        }

        QString errors;
        QCOMPARE(runProgram(profile, QString(), &errors), 2);
        QVERIFY2(errors.contains(QStringLiteral("Dorvan 7: ")), qPrintable(errors));
        QVERIFY2(errors.contains(message), qPrintable(errors));
        QVERIFY(!QFile::exists(dest() + QStringLiteral("/one/a.txt")));
        // What the file holds is written as the log writes names: no control character reaches
        // the terminal.
        QVERIFY2(std::none_of(errors.cbegin(), errors.cend(), [](QChar c) { return c < u' ' && c != u'\n'; }),
                 qPrintable(errors));
        if (kind == u"garbage")
            QVERIFY2(errors.contains(QStringLiteral(": <01><7F>\u00FE binary <1B>[2J<07>junk")), qPrintable(errors));
    }

    // A settings file that cannot be read nor written (here a FIFO): standard error says so at
    // start; the run's time is not stored, which is an error of the run, written into its log
    // and said on standard error; no box waits.
    void settingsFileNotWritableIsAnError()
    {
        makeFile(src() + QStringLiteral("/one/a.txt"), "alpha");
        const QString profile = m_root + QStringLiteral("/backup.dvp");
        QVERIFY(writeUnattended(QStringLiteral("one"), profile));
        const QString ini = settingsFolder() + QStringLiteral("/Dorvan7.ini");
        QFile::remove(ini);
        QCOMPARE(::mkfifo(QFile::encodeName(ini).constData(), 0644), 0);

        QString errors;
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(runProgram(profile, QString(), &errors), 2);
        QVERIFY(timer.elapsed() < 20000);
        QVERIFY(QFile::exists(dest() + QStringLiteral("/one/a.txt")));
        QVERIFY2(errors.contains(QStringLiteral("Dorvan 7: Cannot store the time of this successful run in ")),
                 qPrintable(errors));
        QVERIFY2(errors.contains(QStringLiteral("Dorvan 7: Cannot read ")), qPrintable(errors));
        QVERIFY2(errors.contains(QStringLiteral("Not a file but a pipe, a socket or a device.")), qPrintable(errors));
        // The summary above was written before: the lines after the run end with the final count.
        const QStringList lines = readLog().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QVERIFY(lines.size() > 3);
        QCOMPARE(lines.at(lines.size() - 3).left(8), QStringLiteral("--- END "));
        QVERIFY2(lines.at(lines.size() - 2)
                     .startsWith(QStringLiteral("ERROR: Cannot store the time of this successful run in ")),
                 qPrintable(lines.join(u'\n')));
        QCOMPARE(lines.last(), QStringLiteral("%1: %2").arg(QStringLiteral("Errors"), 40).arg(1, 10));
    }

    // A log that cannot be opened (a pipe, with or without a reader, or a folder in its place):
    // the run goes on without it and ends with errors, said on standard error; the program never
    // waits on the pipe.
    void logThatCannotBeOpenedIsAnError_data() { FileStandIn::addRows(); }
    void logThatCannotBeOpenedIsAnError()
    {
        QFETCH(QString, kind);
        makeFile(src() + QStringLiteral("/one/a.txt"), "alpha");
        const QString profile = m_root + QStringLiteral("/backup.dvp");
        QVERIFY(writeUnattended(QStringLiteral("one"), profile));
        const FileStandIn standIn(logHost(), kind);
        QVERIFY(standIn.made());

        QString errors;
        QCOMPARE(runProgram(profile, QString(), &errors), 2);
        QVERIFY(QFile::exists(dest() + QStringLiteral("/one/a.txt")));
        QVERIFY2(errors.contains(QStringLiteral("Dorvan 7: Cannot write the log ") + TestEnvironment::win(logHost())),
                 qPrintable(errors));
        if (!standIn.target().isEmpty())
            QCOMPARE(contentsOf(standIn.target()), FileStandIn::TargetContents);
    }

    // Two programs write one log at the same time: both records are there, each whole.
    void twoRunsShareOneLog()
    {
        QList<QString> profiles;
        for (const char* name : {"one", "two"}) {
            for (int i = 0; i < 200; ++i)
                makeFile(src() + u'/' + QString::fromLatin1(name) + QStringLiteral("/f%1.txt").arg(i), "data");
            profiles.append(m_root + u'/' + QString::fromLatin1(name) + QStringLiteral(".dvp"));
            QVERIFY(writeUnattended(QString::fromLatin1(name), profiles.last()));
        }
        QProcess first;
        QProcess second;
        QVERIFY(startProgram(first, profiles.at(0)));
        QVERIFY(startProgram(second, profiles.at(1)));
        QCOMPARE(waitForEnd(first), 0);
        QCOMPARE(waitForEnd(second), 0);

        const QStringList lines = readLog().split(QStringLiteral("\r\n"));
        int open = 0;
        int records = 0;
        for (const QString& line : lines) {
            if (line.startsWith(QStringLiteral("--- BEGIN --- "))) {
                QCOMPARE(open, 0); // no record begins inside another
                open = 1;
            } else if (line.startsWith(QStringLiteral("--- END "))) {
                QCOMPARE(open, 1);
                open = 0;
                ++records;
            }
        }
        QCOMPARE(records, 2);
        QCOMPARE(readLog().count(QStringLiteral("File copied forward:")), 400);
    }

    // While another program holds the log's lock, the log is replaced by a link to a file
    // elsewhere and the lock is let go: the run neither empties nor appends to that file; its
    // record reaches no log, which is an error of the run, said on standard error.
    void logSwappedForALinkWhileTheRunWaits_data()
    {
        QTest::addColumn<bool>("append");
        QTest::newRow("appending") << true;
        QTest::newRow("emptying") << false;
    }
    void logSwappedForALinkWhileTheRunWaits()
    {
        QFETCH(bool, append);
        makeFile(src() + QStringLiteral("/one/a.txt"), "alpha");
        const QString profile = m_root + QStringLiteral("/backup.dvp");
        QVERIFY(writeUnattended(QStringLiteral("one"), profile, [append](cParameters& p) { p.Log.lAppend = append; }));
        const QString outside = TestEnvironment::home() + QStringLiteral("/outside.txt");
        makeFile(outside, "not the log's");
        makeFile(logHost(), QByteArray("\xFF\xFEk\0", 4));
        int holder = ::open(QFile::encodeName(logHost()).constData(), O_WRONLY | O_CLOEXEC);
        QVERIFY(holder >= 0);
        QCOMPARE(::flock(holder, LOCK_EX | LOCK_NB), 0);

        QProcess program;
        QVERIFY(startProgram(program, profile, QString(), true));
        QTRY_VERIFY_WITH_TIMEOUT(openFiles(program).contains(logHost()), 60000);
        const QString link = logHost() + QStringLiteral(".link");
        QVERIFY(QFile::link(outside, link));
        QCOMPARE(::rename(QFile::encodeName(link).constData(), QFile::encodeName(logHost()).constData()), 0);
        ::close(holder);
        const int status = waitForEnd(program);
        const QString errors = QString::fromUtf8(program.readAllStandardError());

        QCOMPARE(contentsOf(outside), QByteArray("not the log's"));
        QVERIFY(QFileInfo(logHost()).isSymLink());
        QCOMPARE(status, 2);
        QVERIFY2(errors.contains(QStringLiteral("Dorvan 7: Cannot write the log ") + TestEnvironment::win(logHost())),
                 qPrintable(errors));
        QVERIFY(QFile::exists(dest() + QStringLiteral("/one/a.txt")));
    }

    // The run's own log and profile inside the folders of a mirroring backup are no pairs of the
    // run: a log in the destination is neither deleted as one-sided nor replaced by a newer file
    // of its name in the source, and a log or profile in the source is not copied half-written.
    // The log says so in a line that is no error.
    void ownFilesAreNoPairs_data()
    {
        QTest::addColumn<QString>("side");
        QTest::addColumn<bool>("namesake"); // the other side holds a newer file of the same name
        QTest::newRow("log in the destination") << "dest" << false;
        QTest::newRow("log in the destination, newer namesake") << "dest" << true;
        QTest::newRow("log and profile in the source") << "src" << false;
    }
    void ownFilesAreNoPairs()
    {
        QFETCH(QString, side);
        QFETCH(bool, namesake);
        makeFile(src() + QStringLiteral("/one/a.txt"), "alpha");
        const QString own = side == u"dest" ? dest() : src();
        const QString other = side == u"dest" ? src() : dest();
        const QString log = own + QStringLiteral("/one/run.log");
        const QString profile =
            (side == u"dest" ? m_root : src() + QStringLiteral("/one")) + QStringLiteral("/backup.dvp");
        QVERIFY(writeUnattended(QStringLiteral("one"), profile, [&log](cParameters& p) {
            p.TouchSrc = false;
            p.TouchDest = true;
            p.OrphanModeD2 = omDelete; // a mirror: what only the destination holds is deleted
            p.Recycle = false;
            p.Log.lFileName = TestEnvironment::win(log);
        }));
        makeFileAt(log, QByteArray("\xFF\xFEo\0l\0d\0\r\0\n\0", 12), QDateTime::currentDateTime().addDays(-1));
        if (namesake)
            makeFile(other + QStringLiteral("/one/run.log"), "newer");

        QCOMPARE(runProgram(profile), 0);
        QVERIFY(QFile::exists(dest() + QStringLiteral("/one/a.txt")));
        const QString text = readLog(log);
        QVERIFY2(text.startsWith(QStringLiteral("old\r\n")), qPrintable(text));
        QCOMPARE(text.count(QStringLiteral("--- END ")), 1);
        QVERIFY2(!text.contains(QStringLiteral("ERROR")), qPrintable(text));
        const QString drive = side == u"dest" ? QStringLiteral("D:") : QStringLiteral("S:");
        QVERIFY2(text.contains(QStringLiteral("  File in use by this run, left out:      ") + drive +
                               QStringLiteral("\\one\\run.log")),
                 qPrintable(text));
        if (namesake)
            QCOMPARE(contentsOf(other + QStringLiteral("/one/run.log")), QByteArray("newer"));
        else
            QVERIFY(!QFile::exists(other + QStringLiteral("/one/run.log")));
        QVERIFY(!QFile::exists(dest() + QStringLiteral("/one/backup.dvp")));
    }

    void batchRunsBothProfiles()
    {
        makeFile(src() + QStringLiteral("/one/a.txt"), "alpha");
        makeFile(src() + QStringLiteral("/two/c.txt"), "gamma");
        const QString folder = TestEnvironment::win(m_root) + QStringLiteral("\\");
        cParameters b;
        b.InitBatch();
        for (const char* name : {"one", "two"}) {
            QVERIFY(writeProfile(QString::fromLatin1(name),
                                 m_root + u'/' + QString::fromLatin1(name) + QStringLiteral(".dvp")));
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
    // A batch set to run after opening and to exit that can run no profile, because it has no
    // entry or its only entry is missing: the program ends with status 2 and says why on
    // standard error instead of staying for ever.
    void batchThatRunsNothingEndsWithTwo_data()
    {
        QTest::addColumn<bool>("withEntry");
        QTest::addColumn<QString>("message");
        QTest::newRow("no entry") << false << "This batch file contains no profiles.";
        QTest::newRow("only entry missing") << true << "Error 2 - File not found.";
    }
    void batchThatRunsNothingEndsWithTwo()
    {
        QFETCH(bool, withEntry);
        QFETCH(QString, message);
        cParameters b;
        b.InitBatch();
        if (withEntry) {
            const QString folder = TestEnvironment::win(m_root) + QStringLiteral("\\");
            b.Batch.bDrives.add(folder.left(2));
            b.Batch.bDirectories.add(folder.mid(2));
            b.Batch.bProfiles.add(QStringLiteral("absent.dvp"), cmAlways);
        }
        b.Batch.bAutoRun = true;
        b.Batch.bAutoExit = true;
        const QString batch = m_root + QStringLiteral("/empty.dvb");
        QVERIFY(b.Write(TestEnvironment::win(batch)));

        QString errors;
        QCOMPARE(runProgram(batch, QString(), &errors), 2);
        QVERIFY2(errors.contains(message), qPrintable(errors));
        QCOMPARE(runsCounted(), 0);
    }

    // The change monitor of a running program, watching S:\data\* and backing it up to D:\data\.

    // The folder the monitor watches is replaced: removed and made again, renamed away and made
    // again, or replaced by a link to another folder. The monitor follows the folder the profile
    // names: its return is a change, and a later change in it starts a run.
    void monitorFollowsReplacedFolder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("removed and made again") << "remove";
        QTest::newRow("renamed away and made again") << "rename";
        QTest::newRow("replaced by a link") << "link";
        QTest::newRow("its link pointed elsewhere") << "relink";
        QTest::newRow("its parent renamed away and made again") << "parent";
    }
    void monitorFollowsReplacedFolder()
    {
        QFETCH(QString, kind);
        const QString folder = src() + QStringLiteral("/data");
        makeFile(folder + QStringLiteral("/a.txt"), "alpha");
        if (kind == u"relink") {
            QVERIFY(QDir().rename(folder, m_root + QStringLiteral("/first")));
            QVERIFY(QFile::link(m_root + QStringLiteral("/first"), folder));
        }
        const QString profile = m_root + QStringLiteral("/monitor.dvp");
        QVERIFY(writeMonitored(QStringLiteral("data"), profile));
        QProcess program;
        QVERIFY(startProgram(program, profile));
        QVERIFY(waitForRuns(1));
        if (kind != u"relink")
            QVERIFY(waitForCopy(QStringLiteral("/data/a.txt")));

        QString inside = folder;
        if (kind == u"relink") {
            // As `ln -sfn` does it: a new link renamed over the old one.
            inside = m_root + QStringLiteral("/second");
            QVERIFY(QDir().mkpath(inside));
            QVERIFY(QFile::link(inside, folder + QStringLiteral(".new")));
            QCOMPARE(::rename(QFile::encodeName(folder + QStringLiteral(".new")).constData(),
                              QFile::encodeName(folder).constData()),
                     0);
        } else if (kind == u"parent") {
            QVERIFY(QDir().rename(src(), m_root + QStringLiteral("/src.old")));
            QVERIFY(QDir().mkpath(folder));
        } else if (kind == u"remove") {
            QVERIFY(QDir(folder).removeRecursively());
            QVERIFY(QDir().mkpath(folder));
        } else if (kind == u"rename") {
            QVERIFY(QDir().rename(folder, src() + QStringLiteral("/data.old")));
            QVERIFY(QDir().mkpath(folder));
        } else {
            inside = m_root + QStringLiteral("/elsewhere");
            QVERIFY(QDir().mkpath(inside));
            QVERIFY(QDir(folder).removeRecursively());
            QVERIFY(QFile::link(inside, folder));
        }
        makeFile(inside + QStringLiteral("/b.txt"), "beta");
        QVERIFY(waitForRuns(2));
        const int runs = endedRuns();
        makeFile(inside + QStringLiteral("/c.txt"), "gamma");
        QVERIFY2(waitForRuns(runs + 1), qPrintable(readLog()));
        if (!kind.endsWith(u"link"))
            QVERIFY(waitForCopy(QStringLiteral("/data/c.txt")));
        QVERIFY(terminate(program) >= 0);
    }

    // A new last-write time alone is a change, however it was set: moved by `touch -m` or set
    // by utimensat with both times (os.utime, as rsync -t, cp -p and restores set it), into the
    // past or the future. Each starts a run.
    void monitorTakesNewLastWriteTimes()
    {
        struct Case
        {
            const char* name;
            QStringList command; // "%1" stands for the file
        };
        const QString python = QStringLiteral("import os, sys; os.utime(sys.argv[1], (int(sys.argv[2]),) * 2)");
        const Case cases[] = {
            {"touch-past",
             {QStringLiteral("touch"), QStringLiteral("-m"), QStringLiteral("-d"),
              QStringLiteral("2001-02-03 04:05:06"), QStringLiteral("%1")}},
            {"touch-future",
             {QStringLiteral("touch"), QStringLiteral("-m"), QStringLiteral("-d"),
              QStringLiteral("2031-02-03 04:05:06"), QStringLiteral("%1")}},
            {"touch-now", {QStringLiteral("touch"), QStringLiteral("-m"), QStringLiteral("%1")}},
            {"utime-past",
             {QStringLiteral("python3"), QStringLiteral("-c"), python, QStringLiteral("%1"),
              QStringLiteral("981173106")}},
            {"utime-future",
             {QStringLiteral("python3"), QStringLiteral("-c"), python, QStringLiteral("%1"),
              QStringLiteral("1928036706")}},
        };
        for (const Case& c : cases) {
            makeFileAt(src() + QStringLiteral("/data/") + QString::fromLatin1(c.name), c.name,
                       QDateTime(QDate(2020, 5, 6), QTime(7, 8, 9)));
        }
        const QString profile = m_root + QStringLiteral("/monitor.dvp");
        QVERIFY(writeMonitored(QStringLiteral("data"), profile));
        QProcess program;
        QVERIFY(startProgram(program, profile));
        QVERIFY(waitForRuns(1));
        for (const Case& c : cases) {
            const int runs = endedRuns();
            QStringList arguments = c.command;
            const QString command = arguments.takeFirst();
            arguments.replaceInStrings(QStringLiteral("%1"),
                                       src() + QStringLiteral("/data/") + QString::fromLatin1(c.name));
            QCOMPARE(QProcess::execute(command, arguments), 0);
            QVERIFY2(waitForRuns(runs + 1), c.name);
        }
        QVERIFY(terminate(program) >= 0);
    }

    // A drive that is a volume mounted after the program started: until it is mounted the
    // monitor says that it cannot watch its folder, and does not take the folder of the same
    // name on the bare mount point for it; once it is mounted, the folder on it is watched.
    void monitorWaitsForVolume()
    {
        const QString mountPoint = m_root + QStringLiteral("/volume");
        QVERIFY(QDir().mkpath(mountPoint + QStringLiteral("/data")));
        makeFile(settingsFolder() + QStringLiteral("/Drives.ini"),
                 QStringLiteral("S: | %1 | | volume\nD: | %2\n").arg(mountPoint, dest()).toUtf8());
        const QString profile = m_root + QStringLiteral("/monitor.dvp");
        QVERIFY(writeProfile(QStringLiteral("data"), profile, [](cParameters& p) { p.AutoMonitor = true; }));
        QProcess program;
        QVERIFY(startProgram(program, profile, QString(), true));
        QString errors;
        QTRY_VERIFY_WITH_TIMEOUT(
            (errors += QString::fromUtf8(program.readAllStandardError()))
                .contains(QStringLiteral("Dorvan 7: The change monitor cannot watch \"S:\\data\\\"")),
            30000);
        if (::mount("dorvan-test", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, "size=4m") != 0) {
            QVERIFY(terminate(program) >= 0);
            QSKIP("this user cannot mount a file system");
        }
        const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH); });
        makeFile(mountPoint + QStringLiteral("/data/a.txt"), "alpha");
        QVERIFY(waitForRuns(1));
        const int runs = endedRuns();
        makeFile(mountPoint + QStringLiteral("/data/b.txt"), "beta");
        QVERIFY(waitForRuns(runs + 1));
        QVERIFY(terminate(program) >= 0);
        QCOMPARE(TestEnvironment::readFile(dest() + QStringLiteral("/data/b.txt")), QByteArray("beta"));
        // The first run's log says it too.
        QCOMPARE(readLog().count(QStringLiteral("The change monitor cannot watch \"S:\\data\\\"")), 1);
    }

    // The profile, its log and snapshot, and the program's settings all in the watched folder:
    // what the run writes for itself starts no other run; a change of the user's still does.
    void monitorLeavesOwnFilesAlone()
    {
        const QString folder = src() + QStringLiteral("/data");
        makeFile(folder + QStringLiteral("/a.txt"), "alpha");
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", dataHome); });
        const QString drives =
            QFile::exists(settingsFolder() + QStringLiteral("/Drives.ini"))
                ? QString::fromUtf8(TestEnvironment::readFile(settingsFolder() + QStringLiteral("/Drives.ini")))
                : QString();
        qputenv("XDG_DATA_HOME", QFile::encodeName(folder + QStringLiteral("/settings")));
        makeFile(settingsFolder() + QStringLiteral("/Drives.ini"), drives.toUtf8());
        const QString log = folder + QStringLiteral("/run.log");
        const QString profile = folder + QStringLiteral("/data.dvp");
        QVERIFY(writeProfile(QStringLiteral("data"), profile, [&log](cParameters& p) {
            // A synchronisation by the snapshot, which it keeps beside the profile.
            p.TouchSrc = p.TouchDest = true;
            p.OrphanModeB = omLookup;
            p.CreateSrcDirs = p.CreateDestDirs = true;
            p.Log.lFileName = TestEnvironment::win(log);
            p.AutoRun = p.AutoMonitor = true;
        }));
        QProcess program;
        QVERIFY(startProgram(program, profile));
        QVERIFY(waitForRuns(1, log));
        QVERIFY(QFile::exists(profile + QStringLiteral(".lst")));
        QVERIFY(QFile::exists(settingsFolder() + QStringLiteral("/Dorvan7.ini")));
        // Three ticks of the monitor: no run of its own.
        QElapsedTimer quiet;
        quiet.start();
        while (quiet.elapsed() < 6500) {
            QCOMPARE(readLog(log).count(QStringLiteral("--- BEGIN --- ")), 1);
            QTest::qWait(100);
        }
        makeFile(folder + QStringLiteral("/b.txt"), "beta");
        QVERIFY(waitForCopy(QStringLiteral("/data/b.txt")));
        QVERIFY(waitForRuns(2, log));
        QVERIFY(terminate(program) >= 0);
        QCOMPARE(readLog(log).count(QStringLiteral("--- BEGIN --- ")), 2);
    }
};

DORVAN_TEST_MAIN(TestUnattended)
#include "tst_unattended.moc"

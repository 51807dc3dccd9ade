#include "foundation/Parameters.h"

#include "support/DiskMounts.h"
#include "support/OpenGate.h"
#include "support/QuietRun.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A time well before any run.
const QDateTime Old(QDate(2024, 3, 1), QTime(10, 0));

} // namespace

// The real program synchronising S:\ (side A) with D:\ (side B) by its snapshot, run unattended
// ("/mute", run on opening and exit), where a side keeps coarse stamps: a save just before a run
// may leave size and stamp as the run saw them, so the run marks such a side as not yet sure.
// Such a mark must not turn the other side's later edit or deletion into a conflict, nor let a
// save be lost where the coarse side's clock is off. And a conflict the log showed stays one
// through a run whose final snapshot is never written.
class TestCoarseStamps : public QObject
{
    Q_OBJECT

    QString m_root;
    // B's folder as the program's runs see it, and as the test reaches it: they differ where B is
    // a disk mounted for the runs alone.
    QString m_bForRuns, m_b;
    // The profile as the runs see it, and as the test reaches it.
    QString m_profileForRuns, m_profile;
    // A disk mounted for the runs: its loop device (where it is an image) and the process whose
    // mount namespace holds it, which the runs enter.
    std::unique_ptr<DiskMounts::LoopDisk> m_disk;
    std::unique_ptr<DiskMounts::MountHolder> m_holder;
    // The stamp granularity in milliseconds the program is told to take every file system for
    // (0: each file system's own).
    int m_granularityMs = 0;
    // How the last run ended, its exit status and its log's last record: a failure's message.
    QString m_failure;

    QString settingsFolder() const
    {
        return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Talvek Development");
    }
    QString src(const QString& relative = QString()) const { return m_root + QStringLiteral("/src") + relative; }
    QString dest(const QString& relative = QString()) const { return m_root + QStringLiteral("/dest") + relative; }
    QString logHost() const { return m_root + QStringLiteral("/run.log"); }
    QString lastRecord() const { return QuietRun::lastRecord(logHost()); }

    static void makeFileAt(const QString& hostPath, const QByteArray& contents, const QDateTime& time)
    {
        TestEnvironment::writeFile(hostPath, contents);
        QFile f(hostPath);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(time, QFileDevice::FileModificationTime));
    }
    // A save stamped `second` (since the epoch), both times set: exfat-fuse takes a last-write time
    // given alone (the access time left as it is) for the time of the call.
    static void save(const QString& hostPath, const QByteArray& contents, qint64 second)
    {
        TestEnvironment::writeFile(hostPath, contents);
        const timespec times[2] = {{second, 0}, {second, 0}};
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(hostPath).constData(), times, 0) == 0);
    }
    static QByteArray contentsOf(const QString& hostPath) { return TestEnvironment::readFile(hostPath); }

    void mapDrives()
    {
        QFile drives(settingsFolder() + QStringLiteral("/Drives.ini"));
        QVERIFY(drives.open(QIODevice::WriteOnly | QIODevice::Truncate));
        drives.write(QStringLiteral("S: | %1\nD: | %2\n").arg(src(), m_bForRuns).toUtf8());
    }

    void writeProfile()
    {
        cParameters p;
        QuietRun::setUpSynchronisation(p, logHost());
        QVERIFY(p.Write(TestEnvironment::win(m_profile)));
    }

    // Makes B a side with coarse stamps as `medium` says: "exFAT" an exFAT image mounted for the
    // runs, with a clock `clockOffset` seconds off this machine's where that is not 0; "ext4" an
    // ext4 image with small inodes (whole-second stamps) mounted for the runs; "fake" B on
    // the test's own disk, the program told that every file system keeps stamps of 2 s, as FAT
    // does. Returns why it cannot be had here, empty where it is.
    QString makeBCoarse(const QString& medium, qint64 clockOffset = 0)
    {
        if (medium == QLatin1String("fake")) {
            m_granularityMs = 2000;
            return QString();
        }
        if (::geteuid() != 0)
            return QStringLiteral("Mounting needs root");
        const bool ext4 = medium == QLatin1String("ext4");
        const QString image = m_root + QStringLiteral("/disk.img");
        // ext4 with inodes of 128 bytes keeps whole seconds, as an old disk does.
        if (ext4 ? !DiskMounts::makeImage(image, 32, QStringLiteral("mkfs.ext4"),
                                          {QStringLiteral("-q"), QStringLiteral("-I"), QStringLiteral("128")})
                 : !DiskMounts::makeImage(image, 32, QStringLiteral("mkfs.exfat"), {}))
            return QStringLiteral("No %1 image can be made here").arg(medium);
        m_disk = std::make_unique<DiskMounts::LoopDisk>(image);
        if (m_disk->node.isEmpty())
            return QStringLiteral("No loop device can be had here");
        const QString mountPoint = m_root + QStringLiteral("/stick");
        QDir().mkpath(mountPoint);
        m_holder = std::make_unique<DiskMounts::MountHolder>();
        if (ext4) {
            if (!m_holder->mount(mountPoint, QStringLiteral("mount"),
                                 {QStringLiteral("-t"), QStringLiteral("ext4"), m_disk->node, mountPoint}))
                return QStringLiteral("No ext4 image can be mounted here");
        } else if (!DiskMounts::holdExfat(*m_holder, m_disk->node, mountPoint, clockOffset))
            return clockOffset == 0 ? QStringLiteral("No driver here mounts an exFAT image")
                                    : QStringLiteral("exfat-fuse with libfaketime is needed for a disk whose clock is "
                                                     "off, and cannot be had here");
        m_bForRuns = mountPoint;
        m_b = m_holder->seen(mountPoint);
        mapDrives();
        return QString();
    }

    bool start(QProcess& program)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (m_granularityMs > 0)
            env.insert(QStringLiteral("DORVAN_TEST_STAMP_GRANULARITY_MS"), QString::number(m_granularityMs));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        if (m_holder)
            m_holder->enter(program);
        program.start(QStringLiteral(DORVAN_EXECUTABLE), {QStringLiteral("/mute"), m_profileForRuns});
        return program.waitForStarted();
    }
    // Runs the program on the profile: whether it ends with exit status `status`; where it does
    // not, `m_failure` says what it ended with and what its log says of the run.
    bool runs(int status = 0)
    {
        QProcess program;
        return start(program) && ended(program, status);
    }
    // Whether the program ends with exit status `status` (see QuietRun::waitForEnd), as runs says.
    bool ended(QProcess& program, int status)
    {
        const int ended = QuietRun::waitForEnd(program);
        m_failure = QStringLiteral("exit status %1\n").arg(ended) + lastRecord();
        return ended == status;
    }
    // f.txt agreed as "version 0" on both sides by a first run, beside g.txt.
    void agreeOnAFirstVersion()
    {
        writeProfile();
        makeFileAt(src(QStringLiteral("/f.txt")), "version 0", Old);
        makeFileAt(src(QStringLiteral("/g.txt")), "g", Old);
        QVERIFY2(runs(), qPrintable(m_failure));
        QCOMPARE(contentsOf(m_b + QStringLiteral("/f.txt")), QByteArray("version 0"));
    }

private slots:
    void init()
    {
        m_root = TestEnvironment::home() + QStringLiteral("/coarse");
        QDir(m_root).removeRecursively();
        QDir(settingsFolder()).removeRecursively();
        QVERIFY(QDir().mkpath(src()));
        QVERIFY(QDir().mkpath(dest()));
        QVERIFY(QDir().mkpath(settingsFolder()));
        m_bForRuns = m_b = dest();
        m_profileForRuns = m_profile = m_root + QStringLiteral("/sync.dvp");
        m_granularityMs = 0;
        mapDrives();
    }
    void cleanup()
    {
        m_holder.reset();
        m_disk.reset();
    }

    // A saves f.txt (or B does), and a run starts at once, as the change monitor starts one, and
    // copies the save across: B's side, which keeps coarse stamps, is not yet sure at that state.
    // Three seconds later A edits f.txt (another size) or deletes it. B's copy is as the run left
    // it, so the next run copies A's edit over it, or deletes it, as it would on a disk with fine
    // stamps; never a conflict. B is an exFAT disk where one mounts, and in any case a disk the
    // program takes for one of FAT's 2 s stamps.
    void oneSidedChangeAfterAQuickRun_data()
    {
        QTest::addColumn<QString>("medium");
        QTest::addColumn<bool>("bSavedFirst");
        QTest::addColumn<bool>("deletes");
        for (const char* medium : {"exFAT", "ext4", "fake"}) {
            for (const bool bSavedFirst : {false, true}) {
                for (const bool deletes : {false, true})
                    QTest::addRow("%s: %s, A %s", qstrcmp(medium, "fake") == 0 ? "2 s stamps" : medium,
                                  bSavedFirst ? "B's save copied to A" : "A's save copied to B",
                                  deletes ? "deletes it" : "edits it")
                        << QString::fromLatin1(medium) << bSavedFirst << deletes;
            }
        }
    }
    void oneSidedChangeAfterAQuickRun()
    {
        QFETCH(QString, medium);
        QFETCH(bool, bSavedFirst);
        QFETCH(bool, deletes);
        if (const QString why = makeBCoarse(medium); !why.isEmpty())
            QSKIP(qPrintable(why));
        const QString a = src(QStringLiteral("/f.txt"));
        const QString b = m_b + QStringLiteral("/f.txt");
        agreeOnAFirstVersion();
        if (QTest::currentTestFailed())
            return;

        // Whole seconds, as the coarse side keeps them, within the granule of the run's start.
        const qint64 second = QDateTime::currentSecsSinceEpoch() + 1;
        const QByteArray first = bSavedFirst ? "B's save" : "A's save";
        save(bSavedFirst ? b : a, first, second);
        QVERIFY2(runs(), qPrintable(m_failure));
        QVERIFY2(lastRecord().contains(bSavedFirst ? QStringLiteral("File copied backward:")
                                                   : QStringLiteral("File copied forward:")),
                 qPrintable(lastRecord()));
        QCOMPARE(contentsOf(a), first);
        QCOMPARE(contentsOf(b), first);

        if (deletes)
            QVERIFY(QFile::remove(a));
        else
            save(a, "A's edit, three seconds later", second + 3);
        QVERIFY2(runs(), qPrintable(m_failure));
        const QString log = lastRecord();
        QVERIFY2(!log.contains(QStringLiteral("File skipped:")), qPrintable(log));
        if (deletes) {
            QVERIFY2(log.contains(QRegularExpression(QStringLiteral("File deleted: +D:\\\\f\\.txt"))), qPrintable(log));
            QVERIFY(!QFile::exists(b));
        } else {
            QCOMPARE(contentsOf(b), QByteArray("A's edit, three seconds later"));
        }
    }

    // B is an exFAT disk whose clock is off (a network disk an hour ahead, or five minutes
    // behind): its saves carry stamps of its clock. B saves f.txt and a run copies it to A at
    // once; B saves again, the same size, within the same 2 s of its clock, so size and stamp
    // stay. Then A edits f.txt. B's second save is never lost: it went to A before A's edit, or
    // the run after A's edit keeps both versions.
    void sameGranuleSaveOnADiskWithItsClockOff_data()
    {
        QTest::addColumn<qint64>("clockOffset"); // seconds
        QTest::newRow("an hour ahead") << qint64(3600);
        QTest::newRow("five minutes behind") << qint64(-300);
    }
    void sameGranuleSaveOnADiskWithItsClockOff()
    {
        QFETCH(qint64, clockOffset);
        if (const QString why = makeBCoarse(QStringLiteral("exFAT"), clockOffset); !why.isEmpty())
            QSKIP(qPrintable(why));
        const QString a = src(QStringLiteral("/f.txt"));
        const QString b = m_b + QStringLiteral("/f.txt");
        agreeOnAFirstVersion();
        if (QTest::currentTestFailed())
            return;

        // The next even second of B's clock (FAT's 2 s granules), within the granule of the run's
        // start by that clock.
        const qint64 granule = (QDateTime::currentSecsSinceEpoch() + clockOffset + 2) & ~qint64(1);
        save(b, "B's save 1", granule);
        QVERIFY2(runs(), qPrintable(m_failure));
        QCOMPARE(contentsOf(a), QByteArray("B's save 1"));
        save(b, "B's save 2", granule);
        QVERIFY2(runs(), qPrintable(m_failure));
        const bool copied = contentsOf(a) == "B's save 2";

        makeFileAt(a, "A's edit, longer", QDateTime::currentDateTime());
        QVERIFY2(runs(), qPrintable(m_failure));
        if (!copied) {
            QCOMPARE(contentsOf(b), QByteArray("B's save 2"));
            QVERIFY2(lastRecord().contains(QStringLiteral("File skipped:")), qPrintable(lastRecord()));
        }
    }

    // d\f.txt new on both sides with other bytes but the same size and stamp (two programs writing
    // one file), and x.txt deleted in B: the run keeps d\f.txt as a conflict, cuts its snapshot
    // before it deletes A's x.txt, and its final snapshot is then never written: the disk that
    // holds the profile is full, or the run is killed as it writes it. Once the disk has room
    // again, the next run still keeps both versions of d\f.txt, and so does the run after B's
    // edit of it. The profile's folder is a small disk of its own (a tmpfs mounted for the runs);
    // the run is held as it opens the final snapshot's temporary file. Needs root.
    void lookAlikeConflictOutlivesALostSnapshot_data()
    {
        QTest::addColumn<bool>("killed"); // else the disk is full
        QTest::newRow("disk of the profile full") << false;
        QTest::newRow("killed at the final snapshot") << true;
    }
    void lookAlikeConflictOutlivesALostSnapshot()
    {
        QFETCH(bool, killed);
        if (::geteuid() != 0)
            QSKIP("Mounting needs root");
        const QString disk = m_root + QStringLiteral("/profiledisk");
        QVERIFY(QDir().mkpath(disk));
        m_holder = std::make_unique<DiskMounts::MountHolder>();
        if (!m_holder->mount(disk, QStringLiteral("mount"),
                             {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                              QStringLiteral("size=1m"), QStringLiteral("none"), disk}))
            QSKIP("No tmpfs can be mounted here");
        const QString seenDisk = m_holder->seen(disk);
        QVERIFY(QDir().mkpath(seenDisk + QStringLiteral("/job")));
        m_profileForRuns = disk + QStringLiteral("/job/sync.dvp");
        m_profile = seenDisk + QStringLiteral("/job/sync.dvp");
        writeProfile();
        makeFileAt(src(QStringLiteral("/x.txt")), "x", Old);
        makeFileAt(src(QStringLiteral("/g.txt")), "g", Old);
        QVERIFY2(runs(), qPrintable(m_failure));
        QCOMPARE(contentsOf(dest(QStringLiteral("/x.txt"))), QByteArray("x"));

        makeFileAt(src(QStringLiteral("/d/f.txt")), "abc1", Old.addDays(1));
        makeFileAt(dest(QStringLiteral("/d/f.txt")), "abc2", Old.addDays(1));
        QVERIFY(QFile::remove(dest(QStringLiteral("/x.txt"))));
        OpenGate gate(seenDisk + QStringLiteral("/job"));
        if (!gate.armed())
            QSKIP("fanotify's permission events cannot be had here");
        QProcess program;
        QVERIFY(start(program));
        // The snapshot is written through a temporary file beside it: first the one cut before the
        // deletion, then the final one.
        int writes = 0;
        const bool held = gate.waitForOpening([&writes](const QString& name) {
            return name.startsWith(QLatin1String(".sync.dvp.lst.")) && ++writes == 2;
        });
        if (held) {
            QVERIFY(!QFile::exists(src(QStringLiteral("/x.txt"))));
            if (killed) {
                ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
            } else {
                QFile filler(seenDisk + QStringLiteral("/filler"));
                QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
                const QByteArray block(64 * 1024, 'f');
                while (filler.write(block) == block.size()) {
                }
            }
        }
        gate.release();
        QVERIFY(held);
        QVERIFY2(ended(program, killed ? -2 : 2), qPrintable(m_failure));
        if (!killed)
            QVERIFY2(lastRecord().contains(QStringLiteral("File skipped:")), qPrintable(lastRecord()));
        QFile::remove(seenDisk + QStringLiteral("/filler"));

        QVERIFY2(runs(), qPrintable(m_failure));
        QVERIFY2(lastRecord().contains(QStringLiteral("File skipped:")), qPrintable(lastRecord()));
        TestEnvironment::writeFile(dest(QStringLiteral("/d/f.txt")), "B's edit, longer");
        QVERIFY2(runs(), qPrintable(m_failure));
        QVERIFY2(lastRecord().contains(QStringLiteral("File skipped:")), qPrintable(lastRecord()));
        QCOMPARE(contentsOf(src(QStringLiteral("/d/f.txt"))), QByteArray("abc1"));
        QCOMPARE(contentsOf(dest(QStringLiteral("/d/f.txt"))), QByteArray("B's edit, longer"));
    }
};

DORVAN_TEST_MAIN(TestCoarseStamps)
#include "tst_coarsestamps.moc"

#include "engine/Key.h"
#include "foundation/Parameters.h"

#include "support/DiskMounts.h"
#include "support/FileReads.h"
#include "support/OpenGate.h"
#include "support/QuietRun.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <functional>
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
    // A's and B's folders as the program's runs see them, and as the test reaches them: they differ
    // where a side is a disk mounted for the runs alone.
    QString m_aForRuns, m_a, m_bForRuns, m_b;
    // The profile as the runs see it, and as the test reaches it.
    QString m_profileForRuns, m_profile;
    // A disk mounted for the runs: its loop device (where it is an image) and the process whose
    // mount namespace holds it, which the runs enter.
    std::unique_ptr<DiskMounts::LoopDisk> m_disk, m_aDisk;
    std::unique_ptr<DiskMounts::MountHolder> m_holder;
    // The stamp granularity in milliseconds the program is told to take every file system for
    // (0: each file system's own).
    int m_granularityMs = 0;
    // How many seconds the program's clock is off this machine's (libfaketime): a clock set back
    // or forward since the runs before.
    qint64 m_clockOffset = 0;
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
    // The whole second of a file's last-write stamp, or -1.
    static qint64 secondOf(const QString& hostPath)
    {
        struct stat st
        {
        };
        return ::stat(QFile::encodeName(hostPath).constData(), &st) == 0 ? qint64(st.st_mtim.tv_sec) : qint64(-1);
    }

    void mapDrives()
    {
        QFile drives(settingsFolder() + QStringLiteral("/Drives.ini"));
        QVERIFY(drives.open(QIODevice::WriteOnly | QIODevice::Truncate));
        drives.write(QStringLiteral("S: | %1\nD: | %2\n").arg(m_aForRuns, m_bForRuns).toUtf8());
    }

    using ProfileEdit = std::function<void(cParameters&)>;
    void writeProfile(const ProfileEdit& edit = {})
    {
        cParameters p;
        QuietRun::setUpSynchronisation(p, logHost());
        if (edit)
            edit(p);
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

    // Makes A an exFAT stick of its own, mounted for the runs beside B's disk (makeBCoarse first),
    // written through exfat-fuse with a clock `clockOffset` seconds off this machine's. Returns why
    // it cannot be had here, empty where it is.
    QString makeAAStick(qint64 clockOffset)
    {
        const QString image = m_root + QStringLiteral("/stick-a.img");
        if (!m_holder || !DiskMounts::makeImage(image, 32, QStringLiteral("mkfs.exfat"), {}))
            return QStringLiteral("No exFAT image can be made here");
        m_aDisk = std::make_unique<DiskMounts::LoopDisk>(image);
        const QString mountPoint = m_root + QStringLiteral("/stick-a");
        QDir().mkpath(mountPoint);
        if (m_aDisk->node.isEmpty() || !DiskMounts::holdExfat(*m_holder, m_aDisk->node, mountPoint, clockOffset))
            return QStringLiteral("exfat-fuse with libfaketime cannot be had here");
        m_aForRuns = mountPoint;
        m_a = m_holder->seen(mountPoint);
        mapDrives();
        return QString();
    }

    // Puts A beside B (makeBCoarse first): in a folder of B's disk, B in another ("ext4"), or on
    // a tmpfs mounted for the runs ("tmpfs"). Returns why it cannot be had here, empty where it is.
    QString placeA(const QString& medium)
    {
        if (!m_holder)
            return QStringLiteral("B's disk is not mounted for the runs");
        if (medium == QLatin1String("ext4")) {
            const QString disk = m_bForRuns;
            m_aForRuns = disk + QStringLiteral("/a");
            m_bForRuns = disk + QStringLiteral("/b");
            m_a = m_holder->seen(m_aForRuns);
            m_b = m_holder->seen(m_bForRuns);
            if (!QDir().mkpath(m_a) || !QDir().mkpath(m_b))
                return QStringLiteral("No folders can be made on B's disk");
        } else {
            const QString mountPoint = m_root + QStringLiteral("/memory");
            QDir().mkpath(mountPoint);
            if (!m_holder->mount(mountPoint, QStringLiteral("mount"),
                                 {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("tmpfs"), mountPoint}))
                return QStringLiteral("No tmpfs can be mounted here");
            m_aForRuns = mountPoint;
            m_a = m_holder->seen(mountPoint);
        }
        mapDrives();
        return QString();
    }
    // B made coarse as `bMedium` says (makeBCoarse), and A put beside it as `aMedium` says
    // (placeA). Returns why that cannot be had here, empty where it is.
    QString makeSides(const QString& bMedium, const QString& aMedium)
    {
        const QString why = makeBCoarse(bMedium);
        return why.isEmpty() ? placeA(aMedium) : why;
    }
    static bool tool(const QString& program, const QStringList& arguments)
    {
        return QProcess::execute(program, arguments) == 0;
    }

    bool start(QProcess& program, const QStringList& switches = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (m_granularityMs > 0)
            env.insert(QStringLiteral("DORVAN_TEST_STAMP_GRANULARITY_MS"), QString::number(m_granularityMs));
        if (m_clockOffset != 0 && !DiskMounts::offsetClock(env, m_clockOffset))
            return false;
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        if (m_holder)
            m_holder->enter(program);
        program.start(QStringLiteral(DORVAN_EXECUTABLE),
                      switches + QStringList{QStringLiteral("/mute"), m_profileForRuns});
        return program.waitForStarted();
    }
    // Runs the program on the profile: whether it ends with exit status `status`; where it does
    // not, `m_failure` says what it ended with and what its log says of the run.
    bool runs(int status = 0, const QStringList& switches = {})
    {
        QProcess program;
        return start(program, switches) && ended(program, status);
    }
    // Whether the program ends with exit status `status` (see QuietRun::waitForEnd), as runs says.
    bool ended(QProcess& program, int status)
    {
        const int ended = QuietRun::waitForEnd(program);
        m_failure = QStringLiteral("exit status %1\n").arg(ended) + lastRecord();
        return ended == status;
    }
    // f.txt agreed as "version 0" on both sides by a first run, beside g.txt.
    void agreeOnAFirstVersion(const ProfileEdit& edit = {})
    {
        writeProfile(edit);
        makeFileAt(m_a + QStringLiteral("/f.txt"), "version 0", Old);
        makeFileAt(m_a + QStringLiteral("/g.txt"), "g", Old);
        QVERIFY2(runs(), qPrintable(m_failure));
        if (!edit)
            QCOMPARE(contentsOf(m_b + QStringLiteral("/f.txt")), QByteArray("version 0"));
    }
    // The snapshot file of the profile, as the test reaches it.
    QString snapshotFile() const { return m_profile + QStringLiteral(".lst"); }
    // f.txt on A and on B, as the test reaches them.
    QString aFile() const { return m_a + QStringLiteral("/f.txt"); }
    QString bFile() const { return m_b + QStringLiteral("/f.txt"); }

    // B made coarse as `medium` says (makeBCoarse), f.txt agreed on both sides by a first run of
    // the profile (edited by `edit`), then B's save `save` (`bSaves`) or A's, stamped by the disk
    // it is made on, copied across by a run started at once, as the change monitor starts one.
    // `skip`: why that cannot be had here; a failure fails the test.
    void copyASaveAtOnce(const QString& medium, bool bSaves, const QByteArray& save, QString& skip,
                         const ProfileEdit& edit = {})
    {
        skip = makeBCoarse(medium);
        if (!skip.isEmpty())
            return;
        agreeOnAFirstVersion(edit);
        if (QTest::currentTestFailed())
            return;
        TestEnvironment::writeFile(bSaves ? bFile() : aFile(), save);
        QVERIFY2(runs(), qPrintable(m_failure));
        QVERIFY2(lastRecord().contains(bSaves ? QStringLiteral("File copied backward:")
                                              : QStringLiteral("File copied forward:")),
                 qPrintable(lastRecord()));
        if (!edit)
            QCOMPARE(contentsOf(bSaves ? aFile() : bFile()), save);
    }

    // r.txt put on A and B by `cp -p` of a file stamped `aheadBy` ("6 seconds") ahead of the clock,
    // and agreed by a first run, which records both sides not yet sure, with their fingerprints.
    // `ahead`: the whole second of its stamp.
    void agreeOnAFileStampedAhead(const QString& aheadBy, qint64& ahead)
    {
        writeProfile();
        const QString camera = m_root + QStringLiteral("/camera.txt");
        TestEnvironment::writeFile(camera, "version 1, 20 bytes");
        QVERIFY(tool(QStringLiteral("touch"), {QStringLiteral("-d"), aheadBy, camera}));
        QVERIFY(tool(QStringLiteral("cp"), {QStringLiteral("-p"), camera, m_a + QStringLiteral("/r.txt")}));
        QVERIFY(tool(QStringLiteral("cp"), {QStringLiteral("-p"), camera, m_b + QStringLiteral("/r.txt")}));
        ahead = secondOf(m_a + QStringLiteral("/r.txt"));
        QVERIFY2(runs(), qPrintable(m_failure));
        const QByteArray snapshot = TestEnvironment::readFile(snapshotFile());
        QVERIFY2(snapshot.contains(" S") && snapshot.contains(" D"), snapshot.constData());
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
        m_aForRuns = m_a = src();
        m_bForRuns = m_b = dest();
        m_profileForRuns = m_profile = m_root + QStringLiteral("/sync.dvp");
        m_granularityMs = 0;
        m_clockOffset = 0;
        mapDrives();
    }
    void cleanup()
    {
        m_holder.reset();
        m_disk.reset();
        m_aDisk.reset();
    }

    // A saves f.txt (or B does), and a run starts at once, as the change monitor starts one, and
    // copies the save across. The save is stamped as the saving program's disk stamps it: by the
    // clock, with its part below the second on A's disk, and B's disk keeps coarse stamps (exFAT
    // cuts them to the second; so does ext4 with small inodes; "fake": the program takes every
    // file system for one of FAT's 2 s stamps). The copy's side is then not yet sure at the state
    // the run records. A then edits f.txt (another size, or the same size) or deletes it: B's copy
    // is as the run left it, so the next run copies A's edit over it, or deletes it, as it would on
    // a disk with fine stamps; never a conflict.
    void oneSidedChangeAfterAQuickRun_data()
    {
        QTest::addColumn<QString>("medium");
        QTest::addColumn<bool>("bSavedFirst");
        QTest::addColumn<bool>("bChanges");     // the change is B's, else A's
        QTest::addColumn<QByteArray>("change"); // the edit, or empty where f.txt is deleted
        const QList<std::pair<const char*, QByteArray>> changes = {
            {"edits it, longer", "an edit, longer than the save"},
            {"edits it, the same size", "an edit!"},
            {"deletes it", QByteArray()}};
        for (const char* medium : {"exFAT", "ext4", "fake"}) {
            for (const bool bSavedFirst : {false, true}) {
                for (const bool bChanges : {false, true}) {
                    for (const auto& [what, change] : changes)
                        QTest::addRow("%s: %s, %s %s", qstrcmp(medium, "fake") == 0 ? "2 s stamps" : medium,
                                      bSavedFirst ? "B's save copied to A" : "A's save copied to B",
                                      bChanges ? "B" : "A", what)
                            << QString::fromLatin1(medium) << bSavedFirst << bChanges << change;
                }
            }
        }
    }
    void oneSidedChangeAfterAQuickRun()
    {
        QFETCH(QString, medium);
        QFETCH(bool, bSavedFirst);
        QFETCH(bool, bChanges);
        QFETCH(QByteArray, change);
        QString skip;
        copyASaveAtOnce(medium, bSavedFirst, bSavedFirst ? "B's save" : "A's save", skip);
        if (!skip.isEmpty())
            QSKIP(qPrintable(skip));
        if (QTest::currentTestFailed())
            return;
        const QString changed = bChanges ? bFile() : aFile();
        const QString other = bChanges ? aFile() : bFile();

        if (change.isEmpty())
            QVERIFY(QFile::remove(changed));
        else
            TestEnvironment::writeFile(changed, change);
        QVERIFY2(runs(), qPrintable(m_failure));
        const QString log = lastRecord();
        QVERIFY2(!log.contains(QStringLiteral("File skipped:")), qPrintable(log));
        if (change.isEmpty()) {
            const QString deleted = bChanges ? QStringLiteral("S") : QStringLiteral("D");
            QVERIFY2(log.contains(QRegularExpression(QStringLiteral("File deleted: +%1:\\\\f\\.txt").arg(deleted))),
                     qPrintable(log));
            QVERIFY(!QFile::exists(other));
        } else {
            QCOMPARE(contentsOf(other), change);
        }
    }

    // The same after a run in one direction of that profile: A's save copied at once to B's coarse
    // disk, then A's edit goes across in a backup ("/backup"), and A's deletion after it in the
    // next synchronisation. Neither is taken for a conflict.
    void oneWayRunAfterAQuickRun_data()
    {
        QTest::addColumn<QString>("medium");
        QTest::newRow("exFAT") << QStringLiteral("exFAT");
        QTest::newRow("ext4") << QStringLiteral("ext4");
    }
    void oneWayRunAfterAQuickRun()
    {
        QFETCH(QString, medium);
        QString skip;
        copyASaveAtOnce(medium, false, "A's save", skip);
        if (!skip.isEmpty())
            QSKIP(qPrintable(skip));
        if (QTest::currentTestFailed())
            return;
        const QString a = aFile();
        const QString b = bFile();

        TestEnvironment::writeFile(a, "A's edit, longer");
        QVERIFY2(runs(0, {QStringLiteral("/backup")}), qPrintable(m_failure));
        QVERIFY2(!lastRecord().contains(QStringLiteral("File skipped:")), qPrintable(lastRecord()));
        QCOMPARE(contentsOf(b), QByteArray("A's edit, longer"));

        QVERIFY(QFile::remove(a));
        QVERIFY2(runs(), qPrintable(m_failure));
        QVERIFY2(!lastRecord().contains(QStringLiteral("File skipped:")), qPrintable(lastRecord()));
        QVERIFY(!QFile::exists(b));
    }

    // Compressed (and encrypted) copies on B's coarse disk: B's side of a copy made at once after
    // A's save is judged by the fingerprint of the bytes B stores. A's later growth or deletion
    // goes across; B's stored file replaced by other bytes of the same size and stamp (put back by
    // a program that keeps stamps) is a change of B, which A's next edit never goes over.
    void compressedCopyOnACoarseDisk_data()
    {
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<QString>("change"); // "grows", "deletes", "B replaced"
        for (const bool encrypted : {false, true})
            for (const char* change : {"grows", "deletes", "B replaced"})
                QTest::addRow("%s, A %s", encrypted ? "compressed and encrypted" : "compressed", change)
                    << encrypted << QString::fromLatin1(change);
    }
    void compressedCopyOnACoarseDisk()
    {
        QFETCH(bool, encrypted);
        QFETCH(QString, change);
        // Other bytes of f.txt's size, of which the stored copy of one has the size of f.txt's.
        const QByteArray save = QByteArray("A's save, which compresses well. ").repeated(10);
        for (int i = 0; i < 8; ++i) {
            QByteArray other = save;
            other[i * 40] = '#';
            TestEnvironment::writeFile(src(QStringLiteral("/e%1.txt").arg(i)), other);
        }
        QString skip;
        copyASaveAtOnce(QStringLiteral("exFAT"), false, save, skip, [encrypted](cParameters& p) {
            p.DirZlib = true;
            if (encrypted) {
                const QString key = QStringLiteral("abcdefghijklmnopqrstuvwxyz012345");
                p.DirAes = true;
                p.DirAesStorage = 0;
                p.DirAesKey = key;
                p.DirAesHash = KeyCheckValue(key);
            }
        });
        if (!skip.isEmpty())
            QSKIP(qPrintable(skip));
        if (QTest::currentTestFailed())
            return;
        const QString a = aFile();
        const QString b = bFile();
        const QByteArray stored = contentsOf(b);
        QVERIFY(stored.size() > 40 && !stored.contains("compresses"));

        if (change == QLatin1String("grows")) {
            TestEnvironment::writeFile(a, save + "and grows");
            QVERIFY2(runs(), qPrintable(m_failure));
            QVERIFY2(!lastRecord().contains(QStringLiteral("File skipped:")), qPrintable(lastRecord()));
            QVERIFY2(lastRecord().contains(QStringLiteral("File copied forward:")), qPrintable(lastRecord()));
            QVERIFY(contentsOf(b) != stored);
        } else if (change == QLatin1String("deletes")) {
            QVERIFY(QFile::remove(a));
            QVERIFY2(runs(), qPrintable(m_failure));
            QVERIFY2(!lastRecord().contains(QStringLiteral("File skipped:")), qPrintable(lastRecord()));
            QVERIFY(!QFile::exists(b));
        } else {
            // B's f.txt replaced by such a stored copy, its stamps kept, as a program that keeps
            // stamps puts back another copy.
            QByteArray replacement;
            for (int i = 0; i < 8 && replacement.size() != stored.size(); ++i)
                replacement = contentsOf(m_b + QStringLiteral("/e%1.txt").arg(i));
            QCOMPARE(replacement.size(), stored.size());
            QVERIFY(replacement != stored);
            struct stat before
            {
            };
            QVERIFY(::stat(QFile::encodeName(b).constData(), &before) == 0);
            TestEnvironment::writeFile(b, replacement);
            const timespec times[2] = {before.st_atim, before.st_mtim};
            QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(b).constData(), times, 0) == 0);
            TestEnvironment::writeFile(a, save + "and A's edit");
            QVERIFY2(runs(), qPrintable(m_failure));
            QVERIFY2(lastRecord().contains(QStringLiteral("File skipped:")), qPrintable(lastRecord()));
            QCOMPARE(contentsOf(b), replacement);
        }
    }

    // B's save of the same size and stamp after the quick run that copied A's save to it (a save
    // within the granule of the copy's stamp) is seen, and A's next edit does not go over it; also
    // where a fingerprint in the snapshot is damaged (cut, too long, a bad digit, or on a side the
    // state does not mark; the prints out of order, one twice, a third one): that costs a read,
    // never a version. The damage is said once, and the snapshot is written again.
    void damagedFingerprintCostsARead_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("none: a save within the copy's granule on its destination") << QString();
        QTest::newRow("31 digits") << QStringLiteral("31 digits");
        QTest::newRow("33 digits") << QStringLiteral("33 digits");
        QTest::newRow("a bad digit") << QStringLiteral("a bad digit");
        QTest::newRow("on a side without a mark") << QStringLiteral("no mark");
        QTest::newRow("order swapped") << QStringLiteral("order swapped");
        QTest::newRow("a print twice") << QStringLiteral("a print twice");
        QTest::newRow("a third print") << QStringLiteral("a third print");
        QTest::newRow("the mark's ~ deleted") << QStringLiteral("no tilde");
        QTest::newRow("the mark's ~ turned into a digit") << QStringLiteral("a digit for the tilde");
        QTest::newRow("a digit put before the mark") << QStringLiteral("a digit before the tilde");
    }
    void damagedFingerprintCostsARead()
    {
        QFETCH(QString, damage);
        QString skip;
        copyASaveAtOnce(QStringLiteral("exFAT"), false, "A's save", skip);
        if (!skip.isEmpty())
            QSKIP(qPrintable(skip));
        if (QTest::currentTestFailed())
            return;
        const QString a = aFile();
        const QString b = bFile();

        QByteArray snapshot = TestEnvironment::readFile(snapshotFile());
        const QRegularExpression printed(QStringLiteral(" ~2 D([0-9a-f]{32})"));
        const QRegularExpressionMatch match = printed.match(QString::fromUtf8(snapshot));
        QVERIFY2(match.hasMatch(), snapshot.constData());
        const QByteArray whole = match.captured(0).toUtf8();
        const QByteArray digits = match.captured(1).toUtf8();
        QByteArray damaged = whole;
        if (damage == QLatin1String("31 digits"))
            damaged.chop(1);
        else if (damage == QLatin1String("33 digits"))
            damaged.append('0');
        else if (damage == QLatin1String("a bad digit"))
            damaged.replace(digits, "g" + digits.mid(1));
        else if (damage == QLatin1String("no mark"))
            damaged = " D" + digits;
        // A's bytes are the copy's: the source's print would have B's digits.
        else if (damage == QLatin1String("order swapped"))
            damaged = " ~3 D" + digits + " S" + digits;
        else if (damage == QLatin1String("a print twice"))
            damaged = " ~3 S" + digits + " S" + digits + " D" + digits;
        else if (damage == QLatin1String("a third print"))
            damaged = " ~3 S" + digits + " D" + digits + " D" + digits;
        else if (damage == QLatin1String("no tilde"))
            damaged = " 2 D" + digits;
        else if (damage == QLatin1String("a digit for the tilde"))
            damaged = " 52 D" + digits;
        else if (damage == QLatin1String("a digit before the tilde"))
            damaged = " 7~2 D" + digits;
        snapshot.replace(whole, damaged);
        TestEnvironment::writeFile(snapshotFile(), snapshot);

        // B's save, the same size, put at the stamp B's copy has.
        struct stat before
        {
        };
        QVERIFY(::stat(QFile::encodeName(b).constData(), &before) == 0);
        TestEnvironment::writeFile(b, "B's save");
        const timespec times[2] = {before.st_atim, before.st_mtim};
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(b).constData(), times, 0) == 0);
        TestEnvironment::writeFile(a, "A's edit, longer");
        QVERIFY2(runs(), qPrintable(m_failure));
        const QString log = lastRecord();
        QCOMPARE(contentsOf(b), QByteArray("B's save"));
        QCOMPARE(contentsOf(a), QByteArray("A's edit, longer"));
        QVERIFY2(log.contains(QStringLiteral("File skipped:")), qPrintable(log));
        QCOMPARE(log.count(QStringLiteral("fingerprints in the snapshot")), damage.isEmpty() ? 0 : 1);
        if (!damage.isEmpty())
            QVERIFY(!TestEnvironment::readFile(snapshotFile()).contains(damaged));
    }

    // A's save copied at once to B's exFAT disk, which cuts its stamp: B's copy keeps a time of its
    // own. A run reads B's side once, finds it as its fingerprint says and records the pair agreed
    // without marks; a later run finds the pair equal without reading it while another file
    // changes, so it writes the snapshot with the pair's state as its scan saw it, B's own time
    // kept. A's edit or deletion after that goes across: B did not change.
    void equalPairKeepsTheDestinationsOwnTime_data()
    {
        QTest::addColumn<QByteArray>("change"); // A's edit, or empty where A deletes f.txt
        QTest::newRow("A edits it") << QByteArray("A's edit, longer");
        QTest::newRow("A deletes it") << QByteArray();
    }
    void equalPairKeepsTheDestinationsOwnTime()
    {
        QFETCH(QByteArray, change);
        QString skip;
        copyASaveAtOnce(QStringLiteral("exFAT"), false, "A's save", skip);
        if (!skip.isEmpty())
            QSKIP(qPrintable(skip));
        if (QTest::currentTestFailed())
            return;
        const QString a = aFile();
        const QString b = bFile();
        const auto stamp = [](const QString& file) {
            struct stat st
            {
            };
            return ::stat(QFile::encodeName(file).constData(), &st) == 0
                       ? std::pair<qint64, qint64>(st.st_mtim.tv_sec, st.st_mtim.tv_nsec)
                       : std::pair<qint64, qint64>(-1, -1);
        };
        QVERIFY2(stamp(a) != stamp(b), "B's disk kept A's stamp as it was");

        // Once the granule of B's stamp has closed (2 s at most), a run reads B's side alone, finds
        // it as its fingerprint says and records the pair without marks; g.txt's edit has the
        // snapshot written.
        const qint64 settled = QDateTime::currentMSecsSinceEpoch() + 2500;
        QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentMSecsSinceEpoch() > settled, 4000);
        TestEnvironment::writeFile(m_a + QStringLiteral("/g.txt"), "g1");
        QVERIFY2(runs(), qPrintable(m_failure));
        const QString states = QString::fromUtf8(TestEnvironment::readFile(snapshotFile()));
        QVERIFY2(states.contains(QRegularExpression(QStringLiteral("\\n8 \\d+ 8 \\d+\\r\\n"))), qPrintable(states));

        // f.txt equal and not read, g.txt edited again: the snapshot takes f.txt's state from the scan.
        TestEnvironment::writeFile(m_a + QStringLiteral("/g.txt"), "g22");
        QVERIFY2(runs(), qPrintable(m_failure));
        QCOMPARE(contentsOf(m_b + QStringLiteral("/g.txt")), QByteArray("g22"));

        if (change.isEmpty())
            QVERIFY(QFile::remove(a));
        else
            TestEnvironment::writeFile(a, change);
        QVERIFY2(runs(), qPrintable(m_failure));
        const QString log = lastRecord();
        QVERIFY2(!log.contains(QStringLiteral("File skipped:")), qPrintable(log));
        if (change.isEmpty())
            QVERIFY(!QFile::exists(b));
        else
            QCOMPARE(contentsOf(b), change);
    }

    // A granule of a disk's stamps closes by this machine's clock: B's save on ext4 with small
    // inodes (the disk cuts its stamp to the second) is copied to A at once, so both sides are read
    // at the next run; A's save copied at once to exFAT (a disk that may keep a clock of its own,
    // 2 s through a user-space driver) has B's copy read against its fingerprint at the next run.
    // Once the granule of B's stamp has closed, that run reads; the runs after it read nothing,
    // however soon they follow.
    void runsAfterAGranuleClosedReadNothing_data()
    {
        QTest::addColumn<QString>("medium");
        QTest::addColumn<bool>("bSaves");
        QTest::addColumn<int>("granule"); // seconds, the coarsest the program may take B's disk for
        QTest::newRow("ext4, B's save copied to A") << QStringLiteral("ext4") << true << 1;
        QTest::newRow("exFAT, A's save copied to B") << QStringLiteral("exFAT") << false << 2;
    }
    void runsAfterAGranuleClosedReadNothing()
    {
        QFETCH(QString, medium);
        QFETCH(bool, bSaves);
        QFETCH(int, granule);
        QString skip;
        copyASaveAtOnce(medium, bSaves, bSaves ? "B's save" : "A's save", skip);
        if (!skip.isEmpty())
            QSKIP(qPrintable(skip));
        if (QTest::currentTestFailed())
            return;
        const QString b = bFile();
        FileReads reads({{QStringLiteral("A"), src()}, {QStringLiteral("B"), m_b}});
        if (!reads.isValid())
            QSKIP("The kernel gives no notices of file access here (inotify)");

        const qint64 granuleEnd = (QFileInfo(b).lastModified().toSecsSinceEpoch() + granule) * 1000;
        QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentMSecsSinceEpoch() > granuleEnd, 4000);
        QVERIFY2(runs(), qPrintable(m_failure));
        (void)reads.take();
        for (int run = 0; run < 2; ++run) {
            QVERIFY2(runs(), qPrintable(m_failure));
            QCOMPARE(reads.take(), QStringList());
        }
    }

    // B on ext4 with small inodes, which keeps whole seconds and stamps by this machine's clock,
    // gets another version of f.txt stamped a few seconds ahead of the clock: by `touch -d`, by
    // `cp -p` of a file stamped ahead, or by the program's own copy off an exFAT stick whose
    // writer's clock runs 3 s fast. A run takes it across. Once the clock enters the second of
    // that stamp, B saves again, the same size: the disk gives it the same stamp. The run 2 s after
    // that save still takes it across, since the granule of B's stamp had not closed when the
    // version was recorded.
    void saveWithinAGranuleAheadOfTheClock_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("touch -d") << QStringLiteral("touch");
        QTest::newRow("cp -p") << QStringLiteral("cp");
        QTest::newRow("copied off an exFAT stick 3 s fast") << QStringLiteral("stick");
    }
    void saveWithinAGranuleAheadOfTheClock()
    {
        QFETCH(QString, how);
        if (const QString why = makeBCoarse(QStringLiteral("ext4")); !why.isEmpty())
            QSKIP(qPrintable(why));
        const bool stick = how == QLatin1String("stick");
        if (stick) {
            if (const QString why = makeAAStick(3); !why.isEmpty())
                QSKIP(qPrintable(why));
        }
        agreeOnAFirstVersion();
        if (QTest::currentTestFailed())
            return;
        const QString a = aFile();
        const QString b = bFile();
        const auto tool = [](const QString& program, const QStringList& arguments) {
            return QProcess::execute(program, arguments) == 0;
        };
        if (how == QLatin1String("touch")) {
            TestEnvironment::writeFile(b, "version 1");
            QVERIFY(tool(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("3 seconds"), b}));
        } else if (how == QLatin1String("cp")) {
            const QString camera = m_root + QStringLiteral("/camera.txt");
            TestEnvironment::writeFile(camera, "version 1");
            QVERIFY(tool(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("3 seconds"), camera}));
            QVERIFY(tool(QStringLiteral("cp"), {QStringLiteral("-p"), camera, b}));
        } else {
            TestEnvironment::writeFile(a, "version 1");
        }
        QVERIFY2(runs(), qPrintable(m_failure));
        QCOMPARE(contentsOf(stick ? b : a), QByteArray("version 1"));

        const qint64 ahead = secondOf(b);
        QVERIFY2(QDateTime::currentMSecsSinceEpoch() < ahead * 1000 + 500,
                 "The run took longer than the stamp was ahead of the clock");
        QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentMSecsSinceEpoch() >= ahead * 1000 + 50, 6000);
        TestEnvironment::writeFile(b, "version 2");
        QCOMPARE(secondOf(b), ahead);
        const qint64 saved = QDateTime::currentMSecsSinceEpoch();
        QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentMSecsSinceEpoch() >= saved + 2000, 3000);
        QVERIFY2(runs(), qPrintable(m_failure));
        QCOMPARE(contentsOf(a), QByteArray("version 2"));
    }

    // A profile's first synchronisation takes two files of one size and stamp for one version
    // without reading them. Two other versions of f.txt, of one size, stamped an hour ahead of the
    // clock by `touch -d` and put into A and into B by `cp -p` (B's disk cuts the stamp to its
    // second): the state the run records is read from both sides, also from a side it does not
    // mark (a disk that may stamp by a clock of its own takes no stamp an hour ahead for a save
    // of the run's time), and other bytes keep the two apart, said as a conflict. The later edit
    // of either side never goes over the other version. A and B on one ext4 disk with small
    // inodes, A on a tmpfs beside B on such a disk, or beside B on an exFAT stick. There one
    // version on both sides is no conflict, and A's edit goes across. Where that read fails on
    // either side (refused as the program reads), the run says so, and the next run compares the
    // two sides: other bytes are kept apart all the same.
    void firstRunKeepsOtherVersionsOfOneStampApart_data()
    {
        QTest::addColumn<QString>("aMedium");
        QTest::addColumn<QString>("bMedium");
        QTest::addColumn<bool>("aEdits");     // else B edits
        QTest::addColumn<bool>("oneVersion"); // else two versions
        QTest::addColumn<QString>("unread");  // the side whose read fails: "A", "B", or none
        const QString none;
        QTest::newRow("both on ext4 with small inodes, B edits")
            << QStringLiteral("ext4") << QStringLiteral("ext4") << false << false << none;
        QTest::newRow("A on tmpfs, B on ext4 with small inodes, B edits")
            << QStringLiteral("tmpfs") << QStringLiteral("ext4") << false << false << none;
        QTest::newRow("A on tmpfs, B on exFAT, A edits")
            << QStringLiteral("tmpfs") << QStringLiteral("exFAT") << true << false << none;
        QTest::newRow("A on tmpfs, B on exFAT, one version, A edits")
            << QStringLiteral("tmpfs") << QStringLiteral("exFAT") << true << true << none;
        QTest::newRow("A on tmpfs, B on exFAT, A's read fails, A edits")
            << QStringLiteral("tmpfs") << QStringLiteral("exFAT") << true << false << QStringLiteral("A");
        QTest::newRow("A on tmpfs, B on exFAT, B's read fails, A edits")
            << QStringLiteral("tmpfs") << QStringLiteral("exFAT") << true << false << QStringLiteral("B");
    }
    void firstRunKeepsOtherVersionsOfOneStampApart()
    {
        QFETCH(QString, aMedium);
        QFETCH(QString, bMedium);
        QFETCH(bool, aEdits);
        QFETCH(bool, oneVersion);
        QFETCH(QString, unread);
        if (const QString why = makeSides(bMedium, aMedium); !why.isEmpty())
            QSKIP(qPrintable(why));
        writeProfile();
        const QString cameraA = m_root + QStringLiteral("/camera-a.txt");
        const QString cameraB = m_root + QStringLiteral("/camera-b.txt");
        const QByteArray aVersion = "A's version, 27 bytes long.";
        const QByteArray bVersion = oneVersion ? aVersion : "B's version, 27 bytes long.";
        TestEnvironment::writeFile(cameraA, aVersion);
        TestEnvironment::writeFile(cameraB, bVersion);
        QVERIFY(tool(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("1 hour"), cameraA}));
        QVERIFY(tool(QStringLiteral("touch"), {QStringLiteral("-r"), cameraA, cameraB}));
        QVERIFY(tool(QStringLiteral("cp"), {QStringLiteral("-p"), cameraA, aFile()}));
        QVERIFY(tool(QStringLiteral("cp"), {QStringLiteral("-p"), cameraB, bFile()}));
        if (unread.isEmpty()) {
            QVERIFY2(runs(), qPrintable(m_failure));
            QVERIFY2(lastRecord().contains(QStringLiteral("File skipped:")) != oneVersion, qPrintable(lastRecord()));
        } else {
            // The run's first read of that side's f.txt is the one its state's writing makes.
            OpenGate gate(unread == QLatin1String("A") ? m_a : m_b, OpenGate::Watch::Reads);
            if (!gate.armed())
                QSKIP("fanotify's permission events cannot be had here");
            QProcess program;
            QVERIFY(start(program));
            const bool held = gate.waitForOpening([](const QString& name) { return name == QLatin1String("f.txt"); });
            gate.deny();
            QVERIFY(held);
            QVERIFY2(ended(program, 2), qPrintable(m_failure));
            const QRegularExpression said(
                QStringLiteral("ERROR reading for comparison: +%1:\\\\f\\.txt")
                    .arg(unread == QLatin1String("A") ? QStringLiteral("S") : QStringLiteral("D")));
            QVERIFY2(lastRecord().contains(said), qPrintable(lastRecord()));
        }
        QCOMPARE(contentsOf(aFile()), aVersion);
        QCOMPARE(contentsOf(bFile()), bVersion);

        const QByteArray edit = aEdits ? "A's edit" : "B's edit";
        TestEnvironment::writeFile(aEdits ? aFile() : bFile(), edit);
        QVERIFY2(runs(), qPrintable(m_failure));
        QCOMPARE(contentsOf(aFile()), aEdits || oneVersion ? edit : aVersion);
        QCOMPARE(contentsOf(bFile()), aEdits && !oneVersion ? bVersion : edit);
        // Two versions are said at the first run that read them both, and at the next.
        const QString log = QuietRun::readLog(logHost());
        const int skips = oneVersion ? 0 : unread.isEmpty() ? 2 : 1;
        QVERIFY2(log.count(QStringLiteral("File skipped:")) == skips, qPrintable(log));
    }

    // r.txt agreed on A and B, both on ext4 with small inodes (whole seconds, stamped by this
    // machine's clock), put there by `cp -p` of a file stamped a few seconds ahead: the runs
    // before the clock reaches that second need not read it. B then edits r.txt, and a run
    // begins before that second; it is held before its scan looks at the files (as it reads its
    // snapshot) until the clock has entered the second, and A saves r.txt in place then, the same
    // size: A's disk gives the save the stamp it had. The scan looks at A after that save, so it
    // reads A: the two edits are kept apart as a conflict, and B's never goes over A's save.
    void saveBetweenARunsStartAndItsLookIsRead()
    {
        if (const QString why = makeSides(QStringLiteral("ext4"), QStringLiteral("ext4")); !why.isEmpty())
            QSKIP(qPrintable(why));
        const QString a = m_a + QStringLiteral("/r.txt");
        const QString b = m_b + QStringLiteral("/r.txt");
        qint64 ahead = 0;
        agreeOnAFileStampedAhead(QStringLiteral("6 seconds"), ahead);
        if (QTest::currentTestFailed())
            return;
        TestEnvironment::writeFile(b, "B's edit, longer than the version");

        OpenGate gate(m_root);
        if (!gate.armed())
            QSKIP("fanotify's permission events cannot be had here");
        QProcess program;
        QVERIFY(start(program));
        const bool held =
            gate.waitForOpening([](const QString& name) { return name == QLatin1String("sync.dvp.lst"); });
        const qint64 heldAt = QDateTime::currentMSecsSinceEpoch();
        if (held) {
            QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentMSecsSinceEpoch() >= ahead * 1000 + 50, 10000);
            TestEnvironment::writeFile(a, "A's save, 20 bytes!");
        }
        gate.release();
        QVERIFY(held);
        QVERIFY2(heldAt < ahead * 1000, "The run began after the stamp's second had begun");
        QCOMPARE(secondOf(a), ahead);
        QVERIFY2(ended(program, 0), qPrintable(m_failure));
        QVERIFY2(lastRecord().contains(QStringLiteral("File skipped:")), qPrintable(lastRecord()));
        QCOMPARE(contentsOf(a), QByteArray("A's save, 20 bytes!"));
        QCOMPARE(contentsOf(b), QByteArray("B's edit, longer than the version"));
    }

    // r.txt agreed on A and B, both on ext4 with small inodes (whole seconds, stamped by this
    // machine's clock), put there by `cp -p` of a file stamped a few seconds ahead: the run records
    // both sides not yet sure, with their fingerprints. Once the clock has entered that second, A
    // saves r.txt in place, the same size: the disk gives it the same stamp. B edits r.txt. Then
    // the clock is set back (a time server's step, a clock set by hand): the next run's clock is
    // 30 s behind this machine's, before the moment the snapshot was recorded, so A's stamp lies
    // ahead of it again. That run reads A all the same: the two edits are kept apart, and B's never
    // goes over A's save.
    void clockSetBackAfterASaveInTheStampsSecond()
    {
        if (const QString why = makeSides(QStringLiteral("ext4"), QStringLiteral("ext4")); !why.isEmpty())
            QSKIP(qPrintable(why));
        QProcessEnvironment probe;
        if (!DiskMounts::offsetClock(probe, -30))
            QSKIP("libfaketime is needed for a clock set back, and cannot be had here");
        const QString a = m_a + QStringLiteral("/r.txt");
        const QString b = m_b + QStringLiteral("/r.txt");
        qint64 ahead = 0;
        agreeOnAFileStampedAhead(QStringLiteral("4 seconds"), ahead);
        if (QTest::currentTestFailed())
            return;

        QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentMSecsSinceEpoch() >= ahead * 1000 + 50, 10000);
        TestEnvironment::writeFile(a, "A's save, 20 bytes!");
        QCOMPARE(secondOf(a), ahead);
        TestEnvironment::writeFile(b, "B's edit, longer than the version");
        m_clockOffset = -30;
        QVERIFY2(runs(), qPrintable(m_failure));
        QVERIFY2(lastRecord().contains(QStringLiteral("File skipped:")), qPrintable(lastRecord()));
        QCOMPARE(contentsOf(a), QByteArray("A's save, 20 bytes!"));
        QCOMPARE(contentsOf(b), QByteArray("B's edit, longer than the version"));
    }

    // A conflict kept as two versions of one size and stamp, saved a while before the run (A on a
    // tmpfs, B on exFAT, which keeps no change time of its own), then settled by hand: A's f.txt
    // copied over B's with `cp -p`, which keeps size, stamp and all that the disk tells of the
    // file. The next run reads the two and finds the same bytes: no conflict any more, and A's
    // later edit goes across.
    void keptConflictSettledByACopyThatKeepsTheStamp()
    {
        if (const QString why = makeSides(QStringLiteral("exFAT"), QStringLiteral("tmpfs")); !why.isEmpty())
            QSKIP(qPrintable(why));
        agreeOnAFirstVersion();
        if (QTest::currentTestFailed())
            return;
        // Saved a minute before the run, so that neither side is marked not yet sure.
        TestEnvironment::writeFile(aFile(), "AAAAAA");
        TestEnvironment::writeFile(bFile(), "BBBBBB");
        QVERIFY(tool(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("1 minute ago"), aFile()}));
        QVERIFY(tool(QStringLiteral("touch"), {QStringLiteral("-r"), aFile(), bFile()}));
        QVERIFY2(runs(), qPrintable(m_failure));
        QVERIFY2(lastRecord().contains(QStringLiteral("File skipped:")), qPrintable(lastRecord()));
        QCOMPARE(contentsOf(bFile()), QByteArray("BBBBBB"));

        QVERIFY(tool(QStringLiteral("cp"), {QStringLiteral("-p"), aFile(), bFile()}));
        QVERIFY2(runs(), qPrintable(m_failure));
        QVERIFY2(!lastRecord().contains(QStringLiteral("File skipped:")), qPrintable(lastRecord()));
        TestEnvironment::writeFile(aFile(), "A's edit, longer");
        QVERIFY2(runs(), qPrintable(m_failure));
        QCOMPARE(contentsOf(bFile()), QByteArray("A's edit, longer"));
    }

    // Files stamped far ahead of the clock (a camera or a computer with its clock set wrong), on a
    // tmpfs, synchronised with a disk once. A disk that stamps by this machine's clock (ext4 with
    // small inodes) cannot give a save such a stamp before the clock reaches it: the quiet runs
    // after read neither side. A disk that may stamp by a clock of its own (exFAT) has B's copy
    // read once, by the first quiet run, within a day; a year ahead, never. The runs are a few
    // seconds apart, as runs by hand are.
    void quietRunsAfterStampsFarAheadReadLittle_data()
    {
        QTest::addColumn<QString>("medium");
        QTest::addColumn<QString>("ahead");
        QTest::addColumn<QStringList>("firstReads"); // what the first quiet run reads
        const QStringList none;
        const QStringList bOnce{QStringLiteral("B/f.txt 1"), QStringLiteral("B/g.txt 1")};
        QTest::newRow("an hour ahead, to ext4") << QStringLiteral("ext4") << QStringLiteral("1 hour") << none;
        QTest::newRow("a year ahead, to ext4") << QStringLiteral("ext4") << QStringLiteral("1 year") << none;
        QTest::newRow("an hour ahead, to exFAT") << QStringLiteral("exFAT") << QStringLiteral("1 hour") << bOnce;
        QTest::newRow("a year ahead, to exFAT") << QStringLiteral("exFAT") << QStringLiteral("1 year") << none;
    }
    void quietRunsAfterStampsFarAheadReadLittle()
    {
        QFETCH(QString, medium);
        QFETCH(QString, ahead);
        QFETCH(QStringList, firstReads);
        if (const QString why = makeSides(medium, QStringLiteral("tmpfs")); !why.isEmpty())
            QSKIP(qPrintable(why));
        writeProfile();
        for (const QString& name : {QStringLiteral("/f.txt"), QStringLiteral("/g.txt")}) {
            TestEnvironment::writeFile(m_a + name, name.toUtf8());
            QVERIFY(tool(QStringLiteral("touch"), {QStringLiteral("-d"), ahead, m_a + name}));
        }
        QVERIFY2(runs(), qPrintable(m_failure));
        QCOMPARE(contentsOf(bFile()), QByteArray("/f.txt"));
        FileReads reads({{QStringLiteral("A"), m_a}, {QStringLiteral("B"), m_b}});
        if (!reads.isValid())
            QSKIP("The kernel gives no notices of file access here (inotify)");
        for (int run = 0; run < 3; ++run) {
            const qint64 since = QDateTime::currentMSecsSinceEpoch();
            QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentMSecsSinceEpoch() >= since + 2500, 4000);
            QVERIFY2(runs(), qPrintable(m_failure));
            QCOMPARE(reads.take(), run == 0 ? firstReads : QStringList());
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

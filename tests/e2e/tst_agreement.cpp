#include "foundation/Parameters.h"
#include "foundation/ProgramSettings.h"
#include "platform/FileTime.h"

#include "support/FileReads.h"
#include "support/OpenGate.h"
#include "support/QuietRun.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>

#include <csignal>
#include <functional>
#include <sys/stat.h>

namespace {

// A time well before any run.
const QDateTime Old(QDate(2024, 3, 1), QTime(10, 0));

using ProfileEdit = std::function<void(cParameters&)>;

} // namespace

// The real program synchronising S:\ with D:\ by its snapshot, run unattended ("/mute", run on
// opening and exit), through sequences that users make: a filtered run, a run in one direction,
// a file put back from an older copy. A side has changed when it differs from the state at
// which the two sides last agreed, whichever way its stamp moved; where both changed, both
// versions are kept (a double modification, skipped).
class TestAgreement : public QObject
{
    Q_OBJECT

    QString m_root;
    // The time zone of the program's runs (TZ); empty leaves the test's own.
    QString m_timeZone;

    QString settingsFolder() const
    {
        return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Talvek Development");
    }
    QString src(const QString& relative = QString()) const { return m_root + QStringLiteral("/src") + relative; }
    QString dest(const QString& relative = QString()) const { return m_root + QStringLiteral("/dest") + relative; }
    QString logHost() const { return m_root + QStringLiteral("/run.log"); }
    QString profile() const { return m_root + QStringLiteral("/sync.dvp"); }

    static void makeFileAt(const QString& hostPath, const QByteArray& contents, const QDateTime& time)
    {
        TestEnvironment::writeFile(hostPath, contents);
        QFile f(hostPath);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(time, QFileDevice::FileModificationTime));
    }
    static void makeFileNow(const QString& hostPath, const QByteArray& contents)
    {
        makeFileAt(hostPath, contents, QDateTime::currentDateTime());
    }
    static QByteArray contentsOf(const QString& hostPath) { return TestEnvironment::readFile(hostPath); }
    // The file's inode: a file written again (through a temporary renamed over it) has a new one.
    static ino_t inodeOf(const QString& hostPath)
    {
        struct stat st
        {
        };
        return ::stat(QFile::encodeName(hostPath).constData(), &st) == 0 ? st.st_ino : 0;
    }

    // Writes the synchronisation (skipping double modifications, the newer version for size
    // differences), changed by `edit`.
    void writeProfile(const ProfileEdit& edit = {})
    {
        cParameters p;
        QuietRun::setUpSynchronisation(p, logHost());
        if (edit)
            edit(p);
        QVERIFY(p.Write(TestEnvironment::win(profile())));
    }

    // Runs the program on the profile, with `switches` ("/backup", "/restore") before "/mute";
    // returns its exit status (-1 when it did not end within a minute).
    int run(const QStringList& switches = {})
    {
        QProcess program;
        if (!start(program, switches))
            return -1;
        return waitForEnd(program);
    }
    bool start(QProcess& program, const QStringList& switches = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (!m_timeZone.isEmpty())
            env.insert(QStringLiteral("TZ"), m_timeZone);
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        // DORVAN_PROGRAM runs another build of the program through the same sequences.
        const QString executable = qEnvironmentVariable("DORVAN_PROGRAM", QStringLiteral(DORVAN_EXECUTABLE));
        program.start(executable, switches + QStringList{QStringLiteral("/mute"), profile()});
        return program.waitForStarted();
    }
    // Waits up to a minute for the program to end: its exit status, -1 when it did not end (it
    // is killed then), -2 when it crashed.
    static int waitForEnd(QProcess& program) { return QuietRun::waitForEnd(program); }

    // The record of the last run in the log.
    QString lastRecord() const { return QuietRun::lastRecord(logHost()); }

    // The synchronisation makes sub\f.txt, "v0" in S: with an old stamp, the same on both sides
    // (beside g.txt, which stays as it is).
    void agree()
    {
        writeProfile();
        makeFileAt(src("/sub/f.txt"), "v0", Old);
        makeFileAt(src("/sub/g.txt"), "g", Old);
        QCOMPARE(run(), 0);
        QCOMPARE(contentsOf(dest("/sub/f.txt")), QByteArray("v0"));
    }

    // Both sides edited since they agreed: S: "A's edit" `srcLater` seconds from now, D: "B's
    // longer edit" `destLater` seconds from now.
    void editBoth(qint64 srcLater = 0, qint64 destLater = 0)
    {
        const QDateTime now = QDateTime::currentDateTime();
        makeFileAt(src("/sub/f.txt"), "A's edit", now.addSecs(srcLater));
        makeFileAt(dest("/sub/f.txt"), "B's longer edit", now.addSecs(destLater));
    }

    // Both versions of the last editBoth are still there, and the last run skipped f.txt.
    void bothKept()
    {
        QVERIFY2(lastRecord().contains(QStringLiteral("File skipped:")), qPrintable(lastRecord()));
        QCOMPARE(contentsOf(src("/sub/f.txt")), QByteArray("A's edit"));
        QCOMPARE(contentsOf(dest("/sub/f.txt")), QByteArray("B's longer edit"));
    }

    // sub\f.txt synchronised at "v1", a day after its first version; then put back in S: from
    // an older copy: "v0" with its old stamp, as `cp -p` or `touch -d` leave it.
    void putBackOldCopy()
    {
        agree();
        makeFileAt(src("/sub/f.txt"), "v1", Old.addDays(1));
        QCOMPARE(run(), 0);
        QCOMPARE(contentsOf(dest("/sub/f.txt")), QByteArray("v1"));
        makeFileAt(src("/sub/f.txt"), "v0", Old);
    }

    QString snapshotHost() const { return profile() + QStringLiteral(".lst"); }

    // The snapshot's file changed by `change`.
    void changeSnapshot(const std::function<void(QByteArray&)>& change)
    {
        QByteArray bytes = contentsOf(snapshotHost());
        QVERIFY(bytes.contains("\r\nAgreed states\r\n"));
        change(bytes);
        TestEnvironment::writeFile(snapshotHost(), bytes);
    }
    // Damages the snapshot's record of agreed states as the row `kind` says: "cut" after its
    // heading, "garbage" after it.
    void damageAgreedStates(const QString& kind)
    {
        changeSnapshot([&kind](QByteArray& bytes) {
            if (kind == QLatin1String("cut"))
                bytes.truncate(bytes.indexOf("\r\nAgreed states\r\n") + 15);
            else
                bytes.append("\x01garbage\r\n");
        });
    }

    // Stores the program's last successful run as the wall-clock time `minutes` from now in the
    // zone `zone`: the time the settings file holds after a run at 02:50 CEST when the clock,
    // gone back an hour since, shows 02:05 CET.
    void storeLastRunAhead(const QTimeZone& zone, int minutes)
    {
        IniFileName = TestEnvironment::win(settingsFolder() + QStringLiteral("/Dorvan7.ini"));
        OpenIniFile();
        const QString name = TestEnvironment::win(profile());
        QVERIFY(GetLastRun(name) != 0);
        const QDateTime later = QDateTime::currentDateTimeUtc().toTimeZone(zone).addSecs(minutes * 60);
        QCOMPARE(PutLastRunFileTime(name, FileTime::fromDelphi(FileTime::dateTimeToDelphi(later))), 0u);
        CloseIniFile();
        IniFileName.clear();
    }

private slots:
    void init()
    {
        m_timeZone.clear();
        m_root = TestEnvironment::home() + QStringLiteral("/agreement");
        QDir(m_root).removeRecursively();
        QDir(settingsFolder()).removeRecursively();
        QVERIFY(QDir().mkpath(src()));
        QVERIFY(QDir().mkpath(dest()));
        QVERIFY(QDir().mkpath(settingsFolder()));
        QFile drives(settingsFolder() + QStringLiteral("/Drives.ini"));
        QVERIFY(drives.open(QIODevice::WriteOnly | QIODevice::Truncate));
        drives.write(QStringLiteral("S: | %1\nD: | %2\n").arg(src(), dest()).toUtf8());
    }

    // Both sides edited, then a run whose filter leaves f.txt out, then one without it: the
    // filtered run did not look at the pair, which keeps the state at which its sides agreed,
    // and the next run finds both changed since.
    void filteredRunKeepsTheAgreedState_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::newRow("exclude mask") << QStringLiteral("mask");
        QTest::newRow("excluded folder") << QStringLiteral("folder");
        QTest::newRow("size filter") << QStringLiteral("size");
    }
    void filteredRunKeepsTheAgreedState()
    {
        QFETCH(QString, filter);
        agree();
        editBoth();
        writeProfile([&filter](cParameters& p) {
            if (filter == QLatin1String("mask")) {
                p.ExcludeFiles.add(QStringLiteral("f.txt"));
            } else if (filter == QLatin1String("folder")) {
                p.ExcludeDirectories.add(QStringLiteral("\\sub\\"));
            } else {
                p.SizeMode = true;
                p.Size1Value = 100;
                p.Size2Value = 1000;
                p.Size1Unit = p.Size2Unit = 0; // bytes
            }
        });
        QCOMPARE(run(), 0);
        QVERIFY2(!lastRecord().contains(QStringLiteral("f.txt")), qPrintable(lastRecord()));
        writeProfile();
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(run(), 0);
            bothKept();
        }
    }

    // Both sides edited, then a run in one direction of the synchronising profile: it skips the
    // pair, and the synchronisation after it keeps both versions.
    void oneWayRunKeepsTheAgreedState_data()
    {
        QTest::addColumn<QString>("direction");
        QTest::newRow("/backup") << QStringLiteral("/backup");
        QTest::newRow("/restore") << QStringLiteral("/restore");
    }
    void oneWayRunKeepsTheAgreedState()
    {
        QFETCH(QString, direction);
        agree();
        // The version the run in one direction would copy is the newer one.
        editBoth(0, direction == QLatin1String("/backup") ? -10 : 0);
        QCOMPARE(run({direction}), 0);
        QCOMPARE(contentsOf(src("/sub/f.txt")), QByteArray("A's edit"));
        QCOMPARE(contentsOf(dest("/sub/f.txt")), QByteArray("B's longer edit"));
        QCOMPARE(run(), 0);
        bothKept();
    }

    // A conflict kept by a synchronisation, then a run in one direction: it writes over neither
    // version (the newer one is the one it would copy), and the conflict stays in the record.
    void oneWayRunSkipsAKeptConflict_data()
    {
        QTest::addColumn<QString>("direction");
        QTest::newRow("/backup") << QStringLiteral("/backup");
        QTest::newRow("/restore") << QStringLiteral("/restore");
    }
    void oneWayRunSkipsAKeptConflict()
    {
        QFETCH(QString, direction);
        agree();
        editBoth(direction == QLatin1String("/backup") ? 3 : 0, direction == QLatin1String("/backup") ? 0 : 3);
        QCOMPARE(run(), 0);
        bothKept();
        QCOMPARE(run({direction}), 0);
        bothKept();
        QCOMPARE(run(), 0);
        bothKept();
    }

    // f.txt put back from an older copy (old bytes, old stamp) on the side a run in one direction
    // writes, while the other side is unchanged: that run does not write the unchanged version
    // over the change, though its stamp is newer, and the synchronisation after it copies the
    // version put back across.
    void oneWayRunKeepsAnOldCopyPutBack_data()
    {
        QTest::addColumn<QString>("direction");
        QTest::newRow("/restore, put back in S:") << QStringLiteral("/restore");
        QTest::newRow("/backup, put back in D:") << QStringLiteral("/backup");
    }
    void oneWayRunKeepsAnOldCopyPutBack()
    {
        QFETCH(QString, direction);
        agree();
        makeFileAt(src("/sub/f.txt"), "v1", Old.addDays(1));
        QCOMPARE(run(), 0);
        QCOMPARE(contentsOf(dest("/sub/f.txt")), QByteArray("v1"));
        const QString changed = direction == QLatin1String("/restore") ? src("/sub/f.txt") : dest("/sub/f.txt");
        makeFileAt(changed, "v0", Old);
        QCOMPARE(run({direction}), 0);
        QCOMPARE(contentsOf(changed), QByteArray("v0"));
        QCOMPARE(run(), 0);
        QCOMPARE(contentsOf(src("/sub/f.txt")), QByteArray("v0"));
        QCOMPARE(contentsOf(dest("/sub/f.txt")), QByteArray("v0"));
    }

    // f.txt put back in S: from an older copy (old bytes, old stamp) while D: is unchanged: the
    // restore is a change, copied to D:, though its stamp is older.
    void oldCopyPutBackGoesAcross()
    {
        putBackOldCopy();
        QCOMPARE(run(), 0);
        QCOMPARE(contentsOf(src("/sub/f.txt")), QByteArray("v0"));
        QCOMPARE(contentsOf(dest("/sub/f.txt")), QByteArray("v0"));
        QCOMPARE(QFileInfo(dest("/sub/f.txt")).lastModified(), Old);
    }

    // The same with a version put back whose size differs suspiciously from the other side's
    // (the profile sends the newer version of such a pair): the side put back changed since the
    // sides agreed and is the newer version, whichever way its stamp moved. Either side.
    void oldCopyOfAnotherSizePutBackGoesAcross_data()
    {
        QTest::addColumn<bool>("inSource");
        QTest::newRow("in S:") << true;
        QTest::newRow("in D:") << false;
    }
    void oldCopyOfAnotherSizePutBackGoesAcross()
    {
        QFETCH(bool, inSource);
        agree();
        makeFileAt(src("/sub/f.txt"), "v1, a good deal longer than v0", Old.addDays(1));
        QCOMPARE(run(), 0);
        QCOMPARE(contentsOf(dest("/sub/f.txt")), QByteArray("v1, a good deal longer than v0"));
        makeFileAt(inSource ? src("/sub/f.txt") : dest("/sub/f.txt"), "v0", Old);
        QCOMPARE(run(), 0);
        QCOMPARE(contentsOf(src("/sub/f.txt")), QByteArray("v0"));
        QCOMPARE(contentsOf(dest("/sub/f.txt")), QByteArray("v0"));
    }

    // The same while D:'s f.txt was edited meanwhile: both changed since the sides agreed.
    void oldCopyPutBackBesideAnEditIsKept()
    {
        putBackOldCopy();
        makeFileNow(dest("/sub/f.txt"), "B's edit");
        QCOMPARE(run(), 0);
        QVERIFY2(lastRecord().contains(QStringLiteral("File skipped:")), qPrintable(lastRecord()));
        QCOMPARE(contentsOf(src("/sub/f.txt")), QByteArray("v0"));
        QCOMPARE(contentsOf(dest("/sub/f.txt")), QByteArray("B's edit"));
    }

    // The same while D:'s f.txt was deleted meanwhile: the restore changed since the sides
    // agreed, so the deletion does not take it.
    void oldCopyPutBackIsNeverDeleted()
    {
        putBackOldCopy();
        QVERIFY(QFile::remove(dest("/sub/f.txt")));
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(run(), 0);
            QVERIFY2(!lastRecord().contains(QStringLiteral("File deleted:")), qPrintable(lastRecord()));
            QCOMPARE(contentsOf(src("/sub/f.txt")), QByteArray("v0"));
        }
    }

    // f.txt put back in S: with its old stamp while a new f.txt is made in D:, where the snapshot
    // lists f.txt on neither side (it covers the folder by g.txt): both are new since the sides
    // agreed, a conflict unless their contents are equal. Two versions of the same size and stamp
    // are compared byte by byte: different bytes stay a conflict, also once one side is edited.
    void newOnBothSides_data()
    {
        QTest::addColumn<QByteArray>("srcVersion");
        QTest::addColumn<QByteArray>("destVersion");
        QTest::addColumn<bool>("sameStamp");
        QTest::addColumn<bool>("conflict");
        QTest::newRow("different contents")
            << QByteArray("restored") << QByteArray("new in B, longer") << false << true;
        QTest::newRow("equal contents") << QByteArray("same") << QByteArray("same") << false << false;
        QTest::newRow("same size and stamp, other bytes") << QByteArray("abc1") << QByteArray("abc2") << true << true;
    }
    void newOnBothSides()
    {
        QFETCH(QByteArray, srcVersion);
        QFETCH(QByteArray, destVersion);
        QFETCH(bool, sameStamp);
        QFETCH(bool, conflict);
        writeProfile();
        makeFileAt(src("/sub/g.txt"), "g", Old);
        QCOMPARE(run(), 0);
        makeFileAt(src("/sub/f.txt"), srcVersion, Old);
        makeFileAt(dest("/sub/f.txt"), destVersion, sameStamp ? Old : QDateTime::currentDateTime());
        QCOMPARE(run(), 0);
        QCOMPARE(contentsOf(src("/sub/f.txt")), conflict ? srcVersion : destVersion);
        QCOMPARE(contentsOf(dest("/sub/f.txt")), destVersion);
        if (!conflict)
            return;
        QVERIFY2(lastRecord().contains(QStringLiteral("File skipped:")), qPrintable(lastRecord()));
        // The conflict stays one when a version is edited afterwards.
        makeFileNow(src("/sub/f.txt"), "edited in A");
        QCOMPARE(run(), 0);
        QVERIFY2(lastRecord().contains(QStringLiteral("File skipped:")), qPrintable(lastRecord()));
        QCOMPARE(contentsOf(dest("/sub/f.txt")), destVersion);
    }

    // Two new versions of one name with the same size and stamp but other bytes, then a run in
    // one direction: it must not take them for two that agreed, or the next synchronisation
    // would copy an edit of one over the other.
    void newTwinsThenAOneWayRun_data()
    {
        QTest::addColumn<QString>("direction");
        QTest::newRow("/backup") << QStringLiteral("/backup");
        QTest::newRow("/restore") << QStringLiteral("/restore");
        QTest::newRow("/restore, both sides edited") << QStringLiteral("/restore");
    }
    void newTwinsThenAOneWayRun()
    {
        QFETCH(QString, direction);
        writeProfile();
        makeFileAt(src("/sub/g.txt"), "g", Old);
        // Where the row says so, f.txt agreed first: both sides are then edited alike.
        if (QByteArray(QTest::currentDataTag()).contains("edited"))
            makeFileAt(src("/sub/f.txt"), "v0", Old.addDays(-1));
        QCOMPARE(run(), 0);
        makeFileAt(src("/sub/f.txt"), "abc1", Old);
        makeFileAt(dest("/sub/f.txt"), "abc2", Old);
        QCOMPARE(run({direction}), 0);
        QCOMPARE(contentsOf(src("/sub/f.txt")), QByteArray("abc1"));
        QCOMPARE(contentsOf(dest("/sub/f.txt")), QByteArray("abc2"));
        makeFileNow(src("/sub/f.txt"), "edited in A");
        QCOMPARE(run(), 0);
        QVERIFY2(lastRecord().contains(QStringLiteral("File skipped:")), qPrintable(lastRecord()));
        QCOMPARE(contentsOf(src("/sub/f.txt")), QByteArray("edited in A"));
        QCOMPARE(contentsOf(dest("/sub/f.txt")), QByteArray("abc2"));
    }

    // Two new versions of one name with the same size and stamp but other bytes (two programs
    // writing one file, files unpacked from two archives), in a folder the snapshot lists or in
    // one new on both sides, then a synchronisation or a run in one direction: they are read
    // before they count as agreed, so once S:'s version is edited the next synchronisation still
    // keeps both.
    void lookAlikesAreReadBeforeTheyAgree_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("direction");
        QTest::newRow("listed folder, synchronisation") << QStringLiteral("/sub") << QString();
        QTest::newRow("listed folder, /backup") << QStringLiteral("/sub") << QStringLiteral("/backup");
        QTest::newRow("new folder, synchronisation") << QStringLiteral("/new") << QString();
        QTest::newRow("new folder, /backup") << QStringLiteral("/new") << QStringLiteral("/backup");
    }
    void lookAlikesAreReadBeforeTheyAgree()
    {
        QFETCH(QString, folder);
        QFETCH(QString, direction);
        writeProfile();
        makeFileAt(src("/sub/g.txt"), "g", Old);
        QCOMPARE(run(), 0);
        makeFileAt(src(folder + "/f.txt"), "abc1", Old);
        makeFileAt(dest(folder + "/f.txt"), "abc2", Old);
        QCOMPARE(run(direction.isEmpty() ? QStringList() : QStringList{direction}), 0);
        QCOMPARE(contentsOf(src(folder + "/f.txt")), QByteArray("abc1"));
        QCOMPARE(contentsOf(dest(folder + "/f.txt")), QByteArray("abc2"));
        makeFileNow(src(folder + "/f.txt"), "edited in A");
        QCOMPARE(run(), 0);
        QVERIFY2(lastRecord().contains(QStringLiteral("File skipped:")), qPrintable(lastRecord()));
        QCOMPARE(contentsOf(src(folder + "/f.txt")), QByteArray("edited in A"));
        QCOMPARE(contentsOf(dest(folder + "/f.txt")), QByteArray("abc2"));
    }

    // The very first synchronisation of a profile, without a snapshot, takes two versions of the
    // same size and stamp for equal without reading them, as it always has.
    void firstSynchronisationTakesLookAlikesForEqual()
    {
        writeProfile();
        makeFileAt(src("/sub/f.txt"), "abc1", Old);
        makeFileAt(dest("/sub/f.txt"), "abc2", Old);
        QCOMPARE(run(), 0);
        QVERIFY2(!lastRecord().contains(QStringLiteral("f.txt")), qPrintable(lastRecord()));
        QCOMPARE(contentsOf(dest("/sub/f.txt")), QByteArray("abc2"));
    }

    // A file made on one side only, a run in one direction that leaves it there (the snapshot
    // then lists it on that side alone), then another version of that name made on the other
    // side: the two were never on both sides, so neither replaces the other.
    void oneSidedFileMetByANewOne_data()
    {
        QTest::addColumn<QString>("direction");
        QTest::addColumn<bool>("inSrc");
        QTest::newRow("in S:, /restore between") << QStringLiteral("/restore") << true;
        QTest::newRow("in D:, /backup between") << QStringLiteral("/backup") << false;
    }
    void oneSidedFileMetByANewOne()
    {
        QFETCH(QString, direction);
        QFETCH(bool, inSrc);
        writeProfile();
        makeFileAt(src("/sub/g.txt"), "g", Old);
        QCOMPARE(run(), 0);
        const QString first = inSrc ? src("/sub/f.txt") : dest("/sub/f.txt");
        const QString second = inSrc ? dest("/sub/f.txt") : src("/sub/f.txt");
        makeFileAt(first, "made first", Old.addDays(1));
        QCOMPARE(run({direction}), 0);
        QVERIFY(!QFile::exists(second));
        makeFileNow(second, "made later, longer");
        QCOMPARE(run(), 0);
        QVERIFY2(lastRecord().contains(QStringLiteral("File skipped:")), qPrintable(lastRecord()));
        QCOMPARE(contentsOf(first), QByteArray("made first"));
        QCOMPARE(contentsOf(second), QByteArray("made later, longer"));
    }

    // f.txt put back in S: from an older copy, g.txt deleted in D:, then a synchronisation that
    // ends after its deletion of g.txt in S: (stopped or killed while it waits for the key of its
    // encrypted copies): the snapshot it leaves lists no file, and the next synchronisation
    // still knows the state at which f.txt's sides agreed and copies the restore across.
    void runEndedAfterADeletionKeepsTheAgreedStates_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGKILL") << int(SIGKILL);
    }
    void runEndedAfterADeletionKeepsTheAgreedStates()
    {
        QFETCH(int, signal);
        putBackOldCopy();
        QVERIFY(QFile::remove(dest("/sub/g.txt")));
        writeProfile([](cParameters& p) { p.DirAes = p.Problem3Message = true; });
        QProcess program;
        QVERIFY(start(program));
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(src("/sub/g.txt")), 60000);
        ::kill(static_cast<pid_t>(program.processId()), signal);
        QCOMPARE(waitForEnd(program), signal == SIGTERM ? 1 : -2);
        QCOMPARE(contentsOf(dest("/sub/f.txt")), QByteArray("v1"));

        writeProfile();
        QCOMPARE(run(), 0);
        QCOMPARE(contentsOf(src("/sub/f.txt")), QByteArray("v0"));
        QCOMPARE(contentsOf(dest("/sub/f.txt")), QByteArray("v0"));
    }
    // A save in S: of the same size, stamped close to the state at which the sides agreed (within
    // the profile's tolerance, or exactly an hour away, as an hourly job writes): a change, copied
    // to D: at the next run; D:'s later edit is then a one-sided change, copied to S:.
    void saveCloseToTheAgreedStamp_data()
    {
        QTest::addColumn<qint64>("later");       // milliseconds from the agreed stamp
        QTest::addColumn<int>("timeDifference"); // the profile's tolerance in seconds
        QTest::addColumn<bool>("agreedByACopy"); // the state's stamp is that of a copy the run made
        QTest::newRow("0.6 s later") << qint64(600) << 2 << false;
        QTest::newRow("0.6 s later, no tolerance") << qint64(600) << 0 << false;
        QTest::newRow("2 s later") << qint64(2000) << 2 << false;
        QTest::newRow("a second save within the second of a copied one") << qint64(500) << 2 << true;
        QTest::newRow("an hour later (an hourly job)") << qint64(3600000) << 2 << false;
    }
    void saveCloseToTheAgreedStamp()
    {
        QFETCH(qint64, later);
        QFETCH(int, timeDifference);
        QFETCH(bool, agreedByACopy);
        writeProfile([timeDifference](cParameters& p) {
            p.TimeDifference = timeDifference;
            p.IgnoreDST = 1;
        });
        QDateTime agreedAt = Old;
        makeFileAt(src("/sub/f.txt"), "version 0", Old);
        QCOMPARE(run(), 0);
        if (agreedByACopy) {
            // A saves, and the run copies the save to D: at once.
            agreedAt = Old.addDays(1).addMSecs(100);
            makeFileAt(src("/sub/f.txt"), "version 1", agreedAt);
            QCOMPARE(run(), 0);
        }
        QCOMPARE(contentsOf(dest("/sub/f.txt")), contentsOf(src("/sub/f.txt")));
        makeFileAt(src("/sub/f.txt"), "A's save!", agreedAt.addMSecs(later));
        QCOMPARE(run(), 0);
        QCOMPARE(contentsOf(dest("/sub/f.txt")), QByteArray("A's save!"));
        makeFileNow(dest("/sub/f.txt"), "B's edit");
        QCOMPARE(run(), 0);
        QCOMPARE(contentsOf(src("/sub/f.txt")), QByteArray("B's edit"));
        // A quiet rerun copies nothing: it reads the pair B's edit was copied from moments before
        // the last run once, to trust its stamps, and the next one leaves the snapshot as it is.
        QCOMPARE(run(), 0);
        QVERIFY2(!lastRecord().contains(QStringLiteral("File copied")), qPrintable(lastRecord()));
        const ino_t snapshot = inodeOf(profile() + QStringLiteral(".lst"));
        QCOMPARE(run(), 0);
        QVERIFY2(!lastRecord().contains(QStringLiteral("File copied")), qPrintable(lastRecord()));
        QCOMPARE(inodeOf(profile() + QStringLiteral(".lst")), snapshot);
    }

    // A save of the same size close to the agreed stamp on the side a run in one direction does
    // not write (D: for /backup, S: for /restore): that run leaves it, and must not record the
    // pair as agreed, so the next synchronisation still copies the save across.
    void saveCloseToTheAgreedStampThenAOneWayRun_data()
    {
        QTest::addColumn<QString>("direction");
        QTest::newRow("/backup, a save in D:") << QStringLiteral("/backup");
        QTest::newRow("/restore, a save in S:") << QStringLiteral("/restore");
    }
    void saveCloseToTheAgreedStampThenAOneWayRun()
    {
        QFETCH(QString, direction);
        writeProfile();
        makeFileAt(src("/sub/f.txt"), "version 0", Old);
        QCOMPARE(run(), 0);
        const bool inDest = direction == QLatin1String("/backup");
        const QString saved = inDest ? dest("/sub/f.txt") : src("/sub/f.txt");
        const QString other = inDest ? src("/sub/f.txt") : dest("/sub/f.txt");
        makeFileAt(saved, "the save!", Old.addMSecs(600));
        QCOMPARE(run({direction}), 0);
        QCOMPARE(contentsOf(other), QByteArray("version 0"));
        QCOMPARE(run(), 0);
        QCOMPARE(contentsOf(other), QByteArray("the save!"));
    }

    // S:'s f.txt stamped exactly an hour away from the state at which the sides agreed with the
    // same bytes (a disk kept in local time across a change of summer time): no change, and its
    // state is renewed, so that D:'s later edit is a one-sided change, not a conflict.
    void sameBytesAnHourAwayAreNoChange()
    {
        writeProfile([](cParameters& p) { p.IgnoreDST = 1; });
        makeFileAt(src("/sub/f.txt"), "v0", Old);
        QCOMPARE(run(), 0);
        QFile f(src("/sub/f.txt"));
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(Old.addSecs(3600), QFileDevice::FileModificationTime));
        f.close();
        QCOMPARE(run(), 0);
        QVERIFY2(!lastRecord().contains(QStringLiteral("File copied")), qPrintable(lastRecord()));
        QCOMPARE(QFileInfo(dest("/sub/f.txt")).lastModified(), Old);
        makeFileNow(dest("/sub/f.txt"), "B's edit");
        QCOMPARE(run(), 0);
        QCOMPARE(contentsOf(src("/sub/f.txt")), QByteArray("B's edit"));
    }

    // A's edit of f.txt is copied, and A saves f.txt again while the run goes on (after the copy,
    // before the run ends): the save is a change against the state the copy was made from, so
    // the next run copies it to D:, or keeps both versions when B edited its copy too. The same
    // holds for g.txt, which the run found equal and left alone: a save of it is a change against
    // the state the scan saw. The run is held at a known point by the opening of z.bin, a new file
    // copied after f.txt (too large to be copied ahead). Needs the administrator's rights for that
    // hold.
    void saveWhileTheRunGoesOnStaysAChange_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("save");
        QTest::addColumn<qint64>("laterMs"); // the save's stamp after the agreed one's; 0: now
        QTest::addColumn<bool>("bEdits");
        const QString f = QStringLiteral("/sub/f.txt");
        const QString g = QStringLiteral("/sub/g.txt");
        QTest::newRow("a save") << f << QByteArray("A's save, longer") << qint64(0) << false;
        QTest::newRow("a save of the same size within the second")
            << f << QByteArray("A's save") << qint64(600) << false;
        QTest::newRow("a save, and B edits its copy") << f << QByteArray("A's save, longer") << qint64(0) << true;
        QTest::newRow("a file found equal, saved with the same size within the second")
            << g << QByteArray("h") << qint64(600) << false;
        QTest::newRow("a file found equal, saved, and B edits it") << g << QByteArray("A's save") << qint64(0) << true;
    }
    void saveWhileTheRunGoesOnStaysAChange()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, save);
        QFETCH(qint64, laterMs);
        QFETCH(bool, bEdits);
        agree();
        const bool copied = name == QLatin1String("/sub/f.txt");
        const QByteArray before = copied ? QByteArray("A's edit") : contentsOf(dest(name));
        const QDateTime agreed = copied ? Old.addDays(1) : QFileInfo(src(name)).lastModified();
        makeFileAt(src("/sub/f.txt"), "A's edit", Old.addDays(1));
        TestEnvironment::writeFile(src("/sub/z.bin"), QByteArray(2 * 1024 * 1024, 'z'));
        OpenGate gate(src("/sub/z.bin"));
        if (!gate.armed())
            QSKIP("fanotify's permission events cannot be had here");
        QProcess program;
        QVERIFY(start(program));
        const bool held = gate.waitForOpening();
        if (held) {
            QCOMPARE(contentsOf(dest("/sub/f.txt")), QByteArray("A's edit"));
            makeFileAt(src(name), save, laterMs ? agreed.addMSecs(laterMs) : QDateTime::currentDateTime());
        }
        gate.release();
        QVERIFY(held);
        QCOMPARE(waitForEnd(program), 0);
        QCOMPARE(contentsOf(dest("/sub/z.bin")).size(), 2 * 1024 * 1024);
        QCOMPARE(contentsOf(dest(name)), before);

        if (bEdits) {
            makeFileNow(dest(name), "B's edit, longer still");
            for (int i = 0; i < 2; ++i) {
                QCOMPARE(run(), 0);
                QVERIFY2(lastRecord().contains(QStringLiteral("File skipped:")), qPrintable(lastRecord()));
                QCOMPARE(contentsOf(src(name)), save);
                QCOMPARE(contentsOf(dest(name)), QByteArray("B's edit, longer still"));
            }
            return;
        }
        QCOMPARE(run(), 0);
        QVERIFY2(!lastRecord().contains(QStringLiteral("File skipped:")), qPrintable(lastRecord()));
        QCOMPARE(contentsOf(dest(name)), save);
        // Then a quiet run, and B's later edit is an ordinary change of one side.
        QCOMPARE(run(), 0);
        QVERIFY2(!lastRecord().contains(QStringLiteral("File copied")), qPrintable(lastRecord()));
        makeFileAt(dest(name), "B's edit", QDateTime::currentDateTime().addSecs(10));
        QCOMPARE(run(), 0);
        QCOMPARE(contentsOf(src(name)), QByteArray("B's edit"));
    }

    // The night summer time ends in Berlin: a synchronisation at 02:50 CEST, del.txt deleted in
    // S:, the next one at 02:05 CET, when the last run lies 45 minutes in the future. Where the
    // agreed states judge, that time decides nothing: the deletion goes across, and the log does
    // not say otherwise. Where the last run's time judges (a snapshot without the record, or the
    // pairs whose state a damaged record lost), the snapshot deletes nothing, and the log says why.
    void summerTimeNight_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QString>("hint");
        QTest::newRow("with the record") << QStringLiteral("whole") << true << QString();
        QTest::newRow("without the record")
            << QStringLiteral("none") << false
            << QStringLiteral(" - no file is deleted because of the snapshot in this run");
        QTest::newRow("record cut")
            << QStringLiteral("cut") << false
            << QStringLiteral(" - no file whose agreed state the snapshot lost is deleted because of the snapshot "
                              "in this run");
    }
    void summerTimeNight()
    {
        QFETCH(QString, record);
        QFETCH(bool, deleted);
        QFETCH(QString, hint);
        const QTimeZone berlin("Europe/Berlin");
        if (!berlin.isValid())
            QSKIP("no time-zone data for Europe/Berlin");
        m_timeZone = QStringLiteral("Europe/Berlin");
        writeProfile();
        makeFileAt(src("/del.txt"), "to be deleted", Old);
        makeFileAt(src("/stays.txt"), "stays", Old);
        QCOMPARE(run(), 0);
        QCOMPARE(contentsOf(dest("/del.txt")), QByteArray("to be deleted"));
        if (record == QLatin1String("none"))
            changeSnapshot([](QByteArray& bytes) { bytes.truncate(bytes.indexOf("Agreed states\r\n")); });
        else if (record == QLatin1String("cut"))
            damageAgreedStates(record);
        storeLastRunAhead(berlin, 45);
        QVERIFY(QFile::remove(src("/del.txt")));

        QCOMPARE(run(), 0);
        const QString log = lastRecord();
        QCOMPARE(log.contains(QRegularExpression(QStringLiteral("File deleted: +D:\\\\del\\.txt"))), deleted);
        QCOMPARE(QFile::exists(dest("/del.txt")), !deleted);
        QCOMPARE(log.contains(QStringLiteral("Hint: The last successful run lies in the future")), !hint.isEmpty());
        if (!hint.isEmpty())
            QVERIFY2(log.contains(hint + QStringLiteral("\r\n")), qPrintable(log));
    }

    // A damaged record of agreed states is said once in the log, as a warning; the pairs whose
    // state it lost are judged by the last run's time for that run, so a file deleted in S: since
    // is deleted in D: (not kept as a conflict at every run), and the run writes a whole record
    // again: the next run is quiet and says nothing of it.
    void damagedRecordIsSaidAndMended_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("deleteInSrc");
        QTest::newRow("cut, g.txt deleted in S:") << QStringLiteral("cut") << true;
        QTest::newRow("garbage after it, nothing changed") << QStringLiteral("garbage") << false;
    }
    void damagedRecordIsSaidAndMended()
    {
        QFETCH(QString, damage);
        QFETCH(bool, deleteInSrc);
        agree();
        damageAgreedStates(damage);
        if (deleteInSrc)
            QVERIFY(QFile::remove(src("/sub/g.txt")));
        const QString warning = QStringLiteral("Warning: The record of agreed states in the snapshot \"");

        QCOMPARE(run(), 0);
        QString log = lastRecord();
        QVERIFY2(log.count(warning) == 1, qPrintable(log));
        QVERIFY2(!log.contains(QStringLiteral("File skipped:")), qPrintable(log));
        QCOMPARE(log.contains(QStringLiteral("File deleted:")), deleteInSrc);
        QCOMPARE(QFile::exists(dest("/sub/g.txt")), !deleteInSrc);
        QCOMPARE(contentsOf(dest("/sub/f.txt")), QByteArray("v0"));

        QCOMPARE(run(), 0);
        log = lastRecord();
        QVERIFY2(!log.contains(warning), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("no differences found")), qPrintable(log));
    }

    // f.txt put back in S: with its old stamp while a new f.txt is made in D:, in a folder the
    // snapshot lists on neither side (one new on both sides, or one that held no file at the last
    // run): both are new since the sides agreed, a conflict that keeps both.
    void newOnBothSidesOfANewFolder_data()
    {
        QTest::addColumn<bool>("folderThen");
        QTest::newRow("new folder") << false;
        QTest::newRow("folder without files then") << true;
    }
    void newOnBothSidesOfANewFolder()
    {
        QFETCH(bool, folderThen);
        if (folderThen) {
            QVERIFY(QDir().mkpath(src("/new")));
            QVERIFY(QDir().mkpath(dest("/new")));
        }
        agree();
        makeFileAt(src("/new/f.txt"), "restored", Old);
        makeFileNow(dest("/new/f.txt"), "new in B, longer");
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(run(), 0);
            QVERIFY2(lastRecord().contains(QStringLiteral("File skipped:")), qPrintable(lastRecord()));
            QCOMPARE(contentsOf(src("/new/f.txt")), QByteArray("restored"));
            QCOMPARE(contentsOf(dest("/new/f.txt")), QByteArray("new in B, longer"));
        }
    }

    // The same bytes on both sides with stamps 1.5 s apart (within the profile's 2 s), agreed by
    // a run, then settled by hand as `cp -p` leaves them (the same bytes, the same stamp on both
    // sides): one side changed since the sides agreed, but the two look equal, and their bytes
    // are the same. Expected: no copy; the pair agrees at the new state, so the run after reads
    // nothing and leaves the snapshot as it is.
    void sidesSettledByHandAreNoChange_data()
    {
        QTest::addColumn<bool>("toDest"); // cp -p from S: to D:, else from D: to S:
        QTest::newRow("cp -p S: to D:") << true;
        QTest::newRow("cp -p D: to S:") << false;
    }
    void sidesSettledByHandAreNoChange()
    {
        QFETCH(bool, toDest);
        writeProfile([](cParameters& p) { p.TimeDifference = 2; });
        makeFileAt(src("/sub/f.txt"), "same", Old);
        makeFileAt(dest("/sub/f.txt"), "same", Old.addMSecs(1500));
        QCOMPARE(run(), 0);
        QVERIFY2(!lastRecord().contains(QStringLiteral("File copied")), qPrintable(lastRecord()));
        const QString from = toDest ? src("/sub/f.txt") : dest("/sub/f.txt");
        makeFileAt(toDest ? dest("/sub/f.txt") : src("/sub/f.txt"), contentsOf(from), QFileInfo(from).lastModified());

        QCOMPARE(run(), 0);
        QVERIFY2(!lastRecord().contains(QStringLiteral("File copied")), qPrintable(lastRecord()));
        FileReads reads({{QStringLiteral("A"), src("/sub")}, {QStringLiteral("B"), dest("/sub")}});
        if (!reads.isValid())
            QSKIP("The kernel gives no notices of file access here (inotify)");
        const QByteArray snapshot = FileReads::writeMark(snapshotHost());
        QCOMPARE(run(), 0);
        QVERIFY2(!lastRecord().contains(QStringLiteral("File copied")), qPrintable(lastRecord()));
        QCOMPARE(reads.take(), QStringList());
        QCOMPARE(FileReads::writeMark(snapshotHost()), snapshot);
    }

    // A conflict kept by a run whose two versions look equal (the same size and stamp, other
    // bytes). Expected: while neither side changes, the runs after it read neither version and
    // leave the snapshot as it is (not written again), and both versions stay.
    void keptLookAlikeConflictIsNotReadAgain()
    {
        writeProfile();
        makeFileAt(src("/sub/g.txt"), "g", Old);
        QCOMPARE(run(), 0);
        makeFileAt(src("/sub/f.txt"), "abc1", Old);
        makeFileAt(dest("/sub/f.txt"), "abc2", Old);
        QCOMPARE(run(), 0);
        QVERIFY2(lastRecord().contains(QStringLiteral("File skipped:")), qPrintable(lastRecord()));
        FileReads reads({{QStringLiteral("A"), src("/sub")}, {QStringLiteral("B"), dest("/sub")}});
        if (!reads.isValid())
            QSKIP("The kernel gives no notices of file access here (inotify)");
        const QByteArray snapshot = FileReads::writeMark(snapshotHost());
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(run(), 0);
            QCOMPARE(reads.take(), QStringList());
            QCOMPARE(FileReads::writeMark(snapshotHost()), snapshot);
        }
        QCOMPARE(contentsOf(src("/sub/f.txt")), QByteArray("abc1"));
        QCOMPARE(contentsOf(dest("/sub/f.txt")), QByteArray("abc2"));

        // Settled by hand with a copy that keeps the stamp (cp -p): the same bytes on both sides,
        // the same size and stamp as kept. The next run reads them and keeps no conflict.
        makeFileAt(dest("/sub/f.txt"), "abc1", Old);
        QCOMPARE(run(), 0);
        QVERIFY2(!lastRecord().contains(QStringLiteral("File skipped:")), qPrintable(lastRecord()));
        makeFileNow(dest("/sub/f.txt"), "B's edit");
        QCOMPARE(run(), 0);
        QCOMPARE(contentsOf(src("/sub/f.txt")), QByteArray("B's edit"));
    }

    // f.txt deleted in S:, then a run that leaves the pair out (a filter that excludes it, or a
    // run in one direction that does not carry a deletion in S: to D:), then a synchronisation.
    // Expected: where D:'s f.txt is as the sides last agreed, the deletion goes across ("File
    // deleted:"), and f.txt does not come back to S:; where D:'s copy changed since, nothing is
    // deleted and D:'s version stays.
    void deletionBeforeARunThatLeavesThePairOut_data()
    {
        QTest::addColumn<QString>("between"); // "mask", "folder" or the switch of the run between
        QTest::addColumn<bool>("destChanged");
        for (const bool changed : {false, true}) {
            const char* const suffix = changed ? ", D:'s copy edited" : "";
            QTest::addRow("exclude mask%s", suffix) << QStringLiteral("mask") << changed;
            QTest::addRow("excluded folder%s", suffix) << QStringLiteral("folder") << changed;
            QTest::addRow("/backup%s", suffix) << QStringLiteral("/backup") << changed;
        }
    }
    void deletionBeforeARunThatLeavesThePairOut()
    {
        QFETCH(QString, between);
        QFETCH(bool, destChanged);
        agree();
        QVERIFY(QFile::remove(src("/sub/f.txt")));
        if (destChanged)
            makeFileNow(dest("/sub/f.txt"), "B's edit");
        const QByteArray destVersion = contentsOf(dest("/sub/f.txt"));
        if (between.startsWith(QLatin1Char('/'))) {
            QCOMPARE(run({between}), 0);
        } else {
            writeProfile([&between](cParameters& p) {
                if (between == QLatin1String("mask"))
                    p.ExcludeFiles.add(QStringLiteral("f.txt"));
                else
                    p.ExcludeDirectories.add(QStringLiteral("\\sub\\"));
            });
            QCOMPARE(run(), 0);
            writeProfile();
        }
        QCOMPARE(contentsOf(dest("/sub/f.txt")), destVersion);
        QVERIFY(!QFile::exists(src("/sub/f.txt")));

        QCOMPARE(run(), 0);
        const QString log = lastRecord();
        if (destChanged) {
            QVERIFY2(!log.contains(QStringLiteral("File deleted:")), qPrintable(log));
            QCOMPARE(contentsOf(dest("/sub/f.txt")), destVersion);
        } else {
            QVERIFY2(log.contains(QRegularExpression(QStringLiteral("File deleted: +D:\\\\sub\\\\f\\.txt"))),
                     qPrintable(log));
            QVERIFY(!QFile::exists(dest("/sub/f.txt")));
            QVERIFY(!QFile::exists(src("/sub/f.txt")));
            QCOMPARE(contentsOf(dest("/sub/g.txt")), QByteArray("g"));
        }
    }
};

DORVAN_TEST_MAIN(TestAgreement)
#include "tst_agreement.moc"

/*
 * Tests the file services used during a run: creating directory trees, deleting files by path or
 * as one side of a source/destination pair, recycling, removing directories, and checking that
 * drives are still reachable. Every test checks the returned Windows-style error code, the run
 * counters (cCreateDir, cDelete, cDeleteDir, cError), the lines written to the run log and, where
 * a dialog or label is involved, the calls made to DetailUi. init gives each test an empty folder,
 * a fresh log and zeroed counters; logLines closes the log to read it back. Failures are forced
 * through Faults, which makes the nth call of an operation fail with a given errno.
 */
#include "foundation/FileServices.h"
#include "foundation/Parameters.h"
#include "foundation/RunFileServices.h"
#include "foundation/RunLog.h"
#include "foundation/RunState.h"
#include "foundation/TimeServices.h"
#include "foundation/UserInterface.h"
#include "platform/DosAttrib.h"
#include "platform/DriveTable.h"
#include "platform/Faults.h"
#include "platform/FileSystem.h"
#include "platform/FileTime.h"
#include "platform/WinError.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <cerrno>
#include <memory>

namespace {

// A pair as the engine holds it, for the template of MyDeleteFile.
struct FakeInfo
{
    // Mirrors the fields the template reads from a pair's file info.
    quint32 Attributes = 0;
    quint32 ChangeTag = 0;
    quint64 LastWriteTime = 0;
    qint64 Size = 0;
};
struct FakeCandidate
{
    qint32 Index = 0;
    QString Filen;
    QString Ext;
    FakeInfo SrcFileInfo;
    // Allocated up front because the template reaches the destination info through this pointer.
    std::unique_ptr<FakeInfo> DestFileInfo = std::make_unique<FakeInfo>();
};

// Records the boxes, the cancel hint and the detail label, and answers the Shift key.
class DetailUi : public UserInterface
{
public:
    // Registers itself as the program's user interface for as long as it lives.
    DetailUi() { setInstance(this); }
    ~DetailUi() override { setInstance(nullptr); }
    QList<MessageRequest> requests;
    QStringList events;
    QStringList labels;
    bool shift = false;
    // Always answers Ok and records the order in which it was shown, relative to the cancel hint.
    Button messageBox(const MessageRequest& request) override
    {
        requests << request;
        events << QStringLiteral("box");
        return Ok;
    }
    void timedError(const QString&, const QStringList&) override {}
    void setCancelHintVisible(bool visible) override { events << QStringLiteral("hint %1").arg(visible); }
    void setDetailLabel(const QString& text) override { labels << text; }
    // Lets a test stand in for a held Shift key, which skips the slow-down pause.
    bool shiftHeld() const override { return shift; }
    void clear()
    {
        requests.clear();
        events.clear();
        labels.clear();
    }
};

} // namespace

class TestRunFileServices : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString m_logHost;
    DetailUi* m_ui = nullptr;

    // Host path below the per-test folder "t", which init empties.
    QString host(const QString& rel) const { return m_tmp.path() + QStringLiteral("/t/") + rel; }
    // Windows-style path to the same place; rows may use '/', which becomes '\\'.
    QString win(const QString& rel) const
    {
        QString w = TestEnvironment::win(m_tmp.path()) + QStringLiteral("\\t\\") + rel;
        w.replace(QLatin1Char('/'), QLatin1Char('\\'));
        return w;
    }
    // The time the scan listed a file with (local, as a pair holds it), and giving a file that time.
    static quint64 ListedTime() { return FileTime::toLocal(FileTime::fromUnix(1709640000)); }
    // Gives the file the same fixed instant in UTC, so the deletion's check sees it unchanged
    // since listing.
    void setListedTime(const QString& rel)
    {
        QFile f(host(rel));
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime::fromSecsSinceEpoch(1709640000, Qt::UTC), QFileDevice::FileModificationTime));
    }
    // Creates or truncates a file of size bytes; the size shows up formatted in the log.
    void file(const QString& rel, qint64 size = 1)
    {
        QFile f(host(rel));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
    }
    // The log's lines so far (closes the log; `init` opens a fresh one).
    QStringList logLines()
    {
        // Closing flushes the log; a test that goes on logging must call MyLog.Open again.
        MyLog.Close();
        QFile f(m_logHost);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = f.readAll();
        // The log is UTF-16; an odd trailing byte is dropped by the halving.
        QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    static int countContaining(const QStringList& lines, const QString& part)
    {
        int n = 0;
        // Each matching line adds one, whatever the number of matches in it.
        for (const QString& l : lines)
            n += l.contains(part);
        return n;
    }

private slots:
    void initTestCase()
    {
        // A fixed US locale makes sizes and dates appear as "1,234" and "3/5/24".
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        m_logHost = m_tmp.path() + QStringLiteral("/run.log");
        // Created once and registered for the whole class; cleanupTestCase deletes it and
        // unregisters it.
        m_ui = new DetailUi;
    }
    void cleanupTestCase() { delete m_ui; }

    void init()
    {
        // Removing and recreating "t" gives each test an empty folder.
        QDir(host(QString())).removeRecursively();
        QVERIFY(QDir().mkpath(host(QString())));
        Parameters.Log.lActive = true;
        Parameters.Log.lFileName = TestEnvironment::win(m_logHost);
        // Without appending, each test's log holds only its own lines.
        Parameters.Log.lAppend = false;
        Parameters.Log.lDaily = false;
        Parameters.Log.lNormal = false;
        Parameters.Log.lStamp = false;
        // Zero denies permission to delete read-only items; rows that need it set 1.
        Parameters.Attributes = 0;
        Parameters.Recycle = false;
        Parameters.ShowExtra = false;
        Parameters.SlowDown = 0;
        MyLog.Open();
        QVERIFY(MyLog.isOpen());
        // The counters are global, so they are zeroed before each test.
        ResetRunCounters();
        // A stop flag left over from handleIsDiskAlive would cut later operations short.
        fStop = false;
        m_ui->clear();
    }
    void cleanup()
    {
        // Drops injected faults still pending so they cannot fire in the next test.
        Faults::clear();
        MyLog.Close();
        // Clears the drive mapping set by handleIsDiskAlive.
        DriveTable::instance().setEntries({});
    }

    void forceDirectories_data()
    {
        QTest::addColumn<QString>("directory"); // below the test folder
        QTest::addColumn<int>("created");
        QTest::addColumn<int>("errors");
        QTest::addColumn<bool>("exists");
        // The code of the first failure; later failures are only counted.
        QTest::addColumn<quint32>("code"); // the first failure
        // An empty row targets the test folder itself, which exists.
        QTest::newRow("existing path logs nothing") << "" << 0 << 0 << true << 0u;
        QTest::newRow("three levels") << "a/b/c/" << 3 << 0 << true << 0u;
        QTest::newRow("without trailing backslash") << "a/b" << 2 << 0 << true << 0u;
        QTest::newRow("doubled backslash") << "a//b/" << 2 << 0 << true << 0u;
        QTest::newRow("a file in the way fails every deeper level")
            << "file/b/c/" << 0 << 3 << false << WinError::AlreadyExists;
        // The path is refused as a whole instead of shortened.
        QTest::newRow("too long is refused, not cut")
            << QString(250, u'n') + QStringLiteral("/sub/") << 0 << 1 << false << WinError::FilenameExcedRange;
    }
    void forceDirectories()
    {
        QFETCH(QString, directory);
        QFETCH(int, created);
        QFETCH(int, errors);
        QFETCH(bool, exists);
        QFETCH(quint32, code);
        // Every row gets the obstructing file; only the "file/b/c/" row runs into it.
        file("file");
        const QString target = win(directory);
        QCOMPARE(MyForceDirectories(target), code);
        QCOMPARE(cCreateDir, created);
        QCOMPARE(cError, errors);
        QCOMPARE(FileSystem::directoryExists(target), exists);
        const QStringList lines = logLines();
        QCOMPARE(countContaining(lines, QStringLiteral("Directory created:")), created);
        QCOMPARE(countContaining(lines, QStringLiteral("ERROR creating directory:")), errors);
        if (directory.size() > 260) {
            QVERIFY(!QFileInfo::exists(host(QString(250, u'n'))));
            QCOMPARE(countContaining(lines, QStringLiteral("Error 206 ")), 1);
        }
    }

    void forceDirectoriesGoesOnAfterAFailure()
    {
        // The second directory creation fails: "a" is made, "a\\b" is refused.
        Faults::failNth(Faults::Op::MakeDir, 2, EACCES);
        // The first failure's code is returned, although "a\\b\\c" fails too.
        QCOMPARE(MyForceDirectories(win("a/b/c/")), WinError::AccessDenied);
        QCOMPARE(cCreateDir, 1);
        QCOMPARE(cError, 2);
        QVERIFY(QFileInfo(host("a")).isDir());
        QVERIFY(!QFileInfo::exists(host("a/b")));
        const QStringList lines = logLines();
        QCOMPARE(countContaining(lines, QStringLiteral("ERROR creating directory:")), 2);
        // The refused level, then the level below it, whose parent is missing.
        QCOMPARE(countContaining(lines, QStringLiteral("Error 5 ")), 1);
        QCOMPARE(countContaining(lines, QStringLiteral("Error 3 ")), 1);
    }

    void deleteFile_data()
    {
        // Attributes the scan listed for the file, not those on disk.
        QTest::addColumn<quint32>("attributes");
        // Copied into Parameters.Attributes: 1 permits deleting read-only files.
        QTest::addColumn<qint32>("profileAttributes");
        QTest::addColumn<bool>("recycle");
        QTest::addColumn<bool>("present");
        QTest::addColumn<int>("fault"); // errno of the first removal, 0 none
        QTest::addColumn<quint32>("result");
        QTest::addColumn<bool>("stays");
        const quint32 ro = FileAttribute::ReadOnly | FileAttribute::Archive;
        QTest::newRow("plain file") << quint32(FileAttribute::Archive) << 0 << false << true << 0 << quint32(0)
                                    << false;
        // Listed as read-only and no permission: refused with 12102, and the file stays.
        QTest::newRow("read-only without permission") << ro << 0 << false << true << 0 << quint32(12102) << true;
        QTest::newRow("read-only with permission") << ro << 1 << false << true << 0 << quint32(0) << false;
        QTest::newRow("read-only bit cannot be cleared")
            << ro << 1 << false << true << 0 << quint32(WinError::AccessDenied) << true;
        QTest::newRow("to the recycle bin") << quint32(0) << 0 << true << true << 0 << quint32(0) << false;
        // A missing file gives 2 and still counts as an error.
        QTest::newRow("missing file") << quint32(0) << 0 << false << false << 0 << quint32(2) << false;
        QTest::newRow("missing file, recycle bin") << quint32(0) << 0 << true << false << 0 << quint32(2) << false;
        QTest::newRow("removal refused") << quint32(0) << 0 << false << true << EACCES << quint32(5) << true;
        // The file's time differs from the listed one, so it is refused with 12106.
        QTest::newRow("changed since listed") << quint32(0) << 0 << false << true << 0 << quint32(12106) << true;
    }
    void deleteFile()
    {
        QFETCH(quint32, attributes);
        QFETCH(qint32, profileAttributes);
        QFETCH(bool, recycle);
        QFETCH(bool, present);
        QFETCH(int, fault);
        QFETCH(quint32, result);
        QFETCH(bool, stays);
        if (present) {
            file("victim", 1234);
            // As listed, unless it was written to since.
            if (QByteArray(QTest::currentDataTag()) != "changed since listed")
                setListedTime("victim");
        }
        if (present && (attributes & FileAttribute::ReadOnly))
            QVERIFY(QFile::setPermissions(host("victim"), QFile::ReadOwner | QFile::ReadGroup));
        if (QByteArray(QTest::currentDataTag()) == "read-only bit cannot be cleared")
            Faults::failNth(Faults::Op::SetAttributes, 1, EACCES);
        if (fault)
            Faults::failNth(Faults::Op::Remove, 1, fault);
        Parameters.Attributes = profileAttributes;
        Parameters.Recycle = recycle;
        cDeleteSide side;
        side.Path = win("victim");
        side.Attributes = attributes;
        side.Size = 1234;
        // The listed size and time appear in the log line, even when the deletion fails.
        side.LastWriteTime = ListedTime();
        QCOMPARE(MyDeleteFile(side, true), result);
        QCOMPARE(QFileInfo::exists(host("victim")), stays);
        // Exactly one counter moves: deletions on success, errors otherwise.
        QCOMPARE(cDelete, result == 0 ? 1 : 0);
        QCOMPARE(cError, result == 0 ? 0 : 1);
        const QStringList lines = logLines();
        const QString entry = result == 0 ? QStringLiteral("File deleted:") : QStringLiteral("ERROR deleting:");
        QCOMPARE(countContaining(lines, entry), 1);
        QCOMPARE(countContaining(lines, QStringLiteral("1,234")), 1);
        QCOMPARE(countContaining(lines, QStringLiteral("3/5/24")), 1);
        if (recycle && present) {
            // Recycled files are looked for in the trash below the test home.
            const QDir trash(TestEnvironment::home() + QStringLiteral("/data/Trash/files"));
            QVERIFY(!trash.entryList({QStringLiteral("victim*")}).isEmpty());
        }
    }

    void deletedFilesFollowTheLocale()
    {
        // The texts of a deletion follow a locale set between two deletions on one thread.
        const struct
        {
            QLocale locale;
            QString size, date;
        } rows[] = {
            {QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("1,234"), QStringLiteral("3/5/24")},
            {QLocale(QLocale::German, QLocale::Germany), QStringLiteral("1.234"), QStringLiteral("05.03.24")},
            {QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("1,234"), QStringLiteral("3/5/24")}};
        for (const auto& row : rows) {
            QLocale::setDefault(row.locale);
            file("victim", 1234);
            setListedTime("victim");
            cDeleteSide side;
            side.Path = win("victim");
            side.Size = 1234;
            side.LastWriteTime = ListedTime();
            // Reading the log closes it, so MyLog.Open reopens it at the end of each round.
            QCOMPARE(MyDeleteFile(side, true), quint32(0));
            const QStringList lines = logLines();
            QCOMPARE(countContaining(lines, QStringLiteral("File deleted:")), 1);
            const QString& line = lines.last();
            QVERIFY2(line.contains(row.size) && line.contains(row.date), qPrintable(line));
            const QDateTime listed = FileTime::toDateTime(ListedTime());
            // The time must be in the locale's long time format, as LongTimeFormat gives it.
            QVERIFY2(line.contains(row.locale.toString(listed.time(), LongTimeFormat(row.locale))), qPrintable(line));
            MyLog.Open();
        }
        // Restores the locale initTestCase set for later tests.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void deleteFileOfAPair()
    {
        QVERIFY(QDir().mkpath(host("src/sub")));
        QVERIFY(QDir().mkpath(host("dest/sub")));
        file("src/sub/README");
        file("dest/sub/README");
        const QString root = win(QString());
        // The drive is the first two characters of the Windows path and the rest is the directory,
        // with a trailing backslash.
        Parameters.SrcDrive0 = root.left(2);
        Parameters.DestDrive0 = root.left(2);
        Parameters.SrcDirectories.clear();
        Parameters.DestDirectories.clear();
        // Unsorted, so each list keeps the single directory just added.
        Parameters.SrcDirectories.setSorted(false);
        Parameters.DestDirectories.setSorted(false);
        Parameters.SrcDirectories.add(root.mid(2) + QStringLiteral("src\\sub\\"));
        Parameters.DestDirectories.add(root.mid(2) + QStringLiteral("dest\\sub\\"));
        FakeCandidate pc;
        pc.Filen = QStringLiteral("README");
        // With Filen "README" and Ext ".", the file "README" is the one deleted.
        pc.Ext = QStringLiteral(".");
        setListedTime("dest/sub/README");
        // Only the destination side is given the listed time and size.
        pc.DestFileInfo->LastWriteTime = ListedTime();
        pc.DestFileInfo->Size = 1;
        // With true the destination's file is deleted and the source's kept.
        QCOMPARE(MyDeleteFile(pc, true, false), quint32(0));
        QVERIFY(!QFileInfo::exists(host("dest/sub/README")));
        QVERIFY(QFileInfo::exists(host("src/sub/README")));
        // Listed read-only with Parameters.Attributes 0, the source file is refused with 12102.
        pc.SrcFileInfo.Attributes = FileAttribute::ReadOnly;
        QCOMPARE(MyDeleteFile(pc, false, false), quint32(12102));
        QVERIFY(QFileInfo::exists(host("src/sub/README")));
        const QStringList lines = logLines();
        QCOMPARE(countContaining(lines, QStringLiteral("File deleted:")), 1);
        QCOMPARE(countContaining(lines, QStringLiteral("ERROR deleting:")), 1);
    }

    void recycleFile()
    {
        file("bin");
        QCOMPARE(RecycleFile(win("missing")), quint32(2));
        // Neither call logs anything, whether it fails or succeeds.
        QCOMPARE(RecycleFile(win("bin")), quint32(0));
        QVERIFY(!QFileInfo::exists(host("bin")));
        QVERIFY(logLines().isEmpty());
    }

    void deleteDirectory_data()
    {
        // The kind of directory the row prepares at "d".
        QTest::addColumn<QString>("setup"); // "empty", "full", "missing", "readonly"
        QTest::addColumn<qint32>("profileAttributes");
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("removed");
        QTest::addColumn<int>("logged"); // 0 none, 1 deleted, 2 error
        // Only an empty directory is removed, and counted once.
        QTest::newRow("empty") << "empty" << 0 << 0 << true << 1;
        // A non-empty directory is left without a log line or error count.
        QTest::newRow("not empty, left without a word") << "full" << 0 << 0 << false << 0;
        QTest::newRow("missing") << "missing" << 0 << 0 << false << 0;
        QTest::newRow("read-only without permission") << "readonly" << 0 << 0 << false << 2;
        QTest::newRow("read-only with permission") << "readonly" << 1 << 0 << true << 1;
        QTest::newRow("removal refused") << "empty" << 0 << EBUSY << false << 2;
    }
    void deleteDirectory()
    {
        QFETCH(QString, setup);
        QFETCH(qint32, profileAttributes);
        QFETCH(int, fault);
        QFETCH(bool, removed);
        QFETCH(int, logged);
        if (setup != QLatin1String("missing"))
            QVERIFY(QDir().mkpath(host("d")));
        if (setup == QLatin1String("full"))
            file("d/f");
        if (setup == QLatin1String("readonly"))
            QCOMPARE(FileSystem::setAttributes(win("d"), FileAttribute::ReadOnly), quint32(0));
        if (fault)
            Faults::failNth(Faults::Op::RemoveDir, 1, fault);
        Parameters.Attributes = profileAttributes;
        // The path keeps its trailing backslash.
        QCOMPARE(MyDeleteDirectory(win("d\\")), removed);
        // The directory remains exactly when it was made and not removed.
        QCOMPARE(QFileInfo::exists(host("d")), setup != QLatin1String("missing") && !removed);
        QCOMPARE(cDeleteDir, removed ? 1 : 0);
        QCOMPARE(cError, logged == 2 ? 1 : 0);
        const QStringList lines = logLines();
        QCOMPARE(countContaining(lines, QStringLiteral("Directory deleted:")), logged == 1 ? 1 : 0);
        QCOMPARE(countContaining(lines, QStringLiteral("ERROR deleting directory:")), logged == 2 ? 1 : 0);
        // ShowExtra is false, so no detail label is set.
        QVERIFY(m_ui->labels.isEmpty());
    }

    void deleteDirectoryShowsItself()
    {
        QVERIFY(QDir().mkpath(host("d")));
        Parameters.ShowExtra = true;
        // A pause of 60000 would stall the test; the held Shift key skips it.
        Parameters.SlowDown = 60000; // Shift held: no pause
        m_ui->shift = true;
        QVERIFY(MyDeleteDirectory(win("d\\")));
        m_ui->shift = false;
        // The label shows the directory, then is cleared.
        QCOMPARE(m_ui->labels, (QStringList{win("d\\"), QString()}));
    }

    void handleIsDiskAlive_data()
    {
        QTest::addColumn<QString>("src");
        QTest::addColumn<QString>("dest");
        // The drive the message names; empty when both are reachable.
        QTest::addColumn<QString>("dead"); // the drive reported, empty when none
        QTest::newRow("both alive") << "C:"
                                    << "R:"
                                    << "";
        QTest::newRow("destination gone") << "C:"
                                          << "Q:"
                                          << "Q:";
        // The source is checked first; once it is gone the destination is not reported.
        QTest::newRow("source gone, destination not tested") << "Q:"
                                                             << "P:"
                                                             << "Q:";
    }
    void handleIsDiskAlive()
    {
        QFETCH(QString, src);
        QFETCH(QString, dest);
        QFETCH(QString, dead);
        // Only R: is mapped, to the temporary folder; Q: and P: have no entry.
        DriveEntry r{QStringLiteral("R:"), m_tmp.path(), {}, false, false, {}};
        DriveTable::instance().setEntries({r});
        // Turns on the message box for an unreachable drive.
        Parameters.Problem3Message = true;
        Parameters.SrcDrive0 = src;
        Parameters.DestDrive0 = dest;
        HandleIsDiskAlive();
        // An unreachable drive stops the run.
        QCOMPARE(fStop, !dead.isEmpty());
        QCOMPARE(cError, dead.isEmpty() ? 0 : 1);
        const auto& requests = m_ui->requests;
        QCOMPARE(requests.size(), dead.isEmpty() ? 0 : 1);
        if (!dead.isEmpty()) {
            QCOMPARE(requests[0].key, QStringLiteral("DRIVEDEAD"));
            QVERIFY(requests[0].text.contains(dead));
            // The cancel hint is hidden while the box is shown and shown again after.
            QCOMPARE(m_ui->events, (QStringList{"hint 0", "box", "hint 1"}));
        }
        const QStringList lines = logLines();
        // One log line per unreachable drive reported.
        QCOMPARE(countContaining(lines, QStringLiteral("not reachable any more")), dead.isEmpty() ? 0 : 1);
    }
};

DORVAN_TEST_MAIN(TestRunFileServices)
#include "tst_runfileservices.moc"

/*
 * Exercises CallUpdate end to end on trees of files that SyncTree creates on disk. Each test
 * builds a tree, sets the global Parameters through setUpProfile and its own changes, installs a
 * ScriptedUi or one of the two local UserInterface classes, and runs CallUpdate. It then checks
 * the result code, the problem boxes that were asked, the global counters such as cError and
 * cDirsSearched, the log text and the files left on disk. Most tests answer the preview with
 * false, so they inspect what the run built without anything being copied. init and cleanup reset
 * the globals that one test could otherwise leave behind for the next.
 */
#include "engine/Candidates.h"
#include "engine/RunChecks.h"
#include "engine/RunDriver.h"
#include "engine/Snapshot.h"

#include "foundation/Parameters.h"
#include "foundation/ProblemTable.h"
#include "foundation/RunState.h"
#include "foundation/UserInterface.h"
#include "foundation/Variables.h"
#include "platform/DriveTable.h"
#include "platform/Faults.h"
#include "platform/FileTime.h"
#include "platform/ProgramInfo.h"
#include "support/ScriptedUi.h"
#include "support/SyncTree.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStorageInfo>

namespace {

// Two timestamps a day apart. A file made with New is newer than one made with Old, so a tree can
// hold a pair that needs copying in a known direction.
const QDateTime Old = QDateTime(QDate(2024, 3, 1), QTime(10, 0));
const QDateTime New = QDateTime(QDate(2024, 3, 2), QTime(10, 0));

// A backup of S:\ to D:\ with a log beside the trees, every problem box switched on, and the
// preview shown (tests look at the pairs there and usually end the run with Cancel).
void setUpProfile(const SyncTree& tree)
{
    // The backup profile is loaded first and the switches below override parts of it. Tests change
    // further fields after this call, so they must call it before their own edits. Parameters is
    // one global object, which is why every field a test depends on is set again here.
    tree.setUpBackupProfile();
    cParameters& p = Parameters;
    p.ShortenPaths = 0;
    p.SizeMode = false;
    p.ShowPreview = true;
    p.WakeUp = false;
    p.EjectDisk = false;
    p.ShowExtra = false;
    p.OfferFormat = false;
}

// Thin wrapper so tests read the log through one name, after CallUpdate has returned.
QString readLog(const SyncTree& tree)
{
    return tree.readLog();
}

// Collects the keys of the message boxes the run asked. Requests with an empty key are skipped, so
// the list holds only keyed problem boxes, in the order they were asked.
QStringList problemKeys(const ScriptedUi& ui)
{
    QStringList keys;
    for (const ScriptedUi::Request& r : ui.requests()) {
        if (!r.key.isEmpty())
            keys << r.key;
    }
    return keys;
}

// Maps the drives "S:" and "D:" of the tree again, the destination with a label and as a
// volume when asked.
void mapDrives(const SyncTree& tree, const QString& destLabel, bool destVolume)
{
    // setEntries replaces the whole table, so only these two drives exist afterwards. Leaving one
    // out, as driveReadyAfterRetry does, makes that drive missing.
    DriveEntry s, d;
    s.drive = QStringLiteral("S:");
    s.hostRoot = tree.src();
    d.drive = QStringLiteral("D:");
    d.hostRoot = tree.dest();
    d.label = destLabel;
    d.volume = destVolume;
    DriveTable::instance().setEntries({s, d});
}

// A user interface that makes a missing drive appear when the user answers Retry to its "not
// ready" prompt.
class MountOnRetryUi final : public UserInterface
{
public:
    // The constructor makes this object the active interface and the destructor removes it, so it
    // must stay alive for the whole CallUpdate call.
    explicit MountOnRetryUi(const SyncTree& tree) : m_tree(tree) { setInstance(this); }
    ~MountOnRetryUi() override { setInstance(nullptr); }
    Button messageBox(const MessageRequest& request) override
    {
        keys << request.key;
        // Answering Yes to the not-ready prompt stands for Retry. The drives are mapped again just
        // before that answer, so the retried check finds D: present. Every other box gets the
        // default answer.
        if (request.key == QStringLiteral("DRIVENOTREADY")) {
            mapDrives(m_tree, QString(), false);
            return Yes;
        }
        return defaultAnswer(request);
    }
    void timedError(const QString&, const QStringList&) override {}
    // Returning false from the preview cancels the run there, as the ScriptedUi tests do with
    // answerPreview(false).
    bool showPreview() override { return false; }
    QStringList keys;

private:
    const SyncTree& m_tree;
};

// A user interface that answers the midnight question with No and, meanwhile, makes the next
// opening of a file or folder fail: the drive's root that the run opens next to hold its folders.
class RootFailsAfterMidnightUi final : public UserInterface
{
public:
    // Registers itself on construction like MountOnRetryUi. Its destructor also clears the armed
    // faults, so a fault that was never consumed cannot leak into a later test.
    RootFailsAfterMidnightUi() { setInstance(this); }
    ~RootFailsAfterMidnightUi() override
    {
        Faults::clear();
        setInstance(nullptr);
    }
    Button messageBox(const MessageRequest& request) override
    {
        keys << request.key;
        texts << request.text;
        if (request.key == QStringLiteral("MIDNIGHT")) {
            // Arms the first Open after this answer to fail with EACCES. Because the arming
            // happens inside the midnight prompt, it hits the next open the run makes, which the
            // test expects to be the source drive's root.
            Faults::failNth(Faults::Op::Open, 1, EACCES);
            return No;
        }
        return defaultAnswer(request);
    }
    void timedError(const QString&, const QStringList&) override {}
    bool showPreview() override { return false; }
    QStringList keys;
    QStringList texts;
};

} // namespace

// Qt Test class. Each private slot is a test, and a slot ending in _data supplies rows for the
// slot of the same name. Every test runs CallUpdate with the same first two arguments and checks
// the cResultType it returns.
class TestRunDriver : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // fStop is a global flag, reset so a stop from an earlier test cannot end this run early.
        // The empty override and the default clock undo what switchOverrides, checksBeforeScan and
        // the midnight tests install.
        fStop = false;
        ProgramInfo::setParametersOverride({});
        VariableSources::setClock({});
    }
    // Clears the command-line override after each test, including tests that failed partway.
    void cleanup() { ProgramInfo::clearParametersOverride(); }

    // The user declines to run without a log: nothing else happens.
    void declinedLogEndsAtOnce()
    {
        // The source holds a file that would be copied, so the absence of D:\a.txt afterwards
        // shows the run really stopped.
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/a.txt"), New);
        setUpProfile(tree);
        // An empty log file name is what raises the NOLOGSPECIFIED box. The single No queued below
        // answers it.
        Parameters.Log.lFileName.clear();
        ScriptedUi ui;
        ui.answer(UserInterface::No);
        QCOMPARE(CallUpdate(255, ctManually, false), rtCancel);
        QCOMPARE(problemKeys(ui), QStringList{QStringLiteral("NOLOGSPECIFIED")});
        QCOMPARE(cDirsSearched, 0);
        QVERIFY(!ui.events().contains(QStringLiteral("preview")));
        QVERIFY(!QFile::exists(tree.dest() + QStringLiteral("/a.txt")));
    }

    void switchOverrides_data()
    {
        QTest::addColumn<QStringList>("switches");
        QTest::addColumn<bool>("touchSrc");
        QTest::addColumn<bool>("touchDest");
        QTest::addColumn<QString>("logged");
        // Rows: the switches on the command line, the expected ThisTouchSrc and ThisTouchDest, and
        // the switch the log should name. The profile is a backup (source untouched, destination
        // touched). "/RESTORE" is logged in lower case, and with several switches the one in the
        // row name wins.
        QTest::newRow("none") << QStringList{} << false << true << QString();
        QTest::newRow("restore") << QStringList{"/RESTORE"} << true << false << QStringLiteral("/restore");
        QTest::newRow("sync wins over the others")
            << QStringList{"/restore", "/backup", "/sync"} << true << true << QStringLiteral("/sync");
        QTest::newRow("backup before restore")
            << QStringList{"/restore", "/backup"} << false << true << QStringLiteral("/backup");
    }
    void switchOverrides()
    {
        QFETCH(QStringList, switches);
        QFETCH(bool, touchSrc);
        QFETCH(bool, touchDest);
        QFETCH(QString, logged);
        SyncTree tree;
        setUpProfile(tree);
        // The profile's own direction. The test later checks that TouchSrc is still false, so
        // switches change only the This* copies.
        Parameters.TouchSrc = false;
        Parameters.TouchDest = true;
        ProgramInfo::setParametersOverride(switches);
        ScriptedUi ui;
        ui.answerPreview(false);
        // Work for every direction, so that each run reaches its preview.
        SyncTree::makeFile(tree.src() + QStringLiteral("/a.txt"), New);
        SyncTree::makeFile(tree.dest() + QStringLiteral("/b.txt"), New);
        QCOMPARE(CallUpdate(255, ctManually, false), rtCancel);
        QCOMPARE(Parameters.ThisTouchSrc, touchSrc);
        QCOMPARE(Parameters.ThisTouchDest, touchDest);
        // The profile itself is left as it was.
        QVERIFY(!Parameters.TouchSrc);
        const QString log = readLog(tree);
        // Only one "Command line parameter" line is logged even when three switches are given.
        QCOMPARE(log.count(QStringLiteral("Command line parameter")), logged.isEmpty() ? 0 : 1);
        if (!logged.isEmpty())
            QVERIFY(log.contains(QStringLiteral("Command line parameter %1 found").arg(logged)));
        QVERIFY(log.contains(QStringLiteral("Date-time stamps of files in")));
        QVERIFY(log.contains(QStringLiteral("Canceled")));
    }

    // The checks before the scan: each failure is logged, counted and stops the run before the
    // scan; the rows without a failure reach the preview.
    void checksBeforeScan_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<int>("errors");
        QTest::newRow("label not found") << "labelNotFound"
                                         << "No disk found with label \"OFFSITE\"" << 1;
        QTest::newRow("bad source drive") << "badSrcDrive"
                                          << "\"S\" is not a valid drive name" << 1;
        QTest::newRow("bad destination directory") << "badDestDirectory"
                                                   << "\"backup\" is not a valid directory name" << 1;
        QTest::newRow("destination name beyond the host's limit") << "longDestName"
                                                                  << "x\\\" is not a valid directory name" << 1;
        QTest::newRow("destination path beyond the host's limit") << "longDestPath"
                                                                  << "y\\\" is not a valid directory name" << 1;
        QTest::newRow("variation folder beyond the host's limit") << "longVariation"
                                                                  << "u\\\" is not a valid directory name" << 1;
        QTest::newRow("no masks") << "noMasks"
                                  << "ERROR: Nothing to do" << 1;
        QTest::newRow("delete masks only, with /backup") << "deleteOnlyBackup"
                                                         << "ERROR: Nothing to do" << 1;
        QTest::newRow("same drive, root, no variation") << "identical"
                                                        << "ERROR: Source and destination are identical" << 1;
        QTest::newRow("wildcard entry above the destination")
            << "overlap"
            << "ERROR: Source and destination overlap: \"S:\\data\\\" and \"S:\\data\\backup\\\"" << 1;
        QTest::newRow("entry without wildcard is no overlap") << "noOverlap" << QString() << 0;
        QTest::newRow("wrong label") << "wrongLabel"
                                     << "Label on destination disk is \"BACKUP\" but is supposed to be \"OFFSITE\""
                                     << 1;
        // The label check ignores case: "backup" matches the mapped "BACKUP".
        QTest::newRow("label ignoring case") << "rightLabel" << QString() << 0;
        QTest::newRow("missing drive, answered No") << "missingDrive"
                                                    << "ERROR: Drive X: not ready" << 1;
        // The retry prompt counts one error and the final No counts another, so the log shows two
        // ERROR lines.
        QTest::newRow("missing drive, Retry then No") << "missingDriveRetry"
                                                      << "ERROR: Drive X: not ready" << 2;
    }
    void checksBeforeScan()
    {
        QFETCH(QString, setup);
        QFETCH(QString, logged);
        QFETCH(int, errors);
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/data/a.txt"), New);
        setUpProfile(tree);
        cParameters& p = Parameters;
        ScriptedUi ui;
        ui.answerPreview(false);
        // The username variable is saved because the longVariation row overwrites it. It is
        // restored right after CallUpdate, before any QCOMPARE, since a failed comparison returns
        // from the test and would otherwise leave it changed.
        const bool hadUserName = qEnvironmentVariableIsSet("USERNAME");
        const QByteArray userName = qgetenv("USERNAME");
        if (setup == u"labelNotFound") {
            // The drive is a variable reference that should resolve to the drive carrying
            // CheckLabel. No mapped drive has the label OFFSITE, so the lookup fails.
            p.DestDrive = QLatin1Char('%') + Variables[vsDriveWithLabel] + QLatin1Char('%');
            p.CheckLabel = QStringLiteral("OFFSITE");
        } else if (setup == u"badSrcDrive") {
            p.SrcDrive = QStringLiteral("S");
        } else if (setup == u"badDestDirectory") {
            p.DestDirectory = QStringLiteral("backup");
        } else if (setup == u"longDestName") {
            // One folder name of 300 characters exceeds the 255-byte limit that the box names.
            p.DestDirectory = QStringLiteral("\\%1\\").arg(QString(300, u'x'));
        } else if (setup == u"longDestPath") {
            // Eighteen components of a backslash plus 249 characters give 4500 characters, plus
            // the final backslash, which is beyond the 4095-byte path limit the box names.
            p.DestDirectory = QStringLiteral("\\%1").repeated(18).arg(QString(249, u'y')) + u'\\';
        } else if (setup == u"longVariation") {
            p.VariationMode = vmUserName;
            // With vmUserName the variation folder is named after the user, and 256 characters
            // exceed the 255-byte limit.
            qputenv("USERNAME", QByteArray(256, 'u'));
        } else if (setup == u"noMasks") {
            p.CompareFiles.clear();
        } else if (setup == u"deleteOnlyBackup") {
            // Only delete masks remain, and /backup forces a one-way run. The test expects this to
            // leave nothing to do, although TouchSrc is switched on in the profile.
            p.CompareFiles.clear();
            p.DeleteFiles.add(QStringLiteral("*.del"));
            p.TouchSrc = true;
            ProgramInfo::setParametersOverride({QStringLiteral("/backup")});
        } else if (setup == u"identical") {
            // Not even a missing drive is tested first.
            p.SrcDrive = p.DestDrive = QStringLiteral("X:");
        } else if (setup == u"overlap" || setup == u"noOverlap") {
            p.DestDrive = QStringLiteral("S:");
            p.SearchDirectories.clear();
            p.SearchDirectories.add(setup == u"overlap" ? QStringLiteral("\\data\\*") : QStringLiteral("\\data\\"));
            p.DestDirectory = QStringLiteral("\\data\\backup\\");
        } else if (setup == u"wrongLabel" || setup == u"rightLabel") {
            mapDrives(tree, QStringLiteral("BACKUP"), false);
            p.CheckLabel = setup == u"wrongLabel" ? QStringLiteral("OFFSITE") : QStringLiteral("backup");
        } else if (setup == u"missingDrive" || setup == u"missingDriveRetry") {
            p.DestDrive = QStringLiteral("X:");
            if (setup == u"missingDriveRetry")
                ui.answer(UserInterface::Yes);
            ui.answer(UserInterface::No);
        }

        const cResultType result = CallUpdate(255, ctManually, false);
        if (hadUserName)
            qputenv("USERNAME", userName);
        else
            qunsetenv("USERNAME");
        const QString log = readLog(tree);
        // Checked in both branches: rows that reach the preview must count no error at all.
        QCOMPARE(cError, errors);
        if (logged.isEmpty()) {
            // The run reached its preview, where the test cancelled it.
            QCOMPARE(result, rtCancel);
            QVERIFY(ui.events().contains(QStringLiteral("preview")));
            QVERIFY(!log.contains(QStringLiteral("ERROR")));
        } else {
            QCOMPARE(result, rtError);
            QVERIFY2(log.contains(logged), qPrintable(log));
            QCOMPARE(log.count(QStringLiteral("ERROR")), errors);
            // No folder was searched, which shows every failing row stopped before the scan.
            QCOMPARE(cDirsSearched, 0);
            QVERIFY(!ui.events().contains(QStringLiteral("preview")));
        }
        // The box tells the host's limit that is passed; it names both overlapping folders.
        if (setup == u"longDestName")
            QVERIFY(ui.requests().last().text.endsWith(QStringLiteral("each may be at most 255 bytes long.")));
        if (setup == u"longDestPath")
            QVERIFY(ui.requests().last().text.endsWith(
                QStringLiteral("a directory may be at most %1 bytes long.").arg(QLocale().toString(4095))));
        if (setup == u"overlap")
            QCOMPARE(ui.requests().last().text,
                     QStringLiteral("Source and destination overlap:\r\r  S:\\data\\\r\rand\r\r  S:\\data\\backup\\"));
        // Every run ends its log.
        QVERIFY(log.contains(QStringLiteral("--- END ")));
    }

    // An unmounted backup disk is not an empty drive: nothing is scanned, so nothing is
    // deleted on the other side.
    void unmountedVolumeStopsBeforeAnyDeletion()
    {
        SyncTree tree;
        // The same old file on both sides, so no copy is needed. Only a deletion would change
        // anything, and the test checks that none happens.
        SyncTree::makeFile(tree.src() + QStringLiteral("/keep.txt"), Old);
        SyncTree::makeFile(tree.dest() + QStringLiteral("/keep.txt"), Old);
        setUpProfile(tree);
        Parameters.TouchSrc = Parameters.TouchDest = true;
        // Orphan deletion is switched on, so a scan that took the unmounted destination for an
        // empty one would count source files as orphans to delete.
        Parameters.OrphanModeB = omDelete;
        Parameters.ShowPreview = false;
        // D: is mapped to a volume with no label, which the run treats as not ready. The single No
        // answers that prompt.
        mapDrives(tree, QString(), true);
        ScriptedUi ui;
        ui.answer(UserInterface::No);
        QCOMPARE(CallUpdate(255, ctManually, false), rtError);
        QCOMPARE(problemKeys(ui), QStringList{QStringLiteral("DRIVENOTREADY")});
        QVERIFY(QFile::exists(tree.src() + QStringLiteral("/keep.txt")));
        QCOMPARE(cDelete, 0);
        QCOMPARE(cDirsSearched, 0);
    }

    // A drive that is ready after one retry: the run goes on, but the prompt counted an error.
    void driveReadyAfterRetry()
    {
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/a.txt"), New);
        setUpProfile(tree);
        DriveEntry s;
        s.drive = QStringLiteral("S:");
        s.hostRoot = tree.src();
        // Only S: is mapped, so the check for D: raises DRIVENOTREADY, and MountOnRetryUi maps D:
        // inside that prompt.
        DriveTable::instance().setEntries({s});
        MountOnRetryUi ui(tree);
        // The result is rtError although the run went on to scan and was then cancelled at the
        // preview by the interface. The counted prompt error decides the result.
        QCOMPARE(CallUpdate(255, ctManually, false), rtError);
        QCOMPARE(ui.keys, QStringList{QStringLiteral("DRIVENOTREADY")});
        QCOMPARE(cError, 1);
        QVERIFY(cDirsSearched > 0);
        QVERIFY(readLog(tree).contains(QStringLiteral("Canceled")));
    }

    void midnight_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("act as yesterday") << true;
        QTest::newRow("today") << false;
    }
    void midnight()
    {
        QFETCH(bool, yes);
        SyncTree tree;
        setUpProfile(tree);
        Parameters.AgeMode = amRelative;
        Parameters.RelativeAge = 0;
        // With RelativeAge 0 the date threshold is the current day. A clock at half past midnight,
        // with the midnight window set to 24 hours, makes the run ask whether to act as if it were
        // still the previous day.
        Parameters.MidnightHours = 24; // every hour is before it
        const QDate today(2024, 5, 10);
        VariableSources::setClock([today] { return QDateTime(today, QTime(0, 30)); });
        SyncTree::makeFile(tree.src() + QStringLiteral("/a.txt"), QDateTime(today, QTime(0, 10)));
        ScriptedUi ui;
        ui.answer(yes ? UserInterface::Yes : UserInterface::No);
        ui.answerPreview(false);
        QCOMPARE(CallUpdate(255, ctManually, false), rtCancel);
        QCOMPARE(problemKeys(ui), QStringList{QStringLiteral("MIDNIGHT")});
        // Midnight holds 1.0 after a Yes and 0.0 after a No.
        QCOMPARE(Parameters.Midnight, yes ? 1.0 : 0.0);
        const QDate threshold = yes ? today.addDays(-1) : today;
        // The expected threshold is the threshold day turned into a whole-day count from the
        // origin date shown and passed through FileTime::fromDelphi. A Yes moves it one day back.
        QCOMPARE(Parameters.ThresholdDate,
                 FileTime::fromDelphi(static_cast<double>(QDate(1899, 12, 30).daysTo(threshold))));
        QCOMPARE(readLog(tree).contains(QStringLiteral("It is past midnight")), yes);
        QCOMPARE(cError, 0);
    }

    // A run folder whose drive's root cannot be opened is an error that stops the run before
    // the scan: without the root's handle the run would follow links it meets on the way.
    void folderNotHeldStopsTheRun()
    {
        SyncTree tree;
        setUpProfile(tree);
        Parameters.AgeMode = amRelative;
        Parameters.RelativeAge = 0;
        Parameters.MidnightHours = 24;
        // Same clock and age settings as in midnight, so the MIDNIGHT box is asked and
        // RootFailsAfterMidnightUi arms the failing open from inside it.
        VariableSources::setClock([] { return QDateTime(QDate(2024, 5, 10), QTime(0, 30)); });
        SyncTree::makeFile(tree.src() + QStringLiteral("/a.txt"), Old);
        RootFailsAfterMidnightUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), rtError);
        // GENERALERROR is the box for the failed open. It follows the midnight box, which shows
        // the fault struck after that question.
        QCOMPARE(ui.keys, (QStringList{QStringLiteral("MIDNIGHT"), QStringLiteral("GENERALERROR")}));
        QVERIFY2(ui.texts.last().startsWith(QStringLiteral("Cannot open the drive of \"S:\\")),
                 qPrintable(ui.texts.last()));
        const QString log = readLog(tree);
        QVERIFY2(log.contains(QStringLiteral("ERROR: Cannot open the drive of \"S:\\")), qPrintable(log));
        QCOMPARE(cError, 1);
        QCOMPARE(cDirsSearched, 0);
        // The source file is new to the destination, so its absence proves nothing was copied.
        QVERIFY(!QFile::exists(tree.dest() + QStringLiteral("/a.txt")));
    }

    // An empty scan is no error: no preview, the result stays rtOK, and a first synchronisation
    // tried to read its snapshot.
    void nothingFound()
    {
        SyncTree tree;
        setUpProfile(tree);
        // Both sides touched and orphans looked up: a synchronisation, which reads a snapshot. The
        // tree is empty, so there is none to read, and the log says so.
        Parameters.TouchSrc = Parameters.TouchDest = true;
        Parameters.OrphanModeB = omLookup;
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        QCOMPARE(problemKeys(ui), QStringList{QStringLiteral("NOFILESFOUND")});
        QVERIFY(!ui.events().contains(QStringLiteral("preview")));
        const QString log = readLog(tree);
        QVERIFY(log.contains(QStringLiteral("no differences found")));
        QVERIFY(log.contains(QStringLiteral("Snapshot NOT read:")));
        QCOMPARE(cError, 0);
        // The box text ends with the no-differences line after the counts. In
        // nothingFoundAfterErrors the same box gains a line about the errors.
        QVERIFY(ui.requests().last().text.endsWith(QStringLiteral("\r\rNo differences found")));
        // The entry's kind is read after the run. The next test expects Warning for the same key,
        // so the kind follows how the run ended.
        QCOMPARE(ProblemTable::kind(*ProblemTable::find(QStringLiteral("NOFILESFOUND"))),
                 UserInterface::MessageKind::Information);
    }

    // An empty scan after errors (a search folder missing on the side the run reads from) does
    // not end on a box that reads as success: the box counts the errors.
    void nothingFoundAfterErrors_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::newRow("backup, source folder missing") << false;
        QTest::newRow("restore, destination folder missing") << true;
    }
    void nothingFoundAfterErrors()
    {
        QFETCH(bool, restore);
        SyncTree tree;
        setUpProfile(tree);
        cParameters& p = Parameters;
        // The restore row reads the destination, so the missing folder must be on that side.
        // DestDirectory is set to a folder that does not exist there, while the search mask
        // \gone\* matches nothing on either side.
        p.TouchSrc = restore;
        p.TouchDest = !restore;
        p.SearchDirectories.clear();
        p.SearchDirectories.add(QStringLiteral("\\gone\\*"));
        if (restore)
            p.DestDirectory = QStringLiteral("\\backup\\");
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), rtError);
        // The missing search folder is the one error. It turns the result into rtError, where an
        // empty scan alone stays rtOK.
        QCOMPARE(cError, 1);
        QCOMPARE(problemKeys(ui), QStringList{QStringLiteral("NOFILESFOUND")});
        QCOMPARE(ui.requests().last().text,
                 QStringLiteral("1 directory pair searched\r0 file pairs examined\r\rNo "
                                "differences found\r\rBut the run had 1 error: see the log."));
        QCOMPARE(ProblemTable::kind(*ProblemTable::find(QStringLiteral("NOFILESFOUND"))),
                 UserInterface::MessageKind::Warning);
    }

    void pathsTooLong_data()
    {
        QTest::addColumn<bool>("message");
        QTest::newRow("with the dialog") << true;
        QTest::newRow("without the dialog") << false;
    }
    void pathsTooLong()
    {
        QFETCH(bool, message);
        SyncTree tree;
        // Three folders of 90 characters each, more than 270 characters before the file name. The
        // test expects both sides of this pair to exceed the path limit, while short.txt does not.
        const QString deep = QStringLiteral("/%1/%2/%3").arg(QString(90, u'a'), QString(90, u'b'), QString(90, u'c'));
        SyncTree::makeFile(tree.src() + deep + QStringLiteral("/f.txt"), New);
        SyncTree::makeFile(tree.dest() + deep + QStringLiteral("/f.txt"), Old);
        SyncTree::makeFile(tree.src() + QStringLiteral("/short.txt"), New);
        setUpProfile(tree);
        // Problem4Message decides only whether the check dialog is shown. The errors and the log
        // line are expected either way.
        Parameters.Problem4Message = message;
        ScriptedUi ui;
        QList<quint16> flags;
        // The callback runs inside the preview, while Candidates still holds the pairs, and copies
        // their flags for the checks below.
        ui.answerPreview(false, [&flags] {
            for (const auto& c : Candidates)
                flags << c->Flags;
        });
        QCOMPARE(CallUpdate(255, ctManually, false), rtError);
        // Both paths of the pair are too long: two lines, two errors.
        QCOMPARE(cError, 2);
        QVERIFY(readLog(tree).contains(QStringLiteral("For 2 single files the path plus file name")));
        QCOMPARE(ui.events().contains(QStringLiteral("check PathTooLong")), message);
        if (message)
            QCOMPARE(ui.checkRequests().first().files.size(), 2);
        QCOMPARE(flags.size(), 2);
        // The order of the candidates is not fixed, so the too-long pair is located by its flag.
        // It is skipped, and short.txt still goes forward without the too-long flag.
        const int i = (flags[0] & cfPathTooLong) ? 0 : 1;
        QCOMPARE(flags[i] & cfCategory, int(cfSkip));
        QCOMPARE(flags[1 - i] & (cfCategory | cfPathTooLong), int(cfForward));
    }

    void pathsTooLongCancel()
    {
        SyncTree tree;
        SyncTree::makeFile(
            tree.src() + QStringLiteral("/%1/%2/%3/f.txt").arg(QString(90, u'a'), QString(90, u'b'), QString(90, u'c')),
            New);
        setUpProfile(tree);
        ScriptedUi ui;
        // Cancelling the check dialog stops before the preview. Unlike the size dialog in
        // checkDialogCancelStops, the result is rtError, because the too-long paths were already
        // counted as errors.
        ui.answerCheck(false);
        QCOMPARE(CallUpdate(255, ctManually, false), rtError);
        QVERIFY(!ui.events().contains(QStringLiteral("preview")));
        QVERIFY(readLog(tree).contains(QStringLiteral("Canceled")));
    }

    // A pair flagged as size difference and double modification: the double-modification
    // default decides; "None" (4) leaves the pair to the size-difference default.
    void checkDefaults_data()
    {
        // The two defaults are codes: the rows expect 3 to give backward and 2 to give skip.
        QTest::addColumn<int>("sizeDefault");
        QTest::addColumn<int>("doubleDefault");
        QTest::addColumn<int>("category");
        QTest::newRow("double modification decides") << 1 << 3 << int(cfBackward);
        QTest::newRow("size default alone") << 3 << 4 << int(cfBackward);
        QTest::newRow("double default skip") << 4 << 2 << int(cfSkip);
        QTest::newRow("no default") << 4 << 4 << int(cfForward);
    }
    void checkDefaults()
    {
        QFETCH(int, sizeDefault);
        QFETCH(int, doubleDefault);
        QFETCH(int, category);
        SyncTree tree;
        // Same time, different contents: 15 bytes against 5, so the pair is a size difference.
        // Both files are newer than LastRun, which is set to Old below, so both count as modified
        // since the last run.
        SyncTree::makeFile(tree.src() + QStringLiteral("/both.txt"), New, "longer contents");
        SyncTree::makeFile(tree.dest() + QStringLiteral("/both.txt"), New, "short");
        setUpProfile(tree);
        Parameters.LastRun = FileTime::fromUnix(Old.toSecsSinceEpoch());
        Parameters.SizeDifferencesWarn = true;
        Parameters.DoubleModificationsWarn = true;
        Parameters.SizeDifferencesDefault = sizeDefault;
        Parameters.DoubleModificationsDefault = doubleDefault;
        ScriptedUi ui;
        quint16 flags = 0;
        ui.answerPreview(false, [&flags] { flags = Candidates[0]->Flags; });
        QCOMPARE(CallUpdate(255, ctManually, false), rtCancel);
        // Both check dialogs are shown, double modifications first.
        QCOMPARE(ui.events().filter(QStringLiteral("check ")),
                 (QStringList{QStringLiteral("check DoubleModifications"), QStringLiteral("check SizeDifferences")}));
        QCOMPARE(flags & (cfSizeDifference | cfDoubleModification), int(cfSizeDifference | cfDoubleModification));
        QCOMPARE(flags & cfCategory, category);
        QCOMPARE(cError, 0);
    }

    void checkDialogCancelStops()
    {
        SyncTree tree;
        // Only the size-difference check is on here, and cancelling its dialog gives rtCancel with
        // no error counted.
        SyncTree::makeFile(tree.src() + QStringLiteral("/both.txt"), New, "longer contents");
        SyncTree::makeFile(tree.dest() + QStringLiteral("/both.txt"), New, "short");
        setUpProfile(tree);
        Parameters.SizeDifferencesWarn = true;
        ScriptedUi ui;
        ui.answerCheck(false);
        QCOMPARE(CallUpdate(255, ctManually, false), rtCancel);
        QVERIFY(!ui.events().contains(QStringLiteral("preview")));
        QCOMPARE(cError, 0);
    }

    // 2 deletions among 4 pairs is 50 percent.
    void percentage_data()
    {
        QTest::addColumn<int>("threshold");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("asked");
        // Two new source files and two old destination files give four pairs. The two destination
        // orphans are deleted under OrphanModeD2. PercentageCount is a minimum number of pairs:
        // with 5 the four found are too few and the question is skipped.
        QTest::newRow("at the threshold") << 50 << 4 << true;
        QTest::newRow("too few pairs") << 50 << 5 << false;
        QTest::newRow("below the threshold") << 51 << 4 << false;
    }
    void percentage()
    {
        QFETCH(int, threshold);
        QFETCH(int, count);
        QFETCH(bool, asked);
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/new1.txt"), New);
        SyncTree::makeFile(tree.src() + QStringLiteral("/new2.txt"), New);
        SyncTree::makeFile(tree.dest() + QStringLiteral("/old1.txt"), Old);
        SyncTree::makeFile(tree.dest() + QStringLiteral("/old2.txt"), Old);
        setUpProfile(tree);
        Parameters.OrphanModeD2 = omDelete;
        Parameters.Percentage = true;
        Parameters.PercentageThreshold = threshold;
        Parameters.PercentageCount = count;
        ScriptedUi ui;
        // The No answers the PERCENTAGE box when it is asked, and that stops the run before the
        // preview. Otherwise the preview is reached and cancelled.
        ui.answer(UserInterface::No);
        ui.answerPreview(false);
        QCOMPARE(CallUpdate(255, ctManually, false), rtCancel);
        QCOMPARE(problemKeys(ui).contains(QStringLiteral("PERCENTAGE")), asked);
        QCOMPARE(ui.events().contains(QStringLiteral("preview")), !asked);
        QCOMPARE(readLog(tree).contains(QStringLiteral("50 percent of 4 files found are to be deleted")), asked);
        QVERIFY(QFile::exists(tree.dest() + QStringLiteral("/old1.txt")));
        QCOMPARE(cError, 0);
    }

    void notEnoughSpace_data()
    {
        QTest::addColumn<bool>("goOn");
        QTest::newRow("No stops") << false;
        QTest::newRow("Yes rereads and goes on") << true;
    }
    void notEnoughSpace()
    {
        QFETCH(bool, goOn);
        SyncTree tree;
        // A sparse file larger than the free space of the destination's file system, by a margin
        // that other programs freeing space meanwhile (tests run in parallel) cannot close.
        const qint64 free = QStorageInfo(tree.dest()).bytesAvailable();
        QFile big(tree.src() + QStringLiteral("/big.bin"));
        QVERIFY(big.open(QIODevice::WriteOnly));
        // The size is the free space plus a tenth of it plus one GiB. resize returns false where
        // the file system cannot hold a sparse file that large.
        if (!big.resize(free + free / 10 + 1024LL * 1024 * 1024))
            QSKIP("the file system takes no sparse file of that size");
        big.close();
        setUpProfile(tree);
        ScriptedUi ui;
        ui.answer(goOn ? UserInterface::Yes : UserInterface::No);
        ui.answerPreview(false);
        QCOMPARE(CallUpdate(255, ctManually, false), rtCancel);
        QCOMPARE(problemKeys(ui), QStringList{QStringLiteral("NOTENOUGHSPACE")});
        // Yes makes the run read the free space again and go on to the preview, where the test
        // cancels it, so nothing is copied in either row.
        QCOMPARE(ui.events().contains(QStringLiteral("preview")), goOn);
        QVERIFY(readLog(tree).contains(QStringLiteral("Drive D: lacks ")));
        QVERIFY(!QFile::exists(tree.dest() + QStringLiteral("/big.bin")));
        QCOMPARE(cError, 0);
    }

    void shortfallText()
    {
        // The locale is fixed so the separators are known. 1572864 bytes is 1.5 MiB, shown with
        // three decimals, and 2048 MiB gains a group separator. The default is reset to the system
        // locale afterwards.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(ShortfallText(1572864), QStringLiteral("1.500"));
        QCOMPARE(ShortfallText(2048LL * 1024 * 1024), QStringLiteral("2,048.000"));
        QLocale::setDefault(QLocale::system());
        QCOMPARE(DeletionPercentage(50, 100), 50);
        // One deletion in three pairs gives 33, so the fraction is truncated. Zero pairs gives 0
        // rather than a division by zero.
        QCOMPARE(DeletionPercentage(1, 3), 33);
        QCOMPARE(DeletionPercentage(0, 0), 0);
    }

    // With MustSave (or in a batch) a profile changed in the preview is offered for saving;
    // Cancel there stops the run.
    void previewAndSaveOffer_data()
    {
        QTest::addColumn<bool>("previewOk");
        QTest::addColumn<bool>("mustSave");
        QTest::addColumn<bool>("saveOk");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("copied");
        // Rows: the preview answer, the mustSave argument, the answer to the save offer, the
        // expected result and whether a.txt reaches the destination. The offer comes only after an
        // accepted preview, so in the cancel rows saveOk is never used.
        QTest::newRow("cancel") << false << false << true << int(rtCancel) << false;
        QTest::newRow("cancel, must save") << false << true << true << int(rtCancel) << false;
        QTest::newRow("save refused") << true << true << false << int(rtCancel) << false;
        QTest::newRow("ok, must save") << true << true << true << int(rtOK) << true;
        QTest::newRow("ok") << true << false << true << int(rtOK) << true;
    }
    void previewAndSaveOffer()
    {
        QFETCH(bool, previewOk);
        QFETCH(bool, mustSave);
        QFETCH(bool, saveOk);
        QFETCH(int, result);
        QFETCH(bool, copied);
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/a.txt"), New);
        setUpProfile(tree);
        ScriptedUi ui;
        // The preview callback marks the profile as changed, which is what makes the save offer
        // appear when mustSave is set.
        ui.answerPreview(previewOk, [] { Parameters.IsDirty = true; });
        ui.answerDirty(saveOk);
        QCOMPARE(int(CallUpdate(255, ctManually, mustSave)), result);
        QCOMPARE(ui.events().contains(QStringLiteral("dirty")), mustSave);
        if (mustSave)
            QCOMPARE(Parameters.IsDirty, !saveOk);
        // The profile's file name is expected to match its profile name after the run in every
        // row, whether or not the profile was saved.
        QCOMPARE(Parameters.FileName, Parameters.ProfileName);
        QCOMPARE(QFile::exists(tree.dest() + QStringLiteral("/a.txt")), copied);
        QCOMPARE(readLog(tree).contains(QStringLiteral("Canceled")), result == rtCancel);
    }

    // A size limit too large for 64 bits is an error that ends the run before the scan; it is
    // never taken as "no limit".
    void sizeLimitTooLarge_data()
    {
        QTest::addColumn<bool>("minimum");
        QTest::newRow("minimum") << true;
        QTest::newRow("maximum") << false;
    }
    void sizeLimitTooLarge()
    {
        QFETCH(bool, minimum);
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/a.txt"), New);
        setUpProfile(tree);
        cParameters& p = Parameters;
        p.SizeMode = true;
        // One of the two limits is set too large to fit in 64 bits once its unit is applied. Each
        // row puts the large value on a different side, and the other limit is an ordinary value.
        p.Size1Value = minimum ? 8388608 : 0;
        p.Size1Unit = 4;
        p.Size2Value = minimum ? 1 : 8388608;
        p.Size2Unit = 4;
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), rtError);
        QVERIFY(problemKeys(ui).contains(QStringLiteral("GENERALERROR")));
        QVERIFY(!ui.events().contains(QStringLiteral("preview")));
        // No file was examined, so the overflow was caught before the scan, and nothing was copied
        // as if there were no limit.
        QCOMPARE(cFilesExamined, 0);
        QVERIFY(!QFile::exists(tree.dest() + QStringLiteral("/a.txt")));
        QVERIFY(readLog(tree).contains(QStringLiteral("Integer overflow")));
    }

    // An exception in the middle of a run (here: a directory mask of no known form) ends it as
    // an error with the log closed properly.
    void exceptionEndsRunAsError()
    {
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/sub/a.txt"), New);
        SyncTree::makeFile(tree.dest() + QStringLiteral("/sub/a.txt"), Old);
        setUpProfile(tree);
        // An exclusion mask with several wildcards inside one folder name is one the mask parser
        // rejects by throwing. The sub folder makes the scan reach it.
        Parameters.ExcludeDirectories.add(QStringLiteral("\\x*y*z\\"));
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), rtError);
        QVERIFY(problemKeys(ui).contains(QStringLiteral("GENERALERROR")));
        QVERIFY(!ui.events().contains(QStringLiteral("preview")));
        // The snapshot lookup is released even though the run ended through an exception.
        QCOMPARE(SnapshotLookup, nullptr);
        const QString log = readLog(tree);
        QVERIFY(log.contains(QStringLiteral("ERROR: ")));
        // The log still ends with its closing rule and END line, so it was finished as after a
        // normal run.
        QVERIFY(log.trimmed().endsWith(QString(20, u'-')));
        QVERIFY(log.contains(QStringLiteral("--- END ")));
        // The old file was not touched.
        QFile f(tree.dest() + QStringLiteral("/sub/a.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The destination copy keeps its old time, so the newer source was never copied over it.
        QCOMPARE(f.fileTime(QFileDevice::FileModificationTime), Old);
    }
};

// The test class is declared in this .cpp with Q_OBJECT, so the moc output generated for this file
// is included after it.
DORVAN_TEST_MAIN(TestRunDriver)
#include "tst_rundriver.moc"

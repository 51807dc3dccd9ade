#include "engine/Candidates.h"
#include "engine/CopyAhead.h"
#include "engine/Key.h"
#include "engine/KeyAcquisition.h"
#include "engine/RunDriver.h"
#include "engine/RunExecution.h"

#include "foundation/DestinationVariation.h"
#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "foundation/RunState.h"
#include "foundation/Variables.h"
#include "platform/Faults.h"
#include "platform/FileTime.h"
#include "platform/FolderIdentity.h"
#include "platform/ProgramInfo.h"
#include "platform/StampGranularity.h"
#include "platform/WinError.h"
#include "support/ConflictFilter.h"
#include "support/FileReads.h"
#include "support/ScriptedUi.h"
#include "support/SyncTree.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>

// Whole runs of a profile on temporary folders mapped as the drives "S:" and "D:", checked on
// disk and in the log.

namespace {

const QDateTime Old = QDateTime(QDate(2024, 3, 1), QTime(10, 0));
const QDateTime LastRunTime = Old.addDays(1);
const QDateTime Changed = Old.addDays(2);
// Old as the snapshot records an agreed state: a Windows file time in UTC.
QByteArray stamp(const QDateTime& time)
{
    return QByteArray::number((time.toSecsSinceEpoch() + 11644473600LL) * 10000000LL);
}
const QByteArray OldStamp = stamp(Old);
const QString Key32 = QStringLiteral("abcdefghijklmnopqrstuvwxyz012345");

void setUpProfile(const SyncTree& tree)
{
    tree.setUpBackupProfile();
    cParameters& p = Parameters;
    p.CreateSrcDirs = p.CreateDestDirs = true;
    p.OrphanModeB = omLookup;
}

// A later run of the profile, started by hand; what the user interface recorded of the runs
// before is forgotten first.
cResultType runAgain(ScriptedUi& ui)
{
    ui.clear();
    return CallUpdate(255, ctManually, false);
}

// A later run with the command-line switch `direction` ("/backup", "/restore", "/sync").
cResultType runWithSwitch(ScriptedUi& ui, const QString& direction)
{
    ProgramInfo::setParametersOverride({direction});
    const cResultType result = runAgain(ui);
    ProgramInfo::setParametersOverride({});
    return result;
}

// Stores the local time `time` as the profile's last successful run.
void setLastRun(const QDateTime& time)
{
    Parameters.LastRun = FileTime::toLocal(FileTime::fromDateTime(time));
}

// A first synchronisation with the snapshot of f.txt and g.txt, made in the source with their old
// time; its time is stored as the last run.
void synchroniseFandG(const SyncTree& tree)
{
    for (const char* name : {"/f.txt", "/g.txt"})
        SyncTree::makeFile(tree.src() + QLatin1String(name), Old, name);
    setUpProfile(tree);
    Parameters.TouchSrc = Parameters.TouchDest = true;
    Parameters.Recycle = false;
    QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
    setLastRun(LastRunTime);
}

// A first synchronisation (skipping double modifications) of the files made in the trees, each
// copied to the other side with its old time: the snapshot records the states at which they
// agree. Its time is stored as the last run.
// The snapshot of the last run as if it had recorded its states 10 s earlier than it did.
void recordedLongerAgo(const SyncTree& tree)
{
    const QString snapshot = tree.path() + QStringLiteral("/Job.dvp.lst");
    QByteArray text = SyncTree::contents(snapshot);
    const qsizetype at = text.indexOf("Recorded at\r\n");
    QVERIFY(at >= 0);
    const qsizetype start = at + qsizetype(sizeof "Recorded at\r\n") - 1;
    const qsizetype end = text.indexOf("\r\n", start);
    const quint64 moment = text.mid(start, end - start).toULongLong() - 10 * FileTime::TicksPerSecond;
    text.replace(start, end - start, QByteArray::number(moment));
    QFile file(snapshot);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(text), text.size());
}

// The profile of synchroniseWithSnapshot, before its first run.
void setUpSynchronisation(const SyncTree& tree)
{
    setUpProfile(tree);
    Parameters.TouchSrc = Parameters.TouchDest = true;
    Parameters.Recycle = false;
    Parameters.DoubleModificationsDefault = 2; // skip
}

void synchroniseWithSnapshot(const SyncTree& tree)
{
    setUpSynchronisation(tree);
    QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
    setLastRun(LastRunTime);
}

// A synchronised tree on file systems taken for ones that keep stamps in FAT's 2 s steps, with
// f.txt agreed as "version 0" on both sides, beside other.txt.
struct CoarseTree
{
    CoarseTree()
    {
        FileSystemFacts::setStampGranularityForTests(2 * FileTime::TicksPerSecond);
        SyncTree::makeFile(srcFile, Old, "version 0");
        SyncTree::makeFile(tree.src() + QStringLiteral("/other.txt"), Old);
        synchroniseWithSnapshot(tree);
    }
    ~CoarseTree() { FileSystemFacts::setStampGranularityForTests(0); }
    CoarseTree(const CoarseTree&) = delete;
    CoarseTree& operator=(const CoarseTree&) = delete;

    SyncTree tree;
    const QString srcFile = tree.src() + QStringLiteral("/f.txt");
    const QString destFile = tree.dest() + QStringLiteral("/f.txt");
};

// f.txt on both sides stamped `ahead` (of the clock), with the bytes given, beside other.txt, on
// file systems taken for ones that keep stamps of `granularity`: 10 ms, stamped by this machine's
// clock; 2 s, as FAT, which may stamp by a clock of its own. Nothing is run.
struct AheadTree
{
    AheadTree(const QDateTime& ahead, const QByteArray& srcBytes, const QByteArray& destBytes,
              quint64 granularity = FileTime::TicksPerSecond / 100)
    {
        FileSystemFacts::setStampGranularityForTests(granularity);
        SyncTree::makeFile(srcFile, ahead, srcBytes);
        SyncTree::makeFile(destFile, ahead, destBytes);
        SyncTree::makeFile(tree.src() + QStringLiteral("/other.txt"), Old);
    }
    ~AheadTree()
    {
        FileSystemFacts::setStampGranularityForTests(0);
        FileSystemFacts::setDeviceStampGranularityForTests(0, 0);
        Faults::clear();
    }
    // B's folder taken for a disk of its own that may stamp by a clock of its own (FAT's 2 s), A's
    // staying as it was: every listing of B's folder reports a device of its own (the fault seam,
    // until Faults::clear).
    void destOnADiskWithItsOwnClock() const
    {
        constexpr quint64 Device = 0xD15C0001;
        FileSystemFacts::setDeviceStampGranularityForTests(Device, 2 * FileTime::TicksPerSecond);
        Faults::alterFolderIdentity(
            [dest = QFile::encodeName(tree.dest())](const QByteArray& folder, FolderIdentity& identity) {
                if (folder.startsWith(dest))
                    identity.object.device = Device;
            });
    }
    AheadTree(const AheadTree&) = delete;
    AheadTree& operator=(const AheadTree&) = delete;

    SyncTree tree;
    const QString srcFile = tree.src() + QStringLiteral("/f.txt");
    const QString destFile = tree.dest() + QStringLiteral("/f.txt");
};

// A synchronisation that skips double modifications keeps doc.txt as a conflict: a first run
// makes it equal on both sides, both versions are edited, and a second run skips them. The last
// run is then stored as a day after the edits.
void keepConflict(const SyncTree& tree, ScriptedUi& ui, const QByteArray& srcVersion, const QByteArray& destVersion,
                  qint64 destLater = 60, const QString& name = QStringLiteral("doc.txt"))
{
    SyncTree::makeFile(tree.src() + QLatin1Char('/') + name, Old, "doc");
    synchroniseWithSnapshot(tree);
    SyncTree::makeFile(tree.src() + QLatin1Char('/') + name, Changed, srcVersion);
    SyncTree::makeFile(tree.dest() + QLatin1Char('/') + name, Changed.addSecs(destLater), destVersion);
    QCOMPARE(runAgain(ui), rtOK);
    QCOMPARE(cSkip, 1);
    setLastRun(Changed.addDays(1));
}

// keepConflict with doc.txt "A1" and "B1", beside b.txt and c.txt equal on both sides.
void keepConflictBesideTwoFiles(const SyncTree& tree, ScriptedUi& ui)
{
    SyncTree::makeFile(tree.src() + QStringLiteral("/b.txt"), Old, "b");
    SyncTree::makeFile(tree.src() + QStringLiteral("/c.txt"), Old, "c");
    keepConflict(tree, ui, "A1", "B1");
}

QString readLog(const SyncTree& tree)
{
    return tree.readLog();
}

QByteArray contents(const QString& hostPath)
{
    return SyncTree::contents(hostPath);
}

QDateTime modified(const QString& hostPath)
{
    return QFileInfo(hostPath).lastModified();
}

// The key dialog: gives the scripted keys in turn, then Cancel; records the texts it was
// opened with.
class ScriptedKeyPrompt final : public KeyPrompt
{
public:
    explicit ScriptedKeyPrompt(const QStringList& keys) : m_keys(keys) { SetKeyPrompt(this); }
    ~ScriptedKeyPrompt() override { SetKeyPrompt(nullptr); }
    bool askKey(cParameters&, qint32, QString& keyText) override
    {
        asked << keyText;
        if (m_keys.isEmpty())
            return false;
        keyText = m_keys.takeFirst();
        return true;
    }
    QStringList asked;

private:
    QStringList m_keys;
};

} // namespace

class TestRunEnd2End : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        fStop = false;
        ProgramInfo::setParametersOverride({});
        VariableSources::setClock({});
        // The run's fixed pauses (before verifying, between stamp tries) are not waited out here.
        SetRunPause([](qint32) {});
    }
    void cleanup()
    {
        ProgramInfo::clearParametersOverride();
        SetRunPause(nullptr);
    }

    void firstBackupThenRerun()
    {
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/a.txt"), Old, "alpha");
        SyncTree::makeFile(tree.src() + QStringLiteral("/sub/b.txt"), Old, "beta");
        setUpProfile(tree);
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        QCOMPARE(cForward, 2);
        QCOMPARE(contents(tree.dest() + QStringLiteral("/a.txt")), QByteArray("alpha"));
        QCOMPARE(contents(tree.dest() + QStringLiteral("/sub/b.txt")), QByteArray("beta"));
        QCOMPARE(modified(tree.dest() + QStringLiteral("/sub/b.txt")), Old);
        QCOMPARE(readLog(tree).count(QStringLiteral("File copied forward:")), 2);

        // Nothing changed: nothing is copied, and that is no error.
        QCOMPARE(runAgain(ui), rtOK);
        QCOMPARE(cForward, 0);
        QCOMPARE(cError, 0);
        const QString log = readLog(tree);
        QCOMPARE(log.count(QStringLiteral("--- BEGIN --- ")), 2);
        QVERIFY(log.contains(QStringLiteral("no differences found")));
    }

    // A synchronisation: the first run copies every one-sided file and writes the snapshot; the
    // second decides the one-sided files by it. A file deleted on one side and unchanged on the
    // other is deleted there; one deleted on one side but changed on the other since the last
    // successful run is kept (a double modification, skipped).
    void synchronisationWithSnapshot()
    {
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/both.txt"), Old, "both");
        SyncTree::makeFile(tree.src() + QStringLiteral("/s1.txt"), Old, "s1");
        SyncTree::makeFile(tree.src() + QStringLiteral("/kept.txt"), Old, "kept");
        SyncTree::makeFile(tree.dest() + QStringLiteral("/d1.txt"), Old, "d1");
        SyncTree::makeFile(tree.dest() + QStringLiteral("/x.txt"), Old, "x");
        setUpProfile(tree);
        Parameters.TouchSrc = Parameters.TouchDest = true;
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        QCOMPARE(cForward, 3);
        QCOMPARE(cBackward, 2);
        QVERIFY(QFile::exists(tree.path() + QStringLiteral("/Job.dvp.lst")));
        QVERIFY(readLog(tree).contains(QStringLiteral("Snapshot written:")));
        setLastRun(LastRunTime);

        SyncTree::makeFile(tree.src() + QStringLiteral("/both.txt"), Changed, "both, changed");
        SyncTree::makeFile(tree.dest() + QStringLiteral("/x.txt"), Changed, "x, changed");
        QVERIFY(QFile::remove(tree.dest() + QStringLiteral("/d1.txt")));
        QVERIFY(QFile::remove(tree.src() + QStringLiteral("/kept.txt")));
        SyncTree::makeFile(tree.dest() + QStringLiteral("/kept.txt"), Changed, "kept, changed");
        SyncTree::makeFile(tree.src() + QStringLiteral("/new.txt"), Changed, "new");

        QCOMPARE(runAgain(ui), rtOK);
        QCOMPARE(contents(tree.dest() + QStringLiteral("/both.txt")), QByteArray("both, changed"));
        QCOMPARE(contents(tree.src() + QStringLiteral("/x.txt")), QByteArray("x, changed"));
        QCOMPARE(contents(tree.dest() + QStringLiteral("/new.txt")), QByteArray("new"));
        QVERIFY(!QFile::exists(tree.src() + QStringLiteral("/d1.txt")));
        QCOMPARE(contents(tree.dest() + QStringLiteral("/kept.txt")), QByteArray("kept, changed"));
        QVERIFY(!QFile::exists(tree.src() + QStringLiteral("/kept.txt")));
        QCOMPARE(cDelete, 1);
        QCOMPARE(cError, 0);
        const QString log = readLog(tree);
        QVERIFY(log.contains(QStringLiteral("Snapshot read:")));
        QCOMPARE(log.count(QStringLiteral("File deleted:")), 1);
    }

    // One side of f.txt is saved again while a synchronisation goes, before the run ends (its
    // snapshot's rescan): after the run copied f.txt, the sides agree at the state the copy left
    // them in; where the scan found f.txt equal and the run copied g.txt instead, at the state the
    // scan saw. Either way the save is a change at the next run, which copies it across however
    // close its stamp is, and a run after that finds nothing to do.
    void saveDuringTheRunStaysAChange_data()
    {
        QTest::addColumn<bool>("pairCopied");
        QTest::addColumn<bool>("sourceSaved");
        QTest::addColumn<QByteArray>("save");
        QTest::addColumn<qint64>("laterMs");
        QTest::newRow("copied: the source, another size")
            << true << true << QByteArray("A's save, longer") << qint64(60000);
        QTest::newRow("copied: the copy, another size")
            << true << false << QByteArray("B's save, longer") << qint64(60000);
        QTest::newRow("copied: the source, same size, within the second")
            << true << true << QByteArray("A's save") << qint64(600);
        QTest::newRow("found equal: the source, same size, within the second")
            << false << true << QByteArray("v1") << qint64(600);
        QTest::newRow("found equal: the destination, same size, within the second")
            << false << false << QByteArray("v1") << qint64(600);
        QTest::newRow("found equal: the source, another size")
            << false << true << QByteArray("A's save, longer") << qint64(600);
    }
    void saveDuringTheRunStaysAChange()
    {
        QFETCH(bool, pairCopied);
        QFETCH(bool, sourceSaved);
        QFETCH(QByteArray, save);
        QFETCH(qint64, laterMs);
        SyncTree tree;
        const QString srcFile = tree.src() + QStringLiteral("/f.txt");
        const QString destFile = tree.dest() + QStringLiteral("/f.txt");
        const QString otherFile = tree.src() + QStringLiteral("/g.txt");
        SyncTree::makeFile(srcFile, Old, "v0");
        if (!pairCopied)
            SyncTree::makeFile(otherFile, Old, "g0");
        setUpProfile(tree);
        Parameters.TouchSrc = Parameters.TouchDest = true;
        Parameters.Recycle = false;
        Parameters.DoubleModificationsDefault = 2; // skip
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        setLastRun(LastRunTime);

        if (pairCopied)
            SyncTree::makeFile(srcFile, Changed, "A's edit");
        else
            SyncTree::makeFile(otherFile, Changed, "A's edit of g");
        ui.clear();
        ui.atStep(QStringLiteral("Writing snapshot"), [&] {
            if (pairCopied)
                QCOMPARE(contents(destFile), QByteArray("A's edit"));
            SyncTree::makeFile(sourceSaved ? srcFile : destFile, (pairCopied ? Changed : Old).addMSecs(laterMs), save);
        });
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        QCOMPARE(cForward, 1);
        setLastRun(Changed.addDays(1));

        QCOMPARE(runAgain(ui), rtOK);
        QCOMPARE(cSkip, 0);
        QCOMPARE(sourceSaved ? cForward : cBackward, 1);
        QCOMPARE(contents(srcFile), save);
        QCOMPARE(contents(destFile), save);

        QCOMPARE(runAgain(ui), rtOK);
        QCOMPARE(cForward + cBackward + cSkip, 0);
    }

    // A copy that fails its verification is not the version it was made from: the pair does not
    // agree at the state of that copy, and the next synchronisation never copies it back over
    // the edit it was made from (both sides changed since they agreed: a conflict, kept).
    void copyThatFailedItsVerificationIsNoAgreement()
    {
        SyncTree tree;
        const QString srcFile = tree.src() + QStringLiteral("/f.txt");
        const QString destFile = tree.dest() + QStringLiteral("/f.txt");
        SyncTree::makeFile(srcFile, Old, "v0");
        setUpProfile(tree);
        Parameters.TouchSrc = Parameters.TouchDest = true;
        Parameters.Recycle = false;
        Parameters.DoubleModificationsDefault = 2; // skip
        Parameters.Problem4Message = false;
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        setLastRun(LastRunTime);

        SyncTree::makeFile(srcFile, Changed, "A's edit");
        Parameters.Verify = true;
        ui.clear();
        ui.atStep(QStringLiteral("Verifying"), [&] { SyncTree::makeFile(destFile, Changed, "A'S EDIT"); });
        QCOMPARE(CallUpdate(255, ctManually, false), rtError);
        QCOMPARE(cForward, 1);
        QVERIFY2(readLog(tree).contains(QStringLiteral("ERROR comparing:")), qPrintable(readLog(tree)));
        setLastRun(Changed.addDays(1));

        Parameters.Verify = false;
        QCOMPARE(runAgain(ui), rtOK);
        QCOMPARE(cSkip, 1);
        QCOMPARE(contents(srcFile), QByteArray("A's edit"));
        QCOMPARE(contents(destFile), QByteArray("A'S EDIT"));
    }

    // A synchronisation whose profile, and so its snapshot, lie in its source folder: neither is
    // a pair of the run, and the log says so; the files of their names on the other side are
    // left as they are.
    void profileAndSnapshotAreNoPairs()
    {
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/a.txt"), Old, "alpha");
        SyncTree::makeFile(tree.dest() + QStringLiteral("/Job.dvp"), Old, "a file of the same name");
        setUpProfile(tree);
        Parameters.TouchSrc = Parameters.TouchDest = true;
        Parameters.ProfileName = TestEnvironment::win(tree.src() + QStringLiteral("/Job.dvp"));
        SyncTree::makeFile(tree.src() + QStringLiteral("/Job.dvp"), Changed, "the profile");
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        QVERIFY(QFile::exists(tree.src() + QStringLiteral("/Job.dvp.lst")));
        QCOMPARE(runAgain(ui), rtOK);

        QCOMPARE(contents(tree.dest() + QStringLiteral("/a.txt")), QByteArray("alpha"));
        QCOMPARE(contents(tree.dest() + QStringLiteral("/Job.dvp")), QByteArray("a file of the same name"));
        QCOMPARE(contents(tree.src() + QStringLiteral("/Job.dvp")), QByteArray("the profile"));
        QVERIFY(!QFile::exists(tree.dest() + QStringLiteral("/Job.dvp.lst")));
        QCOMPARE(cError, 0);
        const QString log = readLog(tree);
        QCOMPARE(log.count(QStringLiteral("  File in use by this run, left out:      S:\\Job.dvp\r\n")), 2);
        QCOMPARE(log.count(QStringLiteral("  File in use by this run, left out:      S:\\Job.dvp.lst\r\n")), 1);
    }

    // A last run stored while the clock was a day ahead lies in the future: where a snapshot
    // without the record of agreed states leaves the last run's time to judge, a file changed in
    // the source since would look older than that run, and the snapshot would delete it. The
    // last run counts as unknown: nothing is deleted by the snapshot, and the log says why.
    void lastRunInTheFutureDeletesNothing()
    {
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/A.txt"), Old, "a");
        SyncTree::makeFile(tree.src() + QStringLiteral("/stays.txt"), Old, "stays"); // the destination is not emptied
        setUpProfile(tree);
        Parameters.TouchSrc = Parameters.TouchDest = true;
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        QCOMPARE(contents(tree.dest() + QStringLiteral("/A.txt")), QByteArray("a"));
        // The snapshot as a build before the record of agreed states wrote it.
        const QString lst = tree.path() + QStringLiteral("/Job.dvp.lst");
        const QByteArray snapshot = contents(lst);
        QVERIFY(snapshot.contains("Agreed states\r\n"));
        QFile file(lst);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(snapshot.left(snapshot.indexOf("Agreed states\r\n")));
        file.close();
        const QDateTime now = QDateTime::currentDateTime();
        setLastRun(now.addDays(1));

        QVERIFY(QFile::remove(tree.dest() + QStringLiteral("/A.txt")));
        SyncTree::makeFile(tree.src() + QStringLiteral("/A.txt"), now.addSecs(-60), "a, changed");
        QCOMPARE(runAgain(ui), rtOK);
        QCOMPARE(cDelete, 0);
        QCOMPARE(contents(tree.src() + QStringLiteral("/A.txt")), QByteArray("a, changed"));
        const QString log = readLog(tree);
        QVERIFY2(log.contains(QStringLiteral("Hint: The last successful run lies in the future")), qPrintable(log));
        QVERIFY(!log.contains(QStringLiteral("File deleted:")));
    }

    // A log that cannot be written (a full disk) leaves no record of the run: the run is one
    // with errors, not a success.
    void logThatCannotBeWrittenIsAnError()
    {
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/a.txt"), Old, "alpha");
        setUpProfile(tree);
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        // Nothing is left to copy: the log is all the second run writes.
        Faults::failNth(Faults::Op::Write, 1, ENOSPC, true);
        const cResultType result = CallUpdate(255, ctManually, false);
        Faults::clear();
        QCOMPARE(result, rtError);
        QVERIFY(cError >= 1);
        QCOMPARE(readLog(tree).count(QStringLiteral("--- BEGIN --- ")), 1);
    }

    // A file deleted on one side and changed on the other is kept as a double modification. A
    // default (or the check dialog's answer) that would copy from the missing side leaves it
    // skipped, without an error; one that copies the existing side across does so.
    void keptOneSidedFileAndDoubleModificationDefault_data()
    {
        QTest::addColumn<bool>("deletedInDest");
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("answered"); // given in the check dialog rather than as the default
        QTest::addColumn<bool>("copied");
        QTest::newRow("deleted in destination, backward") << true << 3 << false << false;
        QTest::newRow("deleted in destination, backward answered") << true << 3 << true << false;
        QTest::newRow("deleted in destination, forward") << true << 1 << false << true;
        QTest::newRow("deleted in destination, newer") << true << 0 << false << true;
        QTest::newRow("deleted in source, forward") << false << 1 << false << false;
        QTest::newRow("deleted in source, backward") << false << 3 << false << true;
    }
    void keptOneSidedFileAndDoubleModificationDefault()
    {
        QFETCH(bool, deletedInDest);
        QFETCH(int, action);
        QFETCH(bool, answered);
        QFETCH(bool, copied);
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/keep.txt"), Old, "keep");
        SyncTree::makeFile(tree.src() + QStringLiteral("/stays.txt"), Old, "stays"); // no side is emptied
        setUpProfile(tree);
        Parameters.TouchSrc = Parameters.TouchDest = true;
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        QCOMPARE(contents(tree.dest() + QStringLiteral("/keep.txt")), QByteArray("keep"));
        setLastRun(LastRunTime);

        const QString deleted = (deletedInDest ? tree.dest() : tree.src()) + QStringLiteral("/keep.txt");
        const QString changed = (deletedInDest ? tree.src() : tree.dest()) + QStringLiteral("/keep.txt");
        QVERIFY(QFile::remove(deleted));
        SyncTree::makeFile(changed, Changed, "keep, changed");
        Parameters.DoubleModificationsWarn = answered;
        Parameters.DoubleModificationsDefault = answered ? 2 : action;
        ui.answerCheck(true, [action](UserInterface::CheckRequest& r) { r.defaultAction = action; });

        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        QCOMPARE(cError, 0);
        QCOMPARE(cDelete, 0);
        QCOMPARE(contents(changed), QByteArray("keep, changed"));
        QCOMPARE(contents(deleted), copied ? QByteArray("keep, changed") : QByteArray("<missing>"));
        QCOMPARE(cSkip, copied ? 0 : 1);
        QVERIFY(!readLog(tree).contains(QStringLiteral("ERROR")));
    }

    // When none of the snapshot's destination folders exists any more, the snapshot cannot tell
    // a deletion from a lost disk: the source files are copied again, never deleted, and the
    // log says why.
    void snapshotWithVanishedDestination()
    {
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/a.txt"), Old, "a");
        SyncTree::makeFile(tree.src() + QStringLiteral("/sub/b.txt"), Old, "b");
        setUpProfile(tree);
        Parameters.TouchSrc = Parameters.TouchDest = true;
        Parameters.DestDirectory = QStringLiteral("\\backup\\");
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        QCOMPARE(contents(tree.dest() + QStringLiteral("/backup/sub/b.txt")), QByteArray("b"));
        setLastRun(LastRunTime);

        QVERIFY(QDir(tree.dest() + QStringLiteral("/backup")).removeRecursively());
        const cResultType result = CallUpdate(255, ctManually, false);
        QCOMPARE(cDelete, 0);
        QCOMPARE(contents(tree.src() + QStringLiteral("/a.txt")), QByteArray("a"));
        QCOMPARE(contents(tree.dest() + QStringLiteral("/backup/sub/b.txt")), QByteArray("b"));
        QCOMPARE(readLog(tree).count(QStringLiteral("the snapshot lists in \"D:\\backup\\\" is there any more")), 1);
        QCOMPARE(result, rtError);
    }

    // Both versions of a file changed since the last run: the double modification is skipped.
    // The user then deletes one version: what is left of the conflict is still one, skipped and
    // listed (as a file deleted on one side and changed on the other is) at this run and the
    // next, never copied back without a word.
    void conflictWithOneVersionDeletedStaysAConflict_data()
    {
        QTest::addColumn<bool>("deleteInDest");
        QTest::newRow("destination's version deleted") << true;
        QTest::newRow("source's version deleted") << false;
    }
    void conflictWithOneVersionDeletedStaysAConflict()
    {
        QFETCH(bool, deleteInDest);
        SyncTree tree;
        ScriptedUi ui;
        const QByteArray srcVersion = "source's edit";
        const QByteArray destVersion = "destination's edit";
        keepConflict(tree, ui, srcVersion, destVersion);
        if (QTest::currentTestFailed())
            return;

        const QString deleted = (deleteInDest ? tree.dest() : tree.src()) + QStringLiteral("/doc.txt");
        const QString kept = (deleteInDest ? tree.src() : tree.dest()) + QStringLiteral("/doc.txt");
        QVERIFY(QFile::remove(deleted));
        for (int run = 0; run < 2; ++run) {
            QCOMPARE(runAgain(ui), rtOK);
            QCOMPARE(cDelete, 0);
            QCOMPARE(cForward + cBackward, 0);
            QCOMPARE(cSkip, 1);
            QCOMPARE(contents(kept), deleteInDest ? srcVersion : destVersion);
            QVERIFY(!QFile::exists(deleted));
            setLastRun(Changed.addDays(2 + run));
        }
        QCOMPARE(readLog(tree).count(QStringLiteral("File skipped:")), 3);
    }

    // A double modification that was skipped stays one at the next runs, though the last run's
    // time has passed both versions and one of them is edited again: neither overwrites the
    // other. It ends when its two sides are equal again; a later change is then an ordinary one.
    void skippedConflictStaysUntilItsSidesAreEqual()
    {
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/doc.txt"), Old, "doc");
        SyncTree::makeFile(tree.src() + QStringLiteral("/sub/only.txt"), Old, "only");
        setUpProfile(tree);
        Parameters.TouchSrc = Parameters.TouchDest = true;
        Parameters.DoubleModificationsDefault = 2; // skip
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        setLastRun(LastRunTime);

        SyncTree::makeFile(tree.src() + QStringLiteral("/doc.txt"), Changed, "A1");
        SyncTree::makeFile(tree.dest() + QStringLiteral("/doc.txt"), Changed.addSecs(60), "B1");
        SyncTree::makeFile(tree.src() + QStringLiteral("/sub/only.txt"), Changed, "source's");
        SyncTree::makeFile(tree.dest() + QStringLiteral("/sub/only.txt"), Changed.addSecs(60), "destination's");
        for (int run = 0; run < 3; ++run) {
            // The second time round, each conflict has one version edited again since.
            if (run == 1) {
                const QDateTime sinceLastRun = Changed.addDays(3).addSecs(3600);
                SyncTree::makeFile(tree.src() + QStringLiteral("/doc.txt"), sinceLastRun, "A2");
                SyncTree::makeFile(tree.dest() + QStringLiteral("/sub/only.txt"), sinceLastRun, "edited");
            }
            QCOMPARE(runAgain(ui), rtOK);
            QCOMPARE(cSkip, 2);
            QCOMPARE(cForward + cBackward, 0);
            QCOMPARE(contents(tree.src() + QStringLiteral("/doc.txt")), run == 0 ? QByteArray("A1") : "A2");
            QCOMPARE(contents(tree.dest() + QStringLiteral("/doc.txt")), QByteArray("B1"));
            QCOMPARE(contents(tree.src() + QStringLiteral("/sub/only.txt")), QByteArray("source's"));
            setLastRun(Changed.addDays(3 + run));
        }

        // The user merges doc.txt into both sides: equal again, it is no conflict any more.
        SyncTree::makeFile(tree.src() + QStringLiteral("/doc.txt"), Changed.addDays(6), "merged");
        SyncTree::makeFile(tree.dest() + QStringLiteral("/doc.txt"), Changed.addDays(6), "merged");
        QCOMPARE(runAgain(ui), rtOK);
        QCOMPARE(cSkip, 1);
        setLastRun(Changed.addDays(7));
        SyncTree::makeFile(tree.src() + QStringLiteral("/doc.txt"), Changed.addDays(8), "merged, then edited");
        QCOMPARE(runAgain(ui), rtOK);
        QCOMPARE(cForward, 1);
        QCOMPARE(cSkip, 1);
        QCOMPARE(contents(tree.dest() + QStringLiteral("/doc.txt")), QByteArray("merged, then edited"));
    }

    // The user decides a kept conflict in the preview: the chosen version goes across, and the
    // pair is an ordinary one from then on.
    void keptConflictDecidedInThePreview()
    {
        SyncTree tree;
        ScriptedUi ui;
        keepConflict(tree, ui, "A1", "B1");
        if (QTest::currentTestFailed())
            return;

        SyncTree::makeFile(tree.dest() + QStringLiteral("/doc.txt"), Changed.addDays(2), "B2");
        Parameters.ShowPreview = true;
        ui.clear();
        ui.answerPreview(true, [] {
            for (const auto& c : Candidates)
                c->Flags = quint16((c->Flags & ~cfCategory) | cfForward);
        });
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        QCOMPARE(cForward, 1);
        QCOMPARE(contents(tree.dest() + QStringLiteral("/doc.txt")), QByteArray("A1"));
        Parameters.ShowPreview = false;
        setLastRun(Changed.addDays(3));

        SyncTree::makeFile(tree.dest() + QStringLiteral("/doc.txt"), Changed.addDays(4), "B3");
        QCOMPARE(runAgain(ui), rtOK);
        QCOMPARE(cBackward, 1);
        QCOMPARE(cSkip, 0);
        QCOMPARE(contents(tree.src() + QStringLiteral("/doc.txt")), QByteArray("B3"));
    }

    // A kept conflict whose sides the user makes equal (one version copied over the other with
    // its stamp) leaves the record, also in a run that finds nothing else to do: a later edit of
    // one side is then an ordinary change, copied across.
    void conflictMadeEqualByHandEndsInAQuietRun()
    {
        SyncTree tree;
        ScriptedUi ui;
        keepConflict(tree, ui, "A1", "B1");
        if (QTest::currentTestFailed())
            return;
        SyncTree::makeFile(tree.src() + QStringLiteral("/doc.txt"), Changed.addSecs(60), "B1");
        QCOMPARE(runAgain(ui), rtOK);
        QCOMPARE(cSkip + cForward + cBackward, 0);
        QVERIFY(readLog(tree).contains(QStringLiteral("no differences found")));
        setLastRun(Changed.addDays(2));

        SyncTree::makeFile(tree.dest() + QStringLiteral("/doc.txt"), Changed.addDays(3), "B2");
        QCOMPARE(runAgain(ui), rtOK);
        QCOMPARE(cSkip, 0);
        QCOMPARE(cBackward, 1);
        QCOMPARE(contents(tree.src() + QStringLiteral("/doc.txt")), QByteArray("B2"));
    }

    // A run in one direction only (a command-line switch) of a synchronising profile becomes the
    // last run too, so it keeps the snapshot true to the folders: a file it deleted, put back
    // with its old time, is copied at the next synchronisation instead of deleted, and a kept
    // conflict it left alone stays one.
    void oneWayRunKeepsTheSnapshotTrue()
    {
        SyncTree tree;
        ScriptedUi ui;
        for (const char* name : {"/f.txt", "/g.txt"})
            SyncTree::makeFile(tree.src() + QLatin1String(name), Old, name);
        keepConflict(tree, ui, "A1", "B1");
        if (QTest::currentTestFailed())
            return;
        Parameters.OrphanModeD2 = omDelete;

        QVERIFY(QFile::remove(tree.src() + QStringLiteral("/f.txt")));
        QCOMPARE(runWithSwitch(ui, QStringLiteral("/backup")), rtOK);
        QCOMPARE(cDelete, 1);
        QVERIFY(!QFile::exists(tree.dest() + QStringLiteral("/f.txt")));
        setLastRun(Changed.addDays(2));

        SyncTree::makeFile(tree.src() + QStringLiteral("/f.txt"), Old, "f, restored");
        QCOMPARE(runAgain(ui), rtOK);
        QCOMPARE(cDelete, 0);
        QCOMPARE(cForward, 1);
        QCOMPARE(cSkip, 1);
        QCOMPARE(cBackward, 0);
        QCOMPARE(contents(tree.dest() + QStringLiteral("/f.txt")), QByteArray("f, restored"));
        QCOMPARE(contents(tree.src() + QStringLiteral("/doc.txt")), QByteArray("A1"));
        QCOMPARE(contents(tree.dest() + QStringLiteral("/doc.txt")), QByteArray("B1"));
    }

    // The snapshot a run in one direction writes lists what is on both sides, as that of a
    // synchronisation does: a file deleted on one side afterwards is deleted on the other.
    void snapshotOfAOneWayRunListsBothSides_data()
    {
        QTest::addColumn<QString>("direction");
        QTest::newRow("backup") << QStringLiteral("/backup");
        QTest::newRow("restore") << QStringLiteral("/restore");
    }
    void snapshotOfAOneWayRunListsBothSides()
    {
        QFETCH(QString, direction);
        SyncTree tree;
        ScriptedUi ui;
        synchroniseFandG(tree);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(runWithSwitch(ui, direction), rtOK);
        setLastRun(Changed);

        QVERIFY(QFile::remove(tree.src() + QStringLiteral("/g.txt")));
        QCOMPARE(runAgain(ui), rtOK);
        QCOMPARE(cBackward, 0);
        QCOMPARE(cDelete, 1);
        QVERIFY(!QFile::exists(tree.dest() + QStringLiteral("/g.txt")));
    }

    // A run that finds nothing to do leaves a snapshot that describes the folders: a file deleted
    // on both sides is not listed any more, so when it comes back on one side with its old time
    // (restored from an archive) it is copied, not deleted. A rerun with nothing changed leaves
    // the file as it is.
    void quietRunForgetsFilesGoneFromBothSides()
    {
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/f.txt"), Old, "f");
        SyncTree::makeFile(tree.src() + QStringLiteral("/sub/g.txt"), Old, "g");
        setUpProfile(tree);
        Parameters.TouchSrc = Parameters.TouchDest = true;
        Parameters.Recycle = false;
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        QCOMPARE(cForward, 2);
        setLastRun(LastRunTime);
        const QString snapshot = tree.path() + QStringLiteral("/Job.dvp.lst");
        const auto inode = [&snapshot] {
            struct stat st;
            return ::stat(QFile::encodeName(snapshot).constData(), &st) == 0 ? st.st_ino : ino_t(0);
        };
        const ino_t written = inode();
        QCOMPARE(runAgain(ui), rtOK);
        QCOMPARE(inode(), written);

        QVERIFY(QFile::remove(tree.src() + QStringLiteral("/f.txt")));
        QVERIFY(QFile::remove(tree.dest() + QStringLiteral("/f.txt")));
        QCOMPARE(runAgain(ui), rtOK);
        QCOMPARE(cDelete + cForward + cBackward, 0);
        QVERIFY(!contents(snapshot).contains("f.txt"));
        setLastRun(Changed);

        SyncTree::makeFile(tree.src() + QStringLiteral("/f.txt"), Old, "f, restored");
        QCOMPARE(runAgain(ui), rtOK);
        QCOMPARE(cDelete, 0);
        QCOMPARE(cForward, 1);
        QCOMPARE(contents(tree.dest() + QStringLiteral("/f.txt")), QByteArray("f, restored"));
    }

    // Two folders whose names differ only in case ("Pod" and "pod", as a system's shared data
    // holds them) are two folders to the snapshot's rescan: neither is taken for the other and
    // left out as "no longer the folder the run worked in", and a rerun with nothing changed
    // leaves the snapshot as it is.
    void foldersThatDifferOnlyInCaseStayInTheSnapshot()
    {
        SyncTree tree;
        for (const QString& side : {tree.src(), tree.dest()}) {
            SyncTree::makeFile(side + QStringLiteral("/Pod/a.txt"), Old, "a");
            SyncTree::makeFile(side + QStringLiteral("/pod/b.txt"), Old, "b");
        }
        setUpProfile(tree);
        Parameters.TouchSrc = Parameters.TouchDest = true;
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        QVERIFY2(!readLog(tree).contains(QStringLiteral("left out of the snapshot")), qPrintable(readLog(tree)));
        const QByteArray snapshot = contents(tree.path() + QStringLiteral("/Job.dvp.lst"));
        QVERIFY(snapshot.contains(QStringLiteral("a.txt").toUtf8()) &&
                snapshot.contains(QStringLiteral("b.txt").toUtf8()));
        setLastRun(LastRunTime);
        struct stat before, after;
        QCOMPARE(::stat(QFile::encodeName(tree.path() + QStringLiteral("/Job.dvp.lst")).constData(), &before), 0);
        QCOMPARE(runAgain(ui), rtOK);
        QCOMPARE(::stat(QFile::encodeName(tree.path() + QStringLiteral("/Job.dvp.lst")).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
    }

    // Two names that differ only in case on one side are one name in the snapshot, so it cannot
    // tell which of them the other side held: when the other side's folder is deleted, neither
    // twin is deleted by the snapshot's word (the one that never was on the other side would be
    // lost); both are copied across instead.
    void caseTwinsOnOneSideAreNotDeletedBySnapshot()
    {
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/b/d/f0.txt"), Old, "f0");
        SyncTree::makeFile(tree.src() + QStringLiteral("/keep.txt"), Old, "keep");
        setUpProfile(tree);
        Parameters.TouchSrc = Parameters.TouchDest = true;
        Parameters.Recycle = false;
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        QCOMPARE(cForward, 2);
        setLastRun(LastRunTime);

        // A twin of another spelling arrives on the destination with an old stamp (restored
        // from an archive): with f0.txt on both sides it cannot be paired and is left out.
        SyncTree::makeFile(tree.dest() + QStringLiteral("/b/d/F0.txt"), Old, "F0, only here");
        QCOMPARE(runAgain(ui), rtError);
        QCOMPARE(cDelete, 0);
        setLastRun(Changed);

        // The user deletes b on the source.
        QVERIFY(QDir(tree.src() + QStringLiteral("/b")).removeRecursively());
        runAgain(ui);
        QCOMPARE(cDelete, 0);
        QCOMPARE(contents(tree.dest() + QStringLiteral("/b/d/F0.txt")), QByteArray("F0, only here"));
        QCOMPARE(contents(tree.src() + QStringLiteral("/b/d/F0.txt")), QByteArray("F0, only here"));
        QCOMPARE(contents(tree.src() + QStringLiteral("/b/d/f0.txt")), QByteArray("f0"));
    }

    // A quiet run over a destination that is another folder now (the same files put into a new
    // folder of the same name) records that folder: the next run deletes what the user deleted
    // in the source, instead of taking the folder for one the snapshot never described.
    void quietRunRecordsTheFoldersItScanned()
    {
        SyncTree tree;
        ScriptedUi ui;
        synchroniseFandG(tree);
        if (QTest::currentTestFailed())
            return;

        QVERIFY(QDir().rename(tree.dest(), tree.path() + QStringLiteral("/moved")));
        for (const char* name : {"/f.txt", "/g.txt"})
            SyncTree::makeFile(tree.dest() + QLatin1String(name), Old, name);
        QCOMPARE(runAgain(ui), rtOK);
        QCOMPARE(cForward + cBackward + cDelete, 0);

        QVERIFY(QFile::remove(tree.src() + QStringLiteral("/g.txt")));
        QCOMPARE(runAgain(ui), rtOK);
        QCOMPARE(cDelete, 1);
        QVERIFY(!QFile::exists(tree.dest() + QStringLiteral("/g.txt")));
    }

    // A run that leaves a kept conflict out (an exclude mask, an excluded folder above it, the
    // size or the age filter) did not look at it: it stays in the record, and the next run
    // without the filter keeps it apart instead of copying one version over the other.
    void conflictFilteredOutStaysInTheRecord_data() { ConflictFilter::addRows(); }
    void conflictFilteredOutStaysInTheRecord()
    {
        QFETCH(QString, filter);
        SyncTree tree;
        ScriptedUi ui;
        keepConflict(tree, ui, "A1", "B1", 60, QStringLiteral("sub/doc.txt"));
        if (QTest::currentTestFailed())
            return;
        cParameters& p = Parameters;
        ConflictFilter::apply(p, filter);
        // Something else to do, so that the run writes its snapshot.
        SyncTree::makeFile(tree.src() + QStringLiteral("/other.txt"), Changed.addDays(2), QByteArray(200, 'o'));
        QCOMPARE(runAgain(ui), rtOK);
        QCOMPARE(cForward, 1);
        QCOMPARE(cSkip, 0);
        p.ExcludeFiles.clear();
        p.ExcludeDirectories.clear();
        p.SizeMode = false;
        p.AgeMode = amNoLimit;
        setLastRun(Changed.addDays(3));

        QCOMPARE(runAgain(ui), rtOK);
        QCOMPARE(cSkip, 1);
        QCOMPARE(cForward + cBackward, 0);
        QCOMPARE(contents(tree.src() + QStringLiteral("/sub/doc.txt")), QByteArray("A1"));
        QCOMPARE(contents(tree.dest() + QStringLiteral("/sub/doc.txt")), QByteArray("B1"));
    }

    // A copy that fails leaves two versions, but no conflict: once the fault is gone, the next
    // run makes the copy.
    void failedCopyIsNoConflict()
    {
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/doc.txt"), Old, "doc");
        setUpProfile(tree);
        Parameters.TouchSrc = Parameters.TouchDest = true;
        Parameters.DoubleModificationsDefault = 2; // skip
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        setLastRun(LastRunTime);

        SyncTree::makeFile(tree.src() + QStringLiteral("/doc.txt"), Changed, "A1");
        Faults::failNth(Faults::Op::Write, 1, ENOSPC, true);
        const cResultType failed = runAgain(ui);
        Faults::clear();
        QCOMPARE(failed, rtError);
        QCOMPARE(contents(tree.dest() + QStringLiteral("/doc.txt")), QByteArray("doc"));
        // Stored as if the failed run had succeeded: its time has passed both versions.
        setLastRun(Changed.addDays(1));

        QCOMPARE(runAgain(ui), rtOK);
        QCOMPARE(cForward, 1);
        QCOMPARE(cSkip, 0);
        QCOMPARE(contents(tree.dest() + QStringLiteral("/doc.txt")), QByteArray("A1"));
    }

    // A snapshot written before its record of the pairs left different marked a kept conflict
    // by listing the pair on neither side of its folders' blocks. The first run of this build
    // decides by that rule: the conflict stays, and the new snapshot records it. A run in one
    // direction before it cannot tell those pairs and leaves the file as it is.
    void conflictKeptInASnapshotWithoutTheRecord_data()
    {
        QTest::addColumn<bool>("oneWayFirst");
        QTest::newRow("synchronised") << false;
        QTest::newRow("backed up first") << true;
    }
    void conflictKeptInASnapshotWithoutTheRecord()
    {
        QFETCH(bool, oneWayFirst);
        SyncTree tree;
        setUpProfile(tree);
        Parameters.TouchSrc = Parameters.TouchDest = true;
        Parameters.DoubleModificationsDefault = 2; // skip
        SyncTree::makeFile(tree.src() + QStringLiteral("/doc.txt"), Changed, "source's edit");
        SyncTree::makeFile(tree.dest() + QStringLiteral("/doc.txt"), Changed.addSecs(60), "destination's edit");
        SyncTree::makeFile(tree.src() + QStringLiteral("/same.txt"), Old, "same");
        SyncTree::makeFile(tree.dest() + QStringLiteral("/same.txt"), Old, "same");
        SyncTree::makeFile(tree.src() + QStringLiteral("/new.txt"), Changed, "new in the source");
        // As that build wrote it after the run that skipped doc.txt: the blocks, no record.
        const QByteArray older = "\xEF\xBB\xBF"
                                 "1\r\n\\\r\n1\r\nsame.txt\r\n\\\r\n1\r\nsame.txt\r\n";
        const QString lst = tree.path() + QStringLiteral("/Job.dvp.lst");
        QFile file(lst);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(older);
        file.close();
        setLastRun(Changed.addDays(1));

        ScriptedUi ui;
        if (oneWayFirst) {
            QCOMPARE(runWithSwitch(ui, QStringLiteral("/backup")), rtOK);
            QCOMPARE(cForward, 1);
            QCOMPARE(contents(lst), older);
        }
        for (int run = 0; run < 2; ++run) {
            QCOMPARE(runAgain(ui), rtOK);
            QCOMPARE(cSkip, 1);
            QCOMPARE(cBackward, 0);
            QCOMPARE(cForward, run == 0 && !oneWayFirst ? 1 : 0);
            QCOMPARE(contents(tree.src() + QStringLiteral("/doc.txt")), QByteArray("source's edit"));
            QCOMPARE(contents(tree.dest() + QStringLiteral("/doc.txt")), QByteArray("destination's edit"));
            QCOMPARE(contents(tree.dest() + QStringLiteral("/new.txt")), QByteArray("new in the source"));
            setLastRun(Changed.addDays(2 + run));
        }
    }

    // A side that holds none of the files the snapshot lists there any more (a drive that now
    // maps to an empty folder, a disk gone from its mount point) tells nothing about deletions:
    // nothing is deleted on the other side, its files are copied across again, and the log
    // says why. Both ways.
    void sideEmptiedDeletesNothing_data()
    {
        QTest::addColumn<bool>("destinationEmptied");
        QTest::newRow("destination emptied") << true;
        QTest::newRow("source emptied") << false;
    }
    void sideEmptiedDeletesNothing()
    {
        QFETCH(bool, destinationEmptied);
        SyncTree tree;
        const QString full = destinationEmptied ? tree.src() : tree.dest();
        const QString emptied = destinationEmptied ? tree.dest() : tree.src();
        for (const char* name : {"a.txt", "b.txt", "sub/c.txt"})
            SyncTree::makeFile(full + QLatin1Char('/') + QLatin1String(name), Old, name);
        setUpProfile(tree);
        Parameters.TouchSrc = Parameters.TouchDest = true;
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        QCOMPARE(contents(emptied + QStringLiteral("/sub/c.txt")), QByteArray("sub/c.txt"));
        setLastRun(LastRunTime);

        QVERIFY(QDir(emptied).removeRecursively());
        QVERIFY(QDir().mkpath(emptied));
        const cResultType result = runAgain(ui);
        QCOMPARE(cDelete, 0);
        QCOMPARE(destinationEmptied ? cForward : cBackward, 3);
        QCOMPARE(result, rtError);
        QCOMPARE(contents(full + QStringLiteral("/a.txt")), QByteArray("a.txt"));
        QCOMPARE(contents(emptied + QStringLiteral("/sub/c.txt")), QByteArray("sub/c.txt"));
        const QString log = readLog(tree);
        const QString line =
            destinationEmptied
                ? QStringLiteral("ERROR: None of the files that the snapshot lists in \"D:\\\" is there any more (an "
                                 "empty or missing drive or folder), so the snapshot deletes no file in \"S:\\\" in "
                                 "this run")
                : QStringLiteral("ERROR: None of the files that the snapshot lists in \"S:\\\" is there any more (an "
                                 "empty or missing drive or folder), so the snapshot deletes no file in \"D:\\\" in "
                                 "this run");
        QCOMPARE(log.count(line), 1);
        QVERIFY(!log.contains(QStringLiteral("File deleted:")));
    }

    // Search entries that overlap reach some folders twice: each file there is still copied,
    // replaced or deleted once, counted once, and nothing fails.
    void overlappingSearchEntries()
    {
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/data/top.txt"), Old, "top");
        SyncTree::makeFile(tree.src() + QStringLiteral("/data/sub/new.txt"), Old, "new");
        SyncTree::makeFile(tree.src() + QStringLiteral("/data/sub/upd.txt"), Changed, "updated");
        SyncTree::makeFile(tree.dest() + QStringLiteral("/data/sub/upd.txt"), Old, "stale");
        SyncTree::makeFile(tree.dest() + QStringLiteral("/data/sub/junk.del"), Old, "junk");
        setUpProfile(tree);
        Parameters.TouchSrc = Parameters.TouchDest = true;
        Parameters.SearchDirectories = SyncTree::listOf(
            {QStringLiteral("\\data\\*"), QStringLiteral("\\data\\sub\\*"), QStringLiteral("\\data\\")});
        Parameters.DeleteFiles = SyncTree::listOf({QStringLiteral("*.del")});
        Parameters.ShortenPaths = 0;
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        QCOMPARE(cError, 0);
        QCOMPARE(cDirsSearched, 2);
        QCOMPARE(cForward, 3);
        QCOMPARE(cDelete, 1);
        QCOMPARE(contents(tree.dest() + QStringLiteral("/data/sub/new.txt")), QByteArray("new"));
        QCOMPARE(contents(tree.dest() + QStringLiteral("/data/sub/upd.txt")), QByteArray("updated"));
        QVERIFY(!QFile::exists(tree.dest() + QStringLiteral("/data/sub/junk.del")));
        QVERIFY(!readLog(tree).contains(QStringLiteral("ERROR")));
    }

    // Two search entries that name one folder in two spellings ("\a\*" and "\A\B\*") while its
    // destination folder is not there yet: each file of the overlap is paired and copied once.
    void overlapInTwoSpellings_data()
    {
        QTest::addColumn<bool>("sync");
        QTest::newRow("backup") << false;
        QTest::newRow("synchronisation") << true;
    }
    void overlapInTwoSpellings()
    {
        QFETCH(bool, sync);
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/a/top.txt"), Old, "top");
        SyncTree::makeFile(tree.src() + QStringLiteral("/a/B/x.txt"), Old, "x");
        SyncTree::makeFile(tree.src() + QStringLiteral("/a/B/c/y.txt"), Old, "y");
        setUpProfile(tree);
        Parameters.TouchSrc = sync;
        Parameters.SearchDirectories = SyncTree::listOf({QStringLiteral("\\a\\*"), QStringLiteral("\\A\\B\\*")});
        Parameters.ShortenPaths = 0;
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        const QString log = readLog(tree);
        QVERIFY2(!log.contains(QStringLiteral("ERROR")), qPrintable(log));
        QCOMPARE(cError, 0);
        QCOMPARE(cForward, 3);
        QCOMPARE(contents(tree.dest() + QStringLiteral("/a/B/x.txt")), QByteArray("x"));
        QCOMPARE(contents(tree.dest() + QStringLiteral("/a/B/c/y.txt")), QByteArray("y"));
        QCOMPARE(QDir(tree.dest()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"a"});
    }

    // A pair that the last run filtered out never agreed: once the filter is lifted, its two
    // different versions are both new since the sides agreed, a conflict that keeps both.
    void pairFilteredOutLastTimeIsAConflict()
    {
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/big.bin"), Old.addSecs(3600), QByteArray(2000, 's'));
        SyncTree::makeFile(tree.dest() + QStringLiteral("/big.bin"), Old, QByteArray(1500, 'd'));
        SyncTree::makeFile(tree.src() + QStringLiteral("/small.txt"), Old, "small");
        SyncTree::makeFile(tree.dest() + QStringLiteral("/small.txt"), Old, "small");
        setUpProfile(tree);
        Parameters.TouchSrc = Parameters.TouchDest = true;
        Parameters.DoubleModificationsDefault = 2; // skip
        Parameters.SizeMode = true;
        Parameters.Size1Value = 0;
        Parameters.Size1Unit = Parameters.Size2Unit = 0; // bytes
        Parameters.Size2Value = 1000;
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        QCOMPARE(cForward, 0);
        QVERIFY(QFile::exists(tree.path() + QStringLiteral("/Job.dvp.lst")));
        setLastRun(LastRunTime);

        Parameters.SizeMode = false;
        QCOMPARE(runAgain(ui), rtOK);
        QCOMPARE(cForward, 0);
        QCOMPARE(cSkip, 1);
        QCOMPARE(contents(tree.dest() + QStringLiteral("/big.bin")), QByteArray(1500, 'd'));
    }

    // A snapshot that is not written anew after the run deleted files (the run was stopped)
    // lists no file any more: it would still list them, and a file that comes back on one side
    // (from the recycle bin, with its old time) would be deleted again instead of copied.
    void snapshotListsNoFileWhenNotReplacedAfterDeletions()
    {
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/a.txt"), Old, "a");
        SyncTree::makeFile(tree.src() + QStringLiteral("/b.txt"), Old, "b");
        setUpProfile(tree);
        Parameters.TouchSrc = Parameters.TouchDest = true;
        Parameters.Recycle = false;
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        const QString snapshot = tree.path() + QStringLiteral("/Job.dvp.lst");
        QVERIFY(QFile::exists(snapshot));
        setLastRun(LastRunTime);

        // Deleted in the destination: the run deletes it in the source, and the user stops the
        // run meanwhile.
        QVERIFY(QFile::remove(tree.dest() + QStringLiteral("/b.txt")));
        ui.clear();
        Faults::runBeforeNth(Faults::Op::Remove, 1, [] { fStop = true; });
        const cResultType result = CallUpdate(255, ctManually, false);
        Faults::clear();
        QCOMPARE(result, rtCancel);
        QCOMPARE(cDelete, 1);
        QCOMPARE(cError, 0);
        QVERIFY(!QFile::exists(tree.src() + QStringLiteral("/b.txt")));
        // It keeps the state at which b.txt's sides last agreed, so that the next run still
        // tells which side changed.
        QCOMPARE(contents(snapshot), QByteArray("\xEF\xBB\xBF"
                                                "0\r\nLeft different\r\n0\r\n"
                                                "Agreed states\r\n0\r\n1\r\n\\\r\n\\\r\n1\r\n"
                                                "1 " +
                                                OldStamp + "\r\nb.txt\r\n"));
        QVERIFY2(readLog(tree).contains(QStringLiteral("Snapshot NOT written:")), qPrintable(readLog(tree)));

        fStop = false;
        SyncTree::makeFile(tree.src() + QStringLiteral("/b.txt"), Old, "b, back");
        QCOMPARE(runAgain(ui), rtOK);
        QCOMPARE(cDelete, 0);
        QCOMPARE(contents(tree.src() + QStringLiteral("/b.txt")), QByteArray("b, back"));
        QCOMPARE(contents(tree.dest() + QStringLiteral("/b.txt")), QByteArray("b, back"));
    }

    // A snapshot that cannot be rewritten before the first deletion (the disk that holds the
    // profile is full) stays as it was, and the run deletes nothing: deleting the file instead
    // would take its record of kept conflicts along, and the next run would copy one version of
    // a conflict over the other. Once the snapshot can be written again, the deletion goes and
    // the conflict stays apart.
    void snapshotThatCannotBeRewrittenKeepsConflictsAndDeletesNothing()
    {
        SyncTree tree;
        ScriptedUi ui;
        keepConflictBesideTwoFiles(tree, ui);
        if (QTest::currentTestFailed())
            return;
        const QString snapshot = tree.path() + QStringLiteral("/Job.dvp.lst");
        const QByteArray before = contents(snapshot);
        QVERIFY(before.contains("doc.txt"));

        QVERIFY(QFile::remove(tree.dest() + QStringLiteral("/b.txt")));
        Faults::failNth(Faults::Op::Rename, 1, ENOSPC, true);
        const cResultType result = runAgain(ui);
        Faults::clear();
        QCOMPARE(result, rtError);
        QCOMPARE(cDelete, 0);
        QCOMPARE(contents(tree.src() + QStringLiteral("/b.txt")), QByteArray("b"));
        QCOMPARE(contents(snapshot), before);
        QVERIFY2(readLog(tree).contains(QStringLiteral("so this run deletes no file")), qPrintable(readLog(tree)));

        QCOMPARE(runAgain(ui), rtOK);
        QCOMPARE(cDelete, 1);
        QVERIFY(!QFile::exists(tree.src() + QStringLiteral("/b.txt")));
        QCOMPARE(cSkip, 1);
        QCOMPARE(contents(tree.src() + QStringLiteral("/doc.txt")), QByteArray("A1"));
        QCOMPARE(contents(tree.dest() + QStringLiteral("/doc.txt")), QByteArray("B1"));
    }

    // After a run stopped once it deleted a file, the snapshot it cut lists no file and keeps no
    // state for the pairs that run found equal. p.txt, agreed before, is then written on both
    // sides with the same bytes, 4.5 s apart. Expected: no conflict, as after a run that was not
    // stopped; a later deletion of p.txt on one side goes across.
    void sameBytesAfterAStoppedRunAreNoConflict()
    {
        SyncTree tree;
        ScriptedUi ui;
        for (const char* name : {"/a.txt", "/p.txt", "/x.txt"})
            SyncTree::makeFile(tree.src() + QLatin1String(name), Old, "v0");
        synchroniseWithSnapshot(tree);
        QVERIFY(QFile::remove(tree.dest() + QStringLiteral("/x.txt")));
        Faults::runBeforeNth(Faults::Op::Remove, 1, [] { fStop = true; });
        QCOMPARE(runAgain(ui), rtCancel);
        Faults::clear();
        QVERIFY(!QFile::exists(tree.src() + QStringLiteral("/x.txt")));

        SyncTree::makeFile(tree.src() + QStringLiteral("/p.txt"), Changed, "same v1");
        SyncTree::makeFile(tree.dest() + QStringLiteral("/p.txt"), Changed.addMSecs(4500), "same v1");
        QCOMPARE(runAgain(ui), rtOK);
        QVERIFY2(cSkip == 0, qPrintable(readLog(tree)));
        QVERIFY(QFile::remove(tree.dest() + QStringLiteral("/p.txt")));
        QCOMPARE(runAgain(ui), rtOK);
        QCOMPARE(cSkip, 0);
        QVERIFY(!QFile::exists(tree.src() + QStringLiteral("/p.txt")));
    }

    // Before the first file is deleted the snapshot lists no file any more, and keeps its record
    // of kept conflicts, with those this run keeps: a run that ends at any point after (stopped,
    // or killed, when what the file holds at that moment is what the next run reads) leaves no
    // list that would have the next run delete the file again once it comes back, and the next
    // run still keeps each conflict apart instead of copying one version over the other.
    void snapshotListsNoFileBeforeTheFirstDeletion_data()
    {
        QTest::addColumn<bool>("stopped");
        QTest::newRow("killed after the deletion") << false;
        QTest::newRow("stopped after the deletion") << true;
    }
    void snapshotListsNoFileBeforeTheFirstDeletion()
    {
        QFETCH(bool, stopped);
        SyncTree tree;
        ScriptedUi ui;
        keepConflictBesideTwoFiles(tree, ui);
        if (QTest::currentTestFailed())
            return;
        SyncTree::makeFile(tree.src() + QStringLiteral("/new.txt"), Changed.addDays(2), "new");

        QVERIFY(QFile::remove(tree.dest() + QStringLiteral("/b.txt")));
        const QString deleted = tree.src() + QStringLiteral("/b.txt");
        const QString snapshot = tree.path() + QStringLiteral("/Job.dvp.lst");
        // The snapshot as it is when the file goes: what a run killed then leaves.
        QByteArray whileDeleting = "<not asked>";
        Faults::runBeforeNth(
            Faults::Op::Remove, 1,
            [&] {
                if (QFile::exists(deleted) && whileDeleting == "<not asked>") {
                    whileDeleting = contents(snapshot);
                    fStop = fStop || stopped;
                }
            },
            true);
        const cResultType result = runAgain(ui);
        Faults::clear();
        QCOMPARE(result, stopped ? rtCancel : rtOK);
        QCOMPARE(cDelete, 1);
        QVERIFY(!QFile::exists(deleted));
        // The conflict keeps the state its two sides were kept apart at (the mark 4).
        const QByteArray conflictSides =
            "2 " + stamp(Changed) + " 2 " + stamp(Changed.addSecs(60)) + " ~4" +
            SyncTree::changeTags(tree.src() + QStringLiteral("/doc.txt"), tree.dest() + QStringLiteral("/doc.txt"));
        QCOMPARE(whileDeleting, QByteArray("\xEF\xBB\xBF"
                                           "0\r\nLeft different\r\n1\r\n\\\r\n\\\r\n1\r\ndoc.txt\r\n"
                                           "Agreed states\r\n0\r\n1\r\n\\\r\n\\\r\n2\r\n"
                                           "1 " +
                                           OldStamp + "\r\nb.txt\r\n" + conflictSides + "\r\ndoc.txt\r\n"));
        if (stopped) {
            QCOMPARE(contents(snapshot), whileDeleting);
            QVERIFY(!QFile::exists(tree.dest() + QStringLiteral("/new.txt")));
        } else {
            // The run that ends writes the new one; the one a kill would have left is put back,
            // with the trees as the kill would have left them.
            QVERIFY(contents(snapshot).contains("c.txt"));
            QVERIFY(QFile::remove(tree.dest() + QStringLiteral("/new.txt")));
            QVERIFY(QFile::remove(snapshot));
            QFile back(snapshot);
            QVERIFY(back.open(QIODevice::WriteOnly));
            back.write(whileDeleting);
        }

        // The next run keeps the conflict, copies the new file and deletes nothing.
        fStop = false;
        QCOMPARE(runAgain(ui), rtOK);
        QCOMPARE(cSkip, 1);
        QCOMPARE(cBackward, 0);
        QCOMPARE(cForward, 1);
        QCOMPARE(cDelete, 0);
        QCOMPARE(contents(tree.src() + QStringLiteral("/doc.txt")), QByteArray("A1"));
        QCOMPARE(contents(tree.dest() + QStringLiteral("/doc.txt")), QByteArray("B1"));
        QCOMPARE(contents(tree.dest() + QStringLiteral("/new.txt")), QByteArray("new"));
    }

    // A destination that names an environment variable which is not set would shrink to a folder
    // above the one meant, and a mirror would delete everything else there. The run stops before
    // the scan instead; with the variable set it runs into the folder meant.
    void destinationWithVariableWithoutValue_data()
    {
        QTest::addColumn<QString>("directory");
        QTest::newRow("the whole destination") << "%DORVAN_TEST_BACKUPS%\\";
        QTest::newRow("its last folder") << "\\Backups\\%DORVAN_TEST_BACKUPS%";
    }
    void destinationWithVariableWithoutValue()
    {
        QFETCH(QString, directory);
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/a.txt"), Old, "a");
        SyncTree::makeFile(tree.dest() + QStringLiteral("/Backups/other/o.txt"), Old, "other backup");
        setUpProfile(tree);
        Parameters.OrphanModeD2 = omDelete;
        Parameters.DestDirectory = directory;
        Parameters.Problem3Message = false;
        qunsetenv("DORVAN_TEST_BACKUPS");
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), rtError);
        QCOMPARE(cDelete, 0);
        QCOMPARE(cForward, 0);
        QCOMPARE(contents(tree.dest() + QStringLiteral("/Backups/other/o.txt")), QByteArray("other backup"));
        QVERIFY2(readLog(tree).contains(QStringLiteral("ERROR: \"%1\" is not a valid directory name").arg(directory)),
                 qPrintable(readLog(tree)));

        qputenv("DORVAN_TEST_BACKUPS", directory.startsWith(u'%') ? "\\Backups\\mine" : "mine\\");
        const cResultType result = runAgain(ui);
        qunsetenv("DORVAN_TEST_BACKUPS");
        QCOMPARE(result, rtOK);
        QCOMPARE(cDelete, 0);
        QCOMPARE(contents(tree.dest() + QStringLiteral("/Backups/mine/a.txt")), QByteArray("a"));
        QCOMPARE(contents(tree.dest() + QStringLiteral("/Backups/other/o.txt")), QByteArray("other backup"));
    }

    // A search folder that names an environment variable which is not set is another folder:
    // here the whole source drive, mirrored over the backup of the one folder meant. The run
    // stops before the scan.
    void searchFolderWithVariableWithoutValue()
    {
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/Work/a.txt"), Old, "a");
        SyncTree::makeFile(tree.src() + QStringLiteral("/Other/x.txt"), Old, "x");
        SyncTree::makeFile(tree.dest() + QStringLiteral("/a.txt"), Old, "a");
        setUpProfile(tree);
        Parameters.OrphanModeD2 = omDelete;
        Parameters.ShortenPaths = 1;
        Parameters.Problem3Message = false;
        const QString entry = QStringLiteral("%DORVAN_TEST_WORK%\\*");
        Parameters.SearchDirectories.clear();
        Parameters.SearchDirectories.add(entry);
        qunsetenv("DORVAN_TEST_WORK");
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), rtError);
        QCOMPARE(cDelete + cForward, 0);
        QCOMPARE(contents(tree.dest() + QStringLiteral("/a.txt")), QByteArray("a"));
        QVERIFY2(readLog(tree).contains(QStringLiteral("ERROR: \"%1\" is not a valid directory name").arg(entry)),
                 qPrintable(readLog(tree)));

        qputenv("DORVAN_TEST_WORK", "\\Work");
        const cResultType result = runAgain(ui);
        qunsetenv("DORVAN_TEST_WORK");
        QCOMPARE(result, rtOK);
        QCOMPARE(cDelete + cForward, 0);
        QVERIFY(!QFile::exists(tree.dest() + QStringLiteral("/Other")));
    }

    // A file whose time cannot be used is left out and reported; an unattended run still copies
    // every other file of the same name.
    void invalidStampLeavesOutThatFileOnly()
    {
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/a/index.html"), QDateTime(QDate(1960, 1, 1), QTime(0, 0)),
                           "old");
        SyncTree::makeFile(tree.src() + QStringLiteral("/b/index.html"), Old, "good");
        setUpProfile(tree);
        Parameters.Problem3Message = false;
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), rtError);
        QCOMPARE(cError, 1);
        QCOMPARE(cForward, 1);
        QCOMPARE(contents(tree.dest() + QStringLiteral("/b/index.html")), QByteArray("good"));
        QVERIFY(!QFile::exists(tree.dest() + QStringLiteral("/a/index.html")));
        QVERIFY(Parameters.ExcludeFiles.texts().isEmpty());
        QVERIFY(readLog(tree).contains(QStringLiteral("has an invalid date-time stamp")));
    }

    // A file is written to while the preview is open, after the scan chose to delete it (its
    // namesake was deleted on the other side): it is not deleted, and that is an error of the
    // run. The file that stayed as listed is deleted.
    void fileChangedSinceTheScanIsNotDeleted()
    {
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/edited.txt"), Old, "edited");
        SyncTree::makeFile(tree.src() + QStringLiteral("/left.txt"), Old, "left");
        SyncTree::makeFile(tree.src() + QStringLiteral("/stays.txt"), Old, "stays"); // the destination is not emptied
        setUpProfile(tree);
        Parameters.TouchSrc = Parameters.TouchDest = true;
        Parameters.Recycle = false;
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        setLastRun(LastRunTime);

        QVERIFY(QFile::remove(tree.dest() + QStringLiteral("/edited.txt")));
        QVERIFY(QFile::remove(tree.dest() + QStringLiteral("/left.txt")));
        Parameters.ShowPreview = true;
        ui.clear();
        ui.answerPreview(true, [&tree] {
            SyncTree::makeFile(tree.src() + QStringLiteral("/edited.txt"), Old.addSecs(30), "edited again");
        });
        QCOMPARE(CallUpdate(255, ctManually, false), rtError);
        QCOMPARE(cDelete, 1);
        QCOMPARE(cError, 1);
        QVERIFY(!QFile::exists(tree.src() + QStringLiteral("/left.txt")));
        QCOMPARE(contents(tree.src() + QStringLiteral("/edited.txt")), QByteArray("edited again"));
        QVERIFY2(readLog(tree).contains(QStringLiteral("The file changed since it was listed, so it was not deleted.")),
                 qPrintable(readLog(tree)));
    }

    // The destination's copy is written to while the preview is open, after the scan chose to
    // replace it by the newer source: it is not replaced, and that is an error of the run. A copy
    // made ahead of the loop (the small file) is checked the same way as one made in its turn.
    void targetChangedSinceTheScanIsNotReplaced_data()
    {
        QTest::addColumn<bool>("ahead");
        QTest::newRow("copied in the loop's turn") << false;
        QTest::newRow("copied ahead") << true;
    }
    void targetChangedSinceTheScanIsNotReplaced()
    {
        QFETCH(bool, ahead);
        CopyAhead::setEnabled(ahead);
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/z.txt"), Changed, "source, newer");
        SyncTree::makeFile(tree.dest() + QStringLiteral("/z.txt"), Old, "destination");
        SyncTree::makeFile(tree.src() + QStringLiteral("/a.txt"), Changed, "other, newer");
        SyncTree::makeFile(tree.dest() + QStringLiteral("/a.txt"), Old, "other");
        setUpProfile(tree);
        Parameters.ShowPreview = true;
        ScriptedUi ui;
        ui.answerPreview(true, [&tree] {
            SyncTree::makeFile(tree.dest() + QStringLiteral("/z.txt"), Old.addSecs(30), "destination, edited");
        });
        const cResultType result = CallUpdate(255, ctManually, false);
        CopyAhead::setEnabled(true);
        QCOMPARE(result, rtError);
        QCOMPARE(cError, 1);
        QCOMPARE(cForward, 1);
        QCOMPARE(contents(tree.dest() + QStringLiteral("/z.txt")), QByteArray("destination, edited"));
        QCOMPARE(contents(tree.dest() + QStringLiteral("/a.txt")), QByteArray("other, newer"));
        QVERIFY2(
            readLog(tree).contains(QStringLiteral("The target changed since it was listed, so it was not replaced")),
            qPrintable(readLog(tree)));
    }

    // Many small files copied ahead on one core: one worker, and the run's own thread makes the
    // copies not begun while it waits for the one in hand. The tree and the log are those of a
    // run that copies every file in its turn.
    void copiesAheadOnOneCoreAreThoseOfTheLoop()
    {
        cpu_set_t saved;
        QCOMPARE(::sched_getaffinity(0, sizeof saved, &saved), 0);
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &saved)) {
                CPU_SET(cpu, &one);
                break;
            }
        }
        QCOMPARE(::sched_setaffinity(0, sizeof one, &one), 0);
        const auto restore = qScopeGuard([&saved] {
            (void)::sched_setaffinity(0, sizeof saved, &saved);
            CopyAhead::setEnabled(true);
        });
        QCOMPARE(CopyAhead::defaultWorkers(), 1);

        QStringList logs;
        for (const bool ahead : {false, true}) {
            CopyAhead::setEnabled(ahead);
            SyncTree tree;
            for (int i = 0; i < 300; ++i) {
                const QString name = QStringLiteral("/f%1/file %2.txt").arg(i % 3).arg(i, 3, 10, QLatin1Char('0'));
                SyncTree::makeFile(tree.src() + name, Old.addSecs(i), QByteArray::number(i).repeated(i + 1));
            }
            setUpProfile(tree);
            ScriptedUi ui;
            QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
            QCOMPARE(cForward, 300);
            for (int i = 0; i < 300; ++i) {
                const QString name = QStringLiteral("/f%1/file %2.txt").arg(i % 3).arg(i, 3, 10, QLatin1Char('0'));
                QCOMPARE(contents(tree.dest() + name), QByteArray::number(i).repeated(i + 1));
                QCOMPARE(modified(tree.dest() + name), Old.addSecs(i));
            }
            QStringList copied;
            for (const QString& line : readLog(tree).split(QStringLiteral("\r\n"))) {
                if (line.contains(QStringLiteral("copied")) || line.contains(QStringLiteral("to:")) ||
                    line.contains(QStringLiteral("created")))
                    copied << line;
            }
            QCOMPARE(copied.size(), 3 + 2 * 300);
            logs << copied.join(u'\n');
            for (const QString& folder : {QStringLiteral("/f0"), QStringLiteral("/f1"), QStringLiteral("/f2")})
                QCOMPARE(QDir(tree.dest() + folder).entryList(QDir::Files).size(), 100);
        }
        QCOMPARE(logs[1], logs[0]);
    }

    // A synchronisation of two search folders; one of them is gone on one side (a share not
    // mounted, a folder gone with its disk) while the other is there. The snapshot cannot tell
    // that from deletions: nothing of the folder is deleted on the other side, it is copied back.
    void searchFolderMissingOnOneSide_data()
    {
        QTest::addColumn<bool>("missingInSource");
        QTest::newRow("missing in the source") << true;
        QTest::newRow("missing in the destination") << false;
    }
    void searchFolderMissingOnOneSide()
    {
        QFETCH(bool, missingInSource);
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/a/a.txt"), Old, "a");
        SyncTree::makeFile(tree.src() + QStringLiteral("/b/b.txt"), Old, "b");
        setUpProfile(tree);
        Parameters.TouchSrc = Parameters.TouchDest = true;
        Parameters.Recycle = false;
        Parameters.ShortenPaths = 0;
        Parameters.SearchDirectories.clear();
        Parameters.SearchDirectories.add(QStringLiteral("\\a\\*"));
        Parameters.SearchDirectories.add(QStringLiteral("\\b\\*"));
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        QCOMPARE(contents(tree.dest() + QStringLiteral("/b/b.txt")), QByteArray("b"));
        setLastRun(LastRunTime);

        const QString gone = (missingInSource ? tree.src() : tree.dest()) + QStringLiteral("/b");
        const QString kept = (missingInSource ? tree.dest() : tree.src()) + QStringLiteral("/b/b.txt");
        QVERIFY(QDir(gone).removeRecursively());
        // A file deleted in the folder that is there is still deleted on the other side.
        QVERIFY(QFile::remove((missingInSource ? tree.dest() : tree.src()) + QStringLiteral("/a/a.txt")));
        QCOMPARE(runAgain(ui), rtOK);
        QCOMPARE(cDelete, 1);
        QCOMPARE(contents(kept), QByteArray("b"));
        QCOMPARE(contents(gone + QStringLiteral("/b.txt")), QByteArray("b"));
    }

    void restore()
    {
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/a.txt"), Old, "old");
        SyncTree::makeFile(tree.dest() + QStringLiteral("/a.txt"), Changed, "saved");
        SyncTree::makeFile(tree.dest() + QStringLiteral("/lost/b.txt"), Old, "lost");
        setUpProfile(tree);
        Parameters.TouchSrc = true;
        Parameters.TouchDest = false;
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        QCOMPARE(cBackward, 2);
        QCOMPARE(contents(tree.src() + QStringLiteral("/a.txt")), QByteArray("saved"));
        QCOMPARE(modified(tree.src() + QStringLiteral("/a.txt")), Changed);
        QCOMPARE(contents(tree.src() + QStringLiteral("/lost/b.txt")), QByteArray("lost"));
        QCOMPARE(readLog(tree).count(QStringLiteral("File copied backward:")), 2);
    }

    void compressedEncryptedVerified_data()
    {
        QTest::addColumn<bool>("zlib");
        QTest::addColumn<bool>("aes");
        QTest::newRow("compressed") << true << false;
        QTest::newRow("encrypted") << false << true;
        QTest::newRow("compressed and encrypted") << true << true;
    }
    void compressedEncryptedVerified()
    {
        QFETCH(bool, zlib);
        QFETCH(bool, aes);
        SyncTree tree;
        const QByteArray plain = QByteArray("some text that compresses well ").repeated(200);
        SyncTree::makeFile(tree.src() + QStringLiteral("/doc.txt"), Old, plain);
        setUpProfile(tree);
        Parameters.DirZlib = zlib;
        Parameters.DirAes = aes;
        Parameters.DirAesStorage = 0;
        Parameters.DirAesKey = Key32;
        Parameters.DirAesHash = KeyCheckValue(Key32);
        Parameters.Verify = true;
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        QCOMPARE(cForward, 1);
        QCOMPARE(cVerify, 1);
        QCOMPARE(cError, 0);
        const QByteArray stored = contents(tree.dest() + QStringLiteral("/doc.txt"));
        QVERIFY(stored != plain);
        if (zlib) {
            QVERIFY(stored.startsWith("ZL"));
            QVERIFY(stored.size() < plain.size());
        } else {
            QCOMPARE(stored.size(), plain.size());
        }
        // The key of the run is wiped at its end.
        QVERIFY(Parameters.TAK.isEmpty());
        const QString log = readLog(tree);
        QVERIFY(log.contains(QStringLiteral("File copied forward:")));
        QVERIFY(!log.contains(QStringLiteral("ERROR")));

        // Unchanged: the next run finds nothing to do, though the stored copy differs in bytes.
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        QCOMPARE(cForward, 0);
    }

    // A key that does not match the profile's check value, however it was obtained, is the
    // wrong-key error: nothing is restored from the encrypted backup, and the key dialog asks
    // again where the user can answer (not for a binary key file, which cannot be typed).
    void wrongKeyCopiesNothing_data()
    {
        QTest::addColumn<int>("storage"); // 0 stored, 1 text key file, 2 binary key file
        QTest::addColumn<bool>("synchronise");
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<QStringList>("typed"); // the keys typed in turn; then Cancel
        QTest::addColumn<bool>("restored");
        QTest::addColumn<int>("errors");
        const QStringList none;
        QTest::newRow("stored key, restore") << 0 << false << false << none << false << 1;
        QTest::newRow("text key file, backward synchronisation") << 1 << true << false << none << false << 1;
        QTest::newRow("binary key file, not asked") << 2 << false << true << QStringList{Key32} << false << 1;
        QTest::newRow("stored key, dialog cancelled") << 0 << false << true << none << false << 1;
        QTest::newRow("typed key wrong too") << 0 << false << true << QStringList{Key32.toUpper()} << false << 2;
        QTest::newRow("stored key, right key typed") << 0 << false << true << QStringList{Key32} << true << 1;
        QTest::newRow("text key file, right key typed") << 1 << true << true << QStringList{Key32} << true << 1;
    }
    void wrongKeyCopiesNothing()
    {
        QFETCH(int, storage);
        QFETCH(bool, synchronise);
        QFETCH(bool, dialog);
        QFETCH(QStringList, typed);
        QFETCH(bool, restored);
        QFETCH(int, errors);
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/doc.txt"), Old, "saved");
        SyncTree::makeFile(tree.src() + QStringLiteral("/lost.txt"), Old, "lost");
        setUpProfile(tree);
        cParameters& p = Parameters;
        p.DirAes = true;
        p.DirAesStorage = 0;
        p.DirAesKey = Key32;
        p.DirAesHash = KeyCheckValue(Key32);
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        QCOMPARE(cForward, 2);

        // The source is older than its backup, or gone: a restore would copy both back.
        SyncTree::makeFile(tree.src() + QStringLiteral("/doc.txt"), Old.addDays(-1), "mine");
        QVERIFY(QFile::remove(tree.src() + QStringLiteral("/lost.txt")));
        const QString wrong(32, u'w');
        const QString keyFile = tree.path() + QStringLiteral("/key.txt");
        TestEnvironment::writeFile(keyFile, wrong.toLatin1());
        p.DirAesStorage = storage == 0 ? 0 : 1;
        p.DirAesKey = wrong;
        p.DirAesBinary = storage == 2;
        p.DirAesFileName = TestEnvironment::win(keyFile);
        p.TouchSrc = true;
        p.TouchDest = synchronise;
        std::unique_ptr<ScriptedKeyPrompt> prompt;
        if (dialog)
            prompt = std::make_unique<ScriptedKeyPrompt>(typed);
        ui.clear();
        IsUpdating = true;
        QCOMPARE(CallUpdate(255, ctManually, false), rtError);
        IsUpdating = false;

        QCOMPARE(cError, errors);
        QCOMPARE(readLog(tree).count(QStringLiteral("does not match the key check value")), errors);
        const bool asked = dialog && storage != 2;
        // The wrong key is not offered again; each showing starts empty.
        if (prompt)
            QCOMPARE(prompt->asked, QStringList(asked ? std::max<qsizetype>(1, errors) : 0, QString()));
        // Where no dialog asks, a box says why the run stopped.
        QCOMPARE(ui.requests().size(), asked ? 0 : 1);
        if (!asked)
            QCOMPARE(ui.requests().first().key, QStringLiteral("DIRWRONGKEY"));
        QCOMPARE(cBackward, restored ? 2 : 0);
        QCOMPARE(contents(tree.src() + QStringLiteral("/doc.txt")),
                 restored ? QByteArray("saved") : QByteArray("mine"));
        QCOMPARE(contents(tree.src() + QStringLiteral("/lost.txt")),
                 restored ? QByteArray("lost") : QByteArray("<missing>"));
    }

    // One-sided files deleted by the orphan settings (a mirrored backup, a restore that removes
    // what the backup lacks, a synchronisation deleting one-sided files): when the other side's
    // search folder does not exist at all (a renamed or unmounted source, a destination folder
    // of another day), nothing is deleted, and that is an error of the run. An empty folder
    // that exists still lets them go.
    void orphansKeptWhenOtherSearchFolderMissing_data()
    {
        QTest::addColumn<int>("mode"); // 0 backup, 1 restore, 2 synchronisation
        QTest::addColumn<bool>("missing");
        QTest::newRow("backup, source folder missing") << 0 << true;
        QTest::newRow("backup, source folder empty") << 0 << false;
        QTest::newRow("restore, destination folder missing") << 1 << true;
        QTest::newRow("restore, destination folder empty") << 1 << false;
        QTest::newRow("synchronisation, destination folder missing") << 2 << true;
        QTest::newRow("enforced backward, source folder missing") << 3 << true;
        QTest::newRow("enforced backward, source folder empty") << 3 << false;
    }
    void orphansKeptWhenOtherSearchFolderMissing()
    {
        QFETCH(int, mode);
        QFETCH(bool, missing);
        SyncTree tree;
        const bool keptInDest = mode == 0 || mode == 3; // the side holding the one-sided file
        const QString other = keptInDest ? tree.src() + QStringLiteral("/data") : tree.dest() + QStringLiteral("/bak");
        const QString kept =
            keptInDest ? tree.dest() + QStringLiteral("/bak/k.txt") : tree.src() + QStringLiteral("/data/k.txt");
        SyncTree::makeFile(kept, Old, "keep");
        if (!missing)
            QVERIFY(QDir().mkpath(other));
        setUpProfile(tree);
        cParameters& p = Parameters;
        p.SearchDirectories.clear();
        p.SearchDirectories.add(QStringLiteral("\\data\\*"));
        p.DestDirectory = QStringLiteral("\\bak\\");
        p.ShortenPaths = 1;
        p.TouchSrc = mode == 1 || mode == 2;
        p.TouchDest = mode != 1;
        p.OrphanModeD2 = p.OrphanModeS2 = p.OrphanModeB = omDelete;
        if (mode == 3) {
            p.OrphanModeD2 = omSkip;
            p.EnforceFiles.add(QStringLiteral("*.txt"));
            p.EnforceBackward = true;
        }
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), missing ? rtError : rtOK);
        QCOMPARE(cDelete, missing ? 0 : 1);
        QCOMPARE(cError, missing ? 1 : 0);
        QCOMPARE(contents(kept), missing ? QByteArray("keep") : QByteArray("<missing>"));
        QCOMPARE(readLog(tree).contains(QStringLiteral("are not deleted")), missing);
    }

    // A search folder missing on the side the run reads from (a mistyped or renamed source
    // folder) is an error of the run, named in the log, while the other search folders are
    // still run. A folder missing only on the side the run writes is made by the run.
    void searchFolderMissingOnReadSide_data()
    {
        QTest::addColumn<int>("mode"); // 0 backup, 1 restore, 2 synchronisation
        QTest::addColumn<bool>("inSource");
        QTest::addColumn<bool>("inDest");
        QTest::addColumn<QString>("named"); // the folder the log names; empty: no error
        QTest::newRow("backup, missing in both") << 0 << false << false << QStringLiteral("S:\\nope\\");
        QTest::newRow("backup, missing in the source") << 0 << false << true << QStringLiteral("S:\\nope\\");
        QTest::newRow("backup, missing in the destination") << 0 << true << false << QString();
        QTest::newRow("restore, missing in the destination") << 1 << true << false << QStringLiteral("D:\\nope\\");
        QTest::newRow("restore, missing in the source") << 1 << false << true << QString();
        QTest::newRow("synchronisation, missing in both") << 2 << false << false << QStringLiteral("S:\\nope\\");
        QTest::newRow("synchronisation, missing in the source") << 2 << false << true << QString();
    }
    void searchFolderMissingOnReadSide()
    {
        QFETCH(int, mode);
        QFETCH(bool, inSource);
        QFETCH(bool, inDest);
        QFETCH(QString, named);
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/here/a.txt"), Old, "a");
        SyncTree::makeFile(tree.dest() + QStringLiteral("/here/a.txt"), Old, "a");
        if (inSource)
            SyncTree::makeFile(tree.src() + QStringLiteral("/nope/n.txt"), Old, "n");
        if (inDest)
            SyncTree::makeFile(tree.dest() + QStringLiteral("/nope/n.txt"), Old, "n");
        setUpProfile(tree);
        cParameters& p = Parameters;
        p.TouchSrc = mode != 0;
        p.TouchDest = mode != 1;
        p.ShortenPaths = 0;
        p.SearchDirectories.clear();
        p.SearchDirectories.add(QStringLiteral("\\here\\*"));
        p.SearchDirectories.add(QStringLiteral("\\nope\\"));
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), named.isEmpty() ? rtOK : rtError);
        QCOMPARE(cError, named.isEmpty() ? 0 : 1);
        const QString log = readLog(tree);
        const QString line = QStringLiteral("ERROR: The search folder \"%1\" does not exist").arg(named);
        QVERIFY2(named.isEmpty() ? !log.contains(QStringLiteral("ERROR")) : log.contains(line), qPrintable(log));
        // A folder missing only on the side the run writes is made there.
        if (named.isEmpty())
            QCOMPARE(contents((inSource ? tree.dest() : tree.src()) + QStringLiteral("/nope/n.txt")), QByteArray("n"));
    }

    // The size filter takes a compressed copy by the size of its contents: a file that
    // compresses below the least size is still brought up to date when it changes.
    void sizeFilterWithCompressedCopies()
    {
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/a.txt"), Old, QByteArray(4000, 'a'));
        setUpProfile(tree);
        cParameters& p = Parameters;
        p.DirZlib = true;
        p.SizeMode = true;
        p.Size1Value = 1; // 1 KB
        p.Size1Unit = 1;
        p.Size2Value = 1; // 1 MB
        p.Size2Unit = 2;
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        QCOMPARE(cForward, 1);
        QVERIFY(QFileInfo(tree.dest() + QStringLiteral("/a.txt")).size() < 1024);

        SyncTree::makeFile(tree.src() + QStringLiteral("/a.txt"), Changed, QByteArray(5000, 'b'));
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        QCOMPARE(cForward, 1);
        QCOMPARE(modified(tree.dest() + QStringLiteral("/a.txt")), Changed);
    }

    // A restore from generations gets the latest one back, and leaves the generations as
    // they are.
    void restoreFromGenerations()
    {
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/a.txt"), Old, "first");
        setUpProfile(tree);
        Parameters.VariationMode = vmGenerations;
        Parameters.DestDirectory = QStringLiteral("\\gen\\");
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        SyncTree::makeFile(tree.src() + QStringLiteral("/a.txt"), Changed, "second");
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        QVERIFY(QFile::remove(tree.src() + QStringLiteral("/a.txt")));

        Parameters.TouchSrc = true;
        Parameters.TouchDest = false;
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        QCOMPARE(cBackward, 1);
        QCOMPARE(contents(tree.src() + QStringLiteral("/a.txt")), QByteArray("second"));
        QCOMPARE(contents(tree.dest() + QStringLiteral("/gen/Grandson/a.txt")), QByteArray("second"));
        QCOMPARE(contents(tree.dest() + QStringLiteral("/gen/Son/a.txt")), QByteArray("first"));
    }

    // An unattended run that cannot get the key (asked for every time, or a key file that is
    // not there) copies nothing and has failed: an error, not a cancellation.
    void noKeyUnattendedIsAnError_data()
    {
        QTest::addColumn<int>("storage");
        QTest::newRow("asked every time") << 2;
        QTest::newRow("missing key file") << 1;
    }
    void noKeyUnattendedIsAnError()
    {
        QFETCH(int, storage);
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/a.txt"), Old, "a");
        setUpProfile(tree);
        cParameters& p = Parameters;
        p.DirAes = true;
        p.DirAesStorage = storage;
        p.DirAesFileName = TestEnvironment::win(tree.path() + QStringLiteral("/absent.key"));
        p.DirAesHash = KeyCheckValue(Key32);
        p.Problem3Message = false;
        ScriptedUi ui;
        IsUpdating = true;
        QCOMPARE(CallUpdate(255, ctManually, false), rtError);
        IsUpdating = false;
        QCOMPARE(cError, 1);
        QCOMPARE(cForward, 0);
        QVERIFY(!QFile::exists(tree.dest() + QStringLiteral("/a.txt")));
    }

    void destinationByWeekday()
    {
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/a.txt"), Old, "a");
        setUpProfile(tree);
        Parameters.VariationMode = vmDayOfWeek;
        Parameters.DestDirectory = QStringLiteral("\\weekly\\");
        const QDate day(2024, 5, 8);
        VariableSources::setClock([day] { return QDateTime(day, QTime(12, 0)); });
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        const QString folder = VariationName(vmDayOfWeek, day);
        QVERIFY(!folder.isEmpty());
        QCOMPARE(Parameters.ActualDestDirectory, QStringLiteral("\\weekly\\%1\\").arg(folder));
        QCOMPARE(contents(tree.dest() + QStringLiteral("/weekly/%1/a.txt").arg(folder)), QByteArray("a"));
    }

    // A synchronisation into rotating generations: from the fourth run on, the new Grandson is
    // the Father of two runs ago, which lacks a file that the source gained since. The snapshot
    // lists that file for the Grandson of the last run; it is copied again, not deleted.
    void synchronisationIntoGenerations()
    {
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/a.txt"), Old, "a");
        setUpProfile(tree);
        Parameters.TouchSrc = Parameters.TouchDest = true;
        Parameters.VariationMode = vmGenerations;
        Parameters.DestDirectory = QStringLiteral("\\gen\\");
        ScriptedUi ui;
        for (int run = 1; run <= 5; ++run) {
            if (run == 3)
                SyncTree::makeFile(tree.src() + QStringLiteral("/c.txt"), Old, "c");
            QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
            setLastRun(LastRunTime);
            QCOMPARE(cDelete, 0);
            QCOMPARE(contents(tree.src() + QStringLiteral("/c.txt")),
                     run >= 3 ? QByteArray("c") : QByteArray("<missing>"));
        }
        QCOMPARE(contents(tree.dest() + QStringLiteral("/gen/Grandson/c.txt")), QByteArray("c"));
        QCOMPARE(contents(tree.src() + QStringLiteral("/a.txt")), QByteArray("a"));
    }

    // Every stamp of one side moved exactly an hour with the same bytes (a FAT disk kept in local
    // time across the change of summer time), the profile allowing an hour: expected, the run
    // reads each file once (not once in the scan and again in the snapshot's rescan), copies
    // nothing and renews the states, so that the run after it reads nothing.
    void treeAnHourAwayIsReadOnce_data()
    {
        QTest::addColumn<bool>("srcMoved");
        QTest::newRow("the source's stamps moved") << true;
        QTest::newRow("the destination's stamps moved") << false;
    }
    void treeAnHourAwayIsReadOnce()
    {
        QFETCH(bool, srcMoved);
        SyncTree tree;
        const QStringList names = {QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")};
        for (const QString& name : names)
            SyncTree::makeFile(tree.src() + QLatin1Char('/') + name, Old, name.toUtf8());
        ScriptedUi ui;
        synchroniseWithSnapshot(tree);
        Parameters.IgnoreDST = 1;
        for (const QString& name : names) {
            QFile f((srcMoved ? tree.src() : tree.dest()) + QLatin1Char('/') + name);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(Old.addSecs(3600), QFileDevice::FileModificationTime));
        }
        FileReads reads({{QStringLiteral("A"), tree.src()}, {QStringLiteral("B"), tree.dest()}});
        if (!reads.isValid())
            QSKIP("The kernel gives no notices of file access here (inotify)");

        QCOMPARE(runAgain(ui), rtOK);
        QCOMPARE(cForward + cBackward + cSkip + cError, 0);
        QStringList once;
        for (const QString& name : names)
            once << QStringLiteral("A/%1 1").arg(name) << QStringLiteral("B/%1 1").arg(name);
        once.sort();
        QCOMPARE(reads.take(), once);

        QCOMPARE(runAgain(ui), rtOK);
        QCOMPARE(cForward + cBackward + cSkip + cError, 0);
        QCOMPARE(reads.take(), QStringList());
    }

    // The snapshot is written, but its folder cannot be flushed to the disk after the rename: its
    // name may not survive a crash of the system, which the run says and counts.
    void snapshotFolderNotFlushedIsAnError()
    {
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/f.txt"), Old, "f");
        ScriptedUi ui;
        synchroniseWithSnapshot(tree);
        SyncTree::makeFile(tree.src() + QStringLiteral("/g.txt"), Old, "g");
        ui.clear();
        // The snapshot's own flush, then its folder's.
        ui.atStep(QStringLiteral("Writing snapshot"), [] { Faults::failNth(Faults::Op::Flush, 2, EIO); });
        const cResultType result = CallUpdate(255, ctManually, false);
        Faults::clear();
        QCOMPARE(result, rtError);
        QCOMPARE(cError, 1);
        QVERIFY2(readLog(tree).contains(QStringLiteral("was written, but its folder could not be flushed to the disk")),
                 qPrintable(readLog(tree)));
    }

    // A read that fails while the run compares two sides' bytes (EIO): expected, an error line
    // naming the file ("ERROR reading for comparison:") with the system's message, counted as an
    // error of the run; the pair is left as it is (nothing copied) and the next run compares it
    // again. Two look-alikes new on both sides of a folder the snapshot
    // lists, and a side exactly an hour off its state (the summer-time check).
    void failedReadWhileComparingIsAnError_data()
    {
        QTest::addColumn<bool>("hourAway");
        QTest::newRow("look-alikes new on both sides of a listed folder") << false;
        QTest::newRow("a side exactly an hour off its state") << true;
    }
    void failedReadWhileComparingIsAnError()
    {
        QFETCH(bool, hourAway);
        SyncTree tree;
        const QString srcFile = tree.src() + QStringLiteral("/f.txt");
        const QString destFile = tree.dest() + QStringLiteral("/f.txt");
        SyncTree::makeFile(tree.src() + QStringLiteral("/g.txt"), Old, "g");
        if (hourAway)
            SyncTree::makeFile(srcFile, Old, "same");
        ScriptedUi ui;
        synchroniseWithSnapshot(tree);
        Parameters.IgnoreDST = 1;
        const QDateTime srcTime = hourAway ? Old.addSecs(3600) : Old;
        SyncTree::makeFile(srcFile, srcTime, "same");
        if (!hourAway)
            SyncTree::makeFile(destFile, Old, "same");
        FileReads reads({{QStringLiteral("A"), tree.src()}, {QStringLiteral("B"), tree.dest()}});
        if (!reads.isValid())
            QSKIP("The kernel gives no notices of file access here (inotify)");

        ui.clear();
        ui.atStep(QStringLiteral("Searching"), [] { Faults::failNth(Faults::Op::Read, 1, EIO); });
        const cResultType result = CallUpdate(255, ctManually, false);
        Faults::clear();
        QCOMPARE(result, rtError);
        QCOMPARE(cError, 1);
        QCOMPARE(cForward + cBackward, 0);
        QString log = readLog(tree);
        log = log.mid(log.lastIndexOf(QStringLiteral("--- BEGIN --- ")));
        const QStringList lines = log.split(QStringLiteral("\r\n"));
        const qsizetype at =
            lines.indexOf(QRegularExpression(QStringLiteral("  ERROR reading for comparison: +[SD]:\\\\f\\.txt *")));
        QVERIFY2(at >= 0 && at + 1 < lines.size(), qPrintable(log));
        QCOMPARE(lines.at(at + 1), QStringLiteral("  ! ") + GetErrorMessage(WinError::fromErrno(EIO)));
        QCOMPARE(contents(srcFile), QByteArray("same"));
        QCOMPARE(contents(destFile), QByteArray("same"));
        QCOMPARE(modified(srcFile), srcTime);
        QCOMPARE(modified(destFile), Old);

        // The next run compares the pair again, and finds the same bytes.
        (void)reads.take();
        QCOMPARE(runAgain(ui), rtOK);
        QCOMPARE(cForward + cBackward + cSkip + cError, 0);
        QCOMPARE(reads.take(), QStringList({QStringLiteral("A/f.txt 1"), QStringLiteral("B/f.txt 1")}));
    }

    // Files kept with stamps in 2 s steps (FAT's granularity, given to the run for every file
    // system): D:'s save is copied to S: by a run while its stamp lies within 2 s of that run,
    // then D: saves again with the same size and stamp. Expected: the second save is kept, copied
    // to S: or, where neither side's state was sure yet (S:'s copy bears the same stamp), kept as
    // a conflict beside S:'s version. A save stamped longer than the granule before the run is
    // caught too: a disk that keeps whole seconds may stamp by a clock of its own, so the sides of
    // a copy are read once more; after that, the runs read nothing.
    void saveWithinAFakeStampGranule_data()
    {
        QTest::addColumn<qint64>("beforeRunMs"); // the first save's stamp, before the run that copies it
        QTest::newRow("1.2 s before the run: within FAT's 2 s") << qint64(1200);
        QTest::newRow("3 s before the run: older than FAT's 2 s") << qint64(3000);
    }
    void saveWithinAFakeStampGranule()
    {
        QFETCH(qint64, beforeRunMs);
        ScriptedUi ui;
        CoarseTree coarse;
        const SyncTree& tree = coarse.tree;
        const QString& srcFile = coarse.srcFile;
        const QString& destFile = coarse.destFile;
        // In whole seconds, as FAT keeps stamps.
        const QDateTime stamp =
            QDateTime::fromSecsSinceEpoch((QDateTime::currentMSecsSinceEpoch() - beforeRunMs) / 1000);
        SyncTree::makeFile(destFile, stamp, "B's save1");
        QCOMPARE(runAgain(ui), rtOK);
        QCOMPARE(cBackward, 1);
        QCOMPARE(contents(srcFile), QByteArray("B's save1"));
        SyncTree::makeFile(destFile, stamp, "B's save2");
        FileReads reads({{QStringLiteral("A"), tree.src()}, {QStringLiteral("B"), tree.dest()}});
        if (!reads.isValid())
            QSKIP("The kernel gives no notices of file access here (inotify)");

        QCOMPARE(runAgain(ui), rtOK);
        if (beforeRunMs > 2000) {
            // The disk's own clock may be off this one's: the sides of a copy are read once more,
            // each alone against the fingerprint the copy took, and then no more. (The runs here
            // follow each other within FAT's granule, which keeps the marks a while longer: the
            // copy is taken for recorded longer ago.)
            QCOMPARE(contents(srcFile), QByteArray("B's save2"));
            recordedLongerAgo(tree);
            QCOMPARE(runAgain(ui), rtOK);
            QCOMPARE(cBackward + cForward, 0);
            reads.take();
            QCOMPARE(runAgain(ui), rtOK);
            QCOMPARE(reads.take(), QStringList());
            return;
        }
        QVERIFY2(contents(srcFile) == "B's save2" || (cSkip == 1 && contents(destFile) == "B's save2"),
                 qPrintable(readLog(tree)));
    }

    // A save a moment before a run, on a file system that keeps stamps below the second: its stamp
    // is sure once the kernel's clock has ticked, so the other side's later edit goes across as a
    // change, not as a conflict with a side that might have changed.
    void saveJustBeforeARunOnAFineFileSystem()
    {
        SyncTree tree;
        const QString srcFile = tree.src() + QStringLiteral("/f.txt");
        const QString destFile = tree.dest() + QStringLiteral("/f.txt");
        SyncTree::makeFile(srcFile, Old, "version 0");
        synchroniseWithSnapshot(tree);
        QDateTime justBefore = QDateTime::currentDateTime().addMSecs(-300);
        if (justBefore.time().msec() == 0)
            justBefore = justBefore.addMSecs(-1);
        SyncTree::makeFile(srcFile, justBefore, "A's save");
        if (QFileInfo(srcFile).lastModified().time().msec() == 0)
            QSKIP("This file system keeps whole seconds");
        ScriptedUi ui;
        QCOMPARE(runAgain(ui), rtOK);
        QCOMPARE(cForward, 1);
        SyncTree::makeFile(destFile, QDateTime::currentDateTime().addSecs(5), "B's edit");
        QCOMPARE(runAgain(ui), rtOK);
        QCOMPARE(cSkip, 0);
        QCOMPARE(cBackward, 1);
        QCOMPARE(contents(srcFile), QByteArray("B's edit"));
    }

    // A side not yet sure is judged by its own bytes: B's save is copied to A by a run within its
    // 2 s granule (a whole-second stamp, as FAT keeps it), then A deletes the file. Where B is as
    // the copy read it, the deletion goes across; where B saved again with the same size and
    // stamp, B's version is kept, never deleted.
    void oneSidedPairNotYetSure_data()
    {
        QTest::addColumn<bool>("savedAgain");
        QTest::newRow("B unchanged: the deletion goes across") << false;
        QTest::newRow("B saved again in its granule: kept") << true;
    }
    void oneSidedPairNotYetSure()
    {
        QFETCH(bool, savedAgain);
        ScriptedUi ui;
        CoarseTree coarse;
        const SyncTree& tree = coarse.tree;
        const QString& srcFile = coarse.srcFile;
        const QString& destFile = coarse.destFile;
        const QDateTime stamp = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
        SyncTree::makeFile(destFile, stamp, "B's save1");
        QVERIFY2(runAgain(ui) == rtOK, qPrintable(readLog(tree)));
        QCOMPARE(contents(srcFile), QByteArray("B's save1"));
        if (savedAgain)
            SyncTree::makeFile(destFile, stamp, "B's save2");
        QVERIFY(QFile::remove(srcFile));
        QCOMPARE(runAgain(ui), rtOK);
        if (savedAgain) {
            QCOMPARE(contents(destFile), QByteArray("B's save2"));
        } else {
            QCOMPARE(cSkip, 0);
            QVERIFY(!QFile::exists(destFile));
        }
    }

    // A run that ends after its first deletion leaves the snapshot it cut before that deletion,
    // which carries on the states of the pairs the run acts on: with their fingerprints, and with
    // the moment those were recorded at. The next run reads them whole and says no damage.
    void snapshotCutBeforeADeletionKeepsItsFingerprintsWhole()
    {
        ScriptedUi ui;
        CoarseTree coarse;
        const SyncTree& tree = coarse.tree;
        // In whole seconds, as FAT keeps stamps: the copy is fingerprinted.
        const QDateTime stamp = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
        SyncTree::makeFile(coarse.destFile, stamp, "B's save");
        QCOMPARE(runAgain(ui), rtOK);
        QVERIFY(contents(tree.path() + QStringLiteral("/Job.dvp.lst")).contains(" S"));
        SyncTree::makeFile(coarse.srcFile, QDateTime::currentDateTime(), "A's edit, longer");
        QVERIFY(QFile::remove(tree.dest() + QStringLiteral("/other.txt")));
        Faults::runBeforeNth(Faults::Op::Remove, 1, [] { fStop = true; });
        QCOMPARE(runAgain(ui), rtCancel);
        Faults::clear();
        QVERIFY(contents(tree.path() + QStringLiteral("/Job.dvp.lst")).contains(" S"));
        QCOMPARE(runAgain(ui), rtOK);
        QVERIFY2(!readLog(tree).contains(QStringLiteral("fingerprints in the snapshot")), qPrintable(readLog(tree)));
        QCOMPARE(contents(coarse.destFile), QByteArray("A's edit, longer"));
    }

    // A disk whose own clock is an hour ahead of this one (2 s stamps): B's save is copied to A,
    // a run right after finds B as the copy read it, and B then saves again with the same size
    // within the granule of its stamp. Expected: the next run still reads B and takes the save
    // across, as the granule of B's stamp may have been open at the run right after.
    void runRightAfterACopyOnADiskWithItsOwnClock()
    {
        ScriptedUi ui;
        CoarseTree coarse;
        const QString& srcFile = coarse.srcFile;
        const QString& destFile = coarse.destFile;
        const QDateTime bClock = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() + 3600);
        // The runs follow each other at once, however long each takes: the program's clock is
        // held still from the copy on.
        const quint64 held = FileTime::now();
        Faults::alterClock([held](quint64) { return held; });
        const auto realClock = qScopeGuard([] { Faults::clear(); });
        SyncTree::makeFile(destFile, bClock, "B's save1");
        QCOMPARE(runAgain(ui), rtOK);
        QCOMPARE(contents(srcFile), QByteArray("B's save1"));
        QCOMPARE(runAgain(ui), rtOK);
        SyncTree::makeFile(destFile, bClock, "B's save2");
        QCOMPARE(runAgain(ui), rtOK);
        QCOMPARE(contents(srcFile), QByteArray("B's save2"));
    }

    // A stamp ahead of the clock (a camera set wrong) on a disk that stamps by this machine's clock:
    // no save gets that stamp before the clock reaches its granule, so the runs after the copy
    // read neither side until then, and the snapshot keeps both marks and fingerprints. The first
    // run once the granule has begun reads each side alone: other bytes of the same size put at
    // that stamp (as `cp -p` of another file of the camera puts them) are a change of that side.
    // On a disk that may stamp by a clock of its own, a stamp days ahead is no save's of the run's
    // time: it is not marked, and no run reads it.
    void stampAheadOfTheClockIsReadOnceItsGranuleBegins_data()
    {
        QTest::addColumn<bool>("ownClock");
        QTest::addColumn<qint64>("aheadMs");
        QTest::newRow("this machine's clock, 3 days ahead") << false << qint64(3 * 24 * 3600 * 1000);
        QTest::newRow("this machine's clock, 2 s ahead") << false << qint64(2000);
        QTest::newRow("a clock of its own, 3 days ahead") << true << qint64(3 * 24 * 3600 * 1000);
    }
    void stampAheadOfTheClockIsReadOnceItsGranuleBegins()
    {
        QFETCH(bool, ownClock);
        QFETCH(qint64, aheadMs);
        // Stamps of 10 ms are a local file system's; of 2 s, FAT's, which may keep a clock of its own.
        FileSystemFacts::setStampGranularityForTests(ownClock ? 2 * FileTime::TicksPerSecond
                                                              : FileTime::TicksPerSecond / 100);
        const auto hostGranularity = qScopeGuard([] { FileSystemFacts::setStampGranularityForTests(0); });
        SyncTree tree;
        const QString srcFile = tree.src() + QStringLiteral("/f.txt");
        const QString destFile = tree.dest() + QStringLiteral("/f.txt");
        // The program's clock is held still until the save, so that the stamp stays that far
        // ahead of it however long the runs take.
        const QDateTime start = QDateTime::currentDateTime();
        Faults::alterClock([held = FileTime::fromDateTime(start)](quint64) { return held; });
        const auto realClock = qScopeGuard([] { Faults::clear(); });
        const QDateTime ahead = start.addMSecs(aheadMs);
        SyncTree::makeFile(srcFile, ahead, "ahead");
        synchroniseWithSnapshot(tree);
        QCOMPARE(contents(destFile), QByteArray("ahead"));
        FileReads reads({{QStringLiteral("A"), tree.src()}, {QStringLiteral("B"), tree.dest()}});
        if (!reads.isValid())
            QSKIP("The kernel gives no notices of file access here (inotify)");
        ScriptedUi ui;
        QCOMPARE(runAgain(ui), rtOK);
        QCOMPARE(reads.take(), QStringList());
        const QByteArray snapshot = contents(tree.path() + QStringLiteral("/Job.dvp.lst"));
        QCOMPARE(snapshot.contains(" S") && snapshot.contains(" D"), !ownClock);
        // A stamp days ahead stays so through the test.
        if (ownClock || aheadMs > 60000)
            return;

        struct stat before
        {
        };
        QVERIFY(::stat(QFile::encodeName(destFile).constData(), &before) == 0);
        // The clock has entered the stamp's granule; B saves within it.
        Faults::alterClock([held = FileTime::fromDateTime(ahead.addMSecs(20))](quint64) { return held; });
        TestEnvironment::writeFile(destFile, "AHEAD");
        const timespec times[2] = {before.st_atim, before.st_mtim};
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(destFile).constData(), times, 0) == 0);
        QCOMPARE(runAgain(ui), rtOK);
        QCOMPARE(contents(srcFile), QByteArray("AHEAD"));
    }

    // A first synchronisation takes two files of one size and stamp for one version without a
    // read; where their stamp's granule had not closed when the run began, the state's writing
    // reads the fingerprint of each side. Two other versions (as `cp -p` of two files of a camera
    // set ahead puts them), or A saved again within its stamp between the run's rescan and that
    // read, are no agreement: the run keeps the two apart and says so as it says a conflict, and
    // B's later edit never goes over A's version.
    void firstRunsLateFingerprintsKeepOtherVersionsApart_data()
    {
        QTest::addColumn<bool>("savedAfterRescan");
        QTest::newRow("other versions before the run") << false;
        QTest::newRow("A saved again after the rescan") << true;
    }
    void firstRunsLateFingerprintsKeepOtherVersionsApart()
    {
        QFETCH(bool, savedAfterRescan);
        const QDateTime ahead = QDateTime::currentDateTime().addSecs(30);
        const AheadTree fixture(ahead, "A's version", savedAfterRescan ? "A's version" : "B's version");
        const SyncTree& tree = fixture.tree;
        const QString& srcFile = fixture.srcFile;
        const QString& destFile = fixture.destFile;
        if (savedAfterRescan) {
            // The rescan lists A's folder a second time; A's save comes before the next read.
            const QByteArray srcFolder = QFile::encodeName(tree.src());
            auto listings = std::make_shared<int>(0);
            Faults::alterFolderIdentity(
                [srcFolder, listings, srcFile, ahead](const QByteArray& folder, FolderIdentity&) {
                    if (!folder.startsWith(srcFolder) || folder.size() > srcFolder.size() + 1 || ++*listings != 2)
                        return;
                    Faults::runBeforeNth(Faults::Op::Read, 1,
                                         [srcFile, ahead] { SyncTree::makeFile(srcFile, ahead, "A's save 2!"); });
                });
        }
        synchroniseWithSnapshot(tree);
        Faults::clear();
        QCOMPARE(contents(srcFile), savedAfterRescan ? QByteArray("A's save 2!") : QByteArray("A's version"));

        TestEnvironment::writeFile(destFile, "B's edit, longer");
        ScriptedUi ui;
        QCOMPARE(runAgain(ui), rtOK);
        QCOMPARE(contents(srcFile), savedAfterRescan ? QByteArray("A's save 2!") : QByteArray("A's version"));
        QCOMPARE(contents(destFile), QByteArray("B's edit, longer"));
        // Said at the first run, and at the second.
        QVERIFY2(readLog(tree).count(QStringLiteral("File skipped:")) == 2, qPrintable(readLog(tree)));
    }

    // The same version on both sides stamped ahead of the clock, as `cp -p` of a camera's file set
    // wrong puts it, synchronised by a first run that reads neither side: the run takes the
    // fingerprint of each side it marks. A later edit or deletion of one side goes across; it is
    // no conflict. On disks that stamp by this machine's clock (10 ms) and on ones that may keep a
    // clock of their own (2 s).
    void oneSidedChangeAfterAStampAheadOfTheClock_data()
    {
        QTest::addColumn<bool>("ownClock");
        QTest::addColumn<bool>("onSource");
        QTest::addColumn<QByteArray>("change"); // the edit, or empty where the side is deleted
        for (const bool ownClock : {false, true}) {
            const char* disk = ownClock ? "a clock of its own" : "this machine's clock";
            QTest::addRow("%s: A edits it", disk) << ownClock << true << QByteArray("A's edit, longer");
            QTest::addRow("%s: A deletes it", disk) << ownClock << true << QByteArray();
            QTest::addRow("%s: B edits it", disk) << ownClock << false << QByteArray("B's edit, longer");
            QTest::addRow("%s: B deletes it", disk) << ownClock << false << QByteArray();
        }
    }
    void oneSidedChangeAfterAStampAheadOfTheClock()
    {
        QFETCH(bool, ownClock);
        QFETCH(bool, onSource);
        QFETCH(QByteArray, change);
        const AheadTree fixture(QDateTime::currentDateTime().addDays(3), "ahead", "ahead",
                                ownClock ? 2 * FileTime::TicksPerSecond : FileTime::TicksPerSecond / 100);
        const SyncTree& tree = fixture.tree;
        const QString& srcFile = fixture.srcFile;
        const QString& destFile = fixture.destFile;
        synchroniseWithSnapshot(tree);
        // Marked, with the fingerprints read as the state was written, where the disk stamps by
        // this machine's clock; not marked where it may keep a clock of its own.
        const QByteArray snapshot = contents(tree.path() + QStringLiteral("/Job.dvp.lst"));
        QCOMPARE(snapshot.contains(" S") && snapshot.contains(" D"), !ownClock);

        const QString& changed = onSource ? srcFile : destFile;
        const QString& other = onSource ? destFile : srcFile;
        if (change.isEmpty())
            QVERIFY(QFile::remove(changed));
        else
            TestEnvironment::writeFile(changed, change);
        ScriptedUi ui;
        QCOMPARE(runAgain(ui), rtOK);
        if (change.isEmpty())
            QVERIFY(!QFile::exists(other));
        else
            QCOMPARE(contents(other), change);
    }

    // f.txt agreed on both sides, stamped a second and a half ahead of the clock on disks that
    // stamp by this machine's clock: a run that looks at it before that moment need not read it.
    // B edits f.txt, and a run begins before the stamp; its listing of A's folder is held until
    // the clock has passed the stamp, and A saves f.txt then, the same size, with the same stamp.
    // Expected: the scan looks at A after that save, so it reads A; the two edits are kept apart,
    // and B's is never written over A's save.
    void saveBetweenARunsStartAndItsLookIsRead()
    {
        const QDateTime ahead = QDateTime::currentDateTime().addMSecs(1500);
        const AheadTree fixture(ahead, "version 1", "version 1");
        const SyncTree& tree = fixture.tree;
        const QString& srcFile = fixture.srcFile;
        const QString& destFile = fixture.destFile;
        synchroniseWithSnapshot(tree);
        const QByteArray snapshot = contents(tree.path() + QStringLiteral("/Job.dvp.lst"));
        QVERIFY2(snapshot.contains(" S") && snapshot.contains(" D"), snapshot.constData());
        TestEnvironment::writeFile(destFile, "B's edit, longer");

        const QByteArray srcFolder = QFile::encodeName(tree.src());
        auto held = std::make_shared<bool>(false);
        Faults::alterFolderIdentity([srcFolder, held, srcFile, ahead](const QByteArray& folder, FolderIdentity&) {
            if (*held || !folder.startsWith(srcFolder) || folder.size() > srcFolder.size() + 1)
                return;
            *held = true;
            while (QDateTime::currentDateTime() < ahead.addMSecs(20))
                QThread::msleep(5);
            SyncTree::makeFile(srcFile, ahead, "version 2");
        });
        QVERIFY2(QDateTime::currentDateTime() < ahead, "The run begins after the stamp");
        ScriptedUi ui;
        QCOMPARE(runAgain(ui), rtOK);
        Faults::clear();
        QVERIFY(*held);
        QCOMPARE(cSkip, 1);
        QCOMPARE(contents(srcFile), QByteArray("version 2"));
        QCOMPARE(contents(destFile), QByteArray("B's edit, longer"));
    }

    // f.txt agreed on both sides, stamped an hour ahead on disks that stamp by this machine's
    // clock: both sides are marked with their fingerprints. Then the clock reached the stamp, A
    // saved f.txt in place within its granule (the same size and stamp), and the clock was set
    // back an hour (a time server's step): the snapshot's moment of recording lies after the
    // clock, and so does A's stamp again. B edits f.txt. Expected: the next run that looks at
    // f.txt reads A, since a save after the recording may carry a stamp ahead of a clock set back,
    // and keeps the two edits apart; B's never goes over A's save. So also after a run that left
    // f.txt out (an exclude mask) and wrote its snapshot by the clock set back.
    void clockSetBackSinceTheRecordingReadsTheMarkedSide_data()
    {
        QTest::addColumn<bool>("leftOutFirst");
        QTest::newRow("the next run") << false;
        QTest::newRow("after a run that leaves f.txt out") << true;
    }
    void clockSetBackSinceTheRecordingReadsTheMarkedSide()
    {
        QFETCH(bool, leftOutFirst);
        const QDateTime ahead = QDateTime::currentDateTime().addSecs(3600);
        const AheadTree fixture(ahead, "version 1", "version 1");
        const SyncTree& tree = fixture.tree;
        // The recording run goes within the stamp's granule by the program's clock.
        Faults::alterClock([held = FileTime::fromDateTime(ahead.addMSecs(5))](quint64) { return held; });
        synchroniseWithSnapshot(tree);
        const QString snapshotFile = tree.path() + QStringLiteral("/Job.dvp.lst");
        QVERIFY2(contents(snapshotFile).contains(" S") && contents(snapshotFile).contains(" D"),
                 contents(snapshotFile).constData());
        SyncTree::makeFile(fixture.srcFile, ahead, "version 2");
        TestEnvironment::writeFile(fixture.destFile, "B's edit, longer");
        // Set back an hour.
        Faults::alterClock([held = FileTime::fromDateTime(ahead.addSecs(-3600))](quint64) { return held; });
        ScriptedUi ui;
        if (leftOutFirst) {
            Parameters.ExcludeFiles.add(QStringLiteral("f.txt"));
            // Something else to do, so that the run writes its snapshot.
            SyncTree::makeFile(tree.src() + QStringLiteral("/other.txt"), Changed, "other, changed");
            QCOMPARE(runAgain(ui), rtOK);
            QCOMPARE(cForward, 1);
            QVERIFY2(contents(snapshotFile).contains(" S"), contents(snapshotFile).constData());
            Parameters.ExcludeFiles.clear();
        }
        QCOMPARE(runAgain(ui), rtOK);
        QCOMPARE(cSkip, 1);
        QCOMPARE(cForward + cBackward, 0);
        QCOMPARE(contents(fixture.srcFile), QByteArray("version 2"));
        QCOMPARE(contents(fixture.destFile), QByteArray("B's edit, longer"));
    }

    // The first synchronisation of one version on both sides stamped ahead of the clock reads the
    // fingerprint of each side as it writes the snapshot, and that read fails (EIO) on A's side,
    // or on B's after A's was taken. On disks that both stamp by this machine's clock both sides
    // are marked; where B's disk may stamp by a clock of its own, a stamp days ahead is no save of
    // the run's time and the state marks A alone. Expected: said once as a failed read of a
    // comparison and counted as an error of the run; the state marks both sides and keeps no
    // fingerprint, so the next run compares the two sides (reads both): the same bytes agree,
    // other bytes are kept apart, whichever side the state marked.
    void failedLateReadIsSaidAndKeepsNoFingerprint_data()
    {
        // Which read of the state's writing fails: A's file is read to its end in two reads.
        QTest::addColumn<int>("failing");
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("bOwnClock");
        QTest::addColumn<QByteArray>("bBytes"); // A holds "ahead"
        const QString a = QStringLiteral("S:\\\\f\\.txt");
        const QString b = QStringLiteral("D:\\\\f\\.txt");
        QTest::newRow("A's read") << 1 << a << false << QByteArray("ahead");
        QTest::newRow("B's read, after A's") << 3 << b << false << QByteArray("ahead");
        QTest::newRow("B with a clock of its own, A's read") << 1 << a << true << QByteArray("ahead");
        QTest::newRow("B with a clock of its own, other bytes, A's read") << 1 << a << true << QByteArray("AHEAD");
        QTest::newRow("B with a clock of its own, other bytes, B's read") << 3 << b << true << QByteArray("AHEAD");
    }
    void failedLateReadIsSaidAndKeepsNoFingerprint()
    {
        QFETCH(int, failing);
        QFETCH(QString, said);
        QFETCH(bool, bOwnClock);
        QFETCH(QByteArray, bBytes);
        const AheadTree fixture(QDateTime::currentDateTime().addDays(3), "ahead", bBytes);
        const SyncTree& tree = fixture.tree;
        if (bOwnClock)
            fixture.destOnADiskWithItsOwnClock();
        setUpSynchronisation(tree);
        ScriptedUi ui;
        ui.atStep(QStringLiteral("Writing snapshot"), [failing] { Faults::failNth(Faults::Op::Read, failing, EIO); });
        // The failure is spent once it came; B's folder stays on its disk for the next run.
        QCOMPARE(CallUpdate(255, ctManually, false), rtError);
        QCOMPARE(cError, 1);
        const QString log = readLog(tree);
        QVERIFY2(log.count(QStringLiteral("ERROR reading for comparison:")) == 1, qPrintable(log));
        const qsizetype at = log.indexOf(QStringLiteral("ERROR reading for comparison:"));
        QVERIFY2(log.indexOf(QRegularExpression(QStringLiteral("ERROR reading for comparison: +") + said)) == at,
                 qPrintable(log.mid(at, 300)));
        const QByteArray snapshot = contents(tree.path() + QStringLiteral("/Job.dvp.lst"));
        QVERIFY2(snapshot.contains(" ~3") && !snapshot.contains(" S") && !snapshot.contains(" D"),
                 snapshot.constData());

        FileReads reads({{QStringLiteral("A"), tree.src()}, {QStringLiteral("B"), tree.dest()}});
        if (!reads.isValid())
            QSKIP("The kernel gives no notices of file access here (inotify)");
        QCOMPARE(runAgain(ui), rtOK);
        const bool same = bBytes == "ahead";
        QCOMPARE(cForward + cBackward + cError, 0);
        QCOMPARE(cSkip, same ? 0 : 1);
        QCOMPARE(reads.take(), QStringList({QStringLiteral("A/f.txt 1"), QStringLiteral("B/f.txt 1")}));
        QCOMPARE(contents(fixture.srcFile), QByteArray("ahead"));
        QCOMPARE(contents(fixture.destFile), bBytes);
    }
};

DORVAN_TEST_MAIN(TestRunEnd2End)
#include "tst_runend2end.moc"

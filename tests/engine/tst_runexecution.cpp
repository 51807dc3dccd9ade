#include "engine/Candidates.h"
#include "engine/CopyAhead.h"
#include "engine/CopyPipeline.h"
#include "engine/DirectoryScan.h"
#include "engine/RunExecution.h"
#include "engine/RunProgress.h"

#include "foundation/Parameters.h"
#include "foundation/RunLog.h"
#include "foundation/RunState.h"
#include "foundation/UserInterface.h"
#include "platform/DosAttrib.h"
#include "platform/Faults.h"
#include "platform/FileSystem.h"
#include "support/SyncTree.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QQueue>

#include <cerrno>
#include <functional>
#include <limits>
#include <stdexcept>

// The second half of a run (deleting, copying with its retry and interruption protocol,
// verifying, directories, result and end of the log) on a scan of temporary folders mapped as
// the drives "S:" and "D:".

namespace {

const QDateTime Old = QDateTime(QDate(2024, 3, 1), QTime(10, 0));
const QDateTime New = Old.addDays(1);

// The seam of these tests: answers from queues, and hooks at the copy window's calls, which
// come once per pass over a pair.
class LoopUi final : public UserInterface
{
public:
    LoopUi() { setInstance(this); }
    ~LoopUi() override { setInstance(nullptr); }

    Button messageBox(const MessageRequest& request) override
    {
        keys << request.key;
        return answers.isEmpty() ? defaultAnswer(request) : answers.dequeue();
    }
    void timedError(const QString&, const QStringList&) override {}
    qint32 interruption(const PairTexts& pair, cWorkMode mode, const QString&) override
    {
        interruptions << QStringLiteral("%1 %2").arg(mode).arg(pair.fromFile);
        return interruptionAnswers.isEmpty() ? 12 : interruptionAnswers.dequeue();
    }
    void openCopyWindow(cWorkMode mode, bool) override
    {
        events << QStringLiteral("open %1").arg(mode);
        if (onOpen)
            onOpen(mode);
    }
    void setCopyWindowPair(const PairTexts& pair) override
    {
        if (onPair)
            onPair(pair.fromFile);
    }
    void closeCopyWindow() override { events << QStringLiteral("close"); }
    QString copyWindowRate() const override { return QStringLiteral("1 MB/s"); }

    QQueue<Button> answers;
    QQueue<qint32> interruptionAnswers;
    QStringList keys, interruptions, events;
    std::function<void(const QString&)> onPair;
    std::function<void(cWorkMode)> onOpen;
};

// Sets fInterruption or fStop at the first piece of a copy.
class StopInCopy final : public CopyProgress
{
public:
    // Sets `flag`, and `also` where one is given (a request to end the program sets fTerminate
    // with fStop).
    explicit StopInCopy(bool* flag, bool* also = nullptr) : m_flags{flag, also} { SetCopyProgress(this); }
    ~StopInCopy() override { SetCopyProgress(nullptr); }
    void ShowProgress(qint64, qint64) override
    {
        for (bool*& flag : m_flags) {
            if (flag)
                *flag = true;
            flag = nullptr;
        }
    }

private:
    bool* m_flags[2];
};

// Sets fStop after the first deletion of the deletion pass (the bar that counts `deletions`;
// the scan drives the same bar by search entries).
class StopAfterFirstDeletion final : public RunProgress
{
public:
    explicit StopAfterFirstDeletion(int deletions) : m_deletions(deletions) { setInstance(this); }
    ~StopAfterFirstDeletion() override { setInstance(nullptr); }
    void setProgressRange(int, int maximum) override { m_armed = maximum == m_deletions; }
    void setProgressPosition(int position) override
    {
        if (m_armed && position == 1)
            fStop = true;
    }
    void setProgressVisible(bool) override {}

private:
    int m_deletions;
    bool m_armed = false;
};

QList<qint32> pauses;
void recordPause(qint32 ms)
{
    pauses << ms;
}

// A backup of S:\ to D:\ with the run's resolved values set as the first half leaves them.
void backup(const SyncTree& tree)
{
    cParameters& p = Parameters;
    p = cParameters();
    p.ProfileName = TestEnvironment::win(tree.path() + QStringLiteral("/Job.dvp"));
    p.IsNew = true;
    p.SrcDrive0 = QStringLiteral("S:");
    p.DestDrive0 = QStringLiteral("D:");
    p.DestDirectory0 = p.ActualDestDirectory = QStringLiteral("\\");
    p.SearchDirectories0 = SyncTree::listOf({QStringLiteral("\\*")});
    p.CompareFiles0 = SyncTree::listOf({QStringLiteral("*.*")});
    p.ThisTouchDest = true;
    p.CreateDestDirs = true;
    p.MaxSize = std::numeric_limits<qint64>::max();
    p.ThisDoubleModificationsDefault = p.ThisSizeDifferencesDefault = 4;
    p.Problem4Message = true;
    p.Log.lActive = true;
    p.Log.lAppend = true;
    p.Log.lFileName = TestEnvironment::win(tree.path() + QStringLiteral("/run.log"));
}

// The first half in short: the log opened, the scan, the sort and the folders.
cResultType run()
{
    fStop = fInterruption = false;
    ResetRunCounters();
    MyLog.Open();
    MyLog.Write(QStringLiteral("INIT"), {ctManually});
    Candidates.Clear();
    Folders.Clear();
    Parameters.SrcDirectories.clear();
    Parameters.DestDirectories.clear();
    Parameters.TransferDirs.clear();
    BuildCandidates();
    SortCandidates();
    MakeFolders();
    RunStart start;
    start.fNothingFound = Candidates.IsEmpty();
    return ContinueUpdate(Parameters, start);
}

QString readLog(const SyncTree& tree)
{
    return tree.readLog();
}

QByteArray contents(const QString& hostPath)
{
    return SyncTree::contents(hostPath);
}

// Makes the copy of `name` fail (its temporary file cannot be made) `times` times.
std::function<void(const QString&)> failCopyOf(const QString& name, int times)
{
    auto left = std::make_shared<int>(times);
    return [name, left](const QString& file) {
        if (file == name && *left > 0) {
            --*left;
            Faults::failNth(Faults::Op::Open, 1, EIO);
        }
    };
}

} // namespace

class TestRunExecution : public QObject
{
    Q_OBJECT

    // S:\top.txt, S:\f\a.txt, S:\f\b.txt (older in D:\f\), S:\f\c.txt, S:\g\d.txt.
    void makeFolders(const SyncTree& tree)
    {
        SyncTree::makeFile(tree.src() + QStringLiteral("/top.txt"), Old, "top");
        SyncTree::makeFile(tree.src() + QStringLiteral("/f/a.txt"), Old, "a");
        SyncTree::makeFile(tree.src() + QStringLiteral("/f/b.txt"), New, "b new");
        SyncTree::makeFile(tree.dest() + QStringLiteral("/f/b.txt"), Old, "b old");
        SyncTree::makeFile(tree.src() + QStringLiteral("/f/c.txt"), Old, "c");
        SyncTree::makeFile(tree.src() + QStringLiteral("/g/d.txt"), Old, "d");
    }

private slots:
    void init()
    {
        Faults::clear();
        pauses.clear();
        SetRunPause(recordPause);
        // Faults are armed for the copy of a chosen pair: every copy is made in the loop's turn.
        CopyAhead::setEnabled(false);
    }
    void cleanup()
    {
        Faults::clear();
        SetRunPause(nullptr);
        fTerminate = false;
    }

    // Automatic retries: each failure is logged with its try, none is counted as an error.
    void automaticRetriesThenSuccess()
    {
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/a.txt"), Old, "alpha");
        backup(tree);
        Parameters.Retry = 2;
        LoopUi ui;
        ui.onPair = failCopyOf(QStringLiteral("a.txt"), 2);
        QCOMPARE(run(), rtOK);
        QCOMPARE(cAutoRetry, 2);
        QCOMPARE(cError, 0);
        QCOMPARE(cForward, 1);
        QCOMPARE(contents(tree.dest() + QStringLiteral("/a.txt")), QByteArray("alpha"));
        QCOMPARE(QFileInfo(tree.dest() + QStringLiteral("/a.txt")).lastModified(), Old);
        const QString log = readLog(tree);
        QCOMPARE(log.count(QStringLiteral("ERROR copying:")), 2);
        QVERIFY(log.contains(QStringLiteral("Automatically retrying, try 1 of 2 ...")));
        QVERIFY(log.contains(QStringLiteral("Automatically retrying, try 2 of 2 ...")));
        QVERIFY(log.contains(QStringLiteral("Write rate: 1 MB/s")));
        QVERIFY(ui.interruptions.isEmpty());
        QCOMPARE(ui.events, QStringList({QStringLiteral("open 0"), QStringLiteral("close")}));
    }

    // A failed copy after the retries, and each answer of the interruption dialog. Without
    // problem messages no dialog comes: the pair is skipped.
    void interruptionAnswers_data()
    {
        QTest::addColumn<qint32>("answer"); // 0: Problem4Message off, no dialog
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("copied");
        QTest::addColumn<QString>("destB");
        QTest::addColumn<int>("skipped");
        const QStringList all = {"top.txt", "f/a.txt", "f/c.txt", "g/d.txt"};
        QTest::newRow("no dialog") << 0 << int(rtError) << all << "b old" << 1;
        QTest::newRow("retry") << 11 << int(rtOK) << (all + QStringList{"f/b.txt"}) << "b new" << 0;
        QTest::newRow("next file") << 12 << int(rtError) << all << "b old" << 1;
        QTest::newRow("next folder") << 13 << int(rtError) << QStringList{"top.txt", "f/a.txt", "g/d.txt"} << "b old"
                                     << 2;
        QTest::newRow("end") << 14 << int(rtError) << QStringList{"top.txt", "f/a.txt"} << "b old" << 3;
        QTest::newRow("delete") << 15 << int(rtError) << all << "<missing>" << 0;
        QTest::newRow("quit") << 16 << int(rtError) << QStringList{"top.txt", "f/a.txt"} << "b old" << 0;
    }
    void interruptionAnswers()
    {
        QFETCH(qint32, answer);
        QFETCH(int, result);
        QFETCH(QStringList, copied);
        QFETCH(QString, destB);
        QFETCH(int, skipped);
        SyncTree tree;
        makeFolders(tree);
        backup(tree);
        Parameters.Problem4Message = answer != 0;
        LoopUi ui;
        if (answer)
            ui.interruptionAnswers.enqueue(answer);
        ui.onPair = failCopyOf(QStringLiteral("b.txt"), 1);
        QCOMPARE(int(run()), result);

        QCOMPARE(ui.interruptions, answer ? QStringList{"0 b.txt"} : QStringList());
        QCOMPARE(cForward, copied.size());
        for (const QString& file : copied)
            QVERIFY2(QFileInfo::exists(tree.dest() + u'/' + file), qPrintable(file));
        QCOMPARE(QString::fromUtf8(contents(tree.dest() + QStringLiteral("/f/b.txt"))), destB);
        QCOMPARE(cError, answer == 11 ? 0 : 1);
        const QString log = readLog(tree);
        QCOMPARE(log.count(QStringLiteral("File skipped:")), skipped);
        QCOMPARE(log.count(QStringLiteral("ERROR copying:")), 1);
        QCOMPARE(log.contains(QStringLiteral("Retrying ...")), answer == 11);
        QCOMPARE(log.contains(QStringLiteral("Canceled")), answer == 16);
        // Delete removes both sides of the pair.
        QCOMPARE(QFileInfo::exists(tree.src() + QStringLiteral("/f/b.txt")), answer != 15);
        QVERIFY(log.contains(QStringLiteral("--- END ")));
    }

    // The user's Interruption button during a large copy brings the dialog even without problem
    // messages, and is never retried automatically; Retry takes the error back.
    void interruptionByUser()
    {
        SyncTree tree;
        const QByteArray big(3 * 1024 * 1024 + 5, 'z');
        SyncTree::makeFile(tree.src() + QStringLiteral("/big.bin"), Old, big);
        backup(tree);
        Parameters.Problem4Message = false;
        Parameters.Retry = 3;
        LoopUi ui;
        ui.interruptionAnswers.enqueue(11);
        StopInCopy interrupt(&fInterruption);
        QCOMPARE(run(), rtOK);
        QCOMPARE(ui.interruptions, QStringList{"0 big.bin"});
        QCOMPARE(cAutoRetry, 0);
        QCOMPARE(cError, 0);
        QVERIFY(!fInterruption);
        QCOMPARE(contents(tree.dest() + QStringLiteral("/big.bin")), big);
        const QString log = readLog(tree);
        QCOMPARE(log.count(QStringLiteral("ERROR copying:")), 1);
        QVERIFY(log.contains(QStringLiteral("Retrying ...")));
    }

    // A stop while a file is copied ends that copy with 1235. With retries left the failure is
    // not counted and the run is cancelled; without, it is an error and outranks the stop. Where
    // such errors are reported, the interruption dialog asks about it when the user stopped the
    // run; when the program was asked to end, nobody is asked: the dialog's Quit is taken.
    void stopWhileCopying_data()
    {
        QTest::addColumn<int>("retry");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("report");    // Problem4Message
        QTest::addColumn<bool>("terminate"); // the program was asked to end
        QTest::newRow("retries left") << 1 << int(rtCancel) << false << false;
        QTest::newRow("no retries") << 0 << int(rtError) << false << false;
        QTest::newRow("no retries, reported") << 0 << int(rtError) << true << false;
        QTest::newRow("no retries, reported, program asked to end") << 0 << int(rtError) << true << true;
    }
    void stopWhileCopying()
    {
        QFETCH(int, retry);
        QFETCH(int, result);
        QFETCH(bool, report);
        QFETCH(bool, terminate);
        SyncTree tree;
        const QByteArray big(3 * 1024 * 1024, 'q');
        SyncTree::makeFile(tree.src() + QStringLiteral("/big.bin"), Old, big);
        SyncTree::makeFile(tree.src() + QStringLiteral("/later.txt"), Old, "later");
        SyncTree::makeFile(tree.dest() + QStringLiteral("/big.bin"), Old.addDays(-1), "good old copy");
        backup(tree);
        Parameters.Retry = retry;
        Parameters.Problem4Message = report;
        LoopUi ui;
        StopInCopy stop(&fStop, terminate ? &fTerminate : nullptr);
        QCOMPARE(int(run()), result);
        QCOMPARE(ui.interruptions, report && !terminate ? QStringList{"0 big.bin"} : QStringList());
        QCOMPARE(cError, retry ? 0 : 1);
        QCOMPARE(cForward, 0);
        // Nothing half-copied replaces the good file; no stray temporary file is left.
        QCOMPARE(contents(tree.dest() + QStringLiteral("/big.bin")), QByteArray("good old copy"));
        QCOMPARE(QDir(tree.dest()).entryList(QDir::Files), QStringList{"big.bin"});
        const QString log = readLog(tree);
        QVERIFY(log.contains(QStringLiteral("Canceled")));
        QCOMPARE(log.contains(QStringLiteral("Automatically retrying")), retry > 0);
        QVERIFY(log.contains(QStringLiteral("--- END ")));
    }

    // A stop during the deletion pass ends it after the pair at hand; nothing is copied.
    void stopDuringDeletions()
    {
        SyncTree tree;
        for (const char* name : {"x1.del", "x2.del", "x3.del"})
            SyncTree::makeFile(tree.src() + u'/' + QLatin1String(name), Old);
        backup(tree);
        Parameters.ThisTouchSrc = true;
        Parameters.OrphanModeB = omDelete;
        LoopUi ui;
        StopAfterFirstDeletion stop(3);
        QCOMPARE(run(), rtCancel);
        QCOMPARE(cDelete, 1);
        QCOMPARE(QDir(tree.src()).entryList({QStringLiteral("*.del")}, QDir::Files).size(), 2);
        // The copy step does not start.
        QVERIFY(ui.events.isEmpty());
    }

    // A copy error whose files turn out identical is no error: the success steps follow, the
    // stamps through their own tries.
    void errorNotConfirmed()
    {
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/v.txt"), New, "same");
        SyncTree::makeFile(tree.dest() + QStringLiteral("/v.txt"), Old, "same");
        backup(tree);
        Parameters.VerifyErrors = true;
        LoopUi ui;
        ui.onPair = failCopyOf(QStringLiteral("v.txt"), 1);
        QCOMPARE(run(), rtOK);
        QCOMPARE(cErrorNotConfirmed, 1);
        QCOMPARE(cError, 0);
        QCOMPARE(cForward, 1);
        QCOMPARE(QFileInfo(tree.dest() + QStringLiteral("/v.txt")).lastModified(), New);
        const QString log = readLog(tree);
        QVERIFY(log.contains(QStringLiteral("Error not confirmed:")));
        QVERIFY(log.contains(QStringLiteral("File copied forward:")));
    }

    // Stamps that cannot be set: the pipeline's try, three more with all times and four with
    // the last-write time, then the box; Yes tries everything again, No gives up.
    void stampsNotCopied()
    {
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/s.txt"), Old, "stamp");
        backup(tree);
        LoopUi ui;
        ui.answers << UserInterface::Yes << UserInterface::No;
        ui.onPair = [](const QString&) { Faults::failNth(Faults::Op::SetTimes, 1, EIO, true); };
        QCOMPARE(run(), rtError);
        QCOMPARE(cError, 2);
        QCOMPARE(ui.keys, QStringList({"STAMPSNOTCOPIED", "STAMPSNOTCOPIED"}));
        QCOMPARE(pauses, QList<qint32>({1000, 2000, 3000, 1000, 2000, 3000, 1000, 2000, 3000, 1000, 2000, 3000}));
        QCOMPARE(contents(tree.dest() + QStringLiteral("/s.txt")), QByteArray("stamp"));
        QCOMPARE(readLog(tree).count(QStringLiteral("ERROR transferring date-time stamps:")), 2);
    }

    // A copy ends with the attributes its origin had: set on the new file before it takes its
    // place, or after owner and permissions (so read-only wins over the copied mode), or again
    // after the rename when the new file refused them.
    void copiesTakeTheSourceAttributes_data()
    {
        QTest::addColumn<bool>("permissions");
        QTest::addColumn<bool>("refused");
        QTest::newRow("on the new file") << false << false;
        QTest::newRow("after owner and permissions") << true << false;
        QTest::newRow("new file refuses them") << false << true;
    }

    void copiesTakeTheSourceAttributes()
    {
        QFETCH(bool, permissions);
        QFETCH(bool, refused);
        SyncTree tree;
        const QString special = tree.src() + QStringLiteral("/r.txt");
        SyncTree::makeFile(special, Old, "r");
        SyncTree::makeFile(tree.src() + QStringLiteral("/n.txt"), Old, "n");
        const quint32 wanted = FileAttribute::ReadOnly | FileAttribute::System | FileAttribute::Archive;
        QCOMPARE(FileSystem::setAttributes(TestEnvironment::win(special), wanted), 0u);
        backup(tree);
        Parameters.TransferPermissions = permissions;
        Parameters.Attributes = 6; // system files too
        LoopUi ui;
        if (refused)
            ui.onPair = [](const QString& file) {
                if (file == u"r.txt")
                    Faults::failNth(Faults::Op::SetAttributes, 1, EIO);
            };
        QCOMPARE(run(), rtOK);
        QCOMPARE(cError, 0);
        quint32 attributes = 0;
        QCOMPARE(FileSystem::getAttributes(TestEnvironment::win(tree.dest() + QStringLiteral("/r.txt")), attributes),
                 0u);
        QCOMPARE(attributes, wanted);
        QCOMPARE(FileSystem::getAttributes(TestEnvironment::win(tree.dest() + QStringLiteral("/n.txt")), attributes),
                 0u);
        QCOMPARE(attributes, quint32(FileAttribute::Archive));
        QCOMPARE(contents(tree.dest() + QStringLiteral("/r.txt")), QByteArray("r"));
    }

    // The scan reads the archive and system bits only where the run's settings look at them:
    // leaving system files out, comparing properties. Otherwise the pairs carry the defaults,
    // and the copy still gets its source's own bits; the results are the same either way.
    void scanReadsDosBitsOnlyWhereTheyMatter_data()
    {
        QTest::addColumn<qint32>("attributes");
        QTest::addColumn<bool>("compareProperties");
        QTest::addColumn<bool>("read");
        QTest::newRow("system files found") << qint32(7) << false << false;
        QTest::newRow("system files left out") << qint32(3) << false << true;
        QTest::newRow("properties compared") << qint32(7) << true << true;
    }
    void scanReadsDosBitsOnlyWhereTheyMatter()
    {
        QFETCH(qint32, attributes);
        QFETCH(bool, compareProperties);
        QFETCH(bool, read);
        SyncTree tree;
        const QString special = tree.src() + QStringLiteral("/sys.txt");
        SyncTree::makeFile(special, Old, "s");
        SyncTree::makeFile(tree.src() + QStringLiteral("/plain.txt"), Old, "p");
        const quint32 wanted = FileAttribute::System; // archive clear
        if (FileSystem::setAttributes(TestEnvironment::win(special), wanted) != 0)
            QSKIP("the file system of the test folder keeps no user attributes");
        backup(tree);
        Parameters.Attributes = attributes;
        Parameters.CompareProperties = compareProperties;
        QCOMPARE(ScanReadsDosBits(Parameters), read);
        LoopUi ui;
        QHash<QString, quint32> scanned;
        ui.onPair = [&](const QString&) {
            for (const auto& pc : Candidates)
                scanned.insert(pc->Filen + pc->Ext, pc->SrcFileInfo.Attributes);
        };
        QCOMPARE(run(), rtOK);
        QCOMPARE(cError, 0);
        QCOMPARE(scanned.value(QStringLiteral("plain.txt")), quint32(FileAttribute::Archive));
        quint32 copied = 0;
        const QString copy = TestEnvironment::win(tree.dest() + QStringLiteral("/sys.txt"));
        if (!(attributes & FileAttribute::System)) {
            // Left out: the scan had to read the bit.
            QVERIFY(!scanned.contains(QStringLiteral("sys.txt")));
            QVERIFY(!FileSystem::fileExists(copy));
            return;
        }
        QCOMPARE(scanned.value(QStringLiteral("sys.txt")), read ? wanted : quint32(FileAttribute::Archive));
        QCOMPARE(FileSystem::getAttributes(copy, copied), 0u);
        QCOMPARE(copied, wanted);
    }

    // A destination folder that another program makes between the run's first look for it and
    // the loop's making of it (in another case, or exactly) is used as it is: no case twin
    // beside it, nothing logged as made; one made by nobody is made and logged.
    void folderMadeMeanwhile_data()
    {
        QTest::addColumn<bool>("ahead");
        QTest::addColumn<QString>("madeBy"); // the name another program gives d1, or empty
        for (const bool ahead : {true, false}) {
            const char* how = ahead ? "copies made ahead" : "copies in turn";
            QTest::addRow("other case, %s", how) << ahead << "D1";
            QTest::addRow("exact name, %s", how) << ahead << "d1";
            QTest::addRow("nobody, %s", how) << ahead << "";
        }
    }

    void folderMadeMeanwhile()
    {
        QFETCH(bool, ahead);
        QFETCH(QString, madeBy);
        CopyAhead::setEnabled(ahead);
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/top.txt"), Old, "top");
        SyncTree::makeFile(tree.src() + QStringLiteral("/d1/k1.txt"), Old, "k1");
        SyncTree::makeFile(tree.src() + QStringLiteral("/d1/e1/k2.txt"), Old, "k2");
        backup(tree);
        LoopUi ui;
        // The pair is shown before its folder is made: the other program comes in between.
        ui.onPair = [&](const QString& file) {
            if (file == u"k1.txt" && !madeBy.isEmpty())
                QVERIFY(QDir(tree.dest()).mkdir(madeBy));
        };
        QCOMPARE(run(), rtOK);
        const QString folder = madeBy.isEmpty() ? QStringLiteral("d1") : madeBy;
        QStringList expected = {QStringLiteral("top.txt"), folder};
        expected.sort();
        QCOMPARE(QDir(tree.dest()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name), expected);
        QCOMPARE(contents(tree.dest() + u'/' + folder + QStringLiteral("/k1.txt")), QByteArray("k1"));
        QCOMPARE(contents(tree.dest() + u'/' + folder + QStringLiteral("/e1/k2.txt")), QByteArray("k2"));
        QCOMPARE(QDir(tree.dest() + u'/' + folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
                 QStringList({QStringLiteral("e1"), QStringLiteral("k1.txt")}));
        const QString log = readLog(tree);
        QCOMPARE(log.count(QStringLiteral("Directory created:")), madeBy.isEmpty() ? 2 : 1);
        QCOMPARE(cCreateDir, madeBy.isEmpty() ? 2 : 1);
        QCOMPARE(cError, 0);
    }

    // Copies made ahead on the workers: each lands in its place only in the loop's turn, so a
    // stop leaves the pairs after it untouched, a source gone since the scan is that pair's
    // error, and no temporary file is left either way.
    void copiesMadeAhead_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("all copied") << "none";
        QTest::newRow("stop at the tenth pair") << "stop";
        QTest::newRow("interruption at the tenth pair, retried") << "interrupt";
        QTest::newRow("a source gone since the scan") << "gone";
        QTest::newRow("a source grown beyond a piece since the scan") << "grown";
    }

    void copiesMadeAhead()
    {
        QFETCH(QString, ending);
        CopyAhead::setEnabled(true);
        SyncTree tree;
        QStringList names;
        for (int d = 0; d < 6; ++d)
            for (int f = 0; f < 10; ++f) {
                names << QStringLiteral("d%1/k%2.txt").arg(d).arg(f);
                SyncTree::makeFile(tree.src() + u'/' + names.last(), Old, names.last().toUtf8());
            }
        const QByteArray big(2 * 1024 * 1024 + 1, 'b'); // copied in the loop's own turn
        SyncTree::makeFile(tree.src() + QStringLiteral("/d3/big.bin"), Old, big);
        backup(tree);
        Parameters.Problem4Message = false;
        LoopUi ui;
        int pairs = 0;
        QString current;
        // The pieces of each file's copy as the copy window sees them.
        class Pieces final : public CopyProgress
        {
        public:
            explicit Pieces(const QString& file) : m_file(file) { SetCopyProgress(this); }
            ~Pieces() override { SetCopyProgress(nullptr); }
            void ShowProgress(qint64, qint64) override { ++counts[m_file]; }
            QHash<QString, int> counts;

        private:
            const QString& m_file;
        } pieces(current);
        ui.onPair = [&](const QString& file) {
            current = file;
            if (++pairs == 10 && ending == u"stop")
                fStop = true;
            if (pairs == 10 && ending == u"interrupt")
                fInterruption = true;
        };
        ui.interruptionAnswers.enqueue(11);
        const QString changed = tree.src() + QStringLiteral("/d4/k7.txt");
        const QByteArray grown = QByteArray("d4/k7.txt") + QByteArray(CopyBlockSize + 10, 'g');
        if (ending == u"gone")
            ui.onOpen = [&](cWorkMode) { QVERIFY(QFile::remove(changed)); };
        if (ending == u"grown")
            ui.onOpen = [&](cWorkMode) { SyncTree::makeFile(changed, Old, grown); };

        const cResultType result = run();
        const QString log = readLog(tree);
        int copied = 0;
        for (const QString& name : std::as_const(names)) {
            const QByteArray copy = contents(tree.dest() + u'/' + name);
            if (copy != "<missing>") {
                QCOMPARE(copy, ending == u"grown" && name == u"d4/k7.txt" ? grown : name.toUtf8());
                QCOMPARE(QFileInfo(tree.dest() + u'/' + name).lastModified(), Old);
                ++copied;
            }
        }
        QCOMPARE(log.count(QStringLiteral("File copied forward:")), cForward);
        QCOMPARE(ui.interruptions.size(), ending == u"interrupt" ? 1 : 0);
        if (ending == u"none" || ending == u"interrupt" || ending == u"grown") {
            QCOMPARE(result, rtOK);
            QCOMPARE(copied, 60);
            QCOMPARE(contents(tree.dest() + QStringLiteral("/d3/big.bin")), big);
            // Each folder is made, and logged, in the loop's turn: just before its first copy.
            QStringList order;
            for (const QString& line : log.split(u'\n')) {
                const qsizetype at = line.indexOf(QStringLiteral("\\d"));
                const QString tag = line.contains(QStringLiteral("Directory created:"))     ? QStringLiteral("made ")
                                    : line.contains(QStringLiteral("File copied forward:")) ? QStringLiteral("copied ")
                                                                                            : QString();
                if (tag.isEmpty() || at < 0)
                    continue;
                const QString entry = tag + line.mid(at + 1, 2);
                if (order.isEmpty() || order.last() != entry)
                    order << entry;
            }
            QStringList expected;
            for (int d = 0; d < 6; ++d)
                expected << QStringLiteral("made d%1").arg(d) << QStringLiteral("copied d%1").arg(d);
            QCOMPARE(order, expected);
            // A file grown beyond one piece is copied in the loop's turn, piece by piece: one
            // piece for each of the six k7.txt, two for the grown one.
            QCOMPARE(pieces.counts.value(QStringLiteral("k7.txt")), ending == u"grown" ? 7 : 6);
            QCOMPARE(pieces.counts.value(QStringLiteral("big.bin")), 3);
        } else if (ending == u"stop") {
            // As a copy stopped at its first piece: an error without retries left.
            QCOMPARE(result, rtError);
            // The tenth pair was stopped before its copy: nothing after the ninth is there.
            QCOMPARE(cForward, 9);
            QCOMPARE(copied, 9);
        } else {
            QCOMPARE(result, rtError);
            QCOMPARE(cError, 1);
            QCOMPARE(copied, 59);
            QVERIFY2(log.contains(QStringLiteral("k7.txt")) && log.contains(QStringLiteral("ERROR copying:")),
                     qPrintable(log));
        }
        QDirIterator it(tree.dest(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            QVERIFY2(!it.next().contains(QStringLiteral("~dvtmp")), qPrintable(it.filePath()));
    }

    // New files of folders the loop has not made yet are copied ahead as files without a name in
    // the destination's root, and linked into their folders once made. Where a folder cannot be
    // made, or the link finds another file system, the pair is copied in its turn: the results
    // and the log are those of copies made in turn.
    void copiesMadeAboveTheirFolder_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("all linked") << "none";
        QTest::newRow("a link across file systems") << "link";
        QTest::newRow("a folder not made") << "folder";
    }

    void copiesMadeAboveTheirFolder()
    {
        QFETCH(QString, fault);
        QStringList logs;
        for (const bool ahead : {false, true}) {
            Faults::clear();
            CopyAhead::setEnabled(ahead);
            SyncTree tree;
            QStringList names;
            for (int d = 0; d < 4; ++d)
                for (int f = 0; f < 5; ++f) {
                    names << QStringLiteral("d%1/e/k%2.txt").arg(d).arg(f);
                    SyncTree::makeFile(tree.src() + u'/' + names.last(), Old, names.last().toUtf8());
                }
            backup(tree);
            Parameters.Problem4Message = false;
            Parameters.SafeCopy = true; // a failed copy's code tells the stage it failed in
            LoopUi ui;
            if (fault == u"link" && ahead)
                Faults::failNth(Faults::Op::Rename, 2, EXDEV); // the second copy's link, into d0\e
            if (fault == u"folder")
                Faults::failNth(Faults::Op::MakeDir, 4, EACCES); // d1\e
            const cResultType result = run();
            QCOMPARE(result, fault == u"folder" ? rtError : rtOK);
            for (const QString& name : std::as_const(names)) {
                const bool lost = fault == u"folder" && name.startsWith(QStringLiteral("d1/"));
                QCOMPARE(contents(tree.dest() + u'/' + name), lost ? QByteArray("<missing>") : name.toUtf8());
            }
            QCOMPARE(cError, fault == u"folder" ? 6 : 0);
            QCOMPARE(
                QDir(tree.dest()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                QStringList({QStringLiteral("d0"), QStringLiteral("d1"), QStringLiteral("d2"), QStringLiteral("d3")}));
            // The log without its times and the tree's place.
            QStringList lines;
            for (const QString& line : readLog(tree).split(u'\n')) {
                if (line.contains(QStringLiteral("D:\\")) || line.contains(QStringLiteral("S:\\")) ||
                    line.contains(QStringLiteral("ERROR")) || line.trimmed().startsWith(u'!'))
                    lines << line.mid(line.indexOf(u':')).simplified();
            }
            logs << lines.join(u'\n');
        }
        QCOMPARE(logs[1], logs[0]);
    }

    // The destination is a share whose folder is gone by the time the files are copied (a share
    // that dropped after the run's checks): a copy made ahead looks for the nearest folder above
    // its own that exists, and stops at the share's root, never going on to "\\NAS\" or "\"
    // (which it would never find). The run ends, every copy an error.
    void destinationShareGoneDuringTheCopies()
    {
        CopyAhead::setEnabled(true);
        SyncTree tree;
        for (int d = 0; d < 3; ++d)
            SyncTree::makeFile(tree.src() + QStringLiteral("/d%1/e/k.txt").arg(d), Old, "k");
        DriveEntry share;
        share.drive = QStringLiteral("\\\\NAS\\Backup");
        share.hostRoot = tree.dest();
        QList<DriveEntry> drives = DriveTable::instance().entries();
        drives << share;
        DriveTable::instance().setEntries(drives);
        backup(tree);
        Parameters.DestDrive0 = share.drive;
        Parameters.Problem4Message = false;
        LoopUi ui;
        const QString gone = tree.path() + QStringLiteral("/gone");
        QVERIFY(QDir().rename(tree.dest(), gone));
        QCOMPARE(run(), rtError);
        QCOMPARE(cForward, 0);
        QCOMPARE(cError, 9); // each pair: its two folders not made, its copy not made
        QVERIFY(!QFileInfo::exists(tree.dest()));
        QVERIFY(QDir(gone).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }

    // A copy that differs from its origin when verified: an error, the pair skipped. The copy
    // no longer passes for current: the next run copies it again.
    void verificationFails()
    {
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/a.txt"), Old, "alpha");
        SyncTree::makeFile(tree.src() + QStringLiteral("/b.txt"), Old, "beta");
        backup(tree);
        Parameters.Verify = true;
        Parameters.Problem4Message = false;
        LoopUi ui;
        const cParameters profile = Parameters;
        bool damage = true;
        ui.onOpen = [&tree, &damage](cWorkMode mode) {
            if (mode == wmVerify && damage)
                SyncTree::makeFile(tree.dest() + QStringLiteral("/b.txt"), Old, "BETA");
        };
        QCOMPARE(run(), rtError);
        QCOMPARE(cVerify, 1);
        QCOMPARE(cError, 1);
        QCOMPARE(pauses, QList<qint32>{1000});
        const QString log = readLog(tree);
        QCOMPARE(log.count(QStringLiteral("File compared:")), 1);
        QCOMPARE(log.count(QStringLiteral("ERROR comparing:")), 1);
        QCOMPARE(ui.events, QStringList({"open 0", "close", "open 1", "close"}));

        damage = false;
        Parameters = profile; // the run freed its lists of masks and folders
        QCOMPARE(run(), rtOK);
        QCOMPARE(cForward, 1);
        QCOMPARE(cVerify, 1);
        QCOMPARE(SyncTree::contents(tree.dest() + QStringLiteral("/b.txt")), QByteArray("beta"));
    }

    // A copy that failed its comparison and cannot be given its old time would pass for current
    // at the next run: that is an error of its own, in the log.
    void unverifiedCopyKeepsItsTime()
    {
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/b.txt"), Old, "beta");
        backup(tree);
        Parameters.Verify = true;
        Parameters.Problem4Message = false;
        LoopUi ui;
        ui.onOpen = [&tree](cWorkMode mode) {
            if (mode != wmVerify)
                return;
            SyncTree::makeFile(tree.dest() + QStringLiteral("/b.txt"), Old, "BETA");
            Faults::failNth(Faults::Op::SetTimes, 1, EACCES);
        };
        QCOMPARE(run(), rtError);
        QCOMPARE(cError, 2);
        const QString log = readLog(tree);
        QCOMPARE(log.count(QStringLiteral("ERROR comparing:")), 1);
        QVERIFY2(log.contains(QStringLiteral("Cannot set an old date-time stamp on")), qPrintable(log));
    }

    // Nothing found: empty directories are still removed, but never a drive's root.
    void emptyDirectoriesButNeverTheRoot()
    {
        SyncTree tree;
        QVERIFY(QDir().mkpath(tree.src() + QStringLiteral("/e")));
        QVERIFY(QDir().mkpath(tree.dest() + QStringLiteral("/e")));
        backup(tree);
        Parameters.DeleteEmptyDestDirs = true;
        LoopUi ui;
        QCOMPARE(run(), rtOK);
        QVERIFY(!QFileInfo::exists(tree.dest() + QStringLiteral("/e")));
        QVERIFY(QFileInfo(tree.dest()).isDir());
        QCOMPARE(cDeleteDir, 1);
        QVERIFY(ui.events.isEmpty());
    }

    // An exception in the middle of the copy loop: reported, the copy window closed, the run an
    // error, and the log still ends properly.
    void exceptionInCopyLoop()
    {
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/a.txt"), Old, "alpha");
        backup(tree);
        LoopUi ui;
        Parameters.Problem3Message = true;
        ui.onPair = [](const QString&) { throw std::runtime_error("broken pair"); };
        QCOMPARE(run(), rtError);
        QCOMPARE(cError, 1);
        QCOMPARE(ui.keys, QStringList{"GENERALERROR"});
        QCOMPARE(ui.events, QStringList({"open 0", "close"}));
        QVERIFY(Candidates.IsEmpty());
        const QString log = readLog(tree);
        QVERIFY(log.contains(QStringLiteral("ERROR: broken pair")));
        QVERIFY(log.contains(QStringLiteral("--- END ")));
        QVERIFY(!log.contains(QStringLiteral("Summary")));
    }
};

DORVAN_TEST_MAIN(TestRunExecution)
#include "tst_runexecution.moc"

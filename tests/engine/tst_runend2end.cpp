#include "engine/Key.h"
#include "engine/RunDriver.h"
#include "engine/RunExecution.h"

#include "foundation/DestinationVariation.h"
#include "foundation/Parameters.h"
#include "foundation/RunState.h"
#include "foundation/Variables.h"
#include "platform/FileTime.h"
#include "platform/ProgramInfo.h"
#include "support/ScriptedUi.h"
#include "support/SyncTree.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

// Whole runs of a profile on temporary folders mapped as the drives "S:" and "D:", checked on
// disk and in the log.

namespace {

const QDateTime Old = QDateTime(QDate(2024, 3, 1), QTime(10, 0));
const QDateTime LastRunTime = Old.addDays(1);
const QDateTime Changed = Old.addDays(2);
const QString Key32 = QStringLiteral("abcdefghijklmnopqrstuvwxyz012345");

void setUpProfile(const SyncTree& tree)
{
    tree.setUpBackupProfile();
    cParameters& p = Parameters;
    p.CreateSrcDirs = p.CreateDestDirs = true;
    p.OrphanModeB = omLookup;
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
        ui.clear();
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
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
        Parameters.LastRun = FileTime::toLocal(FileTime::fromDateTime(LastRunTime));

        SyncTree::makeFile(tree.src() + QStringLiteral("/both.txt"), Changed, "both, changed");
        SyncTree::makeFile(tree.dest() + QStringLiteral("/x.txt"), Changed, "x, changed");
        QVERIFY(QFile::remove(tree.dest() + QStringLiteral("/d1.txt")));
        QVERIFY(QFile::remove(tree.src() + QStringLiteral("/kept.txt")));
        SyncTree::makeFile(tree.dest() + QStringLiteral("/kept.txt"), Changed, "kept, changed");
        SyncTree::makeFile(tree.src() + QStringLiteral("/new.txt"), Changed, "new");

        ui.clear();
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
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

    // When none of the snapshot's destination folders exists any more, the snapshot cannot tell
    // a deletion from a lost disk: the source files are copied again, never deleted.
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
        Parameters.LastRun = FileTime::toLocal(FileTime::fromDateTime(LastRunTime));

        QVERIFY(QDir(tree.dest() + QStringLiteral("/backup")).removeRecursively());
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        QCOMPARE(cDelete, 0);
        QCOMPARE(contents(tree.src() + QStringLiteral("/a.txt")), QByteArray("a"));
        QCOMPARE(contents(tree.dest() + QStringLiteral("/backup/sub/b.txt")), QByteArray("b"));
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
};

DORVAN_TEST_MAIN(TestRunEnd2End)
#include "tst_runend2end.moc"

#include "engine/Candidates.h"
#include "engine/DirectoryScan.h"
#include "engine/RunExecution.h"
#include "engine/Snapshot.h"
#include "engine/SnapshotFile.h"

#include "foundation/Parameters.h"
#include "foundation/RunLog.h"
#include "foundation/RunState.h"
#include "platform/Faults.h"
#include "platform/FileTime.h"
#include "platform/TextFile.h"
#include "support/SyncTree.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <limits>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

Q_DECLARE_METATYPE(cFolderPair)
Q_DECLARE_METATYPE(FolderIdentity)

namespace {

const QDateTime Old = QDateTime(QDate(2024, 3, 1), QTime(10, 0));
const QDateTime New = QDateTime(QDate(2024, 3, 2), QTime(10, 0));
// The identity line of a folder that is missing.
const QString UnknownFolder = QStringLiteral("0 0 i - ");

// The snapshot as one line: "S <dir>: key,key | D <dir>: key".
QString describe(const cSnapshot& snapshot)
{
    QStringList parts;
    for (const auto& item : snapshot.Src)
        parts << QStringLiteral("S %1: %2").arg(item->Directory, item->FileExt.texts().join(u','));
    for (const auto& item : snapshot.Dest)
        parts << QStringLiteral("D %1: %2").arg(item->Directory, item->FileExt.texts().join(u','));
    return parts.join(QStringLiteral(" | "));
}

QByteArray readAll(const QString& hostPath)
{
    QFile f(hostPath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A snapshot file as written, without the moment it says its states were recorded (its last
// lines, which must be there and lie within the last minute).
QByteArray readAllButTheMoment(const QString& hostPath)
{
    QByteArray text = readAll(hostPath);
    const qsizetype at = text.lastIndexOf("Recorded at\r\n");
    if (at < 0)
        return "<no moment recorded>";
    const quint64 moment = text.mid(at + 13).trimmed().toULongLong();
    // The clock read here is cut to the millisecond; the moment recorded is not.
    const quint64 now = FileTime::fromDateTime(QDateTime::currentDateTimeUtc()) + FileTime::TicksPerSecond / 1000;
    if (moment > now || now - moment > 60 * FileTime::TicksPerSecond)
        return "<another moment recorded>";
    return text.left(at);
}

// The identity line of a host folder (on a file system that keeps inode numbers) as the snapshot
// records it, with the file system's identity as the host layer tells it.
QString identityLine(const QString& hostPath)
{
    struct stat st;
    if (::stat(QFile::encodeName(hostPath).constData(), &st) != 0)
        return UnknownFolder;
    FolderIdentity identity;
    FindOptions options;
    options.folderIdentity = &identity;
    QList<FindRecord> records;
    (void)FileSystem::findEntries(TestEnvironment::win(hostPath), Wildcard(), records, nullptr, options);
    return QStringLiteral("%1 %2 i %3 ")
        .arg(quint64(st.st_dev))
        .arg(quint64(st.st_ino))
        .arg(identity.fileSystem.isEmpty() ? QStringLiteral("-") : identity.fileSystem);
}

// The state of a file as the snapshot records it: its size and its last-write time (a Windows
// file time in UTC).
QString stateLine(const QString& hostPath)
{
    struct stat st;
    if (::stat(QFile::encodeName(hostPath).constData(), &st) != 0)
        return QString();
    const quint64 time =
        (quint64(st.st_mtim.tv_sec) + 11644473600ULL) * 10000000ULL + quint64(st.st_mtim.tv_nsec) / 100;
    return QStringLiteral("%1 %2").arg(qint64(st.st_size)).arg(time);
}

void writeAll(const QString& hostPath, const QByteArray& bytes)
{
    QFile f(hostPath);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A synchronisation of S:\ with D:\ that looks one-sided files up in the snapshot.
void synchronise()
{
    Parameters = cParameters();
    Parameters.SrcDrive0 = QStringLiteral("S:");
    Parameters.DestDrive0 = QStringLiteral("D:");
    Parameters.ActualDestDirectory = QStringLiteral("\\");
    Parameters.SearchDirectories0 = SyncTree::listOf({QStringLiteral("\\*")});
    Parameters.CompareFiles0 = SyncTree::listOf({QStringLiteral("*.*")});
    Parameters.DeleteFiles0 = SyncTree::listOf({QStringLiteral("*.del")});
    Parameters.ExcludeFiles0 = SyncTree::listOf({QStringLiteral("*.tmp")});
    Parameters.ThisTouchSrc = Parameters.ThisTouchDest = true;
    Parameters.OrphanModeB = omLookup;
    Parameters.Attributes = 6;
    Parameters.MaxSize = std::numeric_limits<qint64>::max();
}

// The run's end: the rescan, then the snapshot written from it.
quint32 rescanAndWrite(cSnapshot& snapshot, const QString& fileName)
{
    RescanForSnapshot(Parameters);
    return snapshot.Write(fileName);
}

// What the snapshot tells the scan of the pair of `key` in these two folders, as the scan asks it.
cPairRecord scanned(cSnapshot& snapshot, const char* srcDirectory, const char* destDirectory, const QString& key,
                    const cFileInfo* src, const cFileInfo* dest)
{
    snapshot.ScanFolderPair(QString::fromUtf8(srcDirectory), QString::fromUtf8(destDirectory), 0);
    const cPairRecord record = snapshot.ScanPair(key, src, dest);
    snapshot.PairJudged(key, src, dest, record, cPairHistory());
    return record;
}

} // namespace

class TestSnapshot : public QObject
{
    Q_OBJECT

    // The fixture of the written file: pairs on both sides, equal pairs, one-sided files and
    // folders, a key without a dot, delete, excluded and Unicode names, an empty folder.
    void makeFixture(const SyncTree& tree)
    {
        SyncTree::makeFile(tree.src() + QStringLiteral("/x.txt"), New);
        SyncTree::makeFile(tree.dest() + QStringLiteral("/x.txt"), Old);
        SyncTree::makeFile(tree.src() + QStringLiteral("/README"), New);
        SyncTree::makeFile(tree.src() + QStringLiteral("/same.txt"), Old);
        SyncTree::makeFile(tree.dest() + QStringLiteral("/same.txt"), Old);
        SyncTree::makeFile(tree.dest() + QStringLiteral("/b.txt"), Old);
        SyncTree::makeFile(tree.src() + QStringLiteral("/gone.del"), New);
        SyncTree::makeFile(tree.src() + QStringLiteral("/scratch.tmp"), New);
        QVERIFY(QDir().mkpath(tree.src() + QStringLiteral("/empty")));
        SyncTree::makeFile(tree.src() + QStringLiteral("/Ünï/Zoë.txt"), New);
        SyncTree::makeFile(tree.dest() + QStringLiteral("/Ünï/Zoë.txt"), New);
        SyncTree::makeFile(tree.dest() + QStringLiteral("/Ünï/日本.txt"), New);
        SyncTree::makeFile(tree.dest() + QStringLiteral("/only/o.txt"), New);
        SyncTree::makeFile(tree.src() + QStringLiteral("/f.txt"), New);
        SyncTree::makeFile(tree.dest() + QStringLiteral("/f.txt"), Old);
        SyncTree::makeFile(tree.src() + QStringLiteral("/k.txt"), New);
        SyncTree::makeFile(tree.src() + QStringLiteral("/e.txt"), Old);
        SyncTree::makeFile(tree.dest() + QStringLiteral("/e.txt"), Old);
    }

    // The conflicts the run kept: x.txt (two versions), k.txt (one side left) and e.txt, whose
    // sides are equal again; f.txt it left different otherwise (a copy that failed).
    static void keepConflicts(cSnapshot& snapshot)
    {
        Parameters.SrcDirectories = SyncTree::listOf({QStringLiteral("\\")});
        Parameters.DestDirectories = SyncTree::listOf({QStringLiteral("\\")});
        const quint16 kept = cfSkip | cfContents | cfDoubleModification;
        Candidates.Emplace(0, QStringLiteral("X"), QStringLiteral(".txt"), cFileInfo(), cFileInfo(), kept);
        Candidates.Emplace(0, QStringLiteral("k"), QStringLiteral(".TXT"), cFileInfo(), cFileInfo(), kept);
        Candidates.Emplace(0, QStringLiteral("e"), QStringLiteral(".txt"), cFileInfo(), cFileInfo(), kept);
        Candidates.Emplace(0, QStringLiteral("f"), QStringLiteral(".txt"), cFileInfo(), cFileInfo(),
                           quint16(cfSkip | cfContents));
        snapshot.NoteKeptConflicts();
    }

    // synchronise(), with the log of the tree's profile.
    static void synchroniseWithLog(const SyncTree& tree)
    {
        tree.setUpBackupProfile();
        const cLogParameters logSettings = Parameters.Log;
        synchronise();
        Parameters.Log = logSettings;
    }

    QString lst(const SyncTree& tree) const { return tree.path() + QStringLiteral("/Mail.dvp.lst"); }

private slots:
    void init()
    {
        fStop = false;
        Faults::clear();
        Candidates.Clear();
        SnapshotLookup = nullptr;
        // A scan's record (the run's own files it sets aside, by identity) ends with its run: an
        // identity kept from a test before could name a file of this one.
        ForgetScannedFolders();
        synchronise();
    }

    void writtenFileAndRoundTrip()
    {
        SyncTree tree;
        makeFixture(tree);
        const QString file = lst(tree);
        cDirsSearched = 7;
        cFilesExamined = 9;
        cSnapshot snapshot;
        keepConflicts(snapshot);
        QCOMPARE(rescanAndWrite(snapshot, TestEnvironment::win(file)), 0u);
        // The rescan's counts are not the run's.
        QCOMPARE(cDirsSearched, 7);
        QCOMPARE(cFilesExamined, 9);

        // Blocks in visit order, keys in pairing order; the empty folder gets no block; the
        // delete and excluded files are not listed; README is stored as its key. The kept
        // conflicts x.txt (two versions) and k.txt (one side left) are listed on neither side but
        // in the record after the blocks; e.txt, equal again, is no conflict any more; f.txt,
        // whose two versions differ without a kept conflict, is listed nowhere. Then the identity
        // of every folder pair listed, the empty folder too ("0 0" for a side without it). Then the
        // state at which each source key's pair agrees, block by block (none for README., which
        // is on one side only), and the state the two sides of the kept conflict x.txt are kept
        // apart at (the mark 4).
        const QStringList lines = {
            "3",
            "\\",
            "3",
            "e.txt",
            "README.",
            "same.txt",
            "\\",
            "3",
            "e.txt",
            "same.txt",
            "b.txt",
            "\\Ünï\\",
            "1",
            "Zoë.txt",
            "\\Ünï\\",
            "2",
            "Zoë.txt",
            "日本.txt",
            "\\only\\",
            "0",
            "\\only\\",
            "1",
            "o.txt",
            "Left different",
            "1",
            "\\",
            "\\",
            "2",
            "k.txt",
            "x.txt",
            "Folder identities",
            "4",
            "\\",
            identityLine(tree.src()),
            "\\",
            identityLine(tree.dest()),
            "\\empty\\",
            identityLine(tree.src() + "/empty"),
            "\\empty\\",
            UnknownFolder,
            "\\Ünï\\",
            identityLine(tree.src() + "/Ünï"),
            "\\Ünï\\",
            identityLine(tree.dest() + "/Ünï"),
            "\\only\\",
            UnknownFolder,
            "\\only\\",
            identityLine(tree.dest() + "/only"),
            "Agreed states",
            "3",
            "3",
            stateLine(tree.src() + "/e.txt"),
            "",
            stateLine(tree.src() + "/same.txt"),
            "1",
            stateLine(tree.src() + "/Ünï/Zoë.txt"),
            "0",
            "1",
            "\\",
            "\\",
            "1",
            stateLine(tree.src() + "/x.txt") + " " + stateLine(tree.dest() + "/x.txt") + " ~4" +
                QString::fromLatin1(SyncTree::changeTags(tree.src() + "/x.txt", tree.dest() + "/x.txt")),
            "x.txt",
        };
        const QByteArray expected = QByteArray("\xEF\xBB\xBF") + (lines.join(QStringLiteral("\r\n")) + "\r\n").toUtf8();
        QCOMPARE(readAllButTheMoment(file), expected);

        cSnapshot read;
        QCOMPARE(read.Read(TestEnvironment::win(file)), 0u);
        QCOMPARE(describe(read), QStringLiteral("S \\: e.txt,README.,same.txt | S \\Ünï\\: Zoë.txt | S \\only\\:  | "
                                                "D \\: e.txt,same.txt,b.txt | D \\Ünï\\: Zoë.txt,日本.txt | "
                                                "D \\only\\: o.txt"));
        QVERIFY(read.FwExistedBefore(QStringLiteral("\\ÜNï\\"), QStringLiteral("日本.TXT")));
        QVERIFY(!read.BwExistedBefore(QStringLiteral("\\Ünï\\"), QStringLiteral("日本.txt")));
        // Only the pair recorded so was left different; a pair no block lists was not judged.
        cFileInfo one, other;
        one.LastWriteTime = 133500000000000000ULL;
        other.LastWriteTime = 133600000000000000ULL;
        const auto keptConflict = [&](cSnapshot& looked, const char* srcDirectory, const char* destDirectory,
                                      const QString& key, bool bothSides) {
            return scanned(looked, srcDirectory, destDirectory, key, &one, bothSides ? &other : nullptr).KeptConflict;
        };
        QVERIFY(keptConflict(read, "\\", "\\", QStringLiteral("X.TXT"), true));
        QVERIFY(!keptConflict(read, "\\", "\\", QStringLiteral("other.txt"), true));
        QVERIFY(!keptConflict(read, "\\only\\", "\\", QStringLiteral("x.txt"), true));
        QVERIFY(keptConflict(read, "\\", "\\", QStringLiteral("k.txt"), false));
        QVERIFY(!keptConflict(read, "\\", "\\", QStringLiteral("f.txt"), true));
        // The state at which each pair on both sides agreed; none for a pair on one side only.
        QVERIFY(read.KeepsAgreedStates());
        const cAgreedState same = scanned(read, "\\", "\\", QStringLiteral("SAME.txt"), &one, &other).State;
        QCOMPARE(QStringLiteral("%1 %2").arg(same.SrcSize).arg(same.SrcTime), stateLine(tree.src() + "/same.txt"));
        QCOMPARE(same.DestTime, same.SrcTime);
        QVERIFY(!scanned(read, "\\", "\\", QStringLiteral("README."), &one, &other).State.known());
        // The kept conflict x.txt has the state its sides were kept apart at, no agreement.
        const cAgreedState apart = scanned(read, "\\", "\\", QStringLiteral("x.txt"), &one, &other).State;
        QVERIFY(apart.known() && !apart.agreed() && apart.Marks == cAgreedState::KeptApart);
        read.EndScan();
        QCOMPARE(read.Read(TestEnvironment::win(file)), 0u);
        // What the scan hears of each pair it meets, for the decision on it.
        {
            SnapshotLookup = &read;
            read.ScanFolderPair(QStringLiteral("\\"), QStringLiteral("\\"), 0);
            const cPairRecord e = read.ScanPair(QStringLiteral("e.txt"), &one, &other);
            QVERIFY(e.StatesKept && e.State.known() && !e.NeverAgreed && !e.KeptConflict);
            // Listed on the side it is missing from now: deleted there.
            QVERIFY(read.ScanPair(QStringLiteral("README."), nullptr, &one).ListedWhereMissing);
            QVERIFY(!read.ScanPair(QStringLiteral("b.txt"), nullptr, &one).ListedWhereMissing);
            QVERIFY(read.ScanPair(QStringLiteral("b.txt"), &one, nullptr).ListedWhereMissing);
            // Both there without a state: listed on one side only, or on neither, they never agreed.
            QVERIFY(read.ScanPair(QStringLiteral("README."), &one, &one).NeverAgreed);
            QVERIFY(read.ScanPair(QStringLiteral("new.txt"), &one, &one).NeverAgreed);
            QVERIFY(read.ScanPair(QStringLiteral("X.txt"), &one, &other).KeptConflict);
            // A file on the source only is looked up under the destination's folder of its pair,
            // whatever the source's folder is called.
            read.ScanFolderPair(QStringLiteral("\\elsewhere\\"), QStringLiteral("\\Ünï\\"), 0);
            QVERIFY(read.ScanPair(QStringLiteral("日本.txt"), &one, nullptr).ListedWhereMissing);
            QVERIFY(!read.ScanPair(QStringLiteral("e.txt"), &one, nullptr).ListedWhereMissing);
            read.EndScan();
            QCOMPARE(SnapshotLookup, nullptr);
        }

        // The record counts only right after the blocks: a file whose blocks end early has none.
        QByteArray miscounted = expected;
        writeAll(file, miscounted.replace(3, 1, "4"));
        cSnapshot damaged;
        QCOMPARE(damaged.Read(TestEnvironment::win(file)), 0u);
        QVERIFY(!keptConflict(damaged, "\\", "\\", QStringLiteral("x.txt"), true));
    }

    // A file deleted in the destination since the last run is deleted in the source; a file
    // new in the source is copied.
    void deletionFoundByTheSnapshot()
    {
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/Mail/kept.txt"), Old);
        SyncTree::makeFile(tree.dest() + QStringLiteral("/Mail/kept.txt"), Old);
        SyncTree::makeFile(tree.src() + QStringLiteral("/Mail/stays.txt"), Old);
        SyncTree::makeFile(tree.dest() + QStringLiteral("/Mail/stays.txt"), Old);
        const QString file = TestEnvironment::win(lst(tree));
        {
            cSnapshot snapshot;
            QCOMPARE(rescanAndWrite(snapshot, file), 0u);
        }
        QVERIFY(QFile::remove(tree.dest() + QStringLiteral("/Mail/kept.txt")));
        SyncTree::makeFile(tree.src() + QStringLiteral("/Mail/new.txt"), Old);
        Parameters.LastRun = FileTime::fromDateTime(New);

        cSnapshot snapshot;
        QCOMPARE(snapshot.Read(file), 0u);
        SnapshotLookup = &snapshot;
        Candidates.Clear();
        BuildCandidates();
        QStringList found;
        for (const auto& c : Candidates)
            found << QStringLiteral("%1%2 %3").arg(c->Filen, c->Ext).arg(c->Flags & cfCategory);
        found.sort();
        QCOMPARE(found, QStringList({QStringLiteral("kept.txt %1").arg(cfDelete),
                                     QStringLiteral("new.txt %1").arg(cfForward)}));
        snapshot.Clear();
        QCOMPARE(SnapshotLookup, nullptr);
    }

    // A file written before the record of the pairs left different existed marked such a pair
    // by listing it on neither side of its two folders' blocks. That rule holds for it; it can
    // tell only a pair with both sides from a file new on one side.
    void fileWithoutTheRecordKeepsItsOwnRule()
    {
        SyncTree tree;
        const QByteArray blocks("2\r\n\\\r\n1\r\nsame.txt\r\n\\\r\n1\r\nsame.txt\r\n"
                                "\\Sub\\\r\n0\r\n\\Sub\\\r\n1\r\nd.txt\r\n");
        writeAll(lst(tree), blocks);
        cSnapshot old;
        QCOMPARE(old.Read(TestEnvironment::win(lst(tree))), 0u);
        cFileInfo one, other;
        one.LastWriteTime = 133500000000000000ULL;
        other.LastWriteTime = 133600000000000000ULL;
        const auto keptConflict = [&](cSnapshot& looked, const char* srcDirectory, const char* destDirectory,
                                      const char* key, bool bothSides) {
            return scanned(looked, srcDirectory, destDirectory, QString::fromUtf8(key), &one,
                           bothSides ? &other : nullptr)
                .KeptConflict;
        };
        QVERIFY(keptConflict(old, "\\", "\\", "doc.txt", true));
        QVERIFY(keptConflict(old, "\\SUB\\", "\\sub\\", "x.txt", true));
        QVERIFY(!keptConflict(old, "\\", "\\", "doc.txt", false));
        QVERIFY(!keptConflict(old, "\\", "\\", "SAME.txt", true));
        QVERIFY(!keptConflict(old, "\\Sub\\", "\\Sub\\", "d.txt", true));
        QVERIFY(!keptConflict(old, "\\new\\", "\\new\\", "doc.txt", true));

        // With the record, only the record counts.
        writeAll(lst(tree), blocks + "Left different\r\n0\r\n");
        cSnapshot current;
        QCOMPARE(current.Read(TestEnvironment::win(lst(tree))), 0u);
        QVERIFY(!keptConflict(current, "\\", "\\", "doc.txt", true));
    }

    // The record of the states at which pairs agreed: one line per source key of each block, the
    // destination's numbers only where they differ, then the states kept for pairs no block lists
    // on both sides. A block whose count does not match its keys has no states; a file without
    // the record keeps none, and its run judges changes by the last run's time.
    void agreedStatesRoundTrip()
    {
        const cAgreedState equal{12, 133500000000000000ULL, 12, 133500000000000000ULL};
        const cAgreedState compressed{5000, 133500000010000000ULL, 120, 133500000020000000ULL};
        const cAgreedState filtered{7, 133500000030000000ULL, 8, 133500000040000000ULL};
        SnapshotFile::Writer writer(0, 4);
        writer.addBlock(QStringLiteral("\\"), {{u"a", u".txt"}, {u"one", u".txt"}, {u"z", u".bin"}},
                        QStringLiteral("\\"), {{u"a", u".txt"}, {u"z", u".bin"}}, {equal, {}, compressed});
        writer.addBlock(QStringLiteral("\\Sub\\"), {{u"b", u".txt"}}, QStringLiteral("\\Sub\\"), {{u"b", u".txt"}},
                        {equal});
        writer.addKeptState(QStringLiteral("\\Sub\\"), QStringLiteral("\\Sub\\"), QStringLiteral("big.iso"), filtered);
        const QString text = writer.take();
        QVERIFY2(text.endsWith(QStringLiteral("Agreed states\r\n2\r\n3\r\n12 133500000000000000\r\n\r\n"
                                              "5000 133500000010000000 120 133500000020000000\r\n1\r\n"
                                              "12 133500000000000000\r\n1\r\n\\Sub\\\r\n\\Sub\\\r\n1\r\n"
                                              "7 133500000030000000 8 133500000040000000\r\nbig.iso\r\n")),
                 qPrintable(text));

        cSnapshotReadProgress quiet;
        cSnapshotFile file;
        // Blocks to read the states against: the first with three source keys, the second one.
        const QString blocks = QStringLiteral("2\r\n\\\r\n3\r\na.txt\r\none.txt\r\nz.bin\r\n\\\r\n0\r\n"
                                              "\\Sub\\\r\n1\r\nb.txt\r\n\\Sub\\\r\n0\r\n");
        const QString record = text.mid(text.indexOf(QStringLiteral("Agreed states")));
        const auto states = [&file](int block, qsizetype keys) {
            std::vector<cAgreedState> found;
            for (qsizetype k = 0; k < keys; ++k) {
                const auto state = file.StateOf(block, k);
                found.push_back(state ? *state : cAgreedState());
            }
            return found;
        };
        file.Parse(blocks + record, quiet);
        QVERIFY(file.KeepsStates);
        QVERIFY(states(0, 3) == std::vector<cAgreedState>({equal, {}, compressed}));
        QVERIFY(states(1, 1) == std::vector<cAgreedState>({equal}));
        QCOMPARE(file.KeptStates.size(), size_t(1));
        QCOMPARE(file.KeptStates[0].FileExt, QStringLiteral("big.iso"));
        QCOMPARE(file.KeptStates[0].State, filtered);
        // The lists of the file keep their keys once the record's text is let go.
        QCOMPARE(file.Src[0]->FileExt[2], QStringLiteral("z.bin"));
        QCOMPARE(file.Src[1]->FileExt[0], QStringLiteral("b.txt"));

        // A count that does not match the block's keys drops that block's states alone.
        QString miscounted = record;
        miscounted.replace(QStringLiteral("Agreed states\r\n2\r\n3\r\n"),
                           QStringLiteral("Agreed states\r\n2\r\n2\r\n"));
        file.Parse(blocks + miscounted, quiet);
        QVERIFY(states(0, 3) == std::vector<cAgreedState>(3));

        // A file written before the record existed; one whose blocks end early takes no states.
        file.Parse(blocks, quiet);
        QVERIFY(!file.KeepsStates);
        QVERIFY(!file.StateOf(0, 0) && file.KeptStates.empty());
        QString cut = blocks + record;
        file.Parse(cut.replace(0, 1, QStringLiteral("9")), quiet);
        QVERIFY(!file.KeepsStates);
        QVERIFY(!file.StateOf(0, 0) && file.KeptStates.empty());
        QCOMPARE(file.Src.Count(), 2);
    }

    // A damaged record of agreed states is read strictly and said: the states it lost are
    // unknown, those before the damage stay. Where its lines may have slipped (a count gone
    // wrong, the record cut), nothing after that point counts, the kept states included.
    void damagedAgreedStates_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<bool>("firstBlock");  // the states of the first block stay
        QTest::addColumn<bool>("secondBlock"); // those of the second
        QTest::addColumn<bool>("kept");        // the kept state stays

        const QString first = QStringLiteral("2\r\n12 133500000000000000\r\n\r\n");
        const QString second = QStringLiteral("1\r\n7 133500000010000000\r\n");
        const QString kept = QStringLiteral("1\r\n\\\r\n\\\r\n1\r\n9 133500000020000000\r\nbig.iso\r\n");
        const QString heading = QStringLiteral("Agreed states\r\n");
        QTest::newRow("whole") << heading + "2\r\n" + first + second + kept << false << true << true << true;
        QTest::newRow("whole, empty lines after it") << heading + "2\r\n" + first + second + kept + "\r\n\r\n"
                                                     << false << true << true << true;
        QTest::newRow("cut after its heading") << heading << true << false << false << false;
        QTest::newRow("cut in the second block") << heading + "2\r\n" + first + "1\r\n"
                                                 << true << true << false << false;
        QTest::newRow("cut before the kept states")
            << heading + "2\r\n" + first + second << true << true << true << false;
        QTest::newRow("cut among the kept states")
            << heading + "2\r\n" + first + second + kept.left(kept.size() - 9) << true << true << true << false;
        QTest::newRow("number of blocks not a number")
            << heading + "two\r\n" + first + second + kept << true << false << false << false;
        QTest::newRow("fewer blocks than the file's") << heading + "1\r\n" + first + "0\r\n"
                                                      << true << true << false << false;
        QTest::newRow("a block's count too high")
            << heading + "2\r\n3\r\n12 133500000000000000\r\n\r\n" + second + kept << true << false << false << false;
        QTest::newRow("a block's count too low")
            << heading + "2\r\n1\r\n12 133500000000000000\r\n\r\n" + second + kept << true << false << false << false;
        QTest::newRow("a state line of garbage")
            << heading + "2\r\n2\r\n12 garbage\r\n\r\n" + second + kept << true << false << true << true;
        QTest::newRow("a state of three numbers")
            << heading + "2\r\n" + first + "1\r\n7 1 2\r\n" + kept << true << true << false << true;
        QTest::newRow("a kept state of garbage")
            << heading + "2\r\n" + first + second + QString(kept).replace(QStringLiteral("9 1335"), "x") << true << true
            << true << false;
        QTest::newRow("garbage after it") << heading + "2\r\n" + first + second + kept + "\x01\x02\r\n"
                                          << true << true << true << true;
        // Numbers no file of a run can have, on either side: a size beyond the largest file, a
        // stamp the scan takes for invalid (before 1970, after 2101, up to the largest number).
        const auto state = [&](const QString& line) {
            return heading + "2\r\n" + first + "1\r\n" + line + "\r\n" + kept;
        };
        QTest::newRow("a size beyond the largest file")
            << state(QStringLiteral("9223372036854775808 133500000000000000")) << true << true << false << true;
        QTest::newRow("the largest file")
            << state(QStringLiteral("9223372036854775807 133500000000000000")) << false << true << true << true;
        QTest::newRow("a destination's size beyond it")
            << state(QStringLiteral("7 133500000000000000 9223372036854775808 133500000000000000")) << true << true
            << false << true;
        QTest::newRow("a stamp past the year 30000")
            << state(QStringLiteral("7 9223372036854775807")) << true << true << false << true;
        QTest::newRow("the largest stamp")
            << state(QStringLiteral("7 18446744073709551615")) << true << true << false << true;
        QTest::newRow("a stamp after 2101")
            << state(QStringLiteral("7 158000000000000000")) << true << true << false << true;
        QTest::newRow("a stamp before 1970") << state(QStringLiteral("7 1")) << true << true << false << true;
        QTest::newRow("a destination's stamp past 30000")
            << state(QStringLiteral("7 133500000000000000 7 9223372036854775807")) << true << true << false << true;
        QTest::newRow("1970 and 2100, valid")
            << state(QStringLiteral("7 116444736000000000 7 157766400000000000")) << false << true << true << true;
        QTest::newRow("1970 in a zone ahead of UTC, valid")
            << state(QStringLiteral("7 116444376000000000")) << false << true << true << true;
        // A side not yet sure keeps the fingerprint of its bytes; a kept conflict its change tags.
        const QString print = QStringLiteral("0123456789abcdef0123456789abcdef");
        QTest::newRow("fingerprints of sides not yet sure")
            << state(QStringLiteral("7 133500000000000000 ~3 S") + print + " D" + print) << false << true << true
            << true;
        QTest::newRow("the moment the states were recorded")
            << heading + "2\r\n" + first + second + kept + "Recorded at\r\n133500000030000000\r\n"
            << false << true << true << true;
        QTest::newRow("a moment that is no number")
            << heading + "2\r\n" + first + second + kept + "Recorded at\r\nsoon\r\n"
            << true << true << true << true;
        QTest::newRow("change tags of a kept conflict")
            << state(QStringLiteral("7 133500000000000000 ~4 T00000001fffffffe")) << false << true << true << true;
        QTest::newRow("a kept conflict's whole tail")
            << state(QStringLiteral("7 133500000000000000 ~7 T00000001fffffffe S") + print + " D" + print) << false
            << true << true << true;
        QTest::newRow("a kept state past the year 30000")
            << heading + "2\r\n" + first + second +
                   QString(kept).replace(QStringLiteral("133500000020000000"), "9223372036854775807")
            << true << true << true << false;
        QTest::newRow("a kept state's size beyond the largest file")
            << heading + "2\r\n" + first + second +
                   QString(kept).replace(QStringLiteral("9 1335"), "9223372036854775808 1335")
            << true << true << true << false;
    }
    void damagedAgreedStates()
    {
        QFETCH(QString, record);
        QFETCH(bool, damaged);
        QFETCH(bool, firstBlock);
        QFETCH(bool, secondBlock);
        QFETCH(bool, kept);
        const QString blocks = QStringLiteral("2\r\n\\\r\n2\r\na.txt\r\none.txt\r\n\\\r\n1\r\na.txt\r\n"
                                              "\\Sub\\\r\n1\r\nb.txt\r\n\\Sub\\\r\n1\r\nb.txt\r\n"
                                              "Left different\r\n0\r\n");
        cSnapshotReadProgress quiet;
        cSnapshotFile file;
        file.Parse(blocks + record, quiet);
        QVERIFY(file.KeepsStates);
        QCOMPARE(file.StatesDamaged, damaged);
        QCOMPARE(file.StateOf(0, 0).has_value(), firstBlock);
        QCOMPARE(file.StateOf(1, 0).has_value(), secondBlock);
        QCOMPARE(file.KeptStates.size(), size_t(kept ? 1 : 0));
        // What is read is written back the same.
        if (!damaged) {
            SnapshotFile::Writer writer(0, 4);
            writer.addBlock(QStringLiteral("\\"), {{u"a", u".txt"}, {u"one", u".txt"}}, QStringLiteral("\\"),
                            {{u"a", u".txt"}}, {*file.StateOf(0, 0), cAgreedState()});
            writer.addBlock(QStringLiteral("\\Sub\\"), {{u"b", u".txt"}}, QStringLiteral("\\Sub\\"), {{u"b", u".txt"}},
                            {*file.StateOf(1, 0)});
            writer.addKeptState(QStringLiteral("\\"), QStringLiteral("\\"), QStringLiteral("big.iso"),
                                file.KeptStates[0].State);
            writer.setRecordedAt(file.RecordedAt);
            const QString written = writer.take();
            QVERIFY2(written.contains(record.trimmed()), qPrintable(written));
        }
        // The blocks themselves are read whole.
        QCOMPARE(file.Src.Count(), 2);
        QCOMPARE(file.Dest[1]->FileExt[0], QStringLiteral("b.txt"));

        // A record whose blocks cannot be read is of no use: damaged too, the run judges by time.
        QString cut = blocks + record;
        file.Parse(cut.replace(0, 1, QStringLiteral("9")), quiet);
        QVERIFY(!file.KeepsStates);
        QVERIFY(file.StatesDamaged);
    }

    // A damaged fingerprint, or a damaged moment of recording, costs a read, never a state: the
    // state keeps its numbers, the fingerprint's side is marked not yet sure without it (the next
    // run compares the two sides), and the damage is told apart from that of the states. Damage to
    // the tail of the line other than one print's digits (tokens out of order, repeated, unknown,
    // marks or tags that are none) vouches for neither side: both are marked, without prints or tags.
    void damagedFingerprints_data()
    {
        QTest::addColumn<QString>("line");       // the second block's state line
        QTest::addColumn<QString>("recordedAt"); // the record's last lines
        QTest::addColumn<quint8>("marks");       // the marks the state is read with
        QTest::addColumn<bool>("srcPrint");      // the source's fingerprint stays
        const QString print = QStringLiteral("0123456789abcdef0123456789abcdef");
        const QString moment = QStringLiteral("Recorded at\r\n133500000030000000\r\n");
        const QString numbers = QStringLiteral("7 133500000000000000");
        const QString base = numbers + " ~3 S" + print + " D";
        QTest::newRow("31 digits") << base + print.left(31) << moment << quint8(3) << true;
        QTest::newRow("33 digits") << base + print + "0" << moment << quint8(3) << true;
        QTest::newRow("a letter beyond f") << base + QString(print).replace(u'e', u'g') << moment << quint8(3) << true;
        QTest::newRow("zeros") << base + QString(32, u'0') << moment << quint8(3) << true;
        QTest::newRow("a digit alone") << base.left(base.size() - 2) + " D7" << moment << quint8(3) << true;
        QTest::newRow("on a sure side") << numbers + " ~1 S" + print + " D" + print << moment << quint8(3) << true;
        QTest::newRow("without the moment of recording") << numbers + " ~1 S" + print << QString() << quint8(1) << true;
        const quint64 aYearAhead = FileTime::fromDateTime(QDateTime::currentDateTimeUtc().addYears(1));
        QTest::newRow("a moment a year ahead")
            << numbers + " ~1 S" + print << QStringLiteral("Recorded at\r\n%1\r\n").arg(aYearAhead) << quint8(1)
            << true;
        const QString s = QStringLiteral(" S") + print;
        const QString d = QStringLiteral(" D") + print;
        const QString tags = QStringLiteral(" T00000001fffffffe");
        const struct
        {
            const char* name;
            QString tail;
            quint8 marks;
        } tails[] = {
            {"order swapped", " ~3" + d + s, 3},
            {"a print twice", " ~3" + s + s + d, 3},
            {"a third print", " ~3" + s + d + d, 3},
            {"a print of no side", " ~3" + s + d + " X" + print, 3},
            {"a print without its letter", " ~1 " + print, 3},
            {"marks after a print", s + " ~1", 3},
            {"marks twice", " ~1 ~1" + s, 3},
            {"marks beyond 7", " ~8", 3},
            {"marks of naught", " ~0", 3},
            {"marks of two digits", " ~13" + s, 3},
            {"a token of no kind", " ~1 x" + s, 3},
            {"two blanks", "  ~1" + s, 3},
            {"change tags of an agreement", tags, 3},
            {"change tags cut", " ~4 T0000001fffffffe", 7},
            {"change tags after a print", " ~5" + s + tags, 7},
            {"the mark's ~ deleted", " 3" + s + d, 3},
            {"the mark's ~ turned into a digit", " 53" + s + d, 3},
            {"a digit put before the mark", " 7~3" + s + d, 3},
            {"the mark's ~ deleted, no prints", " 3", 3},
        };
        for (const auto& [name, tail, marks] : tails)
            QTest::newRow(name) << numbers + tail << moment << marks << false;
        QTest::newRow("a destination's own numbers, order swapped")
            << numbers + " 9 133500000010000000 ~3" + d + s << moment << quint8(3) << false;
        QTest::newRow("a destination's own numbers, the mark's ~ deleted")
            << numbers + " 9 133500000010000000 3" + s + d << moment << quint8(3) << false;
    }
    void damagedFingerprints()
    {
        QFETCH(QString, line);
        QFETCH(QString, recordedAt);
        QFETCH(quint8, marks);
        QFETCH(bool, srcPrint);
        const QString blocks = QStringLiteral("2\r\n\\\r\n1\r\na.txt\r\n\\\r\n1\r\na.txt\r\n"
                                              "\\Sub\\\r\n1\r\nb.txt\r\n\\Sub\\\r\n1\r\nb.txt\r\n"
                                              "Left different\r\n0\r\n");
        const QString record = QStringLiteral("Agreed states\r\n2\r\n1\r\n12 133500000000000000\r\n1\r\n") + line +
                               "\r\n0\r\n" + recordedAt;
        cSnapshotReadProgress quiet;
        cSnapshotFile file;
        file.Parse(blocks + record, quiet);
        QVERIFY(!file.StatesDamaged);
        QVERIFY(file.PrintsDamaged);
        QVERIFY(file.StateOf(0, 0));
        const auto state = file.StateOf(1, 0);
        QVERIFY(state);
        // The numbers stay whole.
        const bool destApart = line.contains(QStringLiteral(" 9 133500000010000000"));
        QCOMPARE(state->SrcSize, 7);
        QCOMPARE(state->SrcTime, quint64(133500000000000000));
        QCOMPARE(state->DestSize, destApart ? 9 : 7);
        QCOMPARE(state->DestTime, destApart ? quint64(133500000010000000) : quint64(133500000000000000));
        QCOMPARE(state->Marks, marks);
        QCOMPARE(state->SrcPrint.known(), srcPrint);
        QVERIFY(!state->DestPrint.known());
        QVERIFY(state->SrcTag == 0 && state->DestTag == 0);
        // A moment that cannot be is unknown: the sides stay not yet sure a run longer.
        if (!recordedAt.isEmpty() && !recordedAt.contains(QStringLiteral("133500000030000000")))
            QCOMPARE(file.RecordedAt, quint64(0));

        // The same line as a state kept for a pair the blocks do not list on both sides.
        file.Parse(blocks +
                       QStringLiteral("Agreed states\r\n2\r\n1\r\n12 133500000000000000\r\n1\r\n\r\n1\r\n"
                                      "\\\r\n\\\r\n1\r\n") +
                       line + "\r\nc.txt\r\n" + recordedAt,
                   quiet);
        QVERIFY(!file.StatesDamaged);
        QVERIFY(file.PrintsDamaged);
        QCOMPARE(file.KeptStates.size(), size_t(1));
        QCOMPARE(file.KeptStates[0].State.Marks, marks);
        QCOMPARE(file.KeptStates[0].State.SrcSize, 7);
    }

    // A pair listed on both sides whose state a damaged record lost is judged by the last run's
    // time, as with a file written before the record existed: deleted on one side and unchanged
    // since that run on the other, it is deleted there too, and no conflict is kept; changed since,
    // it is kept. A pair whose state is whole is judged by it alone.
    void lostStateIsJudgedByTheLastRunsTime_data()
    {
        QTest::addColumn<QDateTime>("lastRun");
        QTest::addColumn<quint16>("lost"); // the category of the pair whose state was lost
        QTest::newRow("unchanged since the last run") << New << quint16(cfDelete);
        QTest::newRow("changed since the last run") << Old.addDays(-1) << quint16(cfSkip);
    }
    void lostStateIsJudgedByTheLastRunsTime()
    {
        QFETCH(QDateTime, lastRun);
        QFETCH(quint16, lost);
        SyncTree tree;
        for (const char* name : {"/A/a.txt", "/A/bb.txt", "/B/ccc.txt"}) {
            SyncTree::makeFile(tree.src() + QLatin1String(name), Old, name);
            SyncTree::makeFile(tree.dest() + QLatin1String(name), Old, name);
        }
        const QString file = TestEnvironment::win(lst(tree));
        {
            cSnapshot snapshot;
            QCOMPARE(rescanAndWrite(snapshot, file), 0u);
        }
        QByteArray bytes = readAll(lst(tree));
        const QByteArray state = stateLine(tree.src() + QStringLiteral("/A/a.txt")).toUtf8();
        const qsizetype at = bytes.indexOf("Agreed states");
        QVERIFY(at > 0 && bytes.indexOf(state, at) > at);
        {
            // Garbage after the record, nothing changed: the file read no longer describes the
            // folders all the same, and is written whole again.
            writeAll(lst(tree), bytes + "garbage\r\n");
            cSnapshot quiet;
            QCOMPARE(quiet.Read(file), 0u);
            SnapshotLookup = &quiet;
            Candidates.Clear();
            BuildCandidates();
            QVERIFY(Candidates.IsEmpty());
            quiet.EndScan();
            QVERIFY(!quiet.MatchesFolders());
        }
        writeAll(lst(tree), bytes.replace(bytes.indexOf(state, at), state.size(), "garbage"));
        QVERIFY(QFile::remove(tree.dest() + QStringLiteral("/A/a.txt")));
        QVERIFY(QFile::remove(tree.dest() + QStringLiteral("/B/ccc.txt")));
        Parameters.LastRun = FileTime::fromDateTime(lastRun);

        cSnapshot snapshot;
        QCOMPARE(snapshot.Read(file), 0u);
        QVERIFY(snapshot.StatesDamaged);
        SnapshotLookup = &snapshot;
        Candidates.Clear();
        BuildCandidates();
        QStringList found;
        for (const auto& c : Candidates)
            found << QStringLiteral("%1%2 %3").arg(c->Filen, c->Ext).arg(c->Flags & cfCategory);
        found.sort();
        QCOMPARE(found,
                 QStringList({QStringLiteral("a.txt %1").arg(lost), QStringLiteral("ccc.txt %1").arg(cfDelete)}));
        snapshot.Clear();
    }

    void readsEveryEncoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("older 8-bit form, CR LF") << QByteArray("1\r\n\\Caf\xE9\\\r\n1\r\nZo\xEB.txt\r\n\\B\\\r\n0\r\n");
        QTest::newRow("UTF-8 without mark, LF") << QByteArray("1\n\\Caf\xC3\xA9\\\n1\nZo\xC3\xAB.txt\n\\B\\\n0\n");
        const QString text = QStringLiteral("1\r\\Café\\\r1\rZoë.txt\r\\B\\\r0\r");
        QByteArray utf16("\xFF\xFE");
        utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        QTest::newRow("UTF-16 with mark, CR") << utf16;
    }

    void readsEveryEncoding()
    {
        QFETCH(QByteArray, bytes);
        SyncTree tree;
        writeAll(lst(tree), bytes);
        cSnapshot snapshot;
        QCOMPARE(snapshot.Read(TestEnvironment::win(lst(tree))), 0u);
        QCOMPARE(describe(snapshot), QStringLiteral("S \\Café\\: Zoë.txt | D \\B\\: "));
    }

    void toleratesDamage_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty file") << QByteArray() << QString();
        QTest::newRow("count not a number") << QByteArray("two\r\n\\A\\\r\n0\r\n\\B\\\r\n0\r\n") << QString();
        QTest::newRow("negative count") << QByteArray("-3\r\n\\A\\\r\n0\r\n") << QString();
        QTest::newRow("ends among the keys")
            << QByteArray("2\r\n\\A\\\r\n3\r\na\r\nb") << QStringLiteral("S \\A\\: a,b");
        QTest::newRow("ends before the destination count")
            << QByteArray("1\n\\A\\\n1\na\n\\B\\") << QStringLiteral("S \\A\\: a | D \\B\\: ");
        QTest::newRow("name count not a number")
            << QByteArray("1\n\\A\\\nmany\n\\B\\\n1\nb\n") << QStringLiteral("S \\A\\:  | D \\B\\: b");
        QTest::newRow("empty key line counts but is not listed")
            << QByteArray("1\n\\A\\\n3\na\n\nc\n\\B\\\n0\n") << QStringLiteral("S \\A\\: a,c | D \\B\\: ");
        QTest::newRow("huge block count")
            << QByteArray("999999999999\n\\A\\\n0\n\\B\\\n1\nb\n") << QStringLiteral("S \\A\\:  | D \\B\\: b");
        QTest::newRow("huge key count") << QByteArray("1\n\\A\\\n2147483647\na\nb\n") << QStringLiteral("S \\A\\: a,b");
        QTest::newRow("binary garbage") << QByteArray("\x01\x02zz\x00\x00\x9F\n\n\x80\n", 11) << QString();
    }

    void toleratesDamage()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        SyncTree tree;
        writeAll(lst(tree), bytes);
        cSnapshot snapshot;
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(snapshot.Read(TestEnvironment::win(lst(tree))), 0u);
        QVERIFY2(timer.elapsed() < 5000, "a count is trusted beyond the lines left");
        QCOMPARE(describe(snapshot), expected);
    }

    void missingFile()
    {
        SyncTree tree;
        cSnapshot snapshot;
        snapshot.Src.Emplace(QStringLiteral("\\stale\\"));
        QCOMPARE(snapshot.Read(TestEnvironment::win(lst(tree))), 2u);
        QVERIFY(snapshot.Src.IsEmpty() && snapshot.Dest.IsEmpty());
        QVERIFY(!snapshot.FwExistedBefore(QStringLiteral("\\"), QStringLiteral("a.txt")));
    }

    void lookups_data()
    {
        QTest::addColumn<bool>("forward");
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("existed");
        QTest::newRow("source, as written") << false << "\\Mail\\"
                                            << "inbox.dbx" << true;
        QTest::newRow("source, ASCII case folded") << false << "\\mail\\"
                                                   << "NOTES.txt" << true;
        QTest::newRow("destination, folded") << true << "\\BACKUP\\mail\\"
                                             << "Inbox.Dbx" << true;
        QTest::newRow("other letters are not folded") << false << "\\Mail\\"
                                                      << "ZOË.txt" << false;
        QTest::newRow("only ASCII folded") << false << "\\Mail\\"
                                           << "zoë.TXT" << true;
        QTest::newRow("a source folder is no destination") << true << "\\Mail\\"
                                                           << "inbox.dbx" << false;
        QTest::newRow("only the first item of a folder") << false << "\\Mail\\"
                                                         << "late.txt" << false;
        QTest::newRow("listed for another folder") << true << "\\Backup\\Mail\\Old\\"
                                                   << "inbox.dbx" << false;
        QTest::newRow("key not listed") << false << "\\Mail\\"
                                        << "outbox.dbx" << false;
        QTest::newRow("folder not listed") << true << "\\Elsewhere\\"
                                           << "inbox.dbx" << false;
        QTest::newRow("folder without its backslash") << false << "\\Mail"
                                                      << "inbox.dbx" << false;
    }

    void lookups()
    {
        QFETCH(bool, forward);
        QFETCH(QString, directory);
        QFETCH(QString, key);
        QFETCH(bool, existed);
        SyncTree tree;
        writeAll(lst(tree), QStringLiteral("2\r\n\\Mail\\\r\n3\r\ninbox.dbx\r\nNotes.TXT\r\nZoë.txt\r\n"
                                           "\\Backup\\Mail\\\r\n1\r\ninbox.dbx\r\n"
                                           "\\MAIL\\\r\n1\r\nlate.txt\r\n"
                                           "\\Backup\\Mail\\Old\\\r\n1\r\n2019.zip\r\n")
                                .toUtf8());
        cSnapshot snapshot;
        QCOMPARE(snapshot.Read(TestEnvironment::win(lst(tree))), 0u);
        QCOMPARE(forward ? snapshot.FwExistedBefore(directory, key) : snapshot.BwExistedBefore(directory, key),
                 existed);
    }

    void aLargeFolderReadAgain()
    {
        // A folder of many keys fills the lookup table far beyond one probe; a second read on
        // the same snapshot answers only from the new file.
        SyncTree tree;
        QString text = QStringLiteral("1\r\n\\Big\\\r\n3000\r\n");
        for (int i = 0; i < 3000; ++i)
            text += QStringLiteral("File %1.txt\r\n").arg(i);
        text += QStringLiteral("\\Big\\\r\n0\r\n");
        writeAll(lst(tree), text.toUtf8());
        cSnapshot snapshot;
        QCOMPARE(snapshot.Read(TestEnvironment::win(lst(tree))), 0u);
        for (int i = 0; i < 3000; ++i)
            QVERIFY(snapshot.BwExistedBefore(QStringLiteral("\\BIG\\"), QStringLiteral("file %1.TXT").arg(i)));
        QVERIFY(!snapshot.BwExistedBefore(QStringLiteral("\\Big\\"), QStringLiteral("File 3000.txt")));
        QVERIFY(!snapshot.BwExistedBefore(QStringLiteral("\\Big\\"), QStringLiteral("File 1.tx")));

        writeAll(lst(tree), QByteArray("1\r\n\\Small\\\r\n1\r\nNew.txt\r\n\\Small\\\r\n0\r\n"));
        QCOMPARE(snapshot.Read(TestEnvironment::win(lst(tree))), 0u);
        QCOMPARE(describe(snapshot), QStringLiteral("S \\Small\\: New.txt | D \\Small\\: "));
        QVERIFY(snapshot.BwExistedBefore(QStringLiteral("\\Small\\"), QStringLiteral("new.txt")));
        QVERIFY(!snapshot.BwExistedBefore(QStringLiteral("\\Big\\"), QStringLiteral("File 1.txt")));
    }

    // The snapshot's word on a side counts only while that side still holds one of the files it
    // lists there: a folder gone, or a folder (a drive's root) that is there but empty, holds
    // none. Saying so is an error of the run.
    void otherSideHoldsNoneOfItsFiles()
    {
        SyncTree tree;
        QVERIFY(QDir().mkpath(tree.dest() + QStringLiteral("/There")));
        cSnapshot snapshot;
        snapshot.Dest.Emplace(QStringLiteral("\\gone\\"))->FileExt.add(QStringLiteral("a.txt"));
        snapshot.Dest.Emplace(QStringLiteral("\\there\\"))->FileExt.add(QStringLiteral("b.txt"));
        snapshot.Src.Emplace(QStringLiteral("\\gone\\"))->FileExt.add(QStringLiteral("a.txt"));
        cError = 0;
        QVERIFY(!snapshot.AnyDestFileRemains());
        QVERIFY(!snapshot.AnySrcFileRemains());
        QCOMPARE(cError, 2);
        // The answer is kept: asked again, it is neither looked for nor said again.
        QVERIFY(!snapshot.AnyDestFileRemains());
        QCOMPARE(cError, 2);

        SyncTree::makeFile(tree.dest() + QStringLiteral("/There/B.TXT"), Old);
        snapshot.Clear();
        snapshot.Dest.Emplace(QStringLiteral("\\gone\\"))->FileExt.add(QStringLiteral("a.txt"));
        snapshot.Dest.Emplace(QStringLiteral("\\there\\"))->FileExt.add(QStringLiteral("b.txt"));
        // A side whose blocks list no file holds all there was.
        snapshot.Src.Emplace(QStringLiteral("\\gone\\"));
        QVERIFY(snapshot.AnyDestFileRemains());
        QVERIFY(snapshot.AnySrcFileRemains());
        QCOMPARE(cError, 2);
    }

    // The identities a file records decide whether the folders a run scans are the ones it
    // described: the search folders must be the same objects, the other folders on the same
    // device. A folder missing now, or one the file has no identity for, tells nothing.
    void foldersAsDescribed_data()
    {
        QTest::addColumn<cFolderPair>("searchFolders");
        QTest::addColumn<cFolderPair>("folders");
        QTest::addColumn<bool>("described");
        QTest::addColumn<QString>("said");
        const auto pair = [](const char* s, FileIdentity src, const char* d, FileIdentity dest) {
            cFolderPair folders{QString::fromUtf8(s), QString::fromUtf8(d), {}, {}, {}, {}};
            folders.Src.object = src;
            folders.Dest.object = dest;
            return folders;
        };
        const cFolderPair roots = pair("\\", {7, 100}, "\\Backup\\", {8, 200});
        const cFolderPair mail = pair("\\Mail\\", {7, 101}, "\\Backup\\Mail\\", {8, 201});
        QTest::newRow("the same folders") << roots << mail << true << QString();
        QTest::newRow("folded case, missing folders, unknown ones")
            << pair("\\", {7, 100}, "\\BACKUP\\", {}) << pair("\\mail\\", {}, "\\Elsewhere\\", {9, 1}) << true
            << QString();
        QTest::newRow("a folder made anew on its device")
            << roots << pair("\\Mail\\", {7, 555}, "\\Backup\\Mail\\", {8, 201}) << true << QString();
        cFolderPair deleted = pair("\\", {7, 100}, "\\Backup\\Mail\\", {8, 201});
        deleted.SrcGone = QStringLiteral("\\Mail\\");
        QTest::newRow("a folder deleted from its device") << roots << deleted << true << QString();
        QTest::newRow("destination pointed at another folder")
            << pair("\\", {7, 100}, "\\Backup\\", {8, 999}) << mail << false
            << QStringLiteral("\"D:\\Backup\\\" is not the folder that the snapshot of the last run describes (the "
                              "drive or the folder leads to another one now), so the snapshot deletes no file in "
                              "\"S:\\\" or \"D:\\Backup\\\" in this run");
        QTest::newRow("source on another disk") << pair("\\", {6, 100}, "\\Backup\\", {8, 200}) << mail << false
                                                << QStringLiteral("\"S:\\\" is not the folder");
        QTest::newRow("a disk mounted on a folder is gone")
            << roots << pair("\\Mail\\", {7, 101}, "\\Backup\\Mail\\", {7, 201}) << false
            << QStringLiteral("\"D:\\Backup\\Mail\\\" lies on another device than when the snapshot of the last run "
                              "listed it (a disk mounted there is gone, or another one is), so the snapshot deletes no "
                              "file in \"S:\\Mail\\\" or \"D:\\Backup\\Mail\\\" in this run");
    }

    void foldersAsDescribed()
    {
        QFETCH(cFolderPair, searchFolders);
        QFETCH(cFolderPair, folders);
        QFETCH(bool, described);
        QFETCH(QString, said);
        SyncTree tree;
        synchroniseWithLog(tree);
        MyLog.Open();
        writeAll(lst(tree), "1\r\n\\Mail\\\r\n1\r\na.txt\r\n\\Backup\\Mail\\\r\n0\r\nLeft different\r\n0\r\n"
                            "Folder identities\r\n2\r\n\\\r\n7 100\r\n\\Backup\\\r\n8 200\r\n"
                            "\\Mail\\\r\n7 101\r\n\\Backup\\Mail\\\r\n8 201\r\n");
        cSnapshot snapshot;
        QCOMPARE(snapshot.Read(TestEnvironment::win(lst(tree))), 0u);
        cError = 0;
        QCOMPARE(snapshot.FoldersAsDescribed(searchFolders, folders), described);
        // Each folder is judged, and said, once.
        QCOMPARE(snapshot.FoldersAsDescribed(searchFolders, folders), described);
        MyLog.Close();
        QCOMPARE(cError, described ? 0 : 1);
        const QString log = tree.readLog();
        QVERIFY2(said.isEmpty() ? !log.contains(QStringLiteral("ERROR")) : log.count(said) == 1, qPrintable(log));

        // A file written before the identities were recorded describes any folders.
        writeAll(lst(tree), "1\r\n\\Mail\\\r\n1\r\na.txt\r\n\\Backup\\Mail\\\r\n0\r\nLeft different\r\n0\r\n");
        QCOMPARE(snapshot.Read(TestEnvironment::win(lst(tree))), 0u);
        QVERIFY(snapshot.FoldersAsDescribed(searchFolders, folders));
    }

    // A folder of the source was a disk mounted there when the snapshot was written; the disk
    // is gone and the folder is empty or gone with it (a mount point made for the disk), or
    // another disk hides what the folder held. The copies of its files on the other side are not
    // deleted for being gone from it: they come back; a file deleted elsewhere since is still
    // deleted on the other side.
    void folderOnAnotherDeviceDeletesNothing_data()
    {
        QTest::addColumn<bool>("mountedThen");
        QTest::addColumn<bool>("mountPointLeft");
        QTest::newRow("a disk mounted then, gone now") << true << true;
        QTest::newRow("a disk mounted then, gone with its mount point") << true << false;
        QTest::newRow("a disk mounted since") << false << true;
    }

    void folderOnAnotherDeviceDeletesNothing()
    {
        QFETCH(bool, mountedThen);
        QFETCH(bool, mountPointLeft);
        SyncTree tree;
        synchroniseWithLog(tree);
        for (const QString& name : {QStringLiteral("m/one.txt"), QStringLiteral("m/two.txt"),
                                    QStringLiteral("m/deep/three.txt"), QStringLiteral("kept.txt")}) {
            SyncTree::makeFile(tree.src() + QLatin1Char('/') + name, Old);
            SyncTree::makeFile(tree.dest() + QLatin1Char('/') + name, Old);
        }
        const QByteArray mountPoint = QFile::encodeName(tree.src() + QStringLiteral("/m"));
        const auto mounted = [mountPoint](const QByteArray& hostFolder, FolderIdentity& identity) {
            if (hostFolder == mountPoint || hostFolder.startsWith(mountPoint + '/'))
                identity.object.device = 4242;
        };
        const QString file = TestEnvironment::win(lst(tree));
        {
            if (mountedThen)
                Faults::alterFolderIdentity(mounted);
            cSnapshot snapshot;
            QCOMPARE(rescanAndWrite(snapshot, file), 0u);
            Faults::clear();
        }
        QVERIFY(QDir(tree.src() + QStringLiteral("/m")).removeRecursively());
        if (mountPointLeft)
            QVERIFY(QDir().mkpath(tree.src() + QStringLiteral("/m")));
        QVERIFY(QFile::remove(tree.dest() + QStringLiteral("/kept.txt")));
        Parameters.LastRun = FileTime::fromDateTime(New);
        if (!mountedThen)
            Faults::alterFolderIdentity(mounted);

        MyLog.Open();
        cSnapshot snapshot;
        QCOMPARE(snapshot.Read(file), 0u);
        SnapshotLookup = &snapshot;
        Candidates.Clear();
        cError = 0;
        BuildCandidates();
        Faults::clear();
        MyLog.Close();
        QStringList found;
        for (const auto& c : Candidates)
            found << QStringLiteral("%1%2 %3").arg(c->Filen, c->Ext).arg(c->Flags & cfCategory);
        found.sort();
        QCOMPARE(found,
                 QStringList({QStringLiteral("kept.txt %1").arg(cfDelete), QStringLiteral("one.txt %1").arg(cfBackward),
                              QStringLiteral("three.txt %1").arg(cfBackward),
                              QStringLiteral("two.txt %1").arg(cfBackward)}));
        // Said once, for the folder that stands for those below it.
        QCOMPARE(cError, 1);
        const QString log = tree.readLog();
        QCOMPARE(log.count(QStringLiteral("\"S:\\m\\\" lies on another device than when the snapshot")), 1);
        snapshot.Clear();
    }

    // An identity line holds the device, the inode, whether inode numbers are kept, the file
    // system's identity and the place; an older line only the device and the inode. What is
    // written is read back as it was.
    void identityLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<FolderIdentity>("identity");
        const auto id = [](const char* fileSystem, const char* place, bool kept) {
            FolderIdentity identity;
            identity.object = {7, 100};
            identity.fileSystem = QString::fromUtf8(fileSystem);
            identity.place = QString::fromUtf8(place);
            identity.inodesKept = kept;
            return identity;
        };
        QTest::newRow("an older line") << "7 100" << id("", "", true);
        QTest::newRow("inodes kept") << "7 100 i 0b7e1a4c-2f0d-4d35-9d46-a3e0c6e3c1f1 "
                                     << id("0b7e1a4c-2f0d-4d35-9d46-a3e0c6e3c1f1", "", true);
        QTest::newRow("a place with blanks")
            << "7 100 p 1234-ABCD /my files/one" << id("1234-ABCD", "/my files/one", false);
        QTest::newRow("file system not known") << "7 100 p - /one" << id("", "/one", false);
        QTest::newRow("nothing known but the object") << "7 100 p - " << id("", "", false);
        QTest::newRow("not a number") << "x 100 i - " << FolderIdentity();
    }

    void identityLines()
    {
        QFETCH(QString, line);
        QFETCH(FolderIdentity, identity);
        cSnapshotReadProgress progress;
        cSnapshotFile file;
        file.Parse(QStringLiteral("0\r\nFolder identities\r\n1\r\n\\\r\n%1\r\n\\Backup\\\r\n7 100\r\n").arg(line),
                   progress);
        const FolderIdentity* read = file.SrcFolders.find(QStringLiteral("\\"));
        QCOMPARE(read != nullptr, identity.known());
        if (!read)
            return;
        QVERIFY(*read == identity);

        SnapshotFile::Writer writer(64);
        writer.addIdentities(QStringLiteral("\\"), identity, QStringLiteral("\\Backup\\"), identity);
        cSnapshotFile again;
        again.Parse(writer.take(), progress);
        QVERIFY(again.SrcFolders.find(QStringLiteral("\\")) &&
                *again.SrcFolders.find(QStringLiteral("\\")) == identity);
    }

    // The destination's file system is told by its own identity, and where it numbers its
    // folders anew at each mount, by the folders' places on it. Between the run that wrote the
    // snapshot and this one, kept.txt was deleted in the destination; the snapshot deletes it in
    // the source only where the destination is still the folder it described.
    void destinationOfAnotherFileSystemDeletesNothing_data()
    {
        QTest::addColumn<QString>("fileSystemThen");
        QTest::addColumn<QString>("fileSystemNow");
        QTest::addColumn<bool>("inodesKept");
        QTest::addColumn<quint64>("inodeNow"); // added to each folder's inode
        QTest::addColumn<QString>("placeNow"); // the destination's place on its file system
        QTest::addColumn<bool>("described");
        QTest::addColumn<bool>("olderFile"); // identity lines of device and inode alone
        const QString a = QStringLiteral("0b7e1a4c-2f0d-4d35-9d46-a3e0c6e3c1f1");
        const QString b = QStringLiteral("5c1d8f02-77aa-4f8e-8e43-0f29b1d7a2c0");
        const QString one = QStringLiteral("/one");
        QTest::newRow("the same disk") << a << a << true << quint64(0) << one << true << false;
        QTest::newRow("another disk in the same slot, its root the same inode")
            << a << b << true << quint64(0) << one << false << false;
        QTest::newRow("the identity not known now") << a << QString() << true << quint64(0) << one << true << false;
        QTest::newRow("a FAT disk mounted again, its folders numbered anew")
            << QStringLiteral("1234-ABCD") << QStringLiteral("1234-ABCD") << false << quint64(1000) << one << true
            << false;
        QTest::newRow("another folder of the same FAT disk")
            << QStringLiteral("1234-ABCD") << QStringLiteral("1234-ABCD") << false << quint64(0)
            << QStringLiteral("/two") << false << false;
        QTest::newRow("another FAT stick in the same slot, the same folder names")
            << QStringLiteral("1234-ABCD") << QStringLiteral("9876-FEDC") << false << quint64(0) << one << false
            << false;
        // A file written before the file system and the place were recorded is judged as before.
        QTest::newRow("an older file, another disk in the same slot")
            << a << b << true << quint64(0) << one << true << true;
        QTest::newRow("an older file, another folder of the same FAT disk")
            << QStringLiteral("1234-ABCD") << QStringLiteral("1234-ABCD") << false << quint64(0)
            << QStringLiteral("/two") << true << true;
    }

    void destinationOfAnotherFileSystemDeletesNothing()
    {
        QFETCH(QString, fileSystemThen);
        QFETCH(QString, fileSystemNow);
        QFETCH(bool, inodesKept);
        QFETCH(quint64, inodeNow);
        QFETCH(QString, placeNow);
        QFETCH(bool, described);
        QFETCH(bool, olderFile);
        SyncTree tree;
        synchroniseWithLog(tree);
        for (const QString& name : {QStringLiteral("m/one.txt"), QStringLiteral("kept.txt")}) {
            SyncTree::makeFile(tree.src() + QLatin1Char('/') + name, Old);
            SyncTree::makeFile(tree.dest() + QLatin1Char('/') + name, Old);
        }
        const QByteArray root = QFile::encodeName(tree.dest());
        const auto onDisk = [root](const QString& fileSystem, bool kept, quint64 inodeAdded, const QString& place) {
            return [=](const QByteArray& hostFolder, FolderIdentity& identity) {
                if (hostFolder != root && !hostFolder.startsWith(root + '/'))
                    return;
                identity.fileSystem = fileSystem;
                identity.inodesKept = kept;
                identity.object.inode += inodeAdded;
                identity.place = kept ? QString() : place + QFile::decodeName(hostFolder.mid(root.size()));
            };
        };
        const QString file = TestEnvironment::win(lst(tree));
        {
            Faults::alterFolderIdentity(onDisk(fileSystemThen, inodesKept, 0, QStringLiteral("/one")));
            cSnapshot snapshot;
            QCOMPARE(rescanAndWrite(snapshot, file), 0u);
            Faults::clear();
        }
        if (olderFile) {
            QString text = QString::fromUtf8(readAll(lst(tree)));
            text.replace(
                QRegularExpression(QStringLiteral("^(\\d+ \\d+) [ip] [^\r]*"), QRegularExpression::MultilineOption),
                QStringLiteral("\\1"));
            writeAll(lst(tree), text.toUtf8());
        }
        QVERIFY(QFile::remove(tree.dest() + QStringLiteral("/kept.txt")));
        Parameters.LastRun = FileTime::fromDateTime(New);

        Faults::alterFolderIdentity(onDisk(fileSystemNow, inodesKept, inodeNow, placeNow));
        MyLog.Open();
        cSnapshot snapshot;
        QCOMPARE(snapshot.Read(file), 0u);
        SnapshotLookup = &snapshot;
        Candidates.Clear();
        cError = 0;
        BuildCandidates();
        Faults::clear();
        MyLog.Close();
        snapshot.Clear();
        QStringList found;
        for (const auto& c : Candidates)
            found << QStringLiteral("%1%2 %3").arg(c->Filen, c->Ext).arg(c->Flags & cfCategory);
        QCOMPARE(found, QStringList({QStringLiteral("kept.txt %1").arg(described ? cfDelete : cfForward)}));
        QCOMPARE(cError, described ? 0 : 1);
        const QString log = tree.readLog();
        QCOMPARE(log.count(QStringLiteral("is not the folder that the snapshot of the last run describes")),
                 described ? 0 : 1);
    }

    void failedWriteKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("err");
        QTest::newRow("write, disk full") << int(Faults::Op::Write) << ENOSPC;
        QTest::newRow("flush") << int(Faults::Op::Flush) << EIO;
        QTest::newRow("rename") << int(Faults::Op::Rename) << EACCES;
    }

    void failedWriteKeepsTheOldFile()
    {
        QFETCH(int, op);
        QFETCH(int, err);
        SyncTree tree;
        makeFixture(tree);
        const QByteArray old = "1\r\n\\old\\\r\n0\r\n\\old\\\r\n0\r\n";
        writeAll(lst(tree), old);
        cSnapshot snapshot;
        Faults::failNth(static_cast<Faults::Op>(op), 1, err, true);
        const quint32 rc = rescanAndWrite(snapshot, TestEnvironment::win(lst(tree)));
        Faults::clear();
        QVERIFY(rc != 0);
        QCOMPARE(readAll(lst(tree)), old);
        QCOMPARE(QDir(tree.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({QStringLiteral("Mail.dvp.lst")}));
    }

    // A run killed while it wrote the snapshot leaves the temporary file of that write beside
    // the profile; the next write takes it away.
    void writeRemovesWhatAKilledWriteLeft()
    {
        SyncTree tree;
        makeFixture(tree);
        const QString file = TestEnvironment::win(lst(tree));
        const pid_t child = ::fork();
        if (child == 0) {
            // The write alone: the child has none of the scan's listing threads.
            Faults::runBeforeNth(Faults::Op::Rename, 1, [] { ::_exit(0); });
            (void)TextFile::writeAtomically(file, "0\r\n", TextFile::Target::OwnFile);
            ::_exit(1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        const auto entries = [&tree] { return QDir(tree.path()).entryList(QDir::Files | QDir::Hidden); };
        QCOMPARE(entries().filter(QStringLiteral(".tmp")).size(), 1);
        cSnapshot snapshot;
        QCOMPARE(rescanAndWrite(snapshot, file), 0u);
        QCOMPARE(entries(), QStringList({QStringLiteral("Mail.dvp.lst")}));
    }

    void stoppedWriteKeepsTheOldFile()
    {
        SyncTree tree;
        makeFixture(tree);
        const QByteArray old = "0\r\n";
        writeAll(lst(tree), old);
        cSnapshot snapshot;
        fStop = true;
        QCOMPARE(rescanAndWrite(snapshot, TestEnvironment::win(lst(tree))), 1235u);
        QCOMPARE(readAll(lst(tree)), old);
        QVERIFY(Candidates.IsEmpty());
    }

    void readOnlySnapshotIsReplaced()
    {
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/a.txt"), Old);
        writeAll(lst(tree), "0\r\n");
        QVERIFY(QFile::setPermissions(lst(tree), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        cSnapshot snapshot;
        QCOMPARE(rescanAndWrite(snapshot, TestEnvironment::win(lst(tree))), 0u);
        QCOMPARE(
            readAllButTheMoment(lst(tree)),
            QByteArray("\xEF\xBB\xBF"
                       "1\r\n\\\r\n1\r\na.txt\r\n\\\r\n0\r\nLeft different\r\n0\r\nFolder identities\r\n1\r\n\\\r\n") +
                QStringLiteral("%1\r\n\\\r\n%2\r\n").arg(identityLine(tree.src()), identityLine(tree.dest())).toUtf8() +
                QByteArray("Agreed states\r\n1\r\n1\r\n\r\n0\r\n"));
    }

    // A link that has taken the snapshot's name: the snapshot is written as a file of its own
    // in its place, and the file the link points to keeps its contents.
    void linkInPlaceOfTheSnapshotIsReplaced()
    {
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/a.txt"), Old);
        const QString other = tree.path() + QStringLiteral("/other.txt");
        writeAll(other, "someone else's");
        QVERIFY(QFile::link(other, lst(tree)));
        cSnapshot snapshot;
        QCOMPARE(rescanAndWrite(snapshot, TestEnvironment::win(lst(tree))), 0u);
        QCOMPARE(readAll(other), QByteArray("someone else's"));
        QVERIFY(!QFileInfo(lst(tree)).isSymLink());
        QVERIFY(readAll(lst(tree)).contains("a.txt"));
    }

    // The run's own files are set aside by their identity, and the run replaces its snapshot
    // (before a deletion) while it goes on: a new file of the folders can get the number the old
    // snapshot had. The rescan sets aside the run's own files as they are then, so that file is
    // listed with its state (left out, the state the pair had before the run stood for it).
    void rescanSetsAsideTheRunsOwnFilesAsTheyAreNow()
    {
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/f.txt"), New);
        writeAll(lst(tree), "the snapshot the run read");
        Parameters.ProfileName = TestEnvironment::win(tree.path() + QStringLiteral("/Mail.dvp"));
        BuildCandidates();
        // The file that had the snapshot's number becomes the copy of f.txt; a new snapshot
        // takes the snapshot's name.
        QVERIFY(QFile::rename(lst(tree), tree.dest() + QStringLiteral("/f.txt")));
        SyncTree::makeFile(tree.dest() + QStringLiteral("/f.txt"), New); // truncated in place
        writeAll(lst(tree), "the snapshot written before a deletion");

        RescanForSnapshot(Parameters);
        QStringList found;
        for (const auto& c : Candidates)
            found << QStringLiteral("%1%2 %3 %4")
                         .arg(c->Filen, c->Ext)
                         .arg(c->SrcFileInfo.Exists())
                         .arg(c->DestFileInfo.Exists());
        QCOMPARE(found, QStringList({QStringLiteral("f.txt 1 1")}));
    }

    void runConditions()
    {
        Parameters.ProfileName = QStringLiteral("C:\\Profiles\\Mail.dvp");
        QCOMPARE(SnapshotFileName(), QStringLiteral("C:\\Profiles\\Mail.dvp.lst"));
        QVERIFY(SnapshotWanted());
        Parameters.IsNew = true;
        QVERIFY(!SnapshotWanted());
        Parameters.IsNew = false;
        Parameters.ThisTouchSrc = false;
        QVERIFY(!SnapshotWanted());
        // A run in one direction of a synchronising profile keeps its snapshot, deciding nothing by it.
        Parameters.TouchSrc = Parameters.TouchDest = true;
        QVERIFY(SnapshotWanted());
        QVERIFY(!SnapshotDecides());
        Parameters.TouchSrc = false;
        Parameters.ThisTouchSrc = true;
        QVERIFY(SnapshotDecides());
        Parameters.OrphanModeB = omForward;
        QVERIFY(!SnapshotWanted());
    }
};

DORVAN_TEST_MAIN(TestSnapshot)
#include "tst_snapshot.moc"
